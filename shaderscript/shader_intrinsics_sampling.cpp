// Texture reads and pixel-program intrinsics: the ps.1.4 "phase" marker, "sample" and its swizzled
// form, and "coord", which passes a texture coordinate on as a value.
#include "shaderscript/render_state_tables.h"
#include "shaderscript/shader_compiler.h"
#include "shaderscript/shader_intrinsics.h"
#include "shaderscript/shader_scratch.h"
#include "shaderscript/shader_shapes.h"

#include <cstdio>
#include <cstring>

constexpr int RS_VALUE_POINT = 572;
constexpr int RS_SLOT_MIP0 = 28;

// Writes the phase line of ps.1.4; the chain then goes on.
static char* Phase(CShaderCompiler* c, const char*, const char*, const char*, ShaderLineList* list)
{
    if (c->target == TARGET_D3D && !c->isModel2x)
    {
        c->AppendText(list, "phase");
        c->phaseDeclared = 1;
    }
    return nullptr;
}

// The stage number and coordinate text of a read; false (a syntax error) for a malformed call or a
// stage beyond lastStage, which would be read past the sixteen texture bindings or, in ps.1.4,
// written as a register beyond r5 that the assembler refuses after a compile that succeeded.
static bool StageAndCoordinate(CShaderCompiler* c, const char* args, int* stage, char** coordinate, int lastStage)
{
    char* first;
    if (!SplitTwoArguments(args, &first, coordinate) || sscanf(first, "%d", stage) != 1 || *stage < 0 ||
        *stage > lastStage)
    {
        c->hasSyntaxError = 1;
        return false;
    }
    return true;
}

// The 1.x read: ps.1.4 writes the register of the stage; ARB (and the CPU target) a TEX line.
static char* SampleModel1(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    if (c->isModel2x)
        return nullptr;
    int stage = 0;
    char* coordinateText = nullptr;
    const int lastStage = c->target == TARGET_D3D ? 5 : 15;
    if (!StageAndCoordinate(c, args, &stage, &coordinateText, lastStage))
        return ScratchCopy(d);
    const char* coordinate = c->GetOperand(coordinateText);
    if (c->target != TARGET_D3D)
    {
        c->Emit(list, "TEX %s,%s,texture[%d],2D", d, coordinate, stage);
        return ScratchCopy(d);
    }
    char* result = NextScratchText();
    ScratchPrintf(result, "r%d", stage);
    if (coordinate[0] == 'r' && c->phaseDeclared == 0)
    {
        c->phaseDeclared = 1;
        c->AppendText(list, "phase");
    }
    c->Emit(list, "texld %s,%s", result, coordinate);
    return result;
}

// Position of a texture name among the declared textures (the last equal one), 0 when none.
static int SamplerOf(const CShaderCompiler* c, const char* name)
{
    int k = 0;
    for (int i = 0; name != nullptr && i < c->textureCount; i++)
        if (c->textureNames[i] != nullptr && strcmp(c->textureNames[i], name) == 0)
            k = i;
    return k;
}

// The reads of the 2.x and high-level models; swizzled when the call reads sample.<selection>(...).
static char* SampleModel2(CShaderCompiler* c, const char* expression, const char* args, const char* d,
                          ShaderLineList* list, bool swizzled)
{
    if (!c->isModel2x)
        return nullptr;
    int stage = 0;
    char* coordinateText = nullptr;
    if (!StageAndCoordinate(c, args, &stage, &coordinateText, RENDER_STATE_TEXTURE_COUNT - 1))
        return ScratchCopy(d);
    c->GetOperand(coordinateText);
    const char* coordinate = c->OperandOrCompiled(coordinateText, c->DestinationMask(d), list);
    const char* name = g_RenderStateSlots.textures[stage];
    // A stage without a texture has no name to read in the forms that write one: the line would
    // name no texture at all.
    if (name == nullptr && (c->Form() == FORM_GLSL || (c->Form() == FORM_HLSL && c->isD3D10)))
    {
        c->hasSyntaxError = 1;
        return ScratchCopy(d);
    }
    const char* into = d;
    char* result = ScratchCopy(d);
    if (swizzled)
    {
        const char* t = c->FreshTemporary("");
        const char* dot = expression + strlen("sample");
        const int open = FindCharIndex(dot, '(');
        ScratchPrintf(result, "%s%.*s", t, open < 0 ? 0 : open, dot);
        into = t;
    }
    const bool whole = FindSwizzleDot(coordinate) < 0;
    switch (c->Form())
    {
    case FORM_GLSL:
        c->Emit(list, "%s = texture2D(%s, vec2(%s))", into, name, coordinate);
        break;
    case FORM_D3D:
        c->Emit(list, "texld %s,%s,s%d", into, coordinate, stage);
        break;
    case FORM_HLSL:
        if (!c->isD3D10)
        {
            c->Emit(list, whole ? "%s = tex2D(s%d, %s.xy)" : "%s = tex2D(s%d, %s)", into, SamplerOf(c, name),
                    coordinate);
        }
        else if (stage < 8 && g_RenderStateSlots.states[RS_SLOT_MIP0 + stage] == RS_VALUE_POINT)
        {
            c->Emit(list, whole ? "%s = %s.SampleLevel(s0, %s.xy,0)" : "%s = %s.SampleLevel(s0, %s,0)", into, name,
                    coordinate);
        }
        else if (swizzled)
        {
            c->Emit(list, whole ? "%s = %s.Sample(s%d, %s.xy)" : "%s = %s.Sample(s%d, %s)", into, name, stage,
                    coordinate);
        }
        else
        {
            c->Emit(list, whole ? "%s = %s.Sample(s0, %s.xy)" : "%s = %s.Sample(s0, %s)", into, name, coordinate);
        }
        break;
    default:
        break;
    }
    return result;
}

static char* SampleSwizzled(CShaderCompiler* c, const char* expression, const char* args, const char* d,
                            ShaderLineList* list)
{
    return SampleModel2(c, expression, args, d, list, true);
}

static char* SamplePlain(CShaderCompiler* c, const char* expression, const char* args, const char* d,
                         ShaderLineList* list)
{
    return SampleModel2(c, expression, args, d, list, false);
}

static char* Coord(CShaderCompiler* c, const char*, const char* args, const char* d, ShaderLineList* list)
{
    const char* a = c->GetOperand(args);
    switch (c->Form())
    {
    case FORM_D3D:
        if (c->isModel2x)
            c->Emit(list, "mov %s,%s", d, a);
        else
            c->Emit(list, strchr(d, '.') == nullptr ? "texcrd %s.rgb,%s" : "texcrd %s,%s", d, a);
        break;
    case FORM_GLSL:
    case FORM_HLSL:
        c->Emit(list, "%s = %s", d, a);
        break;
    default:
        c->Emit(list, "MOV %s,%s", d, a);
        break;
    }
    return ScratchCopy(d);
}

const IntrinsicEntry g_SamplingHeadIntrinsics[] = {
    {"phase", Phase},
    {"sample", SampleModel1},
    {"sample.", SampleSwizzled},
    {"sample", SamplePlain},
    {nullptr, nullptr},
};

const IntrinsicEntry g_CoordIntrinsics[] = {
    {"coord", Coord},
    {nullptr, nullptr},
};
