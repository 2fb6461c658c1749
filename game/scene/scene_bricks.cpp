// The bricks of the play scene: boxes placed through the brick instances in the 3D display,
// sprites straight from the grid in the flat display.
#include <algorithm>
#include <cstring>
#include <vector>

#include "game/level/brick_instances.h"
#include "game/level/brick_size.h"
#include "game/level/brick_types.h"
#include "game/level/game_config.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/play_records.h"
#include "game/level/shadow_map.h"
#include "game/play/play_camera.h"
#include "game/scene/scene_draw.h"
#include "game/scene/scene_inputs.h"
#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/layer2d.h"

namespace {
constexpr int SHINE_TEXTURE = 8;
constexpr int BRICK_ENV_TEXTURE = 1505;
constexpr float SHINE_DEPTH = 2.4875f;
constexpr float BRICK_DEPTH = 2.5f;
// While g_LevelIntroPhase is below this, the level is still being revealed.
constexpr int INTRO_OVER = 4;

float Unit(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Bricks met this frame, by their full 24-bit id: a bit per id, and the ids set, so that only
// those are cleared for the next frame.
class BrickIdMarks {
public:
    // Undoes the marks one id at a time. The table is 2^24 bits, or 2 MB, and wiping all of it
    // each frame would cost far more. Before the first Mark there are no ids, so the empty table
    // is not touched.
    void Clear()
    {
        for (int id : m_marked) m_bits[(size_t)id >> 6] &= ~(1ull << (id & 63));
        m_marked.clear();
    }
    // True when the id was not marked yet; marks it.
    bool Mark(int id)
    {
        // Allocated at the first mark, so a run that stays in the 3D display does not pay for it.
        // Ids must lie in 0 to 2^24 - 1, as they index the table unchecked.
        if (m_bits.empty()) m_bits.assign((1u << 24) / 64, 0);
        // Id 130 falls in word 2, bit 2.
        uint64_t& word = m_bits[(size_t)id >> 6];
        const uint64_t bit = 1ull << (id & 63);
        if (word & bit) return false;
        word |= bit;
        m_marked.push_back(id);
        return true;
    }

private:
    std::vector<uint64_t> m_bits;
    std::vector<int> m_marked;
};
// Lives across frames because Clear needs the ids of the previous one.
BrickIdMarks g_FlatBrickMarks;

// Slots run theme by theme with BRICK_WEAR_STAGES in a row. The flat bricks add a wear stage to
// this; the boxes use it as it stands.
int BrickTextureBase()
{
    return BRICK_IMAGE_FIRST_SLOT + BRICK_WEAR_STAGES * g_BrickTheme;
}

// Rotation of a brick by its animation angle: about x, or about y for a tall brick.
Matrix4x4 BrickTurn(const BrickInstance& instance, float angle)
{
    Matrix4x4 r;
    if (instance.tall != 0) r.RotateDegrees(0.0f, angle, 0.0f);
    else r.RotateDegrees(angle, 0.0f, 0.0f);
    return r;
}

bool IsRayBrick(const BrickInstance& instance)
{
    return instance.column == g_RayColumn && instance.row == g_RayRow;
}

// The brick's own turn outside the hit flash (none for the ray-emitting brick).
Matrix4x4 BrickOwnTurn(const BrickInstance& instance)
{
    // While a living brick flashes, DrawBricks3D uses anim as a shift in depth, so it must not be
    // read as an angle here.
    if (instance.state == BRICK_FLASHING) return Matrix4x4();
    return BrickTurn(instance, IsRayBrick(instance) ? 0.0f : instance.anim);
}

// Turns the other way from BrickTurn and only about x, twice as fast when the brick is not exactly
// one cell high.
Matrix4x4 TumbleTurn(const BrickInstance& instance)
{
    Matrix4x4 r;
    const float angle = instance.heightCells == 1 ? -instance.anim : -2.0f * instance.anim;
    r.RotateDegrees(angle, 0.0f, 0.0f);
    return r;
}

enum class BrickBranch { Tumble, Intro, Normal };

// Draws one box turned by r and moved to its position, through the object's effect when tekno is 0
// and with per-vertex shading otherwise. alpha counts only for a dying brick; a living one is
// opaque whatever is passed. object must not be null, while a missing mesh only skips the shading.
void DrawBox(CRenderObject* object, CObject3D* mesh, const Matrix4x4& r, float px, float py, float pz, float alpha,
    bool dying, BrickBranch branch)
{
    CRenderContext& context = g_RenderContext;
    // Works on a copy because r is needed again below without the move, for the effect's second
    // matrix or for the normals.
    Matrix4x4 m = r;
    m.Translate(px, py, pz);
    context.SetViewMatrix(m);
    context.SetCurrentObject(object);
    const int texture = BrickTextureBase();
    if (g_Config.tekno == 0) {
        if (object->effect != nullptr) {
            if (!(dying && branch == BrickBranch::Intro)) {
                // The parallax shift is two floats (across and 0); its depth is 0.
                object->SetEffectVector("Translation", g_BrickParallax[0], g_BrickParallax[1], 0.0f);
            }
            const float a = dying ? alpha : 1.0f;
            object->SetEffectVector("Alpha", a, a, a);
            object->UpdateViewProj();
            object->UpdateWorld();
            object->SetWorld2Matrix(r);
            object->SetEffectTexture("tex", texture);
            object->SetEffectTexture("env", BRICK_ENV_TEXTURE);
        }
    } else {
        context.BindTexture(texture);
        if (mesh != nullptr) context.ShadeVerticesByNormal(dying ? alpha : 1.0f, mesh, r);
    }
    context.DrawCurrentObject();
}

int RowMargin()
{
    if (g_Layer2D.tilt == 0) return 0;
    int k = 0;
    if (g_ViewDepth > 1.0f) k = 12;
    if (g_ViewDepth > 1.5f) k = 15;
    if (g_ViewDepth > 2.0f) k = 20;
    if (g_ViewDepth > 2.5f) k = 25;
    if (g_ViewDepth > 3.0f) k = 30;
    return (int)(g_Layer2D.tiltAngle + (float)k);
}

// Size of a brick during the reveal: full once the band is more than 1.0 past it, 0 until the band
// reaches it, growing in between. With g_LevelIntroTimer at 3.5, a brick at x = 0 has size 0 and
// one at x = 1 has 0.5, so the right side grows first. At 0 both reach 1.
float IntroScale(const BrickInstance& instance, float cy)
{
    if (cy <= g_LevelIntroBand - 1.0f) return 1.0f;
    if (cy >= g_LevelIntroBand) return 0.0f;
    return Unit(Unit(1.0f - g_LevelIntroTimer / 7.0f) * (2.0f - instance.x) + (instance.x - 1.0f));
}
} // namespace

// Gives 0 while the bricks are switched off, so a caller must not divide by it.
float SceneCellWidth()
{
    return g_ShowBricks == 1 ? CELL_WIDTH : 0.0f;
}

float SceneCellHeight()
{
    return g_ShowBricks == 1 ? CELL_HEIGHT : 0.0f;
}

// Walks the instance table and looks up each instance's grid cell for the current value: above 0
// the brick is alive, below 0 it is fading, and 0 means gone. One branch is picked for the whole
// frame and decides how bricks turn, their size and which of them are tested against the view.
void DrawBricks3D()
{
    CRenderContext& context = g_RenderContext;
    const float margin = (float)RowMargin() / 30.0f;
    context.SetState(4, 4);
    context.SetState(1, 1);
    const float phase = g_BrickShinePhase;
    BrickBranch branch = BrickBranch::Normal;
    // A bonus level takes precedence over the reveal.
    if (g_BonusLevel != 0) branch = BrickBranch::Tumble;
    else if (g_LevelIntroPhase < INTRO_OVER) branch = BrickBranch::Intro;
    else {
        context.SetState(1, 1);
        context.SetState(6, 1);
        context.SetState(4, 4);
    }
    // While bricks tumble or are being revealed, the lower limit lies 8 rows (8 / 30) further
    // down.
    const float liveBottom = branch == BrickBranch::Normal ? g_Scroll + g_ViewDepth
                                                            : g_Scroll + g_ViewDepth + 0.26666668f;
    // Held to the table's size so that the loop cannot read past it.
    const int end = std::min(g_BrickInstanceEnd, BRICK_INSTANCE_TABLE_SIZE);
    for (int i = 0; i < end; ++i) {
        const BrickInstance* instance = g_BrickInstances[i];
        if (instance == nullptr) continue;
        const BrickCell* cell = GridCell(g_Level.cells, instance->column, instance->row);
        // An instance may still be in the table when its cell is already empty, so the cell
        // decides.
        if (cell == nullptr || cell->idAndType == EMPTY_CELL || cell->value == 0) continue;
        const int type = CellType(cell->idAndType);
        if (type >= BRICK_TYPE_COUNT) continue;
        CRenderObject* object = g_BrickBoxObjects[type];
        if (object == nullptr) continue; // a type without a box shows nothing
        CObject3D* mesh = g_BrickBoxMeshes[type];
        // Boxes are placed by their middle. A cell is 1/30 high, so half the height is heightCells
        // / 60.
        const float cx = instance->x + (float)instance->widthCells * CELL_WIDTH / 2.0f;
        const float cy = instance->y + (float)instance->heightCells / 60.0f;
        const bool flashing = instance->state == BRICK_FLASHING;
        if (cell->value > 0) {
            if (!(cy > g_Scroll - margin && cy < liveBottom)) continue;
            // Up to UNBREAKABLE_VALUE the value is the number of boxes stacked in depth: 3 gives
            // boxes at z, z - 1/30 and z - 2/30. A larger value is no count, so it gets one box,
            // plus the shine below in normal play.
            const int boxes = cell->value <= UNBREAKABLE_VALUE ? cell->value : 1;
            // An anim of 30 shifts the flashing brick's depth by 30 / 30 / 100 = 0.01.
            const float z = flashing ? BRICK_DEPTH + instance->anim / 30.0f / 100.0f : BRICK_DEPTH;
            Matrix4x4 r;
            float py = cy;
            if (branch == BrickBranch::Tumble) {
                r = TumbleTurn(*instance);
                // The brick moves along as it turns: at anim 90 a one-cell brick has made a
                // quarter turn and moved 90 / 30 / 90 = 1/30, one row.
                py = cy + (float)instance->heightCells * instance->anim / 30.0f / 90.0f;
            } else if (branch == BrickBranch::Intro) {
                const float s = IntroScale(*instance, cy);
                r.Scale(s, s, s);
                r = MultiplyMatrices(r, BrickOwnTurn(*instance));
            } else {
                r = BrickOwnTurn(*instance);
            }
            for (int j = 0; j < boxes; ++j) {
                DrawBox(object, mesh, r, cx, py, z - (float)j / 30.0f, 1.0f, false, branch);
            }
            if (branch == BrickBranch::Normal && cell->value > UNBREAKABLE_VALUE) {
                // Each column runs 0.06 ahead of the one before, so the shine sweeps across the
                // field, and it shows only while t is below 1 in a cycle of 10. Column 5 at phase
                // 9.9 gives 10.2, wraps to 0.2 and shows.
                float t = (float)instance->column * 0.06f + phase;
                if (t > 10.0f) t -= 10.0f;
                // DrawBox left the view matrix at the box's position, which would displace the
                // shine sprite.
                SetIdentityView();
                if (t < 1.0f) {
                    const SpriteFrame shine = SceneSprite(SHINE_TEXTURE, t, 0.0f, t + 0.3f, 1.0f);
                    g_Layer2D.DrawSpriteAtDepth((float)instance->column * CELL_WIDTH, (float)instance->row / 30.0f,
                        &shine, (float)instance->widthCells * CELL_WIDTH, (float)instance->heightCells / 30.0f,
                        SHINE_DEPTH);
                }
            }
        } else {
            // The closer the value is to 0, the fainter the brick: -5 with a fade length of 20
            // gives 0.25.
            const float alpha = Unit((float)-cell->value / (float)g_DyingBrickFadeLength);
            Matrix4x4 r;
            float py = cy;
            if (branch == BrickBranch::Tumble) {
                if (flashing) {
                    r = BrickTurn(*instance, instance->anim);
                } else {
                    r = TumbleTurn(*instance);
                    py = cy + (float)instance->heightCells * instance->anim / 30.0f / 90.0f;
                }
            } else {
                // Only normal play drops fading bricks outside the view; in the other branches
                // they are drawn wherever they are.
                if (branch == BrickBranch::Normal && !(cy > g_Scroll - margin && cy < g_Scroll + g_ViewDepth)) continue;
                r = BrickTurn(*instance, instance->anim);
            }
            DrawBox(object, mesh, r, cx, py, BRICK_DEPTH, alpha, true, branch);
        }
    }
    context.SetState(4, 5);
    context.SetState(1, 0);
    context.SetState(6, 0);
}

// Bounded below too: a brick a malus placed in play has reference value 0, and a negative wear
// would pick the previous theme's last stage (or slot 299 for theme 0).
int FlatBrickWear(int referenceValue, int value)
{
    // A reference of 3 with a value of 3 gives stage 0, and each point lost moves one stage on
    // until the last.
    return std::clamp(referenceValue - value, 0, BRICK_WEAR_STAGES - 1);
}

// Goes over the grid twice, living bricks first and then the fading ones over them. A brick
// spanning several cells carries one id, and the marks let only the first cell met, its top left,
// act for it. With draw false the slots, marks and shadow stamps are still made, which is what
// AdvanceUndrawnSceneState relies on.
void DrawFlatBricks(bool draw)
{
    CRenderContext& context = g_RenderContext;
    g_FlatBrickMarks.Clear();
    const bool introOver = g_LevelIntroPhase >= INTRO_OVER;
    const float band = g_LevelIntroBand;
    const int textureBase = BrickTextureBase();
    for (int row = 0; row < GRID_ROWS; ++row) {
        const float top = (float)row / 30.0f;
        // The view is widened by 8 rows each way so that a tall brick starting above it is met at
        // its top cell. Otherwise a lower cell would be met first and the brick drawn too low.
        if (!((float)(row + 1) / 30.0f > g_Scroll - 8.0f / 30.0f && top < g_Scroll + g_ViewDepth + 8.0f / 30.0f)) {
            continue;
        }
        // Starts afresh in each row and advances by one step for each shining brick met, not for
        // each column as in the 3D display.
        float p = g_BrickShinePhase;
        for (int column = 0; column < GRID_COLUMNS; ++column) {
            const BrickCell& cell = *GridCell(g_Level.cells, column, row);
            if (cell.idAndType == EMPTY_CELL || cell.value <= 0) continue;
            const int type = CellType(cell.idAndType);
            if (!g_FlatBrickMarks.Mark(CellId(cell.idAndType))) continue;
            if (type >= BRICK_TYPE_COUNT || g_BrickSprites[type].slot < 0) continue; // no such type: nothing
            const BrickSize size = BrickTypeSize(type, BRICK_SIZE_PLACE);
            const int reference = GridCell(g_LevelReference.cells, column, row)->value;
            SpriteFrame& sprite = g_BrickSprites[type];
            // The sprite is shared by all bricks of the type, so the slot holds only until the
            // next brick of that type and has to be set before each drawing.
            sprite.slot = textureBase + FlatBrickWear(reference, cell.value);
            if (!draw) continue;
            const float w = (float)size.widthCells * CELL_WIDTH, h = (float)size.heightCells / 30.0f;
            const float x = (float)column * CELL_WIDTH;
            // Bricks the band has fully passed have their final size, those inside it are still
            // growing, and those it has not reached are not drawn.
            if (introOver || top < band - 1.0f) {
                context.SetState(6, 0);
                g_Layer2D.DrawSprite(x, top, &sprite, w, h);
            } else if (band - 1.0f < top && top < band) {
                const float s = Unit((1.0f - g_LevelIntroTimer / 7.0f) * (2.0f - x) + (x - 1.0f));
                context.SetState(6, 0);
                // Shrinks around the brick's middle: at s = 0.5 a brick 0.1 wide starts 0.025
                // further right.
                g_Layer2D.DrawSprite(x + w / 2.0f - w * s / 2.0f, top + h / 2.0f - h * s / 2.0f, &sprite, w * s, h * s);
            }
            if (cell.value > UNBREAKABLE_VALUE && introOver) {
                p += 0.06f;
                if (p > 10.0f) p = 0.0f;
                context.SetState(6, 1);
                const SpriteFrame shine = SceneSprite(SHINE_TEXTURE, p, 0.0f, p + 0.3f, 1.0f);
                g_Layer2D.DrawSprite(x, top, &shine, w, h);
                context.SetState(6, 0);
            }
        }
    }
    if (draw) context.SetState(6, 1);
    // Has no view test, because the shadow stamp at the end of the loop is due for fading bricks
    // outside the view as well.
    for (int row = 0; row < GRID_ROWS; ++row) {
        for (int column = 0; column < GRID_COLUMNS; ++column) {
            const BrickCell& cell = *GridCell(g_Level.cells, column, row);
            if (cell.idAndType == EMPTY_CELL || cell.value >= 0) continue;
            // The marks carry over from the first pass, so an id already handled there is not
            // taken again.
            if (!g_FlatBrickMarks.Mark(CellId(cell.idAndType))) continue;
            const int type = CellType(cell.idAndType);
            if (type >= BRICK_TYPE_COUNT || g_BrickSprites[type].slot < 0) continue;
            const BrickSize size = BrickTypeSize(type, BRICK_SIZE_PLACE);
            const int reference = GridCell(g_LevelReference.cells, column, row)->value;
            SpriteFrame& sprite = g_BrickSprites[type];
            // The cell's value is now a fade countdown and says nothing about wear, so 1 stands in
            // for it and picks the look of a brick at its last point.
            sprite.slot = textureBase + FlatBrickWear(reference, 1);
            const float top = (float)row / 30.0f;
            if (draw && (introOver || top < g_LevelIntroBand - 1.0f)) {
                g_Layer2D.DrawSpriteAlpha((float)column * CELL_WIDTH, top, &sprite, (float)size.widthCells * CELL_WIDTH,
                    (float)size.heightCells / 30.0f, (float)-cell.value / (float)g_DyingBrickFadeLength);
            }
            // The shadow map has 3 columns and 2 rows for each grid cell, so column 4, row 5
            // starts at (12, 10). The countdown is passed as the alpha, so the shadow fades along
            // with the brick, drawn or not.
            StampShadowAlpha(column * 3, row * 2, size.widthCells, size.heightCells, -cell.value);
        }
    }
}
