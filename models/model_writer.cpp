// CModel3D::Save: the chunked model format that CModel3D::Load reads. The chunk stream is built
// in a block stream, deflated into one packed block and written behind the magic and header.
#include "models/model3d.h"
#include "models/model_file_save.h"
#include "models/model_internal.h"

#include "foundation/memory_streams.h"
#include "mesh/object3d.h"

#include <cmath>
#include <cstring>

namespace {

void WriteTag(CBlockStream& s, const char* tag)
{
    s.WriteBytes((const unsigned char*)tag, 4);
}

void WriteVector(CBlockStream& s, const Vector3& v)
{
    s.WriteFloat(v.x);
    s.WriteFloat(v.y);
    s.WriteFloat(v.z);
}

// Rotations are stored x, y, z, w.
void WriteRotation(CBlockStream& s, const Quaternion& q)
{
    s.WriteFloat(q.x);
    s.WriteFloat(q.y);
    s.WriteFloat(q.z);
    s.WriteFloat(q.w);
}

void WriteTransform(CBlockStream& s, const ModelTransform& t)
{
    WriteVector(s, t.position);
    WriteRotation(s, t.rotation);
    WriteVector(s, t.scale);
}

// The reader takes names and paths of at most 2,047 characters: a longer one would make a file
// that no load accepts, so Save refuses the model instead of writing it.
bool StringFits(const char* text)
{
    return text == nullptr || strlen(text) <= MODEL_STRING_LIMIT;
}

void WriteText(CBlockStream& s, const char* text)
{
    s.WriteString(text != nullptr ? text : "");
}

// Blend data of a skinned mesh, so that the chunk reads back (the reader expects it after every
// mesh with the skinned flag); a mesh without a table is written with none.
void WriteBlendTable(CBlockStream& s, const CObject3D& mesh)
{
    const ModelBlendRecord* table = (const ModelBlendRecord*)mesh.skinInfluences;
    if (table == nullptr) {
        s.WriteInt(-1);
        s.WriteInt(-1);
        return;
    }
    s.WriteInt(0);
    for (int i = 0; i < mesh.vertexCount; ++i) {
        const ModelBlendRecord& b = table[i];
        const int count = b.count < 0 ? 0 : b.count > MODEL_INFLUENCE_LIMIT ? MODEL_INFLUENCE_LIMIT : b.count;
        s.WriteInt(count);
        for (int j = 0; j < count; ++j)
            for (int a = 0; a < 3; ++a) s.WriteFloat(b.offsets[j][a]);
        for (int j = 0; j < count; ++j) {
            s.WriteInt(b.boneKeys[j]);
            s.WriteInt(b.secondIds[j]);
            s.WriteFloat(b.weights[j]);
        }
    }
    s.WriteInt(0);
}

// An object without a mesh is written with the no-mesh flag, so that the chunk reads back (mesh
// data would have to be read from a mesh that is not there).
void WriteMeshChunk(CBlockStream& s, const CModelObject& o)
{
    const CObject3D* mesh = o.mesh;
    const int32_t flags = mesh != nullptr ? o.flags : (o.flags | MODEL_OBJECT_NO_MESH);
    WriteTag(s, "MESH");
    s.WriteInt(flags);
    s.WriteInt(o.key);
    WriteText(s, o.name);
    s.WriteInt(o.id);
    WriteTransform(s, o.transform1);
    WriteTransform(s, o.transform2);
    if (flags & MODEL_OBJECT_NO_MESH) return;
    s.WriteInt(mesh->vertexCount);
    s.WriteInt(mesh->faceCount);
    for (int i = 0; i < mesh->vertexCount; ++i) {
        const Vertex3D& v = mesh->vertices[i];
        WriteVector(s, v.position);
        s.WriteFloat(v.uv0[0]);
        s.WriteFloat(v.uv0[1]);
    }
    for (int i = 0; i < mesh->faceCount; ++i) {
        const Face3D& f = mesh->faces[i];
        for (int k = 0; k < 3; ++k) s.WriteInt(f.index[k]);
        s.WriteInt(0);
        s.WriteInt(f.material);
    }
    if (flags & MODEL_OBJECT_SKINNED) WriteBlendTable(s, *mesh);
}

// Morph positions packed into 10 bits per axis between bounds that enclose every frame, widened
// by half a percent of the range on each side. The bounds start from the first position, not
// from fixed values of +-100000: a sequence lying wholly beyond 100000 on an axis would get a
// range stretched to reach 100000 and come back hundreds of steps off. A flat axis packs to 0
// and reads back exactly (its range would otherwise divide by zero).
void WriteMorphChunk(CBlockStream& s, const CModelObject& o)
{
    const CObject3D& mesh = *o.mesh;
    const int n = mesh.morphKeyCount < MODEL_MORPH_FRAME_LIMIT ? mesh.morphKeyCount : MODEL_MORPH_FRAME_LIMIT;
    const int c = mesh.vertexCount;
    const int namesLength = mesh.GetKeyNamesLength();
    float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
    bool first = true;
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < c; ++i) {
            const Vector3 p = mesh.morphKeys[k][i].position;
            const float v[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) {
                if (first || v[a] < lo[a]) lo[a] = v[a];
                if (first || v[a] > hi[a]) hi[a] = v[a];
            }
            first = false;
        }
    for (int a = 0; a < 3; ++a) {
        const float widen = 0.005f * (hi[a] - lo[a]);
        lo[a] -= widen;
        hi[a] += widen;
    }
    WriteTag(s, "ANI2");
    s.WriteInt(o.key);
    s.WriteInt(n);
    s.WriteInt(0);
    s.WriteInt(MODEL_OBJECT_MORPH);
    s.WriteInt(namesLength);
    s.WriteInt(c);
    if (namesLength > 0) s.WriteBytes((const unsigned char*)mesh.keyNames, namesLength);
    for (int a = 0; a < 3; ++a) s.WriteFloat(lo[a]);
    for (int a = 0; a < 3; ++a) s.WriteFloat(hi[a]);
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < c; ++i) {
            const Vector3 p = mesh.morphKeys[k][i].position;
            const float v[3] = {p.x, p.y, p.z};
            uint32_t packed = 0;
            for (int a = 0; a < 3; ++a) {
                const float range = hi[a] - lo[a];
                const float scaled = range > 0.0f ? (v[a] - lo[a]) / range * 1023.0f : 0.0f;
                const uint32_t u = scaled >= 1023.0f ? 1023u : scaled > 0.0f ? (uint32_t)scaled : 0u;
                packed = (packed << 10) + u;
            }
            s.WriteInt((int)packed);
        }
}

} // namespace

int CModel3D::Save(const char* path)
{
    for (const CModelObject* o = objects.first; o != nullptr; o = o->next)
        if (!StringFits(o->name)) {
            fprintf(stderr, "CModel3D::Save(%s): an object name is longer than %zu characters\n", path ? path : "",
                    MODEL_STRING_LIMIT);
            return 0;
        }
    for (auto* n = textures.first; n != nullptr; n = n->next)
        if (!StringFits(n->value.path)) {
            fprintf(stderr, "CModel3D::Save(%s): a texture path is longer than %zu characters\n", path ? path : "",
                    MODEL_STRING_LIMIT);
            return 0;
        }

    CBlockStream s;
    for (const CModelObject* o = objects.first; o != nullptr; o = o->next) WriteMeshChunk(s, *o);
    for (const CModelObject* o = objects.first; o != nullptr; o = o->next)
        if (o->mesh != nullptr && !(o->flags & MODEL_OBJECT_NO_MESH) && o->mesh->morphKeyCount > 0)
            WriteMorphChunk(s, *o);
    for (auto* n = textures.first; n != nullptr; n = n->next) {
        WriteTag(s, "TEX_");
        s.WriteInt(n->value.id);
        WriteText(s, n->value.path);
    }
    for (auto* n = materials.first; n != nullptr; n = n->next) {
        WriteTag(s, "MAT_");
        s.WriteBytes((const unsigned char*)&n->value, (int)sizeof(ModelMaterial));
    }
    const unsigned char* packed = s.CompressBest();
    if (packed == nullptr) {
        fprintf(stderr, "CModel3D::Save(%s): cannot compress the chunk stream\n", path ? path : "");
        return 0;
    }

    ModelFileSave save;
    FILE* file = save.Begin(path, "CModel3D::Save");
    if (file == nullptr) return 0;
    fwrite("ZOV3Dv1.1", 1, 9, file);
    fwrite("HDR_", 1, 4, file);
    const uint32_t header[6] = {(uint32_t)objects.count, 0, 0, 0, (uint32_t)materials.count, (uint32_t)textures.count};
    for (const uint32_t v : header) WriteLittleEndian32(file, v);
    WriteLittleEndian32(file, (uint32_t)s.GetPackedSize());
    WriteLittleEndian32(file, (uint32_t)s.GetSize());
    fwrite(packed, 1, (size_t)s.GetPackedSize(), file);
    WriteLittleEndian32(file, 0);
    WriteLittleEndian32(file, 0);
    return save.Commit();
}
