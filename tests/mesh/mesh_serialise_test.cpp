/*
 * Round-trips meshes through the binary record and the packed blob, then feeds both damaged data.
 * Detailed builds a mesh with a distinctive value in nearly every field, WriteMesh puts it into a
 * block stream, ReaderOver copies those bytes into a memory reader, and ExpectSameMesh compares
 * what comes back. Pack and Unpack do the same inside one object, which is empty in between. The
 * failure tests require the object to keep the state it had before the call.
 */
#include "mesh/object3d.h"

#include "foundation/memory_streams.h"
#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A reader over a copy of the stream's bytes.
void ReaderOver(CBlockStream& s, CMemoryReader& r)
{
    const int n = s.GetSize();
    // Drops any buffer the reader already holds before a new one is attached. The reader then owns
    // the malloc block, so callers must finish with r.Free(). The extra byte keeps the request
    // above zero for an empty stream.
    r.Free();
    r.data = (unsigned char*)malloc((size_t)n + 1);
    memcpy(r.data, s.Flatten(), (size_t)n);
    r.size = n;
    r.pos = 0;
}

void OneTriangle(CObject3D& o)
{
    o.Allocate(3, 1);
    o.vertices[0].SetPosition(0, 0, 0);
    o.vertices[1].SetPosition(1, 0, 0);
    o.vertices[2].SetPosition(0, 1, 0);
    o.faces[0].SetIndices(0, 1, 2);
    o.LinkFaceVertices();
}

TEST(MeshRecord, SizesOfTheRecord)
{
    for (const int ext : {1, 0}) {
        CObject3D o;
        OneTriangle(o);
        o.extendedFormat = (int16_t)ext;
        CBlockStream s;
        s.Reset();
        o.WriteMesh(s);
        // For three vertices and one face the extended record is 360 + 96 + 26 = 482 bytes and the
        // short one 360 + 60 + 6 = 426. A change to the layout has to change these numbers too.
        EXPECT_EQ(s.GetSize(), ext ? 360 + 3 * 32 + 26 : 360 + 3 * 20 + 6);
        o.Free();
    }
}

// A box with keys, names, extra arrays and distinctive settings and face fields.
CObject3D* Detailed()
{
    CObject3D* o = new CObject3D();
    o->MakeCube(1, 2, 3);
    snprintf(o->name, sizeof(o->name), "%s", "crate");
    for (int f = 0; f < o->faceCount; f++) {
        Face3D& face = o->faces[f];
        // The values are chosen to expose narrowing and sign errors: tags start at -3, attribute
        // is already 99993 at face 1 and so needs more than 16 bits, and drawFlags starts at 200,
        // above the range of a signed byte.
        face.tag = (int16_t)(f - 3);
        face.tag2 = (int16_t)(f * 7);
        face.material = (int16_t)(-f);
        face.secondMaterial = (int16_t)(f + 100);
        face.attribute = 100000 * f - 7;
        face.attribute2 = -f;
        face.drawFlags = (uint8_t)(200 + f);
        face.visited = (uint8_t)f;
    }
    for (int v = 0; v < o->vertexCount; v++) {
        o->vertices[v].uv1[0] = 0.25f * (float)v;
        o->vertices[v].uv1[1] = -1.0f;
        o->vertices[v].mark = v;
        o->vertices[v].select = 2 * v;
    }
    o->morphKeyCount = 2;
    for (int k = 0; k < 2; k++) {
        // The 24 entries must match the vertex count of the box, because ExpectSameMesh indexes
        // each key by vertex number.
        o->morphKeys[k] = new MorphKeyVertex[24];
        for (int v = 0; v < 24; v++) {
            Vector3 p = o->vertices[v].position;
            // Key 0 equals the base shape and key 1 doubles its height, so swapped or repeated
            // keys show up in the comparison.
            p.y *= (float)(k + 1);
            o->morphKeys[k][v].position = p;
        }
    }
    o->keyNames = (char*)malloc(8);
    // Two names packed end to end: 3 letters and a zero, twice, make 8 bytes, the last being the
    // literal's own terminator.
    memcpy(o->keyNames, "one\0two", 8);
    o->vertexExtraA = new uint8_t[24 * 12];
    o->position = Vector3{1, 2, 3};
    o->rotation = Vector3{4, 5, 6};
    o->userFlag = 7;
    o->userInt0 = 11;
    o->userInt2 = 12;
    o->userInt3 = 13;
    o->flipMode = 2;
    for (int i = 0; i < 24; i++) o->userFloats[i] = (float)i / 3;
    for (int i = 0; i < 16; i++) o->userWords[i] = 0xABC00000u + (uint32_t)i;
    return o;
}

// The work fields mark and select travel too, but reading recomputes the normals, which uses them.
void ExpectSameMesh(const CObject3D& a, const CObject3D& b)
{
    EXPECT_STREQ(a.name, b.name);
    // The counts must agree before the loops use a's counts to index b's arrays. A failed ASSERT
    // only returns from this helper; the calling test carries on.
    ASSERT_EQ(a.vertexCount, b.vertexCount);
    ASSERT_EQ(a.faceCount, b.faceCount);
    ASSERT_EQ(a.morphKeyCount, b.morphKeyCount);
    for (int v = 0; v < a.vertexCount; v++) {
        // Comparing bytes demands bit-exact floats, with no tolerance for a conversion on the way.
        EXPECT_EQ(memcmp(&a.vertices[v].position, &b.vertices[v].position, 12), 0);
        EXPECT_EQ(memcmp(a.vertices[v].uv0, b.vertices[v].uv0, 8), 0);
        EXPECT_EQ(memcmp(a.vertices[v].uv1, b.vertices[v].uv1, 8), 0);
    }
    for (int f = 0; f < a.faceCount; f++) {
        const Face3D &x = a.faces[f], &y = b.faces[f];
        EXPECT_EQ(memcmp(x.index, y.index, 12), 0);
        EXPECT_EQ(x.tag, y.tag);
        EXPECT_EQ(x.tag2, y.tag2);
        EXPECT_EQ(x.material, y.material);
        EXPECT_EQ(x.secondMaterial, y.secondMaterial);
        EXPECT_EQ(x.attribute, y.attribute);
        EXPECT_EQ(x.attribute2, y.attribute2);
        EXPECT_EQ(x.drawFlags, y.drawFlags);
        EXPECT_EQ(x.visited, y.visited);
    }
    for (int k = 0; k < a.morphKeyCount; k++)
        for (int v = 0; v < a.vertexCount; v++)
            EXPECT_EQ(memcmp(&a.morphKeys[k][v].position, &b.morphKeys[k][v].position, 12), 0);
    EXPECT_EQ(a.GetKeyNamesLength(), b.GetKeyNamesLength());
    EXPECT_EQ(memcmp(a.userWords, b.userWords, sizeof(a.userWords)), 0);
    EXPECT_EQ(memcmp(a.userFloats, b.userFloats, sizeof(a.userFloats)), 0);
    EXPECT_EQ(a.userInt0, b.userInt0);
    EXPECT_EQ(a.userInt2, b.userInt2);
    EXPECT_EQ(a.userInt3, b.userInt3);
    EXPECT_EQ(a.flipMode, b.flipMode);
    // Only zero against nonzero is compared, so the 7 set by Detailed need not come back as 7.
    EXPECT_EQ(a.userFlag != 0, b.userFlag != 0);
    EXPECT_EQ(memcmp(&a.position, &b.position, 12), 0);
    EXPECT_TRUE(FacesLinked(b));
}

TEST(MeshRecord, WriteThenReadGivesTheSameMesh)
{
    CObject3D* source = Detailed();
    CBlockStream s;
    s.Reset();
    source->WriteMesh(s);
    CMemoryReader r;
    ReaderOver(s, r);
    CObject3D copy;
    ASSERT_EQ(copy.ReadMesh(r), 1);
    // Reader and writer must agree on the length: a field left unread would leave pos short of
    // size.
    EXPECT_EQ(r.pos, r.size);
    ExpectSameMesh(*source, copy);
    EXPECT_NE(copy.vertexExtraA, nullptr);
    EXPECT_EQ(copy.vertexExtraB, nullptr);
    EXPECT_EQ(copy.vertexExtraA[100], 0);
    // Normals are recomputed, those of the keys included.
    EXPECT_VEC3_NEAR(copy.vertices[0].normal, 0, -1, 0, 1e-6);
    // Doubling y in key 1 keeps the bottom face level, so its normal is the same as in the base
    // shape.
    EXPECT_VEC3_NEAR(copy.morphKeys[1][0].normal, 0, -1, 0, 1e-6);
    r.Free();
    copy.Free();
    source->Free();
    delete source;
}

TEST(MeshRecord, PackAndUnpackWithSubObjects)
{
    CObject3D* o = Detailed();
    o->subObjectB = new CObject3D();
    o->subObjectB->MakeSphere(1, 6);
    // Pack empties the object, so a second mesh built the same way serves as the reference.
    CObject3D* reference = Detailed();
    const int packed = o->Pack();
    EXPECT_GT(packed, 8);
    EXPECT_EQ(o->vertexCount, 0);
    EXPECT_EQ(o->vertices, nullptr);
    EXPECT_EQ(o->subObjectB, nullptr);
    // An object that is already packed refuses to pack again, and Unpack below likewise refuses
    // once the blob is gone.
    EXPECT_EQ(o->Pack(), -1);
    EXPECT_GT(o->Unpack(), 0);
    EXPECT_EQ(o->packedBlob, nullptr);
    ExpectSameMesh(*reference, *o);
    ASSERT_NE(o->subObjectB, nullptr);
    EXPECT_EQ(o->subObjectA, nullptr);
    // 2 * 6 * 5 = 60 faces, which shows that the sub-object was restored with its geometry and not
    // just as an empty object.
    EXPECT_EQ(o->subObjectB->faceCount, 2 * 6 * 5);
    EXPECT_EQ(o->Unpack(), -1);
    o->Free();
    delete o;
    reference->Free();
    delete reference;
}

// Vertex indices travel in 16 bits: a mesh that needs more is refused and stays as it was.
TEST(MeshRecord, PackRefusesIndicesBeyondSixteenBits)
{
    CObject3D o;
    o.MakeGrid(1, 1, 260); // 68,121 vertices
    // The highest index here is 68,120, above the 65,535 that 16 bits can hold.
    EXPECT_EQ(o.Pack(), -1);
    EXPECT_EQ(o.packedBlob, nullptr);
    EXPECT_EQ(o.vertexCount, 261 * 261);
    o.Free();
}

// Damaged records fail cleanly and leave the object alone.
TEST(MeshRecord, DamagedRecordsAreRefused)
{
    CObject3D source;
    source.MakeCube(1, 1, 1);
    CBlockStream s;
    s.Reset();
    source.WriteMesh(s);
    const int full = s.GetSize();
    const unsigned char* flat = s.Flatten();
    // Each case below patches its own copy of these bytes, so damage never adds up from one case
    // to the next.
    std::vector<unsigned char> bytes(flat, flat + full);

    struct Damage {
        const char* what;
        int offset; // where an int is overwritten, or -1
        int value;
        int length; // bytes kept
        int offset2 = -1; // a second int overwritten, or -1
        int value2 = 0;
    };
    // The offsets follow the record: version at 0, vertex count at 4, face count at 8, key count
    // at 12, names length at 356, vertices from 360. The 24 vertices of 32 bytes end at 1128,
    // where the first face begins; 0x00FF00FF puts 255 into two 16-bit indices, far beyond vertex
    // 23.
    const Damage cases[] = {
        {"wrong version", 0, 1000, full},   {"negative vertex count", 4, -5, full},
        {"huge face count", 8, 1 << 30, full}, {"too many keys", 12, 300, full},
        {"truncated", -1, 0, full - 10},     {"names beyond the data", 356, 1 << 20, full},
        {"index beyond the vertices", 360 + 24 * 32, 0x00FF00FF, full},
        // Counts near 2^31 whose byte total would overflow 64 bits if multiplied unchecked.
        {"huge vertex and key counts", 4, 0x7FFFFFFF, full, 12, 0x7FFFFFFF},
    };
    for (const Damage& d : cases) {
        std::vector<unsigned char> b = bytes;
        if (d.offset >= 0) memcpy(b.data() + d.offset, &d.value, 4);
        if (d.offset2 >= 0) memcpy(b.data() + d.offset2, &d.value2, 4);
        CMemoryReader r;
        // The block is exactly as long as the bytes kept, so the reader has no slack behind a
        // truncated record.
        r.data = (unsigned char*)malloc((size_t)d.length);
        memcpy(r.data, b.data(), (size_t)d.length);
        r.size = d.length;
        CObject3D target;
        EXPECT_EQ(target.ReadMesh(r), 0) << d.what;
        EXPECT_EQ(target.vertexCount, 0) << d.what;
        EXPECT_EQ(target.vertices, nullptr) << d.what;
        r.Free();
        target.Free();
    }
    source.Free();
}

TEST(MeshRecord, DamagedBlobStaysPacked)
{
    CObject3D o;
    o.MakeSphere(1, 8);
    ASSERT_GT(o.Pack(), 0);
    // Cut the raw size in half: the stream no longer decodes to it.
    const uint32_t raw = o.packedBlob[4] | o.packedBlob[5] << 8 | o.packedBlob[6] << 16 | (uint32_t)o.packedBlob[7] << 24;
    const uint32_t half = raw / 2;
    memcpy(o.packedBlob + 4, &half, 4);
    EXPECT_EQ(o.Unpack(), -1);
    // A failed Unpack keeps the blob and leaves the mesh empty, so the packed data is not lost.
    EXPECT_NE(o.packedBlob, nullptr);
    EXPECT_EQ(o.vertexCount, 0);
    o.Free();
}

} // namespace
