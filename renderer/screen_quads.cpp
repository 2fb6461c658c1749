// Drawing without render objects: screen rectangles (batched in the 2D quad batch or drawn at
// once), screen and world lines, screen triangles, and world quads and faces.
#include <cmath>
#include <cstring>

#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "renderer/render_counters.h"
#include "renderer/render_object.h"

namespace {

// A position with rhw is already in screen pixels, so the device applies no world, view or
// projection transform to it. The fields must stay in this order to match FVF_SCREEN_COLOUR.
struct ScreenColourVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};
// The screen vertex with a second texture pair, so two textures can be laid over one rectangle
// with different coordinates. Goes with FVF_SCREEN2.
struct ScreenVertex2 {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u0, v0, u1, v1;
};
// There is no rhw here, so the device's current transforms apply to the position, unlike the
// screen vertices above.
struct TexturedWorldVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};
struct ColouredWorldVertex {
    float x, y, z;
    D3DCOLOR colour;
};
// These sizes are handed to the device as strides while the FVF codes describe tightly packed
// fields. Padding or an added member would make every vertex after the first be read from the
// wrong place. For example, 4 floats, a colour and 4 more floats give 16 + 4 + 16 = 36.
static_assert(sizeof(ScreenColourVertex) == 20);
static_assert(sizeof(ScreenVertex2) == 36);
static_assert(sizeof(TexturedWorldVertex) == 24);
static_assert(sizeof(ColouredWorldVertex) == 16);

// Each code must describe its vertex struct field by field: position, diffuse colour, then texture
// pairs, the order Direct3D fixes. FVF_SCREEN goes with ScreenVertex, which has one texture pair.
constexpr DWORD FVF_SCREEN = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD FVF_SCREEN_COLOUR = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD FVF_SCREEN2 = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;
constexpr DWORD FVF_WORLD_TEXTURED = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD FVF_WORLD_COLOURED = D3DFVF_XYZ | D3DFVF_DIFFUSE;

} // namespace

// Counts the rectangles passed to AddScreenRect, batched or not, and the flushes that found
// something waiting. Lines, triangles and the two-texture quad are not counted.
QuadCounters g_QuadCounters = { 0, 0 };

// Draws the waiting rectangles in one call. Only the vertex format is set here, so they take the
// texture and render states in force now, not those at the time they were added: flush before
// changing either.
void CRenderContext::FlushQuadBatch()
{
    // quadBatchCount counts triangles, two for each rectangle, and so serves directly as the
    // primitive count below.
    if (quadBatchCount <= 0) {
        return;
    }
    ++g_QuadCounters.flushes;
    if (device != nullptr && quadBatchVertices != nullptr) {
        device->SetFVF(FVF_SCREEN);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)quadBatchCount, quadBatchVertices, sizeof(ScreenVertex));
    }
    // Reset even when nothing could be drawn, or later rectangles would be written past the full
    // batch. The memory can be refilled at once because DrawPrimitiveUP does not need the vertices
    // after it returns.
    quadBatchCount = 0;
}

// The offset is added when a rectangle's corners are worked out, so rectangles already in the
// batch keep the old one. Only the straight and rotated quads that go through the batch use it;
// DrawQuad2DFar, DrawQuad2DTwoTextures, lines and triangles here ignore it.
void CRenderContext::Set2DOffset(int x, int y)
{
    offset2DX = x;
    offset2DY = y;
}

// Appends the rectangle as two triangles, or draws it as a fan when it is not batched.
void CRenderContext::AddScreenRect(const ScreenVertex corners[4], bool batch)
{
    ++g_QuadCounters.quads;
    if (batch && quadBatchVertices != nullptr) {
        // Makes room before writing. With a limit of 1000, say, a rectangle arriving at 998 fills
        // the batch, and the next one finds 1000, flushes and starts again at 0.
        if (quadBatchCount > QUAD_BATCH_TRIANGLES - 1) {
            FlushQuadBatch();
        }
        // Three vertices for each triangle: with two rectangles waiting the count is 4 and writing
        // starts at vertex 12.
        ScreenVertex* out = quadBatchVertices + 3 * quadBatchCount;
        // Splits the rectangle along the diagonal from corner 0 to corner 2, into the same two
        // triangles the fan below makes, so the winding is the same on both paths.
        static const int order[6] = { 0, 1, 2, 0, 2, 3 };
        for (int i = 0; i < 6; ++i) {
            out[i] = corners[order[i]];
        }
        quadBatchCount += 2;
        return;
    }
    // Drawn at once without flushing the batch, so this rectangle reaches the device before any
    // that are still waiting. A caller that needs them in order must flush first.
    if (device != nullptr) {
        device->SetFVF(FVF_SCREEN);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, corners, sizeof(ScreenVertex));
    }
}

// Corners run round the outline from (x, y), along the top and then down, since screen y grows
// downwards. Both the fan and the index order in AddScreenRect rely on this sequence.
static void RectCorners(ScreenVertex corners[4], float x, float y, float w, float h, float z, float rhw,
    float u0, float v0, float u1, float v1, D3DCOLOR colour)
{
    corners[0] = { x, y, z, rhw, colour, u0, v0 };
    corners[1] = { x + w, y, z, rhw, colour, u1, v0 };
    corners[2] = { x + w, y + h, z, rhw, colour, u1, v1 };
    corners[3] = { x, y + h, z, rhw, colour, u0, v1 };
}

void CRenderContext::DrawQuad2D(float x, float y, float w, float h, float u0, float v0, float u1, float v1,
    float r, float g, float b)
{
    DrawQuad2DAlpha(x, y, w, h, u0, v0, u1, v1, r, g, b, 1.0f);
}

void CRenderContext::DrawQuad2DAlpha(float x, float y, float w, float h, float u0, float v0, float u1, float v1,
    float r, float g, float b, float a)
{
    // Without a batch this is one over the depth midway between the planes: near 1 and far 999
    // give 2 / 1000 = 0.002. All four corners share the value, so the texture is stretched evenly,
    // with no perspective.
    const float rhw = quadBatchVertices != nullptr ? nearPlane + 0.1f : 2.0f / (nearPlane + farPlane);
    DrawQuad2DAlphaAtDepth(0.01f, rhw, x, y, w, h, u0, v0, u1, v1, r, g, b, a);
}

void CRenderContext::DrawQuad2DAtDepth(float z, float rhw, float x, float y, float w, float h, float u0, float v0,
    float u1, float v1, float r, float g, float b)
{
    DrawQuad2DAlphaAtDepth(z, rhw, x, y, w, h, u0, v0, u1, v1, r, g, b, 1.0f);
}

// The other straight DrawQuad2D variants that take the offset end up here, so it is added exactly
// once. The rectangle may only be drawn at a later flush.
void CRenderContext::DrawQuad2DAlphaAtDepth(float z, float rhw, float x, float y, float w, float h, float u0,
    float v0, float u1, float v1, float r, float g, float b, float a)
{
    ScreenVertex corners[4];
    RectCorners(corners, x + (float)offset2DX, y + (float)offset2DY, w, h, z, rhw, u0, v0, u1, v1,
        PackColour(r, g, b, a));
    AddScreenRect(corners, true);
}

void CRenderContext::DrawRotatedQuad2D(float cx, float cy, float halfWidth, float halfHeight, float angle,
    float u0, float v0, float u1, float v1, float r, float g, float b, float a)
{
    // The same choice as in DrawQuad2DAlpha, so straight and rotated quads in one batch share
    // their depth values.
    const float rhw = quadBatchVertices != nullptr ? nearPlane + 0.1f : 2.0f / (nearPlane + farPlane);
    DrawRotatedQuad2DAtDepth(0.01f, rhw, cx, cy, halfWidth, halfHeight, angle, u0, v0, u1, v1, r, g, b, a);
}

void CRenderContext::DrawRotatedQuad2DAtDepth(float z, float rhw, float cx, float cy, float halfWidth,
    float halfHeight, float angle, float u0, float v0, float u1, float v1, float r, float g, float b, float a)
{
    // The angle comes in degrees. A positive one turns the quad anticlockwise as seen on screen:
    // at 90, with half sizes 10 and 5, the top left corner (-10, -5) moves to (-5, 10), the bottom
    // left.
    const float radians = angle * 3.1415927f / 180.0f;
    const float c = cosf(radians), s = sinf(radians);
    // The offset moves the centre, not the corners, so it is not turned with the quad.
    const float x0 = cx + (float)offset2DX, y0 = cy + (float)offset2DY;
    const float lx[4] = { -halfWidth, halfWidth, halfWidth, -halfWidth };
    const float ly[4] = { -halfHeight, -halfHeight, halfHeight, halfHeight };
    const float u[4] = { u0, u1, u1, u0 };
    const float v[4] = { v0, v0, v1, v1 };
    const D3DCOLOR colour = PackColour(r, g, b, a);
    ScreenVertex corners[4];
    for (int i = 0; i < 4; ++i) {
        corners[i] = { x0 + c * lx[i] + s * ly[i], y0 - s * lx[i] + c * ly[i], z, rhw, colour, u[i], v[i] };
    }
    AddScreenRect(corners, true);
}

void CRenderContext::DrawQuad2DFar(int x, int y, float w, float h, float u0, float v0, float u1, float v1, float r,
    float g, float b)
{
    float z;
    // The depth is given as exact float bits. They lie just under 0x3F800000, which is 1.0f, so
    // the rectangle stays barely inside the far end of the depth range.
    const uint32_t bits = 0x3F7FFF58;
    memcpy(&z, &bits, sizeof z);
    ScreenVertex corners[4];
    RectCorners(corners, (float)x, (float)y, w, h, z, 1.0f / farPlane, u0, v0, u1, v1, PackOpaque(r, g, b));
    // Passed as not batched, so it is drawn immediately with the current states. The 2D offset has
    // not been added to it.
    AddScreenRect(corners, false);
}

void CRenderContext::DrawQuad2DTwoTextures(float x, float y, float w, float h, float u0, float v0, float u1,
    float v1, float s0, float t0, float s1, float t1, float r, float g, float b, float a)
{
    if (device == nullptr) {
        return;
    }
    const float z = 0.5f, rhw = 2.0f / (nearPlane + farPlane);
    const D3DCOLOR colour = PackColour(r, g, b, a);
    // Built by hand because these 36-byte vertices cannot share the batch's ScreenVertex layout.
    // The rectangle is therefore drawn at once, ahead of any batched ones still waiting.
    const ScreenVertex2 corners[4] = {
        { x, y, z, rhw, colour, u0, v0, s0, t0 },
        { x + w, y, z, rhw, colour, u1, v0, s1, t0 },
        { x + w, y + h, z, rhw, colour, u1, v1, s1, t1 },
        { x, y + h, z, rhw, colour, u0, v1, s0, t1 },
    };
    device->SetFVF(FVF_SCREEN2);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, corners, sizeof(ScreenVertex2));
}

// Draws one line immediately, blending between the two end colours. The device check here covers
// the line drawers that call it, which make none of their own.
static void DrawScreenLine(IDirect3DDevice9* device, const ScreenColourVertex line[2])
{
    if (device == nullptr) {
        return;
    }
    device->SetFVF(FVF_SCREEN_COLOUR);
    device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(ScreenColourVertex));
}

void CRenderContext::DrawLine2D(float x0, float y0, float x1, float y1, float r, float g, float b)
{
    DrawLine2DGradient(x0, y0, x1, y1, r, g, b, r, g, b);
}

void CRenderContext::DrawLine2DGradient(float x0, float y0, float x1, float y1, float r0, float g0, float b0,
    float r1, float g1, float b1)
{
    const float rhw = 2.0f / (nearPlane + farPlane);
    const ScreenColourVertex line[2] = { { x0, y0, 0.5f, rhw, PackOpaque(r0, g0, b0) },
        { x1, y1, 0.5f, rhw, PackOpaque(r1, g1, b1) } };
    DrawScreenLine(device, line);
}

// Each end has its own z and rhw, so the line can run through depth and be hidden in part by the
// scene when depth testing is on.
void CRenderContext::DrawLine2DAtDepth(float x0, float y0, float z0, float rhw0, float x1, float y1, float z1,
    float rhw1, float r, float g, float b)
{
    const D3DCOLOR colour = PackOpaque(r, g, b);
    const ScreenColourVertex line[2] = { { x0, y0, z0, rhw0, colour }, { x1, y1, z1, rhw1, colour } };
    DrawScreenLine(device, line);
}

// Writes the vertices into a world buffer and draws them with its format.
template <typename V>
static void DrawWorld(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer, DWORD fvf, const V* vertices,
    int count, D3DPRIMITIVETYPE type, UINT primitives)
{
    if (device == nullptr || buffer == nullptr) {
        return;
    }
    // Only a lock that succeeded gives memory to write: a failed one (a lost device) leaves none.
    void* data = nullptr;
    // Every draw rewrites the buffer from its start, so nothing in it outlives the call. With no
    // discard flag the lock may wait until the device has finished an earlier draw from the same
    // buffer, so many small draws are costly. The vertices must fit the buffer the caller chose.
    if (buffer->Lock(0, (UINT)(sizeof(V) * count), &data, 0) != D3D_OK || data == nullptr) {
        return;
    }
    memcpy(data, vertices, sizeof(V) * count);
    buffer->Unlock();
    device->SetFVF(fvf);
    // Set on every draw because DrawPrimitiveUP, used by the screen drawers, clears stream 0.
    device->SetStreamSource(0, buffer, 0, sizeof(V));
    device->DrawPrimitive(type, 0, primitives);
}

void CRenderContext::DrawLine3DSolid(Vector3 from, Vector3 to, float r, float g, float b)
{
    DrawLine3D(from, to, r, g, b, r, g, b);
}

void CRenderContext::DrawLine3D(Vector3 from, Vector3 to, float r0, float g0, float b0, float r1, float g1,
    float b1)
{
    const ColouredWorldVertex line[2] = { { from.x, from.y, from.z, PackOpaque(r0, g0, b0) },
        { to.x, to.y, to.z, PackOpaque(r1, g1, b1) } };
    DrawWorld(device, lineVertexBuffer, FVF_WORLD_COLOURED, line, 2, D3DPT_LINELIST, 1);
}

// Projects both ends once and then draws twelve screen lines, four at each of three distances, to
// surround the line with dimmer copies.
void CRenderContext::DrawLine3DGlow(Vector3 from, Vector3 to, float r, float g, float b)
{
    Vector4 p0, p1;
    ProjectToScreen(&p0, from.x, from.y, from.z);
    ProjectToScreen(&p1, to.x, to.y, to.z);
    static const float offsets[4][2] = { { -1, 0 }, { 1, 0 }, { 0, 1 }, { 0, -1 } };
    // Goes from the outside in, so the full colour lands last. A red of 0.9 is drawn as 0.3 two
    // pixels out, 0.45 one pixel out and 0.9 in the middle, where all four copies coincide; with
    // additive blending they add up.
    for (int n = 2; n >= 0; --n) {
        const float k = (float)(n + 1);
        const D3DCOLOR colour = PackOpaque(r / k, g / k, b / k);
        for (const auto& d : offsets) {
            const ScreenColourVertex line[2] = {
                { p0.x + d[0] * (float)n, p0.y + d[1] * (float)n, p0.z, 1.0f, colour },
                { p1.x + d[0] * (float)n, p1.y + d[1] * (float)n, p1.z, 1.0f, colour },
            };
            DrawScreenLine(device, line);
        }
    }
}

void CRenderContext::DrawMarkerTriangle2D(float x0, float y0, float x1, float y1, float x2, float y2)
{
    if (device == nullptr) {
        return;
    }
    // These two states are left changed after the call, so a caller that needs others must set
    // them again.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    const float rhw = 1.0f / farPlane;
    // In D3DCOLOR's ARGB order this is full red with alpha 0, so whether it shows depends on the
    // blending and alpha test in force.
    const ScreenColourVertex triangle[3] = { { x0, y0, 0.99f, rhw, 0x00FF0000 }, { x1, y1, 0.99f, rhw, 0x00FF0000 },
        { x2, y2, 0.99f, rhw, 0x00FF0000 } };
    device->SetFVF(FVF_SCREEN_COLOUR);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ScreenColourVertex));
}

// The unnamed fourth value of each corner is ignored: the colours go through PackOpaque.
void CRenderContext::DrawTriangle2DShaded(float x0, float y0, float x1, float y1, float x2, float y2, float r0,
    float g0, float b0, float, float r1, float g1, float b1, float, float r2, float g2, float b2, float)
{
    if (device == nullptr) {
        return;
    }
    const ScreenColourVertex triangle[3] = { { x0, y0, 0.5f, 1.0f, PackOpaque(r0, g0, b0) },
        { x1, y1, 0.5f, 1.0f, PackOpaque(r1, g1, b1) }, { x2, y2, 0.5f, 1.0f, PackOpaque(r2, g2, b2) } };
    device->SetFVF(FVF_SCREEN_COLOUR);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ScreenColourVertex));
}

// All four vertices must be non-null, as they are read unchecked. They must follow the outline in
// order, because they are drawn as a fan from v0. The given colour replaces the vertices' own.
void CRenderContext::DrawQuadFromVertices(const Vertex3D* v0, const Vertex3D* v1, const Vertex3D* v2,
    const Vertex3D* v3, float r, float g, float b, float a)
{
    const D3DCOLOR colour = PackColour(r, g, b, a);
    const Vertex3D* corners[4] = { v0, v1, v2, v3 };
    TexturedWorldVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        const Vertex3D* v = corners[i];
        quad[i] = { v->position.x, v->position.y, v->position.z, colour, v->uv0[0], v->uv0[1] };
    }
    DrawWorld(device, quadVertexBuffer, FVF_WORLD_TEXTURED, quad, 4, D3DPT_TRIANGLEFAN, 2);
}

void CRenderContext::DrawColouredQuad3D(float x0, float y0, float z0, float x1, float y1, float z1, float x2,
    float y2, float z2, float x3, float y3, float z3, float r, float g, float b)
{
    const D3DCOLOR colour = PackOpaque(r, g, b);
    const ColouredWorldVertex quad[4] = { { x0, y0, z0, colour }, { x1, y1, z1, colour }, { x2, y2, z2, colour },
        { x3, y3, z3, colour } };
    // Shares the line buffer, which must therefore hold at least four of these vertices, 4 * 16 =
    // 64 bytes, and not just the two of a line.
    DrawWorld(device, lineVertexBuffer, FVF_WORLD_COLOURED, quad, 4, D3DPT_TRIANGLEFAN, 2);
}

void CRenderContext::DrawColouredTriangle3D(float x0, float y0, float z0, float x1, float y1, float z1, float x2,
    float y2, float z2, float r, float g, float b)
{
    DrawColouredTriangle3DAlpha(x0, y0, z0, x1, y1, z1, x2, y2, z2, r, g, b, 1.0f);
}

void CRenderContext::DrawColouredTriangle3DAlpha(float x0, float y0, float z0, float x1, float y1, float z1,
    float x2, float y2, float z2, float r, float g, float b, float a)
{
    const D3DCOLOR colour = PackColour(r, g, b, a);
    const ColouredWorldVertex triangle[3] = { { x0, y0, z0, colour }, { x1, y1, z1, colour },
        { x2, y2, z2, colour } };
    DrawWorld(device, lineVertexBuffer, FVF_WORLD_COLOURED, triangle, 3, D3DPT_TRIANGLELIST, 1);
}

namespace {

// How a face drawer takes its corners: position, texture pairs and colour.
enum FacePosition { FACE_VERTEX_POSITION, FACE_TRANSFORMED };
// FACE_CORNER_UV takes the pairs stored in the face, so faces sharing a vertex can still have
// different texture coordinates there.
enum FaceUV { FACE_VERTEX_UV, FACE_CORNER_UV, FACE_NO_UV };
// The first two take one colour from the face for all its corners; the last two take each vertex's
// colour, which blends across the face. The RGB kinds leave the stored alpha unread.
enum FaceColour { FACE_RGB, FACE_RGBA, FACE_VERTEX_RGB, FACE_VERTEX_RGBA };

} // namespace

// Shared body of the DrawFace methods, which differ only in these three choices. It fills both
// vertex layouts in one pass and draws one of them at the end; a missing corner returns before
// anything reaches the device.
static void DrawFaceWith(CRenderContext* context, const Face3D* face, FacePosition position, FaceUV uv,
    FaceColour colourKind)
{
    if (face == nullptr) {
        return;
    }
    TexturedWorldVertex textured[3];
    ColouredWorldVertex coloured[3];
    for (int i = 0; i < 3; ++i) {
        const Vertex3D* v = face->vertex[i];
        // A face still being built may lack a corner: there is no position to read.
        if (v == nullptr) {
            return;
        }
        Vector3 p = v->position;
        if (position == FACE_TRANSFORMED) {
            p = v->transformedPosition;
            // Turns y round in the local copy, leaving the mesh as it was. Mirroring one axis also
            // reverses the triangle's winding, which matters when culling is on.
            // transformedPosition must have been filled in before the call.
            p.y = -p.y;
        }
        D3DCOLOR colour;
        switch (colourKind) {
        case FACE_RGB:
            colour = PackOpaque(face->color[0], face->color[1], face->color[2]);
            break;
        case FACE_RGBA:
            colour = PackColour(face->color[0], face->color[1], face->color[2], face->color[3]);
            break;
        case FACE_VERTEX_RGB:
            colour = PackOpaque(v->color[0], v->color[1], v->color[2]);
            break;
        // Covers FACE_VERTEX_RGBA, and as the default it also ensures that colour is set on every
        // path.
        default:
            colour = PackColour(v->color[0], v->color[1], v->color[2], v->color[3]);
            break;
        }
        // cornerUV holds u and v side by side for each corner, so corner 2 reads entries 4 and 5.
        // For FACE_NO_UV the vertex pair is still read, but it goes only into the array that is
        // not drawn.
        const float u = uv == FACE_CORNER_UV ? face->cornerUV[2 * i] : v->uv0[0];
        const float tv = uv == FACE_CORNER_UV ? face->cornerUV[2 * i + 1] : v->uv0[1];
        textured[i] = { p.x, p.y, p.z, colour, u, tv };
        coloured[i] = { p.x, p.y, p.z, colour };
    }
    // The layout, format code and buffer must be chosen together, since the format tells the
    // device how to read the bytes.
    if (uv == FACE_NO_UV) {
        DrawWorld(context->device, context->lineVertexBuffer, FVF_WORLD_COLOURED, coloured, 3, D3DPT_TRIANGLELIST,
            1);
    } else {
        DrawWorld(context->device, context->quadVertexBuffer, FVF_WORLD_TEXTURED, textured, 3, D3DPT_TRIANGLELIST,
            1);
    }
}

// Honours the alpha in the face's colour, whereas DrawFaceCornerUV and DrawFaceWorld pack theirs
// as opaque.
void CRenderContext::DrawFace(const Face3D* face)
{
    DrawFaceWith(this, face, FACE_VERTEX_POSITION, FACE_VERTEX_UV, FACE_RGBA);
}

void CRenderContext::DrawFaceCornerUV(const Face3D* face)
{
    DrawFaceWith(this, face, FACE_VERTEX_POSITION, FACE_CORNER_UV, FACE_RGB);
}

void CRenderContext::DrawFaceShaded(const Face3D* face)
{
    DrawFaceWith(this, face, FACE_VERTEX_POSITION, FACE_VERTEX_UV, FACE_VERTEX_RGB);
}

// The World variants read transformedPosition, so that must be up to date for all three corners.
void CRenderContext::DrawFaceWorld(const Face3D* face)
{
    DrawFaceWith(this, face, FACE_TRANSFORMED, FACE_VERTEX_UV, FACE_RGB);
}

void CRenderContext::DrawFaceWorldCornerUV(const Face3D* face)
{
    DrawFaceWith(this, face, FACE_TRANSFORMED, FACE_CORNER_UV, FACE_RGB);
}

void CRenderContext::DrawFaceWorldShaded(const Face3D* face)
{
    DrawFaceWith(this, face, FACE_TRANSFORMED, FACE_VERTEX_UV, FACE_VERTEX_RGB);
}

void CRenderContext::DrawFaceWorldCornerUVShaded(const Face3D* face)
{
    DrawFaceWith(this, face, FACE_TRANSFORMED, FACE_CORNER_UV, FACE_VERTEX_RGB);
}

void CRenderContext::DrawFaceWorldUntextured(const Face3D* face)
{
    DrawFaceWith(this, face, FACE_TRANSFORMED, FACE_NO_UV, FACE_RGBA);
}

void CRenderContext::DrawFaceWorldUntexturedShaded(const Face3D* face)
{
    DrawFaceWith(this, face, FACE_TRANSFORMED, FACE_NO_UV, FACE_VERTEX_RGB);
}

// Alone among the face drawers in using the vertices' own alpha, so transparency can vary across
// the face.
void CRenderContext::DrawFaceUntexturedShadedAlpha(const Face3D* face)
{
    DrawFaceWith(this, face, FACE_VERTEX_POSITION, FACE_NO_UV, FACE_VERTEX_RGBA);
}

// Greys the current render object's vertices by their mesh normals turned through m: the
// brighter the more the normal faces +z. Reads only as many mesh vertices as both hold: a mesh
// with fewer vertices than the object would be read past its end.
void CRenderContext::ShadeVerticesByNormal(float alpha, CObject3D* mesh, Matrix4x4 m)
{
    CRenderObject* o = currentObject;
    if (o == nullptr || mesh == nullptr) {
        return;
    }
    // The colours are written between Lock and Unlock. The null checks stand above this line so
    // that no early return leaves the object locked.
    o->Lock();
    // With 24 vertices in the object and 20 in the mesh, 20 are shaded and the object's last 4
    // keep their colours.
    const int count = o->vertexCount < mesh->vertexCount ? o->vertexCount : mesh->vertexCount;
    for (int i = 0; i < count; ++i) {
        Vertex3D& v = mesh->vertices[i];
        const Vector3 t = TransformPoint(v.normal, m);
        // The turned normal is also stored in the mesh, so the call changes the mesh as well as
        // the render object.
        v.transformedNormal = t;
        // The floor of 0.4 keeps faces turned away from going black: -1 gives 0.4, 0.7 stays 0.7
        // and 1.2 gives 1. The normal is not renormalised here, so scaling in m would shift the
        // greys.
        const float grey = t.z < 0.4f ? 0.4f : (t.z > 1.0f ? 1.0f : t.z);
        o->SetVertexColor(i, grey, grey, grey, alpha);
    }
    o->Unlock();
}
