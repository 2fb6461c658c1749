// The last steps of the play scene: the HUD laid out over the visible band (boss bar, lives,
// gauges, texts, gems, bonus icons, score markers), the reveal ships, the fades, the stage title
// and the blinking level code.
#include <algorithm>
#include <cstdio>

#include "game/level/boss_definition.h"
#include "game/level/game_resources.h"
#include "game/level/game_state.h"
#include "game/level/level_code.h"
#include "game/level/level_start.h"
#include "game/level/menu_frame.h"
#include "game/level/menu_texts.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/play/play_effects.h"
#include "game/play/play_frame_state.h"
#include "game/scene/paddle_drawing.h"
#include "game/scene/scene_draw.h"
#include "game/scene/scene_inputs.h"
#include "game/scene/scene_state.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/image_font.h"
#include "screens2d/layer2d.h"

namespace {
// Draws what lies over the finished play field and closes the scene frame. DrawHud computes one
// HudLayout from the paddle, the scroll and the view size and hands it to the helpers, which place
// sprites in layer units and texts and icons in pixels. The label list is built by the same code
// for DrawHud and for HudLabels, so both see the same texts and positions. Fades come after the
// gauges and icons, and the title and level code after the fades. The helpers set the shared
// render states as they go, so their order is part of the result.
constexpr int HUD_TEXTURE = 101;
constexpr int PLAIN_WHITE_TEXTURE = 1023;
constexpr int BONUS_ICON_FIRST = 400;

// The visible band in layer units: wv is its width and vd its depth. Bottom is not the band's edge
// but lies 0.9 of vd below top; the gauges and their labels sit a little beyond it.
struct HudLayout {
    float left, wv, top, bottom, vd;
};

HudLayout Layout()
{
    HudLayout l;
    const float shown = g_Paddle.shownWidth;
    const float travel = 1.0f - 0.1f * shown;
    // Shifts the HUD with the paddle, in proportion to how far it has moved along its travel. With
    // a view span and shown width of 1, x from 0.05 to 0.95 gives a pan from 0 to 0.07; as the HUD
    // is 0.93 wide, it runs from the left edge to the right edge. A paddle with no travel gives no
    // pan instead of dividing by zero.
    const float pan = travel != 0.0f ? (g_Paddle.x - 0.05f * shown) * 0.07f * g_ViewSpan / travel : 0.0f;
    l.left = pan - (g_ViewSpan - 1.0f) * 0.5f;
    l.wv = g_ViewSpan * 0.93f;
    l.top = g_Scroll - 0.1f;
    l.vd = g_ViewDepth;
    l.bottom = l.top + 0.9f * l.vd;
    return l;
}

float PixelX(float x)
{
    return (x - g_Layer2D.originX) * g_Layer2D.scaleX;
}

float PixelY(float y)
{
    return (y - g_Layer2D.originY) * g_Layer2D.scaleY;
}

// The two coordinates differ in unit: x is already in pixels, because callers subtract text widths
// from it, while y is in layer units and is converted here. Only the pointers are kept, so font
// and text must outlive the label.
HudText Label(CImageFont& font, float pixelX, float layerY, const char* text)
{
    return HudText{ &font, text, pixelX, PixelY(layerY), g_UiScaleX };
}

void DrawLabel(const HudText& label)
{
    label.font->DrawText(label.x, label.y, label.text, label.scale, 1.0f, 1.0f, 1.0f);
}

bool AnyBall(bool (*test)(const GameBall&))
{
    for (int i = 0; i < g_BallCount; ++i) {
        if (test(g_Balls[i])) return true;
    }
    return false;
}

void DrawBossBar(const HudLayout& l, const HudText* label)
{
    // Also protects the label argument: without a boss the first entry of the list is the energy
    // label, not the boss bar's.
    if (g_Level.bossNumber == 0) return;
    // The last blow can take the energy below 0: the bar then ends empty instead of being given
    // a negative width.
    const float share = std::max(0.0f, (float)g_Boss.NRJ / (float)g_BossStartEnergy);
    // The texture rectangle shrinks together with the sprite, so the bar is cut off rather than
    // squeezed. At half energy it shows u up to 0.375 over a third of wv.
    const SpriteFrame bar = SceneSprite(HUD_TEXTURE, 0.0f, 0.0f, 0.75f * share, 0.05859375f);
    g_Layer2D.DrawSprite(l.left + l.wv / 6.0f, l.top + 0.02f * l.vd, &bar, 2.0f * l.wv * share / 3.0f, 0.02f * l.vd);
    DrawLabel(*label);
}

void DrawGauges(const HudLayout& l)
{
    const float y = l.bottom + 0.06f * l.vd, h = 0.02f * l.vd;
    const float x1 = l.left + l.wv / 3.0f, x2 = l.left + 2.0f * l.wv / 3.0f + 0.01f * l.wv;
    const SpriteFrame frame = SceneSprite(HUD_TEXTURE, 0.0f, 0.0625f, 0.6666667f, 0.12109375f);
    g_Layer2D.DrawSprite(x1, y, &frame, l.wv / 5.0f, h);
    g_Layer2D.DrawSprite(x2, y, &frame, l.wv / 5.0f, h);
    const float values[2] = { (float)g_PaddleEnergy, g_LaserCharge };
    const float xs[2] = { x1, x2 };
    for (int k = 0; k < 2; ++k) {
        const float v = values[k];
        // Both the texture part and the width follow the value, and 100 fills the frame exactly: u
        // reaches 0.667 and the width wv / 5, the same as the frame's. At 50 both are half of
        // that.
        const SpriteFrame fill = SceneSprite(HUD_TEXTURE, 0.0f, 0.0f, v / 150.0f, 0.05859375f);
        g_Layer2D.DrawSprite(xs[k], y, &fill, l.wv * v / 500.0f, h);
    }
}

int Labels(const HudLayout& l, HudText labels[HUD_LABEL_COUNT])
{
    int count = 0;
    // The boss label must stay first, because DrawHud passes the start of the list to DrawBossBar
    // and skips that entry in its own loop.
    if (g_Level.bossNumber != 0)
        labels[count++] =
            Label(g_FontGame, PixelX(l.left + l.wv / 6.0f + 0.01f * l.wv), l.top + 0.01f * l.vd, MenuText(39));
    const float y = l.bottom + 0.05f * l.vd;
    const float u = g_UiScaleX;
    const char* energy = MenuText(43);
    const char* laser = MenuText(42);
    // The gauge labels end 30 % of their width after their anchor.
    const float energyX = PixelX(l.left - 0.03f * l.wv + l.wv / 3.0f);
    const float laserX = PixelX(l.left - 0.03f * l.wv + 2.0f * l.wv / 3.0f);
    labels[count++] = Label(g_FontGame, energyX - 0.7f * (float)g_FontGame.GetTextWidth(energy) * u, y, energy);
    labels[count++] = Label(g_FontGame, laserX - 0.7f * (float)g_FontGame.GetTextWidth(laser) * u, y, laser);
    // Static because the label keeps a pointer to it after the return. The next call of either
    // HudLabels or DrawHud overwrites the text, so a caller must not hold on to it.
    static char score[32];
    std::snprintf(score, sizeof score, "%d", g_Score);
    labels[count++] = Label(g_FontMenu0, PixelX(l.left + 0.12f * l.wv), y, score);
    labels[count++] = Label(g_FontGame, PixelX(l.left + 0.02f * l.wv), y, MenuText(40));
    return count;
}

void DrawGems(const HudLayout& l)
{
    CRenderContext& context = g_RenderContext;
    for (int k = 0; k < GEM_COUNT; ++k) {
        // A missing gem leaves its place empty, since the position below comes from k and not from
        // a count of gems drawn.
        if (g_GemFlags[k] != 1) continue;
        Matrix4x4 r;
        r.RotateDegrees(g_HudGemAngles[0], g_HudGemAngles[1], g_HudGemAngles[2]);
        Matrix4x4 m;
        const float s = g_ViewSpan * 0.5f;
        m.Scale(s, s, s);
        // The rotation is kept apart in r because the environment map needs it without scale and
        // position. The translation follows last, so neither of them moves the gem from its place.
        m = MultiplyMatrices(m, r);
        m.Translate(l.left + 0.01f * l.wv + 0.03f * l.wv * (float)(k + 1), l.top + 0.05f * l.vd + 0.0575f * l.vd, 2.5f);
        context.SetViewMatrix(m);
        context.SetState(6, 0);
        if (g_GemsObject != nullptr && g_GemsMesh != nullptr) {
            context.BindTexture(103);
            context.BindTextureStage1(65 + k);
            g_GemsObject->UpdateEnvMap(g_GemsMesh, r);
            context.SetCurrentObject(g_GemsObject);
            context.DrawCurrentObject();
        }
        context.SetState(14, 0);
    }
}

} // namespace

int ActiveBonusIcons(int icons[14])
{
    // The order here is the order on screen, from the bottom up, and must match ICONS entry by
    // entry. The ball tests ask whether at least one ball has the property, so an icon goes away
    // with the last such ball.
    const bool shown[14] = {
        g_GunLevel > 0,
        g_PaddleVerticalMove == 1,
        g_GluePaddle == 1,
        AnyBall([](const GameBall& b) { return b.kind == 2; }),
        AnyBall([](const GameBall& b) { return b.kind == 3; }),
        g_SecondPaddleOn == 1,
        g_ShieldTimer > 0,
        g_WallTimer > 0,
        AnyBall([](const GameBall& b) { return b.steerable == 1; }),
        AnyBall([](const GameBall& b) { return b.stickState == 1; }),
        AnyBall([](const GameBall& b) { return b.splitsLeft < 0; }),
        g_Paddle.widthScale > 1.0f,
        g_BallCount > 1,
        AnyBall([](const GameBall& b) { return b.level > 1; }),
    };
    static const int ICONS[14] = { 3, 8, 9, 1, 5, 2, 13, 14, 10, 12, 16, 7, 4, 6 };
    int n = 0;
    for (int k = 0; k < 14; ++k) {
        // Packs the active icons without gaps: with just the gun and the shield on, the result is
        // 403 and 413. The caller's array needs all 14 places, as every bonus can be active
        // together.
        if (shown[k]) icons[n++] = BONUS_ICON_FIRST + ICONS[k];
    }
    return n;
}

namespace {
void DrawBonusIcons(const HudLayout& l)
{
    CRenderContext& context = g_RenderContext;
    context.SetState(14, 0);
    context.SetState(6, 1);
    const float s = g_UiScaleX * 32.0f;
    // Leaves a margin of 0.3 of an icon at the right edge. The same factor of 1.3 spaces the
    // column: at a scale of 1 each icon stands 41.6 pixels above the one before.
    const float x = (float)SceneScreenWidth() - 1.3f * s;
    const float y0 = PixelY(l.bottom + 0.02f * l.vd) - 10.0f;
    int icons[14];
    const int count = ActiveBonusIcons(icons);
    for (int n = 0; n < count; ++n) {
        context.BindTexture(icons[n]);
        context.DrawQuad2DAlpha(x, y0 - 1.3f * s * (float)n, s, s, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f);
    }
}

void DrawScoreMarkers(const HudLayout& l)
{
    CRenderContext& context = g_RenderContext;
    const float s = g_UiScaleX * 32.0f;
    const float w = s / l.vd, h = s / (1.8f * l.vd);
    for (int i = 0; i < g_ScoreMarkerCount; ++i) {
        const ScoreMarker& marker = g_ScoreMarkers[i];
        context.BindTexture(marker.points < 300 ? 1512 : 1513);
        const float px = PixelX(marker.x), py = PixelY(marker.y);
        // Opacity follows the remaining life: a marker with 35 left is half transparent.
        context.DrawQuad2DAlpha(px - w, py - h, w, h, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, marker.life / 70.0f);
    }
}

void DrawRevealShips()
{
    const float tau = g_LevelIntroTimer;
    if (g_LevelKind == 2 || !(tau > 0.0f)) return;
    CRenderContext& context = g_RenderContext;
    // Progress of the flight as the intro timer falls: 7 gives 0 and 1.4 gives 1. After that the
    // ships are gone although the intro may still run.
    const float t = (7.0f - tau) / 5.6f;
    if (!(t < 1.0f)) return;
    const float band = g_LevelIntroBand;
    for (int i = 0; i < 20; ++i) {
        const float yi = (float)i / 5.0f;
        const float c = yi - g_Scroll + 0.1f;
        // A row takes part only while it is near the reveal band, from 1 unit before it to 8 brick
        // cells past it. Both c and the band are measured from the top of the visible part, so
        // scrolling does not shift the effect.
        if (!(band - 1.0f <= c && c < band + 8.0f * SceneCellHeight())) continue;
        const float v = (float)g_LevelIntroShips[i];
        // The ship flies from right to left, with its start and end spread by v: for v = 4, x is
        // 1.6 at the start, 0.5 halfway and -0.6 at the end.
        float x = (1.0f - t) * (0.1f * v + 1.8f) - (0.05f * v + 0.4f);
        // Distances outside 0 to 1 are tripled, so ships rush in and out but cross the field at
        // normal speed. The path has no jump, since 0 and 1 map to themselves; 1.2 becomes 1.6 and
        // -0.1 becomes -0.3.
        if (x < 0.0f) x = 3.0f * x;
        if (x > 1.0f) x = 3.0f * (x - 1.0f) + 1.0f;
        Matrix4x4 m;
        // Ties the roll to the position: one full turn while x crosses the field from 1 to 0.
        m.RotateDegrees(0.0f, 0.0f, 360.0f * x + 90.0f);
        m.OrientAlongZ(0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f);
        m.Scale(0.1f, 0.1f, 0.1f);
        m.Translate(x, 3.5f * yi * 0.25f, 1.5f);
        context.SetViewMatrix(m);
        CRenderObject* ship = g_IntroShipObjects[i % INTRO_SHIPS];
        if (ship == nullptr) continue;
        context.SetCurrentObject(ship);
        if (ship->effect != nullptr) ship->UpdateWorld();
        ship->UpdateViewProj();
        ship->SetEffectTexture("tex", 1500 + i % INTRO_SHIPS);
        ship->SetEffectTexture("env", 1510);
        context.DrawCurrentObject();
    }
}

void FullScreenQuad(float u1, float v1, float r, float g, float b, float a)
{
    g_RenderContext.DrawQuad2DAlpha(0.0f, 0.0f, (float)SceneScreenWidth(), (float)SceneScreenHeight(), 0.0f, 0.0f, u1,
        v1, r, g, b, a);
}

void DrawFades()
{
    CRenderContext& context = g_RenderContext;
    if (g_LevelStartTimer > 0) {
        context.SetState(5, 0);
        context.SetState(6, 1);
        context.BindTexture(PLAIN_WHITE_TEXTURE);
        // Black that clears as the start timer falls: opaque at 100, half at 50.
        FullScreenQuad(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, (float)g_LevelStartTimer / 100.0f);
    }
    const int t = g_LevelEndTimer;
    if (t > 0) {
        context.BindTexture(PLAIN_WHITE_TEXTURE);
        context.SetState(6, 1);
        // Without a request the picture fades to black, with 0.75 coverage at 25. With one it
        // first goes to white, from clear at 200 to full at 100, and then the opaque quad darkens
        // from white to black. The two halves meet at 100, where both are solid white.
        if (g_LevelEndRequested == 0) {
            FullScreenQuad(1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f - (float)t / 100.0f);
        } else if (t > 100) {
            FullScreenQuad(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f - (float)(t - 100) / 100.0f);
        } else {
            const float grey = (float)t / 100.0f;
            FullScreenQuad(1.0f, 1.0f, grey, grey, grey, 1.0f);
        }
    }
}

void DrawTitleAndCode()
{
    const float u = g_UiScaleX;
    const float titleWidth = (float)g_FontBig.GetTextWidth(g_StageTitle);
    const TitleFrame frame = TakeTitleFrame(SceneScreenWidth(), SceneScreenHeight(), titleWidth);
    if (frame.titleShown) {
        if (frame.blinking) {
            // Eight black copies trail behind the title, each larger, 10 pixels further along and
            // fainter: the first has an alpha of 0.5, the last 0.0625 at an offset of 70 pixels.
            // They are drawn first so that the title covers them.
            for (int i = 0; i < 8; ++i) {
                const float scale = u + 0.0375f * (float)i;
                g_FontBig.SetAlpha((1.0f - 0.125f * (float)i) * 0.5f);
                g_FontBig.DrawText(frame.titleX - titleWidth * scale / 2.0f + 10.0f * (float)i,
                    frame.titleY + 10.0f * (float)i, g_StageTitle, scale, 0.0f, 0.0f, 0.0f);
            }
        }
        // The font keeps its alpha between calls, so without this the title would be as faint as
        // the last shadow copy.
        g_FontBig.SetAlpha(1.0f);
        g_FontBig.DrawText(frame.titleX - titleWidth * frame.titleScale / 2.0f, frame.titleY, g_StageTitle,
            frame.titleScale, 1.0f, 1.0f, 1.0f);
    }
    g_FontBig.SetAlpha(1.0f);
    if (frame.codeShown) {
        const char* code = BuildLevelCode();
        const float codeWidth = (float)g_FontBig.GetTextWidth(code);
        // The width was measured at scale 1, so it is multiplied by the scale before half of it is
        // taken off to centre the text.
        g_FontBig.DrawText(frame.codeX - codeWidth * frame.codeScale / 2.0f, frame.codeY, code, frame.codeScale, 1.0f,
            1.0f, 1.0f);
    }
}
} // namespace

int HudLabels(HudText labels[HUD_LABEL_COUNT])
{
    return Labels(Layout(), labels);
}

void DrawHud()
{
    CRenderContext& context = g_RenderContext;
    context.SetState(6, 1);
    // The HUD lies flat; the tilt comes back for the next frame's scene, or a paused game (whose
    // frames set no tilt) would show the field flat from its second frame on.
    const uint8_t tilt = g_Layer2D.tilt;
    g_Layer2D.tilt = 0;
    const HudLayout l = Layout();
    HudText labels[HUD_LABEL_COUNT];
    const int labelCount = Labels(l, labels);
    // DrawBossBar has already drawn the first label on a boss level; the loop below starts after
    // it so that it is not drawn twice.
    const int bossLabels = g_Level.bossNumber != 0 ? 1 : 0;
    DrawBossBar(l, labels);
    context.SetState(6, 1);
    context.SetState(6, 0);
    context.SetState(6, 1);
    context.SetViewPreMatrix(Matrix4x4());
    // Lives stack upwards in steps of 0.03 of vd; with none left the loop draws nothing.
    for (int i = 0; i < g_Lives; ++i) DrawLifeIcon(l.left + l.wv / 30.0f, l.bottom + 0.02f * l.vd - 0.03f * l.vd * (float)i, 0.8f);
    DrawGauges(l);
    DrawMenuFrame(0.0f, 0.95f, 1.0f, 0.05f);
    for (int i = bossLabels; i < labelCount; ++i) DrawLabel(labels[i]);
    DrawGems(l);
    DrawBonusIcons(l);
    DrawScoreMarkers(l);
    DrawRevealShips();
    context.SetState(14, 0);
    context.SetState(1, 0);
    // Comes after all HUD parts so that they fade with the field. The title and the code follow
    // and stay readable on a black or white screen.
    DrawFades();
    context.SetState(1, 1);
    context.SetState(6, 0);
    DrawTitleAndCode();
    EndSceneFrame();
    g_Layer2D.tilt = tilt;
}
