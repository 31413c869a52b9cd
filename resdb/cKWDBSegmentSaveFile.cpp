#include "resdb/cKWDBSegmentSaveFile.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "resdb/cIKWPersistObjectTable.h"
#include "resdb/cKWPersistObjectTable.h"
#include "resdb/cKWSaveFileReadRecord.h"
#include "resdb/cKWSaveFileWriteRecord.h"

#include <algorithm>

namespace
{

// Progress is reported at every second percent.
Uint32 _Step(Float32 percent)
{
    return static_cast<Uint32>(percent) & ~1u;
}

} // namespace

cKWDBSegmentSaveFile::cKWDBSegmentSaveFile() : mpObjectTable(new cKWPersistObjectTable)
{
    GetMessageServer(mpMessageServer);
}

cKWDBSegmentSaveFile::~cKWDBSegmentSaveFile() = default;

bool cKWDBSegmentSaveFile::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWDBSegmentSaveFileIID)
    {
        *out = static_cast<cIKWDBSegmentSaveFile*>(this);
        AddRef();
        return true;
    }
    if (iid == kKWDBSegmentIID)
    {
        *out = GetDBSegment();
        AddRef();
        return true;
    }
    return cKWDBSegmentPackedFile::QueryInterface(iid, out);
}

Uint32 cKWDBSegmentSaveFile::AddRef()
{
    return cKWDBSegmentPackedFile::AddRef();
}

Uint32 cKWDBSegmentSaveFile::Release()
{
    return cKWDBSegmentPackedFile::Release();
}

void cKWDBSegmentSaveFile::Destroy()
{
    if (IsOpen() && mpObjectTable)
    {
        mpObjectTable->SaveAll();
        mpObjectTable->Close();
        cKWDBSegmentPackedFile::Close();
    }
    _Release();
    cKWDBSegmentPackedFile::Destroy();
}

void cKWDBSegmentSaveFile::_Release()
{
    mpObjectTable.Reset();
    mpMessageServer.Reset();
}

// ---- Life cycle

bool cKWDBSegmentSaveFile::Open(bool read, bool write)
{
    mProgress = 0.0f;
    if (!cKWDBSegmentPackedFile::Open(read, write))
        return false;
    const Uint32 mode = read ? kKWObjectTableRead : kKWObjectTableWrite;
    if (mpObjectTable && mpObjectTable->Open(this, mode))
        return true;
    if (IsOpen())
        Close();
    return false;
}

bool cKWDBSegmentSaveFile::Close()
{
    if (!IsOpen())
        return true;
    bool tableOK = true;
    if (mpObjectTable)
    {
        tableOK = mpObjectTable->SaveAll();
        tableOK = mpObjectTable->Close() && tableOK;
    }
    const bool fileOK = cKWDBSegmentPackedFile::Close();
    return fileOK && tableOK;
}

bool cKWDBSegmentSaveFile::Shutdown()
{
    Close();
    _Release();
    return cKWDBSegmentPackedFile::Shutdown();
}

// ---- Records

bool cKWDBSegmentSaveFile::OpenReadRecord(const cKWPersistResourceKey* key, cIKWReadRecord** out)
{
    if (!out)
        return false;
    *out = nullptr;
    cKWRefPtr<cKWSaveFileReadRecord> record(new cKWSaveFileReadRecord);
    if (!record->Open(this, key))
        return false;
    return KWQuery(record.get(), kKWReadRecordIID, out);
}

bool cKWDBSegmentSaveFile::CloseReadRecord(cIKWReadRecord* record)
{
    return record && record->Close();
}

bool cKWDBSegmentSaveFile::OpenWriteRecord(const cKWPersistResourceKey* key, cIKWWriteRecord** out,
                                           bool fromStart)
{
    if (!out)
        return false;
    *out = nullptr;
    cKWRefPtr<cKWSaveFileWriteRecord> record(new cKWSaveFileWriteRecord);
    if (!record->Open(this, key, fromStart))
        return false;
    return KWQuery(record.get(), kKWWriteRecordIID, out);
}

bool cKWDBSegmentSaveFile::CloseWriteRecord(cIKWWriteRecord* record)
{
    return record && record->Close();
}

// ---- Objects and progress

bool cKWDBSegmentSaveFile::LoadObjects()
{
    return mpObjectTable && mpObjectTable->LoadAll();
}

bool cKWDBSegmentSaveFile::SaveObjects()
{
    return mpObjectTable && mpObjectTable->SaveAll();
}

void cKWDBSegmentSaveFile::SetProgress(Float32 percent)
{
    percent = std::clamp(percent, 0.0f, 100.0f);
    const Uint32 before = _Step(mProgress);
    const Uint32 after = _Step(percent);
    if (percent > mProgress)
        mProgress = percent;
    if (after <= before || !mpMessageServer)
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kKWMessageSaveFileProgress);
    if (!message)
        return;
    message->SetData1(static_cast<Uint32>(mProgress));
    mpMessageServer->Send(message);
}
