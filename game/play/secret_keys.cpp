/*
 * Feeds one typed key per call into a small state machine whose position is g_SecretKeyIndex:
 * positions 0 to 2 match the letters, 3 to 5 add digits to g_JumpStage. Completing it sets
 * g_CheatsOn, which ReadDebugKeys tests before it toggles anything.
 */
#include "game/play/secret_keys.h"

#include "game/level/game_state.h"
#include "game/play/play_frame_state.h"
#include "platform/win32.h"
#include "screens2d/input_state.h"

namespace {
constexpr char SEQUENCE_LETTERS[] = "ZOV";
constexpr int LETTERS = 3;
constexpr int DIGIT_WEIGHTS[3] = { 100, 10, 1 };
constexpr int LAST_STAGE = 299;
} // namespace

bool ReadSecretKeys()
{
    if (g_Input.keyTyped != 1) return false;
    g_Input.keyTyped = 0;
    const int key = g_Input.lastKey;
    if (g_SecretKeyIndex < LETTERS) {
        if (key != SEQUENCE_LETTERS[g_SecretKeyIndex]) {
            g_SecretKeyIndex = 0;
            return false;
        }
        if (++g_SecretKeyIndex == LETTERS) g_JumpStage = 0;
    }
    if (g_SecretKeyIndex >= LETTERS && g_SecretKeyIndex < LETTERS + 3 && key >= '0' && key <= '9') {
        // Typing 0, 4, 2 adds 0, 40 and 2, which makes stage 42.
        g_JumpStage += (key - '0') * DIGIT_WEIGHTS[g_SecretKeyIndex - LETTERS];
        ++g_SecretKeyIndex;
    }
    if (g_SecretKeyIndex == LETTERS && key == 'N') {
        g_SecretKeyIndex = 0;
        g_StageTitleTimer = 6.0f * (float)g_FrameRateRef;
        g_StageTitleBlink = 25.0f * (float)g_FrameRateRef;
    }
    if (g_SecretKeyIndex == LETTERS + 3) {
        // 000 becomes stage 1 and 999 becomes stage 299.
        if (g_JumpStage < 1) g_JumpStage = 1;
        if (g_JumpStage > LAST_STAGE) g_JumpStage = LAST_STAGE;
        g_SecretKeyIndex = 0;
        g_CheatsOn = 1;
        return true;
    }
    return false;
}

void ReadDebugKeys()
{
    if (g_CheatsOn != 1) return;
    int* switches[3] = { &g_ShowFps, &g_ShowBricks, &g_ShowBackdropTiles };
    for (int i = 0; i < 3; ++i) {
        int& held = g_Input.keyDown[VK_F1 + i];
        if (held == 0) continue;
        // Consumes the press, so the next call does not toggle again until the input code sets it
        // anew.
        held = 0;
        *switches[i] = *switches[i] != 0 ? 0 : 1;
    }
}
