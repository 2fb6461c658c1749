// Who owns what a run as root makes in another user's folders. Run as root with the player's
// data home (sudo keeping HOME), a save that replaces a file keeps that file's owner and group,
// and a new file or folder in a folder of another user gets that folder's owner and group, as
// the user's own run would have made it: the player's later runs may still replace them. A run
// of an ordinary user changes no owner (it could give no file away), nor does root in a folder
// of its own.
#pragma once

#include <string>
#include <sys/types.h>

// For a file about to replace one owned by uid and gid: the entry open at descriptor is given
// them when this process runs as root (call it outside an ActAsFolderOwner: as another user the
// change would be refused). `name` is the file as said in the line about a change
// the file system refuses (the entry then stays root's).
void KeepReplacedOwner(int descriptor, uid_t uid, gid_t gid, const std::string& name);
// For a new entry at path (open at descriptor, or -1 for a folder just made: then the folder at
// path, opened without following a link, and left root's, said, when something else is there
// now): given the owner and group of the folder that holds it when this process runs as root and
// that folder belongs to another user. Nothing changes on a thread acting as that folder's owner
// (folder_owner_access.h): what it made is that user's already.
void GiveToFolderOwner(const std::string& path, int descriptor, const std::string& name);
