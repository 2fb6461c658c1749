// Appending to a regular file that the open never waits for.
#include "platform/log_file.h"

#include "platform/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* OpenLogFile(const char* path, bool fresh)
{
    // Looked at first, so a device is never opened; the open does not wait for a FIFO's reader
    // and its own look settles a node put there in between.
    struct stat status;
    if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    RunRegularFileOpenHook(path);
    const int descriptor = open(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return nullptr;
    int error = 0;
    if (fstat(descriptor, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = EINVAL;
    else if (fresh && ftruncate(descriptor, 0) != 0)
        error = errno;
    FILE* file = error == 0 ? fdopen(descriptor, "a") : nullptr;
    if (file == nullptr) {
        error = error != 0 ? error : errno;
        close(descriptor);
        errno = error;
    }
    return file;
}
