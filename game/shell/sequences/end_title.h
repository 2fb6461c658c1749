// The 3D chrome title of the game-over and game-complete screens: the title sways in front of
// the camera while the enemy models tumble behind it; the complete form adds a dark backdrop,
// orbits of sparks, a central glow, a bloom pass and light rays from the letters.
#pragma once

#include <cstdint>

struct CRenderObject;

enum EndTitleForm { END_TITLE_GAME_OVER = 0, END_TITLE_GAME_COMPLETE = 1 };

constexpr int TITLE_FLYER_COUNT = 512;
constexpr int TITLE_SPARK_CAPACITY = 256;
constexpr int TITLE_SPARK_COUNT = 192;
// Menu-text lines of the two titles.
constexpr int END_TITLE_GAME_OVER_LINE = 44;
constexpr int END_TITLE_COMPLETE_LINE = 28;

struct TitleFlyer {
    float x, y, z;
    float vx, vy, vz;
    float ax, ay, az;
    float sx, sy, sz;
    float morph;
    float morphDir;
    int32_t enemyType;
};
static_assert(sizeof(TitleFlyer) == 60);

struct TitleSpark {
    float x, y, z;          // on its orbit
    float viewX, viewY, viewZ;
    int32_t kind;           // 0 blue, 1 orange, 2 white
};
static_assert(sizeof(TitleSpark) == 28);

extern const char* g_EndTitleText;
extern int g_EndTitleForm;
extern float g_EndTitleClock; // + 0.1 x time factor per frame: the sway
extern float g_EndTitleSpin;  // + 0.01 per frame: camera roll and orbit phase
extern TitleFlyer g_TitleFlyers[TITLE_FLYER_COUNT];
// Flyers in use: TITLE_FLYER_COUNT, or 0 when no enemy type is loaded.
extern int g_TitleFlyerCount;
extern TitleSpark g_TitleSparks[TITLE_SPARK_CAPACITY];
extern CRenderObject* g_GlowTriangle;

// Prepares both 3D text objects and builds their strings from the menu texts loaded now.
void InitTitleFonts();
// Textures, the spark triangle and the flyers for an end screen. The form's string is built
// again when the text differs from the one it holds (after a change of language).
void BuildEndTitle(const char* text, int form);
// One frame of the title, between the caller's frame begin and end.
void DrawEndTitle(int form);
// Frees the triangle and textures 103, 999, 998, 990 and 991.
void ReleaseEndTitle();
// At shutdown: releases both 3D text objects and their strings.
void ReleaseTitleFonts();
