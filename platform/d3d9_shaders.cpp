// Shader objects and shader draws.
#include "platform/d3d9_shaders.h"

// Turns shader code into reference-counted objects and sets up GL for draws that use them.
// Creation decodes the code into a ShaderProgram held inside the object, ShaderProgramOf hands
// that program back, and BeginShaderDraw links a pair, loads constants and binds vertex arrays.
// g_BoundAttributes carries the enabled attributes over to EndShaderDraw, so a successful begin
// must be ended before the next one resets the set. The define has to precede the GL headers,
// since glext.h declares its functions only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <new>
#include <string>

#include "platform/d3dx_shader.h"
#include "platform/shader_gl.h"

namespace {

// The tag tells our objects from others handed to ShaderProgramOf.
const uint32_t kShaderTag = 0x53484452u;

// One implementation serves both shader interfaces. An object starts with one reference, which
// belongs to whoever asked for its creation.
template <typename Interface>
struct ShaderObject final : Interface {
    uint32_t tag = kShaderTag;
    ULONG references = 1;
    ShaderProgram program;

    HRESULT QueryInterface(REFIID, void** object) override {
        // The result is cleared so that a caller ignoring the error does not go on with a stale
        // pointer.
        if (object) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override {
        const ULONG left = --references;
        if (left == 0) {
            // Must run before the delete, as it is given the address of a member. The count was
            // copied to a local because the field is gone by the return.
            ForgetShaderProgramGL(&program);
            delete this;
        }
        return left;
    }
};

// Once the null check has passed, every failure leaves *shader null. The code is decoded into a
// local first, so rejected code allocates no object.
template <typename Interface>
HRESULT CreateObject(const DWORD* code, ShaderKind kind, Interface** shader) {
    if (!shader) {
        return D3DERR_INVALIDCALL;
    }
    *shader = nullptr;
    ShaderProgram program;
    // Valid code of the other kind is refused too: vertex code given to CreatePixelShaderObject
    // yields D3DERR_INVALIDCALL.
    if (!ShaderProgramFromCode(code, &program) || program.kind != kind) {
        return D3DERR_INVALIDCALL;
    }
    ShaderObject<Interface>* object = new (std::nothrow) ShaderObject<Interface>();
    if (!object) {
        return E_OUTOFMEMORY;
    }
    object->program = std::move(program);
    *shader = object;
    return D3D_OK;
}

// The result points into the object, so it is usable only while the object still has a reference.
template <typename Interface>
const ShaderProgram* ProgramOf(Interface* shader) {
    const ShaderObject<Interface>* object = static_cast<ShaderObject<Interface>*>(shader);
    return object && object->tag == kShaderTag ? &object->program : nullptr;
}

int g_BoundAttributes = 0;   // attributes BeginShaderDraw enabled, as a bit set

}  // namespace

HRESULT CreatePixelShaderObject(const DWORD* code, IDirect3DPixelShader9** shader) {
    return CreateObject(code, SHADER_PIXEL_1_4, shader);
}

HRESULT CreateVertexShaderObject(const DWORD* code, IDirect3DVertexShader9** shader) {
    return CreateObject(code, SHADER_VERTEX_1_1, shader);
}

const ShaderProgram* ShaderProgramOf(IDirect3DPixelShader9* shader) { return ProgramOf(shader); }
const ShaderProgram* ShaderProgramOf(IDirect3DVertexShader9* shader) { return ProgramOf(shader); }

int BeginShaderDraw(const ShaderProgram* vertex, const ShaderProgram* pixel, const float* vsConstants,
                    const float* psConstants, const ShaderDrawArrays& arrays, UINT viewportWidth,
                    UINT viewportHeight) {
    std::string errors;
    const GLuint program = ShaderPairProgramGL(vertex, pixel, &errors);
    // Failure returns before the current program or g_BoundAttributes changes, so there is nothing
    // to end.
    if (!program) {
        fprintf(stderr, "shader program: %s\n", errors.c_str());
        return 0;
    }
    if (vertex && vsConstants) {
        SetShaderConstantsGL(program, false, 0, vsConstants, SHADER_VS_CONSTS);
    }
    if (pixel && psConstants) {
        SetShaderConstantsGL(program, true, 0, psConstants, SHADER_PS_CONSTS);
    }
    glUseProgram(program);
    // Reset ahead of the pixel-only return, so that EndShaderDraw then disables no attributes and
    // just drops the program.
    g_BoundAttributes = 0;
    if (!vertex) {
        return 1;
    }
    // An empty viewport counts as one pixel to avoid dividing by zero; 640 by 480 passes 1/640 and
    // 1/480.
    const float w = viewportWidth ? (float)viewportWidth : 1.0f;
    const float h = viewportHeight ? (float)viewportHeight : 1.0f;
    SetShaderPositionFixupGL(program, true, false, 1.0f / w, 1.0f / h);
    for (int reg = 0; reg < SHADER_VS_INPUTS; reg++) {
        const ShaderInputDecl& input = vertex->inputs[reg];
        // Stays -1 unless a case below finds data, so unknown usages and unsupported indices get
        // the constant value.
        int offset = -1;
        int size = 0;
        bool colour = false;
        switch (input.usage) {
        case SUSAGE_POSITION:
            offset = input.usageIndex == 0 ? arrays.positionOffset : -1;
            size = arrays.positionSize;
            break;
        case SUSAGE_NORMAL:
            offset = input.usageIndex == 0 ? arrays.normalOffset : -1;
            size = 3;
            break;
        case SUSAGE_COLOR:
            offset = input.usageIndex == 0 ? arrays.diffuseOffset
                                           : (input.usageIndex == 1 ? arrays.specularOffset : -1);
            colour = true;
            break;
        case SUSAGE_TEXCOORD:
            // The limit of 8 is the length of the texCoord arrays and holds even if texCoordCount
            // is larger.
            if (input.usageIndex < arrays.texCoordCount && input.usageIndex < 8) {
                offset = arrays.texCoordOffset[input.usageIndex];
                size = arrays.texCoordSize[input.usageIndex];
            }
            break;
        default:
            break;
        }
        if (offset < 0 || !arrays.vertices) {
            // Inputs without data read (0, 0, 0, 1).
            glVertexAttrib4f(reg, 0.0f, 0.0f, 0.0f, 1.0f);
            continue;
        }
        glEnableVertexAttribArray(reg);
        if (colour) {
            // GL_BGRA stands in place of a size, which is why colours leave it 0. On a
            // little-endian machine 0xFFFF0000 lies in memory as 00 00 FF FF and reads as (1, 0,
            // 0, 1) after normalising.
            glVertexAttribPointer(reg, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, (GLsizei)arrays.stride,
                                  arrays.vertices + offset);
        } else {
            glVertexAttribPointer(reg, size, GL_FLOAT, GL_FALSE, (GLsizei)arrays.stride,
                                  arrays.vertices + offset);
        }
        g_BoundAttributes |= 1 << reg;
    }
    return 1;
}

void EndShaderDraw() {
    for (int reg = 0; reg < SHADER_VS_INPUTS; reg++) {
        // Only attributes recorded by BeginShaderDraw are disabled; registers 0 and 3 give the set
        // 9.
        if (g_BoundAttributes & (1 << reg)) {
            glDisableVertexAttribArray(reg);
        }
    }
    g_BoundAttributes = 0;
    glUseProgram(0);
}
