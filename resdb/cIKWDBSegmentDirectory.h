#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

class cIKWDBSegment;
class cIKWDBSegmentPackedFile;
class cIKWPersistResourceKeyFilter;
class cIKWString;

constexpr Uint32 kKWDBSegmentDirectoryIID = 0xe90f85f3;
constexpr Uint32 kKWDBSegmentDirectoryCID = 0x090f8619;

// The folder side of a read-only segment over every packed database file of a folder tree whose
// name matches a pattern ("*.dat" unless set): which file supplies each key, and merging them all
// into one packed file.
class cIKWDBSegmentDirectory : public cIKWUnknown
{
public:
    // Used from the next Open on.
    virtual void SetPattern(const cIKWString& pattern) = 0;
    // The number of records copied, or -1 when the target cannot be opened for writing.
    virtual Sint32 ExportToPackedFile(const cIKWString& path,
                                      const cIKWPersistResourceKeyFilter* filter) = 0;
    virtual Sint32 ExportTo(cIKWDBSegmentPackedFile* target,
                            const cIKWPersistResourceKeyFilter* filter) = 0;
    // The file that supplies the key, with a reference for the caller.
    virtual bool GetSegmentForKey(const cKWPersistResourceKey& key, cIKWDBSegment** out) = 0;
    virtual Uint32 GetSegmentCount() = 0;
    // Without a new reference; null for an index at or past the count.
    virtual cIKWDBSegment* GetSegmentAt(Uint32 index) = 0;
    // A null segment changes nothing.
    virtual void SetSegmentForKey(const cKWPersistResourceKey& key, cIKWDBSegment* segment) = 0;
    virtual void RemoveKey(const cKWPersistResourceKey& key) = 0;
};
