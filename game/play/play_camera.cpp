/*
 * Moves the scroll after the ball with the largest y and derives the view from it.
 * UpdatePlayCamera first settles g_Scroll, leaving it alone during the level reveal and otherwise
 * using the y and speed from FindLeadingBall. It then turns the distance from scroll to paddle
 * into span and depth, and last lays out the 2D layer. The scroll carries over between calls, so
 * each call starts from the previous place.
 */
#include "game/play/play_camera.h"

#include <cmath>

#include "game/level/game_config.h"
#include "game/level/game_state.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/play_view.h"
#include "game/play/play_frame_state.h"
#include "game/play/play_level_kinds.h"
#include "screens2d/layer2d.h"

float g_BrickParallax[2] = { 0.0f, 0.0f };

namespace {
constexpr float RESTING_CAMERA_SPEED = 0.02f;
constexpr float RESTING_SPEED = 1e-5f;

// The ball with the largest y among those below the grid's top; false when there is none.
bool FindLeadingBall(bool playFrame, float* y, float* speed)
{
    int leading = -1;
    for (int i = 0; i < g_BallCount; ++i) {
        if (g_Balls[i].y > 0.0f && (leading < 0 || g_Balls[i].y > g_Balls[leading].y)) leading = i;
    }
    if (leading < 0) return false;
    const GameBall& b = g_Balls[leading];
    *y = b.y;
    *speed = std::fabs(b.vy);
    // A lone ball at rest has no speed to lend the camera, so a fixed one keeps the scroll moving.
    if (playFrame && g_BallCount == 1 && std::fabs(b.vx) < RESTING_SPEED && std::fabs(b.vy) < RESTING_SPEED) {
        *speed = RESTING_CAMERA_SPEED;
    }
    return true;
}
} // namespace

PlayCameraView UpdatePlayCamera(bool playFrame, float factor, int screenWidth, int screenHeight)
{
    const float paddleY = g_Paddle.y;
    float span, depth;
    if (playFrame && g_LevelIntroPhase < 4) {
        span = (g_LevelIntroSweep + 1.0f / 6.0f - g_Scroll) * 1.1f;
        depth = (g_LevelIntroSweep - g_Scroll) * 1.1f;
    } else {
        const float margin = playFrame && g_Config.collision != 0 ? 0.4f : 0.1f;
        float leadingY = 0.0f, speed = 0.0f;
        if (FindLeadingBall(playFrame, &leadingY, &speed)) {
            // These two steps leave a resting band: with the ball at 2.0 and a margin of 0.1, the
            // scroll moves only outside 1.5 to 2.1.
            if (g_Scroll > leadingY + margin) g_Scroll -= speed * factor;
            if (g_Scroll < leadingY - 0.5f) g_Scroll += speed * factor;
        }
        if (g_Scroll > paddleY - 0.9f) g_Scroll = paddleY - 0.9f;
        span = (paddleY + 1.0f / 6.0f - g_Scroll) * 1.1f;
        depth = (paddleY - g_Scroll) * 1.1f;
        if (g_Scroll < -0.05f) g_Scroll = -0.05f;
    }
    const float viewTop = g_Scroll - 0.1f;
    if (playFrame) {
        g_BallTopLine = viewTop;
        if (g_PlayFlatDisplay == 0) g_BallTopLine -= g_Layer2D.tiltAngle * 0.2f / 30.0f;
    }
    g_ViewDepth = depth + 0.175f;
    g_ViewSpan = span;
    const float shown = g_Paddle.shownWidth;
    const float travel = 1.0f - shown * 0.1f;
    // The paddle's place within its travel pans the view by up to 7 % of the span.
    const float pan = travel != 0.0f ? (g_Paddle.x - shown * 0.05f) * 0.07f * span / travel : 0.0f;
    // The span beyond 1 is split between both sides: span 1.2 puts the left edge at pan - 0.1.
    PlayCameraView view{ pan - (span - 1.0f) * 0.5f, viewTop };
    g_Layer2D.height = g_ViewDepth;
    g_Layer2D.width = span * 0.93f;
    if (g_Layer2D.width != 0.0f) g_Layer2D.scaleX = (float)screenWidth / g_Layer2D.width;
    if (g_Layer2D.height != 0.0f) g_Layer2D.scaleY = (float)screenHeight / g_Layer2D.height;
    if (playFrame) {
        g_BrickParallax[0] = -pan * 4.0f - span * 0.5f;
        g_BrickParallax[1] = 0.0f;
    }
    return view;
}
