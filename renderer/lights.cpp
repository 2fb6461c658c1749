// The context's table of fixed-function lights: setters that keep each slot's record and give
// the light to the device, the replay after a device is made or reset, and the table's lighting
// evaluated on the processor.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "renderer/render_context.h"

namespace {

// A light number outside the table would read or write past its 1,024 slots: it is said and ignored.
bool ValidLight(int i, const char* operation)
{
    // The range test keeps both ends in: 0 and LIGHT_SLOT_COUNT - 1 pass. Callers return, or give
    // black, when this says false.
    if (i >= 0 && i < LIGHT_SLOT_COUNT) {
        return true;
    }
    fprintf(stderr, "%s: light number %d outside 0-%d, ignored\n", operation, i, LIGHT_SLOT_COUNT - 1);
    return false;
}

// Callers pass arrays of four floats, since all four places are written.
void SetColour(float* out, float r, float g, float b, float a)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

// The device record of a slot with the given diffuse colour; alpha 0 in every colour.
D3DLIGHT9 DeviceLight(const LightSlot& slot, const float* diffuse)
{
    // Starting from zero leaves the fields not set below at 0, among them the quadratic
    // attenuation term and the ambient colour.
    D3DLIGHT9 light = {};
    light.Diffuse = { diffuse[0], diffuse[1], diffuse[2], 0.0f };
    light.Specular = { slot.specular[0], slot.specular[1], slot.specular[2], 0.0f };
    // One array serves both kinds of light: a directional slot keeps its direction in position.
    if (slot.directional) {
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Direction = { slot.position[0], slot.position[1], slot.position[2] };
    } else {
        light.Type = D3DLIGHT_POINT;
        light.Position = { slot.position[0], slot.position[1], slot.position[2] };
        light.Range = slot.range;
        // With a constant term of 1 the device's falloff is 1 / (1 + attenuation * distance). An
        // attenuation of 0.5 at distance 2 gives 1 / (1 + 1) = 0.5.
        light.Attenuation0 = 1.0f;
        light.Attenuation1 = slot.attenuation;
    }
    return light;
}

void GiveToDevice(CRenderContext* context, int i, const float* diffuse)
{
    // Without a device only the slot's record changes; ReplayLights hands it over once there is
    // one.
    if (context->device != nullptr) {
        const D3DLIGHT9 light = DeviceLight(context->lights[i], diffuse);
        context->device->SetLight((DWORD)i, &light);
    }
}

// Shared body of the two point setters, which have already checked i. It leaves the enabled flag
// alone, so moving or recolouring a light does not switch it on or off.
void SetPoint(CRenderContext* context, int i, const Vector3& p, float r, float g, float b, const float specular[3],
    float attenuation, float range)
{
    // ReplayLights skips slots without this mark, so a setter that left it out would lose its
    // light at the next reset.
    context->lightInUse[i] = 1;
    LightSlot& slot = context->lights[i];
    slot.position[0] = p.x;
    slot.position[1] = p.y;
    slot.position[2] = p.z;
    // The colour is kept three times: colour feeds Contribution, diffuse goes to the device, and
    // savedDiffuse is what DisableLight restores.
    slot.colour[0] = r;
    slot.colour[1] = g;
    slot.colour[2] = b;
    SetColour(slot.diffuse, r, g, b, 1.0f);
    SetColour(slot.savedDiffuse, r, g, b, 1.0f);
    SetColour(slot.specular, specular[0], specular[1], specular[2], 1.0f);
    slot.directional = 0;
    slot.attenuation = attenuation;
    slot.range = range;
    GiveToDevice(context, i, slot.diffuse);
}

// Light i's contribution at p with unit normal n: every slot is taken as a point light.
void Contribution(const LightSlot& slot, const float p[3], const float n[3], float out[3])
{
    // Points from the lit point towards the light, so a positive dot product with n means the
    // surface faces it.
    const float d[3] = { slot.position[0] - p[0], slot.position[1] - p[1], slot.position[2] - p[2] };
    const float dist = (float)sqrt((double)(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    const float cos = (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / dist;
    // A light exactly at its range still counts. With attenuation 0.5, range 10 and a light 4
    // units straight along the normal, the factor is 1 / (0.5 * 4) = 0.5 and the cosine 1, so a
    // colour of 0.8 adds 0.4.
    float factor = dist > slot.range ? 0.0f : 1.0f / (slot.attenuation * dist);
    // A surface facing away gets nothing; without this the negative cosine would take light out of
    // the sum.
    if (cos < 0.0f) {
        factor = 0.0f;
    }
    for (int c = 0; c < 3; ++c) {
        out[c] = slot.colour[c] * cos * factor;
    }
}

// Callers may pass a normal of any non-zero length; Contribution needs it at length 1 for its
// cosine.
void UnitNormal(float nx, float ny, float nz, float n[3])
{
    const float length = (float)sqrt((double)(nx * nx + ny * ny + nz * nz));
    n[0] = nx / length;
    n[1] = ny / length;
    n[2] = nz / length;
}

}  // namespace

void CRenderContext::SetAmbient(float r, float g, float b)
{
    if (device != nullptr) {
        device->SetRenderState(D3DRS_AMBIENT, PackColour(r, g, b, 0.0f));
    }
    // The floats are kept as well as the packed device colour because EvaluateLightsAtPoint starts
    // its sum from them.
    ambientColor[0] = r;
    ambientColor[1] = g;
    ambientColor[2] = b;
}

void CRenderContext::SetPointLight(int i, Vector3 position, float r, float g, float b, float attenuation, float range)
{
    if (!ValidLight(i, "SetPointLight")) {
        return;
    }
    // This form has no specular parameters, so the highlight is full white.
    const float white[3] = { 1.0f, 1.0f, 1.0f };
    SetPoint(this, i, position, r, g, b, white, attenuation, range);
}

void CRenderContext::SetPointLightSpecular(int i, Vector3 position, float r, float g, float b, float sr, float sg,
    float sb, float attenuation, float range)
{
    if (!ValidLight(i, "SetPointLightSpecular")) {
        return;
    }
    const float specular[3] = { sr, sg, sb };
    SetPoint(this, i, position, r, g, b, specular, attenuation, range);
}

void CRenderContext::SetDirectionalLight(int i, Vector3 d, float r, float g, float b)
{
    if (!ValidLight(i, "SetDirectionalLight")) {
        return;
    }
    lightInUse[i] = 1;
    LightSlot& slot = lights[i];
    slot.colour[0] = r;
    slot.colour[1] = g;
    slot.colour[2] = b;
    // The direction is stored at unit length: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A
    // zero vector is stored unchanged, which avoids a division by zero.
    const float length = (float)sqrt((double)(d.x * d.x + d.y * d.y + d.z * d.z));
    if (length > 0.0f) {
        const float inverse = 1.0f / length;
        d = Vector3{ d.x * inverse, d.y * inverse, d.z * inverse };
    }
    slot.position[0] = d.x;
    slot.position[1] = d.y;
    slot.position[2] = d.z;
    SetColour(slot.diffuse, r, g, b, 1.0f);
    SetColour(slot.savedDiffuse, r, g, b, 1.0f);
    // This flag makes DeviceLight read position as a direction and ReplayLights choose this
    // setter. The slot's range is left as it was, since the directional record does not use it.
    slot.directional = 1;
    slot.attenuation = 0.0f;
    SetColour(slot.specular, 1.0f, 1.0f, 1.0f, 1.0f);
    GiveToDevice(this, i, slot.diffuse);
}

// Only the switch changes here. A diffuse blackened by EnableLightSpecularOnly stays black until
// DisableLight or one of the setters replaces it.
void CRenderContext::EnableLight(int i)
{
    if (!ValidLight(i, "EnableLight")) {
        return;
    }
    if (device != nullptr) {
        device->LightEnable((DWORD)i, TRUE);
    }
    lights[i].enabled = 1;
}

void CRenderContext::EnableLightSpecularOnly(int i)
{
    if (!ValidLight(i, "EnableLightSpecularOnly")) {
        return;
    }
    LightSlot& slot = lights[i];
    // Only diffuse is blackened. savedDiffuse keeps the real colour so that DisableLight can bring
    // it back.
    SetColour(slot.diffuse, 0.0f, 0.0f, 0.0f, 0.0f);
    GiveToDevice(this, i, slot.diffuse);
    if (device != nullptr) {
        device->LightEnable((DWORD)i, TRUE);
    }
    slot.enabled = 1;
}

void CRenderContext::DisableLight(int i)
{
    if (!ValidLight(i, "DisableLight")) {
        return;
    }
    LightSlot& slot = lights[i];
    // The restored diffuse goes to the device before the light is switched off, so a later
    // EnableLight, which sends no record, shows the full colour again.
    memcpy(slot.diffuse, slot.savedDiffuse, sizeof slot.diffuse);
    GiveToDevice(this, i, slot.diffuse);
    if (device != nullptr) {
        device->LightEnable((DWORD)i, FALSE);
    }
    slot.enabled = 0;
}

void CRenderContext::ReplayLights()
{
    for (int i = 0; i < LIGHT_SLOT_COUNT; ++i) {
        if (!lightInUse[i]) {
            continue;
        }
        LightSlot& slot = lights[i];
        // Copied out first, because the setter called next writes to this same slot.
        const Vector3 position = { slot.position[0], slot.position[1], slot.position[2] };
        if (slot.directional) {
            SetDirectionalLight(i, position, slot.diffuse[0], slot.diffuse[1], slot.diffuse[2]);
        } else {
            SetPointLight(i, position, slot.diffuse[0], slot.diffuse[1], slot.diffuse[2], slot.attenuation, slot.range);
        }
        // The setters do not touch enabled, so it still holds the state to be replayed.
        if (slot.enabled) {
            EnableLight(i);
        } else {
            DisableLight(i);
        }
    }
}

void CRenderContext::EvaluateLightsAtPoint(float px, float py, float pz, float nx, float ny, float nz, float* r,
    float* g, float* b)
{
    float n[3];
    UnitNormal(nx, ny, nz, n);
    const float p[3] = { px, py, pz };
    // The sum starts at the ambient colour and is not clamped: ambient 0.2 with lights adding 0.4
    // and 0.6 gives 1.2.
    float sum[3] = { ambientColor[0], ambientColor[1], ambientColor[2] };
    // Only slots below lightCount are visited, so an enabled light with a higher number adds
    // nothing.
    for (int i = 0; i < lightCount; ++i) {
        if (lights[i].enabled == 0) {
            continue;
        }
        float add[3];
        Contribution(lights[i], p, n, add);
        for (int c = 0; c < 3; ++c) {
            sum[c] += add[c];
        }
    }
    *r = sum[0];
    *g = sum[1];
    *b = sum[2];
}

void CRenderContext::EvaluateLightAtPoint(int i, float px, float py, float pz, float nx, float ny, float nz,
    float* r, float* g, float* b)
{
    // Unlike the sum over all lights, this leaves out the ambient colour and ignores the enabled
    // flag. A bad light number returns black rather than leaving the outputs unset.
    float out[3] = {};
    if (ValidLight(i, "EvaluateLightAtPoint")) {
        float n[3];
        UnitNormal(nx, ny, nz, n);
        const float p[3] = { px, py, pz };
        Contribution(lights[i], p, n, out);
    }
    *r = out[0];
    *g = out[1];
    *b = out[2];
}
