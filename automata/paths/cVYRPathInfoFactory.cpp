#include "automata/paths/cVYRPathInfoFactory.h"

#include "automata/paths/cVYRPathInfo.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <new>
#include <string>

namespace
{

// The record is read in pieces, so a size it claims but does not hold costs nothing.
constexpr Uint32 kPathFactoryChunk = 4096;

} // namespace

cIKWUnknown* cVYRPathInfoFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow) cVYRPathInfoFactory);
}

bool cVYRPathInfoFactory::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (type != kVYRPathInfoResourceType)
        return false;
    // The creation hold goes when this returns, so a refused interface frees the set.
    const cKWRefPtr<cVYRPathInfo> created = new cVYRPathInfo;
    return created->QueryInterface(iid, out);
}

bool cVYRPathInfoFactory::ReadResourceData(cIKWPersistResource* resource,
                                           cIKWDBTypedRecord* record)
{
    auto* info = dynamic_cast<cVYRPathInfo*>(resource);
    if (!info || !record || !record->GetRecord() ||
        resource->GetType() != kVYRPathInfoResourceType)
        return false;
    const bool rightHand = VYRIsRightHandTraffic();
    cIKWDBRecord* bytes = record->GetRecord();
    const Uint32 size = bytes->GetSize();
    std::string text;
    while (text.size() < size)
    {
        const Uint32 chunk = std::min<Uint32>(kPathFactoryChunk, size - Uint32(text.size()));
        const std::size_t at = text.size();
        text.resize(at + chunk);
        if (!bytes->Read(text.data() + at, chunk))
            return false;
    }
    return VYRReadPathInfoText(*info, text.data(), text.size(), rightHand);
}
