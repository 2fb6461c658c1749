// Where the game finds its data set: data/ under the folder it was started in, or else data/
// beside the program itself (the build folder holds both), which then becomes the working folder.
// A data/ folder is a data set when it holds the mark its generator writes last
// (game/level/data_set_mark.h); one without it (the project's own source texts, a set cut short)
// is passed over.
#pragma once

// True when the working folder holds the data set, after moving into the program's folder when
// the working folder holds none and that one does (one line on stderr then names the folder
// used, and says when the working folder's data/ was not a whole set). False, with one line
// naming both places, when neither holds one, or with one line naming the program's folder and
// the reason when that folder holds one but cannot be entered. `programPath` is the program's own
// file; null or "" when unknown.
bool EnterDataSetFolder(const char* programPath);
