#include "game/frame/play_frame.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/level/brick_grid.h"
#include "game/level/brick_instances.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_sounds.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/play_view.h"
#include "game/level/screen_metrics.h"
#include "game/level/shadow_map.h"
#include "game/play/ball_physics.h"
#include "game/play/lightning_bolts.h"
#include "game/play/paddle_movement.h"
#include "game/play/play_camera.h"
#include "game/play/play_effects.h"
#include "game/play/play_enemies.h"
#include "game/play/play_frame_state.h"
#include "game/play/play_level_kinds.h"
#include "game/play/play_lists.h"
#include "game/play/play_round.h"
#include "game/play/secret_keys.h"
#include "game/scene/play_scene.h"
#include "platform/cursor.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "screens2d/layer2d.h"

namespace {

float UnitFactor() { return 1.0f; }
PlayClock g_PlayClock = UnitFactor;
PlayClockRestart g_PlayClockRestart = nullptr;
bool s_FramesDrawn = true;

constexpr int SUB_STEPS = 5;
constexpr float MOUSE_SCALE = 1500.0f;
// Nominal length of a frame of factor 1, for the paddle's once-a-second advance check.
constexpr float FRAME_MS = 17.0f;

// The clock's factor of the latest frame, bounded below only: the debug line shows the frame rate
// the player gets, also when frames are slower than play is allowed to step, and the level reveal,
// a run of timers, keeps to the clock however long the frames take, where the simulation slows
// down instead.
float s_MeasuredFactor = 1.0f;

// The factor of this frame, bounded, with the second's tick it brings. The seconds are counted in
// play time, so a stall that slows play slows its one-second events (the paddle's advance check,
// the enemies' respawn timer) with it.
float ReadClock(bool* secondTick)
{
    const float measured = g_PlayClock();
    s_MeasuredFactor = std::isnan(measured) || measured < MIN_FRAME_FACTOR ? MIN_FRAME_FACTOR : measured;
    const float factor = BoundFrameFactor(measured);
    g_PlayMs += factor * FRAME_MS;
    *secondTick = g_PlayMs >= 1000.0f;
    if (*secondTick) g_PlayMs -= 1000.0f;
    return factor;
}

// Whether this frame is drawn: a device is there and frames are drawn.
bool HaveDevice()
{
    return s_FramesDrawn && g_RenderContext.device != nullptr;
}

// Bricks whose countdown ended leave the grid and free their instance; the others count on.
void UpdateDyingBricks()
{
    memset(g_BrickSeen, 0, sizeof g_BrickSeen);
    for (int row = 0; row < GRID_ROWS; ++row) {
        for (int column = 0; column < GRID_COLUMNS; ++column) {
            const BrickCell& cell = g_Level.cells[column * GRID_ROWS + row];
            if (cell.idAndType == EMPTY_CELL || cell.value >= 1) continue;
            const uint32_t slot = cell.idAndType & BRICK_INSTANCE_MASK;
            if (g_BrickSeen[slot] != 0) continue;
            g_BrickSeen[slot] = 1;
            if (cell.value < -2) {
                RaiseDyingBrick(g_Level.cells, column, row);
            } else {
                ClearBrickAt(g_Level.cells, column, row);
                std::free(g_BrickInstances[slot]);
                g_BrickInstances[slot] = nullptr;
            }
        }
    }
}

void AgeLightningBolts(float factor)
{
    const bool turn = (g_BoltFrame++ & 3u) == 0;
    for (int i = 0; i < g_LightningBoltCount;) {
        LightningBolt& bolt = g_LightningBolts[i];
        bolt.intensity -= factor / 10.0f;
        if (turn) bolt.randomCursor = (bolt.randomCursor + 16) % RANDOM_TABLE_SIZE;
        if (bolt.intensity < 0.0f) {
            RemoveLightningBolt(i);
        } else {
            ++i;
        }
    }
}

void AdvanceFrameClocks(float factor)
{
    g_HudGemAngles[0] += factor;
    g_HudGemAngles[1] += 2.0f * factor;
    g_HudGemAngles[2] += factor;
    g_BrickShinePhase += 0.1f * factor;
    if (g_BrickShinePhase > 10.0f) g_BrickShinePhase = 0.0f;
    g_SubStepLength = 0.2f * factor;
    g_FrameRateRef = FrameRateForFactor(factor);
    AgeLightningBolts(factor);
    int fade = (int)(32.0f / factor);
    if (fade < g_DyingBrickFadeLength) fade = g_DyingBrickFadeLength;
    g_DyingBrickFadeLength = fade < 5 ? 5 : fade > 32 ? 32 : fade;
}

// The camera, the backdrop with its shadows and the 3D scene; without a device, or with frames
// left undrawn, the play state the drawing would change changes all the same.
void ShowScene(bool playFrame, float factor)
{
    const PlayCameraView view = UpdatePlayCamera(playFrame, factor, g_RenderContext.width, g_RenderContext.height);
    const float width = g_Layer2D.width, height = g_Layer2D.height;
    const float scaleX = g_Layer2D.scaleX, scaleY = g_Layer2D.scaleY;
    g_Layer2D.SetupView(view.originX, view.viewTop);
    if (!HaveDevice()) {
        AdvanceUndrawnSceneState();
        return;
    }
    DrawBackdropAndShadows();
    g_RenderContext.nearPlane = 0.1f;
    g_RenderContext.SetPerspectiveProjection();
    g_Layer2D.width = width;
    g_Layer2D.height = height;
    g_Layer2D.scaleX = scaleX;
    g_Layer2D.scaleY = scaleY;
    g_Layer2D.SetupView(view.originX, view.viewTop);
    DrawGameScene();
}

void ShowDebugLine()
{
    if (g_ShowFps != 1) return;
    g_FpsShown = (int)((float)(int)(60.0f / s_MeasuredFactor) * 0.5f + (float)g_FpsShown * 0.5f);
    if (!HaveDevice()) return;
    int bricks = 0;
    for (int i = 0; i < g_BrickInstanceEnd; ++i) bricks += g_BrickInstances[i] != nullptr;
    char line[96];
    snprintf(line, sizeof line, "FPS %d FACES %d BRICKS %d", g_FpsShown, g_RenderContext.frameCounters[1], bricks);
    g_FontGame.DrawText(10.0f, 50.0f, line, g_UiScaleX, 1.0f, 1.0f, 1.0f);
}

void AgeBrickImpacts(float factor)
{
    for (int i = 0; i < g_BrickImpactCount;) {
        g_BrickImpacts[i].life -= factor;
        if (g_BrickImpacts[i].life < 0.0f) {
            RemoveBrickImpact(i);
        } else {
            ++i;
        }
    }
}

void AdvanceLaunchWave(float factor)
{
    g_LaunchWave += g_LaunchWaveSpeed * factor;
    if (g_LaunchWave > 64.0f) {
        g_LaunchWave = 64.0f;
        g_LaunchWaveSpeed = -g_LaunchWaveSpeed;
    } else if (g_LaunchWave < 0.0f) {
        g_LaunchWave = 0.0f;
        g_LaunchWaveSpeed = -g_LaunchWaveSpeed;
    }
}

void MouseToPaddle()
{
    if (g_LaserChargeState > 0 || !(g_PaddleEnergy > 0.0f)) return;
    if (g_Input.mouseX != g_Screen.centreX) g_Paddle.vx = (float)(g_Input.mouseX - g_Screen.centreX) / MOUSE_SCALE;
    if (g_PaddleVerticalMove == 1) {
        g_Paddle.vy = g_Input.mouseY != g_Screen.centreY ? (float)(g_Input.mouseY - g_Screen.centreY) / MOUSE_SCALE : 0.0f;
    }
}

// Steps 1 to 4 of a frame: counters, the first frame's set-up, the paddles' previous places and
// the dying bricks.
void BeginFrame()
{
    g_Input.captureMouse = 1;
    TickShotHolds();
    TickEnemyShotHolds();
    if (g_GunLevel > 5) g_GunLevel = 5;
    if (g_MultiplierShowTimer > 0) g_MultiplierShowTimer -= 1;
    if (g_SafeTimer > 0) g_SafeTimer -= 1;
    if (++g_BlinkCounter > 20) g_BlinkCounter = 0;
    g_BrickHitThisFrame = 0;
    if (g_FirstPlayFrame == 1) {
        StartPlayLevel();
        SetCursorPos(g_Screen.centreX, g_Screen.centreY);
        g_PlayMs = 0.0f;
        if (g_PlayClockRestart != nullptr) g_PlayClockRestart();
    }
    BeginPaddleFrame();
    UpdateDyingBricks();
}

void CountDownTitle(float factor)
{
    if (g_StageTitleTimer > 0.0f) g_StageTitleTimer -= factor;
    if (g_StageTitleBlink > 0.0f) {
        g_StageTitleBlink -= factor;
        if (g_StageTitleBlink < 50.0f) g_StageTitleBlink += 100.0f;
    }
}

// Step 25: five sub-steps of laser, balls and paddles, then the advance and the weapons.
void RunSubSteps(PlayInput& input, float factor, bool secondTick)
{
    const float h = g_SubStepLength;
    for (int s = 0; s < SUB_STEPS; ++s) {
        MoveLaserSubStep(h);
        g_SecondPaddleHit = 0;
        if (g_LevelKind == 0) MoveBallsSubStep(s, input);
        MovePaddlesSubStep(h);
    }
    AdvancePaddle(factor, g_BrickHitThisFrame != 0 || secondTick);
    if (g_ExplosionRingTimer > 0) g_ExplosionRingTimer -= 1;
    ChargeAndFireLaser(factor);
    FireGun(input);
}

} // namespace

void SetPlayClock(PlayClock clock)
{
    g_PlayClock = clock ? clock : UnitFactor;
}

void SetPlayClockRestart(PlayClockRestart restart)
{
    g_PlayClockRestart = restart;
}

void SetPlayFramesDrawn(bool drawn)
{
    s_FramesDrawn = drawn;
}

bool PlayFramesDrawn()
{
    return s_FramesDrawn;
}

int UpdateGameFrame()
{
    BeginFrame();
    bool secondTick = false;
    const float factor = ReadClock(&secondTick);
    g_FrameFactor = factor;
    if (g_LevelKind != 2) UpdateIntroSparks(s_MeasuredFactor);
    CountDownTitle(factor);
    UpdateScoreMarkers(factor);
    if (g_LevelKind == 2) UpdateTurrets(factor);
    UpdateIntroPhase(s_MeasuredFactor);
    AdvanceFrameClocks(factor);
    TickEnemyRespawn(secondTick);
    g_ScriptDeltaT = factor;
    TickSoundCooldowns();
    UpdateBrickInstances(factor);
    g_BallPulsePhase += 0.3f * factor;
    UpdatePaddleLook(factor);

    ExplodePaddleWhenDestroyed();
    if (CountDownDeath()) return 2;
    if (g_FrameRateRef < 10) g_FrameRateRef = 10;
    UpdateMalusLooks();
    if (g_BallCount == 0 && g_DeathTimer == 0) PutNewBall();

    ShowScene(true, factor);
    ShowDebugLine();
    if (g_PlayFlatDisplay == 0) g_Layer2D.tilt = 1;

    PlayInput input{ g_Input.leftButton, g_Input.rightButton };
    UpdatePaddleEnergyAndLaserState(input, factor);
    if (g_LevelKind != 0) UpdateFireButton(input);
    AgeBrickImpacts(factor);
    UpdateShockwave(factor);
    UpdatePaddleShots(factor);
    AdvanceLaunchWave(factor);
    if (g_LevelKind != 0) UpdateMagnet(input, factor);
    if (g_LevelKind == 1) UpdateRayEmitter(factor);
    UpdateParticlesAndMissiles(input, factor);
    g_BallHeld = 0;
    UpdateBubbleWall();
    UpdateBoss(factor);
    UpdateEnemies(factor);
    if (g_ReverseTimer > 0) g_ReverseTimer -= 1;
    if (g_FreezeTimer > 0) g_FreezeTimer -= 1;
    UpdateCapsulesAndGems(factor);
    g_Input.leftButton = input.leftButton;
    if (g_BallCount == 0) return 0;

    RunSubSteps(input, factor, secondTick);
    g_Input.leftButton = input.leftButton;
    if (ReadSecretKeys()) return -2;
    ReadDebugKeys();
    g_Input.captureMouse = 1;
    SetCursor(nullptr);
    MouseToPaddle();
    const int end = UpdateLevelEnd();
    if (end != 0) return end;
    TransferPendingScore();
    return 0;
}

void DrawFrozenGameFrame()
{
    const float factor = BoundFrameFactor(g_PlayClock());
    g_FrameFactor = factor;
    ShowScene(false, factor);
    g_Input.captureMouse = 0;
}
