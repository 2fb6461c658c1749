// The opening of the vertex and pixel programs of a pass: constant bindings, declarations of inputs,
// samplers and structures, and the register aliases of the vertex inputs that they declare.
#include "shaderscript/shader_compiler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Writes the text that opens the vertex and pixel programs of a pass, as effect assembly,
// high-level shader source or ARB vertex program text. Tables pair a format bit with a line of
// source, and two small helpers append the matching lines to one of the compiler's line lists. The
// vertex side picks its inputs from the mode bits, and on the packed and high-level paths it also
// rebuilds the input aliases so that names like iPos resolve to the registers just declared. The
// pixel side resolves the output operand and then writes constants, inputs and samplers. The
// tables and the alias lists describe the same registers, so a change to one has to be matched in
// the other.
struct FormatLine
{
    // One shared bit with the mask is enough to select the line. Several entries may carry the
    // same bit: VF_BLEND brings in both the weights and the indices.
    int bit;
    const char* line;
};

// Stream declarations of the effect's "decl" block, when the program does not declare its inputs.
static const FormatLine k_StreamLines[] = {
    {VF_XYZ, "float v0[3];"},       {VF_BLEND, "float v1[4];"},      {VF_BLEND, "ubyte v2[4];"},
    {VF_NORMAL, "float v3[3];"},    {VF_DIFFUSE, "d3dcolor v5[1];"}, {VF_SPECULAR, "d3dcolor v6[1];"},
    {VF_TEX0, "float v7[2];"},      {VF_TEX1, "float v8[2];"},       {VF_TEX2, "float v9[2];"},
};
// Morphing reads two vertex streams, one per key shape: v0, v3 and v7 come from stream 0, and v1,
// v4 and v8 from stream 1. The order matters, because each "stream" line governs the declarations
// after it.
static const char* const k_MorphStreamLines[] = {"stream 0;",    "float v0[3];", "float v3[3];", "float v7[2];",
                                                 "stream 1;",    "float v1[3];", "float v4[3];", "float v8[2];"};

// Input declarations of vs.1.1 (fixed layout) and vs.2.x (packed layout).
static const FormatLine k_Vs11Inputs[] = {
    {VF_XYZ, "dcl_position v0"},      {VF_BLEND, "dcl_blendweight v1"}, {VF_BLEND, "dcl_blendindices v2"},
    {VF_NORMAL, "dcl_normal v3"},     {VF_DIFFUSE, "dcl_color0 v5"},    {VF_SPECULAR, "dcl_color1 v6"},
    {VF_TEX0, "dcl_texcoord0 v7"},    {VF_TEX1, "dcl_texcoord1 v8"},    {VF_TEX2, "dcl_texcoord2 v9"},
};
// Skinned layout: weights and indices take v1 and v2, which pushes the texture coordinates up to
// v4 through v6. The numbers must agree with blendAliases in SetPackedInputAliases.
static const FormatLine k_Vs2xBlendInputs[] = {
    {VF_XYZ, "dcl_position v0"},      {VF_BLEND, "dcl_blendweight v1"}, {VF_BLEND, "dcl_blendindices v2"},
    {VF_NORMAL, "dcl_normal v3"},     {VF_DIFFUSE, "dcl_color0 v3"},    {VF_TEX0, "dcl_texcoord0 v4"},
    {VF_TEX1, "dcl_texcoord1 v5"},    {VF_TEX2, "dcl_texcoord2 v6"},
};
// Without weights and indices the texture coordinates start at v2 instead of v4. The numbers must
// agree with plainAliases in SetPackedInputAliases.
static const FormatLine k_Vs2xInputs[] = {
    {VF_XYZ, "dcl_position v0"},      {VF_NORMAL, "dcl_normal v1"},     {VF_DIFFUSE, "dcl_color0 v1"},
    {VF_TEX0, "dcl_texcoord0 v2"},    {VF_TEX1, "dcl_texcoord1 v3"},    {VF_TEX2, "dcl_texcoord2 v4"},
};
static const char* const k_Vs2xMorphInputs[] = {"dcl_position0 v0", "dcl_position1 v1", "dcl_normal0 v2",
                                                "dcl_normal1 v3", "dcl_texcoord v4"};
// Keeps the vs.1.1 numbering, so the normals sit in v3 and v4 and the texture coordinate in v7,
// where the packed morph layout uses v2, v3 and v4.
static const char* const k_Vs11MorphInputs[] = {"dcl_position0 v0", "dcl_position1 v1", "dcl_normal0 v3",
                                                "dcl_normal1 v4", "dcl_texcoord v7"};

// Members of the high-level input structure.
static const FormatLine k_InputMembers[] = {
    {VF_XYZ, "float4 v0 : POSITION;"},     {VF_BLEND, "float4 v1 : BLENDWEIGHT;"},
    {VF_BLEND, "DWORD v2 : BLENDINDICES;"}, {VF_NORMAL, "float3 v3 : NORMAL;"},
    {VF_DIFFUSE, "float4 v5 : COLOR0;"},   {VF_SPECULAR, "float4 v6 : COLOR1;"},
    {VF_TEX0, "float2 v7 : TEXCOORD0;"},   {VF_TEX1, "float2 v8 : TEXCOORD1;"},
    {VF_TEX2, "float2 v9 : TEXCOORD2;"},   {VF_TEX3, "float2 v10 : TEXCOORD3;"},
};
static const char* const k_MorphInputMembers[] = {"float4 v0 : POSITION0;", "float3 v3 : NORMAL0;",
                                                  "float2 v7 : TEXCOORD0;", "float4 v1 : POSITION1;",
                                                  "float3 v4 : NORMAL1;",   "float2 v8 : TEXCOORD1;"};

// ARB attribute bindings.
static const FormatLine k_ArbAttributes[] = {
    {VF_XYZ, "ATTRIB iPos = vertex.attrib[0]"},          {VF_BLEND, "ATTRIB iWeights = vertex.attrib[1]"},
    {VF_BLEND, "ATTRIB iWIndices = vertex.attrib[6]"},   {VF_NORMAL, "ATTRIB iNorm = vertex.attrib[2]"},
    {VF_DIFFUSE, "ATTRIB iDiffuse = vertex.attrib[3]"},  {VF_SPECULAR, "ATTRIB iSpecular = vertex.attrib[4]"},
    {VF_TEX0, "ATTRIB iTexture0 = vertex.attrib[8]"},    {VF_TEX1, "ATTRIB iTexture1 = vertex.attrib[9]"},
    {VF_TEX2, "ATTRIB iTexture2 = vertex.attrib[10]"},
};
static const char* const k_ArbMorphAttributes[] = {
    "ATTRIB iPos = vertex.attrib[0]", "ATTRIB iPos2 = vertex.attrib[1]", "ATTRIB iNorm = vertex.attrib[2]",
    "ATTRIB iNorm2 = vertex.attrib[3]", "ATTRIB iTexture0 = vertex.attrib[8]"};

// Appends the selected lines in table order. The mask is the vertex format for input tables, but
// EmitPixelPrologue passes its section mask here instead.
static void AppendFormatLines(CShaderCompiler* c, ShaderLineList* list, const FormatLine* lines, int count, int mode)
{
    for (int i = 0; i < count; i++)
        if (mode & lines[i].bit)
            c->AppendText(list, lines[i].line);
}

// Appends the whole table without a mask, which suits the morph layouts: their set of inputs is
// fixed and does not depend on the other format bits.
static void AppendLines(CShaderCompiler* c, ShaderLineList* list, const char* const* lines, int count)
{
    for (int i = 0; i < count; i++)
        c->AppendText(list, lines[i]);
}

// Works only on true arrays visible at the point of use. A table passed as a pointer would compile
// and give a wrong count, which is why the helpers take the count as an argument.
#define COUNT_OF(table) ((int)(sizeof(table) / sizeof((table)[0])))

// The vs.2.x input aliases name the registers of the packed layout whatever the format holds.
static void SetPackedInputAliases(CShaderCompiler* c, bool morph, bool blend)
{
    // Starts the list again, so that a name from an earlier layout, such as iPos2 or iWeights,
    // does not linger and resolve to a register that now holds something else.
    c->inputAliases.count = 0;
    if (morph)
    {
        static const RegisterAlias aliases[] = {
            {"iPos", "v0"}, {"iPos2", "v1"}, {"iNorm", "v2"}, {"iNorm2", "v3"}, {"iTexture0", "v4"}};
        for (const RegisterAlias& a : aliases)
            c->AddInputAlias(a.name, a.registerText);
        return;
    }
    // The same name maps to different registers in the two layouts: iTexture0 is v4 with blending
    // and v2 without. The blend flag must therefore be the one that chose the declaration table.
    static const RegisterAlias blendAliases[] = {{"iPos", "v0"},      {"iWeights", "v1"},  {"iWIndices", "v2"},
                                                 {"iNorm", "v3"},     {"iDiffuse", "v3"},  {"iTexture0", "v4"},
                                                 {"iTexture1", "v5"}, {"iTexture2", "v6"}};
    static const RegisterAlias plainAliases[] = {{"iPos", "v0"},      {"iNorm", "v1"},     {"iDiffuse", "v1"},
                                                 {"iTexture0", "v2"}, {"iTexture1", "v3"}, {"iTexture2", "v4"}};
    if (blend)
        for (const RegisterAlias& a : blendAliases)
            c->AddInputAlias(a.name, a.registerText);
    else
        for (const RegisterAlias& a : plainAliases)
            c->AddInputAlias(a.name, a.registerText);
}

// Maps the input names to members of the structure variable "i", using the member names of
// VS_INPUT. Morphing is tested first and returns early, so blend has no effect on a morphing pass.
static void SetHighLevelInputAliases(CShaderCompiler* c, bool morph, bool blend)
{
    c->inputAliases.count = 0;
    if (morph)
    {
        static const RegisterAlias aliases[] = {
            {"iPos", "i.v0"}, {"iPos2", "i.v1"}, {"iNorm", "i.v3"}, {"iNorm2", "i.v4"}, {"iTexture0", "i.v7"}};
        for (const RegisterAlias& a : aliases)
            c->AddInputAlias(a.name, a.registerText);
        return;
    }
    c->AddInputAlias("iPos", "i.v0");
    if (blend)
    {
        // The indices, and on Direct3D 10 the weights too, are read through plain names rather
        // than members of "i". The program body has to define those names before it uses them.
        c->AddInputAlias("iWeights", c->isD3D10 ? "Weights" : "i.v1");
        c->AddInputAlias("iWIndices", "WInd");
    }
    // These are added whatever the format holds, so an alias does not prove that the member
    // exists. Without VF_TEX1, iTexture1 still maps to i.v8 although VS_INPUT has no v8.
    static const RegisterAlias aliases[] = {{"iNorm", "i.v3"},     {"iDiffuse", "i.v5"},  {"iSpecular", "i.v6"},
                                            {"iTexture0", "i.v7"}, {"iTexture1", "i.v8"}, {"iTexture2", "i.v9"},
                                            {"iTexture3", "i.v10"}};
    for (const RegisterAlias& a : aliases)
        c->AddInputAlias(a.name, a.registerText);
}

// Takes one of three routes: effect assembly when bit 2 of mode is set without isModel3,
// high-level source when both are set, and ARB text otherwise. The mode bits select the inputs;
// sectionMask matters only to the ARB route, where it selects the outputs. The assembly route
// returns with its "asm" brace still open, so the instructions appended next fall inside it.
void CShaderCompiler::EmitVertexPrologue(int pass, int mode, int sectionMask)
{
    registerHighWater = 0;
    const bool morph = (mode & VF_MORPH) != 0;
    const bool blend = (mode & VF_BLEND) != 0;
    const bool shaderInputs = (mode & SHADER_FLAG_SHADER_INPUTS) != 0;
    // Limits the constant loops to the register file of the target, 96 registers for vs.1.1 and
    // 256 for vs.2.x, even if constantNextRegister has gone further.
    const int lastConstant = isModel2x ? 256 : 96;
    char line[2048];

    if ((mode & 2) && !isModel3)
    {
        AppendText(&techniqueLines, "");
        for (int r = 0; r < lastConstant && r < constantNextRegister; r++)
        {
            // Registers without a name get no binding line of their own.
            if (constantNames[r] == nullptr)
                continue;
            // The low 16 bits hold the constant's type. A matrix fills four registers, so one at
            // register 8 is bound by a single "VertexShaderConstant4[8]" line, while other types
            // bind one register.
            const int count = (constantTypes[r] & 0xFFFF) == CONSTANT_MATRIX ? 4 : 1;
            // A constant with a value text is written as a literal in braces; otherwise the angle
            // brackets refer to the effect parameter of that name.
            if (constantValueTexts[r] != nullptr)
                snprintf(line, sizeof(line), "VertexShaderConstant%d[%d] = { %s };", count, r, constantValueTexts[r]);
            else
                snprintf(line, sizeof(line), "VertexShaderConstant%d[%d] = <%s>;", count, r, constantNames[r]);
            AppendText(&techniqueLines, line);
        }
        AppendText(&techniqueLines, "");
        AppendText(&techniqueLines, "VertexShader =");
        AppendText(&techniqueLines, "decl");
        AppendText(&techniqueLines, "{");
        // The inputs are declared in exactly one place: here in the "decl" block, or by dcl lines
        // after the version when the program declares its own. In the second case the block is
        // left empty.
        if (!shaderInputs)
        {
            if (morph)
                AppendLines(this, &techniqueLines, k_MorphStreamLines, COUNT_OF(k_MorphStreamLines));
            else
                AppendFormatLines(this, &techniqueLines, k_StreamLines, COUNT_OF(k_StreamLines), mode);
        }
        AppendText(&techniqueLines, "}");
        AppendText(&techniqueLines, "asm");
        AppendText(&techniqueLines, "{");
        // The version has to be the first instruction of the assembly, ahead of any dcl line.
        AppendText(&techniqueLines, isModel2x ? "vs.2.x" : "vs.1.1");
        if (!shaderInputs)
            return;
        if (isModel2x)
        {
            // The order of these tests, morph before blend before plain, is the same as in
            // SetPackedInputAliases. If the two differed, the names would point at registers
            // declared for other inputs.
            if (morph)
                AppendLines(this, &techniqueLines, k_Vs2xMorphInputs, COUNT_OF(k_Vs2xMorphInputs));
            else if (blend)
                AppendFormatLines(this, &techniqueLines, k_Vs2xBlendInputs, COUNT_OF(k_Vs2xBlendInputs), mode);
            else
                AppendFormatLines(this, &techniqueLines, k_Vs2xInputs, COUNT_OF(k_Vs2xInputs), mode);
            SetPackedInputAliases(this, morph, blend);
        }
        else if (morph)
        {
            // Neither vs.1.1 branch touches inputAliases, so the names keep whatever registers
            // they already had.
            AppendLines(this, &techniqueLines, k_Vs11MorphInputs, COUNT_OF(k_Vs11MorphInputs));
        }
        else
        {
            AppendFormatLines(this, &techniqueLines, k_Vs11Inputs, COUNT_OF(k_Vs11Inputs), mode);
        }
        return;
    }

    // The assembly case has returned by now, so reaching this branch means isModel3 is set.
    if (mode & 2)
    {
        AppendText(&techniqueLines, "");
        for (int i = 0; i < SHADER_MAX_TEXTURES; i++)
        {
            if (textureNames[i] == nullptr)
                continue;
            snprintf(line, sizeof(line), isD3D10 ? "Texture2D %s;" : "Texture %s;", textureNames[i]);
            AppendText(&staticLines, line);
        }
        AppendText(&techniqueLines, "");
        for (int r = 0; r < lastConstant && r < constantNextRegister; r++)
        {
            if (constantNames[r] == nullptr)
                continue;
            // The type word is split in two: the low half is the type, the upper half an array
            // length. A matrix with length 3 becomes "float4x4 Name[3];", and one with length 0 is
            // declared as a single matrix.
            const int type = constantTypes[r] & 0xFFFF;
            const int length = constantTypes[r] >> 16;
            if (constantValueTexts[r] != nullptr)
                snprintf(line, sizeof(line), "float4 %s = { %s };", constantNames[r], constantValueTexts[r]);
            else if (type != CONSTANT_MATRIX)
                snprintf(line, sizeof(line), "float4 %s;", constantNames[r]);
            else if (length > 0)
                snprintf(line, sizeof(line), "float4x4 %s[%d];", constantNames[r], length);
            else
                snprintf(line, sizeof(line), "float4x4 %s;", constantNames[r]);
            AppendText(&staticLines, line);
        }
        // VS_INPUT carries no pass number, so it is written once, from the format of pass 0. The
        // aliases below are still rebuilt for every pass.
        if (pass == 0)
        {
            AppendText(&inputStructLines, "struct VS_INPUT");
            AppendText(&inputStructLines, "{");
            if (morph)
            {
                AppendLines(this, &inputStructLines, k_MorphInputMembers, COUNT_OF(k_MorphInputMembers));
            }
            else
            {
                for (const FormatLine& member : k_InputMembers)
                {
                    if (!(mode & member.bit))
                        continue;
                    // Only the DWORD blend indices start with 'D', so this test leaves out that
                    // one member on Direct3D 10. A new member whose type begins with that letter
                    // would be dropped as well.
                    if (isD3D10 && member.line[0] == 'D')
                        continue;
                    AppendText(&inputStructLines, member.line);
                }
            }
            AppendText(&inputStructLines, "};");
        }
        SetHighLevelInputAliases(this, morph, blend);
        return;
    }

    // This combination gets no prologue at all; only registerHighWater has changed.
    if (isModel2x)
        return;
    // The mask keeps the index between 0 and 7.
    ShaderLineList* program = &passProgramLines[pass & 7];
    if (morph)
        AppendLines(this, program, k_ArbMorphAttributes, COUNT_OF(k_ArbMorphAttributes));
    else
        AppendFormatLines(this, program, k_ArbAttributes, COUNT_OF(k_ArbAttributes), mode);
    AppendText(program, "");
    // From here on the outputs follow sectionMask, not the vertex format, so an output can be
    // declared without a matching input.
    if (sectionMask & VF_XYZ)
        AppendText(program, "OUTPUT oPos = result.position");
    // In ARB programs result.color is the same as result.color.primary. The longer form is used
    // when a secondary colour is declared beside it.
    if (sectionMask & VF_DIFFUSE)
        AppendText(program, (sectionMask & VF_SPECULAR) ? "OUTPUT oDiffuse = result.color.primary"
                                                        : "OUTPUT oDiffuse = result.color");
    if (sectionMask & VF_SPECULAR)
        AppendText(program, "OUTPUT oSpecular = result.color.secondary");
    // Relies on the five texture bits being consecutive from VF_TEX0 upward. For k = 2 the tested
    // bit is VF_TEX0 << 2 and the line reads "OUTPUT oTexture2 = result.texcoord[2]".
    for (int k = 0; k < 5; k++)
    {
        if (!(sectionMask & (VF_TEX0 << k)))
            continue;
        snprintf(line, sizeof(line), "OUTPUT oTexture%d = result.texcoord[%d]", k, k);
        AppendText(program, line);
    }
    AppendText(program, "");
    AppendText(program, "ADDRESS A0");
    AppendText(program, "");
}

// Pixel inputs declared by ps.2.x for the sections a pass has.
static const FormatLine k_PixelInputs[] = {
    {VF_DIFFUSE, "dcl v0"},  {VF_SPECULAR, "dcl v1"}, {0x40, "dcl t0"},     {0x80, "dcl t1"},
    {0x100, "dcl t2"},       {0x200, "dcl t3"},       {0x400, "dcl t4"},    {0x100000, "dcl t5"},
    {0x200000, "dcl t6"},    {0x400000, "dcl t7"},
};

// Members of the high-level structure that carries a pass's vertex outputs to its pixel program.
static const FormatLine k_PixelStructMembers[] = {
    {VF_DIFFUSE, "float4 v0 : COLOR0;"},      {VF_SPECULAR, "float4 v1 : COLOR1;"},
    {0x40, "float4 t0 : TEXCOORD0;"},         {0x80, "float4 t1 : TEXCOORD1;"},
    {0x100, "float4 t2 : TEXCOORD2;"},        {0x200, "float4 t3 : TEXCOORD3;"},
    {0x400, "float4 t4 : TEXCOORD4;"},        {0x100000, "float4 t5 : TEXCOORD5;"},
    {0x200000, "float4 t6 : TEXCOORD6;"},     {0x400000, "float4 t7 : TEXCOORD7;"},
};

// Resolves "Out" as a destination and keeps a copy for the pixel program.
static void PreparePixelProgram(CShaderCompiler* c)
{
    c->ResetRegisterUse();
    const char* out = c->ResolveOperand("Out", 1);
    // The compiler owns this copy, so the one from the previous program is released first. It
    // stays null if "Out" does not resolve or the allocation fails, and users of the field must
    // allow for that.
    free(c->pixelOutputOperand);
    c->pixelOutputOperand = nullptr;
    if (out != nullptr)
    {
        const size_t n = strlen(out) + 1;
        c->pixelOutputOperand = (char*)malloc(n);
        if (c->pixelOutputOperand != nullptr)
            memcpy(c->pixelOutputOperand, out, n);
    }
    // Taken last, so that it reflects what resetting and resolving "Out" have left in
    // heldRegisterCount.
    c->statementRegisterCount = c->heldRegisterCount;
}

// With isModel3 everything goes to structLines, and the parts shared by all passes are written for
// pass 0 only. Otherwise an assembly block is opened in techniqueLines and left open for the
// instructions. Both routes call PreparePixelProgram before adding the depth alias.
void CShaderCompiler::EmitPixelPrologue(int pass, int sectionMask)
{
    char line[2048];
    if (isModel3)
    {
        PreparePixelProgram(this);
        // Marked after PreparePixelProgram, because that call resets the register use.
        tempUsed[0] = 1;
        // The alias names a member that PS_OUTPUT has only under the same depthOutput flag, so the
        // two tests must stay in step.
        if (depthOutput)
            AddOutputAlias("Depth", "o.Depth");
        phaseDeclared = 1;
        if (pass == 0)
        {
            for (int i = 0; i < pixelConstantCount; i++)
            {
                // Constants without a value text are not declared here.
                if (pixelConstantNames[i] == nullptr || pixelConstantValueTexts[i] == nullptr)
                    continue;
                snprintf(line, sizeof(line), pixelConstantKinds[i] == 1 ? "float4  %s = { %s };" : "float4x4  %s = { %s };",
                         pixelConstantNames[i], pixelConstantValueTexts[i]);
                AppendText(&structLines, line);
            }
        }
        AppendText(&structLines, "");
        if (pass == 0)
        {
            AppendText(&structLines, "struct PS_OUTPUT");
            AppendText(&structLines, "{");
            AppendText(&structLines, isD3D10 ? "float4 Out : SV_Target;" : "float4 Out : COLOR0;");
            if (depthOutput)
                AppendText(&structLines, isD3D10 ? "float Depth : SV_Depth;" : "float Depth : DEPTH;");
            AppendText(&structLines, "};");
            AppendText(&structLines, "");
        }
        // Each pass gets its own numbered structure, such as VS_OUTPUT2 for pass 2, because its
        // members depend on that pass's sectionMask. The position is always included.
        snprintf(line, sizeof(line), "struct VS_OUTPUT%d", pass);
        AppendText(&structLines, line);
        AppendText(&structLines, "{");
        AppendText(&structLines, isD3D10 ? "float4 p0 : SV_POSITION;" : "float4 p0 : POSITION;");
        for (const FormatLine& member : k_PixelStructMembers)
            if (sectionMask & member.bit)
                AppendText(&structLines, member.line);
        AppendText(&structLines, "};");
        AppendText(&structLines, "");
        // The samplers are common to all passes, and declaring them again would repeat the same
        // names.
        if (pass != 0)
            return;
        if (isD3D10)
        {
            // Direct3D 10 separates textures from sampling state, so one sampler without a texture
            // serves them all. The other branch needs a sampler for each texture, as the texture
            // is part of its state.
            static const char* const sampler[] = {"SamplerState s0", "{", "Filter = MIN_MAG_MIP_LINEAR;",
                                                  "AddressU = Wrap;", "AddressV = Wrap;", "};"};
            AppendLines(this, &structLines, sampler, COUNT_OF(sampler));
        }
        else
        {
            for (int i = 0; i < textureCount; i++)
            {
                // The sampler number is the texture's index, so s1 reads from textureNames[1].
                snprintf(line, sizeof(line), "sampler s%d = ", i);
                AppendText(&structLines, line);
                AppendText(&structLines, "sampler_state");
                AppendText(&structLines, "{");
                snprintf(line, sizeof(line), "Texture = <%s>;", textureNames[i] != nullptr ? textureNames[i] : "");
                AppendText(&structLines, line);
                AppendText(&structLines, "MipFilter = LINEAR;");
                AppendText(&structLines, "MinFilter = LINEAR;");
                AppendText(&structLines, "MagFilter = LINEAR;");
                AppendText(&structLines, "};");
            }
        }
        AppendText(&structLines, "");
        return;
    }

    AppendText(&techniqueLines, "PixelShader =");
    AppendText(&techniqueLines, "asm");
    AppendText(&techniqueLines, "{");
    AppendText(&techniqueLines, isModel2x ? "ps.2.x" : "ps.1.4");
    AppendText(&techniqueLines, "");
    PreparePixelProgram(this);
    // ps.1.4 has only the constants c0 to c7.
    const int lastConstant = isModel2x ? SHADER_MAX_PIXEL_CONSTANTS : 8;
    if (isModel2x)
        AddOutputAlias("Depth", "oDepth");
    // The phase instruction belongs to ps.1.4, so only that version starts with the phase still
    // undeclared.
    phaseDeclared = isModel2x ? 1 : 0;
    for (int i = 0; i < lastConstant && i < pixelConstantCount; i++)
    {
        if (pixelConstantNames[i] == nullptr || pixelConstantValueTexts[i] == nullptr)
            continue;
        // The index is the register number: a value text "0, 0.5, 1, 2" at index 3 gives "def  c3,
        // 0, 0.5, 1, 2". Skipped entries leave gaps and do not shift later registers.
        snprintf(line, sizeof(line), "def  c%d, %s", i, pixelConstantValueTexts[i]);
        AppendText(&techniqueLines, line);
    }
    AppendText(&techniqueLines, "");
    // ps.1.4 has no dcl instructions, so its prologue ends with the constants.
    if (!isModel2x)
        return;
    AppendFormatLines(this, &techniqueLines, k_PixelInputs, COUNT_OF(k_PixelInputs), sectionMask);
    AppendText(&techniqueLines, "");
    // Samplers are declared from the global render state slots, not from textureNames, so the
    // slots must be filled before this call. Empty slots are passed over: textures in slots 0 and
    // 2 declare s0 and s2.
    for (int n = 0; n < RENDER_STATE_TEXTURE_COUNT; n++)
    {
        if (g_RenderStateSlots.textures[n] == nullptr)
            continue;
        snprintf(line, sizeof(line), "dcl_2d s%d", n);
        AppendText(&techniqueLines, line);
    }
    AppendText(&techniqueLines, "");
}
