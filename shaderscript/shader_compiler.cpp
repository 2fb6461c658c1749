// Construction, reset and release of the compiler record, and the output-line helpers.
#include "shaderscript/shader_compiler.h"

#include "shaderscript/cpu_vertex_program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Every line list of the record, for the operations that treat them alike.
template <class F> static void ForEachList(CShaderCompiler* c, F f)
{
    // Reset and Release clear the lists through this function, so a list added to the record must
    // be added here too, or its lines carry over into the next compilation.
    f(c->techniqueLines);
    f(c->staticLines);
    f(c->functionWorkLines);
    f(c->structLines);
    f(c->inputStructLines);
    f(c->vertexDeclarationLines);
    f(c->fragmentDeclarationLines);
    f(c->vertexUserFunctionLines);
    f(c->pixelUserFunctionLines);
    for (int p = 0; p < SHADER_MAX_PASS_LISTS; p++)
    {
        f(c->passVertexLines[p]);
        f(c->passVertexFunctionLines[p]);
        f(c->passPixelLines[p]);
        f(c->passPixelFunctionLines[p]);
        f(c->passStateLines[p]);
        f(c->passProgramLines[p]);
        f(c->passFragmentLines[p]);
        f(c->passTempLines[p]);
    }
}

static void ResetSlots(RenderStateSlots* slots)
{
    // Texture pointers are only dropped, not freed: the ones ParseRenderStates stores belong to
    // textureNames.
    for (int& state : slots->states)
        state = RENDER_STATE_UNDEFINED;
    for (const char*& texture : slots->textures)
        texture = nullptr;
}

CShaderCompiler::CShaderCompiler()
{
    target = TARGET_D3D;
    lastSymbolRegister = 0;
    lastSymbolSize = 0;
    // The members have no initial values of their own. The pointer arrays must be null before the
    // first Reset or Release, which pass each entry to free.
    memset(ownedTexts, 0, sizeof(ownedTexts));
    heldRegisterCount = 0;
    statementRegisterCount = 0;
    passCount = 0;
    registerHighWater = 0;
    memset(cpuPrograms, 0, sizeof(cpuPrograms));
    currentCpuProgram = nullptr;
    memset(passSectionMasks, 0, sizeof(passSectionMasks));
    vertexFormat = 0;
    inMacroExpansion = 0;
    memset(pixelConstantNames, 0, sizeof(pixelConstantNames));
    memset(pixelConstantKinds, 0, sizeof(pixelConstantKinds));
    memset(pixelConstantValueTexts, 0, sizeof(pixelConstantValueTexts));
    memset(pixelConstantValues, 0, sizeof(pixelConstantValues));
    pixelConstantCount = 0;
    memset(constantValueTexts, 0, sizeof(constantValueTexts));
    memset(constantValues, 0, sizeof(constantValues));
    memset(constantNames, 0, sizeof(constantNames));
    memset(constantTypes, 0, sizeof(constantTypes));
    lastSymbolEnd = 0;
    constantNextRegister = 0;
    memset(textureNames, 0, sizeof(textureNames));
    textureCount = 0;
    memset(&inputAliases, 0, sizeof(inputAliases));
    memset(&outputAliases, 0, sizeof(outputAliases));
    memset(&functionAliases, 0, sizeof(functionAliases));
    // Allocated once and kept through Reset and Release; only the destructor deletes it.
    emptyOperand = new ResolvedOperand();
    emptyOperand->kind = 1;
    emptyOperand->text[0] = 0;
    emptyOperand->flag = 0;
    for (RenderStateSlots& slots : passRenderStates)
        ResetSlots(&slots);
    // Points into this same record, one reason why a memberwise copy would be wrong and copying is
    // deleted.
    currentLines = &techniqueLines;
    selectedTechnique = 0;
    renderStateError[0] = 0;
    memset(sectionLineStarts, 0, sizeof(sectionLineStarts));
    memset(finalSectionStarts, 0, sizeof(finalSectionStarts));
    memset(finalSectionLines, 0, sizeof(finalSectionLines));
    pixelOutputOperand = nullptr;
    phaseDeclared = 0;
    inPixelProgram = 0;
    pixelInstructionCount = 0;
    registerAfterSymbol = 0;
    savedStatementCount = 0;
    usesPixelShader14 = 0;
    destinationInExpression = 0;
    isModel2x = 0;
    isModel3 = 0;
    hasBlend = 0;
    hasMorph = 0;
    // Zeroed: a parameter written without a type keeps the code its slot holds.
    vertexFunctions = new UserFunction[SHADER_MAX_FUNCTIONS]();
    // With 4-byte ints a record takes 4264 bytes, so each table of 64 takes 272,896 bytes.
    pixelFunctions = new UserFunction[SHADER_MAX_FUNCTIONS]();
    for (int i = 0; i < SHADER_MAX_FUNCTIONS; i++)
        vertexFunctions[i].name[0] = pixelFunctions[i].name[0] = 0;
    vertexFunctionCount = 0;
    pixelFunctionCount = 0;
    memset(parameterNames, 0, sizeof(parameterNames));
    memset(currentParameterTypes, 0, sizeof(currentParameterTypes));
    memset(vertexFunctionCounts, 0, sizeof(vertexFunctionCounts));
    memset(pixelFunctionCounts, 0, sizeof(pixelFunctionCounts));
    statementTerminator = 0;
    memset(tempHeld, 0, sizeof(tempHeld));
    memset(tempTaken, 0, sizeof(tempTaken));
    memset(tempUsed, 0, sizeof(tempUsed));
    functionHeadText[0] = 0;
    inFunctionBody = 0;
    repeatDepth = 0;
    effectFlags = 1;
    depthOutput = 0;
    isD3D10 = 0;
    errorText[0] = 0;
    hasSyntaxError = 0;
    hasModifierError = 0;
    refusedLineCount = 0;
    errorLine = 0;
    memset(vertexFunctionLineEnds, 0, sizeof(vertexFunctionLineEnds));
    memset(pixelFunctionLineEnds, 0, sizeof(pixelFunctionLineEnds));
    memset(vertexFunctionLabels, 0, sizeof(vertexFunctionLabels));
    memset(pixelFunctionLabels, 0, sizeof(pixelFunctionLabels));
    destinationIsOutput = 0;
    memset(passVertexFunctionLine, 0, sizeof(passVertexFunctionLine));
    memset(passPixelFunctionLine, 0, sizeof(passPixelFunctionLine));
}

CShaderCompiler::~CShaderCompiler()
{
    // Release leaves the function tables and emptyOperand alone, because Reset still writes to the
    // tables when the record is used again. They go only here.
    Release();
    delete emptyOperand;
    emptyOperand = nullptr;
    delete[] vertexFunctions;
    delete[] pixelFunctions;
}

// Frees the texts of the symbol tables and clears them.
static void FreeSymbolTexts(CShaderCompiler* c)
{
    // The texts are released with free, so whatever stores one must allocate it with malloc or a
    // relative, not with new. Each pointer is nulled because Reset, Release and the destructor can
    // all come through here in turn, and free ignores null.
    for (char*& text : c->ownedTexts)
    {
        free(text);
        text = nullptr;
    }
    for (int i = 0; i < SHADER_MAX_CONSTANTS; i++)
    {
        free(c->constantNames[i]);
        free(c->constantValueTexts[i]);
        c->constantNames[i] = nullptr;
        c->constantValueTexts[i] = nullptr;
    }
    for (int i = 0; i < SHADER_MAX_PIXEL_CONSTANTS; i++)
    {
        free(c->pixelConstantNames[i]);
        free(c->pixelConstantValueTexts[i]);
        c->pixelConstantNames[i] = nullptr;
        c->pixelConstantValueTexts[i] = nullptr;
    }
    for (char*& name : c->textureNames)
    {
        free(name);
        name = nullptr;
    }
    c->textureCount = 0;
    free(c->pixelOutputOperand);
    c->pixelOutputOperand = nullptr;
}

void CShaderCompiler::Reset()
{
    // Prepares the record for another script while keeping its large allocations. The CPU programs
    // are not touched here; only Release deletes them.
    hasSyntaxError = 0;
    hasModifierError = 0;
    refusedLineCount = 0;
    destinationIsOutput = 0;
    vertexFunctionCount = 0;
    pixelFunctionCount = 0;
    // An empty name marks a function record as unused; the rest of the record keeps its old
    // contents.
    for (int i = 0; i < SHADER_MAX_FUNCTIONS; i++)
        vertexFunctions[i].name[0] = pixelFunctions[i].name[0] = 0;
    memset(vertexFunctionCounts, 0, sizeof(vertexFunctionCounts));
    memset(pixelFunctionCounts, 0, sizeof(pixelFunctionCounts));
    memset(vertexFunctionLineEnds, 0, sizeof(vertexFunctionLineEnds));
    memset(pixelFunctionLineEnds, 0, sizeof(pixelFunctionLineEnds));
    macros.Clear();
    ResetRegisterUse();
    ForEachList(this, [](ShaderLineList& list) { list.Clear(); });
    OperandCacheClear(&operandCaches[0]);
    OperandCacheClear(&operandCaches[1]);
    constantNextRegister = 0;
    inputAliases.count = 0;
    outputAliases.count = 0;
    functionAliases.count = 0;
    heldRegisterCount = 0;
    lastSymbolEnd = 0;
    registerAfterSymbol = 0;
    // Both sets of slots are cleared along with the texts freed below, since their texture entries
    // may point at those names.
    ResetRenderStateSlots();
    for (RenderStateSlots& slots : passRenderStates)
        ResetSlots(&slots);
    FreeSymbolTexts(this);
    memset(constantTypes, 0, sizeof(constantTypes));
    pixelConstantCount = 0;
    memset(&inputAliases, 0, sizeof(inputAliases));
    memset(&outputAliases, 0, sizeof(outputAliases));
    memset(&functionAliases, 0, sizeof(functionAliases));
}

void CShaderCompiler::Release()
{
    // Taken by reference so that the null lands in the array itself, which makes a second Release,
    // such as the destructor's, find nothing to delete.
    for (CCpuVertexProgram*& program : cpuPrograms)
    {
        if (program != nullptr)
            program->FreeOutputs();
        delete program;
        program = nullptr;
    }
    // This pointer does not own a program, so it is cleared rather than deleted.
    // EmitCpuInstruction then reports an error instead of writing into a deleted program.
    currentCpuProgram = nullptr;
    macros.Clear();
    FreeSymbolTexts(this);
    ForEachList(this, [](ShaderLineList& list) { list.Clear(); });
    OperandCacheClear(&operandCaches[0]);
    OperandCacheClear(&operandCaches[1]);
}

// An instruction line of the statement being compiled: one too long for a line with its ";" fails
// the compile as AppendText's lines do, named by that statement (CompileBlock put it in errorText).
void CShaderCompiler::AppendLine(ShaderLineList* list, const char* text)
{
    ShaderLine stored;
    // The result is the length the full text needs, without its terminator, so a value equal to
    // the capacity already means that the line was cut. A text that just fits on its own is
    // refused once the ";" is added.
    const int length = snprintf(stored.text, sizeof(stored.text), statementTerminator ? "%s;" : "%s", text);
    if (length < 0 || (size_t)length >= sizeof(stored.text))
    {
        refusedLineCount++;
        ReportRefusedText(text);
        return;
    }
    list->Append(stored);
    // Any line containing "texld" stays out of the count, as do refused lines, which returned
    // above, and lines added through AppendText.
    if (inPixelProgram && !ContainsSubstring(text, "texld"))
        pixelInstructionCount++;
}

// A text longer than a line holds (a declaration of a long name, a program line with its ";") is
// refused and fails the compile: cut short, it would say something else in the effect text.
void CShaderCompiler::AppendText(ShaderLineList* list, const char* text)
{
    ShaderLine line;
    const size_t length = strlen(text);
    // The terminator needs a byte too, so a text exactly as long as the buffer is refused.
    if (length >= sizeof(line.text))
    {
        refusedLineCount++;
        // Reports the text itself, whereas AppendLine prefers the statement already held in
        // errorText.
        ReportError(text, true);
        return;
    }
    memcpy(line.text, text, length + 1);
    list->Append(line);
}

void CShaderCompiler::EmitSemicolonBraceLines()
{
    // These helpers write to techniqueLines directly, whatever list currentLines points at.
    AppendText(&techniqueLines, "};");
    AppendText(&techniqueLines, "");
}

void CShaderCompiler::EmitBraceSemicolonLine()
{
    AppendText(&techniqueLines, "};");
}

void CShaderCompiler::EmitBlankBraceLines()
{
    AppendText(&techniqueLines, "");
    AppendText(&techniqueLines, "}");
}

void CShaderCompiler::EmitPassHeader(int pass)
{
    // Even the longest int, 11 characters with its sign, needs only 18 bytes here.
    char line[32];
    snprintf(line, sizeof(line), "PASS P%d", pass);
    AppendText(&techniqueLines, line);
    // The brace stays open; the caller has to add the closing line after the contents of the pass.
    AppendText(&techniqueLines, "{");
}

// errorText keeps the first failing statement, cut to its capacity (the message shows its start).
void CShaderCompiler::ReportError(const char* statement, bool syntax)
{
    // Either flag means that a failure was already recorded, so later calls only raise flags. The
    // test looks at the flags, not at errorText, which may hold a statement that has not failed.
    if (!hasSyntaxError && !hasModifierError)
        snprintf(errorText, sizeof(errorText), "%.*s", (int)sizeof(errorText) - 1, statement);
    if (syntax)
        hasSyntaxError = 1;
    else
        hasModifierError = 1;
}

void CShaderCompiler::ReportRefusedText(const char* text)
{
    // A text already in errorText names the statement being compiled. ReportError would replace it
    // if no flag were set yet, so in that case only the flag is raised.
    if (errorText[0] == 0)
        ReportError(text, true);
    else
        hasSyntaxError = 1;
}

int CShaderCompiler::UserFunctionParameterCount(const char* operand)
{
    for (int k = 0; k < 4; k++)
    {
        // Empty names are skipped so that an empty operand cannot match an unused parameter. The
        // match is on the whole operand, so one with a swizzle attached gives 0.
        if (parameterNames[k][0] == 0 || strcmp(parameterNames[k], operand) != 0)
            continue;
        const int type = currentParameterTypes[k];
        // Types 1 to 4 and 5 to 8 both stand for one to four components: type 3 gives 2 % 4 + 1 =
        // 3, and type 7 gives 6 % 4 + 1 = 3. Other codes give 0, the same as an unknown name.
        return type >= 1 && type <= 8 ? (type - 1) % 4 + 1 : 0;
    }
    return 0;
}

// An instruction the CPU program cannot take (a full program, an operand that names no register of
// the machine) fails the compile instead of being dropped.
void CShaderCompiler::EmitCpuInstruction(int opcode, const char* destination, const char* source1, const char* source2)
{
    // Only the flag is raised, so the message depends on the statement CompileBlock left in
    // errorText. Having no current program counts as a failure too.
    if (currentCpuProgram == nullptr || !currentCpuProgram->EmitInstruction(opcode, destination, source1, source2))
        hasSyntaxError = 1;
}
