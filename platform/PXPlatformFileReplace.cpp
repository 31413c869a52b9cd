/*
 * Writes the new contents to a temporary file beside the target, flushes it and renames it over
 * the target. The order carries the guarantee: the rename comes only after the write, fsync and
 * close have all succeeded. The parent folder is synced last, once the new name is in place.
 */
#include "platform/PXPlatformFileReplace.h"

#include "platform/PlatformFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::atomic<unsigned> gTemporaryCounter{0};

bool _WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        // write may accept only part of the data, so the pointer and the remaining size advance by
        // what it took.
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A new file beside the target under a name no other writer uses; -1 when none can be made.
int _CreateTemporary(const std::string& path, mode_t mode, std::string& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporary = path + ".tmp" + std::to_string(getpid()) + "-" +
                    std::to_string(gTemporaryCounter.fetch_add(1));
        // O_EXCL makes a name already in use fail with EEXIST, and the next counter value is
        // tried; any other error ends the search at once.
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

bool PXPlatformReplaceFileContents(const char* path, const void* data, std::size_t size)
{
    const std::string target = path;
    struct stat existing
    {
    };
    const bool exists = stat(target.c_str(), &existing) == 0;
    const mode_t mode = exists ? (existing.st_mode & 07777) : 0666;

    std::string temporary;
    const int fd = _CreateTemporary(target, mode, temporary);
    if (fd < 0)
        return false;
    // The process mask applied at creation; an existing file's bits are kept exactly.
    bool ok = (!exists || fchmod(fd, mode) == 0) &&
              _WriteAll(fd, static_cast<const char*>(data), size) && fsync(fd) == 0;
    // close stands first so that the descriptor is released even when an earlier step failed.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), target.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    PlatformSyncParentFolder(target.c_str());
    return true;
}
