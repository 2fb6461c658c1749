#include "game/play_frame.h"

int UpdateGameFrame() { return 0; }
void DrawFrozenGameFrame() {}
