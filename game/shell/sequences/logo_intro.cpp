/*
 * Runs the logo intro as a start, a loop of steps and an end. StartLogoIntro builds the meshes,
 * render objects, textures and random tables, StepLogoIntro moves the bolts and timers and draws a
 * frame, and EndLogoIntro frees what the start made. AdvanceTimers derives the level and the eye's
 * distance from g_IntroAngle, and DrawFrame scales the glows, tinted copies and light shafts by
 * that level, so they vanish or settle on the logo as the spin ends. g_IntroFade then darkens the
 * picture, or does so at once when g_IntroSkip is set. One glow disc serves stars, glows and
 * bolts, which recolour its centre before drawing it.
 */
#include "game/shell/sequences/logo_intro.h"

#include <cmath>
#include <cstdlib>

#include "foundation/logo_strokes.h"
#include "foundation/matrix4x4.h"
#include "game/level/game_random.h"
#include "game/shell/sequences/intro_bolts.h"
#include "game/shell/sequences/logo_mesh.h"
#include "game/shell/window/frame_timer.h"
#include "game/shell/window/picture_textures.h"
#include "game/shell/window/window_input.h"
#include "mesh/object3d.h"
#include "platform/win32.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/input_state.h"
#include "shaderscript/game_shader_scripts.h"

float g_IntroAngle = 720.0f;
float g_IntroLevel = 1.0f;
float g_IntroFade = 256.0f;
unsigned char g_IntroSkip = 0;
Vector3 g_IntroEye{ 0, 0, 0 };
Vector3 g_IntroStars[INTRO_STAR_COUNT];

namespace {

constexpr int LOGO_PART_COUNT = 3;
// Drawing order of the parts by tag: pentagon, arcs, lettering.
constexpr int PART_ORDER[LOGO_PART_COUNT] = { 1, 2, 0 };
constexpr int FORMAT_POSITION_NORMAL_UV = 141;
constexpr int FORMAT_POSITION_COLOUR = 3;

CObject3D* s_LogoParts[LOGO_PART_COUNT];
CRenderObject* s_LogoPartObjects[LOGO_PART_COUNT];
CRenderObject* s_LogoRays = nullptr;
constexpr int GLOW_DISC_VERTICES = 33;
constexpr int GLOW_DISC_TRIANGLES = 32;
constexpr float STAR_SIZE = 0.02f;

// env, env1, env2, light, thunder
int s_Textures[5] = { -1, -1, -1, -1, -1 };

const char* const TEXTURE_NAMES[5] = { "data/gfx/logo/env", "data/gfx/logo/env1", "data/gfx/logo/env2",
    "data/gfx/logo/light", "data/gfx/logo/thunder" };

// The caller owns the object and gives it back through DropObject. With edges set, the geometry
// comes from the mesh's edges, as the light shafts need, instead of its faces.
CRenderObject* MakeObject(CObject3D* mesh, const char* script, bool edges)
{
    CRenderObject* object = new CRenderObject;
    object->AttachContext(&g_RenderContext);
    if (edges)
        object->BuildEdgeQuads(mesh, FORMAT_POSITION_NORMAL_UV);
    else
        object->CreateFromMesh(mesh, FORMAT_POSITION_NORMAL_UV);
    // The block AttachShader returns is the caller's to free, and nothing here reads it.
    free(object->AttachShader(script));
    return object;
}

// Takes the pointer by reference and clears it, so dropping the same object twice does nothing and
// tests such as the one on g_GlowDisc see that it is gone.
void DropObject(CRenderObject*& object)
{
    if (object == nullptr)
        return;
    object->Release();
    delete object;
    object = nullptr;
}

void DropMesh(CObject3D*& mesh)
{
    if (mesh == nullptr)
        return;
    mesh->Free();
    delete mesh;
    mesh = nullptr;
}

// The colour lives in the disc's vertex data, so it has to be set before each draw that wants
// another one. g_GlowDisc must exist; the callers test for it.
void SetGlowCentre(float r, float g, float b, float a)
{
    g_GlowDisc->Lock();
    g_GlowDisc->SetVertexColor(0, r, g, b, a);
    g_GlowDisc->Unlock();
}

// The glow disc drawn additively at depth z, scaled by `scale`; its centre takes the intro level
// as grey and the given alpha.
void DrawGlow(float scale, float z, float alpha)
{
    CRenderContext& context = g_RenderContext;
    const float level = g_IntroLevel;
    SetGlowCentre(level, level, level, alpha);
    Matrix4x4 world;
    world.Scale(scale, scale, scale);
    world.Translate(0, 0, z);
    context.SetWorldMatrix(world);
    context.SetState(1, 0);
    context.SetState(6, 1);
    context.SetState(6, 18);
    context.SetState(5, 0);
    context.SetCurrentObject(g_GlowDisc);
    context.DrawCurrentObject();
    context.SetState(6, 0);
}

Matrix4x4 Spin()
{
    Matrix4x4 m;
    m.RotateDegrees(0, g_IntroAngle, 0);
    return m;
}

// The three parts with the given tint; the world matrix is already set.
void DrawLogoPass(float alpha, float r, float g, float b)
{
    for (int tag : PART_ORDER) {
        CRenderObject* object = s_LogoPartObjects[tag];
        if (object == nullptr)
            continue;
        // Both updates read matrices from the context, so they belong after the caller's
        // SetWorldMatrix and before the draw. They are repeated for each part because each has its
        // own effect.
        object->UpdateWorld();
        object->UpdateViewProj();
        object->SetEffectTexture("tex", s_Textures[tag]);
        object->SetEffectVector("alpha", alpha, alpha, alpha);
        object->SetEffectVector("color", r, g, b);
        g_RenderContext.SetCurrentObject(object);
        g_RenderContext.DrawCurrentObject();
    }
}

// The timers of one step; returns the step's result.
bool AdvanceTimers(float h)
{
    // The spin takes 720 / 5 = 144 units of h. A step that ends it still returns false, so without
    // a skip the fade starts on the next step.
    if (g_IntroAngle > 0.0f) {
        g_IntroAngle -= 5.0f * h;
        const float level = g_IntroAngle / 720.0f;
        // The eye backs away from the logo as the spin runs down: z is -0.1 at level 1, -1.6 at
        // level 0.5 and about -3.1 at the end.
        g_IntroEye.z = 3.0f * level - 3.1f;
        g_IntroLevel = level < 0.0f ? 0.0f : level;
        if (g_IntroAngle < 0.0f)
            g_IntroAngle = 0.0f;
        // After a skip the spin goes on turning while the fade below runs in the same step.
        if (!g_IntroSkip)
            return false;
    }
    if (g_IntroFade > 0.0f) {
        // The fade takes 256 / 4 = 64 units of h. The step that reaches 0 returns false, so its
        // black frame is drawn before a later step reports the end.
        g_IntroFade -= 4.0f * h;
        if (g_IntroFade < 0.0f)
            g_IntroFade = 0.0f;
        return false;
    }
    return true;
}

void DrawFrame(float h)
{
    CRenderContext& context = g_RenderContext;
    const float level = g_IntroLevel;
    context.SetState(1, 1);
    context.ClearFrame();
    Matrix4x4 camera;
    camera.LookAlong(0, g_IntroEye.x, g_IntroEye.y, g_IntroEye.z, -g_IntroEye.x, -g_IntroEye.y, -g_IntroEye.z);
    context.SetPerspectiveProjection();
    context.SetCameraMatrix(camera);

    if (g_GlowDisc) {
        DrawGlow(3 * level, 25, level);
        context.SetState(1, 1);
        DrawIntroStars(h);
    }

    context.SetWorldMatrix(Spin());
    DrawLogoPass(1, 1, 1, 1);

    Matrix4x4 copy;
    // At level 1 this copy is 3 times as wide and 6 times as deep as the logo; at level 0 it has
    // the logo's size and an alpha of 0, so it melts into it.
    copy.Scale(2 * level + 1, 2 * level + 1, 5 * level + 1);
    copy.RotateDegrees(0, g_IntroAngle, 0);
    // One frame in ten gets here, and the integer division turns 0, 1, 2 into 0, 0, 1. The copy
    // therefore jumps sideways by 1 in about one frame in thirty.
    if (GameRand() % 100 < 10)
        copy.Translate((float)((GameRand() % 3) / 2), 0, 0);
    context.SetWorldMatrix(copy);
    context.SetState(6, 18);
    DrawLogoPass(level, 1, 0.5f, 1);

    Matrix4x4 wide;
    wide.Scale(4 * level + 1, 4 * level + 1, 4 * level + 1);
    wide.RotateDegrees(0, g_IntroAngle, 0);
    context.SetWorldMatrix(wide);
    context.SetState(6, 18);
    DrawLogoPass(level / 2, 1, 0.1f, 0.1f);

    DrawIntroBolts();

    if (s_LogoRays) {
        context.SetWorldMatrix(Spin());
        s_LogoRays->UpdateWorld();
        s_LogoRays->UpdateViewProj();
        s_LogoRays->SetEffectTexture("tex", s_Textures[3]);
        s_LogoRays->SetEffectVector("Light", 0, 0, 25);
        s_LogoRays->SetEffectVector("Decal", 0.2f, 0.2f, 0.2f);
        // The length given to the shafts goes from 3 to 0 with the level, so they have drawn back
        // into the edges when the spin ends.
        s_LogoRays->SetEffectVector("longueur", 3 * level, 3 * level, 3 * level);
        context.SetCurrentObject(s_LogoRays);
        context.DrawCurrentObject();
    }
    context.SetState(1, 0);

    if (g_GlowDisc) {
        DrawGlow(5 * level, 0.5f, level / 2);
        context.SetState(1, 0);
        context.SetState(6, 1);
    }

    // Drawn last so that it darkens the glows and bolts too. Its alpha is 0 at a fade of 256, 0.75
    // at 64 and 1 at 0.
    if (g_IntroAngle <= 0.0f || g_IntroSkip) {
        context.SetState(5, 0);
        context.SetState(6, 1);
        context.DrawQuad2DAlpha(0, 0, (float)context.width, (float)context.height, 0, 0, 0, 0, 0, 0, 0,
            1.0f - g_IntroFade / 256.0f);
    }
    context.SetState(1, 1);
}

} // namespace

// A fan of unit radius: vertex 0 is the bright centre and vertices 1 to 32 the transparent rim,
// 11.25 degrees apart. The disc belongs to g_GlowDisc until EndLogoIntro drops it.
void BuildGlowDisc()
{
    g_GlowDisc = new CRenderObject;
    g_GlowDisc->flags = FORMAT_POSITION_COLOUR;
    g_GlowDisc->Create(GLOW_DISC_VERTICES, GLOW_DISC_TRIANGLES * 3, 0);
    g_GlowDisc->Lock();
    g_GlowDisc->SetVertexPosition(0, 0, 0, 0);
    g_GlowDisc->SetVertexColor(0, 1, 1, 1, 1);
    for (int k = 1; k <= 32; k++) {
        const float a = (k - 1) * 3.14159265f / 16.0f;
        g_GlowDisc->SetVertexPosition(k, std::cos(a), std::sin(a), 0);
        g_GlowDisc->SetVertexColor(k, 0, 0, 0, 0);
    }
    g_GlowDisc->Unlock();
    g_GlowDisc->LockIndices();
    // Triangle k - 1 joins the centre to rim vertices k and k + 1; for k = 32 the remainder leads
    // back to vertex 1 and closes the disc.
    for (int k = 1; k <= 32; k++)
        g_GlowDisc->SetTriangle(k - 1, k % 32 + 1, 0, k);
    g_GlowDisc->UnlockIndices();
}

void InitIntroStars()
{
    for (Vector3& star : g_IntroStars) {
        // Spreads the stars over a cube from -3 to just under 3. A remainder of 750 gives 250 * 3
        // / 500 = 1.5; the division is in float, so no steps are lost.
        const float x = (GameRand() % 1000 - 500) * 3 / 500.0f;
        const float y = (GameRand() % 1000 - 500) * 3 / 500.0f;
        const float z = (GameRand() % 1000 - 500) * 3 / 500.0f;
        star = Vector3{ x, y, z };
    }
}

void DrawIntroStars(float h)
{
    for (Vector3& star : g_IntroStars) {
        // Stars stream toward negative z, where the eye is. One that passes -3 comes back 6
        // further away and keeps its overshoot, so the stars stay evenly spread in depth.
        star.z -= 0.1f * h;
        if (star.z < -3.0f)
            star.z += 6.0f;
        // Full brightness before z = 0, half at 1.5 and none at 3, so a star that has just wrapped
        // fades in instead of popping up.
        float b = star.z < 0.0f ? 1.0f : 1.0f - star.z / 3.0f;
        if (b < 0.0f)
            b = 0.0f;
        // Without a disc the stars still move; just the drawing is left out.
        if (g_GlowDisc == nullptr)
            continue;
        SetGlowCentre(0.8f * b, 0.9f * b, b, b);
        Matrix4x4 world;
        world.Scale(STAR_SIZE, STAR_SIZE, STAR_SIZE);
        world.Translate(star.x, star.y, star.z);
        g_RenderContext.SetWorldMatrix(world);
        DrawObjectAdded(g_GlowDisc);
    }
}

void StartLogoIntro()
{
    CRenderContext& context = g_RenderContext;
    g_IntroFade = 256.0f;
    g_IntroSkip = 0;
    g_IntroEye = Vector3{ 0, 0, 0 };
    g_FrameUpVector = Vector3{ 0, -1, 0 };
    // Integer arithmetic on the width, cut to a whole number before the cast: 1024 gives 768 and
    // 1366 gives 1024.
    context.focal = (float)(context.width * 768 / 1024);
    // Strokes a previous intro emptied would shift the stroke numbers that pick the tags.
    for (auto* node = g_LogoStrokes.first; node; node = node->next)
        node->value.points.Clear();
    // Clear has to come before InitLogoStrokes, which just resets the list's pointers and would
    // lose nodes still in it. ReadLogoStrokes then appends to an empty list, so stroke numbers
    // start at 0.
    g_LogoStrokes.Clear();
    InitLogoStrokes();
    ReadLogoStrokes();
    BuildGlowDisc();
    g_LogoMesh = BuildLogoMesh(0.05f);
    InitIntroStars();
    for (int tag = 0; tag < LOGO_PART_COUNT; tag++) {
        // The extracted meshes are held beside the full logo mesh, which is still needed for the
        // light shafts and for the end points of the bolts.
        s_LogoParts[tag] = g_LogoMesh->ExtractFacesByTag(tag);
        s_LogoPartObjects[tag] = MakeObject(s_LogoParts[tag], LOGO_CHROME_SCRIPT, false);
    }
    context.nearPlane = 0.1f;
    context.farPlane = 5.0f;
    context.SetState(7, 16);
    for (int i = 0; i < 5; i++)
        s_Textures[i] = LoadPictureTextureFree(TEXTURE_NAMES[i], 0, i == 4 ? 1 : 0);
    // A second name for the same texture; s_Textures owns it and EndLogoIntro frees it through
    // that table.
    g_IntroThunderTexture = s_Textures[4];
    g_IntroLevel = 1.0f;
    g_IntroAngle = 720.0f;
    s_LogoRays = MakeObject(g_LogoMesh, LOGO_RAYS_SCRIPT, true);
    // Reset after the meshes and textures are made, so that the first step does not count the time
    // spent loading.
    ResetFrameTimer();
    InitIntroBoltTables();
}

bool StepLogoIntro()
{
    const float h = FrameTimer() * 0.5f;
    g_FrameUpVector = Vector3{ 0, -1, 0 };
    // The bolts take the angle as it stands before AdvanceTimers lowers it, and are drawn later in
    // this same step.
    UpdateIntroBolts(h, Spin());
    g_IntroEye.x = 0;
    g_IntroEye.y = 0;
    PumpOneMessage();
    if (g_Input.keyDown[VK_ESCAPE]) {
        // Clearing the key uses up the press, while g_IntroSkip keeps the skip in force for the
        // steps that follow.
        g_Input.keyDown[VK_ESCAPE] = 0;
        g_IntroSkip = 1;
    }
    // Timers move before the test on BeginFrame, so the intro still runs to its end when no frame
    // can be drawn.
    const bool finished = AdvanceTimers(h);
    if (!g_RenderContext.BeginFrame())
        return finished;
    DrawFrame(h);
    g_RenderContext.EndFrame();
    g_RenderContext.PresentFrame();
    return finished;
}

// Each pointer and texture number is reset as it is freed, so a second call finds nothing left to
// drop. With g_LogoMesh null, UpdateIntroBolts adds no more bolts.
void EndLogoIntro()
{
    DropObject(s_LogoRays);
    DropMesh(g_LogoMesh);
    DropObject(g_GlowDisc);
    for (int tag = 0; tag < LOGO_PART_COUNT; tag++) {
        DropMesh(s_LogoParts[tag]);
        DropObject(s_LogoPartObjects[tag]);
    }
    for (int& texture : s_Textures) {
        // A slot still at -1 holds no texture and is passed over.
        if (texture >= 0)
            g_RenderContext.FreeTexture(texture);
        texture = -1;
    }
    g_IntroThunderTexture = -1;
    // The strip is a global object, not one made with new, so its contents are freed but the
    // object itself stays.
    g_IntroBoltStrip.Free();
}

void RunLogoIntro()
{
    StartLogoIntro();
    // One message between two steps; Escape found there allows one step more, a closed window
    // none.
    bool lastStep = false;
    // The step runs before the other two tests, which is how lastStep, set in the body, still
    // allows one more frame. An Escape taken by the step's own PumpOneMessage starts the fade
    // instead.
    while (!StepLogoIntro() && !lastStep && !g_QuitRequested) {
        PumpOneMessage();
        if (g_Input.keyDown[VK_ESCAPE] == 1) {
            g_Input.keyDown[VK_ESCAPE] = 0;
            lastStep = true;
        }
    }
    EndLogoIntro();
    PumpOneMessage();
}
