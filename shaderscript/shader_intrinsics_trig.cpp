// Trigonometric intrinsics: one statement or CPU instruction in the high-level forms and the CPU
// program; in assembly a polynomial series over the built-in constants, with range reduction for
// tan, sin and cos, or the sincos instruction of shader model 2 pixel programs.
#include "shaderscript/shader_compiler.h"
#include "shaderscript/shader_intrinsics.h"
#include "shaderscript/shader_scratch.h"
#include "shaderscript/shader_shapes.h"

#include <cstring>

// Turns a call of one of six trigonometric functions into shader text or a CPU instruction, and
// returns the operand text that holds the result. Wrappers behind the intrinsic table pass their
// enum value to Trig, which tries the CPU form first, then the high-level languages, then sincos,
// and last the assembly series. The series work on single components of temporaries and reuse a
// component once its old value is spent, so the order of the emitted lines is part of the
// algorithm.
enum TrigFunction
{
    TRIG_ATAN,
    TRIG_TAN,
    TRIG_ASIN,
    TRIG_SIN,
    TRIG_ACOS,
    TRIG_COS
};

// Both tables are indexed by TrigFunction, so their order must follow the enum: TRIG_SIN is 3 and
// selects opcode 14 and "sin".
static const int k_CpuOpcodes[6] = {19, 16, 17, 14, 18, 15};
static const char* const k_Names[6] = {"atan", "tan", "asin", "sin", "acos", "cos"};

// Tells whether an operand already carries a component selection; appending another to such text
// would give something like r0.y.x.
static bool Dotted(const char* text)
{
    return strchr(text, '.') != nullptr;
}

// The last line of a series: x of D and a copy into y, z, w, or D as written when it is dotted.
static void FinalMad(CShaderCompiler* c, ShaderLineList* list, const char* d, const char* k, const char* t)
{
    if (Dotted(d))
    {
        c->Emit(list, "%s %s,%s.z,%s.y,%s.x", c->Mnemonic(OP_MAD), d, k, t, t);
        return;
    }
    c->Emit(list, "%s %s.x,%s.z,%s.y,%s.x", c->Mnemonic(OP_MAD), d, k, t, t);
    c->Emit(list, "%s %s.yzw,%s.x", c->Mnemonic(OP_MOV), d, d);
}

// Series head: T.x = x, powers of x in T, then the first two terms with K.
static void SeriesHead(CShaderCompiler* c, ShaderLineList* list, const char* t, const char* a, const char* k,
                       bool fromArgument)
{
    // With x = 2 the powers run y = 4, z = 8, w = 32, then y = 128: x squared, cubed, to the fifth
    // and to the seventh. The square must be used up before y is overwritten, and x must stay
    // intact until the powers exist, because the sum gathers there. FinalMad adds the
    // seventh-power term.
    const char* mul = c->Mnemonic(OP_MUL);
    const char* mad = c->Mnemonic(OP_MAD);
    // False means the caller has already put a reduced argument in T.x, which a move would
    // overwrite.
    if (fromArgument)
        c->Emit(list, Dotted(a) ? "%s %s.x,%s" : "%s %s.x,%s.x", c->Mnemonic(OP_MOV), t, a);
    c->Emit(list, "%s %s.y,%s.x,%s.x", mul, t, t, t);
    c->Emit(list, "%s %s.z,%s.y,%s.x", mul, t, t, t);
    c->Emit(list, "%s %s.w,%s.z,%s.y", mul, t, t, t);
    c->Emit(list, "%s %s.y,%s.w,%s.y", mul, t, t, t);
    c->Emit(list, "%s %s.x,%s.x,%s.z,%s.x", mad, t, k, t, t);
    c->Emit(list, "%s %s.x,%s.y,%s.w,%s.x", mad, t, k, t, t);
}

static void SinCosSeries(CShaderCompiler* c, ShaderLineList* list, const char* d, const char* a, bool cosine)
{
    const char* t = c->FreshTemporary("");
    const char* u = c->FreshTemporary("");
    const char* m = ScratchCopy(c->GetOperand("trigo_mod"));
    const char* k = ScratchCopy(c->GetOperand("trigo_cst"));
    const char* k2 = ScratchCopy(c->GetOperand("trigo_cst2"));
    const char* add = c->Mnemonic(OP_ADD);
    const char* mul = c->Mnemonic(OP_MUL);
    const char* mad = c->Mnemonic(OP_MAD);
    const char* sge = c->Mnemonic(OP_SGE);
    // Cosine differs from sine only in this offset. The later step subtracts m.x in both cases, so
    // cosine keeps a shift of m.w - m.x and can use the sine series, as cos x = sin(x + pi/2).
    if (cosine)
        c->Emit(list, Dotted(a) ? "%s %s.x,%s,%s.w" : "%s %s.x,%s.x,%s.w", add, u, a, m);
    else
        c->Emit(list, Dotted(a) ? "%s %s.x,%s,%s.x" : "%s %s.x,%s.x,%s.x", add, u, a, m);
    c->Emit(list, "%s %s.x,%s.x,%s.y", mul, u, u, m);
    // The y result of this instruction is the fractional part, which drops whole periods: 1.25
    // gives 0.25 and -0.25 gives 0.75. The next line scales it back and centres it.
    c->Emit(list, "%s %s.y,%s.x", c->Mnemonic(OP_EXPP), t, u);
    c->Emit(list, "%s %s.w,%s.y,%s.z,-%s.x", mad, u, t, m, m);
    // Selects the absolute value without a branch: u.x is 1 or 0 and t.y its complement, which
    // relies on k.z being 1. With k.x = 0, u.w = -0.5 gives t.x = 0.5.
    c->Emit(list, "%s %s.x,%s.w,%s.x", sge, u, u, k);
    c->Emit(list, "%s %s.y,%s.z,-%s.x", add, t, k, u);
    c->Emit(list, "%s %s.x,%s.w,%s.x", mul, t, u, u);
    c->Emit(list, "%s %s.x,-%s.w,%s.y,%s.x", mad, t, u, t, t);
    // The same kind of select folds the upper part of the range: from k.y upwards u.y becomes k.w
    // - t.x, otherwise t.x, following sin(pi - x) = sin x.
    c->Emit(list, "%s %s.y,%s.x,%s.y", sge, t, t, k);
    c->Emit(list, "%s %s.z,%s.w,-%s.x", add, t, k, t);
    c->Emit(list, "%s %s.w,%s.z,-%s.y", add, t, k, t);
    c->Emit(list, "%s %s.y,%s.x,%s.w", mul, u, t, t);
    c->Emit(list, "%s %s.y,%s.z,%s.y,%s.y", mad, u, t, t, u);
    // Exactly one of the two comparisons of u.w with k.x holds, so u.x becomes 1 or -1, the sign
    // that the final multiplication restores.
    c->Emit(list, "%s %s.z,%s.w,%s.x", c->Mnemonic(OP_SLT), u, u, k);
    c->Emit(list, "%s %s.x,%s.x,-%s.z", add, u, u, u);
    // From here t holds the square, cube and fifth power of the folded argument; its earlier
    // contents are spent.
    c->Emit(list, "%s %s.x,%s.y,%s.y", mul, t, u, u);
    c->Emit(list, "%s %s.y,%s.x,%s.y", mul, t, t, u);
    c->Emit(list, "%s %s.z,%s.x,%s.y", mul, t, t, t);
    c->Emit(list, "%s %s.x,-%s.y,%s.x,%s.y", mad, t, t, k2, u);
    c->Emit(list, "%s %s.x,%s.z,%s.y,%s.x", mad, t, t, k2, t);
    if (Dotted(d))
    {
        c->Emit(list, "%s %s,%s.x,%s.x", mul, d, u, t);
        return;
    }
    c->Emit(list, "%s %s.x,%s.x,%s.x", mul, d, u, t);
    c->Emit(list, "%s %s.yzw,%s.x", c->Mnemonic(OP_MOV), d, d);
}

static char* Trig(CShaderCompiler* c, const char* args, const char* d, ShaderLineList* list, TrigFunction f)
{
    const char* a = OneArgument(c, args, d, list);
    const ShaderForm form = c->Form();
    if (form == FORM_CPU)
    {
        c->EmitCpuInstruction(k_CpuOpcodes[f], d, a, nullptr);
        return ScratchCopy(d);
    }
    // HLSL takes atan with one argument; the other high-level form below uses the two-argument
    // atan(y, x) with x = 1.0, which gives the same angle.
    if (form == FORM_HLSL && f == TRIG_ATAN)
    {
        c->Emit(list, "%s = atan( %s )", d, a);
        return ScratchCopy(d);
    }
    if (IsHighLevelForm(c))
    {
        char* w = NextScratchText();
        MaskLikeOperand(w, d, a);
        if (f == TRIG_ATAN)
            c->Emit(list, "%s = atan( %s , 1.0 )", w, a);
        else
            c->Emit(list, "%s = %s( %s )", w, k_Names[f], a);
        // The statement wrote to w, whose mask may differ from d, so w is what the caller must
        // read.
        return w;
    }
    // This sincos puts the cosine in x and the sine in y, and its destination mask allows nothing
    // else. The result therefore goes through a temporary, and the move spreads it over whatever
    // components d names.
    if ((f == TRIG_SIN || f == TRIG_COS) && form == FORM_D3D && c->isModel2x && c->inPixelProgram)
    {
        const char* t = c->FreshTemporary("");
        const char* s1 = ScratchCopy(c->GetOperand("sc1"));
        const char* s2 = ScratchCopy(c->GetOperand("sc2"));
        const char* component = f == TRIG_SIN ? "y" : "x";
        c->Emit(list, Dotted(a) ? "sincos %s.%s,%s,%s,%s" : "sincos %s.%s,%s.x,%s,%s", t, component, a, s1, s2);
        c->Emit(list, "%s %s,%s.%s", c->Mnemonic(OP_MOV), d, t, component);
        return ScratchCopy(d);
    }
    if (f == TRIG_SIN || f == TRIG_COS)
    {
        SinCosSeries(c, list, d, a, f == TRIG_COS);
        return ScratchCopy(d);
    }
    const char* t = c->FreshTemporary("");
    if (f == TRIG_TAN)
    {
        const char* m = ScratchCopy(c->GetOperand("trigo_mod"));
        const char* k3 = ScratchCopy(c->GetOperand("trigo_cst3"));
        c->Emit(list, Dotted(a) ? "%s %s.x,%s,%s.x" : "%s %s.x,%s.x,%s.x", c->Mnemonic(OP_ADD), t, a, m);
        c->Emit(list, "%s %s.x,%s.x,%s.y", c->Mnemonic(OP_MUL), t, t, m);
        c->Emit(list, "%s %s.y,%s.x", c->Mnemonic(OP_EXPP), t, t);
        // Tan keeps its reduced argument in t.x, hence the false passed to SeriesHead.
        c->Emit(list, "%s %s.x,%s.y,%s.z,-%s.x", c->Mnemonic(OP_MAD), t, t, m, m);
        SeriesHead(c, list, t, a, k3, false);
        FinalMad(c, list, d, k3, t);
        return ScratchCopy(d);
    }
    const char* k = ScratchCopy(c->GetOperand(f == TRIG_ATAN ? "trigo_cst4" : "trigo_cst2"));
    SeriesHead(c, list, t, a, k, true);
    if (f != TRIG_ACOS)
    {
        FinalMad(c, list, d, k, t);
        return ScratchCopy(d);
    }
    // Acos follows acos x = pi/2 - asin x: the series is finished in the temporary instead of d,
    // then subtracted from half.y.
    const char* half = ScratchCopy(c->GetOperand("trigo_cst"));
    c->Emit(list, "%s %s.x,%s.z,%s.y,%s.x", c->Mnemonic(OP_MAD), t, k, t, t);
    if (Dotted(d))
    {
        c->Emit(list, "%s %s,%s.y,-%s.x", c->Mnemonic(OP_ADD), d, half, t);
    }
    else
    {
        c->Emit(list, "%s %s.x,%s.y,-%s.x", c->Mnemonic(OP_ADD), d, half, t);
        c->Emit(list, "%s %s.yzw,%s.x", c->Mnemonic(OP_MOV), d, d);
    }
    return ScratchCopy(d);
}

// Each wrapper gives Trig the signature the table needs, fixing f and dropping the unused
// expression text.
#define TRIG_ENTRY(Name, f)                                                                                            \
    static char* Name(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)         \
    {                                                                                                                  \
        return Trig(c, args, d, list, f);                                                                              \
    }
TRIG_ENTRY(Atan, TRIG_ATAN)
TRIG_ENTRY(Tan, TRIG_TAN)
TRIG_ENTRY(Asin, TRIG_ASIN)
TRIG_ENTRY(Sin, TRIG_SIN)
TRIG_ENTRY(Acos, TRIG_ACOS)
TRIG_ENTRY(Cos, TRIG_COS)

const IntrinsicEntry g_TrigonometricIntrinsics[] = {
    {"atan", Atan}, {"tan", Tan}, {"asin", Asin}, {"sin", Sin}, {"acos", Acos}, {"cos", Cos}, {nullptr, nullptr},
};
