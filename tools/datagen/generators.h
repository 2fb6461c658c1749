// The generator's parts, each filling its share of the data folder.
#pragma once

#include "tools/datagen/output.h"

void MakeTextTables(DataOutput& out);      // menu and help texts, settings files
void MakeFontStrips(DataOutput& out);      // the six image fonts and the TrueType face
void MakePictures(DataOutput& out);        // every picture painted in code
void MakeSpriteScripts(DataOutput& out);   // backdrop tiles and scripts, sprite sheets and scripts
void MakeSounds(DataOutput& out);          // the sound effects
void MakeMusic(DataOutput& out);           // the music modules
void MakePresentation(DataOutput& out);    // presentation list, pages and their files
void MakeBrickData(DataOutput& out);     // main script, brick types and brick images
void MakeLevels(DataOutput& out, const std::string& layoutFolder);  // level files from layouts
void MakeModels(DataOutput& out);        // paddle, ships, turret and capsule models and textures
void MakeEnemies(DataOutput& out);       // enemy and boss definitions, their meshes and textures
