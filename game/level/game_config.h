// The nine settings of config.txt. The shell reads and writes the file; play, the sound cues and
// the brick loaders read the settings.
#pragma once

#include <cstdint>

struct GameConfig {
    int resolution;       // kept and written back as read
    int soundCard;        // CARTESON: 1 = the sound engine runs
    int sound;            // sound effects on
    int music;            // music on
    int volume;           // music volume 0..10
    int language;         // number of the text tables
    uint8_t flatDisplay;  // 1 = flat playfield (stored inverted as AFFICHAGE3D)
    uint8_t collision;    // 1 = the top of the view bounds the play
    int tekno;            // not 0 = brick boxes without the shared brick effect
};

extern GameConfig g_Config;

// 1 while this run's sound engine is open: the cues play only then. A failed start clears this
// flag, never the configured CARTESON, so a run without audio does not switch sound off for good.
extern int g_SoundRunning;
// The sound card is set on and the sound engine runs.
bool SoundCardOn();
