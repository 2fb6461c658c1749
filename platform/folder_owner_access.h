// File operations of a run as root in another user's folders are made as that user would make
// them. Run as root with the player's data home (sudo keeping HOME), everything under a folder the
// player owns is the player's to change: a link planted there could lead root to read, print or
// replace a file of root's, or to make one where the player chose. While an ActAsFolderOwner is
// in scope, the calling thread's file-system identity (fsuid, fsgid and supplementary groups) is
// that of the first folder or link on the path, from the root down, that belongs to a user other
// than root (a file of theirs at the path's end, in a folder of root's, is not theirs to
// replace); the kernel then grants exactly what that user's own run would get, links followed as that
// user follows them. Another thread keeps root's identity. A run of an ordinary user, or of root
// in folders of its own, changes nothing.
#pragma once

#include <string>
#include <sys/types.h>

class ActAsFolderOwner {
public:
    explicit ActAsFolderOwner(const std::string& path);
    ~ActAsFolderOwner();
    ActAsFolderOwner(const ActAsFolderOwner&) = delete;
    ActAsFolderOwner& operator=(const ActAsFolderOwner&) = delete;

private:
    bool m_Switched = false;
};

// True while the calling thread acts as another user (inside an ActAsFolderOwner that switched):
// what it makes is that user's already, and no owner is to be changed.
bool ActingAsFolderOwner();
// The user whose permissions the calling thread's file operations have: the one acted as, else
// the effective user.
uid_t FileAccessUser();
// The user a path's file operations would be made as (see above), with the group they are made
// with: the owner of the first folder or link of another user than root on the path, or the
// effective user when there is none or this process is not root.
uid_t FolderOwnerToActAs(const std::string& path, gid_t* gid = nullptr);
