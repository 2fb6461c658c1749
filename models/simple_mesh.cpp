#include "models/simple_mesh.h"
#include "models/model_file_save.h"
#include "models/model_internal.h"

#include "mesh/object3d.h"
#include "platform/file_paths.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Largest file read: the file is read whole, and its counts become ints (a count past 2^31 would
// wrap). The game's meshes are a few kilobytes; 64 MiB holds more than three million vertices.
constexpr size_t SIMPLE_MESH_FILE_LIMIT = 64u << 20;

CObject3D* Fail(const char* name, const char* what)
{
    fprintf(stderr, "LoadSimpleMesh(%s): %s\n", name != nullptr ? name : "", what);
    return nullptr;
}

float ReadFloatAt(const uint8_t* p)
{
    const int32_t bits = ReadIntFromMemory(p);
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

} // namespace

// The magic and the version are not looked at. Fields the file does not carry take the values
// the model loader gives a single mesh: white vertices, faces without attributes, name "OBJECT".
CObject3D* ReadSimpleMesh(const uint8_t* data, size_t size, const char* name)
{
    if (data == nullptr || size < 18) return Fail(name, "truncated header");
    const uint32_t v = (uint32_t)ReadIntFromMemory(data + 10);
    const uint32_t f = (uint32_t)ReadIntFromMemory(data + 14);
    if ((uint64_t)v * 20 + (uint64_t)f * 12 > size - 18) return Fail(name, "vertex or face count beyond the file");
    const uint8_t* p = data + 18;
    CObject3D* mesh = NewModelMesh((int)v, (int)f);
    for (uint32_t i = 0; i < v; ++i, p += 20) {
        Vertex3D& x = mesh->vertices[i];
        x.position = Vector3{ReadFloatAt(p), ReadFloatAt(p + 4), ReadFloatAt(p + 8)};
        x.uv0[0] = ReadFloatAt(p + 12);
        x.uv0[1] = ReadFloatAt(p + 16);
    }
    for (uint32_t i = 0; i < f; ++i, p += 12) {
        Face3D& face = mesh->faces[i];
        for (int k = 0; k < 3; ++k) {
            face.index[k] = ReadIntFromMemory(p + 4 * k);
            if (face.index[k] < 0 || (uint32_t)face.index[k] >= v) {
                FreeModelMesh(mesh);
                return Fail(name, "face names a vertex that does not exist");
            }
        }
    }
    snprintf(mesh->name, sizeof mesh->name, "%s", "OBJECT");
    mesh->LinkFaceVertices();
    mesh->ComputeSmoothNormals();
    return mesh;
}

CObject3D* LoadSimpleMesh(const char* path)
{
    FILE* file = path != nullptr ? OpenDataFile(path, "rb") : nullptr;
    if (file == nullptr) return nullptr;
    std::vector<uint8_t> bytes;
    bool ok = fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? ftell(file) : -1;
    ok = ok && length >= 0 && (size_t)length <= SIMPLE_MESH_FILE_LIMIT && fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize((size_t)length);
        ok = fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    fclose(file);
    if (!ok) return Fail(path, "cannot read the file");
    return ReadSimpleMesh(bytes.data(), bytes.size(), path);
}

int SaveSimpleMesh(const CObject3D& mesh, const char* path)
{
    ModelFileSave save;
    FILE* f = save.Begin(path, "SaveSimpleMesh");
    // A file that cannot be opened is not written to (the writes would go through a null
    // stream) and gives -1, as a failed close does.
    if (f == nullptr) return -1;
    const int v = mesh.vertexCount > 0 ? mesh.vertexCount : 0, n = mesh.faceCount > 0 ? mesh.faceCount : 0;
    fwrite("3Dv1.0", 1, 6, f);
    WriteLittleEndian32(f, 1);
    WriteLittleEndian32(f, (uint32_t)v);
    WriteLittleEndian32(f, (uint32_t)n);
    for (int i = 0; i < v; ++i) {
        const Vertex3D& x = mesh.vertices[i];
        WriteLittleEndianFloat(f, x.position.x);
        WriteLittleEndianFloat(f, x.position.y);
        WriteLittleEndianFloat(f, x.position.z);
        WriteLittleEndianFloat(f, x.uv0[0]);
        WriteLittleEndianFloat(f, x.uv0[1]);
    }
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) WriteLittleEndian32(f, (uint32_t)mesh.faces[i].index[k]);
    return save.Commit() ? 0 : -1;
}
