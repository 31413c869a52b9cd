/*
 * Decides whether an occupant belongs in a view by running the inherited default test first and
 * then turning away decorated occupants, some lot base textures and some props, unless a flag
 * keeps them. IsOccupantIncluded goes through IsIncludedNotingShown, which fetches the occupant's
 * groups once and uses them for both tests. The flags are saved in front of the inherited record,
 * and reading accepts versions 3 and 4.
 */
#include "city/cVYRRealisticOccupantFilter.h"

#include "city/VYRCityGlobals.h"
#include "city/VYROccupantRules.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRZoneDeveloper.h"

namespace
{

constexpr Uint32 kDecorationGroup = 0x5001;
constexpr Uint32 kLotBaseTextureID = 0x097f6d98;
constexpr Uint32 kSpecialPropIDs[] = {0x4b44fbe2, 0x2b3b7d86};

} // namespace

cIKWUnknown* cVYRRealisticOccupantFilter::Create()
{
    return static_cast<cIVYROccupantFilter*>(new cVYRRealisticOccupantFilter());
}

bool cVYRRealisticOccupantFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    bool shown = false;
    return IsIncludedNotingShown(occupant, shown);
}

bool cVYRRealisticOccupantFilter::IsIncludedNotingShown(cIVYROccupant* occupant, bool& shown)
{
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    const std::span<const Uint32> groups = VYRGetOccupantGroups(properties);
    const bool decorated = VYRHoldsGroup(groups, kDecorationGroup);
    shown = IsIncludedGivenGroups(occupant, properties, VYRIsInUndergroundGroup(groups));
    return shown && _PassesNarrowing(occupant, decorated);
}

bool cVYRRealisticOccupantFilter::_PassesNarrowing(cIVYROccupant* occupant, bool decorated)
{
    if (!keepGroup5001 && decorated)
        return false;
    const Uint32 type = occupant->GetOccupantType();
    // The cheap comparisons come first, so the interface is queried only for a base texture that
    // might be dropped.
    if (type == kVYROccupantTypeLotBaseTexture && !keepLotBaseTextures &&
        VYRAnswersInterface(occupant, kLotBaseTextureID))
    {
        // Ground cover on a lot in state 1 is left out of a realistic view.
        const auto* lots =
            VYRGetCachedCitySubsystemAs<const cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
        Float32 position[3];
        occupant->GetPosition(position);
        // Without a lot manager, or with no lot at the position, the texture is kept.
        const cIVYRLot* lot = lots ? lots->GetLotAtPosition(position) : nullptr;
        return !lot || lot->GetState() != 1;
    }
    if (type == kVYROccupantTypeProp && !keepProps)
        for (Uint32 iid : kSpecialPropIDs)
            if (VYRAnswersInterface(occupant, iid))
                return false;
    return true;
}

bool cVYRRealisticOccupantFilter::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    VYRWriteBool(stream, keepLotBaseTextures);
    VYRWriteBool(stream, keepGroup5001);
    VYRWriteBool(stream, keepProps);
    return cVYRDefaultOccupantFilter::Write(stream);
}

bool cVYRRealisticOccupantFilter::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // A bad version is turned away before any flag is touched, so the filter keeps its settings.
    if (!stream.ReadUint16(&version) || version < kOldestVersion || version > kVersion)
        return false;
    VYRReadBool(stream, keepLotBaseTextures);
    VYRReadBool(stream, keepGroup5001);
    // A version 3 record has no third flag: one holding false, true gives keepProps true, which is
    // why the group flag has to be read first.
    if (version == kVersion)
        VYRReadBool(stream, keepProps);
    else
        keepProps = keepGroup5001;
    return cVYRDefaultOccupantFilter::Read(stream);
}
