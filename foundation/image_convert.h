// Conversions of 4-byte-per-pixel images: resampling to a square and extraction of one channel.
#pragma once
#include "foundation/image.h"

// Resamples to side x side (the larger side when useLarger is nonzero, else the smaller) by
// nearest sampling without rounding. A square image is left as it is.
void MakeImageSquare(Image* image, int useLarger);
// Keeps one channel (0 to 3) or, for channel 4, the brightness (30 R + 59 G + 11 B) / 100.
void ExtractImageChannel(Image* image, int channel);
