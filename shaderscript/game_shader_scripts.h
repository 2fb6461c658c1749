// The shader scripts that the game compiles at run time, kept as the texts the game attaches to its
// render objects (3D text, intro logo, the shared effect objects of the play screens).
#pragma once

// 3D text, textured parts: a sphere map from the world-space normal, tinted by alpha x color.
extern const char TEXT3D_TEXTURED_SCRIPT[];
// 3D text, light rays: vertices facing away from the light are pushed away from it.
extern const char TEXT3D_RAYS_SCRIPT[];
// Intro logo parts: a chrome sphere map, tinted by alpha x color.
extern const char LOGO_CHROME_SCRIPT[];
// Intro logo light shafts, drawn from both sides in two passes.
extern const char LOGO_RAYS_SCRIPT[];
// "EFFECT": ship and turret models: texture plus an environment map added signed.
extern const char EFFECT_SCRIPT[];
// "EFFECTBRIKS": wide bricks, environment map shifted by the brick's position.
extern const char EFFECTBRIKS_SCRIPT[];
// "EFFECTBRIKS2": tall bricks, the same with a smaller environment scale.
extern const char EFFECTBRIKS2_SCRIPT[];
