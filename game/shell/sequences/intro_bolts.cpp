/*
 * Keeps a small pool of lightning bolts and draws them as jagged strips around the logo.
 * UpdateIntroBolts ages the pool and takes new end points from the vertices of g_LogoMesh, and
 * DrawIntroBolts rebuilds one shared strip mesh for a bolt just before drawing it. A bolt stores a
 * cursor into the random table instead of its shape, so an unchanged cursor gives the same path
 * from frame to frame. InitIntroBoltTables has to run before the first draw, because it fills the
 * table and builds the strip.
 */
#include "game/shell/sequences/intro_bolts.h"

#include "game/level/game_random.h"
#include "game/play/lightning_bolts.h"
#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

int g_IntroRandomTable[RANDOM_TABLE_SIZE];
int g_IntroRandomCursor = 0;
LightningBolt g_IntroBolts[INTRO_BOLT_CAPACITY];
int g_IntroBoltCount = 0;
Vector3 g_IntroBoltPoints[INTRO_BOLT_POINTS];
CObject3D g_IntroBoltStrip;
CRenderObject* g_GlowDisc = nullptr;
int g_IntroThunderTexture = -1;

namespace {

// Needs g_LogoMesh with at least one vertex, since the remainder by n fails on 0; UpdateIntroBolts
// tests for both before it gets here.
Vector3 RandomLogoPoint(const Matrix4x4& rotation)
{
    const int n = g_LogoMesh->vertexCount;
    const Vector3 p = g_LogoMesh->vertices[GameRand() % n].position;
    return TransformPoint(p, rotation);
}

// Recolours just the centre vertex of the shared disc. BuildGlowDisc left the rim black and
// transparent, so the light falls off to nothing at the rim, here at radius 0.1.
void DrawGlowAt(Vector3 point, float intensity)
{
    CRenderContext& context = g_RenderContext;
    g_GlowDisc->Lock();
    g_GlowDisc->SetVertexColor(0, 1, 1, 1, intensity);
    g_GlowDisc->Unlock();
    Matrix4x4 world;
    world.Scale(0.1f, 0.1f, 0.1f);
    world.Translate(point.x, point.y, point.z);
    context.SetWorldMatrix(world);
    DrawObjectAdded(g_GlowDisc);
}

} // namespace

void InitIntroBoltTables()
{
    for (int& value : g_IntroRandomTable)
        value = GameRand();
    BuildBoltStripMesh(&g_IntroBoltStrip);
}

int NextIntroRandom()
{
    const int value = g_IntroRandomTable[g_IntroRandomCursor];
    g_IntroRandomCursor = (g_IntroRandomCursor + 1) % RANDOM_TABLE_SIZE;
    return value;
}

void SubdivideIntroBolt(int first, int last, Vector3 start, Vector3 end)
{
    SubdivideBoltPath(g_IntroRandomTable, &g_IntroRandomCursor, g_IntroBoltPoints, first, last, start, end);
}

void BuildIntroBoltStrip(Vector3 start, Vector3 end, float alpha)
{
    SubdivideIntroBolt(0, INTRO_BOLT_POINTS - 1, start, end);
    // The width follows the bolt's length: a bolt 0.9 long reaches 0.01 to either side of its
    // path.
    const float half = (end - start).Length() / 90.0f;
    // Each pair sits on point k with the direction taken at point k + 1.
    for (int k = 0; k < INTRO_BOLT_POINTS - 2; k++) {
        const Vector3 p0 = g_IntroBoltPoints[k], p1 = g_IntroBoltPoints[k + 1], p2 = g_IntroBoltPoints[k + 2];
        const Vector3 t = Normalized((Normalized(p1 - p0) + Normalized(p2 - p1)) / 2.0f);
        // A quarter turn of t in the xy plane: t = (1, 0, 0) gives (0, -1, 0), so the pair lies
        // across the path.
        const Vector3 offset = Vector3{ t.y, -t.x, t.z } * half;
        Vector3 left = p0 - offset, right = p0 + offset;
        // Holds the strip at z = 0.15 or beyond. The eye starts the intro at z = -0.1 with the
        // near plane 0.1 ahead of it, so anything before z = 0 would be cut off there.
        if (left.z < 0.15f)
            left.z = 0.15f;
        if (right.z < 0.15f)
            right.z = 0.15f;
        g_IntroBoltStrip.vertices[2 * k].position = left;
        g_IntroBoltStrip.vertices[2 * k + 1].position = right;
    }
    for (int f = 0; f < g_IntroBoltStrip.faceCount; f++)
        g_IntroBoltStrip.faces[f].SetColor(1, 1, 1, alpha);
}

void PushIntroBolt(Vector3 start, Vector3 end)
{
    // A caller past the capacity would write beyond the table: the bolt is dropped instead.
    if (g_IntroBoltCount >= INTRO_BOLT_CAPACITY)
        return;
    g_IntroBolts[g_IntroBoltCount++] =
        LightningBolt{ start.x, start.y, start.z, end.x, end.y, end.z, 1.0f, g_IntroRandomCursor, 0.0f };
}

void RemoveIntroBolt(int index)
{
    // An index outside the live bolts would copy over memory past them or lower the count below 0.
    if (index < 0 || index >= g_IntroBoltCount)
        return;
    // The last live bolt fills the gap: the live ones stay packed at the front of the table, but
    // their order changes.
    g_IntroBolts[index] = g_IntroBolts[--g_IntroBoltCount];
}

void UpdateIntroBolts(float dt, const Matrix4x4& rotation)
{
    for (int i = 0; i < g_IntroBoltCount;) {
        LightningBolt& bolt = g_IntroBolts[i];
        bolt.age += dt;
        // Intensity starts at 1, so a bolt lasts about 5 units of dt.
        bolt.intensity -= dt / 5.0f;
        if (bolt.age > 1.0f) {
            bolt.age = 0.0f;
            // Moving the start 16 entries on gives the bolt another shape when its age passes 1;
            // in between it keeps its shape and only dims.
            bolt.randomCursor = (bolt.randomCursor + 16) % RANDOM_TABLE_SIZE;
        }
        if (bolt.intensity < 0.0f)
            RemoveIntroBolt(i); // the bolt moved into this slot is updated next
        else
            i++;
    }
    if (g_IntroBoltCount >= INTRO_BOLT_LIMIT || g_LogoMesh == nullptr || g_LogoMesh->vertexCount <= 0)
        return;
    const Vector3 v = RandomLogoPoint(rotation);
    // The values 51 to 99, 49 in 100, give a bolt from a point five times as far out as v; the
    // others join two points of the logo.
    const Vector3 w = GameRand() % 100 > 50 ? v * 5.0f : RandomLogoPoint(rotation);
    PushIntroBolt(w, v);
}

void DrawObjectAdded(CRenderObject* object)
{
    CRenderContext& context = g_RenderContext;
    context.SetState(1, 0);
    context.SetState(6, 18);
    context.SetState(5, 0);
    context.SetCurrentObject(object);
    context.DrawCurrentObject();
    context.SetState(6, 0);
}

void DrawIntroBolts()
{
    CRenderContext& context = g_RenderContext;
    context.SetState(1, 0);
    g_FrameUpVector = Vector3{ 0, 0, -1 };
    for (int i = 0; i < g_IntroBoltCount; i++) {
        const LightningBolt& bolt = g_IntroBolts[i];
        const Vector3 start{ bolt.x0, bolt.y0, bolt.z0 }, end{ bolt.x1, bolt.y1, bolt.z1 };
        context.BindTexture(g_IntroThunderTexture);
        context.SetState(6, 18);
        // The ends were turned with the logo when the bolt was made, so no rotation is applied
        // here. State 6 and this matrix are set again for each bolt because DrawGlowAt changes
        // both.
        context.SetWorldMatrix(Matrix4x4());
        // Puts the shared cursor back to the bolt's own start before the path is built, so the
        // path does not depend on which bolts were drawn earlier.
        g_IntroRandomCursor = bolt.randomCursor;
        BuildIntroBoltStrip(start, end, bolt.intensity);
        for (int f = 0; f < g_IntroBoltStrip.faceCount; f++)
            context.DrawFace(&g_IntroBoltStrip.faces[f]);
        if (g_GlowDisc) {
            DrawGlowAt(start, bolt.intensity);
            DrawGlowAt(end, bolt.intensity);
        }
    }
    context.SetState(1, 1);
    g_FrameUpVector = Vector3{ 0, -1, 0 };
}
