// Contact tests of balls and points against the paddle's outline, swept over its movement.
#pragma once

#include "game/level/play_records.h"

bool SegmentCrossesPaddleEdge(const Paddle& paddle, int edge, float x0, float y0, float x1, float y1);
bool SegmentCrossesRoundPaddleEdge(const Paddle& paddle, int edge, float x0, float y0, float x1, float y1);
bool PointInsidePaddle(const Paddle& paddle, float x, float y);
bool PointInsideGrownPaddle(const Paddle& paddle, float margin, float x, float y);
// 0 no contact, 1 the path crosses the outline, 2 the path's midpoint lies inside it.
int BallHitsPaddle(Paddle& paddle, float x0, float y0, float x1, float y1);
bool BallNearPaddle(const Paddle& paddle, float x, float y);
