// The records the play screen shares between its loaders, its frame update, its script natives
// and its drawing. All are byte-packed: the level record is also the exact image of a level file.
#pragma once

#include <cstdint>

// Size of the brick grid: 40 columns of 0.025 and 120 rows of 1/30 level units.
constexpr int GRID_COLUMNS = 40;
constexpr int GRID_ROWS = 120;
constexpr int GRID_CELLS = GRID_COLUMNS * GRID_ROWS;
constexpr int LEVEL_GENERATORS = 32;
constexpr uint32_t EMPTY_CELL = 0xFFFFFFFFu;
constexpr float CELL_WIDTH = 0.025f;
constexpr float CELL_HEIGHT = 1.0f / 30.0f;
// A brick of this strength or more counts as not breakable.
constexpr int UNBREAKABLE_VALUE = 5000;

#pragma pack(push, 1)

// One grid cell: idAndType holds the brick id in bits 0-23 and the type in bits 24-29.
struct BrickCell {
    uint32_t idAndType;
    int32_t value;
};

struct EnemyGenerator {
    float x, y;
    float dirX, dirY;
    int32_t enemyType;
};

// Cells are column-major: cell (column c, row r) is cells[c * GRID_ROWS + r].
struct LevelData {
    BrickCell cells[GRID_CELLS];
    EnemyGenerator generators[LEVEL_GENERATORS];
    int32_t generatorCount;
    int32_t bossNumber;
};

struct GameBall {
    float x, y, vx, vy;
    int32_t kind;
    int32_t damage;
    int32_t level;
    int32_t steerable;
    int32_t splitsLeft;
    int32_t stickState;
    int32_t holderEnemy;
    int32_t stuckColumn, stuckRow;
    int32_t launchTimer;
};

struct Paddle {
    float x, y, vx, vy;
    int32_t advancing;
    float yOffset;
    float widthScale;
    float shownWidth;
    float previousX;
};

struct EnemyShotEntry {
    float x, y, size;
};

// Members 0..51 are the THIS fields a behaviour script sees, in the order of its THIS table.
struct EnemyInstance {
    float x, y, vx, vy, rx, ry, rz;
    int32_t status;
    float xdest, ydest, xsrc, ysrc, t;
    int32_t indexliste;
    int32_t Tir;
    float zoom;
    EnemyShotEntry tir[8];
    int32_t tir_active;
    int32_t entier[5];
    float flottant[5];
    int32_t pointsdevie;
    int32_t spareInts[7];
    int32_t hitPoints;
    float waypoints[20][2];
    int32_t enemyType;
    int32_t spareInts2[2];
    int32_t generatorIndex;
    float phase;
    float animRate;
    int32_t hitFlash;
    int32_t animFrame;
    int32_t nextAnimFrame;
};

struct BossShotEntry {
    float x, y, size, decal;
};

// The first 70 members are the boss script's THIS fields.
struct BossInstance {
    float x, y, rx, ry, rz, irx, iry, irz;
    int32_t status;
    float xdest, ydest, xsrc, ysrc, t;
    int32_t indexliste;
    float sat1X, sat1Y, sat2X, sat2Y, sat1W, sat2W;
    float zoom;
    int32_t Tir;
    BossShotEntry tir[8];
    int32_t tir_active;
    int32_t entier[5];
    float flottant[5];
    int32_t NBSATS, NRJ, NRJSAT1, NRJSAT2;
    float bodyRadius, sat1Radius, sat2Radius;
    float genX, genY;
    int32_t shot;
    int32_t genFrequency;
    int32_t genType;
    float animPhase;
    float animSpeed;
    int32_t bodyFlash, sat1Flash, sat2Flash;
    int32_t bonusFrequency, malusFrequency, thunderFrequency, gigablitzFrequency;
    int32_t animFrame;
    int32_t nextAnimFrame;
    int32_t animGroup;
    int32_t animFrameCount;
    int32_t previousAnimGroup;
    int32_t turnAngle;
};

struct FallingItem {
    int32_t kind;
    float x, y;
    float fade;
    float vx, vy;
    float fadeRate;
    float size;
    uint8_t flag;
    float startX, startY;
    float life;
};

struct FallingCapsule {
    float x, y;
    float fallSpeed;
    int16_t code;
    float spin;
};

struct BrickImpact {
    float x, y;
    int32_t widthCells, heightCells;
    float life;
    int32_t active;
};

struct PaddleShot {
    float x, y;
    uint8_t active;
};

struct ScoreMarker {
    int32_t points;
    float x, y;
    float life;
};

struct LightningBolt {
    float x0, y0, z0;
    float x1, y1, z1;
    float intensity;
    int32_t randomCursor;
    float age;
};

#pragma pack(pop)

static_assert(sizeof(BrickCell) == 8);
static_assert(sizeof(EnemyGenerator) == 20);
static_assert(sizeof(LevelData) == 39048, "LevelData is the level file image");
static_assert(__builtin_offsetof(LevelData, generators) == 38400);
static_assert(__builtin_offsetof(LevelData, generatorCount) == 39040);
static_assert(__builtin_offsetof(LevelData, bossNumber) == 39044);
static_assert(sizeof(GameBall) == 14 * 4);
static_assert(sizeof(Paddle) == 9 * 4);
static_assert(sizeof(EnemyInstance) == 109 * 4);
static_assert(__builtin_offsetof(EnemyInstance, pointsdevie) == 51 * 4);
static_assert(__builtin_offsetof(EnemyInstance, enemyType) == 100 * 4);
static_assert(sizeof(BossInstance) == 93 * 4);
static_assert(__builtin_offsetof(BossInstance, NRJSAT2) == 69 * 4);
static_assert(sizeof(FallingItem) == 45);
static_assert(sizeof(FallingCapsule) == 18);
static_assert(sizeof(BrickImpact) == 24);
static_assert(sizeof(PaddleShot) == 9);
static_assert(sizeof(ScoreMarker) == 16);
static_assert(sizeof(LightningBolt) == 36);

// Capacities of the play arrays.
constexpr int MAX_BALLS = 16;
constexpr int MAX_ENEMIES = 128;
constexpr int MAX_FALLING_ITEMS = 32768;
constexpr int MAX_FALLING_CAPSULES = 512;
constexpr int MAX_BRICK_IMPACTS = 1024;
constexpr int MAX_PADDLE_SHOTS = 512;
constexpr int MAX_SCORE_MARKERS = 512;
constexpr int MAX_LIGHTNING_BOLTS = 512;
constexpr int RANDOM_TABLE_SIZE = 1024;
constexpr int RESPAWN_QUEUE_SIZE = 256;

// The level being played and the copy holding it as loaded.
extern LevelData g_Level;
extern LevelData g_LevelReference;

extern GameBall g_Balls[MAX_BALLS];
extern int g_BallCount;
extern Paddle g_Paddle;
extern Paddle g_SecondPaddle;
extern Paddle g_Shield;
extern EnemyInstance g_Enemies[MAX_ENEMIES];
extern int g_EnemyCount;
extern int g_CurrentEnemy;
extern BossInstance g_Boss;
extern FallingItem g_FallingItems[MAX_FALLING_ITEMS];
extern int g_FallingItemCount;
extern FallingCapsule g_FallingCapsules[MAX_FALLING_CAPSULES];
extern int g_FallingCapsuleCount;
extern BrickImpact g_BrickImpacts[MAX_BRICK_IMPACTS];
extern int g_BrickImpactCount;
extern PaddleShot g_PaddleShots[MAX_PADDLE_SHOTS];
extern int g_PaddleShotCount;
extern ScoreMarker g_ScoreMarkers[MAX_SCORE_MARKERS];
extern int g_ScoreMarkerCount;
extern LightningBolt g_LightningBolts[MAX_LIGHTNING_BOLTS];
extern int g_LightningBoltCount;
extern int g_RandomTable[RANDOM_TABLE_SIZE];
extern int g_RandomCursor;
extern int g_EnemyRespawnQueue[RESPAWN_QUEUE_SIZE];
extern int g_EnemyRespawnCount;

// Camera: the y of the top of the view and the depth of the band it shows, in level units.
extern float g_Scroll;
extern float g_ViewDepth;

// The last ball-paddle contact, its normal, and the velocity of the ball being tested.
extern float g_PaddleHitX, g_PaddleHitY;
extern float g_PaddleHitNormalX, g_PaddleHitNormalY;
extern float g_PaddleHitDot;
extern float g_BallTestVX, g_BallTestVY;

// The cell of a grid, or null outside it.
inline BrickCell* GridCell(BrickCell* grid, int column, int row)
{
    if (column < 0 || column >= GRID_COLUMNS || row < 0 || row >= GRID_ROWS) return nullptr;
    return &grid[column * GRID_ROWS + row];
}
inline int CellType(uint32_t idAndType) { return (int)(idAndType >> 24); }
inline int CellId(uint32_t idAndType) { return (int)(idAndType & 0xFFFFFF); }
