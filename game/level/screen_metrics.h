// Size of the desktop the game covers and the interface scale: the shell measures and fills
// them, the play screen's loaders and drawing read them.
#pragma once

// Size of the desktop the game covers, its centre and the aspect factor of projections.
struct ScreenMetrics {
    int desktopWidth;
    int desktopHeight;
    int centreX;
    int centreY;
    float aspectFactor;
};

extern ScreenMetrics g_Screen;
// Back-buffer width / 1920 and height / 1080, set once the device is open.
extern float g_UiScaleX;
extern float g_UiScaleY;
// Sets the two interface scales for a back buffer of this size.
void SetUiScales(int width, int height);
