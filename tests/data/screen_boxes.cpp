/*
 * Compares the edges of text boxes and reports those out of place. CountClashes drives the rest:
 * it holds each box against the area, then against the boxes after it, and words failures through
 * DescribeBox.
 */
#include "screen_boxes.h"

#include <cstdio>
#include <gtest/gtest.h>

bool BoxesOverlap(const ScreenBox& a, const ScreenBox& b)
{
    // Overlaps up to this depth count as touching: a box ending at 10 and one starting at 9.995
    // are apart, since 9.995 is not below 9.99.
    const float e = 0.01f;
    return !a.empty && !b.empty && a.x0 < b.x1 - e && b.x0 < a.x1 - e && a.y0 < b.y1 - e && b.y0 < a.y1 - e;
}

bool BoxInside(const ScreenBox& box, const ScreenBox& area)
{
    return box.x0 >= area.x0 && box.y0 >= area.y0 && box.x1 <= area.x1 && box.y1 <= area.y1;
}

std::string DescribeBox(const std::string& text, const ScreenBox& box)
{
    char out[64];
    snprintf(out, sizeof out, " (%.1f, %.1f)-(%.1f, %.1f)", box.x0, box.y0, box.x1, box.y1);
    // Without a text, the leading space is skipped.
    return text.empty() ? std::string(out + 1) : "\"" + text + "\"" + out;
}

int CountClashes(const std::vector<std::pair<std::string, ScreenBox>>& shown, const ScreenBox& area,
    const std::string& where)
{
    int clashes = 0;
    for (size_t a = 0; a < shown.size(); a++) {
        const ScreenBox& box = shown[a].second;
        const bool inside = BoxInside(box, area);
        clashes += !inside;
        EXPECT_TRUE(inside) << where << ": " << DescribeBox(shown[a].first, box) << " outside "
                            << DescribeBox("", area);
        // Starting past a takes each pair once: three boxes on one spot give 3 clashes, not 6.
        for (size_t b = a + 1; b < shown.size(); b++) {
            const bool apart = !BoxesOverlap(box, shown[b].second);
            clashes += !apart;
            EXPECT_TRUE(apart) << where << ": " << DescribeBox(shown[a].first, box) << " overlaps "
                               << DescribeBox(shown[b].first, shown[b].second);
        }
    }
    return clashes;
}
