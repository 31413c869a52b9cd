#pragma once

#include "util/cIKWUnknown.h"

class cIKWDBSegment;
class cIKWDBTypedRecord;
class cIPXFile;

constexpr Uint32 kKWStreamAdapterIID = 0x8a32c0ac;
constexpr Uint32 kKWObjectFileAdapterCID = 0x0a32c0da;

// Shows an open record as a file: code that reads files reads the record through the file
// interface that GetFile gives.
class cIKWStreamAdapter : public cIKWUnknown
{
public:
    // Holds the record (a reference added, the previous one released); true.
    virtual bool Attach(cIKWDBTypedRecord* record) = 0;
    // Holds the segment the record came from, releasing the previous one; true.
    virtual bool SetSegment(cIKWDBSegment* segment) = 0;
    // The adaptor's file interface, without a new reference.
    virtual cIPXFile* GetFile() = 0;

    // The names under which other parts of the game attach a record and take the file.
    bool SetSource(cIKWDBTypedRecord* record) { return Attach(record); }
    bool SetInner(cIKWDBTypedRecord* record) { return Attach(record); }
    cIPXFile* GetStream() { return GetFile(); }
};
