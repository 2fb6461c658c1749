// Play state the scene drawing reads, from the modules that keep it: the paddle's weapons and
// looks, the frame's timers, the enemies and boss, the turret and ray levels.
#pragma once

#include "game/play/paddle_movement.h"
#include "game/play/play_enemies.h"
#include "game/play/play_frame_state.h"
#include "game/play/play_level_kinds.h"
