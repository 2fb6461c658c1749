/*
 * Checks the mesh record's memory contract: where its fields lie, which bytes the constructor
 * writes, and who owns the arrays hanging off it. Objects are filled by Allocate or a generator,
 * copied with Clone or CloneByValue, and emptied with Free before they are deleted or leave scope.
 * Faces hold pointers into the object's own vertex array as well as indices, so the copy tests
 * release the source first and then check the links. KeyedBox supplies a source whose fields hold
 * recognisable values.
 */
#include "mesh/object3d.h"

#include "mesh/edge_list.h"
#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Field positions as the packed layout fixes them (a pointer counts its native width).
TEST(Object3DRecord, KeepsItsByteLayout)
{
    // Extra bytes a pointer takes beyond four: 0 on a 32-bit build, 4 on a 64-bit one. Each
    // expected offset is its 32-bit value plus grow times the number of pointers ahead of the
    // field, so the face normal sits at 24 or at 24 + 3 * 4 = 36.
    const size_t grow = sizeof(void*) - 4;
    EXPECT_EQ(offsetof(Vertex3D, normal), 36u);
    EXPECT_EQ(offsetof(Vertex3D, uv0), 60u);
    EXPECT_EQ(offsetof(Vertex3D, blendIndices), 108u);
    EXPECT_EQ(offsetof(Vertex3D, mark), 112u);
    EXPECT_EQ(offsetof(Vertex3D, select), 116u);
    EXPECT_EQ(offsetof(Vertex3D, useMark), 120u);
    EXPECT_EQ(offsetof(Vertex3D, work), 122u);
    EXPECT_EQ(offsetof(Face3D, normal), 24 + 3 * grow);
    EXPECT_EQ(offsetof(Face3D, neighbour), 90 + 3 * grow);
    EXPECT_EQ(offsetof(Face3D, material), 108 + 3 * grow);
    EXPECT_EQ(offsetof(Face3D, lightmapCell), offsetof(Face3D, attribute));
    EXPECT_EQ(offsetof(Face3D, tag2), 124 + 3 * grow);
    EXPECT_EQ(offsetof(CObject3D, position), 140u);
    EXPECT_EQ(offsetof(CObject3D, vertices), 164u);
    EXPECT_EQ(offsetof(CObject3D, reservedTransform0), 176 + 3 * grow);
    EXPECT_EQ(offsetof(CObject3D, cachedRadius), 332 + 3 * grow);
    EXPECT_EQ(offsetof(CObject3D, edgeList), 377 + 3 * grow);
    EXPECT_EQ(offsetof(CObject3D, userWords), 409 + 7 * grow);
    EXPECT_EQ(offsetof(CObject3D, morphKeys), 561 + 7 * grow);
    // 256 more pointer widths lie between morphKeys and hitFace, so the multiplier jumps from 7 to
    // 263. A pointer member added or moved ahead of a field changes both its base number and its
    // multiplier.
    EXPECT_EQ(offsetof(CObject3D, hitFace), 1753 + 263 * grow);
    EXPECT_EQ(offsetof(CObject3D, modified), 1801 + 263 * grow);
    EXPECT_EQ(offsetof(CObject3D, extendedFormat), 1832 + 267 * grow);
    EXPECT_EQ(offsetof(CObject3D, boxCentre), 1858 + 267 * grow);
}

TEST(Object3DRecord, ConstructorWritesTheStartValues)
{
    // Placement on a filled buffer shows which bytes the constructor writes.
    alignas(16) unsigned char storage[sizeof(CObject3D)];
    memset(storage, 0xAB, sizeof(storage));
    CObject3D* o = new (storage) CObject3D();
    EXPECT_EQ(o->vertexCount, 0);
    EXPECT_EQ(o->faceCount, 0);
    EXPECT_EQ(o->vertices, nullptr);
    EXPECT_EQ(o->faces, nullptr);
    EXPECT_EQ(o->userInt1, 2);
    EXPECT_EQ(o->extendedFormat, 1);
    EXPECT_EQ(o->modified, 1);
    EXPECT_EQ(o->reserved1808, -1);
    EXPECT_EQ(o->reserved1874, -1);
    EXPECT_EQ(o->reserved1878, -1);
    EXPECT_EQ(o->reserved1816, -666.0f);
    EXPECT_EQ(o->cachedRadius, -1.0f);
    EXPECT_EQ(o->reserved385, 1);
    EXPECT_EQ(o->morphKeyCount, 0);
    EXPECT_EQ(o->textureSlot, 0);
    EXPECT_EQ(o->reservedTransform0.m[0][0], 1.0f);
    EXPECT_EQ(o->reservedTransform1.m[3][2], 0.0f);
    EXPECT_EQ((unsigned char)o->name[0], 0xAB); // the name is left as allocated
    // The constructor leaves flipMode alone too, so code that reads it on a new object must set it
    // first.
    EXPECT_EQ(o->flipMode, (int32_t)0xABABABAB);
    // The object lives in the local buffer, so its destructor is called by hand; delete would hand
    // stack memory to the heap.
    o->~CObject3D();
}

TEST(Object3DRecord, AllocateZeroesUseMarkAndFreeReleasesEverything)
{
    CObject3D o;
    // A zero-sized request still yields a vertex array, so a non-null pointer does not prove that
    // there are vertices; vertexCount does.
    o.Allocate(0, 0);
    EXPECT_EQ(o.vertexCount, 0);
    EXPECT_NE(o.vertices, nullptr);
    o.Free();
    EXPECT_EQ(o.vertices, nullptr);
    o.Free(); // a second release finds nothing

    o.AllocateWithMaterial(5, 3, 7);
    for (int v = 0; v < 5; v++) EXPECT_EQ(o.vertices[v].useMark, 0);
    for (int f = 0; f < 3; f++) EXPECT_EQ(o.faces[f].material, 7);
    // From here the object owns what is hung on it. The allocators differ: the sub-object and edge
    // list come from new, the extra data and morph key from new[], the names from calloc. Free has
    // to match each one.
    o.subObjectA = new CObject3D();
    o.subObjectA->MakeBox(1, 1, 1);
    o.edgeList = new CEdgeList(9);
    o.vertexExtraA = new uint8_t[5 * 12];
    o.keyNames = (char*)calloc(4, 1);
    o.morphKeyCount = 1;
    o.morphKeys[0] = new MorphKeyVertex[5];
    o.Free();
    EXPECT_EQ(o.subObjectA, nullptr);
    EXPECT_EQ(o.edgeList, nullptr);
    EXPECT_EQ(o.vertexExtraA, nullptr);
    EXPECT_EQ(o.keyNames, nullptr);
    EXPECT_EQ(o.morphKeyCount, 0);
    EXPECT_EQ(o.faceCount, 0);

    o.Allocate(-3, -1); // negative counts allocate nothing
    EXPECT_EQ(o.vertexCount, 0);
    EXPECT_EQ(o.faceCount, 0);
    o.Free();
}

TEST(Object3DRecord, FreeOfAPackedRecordReleasesTheBlobOnly)
{
    CObject3D o;
    // The counts are set while both arrays stay null, as the geometry is in the blob. Here Free
    // keeps the counts, whereas for an ordinary object it resets them to 0.
    o.vertexCount = 12;
    o.faceCount = 4;
    o.packedBlob = (uint8_t*)malloc(16);
    o.Free();
    EXPECT_EQ(o.packedBlob, nullptr);
    EXPECT_EQ(o.vertexCount, 12);
    EXPECT_EQ(o.faceCount, 4);
}

// An object with three morph keys named a, bb and c and distinctive settings.
std::unique_ptr<CObject3D, void (*)(CObject3D*)> KeyedBox()
{
    CObject3D* o = new CObject3D();
    o->MakeBox(1, 2, 3);
    o->morphKeyCount = 3;
    // Key k moves x by k and stores k in the normal's z, so a copied key can be told from its
    // neighbours: vertex 5 of key 2 must come back with z = 2.
    for (int k = 0; k < 3; k++) {
        o->morphKeys[k] = new MorphKeyVertex[8];
        for (int v = 0; v < 8; v++) {
            Vector3 p = o->vertices[v].position;
            p.x += (float)k;
            o->morphKeys[k][v].position = p;
            o->morphKeys[k][v].normal = Vector3{0, 0, (float)k};
        }
    }
    // The names lie back to back, each closed by a null. The array takes 7 bytes: a, null, b, b,
    // null, c and the null the compiler adds.
    static const char names[] = "a\0bb\0c";
    o->keyNames = (char*)malloc(sizeof(names));
    memcpy(o->keyNames, names, sizeof(names));
    o->flipMode = 2;
    o->textureSlot = 42;
    o->position = Vector3{1, 2, 3};
    for (int i = 0; i < 16; i++) o->userWords[i] = 100u + (uint32_t)i;
    for (int i = 0; i < 24; i++) o->userFloats[i] = 0.5f * (float)i;
    o->userInt0 = 5;
    o->userInt3 = 9;
    o->userFlag = 1;
    return {o, [](CObject3D* p) {
                p->Free();
                delete p;
            }};
}

TEST(Object3DRecord, CloneCopiesGeometryKeysNamesAndSettings)
{
    auto source = KeyedBox();
    // The length counts the nulls between names but not the last one, hence 6 for 7 stored bytes.
    // A copy needs length + 1 bytes, which is why seven are compared below.
    EXPECT_EQ(source->GetKeyNamesLength(), 6);
    // This pointer uses plain delete, unlike KeyedBox's deleter, so the copy's arrays are released
    // by the Free call at the end of the test.
    std::unique_ptr<CObject3D> copy(source->Clone());
    EXPECT_STREQ(copy->name, "OBJ");
    EXPECT_EQ(copy->vertexCount, 8);
    EXPECT_EQ(copy->faceCount, 12);
    EXPECT_EQ(memcmp(copy->vertices, source->vertices, 8 * sizeof(Vertex3D)), 0);
    EXPECT_EQ(copy->GetKeyNamesLength(), 6);
    EXPECT_EQ(memcmp(copy->keyNames, "a\0bb\0c\0", 7), 0);
    EXPECT_EQ(copy->morphKeyCount, 3);
    EXPECT_NE(copy->morphKeys[2], source->morphKeys[2]);
    EXPECT_EQ(copy->morphKeys[2][5].normal.z, 2.0f);
    EXPECT_EQ(copy->flipMode, 2);
    EXPECT_EQ(copy->userWords[15], 115u);
    EXPECT_EQ(copy->userFloats[23], 11.5f);
    EXPECT_EQ(copy->userInt3, 9);
    EXPECT_EQ(copy->userFlag, 1);
    EXPECT_EQ(copy->position.z, 3.0f);
    // The source holds 42 here: the texture slot is not carried over, and the clone starts again
    // at 0.
    EXPECT_EQ(copy->textureSlot, 0);
    EXPECT_EQ(copy->subObjectA, nullptr);
    // The links point into the copy's own array, not the source's.
    EXPECT_TRUE(FacesLinked(*copy));
    copy->Free();
}

TEST(Object3DRecord, KeyNamesLengthWithoutKeysIsTheFirstName)
{
    CObject3D o;
    EXPECT_EQ(o.GetKeyNamesLength(), 0);
    // With morphKeyCount at 0 the walk covers one string and stops at its null, giving 3 for abc
    // although more bytes follow.
    o.keyNames = (char*)malloc(8);
    memcpy(o.keyNames, "abc\0de", 7);
    EXPECT_EQ(o.GetKeyNamesLength(), 3);
    o.Free();
}

// Face pointers follow every new vertex array: after growth (arrays replaced by larger ones and
// relinked), after a clone, after a clone of a clone and after a copy by value.
TEST(Object3DRecord, FacePointersStayValidAcrossReallocation)
{
    CObject3D o;
    o.MakeSphere(1, 6);
    ASSERT_TRUE(FacesLinked(o));
    // A sphere of n segments has n * (n - 1) + 2 vertices, so the array goes from 32 to 134, 1562
    // and 8012.
    for (const int segments : {12, 40, 90}) {
        o.Free();
        o.MakeSphere(1, segments);
        EXPECT_TRUE(FacesLinked(o)) << segments;
    }
    CObject3D* first = o.Clone();
    o.Free(); // the clone's links must not lean on the source
    CObject3D* second = first->Clone();
    first->Free();
    // With the first clone gone before the check, a link of the second that still pointed into it
    // would no longer match.
    delete first;
    EXPECT_TRUE(FacesLinked(*second));
    CObject3D byValue = second->CloneByValue();
    second->Free();
    delete second;
    EXPECT_TRUE(FacesLinked(byValue));
    Vector3 c;
    byValue.ComputeNormals(-1); // walks every link
    byValue.GetCentroid(c);
    EXPECT_NEAR(c.Length(), 0.0f, 1e-3);
    byValue.Free();
}

TEST(Object3DRecord, SettersAndMaterials)
{
    CObject3D o;
    o.Allocate(1, 1);
    o.vertices[0].SetColor(0.1f, 0.2f, 0.3f, 0.4f);
    o.vertices[0].SetTransformedPosition(4, 5, 6);
    o.faces[0].SetIndices(0, 0, 0);
    o.faces[0].SetColor(1, 0, 0, 1);
    EXPECT_EQ(o.vertices[0].color[3], 0.4f);
    EXPECT_EQ(o.vertices[0].transformedPosition.y, 5.0f);
    EXPECT_EQ(o.faces[0].color[0], 1.0f);
    o.SetMaterial(3);
    EXPECT_EQ(o.faces[0].material, 3);
    o.SetAllMaterials(4);
    o.SetAllSecondMaterials(5);
    EXPECT_EQ(o.faces[0].material, 4);
    EXPECT_EQ(o.faces[0].secondMaterial, 5);
    o.Free();
}

} // namespace
