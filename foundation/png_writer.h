// PNG writers: one IDAT chunk holding a zlib stream made by the program's own deflate encoder in
// its fast setting (fixed codes), with the rows filtered by one filter type.
#pragma once
#include <cstddef>
#include <cstdint>
#include "foundation/image.h"

// Adler-32 (RFC 1950) of the bytes.
uint32_t Adler32(const uint8_t* data, size_t length);

// An image with alpha becomes colour type 6 (filter None), a single-channel image colour type 0
// (filter None), any other colour type 2 from bytes 0 to 2 of each pixel with every row filtered
// by filterType (0 None, 1 Sub, 2 Up, 3 Average; other values write None). The file is replaced
// atomically; on failure nothing is written and one line goes to stderr.
void SavePngFile(const char* path, const Image* image, int filterType);
// An RGBA image as colour type 2 (alpha dropped), every row filtered with Sub.
void SavePngRgb(const char* path, const Image* image);
// The whole PNG of an RGBA image (colour type 6, filter None) in output; *outputLength receives
// its length, or 0 when it does not fit in outputCapacity bytes (deflate length + 63 bytes).
void EncodePngRgba(const Image* image, uint8_t* output, size_t outputCapacity, size_t* outputLength);
// The same as colour type 2 with the colours reduced to 5, 6 and 5 significant bits before
// filtering with filterType.
void EncodePngRgb565(const Image* image, int filterType, uint8_t* output, size_t outputCapacity,
                     size_t* outputLength);
