// Register names of the target: the fixed input, output and pixel-input names of a script mapped to
// the registers of the Direct3D assembly, high-level, ARB or GLSL programs.
#include "shaderscript/shader_compiler.h"

// One script name with its text per program kind. SelectRegisterNames enters assembly when
// isModel3 is zero and highLevel when it is set, so a row yields at most one output alias.
struct AliasRow
{
    const char* name;
    const char* assembly;
    const char* highLevel;
    // Set just for the pixel inputs (Position, Diffuse, Specular, Tex0 to Tex7). With isModel3 set
    // it is entered as a second alias of the same name, in a separate table.
    const char* function;
};

// Outputs and pixel inputs of the Direct3D family; a null text is not entered.
static const AliasRow k_D3DOutputs[] = {
    {"oPos", "oPos", "o.p0", nullptr},
    {"oDiffuse", "oD0", "o.v0", nullptr},
    {"oSpecular", "oD1", "o.v1", nullptr},
    {"oTexture0", "oT0", "o.t0", nullptr},
    {"oTexture1", "oT1", "o.t1", nullptr},
    {"oTexture2", "oT2", "o.t2", nullptr},
    {"oTexture3", "oT3", "o.t3", nullptr},
    {"oTexture4", "oT4", "o.t4", nullptr},
    {"oTexture5", "oT5", "o.t5", nullptr},
    {"oTexture6", "oT6", "o.t6", nullptr},
    {"oTexture7", "oT7", "o.t7", nullptr},
    {"Position", nullptr, "i.p0", "ip0"},
    {"Diffuse", "v0", "i.v0", "iv0"},
    {"Specular", "v1", "i.v1", "iv1"},
    {"Tex0", "t0", "i.t0", "it0"},
    {"Tex1", "t1", "i.t1", "it1"},
    {"Tex2", "t2", "i.t2", "it2"},
    {"Tex3", "t3", "i.t3", "it3"},
    {"Tex4", "t4", "i.t4", "it4"},
    {"Tex5", "t5", "i.t5", "it5"},
    {"Tex6", "t6", "i.t6", "it6"},
    {"Tex7", "t7", "i.t7", "it7"},
};

// Vertex inputs of the Direct3D family without a model 2.x technique (the fixed vs.1.1 layout).
static const RegisterAlias k_D3DInputs[] = {
    {"iPos", "v0"},       {"iPos2", "v1"},     {"iWeights", "v1"},   {"iWIndices", "v2"},
    {"iNorm", "v3"},      {"iNorm2", "v4"},    {"iDiffuse", "v5"},   {"iSpecular", "v6"},
    {"iTexture0", "v7"},  {"iTexture1", "v8"}, {"iTexture2", "v9"},
};

// The same idea for OpenGL: arb is used while isModel2x is zero, glsl once it is set, and a null
// text leaves the name unknown for that kind of program.
struct OpenGLRow
{
    const char* name;
    const char* arb;
    const char* glsl;
    // Chooses the alias table, not the data direction: pixel inputs such as Tex0 are true as well.
    bool output;
};

// OpenGL names in table order; outputs and pixel inputs go to the output aliases.
static const OpenGLRow k_OpenGLNames[] = {
    {"iPos", "iPos", "VertexPosition", false},
    {"iNorm", "iNorm", "VertexNormal", false},
    {"iPos2", "iPos2", "VertexPosition2", false},
    {"iNorm2", "iNorm2", "VertexNormal2", false},
    {"iDiffuse", "iDiffuse", "VertexColor", false},
    {"iSpecular", "iSpecular", "VertexSecondaryColor", false},
    {"iTexture0", "iTexture0", "MultiTexCoord0", false},
    {"iTexture1", "iTexture1", "MultiTexCoord1", false},
    {"iTexture2", "iTexture2", "MultiTexCoord2", false},
    {"iTexture3", nullptr, "MultiTexCoord3", false},
    {"iWeights", "iWeights", "Weights", false},
    {"iWIndices", "iWIndices", "WIndices", false},
    {"Address", "A0.x", "A0.x", false},
    {"oPos", "oPos", "gl_Position", true},
    {"oDiffuse", "oDiffuse", "gl_FrontColor", true},
    {"oSpecular", "oSpecular", "gl_FrontSecondaryColor", true},
    {"oTexture0", "oTexture0", "gl_TexCoord[0]", true},
    {"oTexture1", "oTexture1", "gl_TexCoord[1]", true},
    {"oTexture2", "oTexture2", "gl_TexCoord[2]", true},
    {"oTexture3", "oTexture3", "gl_TexCoord[3]", true},
    {"oTexture4", "oTexture4", "gl_TexCoord[4]", true},
    {"oTexture5", nullptr, "gl_TexCoord[5]", true},
    {"oTexture6", nullptr, "gl_TexCoord[6]", true},
    {"oTexture7", nullptr, "gl_TexCoord[7]", true},
    {"Tex0", "fragment.texcoord[0]", "gl_TexCoord[0]", true},
    {"Tex1", "fragment.texcoord[1]", "gl_TexCoord[1]", true},
    {"Tex2", "fragment.texcoord[2]", "gl_TexCoord[2]", true},
    {"Tex3", "fragment.texcoord[3]", "gl_TexCoord[3]", true},
    {"Tex4", "fragment.texcoord[4]", "gl_TexCoord[4]", true},
    {"Tex5", nullptr, "gl_TexCoord[5]", true},
    {"Tex6", nullptr, "gl_TexCoord[6]", true},
    {"Tex7", nullptr, "gl_TexCoord[7]", true},
    {"Diffuse", "fragment.color", "gl_Color", true},
    {"Specular", "fragment.color.secondary", "gl_SecondaryColor", true},
    {"Position", nullptr, "gl_FragCoord", true},
};

// Compile calls this after it has settled isModel2x for the accepted technique and before
// CompileTechnique, because the choice of column depends on the model flags.
void CShaderCompiler::SelectRegisterNames(int selector)
{
    // The CPU target shares the Direct3D names. This branch is tested first, so a selector that
    // also carried the OpenGL bit would still end here.
    if (selector & (SHADER_TARGET_D3D | SHADER_TARGET_CPU))
    {
        for (const AliasRow& row : k_D3DOutputs)
        {
            // Diffuse becomes "i.v0" with isModel3 set and "v0" otherwise. Position has no
            // assembly text, so without isModel3 it gets no alias.
            const char* text = isModel3 ? row.highLevel : row.assembly;
            if (text != nullptr)
                AddOutputAlias(row.name, text);
        }
        // Tex0 now has two texts: "i.t0" among the output aliases and "it0" among the pixel output
        // aliases.
        if (isModel3)
            for (const AliasRow& row : k_D3DOutputs)
                if (row.function != nullptr)
                    AddPixelOutputAlias(row.name, row.function);
        // The fixed layout maps both iPos2 and iWeights to v1, so a vertex program cannot read
        // them as two different inputs. With isModel2x set, no vertex input is entered here.
        if (!isModel2x)
            for (const RegisterAlias& input : k_D3DInputs)
                AddInputAlias(input.name, input.registerText);
        AddInputAlias("Address", "a0.x");
    }
    else if (selector & SHADER_TARGET_OPENGL)
    {
        for (const OpenGLRow& row : k_OpenGLNames)
        {
            // For example, oTexture5 is skipped for ARB but becomes "gl_TexCoord[5]" in GLSL.
            const char* text = isModel2x ? row.glsl : row.arb;
            if (text == nullptr)
                continue;
            if (row.output)
                AddOutputAlias(row.name, text);
            else
                AddInputAlias(row.name, text);
        }
        // Depth exists just in GLSL. The pre-scan sets depthOutput from the DEPTH word of any
        // technique, not just the accepted one.
        if (isModel2x && depthOutput)
            AddOutputAlias("Depth", "gl_FragDepth");
    }
}
