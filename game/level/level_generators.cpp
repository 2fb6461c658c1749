#include "game/level/level_generators.h"

#include <cstdio>
#include <cstring>

static constexpr float LEVEL_WIDTH = 1.0f;
static constexpr float LEVEL_DEPTH = 4.0f;

// v brought into 0..high (a NaN to 0).
static float Bounded(float v, float high)
{
    return !(v > 0.0f) ? 0.0f : (v > high ? high : v);
}

void CheckLevelGenerators(LevelData* level, const char* path, int typeCount)
{
    const int count = level->generatorCount < 0 ? 0
        : (level->generatorCount > LEVEL_GENERATORS ? LEVEL_GENERATORS : level->generatorCount);
    int kept = 0;
    for (int g = 0; g < count; ++g) {
        EnemyGenerator generator = level->generators[g];
        // An undefined type spawns nothing: the generator goes, with its line, rather than silently.
        if (generator.enemyType < 0 || generator.enemyType >= typeCount) {
            fprintf(stderr, "level %s: enemy generator %d names enemy type %d, which is not defined; left out\n",
                path, g, (int)generator.enemyType);
            continue;
        }
        // A place outside the level would start the enemy where no ball, shot or paddle reaches it
        // (and a NaN place where every test of its scripts and contacts is false).
        const float x = Bounded(generator.x, LEVEL_WIDTH), y = Bounded(generator.y, LEVEL_DEPTH);
        if (x != generator.x || y != generator.y) {
            fprintf(stderr, "level %s: enemy generator %d at (%g, %g) lies outside the level; moved to (%g, %g)\n",
                path, g, (double)generator.x, (double)generator.y, (double)x, (double)y);
            generator.x = x;
            generator.y = y;
        }
        level->generators[kept++] = generator;
    }
    for (int g = kept; g < count; ++g) memset(&level->generators[g], 0, sizeof level->generators[g]);
    level->generatorCount = kept;
}
