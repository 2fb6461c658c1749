// CModel3D::Load: the single float mesh "3Dv1.0", the fixed-point mesh "B!" with its morph frames,
// and the chunked format "ZOV3Dv1.1" whose deflated chunk stream carries objects, meshes, skinning,
// keyframes, morph frames, materials and texture entries.
//
// The formats carry no lengths, so every count is checked against the bytes that are left before
// anything is allocated, and every chunk is read whole before the model changes: a damaged chunk
// stops the load and leaves the model as the chunks before it made it.
#include "models/model3d.h"
#include "models/model_internal.h"

#include "foundation/packed_block.h"
#include "mesh/object3d.h"
#include "platform/file_paths.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

ModelChunkReader g_ModelReader = {nullptr, 0, 0, 0};

namespace {

// Largest model file, and largest inflated block, that a load accepts. The game's models are
// a few kilobytes; the limits keep a small damaged or hostile file from asking for gigabytes.
constexpr size_t MODEL_FILE_LIMIT = 64u << 20;
constexpr uint64_t MODEL_BLOCK_LIMIT = 64u << 20;
// Largest skinned mesh: its blend table takes 642 bytes a vertex, so the vertex count a 64 MiB
// block allows would ask for about 2 GiB; 262,144 vertices need 168 MB.
constexpr int MODEL_SKINNED_VERTEX_LIMIT = 1 << 18;
// Deflate cannot expand one byte to more than about 1,032.
constexpr uint64_t DEFLATE_RATIO_LIMIT = 1032;

constexpr char FLOAT_MESH_MAGIC[] = "3Dv1.0";
constexpr char CHUNK_MAGIC[] = "ZOV3Dv1.1";

bool Report(const char* name, const char* what)
{
    fprintf(stderr, "CModel3D::Load(%s): %s\n", name != nullptr ? name : "", what);
    return false;
}

float FloatFromBits(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

// A file rotation (x, y, z, w) as {w, x, y, z}, normalised; one without a direction (zero or
// not finite) reads as no rotation.
Quaternion NormalizedRotation(float x, float y, float z, float w)
{
    Quaternion q{w, x, y, z};
    const float length = q.Length();
    if (!(length > 1e-20f) || !std::isfinite(length)) {
        q.SetIdentity();
        return q;
    }
    q.Normalize();
    return q;
}

Quaternion ReadRotation(ModelChunkReader& r)
{
    const float x = r.ReadFloat();
    const float y = r.ReadFloat();
    const float z = r.ReadFloat();
    const float w = r.ReadFloat();
    return NormalizedRotation(x, y, z, w);
}

Vector3 ReadVector(ModelChunkReader& r)
{
    const float x = r.ReadFloat();
    const float y = r.ReadFloat();
    const float z = r.ReadFloat();
    return Vector3{x, y, z};
}

ModelTransform ReadTransform(ModelChunkReader& r)
{
    ModelTransform t;
    t.position = ReadVector(r);
    t.rotation = ReadRotation(r);
    t.scale = ReadVector(r);
    return t;
}

// The header every object chunk carries: name, parent id and two transforms.
struct ObjectHeader {
    char* name = nullptr;
    int32_t id = -1;
    ModelTransform transform1;
    ModelTransform transform2;

    bool Read(ModelChunkReader& r)
    {
        name = r.ReadString();
        id = r.ReadInt();
        transform1 = ReadTransform(r);
        transform2 = ReadTransform(r);
        return !r.failed;
    }
    // Hands the name over to the object.
    void ApplyTo(CModelObject& o)
    {
        free(o.name);
        o.name = name;
        name = nullptr;
        o.id = id;
        o.transform1 = transform1;
        o.transform2 = transform2;
    }
    ~ObjectHeader() { free(name); }
};

// Morph frames read ahead of being given to a mesh: N frames of C positions.
struct MorphFrames {
    std::vector<MorphKeyVertex*> frames;

    ~MorphFrames()
    {
        for (MorphKeyVertex* f : frames) delete[] f;
    }
    MorphKeyVertex* Add(int vertexCount)
    {
        MorphKeyVertex* f = new MorphKeyVertex[vertexCount > 0 ? vertexCount : 0]();
        frames.push_back(f);
        return f;
    }
    // Replaces the mesh's morph keys by these frames (the frames then belong to the mesh).
    void GiveTo(CObject3D& mesh)
    {
        for (int k = 0; k < mesh.morphKeyCount && k < MODEL_MORPH_FRAME_LIMIT; ++k) {
            delete[] mesh.morphKeys[k];
            mesh.morphKeys[k] = nullptr;
        }
        for (size_t k = 0; k < frames.size(); ++k) mesh.morphKeys[k] = frames[k];
        mesh.morphKeyCount = (int32_t)frames.size();
        mesh.morphValue = 0.0f;
        frames.clear();
    }
};

// True when `count` records of `each` bytes fit in what is left.
bool Fits(const ModelChunkReader& r, uint64_t count, uint64_t each)
{
    return each == 0 || count <= r.Remaining() / each;
}

// Faces whose corners all name existing vertices.
bool IndicesValid(const CObject3D& mesh)
{
    for (int f = 0; f < mesh.faceCount; ++f)
        for (int k = 0; k < 3; ++k)
            if (mesh.faces[f].index[k] < 0 || mesh.faces[f].index[k] >= mesh.vertexCount) return false;
    return true;
}

// Puts a single-format mesh into the model's object with key 0.
void SetSingleMesh(CModel3D& model, CObject3D* mesh)
{
    CModelObject* o = model.objects.GetOrAppend(0);
    free(o->name);
    o->name = strdup(mesh->name);
    FreeModelMesh(o->mesh);
    o->mesh = mesh;
    o->flags = MODEL_OBJECT_ROTATION_KEYS;
    o->infoA = 0;
    o->infoB = 0;
    o->transform1.Reset();
    o->transform2.Reset();
}

void FinishSingleMesh(CObject3D* mesh)
{
    mesh->LinkFaceVertices();
    mesh->ComputeNormals(-1);
    snprintf(mesh->name, sizeof mesh->name, "%s", mesh->morphKeyCount > 0 ? "MORPH" : "OBJECT");
}

// "3Dv1.0": version, V, F, then V vertices of x, y, z, u, v and F faces of three indices.
bool ReadFloatMesh(CModel3D& model, const uint8_t* data, size_t size, const char* name)
{
    ModelChunkReader r;
    r.Start(data, size);
    r.Skip(6);
    r.ReadU32();
    const uint32_t v = r.ReadU32();
    const uint32_t f = r.ReadU32();
    if (r.failed) return Report(name, "truncated mesh header");
    if (!Fits(r, v, 20) || !Fits(r, f, 12) || (uint64_t)v * 20 + (uint64_t)f * 12 > r.Remaining())
        return Report(name, "vertex or face count beyond the file");
    CObject3D* mesh = NewModelMesh((int)v, (int)f);
    for (uint32_t i = 0; i < v; ++i) {
        Vertex3D& vx = mesh->vertices[i];
        vx.position = ReadVector(r);
        vx.uv0[0] = r.ReadFloat();
        vx.uv0[1] = r.ReadFloat();
    }
    for (uint32_t i = 0; i < f; ++i)
        for (int k = 0; k < 3; ++k) mesh->faces[i].index[k] = (int32_t)r.ReadU32();
    if (!IndicesValid(*mesh)) {
        FreeModelMesh(mesh);
        return Report(name, "face names a vertex that does not exist");
    }
    FinishSingleMesh(mesh);
    SetSingleMesh(model, mesh);
    return true;
}

int16_t ReadS16(const uint8_t* p)
{
    return (int16_t)ReadU16FromMemory(p);
}

// "B!": V and F as 16-bit counts, 16-byte vertex and face records, then whole morph frames of V
// vertex records to the end of the file. Positions are 8.8 fixed point with y negated.
bool ReadFixedMesh(CModel3D& model, const uint8_t* data, size_t size, const char* name)
{
    if (size < 8) return Report(name, "truncated mesh header");
    const uint32_t v = ReadU16FromMemory(data + 4);
    const uint32_t f = ReadU16FromMemory(data + 6);
    const uint64_t meshBytes = 16ull * v + 16ull * f;
    if (meshBytes > size - 8) return Report(name, "vertex or face count beyond the file");
    const uint8_t* p = data + 8;
    // Frames are counted in whole frames of V records; a mesh without vertices has none (the
    // count would divide by zero).
    const uint64_t frameCount = v > 0 ? (size - 8 - meshBytes) / (16ull * v) : 0;
    if (frameCount > (uint64_t)MODEL_MORPH_FRAME_LIMIT) return Report(name, "more than 256 morph frames");

    CObject3D* mesh = NewModelMesh((int)v, (int)f);
    for (uint32_t i = 0; i < v; ++i, p += 16) {
        Vertex3D& vx = mesh->vertices[i];
        vx.position = Vector3{ReadS16(p) / 256.0f, -ReadS16(p + 2) / 256.0f, ReadS16(p + 4) / 256.0f};
        vx.uv0[0] = p[12] / 255.0f;
        vx.uv0[1] = p[13] / 255.0f;
    }
    for (uint32_t i = 0; i < f; ++i, p += 16)
        mesh->faces[i].SetIndices(ReadU16FromMemory(p + 2), ReadU16FromMemory(p + 4), ReadU16FromMemory(p + 6));
    if (!IndicesValid(*mesh)) {
        FreeModelMesh(mesh);
        return Report(name, "face names a vertex that does not exist");
    }
    MorphFrames morph;
    for (uint64_t k = 0; k < frameCount; ++k) {
        MorphKeyVertex* frame = morph.Add((int)v);
        for (uint32_t i = 0; i < v; ++i, p += 16)
            frame[i].position = Vector3{ReadS16(p) / 256.0f, -ReadS16(p + 2) / 256.0f, ReadS16(p + 4) / 256.0f};
    }
    morph.GiveTo(*mesh);
    FinishSingleMesh(mesh);
    SetSingleMesh(model, mesh);
    return true;
}

// The chunk handlers. Each reads its whole chunk first and changes the model only when the
// chunk was complete and consistent; false for a damaged chunk.
struct ChunkContext {
    CModel3D& model;
    ModelChunkReader& r;
    const char* error;

    bool Fail(const char* what)
    {
        if (error == nullptr) error = what;
        return false;
    }
};

// The blend table of a skinned mesh: per vertex, K influences of an offset, then K triples of
// bone key, second id and weight. A negative marker means no table; after it a count M of
// 8-byte records that are skipped.
bool ReadBlendTable(ChunkContext& c, CObject3D& mesh)
{
    ModelChunkReader& r = c.r;
    const int32_t marker = r.ReadInt();
    if (r.failed) return c.Fail("truncated blend table");
    if (marker >= 0 && mesh.vertexCount > 0) {
        if (!Fits(r, (uint64_t)mesh.vertexCount, 4)) return c.Fail("blend table beyond the data");
        if (mesh.vertexCount > MODEL_SKINNED_VERTEX_LIMIT) return c.Fail("skinned mesh with too many vertices");
        ModelBlendRecord* table = (ModelBlendRecord*)calloc((size_t)mesh.vertexCount, sizeof(ModelBlendRecord));
        if (table == nullptr) return c.Fail("blend table too large");
        mesh.skinInfluences = table;
        for (int i = 0; i < mesh.vertexCount; ++i) {
            ModelBlendRecord& b = table[i];
            const uint32_t k = r.ReadU32();
            if (r.failed) return c.Fail("truncated blend table");
            if (k > (uint32_t)MODEL_INFLUENCE_LIMIT) return c.Fail("more than 32 influences on a vertex");
            if (!Fits(r, k, 24)) return c.Fail("truncated blend table");
            b.count = (int16_t)k;
            for (uint32_t j = 0; j < k; ++j)
                for (int a = 0; a < 3; ++a) b.offsets[j][a] = r.ReadFloat();
            for (uint32_t j = 0; j < k; ++j) {
                b.boneKeys[j] = (int16_t)r.ReadU32();
                b.secondIds[j] = (int16_t)r.ReadU32();
                b.weights[j] = r.ReadFloat();
            }
        }
    }
    const int32_t m = r.ReadInt();
    if (m >= 0 && !r.Skip((uint64_t)m * 8)) return c.Fail("truncated blend table");
    return !r.failed || c.Fail("truncated blend table");
}

// Mesh data of a "MESH" chunk; null mesh when V is negative. False when damaged.
bool ReadMeshData(ChunkContext& c, int32_t flags, CObject3D*& out)
{
    ModelChunkReader& r = c.r;
    out = nullptr;
    const int32_t v = r.ReadInt();
    if (r.failed) return c.Fail("truncated mesh");
    if (v < 0) return true;
    const int32_t f = r.ReadInt();
    if (r.failed || f < 0) return c.Fail("bad face count");
    if ((uint64_t)v * 20 + (uint64_t)f * 20 > r.Remaining()) return c.Fail("vertex or face count beyond the data");
    CObject3D* mesh = NewModelMesh(v, f);
    for (int i = 0; i < v; ++i) {
        Vertex3D& vx = mesh->vertices[i];
        vx.position = ReadVector(r);
        vx.uv0[0] = r.ReadFloat();
        vx.uv0[1] = r.ReadFloat();
    }
    for (int i = 0; i < f; ++i) {
        Face3D& face = mesh->faces[i];
        for (int k = 0; k < 3; ++k) face.index[k] = (int32_t)r.ReadU32();
        face.tag = (int16_t)r.ReadU32();
        face.material = (int16_t)r.ReadU32();
    }
    if (!IndicesValid(*mesh)) {
        FreeModelMesh(mesh);
        return c.Fail("face names a vertex that does not exist");
    }
    if ((flags & MODEL_OBJECT_SKINNED) && !ReadBlendTable(c, *mesh)) {
        FreeModelMesh(mesh);
        return false;
    }
    mesh->LinkFaceVertices();
    // The smoothing groups act as tags while the normals are made, then every tag is cleared.
    if (c.model.smoothing) mesh->ComputeSmoothNormalsPerTag();
    else mesh->ComputeNormalsPerTag();
    for (int i = 0; i < f; ++i) {
        mesh->faces[i].tag = 0;
        mesh->faces[i].layer = 0;
    }
    mesh->morphKeyCount = 0;
    out = mesh;
    return true;
}

bool HandleMesh(ChunkContext& c)
{
    const int32_t flags = c.r.ReadInt();
    const int32_t key = c.r.ReadInt();
    ObjectHeader header;
    if (!header.Read(c.r)) return c.Fail("truncated object header");
    CObject3D* mesh = nullptr;
    if (!(flags & MODEL_OBJECT_NO_MESH) && !ReadMeshData(c, flags, mesh)) return false;
    CModelObject* o = c.model.objects.GetOrAppend(key);
    o->flags = flags;
    o->infoA = c.model.info[0];
    o->infoB = c.model.info[1];
    header.ApplyTo(*o);
    if (mesh != nullptr) {
        mesh->position = o->transform1.position;
        mesh->storedRotation = o->transform1.rotation;
        FreeModelMesh(o->mesh);
        o->mesh = mesh;
    }
    return true;
}

// N frames of C positions, packed into 10 bits per axis between the bounds ("ANI2") or as
// three floats ("ANI3").
bool ReadMorphPositions(ChunkContext& c, uint32_t n, uint32_t vertexCount, bool packed, MorphFrames& out)
{
    ModelChunkReader& r = c.r;
    float bounds[6] = {};
    if (packed)
        for (float& b : bounds) b = r.ReadFloat();
    const uint64_t each = packed ? 4 : 12;
    if (r.failed || (vertexCount > 0 && !Fits(r, n, each * vertexCount))) return c.Fail("morph frames beyond the data");
    for (uint32_t k = 0; k < n; ++k) {
        MorphKeyVertex* frame = out.Add((int)vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i) {
            if (!packed) {
                frame[i].position = ReadVector(r);
                continue;
            }
            const uint32_t p = r.ReadU32();
            const float ux = (float)((p >> 20) & 1023), uy = (float)((p >> 10) & 1023), uz = (float)(p & 1023);
            frame[i].position = Vector3{ux * (bounds[3] - bounds[0]) / 1023.0f + bounds[0],
                                        uy * (bounds[4] - bounds[1]) / 1023.0f + bounds[1],
                                        uz * (bounds[5] - bounds[2]) / 1023.0f + bounds[2]};
        }
    }
    return !r.failed || c.Fail("morph frames beyond the data");
}

// Bytes that the morph part of an animation chunk takes, for skipping it.
bool SkipMorphPositions(ChunkContext& c, uint32_t n, uint32_t vertexCount, bool packed)
{
    const uint64_t each = packed ? 4 : 12;
    if (packed && !c.r.Skip(24)) return c.Fail("truncated morph bounds");
    if (vertexCount > 0 && !Fits(c.r, n, each * vertexCount)) return c.Fail("morph frames beyond the data");
    return c.r.Skip((uint64_t)n * vertexCount * each) || c.Fail("morph frames beyond the data");
}

// The morph part of "ANI2", "ANI3" and "ANIM": the frames go to the mesh of the object with the
// key (appended when missing); for an object without a mesh the frames are skipped, since there
// is no mesh to write them into.
bool ReadMorphChunk(ChunkContext& c, int32_t key, uint32_t n, bool packed, bool withNames)
{
    ModelChunkReader& r = c.r;
    const uint32_t namesLength = r.ReadU32();
    const uint32_t vertexCount = r.ReadU32();
    if (r.failed) return c.Fail("truncated morph chunk");
    std::vector<char> names;
    if (withNames && namesLength > 0) {
        if (!r.Has(namesLength)) return c.Fail("morph names beyond the data");
        names.assign((const char*)r.data + r.position, (const char*)r.data + r.position + namesLength);
        names.push_back('\0');
        r.Skip(namesLength);
    }
    CModelObject* o = c.model.objects.GetOrAppend(key);
    if (o->mesh == nullptr) return SkipMorphPositions(c, n, vertexCount, packed);
    if (n > (uint32_t)MODEL_MORPH_FRAME_LIMIT) return c.Fail("more than 256 morph frames");
    // Frames of fewer positions than the mesh has vertices would be read past their end by
    // everything that morphs the mesh; further positions are kept and never read.
    if (vertexCount < (uint32_t)o->mesh->vertexCount) return c.Fail("morph frames shorter than the mesh");
    MorphFrames frames;
    if (!ReadMorphPositions(c, n, vertexCount, packed, frames)) return false;
    frames.GiveTo(*o->mesh);
    if (!names.empty()) {
        free(o->mesh->keyNames);
        o->mesh->keyNames = (char*)malloc(names.size());
        memcpy(o->mesh->keyNames, names.data(), names.size());
    }
    o->morphNamesLength = (int32_t)namesLength;
    o->morphFrameCount = (int32_t)n;
    return true;
}

bool HandleMorph(ChunkContext& c, bool packed)
{
    const int32_t key = c.r.ReadInt();
    const uint32_t n = c.r.ReadU32();
    c.r.ReadU32();
    const int32_t flags = c.r.ReadInt();
    if (c.r.failed) return c.Fail("truncated animation chunk");
    if (!(flags & MODEL_OBJECT_MORPH)) return true;
    return ReadMorphChunk(c, key, n, packed, true);
}

bool HandleAni2(ChunkContext& c)
{
    return HandleMorph(c, true);
}

bool HandleAni3(ChunkContext& c)
{
    return HandleMorph(c, false);
}

// One keyframe record of "ANIM".
struct KeyRecord {
    int32_t frame;
    bool hasRotation, hasPosition;
    Quaternion rotation;
    Vector3 position;
};

bool HandleAnim(ChunkContext& c)
{
    ModelChunkReader& r = c.r;
    const int32_t key = r.ReadInt();
    const uint32_t n = r.ReadU32();
    r.ReadU32();
    const int32_t flags = r.ReadInt();
    if (r.failed) return c.Fail("truncated animation chunk");
    if (flags & MODEL_OBJECT_MORPH) return ReadMorphChunk(c, key, n, false, false);

    const bool rotations = (flags & MODEL_OBJECT_ROTATION_KEYS) != 0;
    const bool positions = !rotations && (flags & MODEL_OBJECT_POSITION_KEYS) != 0;
    const uint64_t each = rotations ? 20 : positions ? 16 : 32;
    if (!Fits(r, n, each)) return c.Fail("keyframes beyond the data");
    std::vector<KeyRecord> records(n);
    for (KeyRecord& k : records) {
        k.frame = r.ReadInt();
        k.hasRotation = !positions;
        k.hasPosition = !rotations;
        if (k.hasPosition) k.position = ReadVector(r);
        if (k.hasRotation) k.rotation = ReadRotation(r);
    }
    if (r.failed) return c.Fail("keyframes beyond the data");

    CModelObject* o = c.model.objects.GetOrAppend(key);
    o->morphNamesLength = c.model.info[2];
    // Keys by frame, so that a long chunk does not search the list once per record.
    std::unordered_map<int32_t, ModelKey*> byFrame;
    for (ModelKey* k = o->keys.last; k != nullptr; k = k->prev) byFrame[k->frame] = k;
    for (const KeyRecord& rec : records) {
        ModelKey*& k = byFrame[rec.frame];
        if (k == nullptr) k = o->keys.Append(rec.frame);
        if (rec.hasRotation) {
            if (k->rotation == nullptr) k->rotation = new Quaternion;
            *k->rotation = rec.rotation;
        } else if (k->rotation == nullptr) {
            k->rotation = new Quaternion{1.0f, 0.0f, 0.0f, 0.0f};
        }
        if (rec.hasPosition) {
            if (k->position == nullptr) k->position = new Vector3;
            *k->position = rec.position;
        } else if (k->position == nullptr) {
            k->position = new Vector3{0.0f, 0.0f, 0.0f};
        }
    }
    return true;
}

bool HandleCamera(ChunkContext& c)
{
    const int32_t flags = c.r.ReadInt();
    c.r.Skip(8);
    const int32_t key = c.r.ReadInt();
    ObjectHeader header;
    if (!header.Read(c.r) || !c.r.Skip(12)) return c.Fail("truncated camera chunk");
    CModelObject* o = c.model.objects.GetOrAppend(key);
    o->flags = flags;
    header.ApplyTo(*o);
    return true;
}

bool HandleLight(ChunkContext& c)
{
    const int32_t flags = c.r.ReadInt();
    const int32_t key = c.r.ReadInt();
    ObjectHeader header;
    if (!header.Read(c.r) || !c.r.Skip((flags & MODEL_OBJECT_MORPH) ? 24 : 20)) return c.Fail("truncated light chunk");
    CModelObject* o = c.model.objects.GetOrAppend(key);
    o->flags = flags;
    header.ApplyTo(*o);
    return true;
}

bool HandleMaterial(ChunkContext& c)
{
    ModelMaterial m;
    if (!c.r.ReadBytes(&m, sizeof m)) return c.Fail("truncated material");
    m.whiteTexture = -1;
    c.model.materials.Append(m);
    return true;
}

bool HandleTexture(ChunkContext& c, bool extended)
{
    ModelChunkReader& r = c.r;
    const int32_t id = r.ReadInt();
    char* path = r.ReadString();
    if (path == nullptr) return c.Fail("bad texture path");
    ModelTexture t = ModelTexture::Make(id, nullptr);
    t.path = path;
    if (extended) {
        t.sizes[0] = r.ReadInt();
        t.sizes[1] = r.ReadInt();
        for (float& p : t.params) p = r.ReadFloat();
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) t.uvMatrix.m[row][col] = r.ReadFloat();
        if (r.failed) {
            free(path);
            return c.Fail("truncated texture entry");
        }
    }
    c.model.textures.Append(t);
    return true;
}

bool HandleTex(ChunkContext& c)
{
    return HandleTexture(c, false);
}

bool HandleTe2(ChunkContext& c)
{
    return HandleTexture(c, true);
}

bool HandleInfo(ChunkContext& c)
{
    int32_t values[3];
    for (int32_t& v : values) v = c.r.ReadInt();
    if (c.r.failed) return c.Fail("truncated info chunk");
    memcpy(c.model.info, values, sizeof values);
    return true;
}

bool HandleHeader(ChunkContext& c)
{
    return c.r.Skip(24) || c.Fail("truncated header chunk");
}

struct ChunkHandler {
    char tag[5];
    bool (*handle)(ChunkContext&);
};

const ChunkHandler CHUNK_HANDLERS[] = {
    {"HDR_", HandleHeader}, {"MAT_", HandleMaterial}, {"INFO", HandleInfo}, {"TEX_", HandleTex},
    {"TE2_", HandleTe2},    {"MESH", HandleMesh},     {"ANI2", HandleAni2}, {"ANI3", HandleAni3},
    {"ANIM", HandleAnim},   {"CAM_", HandleCamera},   {"LIGH", HandleLight},
};

// One packed block of the file: u32 packed size, u32 raw size, the deflate data. A block with
// a zero size is empty.
bool ReadPackedBlock(ModelChunkReader& file, std::vector<uint8_t>& joined, const char* name)
{
    const uint32_t packedSize = file.ReadU32();
    const uint32_t rawSize = file.ReadU32();
    if (file.failed) return Report(name, "truncated block header");
    if (!file.Has(packedSize)) return Report(name, "block beyond the end of the file");
    const uint8_t* packed = file.data + file.position;
    file.Skip(packedSize);
    if (packedSize == 0 || rawSize == 0) return true;
    if (rawSize > MODEL_BLOCK_LIMIT || rawSize > (uint64_t)packedSize * DEFLATE_RATIO_LIMIT + 1024)
        return Report(name, "block size out of range");
    PackedBlock block{0, (int)packedSize, (int)rawSize, const_cast<uint8_t*>(packed)};
    uint8_t* raw = UnpackBlock(&block);
    if (raw == nullptr) return Report(name, "damaged packed block");
    joined.insert(joined.end(), raw, raw + rawSize);
    free(raw);
    return true;
}

bool ReadChunkedFile(CModel3D& model, const uint8_t* data, size_t size, const char* name)
{
    if (size < 9 || memcmp(data, CHUNK_MAGIC, 9) != 0) return Report(name, "not a model file");
    ModelChunkReader file;
    file.Start(data, size);
    file.Skip(9 + 4 + 24);
    if (file.failed) return Report(name, "truncated file header");
    std::vector<uint8_t> joined;
    if (!ReadPackedBlock(file, joined, name) || !ReadPackedBlock(file, joined, name)) return false;
    return model.ReadChunkStream(joined.data(), joined.size(), name) == 1;
}

} // namespace

void ModelChunkReader::Start(const uint8_t* bytes, size_t length)
{
    data = bytes;
    position = 0;
    size = bytes != nullptr ? length : 0;
    failed = 0;
}

void ModelChunkReader::Reset()
{
    Start(nullptr, 0);
}

bool ModelChunkReader::Has(uint64_t n)
{
    if (n <= Remaining()) return true;
    failed = 1;
    position = size;
    return false;
}

bool ModelChunkReader::ReadBytes(void* out, size_t n)
{
    if (!Has(n)) {
        memset(out, 0, n);
        return false;
    }
    if (n > 0) memcpy(out, data + position, n);
    position += n;
    return true;
}

bool ModelChunkReader::Skip(uint64_t n)
{
    if (!Has(n)) return false;
    position += (size_t)n;
    return true;
}

uint32_t ModelChunkReader::ReadU32()
{
    uint8_t b[4];
    ReadBytes(b, 4);
    return (uint32_t)ReadIntFromMemory(b);
}

float ModelChunkReader::ReadFloat()
{
    return FloatFromBits(ReadU32());
}

uint8_t* ModelChunkReader::ReadCopy(size_t n)
{
    if (!Has(n)) return nullptr;
    uint8_t* copy = (uint8_t*)malloc(n > 0 ? n : 1);
    if (copy == nullptr) {
        failed = 1;
        return nullptr;
    }
    ReadBytes(copy, n);
    return copy;
}

char* ModelChunkReader::ReadString()
{
    const size_t left = Remaining();
    const size_t window = left < MODEL_STRING_LIMIT + 1 ? left : MODEL_STRING_LIMIT + 1;
    const void* end = window > 0 ? memchr(data + position, 0, window) : nullptr;
    if (end == nullptr) {
        failed = 1;
        position = size;
        return nullptr;
    }
    const size_t length = (size_t)((const uint8_t*)end - (data + position));
    char* text = (char*)malloc(length + 1);
    memcpy(text, data + position, length + 1);
    position += length + 1;
    return text;
}

int32_t ReadIntFromMemory(const uint8_t* bytes)
{
    return (int32_t)((uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24);
}

uint16_t ReadU16FromMemory(const uint8_t* bytes)
{
    return (uint16_t)(bytes[0] | bytes[1] << 8);
}

int32_t ReadLittleEndian16(FILE* file)
{
    uint8_t b[2] = {0, 0};
    const size_t got = fread(b, 1, 2, file);
    (void)got;
    return ReadU16FromMemory(b);
}

int32_t ReadLittleEndian32(FILE* file)
{
    uint8_t b[4] = {0, 0, 0, 0};
    const size_t got = fread(b, 1, 4, file);
    (void)got;
    return ReadIntFromMemory(b);
}

void WriteLittleEndian16(FILE* file, uint32_t value)
{
    const unsigned char b[2] = {(unsigned char)value, (unsigned char)(value >> 8)};
    fwrite(b, 1, 2, file);
}

void WriteLittleEndian32(FILE* file, uint32_t value)
{
    const unsigned char b[4] = {(unsigned char)value, (unsigned char)(value >> 8), (unsigned char)(value >> 16),
                                (unsigned char)(value >> 24)};
    fwrite(b, 1, 4, file);
}

void WriteLittleEndianFloat(FILE* file, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    WriteLittleEndian32(file, bits);
}

CObject3D* NewModelMesh(int vertexCount, int faceCount)
{
    CObject3D* mesh = new CObject3D();
    mesh->name[0] = '\0';
    mesh->skinInfluences = nullptr;
    mesh->storedRotation.SetIdentity();
    mesh->morphValue = 0.0f;
    mesh->Allocate(vertexCount, faceCount);
    if (mesh->vertexCount > 0) memset((void*)mesh->vertices, 0, sizeof(Vertex3D) * (size_t)mesh->vertexCount);
    for (int i = 0; i < mesh->vertexCount; ++i) mesh->vertices[i].SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    return mesh;
}

int CModel3D::ReadChunkStream(const uint8_t* data, size_t size, const char* name)
{
    ModelChunkReader& r = g_ModelReader;
    r.Start(data, size);
    ChunkContext c{*this, r, nullptr};
    bool ok = true;
    while (ok && !r.AtEnd()) {
        const size_t at = r.position;
        char tag[4];
        if (!r.ReadBytes(tag, 4)) {
            ok = Report(name, "truncated chunk tag");
            break;
        }
        if (memcmp(tag, "ENDF", 4) == 0) break;
        for (const ChunkHandler& h : CHUNK_HANDLERS) {
            if (memcmp(tag, h.tag, 4) != 0) continue;
            if (!h.handle(c)) {
                ok = false;
                char what[96];
                snprintf(what, sizeof what, "damaged \"%.4s\" chunk at byte %zu: %s", h.tag, at,
                         c.error != nullptr ? c.error : "truncated");
                Report(name, what);
            }
            break;
        }
    }
    r.Reset();
    return ok ? 1 : 0;
}

int CModel3D::LoadMemory(const uint8_t* data, size_t size, const char* name)
{
    if (data == nullptr) size = 0;
    if (size >= 6 && memcmp(data, FLOAT_MESH_MAGIC, 6) == 0) return ReadFloatMesh(*this, data, size, name) ? 1 : 0;
    if (size >= 2 && data[0] == 'B' && data[1] == '!') return ReadFixedMesh(*this, data, size, name) ? 1 : 0;
    return ReadChunkedFile(*this, data, size, name) ? 1 : 0;
}

int CModel3D::Load(const char* path)
{
    FILE* file = path != nullptr ? OpenDataFile(path, "rb") : nullptr;
    if (file == nullptr) return 0;
    std::vector<uint8_t> bytes;
    bool ok = fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? ftell(file) : -1;
    ok = ok && length >= 0 && (size_t)length <= MODEL_FILE_LIMIT && fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize((size_t)length);
        ok = fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    fclose(file);
    if (!ok) return Report(path, "cannot read the file") ? 1 : 0;
    return LoadMemory(bytes.data(), bytes.size(), path);
}
