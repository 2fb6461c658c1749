/*
 * Holds the intro's strokes in one list and appends to it.
 */
#include "foundation/logo_strokes.h"

CList<LogoStroke> g_LogoStrokes;

LogoStroke* AddLogoStroke() { return &g_LogoStrokes.AppendEmpty()->value; }
