// ID3DXEffect over a Direct3D-shaped device: effects created from text, techniques and passes
// applying their states, parameters (matrices, matrix arrays, vectors, textures, DWORDs), state
// saved by Begin and restored by End, lost and reset device.
#pragma once

#include <string>
#include <vector>

#include "platform/d3dx_buffer.h"
#include "platform/d3dx_effect_text.h"
#include "platform/d3dx_shader.h"
#include "platform/win32_types.h"

struct IDirect3DDevice9;
struct IDirect3DBaseTexture9;

// Handles are names: a handle from GetTechniqueByName or GetParameterByName is the stored name
// itself, so callers may pass either.
typedef const char* D3DXHANDLE;

// Begin flags.
#define D3DXFX_DONOTSAVESTATE 0x1u
#define D3DXFX_DONOTSAVESHADERSTATE 0x2u
#define D3DXFX_DONOTSAVESAMPLERSTATE 0x4u

// The calls an effect makes of the device. The Direct3D device supplies one through
// g_EffectDeviceOf; tests use a recording one.
struct EffectDevice {
    virtual ~EffectDevice() = default;
    virtual HRESULT SetRenderState(DWORD state, DWORD value) = 0;
    virtual HRESULT GetRenderState(DWORD state, DWORD* value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, DWORD type, DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, DWORD type, DWORD* value) = 0;
    virtual HRESULT SetSamplerState(DWORD sampler, DWORD type, DWORD value) = 0;
    virtual HRESULT GetSamplerState(DWORD sampler, DWORD type, DWORD* value) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;
    // Returns the bound texture with a reference taken (null when none).
    virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) = 0;
    virtual void AddRefTexture(IDirect3DBaseTexture9* texture) = 0;
    virtual void ReleaseTexture(IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT SetShaderConstantF(ShaderKind kind, UINT first, const float* values, UINT count) = 0;
    virtual HRESULT GetShaderConstantF(ShaderKind kind, UINT first, float* values, UINT count) = 0;
    // Shader objects made from checked programs; SetShader(kind, null) returns to fixed function.
    virtual void* CreateShader(const ShaderProgram& program) = 0;
    virtual void ReleaseShader(void* shader) = 0;
    virtual HRESULT SetShader(ShaderKind kind, void* shader) = 0;
    virtual void* GetShader(ShaderKind kind) = 0;
    // The device's pixel-shader version (D3DPS_VERSION form; below 1.4 makes ps.1.4 passes invalid).
    virtual DWORD PixelShaderVersion() = 0;
};

// The effect side of a Direct3D device (d3dx_effect_device.cpp); the caller deletes it.
EffectDevice* CreateD3D9EffectDevice(IDirect3DDevice9* device);

struct EffectParamValue {
    std::vector<float> floats;                 // matrices (16 per element, row-major), vectors (4)
    DWORD dword = 0;                           // DWORD and FLOAT parameters (FLOAT as its bits)
    IDirect3DBaseTexture9* texture = nullptr;  // held with a reference
};

// One saved device value for End.
struct EffectSavedState {
    EffectStateTarget target;
    DWORD index;
    DWORD code;
    DWORD value;
    IDirect3DBaseTexture9* texture;
    void* shader;
    float constant[4];
};

struct ID3DXEffect {
    ULONG references = 1;
    EffectDevice* device = nullptr;
    EffectDevice* ownedDevice = nullptr;        // deleted with the effect
    ParsedEffect parsed;
    std::vector<EffectParamValue> values;
    std::vector<void*> shaderObjects;          // one per parsed program; null when the device
                                               // cannot run it (its techniques are invalid)
    int technique = 0;                         // current technique, -1 when none
    bool begun = false;
    int pass = -1;                             // pass between BeginPass and EndPass
    std::vector<EffectSavedState> saved;

    ULONG AddRef() { return ++references; }
    ULONG Release();

    D3DXHANDLE GetTechniqueByName(LPCSTR name);
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name);
    D3DXHANDLE GetCurrentTechnique();
    HRESULT SetTechnique(D3DXHANDLE technique);
    HRESULT ValidateTechnique(D3DXHANDLE technique);
    // The first valid technique after `technique` (from the start when null); fails when none.
    HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next);

    HRESULT Begin(UINT* passes, DWORD flags);
    HRESULT BeginPass(UINT pass);
    HRESULT CommitChanges();
    HRESULT EndPass();
    HRESULT End();

    // Matrices are 16 floats, row-major (any record of that layout, such as D3DXMATRIX).
    HRESULT SetMatrixFloats(D3DXHANDLE name, const float* matrix);
    HRESULT GetMatrixFloats(D3DXHANDLE name, float* matrix);
    HRESULT SetMatrixArrayFloats(D3DXHANDLE name, const float* matrices, UINT count);
    HRESULT GetMatrixArrayFloats(D3DXHANDLE name, float* matrices, UINT count);
    HRESULT SetVectorFloats(D3DXHANDLE name, const float* vector);
    HRESULT GetVectorFloats(D3DXHANDLE name, float* vector);
    template <typename M> HRESULT SetMatrix(D3DXHANDLE name, const M* m) {
        static_assert(sizeof(M) == 64, "a matrix is 16 floats");
        return SetMatrixFloats(name, (const float*)m);
    }
    template <typename M> HRESULT GetMatrix(D3DXHANDLE name, M* m) {
        static_assert(sizeof(M) == 64, "a matrix is 16 floats");
        return GetMatrixFloats(name, (float*)m);
    }
    template <typename M> HRESULT SetMatrixArray(D3DXHANDLE name, const M* m, UINT count) {
        static_assert(sizeof(M) == 64, "a matrix is 16 floats");
        return SetMatrixArrayFloats(name, (const float*)m, count);
    }
    template <typename M> HRESULT GetMatrixArray(D3DXHANDLE name, M* m, UINT count) {
        static_assert(sizeof(M) == 64, "a matrix is 16 floats");
        return GetMatrixArrayFloats(name, (float*)m, count);
    }
    template <typename V> HRESULT SetVector(D3DXHANDLE name, const V* v) {
        static_assert(sizeof(V) == 16, "a vector is 4 floats");
        return SetVectorFloats(name, (const float*)v);
    }
    template <typename V> HRESULT GetVector(D3DXHANDLE name, V* v) {
        static_assert(sizeof(V) == 16, "a vector is 4 floats");
        return GetVectorFloats(name, (float*)v);
    }
    HRESULT SetTexture(D3DXHANDLE name, IDirect3DBaseTexture9* texture);
    HRESULT GetTexture(D3DXHANDLE name, IDirect3DBaseTexture9** texture);
    HRESULT SetInt(D3DXHANDLE name, INT value);
    HRESULT GetInt(D3DXHANDLE name, INT* value);
    HRESULT SetFloat(D3DXHANDLE name, FLOAT value);
    HRESULT SetBool(D3DXHANDLE name, BOOL value) { return SetInt(name, value ? 1 : 0); }
    // Raw bytes: a DWORD, a float, a vector or matrices, by the parameter's type.
    HRESULT SetValue(D3DXHANDLE name, LPCVOID data, UINT bytes);

    HRESULT OnLostDevice();
    HRESULT OnResetDevice();
};
typedef ID3DXEffect* LPD3DXEFFECT;
struct ID3DXEffectPool;
typedef ID3DXEffectPool* LPD3DXEFFECTPOOL;

// Creates an effect from `length` characters of `text`. Messages go to *errors ("memory(line,
// col): error ...") when asked for. Macros, include handlers and pools are not supported.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, LPCVOID text, UINT length, LPD3DXMACRO defines,
                         LPD3DXINCLUDE include, DWORD flags, LPD3DXEFFECTPOOL pool,
                         LPD3DXEFFECT* effect, LPD3DXBUFFER* errors);

// The same over an effect device directly; `owned` makes the effect delete the device with it.
HRESULT CreateEffectOnDevice(EffectDevice* device, const char* text, size_t length,
                             LPD3DXEFFECT* effect, LPD3DXBUFFER* errors, bool owned = false);
