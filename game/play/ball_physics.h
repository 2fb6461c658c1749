// One sub-step of the balls of a normal level: speed limits, steering, launching from the paddle,
// sticking and bombs, the paddle, second paddle and shield bounces, the boss and the enemies,
// the walls, the bricks with splitting, and the loss of a ball.
#pragma once

#include "game/level/play_records.h"
#include "game/play/play_frame_state.h"

// The launch angle of this frame in degrees (20..160), from g_LaunchWave.
float LaunchAngleDegrees();
// True while the ball lies on the paddle.
bool BallRests(const GameBall& ball);
// Sub-step s (0..4) of ball `index`, length g_SubStepLength. Returns true when the ball was lost
// (removed; the last ball moved into its slot).
bool BallSubStep(int s, int index, PlayInput& input);
// Sub-step s of every ball, in index order.
void MoveBallsSubStep(int s, PlayInput& input);

// The most a ball moves in one piece of a sub-step: half a cell either way, so no brick or paddle
// edge is passed between two tests. A faster ball moves in several pieces.
constexpr float BALL_PIECE_X = 0.0125f;
constexpr float BALL_PIECE_Y = 1.0f / 60.0f;
constexpr int BALL_MAX_PIECES = 64;
