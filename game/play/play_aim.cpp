#include "game/play/play_aim.h"

#include <cmath>

#include "game/level/play_records.h"
#include "game/play/play_lists.h"

void FireMissile(float x, float y, float dirX, float dirY, float size)
{
    const float length = std::sqrt(dirX * dirX + dirY * dirY);
    // The spawner reads its velocity from the contact normal, which doubles as the aim.
    if (length > 0.0f && std::isfinite(length)) {
        g_PaddleHitNormalX = dirX / length * MISSILE_SPEED;
        g_PaddleHitNormalY = dirY / length * MISSILE_SPEED;
    } else {
        g_PaddleHitNormalX = 0.0f;
        g_PaddleHitNormalY = MISSILE_SPEED;
    }
    SpawnMissile(x, y, size);
}

void FireMissileAt(float x, float y, float targetX, float targetY, float size)
{
    FireMissile(x, y, targetX - x, targetY - y, size);
}
