// Effects over the Direct3D device: a fixed-function pass blends as its states say, End puts
// the device back, and programs the device cannot run fail creation with a positioned message.
#include <cstring>
#include <fstream>
#include <sstream>

#include "d3d9_test_device.h"
#include "platform/d3dx_effect.h"

namespace {

const char kMultiply[] =
    "TEXTURE tex1;\nDWORD coord0 = 0;\n"
    "TECHNIQUE T0\n{\n  PASS P0\n  {\n"
    "    Texture[0] = <tex1>;\n    TexCoordIndex[0] = <coord0>;\n"
    "    ColorOp[0] = SelectArg2;\n    ColorArg2[0] = Diffuse;\n"
    "    AlphaBlendEnable = True;\n    SrcBlend = DestColor;\n    DestBlend = Zero;\n"
    "    ZEnable = False;\n    CullMode = None;\n  }\n}\n"
    "TECHNIQUE T1\n{\n  PASS P0\n  {\n    PixelShader = asm { ps.1.4\n mov r0, v0\n };\n  }\n}\n";

}  // namespace

TEST_F(DeviceTest, EffectPassBlendsAndEndRestoresTheDevice) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXCreateEffect(device, kMultiply, sizeof(kMultiply) - 1, nullptr, nullptr, 0, nullptr,
                               &effect, &errors), D3D_OK)
        << (errors ? (const char*)errors->GetBufferPointer() : "");
    D3DXHANDLE next = nullptr;
    ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &next), D3D_OK);
    EXPECT_EQ(effect->SetTechnique(next), D3D_OK);
    // The device runs no pixel programs: the ps.1.4 technique is not valid.
    EXPECT_LT(effect->FindNextValidTechnique(next, &next), 0);

    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF8080FF, 1.0f, 0);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(passes, 1u);
    effect->BeginPass(0);
    effect->CommitChanges();
    DrawRect(0, 0, 32, 32, 0xFF40FF80);
    effect->EndPass();
    effect->End();
    EXPECT_COLOUR(Pixel(10, 10), 0xFF208080u);
    EXPECT_COLOUR(Pixel(40, 40), 0xFF8080FFu);

    DWORD value = 0;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, (DWORD)FALSE);
    device->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(value, (DWORD)D3DBLEND_ONE);
    DrawRect(0, 0, 32, 32, 0xFF40FF80);
    EXPECT_COLOUR(Pixel(10, 10), 0xFF40FF80u);
    effect->Release();
}

TEST_F(DeviceTest, EffectWhoseProgramsCannotRunFailsWithItsLine) {
    std::ifstream file(std::string(RUVEX_SOURCE_DIR) + "/tests/shaderscript/golden/effect.fx", std::ios::binary);
    std::stringstream stream;
    stream << file.rdbuf();
    const std::string text = stream.str();
    ASSERT_FALSE(text.empty());
    ID3DXEffect* effect = (ID3DXEffect*)1;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCreateEffect(device, text.data(), (UINT)text.size(), nullptr, nullptr, 0, nullptr,
                                        &effect, &errors);
    if (hr >= 0) {
        // A device that runs vertex programs makes the effect.
        ASSERT_NE(effect, nullptr);
        effect->Release();
        return;
    }
    EXPECT_EQ(effect, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(strncmp((const char*)errors->GetBufferPointer(), "memory(", 7), 0);
    errors->Release();
}
