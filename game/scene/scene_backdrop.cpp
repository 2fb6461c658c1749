// The backdrop behind the bricks: the big background picture and the translucent tiles over it,
// after the brick shadows were brought up to date.
#include "game/level/game_config.h"
#include "game/level/level_start.h"
#include "game/level/menu_frame.h"
#include "game/level/play_records.h"
#include "game/scene/play_scene.h"
#include "game/scene/scene_draw.h"
#include "game/scene/scene_inputs.h"
#include "game/scene/scene_state.h"
#include "renderer/render_context.h"
#include "screens2d/layer2d.h"

namespace {
constexpr int TILE_ROWS = 13;
constexpr int TILE_COLUMNS = 4;
} // namespace

SpriteFrame SceneSprite(int texture, float u0, float v0, float u1, float v1)
{
    return SpriteFrame{ 1.0f, 1.0f, 1.0f, 1.0f, u0, v0, u1, v1, texture };
}

bool SceneFlatDisplay()
{
    return g_Config.flatDisplay != 0;
}

// Sprites are placed in view coordinates, so a matrix left by a 3D part has to be replaced before
// they are drawn.
void SetIdentityView()
{
    g_RenderContext.SetViewMatrix(Matrix4x4());
}

void DrawBackdropAndShadows()
{
    BeginBackdropFrame();
    CRenderContext& context = g_RenderContext;
    SetIdentityView();
    const SpriteFrame background = SceneSprite(MENU_BACKGROUND_TEXTURE);
    // Covers -6 to 7 across and -9 to 7 down, far past the 0 to 1 that the tiles span.
    g_Layer2D.DrawSprite(-6.0f, -9.0f, &background, 13.0f, 16.0f);
    context.SetState(6, 1);
    context.SetState(1, 0);
    SetIdentityView();
    if (g_ShowBackdropTiles == 1) {
        for (int i = 0; i < TILE_ROWS; ++i) {
            const float d = (float)i / 12.0f - g_Scroll + 0.1f;
            // Written as a negated range, so a NaN scroll skips the row too. With g_Scroll 0 and
            // g_ViewDepth 1, d runs from 0.1 to 1.1 and all 13 rows pass.
            if (!(d >= -3.0f && d < g_ViewDepth + 0.25f)) continue;
            for (int j = 0; j < TILE_COLUMNS; ++j) {
                const SpriteFrame tile = SceneSprite(g_BackdropTiles[j][i]);
                // Four tiles of 0.25 fill the width, and the opacity of 0.8 lets the big picture
                // show through.
                g_Layer2D.DrawSpriteAlpha((float)j * 0.25f, (float)i / 3.0f, &tile, 0.25f, 0.33333334f, 0.8f);
            }
        }
    }
    // Set whether or not tiles were drawn, so the steps that follow start from the same state.
    context.SetState(6, 0);
    context.SetState(1, 1);
}
