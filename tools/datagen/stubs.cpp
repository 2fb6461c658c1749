#include "tools/datagen/generators.h"
void MakeMusic(DataOutput&) {}
void MakePresentation(DataOutput&) {}
