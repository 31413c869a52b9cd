#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

class cIKWDBRecord;
class cIKWDBSegment;
class cIKWString;
class cKWDBFileTypeTable;
class cPXString;

constexpr Uint32 kKWDBSegmentDirectoryFilesIID = 0x856c8cf7;
constexpr Uint32 kKWDBSegmentDirectoryFilesCID = 0xa079ce1b;

// File modes of the records of a loose-file folder: read an existing file, rewrite an existing
// file, create a new file.
constexpr Uint32 kKWDBFileModeRead = 1;
constexpr Uint32 kKWDBFileModeRewrite = 2;
constexpr Uint32 kKWDBFileModeCreate = 3;

// The loose-file side of a segment over one folder: each file whose extension has a type rule
// is a record, its key made from its name, its bytes the whole file. The folder's "CN_DBSDF"
// location definitions of the segment's group give the rules.
class cIKWDBSegmentDirectoryFiles : public cIKWUnknown
{
public:
    // Without a new reference.
    virtual cIKWDBSegment* GetDBSegment() = 0;
    virtual bool Init(Uint32 segmentId, const cIKWString* path, Uint32 flags) = 0;
    virtual bool InitDefault() = 0;
    virtual bool Shutdown() = 0;
    // The segment's own path string, always ending in a separator once set.
    virtual const cPXString& GetPathString() const = 0;
    virtual void GetPath(cIKWString& out) = 0;
    // Refused while open; a separator is added when the path ends in none.
    virtual bool SetPath(const cIKWString& path) = 0;
    virtual void SetGroupID(Uint32 group) = 0;
    virtual Uint32 GetGroupID() = 0;
    // The segment's own table, without a reference: not to be released.
    virtual cKWDBFileTypeTable* GetTypeTable() = 0;
    // A new table with one reference for the caller, holding a copy of the rules.
    virtual bool GetTypeTableCopy(cKWDBFileTypeTable** out) = 0;
    virtual bool AddTypeRule(Uint32 type, const cIKWString& extension) = 0;
    // Where a key written in hexadecimal is looked for in a file name: its start, its end.
    virtual void SetHexNameMode(bool prefix, bool suffix) = 0;
    // Whether a name without a hexadecimal key gets an instance hashed from the name.
    virtual void SetNameHashMode(bool on) = 0;
    virtual bool GetFileName(const cKWPersistResourceKey& key, cIKWString& out) = 0;
    // The folder path followed by the key's file name.
    virtual bool GetFilePath(const cKWPersistResourceKey& key, cIKWString& out) = 0;
    // The base name is the file name without its last "." and extension; the extension comes
    // without its dot.
    virtual bool MakeKeyForFile(const cIKWString& baseName, const cIKWString& extension,
                                cKWPersistResourceKey& out) = 0;
    virtual bool IsRecordFile(const cIKWString& fileName) = 0;
    // A key of the type in the segment's group that no file of the folder uses.
    virtual bool MakeUniqueKey(Uint32 type, cKWPersistResourceKey& out) = 0;
    // Without an array the number of files; with one the names in key order, copied into the
    // array's strings until the maximum or a null slot, and their count.
    virtual Uint32 GetFileNames(cIKWString** names, Uint32 maximum) = 0;
    virtual bool IsAutoRefresh() = 0;
    // Seconds below 15 count as 15; the period applies from the next arming of the timer.
    virtual bool SetAutoRefresh(bool on, Uint32 seconds) = 0;
    // Takes in files that appeared and drops those that went; true when anything was passed on.
    virtual bool Refresh() = 0;
    virtual bool OpenRecordForRewrite(const cKWPersistResourceKey& key, cIKWDBRecord** out) = 0;
    // mode is a file mode: kKWDBFileModeRead, kKWDBFileModeRewrite or kKWDBFileModeCreate.
    virtual bool OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out, Uint32 mode) = 0;
    virtual bool ScanFolder() = 0;
    virtual bool UpdateFile(const cIKWString& fileName, bool add) = 0;
    // The name is the key's instance (and group when it is not the segment's) in hexadecimal;
    // the extension is the first of the type's rules.
    virtual bool MakeFileNameForKey(const cKWPersistResourceKey& key, cIKWString& name,
                                    cIKWString& extension) = 0;
};
