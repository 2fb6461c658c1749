// The built-in effects: every text becomes an effect on the device with the parameters and
// techniques its callers name, and the technique choice follows capabilities and variables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx_effect.h"
#include "render_test_context.h"

namespace {

// Opens a 64 x 64 context for each test and keeps the capability flags. The flags are globals that
// the tests overwrite to imitate weaker devices, so without the restore one test would change the
// technique choice in the next.
class BuiltinEffectsTest : public RenderTest {
protected:
    // In order: multi-texture, dot3, pixel shader 1.4. SetUp and TearDown must agree on this
    // order.
    uint8_t savedCaps[3] = {};
    void SetUp() override
    {
        Open(64, 64);
        savedCaps[0] = g_CapsMultiTexture;
        savedCaps[1] = g_CapsDot3;
        savedCaps[2] = g_CapsPixelShader14;
    }
    void TearDown() override
    {
        g_CapsMultiTexture = savedCaps[0];
        g_CapsDot3 = savedCaps[1];
        g_CapsPixelShader14 = savedCaps[2];
        RenderTest::TearDown();
    }
    // A technique handle is read as a C string holding the technique's name. No current technique
    // gives "", since a std::string must not be built from null.
    static std::string Current(ID3DXEffect* effect)
    {
        const D3DXHANDLE t = effect->GetCurrentTechnique();
        return t != nullptr ? t : "";
    }
    static void ExpectParams(ID3DXEffect* effect, const std::vector<const char*>& names, const char* which)
    {
        // A fatal failure leaves this helper at once, before the loop could call through a null
        // effect.
        ASSERT_NE(effect, nullptr) << which;
        for (const char* name : names) {
            EXPECT_NE(effect->GetParameterByName(nullptr, name), nullptr) << which << " lacks " << name;
        }
    }
};

TEST_F(BuiltinEffectsTest, EveryEffectIsMadeWithItsParametersAndTechniques)
{
    // The slots of builtInEffects as this test reads them: 0 to 3 combine, 4 lightmap, 5
    // three-light lightmap, 6 bump, 7 to 16 shadow volumes. The loop at the end dereferences each
    // slot, so the creators that fill them must all have run first; the environment map effects
    // live in fields of their own.
    ASSERT_EQ(context->CreateShadowVolumeEffects(), 1);
    ASSERT_EQ(context->CreateEnvMapEffects(), 1);
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(context->CreateCombineEffect(k), 1) << k;
    }
    ASSERT_EQ(context->CreateLightmapEffects(), 1);
    ASSERT_EQ(context->CreateBumpEffect(), 1);

    const std::vector<const char*> shadow = { "matWorld", "matViewProj", "Light", "Len" };
    for (int k = 0; k < 10; ++k) {
        ExpectParams(context->builtInEffects[7 + k], shadow, "shadow volume");
        ID3DXEffect* e = context->builtInEffects[7 + k];
        EXPECT_NE(e->GetTechniqueByName("T0"), nullptr);
        // Only the two-sided families have a second technique.
        EXPECT_EQ(e->GetTechniqueByName("T1") != nullptr, k < 6) << k;
        // Comparing two truth values checks presence and absence together. Families 4 and 5 have
        // both Interpolant and ZNear, while 2, 3, 6 and 7 have neither.
        EXPECT_EQ(e->GetParameterByName(nullptr, "Interpolant") != nullptr, k == 4 || k == 5 || k == 8 || k == 9)
            << k;
        EXPECT_EQ(e->GetParameterByName(nullptr, "ZNear") != nullptr, k == 0 || k == 1 || k == 4 || k == 5) << k;
    }
    ExpectParams(context->envMapEffectA, { "texMap", "texEnvMap", "matWorld", "matViewProj", "matLight", "vecLight",
        "posCamera" }, "env A");
    ExpectParams(context->envMapEffectB, { "vecLight2", "ambient" }, "env B");
    for (int k = 0; k < 4; ++k) {
        ExpectParams(context->builtInEffects[k], { "tex1", "tex2", "coord0", "coord1" }, "combine");
        EXPECT_EQ(Current(context->builtInEffects[k]), "T0");
    }
    const std::vector<const char*> lightmap = { "tex", "lightmap", "vectors", "bump", "transparent", "matWorld",
        "matViewProj" };
    ExpectParams(context->builtInEffects[4], lightmap, "lightmap");
    ExpectParams(context->builtInEffects[5], lightmap, "three-light lightmap");
    ExpectParams(context->builtInEffects[5], { "vecLight1", "vecLight2", "vecLight3", "vecVar1", "vecVar2",
        "vecVar3" }, "three-light lightmap");
    ExpectParams(context->builtInEffects[6], { "displace", "horizon", "Eye", "vecVar3", "bump" }, "bump");
    EXPECT_NE(context->builtInEffects[4]->GetTechniqueByName("T5"), nullptr);
    EXPECT_EQ(context->builtInEffects[5]->GetTechniqueByName("T5"), nullptr);
    for (const char* name : { "T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7" }) {
        EXPECT_NE(context->builtInEffects[6]->GetTechniqueByName(name), nullptr) << name;
    }
    // Every technique of every effect can run on this device.
    for (ID3DXEffect* e : context->builtInEffects) {
        for (const EffectTechniqueDecl& t : e->parsed.techniques) {
            EXPECT_GE(e->ValidateTechnique(t.name.c_str()), 0) << t.name;
        }
    }
}

TEST_F(BuiltinEffectsTest, LightmapTechniqueFollowsCapabilitiesAndVariables)
{
    ASSERT_EQ(context->CreateLightmapEffects(), 1);
    struct Case {
        // Values for the variables "J", "a" and "b". With J and a at 0 the choice falls from T0 to
        // T3 as pixel shader 1.4, dot3 and multi-texture drop out in turn. An a of 1 gives T2 even
        // with all three present, and J 19 gives T4.
        int j, a, b;
        uint8_t multiTexture, dot3, ps14;
        const char* technique;
        // Whether slot 5 rather than slot 4 ends up as cachedEffect. Only b equal to 0 picks slot
        // 4; a missing b counts like 1.
        bool threeLightCurrent;
    };
    const Case cases[] = {
        { 0, 0, 1, 1, 1, 1, "T0", true },
        { 0, 0, 1, 1, 1, 0, "T1", true },
        { 0, 0, 1, 1, 0, 0, "T2", true },
        { 0, 0, 0, 0, 0, 0, "T3", false },
        { 0, 1, 1, 1, 1, 1, "T2", true },
        { 0, 2, 1, 0, 1, 1, "T3", true },
        { 19, 0, 0, 1, 1, 1, "T4", false },
        { 0, 0, ENGINE_VARIABLE_MISSING, 1, 1, 1, "T0", true },
    };
    for (const Case& c : cases) {
        g_CapsMultiTexture = c.multiTexture;
        g_CapsDot3 = c.dot3;
        g_CapsPixelShader14 = c.ps14;
        context->SetVariable("J", c.j);
        context->SetVariable("a", c.a);
        if (c.b == ENGINE_VARIABLE_MISSING) {
            int index = 0;
            // The list is walked with a running index because RemoveAt takes a position. The break
            // has to follow the removal, as the loop step would otherwise read the removed node.
            for (auto* node = context->variables.first; node != nullptr; node = node->next, ++index) {
                if (strcmp(node->value.name, "b") == 0) {
                    context->variables.RemoveAt(index);
                    break;
                }
            }
            // Confirms that the variable is really absent, since a b left at 0 would select the
            // other effect.
            ASSERT_EQ(context->GetVariable("b"), ENGINE_VARIABLE_MISSING);
        } else {
            context->SetVariable("b", c.b);
        }
        context->SelectBuiltinTechniques();
        EXPECT_EQ(Current(context->builtInEffects[4]), c.technique) << "J " << c.j << " a " << c.a;
        EXPECT_EQ(Current(context->builtInEffects[5]), c.technique) << "J " << c.j << " a " << c.a;
        EXPECT_EQ(context->cachedEffect, context->builtInEffects[c.threeLightCurrent ? 5 : 4]) << "b " << c.b;
    }
}

TEST_F(BuiltinEffectsTest, BumpRunsTheValidTechniqueAfterTheNamedOne)
{
    ASSERT_EQ(context->CreateBumpEffect(), 1);
    ID3DXEffect* bump = context->builtInEffects[6];
    EXPECT_EQ(context->techniqueEffect, nullptr);
    struct Case {
        // For c from 1 to 3 with J and a at 0, c names T0, T1 or T2, and the selection then moves
        // on to the next valid technique. So c 3 names T2 and T3 becomes current.
        int j, a, c;
        const char* technique;
    };
    const Case cases[] = {
        { 0, 0, 1, "T1" },   // named T0, the next valid one runs
        { 0, 0, 0, "T0" },   // nothing named: the first valid technique
        { 0, 0, 3, "T3" },   // T2, then the next
        { 0, 1, 4, "T5" },   // T4, then the next
        { 0, 0, 2, "T2" },   // T1, then the next
        { 19, 0, 1, "T7" },  // T7 is the last: it stays
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the check at the end of the loop shows this selection set
        // it and not the one before.
        context->techniqueEffect = nullptr;
        context->SetVariable("J", c.j);
        context->SetVariable("a", c.a);
        context->SetVariable("c", c.c);
        context->SelectBuiltinTechniques();
        EXPECT_EQ(Current(bump), c.technique) << "J " << c.j << " c " << c.c;
        EXPECT_EQ(context->techniqueEffect, bump);
    }
}

TEST_F(BuiltinEffectsTest, StateCategory23ChoosesTechniquesAgain)
{
    ASSERT_EQ(context->CreateLightmapEffects(), 1);
    g_CapsMultiTexture = 1;
    g_CapsPixelShader14 = 1;
    context->SetVariable("J", 0);
    // SelectBuiltinTechniques is not called in this test: SetState has to store the variable and
    // choose again by itself.
    context->SetState(23, 60);   // "a" := 1
    EXPECT_EQ(Current(context->builtInEffects[4]), "T2");
    context->SetState(23, 61);   // "a" := 0
    EXPECT_EQ(Current(context->builtInEffects[4]), "T0");
    context->SetState(23, 62);   // "b" := 0: the plain lightmap effect is current
    EXPECT_EQ(context->cachedEffect, context->builtInEffects[4]);
}

TEST_F(BuiltinEffectsTest, EffectsSurviveDeviceLossAndShutdownReleasesThem)
{
    ASSERT_EQ(context->CreateEnvMapEffects(), 1);
    ASSERT_EQ(context->CreateCombineEffect(2), 1);
    SimulateDeviceLost(context->device, 1);
    // With a loss count of 1, two frames are refused and the third begins. Only that one is closed
    // with EndFrame.
    EXPECT_FALSE(context->BeginFrame());
    EXPECT_FALSE(context->BeginFrame());
    EXPECT_TRUE(context->BeginFrame());
    context->EndFrame();
    EXPECT_EQ(Current(context->builtInEffects[2]), "T0");
    context->Shutdown();
    EXPECT_EQ(context->envMapEffectsCreated, 0);
    EXPECT_EQ(context->envMapEffectA, nullptr);
    EXPECT_EQ(context->builtInEffects[2], nullptr);
}

}  // namespace
