// The objects behind the Direct3D 9 interfaces, shared by the device files of platform/.
#pragma once

#include <SDL2/SDL.h>
#include <map>
#include <vector>

#include "platform/d3d9.h"
#include "platform/gl_api.h"
#include "platform/present_pacing.h"

struct D3D9Device;
struct D3D9Surface;

// Texture stages and samplers the device keeps state for.
static const int D3D9_STAGE_COUNT = 8;

struct D3D9Texture final : IDirect3DTexture9 {
    struct Level {
        UINT width;
        UINT height;
        INT pitch;
        std::vector<uint8_t> bits;
        bool dirty;
        RECT dirtyRect;
        bool locked;
    };

    D3D9Device* device;
    ULONG references = 1;
    UINT width;
    UINT height;
    D3DFORMAT format;
    DWORD usage;
    D3DPOOL pool;
    std::vector<Level> levels;
    std::vector<D3D9Surface*> levelSurfaces;
    GLuint glTexture = 0;
    GLuint framebuffer = 0;
    GLuint attachedDepth = 0;

    bool IsRenderTarget() const { return (usage & D3DUSAGE_RENDERTARGET) != 0; }
    void MarkDirty(UINT level, const RECT* rect);
    // Sends dirty regions of the system copy to the GL texture.
    void Upload();
    // Reads level 0 of a render target back into its system copy.
    void ReadBack();

    HRESULT QueryInterface(REFIID, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return (DWORD)levels.size(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* description) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT* rect) override;

    ~D3D9Texture() override;
};

struct D3D9Surface final : IDirect3DSurface9 {
    enum Kind { TEXTURE_LEVEL, BACK_BUFFER, DEPTH_STENCIL };

    Kind kind;
    D3D9Device* device;
    D3D9Texture* texture = nullptr; // TEXTURE_LEVEL: the container, which holds the count
    UINT level = 0;
    // Implicit surfaces (back buffer, automatic depth) belong to the device; their count is
    // the references handed out.
    bool implicit = false;
    ULONG references = 1;
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    GLuint renderbuffer = 0;
    std::vector<uint8_t> lockCopy;
    bool locked = false;

    HRESULT QueryInterface(REFIID, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* description) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    ~D3D9Surface() override;
};

struct D3D9Buffer {
    D3D9Device* device;
    ULONG references = 1;
    DWORD usage;
    D3DPOOL pool;
    std::vector<uint8_t> data;
    bool locked = false;

    HRESULT LockBytes(UINT offset, UINT size, void** pointer);
};

struct D3D9VertexBuffer final : IDirect3DVertexBuffer9 {
    D3D9Buffer buffer;
    DWORD fvf;

    HRESULT QueryInterface(REFIID, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* description) override;

    ~D3D9VertexBuffer() override;
};

struct D3D9IndexBuffer final : IDirect3DIndexBuffer9 {
    D3D9Buffer buffer;
    D3DFORMAT format;

    HRESULT QueryInterface(REFIID, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* description) override;

    ~D3D9IndexBuffer() override;
};

struct D3D9VertexDeclaration final : IDirect3DVertexDeclaration9 {
    ULONG references = 1;
    std::vector<D3DVERTEXELEMENT9> elements;

    HRESULT QueryInterface(REFIID, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
};

// Where each part of a vertex lies, from a flexible vertex format code.
struct VertexLayout {
    bool pretransformed;
    int positionOffset;
    int normalOffset;    // -1 when absent
    int diffuseOffset;   // -1 when absent
    int specularOffset;  // -1 when absent
    int texCoordCount;
    int texCoordOffset[8];
    int texCoordSize[8];
    int stride;
};
int DecodeFvf(DWORD fvf, VertexLayout* layout);

// The counts ReadDrawCounters reports.
extern DrawCounters g_DrawCounters;

// Frame timing (SetFrameTiming): whether it is on, and the times ReadFrameTimes reports.
extern bool g_FrameTimingOn;
extern FrameTimes g_FrameTimes;
long long FrameTimingNowNs();
// Adds the time of a device call to the draw time; calls made inside it count once.
class DrawCallTimer {
public:
    DrawCallTimer()
    {
        if (g_FrameTimingOn && depth_++ == 0) {
            start_ = FrameTimingNowNs();
        }
    }
    ~DrawCallTimer()
    {
        if (start_ != 0) {
            g_FrameTimes.drawNs += FrameTimingNowNs() - start_;
            depth_ = 0;
        } else if (depth_ > 0) {
            depth_--;
        }
    }
    DrawCallTimer(const DrawCallTimer&) = delete;
    DrawCallTimer& operator=(const DrawCallTimer&) = delete;

private:
    static inline int depth_ = 0;
    long long start_ = 0;
};

struct D3D9Device final : IDirect3DDevice9 {
    struct LightSlot {
        D3DLIGHT9 light;
        BOOL enabled;
    };

    ULONG references = 1;
    IDirect3D9* direct3d = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool madeFullscreen = false; // the window went full screen for this device
    D3DPRESENT_PARAMETERS parameters = {};

    DWORD renderStates[D3DRS_COUNT] = {};
    DWORD stageStates[D3D9_STAGE_COUNT][D3DTSS_COUNT] = {};
    DWORD samplerStates[D3D9_STAGE_COUNT][D3DSAMP_COUNT] = {};
    D3DMATRIX world = {};
    D3DMATRIX view = {};
    D3DMATRIX projection = {};
    D3DVIEWPORT9 viewport = {};
    D3DMATERIAL9 material = {};
    std::map<DWORD, LightSlot> lights;
    IDirect3DBaseTexture9* textures[D3D9_STAGE_COUNT] = {};
    D3D9VertexBuffer* stream0 = nullptr;
    UINT streamOffset = 0;
    UINT streamStride = 0;
    // Stream 1 feeds only the second key frame of a tweened draw.
    D3D9VertexBuffer* stream1 = nullptr;
    UINT stream1Offset = 0;
    UINT stream1Stride = 0;
    D3D9IndexBuffer* indices = nullptr;
    DWORD fvf = 0;
    D3D9VertexDeclaration* declaration = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    IDirect3DVertexShader9* vertexShader = nullptr;
    float vertexConstants[96][4] = {};
    float pixelConstants[8][4] = {};
    // Set while a draw runs with shader programs (EndShaderDraw is due after it).
    bool shaderDraw = false;

    D3D9Surface* backBuffer = nullptr;
    D3D9Surface* autoDepth = nullptr;
    D3D9Surface* target = nullptr;
    D3D9Surface* depth = nullptr;
    GLuint backFramebuffer = 0;
    GLuint backColour = 0;
    GLuint backAttachedDepth = 0;
    GLuint samplers[D3D9_STAGE_COUNT] = {};
    GLuint whiteTexture = 0;

    int defaultPoolResources = 0;
    // Resources alive; the device object outlives its last Release until they are gone.
    int liveResources = 0;
    bool released = false;
    void ResourceGone();
    int lostCallsLeft = 0;
    PresentPacer presentPacer;
    bool pacePresents = true;
    bool lost = false;
    bool inScene = false;
    bool stagesDirty = true;
    bool samplersDirty = true;
    bool lightsDirty = true;
    bool stencilDirty = true;
    bool blendDirty = true;
    bool depthDirty = true;
    // Set while OpenGL holds the screen-space setup of pretransformed draws (identity matrices,
    // lighting off, the whole target of this size as viewport); consecutive screen-space draws
    // keep it, and the first world-space draw after them puts the device's viewport back.
    bool screenSpaceSet = false;
    UINT screenSpaceWidth = 0, screenSpaceHeight = 0;
    std::vector<float> scratch;

    // Unindexed triangles (screen-space, or unlit world-space) held back to go to OpenGL as one draw: each draw whose
    // state, textures and vertex format match those of the draw before it joins the held ones.
    // Until they go, the OpenGL state is the one set up for the first of them, so everything
    // that touches OpenGL outside a draw sends them first (FlushPendingDraw).
    // The state a held draw was taken under: later draws join it only under the same.
    struct HeldDrawState {
        UINT stride = 0;
        DWORD fvf = 0;
        VertexLayout layout = {};
        UINT targetWidth = 0, targetHeight = 0;
        DWORD renderStates[D3DRS_COUNT] = {};
        DWORD stageStates[D3D9_STAGE_COUNT][D3DTSS_COUNT] = {};
        DWORD samplerStates[D3D9_STAGE_COUNT][D3DSAMP_COUNT] = {};
        IDirect3DBaseTexture9* textures[D3D9_STAGE_COUNT] = {};
    };
    // Takes the current state (and `layout`, `stride`) into `held`.
    void CaptureHeldState(HeldDrawState* held, const VertexLayout& layout, UINT stride) const;
    // True when the current state, `layout` and `stride` are those of `held` (textures aside:
    // each kind of held draw compares them its own way).
    bool MatchesHeldState(const HeldDrawState& held, const VertexLayout& layout, UINT stride) const;

    struct PendingDraw : HeldDrawState {
        std::vector<uint8_t> vertices; // as a triangle list
        UINT vertexCount = 0;
        // World-space draws only.
        D3DMATRIX world = {}, view = {}, projection = {};
        D3DVIEWPORT9 viewport = {};
        // Held draws whose first stage only combines its texture with the vertex colour may
        // differ in that texture: each vertex carries the index of its texture in this list,
        // and the draw goes out through a fragment program that samples the named one.
        bool textureSelect = false;
        IDirect3DBaseTexture9* stageTextures[D3D9_STAGE_COUNT] = {};
        int stageTextureCount = 0;
        std::vector<float> textureIndices; // one a vertex
    };
    PendingDraw pending;
    bool mergeDraws = true;
    void FlushPendingDraw();
    // True when the draw was taken into the held triangles (drawn later).
    bool HoldDraw(D3DPRIMITIVETYPE type, const VertexLayout& layout, const uint8_t* vertices, UINT stride,
        UINT vertexCount);
    // A bound texture changed since its upload: it must be sent before anything more is drawn with it.
    bool AnyBoundTextureChanged() const;
    bool MatchesPendingDraw(const VertexLayout& layout, UINT stride) const;
    // True when the current state lets held draws of different first-stage textures join.
    bool TextureSelectable(const VertexLayout& layout) const;
    // The index of the first stage's texture in the held list (added when new).
    int PendingTextureIndex();
    // Draws the held triangles through the texture-selecting fragment program.
    void DrawPendingWithTextureSelect(UINT count);
    std::map<unsigned, GLuint> selectPrograms;

    // Indexed draws of the same vertices under the same state that differ only in their world
    // and view transforms (unlit, fixed-function, first stage only), held to go to OpenGL as one
    // instanced draw: each instance carries its model-view-projection matrix, made as OpenGL
    // makes it, and a vertex program applies it as the fixed-function transform does.
    struct HeldInstances : HeldDrawState {
        UINT instanceCount = 0;
        std::vector<uint8_t> vertices;
        UINT vertexCount = 0;
        std::vector<uint8_t> indices;
        UINT indexCount = 0;
        D3DFORMAT indexFormat = D3DFMT_INDEX16;
        D3DMATRIX projection = {};
        D3DVIEWPORT9 viewport = {};
        std::vector<float> matrices; // 16 a instance
    };
    HeldInstances instances;
    GLuint instanceProgram = 0;
    bool instanceProgramTried = false;
    bool HoldInstance(D3DPRIMITIVETYPE type, const VertexLayout& layout, const uint8_t* vertices, UINT stride,
        UINT vertexCount, const void* indexData, D3DFORMAT indexFormat, UINT indexCount);
    bool MatchesHeldInstances(const VertexLayout& layout, const uint8_t* vertices, UINT stride, UINT vertexCount,
        const void* indexData, D3DFORMAT indexFormat, UINT indexCount) const;
    void AddInstanceMatrix();
    void FlushHeldInstances();
    // The matrices OpenGL gets for world-space draws: clip (projection and the step to the
    // viewport) and world x view.
    void DrawMatrices(D3DMATRIX* clip, D3DMATRIX* worldView) const;
    // Counts a draw sent to OpenGL; after enough triangles the work so far goes to the
    // rasteriser, which then draws it while later draws are prepared.
    UINT trianglesSinceFlush = 0;
    void SentGlDraw(UINT triangles);
    void AppendPendingVertices(D3DPRIMITIVETYPE type, const uint8_t* vertices, UINT stride, UINT vertexCount);

    // Creation and reset.
    HRESULT Open(SDL_Window* window, D3DPRESENT_PARAMETERS* parameters);
    HRESULT CreateBackBuffer();
    void DestroyBackBuffer();
    // Shows the window full screen for a full-screen device, and gives back a window that this
    // device made full screen to a windowed one.
    void ApplyWindowMode();
    void SetDefaultStates();
    void ApplyAllStates();
    void ApplyRenderState(D3DRENDERSTATETYPE state);
    // Binds the framebuffer of the current target with the current depth surface.
    void BindTargets();
    void TargetSize(UINT* width, UINT* height) const;
    // Sets up everything a draw needs; returns false when nothing can be drawn.
    bool PrepareDraw(const VertexLayout& layout, const uint8_t* vertices, UINT stride, UINT firstVertex, UINT vertexCount);
    // The two halves of PrepareDraw: the state, then the vertex arrays (texture coordinates by
    // the given stage states, screen positions for the given target size).
    void PrepareDrawState(const VertexLayout& layout);
    void PointDrawArrays(const VertexLayout& layout, const uint8_t* vertices, UINT stride, UINT firstVertex,
        UINT vertexCount, const DWORD (*stages)[D3DTSS_COUNT], UINT targetWidth, UINT targetHeight);
    bool TweenVertices(const uint8_t* base, INT baseVertexIndex, UINT count, std::vector<uint8_t>* out);
    void FinishDraw(const VertexLayout& layout);
    void ApplyStages();
    void ApplySamplers();
    void ApplyLights();
    void ApplyStencil();
    void ApplyBlend();
    void ApplyDepth();
    HRESULT DrawArrays(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT stride,
        UINT firstVertex, UINT vertexCount, const void* indexData, D3DFORMAT indexFormat, UINT indexCount);

    HRESULT QueryInterface(REFIID, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D9** direct3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* source, const RECT* destination, HWND window, const void* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
        IDirect3DTexture9** texture, HANDLE* shared) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
        HANDLE* shared) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
        HANDLE* shared) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
        DWORD multiSampleQuality, BOOL discard, IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
        UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices, UINT primitiveCount,
        const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShaderConstantF(UINT first, const float* data, UINT count) override;
    HRESULT GetVertexShaderConstantF(UINT first, float* data, UINT count) override;
    HRESULT SetPixelShaderConstantF(UINT first, const float* data, UINT count) override;
    HRESULT GetPixelShaderConstantF(UINT first, float* data, UINT count) override;

    ~D3D9Device() override;
};

// The capabilities every query reports (the defaults or the test override).
void CurrentDeviceCaps(D3DCAPS9* caps);
