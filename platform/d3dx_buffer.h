// ID3DXBuffer: a reference-counted block of bytes (error texts, assembled shader code).
#pragma once

#include "platform/win32_types.h"

struct ID3DXBuffer {
    void* data;
    DWORD size;
    ULONG references;

    LPVOID GetBufferPointer() { return data; }
    DWORD GetBufferSize() { return size; }
    ULONG AddRef() { return ++references; }
    ULONG Release();
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// A buffer of `size` bytes, zeroed; null when memory runs out.
ID3DXBuffer* CreateD3DXBuffer(DWORD size);

// A buffer holding `text` (length bytes) and a terminating zero, which GetBufferSize counts.
ID3DXBuffer* CreateD3DXTextBuffer(const char* text, size_t length);
