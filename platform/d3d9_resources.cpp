// Textures, surfaces, vertex and index buffers and vertex declarations. Every resource keeps a
// system copy in its own format; textures send the dirty parts of it to OpenGL when drawn.
#include <algorithm>
#include <cstring>

#include "platform/d3d9_formats.h"
#include "platform/d3d9_internal.h"

// Creates and destroys the Direct3D 9 resource objects over OpenGL and moves pixels between their
// system copies and the driver. A lock hands out a pointer into system memory; for a texture it
// also marks the touched rectangle dirty, and Upload later sends that rectangle. Render targets go
// the other way: ReadBack fills the system copy from the framebuffer before a lock returns. Held
// triangles must be flushed before a texture's OpenGL object is deleted or a framebuffer is read.
// Creation raises the device's resource counts, and destructors lower them under the same
// conditions.
static bool ValidRect(const RECT& rect, UINT width, UINT height)
{
    // Rectangles are half-open, and empty ones are refused. The casts to unsigned are sound
    // because right and bottom are already known to exceed a left and top of at least 0. On a
    // level 4 wide, left 3 and right 4 passes, while left 4 and right 5 fails.
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom
        && (UINT)rect.right <= width && (UINT)rect.bottom <= height;
}

static void Union(RECT& into, const RECT& add)
{
    into.left = std::min(into.left, add.left);
    into.top = std::min(into.top, add.top);
    into.right = std::max(into.right, add.right);
    into.bottom = std::max(into.bottom, add.bottom);
}

// ---- textures

void D3D9Texture::MarkDirty(UINT level, const RECT* rect)
{
    // The level must exist: callers check it or loop over the levels. The rectangle is in this
    // level's own texels, with null meaning the whole level.
    Level& entry = levels[level];
    const RECT whole = { 0, 0, (LONG)entry.width, (LONG)entry.height };
    const RECT area = rect != nullptr ? *rect : whole;
    // The stored rectangle means something only while the flag is set, so a clean level takes the
    // new area outright instead of joining it to a stale one. Joining gives one bounding box:
    // (0,0)-(8,8) and (100,100)-(108,108) become (0,0)-(108,108), and everything between is sent
    // again too.
    if (entry.dirty) {
        Union(entry.dirtyRect, area);
    } else {
        entry.dirtyRect = area;
        entry.dirty = true;
    }
}

void D3D9Texture::Upload()
{
    // The real pixels of a render target are in OpenGL; sending the system copy would overwrite
    // what was drawn.
    if (IsRenderTarget()) {
        return;
    }
    // Shared by the levels of one call, so its storage is reused once it has grown to the largest
    // converted area.
    std::vector<uint8_t> converted;
    const int bytes = FormatBytesPerPixel(format);
    for (size_t i = 0; i < levels.size(); i++) {
        Level& entry = levels[i];
        if (!entry.dirty) {
            continue;
        }
        entry.dirty = false;
        const RECT& area = entry.dirtyRect;
        const int width = area.right - area.left;
        const int height = area.bottom - area.top;
        // First byte of the dirty area in the system copy. With 4 bytes per pixel and a pitch of
        // 1024, left 10 and top 2 give 2 * 1024 + 10 * 4 = 2088.
        const uint8_t* const first = entry.bits.data() + (size_t)area.top * entry.pitch + (size_t)area.left * bytes;
        glBindTexture(GL_TEXTURE_2D, glTexture);
        // Rows are read without padding, since converted rows are packed and a source row may
        // start at any pixel.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The row length is counted in pixels, so a pitch of 1024 becomes 256. It lets OpenGL step
        // over the rest of each row when the dirty area is narrower than the level.
        if (format == D3DFMT_A8R8G8B8) {
            // Already the bytes OpenGL is given: sent from where they lie.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, entry.pitch / 4);
            glTexSubImage2D(GL_TEXTURE_2D, (GLint)i, area.left, area.top, width, height, GL_BGRA, GL_UNSIGNED_BYTE,
                first);
            // Back to packed rows: the converted path relies on 0, and a leftover length would
            // make it skip through its buffer wrongly.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            continue;
        }
        // Only the dirty area is converted, into rows of exactly width * 4 bytes, so the
        // destination step differs from the source pitch.
        converted.resize((size_t)width * height * 4);
        for (int row = 0; row < height; row++) {
            ConvertPixelsToBgra8(format, first + (size_t)row * entry.pitch, width, converted.data() + (size_t)row * width * 4);
        }
        glTexSubImage2D(GL_TEXTURE_2D, (GLint)i, area.left, area.top, width, height, GL_BGRA, GL_UNSIGNED_BYTE,
            converted.data());
    }
}

void D3D9Texture::ReadBack()
{
    // Triangles still held may be meant for this very target, so they must reach OpenGL before its
    // pixels are read.
    if (device != nullptr) {
        device->FlushPendingDraw();
    }
    // For an ordinary texture the system copy is already the current one, so there is nothing to
    // fetch.
    if (!IsRenderTarget() || framebuffer == 0) {
        return;
    }
    Level& entry = levels[0];
    std::vector<uint8_t> bgra((size_t)entry.width * entry.height * 4);
    g_Gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The receiving vector has no padding between rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, (GLsizei)entry.width, (GLsizei)entry.height, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
    // The level is converted as one run of width * height pixels, which works because
    // CreateTexture makes the pitch exactly width * bytes.
    ConvertPixelsFromBgra8(format, bgra.data(), (int)(entry.width * entry.height), entry.bits.data());
    // Reading bound this texture's framebuffer; later draws need the device's own targets again.
    device->BindTargets();
}

HRESULT D3D9Texture::QueryInterface(REFIID, void** object)
{
    if (object != nullptr) {
        *object = nullptr;
    }
    return E_NOINTERFACE;
}

ULONG D3D9Texture::AddRef() { return ++references; }

ULONG D3D9Texture::Release()
{
    const ULONG left = --references;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT D3D9Texture::GetDevice(IDirect3DDevice9** result)
{
    if (result == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    device->AddRef();
    *result = device;
    return D3D_OK;
}

HRESULT D3D9Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* description)
{
    if (description == nullptr || level >= levels.size()) {
        return D3DERR_INVALIDCALL;
    }
    *description = { format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, levels[level].width,
        levels[level].height };
    return D3D_OK;
}

HRESULT D3D9Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    if (surface == nullptr || level >= levels.size()) {
        return D3DERR_INVALIDCALL;
    }
    // Each level's surface object is made on first request and then kept, so repeated calls return
    // the same pointer until the texture dies.
    if (levelSurfaces[level] == nullptr) {
        D3D9Surface* const made = new D3D9Surface;
        made->kind = D3D9Surface::TEXTURE_LEVEL;
        made->device = device;
        made->texture = this;
        made->level = level;
        made->width = levels[level].width;
        made->height = levels[level].height;
        made->format = format;
        made->pool = pool;
        // The surface holds no reference of its own here. The one handed to the caller is counted
        // on the texture by the AddRef below, so a held surface keeps its texture alive.
        made->references = 0;
        levelSurfaces[level] = made;
    }
    AddRef();
    *surface = levelSurfaces[level];
    return D3D_OK;
}

HRESULT D3D9Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    // A level can be locked once at a time; a second lock fails until UnlockRect.
    if (locked == nullptr || level >= levels.size() || levels[level].locked) {
        return D3DERR_INVALIDCALL;
    }
    Level& entry = levels[level];
    if (rect != nullptr && !ValidRect(*rect, entry.width, entry.height)) {
        return D3DERR_INVALIDCALL;
    }
    if (IsRenderTarget()) {
        if (level != 0) {
            return D3DERR_INVALIDCALL;
        }
        // Brings the system copy up to date before the caller gets a pointer into it.
        ReadBack();
    }
    const LONG left = rect != nullptr ? rect->left : 0;
    const LONG top = rect != nullptr ? rect->top : 0;
    locked->Pitch = entry.pitch;
    // The pointer starts at the rectangle's first pixel, but the pitch stays that of the whole
    // level, so the caller steps rows as in a full lock.
    locked->pBits = entry.bits.data() + (size_t)top * entry.pitch + (size_t)left * FormatBytesPerPixel(format);
    entry.locked = true;
    // Read-only locks and those asking for no dirty update cause no upload. Otherwise the flag
    // also makes MatchesPendingDraw refuse further triangles while this texture is bound, so
    // triangles from before and after the change are not merged.
    if ((flags & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE)) == 0 && !IsRenderTarget()) {
        MarkDirty(level, rect);
    }
    return D3D_OK;
}

HRESULT D3D9Texture::UnlockRect(UINT level)
{
    if (level >= levels.size() || !levels[level].locked) {
        return D3DERR_INVALIDCALL;
    }
    levels[level].locked = false;
    return D3D_OK;
}

HRESULT D3D9Texture::AddDirtyRect(const RECT* rect)
{
    if (device != nullptr) {
        device->FlushPendingDraw();
    }
    if (rect != nullptr && !ValidRect(*rect, width, height)) {
        return D3DERR_INVALIDCALL;
    }
    // The rectangle is given on the top level; smaller levels take it scaled down.
    for (UINT i = 0; i < levels.size(); i++) {
        if (rect == nullptr) {
            MarkDirty(i, nullptr);
            continue;
        }
        // Left and top round down, right and bottom round up, so every texel touched by the area
        // is covered. Columns 5 to 7 become 2 to 4 on level 1 and 1 to 2 on level 2.
        RECT scaled = { rect->left >> i, rect->top >> i, (rect->right + (1 << i) - 1) >> i,
            (rect->bottom + (1 << i) - 1) >> i };
        // Keeps at least one texel inside the level when odd sizes round down. In a texture 5
        // wide, level 1 is 2 wide: columns 4 to 5 scale to 2 to 3, right is cut to 2, then left
        // moves to 1. Right and bottom must be settled first, as left and top are limited by them.
        scaled.right = std::min(std::max(scaled.right, scaled.left + 1), (LONG)levels[i].width);
        scaled.bottom = std::min(std::max(scaled.bottom, scaled.top + 1), (LONG)levels[i].height);
        scaled.left = std::min(scaled.left, scaled.right - 1);
        scaled.top = std::min(scaled.top, scaled.bottom - 1);
        MarkDirty(i, &scaled);
    }
    return D3D_OK;
}

D3D9Texture::~D3D9Texture()
{
    // Held draws keep plain pointers to their textures, without a reference, so they must be sent
    // while this object and its OpenGL texture still exist.
    if (device != nullptr) {
        device->FlushPendingDraw();
    }
    // The level surfaces belong to the texture, and their own Release does not delete them while
    // the link to it is set.
    for (D3D9Surface* surface : levelSurfaces) {
        if (surface != nullptr) {
            surface->texture = nullptr;
            delete surface;
        }
    }
    if (framebuffer != 0) {
        g_Gl.DeleteFramebuffers(1, &framebuffer);
    }
    if (glTexture != 0) {
        glDeleteTextures(1, &glTexture);
    }
    // Mirrors the condition under which CreateTexture raised this count.
    if (pool == D3DPOOL_DEFAULT) {
        device->defaultPoolResources--;
    }
    // Balances the liveResources increment of CreateTexture, and comes after the last use of the
    // device here.
    device->ResourceGone();
}

HRESULT D3D9Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
    IDirect3DTexture9** texture, HANDLE*)
{
    FlushPendingDraw();
    if (texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    D3DCAPS9 caps;
    CurrentDeviceCaps(&caps);
    // Everything is checked before anything is allocated or counted, so a refused call leaves only
    // a null result.
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight
        || !IsTextureFormat(format) || pool == D3DPOOL_SCRATCH) {
        return D3DERR_INVALIDCALL;
    }
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    if (renderTarget && (pool != D3DPOOL_DEFAULT || (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8))) {
        return D3DERR_INVALIDCALL;
    }
    // Counts levels until both sides have shrunk to nothing: 256 x 64 gives 9, from 256 x 64 down
    // to 1 x 1.
    UINT fullChain = 1;
    while ((width >> fullChain) > 0 || (height >> fullChain) > 0) {
        fullChain++;
    }
    // Zero asks for the full chain, and a request for too many levels is cut to it rather than
    // refused.
    if (levels == 0 || levels > fullChain) {
        levels = fullChain;
    }
    if (renderTarget) {
        levels = 1;
    }

    D3D9Texture* const made = new D3D9Texture;
    made->device = this;
    liveResources++;
    made->width = width;
    made->height = height;
    made->format = format;
    made->usage = usage;
    made->pool = pool;
    made->levels.resize(levels);
    made->levelSurfaces.assign(levels, nullptr);
    const int bytes = FormatBytesPerPixel(format);
    for (UINT i = 0; i < levels; i++) {
        D3D9Texture::Level& level = made->levels[i];
        // The shorter side stays at 1 while the longer one goes on halving: 256 x 64 has a level 7
        // of 2 x 1.
        level.width = std::max(width >> i, 1u);
        level.height = std::max(height >> i, 1u);
        level.pitch = (INT)(level.width * bytes);
        level.bits.assign((size_t)level.pitch * level.height, 0);
        level.dirty = false;
        level.dirtyRect = { 0, 0, 0, 0 };
        level.locked = false;
    }
    if (pool == D3DPOOL_DEFAULT) {
        defaultPoolResources++;
    }

    // Stored in the byte order of the pixels sent (blue, green, red, alpha): asked for by an
    // unsized format with BGRA data, the driver keeps them so, and an upload is a plain copy.
    glGenTextures(1, &made->glTexture);
    glBindTexture(GL_TEXTURE_2D, made->glTexture);
    // Null data only reserves storage for each level; the pixels come with the first Upload.
    for (UINT i = 0; i < levels; i++) {
        glTexImage2D(GL_TEXTURE_2D, (GLint)i, GL_RGBA, (GLsizei)made->levels[i].width, (GLsizei)made->levels[i].height,
            0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    }
    // OpenGL's default expects the chain to run down to 1 x 1. A shorter one would be incomplete
    // when sampled with a mipmap filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)levels - 1);
    if (!renderTarget) {
        // The reserved storage has undefined contents, so every level is marked to send its zeroed
        // system copy even if the application never locks it.
        for (UINT i = 0; i < levels; i++) {
            made->MarkDirty(i, nullptr);
        }
    } else {
        // A new render target starts black, as cleared video memory would.
        g_Gl.GenFramebuffers(1, &made->framebuffer);
        g_Gl.BindFramebuffer(GL_FRAMEBUFFER, made->framebuffer);
        g_Gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, made->glTexture, 0);
        // The scissor test and the colour mask both limit glClear, so they are opened to reach
        // every pixel and channel.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Restores the colour mask from the render state after it was forced open for the clear.
        ApplyRenderState(D3DRS_COLORWRITEENABLE);
        BindTargets();
    }
    // The new texture was bound over whatever the active unit held, so the next draw has to bind
    // its textures again.
    stagesDirty = true;
    *texture = made;
    return D3D_OK;
}

// ---- surfaces

HRESULT D3D9Surface::QueryInterface(REFIID, void** object)
{
    if (object != nullptr) {
        *object = nullptr;
    }
    return E_NOINTERFACE;
}

ULONG D3D9Surface::AddRef()
{
    // A level surface shares its texture's lifetime: the count that matters, and the one returned,
    // is the texture's.
    if (kind == TEXTURE_LEVEL && texture != nullptr) {
        references++;
        return texture->AddRef();
    }
    return ++references;
}

ULONG D3D9Surface::Release()
{
    if (kind == TEXTURE_LEVEL && texture != nullptr) {
        // The reference given by GetSurfaceLevel was counted on the texture alone, so this count
        // may already be 0 here and must not wrap below it.
        if (references > 0) {
            references--;
        }
        // This may drop the texture's last reference, which deletes the texture and this surface
        // with it, so no member may be touched afterwards.
        return texture->Release();
    }
    // An implicit surface stays alive at zero references, and one more Release must not wrap the
    // unsigned count.
    if (references == 0) {
        return 0;
    }
    const ULONG left = --references;
    if (left == 0 && !implicit) {
        delete this;
    }
    return left;
}

HRESULT D3D9Surface::GetDevice(IDirect3DDevice9** result)
{
    if (result == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    device->AddRef();
    *result = device;
    return D3D_OK;
}

HRESULT D3D9Surface::GetDesc(D3DSURFACE_DESC* description)
{
    if (description == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // A texture level reports render-target use only if its texture is one; other texture levels
    // report 0.
    DWORD usage = 0;
    if (kind == DEPTH_STENCIL) {
        usage = D3DUSAGE_DEPTHSTENCIL;
    } else if (kind == BACK_BUFFER || (texture != nullptr && texture->IsRenderTarget())) {
        usage = D3DUSAGE_RENDERTARGET;
    }
    *description = { format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, width, height };
    return D3D_OK;
}

HRESULT D3D9Surface::LockRect(D3DLOCKED_RECT* result, const RECT* rect, DWORD flags)
{
    if (device != nullptr) {
        device->FlushPendingDraw();
    }
    if (result == nullptr || locked) {
        return D3DERR_INVALIDCALL;
    }
    if (kind == TEXTURE_LEVEL) {
        if (texture == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        const HRESULT done = texture->LockRect(level, result, rect, flags);
        // Set only on success, so a refused lock does not block the next attempt.
        locked = SUCCEEDED(done);
        return done;
    }
    if (kind == DEPTH_STENCIL || (rect != nullptr && !ValidRect(*rect, width, height))) {
        return D3DERR_INVALIDCALL;
    }
    // The back buffer is read from its framebuffer, top row first.
    std::vector<uint8_t> bgra((size_t)width * height * 4);
    g_Gl.BindFramebuffer(GL_FRAMEBUFFER, device->backFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, (GLsizei)width, (GLsizei)height, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
    device->BindTargets();
    const int bytes = FormatBytesPerPixel(format);
    // The copy is a member because the caller's pointer must outlive this call. It covers the
    // whole surface even for a partial lock, which keeps the offset and the pitch simple.
    lockCopy.resize((size_t)width * height * bytes);
    ConvertPixelsFromBgra8(format, bgra.data(), (int)(width * height), lockCopy.data());
    const LONG left = rect != nullptr ? rect->left : 0;
    const LONG top = rect != nullptr ? rect->top : 0;
    result->Pitch = (INT)(width * bytes);
    result->pBits = lockCopy.data() + (size_t)top * result->Pitch + (size_t)left * bytes;
    locked = true;
    return D3D_OK;
}

HRESULT D3D9Surface::UnlockRect()
{
    if (device != nullptr) {
        device->FlushPendingDraw();
    }
    if (!locked) {
        return D3DERR_INVALIDCALL;
    }
    locked = false;
    if (kind == TEXTURE_LEVEL && texture != nullptr) {
        return texture->UnlockRect(level);
    }
    return D3D_OK;
}

D3D9Surface::~D3D9Surface()
{
    if (device != nullptr) {
        device->FlushPendingDraw();
    }
    if (renderbuffer != 0) {
        g_Gl.DeleteRenderbuffers(1, &renderbuffer);
    }
    // Only surfaces from CreateDepthStencilSurface were added to the device's counts. Texture
    // levels were not, since their texture is counted instead.
    if (kind == DEPTH_STENCIL && !implicit) {
        device->defaultPoolResources--;
        device->ResourceGone();
    }
}

HRESULT D3D9Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD,
    BOOL, IDirect3DSurface9** surface, HANDLE*)
{
    FlushPendingDraw();
    if (surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    if (width == 0 || height == 0 || !IsDepthFormat(format) || format == D3DFMT_D15S1) {
        return D3DERR_INVALIDCALL;
    }
    D3D9Surface* const made = new D3D9Surface;
    made->kind = D3D9Surface::DEPTH_STENCIL;
    made->device = this;
    liveResources++;
    made->width = width;
    made->height = height;
    made->format = format;
    g_Gl.GenRenderbuffers(1, &made->renderbuffer);
    g_Gl.BindRenderbuffer(GL_RENDERBUFFER, made->renderbuffer);
    // The storage is 24-bit depth with 8-bit stencil whatever format was asked for; the requested
    // format is kept for GetDesc.
    g_Gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, (GLsizei)width, (GLsizei)height);
    // Counted without looking at a pool, as the destructor lowers it for every depth surface that
    // is not implicit.
    defaultPoolResources++;
    *surface = made;
    return D3D_OK;
}

// ---- buffers

HRESULT D3D9Buffer::LockBytes(UINT offset, UINT size, void** pointer)
{
    if (pointer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *pointer = nullptr;
    // The size is compared with what remains after the offset, because a 32-bit offset + size
    // could wrap: 16 + 0xFFFFFFF0 is 0. Size 0 skips the second test, and an offset equal to the
    // length is accepted with it.
    if (offset > data.size() || (size != 0 && size > data.size() - offset)) {
        return D3DERR_INVALIDCALL;
    }
    *pointer = data.data() + offset;
    // A flag, not a count: a second lock is allowed, and one Unlock clears it.
    locked = true;
    return D3D_OK;
}

HRESULT D3D9VertexBuffer::QueryInterface(REFIID, void** object)
{
    if (object != nullptr) {
        *object = nullptr;
    }
    return E_NOINTERFACE;
}

ULONG D3D9VertexBuffer::AddRef() { return ++buffer.references; }

ULONG D3D9VertexBuffer::Release()
{
    const ULONG left = --buffer.references;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT D3D9VertexBuffer::GetDevice(IDirect3DDevice9** result)
{
    if (result == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    buffer.device->AddRef();
    *result = buffer.device;
    return D3D_OK;
}

// The lock flags are ignored. No flush is needed for triangles held for merging, since
// AppendPendingVertices copied their vertices out.
HRESULT D3D9VertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD) { return buffer.LockBytes(offset, size, data); }

HRESULT D3D9VertexBuffer::Unlock()
{
    buffer.locked = false;
    return D3D_OK;
}

HRESULT D3D9VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* description)
{
    if (description == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *description = { D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, buffer.usage, buffer.pool, (UINT)buffer.data.size(), fvf };
    return D3D_OK;
}

D3D9VertexBuffer::~D3D9VertexBuffer()
{
    // Matches the increment in CreateVertexBuffer, which is made for the default pool only.
    if (buffer.pool == D3DPOOL_DEFAULT) {
        buffer.device->defaultPoolResources--;
    }
    buffer.device->ResourceGone();
}

HRESULT D3D9IndexBuffer::QueryInterface(REFIID, void** object)
{
    if (object != nullptr) {
        *object = nullptr;
    }
    return E_NOINTERFACE;
}

ULONG D3D9IndexBuffer::AddRef() { return ++buffer.references; }

ULONG D3D9IndexBuffer::Release()
{
    const ULONG left = --buffer.references;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT D3D9IndexBuffer::GetDevice(IDirect3DDevice9** result)
{
    if (result == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    buffer.device->AddRef();
    *result = buffer.device;
    return D3D_OK;
}

HRESULT D3D9IndexBuffer::Lock(UINT offset, UINT size, void** data, DWORD) { return buffer.LockBytes(offset, size, data); }

HRESULT D3D9IndexBuffer::Unlock()
{
    buffer.locked = false;
    return D3D_OK;
}

HRESULT D3D9IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* description)
{
    if (description == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *description = { format, D3DRTYPE_INDEXBUFFER, buffer.usage, buffer.pool, (UINT)buffer.data.size() };
    return D3D_OK;
}

D3D9IndexBuffer::~D3D9IndexBuffer()
{
    if (buffer.pool == D3DPOOL_DEFAULT) {
        buffer.device->defaultPoolResources--;
    }
    buffer.device->ResourceGone();
}

HRESULT D3D9Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD vertexFormat, D3DPOOL pool,
    IDirect3DVertexBuffer9** result, HANDLE*)
{
    if (result == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *result = nullptr;
    if (length == 0 || pool == D3DPOOL_SCRATCH) {
        return D3DERR_INVALIDCALL;
    }
    D3D9VertexBuffer* const made = new D3D9VertexBuffer;
    made->buffer.device = this;
    made->buffer.usage = usage;
    made->buffer.pool = pool;
    // The contents live in system memory, zeroed; no OpenGL buffer is created here.
    made->buffer.data.assign(length, 0);
    made->fvf = vertexFormat;
    liveResources++;
    if (pool == D3DPOOL_DEFAULT) {
        defaultPoolResources++;
    }
    *result = made;
    return D3D_OK;
}

HRESULT D3D9Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
    IDirect3DIndexBuffer9** result, HANDLE*)
{
    if (result == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *result = nullptr;
    // The length is in bytes, and only 16-bit and 32-bit indices are accepted.
    if (length == 0 || pool == D3DPOOL_SCRATCH || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    D3D9IndexBuffer* const made = new D3D9IndexBuffer;
    made->buffer.device = this;
    made->buffer.usage = usage;
    made->buffer.pool = pool;
    made->buffer.data.assign(length, 0);
    made->format = format;
    liveResources++;
    if (pool == D3DPOOL_DEFAULT) {
        defaultPoolResources++;
    }
    *result = made;
    return D3D_OK;
}

// ---- vertex declarations

HRESULT D3D9VertexDeclaration::QueryInterface(REFIID, void** object)
{
    if (object != nullptr) {
        *object = nullptr;
    }
    return E_NOINTERFACE;
}

ULONG D3D9VertexDeclaration::AddRef() { return ++references; }

ULONG D3D9VertexDeclaration::Release()
{
    const ULONG left = --references;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT D3D9VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* result, UINT* count)
{
    if (count == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // A caller may pass null to learn the count first and then call again with room for that many
    // elements; the incoming count is not read.
    if (result != nullptr) {
        memcpy(result, elements.data(), elements.size() * sizeof(D3DVERTEXELEMENT9));
    }
    *count = (UINT)elements.size();
    return D3D_OK;
}

HRESULT D3D9Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** result)
{
    FlushPendingDraw();
    if (elements == nullptr || result == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The list ends with the element whose stream is 0xFF; a list without an end is refused.
    static const int ELEMENT_LIMIT = 64;
    D3D9VertexDeclaration* const made = new D3D9VertexDeclaration;
    // At most 64 elements are read, the end element included. That element is stored too, so a
    // list of two elements and an end reports a count of 3.
    for (int i = 0; i < ELEMENT_LIMIT; i++) {
        made->elements.push_back(elements[i]);
        if (elements[i].Stream == 0xFF) {
            *result = made;
            return D3D_OK;
        }
    }
    // No end was found within the limit, so the partly filled object is dropped before anyone else
    // has seen it.
    delete made;
    *result = nullptr;
    return D3DERR_INVALIDCALL;
}

// ---- flexible vertex formats

int DecodeFvf(DWORD code, VertexLayout* layout)
{
    *layout = {};
    // Offset 0 is a real position in the vertex, so -1 marks a part the format lacks. The parts
    // are then added in the fixed order of the format, each moving the offset on. For XYZRHW with
    // diffuse and one 2D coordinate set, diffuse is at 16, the set at 20, and the stride is 28.
    layout->normalOffset = -1;
    layout->diffuseOffset = -1;
    layout->specularOffset = -1;
    int offset = 0;
    switch (code & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        offset = 12;
        break;
    case D3DFVF_XYZRHW:
        layout->pretransformed = true;
        offset = 16;
        break;
    case D3DFVF_XYZW:
        offset = 16;
        break;
    // These codes are 2 apart, so the difference from XYZB1, halved, plus 1 is the number of
    // weights: XYZB2 gives 12 + 4 * 2 = 20 bytes.
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5:
        // Position, then the blend weights (the last may be four index bytes: still 4 bytes).
        offset = 12 + 4 * (int)(((code & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1);
        break;
    default:
        // Zero means the format is not supported. The layout may be only partly filled then and
        // must not be used.
        return 0;
    }
    if (code & D3DFVF_NORMAL) {
        layout->normalOffset = offset;
        offset += 12;
    }
    // The point size is skipped without being recorded, but it must be counted or every later
    // offset would be 4 bytes short.
    if (code & D3DFVF_PSIZE) {
        offset += 4;
    }
    if (code & D3DFVF_DIFFUSE) {
        layout->diffuseOffset = offset;
        offset += 4;
    }
    if (code & D3DFVF_SPECULAR) {
        layout->specularOffset = offset;
        offset += 4;
    }
    layout->texCoordCount = (int)((code & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // The count field can hold up to 15, while Direct3D 9 has eight coordinate sets.
    if (layout->texCoordCount > 8) {
        return 0;
    }
    // Indexed by the two-bit size code of each set, which does not follow the number of
    // coordinates: code 0 is two floats and code 3 is one.
    static const int SIZE_OF_FORMAT[4] = { 2, 3, 4, 1 };
    for (int i = 0; i < layout->texCoordCount; i++) {
        // Set i has its code at bits 16 + 2 * i, so set 1 is read from bits 18 and 19. A format
        // with no size bits set gives two floats for each set.
        const int size = SIZE_OF_FORMAT[(code >> (16 + 2 * i)) & 3];
        layout->texCoordOffset[i] = offset;
        layout->texCoordSize[i] = size;
        offset += 4 * size;
    }
    layout->stride = offset;
    return 1;
}
