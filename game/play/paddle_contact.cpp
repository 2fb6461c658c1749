// Contact of a ball's path with the paddle's six-point outline, swept over the paddle's
// horizontal movement of the frame.
#include <cmath>

#include "game/level/paddle.h"
#include "game/play/paddle_contact.h"

static const float OUTLINE[6][2] = { { 0, 1 }, { 1, 0 }, { 9, 0 }, { 10, 1 }, { 10, 5 }, { 0, 5 } };
static const float ROUND_OUTLINE[10][2] = { { 0, 2 }, { 1, 1 }, { 2, 0.5f }, { 3, 0 }, { 7, 0 }, { 8, 0.5f },
    { 9, 1 }, { 10, 2 }, { 10, 5 }, { 0, 5 } };
// The direction in which a grown outline moves its corners, index for index with OUTLINE.
static const float GROW[6][2] = { { -1, 0 }, { -1, -1 }, { 1, -1 }, { 1, 0 }, { 1, 1 }, { -1, 1 } };

// A design-grid point on the play field: points right of the centre follow the paddle's leading
// side, the others its trailing side, so the outline covers the whole sweep.
static void MapPoint(const Paddle& p, float gx, float gy, float marginX, float marginY, float* x, float* y)
{
    // Example: a paddle of widthScale 1 that went from x 0.4 to 0.5 has its right end at 0.5 +
    // 1.0146 * 0.05 = 0.5507 and its left end at 0.4 - 0.0507 = 0.3493.
    const bool right = gx > 5.0f;
    const bool movedRight = p.x > p.previousX;
    const float base = (right == movedRight) ? p.x : p.previousX;
    *x = (p.widthScale + 0.014583333f) * ((gx - 5.0f) / 100.0f + marginX) + base;
    *y = gy / 100.0f + marginY + p.y + p.yOffset;
}

static float Side(float ax, float ay, float bx, float by, float px, float py)
{
    // Positive when p lies to the right of the line from a to b on screen, zero when it lies on
    // the line.
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

static bool Crosses(float ax, float ay, float bx, float by, float x0, float y0, float x1, float y1)
{
    const float s0 = Side(ax, ay, bx, by, x0, y0), s1 = Side(ax, ay, bx, by, x1, y1);
    const float t0 = Side(x0, y0, x1, y1, ax, ay), t1 = Side(x0, y0, x1, y1, bx, by);
    // The ends must lie strictly on opposite sides, so a path that only touches the edge does not
    // count. This also keeps s0 - s1 from being zero below.
    if (!((s0 < 0 && s1 > 0) || (s0 > 0 && s1 < 0))) return false;
    if (!((t0 < 0 && t1 > 0) || (t0 > 0 && t1 < 0))) return false;
    const float t = s0 / (s0 - s1);
    g_PaddleHitX = x0 + (x1 - x0) * t;
    g_PaddleHitY = y0 + (y1 - y0) * t;
    const float dx = bx - ax, dy = by - ay, length = sqrtf(dx * dx + dy * dy);
    if (length > 0.0f) {
        // On the clockwise outline this normal points outwards: the top edge from (1, 0) to (9, 0)
        // gives (0, -1), which is up.
        g_PaddleHitNormalX = dy / length;
        g_PaddleHitNormalY = -dx / length;
    }
    return true;
}

bool SegmentCrossesPaddleEdge(const Paddle& p, int edge, float x0, float y0, float x1, float y1)
{
    if (edge < 0 || edge >= 6) return false;
    float ax, ay, bx, by;
    const int next = (edge + 1) % 6;
    MapPoint(p, OUTLINE[edge][0], OUTLINE[edge][1], 0, 0, &ax, &ay);
    MapPoint(p, OUTLINE[next][0], OUTLINE[next][1], 0, 0, &bx, &by);
    return Crosses(ax, ay, bx, by, x0, y0, x1, y1);
}

bool SegmentCrossesRoundPaddleEdge(const Paddle& p, int edge, float x0, float y0, float x1, float y1)
{
    if (edge < 0 || edge >= 10) return false;
    float ax, ay, bx, by;
    const int next = (edge + 1) % 10;
    MapPoint(p, ROUND_OUTLINE[edge][0], ROUND_OUTLINE[edge][1], 0, 0, &ax, &ay);
    MapPoint(p, ROUND_OUTLINE[next][0], ROUND_OUTLINE[next][1], 0, 0, &bx, &by);
    return Crosses(ax, ay, bx, by, x0, y0, x1, y1);
}

static bool Inside(const Paddle& p, float margin, float x, float y)
{
    float points[6][2];
    for (int i = 0; i < 6; ++i) {
        // The margin is in design units of 1/100, scaled across like the outline.
        MapPoint(p, OUTLINE[i][0], OUTLINE[i][1], GROW[i][0] * margin, GROW[i][1] * margin, &points[i][0],
            &points[i][1]);
    }
    // The outline runs clockwise on screen (y down): inside is to the right of every edge.
    for (int i = 0; i < 6; ++i) {
        const int n = (i + 1) % 6;
        // One test per edge is enough only because the outline is convex. A point exactly on an
        // edge counts as inside.
        if (Side(points[i][0], points[i][1], points[n][0], points[n][1], x, y) < 0) return false;
    }
    return true;
}

bool PointInsidePaddle(const Paddle& p, float x, float y) { return Inside(p, 0, x, y); }

bool PointInsideGrownPaddle(const Paddle& p, float margin, float x, float y) { return Inside(p, margin, x, y); }

int BallHitsPaddle(Paddle& p, float x0, float y0, float x1, float y1)
{
    int result = 0;
    // The first crossed edge in table order supplies the hit point and normal, even if the path
    // crosses another one too.
    for (int edge = 0; edge < 6 && result == 0; ++edge) {
        if (SegmentCrossesPaddleEdge(p, edge, x0, y0, x1, y1)) result = 1;
    }
    if (result == 0 && PointInsidePaddle(p, (x0 + x1) * 0.5f, (y0 + y1) * 0.5f)) {
        // The paddle has run over the ball, so its last step is taken back with the sign rule of
        // MovePaddlesSubStep: reversed steering moved it by -v, so v is added. A frozen paddle did
        // not move and stays put.
        if (g_FreezeTimer <= 0) {
            const float step = g_SubStepLength;
            if (g_ReverseTimer > 0) {
                p.x += p.vx * step;
                p.yOffset += p.vy * step;
            } else {
                p.x -= p.vx * step;
                p.yOffset -= p.vy * step;
            }
        }
        g_PaddleHitX = x0;
        g_PaddleHitY = y0;
        g_PaddleHitNormalX = 0.0f;
        g_PaddleHitNormalY = -1.0f;
        result = 2;
    }
    // A hit in the lower half of the 0.05 high outline while the paddle moves down sends the
    // normal straight down.
    if (p.vy > 0.0f && g_PaddleHitY > p.y + p.yOffset + 0.025f) {
        g_PaddleHitNormalX = 0.0f;
        g_PaddleHitNormalY = 1.0f;
    }
    // Negative when the ball heads into the surface. With result 0 the normal may stem from an
    // earlier call, so the dot counts only after a contact.
    g_PaddleHitDot = g_BallTestVX * g_PaddleHitNormalX + g_BallTestVY * g_PaddleHitNormalY;
    return result;
}

bool BallNearPaddle(const Paddle& p, float x, float y)
{
    // Measured from the outline's top centre, whatever the widthScale.
    return hypotf(x - p.x, y - (p.y + p.yOffset)) < 0.1f;
}
