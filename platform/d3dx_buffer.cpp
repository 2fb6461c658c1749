// Reference-counted byte blocks handed out by the D3DX functions.
#include "platform/d3dx_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

ULONG ID3DXBuffer::Release() {
    const ULONG left = --references;
    if (left == 0) {
        free(data);
        delete this;
    }
    return left;
}

ID3DXBuffer* CreateD3DXBuffer(DWORD size) {
    // A size of zero still allocates one byte, so null from calloc means memory ran out.
    void* bytes = calloc(size ? size : 1, 1);
    if (!bytes) {
        return nullptr;
    }
    ID3DXBuffer* buffer = new (std::nothrow) ID3DXBuffer{bytes, size, 1};
    if (!buffer) {
        // No buffer took ownership of the bytes, so they are freed here.
        free(bytes);
    }
    return buffer;
}

ID3DXBuffer* CreateD3DXTextBuffer(const char* text, size_t length) {
    // The extra byte stays zero from calloc and terminates the text.
    ID3DXBuffer* buffer = CreateD3DXBuffer((DWORD)(length + 1));
    if (buffer && length) {
        memcpy(buffer->data, text, length);
    }
    return buffer;
}
