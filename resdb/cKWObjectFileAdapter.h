#pragma once

#include "resdb/cIKWStreamAdapter.h"
#include "util/cIPXFile.h"
#include "util/cKWRefPtr.h"

class cIKWDBTypedRecord;

// The record-file adaptor: the file interface over an open record, so that code written for
// files reads and writes records. Without a record every operation fails (false, 0 or -1).
class cKWObjectFileAdapter final : public cIKWStreamAdapter, public cIPXFile
{
public:
    cKWObjectFileAdapter();

    // cIKWUnknown: kKWStreamAdapterIID and 1 give the adaptor, kPXFileIID its file interface.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // cIKWStreamAdapter
    bool Attach(cIKWDBTypedRecord* record) override;
    bool SetSegment(cIKWDBSegment* segment) override;
    cIPXFile* GetFile() override { return this; }

    // cIPXFile. A record is attached, never opened by path.
    bool Open(Uint32 access, Uint32 creation, Uint32 share) override;
    bool IsOpen() const override;
    // Closes the record through its segment and lets it go.
    bool Close() override;
    Uint32 GetPosition() const override;
    Uint32 GetSize() const override;
    bool SetLength(Uint32 length) override;
    Uint32 SeekToStart() override;
    Uint32 SeekToEnd() override;
    Uint32 SeekRelative(Sint32 offset) override;
    Uint32 SeekTo(Uint32 position) override;
    Uint32 Seek(Sint32 offset, Uint32 origin) override;
    bool ReadExact(void* buffer, Uint32 count) override;
    bool Read(void* buffer, Uint32& count) override;
    bool WriteExact(const void* data, Uint32 count) override;
    bool Write(const void* data, Uint32& count) override;
    bool Flush() override;
    void SetPath(const cIKWString& path) override;
    void GetPath(cIKWString& out) const override;
    bool GetOpenFlags(Uint32& access, Uint32& creation, Uint32& share) const override;
    bool SetBufferSizes(Sint32 readSize, Sint32 writeSize) override;
    bool CopyFrom(const cIKWString& source, bool overwrite) override;
    bool Delete() override;

private:
    ~cKWObjectFileAdapter() override;

    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWDBSegment> mpSegment;
    cKWRefPtr<cIKWDBTypedRecord> mpRecord;
};
