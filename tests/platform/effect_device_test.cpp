// Effects over the Direct3D device: a fixed-function pass blends as its states say, End puts
// the device back, and programs the device cannot run fail creation with a positioned message.
#include <cstring>
#include <fstream>
#include <sstream>

#include "d3d9_test_device.h"
#include "platform/d3dx_effect.h"

namespace {

// T0 passes the vertex colour through stage 0 and blends it as source x destination + 0, so what
// is drawn multiplies what is already there. SelectArg2 ignores the texture, which is why the test
// can leave tex1 unset. T1 holds only a pixel program and so tests technique validation.
const char kMultiply[] =
    "TEXTURE tex1;\nDWORD coord0 = 0;\n"
    "TECHNIQUE T0\n{\n  PASS P0\n  {\n"
    "    Texture[0] = <tex1>;\n    TexCoordIndex[0] = <coord0>;\n"
    "    ColorOp[0] = SelectArg2;\n    ColorArg2[0] = Diffuse;\n"
    "    AlphaBlendEnable = True;\n    SrcBlend = DestColor;\n    DestBlend = Zero;\n"
    "    ZEnable = False;\n    CullMode = None;\n  }\n}\n"
    "TECHNIQUE T1\n{\n  PASS P0\n  {\n    PixelShader = asm { ps.1.4\n mov r0, v0\n };\n  }\n}\n";

}  // namespace

// Checks the pass twice: by the blended pixels while it is active, then after End by reading the
// states back and by drawing the same rectangle again without the effect.
TEST_F(DeviceTest, EffectPassBlendsAndEndRestoresTheDevice) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXCreateEffect(device, kMultiply, sizeof(kMultiply) - 1, nullptr, nullptr, 0, nullptr,
                               &effect, &errors), D3D_OK)
        << (errors ? (const char*)errors->GetBufferPointer() : "");
    D3DXHANDLE next = nullptr;
    ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &next), D3D_OK);
    // T0 has to be selected here, because the next search writes its result over the same handle.
    EXPECT_EQ(effect->SetTechnique(next), D3D_OK);
    // The device runs pixel programs: the ps.1.4 technique is valid too.
    EXPECT_EQ(effect->FindNextValidTechnique(next, &next), D3D_OK);

    // Both states are given values the pass changes (blending off, source factor One), so the
    // reads after End can tell a restored state from a leftover one.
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
    // Each channel is drawn x cleared / 255: red 0x40 x 0x80 gives 0x20, green 0xFF x 0x80 gives
    // 0x80, blue 0x80 x 0xFF gives 0x80.
    EXPECT_COLOUR(Pixel(10, 10), 0xFF208080u);
    EXPECT_COLOUR(Pixel(40, 40), 0xFF8080FFu);

    DWORD value = 0;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, (DWORD)FALSE);
    device->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(value, (DWORD)D3DBLEND_ONE);
    // With blending off again the same rectangle replaces the pixel. Had the multiply state
    // survived End, the result would be darker than the drawn colour.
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
    // A non-null marker, so the null check after a failed creation proves that the call wrote the
    // pointer.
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
    // Only the seven characters of the prefix are compared, so the line and column that follow may
    // change with the script.
    EXPECT_EQ(strncmp((const char*)errors->GetBufferPointer(), "memory(", 7), 0);
    errors->Release();
}

namespace {

// The field order is fixed by the vertex declaration in the test below: position at byte 0, normal
// at 12, texture coordinate at 24, 32 bytes in all. Change both together.
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Makes a texture one row high with a single level, and returns null if the device refuses it. The
// caller owns the reference and must release it.
IDirect3DTexture9* SolidTexture(IDirect3DDevice9* device, UINT width, const D3DCOLOR* texels) {
    IDirect3DTexture9* texture = nullptr;
    if (device->CreateTexture(width, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr) < 0) {
        return nullptr;
    }
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    // A single copy is enough because there is one row; a taller texture would have to step by
    // locked.Pitch.
    memcpy(locked.pBits, texels, width * sizeof(D3DCOLOR));
    texture->UnlockRect(0);
    return texture;
}

}  // namespace

// The ship script's vertex program run by the device itself: positions through WORLD and
// VIEWPROJ, and the environment coordinate 0.5 + 0.5 x normal.x picking the left or right texel
// of the environment map, added signed onto a mid-grey base texture.
TEST_F(DeviceTest, GameScriptVertexProgramDrawsOnTheDevice) {
    std::ifstream file(std::string(RUVEX_SOURCE_DIR) + "/tests/shaderscript/golden/effect.fx", std::ios::binary);
    std::stringstream stream;
    stream << file.rdbuf();
    const std::string text = stream.str();
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXCreateEffect(device, text.data(), (UINT)text.size(), nullptr, nullptr, 0, nullptr, &effect,
                               &errors), D3D_OK)
        << (errors ? (const char*)errors->GetBufferPointer() : "");
    // A signed add gives base + environment - 0.5. A byte of 0x80 is about 0.502, so the sum is
    // the environment texel to within one step, and the expected pixels below are simply the two
    // texels.
    const D3DCOLOR grey = 0xFF808080;
    const D3DCOLOR envTexels[2] = {0xFFC04020, 0xFF2060A0};
    IDirect3DTexture9* base = SolidTexture(device, 1, &grey);
    IDirect3DTexture9* env = SolidTexture(device, 2, envTexels);
    ASSERT_TRUE(base && env);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Laid out for row vectors, with the shift in the last four floats. Depth becomes 0.1 z + 0.5,
    // so the quads at z = 0 land at 0.5, inside 0..1.
    const float viewProj[16] = {0.7f, 0, 0, 0, 0, 0.7f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0.5f, 1};
    effect->SetMatrixFloats("WORLD", identity);
    effect->SetMatrixFloats("VIEWPROJ", viewProj);
    effect->SetTexture("tex", base);
    effect->SetTexture("env", env);

    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    device->SetVertexDeclaration(declaration);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);

    // Two quads, each drawn with both windings so culling keeps one: the left one's normal points
    // left (environment u 0.2), the right one's right (u 0.8).
    MeshVertex quads[2][12];
    for (int q = 0; q < 2; q++) {
        // The gap from -0.05 to 0.05 keeps the quads apart, so the centre column stays at the
        // clear colour. With z at -0.8 the normals have unit length: 0.36 + 0.64 = 1.
        const float x0 = q == 0 ? -0.5f : 0.05f, x1 = q == 0 ? -0.05f : 0.5f, nx = q == 0 ? -0.6f : 0.6f;
        const float corners[6][2] = {{x0, -0.5f}, {x1, -0.5f}, {x1, 0.5f}, {x0, -0.5f}, {x1, 0.5f}, {x0, 0.5f}};
        for (int i = 0; i < 6; i++) {
            quads[q][i] = {corners[i][0], corners[i][1], 0.0f, nx, 0.0f, -0.8f, 0.5f, 0.5f};
            // Vertices 6 to 11 are 0 to 5 backwards, which reverses the winding of both triangles.
            quads[q][11 - i] = quads[q][i];
        }
    }
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(passes, 1u);
    effect->BeginPass(0);
    effect->CommitChanges();
    // Two quads of 12 vertices make 24, which is 8 triangles; the count must follow the size of
    // the array.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 8, quads, sizeof(MeshVertex)), D3D_OK);
    effect->EndPass();
    effect->End();

    // Screen x = (0.7 x + 1) / 2 x 64: the left quad covers 20.8..30.9, the right 33.1..43.2.
    EXPECT_COLOUR(Pixel(25, 32), 0xFFC04020u);
    EXPECT_COLOUR(Pixel(38, 32), 0xFF2060A0u);
    EXPECT_COLOUR(Pixel(38, 24), 0xFF2060A0u);
    // Column 32 falls in the gap between the quads. Vertically they cover 20.8..43.2 by the same
    // formula, so rows 24 and 32 are inside and row 8 is outside.
    EXPECT_COLOUR(Pixel(32, 32), 0xFF000000u);
    EXPECT_COLOUR(Pixel(10, 32), 0xFF000000u);
    EXPECT_COLOUR(Pixel(38, 8), 0xFF000000u);

    device->SetVertexDeclaration(nullptr);
    declaration->Release();
    effect->Release();
    base->Release();
    env->Release();
}
