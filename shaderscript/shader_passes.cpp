// Second phase of a compilation: every pass of the accepted technique becomes the lines of its
// target, with the render states and program prologues in their places.
#include "shaderscript/shader_compiler.h"

#include "shaderscript/cpu_vertex_program.h"

#include <cstdio>
#include <cstring>

// Section masks of the eleven vertex sections, in compile order.
static const int k_SectionBits[11] = {0x4, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x100000, 0x200000, 0x400000};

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

static int SectionMaskOf(const PassSectionTexts* slot)
{
    int mask = 0;
    for (int k = 0; k < 11; k++)
        if (VertexSection(slot, k) != nullptr)
            mask |= k_SectionBits[k];
    return mask;
}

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
    passCount = assembly ? 1 : techniquePassCount;
    const int modeWord = ((shaderInputs ? SHADER_FLAG_SHADER_INPUTS : 0) + 2 - target) | vertexFormat;

    for (int p = 0; p < techniquePassCount && p < SHADER_MAX_PASSES; p++)
    {
        PassSectionTexts* slot = &slots[p];
        g_RenderStateSlots = passRenderStates[technique * 4 + p];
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
        if (target != TARGET_CPU && (target != TARGET_D3D || assembly || p == 0))
            EmitVertexPrologue(p, modeWord, mask);
        passSectionMasks[p] = mask;

        if (assembly)
        {
            inPixelProgram = 0;
            ReserveForVertexProgram(this, slot);
            for (int k = 0; k < 11; k++)
                CompileBlock(VertexSection(slot, k), &techniqueLines);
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
                const char* texts[1] = {slot->shader};
                ReserveScratchRegisters(this, texts, 1);
                CompileBlock(slot->shader, &techniqueLines);
                if (isModel2x)
                    AppendText(&techniqueLines, "mov oC0,r0");
                AppendText(&techniqueLines, "};");
                inPixelProgram = 0;
            }
            AppendText(&techniqueLines, "");
            AppendText(&techniqueLines, "}");
        }
        else if (target == TARGET_CPU)
        {
            CCpuVertexProgram* program = new CCpuVertexProgram();
            delete cpuPrograms[p];
            cpuPrograms[p] = program;
            currentCpuProgram = program;
            program->AllocateOutputs();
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
            ReserveForVertexProgram(this, slot);
            int* starts = sectionLineStarts[(technique * 8 + p) & 63];
            for (int k = 0; k < 11; k++)
            {
                starts[k] = passProgramLines[p].GetCount();
                CompileBlock(VertexSection(slot, k), &passProgramLines[p]);
            }
            char line[32];
            if (!isModel2x)
            {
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
                for (int r = 0; r < SHADER_MAX_TEMPORARIES; r++)
                    tempUsed[r] = tempHeld[r] = tempTaken[r] = 0;
                heldRegisterCount = statementRegisterCount = registerHighWater = 0;
                const char* texts[1] = {slot->shader};
                ReserveScratchRegisters(this, texts, 1);
                CompileBlock(slot->shader, &passFragmentLines[p]);
                inPixelProgram = 0;
                if (isModel2x)
                {
                    const char* out = GetOperand("Out");
                    char outCopy[256];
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
                        Emit(&passFragmentLines[p], format, outCopy, reference);
                    }
                    Emit(&passFragmentLines[p], "gl_FragColor = %s", outCopy);
                }
                if (registerHighWater < statementRegisterCount)
                    registerHighWater = statementRegisterCount;
                if (registerHighWater < heldRegisterCount)
                    registerHighWater = heldRegisterCount;
                ShaderLine blank;
                blank.text[0] = 0;
                passFragmentLines[p].PushFront(blank);
                for (int r = SHADER_MAX_TEMPORARIES - 1; r >= 0; r--)
                {
                    if (!tempUsed[r] || (!isModel2x && r > 11))
                        continue;
                    ShaderLine declaration;
                    snprintf(declaration.text, sizeof(declaration.text), isModel2x ? "vec4 r%d" : "TEMP r%d", r);
                    passFragmentLines[p].PushFront(declaration);
                }
                passFragmentLines[p].PushFront(blank);
            }
        }
    }
    if (target == TARGET_D3D)
        AppendText(&techniqueLines, "}");
}
