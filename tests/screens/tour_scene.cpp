#include "tour_scene.h"

#include <algorithm>
#include <cfloat>

#include "game/level/game_state.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/play/play_frame_state.h"
#include "game/scene/paddle_drawing.h"
#include "screens2d/layer2d.h"
#include "tour_facts.h"

namespace {

// The screen box of a box of play space (x, y and depth ranges): its eight corners projected.
TourBox Project(const char* kind, float x0, float x1, float y0, float y1, float z0, float z1, const std::string& name)
{
    TourBox box { kind, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, name };
    for (int corner = 0; corner < 8; corner++) {
        float sx = 0, sy = 0;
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
    const float w = g_Paddle.shownWidth, s = PaddleStretchLength(w), x = g_Paddle.x;
    const float y = g_Paddle.y + g_Paddle.yOffset + 0.01f;
    const float y0 = y - HALF_HEIGHT, y1 = y + HALF_HEIGHT, z0 = PLANE - HALF_HEIGHT, z1 = PLANE + HALF_HEIGHT;
    // The stretch pieces wear one of the four looks' colours.
    const std::string look = "data/3d/raquette/co_bleu.png|data/3d/raquette/co_vert.png|"
                             "data/3d/raquette/co_blanc.png|data/3d/raquette/co_rouge.png";
    const std::string centre = "data/3d/raquette/centre.png", cap = "data/3d/raquette/couv_inv.png";
    std::vector<std::string> facts;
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
    const float r = g_Boss.zoom * g_Boss.bodyRadius;
    return { BoxFact(Project("boss", g_Boss.x - r, g_Boss.x + r, g_Boss.y - r, g_Boss.y + r, PLANE - r, PLANE + r, "body")) };
}

std::vector<std::string> GeneratorFacts()
{
    std::vector<std::string> facts;
    for (int i = 0; i < g_Level.generatorCount && i < LEVEL_GENERATORS; i++) {
        const EnemyGenerator& g = g_Level.generators[i];
        facts.push_back(BoxFact(Project("generator", g.x - 0.05f, g.x + 0.05f, g.y - 0.05f, g.y + 0.05f, PLANE, PLANE,
            std::to_string(g.enemyType))));
    }
    return facts;
}

const std::vector<SceneHider>& SceneHiders()
{
    static const std::vector<SceneHider> hiders = {
        // A paddle without energy is not drawn.
        { "without_paddle", [] {
             const float energy = g_PaddleEnergy;
             g_PaddleEnergy = 0;
             return std::function<void()>([energy] { g_PaddleEnergy = energy; });
         } },
        { "without_capsules", [] {
             const int count = g_FallingCapsuleCount;
             g_FallingCapsuleCount = 0;
             return std::function<void()>([count] { g_FallingCapsuleCount = count; });
         } },
        { "without_generators", [] {
             const int count = g_Level.generatorCount;
             g_Level.generatorCount = 0;
             return std::function<void()>([count] { g_Level.generatorCount = count; });
         } },
        // A boss without energy is not drawn.
        { "without_boss", [] {
             const int energy = g_Boss.NRJ;
             g_Boss.NRJ = 0;
             return std::function<void()>([energy] { g_Boss.NRJ = energy; });
         } },
    };
    return hiders;
}
