// The paddle's model: six named parts of data/3d/raquette/raquette.3d kept as inside-out copies,
// baked to play size and centred, with their textures and env-mapped render objects.
#include <cfloat>
#include "game/level/owned_objects.h"
#include <cstdio>

#include "foundation/matrix4x4.h"
#include "game/level/game_textures.h"
#include "game/level/paddle.h"
#include "mesh/object3d.h"
#include "models/model3d.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

CObject3D* g_PaddlePartMeshes[PADDLE_PARTS];
CObject3D* g_PaddleGlassMesh = nullptr;
CRenderObject* g_PaddlePartObjects[PADDLE_PARTS];
CRenderObject* g_PaddleGlassObject = nullptr;
SpriteFrame g_PaddleStripSprites[5];
SpriteFrame g_PaddleSprites[PADDLE_SPRITE_COUNT];
SpriteFrame g_BallSprites[BALL_SPRITE_COUNT];
int g_GunLevel = 0;
float g_PaddleLookBlend = 1.0f;
float g_ViewSpan = 1.0f;
int g_FreezeTimer = 0;
int g_ReverseTimer = 0;
float g_SubStepLength = 0.2f;

// Same order as the slots in LoadPaddleModel: entries 0 to 4 fill g_PaddlePartMeshes and entry 5,
// "glace", fills g_PaddleGlassMesh. Reordering one list alone would put parts in the wrong slots.
static const char* const PART_NAMES[PADDLE_PARTS + 1] = { "c_d", "cote_g", "centre", "cote_d", "c_g", "glace" };
// The position sets the texture slot: "centre.png" goes to 1000 and "gel.png", at index 8, to
// 1008.
static const char* const TEXTURE_FILES[PADDLE_TEXTURE_COUNT] = { "centre.png", "co_blanc.png", "co_bleu.png",
    "co_rouge.png", "co_vert.png", "couv_nor.png", "couv_gra.png", "couv_inv.png", "gel.png" };

// Stores the bounds as a minimum and maximum per axis: 0 and 1 for x, 2 and 3 for y, 4 and 5 for
// z. They are measured after the centring, which moves the points.
void ComputeMeshBounds(CObject3D* mesh)
{
    mesh->CenterOnCentroid();
    float b[6] = { 0, 0, 0, 0, 0, 0 }; // every range includes 0
    for (int i = 0; i < mesh->vertexCount; ++i) {
        const Vector3& p = mesh->vertices[i].position;
        const float v[3] = { p.x, p.y, p.z };
        for (int a = 0; a < 3; ++a) {
            if (v[a] < b[2 * a]) b[2 * a] = v[a];
            if (v[a] > b[2 * a + 1]) b[2 * a + 1] = v[a];
        }
    }
    for (int i = 0; i < 6; ++i) mesh->bounds[i] = b[i];
}

// Rewrites the vertices in place, so it must run once per fresh copy: a second run would turn and
// shrink the part again. LoadPaddleModel passes all six slots, and the null test lets missing
// parts through.
void PreparePaddlePart(CObject3D* mesh)
{
    if (mesh == nullptr || mesh->vertexCount <= 0) return;
    Matrix4x4 rotation;
    rotation.RotateDegrees(90, 0, 0);
    Matrix4x4 scaling;
    // The scale is uneven: 40 units become 1 on x, but 20 do on y and z. The bake therefore also
    // gets the rotation alone, free of this stretch.
    scaling.Scale(0.025f, 0.05f, 0.05f);
    mesh->BakeMatrices(MultiplyMatrices(rotation, scaling), rotation);
    mesh->CenterOnBoundingBox();
    ComputeMeshBounds(mesh);
    // Dividing by half the height makes the part 2 units high: with y from -0.4 to 0.4, halfHeight
    // is 0.4 and the top point lands on 1. The loop leaves the bounds as measured before it.
    const float halfHeight = (mesh->bounds[3] - mesh->bounds[2]) * 0.5f;
    for (int i = 0; i < mesh->vertexCount; ++i) {
        Vector3& p = mesh->vertices[i].position;
        // A flat part keeps its height: dividing by a height of 0 would make its points NaN.
        if (halfHeight > 0.0f) p.y /= halfHeight;
        p.z = -p.z;
    }
    // Negating z mirrored the part, which reverses the winding of its triangles, so normals and
    // faces are dealt with here, once the points are final.
    mesh->ComputeNormals(-1);
    mesh->FlipFaces();
}

// Drops each render object before the mesh it was created from. Slots left null by a missing part,
// or before the first load, are skipped by the helpers.
void UnloadPaddleModel()
{
    for (int i = 0; i < PADDLE_PARTS; ++i) {
        DropObject(g_PaddlePartObjects[i]);
        DropMesh(g_PaddlePartMeshes[i]);
    }
    DropObject(g_PaddleGlassObject);
    DropMesh(g_PaddleGlassMesh);
    for (int t = 0; t < PADDLE_TEXTURE_COUNT; ++t) g_RenderContext.FreeTexture(PADDLE_TEXTURE_FIRST + t);
}

void LoadPaddleModel()
{
    // The reload of all resources loads it again: the parts held before go first, or they leak.
    UnloadPaddleModel();
    CModel3D model;
    static const char* const MODEL = "data/3d/raquette/raquette.3d";
    model.Load(MODEL);
    model.AttachRenderContext();
    model.LoadTextures("ZOV3D_GROUP_0", "data/3d/raquette/");
    // Pointers to the slots let one loop fill the five array entries and the separate glass mesh.
    CObject3D** slots[PADDLE_PARTS + 1] = { &g_PaddlePartMeshes[0], &g_PaddlePartMeshes[1], &g_PaddlePartMeshes[2],
        &g_PaddlePartMeshes[3], &g_PaddlePartMeshes[4], &g_PaddleGlassMesh };
    for (int i = 0; i <= PADDLE_PARTS; ++i) {
        CModelObject* object = model.FindObject(PART_NAMES[i]);
        // A missing part leaves its slot null, as the unload set it, and the remaining parts still
        // load.
        if (object == nullptr || object->mesh == nullptr || object->mesh->vertexCount <= 0) {
            fprintf(stderr, "paddle model: part %s of %s is missing; it is not drawn\n", PART_NAMES[i], MODEL);
            continue;
        }
        *slots[i] = object->mesh->CreateInvertedCopy();
    }
    // The wanted parts must be copied out before this point, because the meshes found above belong
    // to the model being freed.
    model.FreeTextures();
    model.Free();
    for (int i = 0; i <= PADDLE_PARTS; ++i) PreparePaddlePart(*slots[i]);
    for (int t = 0; t < PADDLE_TEXTURE_COUNT; ++t) {
        char path[128];
        snprintf(path, sizeof path, "data/3d/raquette/%s", TEXTURE_FILES[t]);
        LoadTextureSquareOfWidth(PADDLE_TEXTURE_FIRST + t, path, 0, 0);
    }
    // Comes after PreparePaddlePart, so that the render objects are created from the finished
    // vertices and normals.
    for (int i = 0; i < PADDLE_PARTS; ++i) {
        if (g_PaddlePartMeshes[i] == nullptr) continue;
        g_PaddlePartObjects[i] = new CRenderObject;
        g_PaddlePartObjects[i]->CreateEnvMapped(g_PaddlePartMeshes[i]);
    }
    if (g_PaddleGlassMesh) {
        g_PaddleGlassObject = new CRenderObject;
        g_PaddleGlassObject->CreateEnvMapped(g_PaddleGlassMesh);
    }
}
