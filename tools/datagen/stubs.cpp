#include "tools/datagen/generators.h"
void MakeSpriteScripts(DataOutput&) {}
void MakeSounds(DataOutput&) {}
void MakeMusic(DataOutput&) {}
void MakePresentation(DataOutput&) {}
