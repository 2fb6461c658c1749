#pragma once

#include "foundation/list.h"
#include "foundation/vector3.h"

// One stroke of the intro's logo: its points and whether it closes on itself.
struct LogoStroke {
    CList<Vector3> points;
    unsigned char closed;
};

// The intro's strokes, empty at program start.
extern CList<LogoStroke> g_LogoStrokes;

// Appends a stroke with an empty point list (`closed` is left for the caller) and returns it.
LogoStroke* AddLogoStroke();
