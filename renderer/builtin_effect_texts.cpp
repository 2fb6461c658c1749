// The built-in effect texts. Vertex programs are vs.1.1 and read their parameters through
// constant registers: matWorld c0-c3 and matViewProj c4-c7, then registers of each effect.
// Families of effects that differ only in a few choices (the shadow volumes, the combine
// effects, the two lightmap effects) are assembled from one description each.
#include "renderer/builtin_effect_texts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Shadow volumes -------------------------------------------------------------------------------

enum ShadowTechniques {
    // Depth-pass counting, seen through the engine's camera (column 1 negated, so the faces of
    // a volume turned to the viewer are counter-clockwise on screen). The one-pass two-sided T0
    // and the two-pass T1 count alike.
    SHADOW_INCR_CCW,       // counter-clockwise Incr, clockwise Decr (T1: Ccw-culled pass Decr, then Cw-culled Incr)
    SHADOW_DECR_CCW,       // counter-clockwise Decr, clockwise Incr (T1: Cw-culled pass Decr, then Ccw-culled Incr)
    // The ZFAIL values build a single technique T0 of two passes and no T1. The suffix is the
    // CullMode written into the first pass, the one that increments; the second pass takes the
    // other CullMode and decrements.
    SHADOW_ZFAIL_CCW,      // one technique: Ccw faces ZFail Incr, then Cw faces ZFail Decr
    SHADOW_ZFAIL_CW,       // one technique: Cw faces ZFail Incr, then Ccw faces ZFail Decr
};

// TWEEN_BEFORE blends the two key frames in model space and transforms the result once;
// TWEEN_AFTER transforms both key frames by matWorld and blends in world space. The transform is
// linear, so both reach the same point apart from rounding, and AFTER costs an extra m4x4 and
// m3x3.
enum ShadowTween { TWEEN_NONE, TWEEN_BEFORE, TWEEN_AFTER };

// One row describes a whole effect: which parameters it declares, which optional pieces its vertex
// program contains and how its passes count in the stencil buffer. A form with nearPlane has to
// list matView, matProjNearPlane and ZNear, and a tweened form has to list Interpolant, because
// the program reads their registers.
struct ShadowVolumeForm {
    // Names are kept in declaration order, which is also the order of the constant lines in each
    // pass. Shorter lists end at the first null, which aggregate initialisation leaves in the
    // unused slots. The tweened near-plane rows fill all eight slots and have no null, so loops
    // over this array must also stop at its size.
    const char* params[8];
    // Example: with Len 500, a vertex with u = 0 stays where it is, u = 0.5 moves it by 250 and u
    // = 1 by the full 500.
    bool weighted;          // the extrusion is scaled by the vertex's u coordinate
    bool nearPlane;         // points behind ZNear are pushed through matProjNearPlane
    bool frontFacing;       // extrude faces turned towards the light instead of away
    ShadowTween tween;
    ShadowTechniques techniques;
    bool clipAndLess;       // ClipPlaneEnable 0 and ZFunc Less in every pass
    // The z-fail rows set this. With depth testing off no fragment fails the test, so ZFail Incr
    // and Decr would count nothing.
    bool zEnable;           // ZEnable True in every pass
    // P1 then uses Less while P0 and the two-sided T0 write no ZFunc line and keep the depth
    // function already in force. The third row of the table is the one that sets it.
    bool lessInSecondPass;  // ZFunc Less in pass P1 of T1
    // Register that receives Len, which is why kShadowBindings gives Len no fixed place. It must
    // differ from zeroRegister and stay clear of c0-c8, c11-c13 and c16-c23, which the program or
    // the bindings already use.
    int lenRegister;
    // Register the program defines as zero and compares the facing term against. The last row
    // moves it to c14 because there c9 carries Len.
    int zeroRegister;
};

// The row index is the effect number passed to ShadowVolumeEffectText, so reordering rows changes
// which effect a caller gets. Rows with an even index are weighted by u and those with an odd
// index are not. The initialisers are positional, so a new flag in ShadowVolumeForm must be added
// to each row at the same place, or the following booleans shift silently.
const ShadowVolumeForm kShadowVolumes[10] = {
    {{"matView", "matWorld", "matViewProj", "matProjNearPlane", "Light", "Len", "ZNear"},
     true, true, false, TWEEN_NONE, SHADOW_INCR_CCW, true, false, false, 10, 9},
    {{"matWorld", "matViewProj", "matView", "Light", "Len", "matProjNearPlane", "ZNear"},
     false, true, false, TWEEN_NONE, SHADOW_INCR_CCW, true, false, false, 10, 9},
    {{"matView", "matWorld", "matViewProj", "matProjNearPlane", "Light", "Len"},
     true, false, false, TWEEN_NONE, SHADOW_INCR_CCW, false, false, true, 10, 9},
    {{"matWorld", "matViewProj", "matView", "matProjNearPlane", "Light", "Len"},
     false, false, false, TWEEN_NONE, SHADOW_INCR_CCW, false, false, false, 10, 9},
    {{"matView", "matWorld", "matViewProj", "matProjNearPlane", "Light", "Len", "ZNear", "Interpolant"},
     true, true, true, TWEEN_BEFORE, SHADOW_DECR_CCW, true, false, false, 10, 9},
    {{"matWorld", "matViewProj", "matView", "matProjNearPlane", "Light", "Len", "ZNear", "Interpolant"},
     false, true, true, TWEEN_BEFORE, SHADOW_DECR_CCW, true, false, false, 10, 9},
    {{"matWorld", "matViewProj", "Light", "Len"},
     true, false, false, TWEEN_NONE, SHADOW_ZFAIL_CCW, false, true, false, 10, 9},
    {{"matWorld", "matViewProj", "Light", "Len"},
     false, false, false, TWEEN_NONE, SHADOW_ZFAIL_CW, false, true, false, 10, 9},
    {{"matWorld", "matViewProj", "Light", "Len", "Interpolant"},
     true, false, false, TWEEN_AFTER, SHADOW_ZFAIL_CCW, false, true, false, 10, 9},
    {{"matWorld", "matViewProj", "Light", "Len", "Interpolant"},
     false, false, false, TWEEN_AFTER, SHADOW_ZFAIL_CW, false, true, false, 9, 14},
};

// Links a parameter name to its declared type and to the state that loads it.
// BuildShadowVolumeText uses the type for the declaration, and ShadowPass uses the binding for the
// constant lines.
struct ParamBinding {
    const char* name;
    const char* type;
    const char* binding;   // the constant state, null when the parameter has no register
};

// A VertexShaderConstant4 entry fills four registers from its index, so the matrices occupy c0-c3,
// c4-c7, c16-c19 and c20-c23. These numbers are repeated by hand in ShadowVertexProgram, so a
// change here needs the same change there. A form parameter missing from this table is neither
// declared nor bound, and nothing reports it.
const ParamBinding kShadowBindings[] = {
    {"matWorld", "matrix", "VertexShaderConstant4[0]"},
    {"matViewProj", "matrix", "VertexShaderConstant4[4]"},
    {"Light", "vector", "VertexShaderConstant1[8]"},
    {"Len", "vector", nullptr},
    {"Interpolant", "vector", "VertexShaderConstant1[12]"},
    {"ZNear", "vector", "VertexShaderConstant1[13]"},
    {"matView", "matrix", "VertexShaderConstant4[16]"},
    {"matProjNearPlane", "matrix", "VertexShaderConstant4[20]"},
};

// The attribute makes GCC and Clang check the arguments against the format text, so a wrong %s or
// %d shows up as a warning at the call.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // vsnprintf cuts longer results to 511 characters and still terminates them. Use this for the
    // short lines that carry a number or a name, and append long fixed blocks to the string
    // directly, as the callers do.
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// The vertex program: position and normal to world space (blended between two key frames for
// the tweened forms), extrusion along the light direction of the faces turned away from it.
std::string ShadowVertexProgram(const ShadowVolumeForm& form)
{
    // Builds the asm block in steps that share registers: r0 holds the world position throughout,
    // r1 the world normal, r2 the light direction and r3.x the extrusion factor. The optional
    // pieces read and write these same registers, so their order matters.
    std::string p = "        VertexShader = asm {\n"
                    "            vs.1.1\n"
                    "            dcl_position v0\n"
                    "            dcl_normal v3\n"
                    "            dcl_texcoord0 v7\n";
    // The second key frame arrives in v1 and v4. Untweened forms leave the declarations out, so
    // their vertex data need not supply a second position and normal.
    if (form.tween != TWEEN_NONE) {
        p += "            dcl_position1 v1\n"
             "            dcl_normal1 v4\n";
    }
    p += Format("            def c%d, 0.0, 0.0, 0.0, 0.0\n", form.zeroRegister);
    p += "            def c11, 1.0, 1.0, 1.0, 1.0\n";
    // The blend is first + (second - first) x Interpolant.x: with 8 and 12 and an interpolant of
    // 0.25 it gives 8 + 4 x 0.25 = 9. The position is blended with its w, which stays 1 when both
    // inputs have w = 1, so the translation in matWorld still applies in full.
    if (form.tween == TWEEN_BEFORE) {
        p += "            sub r7, v1, v0\n"
             "            mad r7, r7, c12.x, v0\n"
             "            sub r8.xyz, v4, v3\n"
             "            mad r8.xyz, r8, c12.x, v3\n"
             "            m4x4 r0, r7, c0\n"
             "            m3x3 r1.xyz, r8, c0\n";
    } else if (form.tween == TWEEN_AFTER) {
        // Both positions and both normals go to world space first, then the difference is scaled
        // by c12.x and added to the first key frame. r0 and r1 end up holding the same quantities
        // as in the other branches, so the code below needs no knowledge of the tween.
        p += "            m4x4 r0, v0, c0\n"
             "            m4x4 r7, v1, c0\n"
             "            sub r7, r7, r0\n"
             "            mad r0, r7, c12.x, r0\n"
             "            m3x3 r1.xyz, v3, c0\n"
             "            m3x3 r8.xyz, v4, c0\n"
             "            sub r8.xyz, r8, r1\n"
             "            mad r1.xyz, r8, c12.x, r1\n";
    } else {
        p += "            m4x4 r0, v0, c0\n"
             "            m3x3 r1.xyz, v3, c0\n";
    }
    // r2 becomes the unit vector from Light to the vertex: dp3 gives the squared length, rsq turns
    // it into 1 / length, and mul scales by it. Unit length matters because r2 is later multiplied
    // by Len, which makes Len a distance in world units. The normal in r1 is not normalised, since
    // only the sign of the dot product is used.
    p += "            sub r2.xyz, r0, c8\n"
         "            dp3 r2.w, r2, r2\n"
         "            rsq r2.w, r2.w\n"
         "            mul r2.xyz, r2, r2.w\n"
         "            dp3 r3.x, r2, r1\n";
    // The comparison replaces the dot product with exactly 1 or 0, so a vertex is either moved or
    // left alone. sge yields 1 for a dot product of zero or more and slt for one below zero; a
    // value of exactly 0 therefore counts with the frontFacing form.
    p += Format("            %s r3.x, r3.x, c%d.x\n", form.frontFacing ? "sge" : "slt", form.zeroRegister);
    // Scaling has to follow the comparison, which would otherwise reduce the weight to 1 or 0
    // again.
    if (form.weighted) {
        p += "            mul r3.x, r3.x, v7.x\n";
    }
    // r3.x is now the distance to move: 0 for vertices that were not selected, otherwise Len.x,
    // times u in the weighted forms. The mad below writes xyz only, so r0.w keeps the value from
    // the world transform.
    p += Format("            mul r3.x, r3.x, c%d.x\n", form.lenRegister);
    p += "            mad r0.xyz, r2, r3.x, r0\n";
    // A branch-free choice, since vs.1.1 has no conditional jump. slt gives 1 when the view-space
    // z is below ZNear.z, and r0 + (r6 - r0) x flag then picks either point: with ZNear.z = 1, a
    // vertex at z = 0.4 becomes the projected r6 and one at z = 5 keeps r0. This must run after
    // the extrusion, because the extruded point may be the one behind the plane.
    if (form.nearPlane) {
        p += "            m4x4 r4, r0, c16\n"
             "            slt r5.x, r4.z, c13.z\n"
             "            m4x4 r6, r0, c20\n"
             "            sub r6, r6, r0\n"
             "            mad r0, r6, r5.x, r0\n";
    }
    // The projection comes last, so the extrusion and the near-plane step both work on world-space
    // positions.
    p += "            m4x4 oPos, r0, c4\n"
         "        };\n";
    return p;
}

// Writes one complete pass: constants, vertex program, shared render state, then the caller's
// stencil text. The shared part sets no CullMode, TwoSidedStencilMode, StencilPass or
// StencilZFail, so the stencil argument must supply them.
std::string ShadowPass(const ShadowVolumeForm& form, const char* name, const char* stencil, bool zLess)
{
    std::string p = Format("    pass %s\n    {\n", name);
    // The constants are written again in each pass, so no pass depends on another one having
    // loaded them.
    for (const char* param : form.params) {
        if (param == nullptr) {
            break;
        }
        for (const ParamBinding& b : kShadowBindings) {
            // The null check skips Len, whose table entry serves the declaration alone; its
            // constant line follows below with the register chosen by the form.
            if (std::string(b.name) == param && b.binding != nullptr) {
                p += Format("        %s = <%s>;\n", b.binding, param);
            }
        }
        if (std::string(param) == "Len") {
            p += Format("        VertexShaderConstant1[%d] = <Len>;\n", form.lenRegister);
        }
    }
    p += ShadowVertexProgram(form);
    // Source Zero and destination One give 0 x source + 1 x target, so the volume leaves the
    // colour buffer unchanged, and ZWriteEnable False does the same for depth. StencilFunc Always
    // means the stencil test cannot fail, so the depth test alone decides which stencil operation
    // runs.
    p += "        ColorOp[0] = Disable;\n"
         "        AlphaOp[0] = Disable;\n"
         "        AlphaBlendEnable = True;\n"
         "        SrcBlend = Zero;\n"
         "        DestBlend = One;\n"
         "        StencilEnable = True;\n"
         "        ZWriteEnable = False;\n"
         "        ShadeMode = Flat;\n"
         "        StencilRef = 0x1;\n"
         "        StencilMask = 0xffffffff;\n"
         "        StencilWriteMask = 0xffffffff;\n"
         "        StencilFunc = Always;\n"
         "        StencilFail = Keep;\n";
    // Less rejects fragments at exactly the depth already stored, so a volume face lying on a
    // surface does not count as in front of it. ClipPlaneEnable 0 stops user clip planes from
    // cutting the volume open, which would unbalance the count.
    if (form.clipAndLess) {
        p += "        ClipPlaneEnable = 0;\n"
             "        ZFunc = Less;\n";
    }
    if (form.zEnable) {
        p += "        ZEnable = True;\n";
    }
    if (zLess) {
        p += "        ZFunc = Less;\n";
    }
    // Comes after the shared state, so if a caller ever repeats one of those states, its own value
    // is the later one in the pass.
    p += stencil;
    p += "    }\n";
    return p;
}

// Declares the form's parameters first and then appends its techniques, so the names in angle
// brackets are known before a pass refers to them.
std::string BuildShadowVolumeText(const ShadowVolumeForm& form)
{
    std::string text;
    for (const char* param : form.params) {
        if (param == nullptr) {
            break;
        }
        for (const ParamBinding& b : kShadowBindings) {
            // Matches on the name alone, without looking at the binding, so Len is declared here
            // even though its table entry has no register.
            if (std::string(b.name) == param) {
                text += Format("%s %s;\n", b.type, param);
            }
        }
    }
    // In Direct3D's two-sided mode the plain Stencil states act on clockwise faces and the Ccw
    // ones on counter-clockwise faces. CullMode None is required, as a culled face would never
    // reach its stencil operation. A pixel where a counter-clockwise and a clockwise face both
    // pass the depth test ends at +1 - 1 = 0; if only the counter-clockwise one passes it ends at
    // +1.
    const char* twoSidedIncr = "        TwoSidedStencilMode = True;\n        CullMode = None;\n"
                               "        StencilPass = Decr;\n        CcwStencilPass = Incr;\n"
                               "        StencilZFail = Keep;\n        CcwStencilZFail = Keep;\n"
                               "        CcwStencilFunc = Always;\n        CcwStencilFail = Keep;\n";
    // The same states with the two pass operations exchanged, so counter-clockwise faces subtract
    // and clockwise ones add.
    const char* twoSidedDecr = "        TwoSidedStencilMode = True;\n        CullMode = None;\n"
                               "        StencilPass = Incr;\n        CcwStencilPass = Decr;\n"
                               "        StencilZFail = Keep;\n        CcwStencilZFail = Keep;\n"
                               "        CcwStencilFunc = Always;\n        CcwStencilFail = Keep;\n";
    // Written out in the one-sided passes so that a two-sided mode left on by an earlier pass
    // cannot apply there.
    const char* oneSided = "        TwoSidedStencilMode = False;\n";
    // The depth-pass values give two techniques with the same final count: T0 draws the volume
    // once with two-sided stencil, and T1 draws it twice with one-sided stencil, for devices
    // without the two-sided mode.
    switch (form.techniques) {
    case SHADOW_INCR_CCW:
        text += "technique T0\n{\n" + ShadowPass(form, "P0", twoSidedIncr, false) + "}\n";
        // CullMode names the faces that are dropped, so P0 with Ccw draws the clockwise faces and
        // decrements, and P1 draws the others and increments. Decrementing first is harmless
        // because Direct3D's Decr and Incr wrap: in an 8-bit buffer 0 becomes 255 in P0 and
        // returns to 0 in P1. The c_str() pointers belong to temporaries that live until the end
        // of the statement, after ShadowPass has copied their text.
        text += "technique T1\n{\n" +
            ShadowPass(form, "P0", (std::string(oneSided) +
                "        CullMode = Ccw;\n        StencilPass = Decr;\n        StencilZFail = Keep;\n").c_str(),
                false) +
            ShadowPass(form, "P1", (std::string(oneSided) +
                "        CullMode = Cw;\n        StencilPass = Incr;\n        StencilZFail = Keep;\n").c_str(),
                form.lessInSecondPass) +
            "}\n";
        break;
    case SHADOW_DECR_CCW:
        text += "technique T0\n{\n" + ShadowPass(form, "P0", twoSidedDecr, false) + "}\n";
        // Again the decrement comes first, but P0 now culls the clockwise faces and so draws the
        // counter-clockwise ones, matching the CcwStencilPass Decr of T0.
        text += "technique T1\n{\n" +
            ShadowPass(form, "P0", (std::string(oneSided) +
                "        CullMode = Cw;\n        StencilPass = Decr;\n        StencilZFail = Keep;\n").c_str(),
                false) +
            ShadowPass(form, "P1", (std::string(oneSided) +
                "        CullMode = Ccw;\n        StencilPass = Incr;\n        StencilZFail = Keep;\n").c_str(),
                false) +
            "}\n";
        break;
    case SHADOW_ZFAIL_CCW:
    case SHADOW_ZFAIL_CW: {
        // The two values differ only in which CullMode goes with the incrementing pass; the
        // operations and their order stay the same.
        const bool ccwFirst = form.techniques == SHADOW_ZFAIL_CCW;
        // StencilPass Keep with a ZFail operation counts volume faces hidden behind the visible
        // surface instead of those in front of it. The count therefore survives when the near
        // plane cuts into the volume, and these forms carry no near-plane step in their vertex
        // program.
        text += "technique T0\n{\n" +
            ShadowPass(form, "P0", (std::string(oneSided) + (ccwFirst ? "        CullMode = Ccw;\n"
                                                                      : "        CullMode = Cw;\n") +
                "        StencilPass = Keep;\n        StencilZFail = Incr;\n").c_str(), false) +
            ShadowPass(form, "P1", (std::string(oneSided) + (ccwFirst ? "        CullMode = Cw;\n"
                                                                      : "        CullMode = Ccw;\n") +
                "        StencilPass = Keep;\n        StencilZFail = Decr;\n").c_str(), false) +
            "}\n";
        break;
    }
    }
    return text;
}

// Environment maps -----------------------------------------------------------------------------

// Effect A: the environment texture looked up at the light-space normal, lit by vecLight.
const char kEnvMapEffectA[] = R"(texture texMap;
texture texEnvMap;
matrix matWorld;
matrix matViewProj;
matrix matLight;
vector vecLight;
vector posCamera;

technique T0
{
    pass P0
    {
        VertexShaderConstant4[0] = <matWorld>;
        VertexShaderConstant4[4] = <matViewProj>;
        VertexShaderConstant4[8] = <matLight>;
        VertexShaderConstant1[14] = <posCamera>;
        VertexShaderConstant1[16] = <vecLight>;
        VertexShader = asm {
            vs.1.1
            dcl_position v0
            dcl_normal v3
            dcl_texcoord0 v7
            def c12, 0.5, 0.5, 0.0, 1.0
            m4x4 r0, v0, c0
            m4x4 oPos, r0, c4
            m3x3 r1.xyz, v3, c0
            m3x3 r2.xyz, -r1, c8
            mad oT0.xy, r2, c12.x, c12.x
            mov oT1.xy, v7
            dp3 r3.x, c16, -r1
            mov oD0.xyz, r3.x
            mov oD0.w, c12.w
        };
        Texture[0] = <texEnvMap>;
        Texture[1] = <texMap>;
        TexCoordIndex[0] = 0;
        TexCoordIndex[1] = 1;
        AddressU[0] = Wrap;
        AddressV[0] = Wrap;
        MinFilter[0] = Linear;
        MagFilter[0] = Linear;
        AddressU[1] = Wrap;
        AddressV[1] = Wrap;
        MinFilter[1] = Linear;
        MagFilter[1] = Linear;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        AlphaOp[0] = SelectArg1;
        AlphaArg1[0] = Texture;
        ColorOp[1] = Add;
        ColorArg1[1] = Texture;
        ColorArg2[1] = Current;
        AlphaOp[1] = SelectArg2;
        AlphaArg2[1] = Current;
        ColorOp[2] = Disable;
        AlphaOp[2] = Disable;
    }
}

technique T1
{
    pass P0
    {
        VertexShaderConstant4[0] = <matWorld>;
        VertexShaderConstant4[4] = <matViewProj>;
        VertexShader = asm {
            vs.1.1
            dcl_position v0
            dcl_texcoord0 v7
            def c12, 1.0, 1.0, 1.0, 1.0
            m4x4 r0, v0, c0
            m4x4 oPos, r0, c4
            mov oT0.xy, v7
            mov oD0, c12
        };
        Texture[0] = <texMap>;
        TexCoordIndex[0] = 0;
        AddressU[0] = Wrap;
        AddressV[0] = Wrap;
        MinFilter[0] = Linear;
        MagFilter[0] = Linear;
        ColorOp[0] = SelectArg1;
        ColorArg1[0] = Texture;
        AlphaOp[0] = SelectArg1;
        AlphaArg1[0] = Texture;
        ColorOp[1] = Disable;
        AlphaOp[1] = Disable;
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
    pass P1
    {
        VertexShaderConstant4[0] = <matWorld>;
        VertexShaderConstant4[4] = <matViewProj>;
        VertexShaderConstant4[8] = <matLight>;
        VertexShaderConstant1[16] = <vecLight>;
        VertexShader = asm {
            vs.1.1
            dcl_position v0
            dcl_normal v3
            def c12, 0.5, 0.5, 0.0, 1.0
            m4x4 r0, v0, c0
            m4x4 oPos, r0, c4
            m3x3 r1.xyz, v3, c0
            m3x3 r2.xyz, -r1, c8
            mad oT0.xy, r2, c12.x, c12.x
            dp3 r3.x, c16, -r1
            mov oD0.xyz, r3.x
            mov oD0.w, c12.w
        };
        Texture[0] = <texEnvMap>;
        TexCoordIndex[0] = 0;
        AddressU[0] = Wrap;
        AddressV[0] = Wrap;
        MinFilter[0] = Linear;
        MagFilter[0] = Linear;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        AlphaOp[0] = SelectArg1;
        AlphaArg1[0] = Texture;
        ColorOp[1] = Disable;
        AlphaOp[1] = Disable;
        AlphaBlendEnable = True;
        SrcBlend = One;
        DestBlend = One;
    }
}
)";

// Effect B: two lights with an ambient floor, the environment texture looked up along the view
// reflection.
const char kEnvMapEffectB[] = R"(texture texMap;
texture texEnvMap;
matrix matWorld;
matrix matViewProj;
matrix matLight;
vector vecLight;
vector posCamera;
vector vecLight2;
vector ambient;

technique T0
{
    pass P0
    {
        VertexShaderConstant4[0] = <matWorld>;
        VertexShaderConstant4[4] = <matViewProj>;
        VertexShaderConstant4[8] = <matLight>;
        VertexShaderConstant1[14] = <posCamera>;
        VertexShaderConstant1[16] = <vecLight>;
        VertexShaderConstant1[17] = <ambient>;
        VertexShaderConstant1[19] = <vecLight2>;
        VertexShader = asm {
            vs.1.1
            dcl_position v0
            dcl_normal v3
            dcl_texcoord0 v7
            def c12, 0.5, 2.0, 0.0, 1.0
            def c13, -1.0, -1.0, -1.0, -1.0
            m4x4 r0, v0, c0
            m4x4 oPos, r0, c4
            m3x3 r1.xyz, v3, c0
            dp3 r3.x, c16, -r1
            max r3.xyz, r3.x, c17
            dp3 r4.x, c19, -r1
            max r4.xyz, r4.x, c17
            add r3.xyz, r3, r4
            min oD0.xyz, r3, c12.w
            mov oD0.w, c12.w
            sub r2.xyz, r0, c14
            dp3 r2.w, r2, r2
            rsq r2.w, r2.w
            mul r2.xyz, r2, r2.w
            mul r5.xyz, r1, c12.y
            sub r5.xyz, r2, r5
            dp3 r5.w, r5, r5
            rsq r5.w, r5.w
            mul r5.xyz, r5, r5.w
            m3x3 r6.xyz, -r5, c8
            max r6.xy, r6, c13
            min r6.xy, r6, c12.w
            mad oT1.x, -r6.x, c12.x, c12.x
            mad oT1.y, r6.y, c12.x, c12.x
            mov oT0.xy, v7
        };
        Texture[0] = <texMap>;
        Texture[1] = <texEnvMap>;
        TexCoordIndex[0] = 0;
        TexCoordIndex[1] = 1;
        AddressU[0] = Wrap;
        AddressV[0] = Wrap;
        MinFilter[0] = Linear;
        MagFilter[0] = Linear;
        AddressU[1] = Wrap;
        AddressV[1] = Wrap;
        MinFilter[1] = Linear;
        MagFilter[1] = Linear;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        AlphaOp[0] = SelectArg1;
        AlphaArg1[0] = Texture;
        ColorOp[1] = Add;
        ColorArg1[1] = Texture;
        ColorArg2[1] = Current;
        AlphaOp[1] = SelectArg2;
        AlphaArg2[1] = Current;
        ColorOp[2] = Disable;
        AlphaOp[2] = Disable;
    }
}

technique T1
{
    pass P0
    {
        VertexShaderConstant4[0] = <matWorld>;
        VertexShaderConstant4[4] = <matViewProj>;
        VertexShader = asm {
            vs.1.1
            dcl_position v0
            dcl_texcoord0 v7
            def c12, 1.0, 1.0, 1.0, 1.0
            m4x4 r0, v0, c0
            m4x4 oPos, r0, c4
            mov oT0.xy, v7
            mov oD0, c12
        };
        Texture[0] = <texMap>;
        TexCoordIndex[0] = 0;
        AddressU[0] = Wrap;
        AddressV[0] = Wrap;
        MinFilter[0] = Linear;
        MagFilter[0] = Linear;
        ColorOp[0] = SelectArg1;
        ColorArg1[0] = Texture;
        AlphaOp[0] = Disable;
        ColorOp[1] = Disable;
        AlphaOp[1] = Disable;
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
    pass P1
    {
        VertexShaderConstant4[0] = <matWorld>;
        VertexShaderConstant4[4] = <matViewProj>;
        VertexShaderConstant4[8] = <matLight>;
        VertexShaderConstant1[14] = <posCamera>;
        VertexShaderConstant1[18] = <vecLight2>;
        VertexShader = asm {
            vs.1.1
            dcl_position v0
            dcl_normal v3
            def c12, 0.5, 2.0, 0.0, 1.0
            m4x4 r0, v0, c0
            m4x4 oPos, r0, c4
            m3x3 r1.xyz, v3, c0
            sub r2.xyz, r0, c14
            dp3 r2.w, r2, r2
            rsq r2.w, r2.w
            mul r2.xyz, r2, r2.w
            mul r5.xyz, r1, c12.y
            sub r5.xyz, r2, r5
            dp3 r5.w, r5, r5
            rsq r5.w, r5.w
            mul r5.xyz, r5, r5.w
            m3x3 r6.xyz, -r5, c8
            mad oT0.x, -r6.x, c12.x, c12.x
            mad oT0.y, r6.y, c12.x, c12.x
        };
        Texture[0] = <texEnvMap>;
        TexCoordIndex[0] = 0;
        AddressU[0] = Wrap;
        AddressV[0] = Wrap;
        MinFilter[0] = Linear;
        MagFilter[0] = Linear;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        AlphaOp[0] = SelectArg1;
        AlphaArg1[0] = Texture;
        ColorOp[1] = Disable;
        AlphaOp[1] = Disable;
        AlphaBlendEnable = True;
        SrcBlend = One;
        DestBlend = One;
    }
}
)";

// Two-texture combine ---------------------------------------------------------------------------

struct CombineForm {
    // Fills both ColorOp[0] and AlphaOp[0] of T0. T1 does not read it; its first pass takes its
    // operations from passZero.
    const char* stage0;      // stage-0 colour and alpha operation of T0, colour of T1's pass P0
    const char* stage1;      // stage-1 colour operation of T0
    // Kept apart from stage0 because the two can differ: the third row has Add in T0 and Modulate
    // here.
    const char* passZero;    // colour and alpha operation of T1's pass P0
    // Stands in for the second texture stage when the textures are drawn in separate passes.
    // DestColor with Zero gives source x target, the product that Modulate computes, and One with
    // One gives the sum that Add computes.
    const char* srcBlend;    // blend of T1's pass P1
    const char* destBlend;
};

// Indexed by the effect number of CombineEffectText. In the first row T0 computes tex1 x diffuse x
// tex2 in one pass; T1 writes tex1 x diffuse and then multiplies the target by tex2. The AddSigned
// row uses the One, One blend in T1.
const CombineForm kCombineForms[4] = {
    {"Modulate", "Modulate", "Modulate", "DestColor", "Zero"},
    {"Modulate", "AddSigned", "Modulate", "One", "One"},
    {"Add", "Modulate", "Modulate", "DestColor", "Zero"},
    {"Add", "Add", "Add", "One", "One"},
};

// This is a printf format with seven %s, filled in order: colour and alpha of T0's stage 0, colour
// of its stage 1, colour and alpha of T1's P0, then source and destination blend of P1. Any
// literal percent sign added here must be doubled, and a new %s needs an argument at the same
// position in CombineEffectText. The alpha operation of stage 1 is Modulate in each form.
const char kCombineTemplate[] = R"(texture tex1;
texture tex2;
dword coord0;
dword coord1;

technique T0
{
    pass P0
    {
        Texture[0] = <tex1>;
        TexCoordIndex[0] = <coord0>;
        Texture[1] = <tex2>;
        TexCoordIndex[1] = <coord1>;
        AddressU[0] = Wrap;
        AddressV[0] = Wrap;
        MinFilter[0] = Linear;
        MagFilter[0] = Linear;
        AddressU[1] = Wrap;
        AddressV[1] = Wrap;
        MinFilter[1] = Linear;
        MagFilter[1] = Linear;
        ColorOp[0] = %s;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        AlphaOp[0] = %s;
        AlphaArg1[0] = Texture;
        AlphaArg2[0] = Diffuse;
        ColorOp[1] = %s;
        ColorArg1[1] = Texture;
        ColorArg2[1] = Current;
        AlphaOp[1] = Modulate;
        AlphaArg1[1] = Texture;
        AlphaArg2[1] = Current;
    }
}

technique T1
{
    pass P0
    {
        Texture[0] = <tex1>;
        TexCoordIndex[0] = <coord0>;
        AddressU[0] = Wrap;
        AddressV[0] = Wrap;
        MinFilter[0] = Linear;
        MagFilter[0] = Linear;
        ColorOp[0] = %s;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        AlphaOp[0] = %s;
        AlphaArg1[0] = Texture;
        AlphaArg2[0] = Diffuse;
        ColorOp[1] = Disable;
        AlphaOp[1] = Disable;
    }
    pass P1
    {
        Texture[0] = <tex2>;
        TexCoordIndex[0] = <coord1>;
        ColorOp[0] = SelectArg1;
        ColorArg1[0] = Texture;
        AlphaOp[0] = SelectArg1;
        AlphaArg1[0] = Diffuse;
        ColorOp[1] = Disable;
        AlphaOp[1] = Disable;
        AlphaBlendEnable = True;
        SrcBlend = %s;
        DestBlend = %s;
    }
}
)";

// Lightmaps -------------------------------------------------------------------------------------

const char kLightmapParams[] = R"(texture tex;
texture lightmap;
texture vectors;
texture bump;
dword transparent;
matrix matWorld;
matrix matViewProj;
)";

// The vertex programs load these six vectors into c8-c13 and read only the x component of each
// vecVar. Example for the shade: vecVar1.x = 50 at a distance of 100 from vecLight1 takes away 50
// / 100 = 0.5, so with the other two at zero the diffuse colour is 0.5.
const char kThreeLightParams[] = R"(vector vecLight1;
vector vecLight2;
vector vecLight3;
vector vecVar1;
vector vecVar2;
vector vecVar3;
)";

// The three-light shade: s = 1 - sum of vecVarK.x / |vecLightK - w|, as the diffuse colour.
const char kThreeLightVertexProgram[] = R"(        VertexShaderConstant4[0] = <matWorld>;
        VertexShaderConstant4[4] = <matViewProj>;
        VertexShaderConstant1[8] = <vecLight1>;
        VertexShaderConstant1[9] = <vecLight2>;
        VertexShaderConstant1[10] = <vecLight3>;
        VertexShaderConstant1[11] = <vecVar1>;
        VertexShaderConstant1[12] = <vecVar2>;
        VertexShaderConstant1[13] = <vecVar3>;
        VertexShader = asm {
            vs.1.1
            dcl_position v0
            dcl_texcoord0 v7
            dcl_texcoord1 v8
            dcl_texcoord2 v9
            def c14, 1.0, 1.0, 1.0, 1.0
            m4x4 r0, v0, c0
            m4x4 oPos, r0, c4
            sub r1.xyz, c8, r0
            dp3 r1.w, r1, r1
            rsq r1.w, r1.w
            mul r2.x, c11.x, r1.w
            sub r1.xyz, c9, r0
            dp3 r1.w, r1, r1
            rsq r1.w, r1.w
            mad r2.x, c12.x, r1.w, r2.x
            sub r1.xyz, c10, r0
            dp3 r1.w, r1, r1
            rsq r1.w, r1.w
            mad r2.x, c13.x, r1.w, r2.x
            sub oD0.xyz, c14, r2.x
            mov oD0.w, c14.w
            mov oT0.xy, v7
            mov oT1.xy, v8
            mov oT2.xy, v9
        };
)";

// Shared by the first pass of the lightmapped techniques. In the passes the parameter called
// lightmap plays the part the comments call the surface: it sits on stage 0 with coordinate set 0
// and supplies the alpha, while tex sits on stage 1 with set 1. Stage 3 reuses set 0, so the bump
// map lines up with stage 0. The fixed-function passes repeat or replace some of these assignments
// further down, so this block has to come before them.
const char kLightmapSamplers[] = R"(        Texture[0] = <lightmap>;
        Texture[1] = <tex>;
        Texture[2] = <vectors>;
        Texture[3] = <bump>;
        TexCoordIndex[0] = 0;
        TexCoordIndex[1] = 1;
        TexCoordIndex[2] = 2;
        TexCoordIndex[3] = 0;
        AddressU[0] = Wrap;
        AddressV[0] = Wrap;
        AddressU[1] = Wrap;
        AddressV[1] = Wrap;
        AddressU[2] = Wrap;
        AddressV[2] = Wrap;
        AddressU[3] = Wrap;
        AddressV[3] = Wrap;
        MinFilter[0] = Linear;
        MagFilter[0] = Linear;
        MipFilter[0] = Linear;
        MinFilter[1] = Linear;
        MagFilter[1] = Linear;
        MipFilter[1] = None;
        MinFilter[2] = Linear;
        MagFilter[2] = Linear;
        MipFilter[2] = None;
        MinFilter[3] = Linear;
        MagFilter[3] = Linear;
        MipFilter[3] = Linear;
)";

// The surface on stage 0: alone, or modulated by the shade of the three-light form.
std::string SurfaceStage(bool threeLight, const char* texture, int coordinates)
{
    // The texture name and coordinate set are arguments because the two-pass technique uses stage
    // 0 twice: once for lightmap with set 0 and once for tex with set 1.
    std::string s = Format("        Texture[0] = <%s>;\n        TexCoordIndex[0] = %d;\n", texture, coordinates);
    // Diffuse is the shade that kThreeLightVertexProgram writes to oD0, so this branch relies on
    // that program being in the same pass.
    if (threeLight) {
        s += "        ColorOp[0] = Modulate;\n        ColorArg1[0] = Texture;\n        ColorArg2[0] = Diffuse;\n";
    } else {
        s += "        ColorOp[0] = SelectArg1;\n        ColorArg1[0] = Texture;\n";
    }
    // Alpha comes from the texture alone in both forms, so the three-light shade darkens a surface
    // without changing how transparent it is.
    s += "        AlphaOp[0] = SelectArg1;\n        AlphaArg1[0] = Texture;\n";
    return s;
}

// Techniques T<first> .. T<first + 4> (and T<first + 5>, the no-colour pass, when asked) of the
// lightmap effects.
std::string LightmapTechniques(bool threeLight, int first, bool noColourTechnique)
{
    // Empty for the plain form, whose passes then name no vertex program. The text goes into both
    // passes of the two-pass techniques, because ZFunc Equal in P1 accepts a pixel only when both
    // passes compute the same depth. Their DestColor, SrcColor blend adds source x target twice:
    // 0.5 drawn over 0.6 gives 0.3 + 0.3 = 0.6, the same doubling as Modulate2x in the one-pass
    // technique.
    const std::string vertex = threeLight ? kThreeLightVertexProgram : "";
    std::string t;
    // Pixel program: colour = surface x lightmap x 2k, alpha = (1 - surface.a) x k, with k the
    // dot product of the bump and light-vector maps; the three-light form also times the shade.
    t += Format("technique T%d\n{\n    pass P0\n    {\n", first) + vertex + kLightmapSamplers +
         "        AlphaBlendEnable = <transparent>;\n"
         "        SrcBlend = InvSrcAlpha;\n"
         "        DestBlend = SrcAlpha;\n"
         "        PixelShader = asm {\n"
         "            ps.1.4\n"
         "            texld r0, t0\n"
         "            texld r1, t1\n"
         "            texld r2, t2\n"
         "            texld r3, t0\n"
         "            dp3 r4, r3_bx2, r2_bx2\n"
         "            mul r5.rgb, r0, r1\n" +
         (threeLight ? "            mul r5.rgb, r5, v0\n" : "") +
         "            mul_x2 r0.rgb, r5, r4\n"
         "            +mul r0.a, 1-r0.a, r4.a\n"
         "        };\n"
         "    }\n}\n";
    // Two passes on fixed function: surface x lightmap, then the bump dot product multiplied in.
    t += Format("technique T%d\n{\n    pass P0\n    {\n", first + 1) + vertex + kLightmapSamplers +
         "        PixelShader = null;\n" + SurfaceStage(threeLight, "lightmap", 0) +
         "        Texture[1] = <tex>;\n"
         "        TexCoordIndex[1] = 1;\n"
         "        ColorOp[1] = Modulate;\n"
         "        ColorArg1[1] = Texture;\n"
         "        ColorArg2[1] = Current;\n"
         "        AlphaOp[1] = SelectArg2;\n"
         "        AlphaArg2[1] = Current;\n"
         "        ColorOp[2] = Disable;\n"
         "        AlphaOp[2] = Disable;\n"
         "        AlphaBlendEnable = <transparent>;\n"
         "        SrcBlend = SrcAlpha;\n"
         "        DestBlend = InvSrcAlpha;\n"
         "    }\n"
         "    pass P1\n    {\n" + vertex +
         "        ZFunc = Equal;\n"
         "        Texture[0] = <vectors>;\n"
         "        TexCoordIndex[0] = 2;\n"
         "        ColorOp[0] = SelectArg1;\n"
         "        ColorArg1[0] = Texture;\n"
         "        AlphaOp[0] = SelectArg1;\n"
         "        AlphaArg1[0] = Texture;\n"
         "        Texture[1] = <bump>;\n"
         "        TexCoordIndex[1] = 0;\n"
         "        ColorOp[1] = DotProduct3;\n"
         "        ColorArg1[1] = Texture;\n"
         "        ColorArg2[1] = Current;\n"
         "        AlphaOp[1] = SelectArg2;\n"
         "        AlphaArg2[1] = Current;\n"
         "        ColorOp[2] = Disable;\n"
         "        AlphaOp[2] = Disable;\n"
         "        AlphaBlendEnable = True;\n"
         "        SrcBlend = DestColor;\n"
         "        DestBlend = SrcColor;\n"
         "    }\n}\n";
    // One pass: surface, then the lightmap doubled.
    t += Format("technique T%d\n{\n    pass P0\n    {\n", first + 2) + vertex + kLightmapSamplers +
         "        PixelShader = null;\n" + SurfaceStage(threeLight, "lightmap", 0) +
         "        Texture[1] = <tex>;\n"
         "        TexCoordIndex[1] = 1;\n"
         "        ColorOp[1] = Modulate2x;\n"
         "        ColorArg1[1] = Texture;\n"
         "        ColorArg2[1] = Current;\n"
         "        AlphaOp[1] = SelectArg2;\n"
         "        AlphaArg2[1] = Current;\n"
         "        ColorOp[2] = Disable;\n"
         "        AlphaOp[2] = Disable;\n"
         "        AlphaBlendEnable = <transparent>;\n"
         "        SrcBlend = SrcAlpha;\n"
         "        DestBlend = InvSrcAlpha;\n"
         "    }\n}\n";
    // Two single-texture passes: surface, then the lightmap multiplied in.
    t += Format("technique T%d\n{\n    pass P0\n    {\n", first + 3) + vertex + kLightmapSamplers +
         "        PixelShader = null;\n" + SurfaceStage(threeLight, "lightmap", 0) +
         "        ColorOp[1] = Disable;\n"
         "        AlphaOp[1] = Disable;\n"
         "        AlphaBlendEnable = <transparent>;\n"
         "        SrcBlend = SrcAlpha;\n"
         "        DestBlend = InvSrcAlpha;\n"
         "    }\n"
         "    pass P1\n    {\n" + vertex +
         "        ZFunc = Equal;\n" + SurfaceStage(threeLight, "tex", 1) +
         "        ColorOp[1] = Disable;\n"
         "        AlphaOp[1] = Disable;\n"
         "        AlphaBlendEnable = True;\n"
         "        SrcBlend = DestColor;\n"
         "        DestBlend = SrcColor;\n"
         "    }\n}\n";
    // The surface alone.
    t += Format("technique T%d\n{\n    pass P0\n    {\n", first + 4) + vertex + kLightmapSamplers +
         "        PixelShader = null;\n" + SurfaceStage(threeLight, "lightmap", 0) +
         "        ColorOp[1] = Disable;\n"
         "        AlphaOp[1] = Disable;\n"
         "        AlphaBlendEnable = <transparent>;\n"
         "        SrcBlend = SrcAlpha;\n"
         "        DestBlend = InvSrcAlpha;\n"
         "    }\n}\n";
    // The number follows the five techniques above, so with first = 0 this is T5. The pass leaves
    // the sampler block out, since a source weight of Zero discards whatever colour the textures
    // would give.
    if (noColourTechnique) {
        // Depth only: no colour reaches the target.
        t += Format("technique T%d\n{\n    pass P0\n    {\n", first + 5) + vertex +
             "        PixelShader = null;\n"
             "        AlphaBlendEnable = True;\n"
             "        SrcBlend = Zero;\n"
             "        DestBlend = One;\n"
             "        ShadeMode = Flat;\n"
             "    }\n}\n";
    }
    return t;
}

// Bump mapping ----------------------------------------------------------------------------------

const char kBumpParams[] = R"(texture displace;
texture horizon;
vector Eye;
)";

// World position and normal, a tangent frame from a fixed axis, the three-light shade, texture
// sets 0-2 passed on and set 3 the tangent-space eye vector signed by the fourth pair.
const char kBumpVertexProgram[] = R"(        VertexShaderConstant4[0] = <matWorld>;
        VertexShaderConstant4[4] = <matViewProj>;
        VertexShaderConstant1[8] = <vecLight1>;
        VertexShaderConstant1[9] = <vecLight2>;
        VertexShaderConstant1[10] = <vecLight3>;
        VertexShaderConstant1[11] = <vecVar1>;
        VertexShaderConstant1[12] = <vecVar2>;
        VertexShaderConstant1[13] = <vecVar3>;
        VertexShaderConstant1[15] = <Eye>;
        VertexShader = asm {
            vs.1.1
            dcl_position v0
            dcl_normal v3
            dcl_color v5
            dcl_texcoord0 v7
            dcl_texcoord1 v8
            dcl_texcoord2 v9
            dcl_texcoord3 v10
            def c14, 1.0, 1.0, 1.0, 1.0
            def c16, 0.0, -1.0, 0.0, 0.0
            def c17, 0.0, 0.0, -1.0, 0.0
            def c18, 0.5, 0.025, 1.0, 0.0
            m4x4 r0, v0, c0
            m4x4 oPos, r0, c4
            m3x3 r1.xyz, v3, c0
            sub r2.xyz, c15, r0
            dp3 r2.w, r2, r2
            rsq r2.w, r2.w
            mul r2.xyz, r2, r2.w
            max r3.x, r1.y, -r1.y
            sub r3.x, c18.z, r3.x
            sge r3.x, r3.x, c18.y
            mov r4, c16
            sub r4, r4, c17
            mad r4, r4, r3.x, c17
            mul r5.xyz, r4.yzxw, r1.zxyw
            mad r5.xyz, -r4.zxyw, r1.yzxw, r5
            mul r6.xyz, r1.yzxw, r5.zxyw
            mad r6.xyz, -r1.zxyw, r5.yzxw, r6
            sub r8.xyz, c8, r0
            dp3 r8.w, r8, r8
            rsq r8.w, r8.w
            mul r7.x, c11.x, r8.w
            sub r8.xyz, c9, r0
            dp3 r8.w, r8, r8
            rsq r8.w, r8.w
            mad r7.x, c12.x, r8.w, r7.x
            sub r8.xyz, c10, r0
            dp3 r8.w, r8, r8
            rsq r8.w, r8.w
            mad r7.x, c13.x, r8.w, r7.x
            sub oD0.xyz, c14, r7.x
            mov oD0.w, c14.w
            mov oT0.xy, v7
            mov oT1.xy, v8
            mov oT2.xy, v9
            dp3 r9.x, r2, r5
            dp3 r9.y, r2, r6
            mul oT3.x, r9.x, v10.x
            mul oT3.y, -r9.y, v10.y
            mov oT3.z, -r9.y
        };
)";

// Five textures, with displace on stage 3 and bump on stage 4. There are no TexCoordIndex lines
// because the ps.1.4 programs name the coordinates themselves. The blend is the reverse of the
// usual one, as the pixel programs put the share of the background in alpha: an output alpha of
// 0.25 keeps 0.75 of the new colour and 0.25 of the target.
const char kBumpSamplers[] = R"(        Texture[0] = <lightmap>;
        Texture[1] = <tex>;
        Texture[2] = <vectors>;
        Texture[3] = <displace>;
        Texture[4] = <bump>;
        AddressU[0] = Wrap;
        AddressV[0] = Wrap;
        AddressU[1] = Wrap;
        AddressV[1] = Wrap;
        AddressU[2] = Wrap;
        AddressV[2] = Wrap;
        AddressU[3] = Wrap;
        AddressV[3] = Wrap;
        AddressU[4] = Wrap;
        AddressV[4] = Wrap;
        MinFilter[0] = Linear;
        MagFilter[0] = Linear;
        MinFilter[1] = Linear;
        MagFilter[1] = Linear;
        MinFilter[2] = Linear;
        MagFilter[2] = Linear;
        MinFilter[3] = Linear;
        MagFilter[3] = Linear;
        MinFilter[4] = Linear;
        MagFilter[4] = Linear;
        AlphaBlendEnable = <transparent>;
        SrcBlend = InvSrcAlpha;
        DestBlend = SrcAlpha;
)";

// Parallax: the surface and bump maps are read at uv0 shifted along the eye vector by the
// height map; colour = surface x lightmap x shade x 2 x (bump . vectors).
const char kParallaxPhaseOne[] = R"(            ps.1.4
            def c0, 0.04, 0.04, 0.04, 0.04
            def c1, 1.0, 1.0, 1.0, 1.0
            texld r3, t0
            texcrd r4.xyz, t3
            texcrd r0.xyz, t0
            mul r2.rgb, r4, r3_bx2.a
            mad r0.rg, r2, c0, r0
            phase
            texld r4, r0
            texld r0, r0
            texld r1, t1
            texld r2, t2
)";

// The three names between percent signs are keys for Replace, not printf conversions. The pixel
// code continues after phase one and relies on what that leaves behind: lightmap in r0, tex in r1,
// vectors in r2, bump in r4 and ones in c1. Its last lines multiply the colour by 1 + h x h, where
// h is a dot product with 2 x bump - vectors, limited to 0..1; h = 0.5 gives a factor of 1.25, and
// the factor stays between 1 and 2.
const char kBumpT0[] = R"(technique T0
{
    pass P0
    {
%VERTEX%%SAMPLERS%        PixelShader = asm {
%PHASE1%            texcrd r3.xyz, t4
            mul r5, r0, r1
            mul r5.rgb, r5, v0
            dp3 r1, r4_bx2, r2_bx2
            mul_x2 r0.rgb, r5, r1
            +mul r0.a, 1-r5.a, r1.a
            sub r5.rgb, r4_bx2, r2_bx2
            add r5.rgb, r5, r4_bx2
            dp3_sat r5, r3, r5
            mad r5.rgb, r5, r5, c1
            mul r0.rgb, r0, r5
        };
    }
}
)";

// Second phase of the parallax program without the highlight factor of T0, used by both T1 and T2.
// It closes the shader and the pass but leaves the technique open, so the caller has to add either
// another pass or the closing brace.
const char kBumpT2Pixel[] = R"(            mul r5, r0, r1
            mul r5.rgb, r5, v0
            dp3 r1, r4_bx2, r2_bx2
            mul_x2 r0.rgb, r5, r1
            +mul r0.a, 1-r5.a, r1.a
        };
    }
)";

// Self-shadowing: the light vector against the horizon map at the shifted coordinates.
const char kBumpT1SecondPass[] = R"(    pass P1
    {
        VertexShaderConstant4[0] = <matWorld>;
        VertexShaderConstant4[4] = <matViewProj>;
        VertexShaderConstant1[15] = <Eye>;
        VertexShader = asm {
            vs.1.1
            dcl_position v0
            dcl_normal v3
            dcl_texcoord0 v7
            dcl_texcoord2 v9
            dcl_texcoord3 v10
            def c14, 1.0, 1.0, 1.0, 1.0
            def c16, 0.0, -1.0, 0.0, 0.0
            def c17, 0.0, 0.0, -1.0, 0.0
            def c18, 0.5, 0.025, 1.0, 0.0
            m4x4 r0, v0, c0
            m4x4 oPos, r0, c4
            m3x3 r1.xyz, v3, c0
            sub r2.xyz, c15, r0
            dp3 r2.w, r2, r2
            rsq r2.w, r2.w
            mul r2.xyz, r2, r2.w
            max r3.x, r1.y, -r1.y
            sub r3.x, c18.z, r3.x
            sge r3.x, r3.x, c18.y
            mov r4, c16
            sub r4, r4, c17
            mad r4, r4, r3.x, c17
            mul r5.xyz, r4.yzxw, r1.zxyw
            mad r5.xyz, -r4.zxyw, r1.yzxw, r5
            mul r6.xyz, r1.yzxw, r5.zxyw
            mad r6.xyz, -r1.zxyw, r5.yzxw, r6
            mov oD0, c14
            mov oT0.xy, v7
            mov oT1.xy, v9
            dp3 r9.x, r2, r5
            dp3 r9.y, r2, r6
            mul oT2.x, r9.x, v10.x
            mul oT2.y, -r9.y, v10.y
            mov oT2.z, -r9.y
        };
        Texture[0] = <horizon>;
        Texture[1] = <vectors>;
        Texture[2] = <displace>;
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        PixelShader = asm {
            ps.1.4
            def c0, 0.04, 0.04, 0.04, 0.04
            def c1, 1.0, 1.0, 0.08, 1.0
            def c2, 0.15, 0.15, 0.15, 0.15
            def c3, 0.0, 0.0, 0.08, 0.0
            texld r2, t0
            texcrd r4.xyz, t2
            texcrd r0.xyz, t0
            mul r5.rgb, r4, r2_bx2.a
            mad r0.rg, r5, c0, r0
            phase
            texld r0, r0
            texld r1, t1
            mov r3.rg, -r1_bx2
            mov r3.b, r1_bx2.r
            mov r3.a, r1_bx2.g
            sub r3, r3, r0
            cmp r3, r3, c1, c3.r
            dp4 r3, r3, c2
            mov r0.rgb, c3
            +mov r0.a, r3.a
        };
    }
}
)";

// Replaces the first occurrence only, which is enough because each key stands once in kBumpT0. A
// missing key leaves the text as it was, so a misspelt one would remain visible in the effect
// text. The text is taken by value, so the caller's string or constant is not modified.
std::string Replace(std::string text, const char* key, const std::string& value)
{
    const size_t at = text.find(key);
    if (at != std::string::npos) {
        text.replace(at, strlen(key), value);
    }
    return text;
}

// The parts continue one another: part 0 holds the parameter declarations and T0, part 1 T1, part
// 2 T2, and the last T3 to T7. The later parts use names they do not declare, so they make sense
// only after part 0 in the same effect.
std::string BuildBumpPart(int part)
{
    // Opens pass P0 and its pixel program and stops after phase one, leaving both open for
    // kBumpT2Pixel to finish. Phase one shifts the coordinates by eye x height x 0.04, with the
    // height alpha first mapped from 0..1 to -1..1: alpha 1 and an eye component of 0.5 shift by
    // 0.02, while alpha 0.5 shifts by nothing.
    const std::string head = std::string("    pass P0\n    {\n") + kBumpVertexProgram + kBumpSamplers +
                             "        PixelShader = asm {\n" + kParallaxPhaseOne;
    switch (part) {
    case 0: {
        std::string t = std::string(kLightmapParams) + kThreeLightParams + kBumpParams + "\n";
        // The order of the three replacements does not matter, since none of the inserted texts
        // contains another key.
        std::string technique = Replace(kBumpT0, "%VERTEX%", kBumpVertexProgram);
        technique = Replace(technique, "%SAMPLERS%", kBumpSamplers);
        technique = Replace(technique, "%PHASE1%", kParallaxPhaseOne);
        return t + technique;
    }
    case 1:
        // kBumpT1SecondPass adds P1 and closes the technique. That pass compares the light vector
        // with the horizon map in four directions, one per channel, and each comparison that holds
        // adds its weight to the alpha of a near-black colour. If just the red and green ones
        // hold, alpha is 0.15 + 0.15 = 0.30, and the blend keeps 70% of what P0 drew.
        return "technique T1\n{\n" + head + kBumpT2Pixel + kBumpT1SecondPass;
    case 2:
        // The same first pass as T1 without the self-shadowing pass, so the closing brace of the
        // technique is added here.
        return "technique T2\n{\n" + head + kBumpT2Pixel + "}\n";
    default:
        // Starting at 3 continues the numbering after T0-T2 and yields T3 to T7. The three-light
        // form is needed to keep the same shade as the bump techniques, and its vectors are
        // already declared by part 0.
        return LightmapTechniques(true, 3, false);
    }
}

}  // namespace

// Builds each text on first request and keeps it for the rest of the program, so the returned
// pointer stays valid and the caller must not free it. Later calls with the same number return the
// same pointer.
const char* ShadowVolumeEffectText(int effect)
{
    static std::string texts[SHADOW_VOLUME_EFFECT_COUNT];
    // Rejects negative numbers as well as those past the end, because the value then indexes both
    // texts and kShadowVolumes. SHADOW_VOLUME_EFFECT_COUNT must not exceed the ten rows of that
    // table.
    if (effect < 0 || effect >= SHADOW_VOLUME_EFFECT_COUNT) {
        return nullptr;
    }
    // An empty string marks a text not built yet, which works because a built one always contains
    // declarations. The fill takes no lock, so the first request for an effect must not run on two
    // threads at once.
    if (texts[effect].empty()) {
        texts[effect] = BuildShadowVolumeText(kShadowVolumes[effect]);
    }
    return texts[effect].c_str();
}

// T0 draws the lit environment and adds texMap in one pass; T1 draws texMap alpha-blended and then
// adds the lit environment with One, One. The lookup maps a light-space normal component from
// -1..1 to 0..1 as n x 0.5 + 0.5, so -0.4 reads the texture at 0.3.
const char* EnvMapEffectAText() { return kEnvMapEffectA; }

// In T0 each light is raised to at least ambient before the two are added and capped at 1: lights
// of 0.7 and 0.1 with an ambient of 0.2 give 0.7 + 0.2 = 0.9, and two unlit sides give 0.4. The
// lookup direction is the view direction minus twice the normal, normalised, with its x negated
// for u.
const char* EnvMapEffectBText() { return kEnvMapEffectB; }

// Expands kCombineTemplate for one row of kCombineForms on first request and then returns the
// stored text, valid until the program ends. A number outside the range gives null.
const char* CombineEffectText(int effect)
{
    static std::string texts[COMBINE_EFFECT_COUNT];
    if (effect < 0 || effect >= COMBINE_EFFECT_COUNT) {
        return nullptr;
    }
    if (texts[effect].empty()) {
        const CombineForm& f = kCombineForms[effect];
        // Has to hold the expanded template with its terminator. snprintf would cut a longer text
        // without any error here, so enlarge this if the template grows towards 4096 characters.
        char buffer[4096];
        // stage0 and passZero are each passed twice because the template asks separately for the
        // colour and the alpha operation.
        snprintf(buffer, sizeof(buffer), kCombineTemplate, f.stage0, f.stage0, f.stage1, f.passZero, f.passZero,
            f.srcBlend, f.destBlend);
        texts[effect] = buffer;
    }
    return texts[effect].c_str();
}

const char* LightmapEffectText()
{
    // A local static, so the text is assembled once, on the first call, and C++ guarantees that
    // this happens once even with several threads. The plain form numbers its techniques T0 to T5,
    // T5 being the one that writes no colour.
    static const std::string text = std::string(kLightmapParams) + "\n" + LightmapTechniques(false, 0, true);
    return text.c_str();
}

const char* ThreeLightLightmapEffectText()
{
    // Here the three-light vectors are declared ahead of the common parameters, the opposite of
    // part 0 of the bump effect, so code that finds parameters by position cannot share indices
    // between the two. The techniques are T0 to T4.
    static const std::string text =
        std::string(kThreeLightParams) + kLightmapParams + "\n" + LightmapTechniques(true, 0, false);
    return text.c_str();
}

// Returns one piece of the bump effect, built on first request and kept like the shadow volume
// texts. Asking for the parts in any order is fine, since none is built from another.
const char* BumpEffectPartText(int part)
{
    static std::string texts[BUMP_EFFECT_PART_COUNT];
    // Keeps BuildBumpPart within its known parts; its default branch would otherwise answer any
    // unknown number with the T3 to T7 text instead of failing.
    if (part < 0 || part >= BUMP_EFFECT_PART_COUNT) {
        return nullptr;
    }
    if (texts[part].empty()) {
        texts[part] = BuildBumpPart(part);
    }
    return texts[part].c_str();
}
