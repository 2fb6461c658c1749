// The shader-script members of CRenderObject: attaching a compiled script, borrowing another
// object's.
#include "renderer/render_object.h"
#include "renderer/shader_attachment.h"

char* CRenderObject::AttachShader(const char* script)
{
    // A second call, or a borrowed script: the compiled state is already there.
    if (compiler != nullptr) {
        flags |= RO_OWNS_SHADER;
        return nullptr;
    }
    char* message = CompileShaderEffect(device, script, &compiler, &effect);
    if (message == nullptr) {
        flags |= RO_OWNS_SHADER;
    }
    return message;
}

void CRenderObject::BorrowShader(CRenderObject* lender)
{
    if (lender == nullptr) {
        return;
    }
    borrowedShader = 1;
    compiler = lender->compiler;
    effect = lender->effect;
    flags |= RO_OWNS_SHADER;
}
