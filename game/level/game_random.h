// The game's own random generator: every random draw of play goes through it, so a seeded run
// repeats exactly. Values are 0..32767, like the C library's rand() on the original platform.
#pragma once

constexpr int GAME_RAND_MAX = 32767;

int GameRand();
void SeedGameRand(unsigned int seed);
