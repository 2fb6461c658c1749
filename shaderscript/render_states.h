// Messages of the render-state parser: the last "Error: RS:'%s'" text, and the first failing
// keyword and value pair of the section as read (blanks removed).
#pragma once

extern char g_RenderStateMessage[2048];
extern char g_RenderStateFailedPair[256];
