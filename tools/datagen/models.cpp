// The models the play screen draws, built from the mesh primitives: the paddle as six named parts
// in the chunked model format, the five ships, the turret and the three capsule shapes as bare
// meshes, and the textures beside them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mesh/object3d.h"
#include "models/model3d.h"
#include "models/simple_mesh.h"
#include "tools/datagen/generators.h"
#include "tools/datagen/paint.h"

namespace {

// Texture coordinates from the position (x and y over the mesh's box), so every primitive
// writes the same bytes on every run whatever its own mapping leaves unset.
void MapPlanar(CObject3D& mesh)
{
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (int i = 0; i < mesh.vertexCount; i++) {
        const Vector3 p = mesh.vertices[i].position;
        lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
        lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
    }
    for (int i = 0; i < mesh.vertexCount; i++) {
        const Vector3 p = mesh.vertices[i].position;
        float uv[2] = {(p.x - lo[0]) / std::max(hi[0] - lo[0], 1e-6f), (p.y - lo[1]) / std::max(hi[1] - lo[1], 1e-6f)};
        memcpy(mesh.vertices[i].uv0, uv, sizeof uv);
    }
    // No materials: every face names material 0.
    for (int i = 0; i < mesh.faceCount; i++)
        mesh.faces[i].material = 0;
}

void SaveMesh(DataOutput& out, const std::string& name, CObject3D& mesh)
{
    MapPlanar(mesh);
    if (SaveSimpleMesh(mesh, out.Stage(name).c_str()) != 0)
        FailSource(__FILE__, __LINE__, "cannot write " + name);
}

// A square texture: a vertical gradient with a grain, lit band across the middle.
void Texture(DataOutput& out, const std::string& name, int size, Rgb top, Rgb bottom, uint32_t seed)
{
    Canvas c(size, size, false);
    VerticalGradient(c, 0, 0, size, size, top, bottom);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            c.Blend(x, y, {255, 255, 255}, 0.25f * Noise((float)x, (float)y, size / 8, 3, seed, size));
            if (std::abs(y - size / 2) < size / 16)
                c.Blend(x, y, {255, 255, 255}, 0.3f);
        }
    out.WritePng(name, c.AsImage());
}

// The game bakes each paddle part turned a quarter turn about x and scaled by (1/40, 1/20, 1/20),
// stretches its length to the piece of the paddle it fills and draws it 1/30 of a unit high and
// deep: a part's length lies along z (any size), its height along x and its depth along y, both
// in units that make play sizes after that scaling.
constexpr float PLAY_PER_HEIGHT_UNIT = 0.025f / 30.0f;
constexpr float PLAY_PER_DEPTH_UNIT = 0.05f / 30.0f;

// A part made in play units (height along x, depth along y, length along z) put into the model's
// units, with the paddle textures laid along it: u along the length, v from the top of the
// part (v 0, the texture's first row) to its bottom.
void ToPaddleUnits(CObject3D& mesh)
{
    Vector3 centre;
    mesh.GetBoundingBoxCentre(centre);
    const float length = std::max(mesh.GetExtent(2), 1e-6f), height = std::max(mesh.GetExtent(0), 1e-6f);
    for (int i = 0; i < mesh.vertexCount; i++) {
        Vector3 p = mesh.vertices[i].position;
        // The part's top is its largest x once the game has turned it onto the screen.
        float uv[2] = {0.5f + (p.z - centre.z) / length, 0.5f - (p.x - centre.x) / height};
        memcpy(mesh.vertices[i].uv0, uv, sizeof uv);
        p.x /= PLAY_PER_HEIGHT_UNIT;
        p.y /= PLAY_PER_DEPTH_UNIT;
        mesh.vertices[i].position = p;
    }
    for (int i = 0; i < mesh.faceCount; i++)
        mesh.faces[i].material = 0;
}

// The paddle: a round bar of a centre and two stretching sides between two ball-shaped end
// caps, and the ice cover, a disc facing the viewer whose outline the game stretches over the
// whole paddle.
void Paddle(DataOutput& out)
{
    CModel3D model;
    struct Part {
        const char* name;
        int shape;  // 0 bar, 1 ball, 2 disc facing the viewer
        float height, depth;  // play units
    };
    const Part parts[] = {
        {"c_d", 1, 0.034f, 0.034f},    {"cote_g", 0, 0.026f, 0.026f}, {"centre", 0, 0.03f, 0.03f},
        {"cote_d", 0, 0.026f, 0.026f}, {"c_g", 1, 0.034f, 0.034f},
        // Drawn turned by an eighth of a turn: a disc 80 height units across is round once
        // scaled, so the turn does not show.
        {"glace", 2, 80.0f * PLAY_PER_HEIGHT_UNIT, 0.03f},
    };
    int key = 1;
    for (const Part& part : parts) {
        CModelObject* o = model.objects.Append(key++);
        o->name = strdup(part.name);
        o->id = -1;
        o->transform1.Reset();
        o->transform2.Reset();
        CObject3D* mesh = o->mesh = new CObject3D();
        if (part.shape == 1) {
            mesh->MakeSphere(0.5f, 10);
        } else if (part.shape == 0) {
            mesh->MakeCylinder(1.0f, 0.5f, 12);
        } else {
            // A cylinder turned onto y, round in x and z.
            mesh->MakeCylinder(1.0f, 0.5f, 16);
            for (int i = 0; i < mesh->vertexCount; i++) {
                Vector3 p = mesh->vertices[i].position;
                mesh->vertices[i].position = Vector3{p.x, -p.z, p.y};
            }
        }
        for (int i = 0; i < mesh->vertexCount; i++) {
            Vector3 p = mesh->vertices[i].position;
            p.x *= part.height;
            p.y *= part.depth;
            mesh->vertices[i].position = p;
        }
        ToPaddleUnits(*mesh);
    }
    if (!model.Save(out.Stage("3d/raquette/raquette.3d").c_str()))
        FailSource(__FILE__, __LINE__, "cannot write the paddle model");
    model.Free();
    const struct {
        const char* name;
        Rgb top, bottom;
    } textures[] = {
        {"centre", {200, 200, 220}, {90, 90, 120}},   {"co_blanc", {255, 255, 255}, {150, 150, 150}},
        {"co_bleu", {120, 160, 255}, {20, 40, 140}},  {"co_rouge", {255, 120, 110}, {140, 20, 20}},
        {"co_vert", {130, 255, 130}, {20, 120, 30}},  {"couv_nor", {220, 200, 120}, {120, 90, 30}},
        {"couv_gra", {255, 240, 150}, {200, 120, 20}}, {"couv_inv", {200, 120, 255}, {70, 20, 120}},
        {"gel", {220, 250, 255}, {120, 200, 240}},
    };
    uint32_t seed = 50;
    for (const auto& t : textures)
        Texture(out, std::string("3d/raquette/") + t.name + ".png", 64, t.top, t.bottom, seed++);
}

void Ships(DataOutput& out)
{
    for (int i = 1; i <= 5; i++) {
        CObject3D mesh;
        switch (i) {
        case 1: mesh.MakeArrow(1.0f, 0.15f, 8); break;
        case 2: mesh.MakeCone(1.0f, 0.5f, 6); break;
        case 3: mesh.MakeTaperedTube(1.0f, 0.2f, 0.5f, 8); break;
        case 4: mesh.MakeTorus(0.5f, 0.15f, 10); break;
        default: mesh.MakeFlaredTube(1.0f, 0.5f, 0.2f, 8); break;
        }
        char name[32];
        snprintf(name, sizeof name, "vais/vais%02d.3d", i);
        SaveMesh(out, name, mesh);
        mesh.Free();
        snprintf(name, sizeof name, "vais/v%02d.png", i);
        Texture(out, name, 128, Hue(i / 5.0f, 0.5f, 1.0f), Hue(i / 5.0f, 0.9f, 0.4f), 70 + i);
    }
    Texture(out, "vais/phong.png", 256, {255, 255, 255}, {40, 40, 60}, 80);

    CObject3D turret;
    turret.MakeCylinder(0.6f, 0.4f, 12);
    SaveMesh(out, "3d/tourelle/tourelle.3d", turret);
    turret.Free();
    Texture(out, "3d/tourelle/tourelle.png", 128, {180, 180, 190}, {60, 60, 70}, 81);
}

// A pill along x, as long as two bricks and nearly as high as a row: the game draws falling
// capsules in play units, spinning about x (bonus, malus) or y (gem). A ball of an odd number of
// rings turned onto x, its two halves pulled apart.
void CapsulePill(CObject3D& mesh, int segments)
{
    const float radius = 0.8f / 60.0f, half = 0.025f - radius;
    mesh.MakeSphere(radius, segments);
    for (int i = 0; i < mesh.vertexCount; i++) {
        const Vector3 p = mesh.vertices[i].position;
        const float x = p.z < 0 ? p.z - half : p.z + half;
        mesh.vertices[i].position = Vector3{x, p.y, -p.x};
    }
}

void Capsules(DataOutput& out)
{
    CObject3D gem;
    gem.MakeSphere(0.016f, 4);
    SaveMesh(out, "3d/gems.3d", gem);
    CObject3D bonus;
    CapsulePill(bonus, 11);
    SaveMesh(out, "3d/bonus.3d", bonus);
    CObject3D malus;
    CapsulePill(malus, 7);
    SaveMesh(out, "3d/malus.3d", malus);
    gem.Free();
    bonus.Free();
    malus.Free();
}

}  // namespace

void MakeModels(DataOutput& out)
{
    Paddle(out);
    Ships(out);
    Capsules(out);
}
