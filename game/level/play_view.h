// How the play field is shown, as the brick operations need it: tilted (the 3D display) or flat,
// and the tilt angle in degrees.
#pragma once

bool PlayViewTilted();
float PlayViewTiltAngle();
