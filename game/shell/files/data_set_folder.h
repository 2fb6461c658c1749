// Where the game finds its data set: data/ under the folder it was started in, or else data/
// beside the program itself (the build folder holds both), which then becomes the working folder.
#pragma once

// True when the working folder holds the data set, after moving into the program's folder when
// the working folder holds none and that one does (one line on stderr then names the folder
// used). `programPath` is the program's own file; null or "" when unknown.
bool EnterDataSetFolder(const char* programPath);
