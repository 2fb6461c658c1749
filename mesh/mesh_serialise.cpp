/*
 * Turns a mesh into a flat byte record and back, and lets an object swap its live geometry for a
 * compressed blob of that record. Packing writes two presence flags, the object's own record and
 * then those of its sub-objects into one stream, compresses it, and frees the geometry once the
 * blob exists. Unpacking reads the same sequence back and drops the blob only when every record
 * has been read. Writer and reader share no field table, so a field added, removed or moved in one
 * must change in the other and in the byte sizes used to check the header.
 */
#include "mesh/object3d.h"

#include "foundation/memory_streams.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Written first in each record; the reader refuses any other number, so a changed layout needs a
// new one.
constexpr int MESH_RECORD_VERSION = 1001;
constexpr int NAME_BYTES = 128;

// Bytes of one vertex, face and key entry in the record, plain and extended.
int VertexBytes(bool ext) { return ext ? 32 : 20; }
// Plain is three 16-bit indices, 6 bytes. Extended adds four shorts, two ints and two byte fields
// widened to shorts: 8 + 8 + 4 = 20, making 26.
int FaceBytes(bool ext) { return ext ? 26 : 6; }
int KeyEntryBytes(bool ext) { return ext ? 24 : 12; }

// Vertex indices travel in 16 bits: an object fits when every index does.
bool IndicesFit(const CObject3D* o)
{
    // An absent sub-object has nothing to write, so it cannot stand in the way of packing.
    if (o == nullptr) return true;
    for (int f = 0; f < o->faceCount; f++)
        for (int k = 0; k < 3; k++)
            if (o->faces[f].index[k] < 0 || o->faces[f].index[k] > 0xFFFF) return false;
    return true;
}

void WriteVector3(CBlockStream& s, Vector3 v)
{
    s.WriteFloat(v.x);
    s.WriteFloat(v.y);
    s.WriteFloat(v.z);
}

Vector3 ReadVector3(CMemoryReader& r)
{
    const float x = r.ReadFloat();
    const float y = r.ReadFloat();
    const float z = r.ReadFloat();
    return Vector3{x, y, z};
}

void ReleaseKeys(MorphKeyVertex** keys, int count)
{
    for (int k = 0; k < count; k++) delete[] keys[k];
}

} // namespace

// The record does not say whether it is plain or extended. ReadMesh goes by the extendedFormat of
// the object it fills, so that must match the setting used here.
void CObject3D::WriteMesh(CBlockStream& s) const
{
    const bool ext = extendedFormat != 0;
    // A negative count is written as zero, because the reader treats a negative one as damage.
    const int nv = vertexCount > 0 ? vertexCount : 0;
    const int nf = faceCount > 0 ? faceCount : 0;
    const int nk = morphKeyCount > 0 ? morphKeyCount : 0;
    s.WriteInt(MESH_RECORD_VERSION);
    s.WriteInt(nv);
    s.WriteInt(nf);
    s.WriteInt(nk);
    s.WriteInt(vertexExtraA != nullptr ? 1 : 0);
    s.WriteInt(vertexExtraB != nullptr ? 1 : 0);
    WriteVector3(s, position);
    WriteVector3(s, rotation);
    s.WriteInt(userFlag != 0 ? 1 : 0);
    s.WriteName(name);
    s.WriteInt(userInt3);
    for (int i = 0; i < 24; i++) s.WriteFloat(userFloats[i]);
    for (int i = 0; i < 16; i++) s.WriteInt((int)userWords[i]);
    s.WriteInt(userInt0);
    s.WriteInt(userInt2);
    s.WriteInt(flipMode);
    // -1 stands for no names at all and 0 for an empty list; name bytes follow only a positive
    // length.
    const int namesLength = keyNames != nullptr ? GetKeyNamesLength() : -1;
    s.WriteInt(namesLength);
    if (namesLength > 0) s.WriteBytes((const unsigned char*)keyNames, namesLength);
    for (int v = 0; v < nv; v++) {
        const Vertex3D& vert = vertices[v];
        WriteVector3(s, vert.position);
        s.WriteFloat(vert.uv0[0]);
        s.WriteFloat(vert.uv0[1]);
        if (!ext) continue;
        s.WriteFloat(vert.uv1[0]);
        s.WriteFloat(vert.uv1[1]);
        s.WriteShort((unsigned short)vert.mark);
        s.WriteShort((unsigned short)vert.select);
    }
    for (int f = 0; f < nf; f++) {
        const Face3D& face = faces[f];
        for (int k = 0; k < 3; k++) s.WriteShort((unsigned short)face.index[k]);
        if (!ext) continue;
        // The cast keeps the bit pattern, so a tag of -1 travels as 65535 and the reader's int16_t
        // cast makes it -1 again.
        s.WriteShort((unsigned short)face.tag);
        s.WriteShort((unsigned short)face.tag2);
        s.WriteShort((unsigned short)face.material);
        s.WriteShort((unsigned short)face.secondMaterial);
        s.WriteInt(face.attribute);
        s.WriteInt(face.attribute2);
        s.WriteShort(face.drawFlags);
        s.WriteShort(face.visited);
    }
    for (int k = 0; k < nk; k++)
        for (int v = 0; v < nv; v++) {
            WriteVector3(s, morphKeys[k][v].position);
            if (ext) WriteVector3(s, morphKeys[k][v].normal);
        }
}

// The counts are checked against the bytes left before anything is allocated, and every face
// index against the vertex count, so a damaged record leaves the object as it was.
int CObject3D::ReadMesh(CMemoryReader& r)
{
    const bool ext = extendedFormat != 0;
    if (r.ReadInt() != MESH_RECORD_VERSION) return 0;
    const int nv = r.ReadInt();
    const int nf = r.ReadInt();
    const int nk = r.ReadInt();
    const int hasExtraA = r.ReadInt();
    const int hasExtraB = r.ReadInt();
    const Vector3 pos = ReadVector3(r);
    const Vector3 rot = ReadVector3(r);
    const int flag = r.ReadInt();
    char readName[NAME_BYTES];
    for (int i = 0; i < NAME_BYTES; i++) readName[i] = (char)r.ReadByte();
    const int int3 = r.ReadInt();
    float floats[24];
    for (int i = 0; i < 24; i++) floats[i] = r.ReadFloat();
    uint32_t words[16];
    for (int i = 0; i < 16; i++) words[i] = (uint32_t)r.ReadInt();
    const int int0 = r.ReadInt();
    const int int2 = r.ReadInt();
    const int flip = r.ReadInt();
    const int namesLength = r.ReadInt();
    // The counts are bounded before they are multiplied: with nv and nf below 2^31 and nk at
    // most 256 the byte total stays far inside 64 bits.
    bool damaged = r.overrun || nv < 0 || nf < 0 || nk < 0 || nk > 256 || namesLength < -1;
    if (!damaged) {
        const int64_t left = (int64_t)r.size - (int64_t)r.pos;
        // Plain example: 100 vertices, 50 faces, 2 keys and no names need 100*20 + 50*6 + 2*100*12
        // = 4700 bytes; extended, 3200 + 1300 + 4800 = 9300.
        const int64_t need = (int64_t)(namesLength > 0 ? namesLength : 0) + (int64_t)nv * VertexBytes(ext) +
                             (int64_t)nf * FaceBytes(ext) + (int64_t)nk * nv * KeyEntryBytes(ext);
        // Bytes to spare are no error, since the records of sub-objects may follow in the same
        // reader.
        damaged = need > left;
    }
    if (damaged) {
        fprintf(stderr, "mesh record: damaged header (counts %d, %d, %d)\n", nv, nf, nk);
        return 0;
    }
    char* names = nullptr;
    if (namesLength > 0) {
        // The extra zeroed byte ends the text. This block comes from calloc, so the failure path
        // gives it back with free, not delete[].
        names = (char*)calloc((size_t)namesLength + 1, 1);
        for (int i = 0; i < namesLength; i++) names[i] = (char)r.ReadByte();
    }
    Vertex3D* verts = new Vertex3D[nv];
    // Fields that the record lacks, such as uv1, mark and select in the plain form, start at zero.
    memset((void*)verts, 0, sizeof(Vertex3D) * (size_t)nv);
    for (int v = 0; v < nv; v++) {
        Vertex3D& vert = verts[v];
        vert.position = ReadVector3(r);
        vert.uv0[0] = r.ReadFloat();
        vert.uv0[1] = r.ReadFloat();
        if (!ext) continue;
        vert.uv1[0] = r.ReadFloat();
        vert.uv1[1] = r.ReadFloat();
        vert.mark = r.ReadShort();
        vert.select = r.ReadShort();
    }
    Face3D* fs = new Face3D[nf];
    memset((void*)fs, 0, sizeof(Face3D) * (size_t)nf);
    bool indicesValid = true;
    for (int f = 0; f < nf; f++) {
        Face3D& face = fs[f];
        for (int k = 0; k < 3; k++) {
            face.index[k] = r.ReadShort();
            // A bad index is only noted here; the arrays are released in one place after the keys
            // are read.
            indicesValid &= face.index[k] < nv;
        }
        if (!ext) continue;
        face.tag = (int16_t)r.ReadShort();
        face.tag2 = (int16_t)r.ReadShort();
        face.material = (int16_t)r.ReadShort();
        face.secondMaterial = (int16_t)r.ReadShort();
        face.attribute = r.ReadInt();
        face.attribute2 = r.ReadInt();
        face.drawFlags = (uint8_t)r.ReadShort();
        face.visited = (uint8_t)r.ReadShort();
    }
    // The 256 slots match the limit on nk in the header check; raising one means raising the
    // other.
    MorphKeyVertex* keys[256];
    for (int k = 0; k < nk; k++) {
        keys[k] = new MorphKeyVertex[nv];
        for (int v = 0; v < nv; v++) {
            keys[k][v].position = ReadVector3(r);
            keys[k][v].normal = ext ? ReadVector3(r) : Vector3{0, 0, 0};
        }
    }
    if (!indicesValid || r.overrun) {
        fprintf(stderr, "mesh record: a face names a vertex beyond the %d vertices\n", nv);
        free(names);
        delete[] verts;
        delete[] fs;
        ReleaseKeys(keys, nk);
        return 0;
    }

    // Just a flag travels for this block, not its contents, so it comes back as 12 zero bytes per
    // vertex.
    if (hasExtraA != 0) {
        vertexExtraA = new uint8_t[(size_t)nv * 12];
        memset(vertexExtraA, 0, (size_t)nv * 12);
    }
    if (hasExtraB != 0) {
        vertexExtraB = new uint8_t[(size_t)nv * 12];
        memset(vertexExtraB, 0, (size_t)nv * 12);
    }
    vertices = verts;
    faces = fs;
    vertexCount = nv;
    faceCount = nf;
    morphKeyCount = nk;
    for (int k = 0; k < nk; k++) morphKeys[k] = keys[k];
    position = pos;
    rotation = rot;
    userFlag = flag != 0 ? 1 : 0;
    memcpy(name, readName, NAME_BYTES);
    userInt3 = int3;
    memcpy(userFloats, floats, sizeof(floats));
    memcpy(userWords, words, sizeof(words));
    userInt0 = int0;
    userInt2 = int2;
    flipMode = flip;
    if (names != nullptr) keyNames = names;
    // Faces arrive with indices but null vertex pointers, and vertices without normals, so both
    // are rebuilt here, once the new arrays and counts are in place.
    LinkFaceVertices();
    ComputeNormals(-1);
    return 1;
}

// Mode 1 packs and returns the blob's size with its 8-byte header; any other mode unpacks. -1
// means the object keeps the state it was in.
int CObject3D::SetPacked(int mode)
{
    if (mode == 1) {
        if (packedBlob != nullptr) return -1;
        // Checked before anything is written, because the 16-bit cast would silently turn index
        // 65536 into 0.
        if (!IndicesFit(this) || !IndicesFit(subObjectA) || !IndicesFit(subObjectB)) {
            fprintf(stderr, "mesh pack: vertex indices beyond 65535 do not fit the record; kept unpacked\n");
            return -1;
        }
        CBlockStream stream;
        stream.Reset();
        stream.WriteInt(subObjectA != nullptr ? 1 : 0);
        stream.WriteInt(subObjectB != nullptr ? 1 : 0);
        WriteMesh(stream);
        if (subObjectA != nullptr) subObjectA->WriteMesh(stream);
        if (subObjectB != nullptr) subObjectB->WriteMesh(stream);
        const uint32_t raw = (uint32_t)stream.GetSize();
        stream.Compress();
        const int packed = stream.GetPackedSize();
        if (packed < 0) {
            fprintf(stderr, "mesh pack: compression failed; kept unpacked\n");
            return -1;
        }
        uint8_t* blob = (uint8_t*)malloc((size_t)packed + 8);
        const uint32_t header[2] = {(uint32_t)packed, raw};
        // Stores packed size, then raw size, low byte first whatever the machine: a packed size of
        // 300 becomes 44, 1, 0, 0.
        for (int i = 0; i < 8; i++) blob[i] = (uint8_t)(header[i / 4] >> (8 * (i % 4)));
        if (packed > 0) memcpy(blob + 8, stream.GetPackedData(), (size_t)packed);
        // The geometry goes only now that the blob is complete; the failures above return with the
        // mesh untouched.
        Free();
        packedBlob = blob;
        return packed + 8;
    }

    if (packedBlob == nullptr) return -1;
    uint8_t* blob = packedBlob;
    const uint32_t packedSize = blob[0] | blob[1] << 8 | blob[2] << 16 | (uint32_t)blob[3] << 24;
    CMemoryReader reader;
    if (reader.LoadPacked(blob, packedSize + 8u) < 0) {
        fprintf(stderr, "mesh unpack: damaged blob; kept packed\n");
        reader.Free();
        return -1;
    }
    const int raw = reader.size;
    // From here only the local pointer holds the blob, so the Free() on the failure path cannot
    // reach it and it can be put back.
    packedBlob = nullptr;
    const int hasA = reader.ReadInt();
    const int hasB = reader.ReadInt();
    // Reads follow the packing order: flags, this object, A, B. Once one fails, ok skips the rest,
    // as the reader's position no longer means anything.
    bool ok = !reader.overrun && ReadMesh(reader) == 1;
    CObject3D* a = nullptr;
    CObject3D* b = nullptr;
    if (ok && hasA != 0) {
        a = new CObject3D();
        ok = a->ReadMesh(reader) == 1;
    }
    if (ok && hasB != 0) {
        b = new CObject3D();
        ok = b->ReadMesh(reader) == 1;
    }
    reader.Free();
    if (!ok) {
        // Nothing half-read stays: the object goes back to its packed state.
        Free();
        for (CObject3D* sub : {a, b}) {
            if (sub == nullptr) continue;
            sub->Free();
            delete sub;
        }
        packedBlob = blob;
        fprintf(stderr, "mesh unpack: damaged mesh record; kept packed\n");
        return -1;
    }
    // Sub-objects are attached only after all records are read, so until then the failure path
    // alone must delete them.
    subObjectA = a;
    subObjectB = b;
    free(blob);
    // The raw size, not -1: -1 already means "nothing to unpack" and "damaged blob, kept packed",
    // and a caller could not otherwise tell a restored mesh from one still packed.
    return raw;
}
