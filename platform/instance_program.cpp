// The instanced-draw vertex program and the draw itself.
#include "platform/instance_program.h"

// Compiles a vertex program that takes its transform from per-instance attributes, then draws
// indexed triangles with it. BuildInstanceProgram gives the program name that DrawInstances binds,
// and InstanceMatrixAttributes fills the 16 floats that DrawInstances points GL at. The two sides
// meet at four consecutive locations, so the shader's inputs, the binding loop and the pointer
// loop must change together. The define has to precede the GL headers, which declare extension
// prototypes under it.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "platform/shader_gl.h"

namespace {

// The transform as OpenGL's fixed-function one: a sum of the matrix columns, the first times
// x, then each next one multiplied and added in.
const char* const COLUMN_FORM = "#version 400 compatibility\n"
                                "in vec4 m0;\nin vec4 m1;\nin vec4 m2;\nin vec4 m3;\n"
                                "void main()\n{\n"
                                "    vec4 p = gl_Vertex;\n"
                                "    vec4 t = m0 * p.xxxx;\n"
                                "    t = fma(m1, p.yyyy, t);\n"
                                "    t = fma(m2, p.zzzz, t);\n"
                                "    gl_Position = fma(m3, p.wwww, t);\n"
                                "    gl_FrontColor = gl_Color;\n"
                                "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                "}\n";

} // namespace

unsigned BuildInstanceProgram()
{
    const GLuint shader = CompileShaderStageGL(GL_VERTEX_SHADER, COLUMN_FORM, nullptr);
    if (shader == 0) {
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    static const char* const NAMES[4] = { "m0", "m1", "m2", "m3" };
    for (unsigned i = 0; i < 4; i++) {
        // Takes effect at the next link, so it comes before glLinkProgram; m0 lands at 4 and m3 at
        // 7.
        glBindAttribLocation(program, INSTANCE_MATRIX_LOCATION + i, NAMES[i]);
    }
    glLinkProgram(program);
    // This marks the shader for deletion: it lives on while attached and goes with the program.
    glDeleteShader(shader);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void InstanceMatrixAttributes(const float* mvp, float* out)
{
    // The columns, as the program sums them.
    memcpy(out, mvp, 16 * sizeof(float));
}

void DrawInstances(unsigned program, const float* matrices, unsigned instances, unsigned indexCount,
    bool indices32, const void* indices, unsigned stride)
{
    glUseProgram(program);
    for (unsigned i = 0; i < 4; i++) {
        glEnableVertexAttribArray(INSTANCE_MATRIX_LOCATION + i);
        // Column i starts 4 floats in: m2 reads from float 8, byte 32 of each matrix. With a
        // buffer bound to GL_ARRAY_BUFFER, GL would take this address as an offset into it.
        glVertexAttribPointer(INSTANCE_MATRIX_LOCATION + i, 4, GL_FLOAT, GL_FALSE, (GLsizei)stride, matrices + 4 * i);
        glVertexAttribDivisor(INSTANCE_MATRIX_LOCATION + i, 1);
    }
    glDrawElementsInstanced(GL_TRIANGLES, (GLsizei)indexCount, indices32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices,
        (GLsizei)instances);
    for (unsigned i = 0; i < 4; i++) {
        // The divisor outlives the draw; left at 1, a later array at this location would step per
        // instance, not per vertex.
        glVertexAttribDivisor(INSTANCE_MATRIX_LOCATION + i, 0);
        glDisableVertexAttribArray(INSTANCE_MATRIX_LOCATION + i);
    }
    glUseProgram(0);
}
