// The engine's one Direct3D 9 render context: the device and its frame, the engine variables,
// the numbered textures, render states, transforms and the 2D quad batch.
#pragma once

#include <cstdint>

#include "foundation/image.h"
#include "foundation/list.h"
#include "foundation/memory_streams.h"
#include "foundation/matrix4x4.h"
#include "foundation/vector3.h"
#include "foundation/vector4.h"
#include "platform/d3d9.h"
#include "platform/win32_types.h"
#include "renderer/texture_manager.h"

struct CRenderObject;
struct RenderPassHooks;
struct ID3DXEffect;
struct CObject3D;
struct CObjectInstance;
struct Face3D;
struct Vertex3D;

// Sentinels.
constexpr int ENGINE_VARIABLE_MISSING = -666;
constexpr int NO_TEXTURE_BOUND = -555;
constexpr int NO_PASS_TARGET = 666;

// Render-target codes.
constexpr int TARGET_BACK_BUFFER = 13;
constexpr int TARGET_TEXTURE0_ALIAS = 14;
constexpr int TARGET_TEXTURE_FIRST = 38;
constexpr int RENDER_TARGET_MAX = 10;
constexpr int LIGHT_SLOT_COUNT = 1024;
constexpr int BUILT_IN_EFFECT_COUNT = 17;

// 2D quad batch: 512 triangles of three 28-byte screen vertices.
constexpr int QUAD_BATCH_TRIANGLES = 512;

struct EngineVariable {
    char name[64];
    int hash;
    int value;
    int saved;
    uint8_t named;

    EngineVariable();
    explicit EngineVariable(const char* text);
    EngineVariable(const char* text, int initial);
    bool Equals(const EngineVariable& other) const;
};

// Sum of the text's bytes as unsigned values.
int EngineVariableHash(const char* text);

// One allocation of the lightmap atlas: where its texels lie on which page. Positions are in
// blocks of g_LightmapBlockSize texels, then in quarter blocks inside the block. A new entry is a
// whole block at its block's corner with no pixels; its page and block position are left for
// whoever places it.
struct LightmapEntry {
    int page;
    int column;
    int row;
    uint8_t* extraPixels = nullptr;  // freed with the entry, never filled by the atlas
    uint8_t* pixelCopy = nullptr;    // system-memory RGBA copy of the uploaded texels
    int unused[12];
    int subColumn = 0;
    int subRow = 0;
    int width = 4;                   // in quarter blocks: 1, 2 or 4
    int height = 4;
};

// One of the context's fixed-function light records: what is needed to give the light to the
// device again after a reset, the colour to come back to and a specular colour.
#pragma pack(push, 1)
struct LightSlot {
    float position[3];      // a directional light's (normalised) direction
    float colour[3];
    float attenuation;      // linear; 0 for a directional light
    float range;
    uint8_t directional;
    int enabled;
    float diffuse[4];
    float savedDiffuse[4];
    float specular[4];
    float variable;         // handed to the lightmap and bump effects as "vecVar1..3"
};
#pragma pack(pop)
static_assert(sizeof(LightSlot) == 89);

// A pre-transformed screen vertex of the 2D quad batch and the screen rectangles.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 28);

// A batch filter (0 skips the batch) or a texture selector (the texture number to bind), given
// the batch's texture, second texture, lightmap pages and vertex group.
typedef int (*TextureCallback)(int texture, int texture2, int lightmapPage, int lightmapPage2, int group);

struct CRenderContext {
    CList<EngineVariable> variables;
    float framesPerSecond;
    int currentTarget;
    int textureNumberOffset2;
    uint8_t stencilEnabled;
    int renderTargetCount;
    uint8_t lightInUse[LIGHT_SLOT_COUNT];
    CList<LightmapEntry> lightmapPageList;
    int lightmapEntryStage0, lightmapEntryStage1;
    uint8_t specularEnabled;
    int textureNumberOffset3, textureNumberOffset4;
    int frameCounters[3];
    uint8_t* lightmapCellMaps[TEXTURE_SLOT_COUNT];
    Matrix4x4 viewPreMatrix;
    int textureNumberOffset1, textureNumberOffset0;
    int renderTargetSizes[RENDER_TARGET_MAX];
    uint8_t renderTargetSizesSet;
    int passTarget;
    TextureCallback textureCallbacks[7];
    RenderPassHooks* parameterBinder;
    CTextureManager* textures;
    CTextureObjects textureObjects;
    CTextureHandles textureHandles;
    CTextureSlots textureSlots;
    CTextureManager* lightmapPages;
    CTextureObjects lightmapObjects;
    CTextureHandles lightmapHandles;
    CTextureSlots lightmapSlots;
    IDirect3DPixelShader9* pixelShaders[3];
    IDirect3DVertexDeclaration9* vertexDeclarations[2];
    int quadBatchCount;
    ScreenVertex* quadBatchVertices;
    ScreenVertex* quadBatchSaved;
    ID3DXEffect* cachedEffect;
    ID3DXEffect* techniqueEffect;
    ID3DXEffect* envMapEffectA;
    ID3DXEffect* envMapEffectB;
    ID3DXEffect* builtInEffects[BUILT_IN_EFFECT_COUNT];
    uint8_t envMapEffectsCreated;
    int adapter;
    D3DFORMAT adapterFormat;
    D3DFORMAT targetTextureFormat;
    D3DFORMAT targetDepthFormat;
    D3DFORMAT fullscreenFormats[6];
    IDirect3DTexture9* blackTexture;
    IDirect3DTexture9* whiteTexture;
    IDirect3DBaseTexture9* savedStageTextures[6];
    IDirect3D9* direct3D;
    IDirect3DDevice9* device;
    IDirect3DTexture9* targetTextures[RENDER_TARGET_MAX];
    IDirect3DSurface9* targetSurfaces[RENDER_TARGET_MAX];
    IDirect3DSurface9* targetDepthSurfaces[RENDER_TARGET_MAX];
    D3DVIEWPORT9 targetViewports[RENDER_TARGET_MAX];
    IDirect3DSurface9* backBuffer;
    IDirect3DSurface9* savedRenderTarget;
    IDirect3DSurface9* savedDepthSurface;
    D3DCAPS9 caps;
    D3DPRESENT_PARAMETERS presentParameters;
    D3DVIEWPORT9 viewport;
    D3DVIEWPORT9 savedViewport;
    IDirect3DVertexBuffer9* quadVertexBuffer;
    IDirect3DVertexBuffer9* lineVertexBuffer;
    int stageOp0, stageOp1;
    HWND window;
    HINSTANCE instance;
    int width, height;
    float aspect;
    float focal;
    float nearPlane, farPlane;
    uint8_t renderTargetsEnabled;
    int renderTargetBaseSize;
    LightSlot lights[LIGHT_SLOT_COUNT];
    int lightCount;
    CRenderObject* currentObject;
    CRenderObject* projectionObject;
    CRenderObject* builtInObjects[4];
    int boundTexture[4];
    Matrix4x4 viewMatrix;
    Matrix4x4 worldMatrix;
    Matrix4x4 projectionMatrix;
    Matrix4x4 viewportMatrix;
    Matrix4x4 worldPreMatrix;
    float ambientColor[3];
    CRenderObject* shaderObject;
    int offset2DX, offset2DY;
    int lightmapNextSlot;
    int lightmapSlotPages[16];

    CRenderContext();
    ~CRenderContext();
    CRenderContext(const CRenderContext&) = delete;
    CRenderContext& operator=(const CRenderContext&) = delete;

    // Device.
    int InitDevice(int w, int h, int ignored);
    int InitDeviceFullscreen(int w, int h, int mode);
    void CreateDeviceResources();
    void SetFullViewport();
    void SetViewportRect(int x0, int y0, int x1, int y1);
    void SetWindowFromGlobal(int ignored);
    void SetInstanceFromGlobal(int ignored);
    void SetRenderTargetBaseSize(int size);
    void SetRenderTargetSize(int targetCode, int size);
    int GetTargetWidth() const;
    int GetTargetHeight() const;
    int GetCurrentTarget() const { return currentTarget; }
    void SetPassTarget(int code) { passTarget = code; }
    void SetTextureCallback(int code, TextureCallback callback);
    void SetParameterBinder(RenderPassHooks* hooks) { parameterBinder = hooks; }
    void SetTextureNumberOffset1(int value) { textureNumberOffset1 = value; }
    void SetCurrentObject(CRenderObject* object) { currentObject = object; }
    void SetShaderObject(CRenderObject* object) { shaderObject = object; }
    void RebuildViewportMatrix(const D3DVIEWPORT9& from);

    // Engine variables.
    EngineVariable* FindVariable(const char* name);
    int GetVariable(const char* name);
    int GetVariableValue(const char* name);
    int& VariableRef(const char* name);
    void CreateVariable(const char* name);
    EngineVariable* CreateVariableWithValue(const char* name, int value);
    EngineVariable* SetVariable(const char* name, int value);
    void SaveVariables();
    void RestoreVariables();
    void ClearVariables();
    void SetDefaultVariables();
    uint8_t HasCapability(int question);

    // Textures.
    void CreateTextureInSlot(int number, int w, int h, const uint8_t* pixels, int sourceWidth, int sourceHeight,
        int flags);
    void CreateSquareTextureInSlot(int number, int size, const uint8_t* pixels, int sourceSize, int flags);
    int CreateTextureRect(int w, int h, const uint8_t* pixels, int sourceWidth, int sourceHeight, int flags);
    int CreateTexture(int size, const uint8_t* pixels, int sourceSize, int flags);
    Material* GetTextureMaterial(int number);
    void FreeTexture(int number);
    void FreeAllTextures();
    bool IsTextureValid(int number);
    int GetTextureWidth(int number);
    int GetTextureHeight(int number);
    void CloneTextureToSlot(int number, int source);
    int CloneTexture(int source);
    void UpdateTextureRectRGB(int number, int x, int y, int w, int h, const uint8_t* rgb);
    void UpdateTextureRows(int number, int ignored, int y, int w, int h, const uint8_t* pixels);
    void CreateNormalMapInSlot(int number, const uint8_t* heights, int size, float scale);
    void CreateNormalMapInSlotRect(int number, const uint8_t* heights, int w, int h, float scale);
    int CreateNormalMap(const uint8_t* heights, int size, float scale);

    // Render objects built from meshes, with draw batches by texture, lightmap page and layer.
    CRenderObject* CreateRenderObject(CObject3D* mesh, int formatFlags);

    // Texture binding.
    void BindTexture(int number);
    void BindTextureStage1(int number);
    void BindTextureStage2(int number);
    void BindTextureStage3(int number);
    void BindTextureToStage(int stage, int number);

    // Frame.
    void ClearFrame();
    void ClearFrameColor(float r, float g, float b);
    void ClearDepth();
    void ClearDepthRect(int left, int top, int right, int bottom);
    void ClearStencil();
    bool BeginFrame();
    void EndFrame();
    void PresentFrame();
    void Shutdown();
    void ReleaseBuiltInResources();
    void ReleaseRenderTargets();
    // Makes the render-target textures, their format the first of the list (by default A8R8G8B8,
    // X8R8G8B8, R8G8B8) that the device takes for render targets.
    void CreateRenderTargets(const D3DFORMAT* targetFormats = nullptr, int formatCount = 0);
    void ReplayLights();

    // Lights (light numbers 0 to 1023).
    void SetAmbient(float r, float g, float b);
    void SetPointLight(int i, Vector3 position, float r, float g, float b, float attenuation, float range);
    void SetPointLightSpecular(int i, Vector3 position, float r, float g, float b, float sr, float sg, float sb,
        float attenuation, float range);
    void SetDirectionalLight(int i, Vector3 direction, float r, float g, float b);
    void EnableLight(int i);
    void EnableLightSpecularOnly(int i);
    void DisableLight(int i);
    void EvaluateLightsAtPoint(float px, float py, float pz, float nx, float ny, float nz, float* r, float* g,
        float* b);
    void EvaluateLightAtPoint(int i, float px, float py, float pz, float nx, float ny, float nz, float* r, float* g,
        float* b);

    // Lightmap atlas.
    void CreateLightmapPage(int page);
    void FillLightmapPageSolid(int page, float r, float g, float b);
    int AllocateLightmapCell();
    int AllocateLightmapBlock(int size);
    void UploadLightmapEntryRGBA(int entry, const uint8_t* rgba);
    void UploadLightmapEntryRGB(int entry, const uint8_t* rgb);
    void BindLightmapEntry(int entry);
    void BindLightmapEntryStage1(int entry);
    void ResetLightmapAtlas();
    void ResetLightmapAtlasWithColour(float r, float g, float b);
    void ResetLightmapAtlasWithPalette(float r0, float g0, float b0, float r1, float g1, float b1, float r3, float g3,
        float b3);
    void FreeLightmapEntryPixels();
    void FreeLightmapAtlas();

    // Pixel-shader passes on one screen rectangle.
    void DrawFourTapQuad2D(float x, float y, float w, float h, float d, float r, float g, float b, float a);
    void DrawBumpLightmapQuad2D(float x, float y, float w, float h, int lightmap, int base, int vectorsA, int vectorsB,
        float r, float g, float b, float a);
    void DrawDistortedQuad2D(float x, float y, float w, float h, int offsetTexture, int imageTexture, float r, float g,
        float b, float a);
    void ReleasePixelShaders();

    // Shadows built on the processor from one light of the table and a mesh.
    void DrawPlanarShadow(int light, CObject3D* object, float a, float b, float c, float d);
    void DrawPlanarShadowDecal(int light, CObject3D* object, float a, float b, float c, float d, float ox, float oy,
        float oz, float ux, float uy, float uz, float vx, float vy, float vz, float uScale, float vScale);
    void DrawSilhouetteShadowVolume(int light, CObject3D* mesh);
    void DrawFaceShadowVolumes(int light, CObject3D* mesh, Matrix4x4 positionMatrix, Matrix4x4 normalMatrix,
        float pointX, float pointY, float pointZ, float length);

    // Shadow decals of an occluder on the faces of a receiver.
    void DrawShadowDecals(int light, CObject3D* occluder, CObject3D* receiver);
    void DrawShadowDecalsByMaterial(int light, CObject3D* occluder, CObject3D* receiver);
    // Only the receiver's faces that a pyramid from the light around the occluder reaches
    // (through its face tree); each piece slightly grown, drawn with a depth bias.
    void DrawInstanceShadowDecals(int light, CObject3D* occluder, CObjectInstance* receiver);

    // Light spots and projector meshes laid over the faces of a mesh turned to a light.
    void DrawLightSpot(int light, float x, float y, float z, float halfSizeU, float halfSizeV, CObject3D* mesh, int n);
    void ProjectLightSpot(int light, float halfSizeU, Vector4 pointAndHalfSizeV, CObject3D* mesh, int n);
    void DrawProjectedMesh(int light, CObject3D* projector, CObject3D* mesh);

    // Decals on the face regions of a receiver placed with a region tree, region by region;
    // batches carry each region group's material (and tag or lightmap pages).
    void DrawRegionShadowDecals(int light, CObject3D* occluder, CObjectInstance* receiver);
    void DrawRegionProjection(int light, CObject3D* projector, CObjectInstance* receiver, int flags);
    void DrawSplitRegionShadowDecals(int light, CObject3D* occluder, CObjectInstance* receiver);
    void ProjectLightSpotOnRegions(int light, float x, float y, float z, float halfSizeU, float halfSizeV,
        CObjectInstance* receiver, int n, int flags);
    // Fills the projection object with shadow decals on the lightmapped regions that carry the
    // light, with atlas coordinates; never draws.
    void BuildLightmapShadowDecals(int light, CObject3D* occluder, CObjectInstance* receiver, int flags);

    // The texture manager's group tag, and look-ups through another manager.
    void SetTextureGroupTag(char* tag);
    char* GetTextureGroupTag();
    void UseTextureManager(CTextureManager* manager);
    void IgnoreInteger(int) {}

    // Render states.
    void SetState(int category, int mode);

    // Built-in effects: each Create returns 1 when the effects exist afterwards, else 0.
    int CreateShadowVolumeEffects();
    int CreateEnvMapEffects();
    int CreateCombineEffect(int effect);
    int CreateLightmapEffects();
    int CreateBumpEffect();
    void SelectBuiltinTechniques();
    void LoseBuiltInEffects();
    void ResetBuiltInEffects();
    void ReleaseBuiltInEffects();

    // Drawing the current object.
    void DrawCurrentObject();
    int FindNearestLight(float x, float y, float z);
    int FindNearestLightExcept(int excluded, float x, float y, float z);

    // Projections and transforms.
    void SetPerspectiveProjection();
    void UpdatePerspectiveProjection();
    void SetPerspectiveProjectionForSize(int w, int h);
    void UpdatePerspectiveProjectionForSize(int w, int h);
    void SetOrthoProjection(float w, float h);
    void SetProjectionMatrix(Matrix4x4 m);
    void SetScreenRectProjection(float x, float y, float w, float h, float zNear, float zFar, float depth);
    void SetWorldMatrix(Matrix4x4 m);
    void SetWorldPreMatrix(Matrix4x4 m) { worldPreMatrix = m; }
    void SetCameraMatrix(Matrix4x4 m);
    void SetCameraTransform(Matrix4x4 m);
    void SetViewMatrix(Matrix4x4 m);
    void SetViewPreMatrix(Matrix4x4 m) { viewPreMatrix = m; }
    void ResetAspect();
    Vector4* ProjectToScreen(Vector4* out, float x, float y, float z);
    float* ProjectToScreen2D(float* out, float x, float y, float z);
    Vector3* ScreenToWorld(Vector3* out, float sx, float sy);
    Vector3* ScreenToWorldForSize(Vector3* out, float sx, float sy, int w, int h);

    // Screen quads and immediate drawing.
    void FlushQuadBatch();
    void Set2DOffset(int x, int y);
    void DrawQuad2D(float x, float y, float w, float h, float u0, float v0, float u1, float v1, float r, float g,
        float b);
    void DrawQuad2DAlpha(float x, float y, float w, float h, float u0, float v0, float u1, float v1, float r, float g,
        float b, float a);
    void DrawQuad2DAtDepth(float z, float rhw, float x, float y, float w, float h, float u0, float v0, float u1,
        float v1, float r, float g, float b);
    void DrawQuad2DAlphaAtDepth(float z, float rhw, float x, float y, float w, float h, float u0, float v0, float u1,
        float v1, float r, float g, float b, float a);
    void DrawRotatedQuad2D(float cx, float cy, float halfWidth, float halfHeight, float angle, float u0, float v0,
        float u1, float v1, float r, float g, float b, float a);
    void DrawRotatedQuad2DAtDepth(float z, float rhw, float cx, float cy, float halfWidth, float halfHeight,
        float angle, float u0, float v0, float u1, float v1, float r, float g, float b, float a);
    void DrawQuad2DFar(int x, int y, float w, float h, float u0, float v0, float u1, float v1, float r, float g,
        float b);
    void DrawQuad2DTwoTextures(float x, float y, float w, float h, float u0, float v0, float u1, float v1, float s0,
        float t0, float s1, float t1, float r, float g, float b, float a);
    void DrawLine2D(float x0, float y0, float x1, float y1, float r, float g, float b);
    void DrawLine2DGradient(float x0, float y0, float x1, float y1, float r0, float g0, float b0, float r1, float g1,
        float b1);
    void DrawLine2DAtDepth(float x0, float y0, float z0, float rhw0, float x1, float y1, float z1, float rhw1,
        float r, float g, float b);
    void DrawLine3DSolid(Vector3 from, Vector3 to, float r, float g, float b);
    void DrawLine3D(Vector3 from, Vector3 to, float r0, float g0, float b0, float r1, float g1, float b1);
    void DrawLine3DGlow(Vector3 from, Vector3 to, float r, float g, float b);
    void DrawMarkerTriangle2D(float x0, float y0, float x1, float y1, float x2, float y2);
    void DrawTriangle2DShaded(float x0, float y0, float x1, float y1, float x2, float y2, float r0, float g0,
        float b0, float a0, float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2);
    void DrawQuadFromVertices(const Vertex3D* v0, const Vertex3D* v1, const Vertex3D* v2, const Vertex3D* v3,
        float r, float g, float b, float a);
    void DrawColouredQuad3D(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
        float x3, float y3, float z3, float r, float g, float b);
    void DrawColouredTriangle3D(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
        float z2, float r, float g, float b);
    void DrawColouredTriangle3DAlpha(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
        float z2, float r, float g, float b, float a);
    void DrawFace(const Face3D* face);
    void DrawFaceCornerUV(const Face3D* face);
    void DrawFaceShaded(const Face3D* face);
    void DrawFaceWorld(const Face3D* face);
    void DrawFaceWorldCornerUV(const Face3D* face);
    void DrawFaceWorldShaded(const Face3D* face);
    void DrawFaceWorldCornerUVShaded(const Face3D* face);
    void DrawFaceWorldUntextured(const Face3D* face);
    void DrawFaceWorldUntexturedShaded(const Face3D* face);
    void DrawFaceUntexturedShadedAlpha(const Face3D* face);
    void ShadeVerticesByNormal(float alpha, CObject3D* mesh, Matrix4x4 m);

    // Screen captures.
    void SaveScreenshotTGA(const char* prefix);
    void SaveScreenshotPNG(const char* prefix);
    void SaveThumbnailPNG(const char* path);
    void CaptureToImage(Image* out);

private:
    void PerspectiveForSize(int w, int h, bool resetWorldView);
    void AddScreenRect(const ScreenVertex corners[4], bool batch);
    uint8_t* ReadBackBufferRgb(bool extendedFormats);
};

extern CRenderContext g_RenderContext;
extern CRenderContext* g_CurrentRenderContext;
extern IDirect3DDevice9* g_DefaultDevice;
extern uint8_t g_HardwareVertexProcessing;
extern uint8_t g_CapsPixelShader20;
extern uint8_t g_CapsDot3;
extern uint8_t g_CapsPixelShader14;
extern uint8_t g_CapsMultiTexture;
extern uint8_t g_CapsBumpEnvMap;
extern uint8_t g_RenderLogEnabled;
// Side of one lightmap atlas block in texels: the cell size that the mesh code's lightmap
// coordinates use, one global under two names.
inline int& g_LightmapBlockSize = g_LightmapCellSize;

// CRenderContext::CreateRenderObject of the current render context; null without one.
CRenderObject* CreateRenderObject(CObject3D* mesh, int formatFlags);

extern int64_t g_TimerFrequency;
extern int64_t g_TimerNow;
extern int64_t g_FrameStartCounter;

void SetDefaultDevice(IDirect3DDevice9* device);
// The projection that maps view-space (x, y, depth) onto the pixel rectangle given.
void BuildScreenProjection(Matrix4x4* out, float left, float right, float bottom, float top, float zNear,
    float zFar, float depth);
void StartFrameTimer();
float ReadFrameTimer();
int FloatBits(float value);

// Colour channel 0..1 to its byte: times 255, truncated, low 8 bits kept.
inline uint32_t ColourByte(float channel) { return (uint32_t)(int)(channel * 255.0f) & 0xFF; }
inline D3DCOLOR PackColour(float r, float g, float b, float a)
{
    return ColourByte(a) << 24 | ColourByte(r) << 16 | ColourByte(g) << 8 | ColourByte(b);
}
inline D3DCOLOR PackOpaque(float r, float g, float b) { return 0xFF000000u | (PackColour(r, g, b, 0) & 0xFFFFFF); }

// The engine log "ved3u_log.txt".
void WriteRenderLog(const char* text);
void WriteRenderLogVector(const char* label, float x, float y, float z);
int TestFileExists(const char* path);
