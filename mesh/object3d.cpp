#include "mesh/object3d.h"

#include "mesh/edge_list.h"

#include <cstdlib>
#include <cstring>

CObject3D* g_LogoMesh = nullptr;

// The constructor writes the documented start values and nothing else; the remaining bytes keep
// what the allocation left (the two matrices are identities by their own constructor).
CObject3D::CObject3D()
{
    reserved328 = 0;
    vertexCount = 0;
    faceCount = 0;
    flags = 0;
    position = Vector3{0.0f, 0.0f, 0.0f};
    rotation = Vector3{0.0f, 0.0f, 0.0f};
    vertices = nullptr;
    faces = nullptr;
    skinInfluences = nullptr;
    cachedRadius = -1.0f;
    edgeList = nullptr;
    coincidentRows = nullptr;
    reserved385 = 1;
    subObjectA = nullptr;
    subObjectB = nullptr;
    reserved397 = 0;
    morphKeyCount = 0;
    textureSlot = 0;
    userInt1 = 2;
    userInt2 = 0;
    reserved1625 = 0;
    userInt3 = 0;
    modified = 1;
    reserved1802 = 0;
    userFlag = 0;
    reserved1808 = -1;
    keyNames = nullptr;
    reserved1816 = -666.0f;
    vertexExtraA = nullptr;
    vertexExtraB = nullptr;
    packedBlob = nullptr;
    extendedFormat = 1;
    reserved1834 = 0;
    reserved1838 = 0;
    reserved1874 = -1;
    reserved1878 = -1;
}

// Negative counts allocate nothing: the arrays are empty and the counts 0. Faces start zeroed,
// so work fields that a generator does not set (tags, marks) read the same on every run.
void CObject3D::Allocate(int nv, int nf)
{
    if (nv < 0) nv = 0;
    if (nf < 0) nf = 0;
    vertices = new Vertex3D[nv];
    faces = new Face3D[nf]();
    vertexCount = nv;
    faceCount = nf;
}

void CObject3D::AllocateWithMaterial(int nv, int nf, int16_t material)
{
    Allocate(nv, nf);
    SetMaterial(material);
}

void CObject3D::LinkFaceVertices()
{
    for (int f = 0; f < faceCount; f++) {
        Face3D& face = faces[f];
        for (int k = 0; k < 3; k++) face.vertex[k] = &vertices[face.index[k]];
    }
}

void CObject3D::SetMaterial(int16_t material)
{
    for (int f = 0; f < faceCount; f++) faces[f].material = material;
}

void CObject3D::CopySettingsFrom(const CObject3D& source)
{
    position = source.position;
    rotation = source.rotation;
    memcpy(userFloats, source.userFloats, sizeof(userFloats));
    userInt3 = source.userInt3;
    memcpy(userWords, source.userWords, sizeof(userWords));
    userInt0 = source.userInt0;
    userInt1 = source.userInt1;
    userInt2 = source.userInt2;
    flipMode = source.flipMode;
    userFlag = source.userFlag;
}

// Deep copy: name, whole vertex and face records, morph keys and their names, then the links
// are rebuilt for the new arrays and the settings copied.
CObject3D* CObject3D::Clone() const
{
    CObject3D* copy = new CObject3D();
    memcpy(copy->name, name, sizeof(name));
    copy->Allocate(vertexCount, faceCount);
    if (vertexCount > 0) memcpy(copy->vertices, vertices, sizeof(Vertex3D) * (size_t)vertexCount);
    if (faceCount > 0) memcpy(copy->faces, faces, sizeof(Face3D) * (size_t)faceCount);
    if (morphKeyCount > 0) {
        copy->morphKeyCount = morphKeyCount;
        const int nv = vertexCount > 0 ? vertexCount : 0;
        for (int k = 0; k < morphKeyCount; k++) {
            copy->morphKeys[k] = new MorphKeyVertex[nv];
            if (nv > 0) memcpy(copy->morphKeys[k], morphKeys[k], sizeof(MorphKeyVertex) * (size_t)nv);
        }
    }
    if (keyNames != nullptr) {
        const int n = GetKeyNamesLength();
        char* names = (char*)calloc((size_t)n + 1, 1);
        memcpy(names, keyNames, (size_t)n);
        copy->keyNames = names;
    }
    copy->LinkFaceVertices();
    copy->CopySettingsFrom(*this);
    return copy;
}

// The returned record owns the arrays; the links point into them, so they stay valid.
CObject3D CObject3D::CloneByValue() const
{
    CObject3D* copy = Clone();
    CObject3D result = *copy;
    delete copy;
    return result;
}

// With keys: the offset of the last name's terminator; without: the length of the first name.
int CObject3D::GetKeyNamesLength() const
{
    if (keyNames == nullptr) return 0;
    if (morphKeyCount <= 0) return (int)strlen(keyNames);
    int total = 0;
    for (int k = 0; k < morphKeyCount; k++) total += (int)strlen(keyNames + total) + 1;
    return total - 1;
}

void CObject3D::Free()
{
    // A packed record holds its geometry only in the blob.
    if (packedBlob != nullptr) {
        free(packedBlob);
        packedBlob = nullptr;
        return;
    }
    delete[] vertexExtraA;
    delete[] vertexExtraB;
    vertexExtraA = nullptr;
    vertexExtraB = nullptr;
    if (subObjectA != nullptr) {
        subObjectA->Free();
        delete subObjectA;
        subObjectA = nullptr;
    }
    if (subObjectB != nullptr) {
        subObjectB->Free();
        delete subObjectB;
        subObjectB = nullptr;
    }
    delete[] vertices;
    delete[] faces;
    vertexCount = 0;
    faceCount = 0;
    if (morphKeyCount > 0) {
        for (int k = 0; k < morphKeyCount; k++) {
            delete[] morphKeys[k];
            morphKeys[k] = nullptr;
        }
        morphKeyCount = 0;
    }
    if (edgeList != nullptr) {
        delete edgeList;
        edgeList = nullptr;
    }
    free(keyNames);
    keyNames = nullptr;
    vertices = nullptr;
    faces = nullptr;
}
