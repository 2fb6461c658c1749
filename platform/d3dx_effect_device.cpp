// The effect side of a Direct3D device: states, textures, shader constants and shaders go through
// the device's own calls; shaders are made with the code D3DXAssembleShader writes (a device that
// refuses them leaves the techniques that need one invalid).
#include <new>

#include "platform/d3d9.h"
#include "platform/d3dx_effect.h"

namespace {

// Adapts the effect's device calls to IDirect3DDevice9. The state methods only cast the plain
// DWORDs of a state line to the enum types, while the constant, shader and version methods add
// rules of their own.
struct D3D9EffectDevice : EffectDevice {
    IDirect3DDevice9* device;
    float constants[2][SHADER_VS_CONSTS][4] = {};

    // Holds a reference for the adapter's lifetime, so the device cannot go away while an effect
    // still uses it. The pointer must not be null; CreateD3D9EffectDevice checks that.
    explicit D3D9EffectDevice(IDirect3DDevice9* d) : device(d) { device->AddRef(); }
    ~D3D9EffectDevice() override { device->Release(); }

    HRESULT SetRenderState(DWORD s, DWORD v) override {
        return device->SetRenderState((D3DRENDERSTATETYPE)s, v);
    }
    HRESULT GetRenderState(DWORD s, DWORD* v) override {
        return device->GetRenderState((D3DRENDERSTATETYPE)s, v);
    }
    HRESULT SetTextureStageState(DWORD st, DWORD t, DWORD v) override {
        return device->SetTextureStageState(st, (D3DTEXTURESTAGESTATETYPE)t, v);
    }
    HRESULT GetTextureStageState(DWORD st, DWORD t, DWORD* v) override {
        return device->GetTextureStageState(st, (D3DTEXTURESTAGESTATETYPE)t, v);
    }
    HRESULT SetSamplerState(DWORD s, DWORD t, DWORD v) override {
        return device->SetSamplerState(s, (D3DSAMPLERSTATETYPE)t, v);
    }
    HRESULT GetSamplerState(DWORD s, DWORD t, DWORD* v) override {
        return device->GetSamplerState(s, (D3DSAMPLERSTATETYPE)t, v);
    }
    HRESULT SetTexture(DWORD s, IDirect3DBaseTexture9* t) override { return device->SetTexture(s, t); }
    HRESULT GetTexture(DWORD s, IDirect3DBaseTexture9** t) override {
        *t = nullptr;
        // Direct3D adds a reference to the texture it returns, which the caller then owns.
        return device->GetTexture(s, t);
    }
    void AddRefTexture(IDirect3DBaseTexture9* t) override { t->AddRef(); }
    void ReleaseTexture(IDirect3DBaseTexture9* t) override { t->Release(); }
    HRESULT SetShaderConstantF(ShaderKind kind, UINT first, const float* v, UINT count) override {
        const UINT limit = kind == SHADER_VERTEX_1_1 ? SHADER_VS_CONSTS : SHADER_PS_CONSTS;
        // Refusing a first register at or past the limit also keeps limit - first from wrapping
        // around in the unsigned arithmetic below.
        if (!v || first >= limit) {
            return D3DERR_INVALIDCALL;
        }
        // Registers past the last one are left out, as the effect expects.
        count = count < limit - first ? count : limit - first;
        // With first at limit - 2 and count 4, two registers are sent and the last eight floats
        // are ignored.
        return kind == SHADER_VERTEX_1_1 ? device->SetVertexShaderConstantF(first, v, count)
                                         : device->SetPixelShaderConstantF(first, v, count);
    }
    HRESULT GetShaderConstantF(ShaderKind kind, UINT first, float* v, UINT count) override {
        const UINT limit = kind == SHADER_VERTEX_1_1 ? SHADER_VS_CONSTS : SHADER_PS_CONSTS;
        if (!v || first >= limit) {
            return D3DERR_INVALIDCALL;
        }
        // The same cut as when writing; the caller's floats for registers past the last one are
        // not filled.
        count = count < limit - first ? count : limit - first;
        return kind == SHADER_VERTEX_1_1 ? device->GetVertexShaderConstantF(first, v, count)
                                         : device->GetPixelShaderConstantF(first, v, count);
    }
    // Assembles the program's source text and makes a shader from the resulting words. A null
    // result is kept by the effect, and TechniqueValid then rejects the techniques that need this
    // program.
    void* CreateShader(const ShaderProgram& program) override {
        ID3DXBuffer* code = nullptr;
        if (D3DXAssembleShader(program.source.data(), (UINT)program.source.size(), nullptr, nullptr, 0,
                               &code, nullptr) < 0) {
            return nullptr;
        }
        const DWORD* words = (const DWORD*)code->GetBufferPointer();
        void* made = nullptr;
        if (program.kind == SHADER_PIXEL_1_4) {
            IDirect3DPixelShader9* shader = nullptr;
            // Success is judged by the pointer, which starts as null, and not by the return code.
            device->CreatePixelShader(words, &shader);
            made = shader;
        } else {
            IDirect3DVertexShader9* shader = nullptr;
            device->CreateVertexShader(words, &shader);
            made = shader;
        }
        // The words point into this buffer, so it is released only after the create call has read
        // them.
        code->Release();
        return made;
    }
    // Both shader interfaces derive from IUnknown, so one cast serves either kind.
    void ReleaseShader(void* shader) override { ((IUnknown*)shader)->Release(); }
    HRESULT SetShader(ShaderKind kind, void* shader) override {
        // The kind must match the object, since a void pointer carries no type that could be
        // checked.
        if (kind == SHADER_PIXEL_1_4) {
            return device->SetPixelShader((IDirect3DPixelShader9*)shader);
        }
        return device->SetVertexShader((IDirect3DVertexShader9*)shader);
    }
    void* GetShader(ShaderKind kind) override {
        // The effect keeps the shader only while the device holds it: no reference of its own.
        if (kind == SHADER_PIXEL_1_4) {
            IDirect3DPixelShader9* shader = nullptr;
            device->GetPixelShader(&shader);
            if (shader) {
                // GetPixelShader adds a reference, which is given back at once, so the caller must
                // not release the returned pointer.
                shader->Release();
            }
            return shader;
        }
        IDirect3DVertexShader9* shader = nullptr;
        device->GetVertexShader(&shader);
        if (shader) {
            shader->Release();
        }
        return shader;
    }
    DWORD PixelShaderVersion() override {
        D3DCAPS9 caps = {};
        // When the caps cannot be read the version counts as 0, which is below 1.4, so techniques
        // with 1.4 pixel programs become invalid.
        return device->GetDeviceCaps(&caps) >= 0 ? caps.PixelShaderVersion : 0;
    }
};

}  // namespace

// The null test comes first because the constructor calls AddRef on the device. Null is also
// returned when memory runs out.
EffectDevice* CreateD3D9EffectDevice(IDirect3DDevice9* device) {
    return device ? new (std::nothrow) D3D9EffectDevice(device) : nullptr;
}
