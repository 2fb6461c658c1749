// The course of a level in play: its first frame, putting a new ball into play, the paddle's
// explosion and the loss of a life, the end of the level, and the pending score moving into the
// score with the extra life it may bring.
#pragma once

// First frame of a level: the paddle at its start place, counters cleared, the reveal started.
void StartPlayLevel();
// A fresh ball resting on the paddle, with the paddle's weapons and states reset.
void PutNewBall();
// The paddle explodes when the last ball is lost, or its energy runs out with balls in play.
void ExplodePaddleWhenDestroyed();
// Counts the death timer down; true when the last life is gone (game over).
bool CountDownDeath();
// The level end: a request or a completed level starts the end timer; returns the frame's
// result once it runs out, else 0.
int UpdateLevelEnd();
// Moves a tenth of the pending score into the score; every 100,000 points give a life.
void TransferPendingScore();
