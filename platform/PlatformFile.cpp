/*
 * Wraps Linux file and folder calls so that callers see plain return values and one small set of
 * error kinds. Failures come back as false, null or a negative descriptor, and
 * PlatformFileLastError then translates errno, which therefore has to be read before another call
 * changes it. Status queries by path or by descriptor go through one statx helper, and folder
 * reading uses the same query when a folder entry does not settle its own type. Apart from errno
 * there is no shared state: descriptors and open folders belong to the caller, who closes them.
 */
#include "platform/PlatformFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// An open folder stream, created by PlatformOpenFolder and freed by PlatformCloseFolder.
struct PlatformFolder
{
    DIR* dir = nullptr;
    // Ends in a slash, so an entry's name can be appended directly to get a path to query.
    std::string path;
};

namespace
{

// Link comes up only for a status taken without following links; a followed one reports the
// target's kind.
ePlatformEntryKind _KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return ePlatformEntryKind::File;
    if (S_ISDIR(mode))
        return ePlatformEntryKind::Folder;
    if (S_ISLNK(mode))
        return ePlatformEntryKind::Link;
    return ePlatformEntryKind::Other;
}

void _FillStatus(const struct statx& sx, PlatformFileStatus& status)
{
    status.kind = _KindOfMode(sx.stx_mode);
    status.size = sx.stx_size;
    // Not every file system records a creation time. The returned mask tells whether the field was
    // filled, and without it the time is set to 0.
    status.hasCreationTime = (sx.stx_mask & STATX_BTIME) != 0;
    status.creationTime = status.hasCreationTime ? sx.stx_btime.tv_sec : 0;
    status.writeTime = sx.stx_mtime.tv_sec;
    status.accessTime = sx.stx_atime.tv_sec;
    // Keeps the nine access bits plus set-user, set-group and sticky, and drops the file type
    // bits.
    status.permissions = sx.stx_mode & 07777;
    // Major number in the high half, minor in the low: 8 and 1 give 0x800000001. Device and inode
    // together identify a file, so two paths can be compared.
    status.device = (static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    status.inode = sx.stx_ino;
}

// On failure status keeps its earlier contents and errno holds the reason.
bool _Statx(int dir, const char* path, int flags, PlatformFileStatus& status)
{
    struct statx sx = {};
    if (statx(dir, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    _FillStatus(sx, status);
    return true;
}

} // namespace

// Errors without a case, such as a lock held elsewhere, come out as Other.
ePlatformFileError PlatformFileLastError()
{
    switch (errno)
    {
        case 0:
            return ePlatformFileError::None;
        case ENOENT:
            return ePlatformFileError::NotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return ePlatformFileError::AccessDenied;
        case EEXIST:
            return ePlatformFileError::AlreadyExists;
        case ENOTDIR:
            return ePlatformFileError::NotAFolder;
        case EISDIR:
            return ePlatformFileError::IsAFolder;
        case ENOTEMPTY:
            return ePlatformFileError::NotEmpty;
        case EXDEV:
            return ePlatformFileError::CrossDevice;
        case ENAMETOOLONG:
            return ePlatformFileError::NameTooLong;
        case EINVAL:
        case ENOSYS:
        case EOPNOTSUPP:
            return ePlatformFileError::NotSupported;
        default:
            return ePlatformFileError::Other;
    }
}

// Without the write flag the file is opened read-only, even if no flag is given. The permissions
// matter only when the call creates the file, and the process umask still trims them. Returns a
// negative value on failure.
int PlatformOpenFile(const char* path, unsigned flags, std::uint32_t permissions)
{
    int mode = O_RDONLY;
    if ((flags & kPlatformOpenWrite) != 0)
        mode = (flags & kPlatformOpenRead) != 0 ? O_RDWR : O_WRONLY;
    if ((flags & kPlatformOpenCreate) != 0)
        mode |= O_CREAT;
    if ((flags & kPlatformOpenExclusive) != 0)
        mode |= O_EXCL;
    if ((flags & kPlatformOpenTruncate) != 0)
        mode |= O_TRUNC;
    int file;
    // A signal can interrupt a blocking open, which is then simply repeated. Close-on-exec keeps
    // the descriptor out of programs started later.
    do
        file = open(path, mode | O_CLOEXEC, static_cast<mode_t>(permissions));
    while (file < 0 && errno == EINTR);
    return file;
}

bool PlatformCloseFile(int file)
{
    // The descriptor is gone even when close reports an error, so it is never retried.
    return close(file) == 0 || errno == EINTR;
}

// Loops because one read may return less than asked. Reaching the end is success with done below
// count: 8 bytes asked at offset 6 of a 10-byte file give true and done 4. On failure done still
// counts the bytes already read.
bool PlatformReadFileAt(int file, void* buffer, std::size_t count, std::uint64_t offset,
                        std::size_t& done)
{
    done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count)
    {
        ssize_t got = pread(file, bytes + done, count - done, static_cast<off_t>(offset + done));
        // A pipe has no offsets: it is read where it stands, which is where a reader that goes
        // through it in order asks.
        if (got < 0 && errno == ESPIPE)
            got = read(file, bytes + done, count - done);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Continues after a partial write from the first byte not yet written; on failure done tells how
// many bytes went out.
bool PlatformWriteFileAt(int file, const void* data, std::size_t count, std::uint64_t offset,
                         std::size_t& done)
{
    done = 0;
    const auto* bytes = static_cast<const char*>(data);
    while (done < count)
    {
        const ssize_t put =
            pwrite(file, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool PlatformSetFileLength(int file, std::uint64_t length)
{
    return ftruncate(file, static_cast<off_t>(length)) == 0;
}

bool PlatformSyncFile(int file)
{
    return fsync(file) == 0;
}

bool PlatformGetOpenFileStatus(int file, PlatformFileStatus& status)
{
    // An empty path with this flag makes statx query the descriptor itself.
    return _Statx(file, "", AT_EMPTY_PATH, status);
}

// Takes an exclusive advisory lock on the whole file, which stops only those who also use flock.
// Without wait, a lock held elsewhere makes it return false at once.
bool PlatformLockFile(int file, bool wait)
{
    int result;
    do
        result = flock(file, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool PlatformGetFileStatus(const char* path, bool followLinks, PlatformFileStatus& status)
{
    return _Statx(AT_FDCWD, path, followLinks ? 0 : AT_SYMLINK_NOFOLLOW, status);
}

bool PlatformSetPermissions(const char* path, std::uint32_t permissions)
{
    return chmod(path, static_cast<mode_t>(permissions)) == 0;
}

bool PlatformDeleteFile(const char* path)
{
    return unlink(path) == 0;
}

bool PlatformMakeFolder(const char* path)
{
    return mkdir(path, 0777) == 0;
}

bool PlatformRemoveFolder(const char* path)
{
    return rmdir(path) == 0;
}

bool PlatformLinkFile(const char* from, const char* to)
{
    return link(from, to) == 0;
}

bool PlatformRenameNoReplace(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean that the no-replace flag is unavailable; others, such as an
    // existing target, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the no-replace rename: a hard link refuses an existing target too.
    if (link(from, to) == 0)
    {
        if (unlink(from) == 0)
            return true;
        // Both names now exist, so the new one is removed again. That call may change errno, hence
        // the saved value from the first failure.
        const int error = errno;
        unlink(to);
        errno = error;
        return false;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    // Folders, or no hard links at all: test, then rename.
    struct stat target = {};
    if (lstat(to, &target) == 0)
    {
        errno = EEXIST;
        return false;
    }
    return rename(from, to) == 0;
}

bool PlatformRenameReplace(const char* from, const char* to)
{
    return rename(from, to) == 0;
}

// A new or renamed entry is stored in its folder, so syncing the file alone need not make the name
// durable. The folder for "a/b" is "a", for "/b" it is "/", and for "b" it is the current one.
bool PlatformSyncParentFolder(const char* path)
{
    const std::string file = path;
    const std::size_t slash = file.rfind('/');
    const std::string name =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
    const int folder = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool ok = fsync(folder) == 0;
    close(folder);
    return ok;
}

bool PlatformResolvePath(const char* path, std::string& out)
{
    char* resolved = realpath(path, nullptr);
    if (!resolved)
        return false;
    out = resolved;
    std::free(resolved);
    return true;
}

bool PlatformGetCurrentFolder(std::string& out)
{
    char* folder = getcwd(nullptr, 0);
    if (!folder)
        return false;
    out = folder;
    std::free(folder);
    return true;
}

bool PlatformGetProgramPath(std::string& out)
{
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminator and cuts long results silently, so a completely filled buffer
    // counts as cut off.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return false;
    buffer.resize(static_cast<std::size_t>(length));
    out = buffer;
    return true;
}

std::string PlatformGetTempFolder()
{
    const char* folder = std::getenv("TMPDIR");
    std::string result = folder && *folder ? folder : "/tmp";
    // "/var/tmp//" becomes "/var/tmp", while a lone "/" is kept.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

PlatformFolder* PlatformOpenFolder(const char* path)
{
    DIR* dir = opendir(*path ? path : ".");
    if (!dir)
        return nullptr;
    auto* folder = new PlatformFolder;
    folder->dir = dir;
    folder->path = *path ? path : ".";
    if (folder->path.back() != '/')
        folder->path += '/';
    return folder;
}

// The "." and ".." entries are passed on like the rest. For a link, isLink is set and kind
// describes its target, or Other if the target can't be queried.
bool PlatformReadFolder(PlatformFolder* folder, PlatformFolderEntry& entry)
{
    // readdir returns null both at the end and on failure; with errno cleared first,
    // PlatformFileLastError answers None at the end.
    errno = 0;
    const dirent* item = readdir(folder->dir);
    if (!item)
        return false;
    entry.name = item->d_name;
    entry.isLink = item->d_type == DT_LNK;
    switch (item->d_type)
    {
        case DT_REG:
            entry.kind = ePlatformEntryKind::File;
            return true;
        case DT_DIR:
            entry.kind = ePlatformEntryKind::Folder;
            return true;
        case DT_LNK:
        case DT_UNKNOWN:
            break;
        default:
            entry.kind = ePlatformEntryKind::Other;
            return true;
    }
    // Links, and file systems that give no type, need a look at the entry itself.
    PlatformFileStatus status;
    const std::string path = folder->path + entry.name;
    // Without a type from the folder, the entry is first queried unfollowed to find out whether it
    // is a link.
    if (!entry.isLink && PlatformGetFileStatus(path.c_str(), false, status) &&
        status.kind == ePlatformEntryKind::Link)
        entry.isLink = true;
    entry.kind = ePlatformEntryKind::Other;
    if (PlatformGetFileStatus(path.c_str(), true, status))
        entry.kind = status.kind;
    return true;
}

void PlatformCloseFolder(PlatformFolder* folder)
{
    if (!folder)
        return;
    closedir(folder->dir);
    delete folder;
}
