/*
 * Reports the view as tilted when flatDisplay is 0, and gives a fixed tilt angle of 30.
 */
#include "game/play_view.h"

#include "game/game_config.h"

bool PlayViewTilted()
{
    return g_Config.flatDisplay == 0;
}

float PlayViewTiltAngle()
{
    return 30.0f;
}
