/*
 * Turns pairs of end points into jagged strips and draws them, working the shape out again on
 * every draw instead of storing it. A bolt holds its ends and a position in the shared random
 * table; drawing puts g_RandomCursor back there, so the same values give the same shape.
 * InitEffectTables has to run first, since it fills the table and creates the one strip mesh that
 * the bolts take turns in.
 */
#include "game/play/lightning_bolts.h"

#include <cmath>

#include "foundation/matrix4x4.h"
#include "game/level/game_random.h"
#include "game/level/play_records.h"
#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "screens2d/layer2d.h"

Vector3 g_BoltPoints[BOLT_POINTS];
CObject3D* g_BoltStripMesh = nullptr;

static const int THUNDER_TEXTURE = 253;
static const int HALO_TEXTURE = 252;

void InitEffectTables()
{
    for (int& value : g_RandomTable) value = GameRand();
    g_FrameUpVector = Vector3{ 0, 0, -1 };
    if (g_BoltStripMesh == nullptr) g_BoltStripMesh = new CObject3D;
    BuildBoltStripMesh(g_BoltStripMesh);
}

void BuildBoltStripMesh(CObject3D* mesh)
{
    mesh->Free();
    mesh->Allocate(BOLT_STRIP_VERTICES, BOLT_STRIP_FACES);
    for (int k = 0; k < BOLT_STRIP_VERTICES / 2; ++k) {
        Vertex3D& left = mesh->vertices[2 * k];
        Vertex3D& right = mesh->vertices[2 * k + 1];
        // Texture coordinates are set once here; BuildBoltStrip later rewrites only positions and
        // face colours.
        left.uv0[0] = 0.0f;
        left.uv0[1] = 0.125f;
        right.uv0[0] = 1.0f;
        right.uv0[1] = 0.125f;
    }
    // Each segment is two quads, one per winding, so the strip shows from both sides.
    for (int k = 0; k < BOLT_STRIP_VERTICES / 2 - 1; ++k) {
        const int a = 2 * k, b = 2 * k + 1, c = 2 * k + 3, d = 2 * k + 2;
        mesh->SetQuadFaces(4 * k, a, b, c, d);
        mesh->SetQuadFaces(4 * k + 2, d, c, b, a);
    }
    mesh->LinkFaceVertices();
}

void AddLightningBolt(float x0, float y0, float z0, float x1, float y1, float z1)
{
    if (g_LightningBoltCount >= MAX_LIGHTNING_BOLTS) return;
    // The cursor is stored but not advanced, so bolts added with no table reads in between get the
    // same displacements.
    g_LightningBolts[g_LightningBoltCount++] = LightningBolt{ x0, y0, z0, x1, y1, z1, 1.0f, g_RandomCursor, 0.0f };
}

void RemoveLightningBolt(int index)
{
    if (index < 0 || index >= g_LightningBoltCount) return;
    // The last bolt fills the gap, so the order changes and a loop going upwards must look at this
    // index again.
    g_LightningBolts[index] = g_LightningBolts[--g_LightningBoltCount];
}

int NextRandom()
{
    const int value = g_RandomTable[g_RandomCursor];
    g_RandomCursor = (g_RandomCursor + 1) % RANDOM_TABLE_SIZE;
    return value;
}

void BuildBoltPoints(int a, int b, Vector3 s, Vector3 e)
{
    SubdivideBoltPath(g_RandomTable, &g_RandomCursor, g_BoltPoints, a, b, s, e);
}

void SubdivideBoltPath(const int* table, int* cursor, Vector3* points, int a, int b, Vector3 s, Vector3 e)
{
    if (a == b) return;
    Vector3 d = e - s;
    const float length = d.Length();
    // Two values are read even for a single segment, which has no midpoint to place. The 33
    // segments of a full bolt take 65 calls and so 130 values; skipping a read would change the
    // rest of the shape.
    const int r1 = table[*cursor];
    *cursor = (*cursor + 1) % RANDOM_TABLE_SIZE;
    const int r2 = table[*cursor];
    *cursor = (*cursor + 1) % RANDOM_TABLE_SIZE;
    if (length > 0.0f) d = d / length;
    const Vector3 p0 = ComputePerpendicular(d, 0);
    const Vector3 p1 = ComputePerpendicular(d, 1);
    // For a non-negative table value the factor runs from -50 to 49, so the midpoint shifts by at
    // most a ninth of the length along either perpendicular. With r1 = 75 and length 0.9, v is 25
    // * 0.9 / 450 = 0.05.
    const float v = (float)(r1 % 100 - 50) * length / 450.0f;
    const float w = (float)(r2 % 100 - 50) * length / 450.0f;
    const Vector3 m = (s + e) * 0.5f + p0 * v + p1 * w;
    points[a] = s;
    points[b] = e;
    if (b - a >= 2) {
        const int half = (a + b) / 2;
        SubdivideBoltPath(table, cursor, points, a, half, s, m);
        SubdivideBoltPath(table, cursor, points, half, b, m, e);
    }
}

// Unit direction, or the vector as it is when it has no length.
static Vector3 UnitOrSelf(Vector3 v)
{
    const float length = v.Length();
    return length > 0.0f ? v / length : v;
}

void BuildBoltStrip(Vector3 s, Vector3 e)
{
    BuildBoltPoints(0, BOLT_POINTS - 1, s, e);
    const float half = (e - s).Length() / 50.0f;
    // The first and last points are left out because a tangent needs a neighbour on both sides;
    // the other 32 points give the 32 cross-sections.
    for (int k = 1; k <= BOLT_POINTS - 2; ++k) {
        Vector3 t = (UnitOrSelf(g_BoltPoints[k] - g_BoltPoints[k - 1]) +
                        UnitOrSelf(g_BoltPoints[k + 1] - g_BoltPoints[k])) * 0.5f;
        t.Normalize(); // a zero tangent (the ends meet) stays zero
        // The tangent turned by a right angle in the x-y plane. A bolt 0.5 long has half = 0.01,
        // so its strip is at most 0.02 wide.
        const float sideX = t.y * half, sideY = -t.x * half;
        const Vector3& p = g_BoltPoints[k];
        g_BoltStripMesh->vertices[2 * (k - 1)].position = Vector3{ p.x - sideX, p.y - sideY, 2.5f };
        g_BoltStripMesh->vertices[2 * (k - 1) + 1].position = Vector3{ p.x + sideX, p.y + sideY, 2.5f };
    }
    for (int f = 0; f < BOLT_STRIP_FACES; ++f) {
        float* color = g_BoltStripMesh->faces[f].color;
        color[0] = color[1] = color[2] = color[3] = 1.0f;
    }
}

void DrawLightningBolts()
{
    if (g_BoltStripMesh == nullptr) return;
    CRenderContext& context = g_RenderContext;
    context.SetViewMatrix(Matrix4x4());
    context.SetState(6, 18);
    context.BindTexture(THUNDER_TEXTURE);
    const SpriteFrame halo{ 1.0f, 0.9f, 0.7f, 0.6f, 0.0f, 0.0f, 1.0f, 1.0f, HALO_TEXTURE };
    for (int i = 0; i < g_LightningBoltCount; ++i) {
        const LightningBolt& bolt = g_LightningBolts[i];
        context.SetState(4, 4);
        g_RandomCursor = bolt.randomCursor;
        BuildBoltStrip(Vector3{ bolt.x0, bolt.y0, bolt.z0 }, Vector3{ bolt.x1, bolt.y1, bolt.z1 });
        // The previous bolt's halos left their own texture bound.
        context.BindTexture(THUNDER_TEXTURE);
        // The strip must be drawn before the next bolt is built, which overwrites the same
        // vertices.
        for (int f = 0; f < BOLT_STRIP_FACES; ++f) context.DrawFace(&g_BoltStripMesh->faces[f]);
        context.SetState(4, 5);
        g_Layer2D.DrawSprite(bolt.x0 - 0.04f, bolt.y0 - 0.04f, &halo, 0.08f, 0.08f);
        g_Layer2D.DrawSprite(bolt.x1 - 0.04f, bolt.y1 - 0.04f, &halo, 0.08f, 0.08f);
    }
    context.SetState(4, 5);
}
