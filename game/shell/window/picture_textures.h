// Square textures from pictures read by base name, sized from the picture's width (or a given
// side) and filled from the picture as it is, so a picture that is not square is never read past
// its last row. A picture that cannot be read gives an empty texture of side 32.
#pragma once

// Into texture number `number` (freed first when it holds one); side 0 takes the picture's width.
void LoadPictureTexture(int number, const char* baseName, int mode, int flags, int side);
// Into the first free texture number, which it returns.
int LoadPictureTextureFree(const char* baseName, int mode, int flags);
