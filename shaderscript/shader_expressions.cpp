// The expression compiler: the right-hand side of a statement becomes the instruction lines of the
// current output form. Sums and differences split first (left to right), then the products,
// quotients, dot and cross products and matrix products (grouped to the right), then calls,
// constructors and operands. Sub-expressions compile into fresh temporaries.
#include "shaderscript/shader_compiler.h"
#include "shaderscript/shader_scratch.h"
#include "shaderscript/shader_shapes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

// Nesting deeper than this is refused as a syntax error. A macro that calls itself, directly or
// through another, expands without end and would overflow the stack; an expression that compiles
// otherwise nests at most about 32 deep (the temporaries run out first), so nothing else meets it.
constexpr int MAX_EXPRESSION_DEPTH = 128;
// Counts the CompileExpression calls now in progress. It is static, so all compilers share it. It
// goes up only after that method's early returns and comes down just before its last one, which
// keeps the two balanced.
static int s_ExpressionDepth = 0;

// The target decides first. The CPU target ignores both model flags, OpenGL looks only at
// isModel2x, and anything else looks only at isModel3.
ShaderForm CShaderCompiler::Form() const
{
    if (target == TARGET_CPU)
        return FORM_CPU;
    if (target == TARGET_OPENGL)
        return isModel2x ? FORM_GLSL : FORM_ARB;
    return isModel3 ? FORM_HLSL : FORM_D3D;
}

// The operation indexes g_MnemonicPairs without a range check, so it has to be one of the table's
// OP_ values. Every target but OpenGL, the CPU one included, gets the direct3D column.
const char* CShaderCompiler::Mnemonic(int operation) const
{
    return target == TARGET_OPENGL ? g_MnemonicPairs[operation].arb : g_MnemonicPairs[operation].direct3D;
}

void CShaderCompiler::Emit(ShaderLineList* list, const char* format, ...)
{
    // Room for more than a line holds: a longer line reaches AppendLine past its limit, whole or
    // cut here, and is refused there.
    char text[2 * sizeof(ShaderLine::text)];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    AppendLine(list, text);
    // The CPU program runs its instructions, never these lines: an operation that has only a line
    // for it ("mul", "dot", "frac" ...) would leave its destination unset there after a compile
    // that said it succeeded, so the statement fails instead.
    if (Form() == FORM_CPU)
        hasSyntaxError = 1;
}

// Names a newly allocated register, with the mask appended as it stands. The mask therefore brings
// its own dot: register 3 with ".xy" gives "r3.xy". When AllocTemporary returns a negative number
// the statement is marked as failed, and r0 stands in so that callers still have a well-formed
// name to build lines from.
char* CShaderCompiler::FreshTemporary(const char* mask)
{
    char* text = NextScratchText();
    int r = AllocTemporary();
    if (r < 0)
    {
        hasSyntaxError = 1;
        r = 0;
    }
    ScratchPrintf(text, "r%d%s", r, mask);
    return text;
}

// The mask follows from how many letters the destination has, not from which ones, so "r1.zw" and
// "r1.xy" give the same mask. No swizzle, or four letters, gives an empty mask.
const char* CShaderCompiler::DestinationMask(const char* destination) const
{
    const int letters = SwizzleLetters(destination);
    return letters >= 1 && letters <= 3 ? MaskOfCount(letters) : "";
}

// The destination is only an offer: a simple operand comes back under its own name and a compiled
// one may land elsewhere. Callers must read from the returned text.
char* CShaderCompiler::OperandOrCompiledInto(const char* text, const char* destination, ShaderLineList* list)
{
    if (IsSimpleOperand(text))
        return GetOperand(text);
    return CompileExpression(text, destination, list);
}

// As OperandOrCompiledInto, but a temporary is taken only when the text really has to be compiled,
// so simple operands cost no register here.
char* CShaderCompiler::OperandOrCompiled(const char* text, const char* mask, ShaderLineList* list)
{
    if (IsSimpleOperand(text))
        return GetOperand(text);
    return CompileExpression(text, FreshTemporary(mask), list);
}

// True when the operand has no swizzle or is a number literal.
static bool IsWhole(const char* operand)
{
    return IsNumberLiteral(operand) || SwizzleLetters(operand) < 0;
}

// The operand's swizzle with its dot, or "".
static const char* SwizzleOf(const char* operand)
{
    // The result points into the operand's own text, so it lasts only as long as that text does.
    const int dot = FindSwizzleDot(operand);
    return dot < 0 ? "" : operand + dot;
}

// Appends to w the mask of an operand's swizzle length (nothing for four letters).
static void AddMaskOf(char* w, const char* operand)
{
    const int letters = SwizzleLetters(operand);
    if (letters >= 1 && letters <= 3)
        ScratchPrintf(w, "%s%s", w, MaskOfCount(letters));
}

// Sums and differences whose right side is one plain operand.
static char* CompileSimpleSum(CShaderCompiler* c, int op, const char* leftText, const char* rightText,
                              const char* destination, ShaderLineList* list)
{
    // FindSumSplit cuts at the leftmost sign, so the left text holds no further sum outside
    // brackets. It is a product, a call, an operand or something bracketed, and gets a temporary
    // as wide as the destination when it must be compiled.
    const char* left = IsSimpleOperand(leftText)
                           ? c->GetOperand(leftText)
                           : c->CompileExpression(leftText, c->FreshTemporary(c->DestinationMask(destination)), list);
    const char* right = c->GetOperand(rightText);
    // A width mismatch only raises the flag. The line is still emitted and the caller still gets a
    // usable name.
    if (c->ComponentCountOf(right) != c->ComponentCountOf(left))
        c->hasModifierError = 1;
    char* w = NextScratchText();
    // A destination without a swizzle is narrowed to the width of the operands: the left one is
    // tried first, and the right one only if the left added nothing. With destination r0 and left
    // r1.xyz, W becomes r0 with the three-component mask. W is returned, so the caller sees the
    // narrowed name.
    ScratchPrintf(w, "%s", destination);
    if (SwizzleLetters(w) < 0 && !IsNumberLiteral(left) && SwizzleLetters(left) >= 0)
        AddMaskOf(w, left);
    if (SwizzleLetters(w) < 0 && !IsNumberLiteral(right) && SwizzleLetters(right) >= 0)
        AddMaskOf(w, right);
    // The two numberings are crossed: FindSumSplit reports 1 for '-' and 2 for '+', while the CPU
    // program uses opcode 1 to add and 2 to subtract.
    const bool subtract = op == 1;
    switch (c->Form())
    {
    case FORM_CPU:
        c->EmitCpuInstruction(subtract ? 2 : 1, w, left, right);
        break;
    case FORM_GLSL:
    case FORM_HLSL:
        c->Emit(list, subtract ? "%s = %s - %s" : "%s = %s + %s", w, left, right);
        break;
    default:
        // In an ARB pixel program a simple addition is clamped to 0..1 by the _SAT suffix, while a
        // simple subtraction keeps the plain mnemonic.
        if (!subtract && c->Form() == FORM_ARB && c->inPixelProgram)
            c->Emit(list, "ADD_SAT %s,%s,%s", w, left, right);
        else
            c->Emit(list, "%s %s,%s,%s", c->Mnemonic(subtract ? OP_SUB : OP_ADD), w, left, right);
        break;
    }
    return w;
}

// Writes accumulator := accumulator op term in the current form.
static void EmitAccumulate(CShaderCompiler* c, int op, const char* target, const char* accumulator, const char* term,
                           ShaderLineList* list, bool saturateInArbPixel)
{
    // The operator codes are those of FindSumSplit, with 1 for '-', and are swapped for the CPU
    // opcodes just as in CompileSimpleSum. Unlike there, the saturate flag clamps subtractions as
    // well as additions.
    const bool subtract = op == 1;
    switch (c->Form())
    {
    case FORM_CPU:
        c->EmitCpuInstruction(subtract ? 2 : 1, target, accumulator, term);
        break;
    case FORM_GLSL:
    case FORM_HLSL:
        c->Emit(list, subtract ? "%s = %s - %s" : "%s = %s + %s", target, accumulator, term);
        break;
    default:
        if (saturateInArbPixel && c->Form() == FORM_ARB && c->inPixelProgram)
            c->Emit(list, "%s_SAT %s,%s,%s", subtract ? "SUB" : "ADD", target, accumulator, term);
        else
            c->Emit(list, "%s %s,%s,%s", c->Mnemonic(subtract ? OP_SUB : OP_ADD), target, accumulator, term);
        break;
    }
}

// Opcode 0 is the CPU move. It has one source, so the second is passed as null.
static void EmitMove(CShaderCompiler* c, const char* destination, const char* source, ShaderLineList* list)
{
    switch (c->Form())
    {
    case FORM_CPU:
        c->EmitCpuInstruction(0, destination, source, nullptr);
        break;
    case FORM_GLSL:
    case FORM_HLSL:
        c->Emit(list, "%s = %s", destination, source);
        break;
    default:
        c->Emit(list, "%s %s,%s", c->Mnemonic(OP_MOV), destination, source);
        break;
    }
}

// A chain of sums and differences, evaluated left to right through an accumulator.
static char* CompileSumChain(CShaderCompiler* c, int op, const char* leftText, const char* rightText,
                             const char* destination, ShaderLineList* list)
{
    const char* mask = c->DestinationMask(destination);
    // One register serves every compiled term of the chain. That works because each term is folded
    // into the accumulator before the next one is compiled.
    char* termRegister = c->FreshTemporary(mask);
    char* accumulator = NextScratchText();
    // When the destination is also read in the expression, as in r0 = r1 + r2 - r0, summing
    // directly into it would destroy a value that a later term needs. The running sum then lives
    // in its own temporary, and the destination is written only by the last step.
    if (c->destinationInExpression)
        ScratchPrintf(accumulator, "%s", c->FreshTemporary(mask));
    else
        ScratchPrintf(accumulator, "%s", destination);

    if (IsSimpleOperand(leftText))
    {
        const char* term = c->GetOperand(leftText);
        // GLSL does not assign a bare number to a four-component register, so an accumulator
        // without a swizzle is narrowed to its x. The narrowed name stays in use for the rest of
        // the chain, including the width checks against later terms.
        if ((c->Form() == FORM_GLSL || c->Form() == FORM_HLSL) && IsNumberLiteral(term) && SwizzleLetters(accumulator) < 0)
            ScratchPrintf(accumulator, "%s.x", accumulator);
        EmitMove(c, accumulator, term, list);
    }
    else
    {
        // The first term may come back under another name, for instance when it resolves to a
        // plain operand. The comparison is of texts, so the accumulator's own register with an
        // added mask also counts as different and is moved.
        const char* result = c->CompileExpression(leftText, accumulator, list);
        if (strcmp(result, accumulator) != 0)
            EmitMove(c, accumulator, result, list);
    }

    // Read after the term register, the accumulator and the first term have been dealt with. The
    // count is put back to this value after each later term, so a long chain does not keep adding
    // the terms' own temporaries to it.
    const int savedCount = c->statementRegisterCount;
    // The operator that applies to a term stands before it, while SplitSumOperands reports the one
    // after it, so pending lags one step behind. For a-b+c the function starts with '-' and the
    // rest "b+c". The first pass subtracts b and picks up '+', and the code after the loop adds c.
    int pending = op;
    char* rest = NextScratchText();
    ScratchPrintf(rest, "%s", rightText);
    for (;;)
    {
        char* term = nullptr;
        char* newRest = nullptr;
        const int next = SplitSumOperands(rest, &term, &newRest);
        if (next == 0)
            break;
        const char* operand = c->OperandOrCompiledInto(term, termRegister, list);
        c->statementRegisterCount = savedCount;
        if (c->ComponentCountOf(operand) != c->ComponentCountOf(accumulator))
            c->hasModifierError = 1;
        // Steps inside the loop are not clamped. With 0.8 + 0.7 - 0.9 the running sum has to reach
        // 1.5 to end at 0.6; clamping it to 1 on the way would give 0.1.
        EmitAccumulate(c, pending, accumulator, accumulator, operand, list, false);
        pending = next;
        rest = newRest;
    }
    // What is left once no further sign is found is the last term. It is handled outside the loop
    // because its result goes to the destination instead of the accumulator.
    const char* last = c->OperandOrCompiledInto(rest, termRegister, list);
    c->statementRegisterCount = savedCount;
    if (c->ComponentCountOf(last) != c->ComponentCountOf(accumulator))
        c->hasModifierError = 1;
    if (pending == 2 && (c->ComponentCountOf(accumulator) != c->ComponentCountOf(destination) ||
                         c->ComponentCountOf(last) != c->ComponentCountOf(destination)))
        c->hasModifierError = 1;
    // The only step that may saturate, and the first write to the destination when the accumulator
    // is a separate temporary.
    EmitAccumulate(c, pending, destination, accumulator, last, list, true);
    char* result = NextScratchText();
    ScratchPrintf(result, "%s", destination);
    return result;
}

// Two operands of a binary operator: when the left is simple the right is handled first.
static void BinaryOperands(CShaderCompiler* c, const char* leftText, const char* rightText, const char* mask,
                           ShaderLineList* list, const char** left, const char** right)
{
    // Each side that needs compiling asks for a temporary of its own, so the left result stays in
    // its register while the right side is worked out. The outputs may name plain operands or
    // compiled results, and callers treat both alike.
    if (IsSimpleOperand(leftText))
    {
        *right = c->OperandOrCompiled(rightText, mask, list);
        *left = c->GetOperand(leftText);
        return;
    }
    *left = c->CompileExpression(leftText, c->FreshTemporary(mask), list);
    *right = c->OperandOrCompiled(rightText, mask, list);
}

static char* CompileProduct(CShaderCompiler* c, const char* leftText, const char* rightText, const char* destination,
                            ShaderLineList* list)
{
    // The destination's exact letters are kept here, unlike the count-based mask of
    // DestinationMask. For a destination r0.zw the sub-expressions are compiled into temporaries
    // ending in .zw, so their components line up with the ones being written.
    const char* s = SwizzleOf(destination);
    const char* left;
    const char* right;
    BinaryOperands(c, leftText, rightText, s, list, &left, &right);
    // The CPU form takes the destination as given. It skips the mask selection and the width
    // checks below.
    if (c->Form() == FORM_CPU)
    {
        c->EmitCpuInstruction(3, destination, left, right);
        char* result = NextScratchText();
        ScratchPrintf(result, "%s", destination);
        return result;
    }
    const bool highLevel = c->Form() == FORM_GLSL || c->Form() == FORM_HLSL;
    char* w = NextScratchText();
    ScratchPrintf(w, "%s", destination);
    char* l = NextScratchText();
    char* r = NextScratchText();
    ScratchPrintf(l, "%s", left);
    ScratchPrintf(r, "%s", right);
    // The cases settle which components W names. Two whole operands leave it as it is. A
    // destination with its own swizzle, or an operand text without a dot, also leaves it alone,
    // but the high-level forms then fit both sources to the destination. Note that the dot is
    // looked for in the text, so a number such as 2.0 counts as having one.
    if (IsWhole(left) && IsWhole(right))
    {
    }
    else if (strchr(left, '.') == nullptr || strchr(right, '.') == nullptr || SwizzleLetters(destination) >= 0)
    {
        if (highLevel)
        {
            MatchSourceSwizzle(destination, l);
            MatchSourceSwizzle(destination, r);
        }
    }
    else if (IsNumberLiteral(left))
    {
        // A number has no width of its own, so the other operand decides: 2.0 times r1.xy into r0
        // writes two components.
        AddMaskOf(w, right);
    }
    else if (IsNumberLiteral(right))
    {
        AddMaskOf(w, left);
    }
    else
    {
        // Both operands are swizzled and the destination is not. W takes the longer of the two
        // swizzles, the right one on a tie: r1.x times r2.xyz into r0 writes r0.xyz. A left
        // swizzle of four letters leaves W whole.
        const int leftLetters = SwizzleLetters(left);
        const int rightLetters = SwizzleLetters(right);
        if (leftLetters != 4)
            ScratchPrintf(w, "%s%s", w, leftLetters > rightLetters ? SwizzleOf(left) : SwizzleOf(right));
    }
    // In an ARB pixel program the order of the factors matters: the product is clamped to 0..1
    // unless the resolved left operand begins with 'c'. Swapping the factors can therefore change
    // the result.
    if (highLevel)
        c->Emit(list, "%s = %s * %s", w, l, r);
    else if (c->Form() == FORM_ARB && c->inPixelProgram && left[0] != 'c')
        c->Emit(list, "MUL_SAT %s,%s,%s", w, l, r);
    else
        c->Emit(list, "%s %s,%s,%s", c->Mnemonic(OP_MUL), w, l, r);

    // Different widths are accepted only when one side is a single component, and the wider side
    // must then match W. Widths 1 and 3 pass with a three-component W; widths 2 and 3 do not.
    const int nl = c->ComponentCountOf(left);
    const int nr = c->ComponentCountOf(right);
    if (nl != nr)
    {
        if (nl != 1 && nr != 1)
            c->hasModifierError = 1;
        else if ((nl == 1 ? nr : nl) != c->ComponentCountOf(w))
            c->hasModifierError = 1;
    }
    return w;
}

// The base register of an operand and the letter its swizzle gives component i, as the
// assembly reads a source swizzle: a shorter one repeats its last letter.
static void SwizzleComponent(const char* operand, int i, char* base, size_t baseSize, char* letter)
{
    // The operand must have a swizzle, since both the base and the letter are found from its dot.
    // For r2.xy, component 0 gives r2 and 'x', while component 3 lies past the end and gives 'y'.
    const int dot = FindSwizzleDot(operand);
    const int letters = SwizzleLetters(operand);
    snprintf(base, baseSize, "%.*s", dot, operand);
    *letter = operand[dot + 1 + (i < letters ? i : letters - 1)];
}

// The position of a component letter (x 0 to w 3); 0 for any other character.
static int ComponentIndex(char letter)
{
    // strchr also finds the terminating zero of the string, so a zero letter is ruled out
    // separately; otherwise it would give position 4.
    const char* at = strchr("xyzw", letter);
    return at != nullptr && letter != 0 ? (int)(at - "xyzw") : 0;
}

// rcp and rsq read one component. ".w" is added only to an operand without a swizzle: after a
// swizzle ("rcp r1,r0.x.w") it gives a line the assembler refuses. One selected letter is read as
// it stands, and a longer selection gives one line per written component, reading its own letter.
void CShaderCompiler::EmitScalarOfOperand(int operation, int cpuOpcode, const char* target, const char* operand,
                                          ShaderLineList* list)
{
    const int letters = SwizzleLetters(operand);
    // The components the target writes, and its register without them.
    const int targetDot = FindSwizzleDot(target);
    // A target without a swizzle writes all four components, so the loops below then run over x,
    // y, z and w.
    const char* written = targetDot >= 0 ? target + targetDot + 1 : "xyzw";
    char targetBase[SCRATCH_TEXT_SIZE], base[SCRATCH_TEXT_SIZE], part[SCRATCH_TEXT_SIZE];
    snprintf(targetBase, sizeof(targetBase), "%.*s", targetDot >= 0 ? targetDot : (int)strlen(target), target);
    if (Form() == FORM_CPU)
    {
        // The CPU operation reads w: a selected component is moved there first.
        if (letters == 1)
        {
            // A whole target is about to be overwritten anyway, so its own w can hold the value:
            // for r3 and r1.x, r3.w takes r1.x and the operation then reads r3.w. A masked target
            // must keep its other components, so a temporary is used instead.
            snprintf(part, sizeof(part), "%s.w", targetDot >= 0 ? FreshTemporary("") : target);
            EmitCpuInstruction(0, part, operand, nullptr);
            EmitCpuInstruction(cpuOpcode, target, part, nullptr);
        }
        else if (letters >= 2)
        {
            char w[SCRATCH_TEXT_SIZE];
            snprintf(w, sizeof(w), "%s.w", FreshTemporary(""));
            // One temporary w is reused for every written component. For target r3.xy and operand
            // r1.zw it takes r1.z and yields r3.x, then takes r1.w and yields r3.y.
            for (const char* k = written; *k != 0; k++)
            {
                char letter;
                SwizzleComponent(operand, ComponentIndex(*k), base, sizeof(base), &letter);
                const std::string component = std::string(base) + '.' + letter;
                const std::string targetComponent = std::string(targetBase) + '.' + *k;
                EmitCpuInstruction(0, w, component.c_str(), nullptr);
                EmitCpuInstruction(cpuOpcode, targetComponent.c_str(), w, nullptr);
            }
        }
        else
        {
            EmitCpuInstruction(cpuOpcode, target, operand, nullptr);
        }
        return;
    }
    if (letters == 1)
    {
        Emit(list, "%s %s,%s", Mnemonic(operation), target, operand);
    }
    else if (letters >= 2)
    {
        // The source letter is chosen by which component is written, not by its turn in the loop.
        // With operand r1.xy and a whole target, x reads r1.x while y, z and w read r1.y. With
        // target r3.zw both lines read r1.y.
        for (const char* k = written; *k != 0; k++)
        {
            char letter;
            SwizzleComponent(operand, ComponentIndex(*k), base, sizeof(base), &letter);
            Emit(list, "%s %s.%c,%s.%c", Mnemonic(operation), targetBase, *k, base, letter);
        }
    }
    else
    {
        Emit(list, "%s %s,%s.w", Mnemonic(operation), target, operand);
    }
}

// Only the high-level forms have a division. The others take the reciprocal of the right side and
// multiply: 6 / 4 becomes a reciprocal of 0.25 and then 6 * 0.25 = 1.5.
static char* CompileQuotient(CShaderCompiler* c, const char* leftText, const char* rightText, const char* destination,
                             ShaderLineList* list)
{
    const char* left;
    const char* right;
    BinaryOperands(c, leftText, rightText, c->DestinationMask(destination), list, &left, &right);
    char* result = NextScratchText();
    ScratchPrintf(result, "%s", destination);
    switch (c->Form())
    {
    case FORM_GLSL:
    case FORM_HLSL:
        c->Emit(list, "%s = %s / %s", destination, left, right);
        return result;
    default:
    {
        // A number has no register for the reciprocal to read: the script names a constant
        // instead.
        if (IsNumberLiteral(right) || (right[0] == '-' && IsNumberLiteral(right + 1)))
        {
            c->hasSyntaxError = 1;
            return result;
        }
        const char* t = c->FreshTemporary("");
        c->EmitScalarOfOperand(OP_RCP, 4, t, right, list);
        if (c->Form() == FORM_CPU)
            c->EmitCpuInstruction(3, destination, left, t);
        else
            c->Emit(list, "%s %s,%s,%s", c->Mnemonic(OP_MUL), destination, left, t);
        return result;
    }
    }
}

static char* CompileCross(CShaderCompiler* c, const char* leftText, const char* rightText, const char* destination,
                          ShaderLineList* list)
{
    const char* left;
    const char* right;
    BinaryOperands(c, leftText, rightText, "", list, &left, &right);
    char* result = NextScratchText();
    // If the destination is also one of the operands, the result is put in a fresh temporary and
    // that name is returned. The high-level forms set it back to the destination, which they write
    // directly.
    if (strcmp(destination, left) == 0 || strcmp(destination, right) == 0)
        ScratchPrintf(result, "%s", c->FreshTemporary(""));
    else
        ScratchPrintf(result, "%s", destination);
    switch (c->Form())
    {
    case FORM_GLSL:
    case FORM_HLSL:
        // The line appends its own .xyz, so the destination and both operands have to be whole
        // registers here. The cross product fills only three components, hence the separate line
        // that clears w.
        c->Emit(list, "%s.xyz = cross( %s.xyz , %s.xyz )", destination, left, right);
        c->Emit(list, "%s.w = 0.0", destination);
        ScratchPrintf(result, "%s", destination);
        return result;
    case FORM_CPU:
        c->EmitCpuInstruction(10, result, left, right);
        return result;
    default:
    {
        const char* t = c->FreshTemporary("");
        // The cross product is left.yzx * right.zxy minus left.zxy * right.yzx. For (1,0,0) and
        // (0,1,0) the first product is (0,0,1) and the second is zero, giving (0,0,1). The
        // swizzles keep w in place in both products, so there the two terms cancel to 0, as in the
        // high-level forms.
        c->Emit(list, "%s %s,%s.yzxw,%s.zxyw", c->Mnemonic(OP_MUL), t, left, right);
        c->Emit(list, "%s %s,-%s.zxyw,%s.yzxw,%s", c->Mnemonic(OP_MAD), result, left, right, t);
        return result;
    }
    }
}

static char* CompileDot(CShaderCompiler* c, const char* leftText, const char* rightText, const char* destination,
                        ShaderLineList* list)
{
    const char* left;
    const char* right;
    BinaryOperands(c, leftText, rightText, "", list, &left, &right);
    switch (c->Form())
    {
    case FORM_CPU:
        c->EmitCpuInstruction(13, destination, left, right);
        break;
    case FORM_GLSL:
    case FORM_HLSL:
        // The dot product is a single number. A whole destination receives it in all four
        // components through the .xxxx copy, which matches the DP3 instruction of the assembly
        // forms, where every written component gets the same value.
        if (SwizzleLetters(destination) >= 0)
        {
            c->Emit(list, "%s = dot(%s,%s)", destination, left, right);
        }
        else
        {
            const char* t = c->FreshTemporary("");
            c->Emit(list, "%s.x = dot(%s,%s)", t, left, right);
            c->Emit(list, "%s = %s.xxxx", destination, t);
        }
        break;
    default:
        // Saturation turns negative results into 0 in an ARB pixel program: two opposite unit
        // vectors give 0 instead of -1.
        if (c->Form() == FORM_ARB && c->inPixelProgram)
            c->Emit(list, "DP3_SAT %s,%s,%s", destination, left, right);
        else
            c->Emit(list, "%s %s,%s,%s", c->Mnemonic(OP_DP3), destination, left, right);
        break;
    }
    char* result = NextScratchText();
    ScratchPrintf(result, "%s", destination);
    return result;
}

// Vector times matrix with four rows ("*4") or three ("*3", the w of the result is 0).
static char* CompileMatrixProduct(CShaderCompiler* c, int rows, const char* vectorText, const char* matrixText,
                                  const char* destination, ShaderLineList* list)
{
    const char* vector;
    const char* matrix;
    // Only the vector may be an expression. The matrix goes straight to GetOperand on both paths,
    // so it has to be a plain operand.
    if (IsSimpleOperand(vectorText))
    {
        matrix = c->GetOperand(matrixText);
        vector = c->GetOperand(vectorText);
    }
    else
    {
        vector = c->CompileExpression(vectorText, c->FreshTemporary(""), list);
        matrix = c->GetOperand(matrixText);
    }
    char* result = NextScratchText();
    // The ARB form writes the result one component per line, and each line reads the whole vector.
    // Writing x into the vector's own register would spoil the rows after it, so the result then
    // goes to a temporary, whose name is returned.
    if (strcmp(destination, vector) == 0)
        ScratchPrintf(result, "%s", c->FreshTemporary(""));
    else
        ScratchPrintf(result, "%s", destination);

    const ShaderForm form = c->Form();
    if (form == FORM_CPU)
    {
        c->EmitCpuInstruction(rows == 4 ? 8 : 9, result, vector, matrix);
        return result;
    }
    if (form == FORM_ARB)
    {
        char prefix[SCRATCH_TEXT_SIZE];
        int first = 0;
        // The matrix is addressed row by row from its first index, and the format closes the
        // bracket that the prefix leaves open. A prefix "c[" with first index 4 reads c[4] to c[7]
        // for four rows, or c[4] to c[6] for three.
        SplitIndexedName(matrix, prefix, sizeof(prefix), &first);
        static const char* const components[4] = {"x", "y", "z", "w"};
        for (int k = 0; k < rows; k++)
            c->Emit(list, rows == 4 ? "DP4 %s.%s,%s,%s%d]" : "DP3 %s.%s,%s,%s%d]", result, components[k], vector,
                    prefix, first + k);
        // Three DP3 lines leave w unwritten. It is filled from the x of trigo_cst, which has to
        // hold 0 for the rule stated above this function.
        if (rows == 3)
            c->Emit(list, "MOV %s.w,%s.x", result, c->GetOperand("trigo_cst"));
        return result;
    }
    if (rows == 4)
    {
        // GLSL puts the matrix before the vector, while HLSL and the assembly put the vector
        // first. Exchanging the factors would multiply by the transposed matrix.
        if (form == FORM_GLSL)
            c->Emit(list, "%s = %s * %s", result, matrix, vector);
        else if (form == FORM_HLSL)
            c->Emit(list, "%s = mul(%s,%s)", result, vector, matrix);
        else
            c->Emit(list, "m4x4 %s,%s,%s", result, vector, matrix);
        return result;
    }
    if (form == FORM_GLSL)
    {
        // Only a four-row product is available, so a copy of the vector with w at 0 keeps the
        // fourth component out of the sums. The product writes w again, which is why it is cleared
        // a second time.
        c->Emit(list, "%s.xyz = %s.xyz", result, vector);
        c->Emit(list, "%s.w = 0.0", result);
        c->Emit(list, "%s = %s  * %s", result, matrix, result);
        c->Emit(list, "%s.w = 0.0", result);
    }
    else if (form == FORM_HLSL)
    {
        // The shortened copy of the vector gets its own temporary, and the vector itself stays as
        // it was.
        const char* t = c->FreshTemporary("");
        c->Emit(list, "%s.xyz = %s.xyz", t, vector);
        c->Emit(list, "%s.w = 0.0f", t);
        c->Emit(list, "%s = mul(%s,%s)", result, t, matrix);
    }
    else
    {
        // The m3x3 instruction is masked to xyz, so w needs its own move.
        c->Emit(list, "m3x3 %s.xyz,%s,%s", result, vector, matrix);
        c->Emit(list, "mov %s.w,%s.x", result, c->GetOperand("trigo_cst"));
    }
    return result;
}

// Vector constructors vec2/vector2, vec3/vector3, vec4/vector4; false when the text is none.
static bool CompileConstructor(CShaderCompiler* c, const char* text, const char* destination, ShaderLineList* list,
                               char** result)
{
    struct Constructor
    {
        const char* name;
        int size;
    };
    static const Constructor constructors[] = {{"vec2", 2}, {"vector2", 2}, {"vec3", 3},
                                               {"vector3", 3}, {"vec4", 4}, {"vector4", 4}};
    int size = 0;
    for (const Constructor& constructor : constructors)
    {
        if (HasPrefix(text, constructor.name))
        {
            size = constructor.size;
            break;
        }
    }
    // Without a bracketed argument list this is not a constructor. False lets CompileCallOrOperand
    // go on to the intrinsics.
    const char* inside = size > 0 ? ExtractParenthesised(text) : nullptr;
    if (inside == nullptr)
        return false;
    char* rest = NextScratchText();
    ScratchPrintf(rest, "%s", inside);
    char* texts[4];
    for (int i = 0; i < size; i++)
    {
        texts[i] = NextScratchText();
        // Only commas outside brackets separate arguments, so a call used as an argument stays in
        // one piece. The last argument takes all the text that remains.
        const int comma = i + 1 < size ? FindTopLevelComma(rest) : -1;
        if (i + 1 < size && comma < 0)
        {
            // Too few arguments still count as handled: the error is flagged and true is returned,
            // so the text is not tried again as an intrinsic or an operand.
            c->hasSyntaxError = 1;
            *result = NextScratchText();
            ScratchPrintf(*result, "%s", destination);
            return true;
        }
        if (comma >= 0)
        {
            ScratchPrintf(texts[i], "%.*s", comma, rest);
            ScratchPrintf(rest, "%s", rest + comma + 1);
        }
        else
        {
            ScratchPrintf(texts[i], "%s", rest);
        }
    }
    const char* operands[4];
    // All arguments are resolved before the constructor line or the moves are emitted. Each one
    // that needs compiling is offered a whole temporary of its own.
    for (int i = 0; i < size; i++)
        operands[i] = c->OperandOrCompiled(texts[i], "", list);
    char* w = NextScratchText();
    ScratchPrintf(w, "%s", destination);
    // A whole destination is narrowed to the components that the constructor fills, and the caller
    // gets the narrowed name back.
    if (size < 4 && strchr(destination, '.') == nullptr)
        ScratchPrintf(w, "%s%s", destination, size == 2 ? ".xy" : ".xyz");
    const bool glsl = c->Form() == FORM_GLSL;
    if (c->Form() == FORM_GLSL || c->Form() == FORM_HLSL)
    {
        if (size == 2)
            c->Emit(list, glsl ? "%s = vec2( %s, %s )" : "%s = float2( %s, %s )", w, operands[0], operands[1]);
        else if (size == 3)
            c->Emit(list, glsl ? "%s = vec3( %s, %s, %s )" : "%s = float3( %s, %s, %s )", w, operands[0], operands[1],
                    operands[2]);
        else
            c->Emit(list, glsl ? "%s = vec4( %s, %s, %s,%s )" : "%s = float4( %s, %s, %s, %s )", w, operands[0],
                    operands[1], operands[2], operands[3]);
    }
    else
    {
        // The assembly forms and the CPU program have no constructor instruction: without a move
        // per component the returned register would be read unset. Argument i goes to the i-th
        // component that W names.
        const int dot = FindSwizzleDot(w);
        const char* letters = dot >= 0 ? w + dot + 1 : "xyzw";
        char component[SCRATCH_TEXT_SIZE];
        // With W as r0.zw, vec2(a, b) moves a to r0.z and b to r0.w. The loop also stops when W
        // names fewer components than there are arguments.
        for (int i = 0; i < size && letters[i] != 0; i++)
        {
            ScratchPrintf(component, "%.*s.%c", dot >= 0 ? dot : (int)strlen(w), w, letters[i]);
            if (c->Form() == FORM_CPU)
                c->EmitCpuInstruction(0, component, operands[i], nullptr);
            else
                c->Emit(list, "%s %s,%s", c->Mnemonic(OP_MOV), component, operands[i]);
        }
    }
    *result = w;
    return true;
}

// The leftmost '+' or '-' with balanced sides; 0 when none.
static int FindSumSplit(const char* text, int* at)
{
    const int length = (int)strlen(text);
    char left[SCRATCH_TEXT_SIZE];
    // Starting at 1 keeps a leading sign with its operand: "-a+b" splits at the '+', and "-a"
    // stays together.
    for (int i = 1; i < length; i++)
    {
        if (text[i] != '-' && text[i] != '+')
            continue;
        // A sign inside brackets leaves them open on the left side: in "(a+b)*c" the left part
        // would be "(a", so that '+' is passed over.
        snprintf(left, sizeof(left), "%.*s", i, text);
        if (BracketsBalanced(left) && BracketsBalanced(text + i + 1))
        {
            *at = i;
            return text[i] == '-' ? 1 : 2;
        }
    }
    return 0;
}

enum ProductKind
{
    PRODUCT_NONE,
    PRODUCT_DIVIDE,
    PRODUCT_MULTIPLY,
    PRODUCT_DOT,
    PRODUCT_CROSS,
    PRODUCT_MATRIX4,
    PRODUCT_MATRIX3
};

// The leftmost product operator with balanced sides; right starts after the operator.
static ProductKind FindProductSplit(const char* text, int* at, int* rightStart)
{
    const int length = (int)strlen(text);
    char left[SCRATCH_TEXT_SIZE];
    for (int i = 0; i < length; i++)
    {
        const char ch = text[i];
        int matrix = 0;
        // "*4" and "*3" are matrix operators only if the digit does not begin a longer number, so
        // "a*35" remains a plain multiplication. Reading two characters ahead stays within the
        // string, because the character between was just found to be a digit.
        if (ch == '*' && (text[i + 1] == '4' || text[i + 1] == '3') && !IsNumberChar(text[i + 2]))
            matrix = text[i + 1] - '0';
        ProductKind kind = PRODUCT_NONE;
        int skip = 1;
        if (matrix != 0)
        {
            kind = matrix == 4 ? PRODUCT_MATRIX4 : PRODUCT_MATRIX3;
            skip = 2;
        }
        else if (ch == '/')
            kind = PRODUCT_DIVIDE;
        else if (ch == '*')
            kind = PRODUCT_MULTIPLY;
        else if (ch == '|')
            kind = PRODUCT_DOT;
        else if (ch == '^')
            kind = PRODUCT_CROSS;
        if (kind == PRODUCT_NONE)
            continue;
        // Cutting at the leftmost operator puts the rest of the chain on the right-hand side,
        // whatever the operators are. So a/b/c is a/(b/c): with 8, 4 and 2 that is 8/2 = 4, not 1.
        snprintf(left, sizeof(left), "%.*s", i, text);
        if (BracketsBalanced(left) && BracketsBalanced(text + i + skip))
        {
            *at = i;
            *rightStart = i + skip;
            return kind;
        }
    }
    return PRODUCT_NONE;
}

// The call path: constructors, intrinsics, then the operand itself.
static char* CompileCallOrOperand(CShaderCompiler* c, const char* text, const char* destination, ShaderLineList* list)
{
    char* result = nullptr;
    // Each handler returns true when it has dealt with the text, even if it flagged an error. The
    // order therefore decides who gets a name that more than one would accept, and CompileCall
    // comes first.
    if (FindCharIndex(text, '(') >= 0)
    {
        if (c->CompileCall(text, destination, list, &result))
            return result;
        if (CompileConstructor(c, text, destination, list, &result))
            return result;
        if (c->CompileIntrinsic(text, destination, list, &result))
            return result;
    }
    // An operand may not have more components than the place it goes to, except when the
    // destination is an output.
    if (!c->destinationIsOutput && c->ComponentCountOf(text) > c->ComponentCountOf(destination))
        c->hasModifierError = 1;
    char* resolved = c->GetOperand(text);
    // Nothing is written to the destination on this path: the operand's own name is the result,
    // and a caller that needs the value in a given register has to move it, as CompileSumChain
    // does. Names beginning with 'r' are returned as a copy in a new scratch text.
    if (resolved[0] != 'r')
        return resolved;
    result = NextScratchText();
    ScratchPrintf(result, "%s", resolved);
    return result;
}

// Compiles one expression, adding its lines to the list, and returns the name that holds the
// result. That name may be the destination, a narrowed form of it, a temporary or a plain operand,
// so callers must use it and not assume the destination was written.
char* CShaderCompiler::CompileExpression(const char* expression, const char* destination, ShaderLineList* list)
{
    for (int i = 0; i < 5; i++)
        NextScratchText();
    // Empty text gives the name "null", without an error being flagged here.
    if (expression[0] == 0)
    {
        char* null = NextScratchText();
        ScratchPrintf(null, "null");
        return null;
    }
    // At the limit the destination's name is returned, so the callers up the chain can finish
    // their lines while the syntax error makes the statement fail.
    if (s_ExpressionDepth >= MAX_EXPRESSION_DEPTH)
    {
        hasSyntaxError = 1;
        char* result = NextScratchText();
        ScratchPrintf(result, "%s", destination);
        return result;
    }
    // An assignment inside an expression is an error, but compilation carries on and the flag
    // reports it.
    if (FindCharIndex(expression, '=') >= 0)
        hasSyntaxError = 1;

    // A local copy, because the nested calls take many scratch texts while this one is still
    // needed. Removing the outer brackets turns "(a+b)" into "a+b", which exposes the sign to the
    // split below.
    char text[SCRATCH_TEXT_SIZE];
    if (IsWrappedInParentheses(expression))
    {
        const char* inside = ExtractParenthesised(expression);
        snprintf(text, sizeof(text), "%s", inside != nullptr ? inside : "");
    }
    else
    {
        snprintf(text, sizeof(text), "%s", expression);
    }

    s_ExpressionDepth++;
    char* result = nullptr;
    if (strpbrk(text, "+^-*/|") != nullptr)
    {
        int at = 0;
        int rightStart = 0;
        char left[SCRATCH_TEXT_SIZE];
        char right[SCRATCH_TEXT_SIZE];
        // Sums are looked for before products, and that is what makes products bind tighter: 2+3*4
        // splits into 2 and 3*4 and gives 14.
        const int sum = FindSumSplit(text, &at);
        if (sum != 0)
        {
            snprintf(left, sizeof(left), "%.*s", at, text);
            snprintf(right, sizeof(right), "%s", text + at + 1);
            // A plain right operand needs one instruction and no accumulator. Anything else, such
            // as the "b*c" of a+b*c or the "b-c" of a+b-c, goes through the chain.
            if (IsSimpleOperand(right))
                result = CompileSimpleSum(this, sum, left, right, destination, list);
            else
                result = CompileSumChain(this, sum, left, right, destination, list);
        }
        else
        {
            const ProductKind kind = FindProductSplit(text, &at, &rightStart);
            if (kind != PRODUCT_NONE)
            {
                snprintf(left, sizeof(left), "%.*s", at, text);
                snprintf(right, sizeof(right), "%s", text + rightStart);
                switch (kind)
                {
                case PRODUCT_DIVIDE:
                    result = CompileQuotient(this, left, right, destination, list);
                    break;
                case PRODUCT_MULTIPLY:
                    result = CompileProduct(this, left, right, destination, list);
                    break;
                case PRODUCT_DOT:
                    result = CompileDot(this, left, right, destination, list);
                    break;
                case PRODUCT_CROSS:
                    result = CompileCross(this, left, right, destination, list);
                    break;
                default:
                    result = CompileMatrixProduct(this, kind == PRODUCT_MATRIX4 ? 4 : 3, left, right, destination, list);
                    break;
                }
            }
        }
    }
    // Still null when no operator stands outside brackets, as in a call whose arguments contain a
    // '+'. The whole text is then a call, a constructor or an operand.
    if (result == nullptr)
        result = CompileCallOrOperand(this, text, destination, list);
    s_ExpressionDepth--;
    return result;
}
