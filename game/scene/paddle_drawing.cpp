// Drawing the paddle: the 3D parts placed along the paddle's width, or the flat strip of five
// sprite pieces whose two stretch pieces take up the width beyond the caps and the centre.
#include <cmath>
#include <initializer_list>

#include "foundation/matrix4x4.h"
#include "game/level/paddle.h"
#include "game/level/play_view.h"
#include "game/scene/paddle_drawing.h"
#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/layer2d.h"

// Lengths along the paddle, where a width factor w stands for a paddle 0.1 * w long. CAP is 1/120
// and CENTRE 7/120.
static const float CAP = 0.008333334f;
static const float WIDE_CAP = 0.041666668f;
static const float CENTRE = 0.058333334f;
static const float HALF_CENTRE = 0.029166667f;
// Equals WIDE_CAP - CAP, so a wide cap grows outward while its inner edge stays where the narrow
// cap's is.
static const float END_OFFSET = 0.033333335f;
static const float STRIP_HEIGHT = 0.06f;

// Shares what the two caps and the centre leave of the width between two stretch pieces. For w = 1
// that is (0.1 - 0.016667 - 0.058333) / 2 = 0.0125. From w = 0.75 down the result is 0, and the
// caps and centre keep their size.
float PaddleStretchLength(float w)
{
    const float s = (w * 0.1f - 2.0f * CAP - CENTRE) / 2.0f;
    return s > 0.0f ? s : 0.0f;
}

// Fills the shared g_PaddleStripSprites with five copies of the sprite, each narrowed to part of
// its u range. The next layout call overwrites them, so a layout has to be set right before the
// strip that uses it is drawn. Cuts are fractions of the sprite's own width: with u0 = 0.5 and u1
// = 1, a cut at 0.25 lands at 0.625.
static void CutStrip(const SpriteFrame& sprite, const float (&cuts)[5][2])
{
    const float width = sprite.u1 - sprite.u0;
    for (int k = 0; k < 5; ++k) {
        SpriteFrame& piece = g_PaddleStripSprites[k];
        piece = sprite;
        piece.r = piece.g = piece.b = piece.a = 1.0f;
        piece.u0 = sprite.u0 + width * cuts[k][0];
        piece.u1 = sprite.u0 + width * cuts[k][1];
    }
}

// The cuts match the pieces' shares of a w = 1 paddle: cap 1/12, stretch 1/8, centre 7/12. The
// picture is undistorted at that width, and longer paddles stretch only pieces 1 and 3.
void SetPaddleStripLayoutA(const SpriteFrame& sprite)
{
    static const float cuts[5][2] = { { 0, 1 / 12.0f }, { 1 / 12.0f, 5 / 24.0f }, { 5 / 24.0f, 19 / 24.0f },
        { 19 / 24.0f, 11 / 12.0f }, { 11 / 12.0f, 1 } };
    CutStrip(sprite, cuts);
}

// Leaves out the two stretch parts (1/12 to 5/24 and 19/24 to 11/12) and splits the centre in
// three, which gives DrawPaddleGuns one piece for each position it places.
void SetPaddleStripLayoutB(const SpriteFrame& sprite)
{
    static const float cuts[5][2] = { { 0, 1 / 12.0f }, { 5 / 24.0f, 5 / 12.0f }, { 5 / 12.0f, 7 / 12.0f },
        { 7 / 12.0f, 19 / 24.0f }, { 11 / 12.0f, 1 } };
    CutStrip(sprite, cuts);
}

// The layout for wide caps, whose strip is 1/6 long at w = 1: the cap takes 0.041667 / 0.166667 =
// 0.25 of it, the stretch piece 0.075 and the centre 0.35.
void SetPaddleStripLayoutC(const SpriteFrame& sprite)
{
    static const float cuts[5][2] = { { 0, 0.25f }, { 0.25f, 0.325f }, { 0.325f, 0.675f }, { 0.675f, 0.75f },
        { 0.75f, 1 } };
    CutStrip(sprite, cuts);
}

// A sprite number outside the sheet's table takes sprite 0 rather than reading past the table.
static const SpriteFrame& Sprite(int index)
{
    return g_PaddleSprites[index < 0 || index >= PADDLE_SPRITE_COUNT ? 0 : index];
}

// The five strip pieces left to right from x with widths cap, s, centre, s, cap (the stretch
// pieces of a short paddle are 0 wide and show nothing).
static void DrawStrip(float x, float y, float cap, float s, float centre, float height, float alpha)
{
    const float widths[5] = { cap, s, centre, s, cap };
    for (int k = 0; k < 5; ++k) {
        g_Layer2D.DrawSpriteAlpha(x, y, &g_PaddleStripSprites[k], widths[k], height, alpha);
        x += widths[k];
    }
}

// A quarter turn about z followed by a half turn about x. The environment map update and DrawPart
// must both get this same matrix, or a part's reflections would not fit its position.
static Matrix4x4 Placement()
{
    Matrix4x4 first, second;
    first.RotateDegrees(0, 0, 90);
    second.RotateDegrees(180, 0, 0);
    return MultiplyMatrices(first, second);
}

// Turns a part, then scales it, then moves it to (x, y) at depth 2.5. As the scale follows the
// turn, sx is the extent along the paddle. Callers pass half lengths: the centre part gets
// HALF_CENTRE for a piece CENTRE long.
static void DrawPart(CRenderObject* object, CObject3D* mesh, float x, float y, float sx, float sy, float sz,
    int texture, float alpha, const Matrix4x4& placement)
{
    // A part that is not loaded is left out and the others still draw.
    if (object == nullptr || mesh == nullptr) return;
    Matrix4x4 scale, move;
    scale.Scale(sx, sy, sz);
    move.Translate(x, y, 2.5f);
    CRenderContext& context = g_RenderContext;
    context.SetViewMatrix(MultiplyMatrices(MultiplyMatrices(placement, scale), move));
    // The normals get the turn but not the part's uneven scale, which would skew the shading. The
    // even factor of 2 leaves their directions as they are.
    Matrix4x4 normals = placement;
    Matrix4x4 doubled;
    doubled.Scale(2, 2, 2);
    normals = MultiplyMatrices(normals, doubled);
    context.SetCurrentObject(object);
    context.ShadeVerticesByNormal(alpha, mesh, normals);
    context.BindTexture(103);
    context.BindTextureStage1(texture);
    context.DrawCurrentObject();
}

// Draws the paddle without its end parts, as a flat strip or as three mesh parts. p.x is the
// middle of the paddle, so the strip starts half its length, w * 0.05, to the left.
void DrawPaddleMiddle(int look, float alpha, float w)
{
    const Paddle& p = g_Paddle;
    const float s = PaddleStretchLength(w);
    const float y = p.y + p.yOffset;
    if (g_PlayFlatDisplay != 0) {
        SetPaddleStripLayoutA(Sprite(look));
        const float x0 = p.x - w * 0.05f;
        DrawStrip(x0, y, CAP, s, CENTRE, STRIP_HEIGHT, alpha);
        // Sprite 10 stands for no sideways movement, 9 for left and 11 for right; the threshold
        // keeps a tiny leftover speed from counting as movement.
        const int light = fabsf(p.vx) < 0.00001f ? 10 : (p.vx < 0 ? 9 : 11);
        // The light sits in the middle of the centre piece: (0.058333 - 0.033333) / 2 = 0.0125 is
        // left on each side.
        g_Layer2D.DrawSpriteAlpha(x0 + CAP + s + 0.0125f, y, &Sprite(light), 0.033333335f, STRIP_HEIGHT, alpha);
        return;
    }
    CRenderContext& context = g_RenderContext;
    context.SetState(1, 1);
    context.SetState(6, 1);
    context.SetState(4, 4);
    context.SetState(14, 1);
    context.SetState(14, 81);
    const Matrix4x4 placement = Placement();
    // Parts 1 to 3 are the middle; 0 and 4 belong to DrawPaddleEnds.
    for (int i = 1; i <= 3; ++i) {
        if (g_PaddlePartObjects[i] && g_PaddlePartMeshes[i]) g_PaddlePartObjects[i]->UpdateEnvMap(g_PaddlePartMeshes[i], placement);
    }
    // A look outside the four takes the first rather than reading past the table.
    static const int LOOK_TEXTURES[4] = { 1002, 1004, 1001, 1003 };
    const int lookTexture = LOOK_TEXTURES[look < 0 || look > 3 ? 0 : look];
    const float h = 0.033333335f;
    const float py = y + 0.01f;
    DrawPart(g_PaddlePartObjects[2], g_PaddlePartMeshes[2], p.x, py, HALF_CENTRE, h, h, 1000, alpha, placement);
    // The middle of a stretch part lies half its length beyond the centre's edge, for w = 1 at
    // 0.029167 + 0.00625 = 0.035417 from p.x. Part 3 mirrors it on the left.
    DrawPart(g_PaddlePartObjects[1], g_PaddlePartMeshes[1], p.x + HALF_CENTRE + s / 2, py, s / 2, h, h, lookTexture,
        alpha, placement);
    DrawPart(g_PaddlePartObjects[3], g_PaddlePartMeshes[3], p.x - HALF_CENTRE - s / 2, py, s / 2, h, h, lookTexture,
        alpha, placement);
    context.SetState(1, 0);
    context.SetState(4, 5);
    context.SetState(6, 1);
}

// Draws the ends that go with DrawPaddleMiddle. The flat strip starts END_OFFSET further left, so
// its stretch pieces and centre fall exactly on those of the middle.
void DrawPaddleEnds(int state, float alpha, float w)
{
    const Paddle& p = g_Paddle;
    const float s = PaddleStretchLength(w);
    const float y = p.y + p.yOffset;
    if (g_PlayFlatDisplay != 0) {
        SetPaddleStripLayoutC(Sprite(state));
        DrawStrip(p.x - w * 0.05f - END_OFFSET, y, WIDE_CAP, s, CENTRE, STRIP_HEIGHT, alpha);
        return;
    }
    CRenderContext& context = g_RenderContext;
    context.BindTexture(103);
    context.SetState(1, 1);
    context.SetState(6, 1);
    context.SetState(4, 4);
    const Matrix4x4 placement = Placement();
    for (int i : { 0, 4 }) {
        if (g_PaddlePartObjects[i] && g_PaddlePartMeshes[i]) g_PaddlePartObjects[i]->UpdateEnvMap(g_PaddlePartMeshes[i], placement);
    }
    // reach is the distance from the paddle's middle to the middle of an end part: half the
    // centre, one stretch piece and half a cap. For w = 1 it is 0.045833, and the end part then
    // stops at 0.05, half the paddle's length.
    const float h = 0.033333335f, py = y + 0.01f, reach = HALF_CENTRE + s + 0.004166667f;
    DrawPart(g_PaddlePartObjects[0], g_PaddlePartMeshes[0], p.x + reach, py, 0.004166667f, h, h, 1007, alpha, placement);
    DrawPart(g_PaddlePartObjects[4], g_PaddlePartMeshes[4], p.x - reach, py, 0.004166667f, h, h, 1007, alpha, placement);
    // Only state 7 adds the glass, which spans the whole paddle at half the alpha. It is slightly
    // thicker than the parts, 0.036667 against 0.033333, so that it encloses them.
    if (state == 7 && g_PaddleGlassObject) {
        Matrix4x4 turn;
        turn.RotateDegrees(0, 0, 45);
        DrawPart(g_PaddleGlassObject, g_PaddleGlassMesh, p.x, py, w * 0.05f, 0.036666669f, 0.036666669f, 1008,
            alpha * 0.5f, MultiplyMatrices(turn, placement));
    }
    context.SetState(4, 5);
    context.SetState(6, 1);
}

// Lays pieces of sprite 12 over the paddle where the pattern for g_GunLevel has a 1. Level 2 is
// 01010, so the pieces on either side of the middle one show. A level outside 1 to 4 shows all
// five.
void DrawPaddleGuns(float alpha, float w)
{
    static const char* const PATTERNS[6] = { "11111", "00100", "01010", "01110", "11011", "11111" };
    const char* pattern = PATTERNS[g_GunLevel >= 1 && g_GunLevel <= 4 ? g_GunLevel : 5];
    SetPaddleStripLayoutB(Sprite(12));
    const float s = PaddleStretchLength(w);
    const float x0 = g_Paddle.x - w * 0.05f, y = g_Paddle.y + g_Paddle.yOffset - 0.005f;
    // The three inner pieces are CENTRE / 3 = 0.019444 long and fill the centre side by side; the
    // outer two cover the caps. The gaps over the stretch pieces grow with w.
    const float xs[5] = { x0, x0 + CAP + s, x0 + CAP + s + 0.019444445f, x0 + CAP + s + 0.03888889f,
        x0 + CAP + 2 * s + CENTRE };
    const float widths[5] = { CAP, 0.019444445f, 0.019444445f, 0.019444445f, CAP };
    for (int k = 0; k < 5; ++k) {
        if (pattern[k] == '1') g_Layer2D.DrawSpriteAlpha(xs[k], y, &g_PaddleStripSprites[k], widths[k], STRIP_HEIGHT, alpha);
    }
}

// The strip of the paddle's middle, shifted by 0.02 on both axes. Its opacity comes from
// g_PaddleLookBlend, not from the caller.
void DrawPaddleShadow(int sprite, float w)
{
    SetPaddleStripLayoutA(Sprite(sprite));
    DrawStrip(g_Paddle.x - w * 0.05f + 0.02f, g_Paddle.y + g_Paddle.yOffset + 0.02f, CAP, PaddleStretchLength(w),
        CENTRE, STRIP_HEIGHT, g_PaddleLookBlend);
}

// Layout, cap width and END_OFFSET have to match DrawPaddleEnds, or the shadow loses the outline
// of the ends.
void DrawPaddleEndsShadow(int sprite, float alpha, float w)
{
    SetPaddleStripLayoutC(Sprite(sprite));
    DrawStrip(g_Paddle.x - w * 0.05f - END_OFFSET + 0.02f, g_Paddle.y + g_Paddle.yOffset + 0.02f, WIDE_CAP,
        PaddleStretchLength(w), CENTRE, STRIP_HEIGHT, alpha);
}

// The second paddle is a strip in both displays and, unlike the first, has no yOffset.
void DrawSecondPaddle(float alpha, float w)
{
    SetPaddleStripLayoutA(Sprite(13));
    DrawStrip(g_SecondPaddle.x - w * 0.05f, g_SecondPaddle.y, CAP, PaddleStretchLength(w), CENTRE, STRIP_HEIGHT, alpha);
}

void DrawSecondPaddleEnds(int sprite, float alpha, float w)
{
    SetPaddleStripLayoutC(Sprite(sprite));
    DrawStrip(g_SecondPaddle.x - w * 0.05f - END_OFFSET, g_SecondPaddle.y, WIDE_CAP, PaddleStretchLength(w), CENTRE,
        STRIP_HEIGHT, alpha);
}

void DrawSecondPaddleShadow(float alpha, float w)
{
    SetPaddleStripLayoutA(Sprite(0));
    DrawStrip(g_SecondPaddle.x - w * 0.05f + 0.02f, g_SecondPaddle.y + 0.02f, CAP, PaddleStretchLength(w), CENTRE,
        STRIP_HEIGHT, alpha);
}

void DrawSecondPaddleEndsShadow(float alpha, float w)
{
    SetPaddleStripLayoutC(Sprite(8));
    DrawStrip(g_SecondPaddle.x - w * 0.05f - END_OFFSET + 0.02f, g_SecondPaddle.y + 0.02f, WIDE_CAP,
        PaddleStretchLength(w), CENTRE, STRIP_HEIGHT, alpha);
}

// A w = 1 paddle at half size, scaled with the view: each constant is half its full-size
// counterpart. The stretch piece comes to d * 0.00625, so it needs no lower bound. The ends are
// drawn over the middle, as two strips that share the same stretch pieces.
void DrawLifeIcon(float x, float y, float alpha)
{
    const float d = g_ViewSpan, height = g_ViewDepth * 0.03f;
    const float cap = d * 0.004166667f, centre = d * 0.029166667f;
    const float s = (d * 0.05f - 2 * cap - centre) / 2;
    SetPaddleStripLayoutA(Sprite(0));
    DrawStrip(x - d * 0.025f, y, cap, s, centre, height, alpha);
    SetPaddleStripLayoutC(Sprite(8));
    DrawStrip(x - d * 0.025f - d * 0.016666668f, y, d * 0.020833334f, s, centre, height, alpha);
}
