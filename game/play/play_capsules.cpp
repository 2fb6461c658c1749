// Falling capsules and gems: their fall, their loss below the paddle, the catch that applies a
// bonus or malus or keeps a gem, and the reward for all five gems.
#include "game/level/game_sounds.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/play/hit_rules.h"
#include "game/play/play_effects.h"
#include "game/play/play_effects_shared.h"
#include "game/play/play_lists.h"

// What a caught capsule does (family 1 bonus 0..17, family 2 malus 1..13); the bonus module holds it.
void ApplyBonusOrMalus(int kind, int family);

namespace {

constexpr int GEM_POINTS = 500;
constexpr int CAPSULE_POINTS = 250;
constexpr int FIVE_GEM_POINTS = 50000;
constexpr int BONUS_FAMILY = 1;
constexpr int MALUS_FAMILY = 2;

bool CaughtByPaddle(const FallingCapsule& capsule)
{
    const float halfWidth = g_Paddle.widthScale * 0.06f;
    const float line = g_Paddle.y + g_Paddle.yOffset;
    return capsule.x > g_Paddle.x - halfWidth && capsule.x < g_Paddle.x + halfWidth &&
        capsule.y > line - 1.0f / 60.0f && capsule.y < line + 0.05f + 1.0f / 60.0f;
}

void Catch(int code)
{
    if (code > 500) {
        // Points come flat, not multiplied; a gem code outside the five only scores.
        g_PendingScore += GEM_POINTS;
        if (code >= FIRST_GEM_CODE && code < FIRST_GEM_CODE + GEM_COUNT) g_GemFlags[code - FIRST_GEM_CODE] = 1;
        PlayCue(g_ElectricSound);
    } else if (code >= 0) {
        ApplyBonusOrMalus(code, BONUS_FAMILY);
        AwardPoints(CAPSULE_POINTS);
    } else {
        ApplyBonusOrMalus(~code, MALUS_FAMILY);
    }
}

void RewardFiveGems()
{
    int caught = 0;
    for (int flag : g_GemFlags) caught += flag;
    if (caught != GEM_COUNT) return;
    g_PendingScore += FIVE_GEM_POINTS;
    g_Lives += 1;
    for (int& flag : g_GemFlags) flag = 0;
    g_LevelEndCode = 5;
    g_LevelEndTimer = 0;
    PlayCue(g_JingleGemSound);
}

} // namespace

void UpdateCapsulesAndGems(float factor)
{
    const float lostLine = g_Paddle.y + 1.0f / 3.0f;
    int i = 0;
    while (i < g_FallingCapsuleCount) {
        FallingCapsule& capsule = g_FallingCapsules[i];
        capsule.y += capsule.fallSpeed * factor;
        capsule.spin += 10.0f * factor;
        if (capsule.y > lostLine) {
            RemoveFallingCapsule(i);
            continue;
        }
        if (CaughtByPaddle(capsule)) {
            const int code = capsule.code;
            RemoveFallingCapsule(i);
            Catch(code);
            continue;
        }
        ++i;
    }
    RewardFiveGems();
}
