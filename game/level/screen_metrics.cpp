/*
 * Turns a back-buffer size into interface scales: 960 x 540 gives 0.5 on both axes.
 */
#include "game/level/screen_metrics.h"

ScreenMetrics g_Screen = { 0, 0, 0, 0, 1.0f };
float g_UiScaleX = 1.0f;
float g_UiScaleY = 1.0f;

void SetUiScales(int width, int height)
{
    g_UiScaleX = width / 1920.0f;
    g_UiScaleY = height / 1080.0f;
}
