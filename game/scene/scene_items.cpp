// The play scene between the backdrop and the HUD: the shadow map, the shadows of paddles and
// balls, the field frame, the paddles, shield and balls, the falling gigablitz, particles and
// glows, brick-hit reflections, capsules, shots, the launch aim, the laser, rings and the
// multiplier badge.
#include <algorithm>
#include <cmath>

#include "game/level/effect_meshes.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/play/play_effects.h"
#include "game/play/play_frame_state.h"
#include "game/scene/paddle_drawing.h"
#include "game/scene/scene_draw.h"
#include "game/scene/scene_inputs.h"
#include "game/scene/scene_state.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/layer2d.h"

namespace {
constexpr int SHADOW_MAP_TEXTURE = 7;
constexpr int REFLECTION_TEXTURE = 8;
constexpr int FRAME_TEXTURE = 104;
constexpr int GLOW_TEXTURE = 252;
constexpr int PADDLE_SHADOW_TEXTURE = 250;
constexpr int BALL_SHADOW_TEXTURE = 251;
constexpr int CAPSULE_ENV_TEXTURE = 103;
// Depth shared by the rings, the capsules and the launch aim. Brick reflections are drawn half a
// cell width below this value instead of at it.
constexpr float PLANE = 2.5f;

// The first four values are the tint, the next four the texture rectangle and the last the texture
// slot; the inline sprites in DrawParticlesStep follow the same order.
const SpriteFrame GLOW_SPRITE{ 1.0f, 0.9f, 0.7f, 0.6f, 0.0f, 0.0f, 1.0f, 1.0f, GLOW_TEXTURE };

float PaddleEnergy()
{
    return (float)g_PaddleEnergy;
}

// Draws a sprite of a sheet with its texture slot swapped for the call.
template <typename Draw> void WithSlot(SpriteFrame& sprite, int slot, Draw draw)
{
    // The sprite is changed in place because the paddle drawing functions take an index into the
    // shared sheet, not a sprite. The old slot must be back before anything else draws from that
    // sheet, or the paddle itself would appear with the shadow texture.
    const int saved = sprite.slot;
    sprite.slot = slot;
    draw();
    sprite.slot = saved;
}

// A ball's sprite and size factor; false when its kind has no sprite.
bool BallLook(const GameBall& ball, int* sprite, float* s)
{
    *s = (float)(ball.level - 1) / 3.0f + 1.0f;
    // A positive stickState decides the look before the kind is examined, so such a ball gets
    // sprite 6 even if its kind has none. The size set above grows by a third per level: level 1
    // gives 1.0, level 4 gives 2.0.
    if (ball.stickState > 0) {
        *sprite = 6;
        // The sine plus 2 runs from 1 to 3, so the ball pulses between its level size and three
        // times that, never below it.
        if (ball.stickState > 1) *s *= std::sin(g_BallPulsePhase) + 2.0f;
        return true;
    }
    // On false the sprite index stays unset, so callers must skip the ball without reading it.
    // Kinds 1 to 3 map to sprites 0 to 2.
    if (ball.kind < 1 || ball.kind > 3) return false;
    *sprite = ball.kind - 1;
    return true;
}

// Upper limit for drawing falling items and capsules; y grows downwards, so whatever has a smaller
// or equal y is skipped. A tilted view moves the limit half a unit further up: with a scroll of
// 2.0 it is 1.9 flat and 1.4 tilted.
float ItemBandTop()
{
    return g_Scroll - 0.1f + (g_Layer2D.tilt != 0 ? -0.5f : 0.0f);
}

// Shapes the shared ring with DrawRing, then draws g_RingObject centred on x, y. The colour goes
// from strength a at the inner edge to nothing at the outer one. The view matrix stays at the
// ring's position, so flat drawing afterwards needs SetIdentityView.
void DrawRingAt(float innerRadius, float outerRadius, float a, float x, float y)
{
    CRenderContext& context = g_RenderContext;
    DrawRing(innerRadius, outerRadius, a, a, a, a, 0.0f, 0.0f, 0.0f, 0.0f);
    context.SetState(6, 18);
    Matrix4x4 m;
    // The turn follows the radius, so a growing ring also spins: each 0.1 of inner radius is one
    // full turn.
    m.RotateDegrees(0.0f, 0.0f, 3600.0f * innerRadius);
    m.Translate(x, y, PLANE);
    context.SetViewMatrix(m);
    if (g_RingObject != nullptr) {
        context.SetCurrentObject(g_RingObject);
        context.DrawCurrentObject();
    }
}
} // namespace

// Stretches the used part of the shadow map over one unit of width and 49/12 units of height, then
// puts state 6 back to 0.
void DrawShadowMapSprite()
{
    CRenderContext& context = g_RenderContext;
    context.SetState(6, 1);
    const SpriteFrame sprite = SceneSprite(SHADOW_MAP_TEXTURE, 0.0f, 0.0f, 0.47058824f, 0.9607843f);
    g_Layer2D.DrawSprite(0.0f, 0.0f, &sprite, 1.0f, 4.0833335f);
    context.SetState(6, 0);
}

// Shadows reuse the sprites and shapes of the objects themselves, with only the texture slot
// swapped through WithSlot, so they follow the shown width and the current look. The main paddle
// needs energy left, the second paddle only its own switch, and balls a level kind of 0.
void DrawPaddleAndBallShadows()
{
    CRenderContext& context = g_RenderContext;
    const float w = g_Paddle.shownWidth;
    if (PaddleEnergy() > 0.0f) {
        context.SetState(6, 1);
        // Sprite index for each paddle look. It must match MIDDLES in DrawPaddleStep, or the
        // shadow would belong to another look than the paddle above it.
        static const int STRIPS[4] = { 1, 0, 3, 2 };
        if (g_PaddleLook >= 0 && g_PaddleLook <= 3) {
            const int strip = STRIPS[g_PaddleLook];
            WithSlot(g_PaddleSprites[strip], PADDLE_SHADOW_TEXTURE, [&] { DrawPaddleShadow(strip, w); });
        }
        // Only one of these end shadows is drawn, where DrawPaddleStep blends three sets of ends.
        // Reverse wins over freeze, and sprite 8 stands for the plain ends when neither timer
        // runs.
        int ends = 8;
        float endsAlpha = g_PaddleLookBlend;
        if (g_ReverseTimer > 0) ends = 5, endsAlpha = g_ReverseLevel;
        else if (g_FreezeTimer > 0) ends = 6, endsAlpha = g_FreezeLevel;
        WithSlot(g_PaddleSprites[ends], PADDLE_SHADOW_TEXTURE, [&] { DrawPaddleEndsShadow(ends, endsAlpha, w); });
        if (g_IcePaddle == 1) {
            WithSlot(g_PaddleSprites[7], PADDLE_SHADOW_TEXTURE, [&] { DrawPaddleEndsShadow(7, g_IceLook, w); });
        }
    }
    if (g_SecondPaddleOn == 1) {
        context.SetState(6, 1);
        WithSlot(g_PaddleSprites[0], PADDLE_SHADOW_TEXTURE, [&] { DrawSecondPaddleShadow(1.0f, 1.0f); });
        WithSlot(g_PaddleSprites[8], PADDLE_SHADOW_TEXTURE, [&] { DrawSecondPaddleEndsShadow(1.0f, 1.0f); });
    }
    if (g_LevelKind != 0) return;
    for (int i = 0; i < g_BallCount; ++i) {
        const GameBall& ball = g_Balls[i];
        int sprite;
        float s;
        if (!BallLook(ball, &sprite, &s)) continue;
        context.SetState(6, 1);
        WithSlot(g_BallSprites[sprite], BALL_SHADOW_TEXTURE, [&] {
            // Same square as in DrawBallsStep, moved 0.02 right and down.
            g_Layer2D.DrawSprite(ball.x - 0.01f * s + 0.02f, ball.y - 0.01f * s + 0.02f, &g_BallSprites[sprite],
                0.02f * s, 0.02f * s);
        });
    }
}

// Builds the border from repeated pieces around a field that spans x from 0 to 1. Ten pieces of
// 0.1 cover the top, and 51 pieces of 1/12 run down each side from y 0.115 to 4.365.
void DrawFieldFrame()
{
    SetIdentityView();
    g_RenderContext.SetState(6, 1);
    const SpriteFrame top = SceneSprite(FRAME_TEXTURE, 0.33f, 0.0f, 0.66f, 0.1f);
    for (int i = 0; i < 10; ++i) g_Layer2D.DrawSprite(0.1f * (float)i, -0.05f, &top, 0.1f, 0.05f);
    const SpriteFrame left = SceneSprite(FRAME_TEXTURE, 0.0f, 0.33f, 0.1f, 0.66f);
    const SpriteFrame right = SceneSprite(FRAME_TEXTURE, 0.9f, 0.33f, 1.0f, 0.66f);
    for (int k = 0; k <= 50; ++k) g_Layer2D.DrawSprite(-0.05f, (float)k / 12.0f + 0.115f, &left, 0.05f, 1.0f / 12.0f);
    for (int k = 0; k <= 50; ++k) g_Layer2D.DrawSprite(1.0f, (float)k / 12.0f + 0.115f, &right, 0.05f, 1.0f / 12.0f);
    const SpriteFrame cornerLeft = SceneSprite(FRAME_TEXTURE, 0.0f, 0.0f, 0.33f, 0.33f);
    const SpriteFrame cornerRight = SceneSprite(FRAME_TEXTURE, 0.67f, 0.0f, 1.0f, 0.33f);
    // The corners are 0.165 square and start at -0.05, so they end at 0.115, where the side strips
    // begin. Drawn last, they cover the ends of the top row.
    g_Layer2D.DrawSprite(-0.05f, -0.05f, &cornerLeft, 0.165f, 0.165f);
    g_Layer2D.DrawSprite(0.885f, -0.05f, &cornerRight, 0.165f, 0.165f);
}

// Blink strength for the paddle while the safe timer runs. Above 50 the timer is halved, so each
// factor lasts two counts; from 50 down it changes on every count. For example 102 gives 51,
// remainder 3, factor 0.3, while 50 gives remainder 2, factor 0. A timer of 0 gives the full 1.0.
float PaddleBlinkFactor(int safeTimer)
{
    const int k = safeTimer > 50 ? safeTimer / 2 : safeTimer;
    static const float FACTORS[4] = { 1.0f, 0.6f, 0.0f, 0.3f };
    // In C++ the remainder of a negative number is negative or zero; adding 4 and reducing again
    // keeps the index within 0 to 3.
    return FACTORS[((k % 4) + 4) % 4];
}

// Draws the main paddle as a cross-fade from the previous look to the current one, then its ends,
// the laser charge and the magnet rings. The second paddle is drawn independently of the main
// one's energy.
void DrawPaddleStep()
{
    CRenderContext& context = g_RenderContext;
    const float b = PaddleBlinkFactor(g_SafeTimer);
    if (PaddleEnergy() > 0.0f) {
        context.SetState(6, 1);
        SetIdentityView();
        const float w = g_Paddle.shownWidth, blend = g_PaddleLookBlend;
        static const int MIDDLES[4] = { 1, 0, 3, 2 };
        // The two looks share the weight: a blend of 0.25 shows the old one at 0.75 and the new
        // one at 0.25. The blink factor applies only to the new look. Looks 2 and 3 also have
        // guns.
        if (g_PreviousPaddleLook >= 0 && g_PreviousPaddleLook <= 3) {
            DrawPaddleMiddle(MIDDLES[g_PreviousPaddleLook], 1.0f - blend, w);
            if (g_PreviousPaddleLook >= 2) DrawPaddleGuns(1.0f - blend, w);
        }
        if (g_PaddleLook >= 0 && g_PaddleLook <= 3) {
            DrawPaddleMiddle(MIDDLES[g_PaddleLook], b * blend, w);
            if (g_PaddleLook >= 2) DrawPaddleGuns(b * blend, w);
        }
        DrawPaddleEnds(5, g_ReverseLevel, w);
        DrawPaddleEnds(6, g_FreezeLevel, w);
        // The plain ends give way as the reverse or freeze ends come in. With a reverse level of
        // 0.25, no freeze and the other factors at 1, sprite 5 is drawn at 0.25 and this one at
        // 0.75.
        DrawPaddleEnds(8, (1.0f - g_ReverseLevel) * g_PaddleLookBlend2 * (1.0f - g_FreezeLevel) * b, w);
        if (g_IcePaddle == 1) DrawPaddleEnds(7, g_IceLook, w);
        SetIdentityView();
        const float py = g_Paddle.y + g_Paddle.yOffset;
        // The charge sets the opacity, 100 being full, and a negative charge is held at 0. Offset
        // and width both scale with the blink factor, so the overlay narrows around the paddle's
        // centre.
        g_Layer2D.DrawSpriteAlpha(g_Paddle.x - 0.07f * b, py - 0.02f, &g_PaddleSprites[4], 0.14f * b, 0.07f,
            std::max(0.0f, g_LaserCharge / 100.0f));
        if (g_FireHeld != 0 && g_MagnetEnergy > 0.0f) {
            // A magnet energy of 50 gives full ring strength.
            const float e = g_MagnetEnergy / 50.0f;
            Matrix4x4 m;
            m.Translate(g_Paddle.x, py, PLANE);
            // Both rings use the one g_RingObject, so each must be drawn right after its own
            // DrawRing call, before the next call reshapes it.
            const auto drawRing = [&] {
                context.SetState(6, 18);
                context.SetViewMatrix(m);
                if (g_RingObject != nullptr) {
                    context.SetCurrentObject(g_RingObject);
                    context.DrawCurrentObject();
                }
                context.SetState(6, 0);
            };
            // The two rings meet at radius 0.1, where both are brightest: this thin one fades
            // outwards, the wide one below fades inwards to 0.03.
            DrawRing(0.1f, 0.11f, 1.0f, 1.0f, 1.0f, e, 0.0f, 0.0f, 0.0f, 0.0f);
            drawRing();
            DrawRing(0.03f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, e);
            drawRing();
        }
    }
    if (g_SecondPaddleOn == 1) {
        // The magnet rings leave the view moved to the main paddle; without this reset the second
        // paddle would be displaced.
        SetIdentityView();
        context.SetState(6, 1);
        DrawSecondPaddle(1.0f, 1.0f);
    }
}

void DrawShieldStep()
{
    // TakeShieldFrame also counts the shield's timer down, even on frames where blinking hides it.
    // Call this step once per frame; a second call would shorten the shield's life.
    if (!TakeShieldFrame()) return;
    g_RenderContext.SetState(6, 1);
    g_Layer2D.DrawSprite(0.0f, g_Shield.y, &g_BallSprites[5], 1.0f, 0.05f);
}

// Draws each ball centred on its position: a size factor of 2 gives a square 0.04 wide that starts
// 0.02 left of and above the ball.
void DrawBallsStep()
{
    if (g_LevelKind != 0) return;
    SetIdentityView();
    g_RenderContext.SetState(6, 1);
    for (int i = 0; i < g_BallCount; ++i) {
        const GameBall& ball = g_Balls[i];
        int sprite;
        float s;
        if (!BallLook(ball, &sprite, &s)) continue;
        g_Layer2D.DrawSprite(ball.x - 0.01f * s, ball.y - 0.01f * s, &g_BallSprites[sprite], 0.02f * s, 0.02f * s);
    }
}

void DrawGigablitzStep()
{
    if (g_GigablitzFalling != 1) return;
    g_RenderContext.SetState(6, 1);
    // A copy, because the swap of v0 and v1 turns the picture upside down and DrawLaserStep uses
    // the same sheet entry upright.
    SpriteFrame sprite = g_BallSprites[4];
    std::swap(sprite.v0, sprite.v1);
    g_Layer2D.DrawSprite(g_GigablitzX - 0.045f, g_GigablitzY, &sprite, 0.08f, 0.1f);
    g_RenderContext.SetState(6, 0);
}

void DrawParticlesStep()
{
    g_RenderContext.SetState(6, 1);
    const float bandTop = ItemBandTop();
    for (int i = 0; i < g_FallingItemCount; ++i) {
        const FallingItem& item = g_FallingItems[i];
        if (!(item.y > bandTop)) continue;
        const float s = item.size;
        // Brightness stops at 1 while the drawn size keeps growing with the item's size.
        const float m = std::min(1.0f, s);
        SpriteFrame sprite = SceneSprite(63);
        float alpha = m;
        switch (item.kind) {
        case 5: {
            // Kind 5 works the other way round: the larger it is, the fainter. Size 2.5 gives 0.5,
            // and 5 or more gives 0.
            const float v = 1.0f - std::min(5.0f, s) / 5.0f;
            sprite = SpriteFrame{ v, v, v, v, 0.0f, 0.0f, 1.0f, 1.0f, 64 };
            alpha = v;
            break;
        }
        case 6: sprite = SpriteFrame{ 0.5f * m, m, m, m, 0.0f, 0.0f, 1.0f, 1.0f, 63 }; break;
        case 0:
        case 1: sprite = SpriteFrame{ m, m, m, m, 0.0f, 0.0f, 1.0f, 1.0f, 62 }; break;
        case 3: sprite = SpriteFrame{ m, m, m, m, 0.0f, 0.0f, 1.0f, 1.0f, 102 }; break;
        case 4:
        case 7:
            // These kinds ignore the size for their opacity and stay at full alpha. Kind 7 takes
            // texture 62 only when the level kind is not 0 and its flag is set.
            sprite = SceneSprite(item.kind == 7 && g_LevelKind != 0 && item.flag != 0 ? 62 : 299);
            alpha = 1.0f;
            break;
        // Kind 2 lands here too and gets its additional glow in DrawGlowsStep.
        default: sprite = SpriteFrame{ m, m, m, m, 0.0f, 0.0f, 1.0f, 1.0f, 63 }; break;
        }
        g_Layer2D.DrawSpriteAlpha(item.x - 0.02f * s, item.y - 0.02f * s, &sprite, 0.04f * s, 0.04f * s, alpha);
    }
}

void DrawGlowsStep()
{
    CRenderContext& context = g_RenderContext;
    context.SetState(6, 18);
    SetIdentityView();
    for (int i = 0; i < g_FallingItemCount; ++i) {
        const FallingItem& item = g_FallingItems[i];
        if (item.kind != 2 || !(item.y > g_Scroll - 0.1f)) continue;
        const float g = 0.04f * item.size * 0.5f;
        g_Layer2D.DrawSprite(item.x - 0.2f * g, item.y - 0.2f * g, &GLOW_SPRITE, 0.4f * g, 0.4f * g);
    }
    context.SetState(6, 0);
    context.SetState(6, 18);
    for (int i = 0; i < g_BallCount; ++i) {
        const GameBall& ball = g_Balls[i];
        // Only balls that BallLook would show with sprite 1 get a glow. It is 0.08 wide at size 1,
        // four times the ball's 0.02.
        if (ball.stickState > 0 || ball.kind != 2) continue;
        const float s = (float)(ball.level - 1) / 3.0f + 1.0f;
        g_Layer2D.DrawSprite(ball.x - 0.04f * s, ball.y - 0.04f * s, &GLOW_SPRITE, 0.08f * s, 0.08f * s);
    }
    context.SetState(6, 0);
}

void DrawBrickReflections()
{
    CRenderContext& context = g_RenderContext;
    const float cw = SceneCellWidth(), ch = SceneCellHeight();
    for (int i = 0; i < g_BrickImpactCount; ++i) {
        const BrickImpact& impact = g_BrickImpacts[i];
        // Slides a window 0.3 wide across the reflection texture as the life runs down: life 50
        // starts it at 0, life 40 at 0.5, life 30 at 1.
        const float u = (50.0f - impact.life) / 20.0f;
        const SpriteFrame sprite = SceneSprite(REFLECTION_TEXTURE, u, 0.0f, u + 0.3f, 1.0f);
        context.SetState(6, 1);
        g_Layer2D.DrawSpriteAtDepth(impact.x, impact.y, &sprite, (float)impact.widthCells * cw,
            (float)impact.heightCells * ch, PLANE - cw / 2.0f);
        context.SetState(6, 0);
    }
}

// Several maluses share a texture: 1 gives 86, 2 to 4 all give 87, and 13 gives 92.
int MalusCapsuleTexture(int malus)
{
    static const int TABLE[14] = { -1, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 5, 5, 6 };
    // A number past the table would read beyond it.
    return 86 + TABLE[std::clamp(malus, 0, 13)];
}

// The sign and size of a capsule's code choose its mesh, spin axis and texture: above 500 a gem, 0
// to 500 a bonus, below 0 a malus. Code 501 takes texture 11, code 3 takes 283.
void DrawCapsules()
{
    CRenderContext& context = g_RenderContext;
    const float bandTop = ItemBandTop();
    const float cw = SceneCellWidth(), ch = SceneCellHeight();
    for (int i = 0; i < g_FallingCapsuleCount; ++i) {
        const FallingCapsule& capsule = g_FallingCapsules[i];
        if (!(capsule.y > bandTop)) continue;
        const int c = capsule.code;
        const float a = capsule.spin;
        Matrix4x4 r;
        CRenderObject* object;
        CObject3D* mesh;
        int stage1;
        if (c > 500) {
            r.RotateDegrees(0.0f, a, 0.0f);
            object = g_GemsObject, mesh = g_GemsMesh, stage1 = c - 490;
        } else if (c >= 0) {
            r.RotateDegrees(a, 0.0f, 0.0f);
            object = g_BonusObject, mesh = g_BonusMesh, stage1 = 280 + c;
        } else {
            // The complement equals -c - 1, so code -2 is malus 1 and code -14 is malus 13.
            const int n = ~c;
            // The texture table has entries for maluses 0..13 only; play drops 1..13, and a code past
            // them (a damaged capsule list) would read past the table, so such a capsule is not drawn.
            if (n > 13) continue;
            r.RotateDegrees(a, 0.0f, 0.0f);
            object = g_MalusObject, mesh = g_MalusMesh, stage1 = MalusCapsuleTexture(n);
        }
        // The rotation is copied before the move because UpdateEnvMap below needs it without the
        // capsule's position.
        Matrix4x4 m = r;
        m.Translate(capsule.x, capsule.y, PLANE);
        if (object != nullptr && mesh != nullptr) {
            context.SetViewMatrix(m);
            context.SetState(6, 0);
            context.BindTexture(CAPSULE_ENV_TEXTURE);
            context.BindTextureStage1(stage1);
            object->UpdateEnvMap(mesh, r);
            context.SetState(14, 81);
            context.SetCurrentObject(object);
            context.DrawCurrentObject();
        }
        // Only bonus capsules get the moving shine. Its texture window follows the spin, so a spin
        // of 25 starts it at 0.5.
        if (c >= 0 && c <= 500) {
            const SpriteFrame shine = SceneSprite(REFLECTION_TEXTURE, a / 50.0f, 0.0f, a / 50.0f + 0.3f, 1.0f);
            context.SetState(6, 1);
            // The view still holds the capsule's own matrix, while the shine is placed in field
            // coordinates.
            SetIdentityView();
            g_Layer2D.DrawSprite(capsule.x - cw, capsule.y - ch / 2.0f, &shine, 2.0f * cw, ch);
            context.SetState(6, 0);
        }
    }
    // The capsules set state 14 to 81; it goes back to 0 once after the loop so that later drawing
    // does not inherit it.
    context.SetState(14, 0);
}

void DrawPaddleShots()
{
    CRenderContext& context = g_RenderContext;
    // Other steps, DrawCapsules among them, can leave the view at an object's matrix, and shots
    // are placed in field coordinates.
    SetIdentityView();
    for (int i = 0; i < g_PaddleShotCount; ++i) {
        const PaddleShot& shot = g_PaddleShots[i];
        context.SetState(6, 1);
        g_Layer2D.DrawSprite(shot.x - 0.01f, shot.y - 0.01f, &g_BallSprites[3], 0.02f, 0.025f);
        context.SetState(6, 0);
    }
}

void DrawLaunchAim()
{
    if (g_BallHeld == 0) return;
    CRenderContext& context = g_RenderContext;
    SetIdentityView();
    context.SetState(5, 0);
    context.SetState(14, 0);
    // The wave sweeps the aim between 20 and 160 degrees as it goes from 0 to 64; at 32 it is 90
    // degrees, straight up.
    const float angle = (g_LaunchWave * 140.0f / 64.0f + 20.0f) * 3.14159265f / 180.0f;
    // The y part is negated because y grows downwards.
    const Vector3 d{ 0.1f * std::cos(angle), -0.1f * std::sin(angle), 0.0f };
    const Vector3 p{ g_Paddle.x, g_Paddle.y + g_Paddle.yOffset, PLANE };
    // The line brightens from the paddle to its end at 0.1, and a tip a tenth as long darkens
    // again beyond it.
    context.DrawLine3D(p, p + d, 0.0f, 0.0f, 0.3f, 1.0f, 1.0f, 1.0f);
    context.DrawLine3D(p + d, p + d * 1.1f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.3f);
}

void DrawLaserStep()
{
    CRenderContext& context = g_RenderContext;
    context.SetState(6, 1);
    context.SetState(6, 0);
    context.SetState(6, 1);
    SetIdentityView();
    // The state and view are set before this test, so the step leaves state 6 at 1 and the
    // identity view whether or not a laser is active.
    if (g_LaserActive != 1) return;
    // One beam sprite: the offset of its corner from the laser's position, and its size.
    struct Piece {
        float dx, dy, w, h;
    };
    // One row per width level: a single beam for 0 and 1, a middle beam with two side beams from 2
    // on. Level 4 reaches 0.145 to either side.
    static const Piece PIECES[5][3] = {
        { { -0.045f, 0.0f, 0.09f, 0.06f } },
        { { -0.075f, 0.0f, 0.15f, 0.08f } },
        { { -0.04f, 0.0f, 0.08f, 0.08f }, { -0.1f, 0.02f, 0.06f, 0.05f }, { 0.04f, 0.02f, 0.06f, 0.05f } },
        { { -0.075f, 0.0f, 0.15f, 0.12f }, { -0.115f, 0.06f, 0.07f, 0.06f }, { 0.045f, 0.06f, 0.07f, 0.06f } },
        { { -0.055f, 0.0f, 0.11f, 0.12f }, { -0.145f, 0.025f, 0.09f, 0.1f }, { 0.055f, 0.025f, 0.09f, 0.1f } },
    };
    // Play sets levels 0..4 (a paddle at most three times as wide); another value would index
    // past the table.
    const int level = std::clamp(g_LaserWidthLevel, 0, 4);
    for (const Piece& piece : PIECES[level]) {
        // Rows with fewer than three pieces are filled up with zeros, and a width of 0 marks those
        // unused entries.
        if (piece.w <= 0.0f) continue;
        g_Layer2D.DrawSprite(g_LaserX + piece.dx, g_LaserY + piece.dy, &g_BallSprites[4], piece.w, piece.h);
    }
}

// Each ring grows and fades as its timer runs down. The three timers are independent, so several
// rings can appear in one frame.
void DrawRings()
{
    if (g_ShockwaveTimer > 0.0f) {
        // Gives a missing length the timer's current value, so the division below cannot meet a 0;
        // the ring then starts from its smallest size.
        FixShockwaveLength();
        // Runs from 0.01 at the start to nearly 1.01 at the end. Halfway it is 0.51: radii 0.51
        // and 0.765 at strength 0.49. Past 1 the strength would turn negative, hence the limit at
        // 0.
        const float f = 1.01f - g_ShockwaveTimer / (float)g_ShockwaveLength;
        DrawRingAt(f, 1.5f * f, std::max(0.0f, 1.0f - f), g_ShockwaveX, g_ShockwaveY);
    }
    if (g_ExplosionRingTimer > 0) {
        FixExplosionRingLength();
        const float g = 1.01f - (float)g_ExplosionRingTimer / (float)g_ExplosionRingLength;
        // Half the shockwave's growth: at g 0.51 the radii are 0.255 and 0.3315.
        const float r = 0.5f * g;
        DrawRingAt(r, 1.3f * r, std::max(0.0f, 1.0f - g), g_ExplosionX, g_ExplosionY);
        DrawRing(1.0f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    // The death ring has the explosion ring's shape and shares its centre, but runs on its own
    // timer and length.
    if (g_DeathTimer > 0) {
        FixDeathRingLength();
        const float g = 1.01f - (float)g_DeathTimer / (float)g_DeathRingLength;
        const float r = 0.5f * g;
        DrawRingAt(r, 1.3f * r, std::max(0.0f, 1.0f - g), g_ExplosionX, g_ExplosionY);
        DrawRing(1.0f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void DrawMultiplierBadge()
{
    if (!(g_MultiplierShowTimer > 0 && g_ScoreMultiplier > 1)) return;
    CRenderContext& context = g_RenderContext;
    // Multipliers 2 to 5 have textures 105 to 108; anything higher shows the one for 5.
    context.BindTexture(105 + std::clamp(g_ScoreMultiplier, 2, 5) - 2);
    // Must come before the division, as it replaces a length of 0 or less.
    FixMultiplierShowLength();
    const float q = (float)g_MultiplierShowTimer / (float)g_MultiplierShowLength;
    const float w = (float)SceneScreenWidth(), h = (float)SceneScreenHeight();
    // The badge is a square around the screen's centre that shrinks with the time left. At q 1 its
    // side is twice the screen height; at 0.5 it equals the height, with opacity 0.5. The opacity
    // never exceeds 0.7.
    context.DrawQuad2DAlpha(w / 2.0f - h * q, h / 2.0f - h * q, 2.0f * h * q, 2.0f * h * q, 0.0f, 0.0f, 1.0f, 1.0f,
        1.0f, 1.0f, 1.0f, std::max(0.0f, std::min(0.7f, q)));
}
