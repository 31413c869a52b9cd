/*
 * Passes file calls on to the attached record and turns its answers into the positions and counts
 * a file caller expects. Attach must come before reading, writing or seeking; Close closes the
 * record and drops it, after which those calls fail until the next Attach. Seeks by origin end in
 * SeekTo or SeekRelative, which report failure as kPXFileInvalidPosition. The adaptor deletes
 * itself when its reference count runs out.
 */
#include "resdb/cKWObjectFileAdapter.h"

#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "util/cIKWString.h"

#include <algorithm>

cKWObjectFileAdapter::cKWObjectFileAdapter() = default;

cKWObjectFileAdapter::~cKWObjectFileAdapter() = default;

// Both interfaces belong to this one object, so the cast chooses which of them the caller gets;
// out is left untouched for an unknown iid.
bool cKWObjectFileAdapter::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWStreamAdapterIID || iid == kKWUnknownIID)
        *out = static_cast<cIKWStreamAdapter*>(this);
    else if (iid == kPXFileIID)
        *out = static_cast<cIPXFile*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cKWObjectFileAdapter::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWObjectFileAdapter::Release()
{
    // The count starts at 0, so whoever creates the adaptor must take the first reference; a
    // release at 1 or 0 deletes it.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cKWObjectFileAdapter::Attach(cIKWDBTypedRecord* record)
{
    // An earlier record is let go here without a call to its Close.
    mpRecord = record;
    return true;
}

bool cKWObjectFileAdapter::SetSegment(cIKWDBSegment* segment)
{
    mpSegment = segment;
    return true;
}

bool cKWObjectFileAdapter::Open(Uint32, Uint32, Uint32)
{
    return false;
}

bool cKWObjectFileAdapter::IsOpen() const
{
    return mpRecord.get() != nullptr;
}

bool cKWObjectFileAdapter::Close()
{
    if (!mpRecord)
        return false;
    const bool closed = mpRecord->GetRecord()->Close();
    // The record is let go even when closing it failed, so a second Close returns false.
    mpRecord.Reset();
    return closed;
}

Uint32 cKWObjectFileAdapter::GetPosition() const
{
    return mpRecord ? mpRecord->GetPosition() : kPXFileInvalidPosition;
}

Uint32 cKWObjectFileAdapter::GetSize() const
{
    return mpRecord ? mpRecord->GetSize() : 0;
}

bool cKWObjectFileAdapter::SetLength(Uint32 length)
{
    return mpRecord && mpRecord->SetSize(length);
}

Uint32 cKWObjectFileAdapter::SeekToStart()
{
    return SeekTo(0);
}

Uint32 cKWObjectFileAdapter::SeekToEnd()
{
    return mpRecord ? SeekTo(mpRecord->GetSize()) : kPXFileInvalidPosition;
}

Uint32 cKWObjectFileAdapter::SeekRelative(Sint32 offset)
{
    if (!mpRecord || !mpRecord->SeekRelative(offset))
        return kPXFileInvalidPosition;
    return mpRecord->GetPosition();
}

Uint32 cKWObjectFileAdapter::SeekTo(Uint32 position)
{
    return mpRecord && mpRecord->Seek(position) ? position : kPXFileInvalidPosition;
}

Uint32 cKWObjectFileAdapter::Seek(Sint32 offset, Uint32 origin)
{
    if (!mpRecord)
        return kPXFileInvalidPosition;
    switch (origin)
    {
        case kPXSeekStart:
            return offset < 0 ? kPXFileInvalidPosition : SeekTo(static_cast<Uint32>(offset));
        case kPXSeekCurrent:
            return SeekRelative(offset);
        case kPXSeekEnd:
        {
            // Summed in 64 bits so that neither end wraps: with size 100, offset -30 gives 70,
            // while -101 gives -1 and is refused.
            const Sint64 target = static_cast<Sint64>(mpRecord->GetSize()) + offset;
            return target < 0 || target > 0xFFFFFFFF ? kPXFileInvalidPosition
                                                     : SeekTo(static_cast<Uint32>(target));
        }
        default:
            return GetPosition();
    }
}

bool cKWObjectFileAdapter::ReadExact(void* buffer, Uint32 count)
{
    return mpRecord && mpRecord->ReadBytes(buffer, count);
}

bool cKWObjectFileAdapter::Read(void* buffer, Uint32& count)
{
    if (!mpRecord)
    {
        count = 0;
        return false;
    }
    const Uint32 size = mpRecord->GetSize();
    const Uint32 position = mpRecord->GetPosition();
    // Clips the request to what is left: size 100, position 90 and count 25 give 10. At or past
    // the end count becomes 0 and Read still returns true, so callers must look at count.
    count = std::min(count, position < size ? size - position : 0);
    if (count == 0 || mpRecord->ReadBytes(buffer, count))
        return true;
    count = 0;
    return false;
}

bool cKWObjectFileAdapter::WriteExact(const void* data, Uint32 count)
{
    return mpRecord && mpRecord->WriteBytes(data, count);
}

bool cKWObjectFileAdapter::Write(const void* data, Uint32& count)
{
    if (!mpRecord)
    {
        count = 0;
        return false;
    }
    // A refused write shows as count 0; false is kept for a missing record.
    if (!mpRecord->WriteBytes(data, count))
        count = 0;
    return true;
}

bool cKWObjectFileAdapter::Flush()
{
    return mpRecord.get() != nullptr;
}

void cKWObjectFileAdapter::SetPath(const cIKWString&) {}

void cKWObjectFileAdapter::GetPath(cIKWString& out) const
{
    out.FromChar("");
}

bool cKWObjectFileAdapter::GetOpenFlags(Uint32& access, Uint32& creation, Uint32& share) const
{
    if (!mpRecord)
        return false;
    const Uint16 mode = mpRecord->GetRecord()->GetOpenMode();
    // Mode value 1 stands for reading and 2 for writing, so 3 gives both; creation and share are
    // fixed answers, not taken from the record.
    access = (mode & 1 ? kPXFileAccessRead : 0) | (mode & 2 ? kPXFileAccessWrite : 0);
    creation = kPXFileOpenAlways;
    share = kPXFileShareRead;
    return true;
}

bool cKWObjectFileAdapter::SetBufferSizes(Sint32, Sint32)
{
    return false;
}

bool cKWObjectFileAdapter::CopyFrom(const cIKWString&, bool)
{
    return false;
}

bool cKWObjectFileAdapter::Delete()
{
    return false;
}
