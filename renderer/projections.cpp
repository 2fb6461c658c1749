// World, view and projection transforms in the engine's conventions, with copies kept so that
// points can be projected to the screen and unprojected on the processor.
#include <cmath>
#include <cstring>

#include "platform/d3dx9_math.h"
#include "renderer/render_context.h"

// Builds perspective, orthographic and screen-rectangle projections and sends the three transforms
// to the Direct3D device. A setter that keeps a copy stores it even when there is no device, since
// only the device call is skipped. ProjectToScreen works from those copies, whereas
// ScreenToWorldForSize reads view and projection back from the device. The two sets can differ:
// SetCameraMatrix stores the view unflipped but sends it with column 1 negated, and
// SetCameraTransform, SetViewMatrix and SetScreenRectProjection change the device alone.
static const D3DMATRIX* AsD3D(const Matrix4x4& m)
{
    // The cast reads the bytes in place, so a size change in Matrix4x4 must stop the build.
    static_assert(sizeof(Matrix4x4) == sizeof(D3DMATRIX));
    return reinterpret_cast<const D3DMATRIX*>(&m);
}

static Matrix4x4 FromD3D(const D3DMATRIX& d)
{
    Matrix4x4 m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[r][c] = d.m[r][c];
        }
    }
    return m;
}

static void SetDeviceTransform(CRenderContext* context, D3DTRANSFORMSTATETYPE state, const Matrix4x4& m)
{
    if (context->device != nullptr) {
        context->device->SetTransform(state, AsD3D(m));
    }
}

void CRenderContext::PerspectiveForSize(int w, int h, bool resetWorldView)
{
    if (resetWorldView) {
        // The reset reaches only the device; worldMatrix and viewMatrix keep their values, and
        // ProjectToScreen goes on using them.
        const Matrix4x4 identity;
        SetDeviceTransform(this, D3DTS_WORLD, identity);
        SetDeviceTransform(this, D3DTS_VIEW, identity);
    }
    const float quotient = (float)h / (focal + focal);
    // The quotient is the tangent of half the vertical angle: h = 480 with focal = 240 gives 1, so
    // fovY is pi/2, or 90 degrees.
    const float fovY = (float)(2.0 * atan((double)quotient));
    float ratio = (float)w * aspect / (float)h;
    if (currentTarget != TARGET_BACK_BUFFER) {
        // A missing variable leaves the computed ratio; only one that exists with the value 0
        // makes it square.
        const EngineVariable* keep = FindVariable("M");
        if (keep != nullptr && keep->value == 0) {
            ratio = 1.0f;
        }
    }
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, fovY, ratio, nearPlane, farPlane);
    projectionMatrix = FromD3D(p);
    SetDeviceTransform(this, D3DTS_PROJECTION, projectionMatrix);
}

void CRenderContext::SetPerspectiveProjection()
{
    PerspectiveForSize(width, height, true);
}

void CRenderContext::UpdatePerspectiveProjection()
{
    PerspectiveForSize(width, height, false);
}

void CRenderContext::SetPerspectiveProjectionForSize(int w, int h)
{
    PerspectiveForSize(w, h, true);
}

void CRenderContext::UpdatePerspectiveProjectionForSize(int w, int h)
{
    PerspectiveForSize(w, h, false);
}

void CRenderContext::SetOrthoProjection(float w, float h)
{
    D3DXMATRIX p;
    D3DXMatrixOrthoLH(&p, w, h, nearPlane, farPlane);
    projectionMatrix = FromD3D(p);
    SetDeviceTransform(this, D3DTS_PROJECTION, projectionMatrix);
}

void CRenderContext::SetProjectionMatrix(Matrix4x4 m)
{
    projectionMatrix = m;
    SetDeviceTransform(this, D3DTS_PROJECTION, m);
}

void BuildScreenProjection(Matrix4x4* out, float left, float right, float bottom, float top, float zNear,
    float zFar, float depth)
{
    for (auto& row : out->m) {
        for (float& element : row) {
            element = 0.0f;
        }
    }
    // With row vectors w becomes z, so at z = depth the factor depth cancels and left maps to -1,
    // right to +1. For left 0, right 640 and depth 1 the terms are 2/640 and -1, which puts x =
    // 320 at 0.
    out->m[0][0] = 2.0f * depth / (right - left);
    out->m[1][1] = 2.0f * depth / (top - bottom);
    out->m[2][2] = depth / (zFar - zNear);
    out->m[2][3] = 1.0f;
    out->m[3][0] = (left + right) * depth / (left - right);
    out->m[3][1] = (bottom + top) * depth / (bottom - top);
    out->m[3][2] = -zNear * depth / (zFar - zNear);
}

void CRenderContext::SetScreenRectProjection(float x, float y, float w, float h, float zNear, float zFar,
    float depth)
{
    const Matrix4x4 identity;
    SetDeviceTransform(this, D3DTS_WORLD, identity);
    SetDeviceTransform(this, D3DTS_VIEW, identity);
    Matrix4x4 p;
    // Bottom is y + h and top is y because screen y grows downwards: y lands at +1 and y + h at
    // -1.
    BuildScreenProjection(&p, x, x + w, y + h, y, zNear, zFar, depth);
    SetDeviceTransform(this, D3DTS_PROJECTION, p);
}

void CRenderContext::SetWorldMatrix(Matrix4x4 m)
{
    // The product with worldPreMatrix goes to the device only; worldMatrix keeps the bare m.
    SetDeviceTransform(this, D3DTS_WORLD, MultiplyMatrices(m, worldPreMatrix));
    worldMatrix = m;
}

// Negating column 1 flips the y of each point the matrix transforms; m is a copy, so the caller's
// matrix is untouched.
static Matrix4x4 FlipColumn1(Matrix4x4 m)
{
    for (auto& row : m.m) {
        row[1] = -row[1];
    }
    return m;
}

void CRenderContext::SetCameraMatrix(Matrix4x4 m)
{
    SetDeviceTransform(this, D3DTS_VIEW, FlipColumn1(m));
    viewMatrix = m;
}

void CRenderContext::SetCameraTransform(Matrix4x4 m)
{
    SetDeviceTransform(this, D3DTS_VIEW, FlipColumn1(m));
}

void CRenderContext::SetViewMatrix(Matrix4x4 m)
{
    SetDeviceTransform(this, D3DTS_VIEW, MultiplyMatrices(m, viewPreMatrix));
}

void CRenderContext::ResetAspect()
{
    aspect = 1.0f;
}

Vector4* CRenderContext::ProjectToScreen(Vector4* out, float x, float y, float z)
{
    Vector4 q = { x, y, z, 1.0f };
    const Matrix4x4* chain[] = { &worldMatrix, &viewMatrix, &projectionMatrix, &viewportMatrix };
    for (const Matrix4x4* m : chain) {
        q = TransformHomogeneous(q, *m);
    }
    *out = q;
    out->w = 1.0f;
    return out;
}

float* CRenderContext::ProjectToScreen2D(float* out, float x, float y, float z)
{
    Vector4 q;
    ProjectToScreen(&q, x, y, z);
    out[0] = q.x;
    out[1] = q.y;
    return out;
}

Vector3* CRenderContext::ScreenToWorld(Vector3* out, float sx, float sy)
{
    return ScreenToWorldForSize(out, sx, sy, width, height);
}

Vector3* CRenderContext::ScreenToWorldForSize(Vector3* out, float sx, float sy, int w, int h)
{
    D3DXMATRIX view, projection;
    // Starting from the identity keeps the divisions and the inverse below valid when there is no
    // device.
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&projection);
    if (device != nullptr) {
        device->GetTransform(D3DTS_VIEW, &view);
        device->GetTransform(D3DTS_PROJECTION, &projection);
    }
    // Undoes the viewport and the projection scale for a point at view depth 1: with w = 640, sx =
    // 320 gives 0 and sx = 640 gives 1 / m[0][0]. The y line is negated because screen y grows
    // downwards.
    const float px = ((sx + sx) / (float)w - 1.0f) / projection.m[0][0];
    const float py = -(((sy + sy) / (float)h - 1.0f) / projection.m[1][1]);
    D3DXMATRIX inverse;
    D3DXMatrixIdentity(&inverse);
    D3DXMatrixInverse(&inverse, nullptr, &view);
    const float p[4] = { px, py, 1.0f, 1.0f };
    float r[3];
    for (int c = 0; c < 3; ++c) {
        // The fourth column is not computed, which suits a view matrix without a projective part,
        // where w stays 1.
        r[c] = p[0] * inverse.m[0][c] + p[1] * inverse.m[1][c] + p[2] * inverse.m[2][c] + p[3] * inverse.m[3][c];
    }
    out->x = r[0];
    out->y = r[1];
    out->z = r[2];
    return out;
}
