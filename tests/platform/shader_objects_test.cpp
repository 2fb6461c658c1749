// Shader objects made from assembled code, and draws with them: the vertex program reads the
// device's interleaved arrays by declaration and lands where the device's clip space puts it.
#include <gtest/gtest.h>

#include <cstring>

#include "gl_test_context.h"
#include "platform/d3d9_shaders.h"
#include "platform/d3dx_shader.h"

namespace {

ID3DXBuffer* Assemble(const char* text) {
    ID3DXBuffer* code = nullptr;
    EXPECT_EQ(D3DXAssembleShader(text, (UINT)strlen(text), nullptr, nullptr, 0, &code, nullptr), S_OK) << text;
    return code;
}

struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

}  // namespace

TEST(ShaderObjects, MadeFromTheirOwnKindOfCodeOnly) {
    ID3DXBuffer* ps = Assemble("ps.1.4\nmov r0, v0\n");
    ID3DXBuffer* vs = Assemble("vs.1.1\ndcl_position v0\nmov oPos, v0\n");
    ASSERT_TRUE(ps && vs);
    IDirect3DPixelShader9* pixel = nullptr;
    IDirect3DVertexShader9* vertex = nullptr;
    EXPECT_EQ(CreatePixelShaderObject((const DWORD*)vs->GetBufferPointer(), &pixel), D3DERR_INVALIDCALL);
    EXPECT_EQ(pixel, nullptr);
    ASSERT_EQ(CreatePixelShaderObject((const DWORD*)ps->GetBufferPointer(), &pixel), D3D_OK);
    ASSERT_EQ(CreateVertexShaderObject((const DWORD*)vs->GetBufferPointer(), &vertex), D3D_OK);
    ASSERT_NE(ShaderProgramOf(pixel), nullptr);
    EXPECT_EQ(ShaderProgramOf(pixel)->kind, SHADER_PIXEL_1_4);
    EXPECT_EQ(ShaderProgramOf(vertex)->kind, SHADER_VERTEX_1_1);
    EXPECT_EQ(ShaderProgramOf((IDirect3DPixelShader9*)nullptr), nullptr);
    pixel->Release();
    EXPECT_EQ(CreatePixelShaderObject(nullptr, &pixel), D3DERR_INVALIDCALL);
    ASSERT_EQ(CreatePixelShaderObject((const DWORD*)ps->GetBufferPointer(), &pixel), D3D_OK);
    EXPECT_EQ(pixel->AddRef(), 2u);
    EXPECT_EQ(pixel->Release(), 1u);
    EXPECT_EQ(pixel->Release(), 0u);
    vertex->Release();
    ps->Release();
    vs->Release();
}

TEST(ShaderObjects, DrawBindsArraysByDeclarationInTheDevicesClipSpace) {
    GLTestContext gl;
    ASSERT_TRUE(gl.Open()) << SDL_GetError();
    ID3DXBuffer* code = Assemble(
        "vs.1.1\ndcl_position v0\ndcl_color0 v5\ndcl_texcoord0 v7\n"
        "mov oPos, v0\nmul oD0, v5, c3\nmov oT0, v7\n");
    IDirect3DVertexShader9* vertex = nullptr;
    ASSERT_EQ(CreateVertexShaderObject((const DWORD*)code->GetBufferPointer(), &vertex), D3D_OK);
    code->Release();
    // One triangle covering the top half of the viewport in Direct3D's clip space (y up).
    const Vertex vertices[3] = {
        {-1.0f, 1.0f, 0.5f, 0xFF4080C0u, 0, 0},
        {3.0f, 1.0f, 0.5f, 0xFF4080C0u, 1, 0},
        {-1.0f, -0.02f, 0.5f, 0xFF4080C0u, 0, 1},
    };
    ShaderDrawArrays arrays = {};
    arrays.vertices = (const uint8_t*)vertices;
    arrays.stride = sizeof(Vertex);
    arrays.positionOffset = 0;
    arrays.positionSize = 3;
    arrays.normalOffset = -1;
    arrays.diffuseOffset = 12;
    arrays.specularOffset = -1;
    arrays.texCoordCount = 1;
    arrays.texCoordOffset[0] = 16;
    arrays.texCoordSize[0] = 2;
    float constants[96 * 4] = {};
    constants[3 * 4 + 0] = 1.0f;
    constants[3 * 4 + 1] = 0.5f;
    constants[3 * 4 + 2] = 1.0f;
    constants[3 * 4 + 3] = 1.0f;
    gl.Target(16, 16, false);
    ASSERT_EQ(BeginShaderDraw(ShaderProgramOf(vertex), nullptr, constants, nullptr, arrays, 16, 16), 1);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    EndShaderDraw();
    const std::vector<float> pixels = gl.Read();
    // Rows are read bottom first: the device keeps surfaces top row first, so the top half of
    // the picture is the first eight rows here.
    const float* inside = &pixels[(2 * 16 + 4) * 4];
    const float* outside = &pixels[(13 * 16 + 4) * 4];
    // D3DCOLOR 0xFF4080C0 is red 0x40, green 0x80, blue 0xC0; c3 halves green.
    EXPECT_NEAR(inside[0] * 255.0f, 0x40, 1.0f);
    EXPECT_NEAR(inside[1] * 255.0f, 0x40, 1.0f);
    EXPECT_NEAR(inside[2] * 255.0f, 0xC0, 1.0f);
    EXPECT_NEAR(inside[3], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(outside[3], 0.0f);
    vertex->Release();
}
