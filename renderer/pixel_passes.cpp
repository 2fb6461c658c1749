// Three screen rectangles drawn through small version 1.4 pixel shaders: a four-tap box filter
// of the stage-0 texture, a base texture times the dot product of two vector textures and a
// lightmap, and an image sampled at coordinates pushed aside by an offset texture. Without
// pixel shader 1.4 the first two fall back to fixed-function passes; the third draws nothing.
#include <cstdio>
#include <cstring>

#include "platform/d3dx_shader.h"
#include "renderer/render_context.h"

namespace {

// A screen vertex with four texture pairs (FVF XYZRHW | DIFFUSE | TEX4).
struct PassVertex {
    // The field order is the one Direct3D expects for this vertex format: 16 bytes of position, 4
    // of colour and 32 of texture pairs, 52 in all.
    float x, y, z, rhw;
    D3DCOLOR colour;
    float uv[4][2];
};
static_assert(sizeof(PassVertex) == 52);
// The sum of 0x004 for XYZRHW, 0x040 for DIFFUSE and 0x400 for four texture pairs. It must change
// together with PassVertex.
constexpr DWORD PASS_FVF = 0x444;

// These numbers index both kShaderTexts and the context's pixelShaders, so the order of the table
// below must follow them.
constexpr int FOUR_TAP_SHADER = 0;
constexpr int BUMP_LIGHTMAP_SHADER = 1;
constexpr int DISTORTION_SHADER = 2;

// Each tap is multiplied by the vertex colour and the products are added, so that colour is the
// weight of one tap. At 0.25, taps of 0.2, 0.4, 0.6 and 0.8 give 0.5. The output alpha is the
// constant 1; the vertex alpha is not read.
const char kFourTapText[] = "ps.1.4\n"
                            "def c0,1.0,0.0,0.0,0.0\n"
                            "texld r0,t0\n"
                            "texld r1,t1\n"
                            "texld r2,t2\n"
                            "texld r3,t3\n"
                            "mul r0.rgb,r0,v0\n"
                            "mad r0.rgb,r1,v0,r0\n"
                            "mad r0.rgb,r2,v0,r0\n"
                            "mad r0.rgb,r3,v0,r0\n"
                            "mov r0.a,c0.r\n"
                            "\n";
// The _bx2 modifier turns stored 0 to 1 into -1 to 1, so two texels of (0.5, 0.5, 1) become (0, 0,
// 1) and their dot product is 1. With base 0.3 the doubling multiply gives 0.6, and a white vertex
// colour and a lightmap of 0.5 bring it to 0.3. Alpha comes from the vertex alone.
const char kBumpLightmapText[] = "ps.1.4\n"
                                 "texld r0,t0\n"
                                 "texld r1,t1\n"
                                 "texld r2,t2\n"
                                 "texld r3,t3\n"
                                 "dp3 r4.rgb,r1_bx2,r2_bx2\n"
                                 "mul_x2 r0.rgb,r0,r4\n"
                                 "mul r0.rgb,r0,v0\n"
                                 "mul r0.rgb,r0,r3\n"
                                 "mov r0.a,v0.a\n"
                                 "\n";
// An offset texel of 0.5 moves the image coordinate by nothing, 1 by +0.15 and 0 by -0.15, in
// texture units. The phase line is needed because the second texld reads a coordinate computed in
// the first half. The vertex colour's rgb is not used, only its alpha.
const char kDistortionText[] = "ps.1.4\n"
                               "def c0,0.15,0.15,0.0,0.0\n"
                               "texld r0,t0\n"
                               "texcrd r5.rgb,t1.xyz\n"
                               "mad r5.rg,c0,r0_bx2,r5\n"
                               "phase\n"
                               "texld r1,r5\n"
                               "mov r0.rgb,r1\n"
                               "mov r0.a,v0.a\n"
                               "\n";
// The lengths leave out the closing null character. Any edit to a shader text must update its
// count here or the build stops.
static_assert(sizeof(kFourTapText) - 1 == 170);
static_assert(sizeof(kBumpLightmapText) - 1 == 149);
static_assert(sizeof(kDistortionText) - 1 == 135);

struct ShaderText {
    const char* text;
    UINT length;
    // When false, the assembler is given no place for its messages and a failure is reported just
    // as "not assembled".
    bool wantErrors;
};
const ShaderText kShaderTexts[3] = {
    { kFourTapText, sizeof(kFourTapText) - 1, true },
    { kBumpLightmapText, sizeof(kBumpLightmapText) - 1, true },
    { kDistortionText, sizeof(kDistortionText) - 1, false },
};

// Makes the shader on first use and sets it on the device.
void UseShader(CRenderContext* context, int which)
{
    // A reference into the context's table, so a shader created below is kept for later draws
    // until ReleasePixelShaders drops it. The device must exist; the drawing methods check that
    // before they call.
    IDirect3DPixelShader9*& entry = context->pixelShaders[which];
    if (entry == nullptr) {
        const ShaderText& t = kShaderTexts[which];
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        // Results of zero or above are success. On failure the entry stays null, so the next use
        // tries again.
        if (D3DXAssembleShader(t.text, t.length, nullptr, nullptr, 0, &code, t.wantErrors ? &errors : nullptr) >= 0
            && code != nullptr) {
            context->device->CreatePixelShader((const DWORD*)code->GetBufferPointer(), &entry);
        } else {
            fprintf(stderr, "pixel shader %d: %s\n", which,
                errors != nullptr ? (const char*)errors->GetBufferPointer() : "not assembled");
        }
        // The two buffers are released separately, as either may be present without the other.
        if (code != nullptr) {
            code->Release();
        }
        if (errors != nullptr) {
            errors->Release();
        }
    }
    // A null entry puts the device back on fixed-function pixel processing, so a failed shader
    // does not stop the draw that follows.
    context->device->SetPixelShader(entry);
}

// The Direct3D texture of a texture number: a slot of the texture set, or render-target texture
// -n - 1; null for an empty slot or a number below -10.
IDirect3DBaseTexture9* TextureOf(CRenderContext* context, int number)
{
    // Texture slots are looked up through textureHandles, whose manager UseTextureManager can
    // change.
    if (number >= 0) {
        return context->textureHandles[number];
    }
    // -1 becomes index 0 and -10 becomes index 9.
    const int index = -number - 1;
    return index < RENDER_TARGET_MAX ? context->targetTextures[index] : nullptr;
}

// Right and bottom texture coordinates of the used part, which starts at the top left corner.
struct Extent {
    float u, v;
};

// The part of a texture that the rectangle's pair spans: all of it, or for a render-target
// texture with variable "I" non-zero, the part a back-buffer-sized image covers.
Extent ExtentOf(CRenderContext* context, int number)
{
    const int index = -number - 1;
    // The tests on number come before the size look-up below, which would otherwise read outside
    // renderTargetSizes.
    if (context->GetVariable("I") == 0 || number >= 0 || index >= RENDER_TARGET_MAX) {
        return Extent{ 1.0f, 1.0f };
    }
    // Render-target textures are treated as square. An 800 by 600 back buffer in a texture of side
    // 1024 covers 0.78125 by 0.5859375.
    const float side = (float)context->renderTargetSizes[index];
    return Extent{ (float)context->width / side, (float)context->height / side };
}

// Texture coordinates at the edges of the screen rectangle, for one of the four pairs.
struct PairRect {
    float left, top, right, bottom;
};

// Draws with whatever shader, textures and vertex format are set, so callers choose PASS_FVF
// first. All four pairs are written to every vertex, even those a shader does not read.
void DrawRect(CRenderContext* context, float x, float y, float w, float h, const PairRect pairs[4], float r, float g,
    float b, float a)
{
    PassVertex corners[4] = {};
    // The corners run top left, top right, bottom right, bottom left, the order a two-triangle fan
    // needs.
    const float px[4] = { x, x + w, x + w, x };
    const float py[4] = { y, y, y + h, y + h };
    const D3DCOLOR colour = PackColour(r, g, b, a);
    for (int c = 0; c < 4; ++c) {
        corners[c].x = px[c];
        corners[c].y = py[c];
        corners[c].z = 0.5f;
        // The reciprocal of the depth halfway between the planes: near 1 and far 999 give 0.002.
        // Being equal at all corners, it leaves the texture coordinates to vary linearly across
        // the rectangle.
        corners[c].rhw = 2.0f / (context->nearPlane + context->farPlane);
        corners[c].colour = colour;
        for (int k = 0; k < 4; ++k) {
            // Corners 1 and 2 are the right-hand ones, and 2 and 3 the bottom ones, matching px
            // and py.
            corners[c].uv[k][0] = c == 1 || c == 2 ? pairs[k].right : pairs[k].left;
            corners[c].uv[k][1] = c >= 2 ? pairs[k].bottom : pairs[k].top;
        }
    }
    context->device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, corners, sizeof(PassVertex));
}

PairRect Spanning(const Extent& e) { return PairRect{ 0.0f, 0.0f, e.u, e.v }; }

// The three filters share one type and come in the order mip, mag, min, so a swapped pair would
// compile unnoticed.
void SetSamplerFilters(IDirect3DDevice9* device, DWORD sampler, DWORD mip, DWORD mag, DWORD min)
{
    device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, mip);
    device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, mag);
    device->SetSamplerState(sampler, D3DSAMP_MINFILTER, min);
}

void DisableStages(IDirect3DDevice9* device, DWORD first, DWORD last)
{
    // The last stage is included: 1 to 3 switches off three stages.
    for (DWORD stage = first; stage <= last; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
}

void ModulateStage(IDirect3DDevice9* device, DWORD stage, DWORD colourOp, DWORD arg2, DWORD alphaOp)
{
    device->SetTextureStageState(stage, D3DTSS_COLOROP, colourOp);
    device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
    device->SetTextureStageState(stage, D3DTSS_ALPHAOP, alphaOp);
    // With SELECTARG1 the alpha of the stage before passes through untouched and the second
    // argument is not needed. Otherwise the texture's alpha is combined with arg2.
    if (alphaOp == D3DTOP_SELECTARG1) {
        device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    } else {
        device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, arg2);
    }
}

}  // namespace

void CRenderContext::ReleasePixelShaders()
{
    for (IDirect3DPixelShader9*& shader : pixelShaders) {
        if (shader != nullptr) {
            shader->Release();
        }
        // Clearing the entry makes UseShader build the shader again on its next use, and makes a
        // second call here harmless.
        shader = nullptr;
    }
}

void CRenderContext::DrawFourTapQuad2D(float x, float y, float w, float h, float d, float r, float g, float b,
    float a)
{
    if (device == nullptr) {
        return;
    }
    // Each tap sees a window of size 1 - d moved by d or 0 along each axis, so no coordinate
    // passes 1. With d = 0.01 the first pair runs from 0.01 to 1 and the last from 0 to 0.99.
    const float shift[4][2] = { { d, d }, { 0.0f, d }, { d, 0.0f }, { 0.0f, 0.0f } };
    PairRect pairs[4];
    for (int k = 0; k < 4; ++k) {
        pairs[k] = PairRect{ shift[k][0], shift[k][1], shift[k][0] + 1.0f - d, shift[k][1] + 1.0f - d };
    }
    if (!g_CapsPixelShader14) {
        // One rectangle per tap, all at the same place and in the same colour, where the shader
        // adds the four taps in a single draw.
        for (const PairRect& p : pairs) {
            DrawQuad2DAlpha(x, y, w, h, p.left, p.top, p.right, p.bottom, r, g, b, a);
        }
        return;
    }
    device->SetFVF(PASS_FVF);
    UseShader(this, FOUR_TAP_SHADER);
    // GetTexture adds a reference to what it returns, which is released at the end. The entry is
    // cleared first so that a failed call leaves null there.
    savedStageTextures[0] = nullptr;
    device->GetTexture(0, &savedStageTextures[0]);
    // Each texld reads the stage with its register's number, so the one source texture has to be
    // bound to all four.
    for (DWORD stage = 1; stage <= 3; ++stage) {
        device->SetTexture(stage, savedStageTextures[0]);
    }
    DrawRect(this, x, y, w, h, pairs, r, g, b, a);
    // Stage 0 keeps its texture, which the caller bound; only the stages added here are emptied.
    for (DWORD stage = 1; stage <= 3; ++stage) {
        device->SetTexture(stage, nullptr);
    }
    DisableStages(device, 1, 3);
    device->SetPixelShader(nullptr);
    // Stage 0 may have been empty, in which case there is no reference to give back.
    if (savedStageTextures[0] != nullptr) {
        savedStageTextures[0]->Release();
        savedStageTextures[0] = nullptr;
    }
}

void CRenderContext::DrawBumpLightmapQuad2D(float x, float y, float w, float h, int lightmap, int base, int vectorsA,
    int vectorsB, float r, float g, float b, float a)
{
    if (device == nullptr) {
        return;
    }
    // Remembered because the two-pass path draws into passTarget before it returns here.
    const int entryTarget = currentTarget;
    const Extent lightmapExtent = ExtentOf(this, lightmap);
    const Extent baseExtent = ExtentOf(this, base);
    const Extent aExtent = ExtentOf(this, vectorsA);
    const Extent bExtent = ExtentOf(this, vectorsB);
    const int filters = GetVariable("I");
    if (g_CapsPixelShader14) {
        // This order must match both the SetTexture calls below and the shader's registers: base,
        // first vectors, second vectors, lightmap. The parameters list the lightmap first.
        const PairRect pairs[4] = { Spanning(baseExtent), Spanning(aExtent), Spanning(bExtent),
            Spanning(lightmapExtent) };
        device->SetFVF(PASS_FVF);
        UseShader(this, BUMP_LIGHTMAP_SHADER);
        device->SetTexture(0, TextureOf(this, base));
        device->SetTexture(1, TextureOf(this, vectorsA));
        device->SetTexture(2, TextureOf(this, vectorsB));
        device->SetTexture(3, TextureOf(this, lightmap));
        // Ties each stage to the texture pair of the same number, replacing any other mapping set
        // earlier.
        for (DWORD stage = 0; stage < 4; ++stage) {
            device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        }
        for (DWORD sampler = 0; sampler < 4; ++sampler) {
            if (filters == 0) {
                SetSamplerFilters(device, sampler, D3DTEXF_NONE, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
            } else {
                SetSamplerFilters(device, sampler, D3DTEXF_NONE, D3DTEXF_NONE, D3DTEXF_NONE);
            }
        }
        DrawRect(this, x, y, w, h, pairs, r, g, b, a);
        // Frees the stages, so that a render-target texture used here is not still bound when it
        // is next drawn into.
        for (DWORD stage = 0; stage < 4; ++stage) {
            device->SetTexture(stage, nullptr);
        }
        // With filters at 0 the samplers are already linear; at 1 they were set to none for this
        // draw and go back to linear.
        if (filters == 1) {
            for (DWORD sampler = 0; sampler < 4; ++sampler) {
                SetSamplerFilters(device, sampler, D3DTEXF_NONE, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
            }
        }
        DisableStages(device, 1, 3);
        device->SetPixelShader(nullptr);
        return;
    }

    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    // Only a texture target can hold the bump term: any other code would name a size and a texture
    // number outside the render-target tables, so it takes the single multiplying pass.
    const bool passTargetValid = passTarget >= TARGET_TEXTURE_FIRST && passTarget < TARGET_TEXTURE_FIRST + RENDER_TARGET_MAX;
    if (g_CapsDot3 && passTargetValid) {
        // The bump term base x (A . B) is built in the pass target's texture, then added over
        // the lightmap on the entry target.
        SetState(9, passTarget);
        SetState(6, 0);
        SetState(4, 0);
        BindTexture(vectorsA);
        BindTextureStage1(vectorsB);
        // The rectangle is drawn in white, so stage 0 hands the texels of vectorsA on unchanged as
        // the first factor of the dot product in stage 1.
        ModulateStage(device, 0, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_MODULATE);
        ModulateStage(device, 1, D3DTOP_DOTPRODUCT3, D3DTA_CURRENT, D3DTOP_SELECTARG1);
        float passWidth = w, passHeight = h;
        // The size is asked for after the switch to passTarget. With filters at 0 the pass fills
        // the whole target; otherwise it covers w by h pixels from the top left corner.
        if (filters == 0) {
            passWidth = (float)GetTargetWidth();
            passHeight = (float)GetTargetHeight();
        }
        DrawQuad2DTwoTextures(0.0f, 0.0f, passWidth, passHeight, 0.0f, 0.0f, aExtent.u, aExtent.v, 0.0f, 0.0f,
            bExtent.u, bExtent.v, 1.0f, 1.0f, 1.0f, 1.0f);
        SetState(5, 0);
        SetState(14, 0);
        BindTexture(base);
        SetState(6, 49);
        SetState(4, 0);
        // The rectangle is the one used for the dot product, so each base texel lands on the value
        // that belongs to it. White again leaves the caller's colour for the final draw.
        DrawQuad2DAlpha(0.0f, 0.0f, passWidth, passHeight, 0.0f, 0.0f, baseExtent.u, baseExtent.v, 1.0f, 1.0f, 1.0f,
            1.0f);
        SetState(9, entryTarget);
        BindTexture(lightmap);
        // Turns the target code into the negative numbering of render-target textures: 38 gives -1
        // and 40 gives -3.
        BindTextureStage1(-(passTarget - 37));
        Extent passExtent = { 1.0f, 1.0f };
        // Reads back just the part the passes covered. With w 512, h 256 and a side of 1024 that
        // is 0.5 by 0.25; with filters at 0 the passes filled the target, so the extent stays 1 by
        // 1.
        if (filters != 0) {
            const float side = (float)renderTargetSizes[passTarget - TARGET_TEXTURE_FIRST];
            passExtent = Extent{ w / side, h / side };
        }
        SetState(6, 18);
        ModulateStage(device, 0, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_MODULATE);
        ModulateStage(device, 1, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTOP_SELECTARG1);
        SetState(4, 5);
        // The caller's position and colour enter only here, so the colour is applied once.
        DrawQuad2DTwoTextures(x, y, w, h, 0.0f, 0.0f, lightmapExtent.u, lightmapExtent.v, 0.0f, 0.0f, passExtent.u,
            passExtent.v, r, g, b, a);
        return;
    }
    // Without a usable dot-product pass the two vector textures are ignored, and lightmap and base
    // are drawn together in one go.
    SetState(9, entryTarget);
    SetState(6, 49);
    SetState(4, 5);
    BindTexture(lightmap);
    BindTextureStage1(base);
    DrawQuad2DTwoTextures(x, y, w, h, 0.0f, 0.0f, lightmapExtent.u, lightmapExtent.v, 0.0f, 0.0f, baseExtent.u,
        baseExtent.v, r, g, b, a);
    SetState(5, 0);
    SetState(14, 0);
}

void CRenderContext::DrawDistortedQuad2D(float x, float y, float w, float h, int offsetTexture, int imageTexture,
    float r, float g, float b, float a)
{
    if (device == nullptr || !g_CapsPixelShader14) {
        return;
    }
    // The shader reads pairs 0 and 1 only. The other two are zero because the vertex format still
    // carries them.
    const PairRect pairs[4] = { Spanning(ExtentOf(this, offsetTexture)), Spanning(ExtentOf(this, imageTexture)),
        PairRect{}, PairRect{} };
    device->SetFVF(PASS_FVF);
    UseShader(this, DISTORTION_SHADER);
    device->SetTexture(0, TextureOf(this, offsetTexture));
    device->SetTexture(1, TextureOf(this, imageTexture));
    // The filters are linear here whatever variable "I" holds; the variable affects only the
    // extents.
    for (DWORD sampler = 0; sampler < 2; ++sampler) {
        SetSamplerFilters(device, sampler, D3DTEXF_NONE, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    }
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    DrawRect(this, x, y, w, h, pairs, r, g, b, a);
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    // Puts stage 0 back to texture times vertex colour for the fixed-function draws that follow
    // once the shader is removed.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Only stages 0 and 1 were given textures here, so stages 2 and 3 are left alone.
    DisableStages(device, 1, 1);
    device->SetPixelShader(nullptr);
}
