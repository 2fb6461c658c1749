// CRenderObject, the engine's drawable: one vertex buffer in a fixed layout, a 32-bit index
// buffer, optional morph frames, draw batches, effect parameter names and an optional compiled
// shader script; and the registry that carries every object through a device reset.
#pragma once

#include <cstdint>

#include "foundation/list.h"
#include "foundation/matrix4x4.h"
#include "foundation/vector2.h"
#include "foundation/vector3.h"
#include "platform/d3d9.h"

struct CRenderContext;
struct CShaderCompiler;
struct CObject3D;
struct ID3DXEffect;

// Format and behaviour bits of CRenderObject::flags.
constexpr int32_t RO_FILLED_UV = 0x1;
constexpr int32_t RO_COLOURS = 0x2;
constexpr int32_t RO_TEXCOORDS = 0x4;
constexpr int32_t RO_NORMALS = 0x8;
constexpr int32_t RO_TEXCOORDS2 = 0x40;
constexpr int32_t RO_VERTEX_TEXCOORDS = 0x80;
constexpr int32_t RO_TRANSFORMED = 0x100;
constexpr int32_t RO_LAYOUT6 = 0x200;
constexpr int32_t RO_TEXCOORDS3 = 0x400;
constexpr int32_t RO_ENV_MAPPED = 0x800;
constexpr int32_t RO_EDGE_QUADS = 0x1000;
constexpr int32_t RO_KEEP_REMAP = 0x2000;
constexpr int32_t RO_OWNS_SHADER = 0x4000;
constexpr int32_t RO_SKINNED = 0x8000;
constexpr int32_t RO_TEXTURE2_KEY = 0x10000;
constexpr int32_t RO_TEXTURE2_KEY_B = 0x20000;
constexpr int32_t RO_SIGN_PAIR = 0x40000;
constexpr int32_t RO_FRAMES = 0x80000;
constexpr int32_t RO_STATIC = 0x200000;
constexpr int32_t RO_SINGLE_COPY = 0x800000;
constexpr int32_t RO_MORPH_FRAMES = 0x1000000;

// Flags of the edge-quad objects: position, normal and one texture pair (layout 5).
constexpr int32_t RO_EDGE_QUAD_FLAGS = 0x100D;

constexpr int RO_PARAMETER_NAMES = 10;
constexpr int RO_KEPT_TEXTURES = 6;
constexpr int RO_SKINNED_LAYOUT = 32;

#pragma pack(push, 1)

// One run of the index buffer drawn with one set of textures and one blend layer.
struct DrawBatch {
    int32_t firstIndex;
    int32_t endIndex;
    int32_t minVertex;
    int32_t vertexEnd; // -1: the whole object
    int16_t texture;
    int16_t texture2;
    int16_t lightmapPage;
    int16_t lightmapPage2;
    int16_t layer;
    int16_t group;
};
static_assert(sizeof(DrawBatch) == 28);

struct CRenderObject {
    int32_t flags;
    int32_t vertexCount;
    int32_t indexCount;
    CRenderObject* companion; // released with this object, deleted by its creator
    int32_t stride;
    uint8_t alternatePath; // 1: drawn batch by batch
    int32_t drawVertexCount;
    int32_t drawIndexCount;
    int32_t layout;
    CList<DrawBatch> drawBatches;
    Vector3 envMapOrigin;
    Vector3 envMapLightDirection;
    int32_t lightSlot;
    float lightLevel;
    int32_t* vertexRemap; // per render vertex, its source mesh vertex
    int32_t* faceRemap;   // per render vertex, f: normal of face f; -(f + 1): that normal negated
    CShaderCompiler* compiler;
    CRenderContext* context;
    char* parameterNames[RO_PARAMETER_NAMES];
    int32_t lightSlots[3];
    int32_t currentFrame; // -1: the main buffer (or none) is locked
    float tweenFactor;
    int32_t borrowedShader;
    int32_t dynamic;
    int32_t tweenFrameA;
    int32_t tweenFrameB;
    ID3DXEffect* effect;
    int32_t keptTextureCount;
    IDirect3DBaseTexture9* keptTextures[RO_KEPT_TEXTURES];
    uint8_t* lockedVertices;
    uint32_t* lockedIndices;
    uint8_t* vertexCopy;
    uint32_t* indexCopy;
    uint8_t** frameCopies;
    IDirect3DVertexBuffer9** frameBuffers;
    int32_t frameCount;
    IDirect3DVertexBuffer9* vertexBuffer;
    IDirect3DIndexBuffer9* indexBuffer;
    IDirect3DDevice9* device;
    uint8_t ownsCompanion; // the companion was made by this object's builder and is deleted with it

    CRenderObject();

    // Buffers, locks and release.
    void AttachContext(CRenderContext* owner);
    void Create(int newVertexCount, int newIndexCount, int newFrameCount);
    void Create(int newVertexCount, int newIndexCount) { Create(newVertexCount, newIndexCount, 0); }
    void Lock();
    void Unlock();
    void LockFrame(int frame);
    void UnlockFrame();
    void LockIndices();
    void UnlockIndices();
    void Release();

    // Vertex and index setters: they write the locked data and the object's system copy.
    void SetTriangle(int face, uint32_t i0, uint32_t i1, uint32_t i2);
    void SetVertexPosition(int vertex, float x, float y, float z);
    void SetVertexPositionV(int vertex, const Vector3* p);
    void SetVertexNormal(int vertex, float x, float y, float z);
    void SetVertexNormalV(int vertex, const Vector3* n);
    void SetVertexColor(int vertex, float r, float g, float b, float a);
    void SetVertexColorRGB(int vertex, float r, float g, float b);
    void SetVertexTexCoord(int vertex, float u, float v);
    void SetVertexTexCoordV(int vertex, const Vector2* uv);
    void SetVertexTexCoord2(int vertex, float u, float v);
    void SetVertexTexCoord2V(int vertex, const Vector2* uv);
    void SetVertexTexCoord3(int vertex, float u, float v);
    void SetVertexTexCoord3V(int vertex, const Vector2* uv);
    void SetVertexTexCoord4(int vertex, float u, float v);
    void SetVertexTexCoord4V(int vertex, const Vector2* uv);
    void SetVertexBlendWeight(int vertex, int k, float weight);
    void SetVertexBoneIndex(int vertex, int k, uint8_t index);

    // Filling from meshes.
    void CreateFromMesh(CObject3D* mesh, int newFlags);
    void CreateFromMeshGroup(CObject3D* mesh, int tag, int newFlags);
    void BuildEdgeQuads(CObject3D* mesh, int newFlags);
    void BuildEdgeQuads(CObject3D* mesh) { BuildEdgeQuads(mesh, RO_EDGE_QUAD_FLAGS); }
    void BuildEdgeQuadsWelded(CObject3D* mesh);
    void BuildEdgeQuadsWithCapObject(CObject3D* mesh);
    void BuildEdgeQuadsWithCaps(CObject3D* mesh);
    void UpdateEdgeQuads(int frame, CObject3D* mesh);
    void UpdateEdgeQuadsTransformed(int frame, CObject3D* mesh);
    void LoadMorphKey(int frame, CObject3D* mesh, int key);

    // Shader scripts.
    char* AttachShader(const char* script);
    void BorrowShader(CRenderObject* lender);

    // Effect parameters.
    void UpdateWorld();
    void UpdateViewProj();
    void SetViewProjMatrix(const char* name);
    void SetWorldViewProjMatrix(const char* name);
    void SetWorld2Matrix(Matrix4x4 m);
    void SetEffectMatrixElement(const char* name, int index, Matrix4x4 m);
    void SetEffectVector(const char* name, float x, float y, float z);
    void SetEffectPoint(const char* name, float x, float y, float z);
    void SetEffectVectorElement(const char* name, int index, float x, float y, float z);
    void SetEffectScalar(const char* name, float v);
    void SetEffectTexture(const char* name, int number);
    void SetEffectLightmapTexture(const char* name, int page);
    void UseTexParameterName();
    void FreeNames();

    // Vertex effects computed on the processor.
    void CreateEnvMapped(CObject3D* mesh);
    void UpdateEnvMap(CObject3D* mesh, Matrix4x4 m);
    void UpdateEnvMapByMatrix(Matrix4x4 m, CObject3D* mesh);
    void UpdateEnvMapScaled(CObject3D* mesh, float factor, Matrix4x4 m);
    void UpdateEnvMapFaded(CObject3D* mesh, float t, Matrix4x4 m);
    void MorphVertices(CObject3D* meshA, CObject3D* meshB, float t);
    void MakeUnitCube();
};

// Element of the temporary grouping list of CreateRenderObject: per vertex group, the faces of
// one batch key (allocated with room for every face on first use) and their number.
struct BatchGroup {
    int32_t* faces[8];
    int32_t counts[8];

    BatchGroup();
};

#pragma pack(pop)

// Bytes per vertex of a layout code (0 to 10, and 32 to 41 for the skinned forms); 0 for other
// codes.
int GetVertexSize(int layout);
// The flexible vertex format of a layout code; 0 for layout 10 and codes that are no layout.
DWORD GetVertexFormat(int layout);
// Byte position of a field in a vertex of the layout, -1 when the layout has no such field.
enum VertexField { VFIELD_POSITION, VFIELD_NORMAL, VFIELD_COLOUR, VFIELD_UV0, VFIELD_UV1, VFIELD_UV2, VFIELD_UV3, VFIELD_BLEND, VFIELD_COUNT };
int GetVertexFieldOffset(int layout, VertexField field);
// Creates one vertex buffer in a base layout (0..9), skinned or not; true on success and,
// without creating anything, for base layouts outside 0..9.
bool CreateLayoutVertexBuffer(int count, IDirect3DDevice9* device, IDirect3DVertexBuffer9** out, bool skinned,
    int baseLayout, bool defaultPool, bool dynamicBuffer);

// Index of the first face with the directed edge a -> b, -1 when none.
int FindFaceWithEdge(const CObject3D* mesh, int a, int b);

// The registry of every render object with buffers.
extern CList<CRenderObject*> g_RenderObjectRegistry;
void RegisterRenderObject(CRenderObject* object);
void UnregisterRenderObject(CRenderObject* object);
void RenderObjectsOnLostDevice(IDirect3DDevice9* device);
void RenderObjectsOnResetDevice(IDirect3DDevice9* device);
void ReleaseRenderObjectBuffers(IDirect3DDevice9* device);
void RebuildRenderObjectBuffers(IDirect3DDevice9* device);
void UnregisterDeviceRenderObjects(IDirect3DDevice9* device);
