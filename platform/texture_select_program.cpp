// The texture-selecting fragment program. Vertex processing stays fixed-function, so positions,
// colours and coordinates are those of the one-by-one draws; the sampling and the product are
// written as the fixed-function stage does them (a projective lookup, one multiply a channel),
// so every pixel comes out the same.
#include "platform/texture_select_program.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <string>

#include "platform/shader_gl.h"
#include "platform/gcc_false_positives.h"

namespace {

const char* Channel(TextureSelectSource source, const char* channels)
{
    static char text[64];
    switch (source) {
    case SELECT_TEXTURE:
        snprintf(text, sizeof(text), "t.%s", channels);
        break;
    case SELECT_DIFFUSE:
        snprintf(text, sizeof(text), "gl_Color.%s", channels);
        break;
    default:
        snprintf(text, sizeof(text), "t.%s * gl_Color.%s", channels, channels);
        break;
    }
    return text;
}

} // namespace

unsigned BuildTextureSelectProgram(int count, TextureSelectSource colour, TextureSelectSource alpha)
{
    if (count < 2 || count > 8) {
        return 0;
    }
    std::string text = "#version 120\n";
    for (int i = 0; i < count; i++) {
        text += "uniform sampler2D t" + std::to_string(i) + ";\n";
    }
    text += "void main()\n{\n    float i = gl_TexCoord[1].x;\n    vec4 t;\n";
    for (int i = 0; i < count; i++) {
        if (i + 1 < count) {
            text += std::string(i == 0 ? "    if" : "    else if") + " (i < " + std::to_string(i) + ".5)";
        } else {
            text += "    else";
        }
        text += " t = texture2DProj(t" + std::to_string(i) + ", gl_TexCoord[0]);\n";
    }
    text += std::string("    gl_FragColor = vec4(") + Channel(colour, "rgb");
    text += std::string(", ") + Channel(alpha, "a") + ");\n}\n";

    const GLuint shader = CompileShaderStageGL(GL_FRAGMENT_SHADER, text.c_str(), nullptr);
    if (shader == 0) {
        return 0;
    }
    GLint ok = 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    glDeleteShader(shader);
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program);
    for (int i = 0; i < count; i++) {
        // GCC 12 (-O3) warns of an overlap in "text" + std::string that cannot occur (GCC bug 105329).
        RUVEX_GCC_FALSE_POSITIVE_BEGIN("-Wrestrict")
        const std::string name = "t" + std::to_string(i);
        RUVEX_GCC_FALSE_POSITIVE_END
        glUniform1i(glGetUniformLocation(program, name.c_str()), i);
    }
    glUseProgram((GLuint)previous);
    return program;
}

void UseTextureSelectProgram(unsigned program)
{
    glUseProgram(program);
}
