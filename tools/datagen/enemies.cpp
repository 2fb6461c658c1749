// The enemy types and bosses: their definition files (committed text under data/scripts/buibui/
// and data/scripts/boss/, copied as they stand), and the meshes and textures they name. Meshes
// that are morphed into each other (pairs, frames of one animation) are one primitive moved
// differently, so they share one topology.
#include <cmath>
#include <cstring>
#include <string>

#include "mesh/object3d.h"
#include "models/model3d.h"
#include "models/simple_mesh.h"
#include "tools/datagen/generators.h"
#include "tools/datagen/paint.h"

namespace {

// A closed primitive by number: 0 sphere, 1 box, 2 torus, 3 cone.
void Shape(CObject3D& mesh, int shape, float size)
{
    switch (shape) {
    case 0: mesh.MakeSphere(size, 8); break;
    case 1: mesh.MakeBox(size, size * 0.6f, size); break;
    case 2: mesh.MakeTorus(size, size * 0.3f, 10); break;
    default: mesh.MakeCone(size * 1.5f, size, 8); break;
    }
}

// Squeezes y by sy and bends x with the height by bend: one pose of the primitive.
void Pose(CObject3D& mesh, float sy, float bend)
{
    for (int i = 0; i < mesh.vertexCount; i++) {
        Vector3 p = mesh.vertices[i].position;
        p.y *= sy;
        p.x += bend * p.y;
        mesh.vertices[i].position = p;
        float uv[2] = {0.5f + 0.5f * std::atan2(p.z, p.x) / 3.14159265f, 0.5f + p.y};
        memcpy(mesh.vertices[i].uv0, uv, sizeof uv);
    }
    for (int i = 0; i < mesh.faceCount; i++)
        mesh.faces[i].material = 0;
}

void Pair(DataOutput& out, const std::string& stem, int shape, float size)
{
    for (int k = 0; k < 2; k++) {
        CObject3D mesh;
        Shape(mesh, shape, size);
        Pose(mesh, k == 0 ? 1.0f : 0.7f, k == 0 ? 0.0f : 0.2f);
        if (SaveSimpleMesh(mesh, out.Stage(stem + "_" + std::to_string(k) + ".3d").c_str()) != 0)
            FailSource(__FILE__, __LINE__, "cannot write " + stem);
        mesh.Free();
    }
}

// An animation: `frames` named objects, each a pose of one primitive.
void Animation(DataOutput& out, const std::string& name, int shape, float size, int frames, float swing)
{
    CModel3D model;
    for (int f = 0; f < frames; f++) {
        CModelObject* o = model.objects.Append(f + 1);
        o->name = strdup(("frame" + std::to_string(f)).c_str());
        o->id = -1;
        o->transform1.Reset();
        o->transform2.Reset();
        o->mesh = new CObject3D();
        Shape(*o->mesh, shape, size);
        const float phase = std::sin(6.2831853f * f / frames);
        Pose(*o->mesh, 1.0f + 0.2f * phase, swing * phase);
    }
    if (!model.Save(out.Stage(name).c_str()))
        FailSource(__FILE__, __LINE__, "cannot write " + name);
    model.Free();
}

void Skin(DataOutput& out, const std::string& name, int size, Rgb a, Rgb b, uint32_t seed)
{
    Canvas c(size, size, false);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const float n = Noise((float)x, (float)y, size / 4, 3, seed, size);
            c.Set(x, y, Lerp(a, b, n));
        }
    Bevel(c, 0, 0, size, size, Lerp(a, b, 0.5f), 2);
    out.WritePng(name, c.AsImage());
}

void CopyScript(DataOutput& out, const std::string& name)
{
    out.WriteText(name, out.ReadSource(name));
}

}  // namespace

void MakeEnemies(DataOutput& out)
{
    for (int t = 0; t < 4; t++)
        CopyScript(out, "scripts/buibui/buibui" + std::to_string(t) + ".txt");
    Pair(out, "3d/buibui/b0", 0, 0.5f);
    Pair(out, "3d/buibui/b1", 2, 0.5f);
    Pair(out, "3d/buibui/b2", 3, 0.4f);
    // The game draws an animated enemy at 0.4 of the scale of the others: the mecha is made 2.5
    // times as large, so it shows as large as they do.
    Animation(out, "3d/buibui/mecha3.3d", 1, 0.5f / 0.4f, 8, 0.3f);
    Skin(out, "gfx/buibui/buibui0.png", 64, {250, 80, 60}, {120, 20, 20}, 90);
    Skin(out, "gfx/buibui/buibui1.png", 64, {80, 220, 90}, {20, 90, 30}, 91);
    Skin(out, "gfx/buibui/buibui1b.png", 64, {250, 250, 120}, {150, 120, 20}, 92);
    Skin(out, "gfx/buibui/buibui2.png", 64, {90, 120, 250}, {20, 30, 120}, 93);
    Skin(out, "gfx/buibui/buibui3.png", 64, {220, 90, 240}, {80, 20, 100}, 94);

    CopyScript(out, "scripts/boss/boss1.txt");
    CopyScript(out, "scripts/boss/boss2.txt");
    Pair(out, "3d/boss/corps1", 0, 1.0f);
    Pair(out, "3d/boss/sat", 2, 0.4f);
    Animation(out, "3d/boss/walk.3d", 1, 1.0f, 8, 0.2f);
    Animation(out, "3d/boss/fire.3d", 1, 1.0f, 6, 0.1f);
    Animation(out, "3d/boss/left.3d", 1, 1.0f, 4, -0.4f);
    Animation(out, "3d/boss/right.3d", 1, 1.0f, 4, 0.4f);
    Skin(out, "gfx/boss/boss1.png", 128, {200, 60, 40}, {60, 10, 10}, 95);
    Skin(out, "gfx/boss/boss2.png", 128, {60, 160, 200}, {10, 40, 70}, 96);
    Skin(out, "gfx/boss/sat.png", 64, {230, 230, 230}, {90, 90, 110}, 97);
}
