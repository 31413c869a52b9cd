#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

constexpr Uint32 kKWDBRecordIID = 0xe56b8f03;

// Record open modes, as OpenRecord takes them and a record keeps them.
constexpr Uint32 kKWDBRecordModeRead = 1;
constexpr Uint32 kKWDBRecordModeWrite = 2;
constexpr Uint32 kKWDBRecordModeReadWrite = 3;

// An open record of a database segment: its key and mode, its bytes with a position, and
// closing through its segment. A record is used by one thread at a time.
class cIKWDBRecord : public cIKWUnknown
{
public:
    // Copies the key into out and answers out.
    virtual cKWPersistResourceKey* GetKey(cKWPersistResourceKey& out) const = 0;
    virtual Uint16 GetOpenMode() const = 0;
    // Hands the record back to its segment, which keeps what was written; false without one.
    virtual bool Close() = 0;
    virtual bool Read(void* buffer, Uint32 size) = 0;
    virtual bool Write(const void* data, Uint32 size) = 0;
    virtual Uint32 GetSize() = 0;
    virtual bool SetSize(Uint32 size) = 0;
    virtual Uint32 GetPosition() = 0;
    virtual bool Seek(Uint32 position) = 0;
    virtual bool SeekRelative(Sint32 offset) = 0;
    virtual void SetKey(const cKWPersistResourceKey& key) = 0;
    virtual void SetOpenMode(Uint16 mode) = 0;
};
