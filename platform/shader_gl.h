// OpenGL programs made from translated shader texts: compiling, linking with the attribute and
// sampler bindings the translation expects, and loading constant registers.
#pragma once

#include <string>

// Compiles and links a GLSL vertex text and/or pixel text (either may be null: the fixed-function
// stage runs in its place). Vertex inputs "vs_v<N>" are bound to attribute N, samplers "ps_s<N>"
// to texture unit N. Returns the program name, or 0 with the compiler's log in `errors`.
// Needs a current GL context.
unsigned BuildShaderProgramGL(const char* vertexGlsl, const char* pixelGlsl, std::string* errors);

// Loads `count` constant registers from `first` (4 floats each) into the linked program's
// "vs_c" (vertex) or "ps_c" (pixel) array; registers outside the array are left out.
void SetShaderConstantsGL(unsigned program, bool pixel, int first, const float* values, int count);

// Sets the clip-space adaptation of vertex programs (see TranslateShaderToGLSL).
void SetShaderPositionFixupGL(unsigned program, bool flipY, bool depthZeroToOne, float offsetX,
                              float offsetY);

void DeleteShaderProgramGL(unsigned program);

// Compiles one GLSL stage (`type` GL_VERTEX_SHADER or GL_FRAGMENT_SHADER). Returns the shader
// name, or 0 with the compiler's log appended to `errors` (which may be null).
unsigned CompileShaderStageGL(unsigned type, const char* text, std::string* errors);

struct ShaderProgram;

// The GL program for a vertex program and/or a pixel program as a device draws with them (either
// may be null: the fixed-function stage runs in its place), linked on first use and kept until
// one of the two is forgotten. Returns 0 (with the reason in `errors`) when it cannot be built.
unsigned ShaderPairProgramGL(const ShaderProgram* vertex, const ShaderProgram* pixel, std::string* errors);

// Drops every kept program made with `program` (call before the program record goes away).
void ForgetShaderProgramGL(const ShaderProgram* program);

// The input register v<N> that a vertex program declares for a vertex element (D3DDECLUSAGE and
// usage index), or -1; the device binds that element's array to attribute N.
int ShaderInputRegister(const ShaderProgram& program, int usage, int usageIndex);
