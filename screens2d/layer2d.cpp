// Flat and tilted sprite drawing of the 2D layer.
#include "screens2d/layer2d.h"

#include <cmath>
#include <cstring>

#include "foundation/matrix4x4.h"
#include "mesh/object3d.h"
#include "renderer/render_context.h"

// Draws sprites given in virtual units in one of two ways, chosen by tilt at each draw: flat,
// where origin and scale turn them into screen rectangles here, or tilted, where they become
// textured quads placed by the context's matrices. SetupView stores the origin for the flat path
// and for its own next pivot, and keeps copies of the matrices it hands to the context.
// ProjectToScreen repeats the transform with those copies to find a point's pixel.
CLayer2D g_Layer2D;

// The scales start at zero, so flat sprites have no extent until they are set.
CLayer2D::CLayer2D()
    : context(nullptr), originX(0), originY(0), scaleX(0), scaleY(0), width(0), height(0), tilt(0), tiltAngle(25.0f)
{
}

void CLayer2D::SetupView(float ox, float oy)
{
    Matrix4x4 m;
    float projectedHeight = height;
    if (tilt) {
        // About the centre of the rectangle the layer showed so far.
        const float cx = originX + width / 2, cy = originY + height / 2;
        // Shifts the pivot to zero, turns about the x axis and shifts back, so the centre line at
        // plane depth stays where it was.
        m.Translate(-cx, -cy, -LAYER2D_PLANE_DEPTH);
        m.RotateDegrees(tiltAngle, 0, 0);
        m.Translate(cx, cy, LAYER2D_PLANE_DEPTH);
        // At 25 degrees the tangent is about 0.466, times 0.125 gives 0.058, so a height of 600 is
        // projected as about 635; the height field itself stays unchanged.
        projectedHeight = (float)((double)height * tan((double)tiltAngle * 3.1415927 / 180.0) * 0.125 + height);
    }
    // Must follow the pivot computation, which still needs the old origin.
    originX = ox;
    originY = oy;
    installedView = m;
    BuildScreenProjection(&installedProjection, ox, ox + width, oy + projectedHeight, oy, LAYER2D_NEAR, LAYER2D_FAR,
        LAYER2D_PLANE_DEPTH);
    if (context == nullptr) {
        return;
    }
    context->SetViewPreMatrix(m);
    context->SetScreenRectProjection(ox, oy, width, projectedHeight, LAYER2D_NEAR, LAYER2D_FAR, LAYER2D_PLANE_DEPTH);
}

// After the divide by w, -1..1 maps to pixels with y flipped: on an 800 x 600 target, 0.5 in both
// gives x 600 and y 150.
bool CLayer2D::ProjectToScreen(float x, float y, float z, float* screenX, float* screenY) const
{
    const Vector4 view = TransformHomogeneous(Vector4 { x, y, z, 1.0f }, installedView);
    float clip[4];
    for (int c = 0; c < 4; ++c) {
        const Matrix4x4& p = installedProjection;
        clip[c] = view.x * p.m[0][c] + view.y * p.m[1][c] + view.z * p.m[2][c] + p.m[3][c];
    }
    // The negated test also refuses a NaN; on false the outputs stay untouched.
    if (!(clip[3] > 0.0f) || context == nullptr) {
        return false;
    }
    *screenX = (clip[0] / clip[3] + 1.0f) * 0.5f * (float)context->GetTargetWidth();
    *screenY = (1.0f - clip[1] / clip[3]) * 0.5f * (float)context->GetTargetHeight();
    return true;
}

void CLayer2D::DrawFlat(float x, float y, const SpriteFrame* sprite, float w, float h, float alpha, bool blended)
{
    context->BindTexture(sprite->slot);
    // With originX 100 and scaleX 2, x 150 lands on pixel 100.
    const float sx = (x - originX) * scaleX, sy = (y - originY) * scaleY;
    if (blended) {
        context->DrawQuad2DAlpha(sx, sy, w * scaleX, h * scaleY, sprite->u0, sprite->v0, sprite->u1, sprite->v1,
            sprite->r, sprite->g, sprite->b, alpha);
    } else {
        context->DrawQuad2D(sx, sy, w * scaleX, h * scaleY, sprite->u0, sprite->v0, sprite->u1, sprite->v1, sprite->r,
            sprite->g, sprite->b);
    }
}

// The four corners in virtual units, clockwise from the top left, at depth z.
static void SpriteCorners(Vertex3D corners[4], float x, float y, const SpriteFrame* sprite, float w, float h, float z)
{
    // Vertex fields not set below stay zero.
    memset((void*)corners, 0, 4 * sizeof(Vertex3D));
    const float px[4] = { x, x + w, x + w, x };
    const float py[4] = { y, y, y + h, y + h };
    const float u[4] = { sprite->u0, sprite->u1, sprite->u1, sprite->u0 };
    const float v[4] = { sprite->v0, sprite->v0, sprite->v1, sprite->v1 };
    for (int i = 0; i < 4; ++i) {
        corners[i].SetPosition(px[i], py[i], z);
        corners[i].uv0[0] = u[i];
        corners[i].uv0[1] = v[i];
    }
}

// Opaque sprites are drawn with the depth test and writes off, then depth on again; alpha sprites
// go through an identity view on a single texture stage and leave the depth state alone.
void CLayer2D::DrawTilted(float x, float y, const SpriteFrame* sprite, float w, float h, float z, float alpha,
    bool opaque)
{
    Vertex3D corners[4];
    SpriteCorners(corners, x, y, sprite, w, h, z);
    if (opaque) {
        context->BindTexture(sprite->slot);
        context->SetState(1, 0);
        context->DrawQuadFromVertices(&corners[0], &corners[1], &corners[2], &corners[3], sprite->r, sprite->g,
            sprite->b, 1.0f);
        context->SetState(1, 1);
        return;
    }
    // Replaces the view left by an earlier 3D object, which would otherwise move the sprite; the
    // identity stays set on return.
    context->SetViewMatrix(Matrix4x4());
    context->SetState(14, 0);
    context->BindTexture(sprite->slot);
    context->DrawQuadFromVertices(&corners[0], &corners[1], &corners[2], &corners[3], sprite->r, sprite->g, sprite->b,
        alpha);
}

void CLayer2D::DrawSprite(float x, float y, const SpriteFrame* sprite, float w, float h)
{
    DrawSpriteAtDepth(x, y, sprite, w, h, LAYER2D_SPRITE_DEPTH);
}

// A layer given no render context, or a missing sprite, draws nothing: the draw would go
// through a null pointer.
void CLayer2D::DrawSpriteAtDepth(float x, float y, const SpriteFrame* sprite, float w, float h, float z)
{
    if (context == nullptr || sprite == nullptr) {
        return;
    }
    // The depth matters only when tilted; the flat path drops it.
    if (tilt) {
        DrawTilted(x, y, sprite, w, h, z, 1.0f, true);
    } else {
        DrawFlat(x, y, sprite, w, h, 1.0f, false);
    }
}

void CLayer2D::DrawSpriteAlpha(float x, float y, const SpriteFrame* sprite, float w, float h, float alpha)
{
    // Placed on the plane itself, slightly nearer than the default depth of opaque sprites.
    DrawSpriteAlphaAtDepth(x, y, sprite, w, h, alpha, LAYER2D_PLANE_DEPTH);
}

void CLayer2D::DrawSpriteAlphaAtDepth(float x, float y, const SpriteFrame* sprite, float w, float h, float alpha,
    float z)
{
    if (context == nullptr || sprite == nullptr) {
        return;
    }
    if (tilt) {
        DrawTilted(x, y, sprite, w, h, z, alpha, false);
    } else {
        DrawFlat(x, y, sprite, w, h, alpha, true);
    }
}
