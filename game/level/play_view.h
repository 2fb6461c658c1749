// How the play field is shown, as the brick operations need it: tilted (the 3D display) or flat,
// and the tilt angle in degrees.
#pragma once

// The play's flat-display flag: 1 while the field is shown flat. The main loop sets it from the
// display setting every pass; the level editor sets it to 1 for its own view, leaving the setting
// as the player chose it. The paddle's drawing and play's tilt read it.
extern int g_PlayFlatDisplay;

bool PlayViewTilted();
float PlayViewTiltAngle();
