// Enemies, the boss with its satellites, the turrets and the ray emitter, and the enemy
// generators the level editor shows: environment-mapped objects over a soft shadow disc.
#include <algorithm>
#include <cmath>

#include "game/level/boss_definition.h"
#include "game/level/effect_meshes.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_resources.h"
#include "game/level/play_records.h"
#include "game/scene/scene_draw.h"
#include "game/scene/scene_inputs.h"
#include "game/scene/scene_state.h"
#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

namespace {
// Draws the enemies, the boss with its satellites, the turrets, the ray emitter and the editor's
// generators as render objects, each placed by a view matrix built for it. Shadow discs go through
// one helper. Enemy and boss meshes get an environment map from their rotation, are morphed
// between two key meshes and are drawn with two textures, while the cannons share a single object
// that is posed again for each draw. Render states and the view matrix live in the shared
// g_RenderContext and stay as the last draw left them, so the order of calls matters.
constexpr int ENV_TEXTURE = 103;
constexpr int TURRET_TEXTURE = 1511;
constexpr int TURRET_ENV_TEXTURE = 1510;
constexpr float OBJECT_DEPTH = 2.5f;
constexpr float CANNON_DEPTH = 2.48f;
constexpr float SHADOW_OFFSET = 0.02f;

void DrawObject(CRenderObject* object)
{
    g_RenderContext.SetCurrentObject(object);
    g_RenderContext.DrawCurrentObject();
}

// Places the shared disc mesh a little off the object, by SHADOW_OFFSET in both x and y. It leaves
// its own view matrix and state 6 at 1 behind, so a caller that goes on to draw meshes has to set
// both again, as DrawBoss does.
void DrawShadowDisc(float scale, float x, float y)
{
    Matrix4x4 m;
    m.Scale(scale, scale, scale);
    m.Translate(x + SHADOW_OFFSET, y + SHADOW_OFFSET, OBJECT_DEPTH);
    g_RenderContext.SetViewMatrix(m);
    g_RenderContext.SetState(6, 1);
    if (g_ShadowDiscObject != nullptr) DrawObject(g_ShadowDiscObject);
}

// Bounds-checks the mesh index but not the type: call it only for a type that has passed
// EnemyTypeDrawable. An animation frame outside the table gives a null mesh instead of a read past
// the row.
CObject3D* EnemyMesh(int type, int index)
{
    if (index < 0 || index >= MAX_ENEMY_MESHES) return nullptr;
    return g_EnemyTypeMeshes[type][index];
}

// The range test comes first, so an enemy type from level data cannot index the tables out of
// bounds. Mesh 0 must exist because the callers build the environment map from it and read its
// texture slot.
bool EnemyTypeDrawable(int type)
{
    return type >= 0 && type < MAX_ENEMY_TYPES && g_EnemyRenderObjects[type] != nullptr
        && g_EnemyTypeMeshes[type][0] != nullptr;
}

// Draws the one turret object with the given matrix. The view matrix has to be set before the
// object's effect is updated, since the same object is posed again for the next cannon.
void DrawCannon(const Matrix4x4& m)
{
    if (g_TurretObject == nullptr) return;
    g_RenderContext.SetViewMatrix(m);
    g_RenderContext.SetCurrentObject(g_TurretObject);
    if (g_TurretObject->effect != nullptr) {
        g_TurretObject->UpdateWorld();
        g_TurretObject->UpdateViewProj();
    }
    g_TurretObject->SetEffectTexture("tex", TURRET_TEXTURE);
    g_TurretObject->SetEffectTexture("env", TURRET_ENV_TEXTURE);
    g_RenderContext.DrawCurrentObject();
}

// Poses a cannon at (x, y) looking along (dx, dy), which is a direction and not a target point.
// The quarter turn comes before the orientation, and the translation comes last so that the scale
// does not act on the position.
Matrix4x4 CannonMatrix(float dx, float dy, float scale, float x, float y)
{
    Matrix4x4 m;
    m.RotateDegrees(0.0f, 0.0f, 90.0f);
    m.OrientAlongZ(0.0f, 0.0f, 0.0f, dx, dy, 0.0f);
    m.Scale(scale, scale, scale);
    m.Translate(x, y, CANNON_DEPTH);
    return m;
}

// A boss satellite: shown parts only; its flash counter runs down whether or not its object exists.
void DrawSatellite(int part, float radius, float angle, float ox, float oy, int32_t& flash, CObject3D* const meshes[2],
    CRenderObject* object, int texture)
{
    if (!BossPartShown(part)) return;
    CRenderContext& context = g_RenderContext;
    // The environment map gets this untouched matrix, so the satellite's own angle turns its shape
    // but not the rotation handed to the reflection.
    const Matrix4x4 r;
    Matrix4x4 m;
    m.Scale(radius, radius, radius);
    m.RotateDegrees(0.0f, 0.0f, angle);
    m.Translate(g_Boss.x + ox, g_Boss.y + oy, OBJECT_DEPTH);
    context.SetViewMatrix(m);
    context.SetState(6, 0);
    // Taken before the null check below, so the counter advances even when nothing can be drawn. A
    // negative fade means no flash and selects the plain environment map.
    const float fade = TakeBossFlash(flash);
    if (object == nullptr || meshes[0] == nullptr) return;
    if (fade < 0.0f) object->UpdateEnvMap(meshes[0], r);
    else object->UpdateEnvMapFaded(meshes[0], fade, r);
    object->MorphVertices(meshes[0], meshes[1], g_Boss.animPhase);
    context.BindTexture(ENV_TEXTURE);
    context.BindTextureStage1(texture);
    DrawObject(object);
}
} // namespace

// The point a turret cannon looks at: the far point towards the paddle for three parts or fewer,
// else sweeping between the paddle and its own outward direction as the fire timer runs.
void TurretAimPoint(int k, float qx, float qy, float kx, float ky, float ax, float ay, float* tx, float* ty)
{
    const Turret& turret = g_Turrets[k];
    *tx = ax, *ty = ay;
    if (turret.partCount <= 3) return;
    // The target moves without a jump as the timer falls: at 100 the cannon looks at the paddle K,
    // from 60 to 0 at its outward point Q, from -40 to -100 at K again, and from -140 on at the
    // far point A. At 80, for example, f is 0.5 and the target lies halfway between Q and K.
    const float tau = (float)g_TurretFireTimers[k];
    float f = 0.0f;
    if (tau > 0.0f) {
        if (tau > 60.0f) f = std::clamp((tau - 60.0f) / 40.0f, 0.0f, 1.0f);
        *tx = qx + (kx - qx) * f, *ty = qy + (ky - qy) * f;
    } else if (tau > -100.0f) {
        if (tau > -40.0f) f = std::clamp(tau / 40.0f + 1.0f, 0.0f, 1.0f);
        *tx = kx + (qx - kx) * f, *ty = ky + (qy - ky) * f;
    } else if (tau > -200.0f) {
        if (tau > -140.0f) f = std::clamp((tau + 100.0f) / 40.0f + 1.0f, 0.0f, 1.0f);
        *tx = ax + (kx - ax) * f, *ty = ay + (ky - ay) * f;
    }
}

float FlipSwitchPoint(int flip)
{
    return flip == 1 ? 0.75f : flip == 2 ? 0.25f : 0.5f;
}

// A ramp up, a plateau and a ramp down as g falls: 90 gives 0, 75 gives 0.5, 60 to 30 give 1 and
// 15 gives 0.5. Above 90 the result is negative, which DrawBoss treats as no glow.
float GigablitzGlow(int g)
{
    return g > 60 ? (float)(90 - g) / 30.0f : g < 30 ? (float)g / 30.0f : 1.0f;
}

void DrawEnemyShadows()
{
    g_RenderContext.SetState(1, 0);
    for (int i = 0; i < g_EnemyCount; ++i) {
        const EnemyInstance& e = g_Enemies[i];
        DrawShadowDisc(e.zoom * 0.025f, e.x, e.y);
    }
}

void DrawEnemies()
{
    CRenderContext& context = g_RenderContext;
    if (SceneFlatDisplay()) context.ClearDepth();
    context.SetState(6, 1);
    context.SetState(1, 1);
    for (int i = 0; i < g_EnemyCount; ++i) {
        EnemyInstance& e = g_Enemies[i];
        const int t = e.enemyType;
        const bool drawable = EnemyTypeDrawable(t);
        // A negative group count marks a plain enemy morphing between meshes 0 and 1; zero or more
        // marks one animated through frames of its mesh table. The second kind is turned by -90
        // degrees first and shrunk by a further 0.4, so at zoom 1 its scale is 0.04 instead of
        // 0.1.
        const int groups = drawable ? g_EnemyTypeGroups[t] : -1;
        Matrix4x4 m;
        if (groups >= 0) m.RotateDegrees(0.0f, -90.0f, 0.0f);
        m.RotateDegrees(e.rx, e.ry, e.rz);
        // Copied before scale and translation are added, because the environment map is to follow
        // the rotation alone.
        const Matrix4x4 r = m;
        m.Scale(e.zoom * 0.1f, e.zoom * 0.1f, e.zoom * 0.1f);
        if (groups >= 0) m.Scale(0.4f, 0.4f, 0.4f);
        m.Translate(e.x, e.y, OBJECT_DEPTH);
        // Taken ahead of the skip, so an enemy whose type cannot be drawn still goes through its
        // flash step.
        const float fade = TakeEnemyFlash(e);
        if (!drawable) continue; // a type left out by the loader shows nothing
        context.SetViewMatrix(m);
        CRenderObject* object = g_EnemyRenderObjects[t];
        CObject3D* mesh0 = g_EnemyTypeMeshes[t][0];
        if (fade < 0.0f) object->UpdateEnvMap(mesh0, r);
        else object->UpdateEnvMapFaded(mesh0, fade, r);
        if (groups < 0) {
            CObject3D* mesh1 = g_EnemyTypeMeshes[t][1];
            object->MorphVertices(mesh0, mesh1, e.phase);
            context.SetState(14, 81);
            context.BindTexture(ENV_TEXTURE);
            const int flip = mesh0->flipMode;
            if (flip >= 0) {
                // The texture cannot be blended like the vertices, so it switches at one phase of
                // the morph. With FLIP mode 1 and phase 0.8 the second mesh's texture shows; at
                // 0.7 it is still the first one's. Without a second mesh the first texture stays.
                CObject3D* shown = e.phase > FlipSwitchPoint(flip) && mesh1 != nullptr ? mesh1 : mesh0;
                context.BindTextureStage1(shown->textureSlot);
            }
        } else {
            object->MorphVertices(EnemyMesh(t, e.animFrame), EnemyMesh(t, e.nextAnimFrame), e.phase);
            context.BindTexture(ENV_TEXTURE);
            context.BindTextureStage1(mesh0->textureSlot);
        }
        DrawObject(object);
    }
    context.SetState(1, 0);
}

void DrawBoss()
{
    CRenderContext& context = g_RenderContext;
    BossInstance& boss = g_Boss;
    context.SetState(4, 5);
    context.SetState(1, 0);
    context.SetState(5, 0);
    context.SetState(14, 0);
    // The discs of all shown parts are drawn before any of the meshes, with state 1 at 0; it goes
    // to 1 for the meshes. The body's disc follows the boss zoom, the satellites' discs use their
    // own radius alone.
    if (BossPartShown(0)) DrawShadowDisc(boss.zoom * boss.bodyRadius, boss.x, boss.y);
    if (BossPartShown(1)) DrawShadowDisc(boss.sat1Radius, boss.x + boss.sat1X, boss.y + boss.sat1Y);
    if (BossPartShown(2)) DrawShadowDisc(boss.sat2Radius, boss.x + boss.sat2X, boss.y + boss.sat2Y);
    context.SetState(1, 1);
    context.SetState(14, 81);
    if (BossPartShown(0)) {
        // animFrame also encodes the mode: -2 or less is the plain body with two meshes, -1 is the
        // passage from one animation group to the next, and 0 or more is a frame within a group.
        // Grouped bodies stand upright by fixed turns and ignore rx and ry.
        const bool grouped = boss.animFrame > -2;
        Matrix4x4 m;
        if (grouped) {
            m.RotateDegrees(90.0f, 0.0f, 0.0f);
            m.RotateDegrees(0.0f, 0.0f, 180.0f);
            m.RotateDegrees(0.0f, 0.0f, boss.rz + (float)boss.turnAngle);
        } else {
            m.RotateDegrees(boss.rx - 25.0f, boss.ry, boss.rz + (float)boss.turnAngle);
        }
        const Matrix4x4 r = m;
        const float s = boss.zoom * boss.bodyRadius;
        m.Scale(s, s, s);
        m.Translate(boss.x, boss.y, OBJECT_DEPTH);
        context.SetViewMatrix(m);
        context.SetState(6, 0);
        CObject3D* envMesh = grouped ? g_BossGroupMeshes[0][0] : g_BossBodyMeshes[0];
        float fade = TakeBossFlash(boss.bodyFlash);
        // A flash already running takes priority; the gigablitz glow fills in only when
        // TakeBossFlash reports none.
        if (fade < 0.0f && g_GigablitzTimer > 0) fade = GigablitzGlow(g_GigablitzTimer);
        CRenderObject* object = g_BossBodyObject;
        if (object != nullptr && envMesh != nullptr) {
            if (fade < 0.0f) object->UpdateEnvMap(envMesh, r);
            else object->UpdateEnvMapFaded(envMesh, fade, r);
            CObject3D* from = nullptr;
            CObject3D* to = nullptr;
            // Turns any group or frame outside the tables into a null mesh. The morph is then
            // skipped while the body is still drawn.
            const auto groupFrame = [](int group, int frame) -> CObject3D* {
                if (group < 0 || group >= BOSS_GROUPS || frame < 0 || frame >= BOSS_GROUP_FRAMES) return nullptr;
                return g_BossGroupMeshes[group][frame];
            };
            if (boss.animFrame <= -2) {
                from = g_BossBodyMeshes[0], to = g_BossBodyMeshes[1];
            } else if (boss.animFrame >= 0 && boss.animGroup >= 0) {
                from = groupFrame(boss.animGroup, boss.animFrame), to = groupFrame(boss.animGroup, boss.nextAnimFrame);
            } else if (boss.animFrame == -1 && boss.previousAnimGroup >= 0 && boss.animGroup >= 0
                && boss.previousAnimGroup < BOSS_GROUPS) {
                // An empty previous group has no last frame: no morph.
                const int last = g_BossGroupFrameCounts[boss.previousAnimGroup] - 1;
                from = groupFrame(boss.previousAnimGroup, last), to = groupFrame(boss.animGroup, boss.nextAnimFrame);
            }
            if (from != nullptr && to != nullptr) object->MorphVertices(from, to, boss.animPhase);
            context.BindTexture(ENV_TEXTURE);
            context.BindTextureStage1(BOSS_TEXTURE);
            DrawObject(object);
        }
    }
    DrawSatellite(1, boss.sat1Radius, boss.sat1W, boss.sat1X, boss.sat1Y, boss.sat1Flash, g_BossSat1Meshes,
        g_BossSat1Object, BOSS_SAT1_TEXTURE);
    DrawSatellite(2, boss.sat2Radius, boss.sat2W, boss.sat2X, boss.sat2Y, boss.sat2Flash, g_BossSat2Meshes,
        g_BossSat2Object, BOSS_SAT2_TEXTURE);
    context.SetState(1, 0);
    context.SetState(14, 0);
}

void DrawTurrets()
{
    const float kx = g_Paddle.x, ky = g_Paddle.y + g_Paddle.yOffset;
    for (int k = 0; k < TURRET_COUNT; ++k) {
        const Turret& turret = g_Turrets[k];
        // Parts wake up one by one across all turrets: with 2 awake, a turret of 5 parts shows 2
        // cannons. The ring is spaced for the n that are shown, so 4 cannons stand 90 degrees
        // apart at radius 0.03.
        const int n = std::min(g_TurretsAwake, turret.partCount);
        if (n <= 0) continue;
        const float radius = (float)n * 0.0075f;
        for (int j = 0; j < n; ++j) {
            const float a = 2.0f * (float)j * 3.14159265f / (float)n + turret.rotation;
            DrawShadowDisc(0.025f, turret.x + radius * std::cos(a), turret.y + radius * std::sin(a));
        }
        const float toX = kx - turret.x, toY = ky - turret.y;
        const float length = std::sqrt(toX * toX + toY * toY);
        // The far point lies 5 units from the turret towards the paddle. When both coincide there
        // is no direction, and the turret's own position is used to avoid a division by zero.
        const float ax = length > 0.0f ? turret.x + 5.0f * toX / length : turret.x;
        const float ay = length > 0.0f ? turret.y + 5.0f * toY / length : turret.y;
        for (int j = 0; j < n; ++j) {
            const float a = 2.0f * (float)j * 3.14159265f / (float)n + turret.rotation;
            const float px = turret.x + radius * std::cos(a), py = turret.y + radius * std::sin(a);
            // Q lies on the same ray as the cannon but further out, at 0.1 against 0.03 for 4
            // cannons, so the vector from the cannon to Q points straight away from the turret.
            const float qx = turret.x + (float)n * 0.025f * std::cos(a), qy = turret.y + (float)n * 0.025f * std::sin(a);
            float tx, ty;
            TurretAimPoint(k, qx, qy, kx, ky, ax, ay, &tx, &ty);
            // fadeIn scales the cannon from nothing to its full size of 0.03, while its place on
            // the ring does not change.
            DrawCannon(CannonMatrix(tx - px, ty - py, turret.fadeIn * 0.03f, px, py));
        }
    }
}

void DrawRayEmitter()
{
    if (g_RayTimer > 0) {
        DrawCannon(CannonMatrix(g_Paddle.x - g_RayX, g_Paddle.y + g_Paddle.yOffset - g_RayY, 0.03f, g_RayX, g_RayY));
    }
    // Done even when no ray is active, because the shadow discs and cannons drawn earlier leave
    // their own view matrix set.
    SetIdentityView();
}

void DrawEditorEnemyGenerators()
{
    CRenderContext& context = g_RenderContext;
    context.SetState(1, 1);
    context.SetState(6, 1);
    context.SetState(4, 4);
    // Folds the shine phase into a triangle: 5 gives a morph of 0.5 and 8 gives 0.2. The preview
    // therefore swings between the first mesh and halfway to the second.
    const float c = g_BrickShinePhase <= 5.0f ? g_BrickShinePhase : 10.0f - g_BrickShinePhase;
    const float f = c / 10.0f;
    // The count comes from the level record, so it is clamped to the size of the generator array
    // before the loop.
    const int count = std::clamp((int)g_Level.generatorCount, 0, LEVEL_GENERATORS);
    for (int i = 0; i < count; ++i) {
        const EnemyGenerator& generator = g_Level.generators[i];
        const int t = generator.enemyType;
        if (!EnemyTypeDrawable(t)) continue;
        const float a = g_EditorSpinAngle;
        Matrix4x4 m;
        // The offsets by index keep neighbouring generators from turning in step: number 2 runs
        // 50, 12 and 20 degrees ahead of number 0.
        m.RotateDegrees(a + 25.0f * (float)i, a + 6.0f * (float)i, a + 10.0f * (float)i);
        const Matrix4x4 r = m;
        m.Scale(0.1f, 0.1f, 0.1f);
        if (g_EnemyTypeGroups[t] >= 0) m.Scale(0.4f, 0.4f, 0.4f);
        m.Translate(generator.x, generator.y, OBJECT_DEPTH);
        context.SetViewMatrix(m);
        context.SetState(6, 0);
        CRenderObject* object = g_EnemyRenderObjects[t];
        object->UpdateEnvMap(g_EnemyTypeMeshes[t][0], r);
        object->MorphVertices(g_EnemyTypeMeshes[t][0], g_EnemyTypeMeshes[t][1], f);
        context.SetState(14, 81);
        context.BindTexture(ENV_TEXTURE);
        context.BindTextureStage1(ENEMY_TEXTURE_FIRST + t);
        DrawObject(object);
    }
    context.SetState(4, 5);
}

// Gives each generator a disc of the size of an enemy at zoom 1, even where its type has no mesh
// to draw.
void DrawEditorGeneratorShadows()
{
    const int count = std::clamp((int)g_Level.generatorCount, 0, LEVEL_GENERATORS);
    for (int i = 0; i < count; ++i) {
        DrawShadowDisc(0.025f, g_Level.generators[i].x, g_Level.generators[i].y);
    }
}
