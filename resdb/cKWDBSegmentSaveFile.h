#pragma once

#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "util/cKWRefPtr.h"

class cIKWMessageServer;
class cIKWPersistObjectTable;

// A city's save file: a packed-file segment whose records are opened as save-file records, with
// the object table that stores the city's objects and progress messages while it loads or
// saves. Closing saves objects that were registered but not yet saved.
class cKWDBSegmentSaveFile : public cKWDBSegmentPackedFile, public cIKWDBSegmentSaveFile
{
public:
    cKWDBSegmentSaveFile();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Open(bool read, bool write) override;
    bool Close() override;
    bool Shutdown() override;

    cIKWDBSegment* GetDBSegment() override { return cKWDBSegmentPackedFile::GetDBSegment(); }
    cIKWPersistObjectTable* GetObjectTable() override { return mpObjectTable.get(); }
    bool OpenReadRecord(const cKWPersistResourceKey* key, cIKWReadRecord** out) override;
    bool CloseReadRecord(cIKWReadRecord* record) override;
    bool LoadObjects() override;
    bool OpenWriteRecord(const cKWPersistResourceKey* key, cIKWWriteRecord** out,
                         bool fromStart) override;
    bool CloseWriteRecord(cIKWWriteRecord* record) override;
    bool SaveObjects() override;
    Uint32 GetReservedValue() override { return mReservedValue; }
    Float32 GetProgress() override { return mProgress; }
    void SetProgress(Float32 percent) override;

protected:
    ~cKWDBSegmentSaveFile() override;

    void Destroy() override;

private:
    void _Release();

    cKWRefPtr<cIKWPersistObjectTable> mpObjectTable;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
    const Uint32 mReservedValue = 0;
    Float32 mProgress = 0.0f;
};
