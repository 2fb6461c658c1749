/*
 * Runs the texture loading of CModel3D against the global render context and checks what it leaves
 * in the texture slots, the materials and the mesh faces. A test writes small PNG files if it
 * needs them, attaches the context, appends texture and material entries, and then calls
 * LoadTextures, which turns the material indices on faces into texture numbers. Later tests cover
 * loading switched off, a model with no context attached, and how often a picture is opened. The
 * context is shared by the whole program, so the fixture empties it after each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/png_writer.h"
#include "mesh/object3d.h"
#include "models/model3d.h"
#include "platform/regular_file.h"
#include "renderer/render_context.h"

namespace {

// The textures are made in the global render context without a device: the slots, sizes,
// groups and materials are all there is to check.
class ModelTextures : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The tag goes first because GroupNamesOutliveTheModel leaves it set from a local array
        // that no longer exists by the time this runs.
        g_RenderContext.textures->SetGroupTag(nullptr);
        g_RenderContext.FreeAllTextures();
    }

    static void WritePng(const char* path, int w, int h)
    {
        // Four bytes per pixel, all of them 200; the tests look at the size of a picture, not at
        // its content.
        std::vector<uint8_t> pixels((size_t)w * h * 4, 200);
        Image image = {pixels.data(), w, h, 0, 0};
        SavePngRgb(path, &image);
    }

    // One object whose faces use materials 0, 1, 2 and 7 (there is no material 7).
    static CModelObject* AddQuadObject(CModel3D& model)
    {
        CObject3D* mesh = new CObject3D();
        mesh->skinInfluences = nullptr;
        mesh->Allocate(12, 4);
        for (int i = 0; i < 12; ++i) {
            mesh->vertices[i].uv0[0] = 0.25f;
            mesh->vertices[i].uv0[1] = 0.75f;
        }
        for (int f = 0; f < 4; ++f) {
            // No corner is shared: face f owns vertices 3f to 3f + 2, so vertices 0, 3, 6 and 9
            // are the first corners of faces 0 to 3. A UV change on one face therefore cannot
            // reach another.
            mesh->faces[f].SetIndices(3 * f, 3 * f + 1, 3 * f + 2);
            mesh->faces[f].material = (int16_t)(f < 3 ? f : 7);
        }
        mesh->LinkFaceVertices();
        CModelObject* o = model.objects.Append(1);
        o->mesh = mesh;
        return o;
    }
};

const CTexture* Texture(int number)
{
    return g_RenderContext.textures->GetTexture(number);
}

} // namespace

TEST_F(ModelTextures, EntriesMaterialsAndFacesGetTheirTextures)
{
    mkdir("tex", 0755);
    WritePng("tex/wood.png", 8, 4);
    CModel3D model;
    model.AttachRenderContext();
    // The path mixes both kinds of separator and names a folder that is not there. The picture is
    // still found as tex/wood.png, so just the file name after the last separator counts.
    model.textures.Append(ModelTexture::Make(1, "C:\\art/maps\\wood.png"));
    ModelTexture missing = ModelTexture::Make(2, "missing.png");
    // Doubles u for this entry, which is how the corner checks below tell its matrix from the
    // identity.
    missing.uvMatrix.m[0][0] = 2;
    model.textures.Append(missing);
    // After the key come the index of the texture entry and that of the second texture, with -1
    // for none. Material 10 uses entry 0, material 11 uses nothing, and material 12 uses entry 1
    // with entry 0 as its second.
    model.materials.Append(ModelMaterial{10, 0, -1, 0, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    model.materials.Append(ModelMaterial{11, -1, -1, 0, {0.5f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.125f}});
    model.materials.Append(ModelMaterial{12, 1, 0, 0, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    CModelObject* o = AddQuadObject(model);
    const CObject3D& mesh = *o->mesh;

    model.LoadTextures("boss", "tex/");
    EXPECT_STREQ(model.group, "boss");
    // Loading sets a group tag for its own textures and must clear it again, or textures made
    // later would join the group.
    EXPECT_EQ(g_RenderContext.textures->GetGroupTag(), nullptr);

    const ModelTexture& wood = model.textures.first->value;
    const ModelTexture& stand = model.textures.last->value;
    ASSERT_NE(Texture(wood.textureNumber), nullptr);
    // A picture that is not square keeps its own width and height.
    EXPECT_EQ(Texture(wood.textureNumber)->width, 8);
    EXPECT_EQ(Texture(wood.textureNumber)->height, 4);
    // The missing picture still gets a texture, 32 wide like the white one, so faces using it have
    // a valid number.
    EXPECT_EQ(Texture(stand.textureNumber)->width, 32);
    EXPECT_EQ(Texture(model.whiteTexture)->width, 32);
    EXPECT_STREQ(Texture(model.whiteTexture)->group, "boss");

    EXPECT_EQ(mesh.faces[0].material, wood.textureNumber);
    // A material without texture draws with its own white texture, which carries its colours,
    // and its texture index still names no entry.
    const ModelMaterial& plain = model.materials.first->next->value;
    EXPECT_EQ(plain.texture, -1);
    ASSERT_GE(plain.whiteTexture, 0);
    EXPECT_EQ(mesh.faces[1].material, plain.whiteTexture);
    const Material* colours = g_RenderContext.GetTextureMaterial(plain.whiteTexture);
    EXPECT_FLOAT_EQ(colours->ambient[0], 0.5f);
    EXPECT_FLOAT_EQ(colours->diffuse[1], 0.25f);
    EXPECT_FLOAT_EQ(colours->specular[2], 0.125f);
    // The material entry has three colour components; the fourth is filled in as 1.
    EXPECT_FLOAT_EQ(colours->specular[3], 1.0f);
    EXPECT_EQ(mesh.faces[2].material, stand.textureNumber);
    EXPECT_EQ(mesh.faces[2].texture2, wood.textureNumber);
    // Set for the object as a whole, because face 2 uses the material with a second texture.
    EXPECT_EQ(o->secondTexture, 1);
    // Index 7 is past the three materials, so the face is left as it was.
    EXPECT_EQ(mesh.faces[3].material, 7);

    // Corners take their entry's UV matrix with v turned over; corners of an untextured face
    // and of a face without material keep theirs.
    EXPECT_FLOAT_EQ(mesh.vertices[0].uv0[0], 0.25f);
    // Turning v over gives 1 - 0.75 = 0.25, while u stays 0.25 under the identity matrix.
    EXPECT_FLOAT_EQ(mesh.vertices[0].uv0[1], 0.25f);
    EXPECT_FLOAT_EQ(mesh.vertices[3].uv0[1], 0.75f);
    // Face 2 uses the entry with the doubled u: 0.25 * 2 = 0.5.
    EXPECT_FLOAT_EQ(mesh.vertices[6].uv0[0], 0.5f);
    EXPECT_FLOAT_EQ(mesh.vertices[9].uv0[1], 0.75f);

    model.FreeTextures();
    EXPECT_EQ(g_RenderContext.textures->GetCount(), 0);
    model.Free();
}

TEST_F(ModelTextures, GroupNamesOutliveTheModel)
{
    int number;
    {
        // The inner block destroys the model before the checks, so the group name read afterwards
        // cannot live inside it.
        CModel3D model;
        model.AttachRenderContext();
        model.LoadTexturesInDefaultGroup("");
        number = model.whiteTexture;
    }
    ASSERT_NE(Texture(number), nullptr);
    EXPECT_STREQ(Texture(number)->group, "ZOV3D_GROUP_0");
    char other[] = "other";
    g_RenderContext.textures->SetGroupTag(other);
    // Frees the group named by the current tag. The texture belongs to another group and has to
    // survive.
    g_RenderContext.textures->FreeGroup();
    EXPECT_NE(Texture(number), nullptr);
}

TEST_F(ModelTextures, WithLoadingOffNoTextureIsMadeAndFacesKeepTheirMaterials)
{
    CModel3D model;
    model.AttachRenderContext();
    model.DisableOption(0);
    model.textures.Append(ModelTexture::Make(1, "wood.png"));
    model.materials.Append(ModelMaterial{10, 0, -1, 0, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    // Its second texture index is 0, a real entry, so the object is still marked as having a
    // second texture although nothing is loaded.
    model.materials.Append(ModelMaterial{11, 0, 0, 0, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    CModelObject* o = AddQuadObject(model);
    model.LoadTextures("g", "tex/");
    EXPECT_EQ(model.whiteTexture, 0);
    EXPECT_EQ(g_RenderContext.textures->GetCount(), 0);
    EXPECT_EQ(o->mesh->faces[0].material, 0);
    EXPECT_EQ(o->mesh->faces[1].material, 1);
    EXPECT_EQ(o->secondTexture, 1);
    model.Free();
}

TEST_F(ModelTextures, WithLoadingOffMaterialColoursLeaveOtherTexturesAlone)
{
    static uint8_t pixels[32 * 32 * 4];
    // With loading off the model's whiteTexture is 0, a number that a live texture can hold.
    // Writing material colours through it would overwrite a texture the model does not own.
    const int other = g_RenderContext.CreateTexture(32, pixels, 32, 0);
    Material* before = g_RenderContext.GetTextureMaterial(other);
    ASSERT_NE(before, nullptr);
    before->diffuse[0] = 0.5f;
    CModel3D model;
    model.AttachRenderContext();
    model.DisableOption(0);
    model.textures.Append(ModelTexture::Make(1, "wood.png"));
    // A diffuse of 0.25 differs from the 0.5 set above, so a stray write would show in the check.
    model.materials.Append(ModelMaterial{10, 0, -1, 0, {0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f}, {1, 1, 1}});
    model.LoadTextures("g", "tex/");
    EXPECT_FLOAT_EQ(g_RenderContext.GetTextureMaterial(other)->diffuse[0], 0.5f);
    model.Free();
}

TEST_F(ModelTextures, WithoutRenderContextNothingIsMade)
{
    CModel3D model;
    // AttachRenderContext is deliberately not called. The failure is expected to be reported on
    // stderr, which is captured here so the message can be checked.
    testing::internal::CaptureStderr();
    model.LoadTextures("g", "");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_RenderContext.textures->GetCount(), 0);
}

namespace {
// At namespace scope because the hook is a plain function and has no object to count in.
int s_TextureOpens = 0;
void CountTextureOpen(const char*) { s_TextureOpens++; }
} // namespace

// Each texture's picture is opened once: not looked at first, then read.
TEST_F(ModelTextures, EachTexturePictureIsOpenedOnce)
{
    mkdir("once", 0755);
    WritePng("once/stone.png", 4, 4);
    CModel3D model;
    model.AttachRenderContext();
    // Differs from the file on disk in folder and in letter case, yet has to resolve to
    // once/stone.png without trying several names.
    model.textures.Append(ModelTexture::Make(1, "maps\\STONE.PNG"));
    s_TextureOpens = 0;
    // Installed after WritePng, so that writing the picture is not counted, and removed before the
    // checks, so that a failed assertion cannot leave it in place for other tests.
    SetRegularFileOpenHook(CountTextureOpen);
    model.LoadTextures("rock", "once/");
    SetRegularFileOpenHook(nullptr);
    // The total covers the whole load, so the white texture must not open a file either.
    EXPECT_EQ(s_TextureOpens, 1);
    const CTexture* const stone = Texture(model.textures.first->value.textureNumber);
    ASSERT_NE(stone, nullptr);
    // A width of 4 shows that the real picture was read and not the 32 wide replacement.
    EXPECT_EQ(stone->width, 4);
    model.FreeTextures();
    model.Free();
}
