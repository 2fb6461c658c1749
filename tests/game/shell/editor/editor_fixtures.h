// A device for the editor screens' tests: 1,280 x 720, so reference pixels are screen pixels.
#pragma once

constexpr int EDITOR_TEST_WIDTH = 1280;
constexpr int EDITOR_TEST_HEIGHT = 720;

// Opens a window and a device on g_RenderContext.
void OpenEditorDevice();
