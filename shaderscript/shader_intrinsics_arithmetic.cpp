// Intrinsic functions of products, dot products, interpolation, normalisation, logarithms and
// vector operations, written in every output form.
#include "shaderscript/shader_compiler.h"
#include "shaderscript/shader_intrinsics.h"
#include "shaderscript/shader_scratch.h"
#include "shaderscript/shader_shapes.h"

#include <cstring>
#include <initializer_list>

// How a nested argument is compiled: into a temporary with D's mask, or without a mask.
enum ArgumentGroup
{
    // The temporary takes the mask that DestinationMask derives from D, which suits functions that
    // work component by component.
    GROUP_STANDARD,
    // The temporary is a whole register. DotProduct asks for this because its D may be a single
    // component while the product still reads three or four components of each operand.
    GROUP_PLAIN
};

// Operands ready to be printed in an output line, in the order they were written in the call. A
// field beyond the number of arguments asked for stays null, so c may be read only after
// TakeArguments with a count of 3; SecondFirst fills a and b alone.
struct Arguments
{
    const char* a;
    const char* b;
    const char* c;
};

// Cuts one, two or three arguments and resolves or compiles them from left to right.
static Arguments TakeArguments(CShaderCompiler* c, const char* text, const char* destination, ShaderLineList* list,
                               int count, ArgumentGroup group)
{
    Arguments out = {nullptr, nullptr, nullptr};
    char* texts[3] = {ScratchCopy(text), nullptr, nullptr};
    for (int i = 1; i < count; i++)
    {
        char* rest = nullptr;
        // Each pass cuts the first item off the remaining text. For "p,q,r" and a count of 3 the
        // first pass leaves "p" and "q,r", the second turns "q,r" into "q" and "r". Commas beyond
        // the count stay in the last text, and a count of 1 cuts nothing.
        if (!SplitTwoArguments(texts[i - 1], &texts[i - 1], &rest))
        {
            // Too few arguments record the error and work goes on with an empty text, so that the
            // loop below still finds a text in each slot it reads.
            c->hasSyntaxError = 1;
            rest = ScratchCopy("");
        }
        texts[i] = rest;
    }
    const char* mask = group == GROUP_STANDARD ? c->DestinationMask(destination) : "";
    // Maps the loop index to the fields, so that one loop can fill one, two or three of them.
    const char** slots[3] = {&out.a, &out.b, &out.c};
    // The order matters: a nested argument adds its own lines to the list while it is compiled, so
    // the lines of a come before those of b, and all of them before the line that the calling
    // function emits.
    for (int i = 0; i < count; i++)
        *slots[i] = c->OperandOrCompiled(texts[i], mask, list);
    return out;
}

// A nested argument compiled into a temporary that is taken before the argument is looked at.
static const char* TakenFirst(CShaderCompiler* c, const char* text, ShaderLineList* list)
{
    // The temporary has no mask even when D selects one component. Length relies on this for inv,
    // whose result is a scalar but whose argument is a vector. It is requested for a plain operand
    // too, so taking it later would change which temporary the nested code gets.
    const char* temporary = c->FreshTemporary("");
    return c->OperandOrCompiledInto(text, temporary, list);
}

// Two arguments of which the second is handled first when the first is plain.
static Arguments SecondFirst(CShaderCompiler* c, const char* text, const char* destination, ShaderLineList* list)
{
    char* first;
    char* second;
    // A missing second argument only records the error; both branches below still run, so the
    // caller gets two operands to print and the compile is marked as failed.
    if (!SplitTwoArguments(text, &first, &second))
        c->hasSyntaxError = 1;
    const char* mask = c->DestinationMask(destination);
    Arguments out = {nullptr, nullptr, nullptr};
    // The same order as TwoArguments in the rounding file when that one widens. A plain first
    // argument needs no lines of its own, so the lines of the second can go first and the first is
    // merely looked up afterwards.
    if (IsSimpleOperand(first))
    {
        out.b = c->OperandOrCompiled(second, mask, list);
        out.a = c->GetOperand(first);
    }
    else
    {
        // A nested first argument is compiled at once into a temporary of its own, apart from
        // whatever the second argument uses, so its value is still there when the final line reads
        // both.
        out.a = c->CompileExpression(first, c->FreshTemporary(mask), list);
        out.b = c->OperandOrCompiled(second, mask, list);
    }
    return out;
}

// Emits ARB lines for the CPU target too, where an intrinsic has no instruction of its own.
static bool ArbOrCpu(const CShaderCompiler* c)
{
    // Where the high-level forms are tested first, the branch left after this test is the D3D
    // assembly. A function that has a CPU instruction of its own must test FORM_CPU before calling
    // this, or it would emit a text line for that target.
    return c->Form() == FORM_ARB || c->Form() == FORM_CPU;
}

// The scale must be 2 or 4: the high-level and D3D branches take any value other than 2 as 4. In
// the high-level forms 0.5 and 0.25 with a scale of 4 give 4.0 * 0.5 * 0.25 = 0.5.
static char* MulScaled(CShaderCompiler* c, const char* args, const char* d, ShaderLineList* list, int scale)
{
    const Arguments x = TakeArguments(c, args, d, list, 2, GROUP_STANDARD);
    if (IsHighLevelForm(c))
        c->Emit(list, scale == 2 ? "%s = 2.0 * %s * %s" : "%s = 4.0 * %s * %s", d, x.a, x.b);
    else if (ArbOrCpu(c))
    {
        c->Emit(list, "ADD_SAT %s,%s,%s", x.a, x.a, x.a);
        if (scale == 4)
            c->Emit(list, "ADD_SAT %s,%s,%s", x.b, x.b, x.b);
        c->Emit(list, "MUL_SAT %s,%s,%s", d, x.a, x.b);
    }
    else
        c->Emit(list, scale == 2 ? "mul_x2 %s,%s,%s" : "mul_x4 %s,%s,%s", d, x.a, x.b);
    return ScratchCopy(d);
}

// The table needs functions of one common signature, so these small entry points only add the
// constant that MulScaled wants. The unnamed parameter is the whole call text, which few entries
// look at.
static char* MulX2(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    return MulScaled(c, args, d, list, 2);
}

static char* MulX4(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    return MulScaled(c, args, d, list, 4);
}

static char* Reciprocal(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    char* first;
    char* rest;
    // The return value is ignored on purpose of the one-argument form: without a comma the first
    // text receives the whole argument, and with one the part after the comma is not used.
    SplitTwoArguments(args, &first, &rest);
    const char* a = c->OperandOrCompiled(first, c->DestinationMask(d), list);
    // An operand with a swizzle is read as it selects: ".w" after it ("r0.x.w") is a statement
    // that neither high-level compiler accepts, after a compile that said it succeeded.
    const char* component = SwizzleLetters(a) >= 0 ? "" : ".w";
    if (c->Form() == FORM_HLSL)
        c->Emit(list, "%s = 1.0f / %s%s", d, a, component);
    else if (c->Form() == FORM_GLSL)
        c->Emit(list, "%s = 1.0 / %s%s", d, a, component);
    // The CPU program computes the reciprocal itself: an assembly line in its list would leave the
    // destination unset there. A swizzled operand takes its own components: ".w" after a
    // swizzle gives a line the assembler refuses.
    else
        c->EmitScalarOfOperand(OP_RCP, 4, d, a, list);
    return ScratchCopy(d);
}

static char* MulSat(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    const Arguments x = TakeArguments(c, args, d, list, 2, GROUP_STANDARD);
    if (c->Form() == FORM_HLSL)
        c->Emit(list, "%s = clamp( %s * %s , 0.0f, 1.0f)", d, x.a, x.b);
    else if (c->Form() == FORM_GLSL)
        c->Emit(list, "%s = clamp( %s * %s , 0.0, 1.0)", d, x.a, x.b);
    else if (ArbOrCpu(c))
        c->Emit(list, "MUL_SAT %s,%s,%s", d, x.a, x.b);
    else
        c->Emit(list, "mul_sat %s,%s,%s", d, x.a, x.b);
    return ScratchCopy(d);
}

static char* Mul(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    const Arguments x = TakeArguments(c, args, d, list, 2, GROUP_STANDARD);
    if (IsHighLevelForm(c))
        c->Emit(list, "%s = %s * %s", d, x.a, x.b);
    else if (ArbOrCpu(c))
        c->Emit(list, "MUL %s,%s,%s", d, x.a, x.b);
    else
        c->Emit(list, "mul %s,%s,%s", d, x.a, x.b);
    return ScratchCopy(d);
}

static char* DotSat(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    const Arguments x = TakeArguments(c, args, d, list, 2, GROUP_STANDARD);
    if (c->Form() == FORM_HLSL)
    {
        // The assembly dot product puts its one value in each component it writes. The high-level
        // forms get the same by computing .x first and then spreading it, so the second statement
        // has to follow the first.
        c->Emit(list, "%s.x = saturate( dot( %s.xyz , %s.xyz ) )", d, x.a, x.b);
        c->Emit(list, "%s = %s.xxxx", d, d);
    }
    else if (c->Form() == FORM_GLSL)
    {
        c->Emit(list, "%s.x = clamp( dot( %s.xyz , %s.xyz ) , 0.0, 1.0 )", d, x.a, x.b);
        c->Emit(list, "%s = %s.xxxx", d, d);
    }
    else if (ArbOrCpu(c))
        c->Emit(list, "DP3_SAT %s,%s,%s", d, x.a, x.b);
    else
        c->Emit(list, "dp3_sat %s,%s,%s", d, x.a, x.b);
    return ScratchCopy(d);
}

static char* DotOfBx2(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    const Arguments x = TakeArguments(c, args, d, list, 2, GROUP_STANDARD);
    const ShaderForm form = c->Form();
    if (form == FORM_D3D && !c->isModel2x)
    {
        c->Emit(list, "dp3_x2 %s,%s_bias,-%s_bias", d, x.a, x.b);
        return ScratchCopy(d);
    }
    // Two temporaries hold the centred vectors, so the operands themselves keep their values for
    // later statements. They are taken after the early return above, which needs none.
    const char* t1 = c->FreshTemporary("");
    const char* t2 = c->FreshTemporary("");
    if (IsHighLevelForm(c))
    {
        // Expanding both vectors from 0..1 to -1..1 doubles each of them, so the doubling is left
        // out of the vectors and applied once as a factor of 4. For (1, 0.5, 0.5) with itself the
        // centred vectors are (0.5, 0, 0), their dot product is 0.25, and 4 * 0.25 = 1.
        const bool glsl = form == FORM_GLSL;
        const char* centre = glsl ? "%s.xyz = %s.xyz - vec3( 0.5, 0.5, 0.5)" : "%s.xyz = %s.xyz - float3( 0.5f, 0.5f, 0.5f)";
        c->Emit(list, centre, t1, x.a);
        c->Emit(list, centre, t2, x.b);
        c->Emit(list, "%s.x = dot( %s.xyz , %s.xyz )", d, t1, t2);
        c->Emit(list, glsl ? "%s = 4.0 * %s.xxxx" : "%s = 4.0f * %s.xxxx", d, d);
    }
    else if (ArbOrCpu(c))
    {
        c->Emit(list, "SUB %s,%s,zerocinq", t1, x.a);
        c->Emit(list, "SUB %s,%s,zerocinq", t2, x.b);
        c->Emit(list, "DP3_SAT %s,%s,%s", d, t1, t2);
    }
    else
    {
        c->Emit(list, "sub %s,%s,%s", t1, x.a, c->GetOperand("zerocinq"));
        c->Emit(list, "sub %s,%s,%s", t2, x.b, c->GetOperand("zerocinq"));
        c->Emit(list, "dp3 %s,%s,%s", d, t1, t2);
        c->Emit(list, "add %s,%s,%s", d, d, d);
    }
    return ScratchCopy(d);
}

static char* DotProduct(CShaderCompiler* c, const char* args, const char* d, ShaderLineList* list, bool four)
{
    // D's mask must not reach the arguments here: with a D of r2.x, a nested vector cut down to
    // one component would lose the rest before the dot product reads it.
    const Arguments x = TakeArguments(c, args, d, list, 2, GROUP_PLAIN);
    if (IsHighLevelForm(c))
    {
        // An operand without a selection gets one of the width of the product, three or four
        // components; an operand that already has one keeps it. The copies below exist because the
        // mask is appended to the text in place.
        const char* mask = four ? ".xyzw" : ".xyz";
        char* a = ScratchCopy(x.a);
        char* b = ScratchCopy(x.b);
        if (strchr(a, '.') == nullptr)
            ScratchPrintf(a, "%s%s", a, mask);
        if (strchr(b, '.') == nullptr)
            ScratchPrintf(b, "%s%s", b, mask);
        // A whole D gets the value in all four components, as in assembly. dot(r0,r1) into r2
        // gives "r2.x = dot( r0.xyz , r1.xyz )" and then "r2 = r2.xxxx", while a D of r2.x needs
        // the first kind of statement only.
        if (strchr(d, '.') == nullptr)
        {
            c->Emit(list, "%s.x = dot( %s , %s )", d, a, b);
            c->Emit(list, "%s = %s.xxxx", d, d);
        }
        else
        {
            c->Emit(list, "%s = dot( %s , %s )", d, a, b);
        }
    }
    else
    {
        c->Emit(list, "%s %s,%s,%s", ArbOrCpu(c) ? (four ? "DP4" : "DP3") : (four ? "dp4" : "dp3"), d, x.a, x.b);
    }
    return ScratchCopy(d);
}

static char* Dot4(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    return DotProduct(c, args, d, list, true);
}

static char* Dot(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    return DotProduct(c, args, d, list, false);
}

static char* Fraction(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    const char* a = TakenFirst(c, args, list);
    if (IsHighLevelForm(c))
    {
        // The statement writes D in the shape that MaskLikeOperand derives from the operand. That
        // text is also what is returned, so the caller goes on with the components that were
        // written rather than with D as it was passed in.
        char* w = NextScratchText();
        MaskLikeOperand(w, d, a);
        c->Emit(list, c->Form() == FORM_HLSL ? "%s = frac( %s )" : "%s = fract( %s )", w, a);
        return w;
    }
    c->Emit(list, ArbOrCpu(c) ? "FRC %s,%s" : "frc %s,%s", d, a);
    return ScratchCopy(d);
}

static char* Compare(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    const Arguments x = TakeArguments(c, args, d, list, 3, GROUP_STANDARD);
    if (c->Form() == FORM_HLSL)
        c->Emit(list, "%s = ( %s >= 0.0f ) ? %s : %s", d, x.a, x.b, x.c);
    else if (c->Form() == FORM_GLSL)
    {
        // A GLSL condition is a single bool, so a whole vector has to be chosen component by
        // component. Zero counts as not negative: for a = (-1, 0, 2, -3) the four results come
        // from c, b, b and c.
        if (SwizzleLetters(x.a) >= 0)
            c->Emit(list, "%s = ( %s >= 0.0 ) ? %s : %s", d, x.a, x.b, x.c);
        else
            for (const char* k : {"x", "y", "z", "w"})
                c->Emit(list, "%s.%s = ( %s.%s >= 0.0 ) ? %s.%s : %s.%s", d, k, x.a, k, x.b, k, x.c, k);
    }
    else
        c->Emit(list, ArbOrCpu(c) ? "CMP %s,%s,%s,%s" : "cmp %s,%s,%s,%s", d, x.a, x.b, x.c);
    return ScratchCopy(d);
}

static char* Refract(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    const Arguments x = TakeArguments(c, args, d, list, 3, GROUP_STANDARD);
    // Refusing only records the error. The function still returns D, because a null would tell
    // CompileIntrinsic that the call was not taken and send it on through the chain.
    RefuseOutsideHighLevelForms(c);
    if (IsHighLevelForm(c))
        c->Emit(list, "%s = refract( %s , %s , %s)", d, x.a, x.b, x.c);
    return ScratchCopy(d);
}

static char* Mix(CShaderCompiler* c, const char* args, const char* d, ShaderLineList* list, bool saturate)
{
    const Arguments x = TakeArguments(c, args, d, list, 3, GROUP_STANDARD);
    if (c->Form() == FORM_HLSL)
        c->Emit(list, saturate ? "%s = saturate( lerp( %s , %s , %s) )" : "%s = lerp( %s , %s , %s)", d, x.a, x.b, x.c);
    else if (c->Form() == FORM_GLSL)
        c->Emit(list, saturate ? "%s =  saturate( mix( %s , %s , %s  ) )" : "%s =  mix( %s , %s , %s  )", d, x.a, x.b,
                x.c);
    else if (ArbOrCpu(c))
        c->Emit(list, saturate ? "LRP_SAT %s,%s,%s,%s" : "LRP %s,%s,%s,%s", d, x.c, x.a, x.b);
    else
        c->Emit(list, saturate ? "lrp_sat %s,%s,%s,%s" : "lrp %s,%s,%s,%s", d, x.c, x.a, x.b);
    return ScratchCopy(d);
}

static char* MixSat(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    return Mix(c, args, d, list, true);
}

static char* MixPlain(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    return Mix(c, args, d, list, false);
}

// The two edges come first and the value last. With edges 0 and 1 a value of 0.25 gives 0.25 *
// 0.25 * (3 - 2 * 0.25) = 0.15625; values beyond the edges give 0 or 1.
static char* SmoothStep(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    const Arguments x = TakeArguments(c, args, d, list, 3, GROUP_STANDARD);
    RefuseOutsideHighLevelForms(c);
    if (IsHighLevelForm(c))
        c->Emit(list, "%s = smoothstep( %s , %s , %s )", d, x.a, x.b, x.c);
    return ScratchCopy(d);
}

// normalize, norm and inv: a dot product, a reciprocal square root and a product or reciprocal.
static char* Length(CShaderCompiler* c, const char* args, const char* d, ShaderLineList* list, int kind)
{
    // The kind is 0 for the unit vector, 1 for the length and 2 for one over the length. Kind 2
    // takes an unmasked temporary for a nested argument, since a scalar D would otherwise narrow
    // the vector that is measured.
    const char* a = kind == 2 ? TakenFirst(c, args, list) : TakeArguments(c, args, d, list, 1, GROUP_STANDARD).a;
    // The dot product goes into a temporary and not into D, because normalising reads the argument
    // again in its last line: in r0 = normalize(r0) the vector would be gone by then.
    const char* t = c->FreshTemporary("");
    if (c->Form() == FORM_CPU)
    {
        // For (3, 4, 0) the dot product is 25 and the reciprocal square root 0.2. Kind 2 stops
        // there, kind 0 multiplies the vector by it to get (0.6, 0.8, 0), and kind 1 takes the
        // reciprocal, 1 / 0.2 = 5.
        c->EmitCpuInstruction(13, t, a, a);
        if (kind == 2)
        {
            c->EmitCpuInstruction(5, d, t, nullptr);
        }
        else
        {
            c->EmitCpuInstruction(5, t, t, nullptr);
            if (kind == 0)
                c->EmitCpuInstruction(3, d, a, t);
            else
                c->EmitCpuInstruction(4, d, t, nullptr);
        }
    }
    else if (IsHighLevelForm(c))
    {
        if (kind == 0)
            c->Emit(list, "%s = normalize( %s )", d, a);
        else if (kind == 1)
            c->Emit(list, "%s = length( %s )", d, a);
        else
            c->Emit(list, c->Form() == FORM_HLSL ? "%s = 1.0f / length(%s.xyz)" : "%s = 1.0 / length(%s.xyz)", d, a);
    }
    else
    {
        // The same steps as for the CPU, as text. The reciprocal square root and the reciprocal
        // read one scalar, so they name a component of the temporary; .w is as good as another
        // because the dot product fills them all.
        c->Emit(list, "%s %s,%s,%s", c->Mnemonic(OP_DP3), t, a, a);
        if (kind == 2)
        {
            c->Emit(list, "%s %s,%s.w", c->Mnemonic(OP_RSQ), d, t);
        }
        else
        {
            c->Emit(list, "%s %s,%s.w", c->Mnemonic(OP_RSQ), t, t);
            if (kind == 0)
                c->Emit(list, "%s %s,%s,%s", c->Mnemonic(OP_MUL), d, a, t);
            else
                c->Emit(list, "%s %s,%s.w", c->Mnemonic(OP_RCP), d, t);
        }
    }
    return ScratchCopy(d);
}

static char* Normalize(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    return Length(c, args, d, list, 0);
}

static char* Norm(CShaderCompiler* c, const char* expression, const char* args, const char* d, ShaderLineList* list)
{
    // "norm" also begins normal_interpolation and normal_interpolate, whose entries stand in the
    // last table. Returning null before anything is emitted lets the chain go on to them;
    // normalise and normalize were already caught by the entries ahead of this one.
    if (HasPrefix(expression, "normal"))
        return nullptr;
    return Length(c, args, d, list, 1);
}

static char* Inverse(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    return Length(c, args, d, list, 2);
}

static char* Lit(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    const Arguments x = TakeArguments(c, args, d, list, 1, GROUP_STANDARD);
    if (c->Form() == FORM_CPU)
        c->EmitCpuInstruction(24, d, x.a, nullptr);
    else if (IsHighLevelForm(c))
        c->Emit(list, "%s = %s;", d, x.a);
    else
        c->Emit(list, "%s %s,%s", c->Mnemonic(OP_LIT), d, x.a);
    return ScratchCopy(d);
}

static char* Bx2(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    const char* a = OneArgument(c, args, d, list);
    if (c->Form() == FORM_D3D)
    {
        // The expansion is an operand modifier here, so a plain move is enough.
        c->Emit(list, "mov %s,%s_bx2", d, a);
    }
    else if (IsHighLevelForm(c))
    {
        static const char* const glsl[4] = {"0.5", "vec2(0.5,0.5)", "vec3(0.5,0.5,0.5)", "vec4(0.5,0.5,0.5,0.5)"};
        static const char* const hlsl[4] = {"0.5f", "float2(0.5f,0.5f)", "float3(0.5f,0.5f,0.5f)",
                                            "float4(0.5f,0.5f,0.5f,0.5f)"};
        // The width of D picks the constant of the matching type, and the range test guards the
        // index into the four-entry tables. The statement maps 0 to -1, 0.5 to 0 and 1 to 1: 2.0 *
        // (0.75 - 0.5) = 0.5.
        const int n = OperandComponentCount(d);
        if (n >= 1 && n <= 4)
            c->Emit(list, "%s = 2.0 * (%s - %s)", d, a, c->Form() == FORM_GLSL ? glsl[n - 1] : hlsl[n - 1]);
    }
    else
    {
        // ARB and the CPU program have no expansion: nothing would write the destination, which
        // would then be read unset after a compile that said it succeeded.
        c->hasSyntaxError = 1;
    }
    return ScratchCopy(d);
}

// log2, log, exp2, exp and abs: a CPU instruction, a high-level statement or an assembly line.
static char* Transcendental(CShaderCompiler* c, const char* args, const char* d, ShaderLineList* list, int cpuOpcode,
                            const char* highLevel, int assemblyOperation)
{
    const char* a = OneArgument(c, args, d, list);
    if (c->Form() == FORM_CPU)
    {
        // A negative opcode means that the CPU program has no such instruction. Log and Exp pass
        // -1 and have already recorded the error by then, so the missing line cannot pass for
        // success.
        if (cpuOpcode >= 0)
            c->EmitCpuInstruction(cpuOpcode, d, a, nullptr);
        return ScratchCopy(d);
    }
    if (IsHighLevelForm(c))
    {
        char* w = NextScratchText();
        MaskLikeOperand(w, d, a);
        // The text is used as the format itself, so it must hold exactly two %s, the written
        // operand first and the argument second.
        c->Emit(list, highLevel, w, a);
        return w;
    }
    // OP_MAX serves as the mark for abs: the larger of a value and its negative is its magnitude,
    // so -3 gives max(-3, 3) = 3. The other operations take a single source.
    if (assemblyOperation == OP_MAX)
        c->Emit(list, "%s %s,%s,-%s", c->Mnemonic(OP_MAX), d, a, a);
    else if (assemblyOperation >= 0)
        c->Emit(list, "%s %s,%s", c->Mnemonic(assemblyOperation), d, a);
    return ScratchCopy(d);
}

static char* Log2(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    return Transcendental(c, args, d, list, 21, "%s = log2( %s )", OP_LOG);
}

// This is the natural logarithm, log(8) being about 2.079, whereas log2(8) is 3. The refusal comes
// first because the shared function emits nothing for the -1 codes passed here.
static char* Log(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    RefuseOutsideHighLevelForms(c);
    return Transcendental(c, args, d, list, -1, "%s = log( %s )", -1);
}

static char* Exp2(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    return Transcendental(c, args, d, list, 20, "%s = exp2( %s )", OP_EXP);
}

static char* Exp(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    RefuseOutsideHighLevelForms(c);
    return Transcendental(c, args, d, list, -1, "%s = exp( %s )", -1);
}

static char* Abs(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    return Transcendental(c, args, d, list, 27, "%s = abs( %s )", OP_MAX);
}

// The part of A perpendicular to the unit vector B.
static char* Tangent(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    const Arguments x = SecondFirst(c, args, d, list);
    const ShaderForm form = c->Form();
    if (form == FORM_CPU)
    {
        c->EmitCpuInstruction(22, d, x.a, x.b);
    }
    else if (IsHighLevelForm(c))
    {
        const char* t = c->FreshTemporary("");
        c->Emit(list, "%s.xyz = cross( %s.xyz, %s.xyz )", d, x.a, x.b);
        c->Emit(list, form == FORM_GLSL ? "%s.xyz = cross( vec3(0.0,-%s.z,-%s.y), %s.xyz )"
                                        : "%s.xyz = cross( float3(0.0,-%s.z,-%s.y), %s.xyz )",
                t, x.a, x.a, x.b);
        c->Emit(list, "if ( length(%s.xyz) < length(%s.xyz) ) %s.xyz=%s.xyz", d, t, d, t);
        c->Emit(list, "%s.w = 0.0", d);
    }
    else
    {
        // A - (A.B)B, the same vector as the CPU instruction and the GLSL and HLSL forms: A + (A.B)B
        // leans away from the surface and would light the same mesh differently per target.
        c->Emit(list, "%s %s,%s,%s", c->Mnemonic(OP_DP3), d, x.a, x.b);
        c->Emit(list, "%s %s,-%s,%s,%s", c->Mnemonic(OP_MAD), d, d, x.b, x.a);
    }
    return ScratchCopy(d);
}

// The incoming vector comes first and the normal second, which must have unit length for a true
// mirror image: (1, -1, 0) at the normal (0, 1, 0) gives (1, 1, 0).
static char* Reflect(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    const Arguments x = SecondFirst(c, args, d, list);
    RefuseOutsideHighLevelForms(c);
    if (IsHighLevelForm(c))
        c->Emit(list, "%s = reflect( %s , %s )", d, x.a, x.b);
    return ScratchCopy(d);
}

static char* Mod(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    const Arguments x = SecondFirst(c, args, d, list);
    RefuseOutsideHighLevelForms(c);
    if (c->Form() == FORM_HLSL)
        c->Emit(list, "%s = fmod( %s , %s )", d, x.a, x.b);
    else if (c->Form() == FORM_GLSL)
        c->Emit(list, "%s = mod( %s , %s )", d, x.a, x.b);
    return ScratchCopy(d);
}

// The order is part of the behaviour, because a name matches as soon as the call starts with it.
// mul_x2, mul_x4 and mul_sat must stand before mul, dot_sat, dotofbx2, dotbx2 and dot4 before dot,
// and mix_sat and lerp_sat before mix and lerp: with dot first, dot4(a,b) would become a
// three-component product. The null name ends the walk.
const IntrinsicEntry g_ArithmeticHeadIntrinsics[] = {
    {"mul_x2", MulX2},        {"reciprocal", Reciprocal}, {"rcp", Reciprocal},  {"mul_x4", MulX4},
    {"mul_sat", MulSat},      {"mul", Mul},               {"dot_sat", DotSat},  {"dotofbx2", DotOfBx2},
    {"dotbx2", DotOfBx2},     {"dot4", Dot4},             {"dot", Dot},         {"fractionnal", Fraction},
    {"frac", Fraction},       {"fract", Fraction},        {"cmp", Compare},     {"compare", Compare},
    {"refract", Refract},     {"mix_sat", MixSat},        {"lerp_sat", MixSat}, {"mix", MixPlain},
    {"lerp", MixPlain},       {"smoothstep", SmoothStep}, {nullptr, nullptr},
};

// Longer names go first here as well: log2 before log and exp2 before exp, or log2(x) would be
// compiled as a natural logarithm. The normalise spellings precede norm, which would otherwise be
// offered those calls first.
const IntrinsicEntry g_ArithmeticTailIntrinsics[] = {
    {"normalise", Normalize}, {"normalize", Normalize}, {"norme", Norm},   {"norm", Norm},       {"inv", Inverse},
    {"lit", Lit},             {"bx2", Bx2},             {"log2", Log2},    {"log", Log},         {"exp2", Exp2},
    {"exp", Exp},             {"abs", Abs},             {"tgt", Tangent},  {"tangent", Tangent}, {"reflect", Reflect},
    {"mod", Mod},             {nullptr, nullptr},
};
