// How the play field is shown, as the brick operations need it: tilted (the 3D display) or flat,
// and the tilt angle in degrees.
#pragma once

// The play's flat-display flag: 1 while the field is shown flat (the level editor sets it; the
// display setting itself stays as the player chose it).
extern int g_PlayFlatDisplay;

bool PlayViewTilted();
float PlayViewTiltAngle();
