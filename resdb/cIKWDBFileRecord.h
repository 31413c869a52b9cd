#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

class cIKWString;

constexpr Uint32 kKWDBFileRecordIID = 0x856c8d04;

// A record whose bytes are one whole file on disk. A rewrite of an existing file keeps a backup
// copy until the record is closed, so that aborting it brings the old bytes back.
class cIKWDBFileRecord : public cIKWUnknown
{
public:
    // 0xFFFFFFFF when closed.
    virtual Uint32 GetSize() = 0;
    virtual bool Read(void* buffer, Uint32 size) = 0;
    virtual bool Write(const void* data, Uint32 size) = 0;
    virtual Uint32 ReadSome(void* buffer, Uint32 size) = 0;
    virtual Uint32 WriteSome(const void* data, Uint32 size) = 0;
    virtual bool GetPosition(Uint32& out) = 0;
    // origin: 0 start, 1 current, 2 end. Never past the file's size.
    virtual bool SeekTo(Uint32 position, Uint32 origin) = 0;
    virtual void Flush() = 0;
    virtual bool GetPath(cIKWString& out) = 0;
    virtual bool GetFileName(cIKWString& out) = 0;
    virtual bool GetExtension(cIKWString& out) = 0;
    // mode is a file mode of the loose-file folder segment (read, rewrite, create).
    virtual bool Open(const cKWPersistResourceKey& key, const cIKWString& path, Uint32 mode) = 0;
    // Keeps what was written.
    virtual bool Close() = 0;
    // Drops what was written; a rewritten file gets its old bytes back.
    virtual bool Abort() = 0;
};
