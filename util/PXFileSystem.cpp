/*
 * Carries out file and folder operations by turning each path into the system's form and handing
 * it to the Platform calls, with the multi-step work built on top: copying, emptying folders,
 * moving between file systems and making temporary names. Files are compared by device and inode
 * where a path alone could mislead. Held temporary files rest on a lock that lives as long as the
 * open descriptor: the maker locks and then checks the name, and the cleanup does the same before
 * it deletes. Results that go to a caller's string are written only on success.
 */
#include "util/PXFileSystem.h"

#include "platform/PlatformFile.h"
#include "util/PXPath.h"
#include "util/cPXDirectoryIterator.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace
{

constexpr size_t kCopyBlockSize = 64 * 1024;
constexpr std::uint32_t kWriteBits = 0222;
constexpr std::uint32_t kReadBits = 0444;

bool _GetStatus(const cPXString& path, bool followLinks, PlatformFileStatus& status)
{
    return PlatformGetFileStatus(PXToSystemPath(path).c_str(), followLinks, status);
}

// A missing path is of no kind and gives false. Without followLinks a link to a folder counts as a
// link, not as a folder.
bool _IsKind(const std::string& path, ePlatformEntryKind kind, bool followLinks)
{
    PlatformFileStatus status;
    return PlatformGetFileStatus(path.c_str(), followLinks, status) && status.kind == kind;
}

// Paths in the system's form. A target that this call created or truncated is deleted again
// when the copy fails, so no half-written file is left behind.
bool _CopyFile(const std::string& from, const std::string& to, bool overwrite, bool sync)
{
    const int source = PlatformOpenFile(from.c_str(), kPlatformOpenRead);
    if (source < 0)
        return false;
    PlatformFileStatus sourceStatus;
    PlatformFileStatus targetStatus;
    // These tests must precede the opening of the target: opening with truncation would empty the
    // source if both paths, perhaps through a link, name one file.
    if (!PlatformGetOpenFileStatus(source, sourceStatus) ||
        sourceStatus.kind != ePlatformEntryKind::File ||
        (PlatformGetFileStatus(to.c_str(), true, targetStatus) &&
         targetStatus.device == sourceStatus.device && targetStatus.inode == sourceStatus.inode))
    {
        PlatformCloseFile(source);
        return false;
    }
    const std::uint32_t permissions = sourceStatus.permissions & 0777;
    // Without overwrite the exclusive flag makes an existing target fail the open itself, so there
    // is no gap between a test and the creation. That failure returns before the deletion below,
    // and the existing file stays as it was.
    const int target =
        PlatformOpenFile(to.c_str(),
                         kPlatformOpenWrite | kPlatformOpenCreate |
                             (overwrite ? kPlatformOpenTruncate : kPlatformOpenExclusive),
                         permissions);
    if (target < 0)
    {
        PlatformCloseFile(source);
        return false;
    }
    std::string block(kCopyBlockSize, '\0');
    std::uint64_t offset = 0;
    bool ok = true;
    // Source and target are read and written at the same offset, block by block, until a read
    // gives nothing. A file of 100000 bytes takes blocks of 65536 and 34464 and then the empty
    // read.
    while (ok)
    {
        size_t got = 0;
        size_t put = 0;
        ok = PlatformReadFileAt(source, block.data(), block.size(), offset, got);
        if (!ok || got == 0)
            break;
        ok = PlatformWriteFileAt(target, block.data(), got, offset, put);
        offset += got;
    }
    if (ok && sync)
        ok = PlatformSyncFile(target);
    // The close stands first in the expression so that it runs even after a failure, and its own
    // failure counts, as a write error may show up only then.
    ok = PlatformCloseFile(target) && ok;
    PlatformCloseFile(source);
    // The permissions handed to the open matter for a newly created file; setting them here also
    // covers a target that existed before.
    if (ok)
        ok = PlatformSetPermissions(to.c_str(), permissions);
    if (!ok)
        PlatformDeleteFile(to.c_str());
    return ok;
}

bool _RemoveFolder(const std::string& path, bool recursive)
{
    if (PlatformRemoveFolder(path.c_str()))
        return true;
    // Only a real folder is emptied: a link to one is never followed.
    if (!recursive || !_IsKind(path, ePlatformEntryKind::Folder, false))
        return false;
    PlatformFolder* folder = PlatformOpenFolder(path.c_str());
    if (!folder)
        return false;
    // The listing is finished and closed before anything is deleted, so the deletions do not
    // disturb the reading of the folder.
    std::vector<PlatformFolderEntry> entries;
    PlatformFolderEntry entry;
    while (PlatformReadFolder(folder, entry))
        if (entry.name != "." && entry.name != "..")
            entries.push_back(entry);
    PlatformCloseFolder(folder);
    // Needs a path that is not empty, which PXRemoveDirectory checks.
    const std::string base = path.back() == '/' ? path : path + '/';
    for (const PlatformFolderEntry& item : entries)
    {
        const std::string inner = base + item.name;
        // Failures inside are not collected: an entry that stays makes the final removal of this
        // folder fail, and that gives the answer.
        if (item.kind == ePlatformEntryKind::Folder && !item.isLink)
            _RemoveFolder(inner, true);
        else
            PlatformDeleteFile(inner.c_str());
    }
    return PlatformRemoveFolder(path.c_str());
}

// Whether the path still names the open file.
bool _NamesOpenFile(const std::string& path, int file)
{
    // While the file is open its inode cannot be given to another file, so an equal device and
    // inode pair means the same file.
    PlatformFileStatus named;
    PlatformFileStatus open;
    return PlatformGetFileStatus(path.c_str(), true, named) &&
           PlatformGetOpenFileStatus(file, open) && named.device == open.device &&
           named.inode == open.inode;
}

// With held the new file stays open and locked, and *held receives its descriptor.
bool _MakeTempFile(std::string folder, std::string prefix, const char* extension, cIKWString& out,
                   int* held = nullptr)
{
    if (folder.empty())
    {
        cPXString temp;
        PXGetTempFolder(temp);
        folder = temp.str();
    }
    else if (!PXIsPathSeparator(folder.back()))
        folder += '/';
    if (prefix.empty())
        prefix = "PX_";
    const std::string suffix = extension ? extension : ".tmp";
    // The start is held in 32 bits, but the subtraction below runs in 64, so counting down cannot
    // wrap. From 1000 the names carry 1000, 999, 998 and so on.
    const Sint32 now = static_cast<Sint32>(std::time(nullptr));
    for (Uint32 i = 0; i < kPXTempNameTries; ++i)
    {
        const std::string candidate =
            folder + prefix + std::to_string(static_cast<Sint64>(now) - i) + suffix;
        const std::string system = PXToSystemPath(candidate);
        // The exclusive creation both tests the name and claims it in one step, so two processes
        // cannot be given the same file.
        const int file =
            PlatformOpenFile(system.c_str(), kPlatformOpenRead | kPlatformOpenWrite |
                                                 kPlatformOpenCreate | kPlatformOpenExclusive);
        // Each failure to create moves on to the next number, whatever its reason, until the tries
        // run out.
        if (file < 0)
            continue;
        // Between the creation and the lock a cleanup may take the new file for a stale one and
        // delete it: then the name is no longer this file's.
        if (held && !(PlatformLockFile(file, true) && _NamesOpenFile(system, file)))
        {
            PlatformCloseFile(file);
            continue;
        }
        // The lock goes with the descriptor, so a held file must stay open; the caller closes it
        // through PXLetGoOfFile.
        if (held)
            *held = file;
        else
            PlatformCloseFile(file);
        out.FromChar(candidate.c_str(), static_cast<Uint32>(candidate.size()));
        return true;
    }
    return false;
}

} // namespace

bool PXFileExists(const cPXString& path)
{
    PlatformFileStatus status;
    // Links are followed, so a link whose target is gone counts as missing.
    return _GetStatus(path, true, status);
}

bool PXDirectoryExists(const cPXString& path)
{
    PlatformFileStatus status;
    return _GetStatus(path, true, status) && status.kind == ePlatformEntryKind::Folder;
}

bool PXPathExists(const cPXString& pattern)
{
    cPXString folder;
    cPXString name;
    PXSplitPath(pattern, folder, name);
    if (!PXHasWildcards(name))
        return PXFileExists(pattern);
    cPXDirectoryIterator search(folder, name);
    cPXString found;
    Uint32 kind = 0;
    return search.FindNextEntry(found, kind);
}

Sint32 PXFindFile(const cPXString& path)
{
    cPXString folder;
    cPXString name;
    PXSplitPath(path, folder, name);
    cPXString file(path);
    // With wildcards the first match of the search decides; the others are not looked at.
    if (PXHasWildcards(name))
    {
        cPXDirectoryIterator search(folder, name);
        cPXString found;
        if (!search.FindNextFile(found))
            return -1;
        file = folder + found;
    }
    PlatformFileStatus status;
    if (!_GetStatus(file, true, status) || status.kind != ePlatformEntryKind::File)
        return -1;
    // The size is cut to its low 32 bits: a file of 5 GiB answers 1073741824, which is 1 GiB.
    return static_cast<Sint32>(static_cast<Uint32>(status.size));
}

bool PXCreateDirectoryTree(const cPXString& path)
{
    const std::string folder = PXToSystemPath(path);
    if (folder.empty())
        return false;
    // Each end marks a prefix of the path that is one level. For "/a/b" the levels are "/a" at end
    // 2 and "/a/b" at end 4; the bare root is skipped.
    for (size_t end = 1; end <= folder.size(); ++end)
    {
        if (end < folder.size() && folder[end] != '/')
            continue;
        // A prefix that ends in a slash comes from the root, a doubled slash or a trailing one,
        // and names no new level.
        if (folder[end - 1] == '/')
            continue;
        const std::string level = folder.substr(0, end);
        if (_IsKind(level, ePlatformEntryKind::Folder, true))
            continue;
        // Another process may create the level between the test and this call. That is accepted
        // when a folder now stands there, while a plain file of that name is a failure.
        if (!PlatformMakeFolder(level.c_str()) &&
            !(PlatformFileLastError() == ePlatformFileError::AlreadyExists &&
              _IsKind(level, ePlatformEntryKind::Folder, true)))
            return false;
    }
    return true;
}

bool PXRemoveDirectory(const cPXString& path, bool recursive)
{
    const std::string folder = PXToSystemPath(path);
    return !folder.empty() && _RemoveFolder(folder, recursive);
}

bool PXDeleteFile(const cPXString& path)
{
    return PlatformDeleteFile(PXToSystemPath(path).c_str());
}

bool PXMoveFile(const cPXString& from, const cPXString& to)
{
    const std::string source = PXToSystemPath(from);
    const std::string target = PXToSystemPath(to);
    if (PlatformRenameNoReplace(source.c_str(), target.c_str()))
        return true;
    // Only a move between file systems falls back to copying, and only for a plain file: a link or
    // a folder gives false.
    if (PlatformFileLastError() != ePlatformFileError::CrossDevice ||
        !_IsKind(source, ePlatformEntryKind::File, false))
        return false;
    // The copy reaches the disk before the source goes, and a source that stays takes its copy
    // back, so the file is never lost nor doubled.
    if (!_CopyFile(source, target, false, true))
        return false;
    if (PlatformDeleteFile(source.c_str()))
        return true;
    PlatformDeleteFile(target.c_str());
    return false;
}

bool PXReplaceFile(const cPXString& from, const cPXString& to)
{
    const std::string source = PXToSystemPath(from);
    const std::string target = PXToSystemPath(to);
    // The new file takes the permission bits of the one it replaces.
    PlatformFileStatus status;
    // The permissions are set before the rename, so the target's path does not show the new file
    // with other bits in between. Without a target the file keeps its own.
    if (PlatformGetFileStatus(target.c_str(), true, status) &&
        !PlatformSetPermissions(source.c_str(), status.permissions & 07777))
        return false;
    if (!PlatformRenameReplace(source.c_str(), target.c_str()))
        return false;
    // The name is an entry of the parent folder, so that folder is what gets synced; the file's
    // contents are not written out here.
    PlatformSyncParentFolder(target.c_str());
    return true;
}

bool PXLinkFile(const cPXString& from, const cPXString& to)
{
    const std::string source = PXToSystemPath(from);
    // The kind is tested without following links, so a symbolic link as source gives false.
    return _IsKind(source, ePlatformEntryKind::File, false) &&
           PlatformLinkFile(source.c_str(), PXToSystemPath(to).c_str());
}

bool PXCopyFile(const cPXString& from, const cPXString& to, bool overwrite)
{
    return _CopyFile(PXToSystemPath(from), PXToSystemPath(to), overwrite, false);
}

bool PXCreateFile(const cPXString& path)
{
    // There is no truncate flag, so an existing file keeps its contents.
    const int file =
        PlatformOpenFile(PXToSystemPath(path).c_str(), kPlatformOpenWrite | kPlatformOpenCreate);
    return file >= 0 && PlatformCloseFile(file);
}

bool PXCanWriteFile(const cPXString& path)
{
    const std::string file = PXToSystemPath(path);
    int handle = PlatformOpenFile(file.c_str(), kPlatformOpenRead | kPlatformOpenWrite);
    if (handle >= 0)
        return PlatformCloseFile(handle);
    // Creating is tried only for a missing file; a refusal for another reason is already the
    // answer.
    if (PlatformFileLastError() != ePlatformFileError::NotFound)
        return false;
    // Exclusive creation guarantees that the file deleted below was made here, not by someone else
    // in the meantime.
    handle = PlatformOpenFile(file.c_str(), kPlatformOpenRead | kPlatformOpenWrite |
                                                kPlatformOpenCreate | kPlatformOpenExclusive);
    if (handle < 0)
        return false;
    PlatformCloseFile(handle);
    return PlatformDeleteFile(file.c_str());
}

bool PXFileHasAccess(const cPXString& path, Uint32 mode)
{
    PlatformFileStatus status;
    if (!_GetStatus(path, true, status))
        return false;
    // The owner's bits are tested, whichever user the process runs as.
    if ((mode & kPXAccessWrite) != 0 && (status.permissions & 0200) == 0)
        return false;
    return (mode & kPXAccessRead) == 0 || (status.permissions & 0400) != 0;
}

bool PXSetFileAccess(const cPXString& path, Uint32 mode, bool allow)
{
    PlatformFileStatus status;
    if (!_GetStatus(path, true, status))
        return false;
    std::uint32_t permissions = status.permissions;
    // Giving and taking are not mirror images: 0666 without write becomes 0444, and giving write
    // back makes it 0644, because only the owner regains it.
    if ((mode & kPXAccessWrite) != 0)
        permissions = allow ? permissions | 0200 : permissions & ~kWriteBits;
    if ((mode & kPXAccessRead) != 0)
        permissions = allow ? permissions | 0400 : permissions & ~kReadBits;
    return PlatformSetPermissions(PXToSystemPath(path).c_str(), permissions);
}

Uint32 PXGetFileTime(const cPXString& path, Uint32 which)
{
    PlatformFileStatus status;
    if (!_GetStatus(path, true, status))
        return 0;
    switch (which)
    {
        case kPXFileTimeCreation:
            return static_cast<Uint32>(status.hasCreationTime ? status.creationTime
                                                              : status.writeTime);
        case kPXFileTimeLastWrite:
            return static_cast<Uint32>(status.writeTime);
        case kPXFileTimeLastAccess:
            return static_cast<Uint32>(status.accessTime);
        default:
            return 0;
    }
}

bool PXMakeTempFileNameInPlace(cIKWString& path, const char* extension)
{
    // The text is copied first because path is also the output. It is overwritten only on success,
    // so after a failure it still holds the old prefix.
    const cPXString text(path);
    cPXString folder;
    cPXString prefix;
    PXSplitPath(text, folder, prefix);
    return _MakeTempFile(folder.str(), prefix.str(), extension, path);
}

bool PXMakeTempFileName(const cPXString& folder, cIKWString& name, const char* extension)
{
    const cPXString prefix(name);
    return _MakeTempFile(folder.str(), prefix.str(), extension, name);
}

Sint32 PXMakeHeldTempFileName(const cPXString& folder, cIKWString& name, const char* extension)
{
    const cPXString prefix(name);
    int held = -1;
    return _MakeTempFile(folder.str(), prefix.str(), extension, name, &held) ? held : -1;
}

void PXLetGoOfFile(Sint32 hold)
{
    // A negative hold is ignored, so the answer of a failed PXMakeHeldTempFileName may be passed
    // in directly.
    if (hold >= 0)
        PlatformCloseFile(hold);
}

bool PXDeleteFileUnlessHeld(const cPXString& path)
{
    const std::string system = PXToSystemPath(path);
    const int file = PlatformOpenFile(system.c_str(), kPlatformOpenRead);
    if (file < 0)
        return false;
    // A holder deletes or renames its file only while holding it, so a file locked here that
    // the path still names is no one's.
    const bool deleted = PlatformLockFile(file, false) && _NamesOpenFile(system, file) &&
                         PlatformDeleteFile(system.c_str());
    // The close comes after the deletion, so the lock covers the name check and the deletion as
    // one step.
    PlatformCloseFile(file);
    return deleted;
}

Uint32 PXDeleteUnheldTempFiles(const cPXString& folder, const char* extension)
{
    if (folder.IsEmpty())
        return 0;
    cPXString temp;
    PXGetTempFolder(temp);
    cPXString within(folder);
    if (!PXIsPathSeparator(within.str().back()))
        within.Append('/');
    // Both texts end in a separator by now, so "/tmp" and "/tmp/" compare alike.
    if (within == temp)
        return 0;
    constexpr std::string_view kPrefix = "PX_";
    const std::string_view suffix = extension ? extension : ".tmp";
    std::vector<cPXString> names;
    cPXDirectoryIterator(within, cPXString("PX_*")).ListFiles(names);
    Uint32 deleted = 0;
    for (const cPXString& name : names)
    {
        const std::string_view text = name.str();
        // The size test demands at least one character between prefix and suffix. "PX_.tmp" has 7
        // characters, 3 + 4, and is passed over; without the test its empty number would satisfy
        // all_of below.
        if (text.size() <= kPrefix.size() + suffix.size() || !text.starts_with(kPrefix) ||
            !text.ends_with(suffix))
            continue;
        const std::string_view number =
            text.substr(kPrefix.size(), text.size() - kPrefix.size() - suffix.size());
        if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // Adds 1 for a deleted file and 0 for one that is held or already gone.
        deleted += PXDeleteFileUnlessHeld(within + name);
    }
    return deleted;
}

void PXGetTempFolder(cIKWString& out)
{
    std::string folder = PlatformGetTempFolder();
    if (folder.back() != '/')
        folder += '/';
    out.FromChar(folder.c_str(), static_cast<Uint32>(folder.size()));
}

bool PXGetModuleFileName(cIKWString& out)
{
    std::string path;
    if (!PlatformGetProgramPath(path))
        return false;
    out.FromChar(path.c_str(), static_cast<Uint32>(path.size()));
    return true;
}

bool PXGetLogicalDrives(std::vector<cPXString>& names, std::vector<Uint32>& types)
{
    // The two lists run in parallel, and assign drops whatever the caller had in them.
    names.assign(1, cPXString("/"));
    types.assign(1, kPXDriveFixed);
    return true;
}

bool PXResolveShortcut(const cPXString& path, cIKWString& out)
{
    // Links are not followed here, as the status would otherwise describe the target and the link
    // would not be recognised.
    PlatformFileStatus status;
    std::string target;
    if (!_GetStatus(path, false, status) || status.kind != ePlatformEntryKind::Link ||
        !PlatformResolvePath(PXToSystemPath(path).c_str(), target))
        return false;
    out.FromChar(target.c_str(), static_cast<Uint32>(target.size()));
    return true;
}
