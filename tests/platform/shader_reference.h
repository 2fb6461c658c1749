// Processor-side reference of the vs.1.1 and ps.1.4 instruction definitions, written from the
// instruction descriptions independently of the GLSL emitter, to check translated programs.
#pragma once

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/shader_asm.h"

struct RefVec {
    float v[4] = {0, 0, 0, 0};
    float& operator[](int i) { return v[i]; }
    float operator[](int i) const { return v[i]; }
};

// Register file of one vertex run. The outputs start at oT = (0, 0, 0, 1), oD0 white and oD1 zero,
// so a masked write such as oT0.xy leaves z = 0 and w = 1.
struct RefVertexState {
    RefVec input[16];
    RefVec constant[96];
    RefVec temp[12];
    int a0 = 0;
    RefVec oPos{{0, 0, 0, 1}};
    RefVec oD[2] = {RefVec{{1, 1, 1, 1}}, RefVec{}};
    RefVec oT[8] = {RefVec{{0, 0, 0, 1}}, RefVec{{0, 0, 0, 1}}, RefVec{{0, 0, 0, 1}},
                    RefVec{{0, 0, 0, 1}}, RefVec{{0, 0, 0, 1}}, RefVec{{0, 0, 0, 1}},
                    RefVec{{0, 0, 0, 1}}, RefVec{{0, 0, 0, 1}}};
};

// Register file of one pixel run. sample has to be set before a program with texld runs, since
// calling an empty std::function throws.
struct RefPixelState {
    RefVec texcoord[6];
    RefVec color[2];
    RefVec constant[8];
    RefVec temp[6];
    // Sample of texture stage `stage` at (u, v).
    std::function<RefVec(int stage, float u, float v)> sample;
};

namespace shader_reference {

inline float Dot3(const RefVec& a, const RefVec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float Dot4(const RefVec& a, const RefVec& b) { return Dot3(a, b) + a[3] * b[3]; }

// Fetches a register before swizzle and modifier; offset steps through matrix rows. Literals are
// matched after a0 is added, so relative addressing reaches them too, and they take precedence
// over the state. An index outside 0..95 with no literal reads as zero: c[90 + a0.x] with a0 = 10
// asks for 100.
inline RefVec ReadRaw(const ShaderProgram& prog, RefVertexState& s, const ShaderSrc& src, int offset) {
    const int i = src.index + offset;
    switch (src.file) {
    case SREG_TEMP: return s.temp[i];
    case SREG_INPUT: return s.input[i];
    case SREG_CONST: {
        const int k = src.relative ? i + s.a0 : i;
        for (const ShaderLiteral& lit : prog.literals) {
            if (lit.index == k) {
                RefVec r;
                std::memcpy(r.v, lit.value, sizeof(r.v));
                return r;
            }
        }
        return k >= 0 && k < 96 ? s.constant[k] : RefVec{};
    }
    default: return RefVec{};
    }
}

inline RefVec ReadRaw(const ShaderProgram& prog, RefPixelState& s, const ShaderSrc& src, int offset) {
    const int i = src.index + offset;
    switch (src.file) {
    case SREG_TEMP: return s.temp[i];
    case SREG_INPUT: return s.color[i];
    case SREG_TEXCRD: return s.texcoord[i];
    case SREG_CONST: {
        RefVec r = s.constant[i];
        for (const ShaderLiteral& lit : prog.literals) {
            if (lit.index == i) {
                std::memcpy(r.v, lit.value, sizeof(r.v));
            }
        }
        // Pixel constants, literals included, are limited to -1..1 when read, so 1.4 acts as 1.0.
        // The copy is clamped and the state keeps its value.
        for (float& f : r.v) {
            f = std::fmin(1.0f, std::fmax(-1.0f, f));
        }
        return r;
    }
    default: return RefVec{};
    }
}

// Applies swizzle, then modifier, then negation; -v0_bias with 0.75 gives -(0.75 - 0.5) = -0.25.
// The divide modifiers SMOD_DZ and SMOD_DW change nothing here, as RunPixel handles them.
template <typename State>
RefVec Read(const ShaderProgram& prog, State& s, const ShaderSrc& src, int offset = 0) {
    const RefVec raw = ReadRaw(prog, s, src, offset);
    RefVec r;
    for (int k = 0; k < 4; k++) {
        float x = raw[src.swizzle[k]];
        switch (src.mod) {
        case SMOD_BIAS: x = x - 0.5f; break;
        case SMOD_BX2: x = 2.0f * x - 1.0f; break;
        case SMOD_X2: x = 2.0f * x; break;
        case SMOD_COMP: x = 1.0f - x; break;
        default: break;
        }
        r[k] = src.negate ? -x : x;
    }
    return r;
}

inline RefVec Splat(float x) { return RefVec{{x, x, x, x}}; }

// One instruction's value before masking, following the instruction reference.
template <typename State>
RefVec Compute(const ShaderProgram& prog, State& s, const ShaderInstr& in) {
    // The sources are read before anything is written, so an instruction may use its destination
    // as a source. Absent operands stay zero.
    RefVec a = in.srcCount > 0 ? Read(prog, s, in.src[0]) : RefVec{};
    RefVec b = in.srcCount > 1 ? Read(prog, s, in.src[1]) : RefVec{};
    RefVec c = in.srcCount > 2 ? Read(prog, s, in.src[2]) : RefVec{};
    RefVec r;
    // Matrix forms: the second source names the first row and the following registers the rest, so
    // m4x3 with c4 reads c4, c5 and c6. Components past count stay zero, and MacroMask keeps them
    // from being written.
    auto rows = [&](int count, bool four) {
        for (int k = 0; k < count; k++) {
            const RefVec row = Read(prog, s, in.src[1], k);
            r[k] = four ? Dot4(a, row) : Dot3(a, row);
        }
    };
    switch (in.op) {
    case SOP_MOV: return a;
    case SOP_ADD: for (int k = 0; k < 4; k++) r[k] = a[k] + b[k]; return r;
    case SOP_SUB: for (int k = 0; k < 4; k++) r[k] = a[k] - b[k]; return r;
    case SOP_MUL: for (int k = 0; k < 4; k++) r[k] = a[k] * b[k]; return r;
    case SOP_MAD: for (int k = 0; k < 4; k++) r[k] = a[k] * b[k] + c[k]; return r;
    case SOP_DP3: return Splat(Dot3(a, b));
    case SOP_DP4: return Splat(Dot4(a, b));
    case SOP_MIN: for (int k = 0; k < 4; k++) r[k] = a[k] < b[k] ? a[k] : b[k]; return r;
    case SOP_MAX: for (int k = 0; k < 4; k++) r[k] = a[k] >= b[k] ? a[k] : b[k]; return r;
    case SOP_SGE: for (int k = 0; k < 4; k++) r[k] = a[k] >= b[k] ? 1.0f : 0.0f; return r;
    case SOP_SLT: for (int k = 0; k < 4; k++) r[k] = a[k] < b[k] ? 1.0f : 0.0f; return r;
    // Scalar operations take the fourth component after the swizzle, so a plain v7 supplies w.
    // Either sign of zero gives positive infinity.
    case SOP_RCP: {
        const float x = a[3];
        return Splat(x == 1.0f ? 1.0f : (x == 0.0f ? INFINITY : 1.0f / x));
    }
    case SOP_RSQ: {
        const float x = std::fabs(a[3]);
        return Splat(x == 1.0f ? 1.0f : (x == 0.0f ? INFINITY : 1.0f / std::sqrt(x)));
    }
    case SOP_EXP: return Splat(std::exp2(a[3]));
    case SOP_EXPP: {
        const float w = a[3];
        return RefVec{{std::exp2(std::floor(w)), w - std::floor(w), std::exp2(w), 1.0f}};
    }
    case SOP_LOG: {
        const float x = std::fabs(a[3]);
        // Zero gives the lowest finite float instead of minus infinity; the vertex test looks for
        // this value when it compares.
        return Splat(x == 0.0f ? -3.402823466e38f : std::log2(x));
    }
    case SOP_LOGP: {
        const float x = std::fabs(a[3]);
        if (x == 0.0f) {
            return RefVec{{-3.402823466e38f, 1.0f, -3.402823466e38f, 1.0f}};
        }
        int e = 0;
        const float m = std::frexp(x, &e);   // x = m 2^e, m in [0.5, 1)
        // Moves the mantissa from 0.5..1 to 1..2 and lowers the exponent to match: x = 6 is 0.75 *
        // 2^3, giving 2 and 1.5.
        return RefVec{{(float)(e - 1), m * 2.0f, std::log2(x), 1.0f}};
    }
    // With a[0] at or below 0 both middle components stay zero. For (2, 0.5, 0, 3) the result is
    // (1, 2, 0.125, 1).
    case SOP_LIT: {
        RefVec out{{1.0f, 0.0f, 0.0f, 1.0f}};
        if (a[0] > 0.0f) {
            out[1] = a[0];
            const float y = a[1] > 0.0f ? a[1] : 0.0f;
            const float p = std::fmin(128.0f, std::fmax(-128.0f, a[3]));
            out[2] = std::pow(y, p);
        }
        return out;
    }
    case SOP_DST: return RefVec{{1.0f, a[1] * b[1], a[2], b[3]}};
    case SOP_FRC: for (int k = 0; k < 4; k++) r[k] = a[k] - std::floor(a[k]); return r;
    case SOP_M4X4: rows(4, true); return r;
    case SOP_M4X3: rows(3, true); return r;
    case SOP_M3X4: rows(4, false); return r;
    case SOP_M3X3: rows(3, false); return r;
    case SOP_M3X2: rows(2, false); return r;
    case SOP_LRP: for (int k = 0; k < 4; k++) r[k] = a[k] * b[k] + (1 - a[k]) * c[k]; return r;
    case SOP_CMP: for (int k = 0; k < 4; k++) r[k] = a[k] >= 0 ? b[k] : c[k]; return r;
    // The comparison is strict, so exactly 0.5 selects c, whereas SOP_CMP selects b at exactly 0.
    case SOP_CND: for (int k = 0; k < 4; k++) r[k] = a[k] > 0.5f ? b[k] : c[k]; return r;
    default: return r;
    }
}

// Bit 0 is x and bit 3 is w; mask 10 writes y and w and leaves x and z as they were.
inline void Write(RefVec* dst, const RefVec& value, uint8_t mask) {
    for (int k = 0; k < 4; k++) {
        if (mask & (1 << k)) {
            (*dst)[k] = value[k];
        }
    }
}

inline uint8_t MacroMask(const ShaderInstr& in) {
    if (in.op == SOP_M4X3 || in.op == SOP_M3X3) return in.dst.mask & 7;
    if (in.op == SOP_M3X2) return in.dst.mask & 3;
    return in.dst.mask;
}

inline void RunVertex(const ShaderProgram& prog, RefVertexState& s) {
    for (const ShaderInstr& in : prog.code) {
        if (in.op == SOP_NOP) continue;
        const RefVec value = Compute(prog, s, in);
        RefVec* dst = nullptr;
        switch (in.dst.file) {
        // Rounds to the nearest integer, so 2.7 becomes 3 and -0.3 becomes 0, and skips the masked
        // write below.
        case SREG_ADDR: s.a0 = (int)std::floor(value[0] + 0.5f); continue;
        case SREG_TEMP: dst = &s.temp[in.dst.index]; break;
        case SREG_OPOS: dst = &s.oPos; break;
        case SREG_OCOLOR: dst = &s.oD[in.dst.index]; break;
        case SREG_OTEX: dst = &s.oT[in.dst.index]; break;
        default: continue;
        }
        Write(dst, value, MacroMask(in));
    }
}

// Returns the pixel colour (r0 clamped to 0..1).
inline RefVec RunPixel(const ShaderProgram& prog, RefPixelState& s) {
    for (const ShaderInstr& in : prog.code) {
        if (in.op == SOP_NOP) continue;
        RefVec value;
        if (in.op == SOP_TEXLD || in.op == SOP_TEXCRD) {
            // The modifier is removed so that Read applies only swizzle and negation; the division
            // follows below. With (0.6, 0.3, 0.9, 1.5) and SMOD_DW the coordinates become u = 0.4,
            // v = 0.2. A zero divisor leaves them undivided.
            ShaderSrc plain = in.src[0];
            plain.mod = SMOD_NONE;
            RefVec coord = Read(prog, s, plain);
            const float d = in.src[0].mod == SMOD_DZ ? coord[2] : in.src[0].mod == SMOD_DW ? coord[3] : 1.0f;
            if (d != 0.0f) {
                for (int k = 0; k < 3; k++) coord[k] /= d;
            }
            value = in.op == SOP_TEXLD ? s.sample(in.dst.index, coord[0], coord[1]) : coord;
        } else {
            value = Compute(prog, s, in);
        }
        for (float& x : value.v) {
            // The order counts: scale by 2^shift, then saturate, then limit to -8..8. For
            // mul_x4_sat, 0.5 * 0.5 becomes 1.0; two mul_x8 in a row are capped at 8 after each
            // step.
            x = std::ldexp(x, in.shift);
            if (in.saturate) x = std::fmin(1.0f, std::fmax(0.0f, x));
            x = std::fmin(8.0f, std::fmax(-8.0f, x));
        }
        Write(&s.temp[in.dst.index], value, in.dst.mask);
    }
    RefVec out = s.temp[0];
    for (float& x : out.v) x = std::fmin(1.0f, std::fmax(0.0f, x));
    return out;
}

}  // namespace shader_reference
