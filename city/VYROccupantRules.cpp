/*
 * Works out an occupant's groups and view level from its property set and the interfaces it
 * answers. Interfaces, marker properties and groups are tried first; the boolean flag properties
 * decide only when those leave the level at surface.
 */
#include "city/VYROccupantRules.h"

#include "city/cIVYROccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "util/cKWVariant.h"

#include <algorithm>

namespace
{

constexpr Uint32 kPipeOccupantID = 0x49c05b9f;
constexpr Uint32 kPipeKindID = 0xea0a5acf;
constexpr Uint32 kPlumbingProperty = 0x49512a09;
constexpr Uint32 kSubwayOccupantID = 0xca16374f;
constexpr Uint32 kSubwayKindID = 0xca15ed6b;
constexpr Uint32 kSubwayProperty = 0x8a15f1bd;
constexpr Uint32 kUndergroundGroups[] = {0x4217, 0x4208, 0x421d};
constexpr Uint32 kPlumbingFlagProperty = 0xcaa45672;
constexpr Uint32 kSubwayFlagProperty = 0xcaa45671;
constexpr Uint32 kUndergroundFlagProperty = 0xcaa45670;

bool _Flag(const cIKWPropertyHolder* properties, Uint32 id)
{
    bool value = false;
    // A missing property and a stored false both give false.
    return GetPropertyBool(properties, id, value) && value;
}

} // namespace

std::span<const Uint32> VYRGetOccupantGroups(cIVYROccupant* occupant)
{
    return VYRGetOccupantGroups(occupant->GetPropertyHolder());
}

std::span<const Uint32> VYRGetOccupantGroups(const cIKWPropertyHolder* properties)
{
    const cIKWProperty* property =
        properties ? properties->GetProperty(kVYROccupantGroupsProperty) : nullptr;
    const cKWVariant* value = property ? property->GetPropertyValue() : nullptr;
    // The type must match exactly: a single Uint32 that is not an array gives an empty span, just
    // as a missing property does.
    if (!value || value->GetType() != (cKWVariant::kTypeArray | cKWVariant::kTypeUint32))
        return {};
    // The span does not own the ids, so it must not outlive the property's value.
    return {static_cast<const Uint32*>(value->GetArrayData()), value->GetCount()};
}

bool VYRIsInUndergroundGroup(std::span<const Uint32> groups)
{
    for (Uint32 group : groups)
        if (std::find(std::begin(kUndergroundGroups), std::end(kUndergroundGroups), group) !=
            std::end(kUndergroundGroups))
            return true;
    return false;
}

Uint32 VYRGetOccupantViewLevel(cIVYROccupant* occupant)
{
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    Uint32 level = kVYRViewLevelSurface;
    if (VYRAnswersInterface(occupant, kPipeOccupantID) ||
        VYRAnswersInterface(occupant, kPipeKindID) ||
        (properties && properties->HasProperty(kPlumbingProperty)))
        level = kVYRViewLevelPlumbing;
    // Tested after plumbing so that subway wins when an occupant matches both.
    if (VYRAnswersInterface(occupant, kSubwayOccupantID) ||
        VYRAnswersInterface(occupant, kSubwayKindID) ||
        VYRIsInUndergroundGroup(VYRGetOccupantGroups(occupant)))
        level = kVYRViewLevelSubway;
    if (properties && properties->HasProperty(kSubwayProperty))
        return kVYRViewLevelSubway;
    // A level found so far is final; the flags below cannot move it.
    if (level != kVYRViewLevelSurface)
        return level;
    if (_Flag(properties, kPlumbingFlagProperty))
        level = kVYRViewLevelPlumbing;
    if (_Flag(properties, kSubwayFlagProperty))
        level = kVYRViewLevelSubway;
    // The two flags above count only together with this one: plumbing alone ends at surface (1),
    // plumbing with underground at 3, and all three at subway (2).
    if (!_Flag(properties, kUndergroundFlagProperty))
        level = kVYRViewLevelSurface;
    return level;
}
