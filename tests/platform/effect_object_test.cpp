// The effect object over a recording device: techniques, passes, parameters, saving and
// restoring device state, and D3DXAssembleShader.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_effect_device.h"
#include "platform/d3dx_effect.h"
#include "platform/d3dx_shader.h"

namespace {

// A combine-style effect: two textures, DWORD texture-coordinate indices, a matrix and a vector
// bound to constants, a vertex program; T1 needs ps.1.4.
const char kEffect[] =
    "TEXTURE tex1;\nTEXTURE tex2;\nDWORD coord0;\nDWORD coord1 = 1;\nMATRIX WORLD;\nVECTOR color;\n"
    "MATRIX bones[2];\n"
    "TECHNIQUE T0\n{\n  PASS P0\n  {\n"
    "    Texture[0] = <tex1>;\n    Texture[1] = <tex2>;\n"
    "    TexCoordIndex[0] = <coord0>;\n    TexCoordIndex[1] = <coord1>;\n"
    "    ColorOp[1] = AddSigned;\n    MagFilter[1] = Linear;\n"
    "    AlphaBlendEnable = True;\n    SrcBlend = DestColor;\n"
    "    VertexShaderConstant4[0] = <WORLD>;\n    VertexShaderConstant1[8] = <color>;\n"
    "    VertexShaderConstant1[9] = { 0.5f, 1, 2, 3 };\n"
    "    VertexShader = decl { } asm { vs.1.1\n dcl_position v0\n m4x4 oPos,v0,c0\n mov oD0,c8\n };\n"
    "  }\n  PASS P1\n  {\n    SrcBlend = One;\n    CullMode = None;\n  }\n}\n"
    "TECHNIQUE T1\n{\n  PASS P0\n  {\n    PixelShader = asm { ps.1.4\n mov r0, v0\n };\n  }\n}\n"
    "TECHNIQUE T2\n{\n  PASS P0\n  {\n    ZEnable = False;\n  }\n}\n";

// Returns a value, so it can only use EXPECT, as ASSERT needs a void function. Callers must
// therefore check the result for null. The size leaves out the terminating zero.
ID3DXEffect* Make(FakeEffectDevice* device) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(CreateEffectOnDevice(device, kEffect, sizeof(kEffect) - 1, &effect, &errors), S_OK)
        << (errors ? (const char*)errors->GetBufferPointer() : "");
    return effect;
}

}  // namespace

// Runs both passes of T0 over a device with known state, checks what each one sets, then compares
// the device with a copy taken beforehand and counts references to find leaks.
TEST(EffectObject, PassesApplyStatesAndEndLeavesNoTrace) {
    FakeEffectDevice device;
    // The states the passes write are seeded first, most of them with values the passes will
    // change, so that a state End failed to restore shows up.
    device.render[27] = 0;
    device.render[19] = 2;
    device.stage[{0, 11}] = 0;
    device.stage[{1, 11}] = 1;
    device.render[22] = 3;
    device.stage[{1, 1}] = 1;
    device.sampler[{1, 5}] = 1;
    FakeTexture before, t1, t2;
    device.SetTexture(0, (IDirect3DBaseTexture9*)&before);
    // Copied after the seeding and before the effect exists, so it is the state End has to bring
    // back.
    const FakeEffectDevice start = device;

    ID3DXEffect* effect = Make(&device);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->SetTexture("tex1", (IDirect3DBaseTexture9*)&t1), S_OK);
    EXPECT_EQ(effect->SetTexture("tex2", (IDirect3DBaseTexture9*)&t2), S_OK);
    EXPECT_EQ(effect->SetInt("coord0", 2), S_OK);
    EXPECT_EQ(effect->SetInt("nothere", 2), D3DERR_INVALIDCALL);   // unknown names change nothing

    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    EXPECT_EQ(passes, 2u);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    EXPECT_EQ(device.textures[0], (IDirect3DBaseTexture9*)&t1);
    EXPECT_EQ(device.textures[1], (IDirect3DBaseTexture9*)&t2);
    // Stage 0 shows the 2 set through SetInt, while stage 1 shows the 1 that coord1 was given in
    // the script.
    EXPECT_EQ((device.stage[{0, 11}]), 2u);
    EXPECT_EQ((device.stage[{1, 11}]), 1u);
    EXPECT_EQ((device.stage[{1, 1}]), 8u);
    EXPECT_EQ((device.sampler[{1, 5}]), 2u);
    EXPECT_EQ(device.render[27], 1u);
    EXPECT_EQ(device.render[19], 9u);
    EXPECT_NE(device.shaders[SHADER_VERTEX_1_1], nullptr);
    EXPECT_FLOAT_EQ(device.vsConst[9][0], 0.5f);

    // A parameter changed inside the pass reaches the device at CommitChanges.
    EXPECT_EQ(effect->SetInt("coord0", 3), S_OK);
    // SetInt only changes the stored parameter, so the device still has the earlier 2 until
    // CommitChanges.
    EXPECT_EQ((device.stage[{0, 11}]), 2u);
    EXPECT_EQ(effect->CommitChanges(), S_OK);
    EXPECT_EQ((device.stage[{0, 11}]), 3u);
    EXPECT_EQ(effect->EndPass(), S_OK);
    ASSERT_EQ(effect->BeginPass(1), S_OK);
    EXPECT_EQ(device.render[19], 2u);
    // The second pass names only two states; this one goes from its seeded 3 to 1.
    EXPECT_EQ(device.render[22], 1u);
    EXPECT_EQ(effect->EndPass(), S_OK);
    EXPECT_EQ(effect->End(), S_OK);

    EXPECT_EQ(device.render, start.render);
    EXPECT_EQ(device.stage, start.stage);
    EXPECT_EQ(device.sampler, start.sampler);
    EXPECT_EQ(device.textures[0], (IDirect3DBaseTexture9*)&before);
    // Nothing was bound to slot 1 before Begin, so it must return to null and not keep tex2.
    EXPECT_EQ(device.textures[1], nullptr);
    EXPECT_EQ(device.shaders[SHADER_VERTEX_1_1], nullptr);
    EXPECT_EQ(memcmp(device.vsConst, start.vsConst, sizeof(device.vsConst)), 0);
    // A count of 3 here would mean that the device still had the texture bound after End.
    EXPECT_EQ(t1.references, 2);   // ours and the effect's
    effect->Release();
    EXPECT_EQ(t1.references, 1);
    EXPECT_EQ(t2.references, 1);
    EXPECT_EQ(before.references, 2);   // ours and the device's binding
    EXPECT_EQ(device.liveShaders, 0);
}

TEST(EffectObject, MatricesLandAsColumnsAndArraysRoundTrip) {
    FakeEffectDevice device;
    ID3DXEffect* effect = Make(&device);
    ASSERT_NE(effect, nullptr);
    float m[16];
    for (int i = 0; i < 16; i++) {
        // Sixteen different values, so a matrix written the wrong way round cannot pass by chance.
        m[i] = (float)(i + 1);
    }
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_EQ(effect->SetMatrixFloats("WORLD", m), S_OK);
    EXPECT_EQ(effect->SetVectorFloats("color", color), S_OK);
    // A matrix parameter refuses a vector; the name exists but its type does not match.
    EXPECT_EQ(effect->SetVectorFloats("WORLD", color), D3DERR_INVALIDCALL);
    UINT passes;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 4; row++) {
            // Each register takes one column: c0 gets m[0], m[4], m[8] and m[12], which are 1, 5,
            // 9 and 13. The four dot products of m4x4 then amount to row vector x matrix.
            EXPECT_FLOAT_EQ(device.vsConst[column][row], m[row * 4 + column]);
        }
    }
    EXPECT_FLOAT_EQ(device.vsConst[8][2], 0.3f);
    effect->EndPass();
    effect->End();

    float bones[32], back[32] = {};
    for (int i = 0; i < 32; i++) {
        // Multiples of 0.5 are exact in a float, so the arrays can be compared byte by byte.
        bones[i] = (float)i * 0.5f;
    }
    EXPECT_EQ(effect->SetMatrixArrayFloats("bones", bones, 2), S_OK);
    // The script declares two matrices, so a count of 3 is refused. The read that follows shows
    // the stored values were left alone.
    EXPECT_EQ(effect->SetMatrixArrayFloats("bones", bones, 3), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->GetMatrixArrayFloats("bones", back, 2), S_OK);
    EXPECT_EQ(memcmp(bones, back, sizeof(back)), 0);
    INT coord1 = 0;
    EXPECT_EQ(effect->GetInt("coord1", &coord1), S_OK);
    EXPECT_EQ(coord1, 1);
    const DWORD one = 1;
    EXPECT_EQ(effect->SetValue("coord0", &one, 4), S_OK);
    EXPECT_EQ(effect->OnLostDevice(), S_OK);
    EXPECT_EQ(effect->OnResetDevice(), S_OK);
    effect->Release();
}

TEST(EffectObject, TechniquesByNameAndNextValid) {
    FakeEffectDevice device;
    // One step below what T1's program needs, which makes T1 invalid and leaves T0 and T2 valid.
    device.psVersion = D3DPS_VERSION(1, 3);
    ID3DXEffect* effect = Make(&device);
    ASSERT_NE(effect, nullptr);
    D3DXHANDLE next = nullptr;
    EXPECT_EQ(effect->FindNextValidTechnique(nullptr, &next), S_OK);
    EXPECT_STREQ(next, "T0");
    // T1 needs pixel shader 1.4: the next valid one after T0 is T2, and none follows T2.
    EXPECT_EQ(effect->FindNextValidTechnique(effect->GetTechniqueByName("T0"), &next), S_OK);
    EXPECT_STREQ(next, "T2");
    // A search that finds nothing fails and also clears the handle, so the earlier "T2" does not
    // linger in it.
    EXPECT_LT(effect->FindNextValidTechnique("T2", &next), 0);
    EXPECT_EQ(next, nullptr);
    EXPECT_EQ(effect->GetTechniqueByName("T7"), nullptr);
    EXPECT_EQ(effect->SetTechnique("T2"), S_OK);
    // Null is refused and the selection stays as it was, as the next line confirms.
    EXPECT_EQ(effect->SetTechnique(nullptr), D3DERR_INVALIDCALL);
    EXPECT_STREQ(effect->GetCurrentTechnique(), "T2");
    UINT passes = 0;
    EXPECT_EQ(effect->Begin(&passes, 0), S_OK);
    EXPECT_EQ(passes, 1u);
    // T2 has one pass, so index 1 is out of range. The failure does not end the Begin, and pass 0
    // can still be started.
    EXPECT_EQ(effect->BeginPass(1), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->BeginPass(0), S_OK);
    EXPECT_EQ(device.render[7], 0u);
    effect->EndPass();
    effect->End();
    // Validity is judged at each search from the device's current version, so the same effect now
    // finds T1 after T0.
    device.psVersion = D3DPS_VERSION(1, 4);
    EXPECT_EQ(effect->FindNextValidTechnique("T0", &next), S_OK);
    EXPECT_STREQ(next, "T1");
    effect->Release();
}

TEST(EffectObject, CreationFailuresGiveMessagesAndNoEffect) {
    FakeEffectDevice device;
    // Wobble is no known state. It stands on the seventh line after four spaces, hence the
    // expected position 7,5; Zbias on the line before is accepted.
    const char bad[] = "MATRIX WORLD;\nTECHNIQUE T0\n{\n  PASS P0\n  {\n    Zbias = 1;\n    Wobble = 2;\n";
    ID3DXEffect* effect = (ID3DXEffect*)1;
    ID3DXBuffer* errors = nullptr;
    EXPECT_LT(CreateEffectOnDevice(&device, bad, sizeof(bad) - 1, &effect, &errors), 0);
    EXPECT_EQ(effect, nullptr);
    ASSERT_NE(errors, nullptr);
    const char* text = (const char*)errors->GetBufferPointer();
    EXPECT_EQ(strncmp(text, "memory(7,5): error", 18), 0) << text;
    errors->Release();
    // The error buffer is optional: the call must still fail cleanly when none is asked for.
    EXPECT_LT(CreateEffectOnDevice(&device, bad, sizeof(bad) - 1, &effect, nullptr), 0);
    EXPECT_LT(D3DXCreateEffect(nullptr, bad, sizeof(bad) - 1, nullptr, nullptr, 0, nullptr, &effect, nullptr), 0);
    EXPECT_EQ(device.liveShaders, 0);
}

TEST(AssembleShader, CodeReadsBackAndErrorsArePositioned) {
    const char text[] = "ps.1.4\ndef c0,1.0,0.0,0.0,0.0\ntexld r0,t0\nmov r0.a,c0.r\n\n";
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXAssembleShader(text, sizeof(text) - 1, nullptr, nullptr, 0, &code, &errors), S_OK);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(errors, nullptr);
    const DWORD* words = (const DWORD*)code->GetBufferPointer();
    EXPECT_EQ(words[0], D3DPS_VERSION(1, 4));
    ShaderProgram program;
    ASSERT_EQ(ShaderProgramFromCode(words, &program), 1);
    EXPECT_EQ(program.kind, SHADER_PIXEL_1_4);
    // Only texld and mov count as instructions; the version line and the def are not part of this
    // list.
    EXPECT_EQ(program.code.size(), 2u);
    code->Release();

    const char bad[] = "ps.1.4\ntexld r0,t0\nmul_x3 r0, r0, v0\n";
    EXPECT_LT(D3DXAssembleShader(bad, sizeof(bad) - 1, nullptr, nullptr, 0, &code, &errors), 0);
    // The pointer still held the released buffer from the first call, so null here proves that a
    // failed call overwrites it.
    EXPECT_EQ(code, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(strncmp((const char*)errors->GetBufferPointer(), "memory(3,1): error", 18), 0);
    errors->Release();
    EXPECT_LT(D3DXAssembleShader(bad, sizeof(bad) - 1, nullptr, nullptr, 0, &code, nullptr), 0);
    // Words that D3DXAssembleShader did not produce are refused with 0, where its own code gave 1
    // above.
    const DWORD notOurs[4] = {0xFFFF0200u, 0, 0, 0x0000FFFFu};
    EXPECT_EQ(ShaderProgramFromCode(notOurs, &program), 0);
}
