#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The thin layer over the system's file and folder calls. Paths are in the system's own form:
// '/' separates folders and names are UTF-8 bytes. A failing call answers false (or -1, or null)
// and leaves its reason for PlatformFileLastError on the calling thread.

enum class ePlatformFileError
{
    None,
    NotFound,
    AccessDenied,
    AlreadyExists,
    NotAFolder,
    IsAFolder,
    NotEmpty,
    CrossDevice,
    NameTooLong,
    NotSupported,
    Other
};

// The reason of the calling thread's last failed call.
ePlatformFileError PlatformFileLastError();

enum class ePlatformEntryKind
{
    File,
    Folder,
    Link,
    Other
};

struct PlatformFileStatus
{
    ePlatformEntryKind kind = ePlatformEntryKind::Other;
    std::uint64_t size = 0;
    // Seconds since 1970; the creation time only when the file system records one.
    bool hasCreationTime = false;
    std::int64_t creationTime = 0;
    std::int64_t writeTime = 0;
    std::int64_t accessTime = 0;
    // The permission bits (rwx for owner, group and others).
    std::uint32_t permissions = 0;
    // Together they name the file: two paths with equal values are the same file.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Open flags, combined.
constexpr unsigned kPlatformOpenRead = 1;
constexpr unsigned kPlatformOpenWrite = 2;
constexpr unsigned kPlatformOpenCreate = 4;
// With kPlatformOpenCreate: fails when the file exists.
constexpr unsigned kPlatformOpenExclusive = 8;
constexpr unsigned kPlatformOpenTruncate = 16;

// Permission bits given to a created file before the process's mask applies.
constexpr std::uint32_t kPlatformDefaultFilePermissions = 0666;

// Answers the descriptor, or -1.
int PlatformOpenFile(const char* path, unsigned flags,
                     std::uint32_t permissions = kPlatformDefaultFilePermissions);
bool PlatformCloseFile(int file);
// Read and write at an offset, repeating until all is done, the end is met or an error occurs;
// done counts what was transferred either way. A pipe, which has no offsets, is read on from
// where it stands.
bool PlatformReadFileAt(int file, void* buffer, std::size_t count, std::uint64_t offset,
                        std::size_t& done);
bool PlatformWriteFileAt(int file, const void* data, std::size_t count, std::uint64_t offset,
                         std::size_t& done);
bool PlatformSetFileLength(int file, std::uint64_t length);
bool PlatformSyncFile(int file);
bool PlatformGetOpenFileStatus(int file, PlatformFileStatus& status);
// Takes the exclusive lock of the open file, which excludes every other open of it, in this
// process too; without wait false at once when it is taken. Closing the descriptor lets it go,
// as does the end of the process, however it ends.
bool PlatformLockFile(int file, bool wait);

// Without followLinks a symbolic link reports kind Link.
bool PlatformGetFileStatus(const char* path, bool followLinks, PlatformFileStatus& status);
bool PlatformSetPermissions(const char* path, std::uint32_t permissions);
bool PlatformDeleteFile(const char* path);
bool PlatformMakeFolder(const char* path);
bool PlatformRemoveFolder(const char* path);
// A second name for the file, which stays one file under both; fails when the target exists,
// on another file system, or where the file system has no hard links.
bool PlatformLinkFile(const char* from, const char* to);
// Renames a file or folder; fails when the target exists (also on file systems whose rename
// would replace it).
bool PlatformRenameNoReplace(const char* from, const char* to);
// Renames a file over the target in one step: a reader sees the old file or the new one.
bool PlatformRenameReplace(const char* from, const char* to);
// Makes the entries of the folder that holds the path (a rename or a creation there) reach the
// disk.
bool PlatformSyncParentFolder(const char* path);
// The absolute path with every symbolic link resolved.
bool PlatformResolvePath(const char* path, std::string& out);

bool PlatformGetCurrentFolder(std::string& out);
bool PlatformGetProgramPath(std::string& out);
// $TMPDIR when set, else /tmp; without a trailing '/'.
std::string PlatformGetTempFolder();

// A listing of one folder in the order the file system gives, "." and ".." included.
struct PlatformFolder;
struct PlatformFolderEntry
{
    std::string name;
    // File, Folder or Other, a symbolic link counting as what it points to (Other when it points
    // nowhere); isLink tells that it is one.
    ePlatformEntryKind kind = ePlatformEntryKind::Other;
    bool isLink = false;
};

PlatformFolder* PlatformOpenFolder(const char* path);
// False at the end of the listing.
bool PlatformReadFolder(PlatformFolder* folder, PlatformFolderEntry& entry);
void PlatformCloseFolder(PlatformFolder* folder);
