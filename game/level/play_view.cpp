#include "game/level/play_view.h"

#include "screens2d/layer2d.h"

bool PlayViewTilted()
{
    return g_Layer2D.tilt != 0;
}

float PlayViewTiltAngle()
{
    return g_Layer2D.tiltAngle;
}
