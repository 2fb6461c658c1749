// Keyword and value tables of the [RENDER_STATE] section of a shader script.
#pragma once

constexpr int RENDER_STATE_SLOT_COUNT = 83;
constexpr int RENDER_STATE_TEXTURE_COUNT = 16;
constexpr int RENDER_STATE_UNDEFINED = 500;

// Slot numbers that the emitter treats specially.
constexpr int RS_SLOT_ALPHATEST = 76;
constexpr int RS_SLOT_ALPHAREF = 77;
constexpr int RS_SLOT_ALPHAFUNC = 78;
constexpr int RS_SLOT_RENDERTARGET = 81;
constexpr int RS_SLOT_STENCIL = 82;

// Value codes read by name elsewhere.
constexpr int RS_VALUE_TRUE = 508;

// One keyword: its upper-case text, the slot it fills, the effect state name (null for the presets)
// and whether the state is also written for the high-level target.
struct RenderStateKeyword
{
    const char* keyword;
    int slot;
    const char* stateName;
    unsigned char model3;
};

// One value: its upper-case keyword, its code and the effect value text (empty when it has none).
struct RenderStateValue
{
    const char* keyword;
    int code;
    const char* effectValue;
};

// Both tables end with a record whose keyword is null.
extern const RenderStateKeyword g_RenderStateKeywords[];
extern const RenderStateValue g_RenderStateValues[];
