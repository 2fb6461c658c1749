// Acting as a folder's owner changes the identity of the calling thread alone.
#include "platform/folder_owner_access.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<gid_t> Groups()
{
    std::vector<gid_t> groups(64);
    const int count = getgroups((int)groups.size(), groups.data());
    groups.resize(count > 0 ? (size_t)count : 0);
    return groups;
}

// A run as root saving in a player's folder takes the player's groups on the saving thread only:
// the C library's setgroups would hand them to every thread of the process (the sound threads,
// a score submission), which would keep them for as long as the save lasts, and the player's
// groups could open to them what root's own do not. After the save the thread has root's again.
TEST(FolderOwnerAccess, OnlyTheActingThreadTakesTheOwnersGroups)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const uid_t nobody = 65534;
    ASSERT_EQ(mkdir("players", 0755), 0);
    ASSERT_EQ(chown("players", nobody, nobody), 0);
    const std::vector<gid_t> rootsGroups = Groups();
    ASSERT_NE(rootsGroups, std::vector<gid_t> { nobody });

    std::mutex lock;
    std::condition_variable changed;
    bool asked = false, answered = false;
    std::vector<gid_t> otherThreadsGroups;
    std::thread other([&] {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return asked; });
        otherThreadsGroups = Groups();
        answered = true;
        changed.notify_all();
    });
    {
        ActAsFolderOwner acting("players/config.txt");
        if (!ActingAsFolderOwner()) {
            {
                const std::lock_guard<std::mutex> hold(lock);
                asked = true;
            }
            changed.notify_all();
            other.join();
            GTEST_SKIP() << "this root may not switch its identity (a confined container)";
        }
        EXPECT_EQ(Groups(), std::vector<gid_t> { nobody });
        std::unique_lock<std::mutex> hold(lock);
        asked = true;
        changed.notify_all();
        changed.wait(hold, [&] { return answered; });
    }
    other.join();
    EXPECT_EQ(otherThreadsGroups, rootsGroups) << "another thread took the player's groups";
    EXPECT_EQ(Groups(), rootsGroups);
    EXPECT_FALSE(ActingAsFolderOwner());
}

} // namespace
