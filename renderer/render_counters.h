// What the render context's 2D quad batch did since the last reset: quads added (batched or drawn
// on their own) and batch flushes that drew something.
#pragma once

struct QuadCounters {
    long long quads;
    long long flushes;
};
extern QuadCounters g_QuadCounters;
inline void ResetQuadCounters()
{
    g_QuadCounters = QuadCounters{ 0, 0 };
}
