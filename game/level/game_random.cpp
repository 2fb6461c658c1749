/*
 * Steps a linear congruential state and hands out its bits 16 to 30.
 */
#include "game/level/game_random.h"

static unsigned int g_GameRandState = 1;

int GameRand()
{
    g_GameRandState = g_GameRandState * 214013u + 2531011u;
    return (int)((g_GameRandState >> 16) & 0x7FFF);
}

void SeedGameRand(unsigned int seed)
{
    g_GameRandState = seed;
}
