// Building and feeding GL programs for translated vs.1.1 / ps.1.4 texts.
#include "platform/shader_gl.h"

// Turns parsed shader records into linked GL programs and loads their uniforms. A draw asks for a
// vertex/pixel pair; on a miss in the pair list each given record is translated to GLSL, compiled,
// linked and stored, so later requests with the same two pointers get the same program name. The
// uniform setters work on such a linked program and make it current for the moment, then restore
// the previous one. A record must be forgotten here before it is freed, because the list holds
// plain pointers to it.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <vector>

#include "platform/shader_asm.h"

namespace {

GLuint CompileStage(GLenum type, const char* text, std::string* errors) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The log is cut to what fits the buffer, 2047 characters and the terminator.
        char log[2048] = {0};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        if (errors) {
            errors->append(log);
        }
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

unsigned CompileShaderStageGL(unsigned type, const char* text, std::string* errors) {
    return CompileStage((GLenum)type, text, errors);
}

unsigned BuildShaderProgramGL(const char* vertexGlsl, const char* pixelGlsl, std::string* errors) {
    if (!vertexGlsl && !pixelGlsl) {
        return 0;
    }
    GLuint vs = 0;
    GLuint ps = 0;
    if (vertexGlsl && !(vs = CompileStage(GL_VERTEX_SHADER, vertexGlsl, errors))) {
        return 0;
    }
    if (pixelGlsl && !(ps = CompileStage(GL_FRAGMENT_SHADER, pixelGlsl, errors))) {
        // The vertex stage has already compiled by now and nothing else holds its name, so it
        // would leak on this exit.
        if (vs) {
            glDeleteShader(vs);
        }
        return 0;
    }
    const GLuint program = glCreateProgram();
    if (vs) {
        glAttachShader(program, vs);
        // Attribute bindings take effect only at link time, so they must be set before
        // glLinkProgram.
        for (int i = 0; i < SHADER_VS_INPUTS; i++) {
            char name[16];
            snprintf(name, sizeof(name), "vs_v%d", i);
            glBindAttribLocation(program, i, name);
        }
    }
    if (ps) {
        glAttachShader(program, ps);
    }
    glLinkProgram(program);
    // An attached shader is only flagged for deletion here; GL frees it once the program that
    // holds it is deleted.
    if (vs) {
        glDeleteShader(vs);
    }
    if (ps) {
        glDeleteShader(ps);
    }
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        if (errors) {
            errors->append(log);
        }
        glDeleteProgram(program);
        return 0;
    }
    // glUniform calls act on the current program, so this one is made current and the caller's
    // choice is put back afterwards.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program);
    for (int i = 0; i < SHADER_PS_TEMPS; i++) {
        char name[16];
        snprintf(name, sizeof(name), "ps_s%d", i);
        const GLint location = glGetUniformLocation(program, name);
        // The location is -1 for a sampler the linked program doesn't use.
        if (location >= 0) {
            glUniform1i(location, i);
        }
    }
    glUseProgram((GLuint)previous);
    return program;
}

void SetShaderConstantsGL(unsigned program, bool pixel, int first, const float* values, int count) {
    const int limit = pixel ? SHADER_PS_CONSTS : SHADER_VS_CONSTS;
    if (!program || !values || first < 0 || first >= limit || count <= 0) {
        return;
    }
    // Registers past the end are dropped: for a pixel program, first 6 and count 5 leave 8 - 6 =
    // 2, so c6 and c7 are loaded. Comparing with limit - first also avoids overflow in first +
    // count.
    if (count > limit - first) {
        count = limit - first;
    }
    char name[24];
    snprintf(name, sizeof(name), "%s[%d]", pixel ? "ps_c" : "vs_c", first);
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program);
    const GLint location = glGetUniformLocation(program, name);
    if (location >= 0) {
        glUniform4fv(location, count, values);
    } else {
        // The compiler may drop unread registers: load the others one by one.
        for (int i = 1; i < count; i++) {
            // Starts at 1 because register `first` was just found to have no location; its four
            // floats are skipped too, as register first + i reads from values + 4 * i.
            snprintf(name, sizeof(name), "%s[%d]", pixel ? "ps_c" : "vs_c", first + i);
            const GLint one = glGetUniformLocation(program, name);
            if (one >= 0) {
                glUniform4fv(one, 1, values + 4 * i);
            }
        }
    }
    glUseProgram((GLuint)previous);
}

void SetShaderPositionFixupGL(unsigned program, bool flipY, bool depthZeroToOne, float offsetX,
                              float offsetY) {
    // A zero program, or one without this uniform such as a pixel-only program, ends up at -1 and
    // is left untouched.
    const GLint location = program ? glGetUniformLocation(program, "ruvex_PosFixup") : -1;
    if (location < 0) {
        return;
    }
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program);
    glUniform4f(location, flipY ? 1.0f : 0.0f, depthZeroToOne ? 1.0f : 0.0f, offsetX, offsetY);
    glUseProgram((GLuint)previous);
}

void DeleteShaderProgramGL(unsigned program) {
    if (program) {
        glDeleteProgram(program);
    }
}

namespace {

struct PairEntry {
    const ShaderProgram* vertex;
    const ShaderProgram* pixel;
    GLuint program;
};

// Few programs live at once (one per effect pass): a short list is enough.
std::vector<PairEntry>& Pairs() {
    static std::vector<PairEntry> pairs;
    return pairs;
}

}  // namespace

unsigned ShaderPairProgramGL(const ShaderProgram* vertex, const ShaderProgram* pixel, std::string* errors) {
    if (!vertex && !pixel) {
        return 0;
    }
    for (const PairEntry& e : Pairs()) {
        // Records are matched by address, not content, and a null stage is part of the key.
        if (e.vertex == vertex && e.pixel == pixel) {
            return e.program;
        }
    }
    const std::string vs = vertex ? TranslateShaderToGLSL(*vertex) : std::string();
    const std::string ps = pixel ? TranslateShaderToGLSL(*pixel) : std::string();
    const GLuint program = BuildShaderProgramGL(vertex ? vs.c_str() : nullptr, pixel ? ps.c_str() : nullptr, errors);
    // Failures aren't stored, so the next request for the pair builds it again and appends its
    // errors again.
    if (program) {
        Pairs().push_back({vertex, pixel, program});
    }
    return program;
}

void ForgetShaderProgramGL(const ShaderProgram* program) {
    std::vector<PairEntry>& pairs = Pairs();
    // Walking backwards keeps the index valid, since erase only moves entries that were already
    // checked.
    for (size_t i = pairs.size(); i-- > 0;) {
        if (pairs[i].vertex == program || pairs[i].pixel == program) {
            glDeleteProgram(pairs[i].program);
            pairs.erase(pairs.begin() + (long)i);
        }
    }
}

// The lowest matching register wins. Undeclared inputs hold SUSAGE_NONE (255), so they don't match
// a real usage such as 0 for position.
int ShaderInputRegister(const ShaderProgram& program, int usage, int usageIndex) {
    for (int i = 0; i < SHADER_VS_INPUTS; i++) {
        if (program.inputs[i].usage == usage && program.inputs[i].usageIndex == usageIndex) {
            return i;
        }
    }
    return -1;
}
