// The texts of the renderer's built-in effects, in the effect dialect the effect layer parses:
// ten shadow-volume effects, two environment-map effects, four two-texture combine effects, the
// lightmap and three-light lightmap effects, and the bump effect in four parts.
#pragma once

constexpr int SHADOW_VOLUME_EFFECT_COUNT = 10;
constexpr int COMBINE_EFFECT_COUNT = 4;
constexpr int BUMP_EFFECT_PART_COUNT = 4;

// Each text is made once, on first request, and lives until the program ends.
const char* ShadowVolumeEffectText(int effect);
const char* EnvMapEffectAText();
const char* EnvMapEffectBText();
const char* CombineEffectText(int effect);
const char* LightmapEffectText();
const char* ThreeLightLightmapEffectText();
// The parts of the bump effect, to be joined in order: techniques T0, T1, T2, then T3 to T7.
const char* BumpEffectPartText(int part);
