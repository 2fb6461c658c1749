// The folders the player's files (config.txt, config2.txt, highscores.dat) are saved in. A save
// creates its temporary file in the folder: one this process may not write in (no permission, a
// read-only mount) or one that is missing (the end of a link into a folder that is gone) is said
// once a run, for the folder and the files of the run whose saves land in it, and the saves into
// it are skipped without a line for each file.
#pragma once

#include <string>

// True when a save of path cannot be made for want of its folder (that of the file its links end
// at): one that refuses writing or is missing, said now the first time in the run, or one the
// start could not create, said there. A file in the folder's place is left to the save, which
// names the file.
bool SaveFolderRefuses(const char* path);
// A folder the start could not create and said so: saves into it, or into a folder inside it,
// are skipped without a word.
void NoteSaveFolderSaid(const std::string& folder);
// A new run's start: every folder is looked at again.
void ForgetSaveFolders();
