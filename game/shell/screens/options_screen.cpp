#include "game/shell/screens/options_screen.h"

#include <cstdio>

#include "game/level/game_config.h"
#include "game/level/game_sounds.h"
#include "game/level/menu_frame.h"
#include "game/level/menu_texts.h"
#include "game/shell/files/config_files.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/text_tables.h"
#include "renderer/render_context.h"
#include "screens2d/input_state.h"
#include "sound/music_player.h"
#include "sound/sound_device.h"
#include "sound/sound_effect.h"

namespace {

enum OptionRow { ROW_SOUND_CARD, ROW_MUSIC, ROW_EFFECTS, ROW_VOLUME, ROW_COLLISION, ROW_SUBMISSION, ROW_LANGUAGE };

// The menu and help texts of the configured language; a language without its menu texts falls
// back to language 0 for both tables.
void ReloadLanguageTexts()
{
    char path[64];
    int language = g_Config.language;
    snprintf(path, sizeof path, "data/textes%d.txt", language);
    if (!LoadMenuTexts(path) && language != 0) {
        fprintf(stderr, "%s cannot be read; the texts of language 0 are used\n", path);
        LoadMenuTexts("data/textes0.txt");
        language = 0;
    }
    snprintf(path, sizeof path, "data/aide%d.txt", language);
    LoadHelpTexts(path);
}

void Act(int row, int backRow)
{
    if (row == backRow) {
        PlayMenuClick();
        g_GameState = GAME_STATE_MAIN_MENU;
        return;
    }
    switch (row) {
    case ROW_SOUND_CARD:
        g_Config.soundCard = g_Config.soundCard == 1 ? 0 : 1;
        if (g_Config.soundCard == 0)
            StopSoundEngine();
        else if (LoadGameSounds(g_MainWindow) != 1)
            // The player asked for sound here and the engine did not start: the row shows it off
            // again. (A start-up without a device keeps the setting: nobody asked then.)
            g_Config.soundCard = 0;
        break;
    case ROW_MUSIC:
        g_Config.music = g_Config.music == 1 ? 0 : 1;
        break;
    case ROW_EFFECTS:
        g_Config.sound = g_Config.sound == 1 ? 0 : 1;
        break;
    case ROW_VOLUME:
        if (g_Config.volume < 10)
            g_Config.volume++;
        break;
    case ROW_COLLISION:
        g_Config.collision = g_Config.collision ? 0 : 1;
        break;
    case ROW_SUBMISSION:
        g_ScoreSubmitMode = g_ScoreSubmitMode >= 2 ? 0 : g_ScoreSubmitMode + 1;
        break;
    case ROW_LANGUAGE:
        g_Config.language = (ClampLanguage(g_Config.language) + 1) % g_LanguageCount;
        ReloadLanguageTexts();
        return;
    default:
        return;
    }
    PlayMenuClick();
}

} // namespace

MenuFrameBox OptionsFrame()
{
    return MenuFrameBox { 0.1f, 0.45f, 0.8f, 0.32f };
}

float OptionsRowY(int row)
{
    return (float)(g_RenderContext.height / 2) + row * MenuRowHeight();
}

void StopSoundEngine()
{
    g_ChunkRequest = 0;
    StopMusicPlayer();
    ReleaseSoundEffects();
    // The game's effect handles were freed with the effects: no cue may play them now.
    g_SoundRunning = 0;
}

void OptionsScreen()
{
    char text[2 * 512 + 16];
    int hovered = -1;
    auto item = [&](int row, const char* line) {
        if (DrawMenuItem(line, OptionsRowY(row)))
            hovered = row;
    };
    item(ROW_SOUND_CARD, MenuText(g_Config.soundCard == 1 ? 24 : 25));
    item(ROW_MUSIC, MenuText(g_Config.music == 1 ? 14 : 15));
    item(ROW_EFFECTS, MenuText(g_Config.sound == 1 ? 16 : 17));
    snprintf(text, sizeof text, "%s %d", MenuText(18), g_Config.volume);
    item(ROW_VOLUME, text);
    item(ROW_COLLISION, MenuText(g_Config.collision ? 52 : 53));
    // A mode outside 0..2 (read so from config2.txt) sends nothing, as mode 2: it is shown so,
    // where line 68 + mode could lie past the menu texts.
    const int mode = g_ScoreSubmitMode >= 0 && g_ScoreSubmitMode <= 2 ? g_ScoreSubmitMode : 2;
    snprintf(text, sizeof text, "%s %s", MenuText(67), MenuText(68 + mode));
    item(ROW_SUBMISSION, text);
    int backRow = ROW_LANGUAGE;
    if (g_LanguageCount > 1) {
        const int language = ClampLanguage(g_Config.language);
        snprintf(text, sizeof text, "%s  %s", MenuText(49), g_LanguageNames[language]);
        item(ROW_LANGUAGE, text);
        backRow = ROW_LANGUAGE + 1;
    }
    item(backRow, MenuText(9));

    if (g_Input.leftButton == 1) {
        g_Input.leftButton = 0;
        if (hovered >= 0)
            Act(hovered, backRow);
    }
    if (g_Input.rightButton == 1) {
        g_Input.rightButton = 0;
        if (hovered == ROW_VOLUME) {
            PlayMenuClick();
            if (g_Config.volume > 0)
                g_Config.volume--;
        }
    }
}
