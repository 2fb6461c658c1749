// Reading a regular file through a stream bounded to its size at the open.
#include "platform/regular_file.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens a path as a read-only stdio stream after checking that it is a regular file, and reports
// the result through an outcome. OpenRegularFile records the size at the open in a BoundedFile and
// hands it to fopencookie; from then on stdio reaches the file through ReadBounded, SeekBounded
// and CloseBounded, which share its position. The stream owns both the record and the descriptor,
// and fclose releases them.
struct BoundedFile {
    int descriptor;
    off64_t size;
    off64_t position;
};

ssize_t ReadBounded(void* cookie, char* buffer, size_t size)
{
    BoundedFile* file = static_cast<BoundedFile*>(cookie);
    if (file->position >= file->size)
        return 0;
    const off64_t left = file->size - file->position;
    // With 10 bytes left, a request for 4096 asks for 10, so data appended since the open is not
    // read. If the file has shrunk instead, pread returns 0 and the stream ends early.
    const size_t wanted = (off64_t)size < left ? size : (size_t)left;
    const ssize_t got = pread(file->descriptor, buffer, wanted, file->position);
    if (got > 0)
        file->position += got;
    return got;
}

int SeekBounded(void* cookie, off64_t* offset, int whence)
{
    BoundedFile* file = static_cast<BoundedFile*>(cookie);
    const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : file->size;
    // Refuses a target before the start: at position 10, SEEK_CUR with -11 fails and the position
    // stays. A target past the end is accepted, and ReadBounded then returns 0 there.
    if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || *offset < -base) {
        errno = EINVAL;
        return -1;
    }
    file->position = base + *offset;
    *offset = file->position;
    return 0;
}

int CloseBounded(void* cookie)
{
    BoundedFile* file = static_cast<BoundedFile*>(cookie);
    const int closed = close(file->descriptor);
    delete file;
    return closed;
}

// A device, a FIFO or a socket: neither a file nor a folder.
bool Special(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode); }

std::atomic<void (*)(const char*)> s_OpenHook { nullptr };

} // namespace

void SetRegularFileOpenHook(void (*hook)(const char* path)) { s_OpenHook = hook; }

void RunRegularFileOpenHook(const char* path)
{
    // Loaded once into a local, so a hook cleared by another thread between the test and the call
    // can't turn into a null call.
    if (void (*hook)(const char*) = s_OpenHook.load())
        hook(path);
}

const char* SpecialFileKind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    return S_ISSOCK(mode) ? "a socket" : "a device";
}

void SayNotRegularFile(const char* path, const char* special, const char* consequence)
{
    fprintf(stderr, "%s: %s, not a regular file; %s\n", path, special != nullptr ? special : "a device", consequence);
}

FILE* OpenRegularFile(const char* path, RegularFileOpen* outcome, const char** special)
{
    // Looked at before the open, so a device is never opened (opening one may act: a tape
    // rewinds); the open does not wait for a FIFO's writer, and its own look settles a race.
    struct stat status;
    if (stat(path, &status) != 0) {
        *outcome = errno == ENOENT || errno == ENOTDIR ? RegularFileOpen::MISSING : RegularFileOpen::FAILED;
        return nullptr;
    }
    if (Special(status.st_mode)) {
        *outcome = RegularFileOpen::NOT_REGULAR;
        if (special != nullptr)
            *special = SpecialFileKind(status.st_mode);
        return nullptr;
    }
    // Runs between the two looks at the path, so whatever the hook changes there is met by the
    // open and fstat below.
    RunRegularFileOpenHook(path);
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        *outcome = errno == ENOENT || errno == ENOTDIR ? RegularFileOpen::MISSING : RegularFileOpen::FAILED;
        return nullptr;
    }
    int error = 0;
    *outcome = RegularFileOpen::FAILED;
    if (fstat(descriptor, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    else if (!S_ISREG(status.st_mode)) {
        *outcome = RegularFileOpen::NOT_REGULAR;
        if (special != nullptr)
            *special = SpecialFileKind(status.st_mode);
    }
    // A special file found only after the open comes here with error still 0, so errno ends up 0
    // and the outcome carries the reason. Setting errno after close keeps close from overwriting
    // it.
    if (error != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        errno = error;
        return nullptr;
    }
    BoundedFile* bounded = new BoundedFile { descriptor, (off64_t)status.st_size, 0 };
    const cookie_io_functions_t functions = { ReadBounded, nullptr, SeekBounded, CloseBounded };
    FILE* file = fopencookie(bounded, "r", functions);
    // No stream took ownership, so the record and descriptor are released here, with errno saved
    // across the close.
    if (file == nullptr) {
        error = errno;
        CloseBounded(bounded);
        errno = error;
        return nullptr;
    }
    *outcome = RegularFileOpen::OPENED;
    return file;
}
