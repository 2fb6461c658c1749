/*
 * Gives the shared play state its storage and starting values, with no logic of its own. The
 * arrays have fixed capacities, and their separate counters start at 0. Records without an
 * initializer start zeroed.
 */
#include "game/level/play_records.h"

// Zeroed cells are not empty ones: EMPTY_CELL is 0xFFFFFFFF, so an unfilled grid reads as type 0,
// id 0.
LevelData g_Level;
LevelData g_LevelReference;

GameBall g_Balls[MAX_BALLS];
int g_BallCount = 0;
// Starts at mid-width with previousX equal to x; y is 119 / 30, the top of the last grid row.
Paddle g_Paddle = { 0.5f, 3.9666667f, 0, 0, 0, 0, 1.0f, 1.0f, 0.5f };
Paddle g_SecondPaddle;
Paddle g_Shield;
EnemyInstance g_Enemies[MAX_ENEMIES];
int g_EnemyCount = 0;
int g_CurrentEnemy = 0;
BossInstance g_Boss;
FallingItem g_FallingItems[MAX_FALLING_ITEMS];
int g_FallingItemCount = 0;
FallingCapsule g_FallingCapsules[MAX_FALLING_CAPSULES];
int g_FallingCapsuleCount = 0;
BrickImpact g_BrickImpacts[MAX_BRICK_IMPACTS];
int g_BrickImpactCount = 0;
PaddleShot g_PaddleShots[MAX_PADDLE_SHOTS];
int g_PaddleShotCount = 0;
ScoreMarker g_ScoreMarkers[MAX_SCORE_MARKERS];
int g_ScoreMarkerCount = 0;
LightningBolt g_LightningBolts[MAX_LIGHTNING_BOLTS];
int g_LightningBoltCount = 0;
int g_RandomTable[RANDOM_TABLE_SIZE];
int g_RandomCursor = 0;
int g_EnemyRespawnQueue[RESPAWN_QUEUE_SIZE];
int g_EnemyRespawnCount = 0;

float g_Scroll = 0;
float g_ViewDepth = 1.0f;

float g_PaddleHitX = 0, g_PaddleHitY = 0;
float g_PaddleHitNormalX = 0, g_PaddleHitNormalY = 0;
float g_PaddleHitDot = 0;
float g_BallTestVX = 0, g_BallTestVY = 0;
