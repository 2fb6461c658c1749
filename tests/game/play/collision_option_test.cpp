// The COLLISION option of the configuration: with it on, the top of the view bounds play. The
// enemies' script variable of a similar name (set by their COLLISION native) changes none of it.
#include <gtest/gtest.h>

#include "game/level/enemy_definitions.h"
#include "game/level/game_config.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/level/play_view.h"
#include "game/play/ball_physics.h"
#include "game/play/paddle_movement.h"
#include "game/play/play_camera.h"
#include "game/play/play_enemies.h"
#include "game/play/play_frame_state.h"
#include "game/play/play_lists.h"
#include "play_fixture.h"
#include "play_hazards_fixture.h"
#include "screens2d/layer2d.h"

namespace {

// What the top of the view does to each kind of play object, scroll 2.0.
struct TopOfView {
    bool ballTurns;      // a ball rising past the top line turns back
    bool shotVanishes;   // a shot rising past scroll - 0.2 is removed
    bool laserStops;     // the laser stops there
    bool enemyShoots;    // a single-shot enemy above the view fires
    bool cameraClimbs;   // a ball 0.2 above the scroll pulls the camera up
};

TopOfView Observe(int scriptVariable)
{
    TopOfView seen{};
    ResetHazards();
    g_CollisionTopOfScreen = scriptVariable;
    g_Layer2D.tilt = 0;
    g_PlayFlatDisplay = 1;
    g_Scroll = 2.0f;
    g_BallTopLine = 1.9f;
    GameBall& b = AddTestBall(0.5f, 1.901f, 0.0f, -0.01f);
    b.launchTimer = 1000;
    PlayInput input{ 0, 0 };
    MoveBallsSubStep(1, input);
    seen.ballTurns = g_Balls[0].vy > 0.0f;

    g_PaddleShotCount = 1;
    g_PaddleShots[0] = PaddleShot{};
    g_PaddleShots[0].x = 0.5f;
    g_PaddleShots[0].y = 1.805f;
    g_PaddleShots[0].active = 1;
    UpdatePaddleShots(1.0f);
    seen.shotVanishes = g_PaddleShotCount == 0;

    g_LaserActive = 1;
    g_LaserX = 0.5f;
    g_LaserY = 1.801f;
    g_LaserPower = 14;
    MoveLaserSubStep(0.2f);
    seen.laserStops = g_LaserActive == 0;

    g_BallCount = 0;
    g_EnemyTypeShot[0] = 1000;
    EnemyInstance& e = g_Enemies[g_EnemyCount++];
    e = EnemyInstance{};
    e.x = 0.5f, e.y = 1.5f, e.zoom = 1.0f, e.Tir = 1;
    UpdateEnemies(1.0f);
    seen.enemyShoots = CountItemsOfKind(4) == 1;

    g_Scroll = 2.0f;
    g_EnemyCount = 0;
    AddTestBall(0.5f, 1.8f, 0.0f, -0.01f);
    UpdatePlayCamera(true, 1.0f, 800, 600);
    seen.cameraClimbs = g_Scroll < 2.0f;
    g_PlayFlatDisplay = 0;
    return seen;
}

} // namespace

TEST(CollisionOption, TopOfTheViewBoundsPlayOnlyWithTheOption)
{
    const GameConfig saved = g_Config;
    for (const int option : { 0, 1 }) {
        for (const int scriptVariable : { 0, 1 }) {
            SCOPED_TRACE(testing::Message() << "option " << option << ", script variable " << scriptVariable);
            g_Config.collision = (uint8_t)option;
            const TopOfView seen = Observe(scriptVariable);
            const bool on = option != 0;
            EXPECT_EQ(seen.ballTurns, on);
            EXPECT_EQ(seen.shotVanishes, on);
            EXPECT_EQ(seen.laserStops, on);
            EXPECT_EQ(seen.enemyShoots, !on);
            EXPECT_EQ(seen.cameraClimbs, !on) << "margin 0.4 with the option, 0.1 without";
        }
    }
    g_Config = saved;
    ResetHazards();
}
