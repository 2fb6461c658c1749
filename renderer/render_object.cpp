// Render objects: the vertex layouts, buffer creation, locking, the per-vertex setters and
// release.
#include "renderer/render_object.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3dx_effect.h"
#include "renderer/render_context.h"
#include "shaderscript/shader_compiler.h"

namespace {

// Per base layout 0..10: stride, vertex format (plain and skinned) and byte position of each
// field (-1: absent). Skinned layouts insert 20 bytes of blend data after the position.
struct LayoutInfo {
    int stride;
    DWORD fvf;
    DWORD skinnedFvf;
    int8_t offsets[VFIELD_COUNT];
};

// Each skinned format swaps the plain position bits for position plus five blend values, the last
// holding four packed bytes: 0x142 becomes 0x114E. Strides add up from the fields: row 9 is 12 +
// 12 + 4 + 4 * 8 = 60. Row 10 has a stride but no format or field positions.
constexpr LayoutInfo LAYOUTS[11] = {
    // stride  fvf     skinned  pos normal colour uv0 uv1 uv2 uv3 blend
    {24, 0x142, 0x114E, {0, -1, 12, 16, -1, -1, -1, -1}},
    {24, 0x142, 0x114E, {0, -1, 12, 16, -1, -1, -1, -1}},
    {16, 0x042, 0x104E, {0, -1, 12, -1, -1, -1, -1, -1}},
    {24, 0x142, 0x114E, {0, -1, 12, 16, -1, -1, -1, -1}},
    {32, 0x242, 0x124E, {0, -1, 12, 16, 24, -1, -1, -1}},
    {32, 0x112, 0x111E, {0, 12, -1, 24, -1, -1, -1, -1}},
    {32, 0x242, 0x124E, {0, -1, 12, 16, 24, -1, -1, -1}},
    {40, 0x342, 0x134E, {0, -1, 12, 16, 24, 32, -1, -1}},
    {44, 0x252, 0x125E, {0, 12, 24, 28, 36, -1, -1, -1}},
    {60, 0x452, 0x145E, {0, 12, 24, 28, 36, 44, 52, -1}},
    {52, 0, 0, {-1, -1, -1, -1, -1, -1, -1, -1}},
};

// Four float weights and four one-byte bone indices: 4 * 4 + 4 = 20. They fill bytes 12 to 31, so
// the field that follows the position in the plain layout starts at 32.
constexpr int SKIN_BYTES = 20;
constexpr int BLEND_WEIGHT_OFFSET = 12;
constexpr int BONE_INDEX_OFFSET = 28;
// Direct3D accepts a discarding lock only on a buffer made with dynamic usage, so Lock and
// LockFrame test the same two conditions that gave the buffer that usage.
constexpr DWORD DISCARD_LOCK = D3DLOCK_DISCARD | D3DLOCK_NO_DIRTY_UPDATE;

// Codes 11 to 31 are gaps, and layout 10 has no skinned form, so 42 is refused. The table lookups
// below rely on this check to stay inside LAYOUTS.
bool IsLayoutCode(int layout) { return (layout >= 0 && layout <= 10) || (layout >= 32 && layout <= 41); }

// The layout code selected by a flags word; each later test overrides the earlier.
int LayoutFromFlags(int flags)
{
    int code = 0;
    if (flags & RO_COLOURS) code = 2;
    // Added rather than assigned, so it tells 0 from 1 and 2 from 3; the tests after it replace
    // the whole code.
    if (flags & RO_TEXCOORDS) code += 1;
    if (flags & RO_TEXCOORDS2) code = 4;
    if (flags & RO_NORMALS) code = 5;
    if (flags & RO_LAYOUT6) code = 6;
    if (flags & RO_TEXCOORDS3) code = ((flags & RO_SIGN_PAIR) && (flags & RO_NORMALS)) ? 9 : 7;
    // Comes last because it shifts whatever base was chosen. RO_EDGE_QUAD_FLAGS (0x100D) goes 0,
    // then 1 for the texture pair, then 5 for normals; with RO_SKINNED added it would end at 37.
    if (flags & RO_SKINNED) code += RO_SKINNED_LAYOUT;
    return code;
}

} // namespace

int GetVertexSize(int layout)
{
    if (!IsLayoutCode(layout)) return 0;
    // For example layout 37 is row 5 with blend data: 32 + 20 = 52 bytes.
    if (layout >= RO_SKINNED_LAYOUT) return LAYOUTS[layout - RO_SKINNED_LAYOUT].stride + SKIN_BYTES;
    return LAYOUTS[layout].stride;
}

DWORD GetVertexFormat(int layout)
{
    if (!IsLayoutCode(layout)) return 0;
    if (layout >= RO_SKINNED_LAYOUT) return LAYOUTS[layout - RO_SKINNED_LAYOUT].skinnedFvf;
    return LAYOUTS[layout].fvf;
}

int GetVertexFieldOffset(int layout, VertexField field)
{
    if (!IsLayoutCode(layout) || field < 0 || field >= VFIELD_COUNT) return -1;
    const bool skinned = layout >= RO_SKINNED_LAYOUT;
    // The blend column of the table is -1 in each row, so this field is answered from the skinned
    // bit of the code instead.
    if (field == VFIELD_BLEND) return skinned ? BLEND_WEIGHT_OFFSET : -1;
    const int offset = LAYOUTS[skinned ? layout - RO_SKINNED_LAYOUT : layout].offsets[field];
    if (offset <= 0) return offset; // absent, or the position which stays first
    // Everything behind the position moves by the inserted block: the second texture pair of
    // layout 36 is at 24 + 20 = 44.
    return offset + (skinned ? SKIN_BYTES : 0);
}

bool CreateLayoutVertexBuffer(int count, IDirect3DDevice9* device, IDirect3DVertexBuffer9** out, bool skinned,
    int baseLayout, bool defaultPool, bool dynamicBuffer)
{
    // This success leaves *out untouched, so the caller must have set the pointer beforehand.
    if (baseLayout < 0 || baseLayout > 9) return true;
    const int layout = baseLayout + (skinned ? RO_SKINNED_LAYOUT : 0);
    // A write-only buffer must not be read back, so code that needs old vertex values has to take
    // them from a system copy.
    DWORD usage = D3DUSAGE_WRITEONLY;
    // Direct3D 9 does not allow dynamic usage in the managed pool, so the request is dropped
    // there.
    if (defaultPool && dynamicBuffer) usage |= D3DUSAGE_DYNAMIC;
    *out = nullptr;
    if (device == nullptr || count <= 0) return false;
    const HRESULT made = device->CreateVertexBuffer((UINT)count * (UINT)GetVertexSize(layout), usage,
        GetVertexFormat(layout), defaultPool ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, out, nullptr);
    if (FAILED(made)) {
        *out = nullptr;
        return false;
    }
    return true;
}

// The null pointers and zero frame count matter: Create begins by freeing the old buffers, and on
// a new object that must find nothing to free.
CRenderObject::CRenderObject()
    : flags(0), vertexCount(0), indexCount(0), companion(nullptr), stride(0), alternatePath(0), drawVertexCount(0),
      drawIndexCount(0), layout(0), drawBatches(), envMapOrigin{0, 0, 0}, envMapLightDirection{0, 0, 0},
      lightSlot(-1), lightLevel(0), vertexRemap(nullptr), faceRemap(nullptr), compiler(nullptr), context(nullptr),
      parameterNames{}, lightSlots{}, currentFrame(-1), tweenFactor(0), borrowedShader(0), dynamic(0),
      tweenFrameA(-1), tweenFrameB(0), effect(nullptr), keptTextureCount(0), keptTextures{},
      lockedVertices(nullptr), lockedIndices(nullptr), vertexCopy(nullptr), indexCopy(nullptr),
      frameCopies(nullptr), frameBuffers(nullptr), frameCount(0), vertexBuffer(nullptr), indexBuffer(nullptr),
      device(nullptr), ownsCompanion(0)
{
}

namespace {

// Releases the Direct3D buffers and frees the system copies and frame arrays.
void FreeBuffers(CRenderObject* o)
{
    if (o->vertexBuffer != nullptr) o->vertexBuffer->Release();
    if (o->indexBuffer != nullptr) o->indexBuffer->Release();
    // frameCount bounds both tables, so the entries go first, then the tables, and the count is
    // cleared last.
    for (int f = 0; f < o->frameCount; ++f) {
        if (o->frameBuffers != nullptr && o->frameBuffers[f] != nullptr) o->frameBuffers[f]->Release();
        if (o->frameCopies != nullptr) free(o->frameCopies[f]);
    }
    free(o->frameBuffers);
    free(o->frameCopies);
    o->frameBuffers = nullptr;
    o->frameCopies = nullptr;
    o->frameCount = 0;
    free(o->vertexCopy);
    free(o->indexCopy);
    o->vertexBuffer = nullptr;
    o->indexBuffer = nullptr;
    o->vertexCopy = nullptr;
    o->indexCopy = nullptr;
    o->lockedVertices = nullptr;
    o->lockedIndices = nullptr;
    o->currentFrame = -1;
}

} // namespace

// Call it before Create, which takes the device from here and falls back on the global context and
// device only where these are null. Buffers that already exist stay with the device that made
// them.
void CRenderObject::AttachContext(CRenderContext* owner)
{
    context = owner;
    device = owner != nullptr ? owner->device : nullptr;
}

// The flags must be set before this call: layout, stride, buffer usage and the presence of frames
// all follow from them. A refused buffer is only reported on stderr; its pointer stays null,
// locking it does nothing, and the setters still fill a system copy if there is one.
void CRenderObject::Create(int newVertexCount, int newIndexCount, int newFrameCount)
{
    // Creating again replaces the buffers of an earlier Create rather than losing them.
    FreeBuffers(this);
    if (context == nullptr) context = g_CurrentRenderContext;
    if (device == nullptr) device = g_DefaultDevice;
    dynamic = (flags & RO_STATIC) ? 0 : 1;
    // A negative count would size the system copies and buffers from a wrapped-around number
    // and leave negative draw counts behind: it counts as none.
    if (newVertexCount < 0) newVertexCount = 0;
    if (newIndexCount < 0) newIndexCount = 0;
    if (newFrameCount < 0) newFrameCount = 0;
    vertexCount = drawVertexCount = newVertexCount;
    indexCount = drawIndexCount = newIndexCount;
    lockedVertices = nullptr;
    lockedIndices = nullptr;
    alternatePath = 0;
    frameCount = newFrameCount;
    layout = LayoutFromFlags(flags);
    stride = GetVertexSize(layout);

    const bool hardware = g_HardwareVertexProcessing != 0;
    const bool skinned = (flags & RO_SKINNED) != 0;
    // Strips the skinned offset of 32 and leaves the base code: 37 & 15 = 5.
    const int baseLayout = layout & 15;
    const size_t vertexBytes = (size_t)stride * (size_t)vertexCount;
    // With hardware processing the buffers live in the default pool, whose contents do not survive
    // a device reset or a discarding lock, hence the system copies. Managed buffers are backed by
    // Direct3D itself and get none.
    if (hardware) {
        // At least one byte is requested, so an object without vertices still gets a valid
        // pointer.
        vertexCopy = (uint8_t*)calloc(vertexBytes > 0 ? vertexBytes : 1, 1);
        indexCopy = (uint32_t*)calloc(indexCount > 0 ? (size_t)indexCount : 1, 4);
    }
    RegisterRenderObject(this);
    bool made = CreateLayoutVertexBuffer(vertexCount, device, &vertexBuffer, skinned, baseLayout, hardware,
        dynamic != 0);
    if (flags & RO_FRAMES) {
        frameBuffers = (IDirect3DVertexBuffer9**)calloc(frameCount > 0 ? (size_t)frameCount : 1, sizeof(void*));
        if (hardware) {
            frameCopies = (uint8_t**)calloc(frameCount > 0 ? (size_t)frameCount : 1, sizeof(uint8_t*));
            for (int f = 0; f < frameCount; ++f) frameCopies[f] = (uint8_t*)calloc(vertexBytes > 0 ? vertexBytes : 1, 1);
        }
        // The loop goes on after a failure: the other frames still get buffers, and the failed one
        // keeps a null pointer that LockFrame checks.
        for (int f = 0; f < frameCount; ++f)
            made &= CreateLayoutVertexBuffer(vertexCount, device, &frameBuffers[f], skinned, baseLayout, hardware,
                dynamic != 0);
    } else {
        // Without RO_FRAMES the requested count is dropped, so that frameCount never promises
        // tables that do not exist.
        frameCount = 0;
    }
    if (device != nullptr && indexCount > 0) {
        if (FAILED(device->CreateIndexBuffer((UINT)indexCount * 4, 0, D3DFMT_INDEX32,
                hardware ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &indexBuffer, nullptr))) {
            indexBuffer = nullptr;
            made = false;
        }
    }
    if (!made || (indexCount > 0 && indexBuffer == nullptr))
        fprintf(stderr, "render object: the device refused buffers for %d vertices and %d indices\n", vertexCount,
            indexCount);

    // New vertices start with zero blend data and opaque white.
    Lock();
    // These defaults reach the main buffer and its copy only. Frame copies start as zero bytes and
    // are filled by setters called between LockFrame and UnlockFrame.
    if (skinned) {
        for (int v = 0; v < vertexCount; ++v)
            for (int k = 0; k < 4; ++k) {
                SetVertexBlendWeight(v, k, 0.0f);
                SetVertexBoneIndex(v, k, 0);
            }
    }
    // Layout 5 is the one base layout from 0 to 9 without a colour, so the pass would write
    // nothing.
    if (baseLayout != 5)
        for (int v = 0; v < vertexCount; ++v) SetVertexColorRGB(v, 1.0f, 1.0f, 1.0f);
    Unlock();
}

void CRenderObject::Lock()
{
    lockedVertices = nullptr;
    // Not an error for the caller: with lockedVertices null, the setters update only the system
    // copy, and Unlock has nothing to undo.
    if (vertexBuffer == nullptr) return;
    const bool discard = g_HardwareVertexProcessing && dynamic;
    void* data = nullptr;
    if (FAILED(vertexBuffer->Lock(0, 0, &data, discard ? DISCARD_LOCK : 0))) return;
    lockedVertices = (uint8_t*)data;
    // A discarding lock hands back undefined bytes: put the kept copy back so that callers may
    // rewrite only some fields.
    if (discard && vertexCopy != nullptr) memcpy(lockedVertices, vertexCopy, (size_t)stride * (size_t)vertexCount);
}

void CRenderObject::Unlock()
{
    // While a frame is locked, lockedVertices points into that frame's buffer, so the main buffer
    // must not be unlocked for it. End a frame lock with UnlockFrame: this method clears
    // currentFrame without unlocking the frame.
    if (vertexBuffer != nullptr && lockedVertices != nullptr && currentFrame < 0) vertexBuffer->Unlock();
    lockedVertices = nullptr;
    currentFrame = -1;
}

void CRenderObject::LockFrame(int frame)
{
    // A frame number outside the object's frames would read a buffer pointer past the end of the
    // frame table: such a call locks nothing, like a call on an object without frames.
    if (frameBuffers == nullptr || frame < 0 || frame >= frameCount || frameBuffers[frame] == nullptr) return;
    const bool discard = g_HardwareVertexProcessing && dynamic;
    void* data = nullptr;
    if (FAILED(frameBuffers[frame]->Lock(0, 0, &data, discard ? DISCARD_LOCK : 0))) return;
    lockedVertices = (uint8_t*)data;
    // Set only once the lock has succeeded. From here until UnlockFrame, COPY_CURRENT writes go to
    // this frame's copy instead of vertexCopy.
    currentFrame = frame;
    if (discard && frameCopies != nullptr && frameCopies[frame] != nullptr)
        memcpy(lockedVertices, frameCopies[frame], (size_t)stride * (size_t)vertexCount);
}

void CRenderObject::UnlockFrame()
{
    // currentFrame is the only record of which buffer is locked, so it is used here before being
    // reset.
    if (currentFrame >= 0 && frameBuffers != nullptr && currentFrame < frameCount && frameBuffers[currentFrame])
        frameBuffers[currentFrame]->Unlock();
    currentFrame = -1;
    lockedVertices = nullptr;
}

void CRenderObject::LockIndices()
{
    lockedIndices = nullptr;
    if (indexBuffer == nullptr) return;
    void* data = nullptr;
    // The index buffer is never dynamic, so this plain lock keeps its contents and nothing has to
    // be copied back.
    if (SUCCEEDED(indexBuffer->Lock(0, 0, &data, 0))) lockedIndices = (uint32_t*)data;
}

void CRenderObject::UnlockIndices()
{
    if (indexBuffer != nullptr && lockedIndices != nullptr) indexBuffer->Unlock();
    lockedIndices = nullptr;
}

void CRenderObject::SetTriangle(int face, uint32_t i0, uint32_t i1, uint32_t i2)
{
    // Computed in 64 bits because 3 * face can overflow an int. With 36 indices the last face is
    // 11 (3 * 11 + 3 = 36); face 12 would need 39 and is ignored.
    if (face < 0 || 3 * (int64_t)face + 3 > indexCount) return;
    const uint32_t triangle[3] = {i0, i1, i2};
    if (lockedIndices != nullptr) memcpy(lockedIndices + 3 * face, triangle, sizeof triangle);
    if (indexCopy != nullptr) memcpy(indexCopy + 3 * face, triangle, sizeof triangle);
}

namespace {

// Chooses the system copy only; the locked bytes are written either way. COPY_CURRENT follows a
// locked frame, while COPY_MAIN stays with vertexCopy even then.
enum CopyTarget { COPY_CURRENT, COPY_MAIN };

// Writes bytes at a field of one vertex, into the locked data and the chosen system copy. A
// field the layout lacks, or a vertex outside the object, is left alone.
void WriteField(CRenderObject* o, int vertex, int offset, const void* bytes, size_t size, CopyTarget target)
{
    if (offset < 0 || vertex < 0 || vertex >= o->vertexCount) return;
    // For example the first texture pair of vertex 2 in layout 5 starts at 2 * 32 + 24 = 88.
    const size_t at = (size_t)vertex * (size_t)o->stride + (size_t)offset;
    // Both writes are independent. Without a lock the value still lands in the copy, and the next
    // discarding lock carries it into the buffer.
    if (o->lockedVertices != nullptr) memcpy(o->lockedVertices + at, bytes, size);
    uint8_t* copy = o->vertexCopy;
    if (target == COPY_CURRENT && o->currentFrame >= 0)
        copy = (o->frameCopies != nullptr && o->currentFrame < o->frameCount) ? o->frameCopies[o->currentFrame]
                                                                              : nullptr;
    if (copy != nullptr) memcpy(copy + at, bytes, size);
}

void WritePair(CRenderObject* o, int vertex, VertexField field, float u, float v, CopyTarget target)
{
    const float pair[2] = {u, v};
    WriteField(o, vertex, GetVertexFieldOffset(o->layout, field), pair, sizeof pair, target);
}

} // namespace

void CRenderObject::SetVertexPosition(int vertex, float x, float y, float z)
{
    const float p[3] = {x, y, z};
    // The position is at byte 0 in plain and skinned layouts alike, so no lookup is needed.
    WriteField(this, vertex, 0, p, sizeof p, COPY_CURRENT);
}

void CRenderObject::SetVertexPositionV(int vertex, const Vector3* p) { SetVertexPosition(vertex, p->x, p->y, p->z); }

// Normals go only into layouts that carry one: elsewhere the bytes at that place are the
// colour and texture coordinates.
void CRenderObject::SetVertexNormal(int vertex, float x, float y, float z)
{
    if (!(flags & RO_NORMALS)) return;
    const float n[3] = {x, y, z};
    // RO_NORMALS alone does not guarantee a normal: together with RO_TEXCOORDS3 but without
    // RO_SIGN_PAIR it yields layout 7, whose offset is -1, and WriteField drops the write.
    WriteField(this, vertex, GetVertexFieldOffset(layout, VFIELD_NORMAL), n, sizeof n, COPY_CURRENT);
}

void CRenderObject::SetVertexNormalV(int vertex, const Vector3* n) { SetVertexNormal(vertex, n->x, n->y, n->z); }

void CRenderObject::SetVertexColor(int vertex, float r, float g, float b, float a)
{
    const D3DCOLOR colour = PackColour(r, g, b, a);
    // In layout 5 the offset is -1 and the colour is ignored.
    WriteField(this, vertex, GetVertexFieldOffset(layout, VFIELD_COLOUR), &colour, sizeof colour, COPY_CURRENT);
}

void CRenderObject::SetVertexColorRGB(int vertex, float r, float g, float b)
{
    const D3DCOLOR colour = PackOpaque(r, g, b);
    WriteField(this, vertex, GetVertexFieldOffset(layout, VFIELD_COLOUR), &colour, sizeof colour, COPY_CURRENT);
}

void CRenderObject::SetVertexTexCoord(int vertex, float u, float v) { WritePair(this, vertex, VFIELD_UV0, u, v, COPY_CURRENT); }
void CRenderObject::SetVertexTexCoordV(int vertex, const Vector2* uv) { SetVertexTexCoord(vertex, uv->x, uv->y); }
void CRenderObject::SetVertexTexCoord2(int vertex, float u, float v) { WritePair(this, vertex, VFIELD_UV1, u, v, COPY_MAIN); }
void CRenderObject::SetVertexTexCoord2V(int vertex, const Vector2* uv) { SetVertexTexCoord2(vertex, uv->x, uv->y); }
void CRenderObject::SetVertexTexCoord3(int vertex, float u, float v) { WritePair(this, vertex, VFIELD_UV2, u, v, COPY_MAIN); }
void CRenderObject::SetVertexTexCoord3V(int vertex, const Vector2* uv) { SetVertexTexCoord3(vertex, uv->x, uv->y); }
void CRenderObject::SetVertexTexCoord4(int vertex, float u, float v) { WritePair(this, vertex, VFIELD_UV3, u, v, COPY_MAIN); }
void CRenderObject::SetVertexTexCoord4V(int vertex, const Vector2* uv) { SetVertexTexCoord4(vertex, uv->x, uv->y); }

void CRenderObject::SetVertexBlendWeight(int vertex, int k, float weight)
{
    // In a plain layout these bytes belong to other fields or to the next vertex, so the code must
    // be a skinned one. Weight 3 ends at byte 27, just before the bone indices.
    if (layout < RO_SKINNED_LAYOUT || k < 0 || k > 3) return;
    WriteField(this, vertex, BLEND_WEIGHT_OFFSET + 4 * k, &weight, sizeof weight, COPY_MAIN);
}

void CRenderObject::SetVertexBoneIndex(int vertex, int k, uint8_t index)
{
    if (layout < RO_SKINNED_LAYOUT || k < 0 || k > 3) return;
    WriteField(this, vertex, BONE_INDEX_OFFSET + k, &index, 1, COPY_MAIN);
}

// Pointers are cleared as they are freed, so a second call finds nothing left to free. Flags and
// vertex counts keep their values.
void CRenderObject::Release()
{
    for (char*& name : parameterNames) {
        free(name);
        name = nullptr;
    }
    // A compiler left attached by a failed compile is freed as well; only a borrowed one stays.
    if (!borrowedShader) {
        // The effect is released only under RO_OWNS_SHADER, whereas the compiler below goes
        // whenever it is not borrowed. With a borrowed shader both belong to the lender and are
        // merely forgotten here.
        if ((flags & RO_OWNS_SHADER) && effect != nullptr) effect->Release();
        if (compiler != nullptr) {
            compiler->Release();
            delete compiler;
        }
    }
    compiler = nullptr;
    effect = nullptr;
    // Cleared only after the test above has used it; otherwise the lender's effect and compiler
    // could be released here.
    borrowedShader = 0;
    FreeBuffers(this);
    UnregisterRenderObject(this);
    drawBatches.Clear();
    free(vertexRemap);
    free(faceRemap);
    vertexRemap = nullptr;
    faceRemap = nullptr;
    if (companion != nullptr) {
        // The companion loses its buffers in either case, but its memory is deleted only if this
        // object owns it; otherwise its creator still has to delete it.
        companion->Release();
        if (ownsCompanion) delete companion;
        companion = nullptr;
        ownsCompanion = 0;
    }
}
