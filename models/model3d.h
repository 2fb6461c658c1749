#pragma once

// CModel3D: a model file in memory. A list of named objects, each with its mesh, two transforms,
// keyframes and render objects, plus the file's materials and texture entries.
//
// The records are byte-packed and keep their field order; records that hold pointers have them
// at their native width. Lists of objects and keys are linked through the records themselves.

#include "foundation/list.h"
#include "foundation/matrix4x4.h"
#include "foundation/quaternion.h"
#include "foundation/vector3.h"
#include "foundation/vector4.h"

#include <cstddef>
#include <cstdint>

struct CObject3D;
struct CRenderContext;
struct CRenderObject;

// Flags of a model object (the flags word of its chunk).
constexpr int32_t MODEL_OBJECT_ROTATION_KEYS = 0x1;
constexpr int32_t MODEL_OBJECT_POSITION_KEYS = 0x2;
constexpr int32_t MODEL_OBJECT_SKINNED = 0x4;
constexpr int32_t MODEL_OBJECT_NO_MESH = 0x8;
constexpr int32_t MODEL_OBJECT_MORPH = 0x40;

// Most morph frames a mesh holds, and most influences of one skinned vertex.
constexpr int MODEL_MORPH_FRAME_LIMIT = 256;
constexpr int MODEL_INFLUENCE_LIMIT = 32;
// Keys an object may reach through gap filling.
constexpr int MODEL_KEY_LIMIT = 65536;
// Length of the texture-group name, terminator included.
constexpr int MODEL_GROUP_NAME_SIZE = 128;

#pragma pack(push, 1)

// A material as the file stores it (52 bytes). The file's fourth word is never read from the
// file; the texture loader keeps there the white texture it made for a material without one.
struct ModelMaterial {
    int32_t key;
    int32_t texture;       // texture-entry index, -1 none
    int32_t secondTexture; // texture-entry index, -1 none
    int32_t whiteTexture;  // texture number made for this material by LoadTextures, -1 none
    float colour1[3];
    float colour2[3];
    float colour3[3];
};
static_assert(sizeof(ModelMaterial) == 52);

// One texture entry of the file. The path is malloc'ed and owned by the entry.
struct ModelTexture {
    int32_t id;
    char* path;
    int32_t textureNumber; // set by LoadTextures
    uint8_t alpha;         // 1 when the image had an alpha channel
    int32_t sizes[2];      // 8 and 8 unless a "TE2_" entry gives them
    float params[4];       // 0, 0, 1, 1 unless given
    Matrix4x4 uvMatrix;    // identity unless given

    // An entry with the defaults and a copy of the path (null stays null).
    static ModelTexture Make(int32_t id, const char* path);
};
static_assert(sizeof(ModelTexture) == 101 + sizeof(void*) - 4);

// Frees the entry's path when its list node goes.
void ReleaseListElement(ModelTexture& texture);

// A keyframe: an optional rotation and position (each owned, may be null) at a frame.
struct ModelKey {
    Quaternion* rotation;
    Vector3* position;
    int32_t reserved[2];
    int32_t frame;
    ModelKey* next;
    ModelKey* prev;
};

struct ModelKeyList {
    ModelKey* first;
    ModelKey* last;
    ModelKey* cursor;
    int32_t count;

    ModelKeyList() : first(nullptr), last(nullptr), cursor(nullptr), count(0) {}
    // A new key at the frame, without rotation or position, linked last.
    ModelKey* Append(int32_t frame);
    // The first key at the frame, or null.
    ModelKey* Find(int32_t frame) const;
    ModelKey* GetOrAppend(int32_t frame);
    // Deletes every key with what it owns.
    void Clear();
};

struct ModelTransform {
    Vector3 position;
    Quaternion rotation; // {w, x, y, z}
    Vector3 scale;

    // Position 0, rotation (1, 0, 0, 0), scale 1.
    void Reset();
};

// One skinned vertex: up to 32 influences, each an offset from its bone, a weight and the key
// of the bone's object. The second ids are carried, not used.
struct ModelBlendRecord {
    int16_t count;
    float offsets[MODEL_INFLUENCE_LIMIT][3];
    float weights[MODEL_INFLUENCE_LIMIT];
    int16_t boneKeys[MODEL_INFLUENCE_LIMIT];
    int16_t secondIds[MODEL_INFLUENCE_LIMIT];
};
static_assert(sizeof(ModelBlendRecord) == 642);

struct CModelObject {
    char* name; // malloc, owned
    int32_t flags;
    int32_t id; // key of the parent object; 0 or -1 for a root
    int32_t reserved;
    CObject3D* mesh;
    CRenderObject* renderObject;
    CRenderObject* secondRenderObject;
    ModelKeyList keys;
    void* buffer; // malloc, owned
    int32_t bufferCount;
    Matrix4x4 matrices[12];
    ModelTransform transform1;
    ModelTransform transform2;
    int32_t infoA, infoB;
    int32_t pass;
    int32_t morphNamesLength;
    int32_t morphFrameCount;
    uint8_t secondTexture;
    int32_t key;
    CModelObject* next;
    CModelObject* prev;

    CModelObject();

    // Adds interpolated keys for every frame between two keys.
    void FillKeyGaps();
};

struct CModelObjectList {
    CModelObject* first;
    CModelObject* last;
    CModelObject* cursor;
    int32_t count;

    CModelObjectList() : first(nullptr), last(nullptr), cursor(nullptr), count(0) {}
    CModelObject* Append(int32_t key);
    // The first object with the key, or null.
    CModelObject* Find(int32_t key) const;
    CModelObject* GetOrAppend(int32_t key);
    // The object at a list position, or null out of range.
    CModelObject* GetAt(int index) const;
};

struct CModel3D {
    uint8_t smoothing;
    CRenderContext* context;
    CList<ModelMaterial> materials;
    CList<ModelTexture> textures;
    CModelObjectList objects;
    int32_t info[3];
    int32_t whiteTexture;
    uint8_t loadTextures;
    uint8_t applyToFaces;
    uint8_t buildMaterials;
    uint8_t option3;
    int32_t word;
    char group[MODEL_GROUP_NAME_SIZE];

    CModel3D();
    CModel3D(const CModel3D&) = delete;
    CModel3D& operator=(const CModel3D&) = delete;

    // Records (model3d.cpp).
    void AttachRenderContext();
    CModelObject* FindObject(const char* name);
    void Free();
    void DisableOption(int index);
    ModelMaterial* FindMaterial(int32_t key);
    ModelTexture* FindTexture(int32_t id);

    // Reading (model_reader.cpp). Each appends to the lists and returns 1 when the whole file
    // was read; 0 for a file that does not open (silently) or is damaged (one line on stderr;
    // what the chunks before the damage held stays).
    int Load(const char* path);
    int LoadMemory(const uint8_t* data, size_t size, const char* name);
    // A joined, inflated chunk stream.
    int ReadChunkStream(const uint8_t* data, size_t size, const char* name);

    // Textures and materials (model_textures.cpp).
    void LoadTextures(const char* groupName, const char* folder);
    void LoadTexturesInDefaultGroup(const char* folder);
    void FreeTextures();

    // Keyframes, hierarchy and skinning (model_animation.cpp).
    void FillAllKeyGaps();
    void UpdateHierarchy();

    // Render objects (model_render_objects.cpp).
    void CreateRenderObjects(int formatFlags);
    void UpdateSkinnedBuffers();
    void ReleaseRenderObjects();

    // Writers (model_writer.cpp, model_exports.cpp). Save returns 1 when the file was written;
    // the exports return 0 when it was written and -1 when it was not. A file is written whole
    // or not at all.
    int Save(const char* path);
    int Export3ds(const char* path);
    int ExportAscii(const char* path);
    int ExportX(const char* path);
};

#pragma pack(pop)

// The index right-aligned in four characters (wider from 10,000 on), in one static buffer that
// the next call overwrites.
const char* FormatIndexLabel(int index);

// Small four-float helpers: component-wise sum and difference, all four divided by a scalar,
// and four floats cleared to zero.
Vector4 AddFloat4(Vector4 a, Vector4 b);
Vector4 SubtractFloat4(Vector4 a, Vector4 b);
Vector4 DivideFloat4(Vector4 a, float divisor);
void ClearFloat4(float values[4]);
