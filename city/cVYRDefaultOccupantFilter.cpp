/*
 * Decides whether an occupant counts as ordinary, above-ground content, judging by its groups, the
 * interfaces it answers and its properties. Both public tests end in the same property check.
 */
#include "city/cVYRDefaultOccupantFilter.h"

#include "city/VYROccupantRules.h"
#include "city/cIVYROccupant.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"

namespace
{

constexpr Uint32 kPlumbingProperty = 0x49512a09;
constexpr Uint32 kSubwayProperty = 0x8a15f1bd;
constexpr Uint32 kUndergroundFlagProperty = 0xcaa45670;

} // namespace

cIKWUnknown* cVYRDefaultOccupantFilter::Create()
{
    return static_cast<cIVYROccupantFilter*>(new cVYRDefaultOccupantFilter());
}

bool cVYRDefaultOccupantFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    // The property set is fetched once and serves both the group lookup and the property check;
    // the occupant must not be null.
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    return IsIncludedGivenGroups(occupant, properties,
                                 VYRIsInUndergroundGroup(VYRGetOccupantGroups(properties)));
}

// Sees neither groups nor interfaces, so it can accept the properties of an occupant that
// IsOccupantIncluded rejects.
bool cVYRDefaultOccupantFilter::IsPropertyHolderIncluded(const cIKWPropertyHolder* properties)
{
    return _IsHolderShown(properties);
}

bool cVYRDefaultOccupantFilter::_IsHolderShown(const cIKWPropertyHolder* properties)
{
    if (!properties)
        return true;
    // Presence alone hides here, even with a stored value of false.
    if (properties->HasProperty(kPlumbingProperty) || properties->HasProperty(kSubwayProperty))
        return false;
    bool underground = false;
    // A missing or false flag leaves the holder shown.
    return !(GetPropertyBool(properties, kUndergroundFlagProperty, underground) && underground);
}

bool cVYRDefaultOccupantFilter::Write(cIKWWriteStream& stream)
{
    WriteBaseAndOwnVersion(stream);
    return !stream.IsFailed();
}

bool cVYRDefaultOccupantFilter::Read(cIKWReadStream& stream)
{
    return ReadBaseAndOwnVersion(stream);
}
