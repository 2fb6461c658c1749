// The frames-per-second figure of the render context, from the renderer's clock.
#pragma once

// Sets the figure from the time since the previous update.
void UpdateFramesPerSecond();
// Presents the frame and updates the figure.
void PresentFrameCounted();
