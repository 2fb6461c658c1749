// Exports of a model's meshes for other tools: a 3DS chunk file, a text listing in the layout of
// a 3DS text dump, and a DirectX .x text file.
#include "models/model3d.h"
#include "models/model_file_save.h"
#include "models/model_internal.h"

#include "mesh/object3d.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int CountOf(const CObject3D* mesh, bool faces)
{
    if (mesh == nullptr) return 0;
    return faces ? mesh->faceCount : mesh->vertexCount;
}

void PutChunk(FILE* f, uint32_t id, uint32_t length)
{
    WriteLittleEndian16(f, id);
    WriteLittleEndian32(f, length);
}

// One object of the 3DS file: 97 + 20 V + 8 F bytes. The object chunk holds the 7-byte name and
// a triangle mesh with its vertex list, texture coordinates, face list and local axes.
void Write3dsObject(FILE* f, int index, const CObject3D* mesh)
{
    const uint32_t v = (uint32_t)CountOf(mesh, false), n = (uint32_t)CountOf(mesh, true);
    char name[7];
    char digits[16];
    // Six digits at most: a seventh would not fit the 7-byte name with its terminator.
    snprintf(digits, sizeof digits, "%d", index % 1000000);
    const size_t len = strlen(digits);
    memset(name, 'X', 6);
    memcpy(name + 6 - len, digits, len);
    name[6] = '\0';

    const uint32_t vertexList = 6 + 2 + 12 * v, uvList = 6 + 2 + 8 * v, faceList = 6 + 2 + 8 * n, axes = 6 + 48;
    const uint32_t trimesh = 6 + vertexList + uvList + faceList + axes;
    PutChunk(f, 0x4000, 6 + 7 + trimesh);
    fwrite(name, 1, 7, f);
    PutChunk(f, 0x4100, trimesh);
    PutChunk(f, 0x4110, vertexList);
    WriteLittleEndian16(f, v);
    for (uint32_t i = 0; i < v; ++i) {
        const Vector3 p = mesh->vertices[i].position;
        WriteLittleEndianFloat(f, p.x);
        WriteLittleEndianFloat(f, p.y);
        WriteLittleEndianFloat(f, p.z);
    }
    PutChunk(f, 0x4140, uvList);
    WriteLittleEndian16(f, v);
    for (uint32_t i = 0; i < v; ++i) {
        WriteLittleEndianFloat(f, mesh->vertices[i].uv0[0]);
        WriteLittleEndianFloat(f, mesh->vertices[i].uv0[1]);
    }
    PutChunk(f, 0x4120, faceList);
    WriteLittleEndian16(f, n);
    for (uint32_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) WriteLittleEndian16(f, (uint32_t)mesh->faces[i].index[k]);
        WriteLittleEndian16(f, 7); // all three edges visible
    }
    PutChunk(f, 0x4160, axes);
    static const float identityAxes[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (const float a : identityAxes) WriteLittleEndianFloat(f, a);
}

// A .x text line with its leading tabs.
void Line(FILE* f, int tabs, const char* text)
{
    for (int i = 0; i < tabs; ++i) fputc('\t', f);
    fputs(text, f);
    fputc('\n', f);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

void WriteXPoints(FILE* f, int tabs, const CObject3D& mesh, bool normals)
{
    Line(f, tabs, Format("%d;", mesh.vertexCount).c_str());
    for (int i = 0; i < mesh.vertexCount; ++i) {
        // Normals are written negated.
        const Vector3 n = mesh.vertices[i].normal;
        const Vector3 p = normals ? Vector3{-n.x, -n.y, -n.z} : mesh.vertices[i].position;
        const char* end = i + 1 == mesh.vertexCount ? ";;" : ";,";
        Line(f, tabs, Format("%3.3f;%3.3f;%3.3f%s", (double)p.x, (double)p.y, (double)p.z, end).c_str());
    }
}

void WriteXFaces(FILE* f, int tabs, const CObject3D& mesh)
{
    Line(f, tabs, Format("%d;", mesh.faceCount).c_str());
    for (int i = 0; i < mesh.faceCount; ++i) {
        const int32_t* idx = mesh.faces[i].index;
        const char* end = i + 1 == mesh.faceCount ? ";;" : ";,";
        Line(f, tabs, Format("%d;%d,%d,%d%s", 3, idx[0], idx[1], idx[2], end).c_str());
    }
}

void WriteXObject(FILE* f, const CModelObject& o)
{
    const CObject3D& mesh = *o.mesh;
    Matrix4x4 frame;
    const Vector3 rotation = mesh.rotation, position = mesh.position;
    frame.RotateDegrees(rotation.x, rotation.y, rotation.z);
    frame.Translate(position.x, position.y, position.z);
    std::string name = o.name != nullptr ? o.name : "";
    for (char& ch : name)
        if (ch == ' ' || (unsigned char)ch == 0xB0) ch = '_';

    Line(f, 0, "");
    Line(f, 1, Format("Frame %s {", name.c_str()).c_str());
    Line(f, 0, "");
    Line(f, 2, "FrameTransformMatrix {");
    std::string values;
    for (int i = 0; i < 16; ++i) {
        values += Format("%3.3f", (double)frame.m[i / 4][i % 4]);
        values += i == 15 ? ";;" : ",";
    }
    Line(f, 2, values.c_str());
    Line(f, 2, "}");
    Line(f, 0, "");
    Line(f, 2, "Mesh {");
    WriteXPoints(f, 3, mesh, false);
    WriteXFaces(f, 3, mesh);
    Line(f, 0, "");
    Line(f, 3, "MeshNormals {");
    WriteXPoints(f, 4, mesh, true);
    WriteXFaces(f, 4, mesh);
    Line(f, 3, "}");
    Line(f, 0, "");
    Line(f, 3, "MeshTextureCoords {");
    Line(f, 4, Format("%d;", mesh.vertexCount).c_str());
    for (int i = 0; i < mesh.vertexCount; ++i) {
        const char* end = i + 1 == mesh.vertexCount ? ";;" : ";,";
        Line(f, 4, Format("%3.3f;%3.3f%s", (double)mesh.vertices[i].uv0[0], (double)mesh.vertices[i].uv0[1], end).c_str());
    }
    Line(f, 3, "}");
    Line(f, 0, "");
    Line(f, 3, "MeshMaterialList {");
    int largest = 0;
    for (int i = 0; i < mesh.faceCount; ++i)
        if (mesh.faces[i].material > largest) largest = mesh.faces[i].material;
    const int materialCount = largest + 1;
    Line(f, 4, Format("%d;", materialCount).c_str());
    Line(f, 4, Format("%d;", mesh.faceCount).c_str());
    for (int i = 0; i < mesh.faceCount; ++i) {
        const int material = mesh.faces[i].material > 0 ? mesh.faces[i].material : 0;
        Line(f, 4, Format(i + 1 == mesh.faceCount ? "%d;" : "%d,", material).c_str());
    }
    for (int m = 0; m < materialCount; ++m) {
        Line(f, 0, "");
        Line(f, 4, "Material {");
        Line(f, 4, "1.000;1.000;1.000;1.000;;");
        Line(f, 4, "0.000;");
        Line(f, 4, "1.000;1.000;1.000;;");
        Line(f, 4, "0.000;0.000;0.000;;");
        Line(f, 4, "}");
    }
    Line(f, 0, "");
    Line(f, 3, "}");
    Line(f, 2, "}");
    Line(f, 1, "}");
}

} // namespace

const char* FormatIndexLabel(int index)
{
    static char label[16];
    const char* format = index < 10 ? "   %d" : index < 100 ? "  %d" : index < 1000 ? " %d" : "%d";
    snprintf(label, sizeof label, format, index);
    return label;
}

// The exports return what closing the file gave (0 when it was written), and -1, as a failed
// close does, when the file cannot be opened: a 0 there would report the failure as success.
int CModel3D::Export3ds(const char* path)
{
    // Counts are 16-bit in the format; a larger mesh is refused rather than written wrong.
    uint32_t sum = 0;
    for (const CModelObject* o = objects.first; o != nullptr; o = o->next) {
        const int v = CountOf(o->mesh, false), n = CountOf(o->mesh, true);
        if (v > 65535 || n > 65535) {
            fprintf(stderr, "CModel3D::Export3ds(%s): a mesh has more than 65,535 vertices or faces\n",
                    path != nullptr ? path : "");
            return -1;
        }
        sum += 97 + 20 * (uint32_t)v + 8 * (uint32_t)n;
    }
    ModelFileSave save;
    FILE* f = save.Begin(path, "CModel3D::Export3ds");
    if (f == nullptr) return -1;
    PutChunk(f, 0x4D4D, sum + 12);
    PutChunk(f, 0x3D3D, sum + 6);
    if (objects.first == nullptr) PutChunk(f, 0xFFFF, 0);
    int index = 0;
    for (const CModelObject* o = objects.first; o != nullptr; o = o->next, ++index) Write3dsObject(f, index, o->mesh);
    return save.Commit() ? 0 : -1;
}

int CModel3D::ExportAscii(const char* path)
{
    ModelFileSave save;
    FILE* f = save.Begin(path, "CModel3D::ExportAscii");
    if (f == nullptr) return -1;
    for (const CModelObject* o = objects.first; o != nullptr; o = o->next) {
        const CObject3D* mesh = o->mesh;
        const int v = CountOf(mesh, false), n = CountOf(mesh, true);
        fprintf(f, "Named object: %c%s%c\n", 34, o->name != nullptr ? o->name : "", 34);
        fprintf(f, "Tri-mesh, Vertices: %d     Faces: %d\n", v, n);
        fprintf(f, "Vertex list\n");
        for (int i = 0; i < v; ++i) {
            const Vertex3D& x = mesh->vertices[i];
            fprintf(f, "Vertex %s:\t X:%6.6f\t Y:%6.6f\t Z:%6.6f\t U:%6.6f\t V:%6.6f\t\n", FormatIndexLabel(i),
                    (double)x.position.x, (double)x.position.y, (double)x.position.z, (double)x.uv0[0],
                    (double)x.uv0[1]);
        }
        fprintf(f, "Face list\n");
        for (int i = 0; i < n; ++i) {
            const int32_t* idx = mesh->faces[i].index;
            fprintf(f, "Face %s:\t A:%d\t B:%d\t C:%d\t AB:1\t BC:1\t CA:1\n", FormatIndexLabel(i), idx[0], idx[1],
                    idx[2]);
        }
        fprintf(f, "\n\n");
    }
    return save.Commit() ? 0 : -1;
}

int CModel3D::ExportX(const char* path)
{
    ModelFileSave save;
    FILE* f = save.Begin(path, "CModel3D::ExportX");
    if (f == nullptr) return -1;
    Line(f, 0, "xof 0303txt 0032");
    Line(f, 0, "");
    Line(f, 0, "Frame SCENE_ROOT {");
    Line(f, 0, "");
    Line(f, 1, "FrameTransformMatrix {");
    Line(f, 1, "1.000,0.000,0.000,0.000,0.000,1.000,0.000,0.000,0.000,0.000,1.000,0.000,0.000,0.000,0.000,1.000;;");
    Line(f, 1, "}");
    Line(f, 0, "");
    // The model is only read: turning its faces over after each object, as a writer of this
    // format might, would make every second export of the same model differ from the first and
    // leave the caller's meshes inside out.
    for (const CModelObject* o = objects.first; o != nullptr; o = o->next)
        if (o->mesh != nullptr) WriteXObject(f, *o);
    Line(f, 0, "}");
    return save.Commit() ? 0 : -1;
}
