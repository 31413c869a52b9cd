#include "resdb/cKWProperty.h"

#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "util/cKWRefPtr.h"
#include "util/cPXFixedSizePool.h"

cKWProperty::cKWProperty() : mValue(*this) {}

cKWProperty::cKWProperty(Uint32 id, const cKWVariant& value) : mValue(*this), mID(id)
{
    mValue.Assign(value);
}

bool cKWProperty::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kKWPropertyIID)
        *out = static_cast<cIKWProperty*>(this);
    else if (iid == kKWVariantIID)
        *out = static_cast<cKWVariant*>(&mValue);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cKWProperty::AddRef()
{
    return mValue.AddOwnRef();
}

Uint32 cKWProperty::Release()
{
    const Uint32 count = mValue.ReleaseOwnRef();
    if (count == 0)
        delete this;
    return count;
}

bool cKWProperty::SetPropertyValue(const cKWVariant& value)
{
    return mValue.Assign(value);
}

bool cKWProperty::Write(cIKWWriteStream& stream) const
{
    stream.WriteUint32(mID);
    cKWRefPtr<cIKWWriteRecord> record;
    if (KWQuery(&stream, kKWWriteRecordIID, record.AsOutParam()))
        record->WriteVariant(&mValue);
    return !stream.IsFailed();
}

bool cKWProperty::Read(cIKWReadStream& stream)
{
    stream.ReadUint32(&mID);
    cKWRefPtr<cIKWReadRecord> record;
    if (KWQuery(&stream, kKWReadRecordIID, record.AsOutParam()))
        record->ReadVariant(&mValue);
    return !stream.IsFailed();
}

void* cKWProperty::operator new(std::size_t bytes)
{
    if (void* block = operator new(bytes, std::nothrow))
        return block;
    throw std::bad_alloc();
}

void cKWProperty::operator delete(void* block, std::size_t bytes) noexcept
{
    KWPropertyPool().FreeSized(block, bytes);
}

void cKWProperty::operator delete(void* block, const std::nothrow_t&) noexcept
{
    KWPropertyPool().FreeSized(block, sizeof(cKWProperty));
}
