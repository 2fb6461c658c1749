// State of the play frame that the effects, enemies and level kinds read and change: the safe
// time after a new ball, the level end request, and the paddle's energy, lowered the same way by
// every hazard.
#pragma once

#include "game/level/game_state.h"
#include "game/play/play_frame_state.h"

// Sets the paddle's energy, whatever number type holds it.
inline void SetPaddleEnergy(float energy)
{
    g_PaddleEnergy = static_cast<decltype(g_PaddleEnergy)>(energy);
}
// Takes amount from the paddle's energy, never below 0.
inline void LowerPaddleEnergy(float amount)
{
    const float energy = static_cast<float>(g_PaddleEnergy) - amount;
    SetPaddleEnergy(energy < 0.0f ? 0.0f : energy);
}
inline float PaddleEnergy() { return static_cast<float>(g_PaddleEnergy); }
// True on ray and turret levels, where the balls stand still and the magnet catches missiles.
inline bool MagnetLevel() { return g_LevelKind == 1 || g_LevelKind == 2; }
