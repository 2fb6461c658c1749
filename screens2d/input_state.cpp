// Storage of the input record and the window title.
#include "screens2d/input_state.h"

InputState g_Input = {};
char g_WindowTitle[1024] = "";
