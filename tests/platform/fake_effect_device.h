// An effect device that keeps device state in maps, counts texture references and records the
// calls it receives, for effect-object tests without a GPU.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/d3dx_effect.h"

// The count starts at 1 for the test's own reference, so a texture that has been bound and fully
// let go again is back at 1.
struct FakeTexture {
    int references = 1;
};

struct FakeEffectDevice : EffectDevice {
    // A state that was never set has no entry and reads as 0; the getters check with count first,
    // so that reading does not add one.
    std::map<DWORD, DWORD> render;
    std::map<std::pair<DWORD, DWORD>, DWORD> stage;
    std::map<std::pair<DWORD, DWORD>, DWORD> sampler;
    std::map<DWORD, IDirect3DBaseTexture9*> textures;
    float vsConst[96][4] = {};
    float psConst[8][4] = {};
    // Indexed directly by ShaderKind, so a kind used here must have the value 0 or 1.
    void* shaders[2] = {nullptr, nullptr};
    DWORD psVersion = D3DPS_VERSION(1, 4);
    // Shaders created less those released; 0 means that none is left over.
    int liveShaders = 0;
    // Only the Set calls write here, in call order. Setting type 1 of stage 0 to 8 gives "TSS
    // 0,1=8".
    std::vector<std::string> log;

    // Texture pointers given to this device must really point to FakeTexture objects, since they
    // are cast back without a check.
    static FakeTexture* Tex(IDirect3DBaseTexture9* t) { return (FakeTexture*)t; }

    HRESULT SetRenderState(DWORD s, DWORD v) override {
        render[s] = v;
        log.push_back("RS " + std::to_string(s) + "=" + std::to_string(v));
        return S_OK;
    }
    HRESULT GetRenderState(DWORD s, DWORD* v) override {
        *v = render.count(s) ? render[s] : 0;
        return S_OK;
    }
    HRESULT SetTextureStageState(DWORD st, DWORD t, DWORD v) override {
        stage[{st, t}] = v;
        log.push_back("TSS " + std::to_string(st) + "," + std::to_string(t) + "=" + std::to_string(v));
        return S_OK;
    }
    HRESULT GetTextureStageState(DWORD st, DWORD t, DWORD* v) override {
        *v = stage.count({st, t}) ? stage[{st, t}] : 0;
        return S_OK;
    }
    HRESULT SetSamplerState(DWORD s, DWORD t, DWORD v) override {
        sampler[{s, t}] = v;
        log.push_back("SAMP " + std::to_string(s) + "," + std::to_string(t) + "=" + std::to_string(v));
        return S_OK;
    }
    HRESULT GetSamplerState(DWORD s, DWORD t, DWORD* v) override {
        *v = sampler.count({s, t}) ? sampler[{s, t}] : 0;
        return S_OK;
    }
    HRESULT SetTexture(DWORD s, IDirect3DBaseTexture9* t) override {
        // The new texture gains its reference before the old one loses its own, so binding the
        // same texture again never drops the count in between and leaves it unchanged.
        if (t) Tex(t)->references++;
        if (textures[s]) Tex(textures[s])->references--;
        textures[s] = t;
        log.push_back("TEX " + std::to_string(s));
        return S_OK;
    }
    HRESULT GetTexture(DWORD s, IDirect3DBaseTexture9** t) override {
        *t = textures[s];
        // The caller receives a reference of its own and has to give it back through
        // ReleaseTexture.
        if (*t) Tex(*t)->references++;
        return S_OK;
    }
    void AddRefTexture(IDirect3DBaseTexture9* t) override { Tex(t)->references++; }
    void ReleaseTexture(IDirect3DBaseTexture9* t) override { Tex(t)->references--; }
    HRESULT SetShaderConstantF(ShaderKind kind, UINT first, const float* v, UINT count) override {
        float (*regs)[4] = kind == SHADER_VERTEX_1_1 ? vsConst : psConst;
        const UINT limit = kind == SHADER_VERTEX_1_1 ? 96 : 8;
        // Registers beyond the file are dropped quietly: four vertex constants from register 95
        // store only the first. The log line still shows the request in full, "VSC 95x4".
        for (UINT i = 0; i < count && first + i < limit; i++) {
            memcpy(regs[first + i], v + 4 * i, 16);
        }
        log.push_back(std::string(kind == SHADER_VERTEX_1_1 ? "VSC " : "PSC ") + std::to_string(first) +
                      "x" + std::to_string(count));
        return S_OK;
    }
    HRESULT GetShaderConstantF(ShaderKind kind, UINT first, float* v, UINT count) override {
        float (*regs)[4] = kind == SHADER_VERTEX_1_1 ? vsConst : psConst;
        for (UINT i = 0; i < count; i++) {
            memcpy(v + 4 * i, regs[first + i], 16);
        }
        return S_OK;
    }
    void* CreateShader(const ShaderProgram& program) override {
        liveShaders++;
        // The handle is a copy of the program on the heap, owned by whoever asked for it until
        // ReleaseShader deletes it.
        return new ShaderProgram(program);
    }
    void ReleaseShader(void* s) override {
        liveShaders--;
        delete (ShaderProgram*)s;
    }
    HRESULT SetShader(ShaderKind kind, void* s) override {
        // Binding takes no ownership and leaves liveShaders alone; GetShader likewise returns the
        // bare handle.
        shaders[kind] = s;
        log.push_back(std::string(kind == SHADER_VERTEX_1_1 ? "VS " : "PS ") + (s ? "set" : "null"));
        return S_OK;
    }
    void* GetShader(ShaderKind kind) override { return shaders[kind]; }
    DWORD PixelShaderVersion() override { return psVersion; }
};
