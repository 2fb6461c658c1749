// Effect text assembly: the line lists of a compilation joined into one text, indented by brace
// depth; for the high-level target the technique is first rebuilt from the per-pass functions, and
// for OpenGL and the CPU target from the vertex program lists.
#include "shaderscript/shader_compiler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Assembles the final program texts by filling techniqueLines and flattening it with JoinLines.
// BuildEffectText rebuilds the list from the per-pass functions for Direct3D model 3, and
// otherwise calls BuildVertexProgramLines, which leaves the list alone for Direct3D and refills it
// for the other targets. BuildFragmentProgramText uses the same list for one pass, so the vertex
// lines are gone once it has run, though a text already joined is a separate buffer. Line
// positions recorded earlier are shifted along the way, which is why running line counts travel
// with the appends.
static void AppendAll(CShaderCompiler* c, ShaderLineList* to, const ShaderLineList& from, int* k)
{
    for (const ShaderLineNode* n = from.first; n != nullptr; n = n->next)
    {
        c->AppendText(to, n->value.text);
        if (k != nullptr)
            (*k)++;
    }
}

// Keeps k equal to the number of lines in techniqueLines, which the recorded line positions depend
// on. The count rises even if AppendText refuses the line, but BuildEffectText then returns no
// text.
static void AppendCounted(CShaderCompiler* c, const char* text, int* k)
{
    c->AppendText(&c->techniqueLines, text);
    (*k)++;
}

// Joins the lines of a list: two spaces per brace level, a line feed after each.
static char* JoinLines(CShaderCompiler* c, const ShaderLineList& list)
{
    size_t size = 0;
    int depth = 0;
    int index = 0;
    for (const ShaderLineNode* n = list.first; n != nullptr; n = n->next, index++)
    {
        const char* line = n->value.text;
        // A line starting with "}" steps out before it is written, and one starting with "{" steps
        // in only for the lines after it. Only the first character counts, so a brace further
        // along changes nothing, and a surplus "}" stays at depth 0.
        const int level = line[0] == '}' ? (depth > 0 ? depth - 1 : 0) : depth;
        // Turns a section's starting line index into the character offset of that line in the
        // joined text, taken before its indentation. The search runs from the highest section down
        // and stops at the first match, so when several sections start on one line only the
        // highest is updated.
        for (int j = 10; j >= 0; j--)
        {
            if (c->finalSectionStarts[j] == index)
            {
                c->finalSectionLines[j] = (int)size;
                break;
            }
        }
        size += strlen(line) + 2 * (size_t)level + 1;
        depth = line[0] == '{' ? depth + 1 : level;
    }
    // The lines "{", "a;" and "}" need 2 + 5 + 2 = 9 characters, plus one for the closing zero.
    // The caller receives the buffer and has to free it.
    char* text = (char*)malloc(size + 1);
    if (text == nullptr)
        return nullptr;
    size_t at = 0;
    depth = 0;
    // This pass must work out level and depth exactly as the measuring pass did, or the writes
    // would overrun the buffer.
    for (const ShaderLineNode* n = list.first; n != nullptr; n = n->next)
    {
        const char* line = n->value.text;
        const int level = line[0] == '}' ? (depth > 0 ? depth - 1 : 0) : depth;
        memset(text + at, ' ', 2 * (size_t)level);
        at += 2 * (size_t)level;
        const size_t length = strlen(line);
        memcpy(text + at, line, length);
        at += length;
        text[at++] = '\n';
        depth = line[0] == '{' ? depth + 1 : level;
    }
    text[at] = 0;
    return text;
}

// Index of the first line of a list that contains a text, counted from base; -1 when none.
static int LineContaining(const ShaderLineList& list, const char* pattern, int base)
{
    int i = 0;
    for (const ShaderLineNode* n = list.first; n != nullptr; n = n->next, i++)
        if (ContainsSubstring(n->value.text, pattern))
            return base + i;
    return -1;
}

static void RebuildHighLevel(CShaderCompiler* c)
{
    // Counts the lines placed so far and starts at zero together with the cleared list, so k is
    // also the index of the next line.
    int k = 0;
    c->techniqueLines.Clear();
    AppendAll(c, &c->techniqueLines, c->staticLines, &k);
    AppendCounted(c, "", &k);
    AppendAll(c, &c->techniqueLines, c->structLines, &k);
    AppendCounted(c, "", &k);
    AppendAll(c, &c->techniqueLines, c->inputStructLines, &k);
    AppendCounted(c, "", &k);
    char line[128];
    for (int p = 0; p < c->passCount && p < SHADER_MAX_PASS_LISTS; p++)
    {
        // Function ends are recorded relative to their own list; adding k before that list is
        // appended makes them positions in the whole text. With k at 12, an end of 5 becomes 17.
        // The shift is made in place, so the ends must still be relative when this runs.
        for (int f = 0; f < c->vertexFunctionCounts[p] && f < 65; f++)
            c->vertexFunctionLineEnds[f][p] += k;
        AppendAll(c, &c->techniqueLines, c->passVertexFunctionLines[p], &k);
        AppendCounted(c, "", &k);
        // Searched before the append, while k is still the index this list's first line will get;
        // a match on its third line with k at 20 gives 22. The result is -1 if no line matches.
        c->passVertexFunctionLine[p] = LineContaining(c->passVertexLines[p], "RenderPassVS", k);
        AppendAll(c, &c->techniqueLines, c->passVertexLines[p], &k);
        AppendCounted(c, "", &k);
        for (int f = 0; f < c->pixelFunctionCounts[p] && f < 65; f++)
            c->pixelFunctionLineEnds[f][p] += k;
        AppendAll(c, &c->techniqueLines, c->passPixelFunctionLines[p], &k);
        AppendCounted(c, "", &k);
        c->passPixelFunctionLine[p] = LineContaining(c->passPixelLines[p], "RenderPassPS", k);
        AppendAll(c, &c->techniqueLines, c->passPixelLines[p], &k);
        AppendCounted(c, "", &k);
    }
    AppendCounted(c, "", &k);
    AppendCounted(c, c->isD3D10 ? "technique10 T0" : "TECHNIQUE T0", &k);
    AppendCounted(c, "{", &k);
    // Uses the same bound as the loop above, so a pass block is written just for passes whose
    // function lists were appended. The number p has to agree with the RenderPassVS and
    // RenderPassPS names in those lists.
    for (int p = 0; p < c->passCount && p < SHADER_MAX_PASS_LISTS; p++)
    {
        AppendCounted(c, "", &k);
        snprintf(line, sizeof(line), c->isD3D10 ? "pass P%d" : "PASS P%d", p);
        AppendCounted(c, line, &k);
        AppendCounted(c, "{", &k);
        AppendCounted(c, "", &k);
        // A pass without pixel lines has no RenderPassPS function to compile, so its pixel shader
        // statement is left out.
        const bool pixel = c->passPixelLines[p].GetCount() > 0;
        if (c->isD3D10)
        {
            snprintf(line, sizeof(line), "SetVertexShader(CompileShader(vs_4_0, RenderPassVS%d()));", p);
            AppendCounted(c, line, &k);
            AppendCounted(c, "", &k);
            if (pixel)
            {
                snprintf(line, sizeof(line), "SetPixelShader(CompileShader(ps_4_0, RenderPassPS%d()));", p);
                AppendCounted(c, line, &k);
                AppendCounted(c, "", &k);
            }
            AppendCounted(c, "SetGeometryShader(NULL);", &k);
            AppendCounted(c, "", &k);
        }
        else
        {
            snprintf(line, sizeof(line), "VertexShader = compile vs_3_0 RenderPassVS%d();", p);
            AppendCounted(c, line, &k);
            AppendCounted(c, "", &k);
            if (pixel)
            {
                snprintf(line, sizeof(line), "PixelShader  = compile ps_3_0 RenderPassPS%d();", p);
                AppendCounted(c, line, &k);
                AppendCounted(c, "", &k);
            }
        }
        // The states come after the shader statements but inside the braces of the pass, since
        // they belong to it.
        AppendAll(c, &c->techniqueLines, c->passStateLines[p], &k);
        AppendCounted(c, "", &k);
        AppendCounted(c, "}", &k);
    }
    AppendCounted(c, "}", &k);
    AppendCounted(c, "", &k);
}

// A program line gets its ";" unless it is empty or a loop or brace line.
static void AppendProgramLine(CShaderCompiler* c, const char* text)
{
    // A ";" after a loop header would end the loop with an empty body, and one after a brace line
    // is not needed.
    if (text[0] == 0 || strstr(text, "for") != nullptr || strchr(text, '{') != nullptr || strchr(text, '}') != nullptr)
    {
        c->AppendText(&c->techniqueLines, text);
        return;
    }
    char line[600];
    snprintf(line, sizeof(line), "%s;", text);
    c->AppendText(&c->techniqueLines, line);
}

// Refills techniqueLines in the order header, declarations, temporaries, program lines and closing
// line. Direct3D returns at once, which keeps the technique lines already gathered there. Only the
// lists of pass 0 are used for the vertex program.
void CShaderCompiler::BuildVertexProgramLines()
{
    CShaderCompiler* c = this;
    if (c->target == TARGET_D3D)
        return;
    // The table holds eight slots per technique, and the vertex program uses the first of them:
    // technique 1 reads slot 8. The mask keeps the index within 0 to 63, so technique 8 wraps to
    // slot 0.
    const int* starts = c->sectionLineStarts[(c->selectedTechnique * 8) & 63];
    for (int j = 0; j < 11; j++)
        c->finalSectionStarts[j] = starts[j] + c->vertexDeclarationLines.GetCount() + c->passTempLines[0].GetCount();
    c->techniqueLines.Clear();
    // An ARB program string has to begin with this header, so it goes in ahead of the
    // declarations.
    if (!c->isModel2x)
        c->AppendText(&c->techniqueLines, "!!ARBvp1.0");
    AppendAll(c, &c->techniqueLines, c->vertexDeclarationLines, nullptr);
    if (c->isModel2x)
    {
        const int format = c->vertexFormat;
        const bool morph = (format & VF_MORPH) != 0;
        c->AppendText(&c->techniqueLines, "attribute vec4 VertexPosition;");
        // Morphing needs a normal and a first texture coordinate even if the format does not list
        // them, so VF_MORPH is tested along with those bits here and below.
        if (format & (VF_NORMAL | VF_MORPH))
            c->AppendText(&c->techniqueLines, "attribute vec3 VertexNormal;");
        if (morph)
        {
            c->AppendText(&c->techniqueLines, "attribute vec4 VertexPosition2;");
            c->AppendText(&c->techniqueLines, "attribute vec3 VertexNormal2;");
        }
        if (format & VF_DIFFUSE)
            c->AppendText(&c->techniqueLines, "attribute vec4 VertexColor;");
        if (format & VF_SPECULAR)
            c->AppendText(&c->techniqueLines, "attribute vec4 VertexSecondaryColor;");
        if (format & (VF_TEX0 | VF_MORPH))
            c->AppendText(&c->techniqueLines, "attribute vec2 MultiTexCoord0;");
        if (format & VF_TEX1)
            c->AppendText(&c->techniqueLines, "attribute vec2 MultiTexCoord1;");
        if (format & VF_TEX2)
            c->AppendText(&c->techniqueLines, "attribute vec2 MultiTexCoord2;");
        if (format & VF_TEX3)
            c->AppendText(&c->techniqueLines, "attribute vec2 MultiTexCoord3;");
        if (format & VF_BLEND)
            c->AppendText(&c->techniqueLines, "attribute vec4 IWeights;");
        c->AppendText(&c->techniqueLines, "");
        if (format & VF_BLEND)
        {
            // Declared outside main and ahead of the user functions, so those functions can read
            // them too; the r registers further down are local to main.
            c->AppendText(&c->techniqueLines, "vec4 Weights;");
            c->AppendText(&c->techniqueLines, "ivec4 WIndices;");
            c->AppendText(&c->techniqueLines, "");
        }
        AppendAll(c, &c->techniqueLines, c->vertexUserFunctionLines, nullptr);
        c->AppendText(&c->techniqueLines, "");
        c->AppendText(&c->techniqueLines, "void main(void)");
        c->AppendText(&c->techniqueLines, "{");
        c->AppendText(&c->techniqueLines, "");
        char line[64];
        for (int r = 0; r < 16; r++)
        {
            snprintf(line, sizeof(line), "vec4 r%d;", r);
            c->AppendText(&c->techniqueLines, line);
        }
        c->AppendText(&c->techniqueLines, "vec4 r29;");
        c->AppendText(&c->techniqueLines, "vec4 r30;");
        c->AppendText(&c->techniqueLines, "vec4 r31;");
        c->AppendText(&c->techniqueLines, "");
        if (format & VF_BLEND)
        {
            static const char* const components[4] = {"x", "y", "z", "w"};
            for (const char* k : components)
            {
                // Each component packs a bone index and a weight as index * 4 + weight. A value of
                // 8.75 gives int(2.1875) = 2 as the index and 8.75 - 8 = 0.75 as the weight, so a
                // weight must stay below 4.
                snprintf(line, sizeof(line), "WIndices.%s  = int(IWeights.%s/4.0);", k, k);
                c->AppendText(&c->techniqueLines, line);
                snprintf(line, sizeof(line), "Weights.%s = IWeights.%s - (float(WIndices.%s)*4.0);", k, k, k);
                c->AppendText(&c->techniqueLines, line);
            }
            c->AppendText(&c->techniqueLines, "");
        }
    }
    c->AppendText(&c->techniqueLines, "");
    // Temporaries get their ";" without the loop and brace test of AppendProgramLine; empty lines
    // are passed on bare so that no lone ";" appears.
    for (const ShaderLineNode* n = c->passTempLines[0].first; n != nullptr; n = n->next)
    {
        if (n->value.text[0] == 0)
        {
            c->AppendText(&c->techniqueLines, "");
            continue;
        }
        char line[600];
        snprintf(line, sizeof(line), "%s;", n->value.text);
        c->AppendText(&c->techniqueLines, line);
    }
    for (const ShaderLineNode* n = c->passProgramLines[0].first; n != nullptr; n = n->next)
        AppendProgramLine(c, n->value.text);
    // The brace closes the main opened above, while ARB assembly requires END as its last
    // statement.
    c->AppendText(&c->techniqueLines, c->isModel2x ? "}" : "END");
}

// Fragment counterpart of BuildVertexProgramLines for one pass, replacing whatever techniqueLines
// held. For Direct3D, or a pass outside the list range, it returns before touching the list or the
// section starts.
void CShaderCompiler::BuildFragmentProgramLines(int pass)
{
    CShaderCompiler* c = this;
    if (c->target == TARGET_D3D || pass < 0 || pass >= SHADER_MAX_PASS_LISTS)
        return;
    // The pass picks the slot inside the technique's group of eight: technique 1, pass 2 reads
    // slot 10.
    const int* starts = c->sectionLineStarts[(c->selectedTechnique * 8 + pass) & 63];
    // These starts have to be set before JoinLines runs, since it looks them up to fill
    // finalSectionLines.
    for (int j = 0; j < 11; j++)
        c->finalSectionStarts[j] =
            starts[j] + c->vertexDeclarationLines.GetCount() + c->passTempLines[pass].GetCount();
    c->techniqueLines.Clear();
    if (!c->isModel2x)
        c->AppendText(&c->techniqueLines, "!!ARBfp1.0");
    AppendAll(c, &c->techniqueLines, c->fragmentDeclarationLines, nullptr);
    AppendAll(c, &c->techniqueLines, c->pixelUserFunctionLines, nullptr);
    c->AppendText(&c->techniqueLines, "");
    if (c->isModel2x)
    {
        c->AppendText(&c->techniqueLines, "");
        c->AppendText(&c->techniqueLines, "void main(void)");
        c->AppendText(&c->techniqueLines, "{");
    }
    for (const ShaderLineNode* n = c->passFragmentLines[pass].first; n != nullptr; n = n->next)
        AppendProgramLine(c, n->value.text);
    c->AppendText(&c->techniqueLines, c->isModel2x ? "}" : "END");
}

// A line the build refused as too long (AppendText) leaves no text, whatever failed before it.
char* CShaderCompiler::BuildEffectText(int)
{
    const int refusedBefore = refusedLineCount;
    // Direct3D below model 3 also takes the first branch; BuildVertexProgramLines returns at once
    // there, and the lines gathered so far are joined as they stand.
    if (!isModel3 || target != TARGET_D3D)
        BuildVertexProgramLines();
    else
        RebuildHighLevel(this);
    if (refusedLineCount != refusedBefore)
        return nullptr;
    return JoinLines(this, techniqueLines);
}

// Returns null when usesPixelShader14 is off, when a line was refused during this build, or when
// the list has two lines or fewer. Otherwise the caller gets a malloc buffer to free. Because
// techniqueLines is shared, the vertex text has to be joined before this is called.
char* CShaderCompiler::BuildFragmentProgramText(int pass)
{
    if (!usesPixelShader14)
        return nullptr;
    const int refusedBefore = refusedLineCount;
    BuildFragmentProgramLines(pass);
    if (refusedLineCount != refusedBefore || techniqueLines.GetCount() <= 2)
        return nullptr;
    return JoinLines(this, techniqueLines);
}

int CShaderCompiler::GetPassCount() const
{
    return passCount;
}
