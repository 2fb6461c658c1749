// Loading a picture into a texture slot: what the slot held is freed first, a missing picture
// gives a texture made from no pixels, and a picture of another size is read within its pixels.
#pragma once

// The picture as a square of its own width (byBaseName: PNG, else JPEG 2000, by base name).
void LoadTextureSquareOfWidth(int slot, const char* path, int alphaMode, int withAlpha, bool byBaseName = true);
// The picture into a square texture of the given side.
void LoadTextureSquare(int slot, const char* path, int side, int alphaMode, int withAlpha);
