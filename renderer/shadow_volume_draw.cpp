// Shadow volumes of edge-quad objects: a built-in effect pushes the weighted vertices away from
// the object's light and counts the volume into the stencil buffer, by depth-pass counting with
// a near-plane correction, depth-fail counting, or depth-pass counting without the correction
// (engine variable "F"). An optional companion (the caps) is drawn with the unweighted twin.
#include <cmath>
#include <cstdio>

#include "platform/d3dx9_math.h"
#include "renderer/draw_paths.h"

namespace drawpath {

namespace {

constexpr int FLAG_TWEENED = 0x80000;
constexpr int FLAG_TWEEN_FRAMES = 0x1000000;
constexpr int SHADOW_EFFECT_FIRST = 7;

// Effects by role (shadow-volume effect numbers).
constexpr int PASS_NEAR_WEIGHTED = 0;
constexpr int PASS_NEAR_UNWEIGHTED = 1;
constexpr int PASS_WEIGHTED = 2;
constexpr int PASS_NEAR_WEIGHTED_TWEENED = 4;
constexpr int PASS_NEAR_UNWEIGHTED_TWEENED = 5;
constexpr int FAIL_WEIGHTED = 6;
constexpr int FAIL_UNWEIGHTED = 7;
constexpr int FAIL_WEIGHTED_TWEENED = 8;
constexpr int FAIL_UNWEIGHTED_TWEENED = 9;

ID3DXEffect* Effect(CRenderContext* context, int k) { return context->builtInEffects[SHADOW_EFFECT_FIRST + k]; }

// As in the object renderer: a frame the object does not have is its main buffer.
IDirect3DVertexBuffer9* Frame(const CRenderObject* o, int frame)
{
    if (frame < 0 || o->frameBuffers == nullptr || frame >= o->frameCount) {
        return o->vertexBuffer;
    }
    return o->frameBuffers[frame];
}

// Draws one object (the caller's object or its companion) with one effect; the tween frames
// are the caller's object's.
void DrawVolume(const DrawState& s, CRenderObject* o, ID3DXEffect* effect)
{
    IDirect3DDevice9* device = s.device;
    const CRenderObject* caller = s.object;
    device->SetFVF(0x112);
    if (caller->flags & FLAG_TWEENED) {
        device->SetVertexDeclaration(TweenDeclarationFor(s.context, 1));
        const bool frames = (caller->flags & FLAG_TWEEN_FRAMES) != 0;
        device->SetStreamSource(0, frames ? Frame(o, caller->tweenFrameA) : o->vertexBuffer, 0, 32);
        device->SetStreamSource(1, Frame(o, frames ? caller->tweenFrameB : 0), 0, 32);
    } else {
        device->SetStreamSource(0, o->vertexBuffer, 0, 32);
    }
    device->SetIndices(o->indexBuffer);
    DrawState plain = s;
    plain.stencilRule = 0;
    EffectDraw(plain, effect, [&] {
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (UINT)o->drawVertexCount, 0,
            (UINT)(o->drawIndexCount / 3));
    });
}

struct VolumeParameters {
    D3DXMATRIX world, view, viewProjection;
    Matrix4x4 nearProjection;
    D3DXVECTOR4 light, length, zNear, interpolant;
    bool nearPlane;
};

void SetParameters(ID3DXEffect* effect, const VolumeParameters& p, bool tweened)
{
    effect->SetMatrix("matWorld", &p.world);
    effect->SetMatrix("matViewProj", &p.viewProjection);
    if (p.nearPlane) {
        effect->SetMatrix("matView", &p.view);
        effect->SetMatrix("matProjNearPlane", &p.nearProjection);
    }
    effect->SetVector("Light", &p.light);
    effect->SetVector("Len", &p.length);
    if (p.nearPlane) {
        effect->SetVector("ZNear", &p.zNear);
    }
    if (tweened) {
        effect->SetVector("Interpolant", &p.interpolant);
    }
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

bool DrawShadowVolumes(DrawState& s)
{
    CRenderContext* context = s.context;
    CRenderObject* object = s.object;
    const int needed[] = { PASS_NEAR_WEIGHTED, PASS_NEAR_WEIGHTED_TWEENED, FAIL_WEIGHTED, FAIL_UNWEIGHTED,
        FAIL_WEIGHTED_TWEENED, FAIL_UNWEIGHTED_TWEENED };
    for (const int k : needed) {
        if (Effect(context, k) == nullptr) {
            if (!context->CreateShadowVolumeEffects()) {
                return false;
            }
            break;
        }
    }
    // A light slot outside the table would take the light from past its 1,024 records.
    if (object->lightSlot < 0 || object->lightSlot >= LIGHT_SLOT_COUNT) {
        fprintf(stderr, "shadow volume: light slot %d outside 0-%d, not drawn\n", object->lightSlot,
            LIGHT_SLOT_COUNT - 1);
        return false;
    }
    IDirect3DDevice9* device = s.device;
    const bool tweened = (object->flags & FLAG_TWEENED) != 0;
    VolumeParameters p = {};
    D3DXMATRIX projection;
    device->GetTransform(D3DTS_WORLD, &p.world);
    device->GetTransform(D3DTS_VIEW, &p.view);
    device->GetTransform(D3DTS_PROJECTION, &projection);
    D3DXMatrixMultiply(&p.viewProjection, &p.view, &projection);
    const float* L = context->lights[object->lightSlot].position;
    p.light = D3DXVECTOR4{ L[0], L[1], L[2], 0.0f };
    const float level = object->lightLevel;
    p.length = D3DXVECTOR4{ level, level, level, 0.0f };
    const float t = object->tweenFactor;
    p.interpolant = D3DXVECTOR4{ t, t, t, t };
    CRenderObject* companion = object->companion;

    const int method = context->GetVariable("F");
    if (method == 1) {
        ID3DXEffect* main = Effect(context, tweened ? FAIL_WEIGHTED_TWEENED : FAIL_WEIGHTED);
        ID3DXEffect* twin = Effect(context, tweened ? FAIL_UNWEIGHTED_TWEENED : FAIL_UNWEIGHTED);
        SetParameters(main, p, tweened);
        SetParameters(twin, p, tweened);
        DrawVolume(s, object, main);
        if (companion != nullptr) {
            DrawVolume(s, companion, twin);
        }
        return true;
    }

    const float zNear = context->nearPlane + 0.1f;
    D3DXMATRIX inverseView;
    D3DXMatrixInverse(&inverseView, nullptr, &p.view);
    float f[3] = { inverseView.m[2][0], inverseView.m[2][1], inverseView.m[2][2] };
    const float fLength = sqrtf(Dot(f, f));
    if (fLength > 0.0f) {
        for (float& c : f) {
            c /= fLength;
        }
    }
    const float c[3] = { inverseView.m[3][0], inverseView.m[3][1], inverseView.m[3][2] };
    const float nearPoint[3] = { c[0] + zNear * f[0], c[1] + zNear * f[1], c[2] + zNear * f[2] };
    Vector4 plane = { f[0], f[1], f[2], -Dot(f, nearPoint) };
    const float position[3] = { p.world.m[3][0], p.world.m[3][1], p.world.m[3][2] };
    const float lightSide = Dot(f, L) + plane.w;
    if (context->GetVariable("H") != 0 && Dot(f, position) + plane.w < 0.0f && lightSide > 0.0f) {
        // The object lies behind the near plane and the light in front of it: its volume
        // cannot reach the visible space.
        return false;
    }
    if (lightSide < 0.0f) {
        plane = Vector4{ -plane.x, -plane.y, -plane.z, -plane.w };
    }
    p.nearProjection.SetShadowProjection(Vector4{ L[0], L[1], L[2], 1.0f }, plane);
    p.zNear = D3DXVECTOR4{ zNear, zNear, zNear, 1.0f };
    p.nearPlane = true;

    ID3DXEffect* main;
    ID3DXEffect* twin = nullptr;
    if (tweened) {
        main = Effect(context, PASS_NEAR_WEIGHTED_TWEENED);
        if (method == 0) {
            twin = Effect(context, PASS_NEAR_UNWEIGHTED_TWEENED);
        }
    } else {
        main = Effect(context, method == 0 ? PASS_NEAR_WEIGHTED : PASS_WEIGHTED);
        if (method == 0) {
            twin = Effect(context, PASS_NEAR_UNWEIGHTED);
        }
    }
    SetParameters(main, p, tweened);
    DrawVolume(s, object, main);
    if (companion != nullptr && twin != nullptr) {
        SetParameters(twin, p, tweened);
        DrawVolume(s, companion, twin);
    }
    return true;
}

}  // namespace drawpath
