// Second phase of a compilation: every pass of the accepted technique becomes the lines of its
// target, with the render states and program prologues in their places.
#include "shaderscript/shader_compiler.h"

#include "shaderscript/cpu_vertex_program.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Section masks of the eleven vertex sections, in compile order.
static const int k_SectionBits[11] = {0x4, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x100000, 0x200000, 0x400000};

// k runs from 0 to 10: position, diffuse, specular, then mapping[0] to mapping[7]. The order
// matches k_SectionBits, so the same k picks the text and its bit.
static const char* VertexSection(const PassSectionTexts* slot, int k)
{
    if (k == 0)
        return slot->position;
    if (k == 1)
        return slot->diffuse;
    if (k == 2)
        return slot->specular;
    return slot->mapping[k - 3];
}

// A section counts as present when its pointer is not null, even if its text is empty. Position
// with mapping[1] gives 0x4 | 0x80 = 0x84.
static int SectionMaskOf(const PassSectionTexts* slot)
{
    int mask = 0;
    for (int k = 0; k < 11; k++)
        if (VertexSection(slot, k) != nullptr)
            mask |= k_SectionBits[k];
    return mask;
}

// Skips the leading letter: "r9" gives 9. Without digits behind it the result is 0.
static int RegisterNumber(const char* name)
{
    int n = 0;
    sscanf(name + 1, "%d", &n);
    return n;
}

// The if/else lowering writes the scratch registers itself; when a program holds a lowered
// condition they are kept from the script's variables, so no variable is overwritten by them.
static void ReserveScratchRegisters(CShaderCompiler* c, const char* const* texts, int count)
{
    // This must match the first predicate line that WriteBlock in shader_lowering.cpp prints. The
    // reservation belongs after the register marks are reset and before CompileBlock hands out
    // registers; one hit in any of the texts reserves all three.
    char predicate[32];
    snprintf(predicate, sizeof(predicate), "%s.x=sge(", g_ScratchRegister0);
    for (int i = 0; i < count; i++)
    {
        if (texts[i] == nullptr || strstr(texts[i], predicate) == nullptr)
            continue;
        c->tempHeld[RegisterNumber(g_ScratchRegister0)] = 1;
        c->tempHeld[RegisterNumber(g_ScratchRegister1)] = 1;
        c->tempHeld[RegisterNumber(g_ScratchRegister2)] = 1;
        return;
    }
}

static void ReserveForVertexProgram(CShaderCompiler* c, const PassSectionTexts* slot)
{
    const char* texts[11];
    for (int k = 0; k < 11; k++)
        texts[k] = VertexSection(slot, k);
    ReserveScratchRegisters(c, texts, 11);
}

// Moves the lines of a list into a vector and empties the list.
static std::vector<std::string> TakeLines(ShaderLineList* list)
{
    // The texts are copied before Clear destroys the nodes, so the same list can be filled again
    // at once.
    std::vector<std::string> lines;
    for (const ShaderLineNode* n = list->first; n != nullptr; n = n->next)
        lines.push_back(n->value.text);
    list->Clear();
    return lines;
}

static void AppendLines(CShaderCompiler* c, ShaderLineList* list, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        c->AppendText(list, line.c_str());
}

// "float4 r%d;" for every temporary the program used, r0 upwards.
static std::vector<std::string> TemporaryDeclarations(const CShaderCompiler* c)
{
    // tempUsed is complete only after the statements are compiled, so the callers compile first,
    // take the lines out and then write the declarations in front of them.
    std::vector<std::string> lines;
    for (int r = 0; r < SHADER_MAX_TEMPORARIES; r++)
        if (c->tempUsed[r])
            lines.push_back("float4 r" + std::to_string(r) + ";");
    return lines;
}

// The subroutines of vs.2.x and ps.2.x: "ret" ends the main program, then each function body
// between its label and "ret".
static void AppendSubroutines(CShaderCompiler* c, UserFunction* functions, int count)
{
    char line[32];
    // The ret has to come before the first label, or the main program would run on into the
    // subroutines. The label number is the index in functions: l0, l1 and so on.
    c->AppendText(&c->techniqueLines, "ret");
    for (int i = 0; i < count; i++)
    {
        snprintf(line, sizeof(line), "label l%d", i);
        c->AppendText(&c->techniqueLines, line);
        c->CompileUserFunctions(&functions[i], &c->techniqueLines);
        c->AppendText(&c->techniqueLines, "ret");
    }
}

// The user functions of a high-level pass, each wrapped with its header and temporaries, with the
// line table and labels that the renderer's error report reads.
static void CompileHighLevelFunctions(CShaderCompiler* c, int p, UserFunction* functions, int count, int (*lineEnds)[8],
                                      char (*labels)[8][64], ShaderLineList* out)
{
    // Column p is a running total: entry 0 is 0, and entry i+1 is where function i ends, blank
    // line included.
    lineEnds[0][p] = 0;
    for (int i = 0; i < count && i < SHADER_MAX_FUNCTIONS; i++)
    {
        // Every function declares its own temporaries, so the marks left by the program or the
        // function before must go.
        for (int r = 0; r < SHADER_MAX_TEMPORARIES; r++)
            c->tempUsed[r] = c->tempHeld[r] = c->tempTaken[r] = 0;
        const char* name = c->CompileUserFunctions(&functions[i], &c->functionWorkLines);
        snprintf(labels[i][p], sizeof(labels[i][p]), "%s", name);
        const std::vector<std::string> body = TakeLines(&c->functionWorkLines);
        c->AppendText(out, c->functionHeadText);
        c->AppendText(out, "{");
        const std::vector<std::string> temporaries = TemporaryDeclarations(c);
        AppendLines(c, out, temporaries);
        AppendLines(c, out, body);
        c->AppendText(out, "}");
        // Header, '{' and '}' make the 3, and the blank line behind the function adds 1: 5 body
        // lines and 2 declarations count 10, so the next function starts 11 lines on.
        const int lines = (int)(body.size() + temporaries.size()) + 3;
        lineEnds[i + 1][p] = lineEnds[i][p] + lines + 1;
        c->AppendText(out, "");
    }
}

// Runs parallel to k_OutputBits, which is k_SectionBits without the position: v0 is diffuse, v1
// specular, t0 to t7 the mappings.
static const char* const k_OutputMembers[10] = {"v0", "v1", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"};
static const int k_OutputBits[10] = {0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x100000, 0x200000, 0x400000};

// The vertex function of a high-level pass, and its pixel function or output structure.
static void CompileHighLevelPass(CShaderCompiler* c, int p, PassSectionTexts* slot, int mask, int techniqueCaps)
{
    char line[256];
    if (!c->isD3D10)
        c->EmitRenderStates(&c->passStateLines[p]);
    c->inPixelProgram = 0;
    c->statementTerminator = 1;
    c->ParseVertexFunctions(slot->functions);
    // tempUsed decides the declarations of this function, so marks from other code would declare
    // registers it does not use.
    for (int& used : c->tempUsed)
        used = 0;
    ReserveForVertexProgram(c, slot);
    for (int k = 0; k < 11; k++)
        c->CompileBlock(VertexSection(slot, k), &c->passVertexLines[p]);

    // The list holds bare statements at this point. They are taken out and put back behind the
    // header, the declarations and the output defaults.
    const std::vector<std::string> statements = TakeLines(&c->passVertexLines[p]);
    ShaderLineList* vertex = &c->passVertexLines[p];
    snprintf(line, sizeof(line), "VS_OUTPUT%d RenderPassVS%d(VS_INPUT i)", p, p);
    c->AppendText(vertex, line);
    c->AppendText(vertex, "{");
    snprintf(line, sizeof(line), "VS_OUTPUT%d o;", p);
    c->AppendText(vertex, line);
    c->AppendText(vertex, "");
    AppendLines(c, vertex, TemporaryDeclarations(c));
    c->AppendText(vertex, "");
    // Outputs start at zero, so a component that the script leaves unwritten still has a value.
    for (int k = 0; k < 10; k++)
    {
        if (!(mask & k_OutputBits[k]))
            continue;
        snprintf(line, sizeof(line), "o.%s = float4(0.0f,0.0f,0.0f,0.0f);", k_OutputMembers[k]);
        c->AppendText(vertex, line);
    }
    c->AppendText(vertex, "");
    if (c->hasBlend)
    {
        // The static variables are shared by the passes and declared once, with the first one.
        if (p == 0)
        {
            c->AppendText(&c->staticLines, "static int4 WInd;");
            if (c->isD3D10)
                c->AppendText(&c->staticLines, "static float4 Weights;");
        }
        if (c->isD3D10)
        {
            c->AppendText(vertex, "");
            c->AppendText(vertex, "");
            c->AppendText(vertex, "float4 IWeights = i.v1;");
            // A component packs 4 times the index plus the weight: 9.5 gives the index
            // int(9.5/4.0) = 2 and the weight 9.5 - 2*4.0 = 1.5.
            for (const char* k : {"w", "z", "y", "x"})
            {
                snprintf(line, sizeof(line), "WInd.%s  = int(IWeights.%s/4.0);", k, k);
                c->AppendText(vertex, line);
                snprintf(line, sizeof(line), "Weights.%s = IWeights.%s - (float(WInd.%s)*4.0);", k, k, k);
                c->AppendText(vertex, line);
            }
        }
        else
        {
            // twi packs four bytes. Multiplying moves the wanted byte to the top of the 32 bits
            // and pushes out those above it; dividing by 16777216 brings it down. 0x100C0804 gives
            // 4, 8, 12 and 16 for x, y, z and w, and the divisions by 4.0 turn them into the
            // indices 1, 2, 3 and 4.
            static const char* const unpack[] = {"",
                                                 "uint twi = i.v2;",
                                                 "WInd.x  = ((twi*16777216)/16777216);",
                                                 "WInd.y  = ((twi*65536)/16777216);",
                                                 "WInd.z  = ((twi*256)/16777216);",
                                                 "WInd.w  = ((twi/16777216));",
                                                 "WInd.x  = WInd.x / 4.0;",
                                                 "WInd.y  = WInd.y / 4.0;",
                                                 "WInd.z  = WInd.z / 4.0;",
                                                 "WInd.w  = WInd.w / 4.0;"};
            for (const char* text : unpack)
                c->AppendText(vertex, text);
        }
    }
    c->AppendText(vertex, "");
    AppendLines(c, vertex, statements);
    c->AppendText(vertex, "");
    if (mask & VF_DIFFUSE)
        c->AppendText(vertex, "o.v0 = clamp( o.v0, 0.0f, 1.0f);");
    c->AppendText(vertex, "return o;");
    c->AppendText(vertex, "}");
    c->vertexFunctionCounts[p] = c->vertexFunctionCount;
    if (slot->functions != nullptr)
        CompileHighLevelFunctions(c, p, c->vertexFunctions, c->vertexFunctionCount, c->vertexFunctionLineEnds,
                                  c->vertexFunctionLabels, &c->passVertexFunctionLines[p]);

    // Without a pixel section the pass ends here: the output structure is written, with one member
    // for each output bit of the mask, and no pixel function follows.
    if (slot->shader == nullptr)
    {
        if (c->isD3D10)
        {
            if (techniqueCaps & TECHNIQUE_MODEL2X)
                c->usesPixelShader14 = 1;
            c->inPixelProgram = 1;
            c->ResetRegisterUse();
        }
        snprintf(line, sizeof(line), "struct VS_OUTPUT%d", p);
        c->AppendText(&c->structLines, line);
        c->AppendText(&c->structLines, "{");
        c->AppendText(&c->structLines, c->isD3D10 ? "float4 p0 : SV_POSITION;" : "float4 p0 : POSITION;");
        static const char* const members[10] = {"float4 v0 : COLOR0;",    "float4 v1 : COLOR1;",
                                                "float4 t0 : TEXCOORD0;", "float4 t1 : TEXCOORD1;",
                                                "float4 t2 : TEXCOORD2;", "float4 t3 : TEXCOORD3;",
                                                "float4 t4 : TEXCOORD4;", "float4 t5 : TEXCOORD5;",
                                                "float4 t6 : TEXCOORD6;", "float4 t7 : TEXCOORD7;"};
        for (int k = 0; k < 10; k++)
            if (mask & k_OutputBits[k])
                c->AppendText(&c->structLines, members[k]);
        c->AppendText(&c->structLines, "};");
        c->AppendText(&c->structLines, "");
        return;
    }

    if (techniqueCaps & TECHNIQUE_MODEL2X)
        c->usesPixelShader14 = 1;
    c->inPixelProgram = 1;
    c->ResetRegisterUse();
    // The pixel function declares its own temporaries, so the marks of the vertex function are
    // cleared before its code is compiled.
    for (int& used : c->tempUsed)
        used = 0;
    c->registerHighWater = 0;
    c->EmitPixelPrologue(p, mask);
    c->ParsePixelFunctions(slot->psFunctions);
    if (p == 0)
    {
        for (int k = 9; k >= 0; k--)
        {
            if (!(mask & k_OutputBits[k]))
                continue;
            // Inputs are reachable as statics such as iv0. The pixel function fills them from its
            // parameter (iv0 = i.v0) before its statements run, so code outside that function can
            // read them too.
            snprintf(line, sizeof(line), "static float4 i%s;", k_OutputMembers[k]);
            c->AppendText(&c->staticLines, line);
        }
        if (c->depthOutput)
            c->AppendText(&c->staticLines, "static float4 ip0;");
    }
    const char* texts[1] = {slot->shader};
    ReserveScratchRegisters(c, texts, 1);
    c->CompileBlock(slot->shader, &c->passPixelLines[p]);
    const std::vector<std::string> pixelStatements = TakeLines(&c->passPixelLines[p]);
    ShaderLineList* pixel = &c->passPixelLines[p];
    snprintf(line, sizeof(line), "PS_OUTPUT RenderPassPS%d(VS_OUTPUT%d i)", p, p);
    c->AppendText(pixel, line);
    c->AppendText(pixel, "{");
    c->AppendText(pixel, "PS_OUTPUT o;");
    if (c->depthOutput)
        c->AppendText(pixel, "ip0 = i.p0;");
    for (int k = 0; k < 10; k++)
    {
        if (!(mask & k_OutputBits[k]))
            continue;
        snprintf(line, sizeof(line), "i%s = i.%s;", k_OutputMembers[k], k_OutputMembers[k]);
        c->AppendText(pixel, line);
    }
    c->AppendText(pixel, "");
    AppendLines(c, pixel, TemporaryDeclarations(c));
    c->AppendText(pixel, "");
    AppendLines(c, pixel, pixelStatements);
    // Direct3D 10 has no alpha-test state, so the test becomes a discard on r0.a, placed before
    // the output is written. The function value of the state selects the comparison that discards;
    // values other than 558, 560 and 561 discard below the reference.
    if (c->isD3D10 && g_RenderStateSlots.states[RS_SLOT_ALPHATEST] == RS_VALUE_TRUE)
    {
        const int ref = g_RenderStateSlots.states[RS_SLOT_ALPHAREF];
        // A reference of 128 gives 128/255 and is printed as 0.502; an undefined one falls back to
        // a fixed value.
        const double reference = ref == RENDER_STATE_UNDEFINED ? 0.0627451 : ref / 255.0;
        const int func = g_RenderStateSlots.states[RS_SLOT_ALPHAFUNC];
        const char* format = func == 558   ? "if (r0.a>=%3.3ff) discard;"
                             : func == 560 ? "if (r0.a>%3.3ff) discard;"
                             : func == 561 ? "if (r0.a<=%3.3ff) discard;"
                                           : "if (r0.a<%3.3ff) discard;";
        snprintf(line, sizeof(line), format, reference);
        c->AppendText(pixel, line);
    }
    c->AppendText(pixel, "o.Out = r0;");
    c->AppendText(pixel, "return o;");
    c->AppendText(pixel, "}");
    c->pixelFunctionCounts[p] = c->pixelFunctionCount;
    if (slot->psFunctions != nullptr)
        CompileHighLevelFunctions(c, p, c->pixelFunctions, c->pixelFunctionCount, c->pixelFunctionLineEnds,
                                  c->pixelFunctionLabels, &c->passPixelFunctionLines[p]);
    c->inPixelProgram = 0;
}

// Runs through the passes of one technique; for each it sets the render states, empties the
// caches, compiles the vertex sections and then the pixel section. The target decides where the
// lines go: Direct3D assembly puts all passes into techniqueLines, the high-level form and OpenGL
// fill lists per pass, and the CPU target builds a CCpuVertexProgram without a pixel part. Vertex
// and pixel programs share the register marks and inPixelProgram, so these are reset in between.
// slots must hold techniquePassCount entries; passes from SHADER_MAX_PASSES on are ignored.
void CShaderCompiler::CompileTechnique(int technique, int techniquePassCount, int techniqueCaps,
                                       PassSectionTexts* slots, int shaderInputs)
{
    const bool assembly = target == TARGET_D3D && !isModel3;
    if (target == TARGET_D3D)
    {
        AppendText(&techniqueLines, "");
        AppendText(&techniqueLines, "TECHNIQUE T0");
        AppendText(&techniqueLines, "{");
    }
    // The assembly form writes all its passes into one list of lines, so it counts as one.
    passCount = assembly ? 1 : techniquePassCount;
    const int modeWord = ((shaderInputs ? SHADER_FLAG_SHADER_INPUTS : 0) + 2 - target) | vertexFormat;

    for (int p = 0; p < techniquePassCount && p < SHADER_MAX_PASSES; p++)
    {
        PassSectionTexts* slot = &slots[p];
        // Copied into the global first, since the alpha tests read the states from there.
        // Technique 1, pass 2 takes entry 1*4+2 = 6.
        g_RenderStateSlots = passRenderStates[technique * 4 + p];
        // The caches tie names to the registers of one pass; entries left over would point to
        // registers that the new pass uses otherwise.
        OperandCacheClear(&operandCaches[0]);
        OperandCacheClear(&operandCaches[1]);
        ResetRegisterUse();
        if (assembly)
        {
            char line[32];
            AppendText(&techniqueLines, "");
            snprintf(line, sizeof(line), "PASS P%d", p);
            AppendText(&techniqueLines, line);
            AppendText(&techniqueLines, "{");
            EmitRenderStates(&techniqueLines);
        }
        const int mask = SectionMaskOf(slot);
        // The CPU target gets no prologue text, and the high-level Direct3D form gets one with the
        // first pass alone.
        if (target != TARGET_CPU && (target != TARGET_D3D || assembly || p == 0))
            EmitVertexPrologue(p, modeWord, mask);
        passSectionMasks[p] = mask;

        if (assembly)
        {
            inPixelProgram = 0;
            ParseVertexFunctions(slot->functions);
            ReserveForVertexProgram(this, slot);
            for (int k = 0; k < 11; k++)
                CompileBlock(VertexSection(slot, k), &techniqueLines);
            if (slot->functions != nullptr && isModel2x)
                AppendSubroutines(this, vertexFunctions, vertexFunctionCount);
            AppendText(&techniqueLines, "};");
            AppendText(&techniqueLines, "");
            if (slot->shader != nullptr)
            {
                if (techniqueCaps & TECHNIQUE_MODEL2X)
                    usesPixelShader14 = 1;
                inPixelProgram = 1;
                ResetRegisterUse();
                registerHighWater = 0;
                EmitPixelPrologue(p, mask);
                ParsePixelFunctions(slot->psFunctions);
                const char* texts[1] = {slot->shader};
                ReserveScratchRegisters(this, texts, 1);
                CompileBlock(slot->shader, &techniqueLines);
                if (isModel2x)
                {
                    // ps.2.x returns its colour through oC0, whereas ps.1.x takes it from r0 by
                    // itself. The mov must stand before the subroutines, which begin with the ret
                    // of the main program.
                    AppendText(&techniqueLines, "mov oC0,r0");
                    if (slot->psFunctions != nullptr)
                        AppendSubroutines(this, pixelFunctions, pixelFunctionCount);
                }
                AppendText(&techniqueLines, "};");
                inPixelProgram = 0;
            }
            AppendText(&techniqueLines, "");
            AppendText(&techniqueLines, "}");
        }
        else if (target == TARGET_D3D)
        {
            CompileHighLevelPass(this, p, slot, mask, techniqueCaps);
        }
        else if (target == TARGET_CPU)
        {
            // cpuPrograms keeps the program; an older one of this pass is deleted before its place
            // is taken.
            CCpuVertexProgram* program = new CCpuVertexProgram();
            delete cpuPrograms[p];
            cpuPrograms[p] = program;
            // Set for the time of the CompileBlock calls below and cleared after the last section,
            // so that it does not go on pointing to a finished program.
            currentCpuProgram = program;
            program->AllocateOutputs();
            // Constants with a value in the script are loaded with it; a named vector without one
            // starts at zero, and other kinds without a value are left alone.
            for (int i = 0; i < constantNextRegister && i < CPU_CONSTANT_COUNT; i++)
            {
                if (constantValueTexts[i] != nullptr)
                    program->SetConstant4(i, constantValues[i][0], constantValues[i][1], constantValues[i][2],
                                          constantValues[i][3]);
                else if (constantNames[i] != nullptr && (constantTypes[i] & 0xFFFF) == CONSTANT_VECTOR)
                    program->SetConstant4(i, 0.0f, 0.0f, 0.0f, 0.0f);
            }
            ReserveForVertexProgram(this, slot);
            for (int k = 0; k < 11; k++)
                CompileBlock(VertexSection(slot, k), &techniqueLines);
            currentCpuProgram = nullptr;
        }
        else if (target == TARGET_OPENGL)
        {
            heldRegisterCount = 0;
            registerHighWater = 0;
            ParseVertexFunctions(slot->functions);
            ReserveForVertexProgram(this, slot);
            int* starts = sectionLineStarts[(technique * 8 + p) & 63];
            for (int k = 0; k < 11; k++)
            {
                // The line count before a section is compiled is the index of its first line in
                // the pass program.
                starts[k] = passProgramLines[p].GetCount();
                CompileBlock(VertexSection(slot, k), &passProgramLines[p]);
            }
            if (isModel2x && slot->functions != nullptr)
            {
                AppendText(&vertexUserFunctionLines, "");
                for (int i = 0; i < vertexFunctionCount; i++)
                {
                    // A function starts with no registers counted from the program or the function
                    // before.
                    heldRegisterCount = statementRegisterCount = 0;
                    CompileUserFunctions(&vertexFunctions[i], &vertexUserFunctionLines);
                }
            }
            char line[32];
            if (!isModel2x)
            {
                // The ARB vertex program declares a fixed set, r0 to r11, whether used or not, so
                // tempUsed is not consulted here.
                for (int r = 0; r < 12; r++)
                {
                    snprintf(line, sizeof(line), "TEMP r%d", r);
                    AppendText(&passTempLines[p], line);
                }
            }
            AppendText(&passTempLines[p], "");
            if (slot->shader != nullptr)
            {
                if (techniqueCaps & TECHNIQUE_MODEL2X)
                    usesPixelShader14 = 1;
                inPixelProgram = 1;
                ResetRegisterUse();
                // The declarations further down follow tempUsed, so the vertex marks must be gone.
                // This also has to precede ReserveScratchRegisters, whose tempHeld marks it would
                // wipe out.
                for (int r = 0; r < SHADER_MAX_TEMPORARIES; r++)
                    tempUsed[r] = tempHeld[r] = tempTaken[r] = 0;
                heldRegisterCount = statementRegisterCount = registerHighWater = 0;
                ParsePixelFunctions(slot->psFunctions);
                const char* texts[1] = {slot->shader};
                ReserveScratchRegisters(this, texts, 1);
                CompileBlock(slot->shader, &passFragmentLines[p]);
                inPixelProgram = 0;
                if (isModel2x)
                {
                    const char* out = GetOperand("Out");
                    char outCopy[256];
                    // The text is copied because it is still needed after other calls, in the
                    // discard line and in the one that writes gl_FragColor.
                    snprintf(outCopy, sizeof(outCopy), "%s", out);
                    if (g_RenderStateSlots.states[RS_SLOT_ALPHATEST] == RS_VALUE_TRUE)
                    {
                        const int ref = g_RenderStateSlots.states[RS_SLOT_ALPHAREF];
                        const double reference = ref == RENDER_STATE_UNDEFINED ? 0.0627451 : ref / 255.0;
                        const int func = g_RenderStateSlots.states[RS_SLOT_ALPHAFUNC];
                        const char* format = func == 558   ? "if (%s.a>=%3.3f) discard"
                                             : func == 560 ? "if (%s.a>%3.3f) discard"
                                             : func == 561 ? "if (%s.a<=%3.3f) discard"
                                                           : "if (%s.a<%3.3f) discard";
                        // Works like the Direct3D 10 test in CompileHighLevelPass, but on the
                        // resolved output instead of r0.
                        Emit(&passFragmentLines[p], format, outCopy, reference);
                    }
                    Emit(&passFragmentLines[p], "gl_FragColor = %s", outCopy);
                }
                // Raised to the larger of the two counts: a mark of 3 with 5 statement and 4 held
                // registers ends at 5.
                if (registerHighWater < statementRegisterCount)
                    registerHighWater = statementRegisterCount;
                if (registerHighWater < heldRegisterCount)
                    registerHighWater = heldRegisterCount;
                // tempUsed is known only after compiling, so the declarations are pushed in front
                // of finished lines. Pushing reverses the order: this blank ends up below them,
                // the second one above.
                ShaderLine blank;
                blank.text[0] = 0;
                passFragmentLines[p].PushFront(blank);
                // Counting down leaves the lowest register first: with r0 and r2 used, r2 is
                // pushed and then r0 goes in front of it.
                for (int r = SHADER_MAX_TEMPORARIES - 1; r >= 0; r--)
                {
                    if (!tempUsed[r] || (!isModel2x && r > 11))
                        continue;
                    ShaderLine declaration;
                    snprintf(declaration.text, sizeof(declaration.text), isModel2x ? "vec4 r%d" : "TEMP r%d", r);
                    passFragmentLines[p].PushFront(declaration);
                }
                passFragmentLines[p].PushFront(blank);
                // The functions belong to the pixel program, so the flag cleared above is set
                // again while they are compiled.
                if (isModel2x && slot->psFunctions != nullptr)
                {
                    AppendText(&pixelUserFunctionLines, "");
                    inPixelProgram = 1;
                    for (int i = 0; i < pixelFunctionCount; i++)
                    {
                        heldRegisterCount = statementRegisterCount = 0;
                        CompileUserFunctions(&pixelFunctions[i], &pixelUserFunctionLines);
                    }
                }
                inPixelProgram = 0;
            }
        }
    }
    if (target == TARGET_D3D)
        AppendText(&techniqueLines, "}");
}
