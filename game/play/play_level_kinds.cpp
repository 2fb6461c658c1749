// The reveal that opens a normal level: ships cross the level band by band while the camera
// waits at the top.
#include "game/play/play_level_kinds.h"

#include "game/level/game_random.h"
#include "game/level/game_resources.h"
#include "game/level/game_sounds.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/play/play_lists.h"

float g_LevelIntroSweep = 0;
float g_LevelIntroSparkTimer = 0;

namespace {

constexpr float PHASE_LENGTH = 7.0f;
constexpr int LAST_PHASE = 4;
constexpr int SHIP_BANDS = 20;

bool LevelHasReveal()
{
    return g_Level.bossNumber == 0 && g_LevelKind == 0 && g_BonusLevel == 0;
}

void EndReveal()
{
    g_LevelIntroTimer = -1.0f;
    g_LevelIntroPhase = LAST_PHASE;
}

float BandOfPhase()
{
    return g_Paddle.y - 3.0f + (float)g_LevelIntroPhase;
}

} // namespace

void StartLevelIntroAndTurrets()
{
    if (LevelHasReveal()) {
        g_Scroll = 0.0f;
        g_LevelIntroTimer = PHASE_LENGTH;
        g_LevelIntroPhase = 0;
        // The puffs' countdown starts anew: left as the last reveal ended, it would time this
        // stage's sparks, and the random numbers they draw, by whatever was played before, so
        // one seed and one input would not give one game.
        g_LevelIntroSparkTimer = 0.0f;
        PlayCue(g_ReactorSound);
    } else {
        EndReveal();
    }
    g_RayTimer = -200.0f;
    g_RayColumn = g_RayRow = -1;
    StartTurrets();
}

void UpdateIntroSparks(float factor)
{
    if (g_LevelKind == 2 || g_LevelIntroTimer <= 0.0f) return;
    if (g_LevelIntroSparkTimer > 0.0f) {
        g_LevelIntroSparkTimer -= factor;
        return;
    }
    g_LevelIntroSparkTimer = 3.0f;
    const float t = (PHASE_LENGTH - g_LevelIntroTimer) / 5.6f;
    for (int i = 0; i < SHIP_BANDS; ++i) {
        const float y = (float)i / 5.0f;
        const float screenY = y - g_Scroll + 0.1f;
        if (!(screenY >= g_LevelIntroBand - 1.0f && screenY < g_LevelIntroBand) || !(t < 1.0f)) continue;
        const float v = (float)g_LevelIntroShips[i];
        const float x = (0.1f * v + 1.8f) * (1.0f - t) - (0.05f * v + 0.4f) + 0.15f;
        if (!(x > 0.0f && x < 1.0f)) continue;
        const float size = (float)(GameRand() % 100 + 50) / 80.0f * 2.3333335f;
        for (int k = 0; k < 4; ++k) {
            const float dx = (float)(GameRand() % 20 - 10) / 900.0f;
            const float dy = (float)(GameRand() % 20 - 10) / 900.0f;
            SpawnFallingItem(x + dx, y + dy, size);
        }
    }
}

void UpdateIntroPhase(float factor)
{
    if (!LevelHasReveal()) {
        EndReveal();
        return;
    }
    if (g_LevelIntroPhase >= LAST_PHASE) return;
    if (g_LevelIntroTimer <= 0.0f) {
        g_LevelIntroPhase += 1;
        if (g_LevelIntroPhase >= LAST_PHASE) {
            // Over: enemies may shoot and balls may be launched from now on.
            EndReveal();
            return;
        }
        PlayCue(g_ReactorSound);
        g_LevelIntroTimer = PHASE_LENGTH;
        g_LevelIntroBand = BandOfPhase();
        if (g_LevelIntroBand < g_LevelIntroSweep) g_LevelIntroSweep = g_LevelIntroBand;
        return;
    }
    g_LevelIntroTimer -= 0.035f * factor;
    g_LevelIntroSweep += 0.005f * factor;
    g_Scroll = 0.0f;
    g_LevelIntroBand = BandOfPhase();
    if (g_LevelIntroPhase == 0 || g_LevelIntroBand < g_LevelIntroSweep) g_LevelIntroSweep = g_LevelIntroBand;
}
