// Translation of parsed vs.1.1 / ps.1.4 programs into GLSL 1.20 for a compatibility context.
// GLSL rather than the ARB assembly languages: both program kinds then come out of one emitter,
// the instructions with edge rules of their own (rcp and rsq of 1 exact, log of 0, lit's power
// clamp, the pixel shader's register range of -8..8, out-of-range relative constants reading 0)
// are written as plain expressions, and a vertex program links with a pixel program or runs
// alone over the fixed-function fragment stage through the built-in varyings.
#include "platform/shader_asm.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Turns a parsed program into the text of one GLSL shader; nothing here calls the graphics driver.
// Operands are built inside out as strings: the register's name, then swizzle, modifier and sign,
// and these are put together into one expression per instruction. The main translation function
// first declares the inputs or samplers the program uses, then emits helper functions and a main()
// whose registers are local vec4 variables. Each instruction becomes one braced statement, and an
// epilogue copies the outputs to the built-in variables. The names in the text must agree between
// the declarations and the expressions.
const char kComp[] = "xyzw";

// The attribute makes the compiler check arguments against the format. A result holds at most 511
// characters and anything longer is cut silently, so long text should be joined with + instead.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// Nine significant digits are enough to bring a float back bit for bit.
std::string Float(float v) {
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%.9g", (double)v);
    std::string s = buffer;
    // A whole number such as 2 prints as "2" and becomes "2.0", a float literal. "1e+10" is one
    // already, and the n in the list keeps "inf" and "nan" from getting a suffix.
    if (s.find_first_of(".eEn") == std::string::npos) {
        s += ".0";
    }
    // GLSL 1.20 has no literal for infinity or NaN, so the largest finite float stands in, with
    // the printed sign.
    if (s == "inf" || s == "-inf" || s == "nan" || s == "-nan") {
        s = s[0] == '-' ? "-3.402823466e38" : "3.402823466e38";
    }
    return s;
}

const ShaderLiteral* FindLiteral(const ShaderProgram& prog, int index) {
    const ShaderLiteral* found = nullptr;
    // The loop runs to the end on purpose: with duplicate definitions of an index the last one is
    // returned.
    for (const ShaderLiteral& lit : prog.literals) {
        if (lit.index == index) {
            found = &lit;
        }
    }
    return found;
}

std::string LiteralVec(const ShaderLiteral& lit, bool pixel) {
    float v[4];
    for (int k = 0; k < 4; k++) {
        v[k] = lit.value[k];
        if (pixel) {
            // Matches the clamp that RegisterExpr puts around ps_c, so a pixel constant of 2.5
            // reads as 1.0 whether it is a literal or a uniform.
            v[k] = v[k] < -1.0f ? -1.0f : (v[k] > 1.0f ? 1.0f : v[k]);
        }
    }
    return "vec4(" + Float(v[0]) + ", " + Float(v[1]) + ", " + Float(v[2]) + ", " + Float(v[3]) +
           ")";
}

// The register a source names, `offset` registers on (rows of the matrix macros).
std::string RegisterExpr(const ShaderProgram& prog, const ShaderSrc& src, int offset) {
    const bool pixel = prog.kind == SHADER_PIXEL_1_4;
    const int index = src.index + offset;
    switch (src.file) {
    case SREG_TEMP: return Format("r%d", index);
    case SREG_INPUT:
        if (pixel) {
            return index == 0 ? "gl_Color" : "gl_SecondaryColor";
        }
        return Format("vs_v%d", index);
    case SREG_CONST:
        // The address is known only at run time, so the lookup goes through the generated rc(),
        // which does the range check and the literal search there.
        if (src.relative) {
            return Format("rc(a0 + %d)", index);
        }
        // A literal defined in the program hides the uniform of the same index, so this test must
        // come before the uniform reads.
        if (const ShaderLiteral* lit = FindLiteral(prog, index)) {
            return LiteralVec(*lit, pixel);
        }
        if (pixel) {
            // An index past the array is replaced by 0 so that the generated subscript stays in
            // bounds.
            return Format("clamp(ps_c[%d], -1.0, 1.0)", index < SHADER_PS_CONSTS ? index : 0);
        }
        return index < SHADER_VS_CONSTS ? Format("vs_c[%d]", index) : "vec4(0.0)";
    case SREG_TEXCRD: return Format("gl_TexCoord[%d]", index);
    default: return "vec4(0.0)";
    }
}

// The order is fixed: swizzle, modifier, then negation. With BX2 and negate, 0.75 becomes 0.5 and
// then -0.5. Each step adds its own brackets, so callers can put the result next to any operator.
// SMOD_DZ and SMOD_DW are ignored here; CoordExpr handles them.
std::string SrcExpr(const ShaderProgram& prog, const ShaderSrc& src, int offset = 0) {
    std::string e = RegisterExpr(prog, src, offset);
    // The identity swizzle is left out; .wwww on r1 gives "(r1).wwww".
    if (!(src.swizzle[0] == 0 && src.swizzle[1] == 1 && src.swizzle[2] == 2 && src.swizzle[3] == 3)) {
        e = "(" + e + ")." + std::string{kComp[src.swizzle[0]], kComp[src.swizzle[1]],
                                         kComp[src.swizzle[2]], kComp[src.swizzle[3]]};
    }
    switch (src.mod) {
    case SMOD_BIAS: e = "(" + e + " - 0.5)"; break;
    case SMOD_BX2: e = "(2.0 * " + e + " - 1.0)"; break;
    case SMOD_X2: e = "(2.0 * " + e + ")"; break;
    case SMOD_COMP: e = "(1.0 - " + e + ")"; break;
    default: break;
    }
    if (src.negate) {
        e = "(-" + e + ")";
    }
    return e;
}

std::string DstExpr(const ShaderDst& dst) {
    switch (dst.file) {
    case SREG_TEMP: return Format("r%d", dst.index);
    case SREG_OPOS: return "oPos";
    case SREG_OCOLOR: return Format("oD%d", dst.index);
    case SREG_OTEX: return Format("oT%d", dst.index);
    case SREG_OFOG: return "oFog";
    case SREG_OPTS: return "oPts";
    // rUnused is declared in both kinds of main(), so a write to an unknown register file still
    // compiles and has no effect.
    default: return "rUnused";
    }
}

// Texture coordinates of a texld/texcrd source with its projection.
std::string CoordExpr(const ShaderProgram& prog, const ShaderSrc& src) {
    // The modifier is cleared on a copy, so only the register, swizzle and sign reach the
    // coordinate.
    ShaderSrc plain = src;
    plain.mod = SMOD_NONE;
    const std::string e = SrcExpr(prog, plain);
    // The divisor is taken after the swizzle. For (4, 2, 2, 1) SMOD_DZ gives (2, 1, 1, 1); a
    // divisor of zero leaves the coordinate unchanged.
    if (src.mod == SMOD_DZ) {
        return "ruvex_project(" + e + ", (" + e + ").z)";
    }
    if (src.mod == SMOD_DW) {
        return "ruvex_project(" + e + ", (" + e + ").w)";
    }
    return e;
}

// The value an instruction computes, as a vec4 expression (masked on assignment).
std::string ValueExpr(const ShaderProgram& prog, const ShaderInstr& in) {
    // Operands the instruction lacks are empty strings, so a case below may use only those its
    // opcode has.
    const std::string a = in.srcCount > 0 ? SrcExpr(prog, in.src[0]) : "";
    const std::string b = in.srcCount > 1 ? SrcExpr(prog, in.src[1]) : "";
    const std::string c = in.srcCount > 2 ? SrcExpr(prog, in.src[2]) : "";
    // Builds a matrix product: component k is the dot product of the first source with the
    // register k places after the second. M3X2 with r1 and constant 4 gives dot(r1.xyz,
    // vs_c[4].xyz), dot(r1.xyz, vs_c[5].xyz), 0.0, 0.0. The zeros only fill the vec4; WrittenMask
    // keeps them from being stored.
    auto rows = [&](const char* fn, int count, const char* lhs) {
        std::string e = "vec4(";
        for (int k = 0; k < 4; k++) {
            if (k < count) {
                e += Format("%s(%s%s, %s%s)", fn, a.c_str(), lhs, SrcExpr(prog, in.src[1], k).c_str(),
                            lhs);
            } else {
                e += "0.0";
            }
            e += k < 3 ? ", " : ")";
        }
        return e;
    };
    switch (in.op) {
    case SOP_MOV: return a;
    case SOP_ADD: return a + " + " + b;
    case SOP_SUB: return a + " - " + b;
    case SOP_MUL: return a + " * " + b;
    case SOP_MAD: return a + " * " + b + " + " + c;
    case SOP_DP3: return "vec4(dot((" + a + ").xyz, (" + b + ").xyz))";
    case SOP_DP4: return "vec4(dot(" + a + ", " + b + "))";
    case SOP_MIN: return "min(" + a + ", " + b + ")";
    case SOP_MAX: return "max(" + a + ", " + b + ")";
    // Converting the bvec4 gives 1.0 for true and 0.0 for false in each component.
    case SOP_SGE: return "vec4(greaterThanEqual(" + a + ", " + b + "))";
    case SOP_SLT: return "vec4(lessThan(" + a + ", " + b + "))";
    // The scalar instructions read .w after the swizzle, so a source swizzled .xxxx supplies x.
    case SOP_RCP: return "vec4(ruvex_rcp((" + a + ").w))";
    case SOP_RSQ: return "vec4(ruvex_rsq((" + a + ").w))";
    case SOP_EXP: return "vec4(exp2((" + a + ").w))";
    case SOP_EXPP: return "ruvex_expp((" + a + ").w)";
    case SOP_LOG: return "vec4(ruvex_log((" + a + ").w))";
    case SOP_LOGP: return "ruvex_logp((" + a + ").w)";
    case SOP_LIT: return "ruvex_lit(" + a + ")";
    case SOP_DST: return "ruvex_dst(" + a + ", " + b + ")";
    case SOP_FRC: return "fract(" + a + ")";
    case SOP_M4X4: return rows("dot", 4, "");
    case SOP_M4X3: return rows("dot", 3, "");
    case SOP_M3X4: return rows("dot", 4, ".xyz");
    case SOP_M3X3: return rows("dot", 3, ".xyz");
    case SOP_M3X2: return rows("dot", 2, ".xyz");
    // mix() takes its weight last, hence the reversed operands: a = 0.25, b = 8, c = 4 gives 0.25
    // * 8 + 0.75 * 4 = 5.
    case SOP_LRP: return "mix(" + c + ", " + b + ", " + a + ")";
    case SOP_CMP: return "ruvex_cmp(" + a + ", " + b + ", " + c + ")";
    case SOP_CND: return "ruvex_cnd(" + a + ", " + b + ", " + c + ")";
    case SOP_TEXLD:
        // The destination register number picks the sampler, while the source gives only the
        // coordinate: r2 loaded from coordinate set 0 samples ps_s2 at gl_TexCoord[0].xy.
        return Format("texture2D(ps_s%d, (%s).xy)", in.dst.index,
                      CoordExpr(prog, in.src[0]).c_str());
    case SOP_TEXCRD: return CoordExpr(prog, in.src[0]);
    default: return "vec4(0.0)";
    }
}

// Components an instruction writes: its mask, limited to what matrix macros produce.
uint8_t WrittenMask(const ShaderInstr& in) {
    // A full mask on M4X3 comes out as 0x7, so the destination's w keeps its old value.
    uint8_t natural = 0xF;
    switch (in.op) {
    case SOP_M4X3: case SOP_M3X3: natural = 0x7; break;
    case SOP_M3X2: natural = 0x3; break;
    default: break;
    }
    return in.dst.mask & natural;
}

// The special cases keep infinities and NaN out of the logs and of lit. ruvex_expp(2.5) gives (4,
// 0.5, about 5.657, 1). ruvex_logp(12) gives exponent 3 and mantissa 1.5; its correction step puts
// the mantissa back into 1 to 2 when rounding in log2 moves the floor by one. ruvex_lit never
// takes the log of zero: zero to the power 0 is 1, to a negative power the largest float, to a
// positive one 0.
const char kVertexHelpers[] =
    "float ruvex_rcp(float x) { return x == 1.0 ? 1.0 : 1.0 / x; }\n"
    "float ruvex_rsq(float x) { return x == 1.0 ? 1.0 : inversesqrt(abs(x)); }\n"
    "float ruvex_log(float x) { return x == 0.0 ? -3.402823466e38 : log2(abs(x)); }\n"
    "vec4 ruvex_expp(float x) { float f = floor(x); return vec4(exp2(f), x - f, exp2(x), 1.0); }\n"
    "vec4 ruvex_logp(float x) {\n"
    "  float v = abs(x);\n"
    "  if (v == 0.0) return vec4(-3.402823466e38, 1.0, -3.402823466e38, 1.0);\n"
    "  float e = floor(log2(v)); float m = v / exp2(e);\n"
    "  if (m >= 2.0) { e += 1.0; m *= 0.5; } else if (m < 1.0) { e -= 1.0; m *= 2.0; }\n"
    "  return vec4(e, m, log2(v), 1.0);\n"
    "}\n"
    "vec4 ruvex_lit(vec4 s) {\n"
    "  float y = max(s.y, 0.0); float p = clamp(s.w, -128.0, 128.0);\n"
    "  float z = 0.0;\n"
    "  if (s.x > 0.0) z = y > 0.0 ? exp2(p * log2(y)) : (p == 0.0 ? 1.0 : (p < 0.0 ? 3.402823466e38 : 0.0));\n"
    "  return vec4(1.0, max(s.x, 0.0), z, 1.0);\n"
    "}\n"
    "vec4 ruvex_dst(vec4 a, vec4 b) { return vec4(1.0, a.y * b.y, a.z, b.w); }\n";

// Both selections work per component. ruvex_cmp includes its threshold, so 0 picks b, while
// ruvex_cnd is strict, so exactly 0.5 picks c.
const char kPixelHelpers[] =
    "vec4 ruvex_cmp(vec4 a, vec4 b, vec4 c) {\n"
    "  return vec4(a.x >= 0.0 ? b.x : c.x, a.y >= 0.0 ? b.y : c.y, a.z >= 0.0 ? b.z : c.z,\n"
    "              a.w >= 0.0 ? b.w : c.w);\n"
    "}\n"
    "vec4 ruvex_cnd(vec4 a, vec4 b, vec4 c) {\n"
    "  return vec4(a.x > 0.5 ? b.x : c.x, a.y > 0.5 ? b.y : c.y, a.z > 0.5 ? b.z : c.z,\n"
    "              a.w > 0.5 ? b.w : c.w);\n"
    "}\n"
    "vec4 ruvex_project(vec4 v, float d) { return d == 0.0 ? v : vec4(v.xyz / d, v.w); }\n";

}  // namespace

// GLSL needs names declared before use and #version ahead of everything but comments and white
// space, so the text is appended in the order uniforms, helpers, main().
std::string TranslateShaderToGLSL(const ShaderProgram& prog) {
    const bool pixel = prog.kind == SHADER_PIXEL_1_4;
    std::string out = "#version 120\n";
    if (!pixel) {
        bool used[SHADER_VS_INPUTS] = {};
        for (int i = 0; i < SHADER_VS_INPUTS; i++) {
            used[i] = prog.inputs[i].usage != SUSAGE_NONE;
        }
        // An input that is read but was not declared gets an attribute too; otherwise the
        // expression would name an unknown variable.
        for (const ShaderInstr& in : prog.code) {
            for (int k = 0; k < in.srcCount; k++) {
                if (in.src[k].file == SREG_INPUT && in.src[k].index < SHADER_VS_INPUTS) {
                    used[in.src[k].index] = true;
                }
            }
        }
        for (int i = 0; i < SHADER_VS_INPUTS; i++) {
            if (used[i]) {
                out += Format("attribute vec4 vs_v%d;\n", i);
            }
        }
        out += Format("uniform vec4 vs_c[%d];\nuniform vec4 ruvex_PosFixup;\n", SHADER_VS_CONSTS);
        out += kVertexHelpers;
        // rc() tries the literals first and then the uniform array; an index outside the array
        // reads as zero.
        out += "vec4 rc(int i) {\n";
        for (const ShaderLiteral& lit : prog.literals) {
            out += Format("  if (i == %d) return %s;\n", lit.index, LiteralVec(lit, false).c_str());
        }
        out += Format("  return (i >= 0 && i < %d) ? vs_c[i] : vec4(0.0);\n}\n", SHADER_VS_CONSTS);
        out += "void main() {\n";
        for (int i = 0; i < SHADER_VS_TEMPS; i++) {
            out += Format("  vec4 r%d = vec4(0.0);\n", i);
        }
        // These are the values of outputs the program never writes: white diffuse, black specular
        // with zero alpha, fog 0 and point size 1.
        out += "  vec4 rUnused = vec4(0.0);\n  int a0 = 0;\n"
               "  vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\n"
               "  vec4 oD0 = vec4(1.0);\n  vec4 oD1 = vec4(0.0);\n"
               "  vec4 oFog = vec4(0.0);\n  vec4 oPts = vec4(1.0);\n";
        for (int i = 0; i < 8; i++) {
            out += Format("  vec4 oT%d = vec4(0.0, 0.0, 0.0, 1.0);\n", i);
        }
    } else {
        bool sampler[SHADER_PS_TEMPS] = {};
        for (const ShaderInstr& in : prog.code) {
            // Samplers are found by destination register, the same number ValueExpr uses for the
            // name.
            if (in.op == SOP_TEXLD && in.dst.index < SHADER_PS_TEMPS) {
                sampler[in.dst.index] = true;
            }
        }
        for (int i = 0; i < SHADER_PS_TEMPS; i++) {
            if (sampler[i]) {
                out += Format("uniform sampler2D ps_s%d;\n", i);
            }
        }
        out += Format("uniform vec4 ps_c[%d];\n", SHADER_PS_CONSTS);
        out += kPixelHelpers;
        out += "void main() {\n";
        for (int i = 0; i < SHADER_PS_TEMPS; i++) {
            out += Format("  vec4 r%d = vec4(0.0);\n", i);
        }
        out += "  vec4 rUnused = vec4(0.0);\n";
    }

    for (const ShaderInstr& in : prog.code) {
        if (in.op == SOP_NOP) {
            continue;
        }
        std::string value = ValueExpr(prog, in);
        // A shift of 2 appends "* 4.0" and one of -3 appends "* 0.125". The brackets are needed
        // because a sum arrives here without any.
        if (in.shift > 0) {
            value = Format("(%s) * %d.0", value.c_str(), 1 << in.shift);
        } else if (in.shift < 0) {
            value = Format("(%s) * %s", value.c_str(), Float(1.0f / (float)(1 << -in.shift)).c_str());
        }
        // Saturation comes after the shift, so 0.75 doubled ends as 1.0.
        if (in.saturate) {
            value = "clamp(" + value + ", 0.0, 1.0)";
        }
        if (pixel) {
            value = "clamp(" + value + ", -8.0, 8.0)";
        }
        // The block gives every instruction its own t, which holds the whole result before the
        // masked write.
        out += "  { vec4 t = " + value + ";";
        // a0 is a single int rather than a vec4, so this write skips the mask handling.
        if (in.dst.file == SREG_ADDR) {
            out += " a0 = int(floor(t.x + 0.5)); }\n";
            continue;
        }
        const uint8_t mask = WrittenMask(in);
        std::string m;
        for (int k = 0; k < 4; k++) {
            if (mask & (1 << k)) {
                m.push_back(kComp[k]);
            }
        }
        // Mask 0x5 emits "r0.xz = t.xz". An empty mask emits a block that stores nothing.
        if (mask == 0xF) {
            out += ' ';
            out += DstExpr(in.dst);
            out += " = t; }\n";
        } else if (!m.empty()) {
            out += ' ';
            out += DstExpr(in.dst);
            out += '.';
            out += m;
            out += " = t.";
            out += m;
            out += "; }\n";
        } else {
            out += " }\n";
        }
    }

    if (!pixel) {
        // The second fixup maps depth from 0..w to -w..w: z = 0 becomes -w and z = w stays w. The
        // offset is multiplied by w so that it is constant after the perspective divide, and it
        // follows the flip so that its own sign is kept. Uniforms start at zero in GLSL, which
        // leaves the position as it was.
        out += "  vec4 p = oPos;\n"
               "  if (ruvex_PosFixup.x > 0.5) p.y = -p.y;\n"
               "  if (ruvex_PosFixup.y > 0.5) p.z = 2.0 * p.z - p.w;\n"
               "  p.xy += ruvex_PosFixup.zw * p.w;\n"
               "  gl_Position = p;\n"
               "  gl_FrontColor = clamp(oD0, 0.0, 1.0);\n"
               "  gl_BackColor = gl_FrontColor;\n"
               "  gl_FrontSecondaryColor = clamp(oD1, 0.0, 1.0);\n"
               "  gl_BackSecondaryColor = gl_FrontSecondaryColor;\n"
               "  gl_FogFragCoord = oFog.x;\n"
               "  gl_PointSize = oPts.x;\n";
        for (int i = 0; i < 8; i++) {
            out += Format("  gl_TexCoord[%d] = oT%d;\n", i, i);
        }
    } else {
        // The pixel program's result is whatever r0 holds at the end.
        out += "  gl_FragColor = clamp(r0, 0.0, 1.0);\n";
    }
    out += "}\n";
    return out;
}
