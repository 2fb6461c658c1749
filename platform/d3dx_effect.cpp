// The effect object: parameters by name, the current technique, and passes that apply their
// state lines to the device. Matrices bound to shader constants are written one column per
// register, so that "m4x4 r0, v0, c0" computes the row vector times the matrix.
#include "platform/d3dx_effect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Compares the text of the name, so a handle returned earlier and a string written by the caller
// find the same entry. Returns the first match, or -1 for a null or unknown name.
int FindTechnique(const ID3DXEffect& e, D3DXHANDLE name) {
    if (!name) {
        return -1;
    }
    for (size_t i = 0; i < e.parsed.techniques.size(); i++) {
        if (e.parsed.techniques[i].name == name) {
            return (int)i;
        }
    }
    return -1;
}

int FindParam(const ID3DXEffect& e, D3DXHANDLE name) {
    return name ? FindEffectParam(e.parsed, name) : -1;
}

// A count of zero or below is taken as one, so a plain matrix gets room for 16 floats and a matrix
// array of 3 for 48.
int ElementCount(const EffectParamDecl& p) { return p.elements > 0 ? p.elements : 1; }

bool TechniqueValid(const ID3DXEffect& e, int technique) {
    const bool pixelShaders = e.device->PixelShaderVersion() >= D3DPS_VERSION(1, 4);
    for (const EffectPassDecl& pass : e.parsed.techniques[technique].passes) {
        for (const EffectStateLine& s : pass.states) {
            if (s.form != EVF_SHADER) {
                continue;
            }
            if (!e.shaderObjects[s.shader] ||
                (e.parsed.shaders[s.shader].kind == SHADER_PIXEL_1_4 && !pixelShaders)) {
                return false;
            }
        }
    }
    return true;
}

// The DWORD a state line sets (a DWORD parameter's current value when bound to one).
DWORD LineValue(const ID3DXEffect& e, const EffectStateLine& s) {
    if (s.form != EVF_PARAM) {
        return s.value;
    }
    const EffectParamDecl& decl = e.parsed.params[s.param];
    const EffectParamValue& v = e.values[s.param];
    if (decl.type == EPT_DWORD || decl.type == EPT_FLOAT) {
        // A float parameter is stored as its bits. A state that wants a whole number needs the
        // value itself, so 2.0 gives 2 instead of 0x40000000; a float state takes the bits
        // unchanged.
        if (decl.type == EPT_FLOAT && s.state->kind != EVK_FLOAT) {
            float f;
            memcpy(&f, &v.dword, 4);
            // The cast goes through int32_t because converting a negative float straight to an
            // unsigned type is undefined; -1.0 becomes 0xFFFFFFFF.
            return (DWORD)(int32_t)f;
        }
        return v.dword;
    }
    // A vector or matrix given to a DWORD state: its first number.
    return v.floats.empty() ? 0 : (DWORD)(int32_t)v.floats[0];
}

// Registers of a constant binding, four floats each.
std::vector<float> ConstantRegisters(const ID3DXEffect& e, const EffectStateLine& s) {
    std::vector<float> regs;
    if (s.form == EVF_FLOATS) {
        regs = s.floats;
    } else if (s.form == EVF_PARAM) {
        const EffectParamDecl& decl = e.parsed.params[s.param];
        const EffectParamValue& v = e.values[s.param];
        if (decl.type == EPT_MATRIX) {
            // Each step of 16 floats is one matrix of the array. It is stored by rows, so register
            // 0 takes floats 0, 4, 8 and 12, and a translation in the fourth row (12, 13, 14)
            // lands in the last component of registers 0 to 2.
            for (size_t m = 0; m + 16 <= v.floats.size(); m += 16) {
                for (int column = 0; column < 4; column++) {
                    for (int row = 0; row < 4; row++) {
                        regs.push_back(v.floats[m + row * 4 + column]);
                    }
                }
            }
        } else if (decl.type == EPT_VECTOR) {
            regs = v.floats;
        } else {
            // A DWORD is converted to its numeric value, while a float parameter already holds
            // float bits, which are copied as they are.
            float f = (float)v.dword;
            if (decl.type == EPT_FLOAT) {
                memcpy(&f, &v.dword, 4);
            }
            regs = {f, 0, 0, 0};
        }
    }
    // A nonzero code in the state entry fixes the number of registers; otherwise the data decides,
    // rounded up. With code 3, a matrix of 16 floats is cut to 12, which drops the register of its
    // fourth column. With code 0, five floats give (5 + 3) / 4 = 2 registers, padded with three
    // zeros.
    size_t rows = s.state->code ? s.state->code : (regs.size() + 3) / 4;
    // Without data one zeroed register is still produced, so the count handed to the device is at
    // least 1.
    if (rows == 0) {
        rows = 1;
    }
    regs.resize(rows * 4, 0.0f);
    return regs;
}

// Sends one state line to the device. Parameter values are read at this moment, so running the
// same line again after a setter sends the new value; CommitChanges relies on this.
void ApplyLine(ID3DXEffect& e, const EffectStateLine& s) {
    EffectDevice& d = *e.device;
    switch (s.state->target) {
    case EST_RENDER: d.SetRenderState(s.state->code, LineValue(e, s)); break;
    case EST_STAGE: d.SetTextureStageState(s.index, s.state->code, LineValue(e, s)); break;
    case EST_SAMPLER: d.SetSamplerState(s.index, s.state->code, LineValue(e, s)); break;
    // A texture line that is not bound to a parameter clears the stage.
    case EST_TEXTURE: d.SetTexture(s.index, s.form == EVF_PARAM ? e.values[s.param].texture : nullptr); break;
    case EST_VS_CONST:
    case EST_PS_CONST: {
        const std::vector<float> regs = ConstantRegisters(e, s);
        const ShaderKind kind = s.state->target == EST_VS_CONST ? SHADER_VERTEX_1_1 : SHADER_PIXEL_1_4;
        d.SetShaderConstantF(kind, s.index, regs.data(), (UINT)(regs.size() / 4));
        break;
    }
    case EST_VERTEX_SHADER:
    case EST_PIXEL_SHADER: {
        const ShaderKind kind = s.state->target == EST_VERTEX_SHADER ? SHADER_VERTEX_1_1 : SHADER_PIXEL_1_4;
        d.SetShader(kind, s.form == EVF_SHADER ? e.shaderObjects[s.shader] : nullptr);
        break;
    }
    }
}

// Begin walks the lines of all passes, so the same state can come up several times. One entry per
// target, index and code is enough, and for a texture a second one would take a further reference.
bool AlreadySaved(const std::vector<EffectSavedState>& saved, EffectStateTarget target, DWORD index,
                  DWORD code) {
    for (const EffectSavedState& s : saved) {
        if (s.target == target && s.index == index && s.code == code) {
            return true;
        }
    }
    return false;
}

// Records the device value that a state line is about to change.
void SaveLine(ID3DXEffect& e, const EffectStateLine& s, DWORD flags) {
    EffectDevice& d = *e.device;
    const EffectStateTarget target = s.state->target;
    // A line skipped here has no saved entry, so End leaves that state as the effect set it.
    if ((flags & D3DXFX_DONOTSAVESAMPLERSTATE) && target == EST_SAMPLER) {
        return;
    }
    const bool shaderState = target == EST_VS_CONST || target == EST_PS_CONST ||
                             target == EST_VERTEX_SHADER || target == EST_PIXEL_SHADER;
    if ((flags & D3DXFX_DONOTSAVESHADERSTATE) && shaderState) {
        return;
    }
    UINT registers = 1;
    // A constant binding overwrites as many registers as ConstantRegisters returns, and each needs
    // its own entry. The count depends on the declared size and not on the numbers stored, so it
    // still fits after a setter runs.
    if (target == EST_VS_CONST || target == EST_PS_CONST) {
        registers = (UINT)(ConstantRegisters(e, s).size() / 4);
    }
    for (UINT r = 0; r < registers; r++) {
        const DWORD index = (DWORD)s.index + r;
        // For constants the state's code is a register count and not part of the identity, so the
        // key uses 0. A binding at 4 with four registers saves 4 to 7; a second at 6 with three
        // registers then adds only 8.
        const DWORD code = target == EST_VS_CONST || target == EST_PS_CONST ? 0 : s.state->code;
        if (AlreadySaved(e.saved, target, index, code)) {
            continue;
        }
        EffectSavedState saved = {target, index, code, 0, nullptr, nullptr, {0, 0, 0, 0}};
        switch (target) {
        case EST_RENDER: d.GetRenderState(code, &saved.value); break;
        case EST_STAGE: d.GetTextureStageState(index, code, &saved.value); break;
        case EST_SAMPLER: d.GetSamplerState(index, code, &saved.value); break;
        // The call hands over a reference, which the saved entry owns until RestoreSaved releases
        // it.
        case EST_TEXTURE: d.GetTexture(index, &saved.texture); break;
        case EST_VS_CONST: d.GetShaderConstantF(SHADER_VERTEX_1_1, index, saved.constant, 1); break;
        case EST_PS_CONST: d.GetShaderConstantF(SHADER_PIXEL_1_4, index, saved.constant, 1); break;
        case EST_VERTEX_SHADER: saved.shader = d.GetShader(SHADER_VERTEX_1_1); break;
        case EST_PIXEL_SHADER: saved.shader = d.GetShader(SHADER_PIXEL_1_4); break;
        }
        e.saved.push_back(saved);
    }
}

// Writes the saved values back, last saved first, and empties the list so that a second call does
// nothing. After Begin with D3DXFX_DONOTSAVESTATE the list is empty and the device stays as it is.
void RestoreSaved(ID3DXEffect& e) {
    EffectDevice& d = *e.device;
    for (size_t i = e.saved.size(); i-- > 0;) {
        const EffectSavedState& s = e.saved[i];
        switch (s.target) {
        case EST_RENDER: d.SetRenderState(s.code, s.value); break;
        case EST_STAGE: d.SetTextureStageState(s.index, s.code, s.value); break;
        case EST_SAMPLER: d.SetSamplerState(s.index, s.code, s.value); break;
        case EST_TEXTURE:
            // The texture is bound before the saved reference is released, since that reference
            // may be the last one keeping it alive.
            d.SetTexture(s.index, s.texture);
            if (s.texture) {
                d.ReleaseTexture(s.texture);
            }
            break;
        case EST_VS_CONST: d.SetShaderConstantF(SHADER_VERTEX_1_1, s.index, s.constant, 1); break;
        case EST_PS_CONST: d.SetShaderConstantF(SHADER_PIXEL_1_4, s.index, s.constant, 1); break;
        case EST_VERTEX_SHADER: d.SetShader(SHADER_VERTEX_1_1, s.shader); break;
        case EST_PIXEL_SHADER: d.SetShader(SHADER_PIXEL_1_4, s.shader); break;
        }
    }
    e.saved.clear();
}

// Gives the size of the floats storage allocated at creation. Other types return 0 because their
// value sits in dword or texture.
size_t ParamFloatCount(const EffectParamDecl& p) {
    switch (p.type) {
    case EPT_MATRIX: return 16 * (size_t)ElementCount(p);
    case EPT_VECTOR: return 4 * (size_t)ElementCount(p);
    default: return 0;
    }
}

}  // namespace

// The order of cleanup matters. End comes first, to put back saved states and drop saved texture
// references, then the parameter textures and shader objects go, and the owned device is last
// because all those calls go through it. It also serves a half-created effect, whose lists may
// still be empty.
ULONG ID3DXEffect::Release() {
    const ULONG left = --references;
    if (left == 0) {
        if (begun) {
            End();
        }
        for (EffectParamValue& v : values) {
            if (v.texture) {
                device->ReleaseTexture(v.texture);
            }
        }
        for (void* shader : shaderObjects) {
            if (shader) {
                device->ReleaseShader(shader);
            }
        }
        delete ownedDevice;
        delete this;
    }
    return left;
}

// The handle points into the stored name, so it lasts only as long as the effect.
D3DXHANDLE ID3DXEffect::GetTechniqueByName(LPCSTR name) {
    const int t = FindTechnique(*this, name);
    return t < 0 ? nullptr : parsed.techniques[t].name.c_str();
}

D3DXHANDLE ID3DXEffect::GetParameterByName(D3DXHANDLE parent, LPCSTR name) {
    if (parent) {
        return nullptr;   // parameters have no members here
    }
    const int p = FindParam(*this, name);
    return p < 0 ? nullptr : parsed.params[p].name.c_str();
}

D3DXHANDLE ID3DXEffect::GetCurrentTechnique() {
    return technique < 0 ? nullptr : parsed.techniques[technique].name.c_str();
}

// Refused between Begin and End, because the saved states and the open pass belong to the
// technique that Begin saw. Validity is not tested here; ValidateTechnique does that.
HRESULT ID3DXEffect::SetTechnique(D3DXHANDLE name) {
    const int t = FindTechnique(*this, name);
    if (t < 0 || begun) {
        return D3DERR_INVALIDCALL;
    }
    technique = t;
    return S_OK;
}

HRESULT ID3DXEffect::ValidateTechnique(D3DXHANDLE name) {
    const int t = FindTechnique(*this, name);
    return t >= 0 && TechniqueValid(*this, t) ? S_OK : E_FAIL;
}

// Passing the last result back in continues the search behind it. E_FAIL with a null result ends
// such a loop, while an unknown starting name gives D3DERR_INVALIDCALL.
HRESULT ID3DXEffect::FindNextValidTechnique(D3DXHANDLE after, D3DXHANDLE* next) {
    if (!next) {
        return D3DERR_INVALIDCALL;
    }
    *next = nullptr;
    int start = 0;
    if (after) {
        const int t = FindTechnique(*this, after);
        if (t < 0) {
            return D3DERR_INVALIDCALL;
        }
        start = t + 1;
    }
    for (int t = start; t < (int)parsed.techniques.size(); t++) {
        if (TechniqueValid(*this, t)) {
            *next = parsed.techniques[t].name.c_str();
            return S_OK;
        }
    }
    return E_FAIL;
}

// Opens the current technique and reports its number of passes, or 0 on failure. No state is
// applied until BeginPass. A second Begin without End is refused, as it would clear the list of
// saved states.
HRESULT ID3DXEffect::Begin(UINT* passes, DWORD flags) {
    if (passes) {
        *passes = 0;
    }
    if (begun || technique < 0 || technique >= (int)parsed.techniques.size()) {
        return D3DERR_INVALIDCALL;
    }
    const EffectTechniqueDecl& t = parsed.techniques[technique];
    saved.clear();
    if (!(flags & D3DXFX_DONOTSAVESTATE)) {
        // All passes are saved up front, while the device still holds the caller's values.
        // BeginPass can then apply states without saving anything.
        for (const EffectPassDecl& p : t.passes) {
            for (const EffectStateLine& s : p.states) {
                SaveLine(*this, s, flags);
            }
        }
    }
    begun = true;
    pass = -1;
    if (passes) {
        *passes = (UINT)t.passes.size();
    }
    return S_OK;
}

// Needs an open Begin and no open pass. Lines are applied in stored order, so when two set the
// same state the later one wins.
HRESULT ID3DXEffect::BeginPass(UINT index) {
    if (!begun || pass >= 0 || index >= parsed.techniques[technique].passes.size()) {
        return D3DERR_INVALIDCALL;
    }
    pass = (int)index;
    for (const EffectStateLine& s : parsed.techniques[technique].passes[index].states) {
        ApplyLine(*this, s);
    }
    return S_OK;
}

// Setters change only the stored values; inside a pass this call sends them to the device. Lines
// with literal values or shaders cannot have changed since BeginPass, so only parameter lines run
// again.
HRESULT ID3DXEffect::CommitChanges() {
    if (!begun || pass < 0) {
        return D3DERR_INVALIDCALL;
    }
    for (const EffectStateLine& s : parsed.techniques[technique].passes[pass].states) {
        if (s.form == EVF_PARAM) {
            ApplyLine(*this, s);
        }
    }
    return S_OK;
}

// Only closes the pass. Its states stay on the device, and a following pass inherits those it does
// not set itself.
HRESULT ID3DXEffect::EndPass() {
    if (!begun || pass < 0) {
        return D3DERR_INVALIDCALL;
    }
    pass = -1;
    return S_OK;
}

// Also closes a pass that is still open, so End may follow BeginPass directly.
HRESULT ID3DXEffect::End() {
    if (!begun) {
        return D3DERR_INVALIDCALL;
    }
    RestoreSaved(*this);
    begun = false;
    pass = -1;
    return S_OK;
}

HRESULT ID3DXEffect::SetMatrixFloats(D3DXHANDLE name, const float* m) {
    return SetMatrixArrayFloats(name, m, 1);
}

HRESULT ID3DXEffect::GetMatrixFloats(D3DXHANDLE name, float* m) {
    return GetMatrixArrayFloats(name, m, 1);
}

// Copies the first count matrices and keeps the rest: count 2 on an array of 4 writes 128 bytes.
// The limit on count keeps the copy inside the storage, which creation sized at 16 floats per
// element.
HRESULT ID3DXEffect::SetMatrixArrayFloats(D3DXHANDLE name, const float* m, UINT count) {
    const int p = FindParam(*this, name);
    if (p < 0 || !m || parsed.params[p].type != EPT_MATRIX || count == 0 ||
        count > (UINT)ElementCount(parsed.params[p])) {
        return D3DERR_INVALIDCALL;
    }
    memcpy(values[p].floats.data(), m, sizeof(float) * 16 * count);
    return S_OK;
}

// The caller's block must hold 16 floats for each requested matrix.
HRESULT ID3DXEffect::GetMatrixArrayFloats(D3DXHANDLE name, float* m, UINT count) {
    const int p = FindParam(*this, name);
    if (p < 0 || !m || parsed.params[p].type != EPT_MATRIX || count == 0 ||
        count > (UINT)ElementCount(parsed.params[p])) {
        return D3DERR_INVALIDCALL;
    }
    memcpy(m, values[p].floats.data(), sizeof(float) * 16 * count);
    return S_OK;
}

// For an array of vectors only the first element is written. A float parameter takes the first of
// the four numbers and ignores the rest.
HRESULT ID3DXEffect::SetVectorFloats(D3DXHANDLE name, const float* v) {
    const int p = FindParam(*this, name);
    if (p < 0 || !v) {
        return D3DERR_INVALIDCALL;
    }
    switch (parsed.params[p].type) {
    case EPT_VECTOR: memcpy(values[p].floats.data(), v, sizeof(float) * 4); return S_OK;
    case EPT_FLOAT: memcpy(&values[p].dword, v, 4); return S_OK;
    default: return D3DERR_INVALIDCALL;
    }
}

HRESULT ID3DXEffect::GetVectorFloats(D3DXHANDLE name, float* v) {
    const int p = FindParam(*this, name);
    // Narrower than the setter: a float parameter can be set from a vector but not read back as
    // one.
    if (p < 0 || !v || parsed.params[p].type != EPT_VECTOR) {
        return D3DERR_INVALIDCALL;
    }
    memcpy(v, values[p].floats.data(), sizeof(float) * 4);
    return S_OK;
}

HRESULT ID3DXEffect::SetTexture(D3DXHANDLE name, IDirect3DBaseTexture9* texture) {
    const int p = FindParam(*this, name);
    if (p < 0 || parsed.params[p].type != EPT_TEXTURE) {
        return D3DERR_INVALIDCALL;
    }
    // The new texture gains its reference before the old one loses its own. When both are the same
    // object, the reverse order could destroy it in between.
    if (texture) {
        device->AddRefTexture(texture);
    }
    if (values[p].texture) {
        device->ReleaseTexture(values[p].texture);
    }
    values[p].texture = texture;
    return S_OK;
}

HRESULT ID3DXEffect::GetTexture(D3DXHANDLE name, IDirect3DBaseTexture9** texture) {
    const int p = FindParam(*this, name);
    if (p < 0 || !texture || parsed.params[p].type != EPT_TEXTURE) {
        return D3DERR_INVALIDCALL;
    }
    *texture = values[p].texture;
    // The caller gets a reference of its own and must release it.
    if (*texture) {
        device->AddRefTexture(*texture);
    }
    return S_OK;
}

// Stores by the declared type: 3 goes into a DWORD as 3 and into a float parameter as the bits of
// 3.0. In a DWORD, -1 becomes 0xFFFFFFFF, and GetInt turns it back into -1.
HRESULT ID3DXEffect::SetInt(D3DXHANDLE name, INT value) {
    const int p = FindParam(*this, name);
    if (p < 0) {
        return D3DERR_INVALIDCALL;
    }
    switch (parsed.params[p].type) {
    case EPT_DWORD: values[p].dword = (DWORD)value; return S_OK;
    case EPT_FLOAT: {
        const float f = (float)value;
        memcpy(&values[p].dword, &f, 4);
        return S_OK;
    }
    default: return D3DERR_INVALIDCALL;
    }
}

HRESULT ID3DXEffect::GetInt(D3DXHANDLE name, INT* value) {
    const int p = FindParam(*this, name);
    if (p < 0 || !value || parsed.params[p].type != EPT_DWORD) {
        return D3DERR_INVALIDCALL;
    }
    *value = (INT)values[p].dword;
    return S_OK;
}

// A DWORD parameter receives the number with its fraction cut off, so 2.7 is stored as 2.
HRESULT ID3DXEffect::SetFloat(D3DXHANDLE name, FLOAT value) {
    const int p = FindParam(*this, name);
    if (p < 0) {
        return D3DERR_INVALIDCALL;
    }
    switch (parsed.params[p].type) {
    case EPT_FLOAT: memcpy(&values[p].dword, &value, 4); return S_OK;
    case EPT_DWORD: values[p].dword = (DWORD)(int32_t)value; return S_OK;
    default: return D3DERR_INVALIDCALL;
    }
}

// The parameter's type decides how the bytes are read. Scalars use the first 4 bytes and ignore
// surplus ones; these are copied raw, without the conversion between whole numbers and floats that
// SetInt and SetFloat do.
HRESULT ID3DXEffect::SetValue(D3DXHANDLE name, LPCVOID data, UINT bytes) {
    const int p = FindParam(*this, name);
    if (p < 0 || !data) {
        return D3DERR_INVALIDCALL;
    }
    const EffectParamDecl& decl = parsed.params[p];
    if (decl.type == EPT_DWORD || decl.type == EPT_FLOAT) {
        if (bytes < 4) {
            return D3DERR_INVALIDCALL;
        }
        memcpy(&values[p].dword, data, 4);
        return S_OK;
    }
    if (decl.type == EPT_TEXTURE) {
        if (bytes < sizeof(IDirect3DBaseTexture9*)) {
            return D3DERR_INVALIDCALL;
        }
        // The data holds a texture pointer, not the texture. Going through SetTexture keeps the
        // reference counts right.
        IDirect3DBaseTexture9* texture;
        memcpy(&texture, data, sizeof(texture));
        return SetTexture(name, texture);
    }
    // A partial write from the start of the value is allowed in whole floats: 16 bytes on a matrix
    // replace its first row, while 6 bytes, or more than the room, fail.
    const size_t room = values[p].floats.size() * sizeof(float);
    if (bytes == 0 || bytes > room || bytes % sizeof(float) != 0) {
        return D3DERR_INVALIDCALL;
    }
    memcpy(values[p].floats.data(), data, bytes);
    return S_OK;
}

HRESULT ID3DXEffect::OnLostDevice() {
    // Everything the effect holds lives in managed objects of the device: nothing to free.
    return S_OK;
}

HRESULT ID3DXEffect::OnResetDevice() {
    return S_OK;
}

// Parses, fills the parameter values, creates the shaders and then chooses a technique. With owned
// set, the device passes to this function at the call and failing paths delete it too, so the
// caller must not delete it afterwards.
HRESULT CreateEffectOnDevice(EffectDevice* device, const char* text, size_t length,
                             LPD3DXEFFECT* effect, LPD3DXBUFFER* errors, bool owned) {
    if (effect) {
        *effect = nullptr;
    }
    if (errors) {
        *errors = nullptr;
    }
    if (!device || !text || !effect) {
        if (owned) {
            delete device;
        }
        return D3DERR_INVALIDCALL;
    }
    ID3DXEffect* e = new (std::nothrow) ID3DXEffect();
    if (!e) {
        if (owned) {
            delete device;
        }
        return E_OUTOFMEMORY;
    }
    e->device = device;
    // From here Release deletes an owned device, so later failures need only that call.
    e->ownedDevice = owned ? device : nullptr;
    std::string messages;
    if (!ParseEffectText(text, length, "memory", &e->parsed, &messages)) {
        if (errors) {
            *errors = CreateD3DXTextBuffer(messages.data(), messages.size());
        }
        e->Release();
        return D3DXERR_INVALIDDATA;
    }
    e->values.resize(e->parsed.params.size());
    for (size_t i = 0; i < e->parsed.params.size(); i++) {
        const EffectParamDecl& decl = e->parsed.params[i];
        EffectParamValue& v = e->values[i];
        // Fixes the storage size; the setters copy into it and do not resize it.
        v.floats.assign(ParamFloatCount(decl), 0.0f);
        // Takes the smaller of the two sizes: 3 initial numbers for a vector leave its fourth at
        // 0, and surplus ones are dropped. For scalars and textures the storage is empty and
        // nothing is copied.
        const size_t given = decl.initial.size() < v.floats.size() ? decl.initial.size() : v.floats.size();
        std::copy(decl.initial.begin(), decl.initial.begin() + given, v.floats.begin());
        if (!decl.initial.empty()) {
            if (decl.type == EPT_DWORD) {
                // int64_t covers negative numbers and those above the int32_t range: -1 gives
                // 0xFFFFFFFF and 4278190080 gives 0xFF000000.
                v.dword = (DWORD)(int64_t)decl.initial[0];
            } else if (decl.type == EPT_FLOAT) {
                memcpy(&v.dword, &decl.initial[0], 4);
            }
        }
    }
    // A program the device cannot make leaves its techniques invalid; when no technique is left
    // the effect fails, naming the first such program.
    int firstMissing = -1;
    for (size_t i = 0; i < e->parsed.shaders.size(); i++) {
        void* shader = device->CreateShader(e->parsed.shaders[i]);
        if (!shader && firstMissing < 0) {
            firstMissing = (int)i;
        }
        // A null is stored as well, because state lines find their object by the program's index
        // in the parsed list.
        e->shaderObjects.push_back(shader);
    }
    // The first valid technique becomes current. This must follow shader creation, since
    // TechniqueValid looks at the objects.
    e->technique = -1;
    for (int t = 0; t < (int)e->parsed.techniques.size() && e->technique < 0; t++) {
        if (TechniqueValid(*e, t)) {
            e->technique = t;
        }
    }
    if (firstMissing >= 0 && e->technique < 0) {
        if (errors) {
            const ShaderProgram& program = e->parsed.shaders[firstMissing];
            char message[160];
            snprintf(message, sizeof(message), "memory(%d,1): error X3000: the device cannot run this %s program\n",
                     program.code.empty() ? 1 : program.code[0].line,
                     program.kind == SHADER_VERTEX_1_1 ? "vertex" : "pixel");
            *errors = CreateD3DXTextBuffer(message, strlen(message));
        }
        e->Release();
        return E_FAIL;
    }
    // Reached without a valid technique only when every shader object was made, for example 1.4
    // pixel programs on a device reporting a lower version. The first technique becomes current
    // all the same; an effect without techniques stays at -1 and its Begin fails.
    if (e->technique < 0 && !e->parsed.techniques.empty()) {
        e->technique = 0;
    }
    *effect = e;
    return S_OK;
}

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, LPCVOID text, UINT length, LPD3DXMACRO, LPD3DXINCLUDE,
                         DWORD, LPD3DXEFFECTPOOL, LPD3DXEFFECT* effect, LPD3DXBUFFER* errors) {
    EffectDevice* effects = CreateD3D9EffectDevice(device);
    // Null stands for a null device or for lack of memory; both are reported as
    // D3DERR_INVALIDCALL.
    if (!effects) {
        if (effect) {
            *effect = nullptr;
        }
        if (errors) {
            *errors = nullptr;
        }
        return D3DERR_INVALIDCALL;
    }
    // Ownership of the effect device passes on here, even when creation fails.
    return CreateEffectOnDevice(effects, (const char*)text, length, effect, errors, true);
}
