/*
 * Gives MakePresentation an empty body; linking presentation.cpp too would define it twice.
 */
#include "tools/datagen/generators.h"
void MakePresentation(DataOutput&) {}
