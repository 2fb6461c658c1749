// The fragment program that draws held triangles of different first-stage textures as one
// draw: each vertex names its texture (0 .. count - 1, bound to units of the same number) in
// the first component of texture coordinate set 1, and the program does what the fixed-function
// first stage does with that texture and the vertex colour.
#pragma once

enum TextureSelectSource {
    SELECT_TEXTURE = 0,         // the texture alone
    SELECT_DIFFUSE = 1,         // the vertex colour alone
    SELECT_TEXTURE_DIFFUSE = 2, // their product
};

// Builds the linked program for `count` textures (2 .. 8) whose colour and alpha come from the
// given sources; 0 when it does not build.
unsigned BuildTextureSelectProgram(int count, TextureSelectSource colour, TextureSelectSource alpha);

// Makes the program current (0 for none).
void UseTextureSelectProgram(unsigned program);
