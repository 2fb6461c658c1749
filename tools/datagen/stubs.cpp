#include "tools/datagen/generators.h"
void MakePictures(DataOutput&) {}
void MakeSpriteScripts(DataOutput&) {}
void MakeSounds(DataOutput&) {}
void MakeMusic(DataOutput&) {}
void MakePresentation(DataOutput&) {}
