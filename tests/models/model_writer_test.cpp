/*
 * Saves and exports models built in memory, then checks the results by loading them back, by
 * reading raw bytes or by comparing text. BuildModel gives the broad case: plain, morphing and
 * skinned meshes, an object with no mesh, materials and textures. The native format goes through
 * Save and Load, and ChunkStreamOf unpacks a saved file where a test needs the packed values
 * themselves. The 3DS, ASCII and DirectX exporters are checked on their output alone. Failure
 * cases look at return values, the number of lines on stderr and whether a file was left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/packed_block.h"
#include "mesh/object3d.h"
#include "model_fixtures.h"
#include "models/model3d.h"

namespace {

CObject3D* NewMesh()
{
    CObject3D* mesh = new CObject3D();
    mesh->skinInfluences = nullptr;
    return mesh;
}

CModelObject* AddObject(CModel3D& model, int key, const char* name, int id, CObject3D* mesh)
{
    CModelObject* o = model.objects.Append(key);
    o->name = strdup(name);
    o->id = id;
    o->mesh = mesh;
    // Both positions depend on the key, so objects swapped or mixed up in the file would not
    // compare equal.
    o->transform1.position = Vector3{(float)key, 2, 3};
    // A unit quaternion: 0.36 + 0.64 = 1.
    o->transform1.rotation = Quaternion{0.6f, 0.8f, 0, 0};
    o->transform2.position = Vector3{0, (float)key, 1};
    o->transform2.scale = Vector3{2, 2, 2};
    return o;
}

void AddKey(CModelObject* o, int frame, float angle)
{
    ModelKey* k = o->keys.Append(frame);
    // Unit length for any angle, since the squares of cosine and sine add up to 1.
    k->rotation = new Quaternion{std::cos(angle), 0, std::sin(angle), 0};
    k->position = new Vector3{(float)frame, 0, -1};
}

// Morph frames that move every vertex along x by a step per frame; z stays flat.
void AddMorphFrames(CObject3D* mesh, int frames)
{
    for (int k = 0; k < frames; ++k) {
        // The trailing parentheses zero the whole array, so the parts of a morph vertex not set
        // below have defined values.
        mesh->morphKeys[k] = new MorphKeyVertex[mesh->vertexCount]();
        for (int i = 0; i < mesh->vertexCount; ++i)
            mesh->morphKeys[k][i].position = Vector3{(float)(i + k), 0.5f * (float)i, 0.0f};
    }
    mesh->morphKeyCount = frames;
    // Two names in one block, each ended by a null. sizeof counts both terminators, 5 + 5 = 10
    // bytes, where strlen would stop after "rest".
    const char names[] = "rest\0wave";
    mesh->keyNames = (char*)malloc(sizeof names);
    memcpy(mesh->keyNames, names, sizeof names);
}

// A model of primitives with several named objects, materials, textures, keyframes and morph
// frames, a skinned object and an object without a mesh.
void BuildModel(CModel3D& model)
{
    model.info[0] = 3;
    model.info[1] = 4;
    CObject3D* box = NewMesh();
    box->MakeBox(1, 2, 3);
    // Alternates materials 0 and 1, so a face written in the wrong order is noticed.
    for (int f = 0; f < box->faceCount; ++f) box->faces[f].material = (int16_t)(f % 2);
    CModelObject* base = AddObject(model, 1, "base", -1, box);
    AddKey(base, 0, 0.0f);
    AddKey(base, 10, 0.5f);

    CObject3D* cylinder = NewMesh();
    cylinder->MakeCylinder(2, 0.5f, 8);
    cylinder->SetAllMaterials(1);
    AddMorphFrames(cylinder, 2);
    AddObject(model, 2, "wheel", 1, cylinder)->flags = MODEL_OBJECT_MORPH;

    CObject3D* sphere = NewMesh();
    sphere->MakeSphere(1, 6);
    CModelObject* skin = AddObject(model, 3, "dome skin", 1, sphere);
    skin->flags = MODEL_OBJECT_SKINNED;
    // Zeroed because the round trip compares whole records: weight, bone and offset slots beyond
    // the two in use must have known values.
    auto* table = (ModelBlendRecord*)calloc((size_t)sphere->vertexCount, sizeof(ModelBlendRecord));
    for (int i = 0; i < sphere->vertexCount; ++i) {
        table[i].count = 2;
        // The two weights add up to 1, and the bone keys 1 and 2 are those of the base and wheel
        // objects added above.
        table[i].weights[0] = 0.25f;
        table[i].weights[1] = 0.75f;
        table[i].boneKeys[0] = 1;
        table[i].boneKeys[1] = 2;
        // Different for each vertex, so records that change places are caught.
        table[i].offsets[1][1] = (float)i;
    }
    sphere->skinInfluences = table;

    // No mesh at all; after loading, this object is expected to carry MODEL_OBJECT_NO_MESH.
    AddObject(model, 4, "camera", -1, nullptr);

    ModelMaterial m = {7, 0, -1, -1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    model.materials.Append(m);
    m = {8, -1, 1, -1, {0.5f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.25f}, {1, 1, 1}};
    model.materials.Append(m);
    model.textures.Append(ModelTexture::Make(100, "textures\\wood.png"));
    ModelTexture scaled = ModelTexture::Make(101, "stone.png");
    // These three attributes are moved off their defaults on purpose: the file does not hold them,
    // and the load must give the defaults back.
    scaled.uvMatrix.m[0][0] = 2;
    scaled.sizes[0] = 16;
    scaled.params[3] = 0.5f;
    model.textures.Append(scaled);
}

void ExpectSameTransform(const ModelTransform& a, const ModelTransform& b)
{
    EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
}

// The inflated chunk stream of a saved file.
std::vector<uint8_t> ChunkStreamOf(const std::string& path)
{
    const std::vector<uint8_t> file = ReadFile(path);
    // The packed data starts at byte 45, after the packed size at 37 and the unpacked size at 41.
    // A shorter file gives an empty stream, on which the caller's size assertion fails instead of
    // reading past the end.
    if (file.size() < 45) return {};
    uint32_t packedSize, rawSize;
    memcpy(&packedSize, &file[37], 4);
    memcpy(&rawSize, &file[41], 4);
    PackedBlock block{0, (int)packedSize, (int)rawSize, const_cast<uint8_t*>(&file[45])};
    uint8_t* raw = UnpackBlock(&block);
    // Copied into a vector first, because the unpacked block has to be released with free.
    std::vector<uint8_t> stream(raw, raw + rawSize);
    free(raw);
    return stream;
}

} // namespace

TEST(ModelWriter, SaveThenLoadGivesTheSameModel)
{
    CModel3D model;
    BuildModel(model);
    ASSERT_EQ(model.Save("built.3d"), 1);
    CModel3D loaded;
    ASSERT_EQ(loaded.Load("built.3d"), 1);

    // The info values, keyframes and texture attributes are not written.
    EXPECT_EQ(loaded.info[0], 0);
    ASSERT_EQ(loaded.objects.count, model.objects.count);
    // The two lists are walked in step; the equal counts asserted above keep b from running out
    // before a does.
    for (CModelObject *a = model.objects.first, *b = loaded.objects.first; a != nullptr; a = a->next, b = b->next) {
        SCOPED_TRACE(a->name);
        EXPECT_STREQ(a->name, b->name);
        EXPECT_EQ(a->key, b->key);
        EXPECT_EQ(a->id, b->id);
        // The flag is derived from the missing mesh and not set by BuildModel, so it is added to
        // the expected value here.
        EXPECT_EQ(a->flags | (a->mesh == nullptr ? MODEL_OBJECT_NO_MESH : 0), b->flags);
        ExpectSameTransform(a->transform1, b->transform1);
        ExpectSameTransform(a->transform2, b->transform2);
        EXPECT_EQ(b->keys.count, 0);
        if (a->mesh == nullptr) {
            EXPECT_EQ(b->mesh, nullptr);
            continue;
        }
        const CObject3D &ma = *a->mesh, &mb = *b->mesh;
        ASSERT_EQ(ma.vertexCount, mb.vertexCount);
        ASSERT_EQ(ma.faceCount, mb.faceCount);
        for (int i = 0; i < ma.vertexCount; ++i) {
            // Exact comparison: positions are three floats, 12 bytes, and UVs two floats, 8 bytes.
            // Unlike morph positions they are not packed, so no tolerance is allowed.
            EXPECT_EQ(memcmp(&ma.vertices[i].position, &mb.vertices[i].position, 12), 0);
            EXPECT_EQ(memcmp(ma.vertices[i].uv0, mb.vertices[i].uv0, 8), 0);
        }
        for (int f = 0; f < ma.faceCount; ++f) {
            EXPECT_EQ(memcmp(ma.faces[f].index, mb.faces[f].index, 12), 0);
            EXPECT_EQ(ma.faces[f].material, mb.faces[f].material);
            EXPECT_EQ(mb.faces[f].tag, 0);
        }
        // Morph positions come back within one packing step of the widened range.
        ASSERT_EQ(ma.morphKeyCount, mb.morphKeyCount);
        if (ma.morphKeyCount > 0) {
            EXPECT_EQ(ma.GetKeyNamesLength(), mb.GetKeyNamesLength());
            EXPECT_EQ(memcmp(ma.keyNames, mb.keyNames, (size_t)ma.GetKeyNamesLength()), 0);
            EXPECT_EQ(b->morphFrameCount, ma.morphKeyCount);
        }
        for (int k = 0; k < ma.morphKeyCount; ++k)
            for (int i = 0; i < ma.vertexCount; ++i) {
                const Vector3 p = ma.morphKeys[k][i].position, q = mb.morphKeys[k][i].position;
                // With two frames, x runs from 0 to vertexCount, so the span is vertexCount.
                // Widened by one percent and divided into the 1023 steps of a 10-bit value, that
                // is one step. For y the span is half as large.
                EXPECT_NEAR(p.x, q.x, 1.01f * (float)ma.vertexCount / 1023.0f);
                EXPECT_NEAR(p.y, q.y, 1.01f * 0.5f * (float)ma.vertexCount / 1023.0f);
                EXPECT_EQ(q.z, 0.0f);
            }
        const auto* ta = (const ModelBlendRecord*)ma.skinInfluences;
        const auto* tb = (const ModelBlendRecord*)mb.skinInfluences;
        // Both tables or neither: skinning must not appear on a plain mesh or vanish from a
        // skinned one.
        ASSERT_EQ(ta == nullptr, tb == nullptr);
        if (ta != nullptr) {
            EXPECT_EQ(memcmp(ta, tb, sizeof(ModelBlendRecord) * (size_t)ma.vertexCount), 0);
        }
    }
    ASSERT_EQ(loaded.materials.count, 2);
    // The first 12 bytes are the key and the two texture indices. The fourth field is left out of
    // the comparison, and the colours follow in the next check.
    EXPECT_EQ(memcmp(&model.materials.last->value, &loaded.materials.last->value, 12), 0);
    // Starts at colour1 and runs through three colours of three floats, 36 bytes, so the colours
    // have to stay adjacent in the struct.
    EXPECT_EQ(memcmp(model.materials.last->value.colour1, loaded.materials.last->value.colour1, 36), 0);
    ASSERT_EQ(loaded.textures.count, 2);
    for (auto *a = model.textures.first, *b = loaded.textures.first; a != nullptr; a = a->next, b = b->next) {
        EXPECT_EQ(a->value.id, b->value.id);
        EXPECT_STREQ(a->value.path, b->value.path);
        // The second texture was saved with 16 here and a u scale of 2; 8 and 1 are the defaults
        // of a fresh entry.
        EXPECT_EQ(b->value.sizes[0], 8);
        EXPECT_EQ(b->value.uvMatrix.m[0][0], 1.0f);
    }
    model.Free();
    loaded.Free();
}

TEST(ModelWriter, MorphPositionsPackBetweenWidenedBounds)
{
    CModel3D model;
    CObject3D* mesh = NewMesh();
    mesh->MakeBox(1, 1, 1);
    AddMorphFrames(mesh, 1);
    // The helper's names describe two frames and this mesh has one. The pointer is cleared after
    // the free so that neither Save nor Free touches the old block.
    free(mesh->keyNames);
    mesh->keyNames = nullptr;
    AddObject(model, 1, "m", -1, mesh);
    ASSERT_EQ(model.Save("morph.3d"), 1);
    const std::vector<uint8_t> stream = ChunkStreamOf("morph.3d");
    const uint8_t tag[4] = {'A', 'N', 'I', '2'};
    size_t at = 0;
    while (at + 4 <= stream.size() && memcmp(&stream[at], tag, 4) != 0) ++at;
    ASSERT_LT(at + 52, stream.size());
    // The values start 4 + 24 + 24 = 52 bytes after the start of the tag, with one 32-bit word per
    // vertex. The assertion above uses the same 52.
    const size_t values = at + 4 + 24 + 24;
    uint32_t first, last;
    memcpy(&first, &stream[values], 4);
    memcpy(&last, &stream[values + 4 * (size_t)(mesh->vertexCount - 1)], 4);
    // The range is widened by half a percent of the span at each end, so the minimum packs to 1023
    // * 0.005 / 1.01 = 5.06, cut to 5. The maximum gives 1023 * 1.005 / 1.01 = 1017.9, cut to
    // 1017. The first check has no mask, so it also requires the two bits above x to be zero.
    EXPECT_EQ(first >> 20, 5u);           // x at its minimum
    EXPECT_EQ((last >> 20) & 1023, 1017u); // x at its maximum
    EXPECT_EQ(first & 1023, 0u);           // a flat axis packs to 0
    model.Free();
}

TEST(ModelWriter, MorphPositionsFarFromTheOriginComeBackWithinOneStep)
{
    CModel3D model;
    CObject3D* mesh = NewMesh();
    mesh->MakeBox(1, 1, 1);
    mesh->morphKeys[0] = new MorphKeyVertex[mesh->vertexCount]();
    for (int i = 0; i < mesh->vertexCount; ++i)
        mesh->morphKeys[0][i].position = Vector3{200000.0f + (float)i, -300000.0f, 150000.0f - (float)i};
    mesh->morphKeyCount = 1;
    AddObject(model, 1, "far", -1, mesh);
    ASSERT_EQ(model.Save("far.3d"), 1);
    CModel3D loaded;
    ASSERT_EQ(loaded.Load("far.3d"), 1);
    const CObject3D* back = loaded.objects.first->mesh;
    ASSERT_EQ(back->morphKeyCount, 1);
    // One frame here, so x and z span vertexCount - 1, one less than in the two-frame case.
    const float step = 1.01f * (float)(mesh->vertexCount - 1) / 1023.0f;
    for (int i = 0; i < mesh->vertexCount; ++i) {
        const Vector3 p = mesh->morphKeys[0][i].position, q = back->morphKeys[0][i].position;
        // Floats near 200000 and 150000 lie 1/64, about 0.016, apart, so 0.02 is added for
        // rounding. Near 300000 the spacing is 1/32, about 0.031, and the flat y axis has no
        // packing step, hence 0.05 alone.
        EXPECT_NEAR(p.x, q.x, step + 0.02f);
        EXPECT_NEAR(p.y, q.y, 0.05f);
        EXPECT_NEAR(p.z, q.z, step + 0.02f);
    }
    model.Free();
    loaded.Free();
}

TEST(ModelWriter, SaveToAFolderThatDoesNotExistFailsAndWritesNothing)
{
    CModel3D model;
    BuildModel(model);
    testing::internal::CaptureStderr();
    // Save reports failure as 0 while the exporters use -1, so the results cannot be tested in the
    // same way. Each of the four calls is to print one line.
    EXPECT_EQ(model.Save("no_such_folder/out.3d"), 0);
    EXPECT_EQ(model.Export3ds("no_such_folder/out.3ds"), -1);
    EXPECT_EQ(model.ExportAscii("no_such_folder/out.asc"), -1);
    EXPECT_EQ(model.ExportX("no_such_folder/out.x"), -1);
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 4);

    // A name of 2,048 characters, which no load would take back, is refused before writing.
    const std::string longName(2048, 'n');
    CObject3D* mesh = NewMesh();
    mesh->MakeBox(1, 1, 1);
    AddObject(model, 7, longName.c_str(), -1, mesh);
    testing::internal::CaptureStderr();
    EXPECT_EQ(model.Save("long.3d"), 0);
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
    // ReadFile gives nothing for a file that was not made, so the refusal has to come before any
    // data is written.
    EXPECT_TRUE(ReadFile("long.3d").empty());
    model.Free();
}

TEST(ModelWriter, IndexLabelsAreFourCharactersWide)
{
    const struct {
        int index;
        // Four is a minimum width: 12345 keeps its five digits and is not cut.
        const char* label;
    } cases[] = {{7, "   7"}, {42, "  42"}, {999, " 999"}, {1000, "1000"}, {9999, "9999"}, {12345, "12345"}};
    for (const auto& c : cases) EXPECT_STREQ(FormatIndexLabel(c.index), c.label);
}

TEST(ModelWriter, ThreeDsFileHoldsEveryObjectInItsChunkSizes)
{
    CModel3D model;
    BuildModel(model);
    ASSERT_EQ(model.Export3ds("model.3ds"), 0);
    const std::vector<uint8_t> file = ReadFile("model.3ds");
    uint32_t sum = 0;
    // An object costs 97 bytes with or without a mesh. Each vertex adds 20, a position of 12 and a
    // UV pair of 8, and each face adds 8, three 16-bit indices and a 16-bit flag word. A mesh of 3
    // vertices and 1 face would take 97 + 60 + 8 = 165.
    for (const CModelObject* o = model.objects.first; o != nullptr; o = o->next)
        if (o->mesh != nullptr) sum += 97 + 20 * (uint32_t)o->mesh->vertexCount + 8 * (uint32_t)o->mesh->faceCount;
        else sum += 97;
    // The extra 12 bytes are two enclosing chunk headers of 6 bytes, a 16-bit id and a 32-bit
    // length. The main length at offset 2 counts its own header, so it equals the file size.
    ASSERT_EQ(file.size(), sum + 12);
    EXPECT_EQ(file[0], 0x4D);
    EXPECT_EQ(file[1], 0x4D);
    uint32_t mainLength;
    memcpy(&mainLength, &file[2], 4);
    EXPECT_EQ(mainLength, sum + 12);
    // Offset 18 follows three 6-byte headers. The object has a generated name and not its own
    // "base"; comparing 7 bytes includes the terminating null.
    EXPECT_EQ(memcmp(&file[18], "XXXXX0", 7), 0);

    CModel3D empty;
    ASSERT_EQ(empty.Export3ds("empty.3ds"), 0);
    // An empty model still takes 18 bytes, 6 more than the two headers counted above.
    EXPECT_EQ(ReadFile("empty.3ds").size(), 18u);

    // Counts are 16-bit in the format: a larger mesh is refused, not written wrong.
    CObject3D* big = NewMesh();
    // A grid of 300 by 300 has about 90,000 vertices, well above the 65,535 a 16-bit count can
    // hold.
    big->MakeGrid(1, 1, 300);
    AddObject(model, 9, "big", -1, big);
    testing::internal::CaptureStderr();
    EXPECT_EQ(model.Export3ds("big.3ds"), -1);
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_TRUE(ReadFile("big.3ds").empty());
    model.Free();
}

TEST(ModelWriter, TextListingNamesObjectsVerticesAndFaces)
{
    CModel3D model;
    CObject3D* mesh = NewMesh();
    mesh->Allocate(3, 1);
    for (int i = 0; i < 3; ++i) {
        // Halves, quarters and whole numbers are exact in binary, so the six printed decimals are
        // certain.
        mesh->vertices[i].position = Vector3{(float)i, 0.5f, -1};
        mesh->vertices[i].uv0[0] = 0.25f;
        mesh->vertices[i].uv0[1] = 1;
    }
    // Out of ascending order on purpose, so the listing shows whether the corner order is kept.
    mesh->faces[0].SetIndices(0, 2, 1);
    AddObject(model, 1, "plate", -1, mesh);
    ASSERT_EQ(model.ExportAscii("plate.asc"), 0);
    EXPECT_EQ(ReadText("plate.asc"),
              "Named object: \"plate\"\n"
              "Tri-mesh, Vertices: 3     Faces: 1\n"
              "Vertex list\n"
              "Vertex    0:\t X:0.000000\t Y:0.500000\t Z:-1.000000\t U:0.250000\t V:1.000000\t\n"
              "Vertex    1:\t X:1.000000\t Y:0.500000\t Z:-1.000000\t U:0.250000\t V:1.000000\t\n"
              "Vertex    2:\t X:2.000000\t Y:0.500000\t Z:-1.000000\t U:0.250000\t V:1.000000\t\n"
              "Face list\n"
              "Face    0:\t A:0\t B:2\t C:1\t AB:1\t BC:1\t CA:1\n"
              "\n\n");
    model.Free();
}

TEST(ModelWriter, DirectXTextListsMaterialsAndLeavesTheModelAsItWas)
{
    CModel3D model;
    CObject3D* mesh = NewMesh();
    mesh->Allocate(3, 3);
    for (int i = 0; i < 3; ++i) {
        mesh->vertices[i].position = Vector3{(float)i, 0, 0};
        mesh->vertices[i].normal = Vector3{0, 0, 1};
    }
    // Material 1 is skipped. The list still has to hold three materials, the highest index plus
    // one, so that index 2 stays valid, and the model itself has none to offer.
    const int16_t materials[3] = {0, 2, 2};
    for (int f = 0; f < 3; ++f) {
        mesh->faces[f].SetIndices(0, 1, 2);
        mesh->faces[f].material = materials[f];
    }
    mesh->position = Vector3{1, 2, 3};
    // With no rotation the matrix printed below is the identity with the position in its last row.
    // The rotation AddObject gives transform1 is not the identity, so it must not show up there.
    mesh->rotation = Vector3{0, 0, 0};
    // The space and the byte outside ASCII each become an underscore in the frame name.
    AddObject(model, 1, "two words\xB0", -1, mesh);
    ASSERT_EQ(model.ExportX("first.x"), 0);
    // A second export with the same text shows that the first one left nothing changed behind it.
    ASSERT_EQ(model.ExportX("second.x"), 0);
    const std::string text = ReadText("first.x");
    EXPECT_EQ(text, ReadText("second.x"));
    EXPECT_EQ(mesh->faces[0].index[1], 1);
    // Normals are negated in the text, so the mesh is checked to still hold the original sign.
    EXPECT_EQ(mesh->vertices[0].normal.z, 1.0f);

    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("xof 0303txt 0032\n\nFrame SCENE_ROOT {\n", 0), 0u);
    EXPECT_NE(text.find("\tFrame two_words_ {\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t1.000,0.000,0.000,0.000,0.000,1.000,0.000,0.000,0.000,0.000,1.000,0.000,1.000,2.000,"
                        "3.000,1.000;;\n"),
              std::string::npos);
    EXPECT_NE(text.find("\t\t\t0.000;0.000;0.000;,\n\t\t\t1.000;0.000;0.000;,\n\t\t\t2.000;0.000;0.000;;\n"),
              std::string::npos);
    EXPECT_NE(text.find("\t\t\t\t-0.000;-0.000;-1.000;,\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t\t3;0,1,2;;\n"), std::string::npos);
    // Number of materials, number of faces, then one material index per face, closed by a
    // semicolon.
    EXPECT_NE(text.find("\t\t\t\t3;\n\t\t\t\t3;\n\t\t\t\t0,\n\t\t\t\t2,\n\t\t\t\t2;\n"), std::string::npos);
    size_t blocks = 0;
    for (size_t at = text.find("Material {"); at != std::string::npos; at = text.find("Material {", at + 1)) ++blocks;
    EXPECT_EQ(blocks, 3u);
    EXPECT_TRUE(text.ends_with("\n\t\t\t}\n\t\t}\n\t}\n}\n"));
    model.Free();
}
