// Loading of the shell's square texture slots and image fonts, shared by start-up and the reload
// after a lost device.
#pragma once

// A picture by base name into a square texture slot (size 0: the picture's width); a picture
// lower than it is wide is refused with one line. The pixels are freed after the upload.
void LoadTextureSlot(int slot, const char* path, int size, int alphaMode, int flags);
// Image font `index` of g_ImageFontSources, bound to the render context.
void LoadFont(int index);
// The pointer's picture (data/gfx/divers/mouse.png) into its slot; when it cannot be read (said
// in one line), an arrow drawn here, black edged and white, so the pointer stays usable.
void LoadPointerTexture(int slot);
