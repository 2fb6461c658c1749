/*
 * Holds the starting settings and tells whether sound can play.
 */
#include "game/level/game_config.h"

GameConfig g_Config = { 1, 1, 1, 1, 10, 0, 0, 0, 0 };
int g_SoundRunning = 0;

bool SoundCardOn() { return g_Config.soundCard == 1 && g_SoundRunning; }
