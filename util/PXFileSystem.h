#pragma once

#include "util/cPXString.h"

#include <vector>

// Files and folders on disk. Paths are UTF-8 and may use '\' as well as '/'. Every operation
// answers failure by its result (false, -1 or 0) and never throws.

// True for a file or a folder.
bool PXFileExists(const cPXString& path);
bool PXDirectoryExists(const cPXString& path);
// True when a search for the pattern (wildcards in its last component) finds an entry other
// than "." and "..".
bool PXPathExists(const cPXString& pattern);
// The size (low 32 bits) of the first plain file that the path or pattern names; -1 when none.
Sint32 PXFindFile(const cPXString& path);

// Creates every missing level of the folder path.
bool PXCreateDirectoryTree(const cPXString& path);
// When the plain removal fails and recursive is set, the folder's files and sub-folders are
// removed first and the removal tried again. A symbolic link inside is removed, never followed.
bool PXRemoveDirectory(const cPXString& path, bool recursive);
bool PXDeleteFile(const cPXString& path);
// Fails when the target exists; a file may move to another file system (copied, then deleted).
bool PXMoveFile(const cPXString& from, const cPXString& to);
// Renames the file over the target in one step, so the target's path always names a whole file,
// and makes the rename reach the disk; the file keeps the target's permission bits. A failure
// leaves the target as it was.
bool PXReplaceFile(const cPXString& from, const cPXString& to);
// A second name for the file: both name one file, so a write through either changes what the
// other reads, and the file goes only with its last name. False when the target exists, the
// source is a folder or missing, or the file system cannot give one file two names.
bool PXLinkFile(const cPXString& from, const cPXString& to);
// An existing target is replaced only with overwrite. The copy takes the source's permissions;
// a file is never copied onto itself.
bool PXCopyFile(const cPXString& from, const cPXString& to, bool overwrite);
// Creates the file, or opens an existing one, and closes it.
bool PXCreateFile(const cPXString& path);
// An existing file opened for reading and writing, or a missing one created and deleted again.
bool PXCanWriteFile(const cPXString& path);

// Access modes as the C library's access test numbers them.
constexpr Uint32 kPXAccessExists = 0;
constexpr Uint32 kPXAccessWrite = 2;
constexpr Uint32 kPXAccessRead = 4;
// Whether the file exists and has the access of every bit given; write access is the absence of
// the read-only state, which here is the owner's write permission.
bool PXFileHasAccess(const cPXString& path, Uint32 mode);
// Gives (allow) the owner the access of the mode's bits, or takes it away from everyone.
bool PXSetFileAccess(const cPXString& path, Uint32 mode, bool allow);

constexpr Uint32 kPXFileTimeCreation = 1;
constexpr Uint32 kPXFileTimeLastWrite = 2;
constexpr Uint32 kPXFileTimeLastAccess = 3;
// Seconds since 1970; 0 when the status cannot be read. A file system that keeps no creation
// time answers the last-write time for it.
Uint32 PXGetFileTime(const cPXString& path, Uint32 which);

// The name-making tries at most this many numbers.
constexpr Uint32 kPXTempNameTries = 10000;
// Splits the path into folder and name prefix ("PX_" when empty; the system temporary folder
// when there is no folder part) and creates, as a new empty file, the first free name of folder,
// prefix, a decimal number and the extension (".tmp" when null); the number starts at the
// current time in seconds and counts down. On success the path holds the new name.
bool PXMakeTempFileNameInPlace(cIKWString& path, const char* extension = nullptr);
// The same with the folder given apart (the system temporary folder when empty) and the prefix
// held in name; name receives the full path of the created file.
bool PXMakeTempFileName(const cPXString& folder, cIKWString& name, const char* extension = nullptr);
// The same, and the new file is held from its creation on: PXDeleteFileUnlessHeld leaves it alone
// until PXLetGoOfFile, or the end of the process however it ends, lets the hold go. A holder
// deletes or renames its file only while it holds it. Answers the hold, or -1.
Sint32 PXMakeHeldTempFileName(const cPXString& folder, cIKWString& name,
                              const char* extension = nullptr);
void PXLetGoOfFile(Sint32 hold);
// Deletes the file unless it is held; true when it was deleted.
bool PXDeleteFileUnlessHeld(const cPXString& path);
// Deletes, unless held, every plain file of the folder that has the name-making's form with the
// default prefix: "PX_", a decimal number and the extension (".tmp" when null); no other name
// is touched. An empty folder, or the system temporary folder, where such names may be anyone's,
// is left alone. Answers the count deleted.
Uint32 PXDeleteUnheldTempFiles(const cPXString& folder, const char* extension = nullptr);

// The system's temporary folder with a trailing '/'.
void PXGetTempFolder(cIKWString& out);
// The full path of the running program.
bool PXGetModuleFileName(cIKWString& out);

// Drive types.
constexpr Uint32 kPXDriveOther = 0;
constexpr Uint32 kPXDriveFixed = 1;
constexpr Uint32 kPXDriveRemovable = 2;
constexpr Uint32 kPXDriveCDROM = 3;
constexpr Uint32 kPXDriveRAMDisk = 4;
constexpr Uint32 kPXDriveNetwork = 5;
// There are no drive letters: the one drive is the root "/", a fixed disk.
bool PXGetLogicalDrives(std::vector<cPXString>& names, std::vector<Uint32>& types);

// The shortcut files of this system are symbolic links: for one, out receives the full path it
// leads to and the answer is true; for anything else false.
bool PXResolveShortcut(const cPXString& path, cIKWString& out);
