// The 2D drawing layer: a virtual 2D space mapped onto the screen, flat (screen rectangles) or
// tilted backwards about its horizontal centre line (textured 3D quads). The tilt goes into
// the render context's base view matrix, so the 3D scene placed with SetViewMatrix tilts too.
#pragma once

#include <cstdint>

#include "foundation/matrix4x4.h"
#include "scripts/sprite_frame.h"

struct CRenderContext;

// Depths of tilt mode: the plane, and the sprites drawn just behind it.
constexpr float LAYER2D_PLANE_DEPTH = 2.5f;
constexpr float LAYER2D_SPRITE_DEPTH = 2.5166667f;
constexpr float LAYER2D_NEAR = 0.1f;
constexpr float LAYER2D_FAR = 5.0f;

struct CLayer2D {
    CRenderContext* context;
    float originX, originY; // virtual point at the top-left corner of the screen
    float scaleX, scaleY;   // screen pixels per virtual unit (flat mode)
    float width, height;    // size of the visible virtual rectangle
    uint8_t tilt;           // 0 flat, else tilted
    float tiltAngle;        // degrees

    CLayer2D();

    // Installs the tilt (about the centre of the rectangle of the previous call) and the
    // projection that shows the virtual rectangle at (ox, oy); stores the origin.
    void SetupView(float ox, float oy);

    void DrawSprite(float x, float y, const SpriteFrame* sprite, float w, float h);
    void DrawSpriteAtDepth(float x, float y, const SpriteFrame* sprite, float w, float h, float z);
    void DrawSpriteAlpha(float x, float y, const SpriteFrame* sprite, float w, float h, float alpha);
    void DrawSpriteAlphaAtDepth(float x, float y, const SpriteFrame* sprite, float w, float h, float alpha, float z);
    void DrawLine(float x0, float y0, float x1, float y1, float r, float g, float b);
    void DrawLineGradient(float x0, float y0, float x1, float y1, float r0, float g0, float b0, float r1, float g1,
        float b1);

    // Scale from the current render target's size over the given virtual size.
    void SetVirtualSize(float w, float h);
    void LayerToScreen(float* x, float* y) const;
    void ScreenToLayer(float* x, float* y) const;
    // Where a point of the virtual space at depth z (the plane lies at LAYER2D_PLANE_DEPTH) shows
    // on the render target, in pixels, through the view and projection the last SetupView
    // installed (what the 3D objects placed in the layer are drawn with); false when the point
    // lies at or behind the eye.
    bool ProjectToScreen(float x, float y, float z, float* screenX, float* screenY) const;

private:
    Matrix4x4 installedView;       // the tilt SetupView put into the base view matrix
    Matrix4x4 installedProjection; // and its projection of the shown rectangle

    void DrawFlat(float x, float y, const SpriteFrame* sprite, float w, float h, float alpha, bool blended);
    void DrawTilted(float x, float y, const SpriteFrame* sprite, float w, float h, float z, float alpha, bool opaque);
};

extern CLayer2D g_Layer2D;
