#include "gameui/datamap/cVYRMapViewOccupantFilter.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPropOccupant.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRZoneDeveloper.h"

#include <algorithm>

namespace
{

constexpr Uint32 kFilterLotBuildingType = 0x497f6d9d;
constexpr Uint32 kFilterGroupedType = 0xc772bf98;
constexpr Uint32 kFilterPropType = 0xa823821e;
constexpr Uint32 kFilterSignpostType = 0xab72fbb3;
constexpr Uint32 kFilterSignType = 0xcb79919b;

// A counted list of u32 entries, its count checked against what the stream holds before any
// room is made; a stream that cannot tell fails at its first missing entry instead.
bool FilterReadList(cIKWReadStream& stream, std::vector<Uint32>& out)
{
    Uint32 count = 0;
    if (!stream.ReadUint32(&count))
        return false;
    Uint64 left = 0;
    if (VYRGetBytesLeft(stream, left))
    {
        if (Uint64(count) * 4 > left)
            return false;
        out.reserve(count);
    }
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 entry = 0;
        if (!stream.ReadUint32(&entry))
            return false;
        out.push_back(entry);
    }
    return true;
}

} // namespace

cIKWUnknown* cVYRMapViewOccupantFilter::Create()
{
    return static_cast<cIVYROccupantFilter*>(new cVYRMapViewOccupantFilter());
}

void cVYRMapViewOccupantFilter::AddOccupantType(Uint32 type)
{
    mOccupantTypes.insert(std::upper_bound(mOccupantTypes.begin(), mOccupantTypes.end(), type),
                          type);
}

void cVYRMapViewOccupantFilter::AddSecondaryId(Uint32 id)
{
    mSecondaryIds.push_back(id);
}

void cVYRMapViewOccupantFilter::SetFirstSubfilter(bool on)
{
    // The network manager offers no view filter to hold here.
    if (!on)
        mFirstSubfilter.Reset();
}

void cVYRMapViewOccupantFilter::SetSecondSubfilter(bool on)
{
    // The network manager offers no view filter to hold here.
    if (!on)
        mSecondSubfilter.Reset();
}

bool cVYRMapViewOccupantFilter::Matches(cIVYROccupant* occupant)
{
    if (!occupant)
        return false;
    const Uint32 type = occupant->GetOccupantType();
    if (type == kFilterLotBuildingType)
    {
        // A building whose lot has not grown past its second stage is left to the default.
        cIVYRLot* lot = nullptr;
        cIVYRCity* city = VYRGetCity();
        const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
        if (city && lots)
        {
            Float32 position[3];
            occupant->GetPosition(position);
            Sint32 x = 0, z = 0;
            city->WorldToCell(position[0], position[2], x, z);
            lot = lots->GetLot(x, z, false);
        }
        const cIVYRLotConfiguration* configuration = lot ? lot->GetLotConfiguration() : nullptr;
        if (!configuration || configuration->GetStage() < 2)
            return mbDefaultFlag;
    }
    bool result = mbInvert;
    if (std::binary_search(mOccupantTypes.begin(), mOccupantTypes.end(), type))
        result = !result;
    // A network piece is shown by the group flag, turned by the first listed network type it
    // carries (the window lists pipes and subways).
    if (result && type == kFilterGroupedType)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        if (occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) && piece)
        {
            result = mbGroupFlag;
            for (const Uint32 id : mSecondaryIds)
                if (piece->CarriesNetworkType(id))
                {
                    result = !result;
                    break;
                }
        }
    }
    if (result)
        return true;
    if ((mFirstSubfilter && mFirstSubfilter->IsOccupantIncluded(occupant)) ||
        (mSecondSubfilter && mSecondSubfilter->IsOccupantIncluded(occupant)))
        return true;
    if (mbDefaultFlag && type == kFilterPropType)
    {
        cKWRefPtr<cIVYRPropOccupant> prop;
        if (occupant->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()) && prop)
            if (cIVYROccupant* own = prop->GetOccupant())
            {
                const Uint32 propType = own->GetOccupantType();
                if (propType == kFilterSignpostType || propType == kFilterSignType)
                    return true;
            }
    }
    return false;
}

bool cVYRMapViewOccupantFilter::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kMapViewVersion);
    for (const std::vector<Uint32>* list : {&mOccupantTypes, &mSecondaryIds})
    {
        stream.WriteUint32(Uint32(list->size()));
        for (const Uint32 entry : *list)
            stream.WriteUint32(entry);
    }
    stream.WriteUint8(mbInvert ? 1 : 0);
    stream.WriteUint8(mbGroupFlag ? 1 : 0);
    stream.WriteUint8(mFirstSubfilter ? 1 : 0);
    stream.WriteUint8(mSecondSubfilter ? 1 : 0);
    stream.WriteUint8(mbDefaultFlag ? 1 : 0);
    return cVYROccupantFilter::Write(stream) && !stream.IsFailed();
}

bool cVYRMapViewOccupantFilter::Read(cIKWReadStream& stream)
{
    if (!ReadVersion(stream, kMapViewVersion))
        return false;
    std::vector<Uint32> types, ids;
    if (!FilterReadList(stream, types) || !FilterReadList(stream, ids))
        return false;
    Uint8 flags[5] = {};
    for (Uint8& flag : flags)
        if (!stream.ReadUint8(&flag))
            return false;
    if (!cVYROccupantFilter::Read(stream))
        return false;
    // A saved list out of order is put in order, or the search would miss its types.
    std::sort(types.begin(), types.end());
    mOccupantTypes = std::move(types);
    mSecondaryIds = std::move(ids);
    mbInvert = flags[0] != 0;
    mbGroupFlag = flags[1] != 0;
    SetFirstSubfilter(flags[2] != 0);
    SetSecondSubfilter(flags[3] != 0);
    mbDefaultFlag = flags[4] != 0;
    return !stream.IsFailed();
}
