/*
 * Answers from the shared 2D layer at each call, keeping no copy.
 */
#include "game/level/play_view.h"

#include "screens2d/layer2d.h"

int g_PlayFlatDisplay = 0;

bool PlayViewTilted()
{
    return g_Layer2D.tilt != 0;
}

float PlayViewTiltAngle()
{
    return g_Layer2D.tiltAngle;
}
