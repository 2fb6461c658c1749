// Drawing: the texture stages, samplers, lights, stencil and blending are sent to OpenGL's
// fixed-function pipeline, vertices are read from the vertex format, and transformed
// positions go through world x view x projection followed by the step from Direct3D's
// viewport conventions (y down, pixel centres on integers) to OpenGL's.
#include <algorithm>
#include <cstring>

#include "platform/d3d9_internal.h"
#include "platform/d3d9_shaders.h"

// Triangles sent between two hand-overs of the drawing so far to the rasteriser.
static const UINT FLUSH_TRIANGLES = 8192;

// Direct3D passes float-valued states as a DWORD holding the float's bits, so the bits are copied
// and not the number converted: 0x3F800000 gives 1.0, where a cast would give 1065353216.0. Used
// for the mip bias and the tween factor.
static float FloatOf(DWORD bits)
{
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// Unpacks a colour stored as alpha, red, green, blue from the top byte down into the r, g, b, a
// order OpenGL takes, each scaled to 0..1. 0x80FF4000 gives red 1.0, green 64/255 (about 0.25),
// blue 0 and alpha 128/255 (about 0.5).
static void ColourOf(D3DCOLOR colour, float out[4])
{
    out[0] = (float)(colour >> 16 & 255) / 255.0f;
    out[1] = (float)(colour >> 8 & 255) / 255.0f;
    out[2] = (float)(colour & 255) / 255.0f;
    out[3] = (float)(colour >> 24 & 255) / 255.0f;
}

// Row-by-column product for Direct3D's row vectors: a is applied to a vertex first, then b.
// Row-major storage with row vectors has the same memory layout as OpenGL's column-major storage
// with column vectors, so results go to glLoadMatrixf without a transpose.
static void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out)
{
    // Built in a local so that out may be the same matrix as a or b without overwriting elements
    // still to be read.
    D3DMATRIX result;
    for (int row = 0; row < 4; row++) {
        for (int column = 0; column < 4; column++) {
            result.m[row][column] = a.m[row][0] * b.m[0][column] + a.m[row][1] * b.m[1][column]
                + a.m[row][2] * b.m[2][column] + a.m[row][3] * b.m[3][column];
        }
    }
    out = result;
}

// ---- texture stages

struct Argument {
    // What the combiner reads: the vertex colour, the previous unit's result, this unit's texture
    // or the unit's constant colour.
    GLenum source;
    // The colour and alpha halves need separate operands, because OpenGL accepts only the two
    // alpha forms for the alpha half while the colour half may also read colour.
    GLenum colourOperand;
    GLenum alphaOperand;
};

// Splits a Direct3D texture argument into its source (the low bits) and its modifier flags.
// Texture with complement and alpha replicate, for example, gives GL_TEXTURE with
// GL_ONE_MINUS_SRC_ALPHA for both halves.
static Argument ArgumentOf(DWORD argument)
{
    // Indexed by the D3DTA source number: diffuse, current, texture, texture factor, specular,
    // temp, constant. The combiner has no separate input for specular or temp, so they share the
    // primary colour and the previous result.
    static const GLenum SOURCES[] = { GL_PRIMARY_COLOR, GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR,
        GL_PREVIOUS, GL_CONSTANT };
    const DWORD which = argument & D3DTA_SELECTMASK;
    Argument result;
    // The mask can yield numbers up to 15, so the bound keeps the lookup inside the table; larger
    // numbers read the previous result.
    result.source = which < 7 ? SOURCES[which] : GL_PREVIOUS;
    const bool complement = (argument & D3DTA_COMPLEMENT) != 0;
    const bool alphaReplicate = (argument & D3DTA_ALPHAREPLICATE) != 0;
    if (alphaReplicate) {
        result.colourOperand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    } else {
        result.colourOperand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    }
    result.alphaOperand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return result;
}

// Sets one half (colour or alpha) of a unit's combiner from a Direct3D operation.
static void SetCombiner(bool alpha, DWORD operation, DWORD argument1, DWORD argument2)
{
    // Both halves run the same code below and differ only in these parameter names. The texture
    // environment belongs to the active unit, so the caller must have selected that unit first.
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum sources[3] = { alpha ? (GLenum)GL_SOURCE0_ALPHA : (GLenum)GL_SOURCE0_RGB,
        alpha ? (GLenum)GL_SOURCE1_ALPHA : (GLenum)GL_SOURCE1_RGB, alpha ? (GLenum)GL_SOURCE2_ALPHA : (GLenum)GL_SOURCE2_RGB };
    const GLenum operands[3] = { alpha ? (GLenum)GL_OPERAND0_ALPHA : (GLenum)GL_OPERAND0_RGB,
        alpha ? (GLenum)GL_OPERAND1_ALPHA : (GLenum)GL_OPERAND1_RGB,
        alpha ? (GLenum)GL_OPERAND2_ALPHA : (GLenum)GL_OPERAND2_RGB };
    const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;

    auto setArgument = [&](int slot, DWORD argument) {
        const Argument decoded = ArgumentOf(argument);
        glTexEnvi(GL_TEXTURE_ENV, sources[slot], (GLint)decoded.source);
        glTexEnvi(GL_TEXTURE_ENV, operands[slot], (GLint)(alpha ? decoded.alphaOperand : decoded.colourOperand));
    };
    // GL_INTERPOLATE computes arg0 x arg2 + arg1 x (1 - arg2), which matches Direct3D's blend
    // operations once the chosen alpha sits in slot 2. With an alpha of 0.25 the result is a
    // quarter of argument 1 plus three quarters of argument 2.
    auto setBlendFactor = [&](GLenum source) {
        glTexEnvi(GL_TEXTURE_ENV, sources[2], (GLint)source);
        glTexEnvi(GL_TEXTURE_ENV, operands[2], GL_SRC_ALPHA);
    };

    // The scale stays in the unit between calls, so it is written for every operation, including
    // those that need 1. Otherwise a doubling left by an earlier MODULATE2X would brighten a later
    // plain operation.
    float factor = 1.0f;
    switch (operation) {
    case D3DTOP_SELECTARG1:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
        setArgument(0, argument1);
        break;
    case D3DTOP_SELECTARG2:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
        // A replace reads only slot 0, so selecting the second argument means putting it in the
        // first slot.
        setArgument(0, argument2);
        break;
    case D3DTOP_ADD:
    case D3DTOP_ADDSIGNED:
    case D3DTOP_ADDSIGNED2X:
    case D3DTOP_SUBTRACT:
        glTexEnvi(GL_TEXTURE_ENV, combine,
            operation == D3DTOP_ADD ? GL_ADD : operation == D3DTOP_SUBTRACT ? GL_SUBTRACT : GL_ADD_SIGNED);
        setArgument(0, argument1);
        setArgument(1, argument2);
        // GL_ADD_SIGNED gives a + b - 0.5, and the doubled form applies the scale after that: 0.75
        // and 0.5 give 0.75, then 1.5, which is clamped to 1.
        factor = operation == D3DTOP_ADDSIGNED2X ? 2.0f : 1.0f;
        break;
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_INTERPOLATE);
        setArgument(0, argument1);
        setArgument(1, argument2);
        setBlendFactor(operation == D3DTOP_BLENDDIFFUSEALPHA ? GL_PRIMARY_COLOR
                : operation == D3DTOP_BLENDTEXTUREALPHA     ? GL_TEXTURE
                : operation == D3DTOP_BLENDFACTORALPHA      ? GL_CONSTANT
                                                            : GL_PREVIOUS);
        break;
    case D3DTOP_DOTPRODUCT3:
        // GL_DOT3_RGBA writes the dot product to alpha as well and overrides the alpha combiner,
        // so the alpha half only needs some valid setting.
        if (alpha) {
            glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
            setArgument(0, argument1);
        } else {
            glTexEnvi(GL_TEXTURE_ENV, combine, GL_DOT3_RGBA);
            setArgument(0, argument1);
            setArgument(1, argument2);
        }
        break;
    default:
        // MODULATE and its scaled forms; operations without a combiner here modulate too.
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE);
        setArgument(0, argument1);
        setArgument(1, argument2);
        // The scale is applied to the product before clamping: 0.5 x 0.5 gives 0.25, 0.5 with
        // MODULATE2X and 1.0 with MODULATE4X.
        factor = operation == D3DTOP_MODULATE2X ? 2.0f : operation == D3DTOP_MODULATE4X ? 4.0f : 1.0f;
        break;
    }
    glTexEnvf(GL_TEXTURE_ENV, scale, factor);
}

// Walks the units in order, binding textures and setting combiners. With a pixel shader set, only
// the bindings matter and the combiner setup is skipped, so a change of pixel shader needs this to
// run again before fixed-function drawing.
void D3D9Device::ApplyStages()
{
    float factor[4];
    ColourOf(renderStates[D3DRS_TEXTUREFACTOR], factor);
    bool ended = false;
    for (int i = 0; i < D3D9_STAGE_COUNT; i++) {
        g_Gl.ActiveTexture(GL_TEXTURE0 + i);
        const DWORD* const stage = stageStates[i];
        // A pixel shader samples every stage's texture whatever the stage operations say.
        if (pixelShader != nullptr) {
            D3D9Texture* const texture = static_cast<D3D9Texture*>(textures[i]);
            if (texture != nullptr) {
                texture->Upload();
            }
            // A stage with no texture gets the white one, so sampling it yields 1 and a modulate
            // leaves the other argument unchanged.
            glBindTexture(GL_TEXTURE_2D, texture != nullptr ? texture->glTexture : whiteTexture);
            continue;
        }
        // A disabled colour operation ends the cascade: this stage and all after it are off.
        if (ended || stage[D3DTSS_COLOROP] == D3DTOP_DISABLE || stage[D3DTSS_COLOROP] > D3DTOP_LERP) {
            // The loop carries on after the end of the cascade instead of breaking out, because
            // units enabled by an earlier setup still have to be switched off.
            ended = true;
            glDisable(GL_TEXTURE_2D);
            continue;
        }
        glEnable(GL_TEXTURE_2D);
        D3D9Texture* const texture = static_cast<D3D9Texture*>(textures[i]);
        if (texture != nullptr) {
            texture->Upload();
            glBindTexture(GL_TEXTURE_2D, texture->glTexture);
        } else {
            glBindTexture(GL_TEXTURE_2D, whiteTexture);
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        // Every enabled unit gets the same texture factor, since the environment colour is held
        // per unit while Direct3D has one factor for all stages.
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        SetCombiner(false, stage[D3DTSS_COLOROP], stage[D3DTSS_COLORARG1], stage[D3DTSS_COLORARG2]);
        // An alpha operation left disabled under an enabled colour operation passes alpha on.
        const DWORD alphaOperation = stage[D3DTSS_ALPHAOP] == D3DTOP_DISABLE ? D3DTOP_SELECTARG1 : stage[D3DTSS_ALPHAOP];
        const DWORD alphaArgument1 = stage[D3DTSS_ALPHAOP] == D3DTOP_DISABLE ? D3DTA_CURRENT : stage[D3DTSS_ALPHAARG1];
        SetCombiner(true, alphaOperation, alphaArgument1, stage[D3DTSS_ALPHAARG2]);
    }
    // Leaves unit 0 active, so that later texture calls that do not choose a unit act on a known
    // one.
    g_Gl.ActiveTexture(GL_TEXTURE0);
}

// Writes the sampler states into sampler objects, one per stage, and not into the textures. The
// same texture can therefore be used on two stages with different filtering or wrapping.
void D3D9Device::ApplySamplers()
{
    for (int i = 0; i < D3D9_STAGE_COUNT; i++) {
        const DWORD* const sampler = samplerStates[i];
        auto wrapOf = [](DWORD address) -> GLint {
            switch (address) {
            case D3DTADDRESS_MIRROR:
                return GL_MIRRORED_REPEAT;
            case D3DTADDRESS_CLAMP:
                return GL_CLAMP_TO_EDGE;
            case D3DTADDRESS_BORDER:
                return GL_CLAMP_TO_BORDER;
            case D3DTADDRESS_MIRRORONCE:
                return GL_MIRROR_CLAMP_TO_EDGE;
            default:
                return GL_REPEAT;
            }
        };
        g_Gl.SamplerParameteri(samplers[i], GL_TEXTURE_WRAP_S, wrapOf(sampler[D3DSAMP_ADDRESSU]));
        g_Gl.SamplerParameteri(samplers[i], GL_TEXTURE_WRAP_T, wrapOf(sampler[D3DSAMP_ADDRESSV]));
        // The filter numbers rise from none and point to linear and then anisotropic, so the
        // comparison treats anisotropic and the filters above it as linear.
        const bool magLinear = sampler[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
        const bool minLinear = sampler[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        g_Gl.SamplerParameteri(samplers[i], GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        GLint minFilter;
        // OpenGL joins the minifying filter and the mip filter in one value, so the two Direct3D
        // states are combined here. Linear minification with a point mip filter gives
        // GL_LINEAR_MIPMAP_NEAREST; a mip filter of none uses only the base level.
        switch (sampler[D3DSAMP_MIPFILTER]) {
        case D3DTEXF_NONE:
            minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
            break;
        case D3DTEXF_POINT:
            minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            break;
        default:
            minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            break;
        }
        g_Gl.SamplerParameteri(samplers[i], GL_TEXTURE_MIN_FILTER, minFilter);
        g_Gl.SamplerParameterf(samplers[i], GL_TEXTURE_LOD_BIAS, FloatOf(sampler[D3DSAMP_MIPMAPLODBIAS]));
        // Direct3D's maximum mip level is the index of the largest image allowed, which is
        // OpenGL's smallest level of detail. A value of 2 keeps levels 0 and 1 from being used.
        g_Gl.SamplerParameterf(samplers[i], GL_TEXTURE_MIN_LOD, (float)sampler[D3DSAMP_MAXMIPLEVEL]);
        float border[4];
        ColourOf(sampler[D3DSAMP_BORDERCOLOR], border);
        g_Gl.SamplerParameterfv(samplers[i], GL_TEXTURE_BORDER_COLOR, border);
    }
}

// ---- lights, stencil, blending

void D3D9Device::ApplyLights()
{
    // Colour material goes off together with lighting, and the lights themselves are left as they
    // were, since OpenGL ignores them while lighting is disabled.
    if (!renderStates[D3DRS_LIGHTING]) {
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        return;
    }
    glEnable(GL_LIGHTING);
    // Light positions and directions are given in world space: specify them under the view.
    glMatrixMode(GL_MODELVIEW);
    // OpenGL transforms a light position by the modelview matrix current at the glLightfv call and
    // stores the result, so the view must be loaded before the loop. PrepareDrawState loads world
    // x view afterwards, which does not move the lights. A changed view needs the lights sent
    // again.
    glLoadMatrixf(&view.m[0][0]);
    int slot = 0;
    for (const auto& entry : lights) {
        // Direct3D lights can have any index, while OpenGL is given slots 0 to 7. Enabled lights
        // are packed into slots in the order of the container, and any beyond the eighth are
        // dropped.
        if (!entry.second.enabled || slot >= 8) {
            continue;
        }
        const D3DLIGHT9& light = entry.second.light;
        const GLenum id = GL_LIGHT0 + slot++;
        glEnable(id);
        glLightfv(id, GL_DIFFUSE, &light.Diffuse.r);
        glLightfv(id, GL_SPECULAR, &light.Specular.r);
        glLightfv(id, GL_AMBIENT, &light.Ambient.r);
        if (light.Type == D3DLIGHT_DIRECTIONAL) {
            // Direct3D gives the direction the light travels, and OpenGL wants the direction
            // towards the light, hence the signs: a light shining down along (0, -1, 0) is sent as
            // (0, 1, 0). The final 0 marks it as directional, so the view's translation does not
            // affect it.
            const float towards[4] = { -light.Direction.x, -light.Direction.y, -light.Direction.z, 0.0f };
            glLightfv(id, GL_POSITION, towards);
            // The slot may have held a point light in an earlier setup, so its attenuation is put
            // back to the neutral 1, 0, 0.
            glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
        } else {
            const float position[4] = { light.Position.x, light.Position.y, light.Position.z, 1.0f };
            glLightfv(id, GL_POSITION, position);
            glLightf(id, GL_CONSTANT_ATTENUATION, light.Attenuation0);
            glLightf(id, GL_LINEAR_ATTENUATION, light.Attenuation1);
            glLightf(id, GL_QUADRATIC_ATTENUATION, light.Attenuation2);
        }
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
    }
    // Slots filled by an earlier setup with more lights would go on shining unless they are
    // disabled here.
    for (int i = slot; i < 8; i++) {
        glDisable(GL_LIGHT0 + i);
    }
    float ambient[4];
    ColourOf(renderStates[D3DRS_AMBIENT], ambient);
    ambient[3] = 1.0f;
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, renderStates[D3DRS_LOCALVIEWER] ? 1 : 0);
    // Keeps the specular part out of the texture stages and adds it after them, so highlights are
    // not darkened by the texture.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    if (renderStates[D3DRS_NORMALIZENORMALS]) {
        glEnable(GL_NORMALIZE);
    } else {
        glDisable(GL_NORMALIZE);
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material.Ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material.Diffuse.r);
    const float none[4] = { 0, 0, 0, 0 };
    // OpenGL has no switch for specular alone, so turning it off is done with a black specular
    // material.
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, renderStates[D3DRS_SPECULARENABLE] ? &material.Specular.r : none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material.Emissive.r);
    // OpenGL accepts a shininess of 0 to 128 only; a value outside that range raises an error and
    // leaves the old shininess in place, so the power is clamped.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.Power < 0 ? 0 : (material.Power > 128 ? 128 : material.Power));
}

// The table is indexed by the Direct3D value, which starts at 1, so entry 0 is a filler that
// keeps. Values 4 and 5 stop at the ends of the range, while 7 and 8 wrap around.
static GLenum StencilOpToGl(DWORD operation)
{
    static const GLenum OPERATIONS[] = { GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT,
        GL_INCR_WRAP, GL_DECR_WRAP };
    return operation <= D3DSTENCILOP_DECR ? OPERATIONS[operation] : GL_KEEP;
}

// Indexed by the D3DCMP value, which starts at 1 with never. The filler at 0 and values past the
// table let the test pass.
static GLenum StencilCompareToGl(DWORD function)
{
    static const GLenum FUNCTIONS[] = { GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL,
        GL_GEQUAL, GL_ALWAYS };
    return function <= D3DCMP_ALWAYS ? FUNCTIONS[function] : GL_ALWAYS;
}

// Sends the complete stencil state even when the test is off, so the functions, operations and
// masks are in place whenever the test is enabled.
void D3D9Device::ApplyStencil()
{
    const DWORD* const rs = renderStates;
    if (!rs[D3DRS_STENCILENABLE]) {
        glDisable(GL_STENCIL_TEST);
    } else {
        glEnable(GL_STENCIL_TEST);
    }
    // Reference and masks are cut to 8 bits, so a mask of 0xFFFFFFFF becomes 0xFF.
    const GLint reference = (GLint)(rs[D3DRS_STENCILREF] & 0xFF);
    const GLuint mask = rs[D3DRS_STENCILMASK] & 0xFF;
    // Clockwise faces (OpenGL's front faces here) use the main states; counter-clockwise ones
    // use the CCW states when two-sided stencil is on.
    g_Gl.StencilFuncSeparate(GL_FRONT, StencilCompareToGl(rs[D3DRS_STENCILFUNC]), reference, mask);
    g_Gl.StencilOpSeparate(GL_FRONT, StencilOpToGl(rs[D3DRS_STENCILFAIL]), StencilOpToGl(rs[D3DRS_STENCILZFAIL]),
        StencilOpToGl(rs[D3DRS_STENCILPASS]));
    const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
    // Without two-sided stencil the back faces get the same states as the front faces, which gives
    // one behaviour for both. The reference and the mask are shared in either mode.
    g_Gl.StencilFuncSeparate(GL_BACK, StencilCompareToGl(rs[twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]),
        reference, mask);
    g_Gl.StencilOpSeparate(GL_BACK, StencilOpToGl(rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
        StencilOpToGl(rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
        StencilOpToGl(rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
    glStencilMask(rs[D3DRS_STENCILWRITEMASK] & 0xFF);
}

// The source flag matters for the two BOTH forms, which give complementary factors for the two
// sides, and for unknown values. Those become ONE for the source and ZERO for the destination,
// which writes the source colour unblended.
static GLenum BlendToGl(DWORD factor, bool source)
{
    switch (factor) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BOTHSRCALPHA:
        return source ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_BOTHINVSRCALPHA:
        return source ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    case D3DBLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return source ? GL_ONE : GL_ZERO;
    }
}

// Unknown operations add. OpenGL ignores the blend factors for GL_MIN and GL_MAX.
static GLenum BlendOpToGl(DWORD operation)
{
    switch (operation) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

void D3D9Device::ApplyDepth()
{
    // Compares with D3DZB_FALSE instead of testing for one enabled value, so the w-buffer setting
    // also turns on the ordinary depth test.
    if (renderStates[D3DRS_ZENABLE] != D3DZB_FALSE) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(renderStates[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
}

void D3D9Device::ApplyBlend()
{
    const DWORD* const rs = renderStates;
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    // The BOTH forms set both factors from the source state.
    const DWORD source = rs[D3DRS_SRCBLEND];
    // With a BOTH form in the source state, the destination state is not read: BOTHINVSRCALPHA
    // gives GL_ONE_MINUS_SRC_ALPHA for the source and GL_SRC_ALPHA for the destination, whatever
    // D3DRS_DESTBLEND holds.
    const bool both = source == D3DBLEND_BOTHSRCALPHA || source == D3DBLEND_BOTHINVSRCALPHA;
    const GLenum sourceFactor = BlendToGl(source, true);
    const GLenum destinationFactor = both ? BlendToGl(source, false) : BlendToGl(rs[D3DRS_DESTBLEND], false);
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
        g_Gl.BlendFuncSeparate(sourceFactor, destinationFactor, BlendToGl(rs[D3DRS_SRCBLENDALPHA], true),
            BlendToGl(rs[D3DRS_DESTBLENDALPHA], false));
        g_Gl.BlendEquationSeparate(BlendOpToGl(rs[D3DRS_BLENDOP]), BlendOpToGl(rs[D3DRS_BLENDOPALPHA]));
    } else {
        // The separate calls are used here too, with colour's settings repeated for alpha, so
        // alpha settings from an earlier separate blend do not linger.
        g_Gl.BlendFuncSeparate(sourceFactor, destinationFactor, sourceFactor, destinationFactor);
        g_Gl.BlendEquationSeparate(BlendOpToGl(rs[D3DRS_BLENDOP]), BlendOpToGl(rs[D3DRS_BLENDOP]));
    }
    float factor[4];
    ColourOf(rs[D3DRS_BLENDFACTOR], factor);
    // Sent on every call, because the BLENDFACTOR factors read this colour and no other setting
    // here carries it.
    g_Gl.BlendColor(factor[0], factor[1], factor[2], factor[3]);
}

// ---- vertices

static int LayoutFromDeclaration(const D3D9VertexDeclaration* declaration, UINT stride, VertexLayout* layout)
{
    *layout = {};
    // Offset 0 is a valid place for an element, so -1 stands for absent. The drawing code tests
    // these offsets with >= 0.
    layout->positionOffset = -1;
    layout->normalOffset = -1;
    layout->diffuseOffset = -1;
    layout->specularOffset = -1;
    for (const D3DVERTEXELEMENT9& element : declaration->elements) {
        // Only stream 0 feeds the layout. Elements of stream 1 are read separately by
        // TweenVertices.
        if (element.Stream != 0) {
            continue;
        }
        const int offset = element.Offset;
        switch (element.Usage) {
        case D3DDECLUSAGE_POSITION:
        case D3DDECLUSAGE_POSITIONT:
            if (element.UsageIndex == 0) {
                layout->positionOffset = offset;
                // A POSITIONT element holds a finished screen position, which makes the draw skip
                // the matrices and the lighting.
                layout->pretransformed = element.Usage == D3DDECLUSAGE_POSITIONT;
            }
            break;
        case D3DDECLUSAGE_NORMAL:
            if (element.UsageIndex == 0 && element.Type == D3DDECLTYPE_FLOAT3) {
                layout->normalOffset = offset;
            }
            break;
        case D3DDECLUSAGE_COLOR:
            if (element.Type == D3DDECLTYPE_D3DCOLOR) {
                (element.UsageIndex == 0 ? layout->diffuseOffset : layout->specularOffset) = offset;
            }
            break;
        case D3DDECLUSAGE_TEXCOORD:
            // The float types are numbered from 0 for one component to 3 for four, so this test
            // admits only plain floats, and type + 1 is the component count: FLOAT2 is 1 and gives
            // 2.
            if (element.UsageIndex < 8 && element.Type <= D3DDECLTYPE_FLOAT4) {
                layout->texCoordOffset[element.UsageIndex] = offset;
                layout->texCoordSize[element.UsageIndex] = element.Type + 1;
                // The count is the highest usage index plus one, not the number of elements seen,
                // so the order of the elements does not matter.
                if (element.UsageIndex + 1 > layout->texCoordCount) {
                    layout->texCoordCount = element.UsageIndex + 1;
                }
            }
            break;
        default:
            break;
        }
    }
    layout->stride = (int)stride;
    // A position is the one thing a draw cannot do without; its absence makes DrawArrays refuse
    // the call.
    return layout->positionOffset >= 0 ? 1 : 0;
}

// Strips and fans share vertices between neighbours: 10 triangles take 30 vertices as a list but
// 12 as a strip or fan. For indexed draws the result is the number of indices.
static UINT VertexCountOf(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type) {
    case D3DPT_POINTLIST:
        return primitives;
    case D3DPT_LINELIST:
        return primitives * 2;
    case D3DPT_LINESTRIP:
        return primitives + 1;
    case D3DPT_TRIANGLELIST:
        return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return primitives + 2;
    default:
        return 0;
    }
}

// Indexed by the Direct3D type, 1 to 6, with a filler at 0. There is no bound check here; the four
// public draw calls reject other types before they reach DrawArrays.
static GLenum ModeOf(D3DPRIMITIVETYPE type)
{
    static const GLenum MODES[] = { GL_POINTS, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP,
        GL_TRIANGLE_FAN };
    return MODES[type];
}

// Sets the state first and the arrays second, then leaves the caller to issue the draw. FinishDraw
// must follow that draw to undo the array and shader setup.
bool D3D9Device::PrepareDraw(const VertexLayout& layout, const uint8_t* vertices, UINT stride, UINT firstVertex,
    UINT vertexCount)
{
    PrepareDrawState(layout);
    UINT targetWidth;
    UINT targetHeight;
    TargetSize(&targetWidth, &targetHeight);
    PointDrawArrays(layout, vertices, stride, firstVertex, vertexCount, stageStates, targetWidth, targetHeight);
    return true;
}

// Brings OpenGL up to date with the device before a draw. State groups are sent only when their
// dirty flag is set, whereas the matrices go out for every draw that is not in screen space. A
// setter that changes a state must raise the matching flag, or the change does not reach OpenGL.
void D3D9Device::PrepareDrawState(const VertexLayout& layout)
{
    BindTargets();
    if (depthDirty) {
        ApplyDepth();
        depthDirty = false;
    }
    if (blendDirty) {
        ApplyBlend();
        blendDirty = false;
    }
    if (stencilDirty) {
        ApplyStencil();
        stencilDirty = false;
    }
    if (samplersDirty) {
        ApplySamplers();
        samplersDirty = false;
    }
    if (stagesDirty) {
        ApplyStages();
        stagesDirty = false;
    } else {
        // Locks since the last draw may have left dirty texture parts to send.
        for (int i = 0; i < D3D9_STAGE_COUNT; i++) {
            D3D9Texture* const texture = static_cast<D3D9Texture*>(textures[i]);
            if (texture == nullptr) {
                continue;
            }
            for (const D3D9Texture::Level& level : texture->levels) {
                if (level.dirty) {
                    // Selects the texture's own unit, so that texture calls made during the upload
                    // act on that unit and not on another stage's binding.
                    g_Gl.ActiveTexture(GL_TEXTURE0 + i);
                    texture->Upload();
                    break;
                }
            }
        }
        g_Gl.ActiveTexture(GL_TEXTURE0);
    }

    UINT targetWidth;
    UINT targetHeight;
    TargetSize(&targetWidth, &targetHeight);
    if (layout.pretransformed) {
        // Consecutive screen-space draws need the same identity matrices and full-target viewport,
        // so the setup is done once and repeated only when the target size changes. Code that
        // alters these settings in between must clear screenSpaceSet.
        if (!screenSpaceSet || screenSpaceWidth != targetWidth || screenSpaceHeight != targetHeight) {
            glDisable(GL_LIGHTING);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glViewport(0, 0, (GLsizei)targetWidth, (GLsizei)targetHeight);
            glDepthRange(0.0, 1.0);
            screenSpaceSet = true;
            screenSpaceWidth = targetWidth;
            screenSpaceHeight = targetHeight;
        }
        // Lights and matrices are left for later: lightsDirty keeps its value, so a pending light
        // change is sent at the next draw that uses the matrices.
        return;
    }
    if (screenSpaceSet) {
        // Back from screen-space draws: the device's viewport, and lighting set up again.
        glViewport((GLint)viewport.X, (GLint)viewport.Y, (GLsizei)viewport.Width, (GLsizei)viewport.Height);
        glDepthRange(viewport.MinZ, viewport.MaxZ);
        screenSpaceSet = false;
        lightsDirty = true;
    }
    if (lightsDirty) {
        ApplyLights();
        lightsDirty = false;
    }
    D3DMATRIX clip;
    // The matrices stay split in two because OpenGL lights vertices after the modelview matrix
    // alone. Putting the projection into the modelview matrix would give wrong light directions
    // and distances.
    D3DMATRIX worldView;
    DrawMatrices(&clip, &worldView);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&clip.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&worldView.m[0][0]);
    if (renderStates[D3DRS_LIGHTING]) {
        glEnable(GL_LIGHTING);
        // The vertex colour replaces the material only when three things hold: vertex colours are
        // allowed, the vertices have a diffuse colour, and the diffuse source names it. Otherwise
        // the material sent by ApplyLights is used.
        const bool colourMaterial = renderStates[D3DRS_COLORVERTEX] && layout.diffuseOffset >= 0
            && renderStates[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        if (colourMaterial) {
            // The mode is chosen before the enable, because enabling makes the current colour
            // overwrite the tracked material at once; with the old mode still set, the wrong
            // property could change.
            glColorMaterial(GL_FRONT_AND_BACK,
                renderStates[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1 ? GL_AMBIENT_AND_DIFFUSE : GL_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glDisable(GL_COLOR_MATERIAL);
        }
    }
}

void D3D9Device::DrawMatrices(D3DMATRIX* clip, D3DMATRIX* worldView) const
{
    // Clip space to the viewport: y points down and pixel centres lie on integers.
    const float toWindow[16] = { 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 1.0f / (float)viewport.Width,
        1.0f / (float)viewport.Height, 0, 1 };
    D3DMATRIX adjust;
    memcpy(adjust.m, toWindow, sizeof(toWindow));
    // The added fourth row is multiplied by w, so after the divide x and y move by 1/width and
    // 1/height. That is half a pixel, as the range -1..1 spans the viewport: at a width of 640 one
    // pixel is 2/640 and the shift is 1/640.
    Multiply(projection, adjust, *clip);
    Multiply(world, view, *worldView);
}

// Counts a draw sent to OpenGL and flushes once enough primitives have built up, so the driver
// starts work before the frame ends. Three draws of 3000 reach 9000, which passes 8192: the third
// one flushes and the count restarts at 0.
void D3D9Device::SentGlDraw(UINT triangles)
{
    ++g_DrawCounters.glDraws;
    trianglesSinceFlush += triangles;
    if (trianglesSinceFlush >= FLUSH_TRIANGLES) {
        glFlush();
        trianglesSinceFlush = 0;
    }
}

// Points OpenGL at the vertex data without copying it, apart from converted screen positions.
// Client arrays are read when the draw is issued, so both the vertices and scratch must stay
// unchanged until then. The texture stage states come in as an argument, while the shaders are
// taken from the device.
void D3D9Device::PointDrawArrays(const VertexLayout& layout, const uint8_t* vertices, UINT stride, UINT firstVertex,
    UINT vertexCount, const DWORD (*stages)[D3DTSS_COUNT], UINT targetWidth, UINT targetHeight)
{
    const uint8_t* positions = vertices + layout.positionOffset;
    GLsizei positionStride = (GLsizei)stride;
    int positionSize = 3;
    if (layout.pretransformed) {
        // Screen positions become clip coordinates: x, y in pixels with centres on integers,
        // z as depth, and 1 / rhw as w so texturing stays perspective-correct.
        scratch.resize((size_t)(firstVertex + vertexCount) * 4);
        // Converted positions keep their original vertex number as index, so firstVertex and any
        // indices mean the same here as in the other arrays, which still point at the caller's
        // data.
        for (UINT i = firstVertex; i < firstVertex + vertexCount; i++) {
            float xyzw[4];
            memcpy(xyzw, vertices + (size_t)i * stride + layout.positionOffset, sizeof(xyzw));
            // The stored value is 1/w, so it is inverted, with w = 1 when it is zero to avoid a
            // division by zero.
            const float w = xyzw[3] != 0.0f ? 1.0f / xyzw[3] : 1.0f;
            float* const out = &scratch[(size_t)i * 4];
            // OpenGL divides by w later, so multiplying by it here keeps the screen position
            // exact. At a width of 640, x = 0 becomes 1/640 - 1 = -0.9984, the centre of the first
            // pixel; with a stored 0.5, w is 2 and x is sent as -1.9969.
            out[0] = ((xyzw[0] + 0.5f) * 2.0f / (float)targetWidth - 1.0f) * w;
            out[1] = ((xyzw[1] + 0.5f) * 2.0f / (float)targetHeight - 1.0f) * w;
            out[2] = xyzw[2] * w;
            out[3] = w;
        }
        positions = (const uint8_t*)scratch.data();
        positionStride = 4 * sizeof(float);
        positionSize = 4;
    }

    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(positionSize, GL_FLOAT, positionStride, positions);
    if (layout.normalOffset >= 0 && !layout.pretransformed) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, (GLsizei)stride, vertices + layout.normalOffset);
    } else {
        // Without normals a constant zero normal is used, so no light adds a diffuse part and a
        // normal left from earlier drawing has no effect.
        glNormal3f(0, 0, 0);
    }
    if (layout.diffuseOffset >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        // A D3DCOLOR lies in memory as blue, green, red, alpha. GL_BGRA given as the size makes
        // OpenGL read four bytes in that order.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, (GLsizei)stride, vertices + layout.diffuseOffset);
    } else {
        // Direct3D treats a missing diffuse colour as opaque white, which leaves a modulated
        // texture unchanged.
        glColor4f(1, 1, 1, 1);
    }
    for (int i = 0; i < D3D9_STAGE_COUNT; i++) {
        // The low half of this state is the number of the coordinate set; the high half holds
        // flags and must be masked off before the comparison and the lookups. Two stages may name
        // the same set.
        const DWORD set = stages[i][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        g_Gl.ClientActiveTexture(GL_TEXTURE0 + i);
        // A pixel shader can sample on stages whose colour operation is disabled, so their
        // coordinates are supplied as well.
        const bool used = stages[i][D3DTSS_COLOROP] != D3DTOP_DISABLE || pixelShader != nullptr;
        if (used && (int)set < layout.texCoordCount) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(layout.texCoordSize[set], GL_FLOAT, (GLsizei)stride, vertices + layout.texCoordOffset[set]);
        } else {
            // Switched off here for every unit that does not use it, because FinishDraw leaves the
            // coordinate arrays alone. An array left on would read through a pointer from an
            // earlier draw.
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    g_Gl.ClientActiveTexture(GL_TEXTURE0);

    // Shader programs replace the fixed-function stages they stand for; the arrays go to the
    // inputs the vertex program declares.
    if (vertexShader != nullptr || pixelShader != nullptr) {
        ShaderDrawArrays arrays = {};
        arrays.vertices = vertices;
        arrays.stride = stride;
        arrays.positionOffset = layout.positionOffset;
        // The shader arrays describe the original vertices, not the converted copy in scratch, so
        // a screen position has all four of its floats.
        arrays.positionSize = layout.pretransformed ? 4 : 3;
        arrays.normalOffset = layout.normalOffset;
        arrays.diffuseOffset = layout.diffuseOffset;
        arrays.specularOffset = layout.specularOffset;
        arrays.texCoordCount = layout.texCoordCount;
        for (int i = 0; i < 8; i++) {
            arrays.texCoordOffset[i] = layout.texCoordOffset[i];
            arrays.texCoordSize[i] = layout.texCoordSize[i];
        }
        // shaderDraw records whether a program was started and tells FinishDraw to end it. When
        // the start fails it is false, and the fixed-function arrays set above serve the draw.
        shaderDraw = BeginShaderDraw(ShaderProgramOf(vertexShader), ShaderProgramOf(pixelShader),
            &vertexConstants[0][0], &pixelConstants[0][0], arrays, viewport.Width, viewport.Height) != 0;
    }
}

// Needed after every prepared draw. PointDrawArrays sets a constant normal or colour when the
// vertices have none, but does not disable the array itself; an array still enabled from the draw
// before would be read instead.
void D3D9Device::FinishDraw(const VertexLayout&)
{
    if (shaderDraw) {
        EndShaderDraw();
        shaderDraw = false;
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

// The common end of the four public draw calls. It works out the vertex layout, refuses one that
// does not fit the stride, then either hands the draw to HoldDraw or HoldInstance or sends it at
// once. For an indexed draw, vertexCount is the size of the vertex range and indexCount the number
// of indices.
HRESULT D3D9Device::DrawArrays(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT stride,
    UINT firstVertex, UINT vertexCount, const void* indexData, D3DFORMAT indexFormat, UINT indexCount)
{
    const DrawCallTimer timer;
    VertexLayout layout;
    if (declaration != nullptr) {
        // Every element read must lie inside one vertex.
        if (!LayoutFromDeclaration(declaration, stride, &layout)) {
            return D3DERR_INVALIDCALL;
        }
        // A screen position is four floats, 16 bytes, and a world position three, 12 bytes.
        const int positionEnd = layout.positionOffset + (layout.pretransformed ? 16 : 12);
        int end = positionEnd;
        if (layout.normalOffset >= 0) {
            end = std::max(end, layout.normalOffset + 12);
        }
        if (layout.diffuseOffset >= 0) {
            end = std::max(end, layout.diffuseOffset + 4);
        }
        for (int i = 0; i < layout.texCoordCount; i++) {
            end = std::max(end, layout.texCoordOffset[i] + 4 * layout.texCoordSize[i]);
        }
        // With the position at 0, the normal at 12, the diffuse colour at 24 and a two-float
        // coordinate set at 28, end is 36: a stride of 32 is refused and 36 is accepted.
        if ((UINT)end > stride) {
            return D3DERR_INVALIDCALL;
        }
    } else if (!DecodeFvf(fvf, &layout)) {
        return D3DERR_INVALIDCALL;
    }
    // With a vertex format, the layout's stride is the size that format describes. A larger stride
    // is allowed, for vertices carrying extra bytes; a smaller one would make neighbouring
    // vertices overlap.
    if (stride < (UINT)layout.stride && declaration == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    ++g_DrawCounters.drawCalls;
    // A true result means the draw has been taken over, so nothing is sent here and the call
    // already counts as successful. Only draws starting at vertex 0 are offered.
    if (indexData == nullptr && firstVertex == 0 && HoldDraw(type, layout, vertices, stride, vertexCount)) {
        return D3D_OK;
    }
    if (indexData != nullptr && firstVertex == 0
        && HoldInstance(type, layout, vertices, stride, vertexCount, indexData, indexFormat, indexCount)) {
        return D3D_OK;
    }
    // Work held back from earlier calls must go out before this draw and before the state changes
    // below, or it would appear in the wrong order.
    FlushPendingDraw();
    if (!PrepareDraw(layout, vertices, stride, firstVertex, vertexCount)) {
        return D3DERR_INVALIDCALL;
    }
    const GLenum mode = ModeOf(type);
    if (indexData == nullptr) {
        // The arrays start at vertex 0 of the data, so firstVertex is passed on to OpenGL and not
        // added to the pointers.
        glDrawArrays(mode, (GLint)firstVertex, (GLsizei)vertexCount);
    } else {
        glDrawElements(mode, (GLsizei)indexCount, indexFormat == D3DFMT_INDEX16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
            indexData);
    }
    SentGlDraw(primitiveCount);
    FinishDraw(layout);
    return D3D_OK;
}

// Checks that every index, offset by the base, names a vertex that exists.
static bool IndicesInRange(const void* indexData, D3DFORMAT format, UINT count, int64_t base, int64_t available)
{
    for (UINT i = 0; i < count; i++) {
        const int64_t index = format == D3DFMT_INDEX16 ? ((const uint16_t*)indexData)[i] : ((const uint32_t*)indexData)[i];
        // The sum is signed and 64 bits wide, so a negative base or a large index cannot wrap
        // around: index 3 with base -4 gives -1 and is refused, while index 4 gives 0 and passes.
        if (base + index < 0 || base + index >= available) {
            return false;
        }
    }
    return true;
}

// Arguments are checked before the empty case, so a draw of no primitives still fails when no
// vertex buffer is set.
HRESULT D3D9Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || stream0 == nullptr || streamStride == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (primitiveCount == 0) {
        return D3D_OK;
    }
    const UINT count = VertexCountOf(type, primitiveCount);
    const std::vector<uint8_t>& data = stream0->buffer.data;
    // The offset is compared first, as the unsigned subtraction after it would wrap if the offset
    // were past the end. Starting at vertex 10 with 3 vertices of 20 bytes needs 260 bytes beyond
    // the offset.
    if (streamOffset > data.size() || ((uint64_t)startVertex + count) * streamStride > data.size() - streamOffset) {
        return D3DERR_INVALIDCALL;
    }
    return DrawArrays(type, primitiveCount, data.data() + streamOffset, streamStride, startVertex, count, nullptr,
        D3DFMT_UNKNOWN, 0);
}

HRESULT D3D9Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
    UINT numVertices, UINT startIndex, UINT primitiveCount)
{
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || stream0 == nullptr || indices == nullptr || streamStride == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (primitiveCount == 0) {
        return D3D_OK;
    }
    const UINT count = VertexCountOf(type, primitiveCount);
    const UINT indexSize = indices->format == D3DFMT_INDEX16 ? 2 : 4;
    const std::vector<uint8_t>& indexBytes = indices->buffer.data;
    // Checked in bytes before any index is read, since both the range check and the search for the
    // highest index walk all of them.
    if (((uint64_t)startIndex + count) * indexSize > indexBytes.size()) {
        return D3DERR_INVALIDCALL;
    }
    const std::vector<uint8_t>& data = stream0->buffer.data;
    if (streamOffset > data.size()) {
        return D3DERR_INVALIDCALL;
    }
    // Counts whole vertices only: 1000 bytes at a stride of 32 hold 31, and the 8 bytes left over
    // are not used.
    const int64_t available = (int64_t)((data.size() - streamOffset) / streamStride);
    const void* const indexData = indexBytes.data() + (size_t)startIndex * indexSize;
    if (!IndicesInRange(indexData, indices->format, count, baseVertexIndex, available)) {
        return D3DERR_INVALIDCALL;
    }
    (void)minVertexIndex;
    (void)numVertices;
    // The base vertex moves the start of the vertex data; screen vertices are converted over
    // the range the indices reach.
    const uint8_t* const base = data.data() + streamOffset + (int64_t)baseVertexIndex * (int64_t)streamStride;
    // The highest index fixes how many vertices belong to the draw, counted from the moved base:
    // indices 4, 9 and 6 give 9, so the range is ten vertices.
    UINT highest = 0;
    for (UINT i = 0; i < count; i++) {
        const UINT index = indices->format == D3DFMT_INDEX16 ? ((const uint16_t*)indexData)[i] : ((const uint32_t*)indexData)[i];
        highest = index > highest ? index : highest;
    }
    if (renderStates[D3DRS_VERTEXBLEND] == D3DVBF_TWEENING) {
        std::vector<uint8_t> blended;
        if (!TweenVertices(base, baseVertexIndex, highest + 1, &blended)) {
            return D3DERR_INVALIDCALL;
        }
        // An empty copy means that tweening does not apply, and the draw continues below with the
        // buffer's own vertices. The copy already starts at the base vertex, so the same indices
        // fit it.
        if (!blended.empty()) {
            return DrawArrays(type, primitiveCount, blended.data(), streamStride, 0, highest + 1, indexData,
                indices->format, count);
        }
    }
    return DrawArrays(type, primitiveCount, base, streamStride, 0, highest + 1, indexData, indices->format, count);
}

// Tweening: positions and normals of stream 0 (usage index 0) moved towards those of stream 1
// (usage index 1) by the tween factor, in a copy of the vertices drawn. Leaves `out` empty when
// the declaration names no second key frame; false when stream 1 is too short.
bool D3D9Device::TweenVertices(const uint8_t* base, INT baseVertexIndex, UINT count, std::vector<uint8_t>* out)
{
    if (declaration == nullptr || stream1 == nullptr || stream1Stride == 0) {
        return true;
    }
    int position0 = -1, normal0 = -1, position1 = -1, normal1 = -1;
    for (const D3DVERTEXELEMENT9& e : declaration->elements) {
        // The usage index must equal the stream number, which picks index 0 in stream 0 and index
        // 1 in stream 1, and only three-float elements can be blended.
        if (e.Type != D3DDECLTYPE_FLOAT3 || e.Stream > 1 || e.UsageIndex != e.Stream) {
            continue;
        }
        int* const slot = e.Usage == D3DDECLUSAGE_POSITION ? (e.Stream == 0 ? &position0 : &position1)
            : e.Usage == D3DDECLUSAGE_NORMAL              ? (e.Stream == 0 ? &normal0 : &normal1)
                                                          : nullptr;
        if (slot != nullptr) {
            *slot = e.Offset;
        }
    }
    // Both positions are required, while the normals are optional; each element found must fit
    // inside its vertex. If this fails, the result is true with an empty copy, so the draw goes
    // ahead without tweening.
    if (position0 < 0 || position1 < 0 || position0 + 12 > (int)streamStride || position1 + 12 > (int)stream1Stride ||
        (normal1 >= 0 && normal1 + 12 > (int)stream1Stride) || (normal0 >= 0 && normal0 + 12 > (int)streamStride)) {
        return true;
    }
    const std::vector<uint8_t>& second = stream1->buffer.data;
    // The base vertex moves both streams by the same number of vertices, each with its own stride,
    // so vertex v of one key frame meets vertex v of the other.
    const int64_t start = (int64_t)stream1Offset + (int64_t)baseVertexIndex * (int64_t)stream1Stride;
    if (start < 0 || start + (int64_t)count * stream1Stride > (int64_t)second.size()) {
        return false;
    }
    const float t = FloatOf(renderStates[D3DRS_TWEENFACTOR]);
    // Whole vertices are copied, so colours and texture coordinates carry over, and the blend
    // writes to the copy while the bound buffer keeps its first key frame for the next draw.
    out->assign(base, base + (size_t)count * streamStride);
    for (UINT v = 0; v < count; v++) {
        uint8_t* const vertex = out->data() + (size_t)v * streamStride;
        const uint8_t* const other = second.data() + start + (size_t)v * stream1Stride;
        const int pairs[2][2] = { { position0, position1 }, { normal0, normal1 } };
        for (const auto& pair : pairs) {
            // Skips the normals when either key frame lacks them; the first frame's normals then
            // stay as copied.
            if (pair[0] < 0 || pair[1] < 0) {
                continue;
            }
            float a[3], b[3];
            memcpy(a, vertex + pair[0], sizeof(a));
            memcpy(b, other + pair[1], sizeof(b));
            for (int k = 0; k < 3; k++) {
                // The factor is not clamped: 0 keeps the first key frame and 1 gives the second.
                // Moving from 2 to 6 with a factor of 0.25 gives 3.
                a[k] += (b[k] - a[k]) * t;
            }
            memcpy(vertex + pair[0], a, sizeof(a));
        }
    }
    return true;
}

HRESULT D3D9Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || vertices == nullptr || stride == 0) {
        return D3DERR_INVALIDCALL;
    }
    // As on the real platform, a draw from memory leaves no vertex buffer or index buffer set.
    SetStreamSource(0, nullptr, 0, 0);
    // Both bindings are dropped before the empty case is handled, so even a draw of no primitives
    // clears them, whereas a call refused above leaves them set.
    SetIndices(nullptr);
    if (primitiveCount == 0) {
        return D3D_OK;
    }
    return DrawArrays(type, primitiveCount, (const uint8_t*)vertices, stride, 0, VertexCountOf(type, primitiveCount),
        nullptr, D3DFMT_UNKNOWN, 0);
}

HRESULT D3D9Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
    UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat, const void* vertices, UINT stride)
{
    // The index format comes from the caller here and not from an index buffer, so it is checked
    // as well; the code further on treats anything other than 16-bit indices as 32-bit.
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || vertices == nullptr || indexData == nullptr || stride == 0
        || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
    if (primitiveCount == 0) {
        return D3D_OK;
    }
    const UINT count = VertexCountOf(type, primitiveCount);
    // Indices count from the start of the caller's vertices, so the limit is the minimum index
    // plus the vertex count: 10 and 5 allow indices up to 14. Adding in 64 bits keeps the limit
    // from wrapping.
    if (!IndicesInRange(indexData, indexFormat, count, 0, (int64_t)minVertexIndex + numVertices)) {
        return D3DERR_INVALIDCALL;
    }
    return DrawArrays(type, primitiveCount, (const uint8_t*)vertices, stride, 0, minVertexIndex + numVertices, indexData,
        indexFormat, count);
}
