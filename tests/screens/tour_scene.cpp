/*
 * Describes the live play scene in screen pixels and lets a frame be drawn again with one part
 * hidden. The fact functions read the game's globals, pass each part's extent in play space
 * through Project and format the result with BoxFact. SceneHiders and DrawnFrameState write to
 * those same globals: a hider changes a value until its undo runs, and PutBack rewinds what
 * drawing advances. The facts should therefore be gathered while nothing is hidden, since an
 * emptied count or a boss without energy yields no boxes.
 */
#include "tour_scene.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <string>

#include "game/level/boss_definition.h"
#include "game/level/game_state.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/play/play_frame_state.h"
#include "game/play/paddle_movement.h"
#include "game/scene/paddle_drawing.h"
#include "game/scene/scene_state.h"
#include "game/shell/editor/level_editor_state.h"
#include "game/shell/window/shell_state.h"
#include "screens2d/layer2d.h"
#include "tour_facts.h"

namespace {

// The screen box of a box of play space (x, y and depth ranges): its eight corners projected.
TourBox Project(const char* kind, float x0, float x1, float y0, float y1, float z0, float z1, const std::string& name)
{
    // Starts inside out, so the first corner that projects sets all four sides. If none does, the
    // box stays that way, with x0 greater than x1.
    TourBox box { kind, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, name };
    // Each bit of the corner number picks one end of a range: bit 0 for x, bit 1 for y, bit 2 for
    // depth. Corner 5 (binary 101) is x1, y0, z1.
    for (int corner = 0; corner < 8; corner++) {
        float sx = 0, sy = 0;
        // A corner that does not project is left out, and the box spans the remaining ones.
        if (!g_Layer2D.ProjectToScreen(corner & 1 ? x1 : x0, corner & 2 ? y1 : y0, corner & 4 ? z1 : z0, &sx, &sy))
            continue;
        box.x0 = std::min(box.x0, sx), box.x1 = std::max(box.x1, sx);
        box.y0 = std::min(box.y0, sy), box.y1 = std::max(box.y1, sy);
    }
    return box;
}

constexpr float PLANE = LAYER2D_PLANE_DEPTH;
// The paddle's measures: half its centre piece, its end caps, its parts' half height (parts are
// round bars and balls about 1/30 of a unit across).
constexpr float HALF_CENTRE = 0.029166667f;
constexpr float CAP = 0.008333334f;
constexpr float HALF_HEIGHT = 1.0f / 60.0f;

} // namespace

std::vector<std::string> PaddlePartFacts()
{
    // The width shown at this moment sets s, the length of each of the two stretch pieces.
    const float w = g_Paddle.shownWidth, s = PaddleStretchLength(w), x = g_Paddle.x;
    const float y = g_Paddle.y + g_Paddle.yOffset + 0.01f;
    const float y0 = y - HALF_HEIGHT, y1 = y + HALF_HEIGHT, z0 = PLANE - HALF_HEIGHT, z1 = PLANE + HALF_HEIGHT;
    // The stretch pieces wear one of the four looks' colours.
    const std::string look = "data/3d/raquette/co_bleu.png|data/3d/raquette/co_vert.png|"
                             "data/3d/raquette/co_blanc.png|data/3d/raquette/co_rouge.png";
    const std::string centre = "data/3d/raquette/centre.png", cap = "data/3d/raquette/couv_inv.png";
    std::vector<std::string> facts;
    // The parts are laid end to end outward from the centre, mirrored left and right. With x = 0.5
    // and s = 0.1, the centre ends at about 0.529, the right stretch piece at 0.629 and its cap at
    // 0.6375.
    facts.push_back(BoxFact(Project("paddle_part", x - HALF_CENTRE, x + HALF_CENTRE, y0, y1, z0, z1, centre)));
    facts.push_back(BoxFact(Project("paddle_part", x + HALF_CENTRE, x + HALF_CENTRE + s, y0, y1, z0, z1, look)));
    facts.push_back(BoxFact(Project("paddle_part", x - HALF_CENTRE - s, x - HALF_CENTRE, y0, y1, z0, z1, look)));
    facts.push_back(BoxFact(Project("paddle_part", x + HALF_CENTRE + s, x + HALF_CENTRE + s + CAP, y0, y1, z0, z1, cap)));
    facts.push_back(BoxFact(Project("paddle_part", x - HALF_CENTRE - s - CAP, x - HALF_CENTRE - s, y0, y1, z0, z1, cap)));
    return facts;
}

std::vector<std::string> CapsuleFacts()
{
    std::vector<std::string> facts;
    for (int i = 0; i < g_FallingCapsuleCount; i++) {
        const FallingCapsule& c = g_FallingCapsules[i];
        // Flat in depth: both ends are the plane of play, so four of the eight corners repeat the
        // others. The capsule's code travels as the box's name.
        const TourBox place = Project("capsule", c.x - CELL_WIDTH, c.x + CELL_WIDTH, c.y - CELL_HEIGHT / 2,
            c.y + CELL_HEIGHT / 2, PLANE, PLANE, std::to_string(c.code));
        facts.push_back(BoxFact(place));
    }
    return facts;
}

std::vector<std::string> BossFacts()
{
    if (!LevelBossInPlay() || g_Boss.NRJ <= 0)
        return {};
    // The zoom scales the radius, and the result is used in depth as well: a zoom of 2 and a body
    // radius of 0.05 give a cube 0.2 on a side.
    const float r = g_Boss.zoom * g_Boss.bodyRadius;
    return { BoxFact(Project("boss", g_Boss.x - r, g_Boss.x + r, g_Boss.y - r, g_Boss.y + r, PLANE - r, PLANE + r, "body")) };
}

std::vector<std::string> GeneratorFacts()
{
    std::vector<std::string> facts;
    // LEVEL_GENERATORS caps the walk even when the level's count is higher.
    for (int i = 0; i < g_Level.generatorCount && i < LEVEL_GENERATORS; i++) {
        const EnemyGenerator& g = g_Level.generators[i];
        facts.push_back(BoxFact(Project("generator", g.x - 0.05f, g.x + 0.05f, g.y - 0.05f, g.y + 0.05f, PLANE, PLANE,
            std::to_string(g.enemyType))));
    }
    return facts;
}

// The list is built once, on the first call. For each entry, ask shown before hide, draw, then run
// the returned undo before play moves on or another part is hidden; the undo writes back the value
// found when hide ran.
const std::vector<SceneHider>& SceneHiders()
{
    static const std::vector<SceneHider> hiders = {
        // A paddle without energy is not drawn.
        { "without_paddle", [] { return g_GameState == GAME_STATE_PLAYING && g_PaddleEnergy > 0; },
            [] {
                // Captured by value in the undo, which outlives this local.
                const float energy = g_PaddleEnergy;
                g_PaddleEnergy = 0;
                return std::function<void()>([energy] { g_PaddleEnergy = energy; });
            } },
        { "without_capsules", [] { return g_GameState == GAME_STATE_PLAYING && g_FallingCapsuleCount > 0; },
            [] {
                const int count = g_FallingCapsuleCount;
                g_FallingCapsuleCount = 0;
                return std::function<void()>([count] { g_FallingCapsuleCount = count; });
            } },
        // The editor lets go of its chosen generator when there is none.
        { "without_generators", [] { return g_GameState == GAME_STATE_LEVEL_EDITOR && g_Level.generatorCount > 0; },
            [] {
                // Both values are saved before the count drops, because the frame drawn without
                // generators also clears the choice.
                const int count = g_Level.generatorCount, chosen = g_EditorGenerator;
                g_Level.generatorCount = 0;
                return std::function<void()>([count, chosen] {
                    g_Level.generatorCount = count;
                    g_EditorGenerator = chosen;
                });
            } },
        // The bar shows the boss's energy as a share of what it started with.
        { "without_boss_bar", [] { return g_GameState == GAME_STATE_PLAYING && g_Level.bossNumber != 0; },
            [] {
                // Against INT_MAX the share is next to nothing: 500 would be about 0.0000002.
                // Zeroing the boss's energy instead would take its body out of the frame too.
                const int start = g_BossStartEnergy;
                g_BossStartEnergy = INT_MAX;
                return std::function<void()>([start] { g_BossStartEnergy = start; });
            } },
        // An empty stage title draws nothing (its trail neither).
        { "without_title", [] { return g_GameState == GAME_STATE_PLAYING && g_StageTitle[0] != 0; },
            [] {
                // Copied into a string, since the next line overwrites the first character of the
                // buffer itself.
                const std::string title = g_StageTitle;
                g_StageTitle[0] = 0;
                return std::function<void()>(
                    [title] { snprintf(g_StageTitle, sizeof g_StageTitle, "%s", title.c_str()); });
            } },
        // A boss without energy is not drawn.
        { "without_boss", [] { return LevelBossInPlay() && g_Boss.NRJ > 0; },
            [] {
                const int energy = g_Boss.NRJ;
                g_Boss.NRJ = 0;
                return std::function<void()>([energy] { g_Boss.NRJ = energy; });
            } },
    };
    return hiders;
}

DrawnFrameState DrawnFrameState::Take()
{
    DrawnFrameState s;
    s.scroll = g_Scroll;
    s.title[0] = g_StageTitleX, s.title[1] = g_StageTitleY, s.title[2] = g_StageTitleScale;
    s.code[0] = g_LevelCodeX, s.code[1] = g_LevelCodeY, s.code[2] = g_LevelCodeScale;
    s.editorSpin = g_EditorSpinAngle, s.brickShine = g_BrickShinePhase, s.editorScrollSpeed = g_EditorScrollSpeed;
    s.sceneFrames = g_SceneFrameCounter;
    s.shieldTimer = g_ShieldTimer, s.shieldFade = g_ShieldFade;
    s.randomCursor = g_RandomCursor;
    // The whole record is kept, its energy included. PutBack therefore has to come before the
    // without_boss hider, or it would bring the boss back into the frame.
    s.boss = g_Boss;
    for (int i = 0; i < g_EnemyCount && i < MAX_ENEMIES; i++)
        s.enemyFlashes.push_back(g_Enemies[i].hitFlash);
    return s;
}

// Changes nothing in the saved state, so one Take serves any number of redrawn frames.
void DrawnFrameState::PutBack() const
{
    g_Scroll = scroll;
    g_StageTitleX = title[0], g_StageTitleY = title[1], g_StageTitleScale = title[2];
    g_LevelCodeX = code[0], g_LevelCodeY = code[1], g_LevelCodeScale = code[2];
    g_EditorSpinAngle = editorSpin, g_BrickShinePhase = brickShine, g_EditorScrollSpeed = editorScrollSpeed;
    g_SceneFrameCounter = sceneFrames;
    g_ShieldTimer = shieldTimer, g_ShieldFade = shieldFade;
    g_RandomCursor = randomCursor;
    g_Boss = boss;
    // Flashes go back by index, up to the smaller of the two counts: with five saved and three
    // enemies now, the first three are written. This relies on the enemies keeping their order
    // since Take.
    for (size_t i = 0; i < enemyFlashes.size() && (int)i < g_EnemyCount; i++)
        g_Enemies[i].hitFlash = enemyFlashes[i];
}
