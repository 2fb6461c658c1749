// Vertex-shader 1.1 and pixel-shader 1.4 assembly: the parsed program record that the effect
// layer, D3DXAssembleShader and the device share, and the parser that fills it. Programs run on
// OpenGL as GLSL made by TranslateShaderToGLSL (shader_glsl.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum ShaderKind : uint8_t { SHADER_VERTEX_1_1, SHADER_PIXEL_1_4 };

// Register files as the assembly names them.
enum ShaderRegFile : uint8_t {
    SREG_NONE,
    SREG_TEMP,     // r#
    SREG_INPUT,    // v#
    SREG_CONST,    // c#, or c[N + a0.x] when `relative`
    SREG_ADDR,     // a0
    SREG_TEXCRD,   // t# (pixel shaders: texture coordinate sets)
    SREG_OPOS,     // oPos
    SREG_OCOLOR,   // oD0, oD1
    SREG_OTEX,     // oT0 .. oT7
    SREG_OFOG,     // oFog
    SREG_OPTS,     // oPts
};

enum ShaderOp : uint8_t {
    SOP_NOP, SOP_MOV, SOP_ADD, SOP_SUB, SOP_MUL, SOP_MAD, SOP_DP3, SOP_DP4, SOP_MIN, SOP_MAX,
    SOP_SGE, SOP_SLT, SOP_RCP, SOP_RSQ, SOP_EXP, SOP_EXPP, SOP_LOG, SOP_LOGP, SOP_LIT, SOP_DST,
    SOP_FRC, SOP_M4X4, SOP_M4X3, SOP_M3X4, SOP_M3X3, SOP_M3X2,
    SOP_LRP, SOP_CMP, SOP_CND, SOP_TEXLD, SOP_TEXCRD,
    SOP_COUNT
};

// Source modifiers (pixel shaders, plus negation everywhere).
enum ShaderSrcMod : uint8_t {
    SMOD_NONE,
    SMOD_BIAS,      // x - 0.5
    SMOD_BX2,       // 2x - 1
    SMOD_X2,        // 2x
    SMOD_COMP,      // 1 - x
    SMOD_DZ,        // texld/texcrd projection by z
    SMOD_DW,        // texld/texcrd projection by w
};

struct ShaderSrc {
    ShaderRegFile file = SREG_NONE;
    int index = 0;
    bool relative = false;   // c[index + a0.x]
    bool negate = false;
    ShaderSrcMod mod = SMOD_NONE;
    uint8_t swizzle[4] = {0, 1, 2, 3};
};

struct ShaderDst {
    ShaderRegFile file = SREG_NONE;
    int index = 0;
    uint8_t mask = 0xF;      // bit 0 = x/r ... bit 3 = w/a
};

// Instruction result modifiers: `shift` is the power of two (_x2 1, _x4 2, _x8 3, _d2 -1 ...).
struct ShaderInstr {
    ShaderOp op = SOP_NOP;
    int shift = 0;
    bool saturate = false;
    bool coissue = false;    // "+" prefix in pixel shaders
    int phase = 1;           // pixel shaders: 0 before a `phase` line, 1 after (or when there is none)
    ShaderDst dst;
    int srcCount = 0;
    ShaderSrc src[3];
    int line = 0;
};

// Input declarations of a vertex shader (dcl_position v0 ...): usage names as D3DDECLUSAGE values.
enum ShaderUsage : uint8_t {
    SUSAGE_POSITION = 0, SUSAGE_BLENDWEIGHT = 1, SUSAGE_BLENDINDICES = 2, SUSAGE_NORMAL = 3,
    SUSAGE_PSIZE = 4, SUSAGE_TEXCOORD = 5, SUSAGE_TANGENT = 6, SUSAGE_BINORMAL = 7,
    SUSAGE_TESSFACTOR = 8, SUSAGE_POSITIONT = 9, SUSAGE_COLOR = 10, SUSAGE_FOG = 11,
    SUSAGE_DEPTH = 12, SUSAGE_SAMPLE = 13, SUSAGE_NONE = 255
};

struct ShaderInputDecl {
    uint8_t usage = SUSAGE_NONE;
    uint8_t usageIndex = 0;
};

struct ShaderLiteral {
    int index = 0;
    float value[4] = {0, 0, 0, 0};
};

enum { SHADER_VS_INPUTS = 16, SHADER_VS_TEMPS = 12, SHADER_VS_CONSTS = 96, SHADER_PS_TEMPS = 6,
       SHADER_PS_CONSTS = 8, SHADER_PS_TEXCRDS = 6, SHADER_PS_COLORS = 2 };

struct ShaderProgram {
    ShaderKind kind = SHADER_VERTEX_1_1;
    bool hasPhase = false;
    ShaderInputDecl inputs[SHADER_VS_INPUTS];
    std::vector<ShaderLiteral> literals;   // def c#, ...
    std::vector<ShaderInstr> code;
    std::string source;                    // the text it was parsed from
};

// Parses one program text (starting with "vs.1.1" / "vs_1_1" or "ps.1.4" / "ps_1_4"). `name`
// heads error messages, which read "name(line,col): error Xnnnn: ..." with 1-based line and
// column; `firstLine` is the line number of the text's first line (an asm block inside an effect).
// Returns 1 and fills `out`, or 0 and appends the message(s) to `errors`.
int ParseShaderAssembly(const char* text, size_t length, const char* name, int firstLine,
                        ShaderProgram* out, std::string* errors);

// GLSL (version 1.20, compatibility) for one program. Vertex programs read generic attributes
// "vs_v<N>" (bound to location N), constants "vs_c[96]", and write the fixed varyings
// (gl_FrontColor clamped to 0..1, gl_TexCoord[n]); "ruvex_PosFixup" = (flip y when x > 0.5, unused,
// x and y offsets times w) adapts Direct3D's clip space. Pixel programs read gl_TexCoord[n],
// gl_Color, gl_SecondaryColor, samplers "ps_s<N>" and constants "ps_c[8]".
std::string TranslateShaderToGLSL(const ShaderProgram& program);

// Names, for messages and tests.
const char* ShaderOpName(ShaderOp op);
