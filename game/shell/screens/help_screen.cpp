/*
 * Scrolls the help texts as one long page with turning models among the lines. LoadHelpScreen
 * comes first and fills the meshes, their render objects and the picture slots. Each HelpScreen
 * call then advances the shared angles, draws the lines in view through DrawLine, where
 * ClassifyHelpLine decides between text and model, and last applies the input to s_Scroll, so a
 * scroll shows one frame later. Leaving by the back item, right button or Escape frees the models
 * and pictures before the main menu takes over.
 */
#include "game/shell/screens/help_screen.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "foundation/matrix4x4.h"
#include "game/level/menu_texts.h"
#include "game/level/screen_metrics.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/window/frame_timer.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/text_tables.h"
#include "mesh/object3d.h"
#include "models/simple_mesh.h"
#include "platform/file_paths.h"
#include "platform/win32.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "screens2d/layer2d.h"

namespace {

const int SPHERE_MAP_TEXTURE = 103;
const int ARROW_TEXTURE = 1011;

// A numbered run of pictures and the slots it fills. File numbers start at 1 and slots at
// firstSlot, so bonus1.png to bonus18.png lie in slots 280 to 297. The pattern must take exactly
// one int.
struct PictureRange {
    const char* pattern;
    int count;
    int firstSlot;
    int sourceSize; // 0: the picture's width
};
const PictureRange BONUS_PICTURES = { "data/gfx/bonus/bonus%d.png", 18, 280, 0 };
const PictureRange MALUS_PICTURES = { "data/gfx/malus/malus%d.png", 13, 86, 0 };
const PictureRange GEM_PICTURES = { "data/gfx/gems/gems%d.png", 5, 65, 64 };

enum Model { MODEL_GEMS, MODEL_BONUS, MODEL_MALUS, MODEL_COUNT };
const char* const MODEL_PATHS[MODEL_COUNT] = { "data/3d/GEMS.3D", "data/3d/BONUS.3D", "data/3d/MALUS.3D" };

// Owned here, and paired by index: s_Objects[m] is built from s_Meshes[m]. A null mesh marks a
// model that is not loaded.
CObject3D* s_Meshes[MODEL_COUNT];
CRenderObject* s_Objects[MODEL_COUNT];
HelpScroll s_Scroll;
float s_AngleX, s_AngleY, s_AngleZ;

bool InRange(const PictureRange& range, int slot)
{
    return slot >= range.firstSlot && slot < range.firstSlot + range.count;
}

void LoadPictures(const PictureRange& range)
{
    char path[128];
    for (int n = 0; n < range.count; n++) {
        const int slot = range.firstSlot + n;
        snprintf(path, sizeof path, range.pattern, n + 1);
        g_ImageOpaqueAlpha = 255;
        Image image = {};
        LoadImageByBaseName(path, &image, 0);
        // Freed before the pixels are tested, so a picture that is missing or refused leaves its
        // slot empty rather than showing an older texture.
        if (g_RenderContext.IsTextureValid(slot))
            g_RenderContext.FreeTexture(slot);
        if (!image.pixels)
            continue;
        // The texture is cut from a square of the picture: a picture that is not square, or a
        // gem picture smaller than its 64-pixel source square, is refused rather than read past.
        const int source = range.sourceSize > 0 ? range.sourceSize : image.width;
        if (image.width != image.height || source > image.width) {
            fprintf(stderr, "help: %s is %d x %d, not a square of %d; left out\n", path, image.width, image.height,
                source);
        } else {
            g_RenderContext.CreateSquareTextureInSlot(slot, 64, image.pixels, source, 1);
        }
        free(image.pixels);
    }
}

void FreePictures(const PictureRange& range)
{
    for (int n = 0; n < range.count; n++) {
        if (g_RenderContext.IsTextureValid(range.firstSlot + n))
            g_RenderContext.FreeTexture(range.firstSlot + n);
    }
}

// Draws one model with the picture of `slot` as second texture over the sphere map. `px` goes
// straight into the view matrix, while `y` is in screen pixels and is divided by the height here.
// A model that did not load draws nothing.
void DrawModel(Model model, int slot, float px, float y, float alpha)
{
    CObject3D* mesh = s_Meshes[model];
    CRenderObject* object = s_Objects[model];
    if (!mesh || !object)
        return;
    const float H = (float)g_RenderContext.height;
    Matrix4x4 P;
    P.Scale(1, 1, 1);
    P.RotateDegrees(s_AngleX, s_AngleY, s_AngleZ);
    // R repeats the turn without the move, because the environment map and the shading work on
    // directions, which have no position.
    Matrix4x4 R;
    R.RotateDegrees(s_AngleX, s_AngleY, s_AngleZ);
    // On a screen 1080 high, a line at y 540 gives 0.5 + 0.015 = 0.515.
    P.Translate(px, y / H + 0.015f, 2.5f);
    g_RenderContext.SetViewMatrix(P);
    g_RenderContext.SetState(6, 1);
    g_RenderContext.BindTexture(SPHERE_MAP_TEXTURE);
    g_RenderContext.BindTextureStage1(slot);
    s_Scroll.lastPicture = slot;
    object->UpdateEnvMap(mesh, R);
    g_RenderContext.SetCurrentObject(object);
    // Mirrored in z only after UpdateEnvMap has used the plain rotation; moving this up would
    // change the reflection as well as the shading.
    R.Scale(1, 1, -1);
    g_RenderContext.ShadeVerticesByNormal(alpha, mesh, R);
    g_RenderContext.DrawCurrentObject();
    g_RenderContext.SetState(14, 0);
}

// The index must lie inside g_HelpTexts, which the loop in HelpScreen checks. A null entry is
// drawn as an empty line and still takes up its row.
void DrawLine(int index, float alpha)
{
    const float W = (float)g_RenderContext.width;
    const float s = 1.5f * g_UiScaleX;
    const float y = index * HelpLinePitch() - s_Scroll.offset;
    const char* line = g_HelpTexts[index] ? g_HelpTexts[index] : "";
    int slot = 0;
    const HelpLineKind kind = ClassifyHelpLine(line, &slot);
    if (kind == HELP_LINE_BONUS || kind == HELP_LINE_MALUS || kind == HELP_LINE_GEMS) {
        if (kind == HELP_LINE_GEMS) {
            // The five gems stand side by side at 0.26, 0.32, 0.38, 0.44 and 0.50.
            for (int k = 0; k < GEM_PICTURES.count; k++)
                DrawModel(MODEL_GEMS, GEM_PICTURES.firstSlot + k, 0.2f + 0.06f * (k + 1), y, alpha);
        } else {
            DrawModel(kind == HELP_LINE_BONUS ? MODEL_BONUS : MODEL_MALUS, slot, 0.2f, y, alpha);
        }
        return;
    }
    g_RenderContext.SetState(1, 0);
    g_RenderContext.SetState(4, 5);
    // The marking stars are not drawn: a title skips two characters, a heading one.
    switch (kind) {
    case HELP_LINE_TITLE:
        g_FontMain.DrawTextCentered(W / 2, y, line + 2, s, 0.5f, 0.9f, 0.9f);
        break;
    case HELP_LINE_HEADING:
        g_FontMain.DrawText(10 * s, y, line + 1, s, 1.0f, 0.9f, 0.0f);
        break;
    default:
        g_FontMain.DrawText(30 * s, y, line, s, 1, 1, 1);
        break;
    }
}

bool InsideArrow(float x, float y, float size)
{
    const float mx = (float)g_Input.mouseX, my = (float)g_Input.mouseY;
    return mx > x && mx < x + size && my > y && my < y + size;
}

// Frees what the frame draws with, so it may only run once drawing is done.
void LeaveToMainMenu()
{
    UnloadHelpScreen();
    g_GameState = GAME_STATE_MAIN_MENU;
}

} // namespace

// The first characters choose the kind: two stars a title, one star a heading, a bar the gems, and
// & or # with two digits a bonus or malus picture. `slot` is -1 unless such a picture is named.
HelpLineKind ClassifyHelpLine(const char* line, int* slot)
{
    *slot = -1;
    if (line[0] == '*')
        return line[1] == '*' ? HELP_LINE_TITLE : HELP_LINE_HEADING;
    if (line[0] == '|')
        return HELP_LINE_GEMS;
    // The tests run left to right and stop at the first failure, so a line of one or two
    // characters is not read past its end.
    if ((line[0] == '&' || line[0] == '#') && line[1] >= '0' && line[1] <= '9' && line[2] >= '0' &&
        line[2] <= '9') {
        const bool bonus = line[0] == '&';
        const PictureRange& range = bonus ? BONUS_PICTURES : MALUS_PICTURES;
        // The digits count from 0: "&05" gives slot 285, which holds bonus6.png. "#12" gives 98,
        // the last malus slot; "#13" falls outside the range and the line is shown as plain text.
        const int named = range.firstSlot + 10 * (line[1] - '0') + (line[2] - '0');
        if (InRange(range, named)) {
            *slot = named;
            return bonus ? HELP_LINE_BONUS : HELP_LINE_MALUS;
        }
    }
    return HELP_LINE_TEXT;
}

HelpScroll& HelpScrollState()
{
    return s_Scroll;
}

// A glyph height of 20 at UI scale 1 gives a pitch of 36 pixels, hence an arrow side of 108 and a
// fading band of 216.
float HelpLinePitch()
{
    return g_FontMain.imageHeight * 1.2f * 1.5f * g_UiScaleX;
}

float HelpArrowSize()
{
    return 3 * HelpLinePitch();
}

// Fades lines in and out near both screen edges. With a band of 216 on a height of 1080, y 108
// gives 0.5, y 500 gives 1 and y 972 gives 0.5 again.
float HelpLineAlpha(float y)
{
    const float H = (float)g_RenderContext.height;
    const float band = 2 * HelpArrowSize();
    if (band <= 0)
        return 1;
    if (y < band)
        return y < 0 ? 0 : y / band;
    if (y > H - band)
        return (H - y) / band;
    return 1;
}

int HelpModelCount()
{
    int count = 0;
    for (const CObject3D* mesh : s_Meshes)
        count += mesh ? 1 : 0;
    return count;
}

float HelpBackY()
{
    return g_RenderContext.height - 45 * 1.5f * g_UiScaleX;
}

// Negative when the whole text fits above the back item; the second stop in HelpScreen then
// returns the offset to 0.
float HelpScrollEnd()
{
    // The text scrolls until its last line rests just above the back item's text (drawn from
    // MENU_ITEM_RAISE above its y), rather than under it at the bottom of the screen.
    return HelpLinePitch() * g_HelpTextCount - (HelpBackY() - MENU_ITEM_RAISE);
}

// May be called again while loaded: meshes already there are kept, but the pictures are read anew
// and the scroll goes back to the top.
void LoadHelpScreen()
{
    for (int m = 0; m < MODEL_COUNT; m++) {
        if (s_Meshes[m])
            continue;
        s_Meshes[m] = LoadSimpleMesh(MODEL_PATHS[m]);
        if (!s_Meshes[m]) {
            if (!DataFileExists(MODEL_PATHS[m]))
                fprintf(stderr, "help: %s is missing; its lines are left out\n", MODEL_PATHS[m]);
            // The render object stays null too, and DrawModel skips the model.
            continue;
        }
        s_Objects[m] = new CRenderObject;
        s_Objects[m]->CreateEnvMapped(s_Meshes[m]);
    }
    LoadPictures(BONUS_PICTURES);
    LoadPictures(MALUS_PICTURES);
    LoadPictures(GEM_PICTURES);
    s_Scroll = HelpScroll { 0, 0, -1 };
}

void UnloadHelpScreen()
{
    for (int m = 0; m < MODEL_COUNT; m++) {
        if (s_Objects[m]) {
            // The context must let go of the object before it is deleted, or it would keep a
            // dangling pointer.
            if (g_RenderContext.currentObject == s_Objects[m])
                g_RenderContext.SetCurrentObject(nullptr);
            s_Objects[m]->Release();
            delete s_Objects[m];
            // Nulling both pointers makes a second unload harmless and lets LoadHelpScreen load
            // the model again.
            s_Objects[m] = nullptr;
        }
        if (s_Meshes[m]) {
            s_Meshes[m]->Free();
            delete s_Meshes[m];
            s_Meshes[m] = nullptr;
        }
    }
    FreePictures(BONUS_PICTURES);
    FreePictures(MALUS_PICTURES);
    FreePictures(GEM_PICTURES);
}

void HelpScreen()
{
    const float W = (float)g_RenderContext.width, H = (float)g_RenderContext.height;
    const float dt = FrameTimer();
    const float L = HelpLinePitch(), A = HelpArrowSize();

    // The layer is shared, so its tilt is saved here and put back on both ways out of the frame.
    const uint8_t tilt = g_Layer2D.tilt;
    g_Layer2D.context = &g_RenderContext;
    g_Layer2D.tilt = 0;
    g_Layer2D.scaleX = (float)g_RenderContext.GetTargetWidth();
    g_Layer2D.scaleY = (float)g_RenderContext.GetTargetHeight();
    g_Layer2D.width = 1.0f;
    g_Layer2D.height = 1.0f;
    g_Layer2D.SetupView(0, 0);

    s_Scroll.lastPicture = -1;
    s_AngleZ += dt;
    s_AngleX += 3 * dt;
    s_AngleY += 2 * dt;

    const int first = (int)(s_Scroll.offset / L);
    for (int i = first - 1; i < first + (int)(H / L) + 2; i++) {
        if (i < 0 || i >= g_HelpTextCount)
            continue;
        g_RenderContext.SetState(6, 0);
        g_RenderContext.SetState(4, 1);
        g_RenderContext.SetState(4, 5);
        g_RenderContext.SetState(1, 1);
        const float alpha = HelpLineAlpha(i * L - s_Scroll.offset);
        g_FontMain.SetAlpha(alpha);
        DrawLine(i, alpha);
    }

    const bool overUp = InsideArrow(W - A, 0, A);
    const bool overDown = InsideArrow(W - A, H - A, A);
    g_RenderContext.BindTexture(ARROW_TEXTURE);
    g_RenderContext.SetState(6, 1);
    const float upLight = overUp ? 1.0f : 0.5f;
    g_RenderContext.DrawQuad2D(W - A, 0, A, A, 0, 0, 1, 1, upLight, upLight, upLight);
    g_RenderContext.SetState(6, 0);
    g_RenderContext.SetState(6, 1);
    const float downLight = overDown ? 1.0f : 0.5f;
    // The same picture with its vertical texture coordinates swapped, so one arrow serves both
    // directions.
    g_RenderContext.DrawQuad2D(W - A, H - A, A, A, 0, 1, 1, 0, downLight, downLight, downLight);
    g_RenderContext.SetState(6, 0);

    g_FontMain.SetAlpha(1.0f);
    const int overBack = DrawMenuItem(MenuText(9), HelpBackY());
    g_RenderContext.SetState(1, 0);
    g_RenderContext.SetState(4, 5);

    if (g_Input.keyDown[VK_UP])
        s_Scroll.speed -= 1;
    if (g_Input.keyDown[VK_DOWN])
        s_Scroll.speed += 1;

    if (g_Input.leftButton == 1) {
        g_Input.leftButton = 0;
        if (overUp)
            s_Scroll.speed -= 4;
        else if (overDown)
            s_Scroll.speed += 4;
        else if (overBack) {
            g_Input.keyDown[VK_ESCAPE] = 0;
            g_Input.rightButton = 0;
            g_Layer2D.tilt = tilt;
            // Returns at once, since the scroll below belongs to a screen that has just been
            // unloaded.
            LeaveToMainMenu();
            return;
        }
    }

    // The wheel movement is used up here; left in place, it would push the text again next frame.
    s_Scroll.speed += g_Input.wheel * 5.0f;
    g_Input.wheel = 0;
    s_Scroll.offset += s_Scroll.speed;
    // The end stop first: a text shorter than the screen then rests at the top; the other order
    // would push it down by the room left over, into the faded band at the bottom.
    const float end = HelpScrollEnd();
    if (s_Scroll.offset > end) {
        s_Scroll.offset = end;
        s_Scroll.speed = 0;
    }
    if (s_Scroll.offset < 0) {
        s_Scroll.offset = 0;
        s_Scroll.speed = 0;
    }

    g_Layer2D.tilt = tilt;
    // Speed is in pixels per frame and loses 3% each time. One arrow click of 4 therefore coasts
    // about 133 pixels in all, and a held key levels off near 33 pixels per frame.
    s_Scroll.speed *= 0.97f;

    // Handled last because leaving frees the models and pictures drawn above. Both inputs are
    // cleared so the main menu does not find them still set.
    if (g_Input.rightButton || g_Input.keyDown[VK_ESCAPE]) {
        g_Input.rightButton = 0;
        g_Input.keyDown[VK_ESCAPE] = 0;
        LeaveToMainMenu();
    }
}
