// Material setters through a possibly null material, and the context's texture-set members.
#include <gtest/gtest.h>

#include "render_test_context.h"

namespace {

class MaterialSettersTest : public RenderTest {
protected:
    void SetUp() override { Open(32, 32); }
};

TEST_F(MaterialSettersTest, SettersFillAMaterialAndIgnoreNull)
{
    Material m = {};
    Material::SetAmbient(&m, 0.1f, 0.2f, 0.3f, 0.4f);
    Material::SetDiffuse(&m, 1, 2, 3, 4);
    Material::SetSpecular(&m, 5, 6, 7, 8);
    Material::SetPower(&m, 12);
    EXPECT_EQ(m.ambient[3], 0.4f);
    EXPECT_EQ(m.diffuse[2], 3.0f);
    EXPECT_EQ(m.specular[0], 5.0f);
    EXPECT_EQ(m.power, 12);
    // A slot without a texture has no material: the setters take it as it comes.
    Material* none = context->GetTextureMaterial(77);
    ASSERT_EQ(none, nullptr);
    Material::SetPower(none, 3);
    Material::SetAmbient(none, 1, 1, 1, 1);
}

TEST_F(MaterialSettersTest, GroupTagsAndAnotherManagerForLookUps)
{
    char tag[] = "level";
    context->SetTextureGroupTag(tag);
    EXPECT_EQ(context->GetTextureGroupTag(), tag);
    SolidTexture(3, 4, 1, 2, 3);
    EXPECT_EQ(context->textures->GetTexture(3)->group, tag);
    context->SetTextureGroupTag(nullptr);
    SolidTexture(4, 4, 1, 2, 3);
    EXPECT_EQ(context->textures->GetTexture(4)->group, nullptr);

    CTextureManager other(nullptr);
    char otherTag[] = "other";
    other.groupTag = otherTag;
    context->SetTextureGroupTag(tag);
    context->UseTextureManager(&other);
    EXPECT_EQ(other.owner, context);
    EXPECT_EQ(other.groupTag, nullptr);
    EXPECT_EQ(context->GetTextureGroupTag(), tag);
    // Look-ups by number now go to the other manager; creation still to the context's own.
    EXPECT_EQ(context->textureObjects[3], nullptr);
    EXPECT_EQ(context->textureSlots[3], false);
    SolidTexture(5, 4, 1, 2, 3);
    EXPECT_NE(context->textures->GetTexture(5), nullptr);
    context->UseTextureManager(context->textures);
    // No manager: look-ups stay with the current one.
    context->UseTextureManager(nullptr);
    EXPECT_NE(context->textureObjects[5], nullptr);
}

}  // namespace
