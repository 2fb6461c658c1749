/*
 * Animates an end title: 3D letters in front of tumbling enemy models, with sparks, glows and a
 * bloom added in form 1. InitTitleFonts must run first, as it prepares the text objects;
 * BuildEndTitle then fills the textures and sets up triangle and flyers, and DrawEndTitle both
 * draws and advances one frame. ReleaseEndTitle undoes the build but leaves the letters, which
 * last until ReleaseTitleFonts. The animation lives in globals: a frame places and sorts the
 * sparks before anything draws them, and moves the flyers once however often they are drawn.
 */
#include "game/shell/sequences/end_title.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "foundation/matrix4x4.h"
#include "game/level/effect_meshes.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_random.h"
#include "game/level/main_script.h"
#include "game/level/menu_texts.h"
#include "game/shell/window/frame_timer.h"
#include "game/shell/window/picture_textures.h"
#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/text3d.h"

// Keeps the caller's pointer, not a copy: DrawEndTitle measures the text every frame, so it must
// stay valid while the title is shown.
const char* g_EndTitleText = "";
int g_EndTitleForm = 0;
float g_EndTitleClock = 0.0f;
// BuildEndTitle restarts the clock but not the spin, so roll and orbits go on from where the last
// title left them.
float g_EndTitleSpin = 0.0f;
TitleFlyer g_TitleFlyers[TITLE_FLYER_COUNT];
int g_TitleFlyerCount = 0;
TitleSpark g_TitleSparks[TITLE_SPARK_CAPACITY];
CRenderObject* g_GlowTriangle = nullptr;

namespace {

// Texture slots of the render context. A slot filled by BuildEndTitle must also be in the list
// that ReleaseEndTitle frees.
constexpr int CLEAR_TEXTURE = 999;
constexpr int WHITE_TEXTURE = 998;
constexpr int FACE_TEXTURE = 990;
constexpr int CHROME_TEXTURE = 991;
constexpr int MODEL_ENV_TEXTURE = 103;
constexpr float PI = 3.14159265f;

// The text each 3D text object was last built from.
std::string s_BuiltText[2];

// All four bytes of a pixel get the same value, alpha included: 0 gives clear black, 255 opaque
// white. A slot already in use is freed first, so a repeated build replaces its texture.
void FillSquare(int number, uint8_t value)
{
    static uint8_t pixels[32 * 32 * 4];
    memset(pixels, value, sizeof pixels);
    if (g_RenderContext.IsTextureValid(number))
        g_RenderContext.FreeTexture(number);
    g_RenderContext.CreateSquareTextureInSlot(number, 32, pixels, 32, 0);
}

// Text object and remembered text change together here; BuildEndTitle relies on that to tell
// whether a rebuild is needed. The text must not be null, since it is assigned to a std::string.
void BuildString(int form, const char* text)
{
    g_Text3D[form].BuildString(text);
    s_BuiltText[form] = text;
}

// Six vertices form an inner triangle of radius 1 and an outer one of radius 4. One inner face and
// six faces in the ring make 7; each is listed again with the opposite winding, so the shape shows
// from both sides. That gives 14 triangles and the 42 indices passed to Create.
void BuildGlowTriangle()
{
    g_GlowTriangle = new CRenderObject;
    g_GlowTriangle->flags = 3;
    g_GlowTriangle->Create(6, 42, 0);
    static const float positions[6][3] = { { 0, -1, 0 }, { 0.866f, 0.5f, 0 }, { -0.866f, 0.5f, 0 }, { 0, -4, 0 },
        { 3.464f, 2, 0 }, { -3.464f, 2, 0 } };
    g_GlowTriangle->Lock();
    for (int v = 0; v < 6; v++) {
        g_GlowTriangle->SetVertexPosition(v, positions[v][0], positions[v][1], positions[v][2]);
        // The inner corners are white and the outer ones zero in colour and alpha, so the ring
        // fades outwards.
        const float c = v < 3 ? 1.0f : 0.0f;
        g_GlowTriangle->SetVertexColor(v, c, c, c, c);
    }
    g_GlowTriangle->Unlock();
    static const uint32_t triangles[14][3] = { { 0, 1, 2 }, { 0, 3, 1 }, { 1, 3, 4 }, { 1, 4, 2 }, { 2, 4, 5 },
        { 2, 5, 3 }, { 2, 3, 0 }, { 0, 2, 1 }, { 0, 1, 3 }, { 1, 4, 3 }, { 1, 2, 4 }, { 2, 5, 4 }, { 2, 3, 5 },
        { 2, 0, 3 } };
    g_GlowTriangle->LockIndices();
    for (int t = 0; t < 14; t++)
        g_GlowTriangle->SetTriangle(t, triangles[t][0], triangles[t][1], triangles[t][2]);
    g_GlowTriangle->UnlockIndices();
}

// The count comes from the script and is used as a divisor and as the bound of the enemy arrays,
// so it is held between 0 and MAX_ENEMY_TYPES.
int EnemyTypeCount()
{
    const int count = g_MainScript.enemyTypeCount;
    return count < 0 ? 0 : (count > MAX_ENEMY_TYPES ? MAX_ENEMY_TYPES : count);
}

// Scatters the flyers at random, with speeds from -0.1 to just under 0.1 and spins from -2 to just
// under 2 per time unit. With no enemy type the count is 0 and the loop is skipped, so the modulo
// below cannot divide by zero.
void InitFlyers()
{
    const int types = EnemyTypeCount();
    g_TitleFlyerCount = types > 0 ? TITLE_FLYER_COUNT : 0;
    for (int i = 0; i < g_TitleFlyerCount; i++) {
        TitleFlyer& f = g_TitleFlyers[i];
        f.x = (float)(GameRand() % 100 - 50);
        f.y = (float)(GameRand() % 100 - 50);
        f.z = (float)(GameRand() % 100);
        f.vx = (GameRand() % 100 - 50) / 500.0f;
        f.vy = (GameRand() % 100 - 50) / 500.0f;
        f.vz = (GameRand() % 100 - 50) / 500.0f;
        f.ax = (float)(GameRand() % 360);
        f.ay = (float)(GameRand() % 360);
        f.az = (float)(GameRand() % 360);
        f.sx = (GameRand() % 360 - 180) / 90.0f;
        f.sy = (GameRand() % 360 - 180) / 90.0f;
        f.sz = (GameRand() % 360 - 180) / 90.0f;
        f.morph = (GameRand() % 100) / 100.0f;
        f.morphDir = 1.0f;
        // Types are dealt out in turn: with 3 types, flyers 0 to 3 get types 0, 1, 2 and 0.
        f.enemyType = i % types;
    }
}

// Puts 64 sparks on each of three ellipses, 192 in all, and stores their camera-space positions
// for the sort below.
void PlaceSparks(const Matrix4x4& camera)
{
    int n = 0;
    for (int kind = 2; kind >= 0; kind--) {
        for (int k = 0; k < 128; k += 2) {
            // k runs to 128 in steps of 2, so t covers one full circle. The spin grows by 0.01 a
            // frame and counts three times here, so an orbit takes about 209 frames. With spin 0
            // and k 32, t is a quarter turn and a spark of kind 1 sits at (0, 5, 25).
            const float t = k * PI / 64 + 3 * g_EndTitleSpin;
            TitleSpark& s = g_TitleSparks[n++];
            if (kind == 2)
                s.x = 16 * std::cos(t), s.y = 10 * std::cos(t), s.z = 50 * std::sin(t);
            else if (kind == 1)
                s.x = 25 * std::cos(t), s.y = 5 * std::sin(t), s.z = 25 * std::sin(t);
            else
                s.x = 0, s.y = 50 * std::cos(t), s.z = 100 * std::sin(t);
            s.kind = kind;
            const Vector3 v = TransformPoint(Vector3{ s.x, s.y, s.z }, camera);
            s.viewX = v.x, s.viewY = v.y, s.viewZ = v.z;
        }
    }
    // Exchange sort by view depth, largest first, so that nearer sparks are drawn over farther
    // ones. It mixes the kinds, which is why each spark carries its own.
    for (int i = 0; i < TITLE_SPARK_COUNT; i++) {
        for (int j = i + 1; j < TITLE_SPARK_COUNT; j++) {
            if (g_TitleSparks[j].viewZ > g_TitleSparks[i].viewZ) {
                const TitleSpark swap = g_TitleSparks[i];
                g_TitleSparks[i] = g_TitleSparks[j];
                g_TitleSparks[j] = swap;
            }
        }
    }
}

// Draws every flyer (only those nearer than 35 when `near` is set); `advance` moves them.
void DrawFlyers(float dt, bool advance, bool near)
{
    CRenderContext& context = g_RenderContext;
    for (int i = 0; i < g_TitleFlyerCount; i++) {
        TitleFlyer& f = g_TitleFlyers[i];
        // Nearness from depth: z 0 gives 1, z 25 gives 0.5, and z 50 or more gives 0. It scales
        // the environment mapping, and the near pass keeps values above 0.3.
        float k = 1.0f - f.z / 50.0f;
        k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
        const int t = f.enemyType;
        CRenderObject* object = g_EnemyRenderObjects[t];
        CObject3D* first = g_EnemyTypeMeshes[t][0];
        CObject3D* second = g_EnemyTypeMeshes[t][1];
        // A flyer that is not drawn is still moved below, so a missing model leaves the others'
        // motion unchanged.
        const bool drawn = (!near || k > 0.3f) && object != nullptr && first != nullptr;
        if (drawn) {
            Matrix4x4 world;
            world.RotateDegrees(f.ax, f.ay, f.az);
            world.Scale(7, 7, 7);
            world.Translate(f.x, f.y, f.z);
            context.SetWorldMatrix(world);
            context.SetState(6, 0);
            object->UpdateEnvMapScaled(first, k, world);
            // Flyers of one type share a render object, and its vertices are rewritten here for
            // this flyer. The draw must therefore follow before the next flyer is handled.
            object->MorphVertices(first, second, f.morph);
        }
        if (advance) {
            // The morph swings between 0 and 1, taking 20 time units each way. It is clamped
            // before the direction flips, so an overshoot cannot leave it stuck outside the range.
            f.morph += f.morphDir * dt * 0.05f;
            if (f.morph > 1.0f) {
                f.morph = 1.0f;
                f.morphDir = -f.morphDir;
            } else if (f.morph < 0.0f) {
                f.morph = 0.0f;
                f.morphDir = -f.morphDir;
            }
        }
        if (drawn) {
            context.BindTexture(MODEL_ENV_TEXTURE);
            context.SetState(14, 6);
            context.BindTextureStage1(first->textureSlot);
            context.SetCurrentObject(object);
            context.DrawCurrentObject();
        }
        if (advance) {
            f.ay += f.sy * dt, f.ax += f.sx * dt, f.az += f.sz * dt;
            f.x += f.vx * dt, f.y += f.vy * dt, f.z += f.vz * dt;
            // A flyer leaving one side re-enters at the opposite one, without its overshoot: x
            // 50.05 becomes -50. Depth wraps between 0 and 50 instead.
            if (f.x > 50) f.x = -50;
            else if (f.x < -50) f.x = 50;
            if (f.y > 50) f.y = -50;
            else if (f.y < -50) f.y = 50;
            if (f.z > 50) f.z = 0;
            else if (f.z < 0) f.z = 50;
        }
    }
}

// Draws all sparks with one shared triangle, in the order PlaceSparks left them. The triangle must
// exist; the callers check that.
void DrawSparks()
{
    static const float colours[3][4] = { { 0, 0.7f, 1, 1 }, { 1, 0.7f, 0, 1 }, { 1, 1, 1, 1 } };
    CRenderContext& context = g_RenderContext;
    for (int i = 0; i < TITLE_SPARK_COUNT; i++) {
        const TitleSpark& s = g_TitleSparks[i];
        const float* c = colours[s.kind];
        g_GlowTriangle->Lock();
        // Only the inner corners are recoloured; the outer ones keep their zero colour, so the
        // fade remains.
        for (int v = 0; v < 3; v++)
            g_GlowTriangle->SetVertexColor(v, c[0], c[1], c[2], c[3]);
        g_GlowTriangle->Unlock();
        Matrix4x4 world;
        world.OrientAlongZ(s.x, s.y, s.z, 0, -1, -1);
        world.Translate(s.x, s.y, s.z);
        context.SetWorldMatrix(world);
        context.SetCurrentObject(g_GlowTriangle);
        context.DrawCurrentObject();
    }
}

// The disc is shared, so its first vertex is recoloured on every call. Without a disc nothing is
// drawn and no state is changed.
void DrawGlow(float r, float g, float b, float a, Vector3 position, float scale)
{
    if (g_GlowDiscObject == nullptr)
        return;
    CRenderContext& context = g_RenderContext;
    g_GlowDiscObject->Lock();
    g_GlowDiscObject->SetVertexColor(0, r, g, b, a);
    g_GlowDiscObject->Unlock();
    context.SetState(6, 1);
    Matrix4x4 world;
    world.Scale(scale, scale, scale);
    world.OrientAlongZ(position.x, position.y, position.z, 0, 0, 1);
    context.SetWorldMatrix(world);
    context.SetCurrentObject(g_GlowDiscObject);
    context.DrawCurrentObject();
}

void DrawBloom()
{
    CRenderContext& context = g_RenderContext;
    DrawGlow(1, 1, 1, 0.9f, Vector3{ 0, 0, 1 }, 0.4f);
    context.SetState(13, 0);
    context.SetState(9, 39);
    context.SetState(8, 36);
    context.SetState(1, 1);
    context.ClearFrame();
    context.SetState(1, 1);
    context.SetState(5, 1);
    // The main pass has already moved the flyers in this frame; advancing them again would double
    // their speed.
    DrawFlyers(0.0f, false, true);
    context.SetState(6, 1);
    DrawSparks();
    // Each row holds red, green, blue and alpha, then the position, then the scale.
    static const float glows[5][8] = { { 0.2f, 0.2f, 0.2f, 0.5f, 0, 0, 1, 0.4f }, { 0.7f, 0.4f, 0, 0.5f, 0.2f, -0.2f, 1, 0.3f },
        { 0.7f, 0.3f, 0.7f, 0.5f, 0.3f, 0.2f, 1, 0.3f }, { 0.7f, 0.4f, 0.2f, 0.5f, -0.4f, 0.1f, 1, 0.2f },
        { 0.2f, 0.7f, 0.7f, 0.5f, -0.5f, -0.1f, 1, 0.2f } };
    for (const auto& g : glows)
        DrawGlow(g[0], g[1], g[2], g[3], Vector3{ g[4], g[5], g[6] }, g[7]);
    context.SetState(8, 37);
    context.SetState(9, 40);
    context.ClearFrame();
    context.SetState(6, 18);
    context.BindTexture(-2);
    context.SetState(4, 5);
    context.SetState(1, 0);
    const float side = (float)context.GetTargetWidth();
    // Twelve quads blur the picture. Each round draws it four times, with the texture range cut by
    // s at two adjoining edges, a different corner each time. The shift s goes 0, 1/128, 2/128
    // while the weight a falls from 0.2 to about 0.133 and 0.067, so wider shifts count for less.
    for (int i = 0; i < 3; i++) {
        const float s = i / 128.0f, a = (1.0f - i / 3.0f) * 0.2f;
        context.DrawQuad2DAlpha(0, 0, side, side, s, s, 1, 1, a, a, a, 1);
        context.DrawQuad2DAlpha(0, 0, side, side, 0, s, 1 - s, 1, a, a, a, 1);
        context.DrawQuad2DAlpha(0, 0, side, side, s, 0, 1, 1 - s, a, a, a, 1);
        context.DrawQuad2DAlpha(0, 0, side, side, 0, 0, 1 - s, 1 - s, a, a, a, 1);
    }
    context.SetState(6, 0);
    context.SetState(1, 1);
    context.SetState(9, 13);
    context.SetState(13, 1);
    context.BindTexture(-3);
    context.SetState(1, 0);
    context.SetState(6, 18);
    context.DrawQuad2D(0, 0, (float)context.width, (float)context.height, 0, 0, 1, 1, 1, 1, 1);
    context.SetState(6, 0);
    context.SetState(6, 0);
    context.SetState(1, 1);
}

} // namespace

void InitTitleFonts()
{
    for (int form = 0; form < 2; form++) {
        CText3D& text = g_Text3D[form];
        text.Init();
        text.renderContext = &g_RenderContext;
        // Part 0 takes the face texture and the other parts the chrome. Only slot numbers are
        // stored here; BuildEndTitle loads the pictures into them later.
        text.defaultMaterials[0] = FACE_TEXTURE;
        for (int part = 1; part < TEXT3D_PART_COUNT; part++)
            text.textures[part] = CHROME_TEXTURE;
        text.rim = 1;
        text.rimWidth = 0.12f;
        text.depth = 0.1f;
        text.rimHeightFactor = 0.8f;
        // Both forms read one face: a face the first could not load is said once, not tried again.
        if (form == 0 || g_Text3D[0].face != nullptr)
            text.LoadFace();
    }
    BuildString(0, MenuText(END_TITLE_GAME_OVER_LINE));
    BuildString(1, MenuText(END_TITLE_COMPLETE_LINE));
}

void BuildEndTitle(const char* text, int form)
{
    // The form indexes the two text objects, so anything above 0 becomes 1 and the rest 0.
    form = form > 0 ? 1 : 0;
    g_EndTitleText = text ? text : "";
    g_EndTitleForm = form;
    g_EndTitleClock = 0.0f;
    // The strings are built at start-up from the menu texts of that moment: after a change of
    // language the title would still read in the old one, so a text other than the one built is
    // built again here.
    if (s_BuiltText[form] != g_EndTitleText)
        BuildString(form, g_EndTitleText);
    FillSquare(CLEAR_TEXTURE, 0);
    FillSquare(WHITE_TEXTURE, 255);
    LoadPictureTexture(FACE_TEXTURE, "data/gfx/fontes/logo.png", 0, 0, 0);
    LoadPictureTexture(CHROME_TEXTURE, "data/gfx/fontes/chrome.png", 0, 0, 0);
    // A second build before the release keeps the triangle it has: a new one would leak the first.
    if (g_GlowTriangle == nullptr)
        BuildGlowTriangle();
    InitFlyers();
    LoadPictureTexture(MODEL_ENV_TEXTURE, "data/gfx/divers/PHONG.PNG", 0, 0, 256);
}

void DrawEndTitle(int form)
{
    CRenderContext& context = g_RenderContext;
    form = form > 0 ? 1 : 0;
    const float dt = FrameTimer();
    g_FrameUpVector = Vector3{ 0, -1, 0 };
    context.nearPlane = 0.1f;
    context.farPlane = 250.0f;
    context.SetPerspectiveProjection();
    Matrix4x4 camera;
    camera.LookAlong(g_EndTitleSpin, 0, 0, 0, 0, 0, 1);
    context.SetCameraMatrix(camera);
    // The spin grows by a fixed step per frame, while the clock and the flyers follow the measured
    // time.
    g_EndTitleSpin += 0.01f;
    g_EndTitleClock += 0.1f * dt;

    context.SetState(5, 6);
    context.SetState(14, 81);
    context.SetState(5, 0);
    context.SetState(6, 1);
    context.SetState(1, 0);
    context.BindTexture(WHITE_TEXTURE);
    if (form > 0) {
        // Stage 1 is set to add its texture and holds none, which the device reads as white: left
        // on, it would turn the near-black blue backdrop white. It is off for the backdrop alone
        // (switching it off empties stage 0 too, which takes the white square again).
        context.SetState(14, 0);
        context.BindTexture(WHITE_TEXTURE);
        context.DrawQuad2D(0, 0, (float)context.width, (float)context.height, 0, 0, 1, 1, 0, 0.01f, 0.04f);
        context.SetState(14, 81);
    }
    context.SetState(5, 0);
    context.SetState(1, 1);

    // Needs this frame's camera for the depth sort, and must come before both spark passes, which
    // reuse its order.
    PlaceSparks(camera);
    context.SetState(1, 1);
    context.SetState(5, 1);
    DrawFlyers(dt, true, false);

    context.SetState(6, 1);
    // DrawSparks uses the triangle unchecked, and DrawBloom calls it too, hence both null tests.
    if (form > 0 && g_GlowTriangle != nullptr)
        DrawSparks();
    if (form == 1 && g_GlowTriangle != nullptr)
        DrawBloom();

    const float c = g_EndTitleClock;
    Matrix4x4 world;
    // The first angle swings between 50 and 130 degrees and the third between -20 and 20 at half
    // the pace, so the sway repeats after 4 pi of clock, about 126 time units.
    world.RotateDegrees(90 + 40 * std::sin(c), 35, 20 * std::sin(c / 2));
    world.Scale(0.125f, 0.125f, 0.125f);
    // A text of more than 12 bytes is shifted by 0.15 instead of 0.05; one of exactly 12 still
    // gets 0.05.
    world.Translate(std::strlen(g_EndTitleText) > 12 ? 0.15f : 0.05f, 0, 0.7f);
    context.SetWorldMatrix(world);
    g_Text3D[form].DrawString();
    if (form > 0) {
        CRenderObject* rays = g_Text3D[form].DrawStringRays();
        // Without a ray object the letters drawn above simply stand without rays.
        if (rays != nullptr) {
            rays->SetEffectVector("decal", 0, 0, 0);
            rays->SetEffectVector("longueur", 0.25f, 0.25f, 0.25f);
            rays->SetEffectTexture("tex", FACE_TEXTURE);
            rays->SetEffectVector("light", 0, 0, 3);
            context.SetCurrentObject(rays);
            context.DrawCurrentObject();
        }
    }
}

void ReleaseEndTitle()
{
    if (g_GlowTriangle != nullptr) {
        g_GlowTriangle->Release();
        delete g_GlowTriangle;
        // The null pointer makes the next BuildEndTitle create a new triangle, and makes
        // DrawEndTitle leave out sparks and bloom until then.
        g_GlowTriangle = nullptr;
    }
    for (int number : { MODEL_ENV_TEXTURE, CLEAR_TEXTURE, WHITE_TEXTURE, FACE_TEXTURE, CHROME_TEXTURE })
        g_RenderContext.FreeTexture(number);
}

void ReleaseTitleFonts()
{
    for (int form = 0; form < 2; form++) {
        g_Text3D[form].Release();
        // The remembered text goes with the released string; otherwise a later BuildEndTitle with
        // the same text would take it as still built.
        s_BuiltText[form].clear();
    }
}
