// Small render objects of the play effects: the shadow and glow discs (fans of 32 triangles
// fading to the rim), the ring between two radii, and the diamond fan.
#pragma once

struct CRenderObject;

extern CRenderObject* g_ShadowDiscObject;
extern CRenderObject* g_GlowDiscObject;
extern CRenderObject* g_RingObject;
extern CRenderObject* g_DiamondFanObject;

// Creates the two discs and the ring (unit inner and double outer radius); a second call
// releases and remakes them.
void BuildEffectMeshes();
// Refills the ring's positions and colours; draws nothing.
void DrawRing(float innerRadius, float outerRadius, float ir, float ig, float ib, float ia, float orr, float og,
    float ob, float oa);
// The centre and four points on the unit circle, four triangles.
void BuildDiamondFan();
// Releases the diamond fan (nothing when it was never made).
void ReleaseDiamondFan();
// Releases the discs and the ring.
void ReleaseEffectMeshes();
