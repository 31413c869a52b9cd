/*
 * Creates prop placement resources and moves their fields between object and record.
 * ReadResourceData and WriteResourceData follow the same field sequence without any tag or count
 * between fields, so a change to one order needs the same change in the other. Both get their
 * object through _Properties, which turns a wrong resource into null.
 */
#include "resdb/cVYRPropPlacementPropertiesFactory.h"

#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cVYRPropPlacementProperties.h"
#include "util/cKWRefPtr.h"

#include <new>

namespace
{

cVYRPropPlacementProperties* _Properties(cIKWPersistResource* resource)
{
    // The type id is compared first; dynamic_cast then confirms the class, giving null for an
    // object that carries the id but is of another class.
    return resource && resource->GetType() == kVYRPropPlacementPropertiesType
               ? dynamic_cast<cVYRPropPlacementProperties*>(resource)
               : nullptr;
}

} // namespace

cIKWUnknown* cVYRPropPlacementPropertiesFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow)
                                                        cVYRPropPlacementPropertiesFactory);
}

bool cVYRPropPlacementPropertiesFactory::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (type != kVYRPropPlacementPropertiesType)
        return false;
    cVYRPropPlacementProperties* created = new (std::nothrow) cVYRPropPlacementProperties;
    if (!created)
        return false;
    // The creation hold goes when this returns, so a refused interface frees the resource.
    const cKWRefPtr<cVYRPropPlacementProperties> resource = created;
    // _Properties tests this type before it lets a read or write go on.
    resource->SetType(type);
    return resource->QueryInterface(iid, out);
}

bool cVYRPropPlacementPropertiesFactory::ReadResourceData(cIKWPersistResource* resource,
                                                          cIKWDBTypedRecord* record)
{
    cVYRPropPlacementProperties* target = _Properties(resource);
    if (!target || !record)
        return false;
    // The chain stops at the first failure. Fields read until then keep their new values, so a
    // false result can leave the target partly filled.
    bool read = record->ReadUint8(&target->byte0) && record->ReadUint8(&target->byte1) &&
                record->ReadUint8Array(target->bytes.data(), 4);
    // After a failure the loop goes on, but no further point is read because read stays false. In
    // full it takes 4 points of 3 floats, 12 in all.
    for (auto& point : target->points)
        read = read && record->ReadFloat32Array(point.data(), 3);
    return read && record->ReadFloat32Array(target->values.data(), 4) &&
           record->ReadBytes(target->block.data(), cVYRPropPlacementProperties::kBlockSize);
}

bool cVYRPropPlacementPropertiesFactory::WriteResourceData(cIKWPersistResource* resource,
                                                           cIKWDBTypedRecord* record)
{
    const cVYRPropPlacementProperties* source = _Properties(resource);
    if (!source || !record)
        return false;
    // The order must match ReadResourceData. A failure midway stops the later writes but does not
    // take back the earlier ones.
    bool written = record->WriteUint8(source->byte0) && record->WriteUint8(source->byte1) &&
                   record->WriteUint8Array(source->bytes.data(), 4);
    for (const auto& point : source->points)
        written = written && record->WriteFloat32Array(point.data(), 3);
    return written && record->WriteFloat32Array(source->values.data(), 4) &&
           record->WriteBytes(source->block.data(), cVYRPropPlacementProperties::kBlockSize);
}
