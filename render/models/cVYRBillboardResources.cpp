/*
 * Reads billboard descriptions and layers from database records and makes billboard models from
 * descriptions. The factory creates an empty resource and stamps its type, and ReadResourceData
 * later uses that type to pick the Read that fills it. A description's Read settles which layer
 * and scale each zoom level draws, while a layer's Read keeps the raw block and checks its length
 * against its cell count.
 */
#include "render/models/cVYRBillboardResources.h"

#include "render/models/cVYRBillboardModel.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"

#include <new>

namespace
{

constexpr Uint32 kBillboardLayerHeaderBytes = 32;

} // namespace

bool cVYRBillboardDescription::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRBillboardDescriptionIID)
    {
        *out = static_cast<cIVYRBillboardDescription*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResourceBase::QueryInterface(iid, out);
}

bool cVYRBillboardDescription::CreateBillboardModel(void** out)
{
    cVYRBillboardModel* model = new cVYRBillboardModel;
    // On success this reference passes to the caller; on failure the Release below drops it, as
    // the private destructor rules out a plain delete.
    model->GetDrawable()->AddRef();
    if (model->SetDescription(this))
    {
        *out = static_cast<cIVYRAnimatedModel*>(model);
        return true;
    }
    *out = nullptr;
    model->GetDrawable()->Release();
    return false;
}

bool cVYRBillboardDescription::Read(cIKWDBTypedRecord& record)
{
    Sint32 magic = 0;
    Sint32 fields[5] = {};
    if (!record.ReadSint32(&magic) || static_cast<Uint32>(magic) != kVYRBillboardDescriptionType ||
        !record.ReadSint32Array(fields, 5))
        return false;
    mRecord.textureType = static_cast<Uint32>(fields[0]);
    mRecord.textureGroup = static_cast<Uint32>(fields[1]);
    mRecord.textureInstance = static_cast<Uint32>(fields[2]);
    mRecord.layerType = static_cast<Uint32>(fields[3]);
    mRecord.layerGroup = static_cast<Uint32>(fields[4]);
    cKWPersistResourceKey key;
    cIKWDBRecord* own = record.GetRecord();
    if (own)
        own->GetKey(key);
    const Uint32 instance = key.instance;
    Uint32(&ids)[kVYRBillboardLevels] = mRecord.levelIds;
    Float32(&scales)[kVYRBillboardLevels] = mRecord.levelScales;
    for (Uint32 level = 0; level < kVYRBillboardLevels; ++level)
    {
        Sint32 stored = 0;
        if (!record.ReadSint32(&stored))
            return false;
        // The two smallest levels always draw the own layer; small ids are offsets from it.
        Uint32 id = level < 2 ? 0 : static_cast<Uint32>(stored);
        // With instance 0x1000 a stored 3 becomes 0x1003, while 0x2000 stays as it is; levels 0
        // and 1 start from 0 and so become the instance itself.
        if (id < instance)
            id += instance;
        ids[level] = id;
    }
    Sint32 value = 0;
    if (!record.ReadSint32(&value))
        return false;
    mRecord.value = static_cast<Uint32>(value);

    // Downwards: a level that repeats the larger level's layer draws it at its own size.
    int source = -1;
    // If level 3 repeats level 4 it gets 73 / 146 = 0.5. An id of 0 matches the starting sourceId,
    // so such levels at the top are passed over until one names a layer.
    for (int level = kVYRBillboardLevels - 1; level >= 0; --level)
    {
        const Uint32 sourceId = source < 0 ? 0 : ids[source];
        if (ids[level] != sourceId)
        {
            source = level;
            scales[level] = 1.0f;
        }
        else if (source >= 0)
            scales[level] = kLevelSizes[level] / kLevelSizes[source];
        else if (level == 0)
            return false;
    }
    // Here source is at least 0, since the loop returns false when it finds none.
    if (ids[source] == 0)
        return false;

    // Upwards, when the largest level is the own layer: it takes a smaller level's instead.
    if (ids[4] != instance)
        return true;
    source = -1;
    if (ids[0] != instance)
        source = 0;
    // If only level 2 has another layer, levels 3 and 4 take it at 73 / 32 and 146 / 32, about
    // 2.28 and 4.56. The source's own scale is 1 there, because the first pass saw a different id
    // in the level above it.
    for (int level = 1; level < 4; ++level)
        if (ids[level] != instance)
            source = level;
        else if (source >= 0)
        {
            ids[level] = ids[source];
            scales[level] = kLevelSizes[level] / kLevelSizes[source];
        }
    if (source >= 0)
    {
        ids[4] = ids[source];
        scales[4] = kLevelSizes[4] / kLevelSizes[source];
    }
    return true;
}

bool cVYRBillboardLayerResource::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRBillboardLayerIID)
    {
        *out = static_cast<cIVYRBillboardLayerResource*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResourceBase::QueryInterface(iid, out);
}

bool cVYRBillboardLayerResource::Read(cIKWDBTypedRecord& record)
{
    Sint32 magic = 0;
    if (!record.ReadSint32(&magic) || static_cast<Uint32>(magic) != kVYRBillboardLayerType)
        return false;
    const Uint32 size = record.GetSize();
    if (size < 4 + kBillboardLayerHeaderBytes)
        return false;
    // The type word is already consumed, so the block starts at the header; the size test above
    // keeps bytes 28 to 31 inside it.
    mBlock.assign(size - 4, 0);
    if (!record.ReadBytes(mBlock.data(), size - 4))
        return false;
    const Uint32 cells = Uint32{mBlock[28]} | Uint32{mBlock[29]} << 8 |
                         Uint32{mBlock[30]} << 16 | Uint32{mBlock[31]} << 24;
    // Ten cells need 4 + 32 + 80 = 116 bytes. The product is 64-bit because 0x20000000 cells times
    // 8 would wrap to 0 in 32 bits and match a bare header.
    return Uint64{size} - 4 == Uint64{cells} * 8 + kBillboardLayerHeaderBytes;
}

cIKWUnknown* cVYRBillboardResourceFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow)
                                                        cVYRBillboardResourceFactory);
}

bool cVYRBillboardResourceFactory::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    cKWRefPtr<cIKWPersistResource> resource;
    if (type == kVYRBillboardDescriptionType)
        resource = new (std::nothrow) cVYRBillboardDescription;
    else if (type == kVYRBillboardLayerType)
        resource = new (std::nothrow) cVYRBillboardLayerResource;
    if (!resource)
        return false;
    // ReadResourceData picks the reader by this type, so it is set before the resource is handed
    // out.
    resource->SetType(type);
    // The creation hold goes when this returns, so a refused interface frees the resource.
    return resource->QueryInterface(iid, out);
}

bool cVYRBillboardResourceFactory::ReadResourceData(cIKWPersistResource* resource,
                                                    cIKWDBTypedRecord* record)
{
    if (!resource || !record)
        return false;
    if (resource->GetType() == kVYRBillboardDescriptionType)
    {
        // The type is only a stored number, so the cast confirms the class before Read runs.
        auto* description = dynamic_cast<cVYRBillboardDescription*>(resource);
        return description && description->Read(*record);
    }
    if (resource->GetType() == kVYRBillboardLayerType)
    {
        auto* layer = dynamic_cast<cVYRBillboardLayerResource*>(resource);
        return layer && layer->Read(*record);
    }
    return false;
}
