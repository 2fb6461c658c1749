/*
 * Feeds hand-made bytes to the model reader and checks the objects, materials, textures, keys and
 * morph frames that come out. Three kinds of file are covered: the "3Dv1.0" float mesh, the "B!"
 * fixed-point mesh and the chunked file with its deflated stream. Most tests write the bytes to a
 * file in the working directory and load that, while some pass a chunk stream straight to the
 * reader without the container. A result of 1 means read and 0 means refused. A model keeps its
 * objects from one load to the next until it is freed, and some tests depend on that.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>

#include "mesh/object3d.h"
#include "model_fixtures.h"
#include "models/model3d.h"

namespace {

// Five floats per vertex (x, y, z, u, v) and three indices per face. The counts are written as
// given and not taken from the vectors, so a caller can promise more data than follows.
std::vector<uint8_t> FloatMesh(uint32_t v, uint32_t f, const std::vector<float>& vertices,
                               const std::vector<uint32_t>& faces)
{
    Bytes b;
    b.b = {'3', 'D', 'v', '1', '.', '0'};
    b.U32(1).U32(v).U32(f);
    for (const float x : vertices) b.F(x);
    for (const uint32_t i : faces) b.U32(i);
    return b.b;
}

// A "B!" vertex record: x, y, z words, three unused, the texture word, one unused.
void FixedVertex(Bytes& b, int16_t x, int16_t y, int16_t z, uint16_t uv)
{
    // The casts keep the bits of negative values: -256 is stored as 0xFF00. A record is eight
    // words, 16 bytes, and a morph frame is one such record for every vertex.
    b.U16((uint16_t)x).U16((uint16_t)y).U16((uint16_t)z).U16(0).U16(0).U16(0).U16(uv).U16(0);
}

// A mesh chunk body of three vertices and one face.
Bytes& TriangleMesh(Bytes& b, uint32_t material = 0)
{
    // The vertices hold x, y, z, u, v. The face is five words: three indices, its smoothing group
    // (5) and its material.
    b.U32(3).U32(1);
    b.F(0).F(0).F(0).F(0).F(0);
    b.F(1).F(0).F(0).F(1).F(0);
    b.F(0).F(1).F(0).F(0).F(1);
    return b.U32(0).U32(1).U32(2).U32(5).U32(material);
}

// The model is not emptied first, so loading twice into one model shows what the second file adds
// or replaces. The file of the earlier call is overwritten.
int LoadBytes(CModel3D& model, const std::vector<uint8_t>& bytes, const char* path = "model.3d")
{
    WriteFile(path, bytes);
    return model.Load(path);
}

} // namespace

TEST(ModelReader, FloatMeshFillsObjectZeroAndASecondFileReusesIt)
{
    CModel3D model;
    const std::vector<float> v = {0, 0, 0, 0.25f, 0.5f, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    ASSERT_EQ(LoadBytes(model, FloatMesh(3, 1, v, {0, 1, 2})), 1);
    ASSERT_EQ(model.objects.count, 1);
    const CModelObject* o = model.objects.first;
    EXPECT_STREQ(o->name, "OBJECT");
    EXPECT_EQ(o->key, 0);
    EXPECT_EQ(o->flags, 1);
    ASSERT_NE(o->mesh, nullptr);
    EXPECT_STREQ(o->mesh->name, "OBJECT");
    EXPECT_EQ(o->mesh->vertexCount, 3);
    EXPECT_FLOAT_EQ(o->mesh->vertices[0].uv0[0], 0.25f);
    EXPECT_FLOAT_EQ(o->mesh->vertices[1].position.x, 1.0f);
    EXPECT_FLOAT_EQ(o->mesh->vertices[2].color[3], 1.0f);
    // Only the size of z is checked, so either winding of the face passes.
    EXPECT_FLOAT_EQ(std::fabs(o->mesh->faces[0].normal.z), 1.0f);
    EXPECT_EQ(o->mesh->faces[0].vertex[2], &o->mesh->vertices[2]);

    // Zero vertices and zero faces make a valid file. Object 0 is found again and its mesh
    // replaced, so the count of objects stays 1.
    ASSERT_EQ(LoadBytes(model, FloatMesh(0, 0, {}, {})), 1);
    EXPECT_EQ(model.objects.count, 1);
    EXPECT_EQ(model.objects.first->mesh->vertexCount, 0);
    model.Free();
}

TEST(ModelReader, FixedPointMeshDecodesPositionsTexturePairsAndMorphFrames)
{
    Bytes b;
    b.b = {'B', '!', 0, 0};
    b.U16(3).U16(1);
    // Positions have 8 fraction bits and y is turned around: 256, 512, -256 read as 1, -2, -1. The
    // texture word holds two bytes, the low one first: 0xFF gives 255 / 255 = 1 and 0x80 gives 128
    // / 255.
    FixedVertex(b, 256, 512, -256, 0x80FF);
    FixedVertex(b, 0, 0, 0, 0);
    FixedVertex(b, 0, -256, 0, 0);
    // The three indices follow one leading word, and eight more bytes complete the face. Nothing
    // comes after it, so there are no morph frames.
    b.U16(0).U16(0).U16(1).U16(2).U32(0).U32(0);
    CModel3D model;
    ASSERT_EQ(LoadBytes(model, b.b), 1);
    const CObject3D* mesh = model.objects.first->mesh;
    EXPECT_STREQ(model.objects.first->name, "OBJECT");
    EXPECT_EQ(mesh->morphKeyCount, 0);
    const Vector3 p = mesh->vertices[0].position;
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, -2.0f);
    EXPECT_FLOAT_EQ(p.z, -1.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[0].uv0[0], 1.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[0].uv0[1], 128.0f / 255.0f);
    model.Free();

    // One whole frame after the faces, and a few stray bytes that make no frame.
    FixedVertex(b, 512, 0, 0, 0);
    FixedVertex(b, 0, 0, 0, 0);
    FixedVertex(b, 0, 0, 0, 0);
    // With these, 50 bytes follow the faces. A frame of three vertices takes 48, so one frame is
    // read and the last two bytes are dropped. A mesh with frames is named "MORPH" instead of
    // "OBJECT".
    b.U8(7).U8(7);
    ASSERT_EQ(LoadBytes(model, b.b), 1);
    mesh = model.objects.first->mesh;
    EXPECT_STREQ(model.objects.first->name, "MORPH");
    EXPECT_STREQ(mesh->name, "MORPH");
    ASSERT_EQ(mesh->morphKeyCount, 1);
    EXPECT_FLOAT_EQ(mesh->morphKeys[0][0].position.x, 2.0f);
    model.Free();
}

TEST(ModelReader, ChunkedFileGivesObjectsMaterialsTexturesKeysAndMorphFrames)
{
    Bytes s;
    // The first two words turn up in infoA and infoB of the object read later, the third only in
    // the model's own info.
    s.Tag("INFO").U32(7).U32(8).U32(9);
    // Four words, the first of them the key, and nine floats. The last float, 0.1 * 8, becomes
    // colour3[2].
    s.Tag("MAT_").U32(11).U32(0).U32((uint32_t)-1).U32(0);
    for (int i = 0; i < 9; ++i) s.F(0.1f * (float)i);
    // This chunk carries no sizes, and the texture then reads as size 8. The next chunk gives 16
    // and 32 itself, and a matrix too.
    s.Tag("TEX_").U32(40).Str("maps\\wood.png");
    s.Tag("TE2_").U32(41).Str("stone.png").U32(16).U32(32).F(0.5f).F(0.5f).F(2).F(2);
    // Every fifth of the 16 floats lies on the diagonal of the 4x4 matrix.
    for (int i = 0; i < 16; ++i) s.F(i % 5 == 0 ? 2.0f : 0.0f);
    s.Tag("XXXX"); // no handler: costs its four bytes
    s.Tag("MESH").U32(MODEL_OBJECT_ROTATION_KEYS).U32(5).Header("body", -1, 0, 0, 0, 2);
    TriangleMesh(s, 0);
    s.Tag("MESH").U32(MODEL_OBJECT_NO_MESH).U32(6).Header("bone", 5);
    s.Tag("ANIM").U32(5).U32(2).U32(0).U32(MODEL_OBJECT_ROTATION_KEYS);
    // A key with these flags is a frame number and a rotation as x, y, z, w, with no position. The
    // length of 2 is there to be normalised away.
    s.U32(0).F(0).F(0).F(0).F(2);
    s.U32(4).F(0).F(0).F(1).F(0);
    // One frame for object 5, with four bytes of names and three vertices. The names come next,
    // then the lowest and highest corner of the box, then one packed word per vertex.
    s.Tag("ANI2").U32(5).U32(1).U32(0).U32(MODEL_OBJECT_MORPH).U32(4).U32(3);
    s.b.insert(s.b.end(), {'o', 'p', 'e', 'n'});
    s.F(-1).F(-2).F(-3).F(1).F(2).F(3);
    // Each word holds three 10-bit fields with x on top. All bits set give the highest corner (1,
    // 2, 3), 0 gives the lowest (-1, -2, -3), and only the top field set gives (1, -2, -3).
    s.U32(0x3FFFFFFF).U32(0).U32(1023u << 20);
    s.Tag("ENDF").Tag("????");

    CModel3D model;
    ASSERT_EQ(LoadBytes(model, ChunkFile(s.b)), 1);
    EXPECT_EQ(model.info[2], 9);
    ASSERT_EQ(model.materials.count, 1);
    EXPECT_EQ(model.materials.first->value.key, 11);
    EXPECT_FLOAT_EQ(model.materials.first->value.colour3[2], 0.8f);
    ASSERT_EQ(model.textures.count, 2);
    EXPECT_STREQ(model.textures.first->value.path, "maps\\wood.png");
    EXPECT_EQ(model.textures.first->value.sizes[0], 8);
    const ModelTexture& t2 = model.textures.last->value;
    EXPECT_EQ(t2.sizes[1], 32);
    EXPECT_FLOAT_EQ(t2.uvMatrix.m[1][1], 2.0f);
    EXPECT_FLOAT_EQ(t2.uvMatrix.m[0][1], 0.0f);

    ASSERT_EQ(model.objects.count, 2);
    CModelObject* body = model.FindObject("body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->key, 5);
    EXPECT_EQ(body->infoA, 7);
    EXPECT_EQ(body->infoB, 8);
    // (x, y, z, w) = (0, 0, 0, 2) reads as the unit rotation {1, 0, 0, 0}.
    EXPECT_FLOAT_EQ(body->transform1.rotation.w, 1.0f);
    ASSERT_NE(body->mesh, nullptr);
    EXPECT_EQ(body->mesh->faces[0].tag, 0);
    EXPECT_EQ(body->mesh->faces[0].material, 0);
    // The stored rotation key is normalised; the key without position gets one at rest.
    ASSERT_EQ(body->keys.count, 2);
    EXPECT_FLOAT_EQ(body->keys.first->rotation->w, 1.0f);
    EXPECT_FLOAT_EQ(body->keys.last->rotation->z, 1.0f);
    ASSERT_NE(body->keys.last->position, nullptr);
    EXPECT_FLOAT_EQ(body->keys.last->position->x, 0.0f);
    // Packed morph positions: all fields 1023 give the max corner, 0 the min corner.
    ASSERT_EQ(body->mesh->morphKeyCount, 1);
    EXPECT_STREQ(body->mesh->keyNames, "open");
    EXPECT_EQ(body->morphNamesLength, 4);
    EXPECT_EQ(body->morphFrameCount, 1);
    const MorphKeyVertex* frame = body->mesh->morphKeys[0];
    EXPECT_FLOAT_EQ(frame[0].position.x, 1.0f);
    EXPECT_FLOAT_EQ(frame[0].position.z, 3.0f);
    EXPECT_FLOAT_EQ(frame[1].position.y, -2.0f);
    EXPECT_FLOAT_EQ(frame[2].position.x, 1.0f);
    EXPECT_FLOAT_EQ(frame[2].position.y, -2.0f);

    const CModelObject* bone = model.FindObject("bone");
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->mesh, nullptr);
    EXPECT_EQ(bone->id, 5);

    // A second file appends its objects to the same model.
    Bytes more;
    // Its rotation of length 0 has no direction to normalise: it reads as the unit rotation. Its
    // morph frames hold one position more than the mesh has vertices: they are kept.
    more.Tag("MESH").U32(0).U32(9).Header("wing", -1, 0, 0, 0, 0);
    TriangleMesh(more);
    // This kind of chunk has no box and no packing: it stores plain floats, three per position.
    // The 12 floats count up from 0, so z of position 2 is float 2 * 3 + 2 = 8.
    more.Tag("ANI3").U32(9).U32(1).U32(0).U32(MODEL_OBJECT_MORPH).U32(0).U32(4);
    for (int i = 0; i < 12; ++i) more.F((float)i);
    ASSERT_EQ(LoadBytes(model, ChunkFile(more.b)), 1);
    EXPECT_EQ(model.objects.count, 3);
    const CModelObject* wing = model.FindObject("wing");
    ASSERT_NE(wing, nullptr);
    EXPECT_EQ(wing->transform1.rotation.w, 1.0f);
    EXPECT_EQ(wing->transform1.rotation.x, 0.0f);
    ASSERT_EQ(wing->mesh->morphKeyCount, 1);
    EXPECT_FLOAT_EQ(wing->mesh->morphKeys[0][2].position.z, 8.0f);
    model.Free();
    EXPECT_EQ(model.objects.count, 0);
}

TEST(ModelReader, SkinnedMeshKeepsItsBlendTable)
{
    Bytes s;
    s.Tag("MESH").U32(MODEL_OBJECT_SKINNED).U32(1).Header("skin", -1);
    TriangleMesh(s);
    s.U32(0);
    for (int v = 0; v < 3; ++v) {
        // A vertex record is the number of influences, then the offsets of all of them, then bone
        // key, second id and weight for each. The sixth float is therefore z of the second
        // influence's offset.
        s.U32(2).F(1).F(2).F(3).F(4).F(5).F(6);
        s.U32(1).U32(77).F(0.25f).U32(2).U32(78).F(0.75f);
    }
    s.U32(1).U32(0).U32(0);
    CModel3D model;
    ASSERT_EQ(model.ReadChunkStream(s.b.data(), s.b.size(), "stream"), 1);
    const auto* table = (const ModelBlendRecord*)model.objects.first->mesh->skinInfluences;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[2].count, 2);
    EXPECT_FLOAT_EQ(table[2].offsets[1][2], 6.0f);
    EXPECT_EQ(table[2].boneKeys[1], 2);
    EXPECT_EQ(table[2].secondIds[0], 77);
    EXPECT_FLOAT_EQ(table[2].weights[1], 0.75f);
    model.Free();
}

TEST(ModelReader, MorphFramesForAnObjectWithoutMeshAreSkipped)
{
    Bytes s;
    // No object 3 exists yet. The frames take 2 * 1 * 3 floats, 24 bytes, and the reader has to
    // step over exactly these to find the next tag.
    s.Tag("ANI3").U32(3).U32(2).U32(0).U32(MODEL_OBJECT_MORPH).U32(0).U32(1);
    s.F(1).F(2).F(3).F(4).F(5).F(6);
    s.Tag("MAT_");
    for (int i = 0; i < 13; ++i) s.U32(0);
    CModel3D model;
    ASSERT_EQ(model.ReadChunkStream(s.b.data(), s.b.size(), "stream"), 1);
    ASSERT_EQ(model.objects.count, 1); // the object is made, its frames have nowhere to go
    EXPECT_EQ(model.objects.first->mesh, nullptr);
    // The material is found only if the skipped frames were measured correctly.
    EXPECT_EQ(model.materials.count, 1);
    model.Free();
}

TEST(ModelReader, FixedMeshWithoutVerticesHasNoMorphFrames)
{
    // The last four bytes are the vertex and face counts, both 0. A frame then has a size of 0, by
    // which the rest of the file must not be divided.
    std::vector<uint8_t> bytes = {'B', '!', 0, 0, 0, 0, 0, 0};
    bytes.resize(bytes.size() + 16, 7); // trailing bytes that no frame of zero vertices can hold
    CModel3D model;
    ASSERT_EQ(LoadBytes(model, bytes), 1);
    const CObject3D* mesh = model.objects.first->mesh;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_EQ(mesh->morphKeyCount, 0);
    EXPECT_STREQ(mesh->name, "OBJECT");
    model.Free();
}

// A file that cannot be opened also gives 0, but silently, unlike a damaged one, which gets a line
// on stderr.
TEST(ModelReader, MissingFileLeavesTheModelAndSaysNothing)
{
    CModel3D model;
    testing::internal::CaptureStderr();
    EXPECT_EQ(model.Load("no/such/model.3d"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(model.objects.count, 0);
}

// Every damaged file fails with one line on stderr; the sanitizer build shows that nothing is
// read outside the data.
TEST(ModelReader, DamagedFilesFailWithOneLine)
{
    // Wraps the bytes in a sound container, so that the damage lies in the stream and not around
    // it.
    const auto stream = [](const std::function<void(Bytes&)>& fill) {
        Bytes s;
        fill(s);
        return ChunkFile(s.b);
    };
    // Stops after the object header; each case goes on with the counts and the data it wants to
    // spoil.
    const auto mesh = [](Bytes& s, uint32_t flags) -> Bytes& {
        return s.Tag("MESH").U32(flags).U32(1).Header("m", -1);
    };
    const std::vector<float> tri = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    std::vector<uint8_t> validChunked = stream([&](Bytes& s) { TriangleMesh(mesh(s, 0)); });
    std::vector<uint8_t> packedBeyond = validChunked;
    // The magic (9), the header tag (4) and its 24 bytes come first, so byte 37 is the low byte of
    // the packed size and byte 41 that of the inflated size.
    packedBeyond[37] += 100;
    std::vector<uint8_t> badDeflate = validChunked;
    badDeflate[41] += 1; // one byte more than the data inflates to
    std::vector<uint8_t> tooManyFrames = {'B', '!', 0, 0, 1, 0, 0, 0};
    // After the 8-byte header come 258 records of 16 bytes: the first is the only vertex, the
    // other 257 are a frame each.
    tooManyFrames.resize(8 + 16 * 258);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"float mesh shorter than its counts", FloatMesh(3, 1, tri, {0, 1})},
        {"float mesh face beyond its vertices", FloatMesh(3, 1, tri, {0, 1, 3})},
        {"fixed mesh shorter than its counts", {'B', '!', 0, 0, 2, 0, 0, 0, 1, 2, 3}},
        {"fixed mesh with 257 morph frames", tooManyFrames},
        {"not a model file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"packed block beyond the file", packedBeyond},
        {"damaged deflate data", badDeflate},
        {"mesh counts beyond the stream", stream([&](Bytes& s) { mesh(s, 0).U32(0x0FFFFFFF).U32(1); })},
        {"negative face count", stream([&](Bytes& s) { mesh(s, 0).U32(0).U32(0xFFFFFFFF); })},
        {"mesh face beyond its vertices", stream([&](Bytes& s) {
             // One vertex and the indices 0, 0, 1: index 1 is the first that is out of range.
             mesh(s, 0).U32(1).U32(1).F(0).F(0).F(0).F(0).F(0).U32(0).U32(0).U32(1).U32(0).U32(0);
         })},
        {"skinned mesh of 262,145 vertices", stream([&](Bytes& s) {
             // One vertex more than 2^18. The vertices (20 bytes each) and their influence counts
             // (4 bytes each) are all present, so the number itself has to be refused and not a
             // lack of data.
             mesh(s, MODEL_OBJECT_SKINNED).U32(262145).U32(0);
             s.b.resize(s.b.size() + 262145 * 20, 0);
             s.U32(0);
             s.b.resize(s.b.size() + 262145 * 4, 0); // no influences
             s.U32(0xFFFFFFFF);
         })},
        {"33 influences on a vertex", stream([&](Bytes& s) {
             // The record of the first vertex is complete, six words for each influence, so the
             // count of 33 is what must stop the reader.
             TriangleMesh(mesh(s, MODEL_OBJECT_SKINNED)).U32(0).U32(33);
             for (int i = 0; i < 33 * 6; ++i) s.U32(0);
         })},
        {"blend table cut short", stream([&](Bytes& s) { TriangleMesh(mesh(s, MODEL_OBJECT_SKINNED)).U32(0).U32(1); })},
        {"name without terminator", stream([&](Bytes& s) { s.Tag("TEX_").U32(1).b.insert(s.b.end(), 10, 'a'); })},
        {"name of 2,048 characters", stream([&](Bytes& s) {
             // Unlike the case before, this name has its terminator, so only its length can be
             // refused.
             s.Tag("TEX_").U32(1).b.insert(s.b.end(), 2048, 'a');
             s.U8(0);
         })},
        {"257 morph frames", stream([&](Bytes& s) {
             TriangleMesh(mesh(s, 0));
             // Three vertices of three floats make nine floats per frame, and all 257 frames are
             // there.
             s.Tag("ANI3").U32(1).U32(257).U32(0).U32(MODEL_OBJECT_MORPH).U32(0).U32(3);
             for (int i = 0; i < 257 * 9; ++i) s.F(0);
         })},
        {"morph frames shorter than the mesh", stream([&](Bytes& s) {
             TriangleMesh(mesh(s, 0));
             // Two positions per frame for a mesh of three vertices. More positions than vertices
             // are accepted, fewer are not.
             s.Tag("ANI3").U32(1).U32(1).U32(0).U32(MODEL_OBJECT_MORPH).U32(0).U32(2);
             for (int i = 0; i < 6; ++i) s.F(0);
         })},
        {"morph frames beyond the stream", stream([&](Bytes& s) {
             TriangleMesh(mesh(s, 0));
             // The 200 frames are below the number refused above, so it is the missing data that
             // must be noticed.
             s.Tag("ANI2").U32(1).U32(200).U32(0).U32(MODEL_OBJECT_MORPH).U32(0).U32(3);
         })},
        {"keys beyond the stream", stream([&](Bytes& s) { s.Tag("ANIM").U32(1).U32(1000).U32(0).U32(0).U32(3); })},
        {"material cut short", stream([&](Bytes& s) { s.Tag("MAT_").U32(1); })},
        {"chunk tag cut short", stream([&](Bytes& s) { s.U8('M').U8('E'); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CModel3D model;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadBytes(model, c.bytes), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(CountLines(err), 1) << err;
        // The one line has to name the file, so that a reader of the log knows which one failed.
        EXPECT_NE(err.find("model.3d"), std::string::npos) << err;
        model.Free();
    }
}

// A model file of 64 MiB is read (here a float mesh followed by padding); one byte more is refused.
TEST(ModelReader, FilesUpTo64MiBAreRead)
{
    const std::vector<float> tri = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (const size_t extra : {(size_t)0, (size_t)1}) {
        // Written anew in each round, since the file of the round before has already been
        // stretched to its full size.
        WriteFile("large.3d", FloatMesh(3, 1, tri, {0, 1, 2}));
        ASSERT_EQ(truncate("large.3d", ((off_t)64 << 20) + (off_t)extra), 0); // padded with zeros
        CModel3D model;
        testing::internal::CaptureStderr();
        EXPECT_EQ(model.Load("large.3d"), extra ? 0 : 1);
        EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), extra ? 1 : 0);
        // A file that is refused for its size adds no object to the model.
        EXPECT_EQ(model.objects.count, extra ? 0 : 1);
        model.Free();
    }
    remove("large.3d");
}

// A packed block that inflates to 64 MiB is read; one byte more is refused before inflating.
TEST(ModelReader, PackedBlocksUpTo64MiBAreRead)
{
    for (const size_t extra : {(size_t)0, (size_t)1}) {
        std::vector<uint8_t> stream(((size_t)64 << 20) + extra, 0);
        // The end tag comes first, so the zeros behind it are not taken for chunks. They also
        // deflate to a small file, which keeps the limit on the file's own size out of this test.
        memcpy(stream.data(), "ENDF", 4);
        CModel3D model;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadBytes(model, ChunkFile(stream), "large.3d"), extra ? 0 : 1);
        EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), extra ? 1 : 0);
        model.Free();
    }
    remove("large.3d");
}

// Two triangles folded along an edge, the edge's corners stored twice, both in smoothing group 1.
TEST(ModelReader, SmoothingJoinsNormalsAcrossSplitCornersOnlyWhenAsked)
{
    Bytes s;
    s.Tag("MESH").U32(0).U32(1).Header("fold", -1);
    s.U32(6).U32(2);
    // The first triangle faces along z and the second along y. Corners 0 and 3 are the same point,
    // as are 1 and 5.
    const float corners[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    for (const auto& c : corners) s.F(c[0]).F(c[1]).F(c[2]).F(0).F(0);
    // The fourth word of each face, 1, is its smoothing group.
    s.U32(0).U32(1).U32(2).U32(1).U32(0);
    s.U32(3).U32(4).U32(5).U32(1).U32(0);
    for (const uint8_t smoothing : {0, 1}) {
        SCOPED_TRACE((int)smoothing);
        CModel3D model;
        // Has to be set before the read, because the normals are worked out during it.
        model.smoothing = smoothing;
        ASSERT_EQ(model.ReadChunkStream(s.b.data(), s.b.size(), "fold"), 1);
        const CObject3D& mesh = *model.objects.first->mesh;
        // Two corners at the same point, one from each triangle. Unsmoothed, their normals are at
        // right angles and the dot product is 0; joined, both point the same way and it is 1.
        const Vector3 a = mesh.vertices[0].normal, b = mesh.vertices[3].normal;
        const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
        if (smoothing) EXPECT_NEAR(dot, 1.0f, 1e-5f);
        else EXPECT_NEAR(dot, 0.0f, 1e-5f);
        EXPECT_EQ(mesh.faces[1].tag, 0);
        model.Free();
    }
}
