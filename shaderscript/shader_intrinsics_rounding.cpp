// Intrinsic functions of rounding, square roots, clamping, comparison, planes and interpolation,
// written in every output form, and the chain that recognises an intrinsic by the start of a call.
#include "shaderscript/shader_intrinsics.h"

#include "shaderscript/shader_compiler.h"
#include "shaderscript/shader_scratch.h"
#include "shaderscript/shader_shapes.h"

#include <cstdio>
#include <cstring>

// CPU opcodes used here.
enum
{
    // The numbers are what EmitCpuInstruction receives, so they must agree with the CPU program.
    // The arithmetic file passes its opcodes as bare numbers, among them 3 and 5 for the
    // multiplication and reciprocal square root named here, so renumbering has to cover both
    // files.
    CPU_ADD = 1,
    CPU_SUB = 2,
    CPU_MUL = 3,
    CPU_RSQ = 5,
    CPU_SGE = 6,
    CPU_SLT = 7,
    CPU_M4X4 = 8,
    CPU_M3X3 = 9,
    CPU_MAX = 11,
    CPU_MIN = 12,
    CPU_FLOOR = 23,
    // The names are easy to mix up: the function Plane emits CPU_DPH, while CPU_PLANE belongs to
    // Equation.
    CPU_DPH = 25,
    CPU_PLANE = 26
};

// Gives a function a text it may alter and return, where the destination it was handed is const.
// Iter and PlaneResult, for example, rewrite their copy before they return it.
char* ScratchCopy(const char* text)
{
    char* copy = NextScratchText();
    ScratchPrintf(copy, "%s", text);
    return copy;
}

bool IsHighLevelForm(const CShaderCompiler* c)
{
    return c->Form() == FORM_GLSL || c->Form() == FORM_HLSL;
}

void RefuseOutsideHighLevelForms(CShaderCompiler* c)
{
    // Only the flag is set and control returns to the caller, so each caller still has to keep its
    // high-level statement out of the other forms by a test of its own.
    if (!IsHighLevelForm(c))
        c->hasSyntaxError = 1;
}

static char* Copy(const char* text)
{
    return ScratchCopy(text);
}

static bool HighLevel(const CShaderCompiler* c)
{
    return IsHighLevelForm(c);
}

bool SplitTwoArguments(const char* arguments, char** a, char** b)
{
    // Only a comma outside nested parentheses counts, so "max(p,q),r" is cut into "max(p,q)" and
    // "r".
    const int comma = FindTopLevelComma(arguments);
    *a = NextScratchText();
    *b = NextScratchText();
    if (comma < 0)
    {
        // Without a comma the first text is the whole input and nothing is written to the second.
        // Reciprocal uses this for its single argument; TakeArguments puts an empty text in place
        // of the second.
        ScratchPrintf(*a, "%s", arguments);
        return false;
    }
    // The comma itself goes to neither part. Later commas stay in the second text, which lets
    // Clamp and TakeArguments peel off one argument after another by cutting that text again.
    ScratchPrintf(*a, "%.*s", comma, arguments);
    ScratchPrintf(*b, "%s", arguments + comma + 1);
    return true;
}

char* ShapedTemporary(CShaderCompiler* c, const char* destination)
{
    // The number of selected letters decides the shape and the letters themselves do not: a
    // destination ending in .zw gets a temporary ending in .xy. Four letters, or no selection,
    // give a whole register.
    const int letters = SwizzleLetters(destination);
    // More than four letters cannot be matched by a mask, so the destination's own text is
    // returned and no temporary is taken.
    if (letters > 4)
        return Copy(destination);
    return c->FreshTemporary(letters >= 1 && letters <= 3 ? MaskOfCount(letters) : "");
}

// The one-argument pattern: a temporary shaped by D taken first, the argument resolved or compiled
// into it, and the width check.
const char* OneArgument(CShaderCompiler* c, const char* argument, const char* destination, ShaderLineList* list)
{
    char* temporary = ShapedTemporary(c, destination);
    const char* a = c->OperandOrCompiledInto(argument, temporary, list);
    // A value wider than its destination is an error, such as three components into r0.x, while a
    // narrower one passes. The operand is returned in either case and the caller goes on emitting,
    // so the recorded error is what marks the failure.
    if (c->ComponentCountOf(destination) < c->ComponentCountOf(a))
        c->hasModifierError = 1;
    return a;
}

// Two arguments; when the first is plain the second is handled first. Nested arguments go into
// fresh temporaries with D's mask (widened) or without one.
static void TwoArguments(CShaderCompiler* c, const char* arguments, const char* destination, ShaderLineList* list,
                         bool widen, const char** a, const char** b)
{
    char* first;
    char* second;
    // A missing comma records the error but does not stop the function, so both output operands
    // are still assigned for the line the caller prints.
    if (!SplitTwoArguments(arguments, &first, &second))
        c->hasSyntaxError = 1;
    const char* mask = widen ? c->DestinationMask(destination) : "";
    // A plain first argument is looked up after the second has been compiled, since it adds no
    // lines. A nested one is compiled first into a temporary of its own, which the second
    // argument's code does not share.
    if (IsSimpleOperand(first))
    {
        *b = c->OperandOrCompiled(second, mask, list);
        *a = c->GetOperand(first);
        return;
    }
    *a = c->CompileExpression(first, c->FreshTemporary(mask), list);
    *b = c->OperandOrCompiled(second, mask, list);
}

static char* Iter(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    int n = -1;
    // The chain goes on when the form has no such statement or the argument does not start with a
    // number from 0 upwards. This is decided before anything is emitted, as it must be for a call
    // that is declined.
    if (!HighLevel(c) || sscanf(arguments, "%d", &n) != 1 || n < 0)
        return nullptr;
    // A number above 3 is an error and not a declined call: the letters run from a to d, and a
    // larger index would read past them.
    if (n > 3)
    {
        c->hasSyntaxError = 1;
        return Copy(destination);
    }
    // The value is a scalar, so a destination without a selection is narrowed to .x, and the
    // narrowed text is returned. iter(2) into r0 prints "r0.x = (float) c2" and hands back r0.x.
    char* d = Copy(destination);
    if (strchr(destination, '.') == nullptr)
        ScratchPrintf(d, "%s.x", destination);
    c->Emit(list, "%s = (float) %c%d", d, "abcd"[n], n);
    return d;
}

static char* Floor(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    const char* a = OneArgument(c, arguments, destination, list);
    if (c->Form() == FORM_CPU)
    {
        c->EmitCpuInstruction(CPU_FLOOR, destination, a, nullptr);
        return Copy(destination);
    }
    if (HighLevel(c))
    {
        char* w = NextScratchText();
        MaskLikeOperand(w, destination, a);
        c->Emit(list, "%s = floor( %s )", w, a);
        return w;
    }
    // The assembly forms have no floor, so it is built as the value less its fraction, which the
    // partial exponent instruction leaves in .y of the temporary. 2.75 gives 2.75 - 0.75 = 2, and
    // -1.25 has the fraction 0.75 and gives -2.
    const char* t = c->FreshTemporary("");
    const char* expp = c->Mnemonic(OP_EXPP);
    const char* add = c->Mnemonic(OP_ADD);
    const bool argumentDotted = strchr(a, '.') != nullptr;
    const bool destinationDotted = strchr(destination, '.') != nullptr;
    // The exponent instruction reads one scalar, so a whole vector takes four pairs of lines. Each
    // pair reads and writes the same single component, which lets the destination be the argument
    // itself: the components still to come are untouched.
    if (!argumentDotted && !destinationDotted)
    {
        static const char* const components[4] = {"x", "y", "z", "w"};
        for (const char* k : components)
        {
            c->Emit(list, "%s %s.y,%s.%s", expp, t, a, k);
            c->Emit(list, "%s %s.%s,-%s.y,%s.%s", add, destination, k, t, a, k);
        }
    }
    else if (argumentDotted && destinationDotted)
    {
        c->Emit(list, "%s %s.y,%s", expp, t, a);
        c->Emit(list, "%s %s,-%s.y,%s", add, destination, t, a);
    }
    else if (argumentDotted)
    {
        // One selected value into a whole destination: the floor is computed in .x and then copied
        // to the other three components, so the move has to come last.
        c->Emit(list, "%s %s.y,%s", expp, t, a);
        c->Emit(list, "%s %s.x,-%s.y,%s", add, destination, t, a);
        c->Emit(list, "%s %s.yzw,%s.x", c->Mnemonic(OP_MOV), destination, destination);
    }
    else
    {
        // A whole argument into a selected destination: the fraction of each selected component.
        const int dot = FindSwizzleDot(destination);
        char base[SCRATCH_TEXT_SIZE];
        snprintf(base, sizeof(base), "%.*s", dot < 0 ? (int)strlen(destination) : dot, destination);
        for (const char* k = destination + dot + 1; dot >= 0 && *k != 0; k++)
        {
            c->Emit(list, "%s %s.y,%s.%c", expp, t, a, *k);
            c->Emit(list, "%s %s.%c,-%s.y,%s.%c", add, base, *k, t, a, *k);
        }
    }
    return Copy(destination);
}

// trunc, round, degrees, radians, sqrt: a high-level statement only.
static char* HighLevelOnly(CShaderCompiler* c, const char* arguments, const char* destination, ShaderLineList* list,
                           const char* function)
{
    // The argument is compiled before the form is checked, so errors inside it are recorded in the
    // assembly and CPU forms as well.
    const char* a = OneArgument(c, arguments, destination, list);
    RefuseOutsideHighLevelForms(c);
    if (!HighLevel(c))
        return Copy(destination);
    // The target takes the shape of the operand, and that text is returned in place of the
    // destination, so the caller reads the components the statement wrote.
    char* w = NextScratchText();
    MaskLikeOperand(w, destination, a);
    c->Emit(list, "%s = %s( %s )", w, function, a);
    return w;
}

static char* Rsq(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    // The destination only shapes the argument's temporary and is checked for width; it is not
    // written here. The value is left in a second temporary, so a caller must go on with the
    // returned operand.
    const char* a = OneArgument(c, arguments, destination, list);
    const char* t2 = c->FreshTemporary("");
    if (HighLevel(c))
    {
        char* w = NextScratchText();
        MaskLikeOperand(w, t2, a);
        c->Emit(list, "%s = 1.0 / sqrt( %s )", w, a);
        return w;
    }
    // A swizzled operand takes its own components: ".w" after a swizzle gives a line the
    // assembler refuses.
    c->EmitScalarOfOperand(OP_RSQ, CPU_RSQ, t2, a, list);
    return Copy(t2);
}

// GLSL spells the two-argument arctangent atan and HLSL atan2, both with the ordinate first. Its
// table is walked before the trigonometric one, so the name is recognised ahead of any shorter one
// there with the same start.
static char* Atan2(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    const char* a;
    const char* b;
    TwoArguments(c, arguments, destination, list, true, &a, &b);
    RefuseOutsideHighLevelForms(c);
    if (c->Form() == FORM_GLSL)
        c->Emit(list, "%s = atan( %s , %s )", destination, a, b);
    else if (c->Form() == FORM_HLSL)
        c->Emit(list, "%s = atan2( %s, %s )", destination, a, b);
    return Copy(destination);
}

// clamp(value, low, high): a high-level statement, which only the high-level forms can run.
static char* Clamp(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    char* first;
    char* rest;
    char* second;
    char* third;
    bool complete = SplitTwoArguments(arguments, &first, &rest);
    // The call stands to the left of the && so that it runs even when the first cut failed; the
    // other way round second and third would be left without a value and then be read below.
    complete = SplitTwoArguments(rest, &second, &third) && complete;
    if (!complete)
        c->hasSyntaxError = 1;
    const char* mask = c->DestinationMask(destination);
    const char* a = c->OperandOrCompiled(first, mask, list);
    const char* b = c->OperandOrCompiled(second, mask, list);
    const char* cc = c->OperandOrCompiled(third, mask, list);
    char* w = NextScratchText();
    MaskLikeOperand(w, destination, a);
    if (HighLevel(c))
    {
        c->Emit(list, "%s = clamp( %s , %s , %s )", w, a, b, cc);
    }
    // The assembly and CPU programs get a maximum then a minimum: the high-level clamp statement
    // would stand in them as text their assembler refuses, after a compile that said it succeeded.
    else if (c->Form() == FORM_CPU)
    {
        // The maximum applies the lower bound and the minimum then the upper one: 5 within 0 and 1
        // stays 5 after the first step and becomes 1 after the second. Should the low bound exceed
        // the high one, the high one wins because it is applied last.
        c->EmitCpuInstruction(CPU_MAX, w, a, b);
        c->EmitCpuInstruction(CPU_MIN, w, w, cc);
    }
    else
    {
        c->Emit(list, "%s %s,%s,%s", c->Mnemonic(OP_MAX), w, a, b);
        c->Emit(list, "%s %s,%s,%s", c->Mnemonic(OP_MIN), w, w, cc);
    }
    return w;
}

static char* Saturate(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    const char* a = c->OperandOrCompiled(arguments, c->DestinationMask(destination), list);
    RefuseOutsideHighLevelForms(c);
    char* w = NextScratchText();
    MaskLikeOperand(w, destination, a);
    if (c->Form() == FORM_HLSL)
        c->Emit(list, "%s = saturate( %s )", w, a);
    else if (c->Form() == FORM_GLSL)
        c->Emit(list, "%s = clamp( %s, 0.0, 1.0 )", w, a);
    return w;
}

static char* ValueToRgb(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    const char* a = c->OperandOrCompiled(arguments, c->DestinationMask(destination), list);
    RefuseOutsideHighLevelForms(c);
    if (c->Form() == FORM_GLSL)
    {
        // Splits a value into a fine part in .x and a coarse part in .y, in steps of 1/256. For
        // 128.5 / 256 the product is 128.5, so .x gets 0.5 and .y gets 128 / 256 = 0.5. RgbToValue
        // puts the two together again, so the factor has to stay the same in both.
        c->Emit(list, "%s.x = fract( 256.0 * %s.x )", destination, a);
        c->Emit(list, "%s.y = trunc( 256.0 * %s.x) / 256.0", destination, a);
        c->Emit(list, "%s.zw = vec2(0.0,0.0)", destination);
    }
    else if (c->Form() == FORM_HLSL)
    {
        c->Emit(list, "%s.x = frac( 256.0f * %s.x )", destination, a);
        c->Emit(list, "%s.y = trunc( 256.0f * %s.x) / 256.0f", destination, a);
        c->Emit(list, "%s.zw = float2(0.0f,0.0f)", destination);
    }
    return Copy(destination);
}

static char* RgbToValue(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    const char* a = c->OperandOrCompiled(arguments, c->DestinationMask(destination), list);
    RefuseOutsideHighLevelForms(c);
    // The inverse of ValueToRgb: .g holds the coarse part and .r the fine one. With both at 0.5
    // the result is (256 * 0.5 + 0.5) / 256 = 128.5 / 256, the value that was split.
    if (c->Form() == FORM_GLSL)
        c->Emit(list, "%s.x = (256.0 * %s.g + %s.r)/256.0", destination, a, a);
    else if (c->Form() == FORM_HLSL)
        c->Emit(list, "%s.x = (256.0f * %s.g + %s.r)/256.0f", destination, a, a);
    // The sum is computed in .x alone and then spread, so a later statement finds the value in
    // whichever component it reads.
    if (HighLevel(c))
        c->Emit(list, "%s = %s.xxxx", destination, destination);
    return Copy(destination);
}

static char* MaxMin(CShaderCompiler* c, const char* arguments, const char* destination, ShaderLineList* list, bool max)
{
    const char* a;
    const char* b;
    TwoArguments(c, arguments, destination, list, true, &a, &b);
    if (c->Form() == FORM_CPU)
    {
        c->EmitCpuInstruction(max ? CPU_MAX : CPU_MIN, destination, a, b);
        return Copy(destination);
    }
    if (HighLevel(c))
    {
        // The target's shape is derived from the destination and both operands, and the shaped
        // text is returned. The CPU and assembly branches write the destination exactly as it was
        // given and return that.
        char* w = NextScratchText();
        MaskLikeOperands2(w, destination, a, b);
        c->Emit(list, max ? "%s = max( %s , %s )" : "%s = min( %s , %s )", w, a, b);
        return w;
    }
    c->Emit(list, "%s %s,%s,%s", c->Mnemonic(max ? OP_MAX : OP_MIN), destination, a, b);
    return Copy(destination);
}

static char* Max(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    return MaxMin(c, arguments, destination, list, true);
}

static char* Min(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    return MaxMin(c, arguments, destination, list, false);
}

static char* Pow(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    const char* a;
    const char* b;
    TwoArguments(c, arguments, destination, list, true, &a, &b);
    // Both arguments are already compiled at this point, so a refused form has recorded their
    // errors too; it returns the destination without a statement.
    RefuseOutsideHighLevelForms(c);
    if (!HighLevel(c))
        return Copy(destination);
    char* w = NextScratchText();
    MaskLikeOperands2(w, destination, a, b);
    c->Emit(list, "%s = pow( %s , %s )", w, a, b);
    return w;
}

// equation and plane: a nested argument is compiled into a fresh temporary, which becomes the
// result; when both are nested the second takes a temporary of its own, so that the first value
// survives until the line reads it.
static char* PlaneResult(CShaderCompiler* c, const char* arguments, const char* destination, ShaderLineList* list,
                         const char** a, const char** b)
{
    char* first;
    char* second;
    if (!SplitTwoArguments(arguments, &first, &second))
        c->hasSyntaxError = 1;
    // With two plain arguments the result is the destination. As soon as one is nested it is a
    // fresh temporary instead and the destination is not written, so Equation and Plane must both
    // write to and return the text they get from here.
    char* result = Copy(destination);
    if (!IsSimpleOperand(first) || !IsSimpleOperand(second))
        ScratchPrintf(result, "%s", c->FreshTemporary(""));
    if (IsSimpleOperand(first))
    {
        *b = c->OperandOrCompiledInto(second, result, list);
        *a = c->GetOperand(first);
    }
    else
    {
        *a = c->CompileExpression(first, result, list);
        *b = c->OperandOrCompiled(second, "", list);
    }
    return result;
}

static char* Equation(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    const char* a;
    const char* b;
    char* r = PlaneResult(c, arguments, destination, list, &a, &b);
    // The result is the negated dot product, the distance term of the plane with normal a through
    // point b. For the normal (0, 1, 0) and the point (0, 3, 0) it is -3. The assembly line
    // negates its second source to the same effect.
    if (c->Form() == FORM_CPU)
        c->EmitCpuInstruction(CPU_PLANE, r, a, b);
    else if (HighLevel(c))
        c->Emit(list, "%s = -dot( %s , %s )", r, a, b);
    else
        c->Emit(list, "%s %s,%s,-%s", c->Mnemonic(OP_DP3), r, a, b);
    return r;
}

static char* Plane(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    const char* a;
    const char* b;
    char* r = PlaneResult(c, arguments, destination, list, &a, &b);
    // Taken in each form although only the assembly branch writes to it, so the numbering of later
    // temporaries does not depend on the form.
    const char* t2 = c->FreshTemporary("");
    if (c->Form() == FORM_CPU)
    {
        c->EmitCpuInstruction(CPU_DPH, r, a, b);
    }
    else if (HighLevel(c))
    {
        c->Emit(list, "%s = dot( %s , %s )", r, a, b);
    }
    else
    {
        // The argument is copied so that its own fourth component is not changed. The second move
        // must follow the full copy, which would overwrite .w otherwise; the four-component
        // product then adds the plane's .w scaled by the constant that was put there.
        c->Emit(list, "%s %s,%s", c->Mnemonic(OP_MOV), t2, a);
        c->Emit(list, "%s %s.w,%s.z", c->Mnemonic(OP_MOV), t2, c->GetOperand("trigo_cst"));
        c->Emit(list, "%s %s,%s,%s", c->Mnemonic(OP_DP4), r, t2, b);
    }
    return r;
}

// sge and slt: both arguments, left to right, nested ones into temporaries of their own.
static char* Compare(CShaderCompiler* c, const char* arguments, const char* destination, ShaderLineList* list, bool ge)
{
    char* first;
    char* second;
    if (!SplitTwoArguments(arguments, &first, &second))
        c->hasSyntaxError = 1;
    // A nested first argument compiles straight into D; a nested second one into a temporary of
    // its own: compiled into D it would overwrite the first value (D itself in t=sge(t,(t+n)))
    // before the comparison reads it.
    const char* a = c->OperandOrCompiledInto(first, destination, list);
    // The comparison yields 1 or 0 and differs only for equal values: sge(0.5, 0.5) is 1 and
    // slt(0.5, 0.5) is 0.
    const char* b = c->OperandOrCompiled(second, c->DestinationMask(destination), list);
    switch (c->Form())
    {
    case FORM_CPU:
        c->EmitCpuInstruction(ge ? CPU_SGE : CPU_SLT, destination, a, b);
        break;
    case FORM_GLSL:
        // GLSL has no >= or < for vectors and wants a single bool before the question mark, so two
        // whole operands are compared component by component. Each line reads and writes one
        // component, so a destination that is also an operand keeps the ones still needed.
        if (SwizzleLetters(a) < 0 && SwizzleLetters(b) < 0)
        {
            static const char* const components[4] = {"x", "y", "z", "w"};
            for (const char* k : components)
                c->Emit(list, ge ? "%s.%s = ( %s.%s >= %s.%s ) ? 1.0 : 0.0" : "%s.%s = ( %s.%s < %s.%s ) ? 1.0 : 0.0",
                        destination, k, a, k, b, k);
        }
        else
        {
            c->Emit(list, ge ? "%s = ( %s >= %s ) ? 1.0 : 0.0" : "%s = ( %s < %s ) ? 1.0 : 0.0", destination, a, b);
        }
        break;
    case FORM_HLSL:
        // In HLSL the comparison and the choice work on all components at once, so one statement
        // is enough.
        c->Emit(list, ge ? "%s = ( %s >= %s ) ? 1.0f : 0.0f" : "%s = ( %s < %s ) ? 1.0f : 0.0f", destination, a, b);
        break;
    default:
        c->Emit(list, "%s %s,%s,%s", c->Mnemonic(ge ? OP_SGE : OP_SLT), destination, a, b);
        break;
    }
    return Copy(destination);
}

static char* Sge(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    return Compare(c, arguments, destination, list, true);
}

static char* Slt(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    return Compare(c, arguments, destination, list, false);
}

// The interpolation family: every item a plain operand, the value transformed by the matrix M.
static char* Interpolation(CShaderCompiler* c, const char* arguments, const char* destination, ShaderLineList* list,
                           bool normal, bool twoPairs)
{
    // With two pairs the items are two values, their two weights and the matrix; otherwise they
    // are a start, an end, a factor and the matrix.
    const int count = twoPairs ? 5 : 4;
    // One slot more than the longest valid list, so that a surplus item shows up as a wrong count
    // and is not cut off unnoticed.
    char* items[6];
    const char* t = c->FreshTemporary("");
    if (SplitArgumentList(arguments, items, 6) != count)
    {
        c->hasSyntaxError = 1;
        return Copy(destination);
    }
    const char* v[5];
    // The items are only looked up as operands, not compiled, so a nested expression has to be put
    // into a variable before the call.
    for (int i = 0; i < count; i++)
        v[i] = c->GetOperand(items[i]);
    const char* m = v[count - 1];
    const char* d = destination;
    const ShaderForm form = c->Form();
    const char* zero = nullptr;
    if (normal && (form == FORM_D3D || form == FORM_ARB))
        zero = c->GetOperand("trigo_cst");

    if (form == FORM_CPU)
    {
        // Two pairs give v0 * v2 + v1 * v3, otherwise the result is v0 + (v1 - v0) * v2. Both
        // agree when the weights add up to 1: 2 and 6 with the weights 0.75 and 0.25 give 1.5 +
        // 1.5 = 3, and with the factor 0.25 they give 2 + 4 * 0.25 = 3.
        if (twoPairs)
        {
            c->EmitCpuInstruction(CPU_MUL, t, v[0], v[2]);
            // The destination doubles as a second scratch register. The sum has to end in the
            // temporary, because the matrix instruction below reads it from there and writes the
            // destination.
            c->EmitCpuInstruction(CPU_MUL, d, v[1], v[3]);
            c->EmitCpuInstruction(CPU_ADD, t, t, d);
        }
        else
        {
            c->EmitCpuInstruction(CPU_SUB, t, v[1], v[0]);
            c->EmitCpuInstruction(CPU_MUL, d, t, v[2]);
            c->EmitCpuInstruction(CPU_ADD, t, v[0], d);
        }
        // A normal is a direction, so it uses the 3x3 part of the matrix and takes no translation.
        c->EmitCpuInstruction(normal ? CPU_M3X3 : CPU_M4X4, d, t, m);
        return Copy(destination);
    }
    if (form == FORM_GLSL || form == FORM_HLSL)
    {
        const bool glsl = form == FORM_GLSL;
        if (twoPairs)
        {
            c->Emit(list, "%s.xyz = %s.xyz * %s.xyz", t, v[0], v[2]);
            c->Emit(list, "%s.xyz = %s.xyz * %s.xyz + %s.xyz", t, v[1], v[3], t);
        }
        else
        {
            c->Emit(list, "%s.xyz = %s.xyz - %s.xyz", t, v[1], v[0]);
            if (normal)
                c->Emit(list, "%s.xyz = %s.xyz * %s.xyz + %s.xyz", t, t, v[2], v[0]);
            else
                c->Emit(list, "%s.xyz = %s.xyz * %s.xyz + %s.xyz", t, v[2], t, v[0]);
        }
        if (normal && twoPairs && glsl)
        {
            c->Emit(list, "%s.x = dot( %s[0].xyz , %s.xyz )", d, m, t);
            c->Emit(list, "%s.y = dot( %s[1].xyz , %s.xyz )", d, m, t);
            c->Emit(list, "%s.z = dot( %s[2].xyz , %s.xyz )", d, m, t);
            c->Emit(list, "%s.w = 0.0", d);
            return Copy(destination);
        }
        if (glsl)
        {
            // The fourth component decides whether the translation part of the matrix takes
            // effect: 0 leaves it out for a normal, 1 applies it to a position. It must be set
            // before the product reads the whole vector.
            c->Emit(list, normal ? "%s.w = 0.0" : "%s.w = 1.0", t);
            c->Emit(list, "%s = %s * %s", d, m, t);
            return Copy(destination);
        }
        // The statements in the branches below are the same product of vector and matrix and
        // differ only in their spaces.
        c->Emit(list, normal ? "%s.w = 0.0f" : "%s.w = 1.0f", t);
        if (normal && twoPairs)
            c->Emit(list, "%s = mul( %s , %s )", d, t, m);
        else if (normal)
            c->Emit(list, "%s = mul( %s , %s)", d, t, m);
        else if (twoPairs)
            c->Emit(list, "%s = mul( %s ,  %s )", d, t, m);
        else
            c->Emit(list, "%s = mul( %s , %s )", d, t, m);
        return Copy(destination);
    }

    const char* mask = normal ? ".xyz" : "";
    if (twoPairs)
    {
        c->Emit(list, "%s %s%s,%s,%s", form == FORM_D3D ? "mul" : "MUL", t, mask, v[0], v[2]);
        c->Emit(list, "%s %s%s,%s,%s,%s", c->Mnemonic(OP_MAD), t, mask, v[1], v[3], t);
    }
    else if (form == FORM_D3D)
    {
        // The end value is moved first, so that the subtraction reads the temporary and the start
        // value and not both ends in one instruction.
        c->Emit(list, "%s %s.xyz,%s", "mov", t, v[1]);
        c->Emit(list, "%s %s.xyz,%s,%s", c->Mnemonic(OP_SUB), t, t, v[0]);
        c->Emit(list, "%s %s%s,%s,%s,%s", c->Mnemonic(OP_MAD), t, mask, t, v[2], v[0]);
    }
    else
    {
        c->Emit(list, "%s %s%s,%s,%s", c->Mnemonic(OP_SUB), t, mask, v[1], v[0]);
        c->Emit(list, "%s %s%s,%s,%s,%s", c->Mnemonic(OP_MAD), t, mask, t, v[2], v[0]);
    }
    if (form == FORM_D3D)
    {
        if (normal)
        {
            // The 3x3 instruction covers only x, y and z, so the fourth component is filled by a
            // line of its own.
            c->Emit(list, "m3x3 %s.xyz,%s,%s", d, t, m);
            c->Emit(list, "mov %s.w,%s.x", d, zero);
        }
        else
        {
            c->Emit(list, "m4x4 %s,%s,%s", d, t, m);
        }
        return Copy(destination);
    }
    char prefix[SCRATCH_TEXT_SIZE];
    int first = 0;
    // ARB has no matrix instruction, so each result component is a dot product with one row, and
    // the rows lie at consecutive indices. The prefix keeps the opening bracket: a matrix at c[4]
    // splits into "c[" and 4, and the loop prints c[4], c[5], c[6] and, for a position, c[7].
    SplitIndexedName(m, prefix, sizeof(prefix), &first);
    static const char* const components[4] = {"x", "y", "z", "w"};
    for (int k = 0; k < (normal ? 3 : 4); k++)
        c->Emit(list, normal ? "DP3 %s.%s,%s,%s%d]" : "DP4 %s.%s,%s,%s%d]", d, components[k], t, prefix, first + k);
    if (normal)
        c->Emit(list, "MOV %s.w,%s.x", d, zero);
    return Copy(destination);
}

static char* NormalInterpolation(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    return Interpolation(c, arguments, destination, list, true, true);
}

static char* PlainInterpolation(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    return Interpolation(c, arguments, destination, list, false, true);
}

static char* NormalInterpolate(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    return Interpolation(c, arguments, destination, list, true, false);
}

static char* PlainInterpolate(CShaderCompiler* c, const char*, const char* arguments, const char* destination, ShaderLineList* list)
{
    return Interpolation(c, arguments, destination, list, false, false);
}

// Defines the table function for a name that has no assembly or CPU counterpart. The text must be
// a function that GLSL and HLSL both spell the same way, because HighLevelOnly prints it unchanged
// in either form.
#define HIGH_LEVEL_ONLY(Name, function)                                                                                \
    static char* Name(CShaderCompiler* c, const char*, const char* arguments, const char* destination,                \
                      ShaderLineList* list)                                                                            \
    {                                                                                                                  \
        return HighLevelOnly(c, arguments, destination, list, function);                                              \
    }
HIGH_LEVEL_ONLY(Trunc, "trunc")
HIGH_LEVEL_ONLY(Round, "round")
HIGH_LEVEL_ONLY(Degrees, "degrees")
HIGH_LEVEL_ONLY(Radians, "radians")
HIGH_LEVEL_ONLY(Sqrt, "sqrt")

// The rounding and interpolation names of the chain, in recognition order, before and after the
// trigonometric ones.
const IntrinsicEntry g_RoundingHeadIntrinsics[] = {
    {"iter", Iter},       {"floor", Floor}, {"trunc", Trunc}, {"round", Round}, {"degrees", Degrees},
    {"radians", Radians}, {"rsq", Rsq},     {"sqrt", Sqrt},   {"atan2", Atan2}, {nullptr, nullptr},
};

// The normal_ names are reached only because Norm declines calls that start with "normal". sat
// also matches a call to saturate, which makes no difference as both names lead to the same
// function. The null name ends the table.
const IntrinsicEntry g_RoundingTailIntrinsics[] = {
    {"normal_interpolation", NormalInterpolation},
    {"interpolation", PlainInterpolation},
    {"normal_interpolate", NormalInterpolate},
    {"interpolate", PlainInterpolate},
    {"clamp", Clamp},
    {"sat", Saturate},
    {"saturate", Saturate},
    {"ValueToRGB", ValueToRgb},
    {"RGBToValue", RgbToValue},
    {"max", Max},
    {"equation", Equation},
    {"plane", Plane},
    {"min", Min},
    {"pow", Pow},
    {"sge", Sge},
    {"slt", Slt},
    {nullptr, nullptr},
};

bool CShaderCompiler::CompileIntrinsic(const char* expression, const char* destination, ShaderLineList* list,
                                       char** result)
{
    // Without a parenthesised part the text is no call, and the function reports false with the
    // result left unassigned.
    const char* inside = ExtractParenthesised(expression);
    if (inside == nullptr)
        return false;
    char* arguments = NextScratchText();
    ScratchPrintf(arguments, "%s", inside);
    // The sequence counts as much as the order inside each table, since the first entry that
    // matches and accepts takes the call. A new name that begins like an existing one has to come
    // before it.
    static const IntrinsicEntry* const parts[] = {g_SamplingHeadIntrinsics,  g_ArithmeticHeadIntrinsics,
                                                  g_CoordIntrinsics,         g_ArithmeticTailIntrinsics,
                                                  g_RoundingHeadIntrinsics,  g_TrigonometricIntrinsics,
                                                  g_RoundingTailIntrinsics};
    for (const IntrinsicEntry* part : parts)
    {
        for (const IntrinsicEntry* entry = part; entry->name != nullptr; entry++)
        {
            if (!HasPrefix(expression, entry->name))
                continue;
            // An entry that declines must do so before it emits a line or takes a temporary, as
            // Norm and Iter do, because nothing is undone when the walk goes on.
            char* compiled = entry->compile(this, expression, arguments, destination, list);
            // The walk resumes with the next entry and runs on into the later tables. An error is
            // not reported this way: entries record it in the compiler's flags and return an
            // operand, so a result of true does not mean that the call compiled without error.
            if (compiled == nullptr)
                continue;
            *result = compiled;
            return true;
        }
    }
    return false;
}
