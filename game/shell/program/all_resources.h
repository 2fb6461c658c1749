// Release and reload of everything the game loads for the whole run (fonts, textures, enemy
// definitions, paddle, effect meshes, shared resources), keeping the device open. The game itself
// does not call them; they serve a device or data change while running.
#pragma once

void ReleaseAllResources();
void ReloadAllResources();
