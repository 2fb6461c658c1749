/*
 * Fills position-and-colour render objects with circle and diamond geometry and keeps them in four
 * globals. The discs are fixed once made, while the ring's index list is laid once and DrawRing
 * rewrites its vertices for each new size or colour. The diamond fan has its own build and
 * release, and the pair for the discs and ring leaves it alone. Vertices are written between Lock
 * and Unlock, indices between LockIndices and UnlockIndices.
 */
#include "game/level/effect_meshes.h"

#include <cmath>

#include "renderer/render_object.h"

CRenderObject* g_ShadowDiscObject = nullptr;
CRenderObject* g_GlowDiscObject = nullptr;
CRenderObject* g_RingObject = nullptr;
CRenderObject* g_DiamondFanObject = nullptr;

static const int POSITION_COLOUR_FLAGS = 3;
static const int RIM_POINTS = 32;
static const float TWO_PI = 6.2831853f;

// Clears the caller's global through the reference, so a second release finds null and returns.
static void Drop(CRenderObject*& object)
{
    if (object == nullptr) return;
    object->Release();
    delete object;
    object = nullptr;
}

static CRenderObject* NewObject(int vertices, int indices)
{
    CRenderObject* object = new CRenderObject;
    object->flags = POSITION_COLOUR_FLAGS;
    object->Create(vertices, indices);
    return object;
}

static CRenderObject* MakeDisc(float r, float g, float b, float a)
{
    CRenderObject* disc = NewObject(RIM_POINTS + 1, 3 * RIM_POINTS);
    disc->Lock();
    disc->SetVertexPosition(0, 0, 0, 0);
    disc->SetVertexColor(0, r, g, b, a);
    for (int k = 1; k <= RIM_POINTS; ++k) {
        const float angle = (float)k * TWO_PI / RIM_POINTS;
        disc->SetVertexPosition(k, cosf(angle), sinf(angle), 0);
        disc->SetVertexColor(k, 0, 0, 0, 0);
    }
    disc->Unlock();
    disc->LockIndices();
    // The modulo closes the fan: k = 31 joins rim points 31 and 32, and k = 32 gives 32 % 32 + 1 =
    // 1, back to the first rim point.
    for (int k = 1; k <= RIM_POINTS; ++k) disc->SetTriangle(k - 1, 0, (uint32_t)k, (uint32_t)(k % RIM_POINTS + 1));
    disc->UnlockIndices();
    return disc;
}

void BuildEffectMeshes()
{
    ReleaseEffectMeshes();
    g_ShadowDiscObject = MakeDisc(0, 0, 0, 0.9f);
    g_GlowDiscObject = MakeDisc(1.0f, 0.9f, 0.3f, 0.9f);
    // Inner point i pairs with outer point i + 32. Each of the 32 segments takes four triangles,
    // hence 12 indices: two cover the quad and two repeat it with the opposite winding, so face
    // culling does not hide the ring from either side.
    g_RingObject = NewObject(2 * RIM_POINTS, 12 * RIM_POINTS);
    g_RingObject->LockIndices();
    for (uint32_t i = 0; i < (uint32_t)RIM_POINTS; ++i) {
        const uint32_t n = (i + 1) % RIM_POINTS, o = RIM_POINTS;
        g_RingObject->SetTriangle(4 * i, i, n + o, n);
        g_RingObject->SetTriangle(4 * i + 1, i, i + o, n + o);
        g_RingObject->SetTriangle(4 * i + 2, i, n, n + o);
        g_RingObject->SetTriangle(4 * i + 3, i, n + o, i + o);
    }
    g_RingObject->UnlockIndices();
    // Gives the new ring its first vertices. It has to follow the creation, since DrawRing returns
    // at once on a null ring.
    DrawRing(1.0f, 2.0f, 1, 1, 1, 1, 0, 0, 0, 0);
}

void DrawRing(float innerRadius, float outerRadius, float ir, float ig, float ib, float ia, float orr, float og,
    float ob, float oa)
{
    if (g_RingObject == nullptr) return;
    g_RingObject->Lock();
    for (int i = 0; i < RIM_POINTS; ++i) {
        const float angle = (float)i * TWO_PI / RIM_POINTS;
        const float c = cosf(angle), s = sinf(angle);
        g_RingObject->SetVertexPosition(i, innerRadius * c, innerRadius * s, 0);
        g_RingObject->SetVertexColor(i, ir, ig, ib, ia);
        g_RingObject->SetVertexPosition(RIM_POINTS + i, outerRadius * c, outerRadius * s, 0);
        g_RingObject->SetVertexColor(RIM_POINTS + i, orr, og, ob, oa);
    }
    g_RingObject->Unlock();
}

void BuildDiamondFan()
{
    Drop(g_DiamondFanObject);
    g_DiamondFanObject = NewObject(5, 12);
    g_DiamondFanObject->Lock();
    g_DiamondFanObject->SetVertexPosition(0, 0, 0, 0);
    g_DiamondFanObject->SetVertexColor(0, 1, 1, 1, 1);
    for (int k = 0; k < 4; ++k) {
        const float angle = (float)k * TWO_PI / 4;
        g_DiamondFanObject->SetVertexPosition(k + 1, cosf(angle), sinf(angle), 0);
        g_DiamondFanObject->SetVertexColor(k + 1, 1, 1, 1, 1);
    }
    g_DiamondFanObject->Unlock();
    g_DiamondFanObject->LockIndices();
    // For k = 3 the last corner is (3 + 1) % 4 + 1 = 1, which closes the diamond.
    for (uint32_t k = 0; k < 4; ++k) g_DiamondFanObject->SetTriangle((int)k, 0, k + 1, (k + 1) % 4 + 1);
    g_DiamondFanObject->UnlockIndices();
}

void ReleaseDiamondFan() { Drop(g_DiamondFanObject); }

void ReleaseEffectMeshes()
{
    Drop(g_ShadowDiscObject);
    Drop(g_GlowDiscObject);
    Drop(g_RingObject);
}
