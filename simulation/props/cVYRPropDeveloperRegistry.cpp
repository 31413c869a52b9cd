/*
 * Files props in per-condition lists as they enter the city, takes them out as they leave, and
 * updates their states and condition flags when something they depend on changes. _OnPropInserted
 * and _OnPropRemoved both read the conditions from the occupant's properties, which decide the
 * lists a prop belongs to. The other handlers start from those lists or from the prop manager:
 * view conditions, tract power, lot states, terrain heights and removed network pieces. A lot
 * change is handled in two stages, first dropping optional props and then posting a check message
 * for the lot's cell.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cIVYRSignpostOccupant.h"
#include "city/cVYRLotObject.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/props/VYRPropProperties.h"
#include "simulation/props/cVYRPropDeveloper.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

// Each condition has a bit of its own, so one can be set or cleared through SetConditionFlag
// without naming the others.
constexpr Uint8 kRegistryTimeBit = 1;
constexpr Uint8 kRegistryDateBit = 2;
constexpr Uint8 kRegistryViewBit = 4;
constexpr Uint8 kRegistryPowerBit = 8;
constexpr Uint32 kRegistryNetworkSign = 0xcb79919b;

// Asks the occupant for its prop interface. The result is null for a null occupant or one that is
// not a prop, so callers test it before use.
cKWRefPtr<cIVYRPropOccupant> _RegistryProp(cIVYROccupant* occupant)
{
    cKWRefPtr<cIVYRPropOccupant> prop;
    if (occupant)
        occupant->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid());
    return prop;
}

bool _RegistryIsSign(cIVYRPropOccupant* prop)
{
    const Uint32 kind = prop->GetPropID();
    return kind == kVYRSignpostOccupantCID || kind == kRegistryNetworkSign;
}

// Cells are 16 world units wide, and 0.0625 is 1/16: a position of 40 gives 2.5 and so cell 2. The
// cast drops the fraction toward zero.
void _RegistryCell(cIVYROccupant* occupant, Sint32& x, Sint32& z)
{
    Float32 at[3] = {};
    occupant->GetPosition(at);
    x = static_cast<Sint32>(at[0] * 0.0625f);
    z = static_cast<Sint32>(at[2] * 0.0625f);
}

// The first equal entry goes, the last entry taking its place.
void _RegistrySwapRemove(cVYRPropDeveloper::tPropList& list, cIVYRPropOccupant* prop)
{
    const auto it = std::find(list.begin(), list.end(), prop);
    if (it == list.end())
        return;
    *it = list.back();
    // The swap avoids shifting entries but changes the order, so it suits only lists whose order
    // does not matter.
    list.pop_back();
}

} // namespace

// Without a power simulator or an occupant the answer is false, so lit props stay dark and power
// conditions stay unmet.
bool cVYRPropDeveloper::IsPoweredAt(cIVYROccupant* occupant) const
{
    if (!mpPower || !occupant)
        return false;
    Sint32 x = 0;
    Sint32 z = 0;
    _RegistryCell(occupant, x, z);
    return mpPower->IsPoweredAt(x, z);
}

// ---- Props entering and leaving

void cVYRPropDeveloper::_OnPropInserted(cIVYROccupant* occupant)
{
    // An exempt prop joins no list here, and _OnPropRemoved leaves early for it in the same way.
    const sVYRPropConditions conditions = VYRReadPropConditions(occupant->GetPropertyHolder());
    if (conditions.exempt)
        return;
    const cKWRefPtr<cIVYRPropOccupant> prop = _RegistryProp(occupant);
    if (conditions.nightLit && prop)
    {
        mNightLitProps.push_back(prop);
        const Uint8 lit = mbLightsOn ? 1 : 0;
        // Only a state that differs from the current lights is touched. With the lights on, a dark
        // prop is lit only if its cell has power.
        if (prop->GetState() != lit)
        {
            // An unpowered prop keeps its look while the lights are on.
            if (!mbLightsOn)
                prop->SetState(0);
            else if (IsPoweredAt(occupant))
                prop->SetState(1);
        }
    }
    if (!prop)
        return;
    if (conditions.IsConditional())
    {
        // A conditional prop starts off. Each condition it does not have is flagged as met
        // straight away, so that only its real conditions are left to decide.
        prop->SetState(kVYRPropStateOff);
        prop->SetChance(conditions.activationChance);
        if (conditions.viewCondition != 0)
        {
            if (const cIVYRView3DWin* view = VYRGetCachedView3DWin())
            {
                mConditionMap[conditions.viewCondition].push_back(prop);
                prop->SetConditionFlag(kRegistryViewBit,
                                       view->HasViewTag(conditions.viewCondition));
            }
        }
        else
            prop->SetConditionFlag(kRegistryViewBit, true);
        // A time property without a usable window gets neither a list entry nor the flag: only a
        // prop with no time property at all counts as met.
        if (conditions.timeWindowUsable)
        {
            mTimedProps.push_back(prop);
            prop->SetTimeOfDayWindow(conditions.timeOfDay[0], conditions.timeOfDay[1]);
        }
        else if (!conditions.hasTimeOfDay)
            prop->SetConditionFlag(kRegistryTimeBit, true);
        if (conditions.hasDateStart)
        {
            // The timing is set before the prop is listed, so an entry of mDatedProps has its
            // dates by the time _OnNewDayDated updates it.
            prop->SetTiming(conditions.dateStart, conditions.dateSpan, conditions.dateFlags[0],
                            conditions.dateFlags[1]);
            mDatedProps.push_back(prop);
        }
        else
            prop->SetConditionFlag(kRegistryDateBit, true);
        if (conditions.needsPower)
        {
            // This is the power at the moment of insertion. Later changes arrive through
            // _OnTractPowerChanged, which walks mPoweredProps.
            prop->SetConditionFlag(kRegistryPowerBit, IsPoweredAt(occupant));
            mPoweredProps.push_back(prop);
        }
        else
            prop->SetConditionFlag(kRegistryPowerBit, true);
    }
    if (_RegistryIsSign(prop))
        mSigns.push_back(prop);
}

void cVYRPropDeveloper::_OnPropRemoved(cIVYROccupant* occupant)
{
    const sVYRPropConditions conditions = VYRReadPropConditions(occupant->GetPropertyHolder());
    if (conditions.exempt)
        return;
    const cKWRefPtr<cIVYRPropOccupant> prop = _RegistryProp(occupant);
    if (conditions.nightLit)
    {
        // Found through its occupant rather than by prop pointer. The erase keeps the other
        // entries in order, unlike _RegistrySwapRemove, because the lights walk goes through this
        // list by index.
        const auto it = std::find_if(mNightLitProps.begin(), mNightLitProps.end(),
                                     [&](const tPropRef& lit)
                                     { return lit && lit->GetOccupant() == occupant; });
        if (it != mNightLitProps.end())
            mNightLitProps.erase(it);
    }
    if (!prop)
        return;
    if (conditions.viewCondition != 0)
    {
        const auto entry = mConditionMap.find(conditions.viewCondition);
        if (entry != mConditionMap.end())
        {
            const auto it = std::find(entry->second.begin(), entry->second.end(), prop);
            if (it != entry->second.end())
                entry->second.erase(it);
            // A condition without props loses its map entry, so a later change to it ends at the
            // lookup. The iterator must not be used after this.
            if (entry->second.empty())
                mConditionMap.erase(entry);
        }
    }
    // These tests ask only whether the property exists, while insertion may also look at its
    // value. A prop that was never listed does no harm, as _RegistrySwapRemove ignores it.
    if (conditions.hasTimeOfDay)
        _RegistrySwapRemove(mTimedProps, prop);
    if (conditions.hasDateStart)
        _RegistrySwapRemove(mDatedProps, prop);
    if (conditions.hasNeedsPower)
        _RegistrySwapRemove(mPoweredProps, prop);
    if (_RegistryIsSign(prop))
        mSigns.remove(prop);
}

void cVYRPropDeveloper::_OnNetworkRemoved(cIVYROccupant* occupant)
{
    cIVYRCity* city = VYRGetCity();
    if (!city || !mpPropManager)
        return;
    Sint32 cells[4] = {};
    occupant->GetCellRect(cells);
    // Removing a sign sends its removal notice, which edits the list: walk a copy.
    const tPropList signs = mSigns;
    for (const tPropRef& sign : signs)
    {
        if (!sign || sign->GetPropID() != kRegistryNetworkSign)
            continue;
        Float32 at[3] = {};
        sign->GetOccupant()->GetPosition(at);
        Sint32 x = 0;
        Sint32 z = 0;
        city->WorldToCell(at[0], at[2], x, z);
        // Only a sign in the rectangle's first cell goes: for a piece whose rectangle starts at
        // (5, 7), a sign at (6, 7) stays.
        if (x == cells[0] && z == cells[1])
            mpPropManager->RemoveProp(sign->GetOccupant());
    }
}

// ---- Conditions

void cVYRPropDeveloper::_OnViewConditionChanged(Uint32 condition, bool active)
{
    const auto entry = mConditionMap.find(condition);
    if (entry == mConditionMap.end())
        return;
    // The map entry may hold references that have become empty; they are dropped before the loop
    // dereferences the rest.
    std::erase_if(entry->second, [](const tPropRef& prop) { return !prop; });
    for (const tPropRef& prop : entry->second)
        prop->SetConditionFlag(kRegistryViewBit, active);
}

// Works in two passes. Night-lit props come from the prop manager for the changed cells and have
// their state switched; props that need power come from mPoweredProps and have only their flag
// updated.
void cVYRPropDeveloper::_OnTractPowerChanged(const Sint32 (&cells)[4])
{
    cVYROccupantRefList props;
    if (mpPropManager && mpPropManager->GetPropsInCellRect(props, cells))
        for (const cKWRefPtr<cIVYROccupant>& occupant : props)
        {
            if (!VYRReadPropConditions(occupant->GetPropertyHolder()).nightLit)
                continue;
            const cKWRefPtr<cIVYRPropOccupant> prop = _RegistryProp(occupant);
            if (!prop)
                continue;
            const bool powered = IsPoweredAt(occupant);
            // Losing power darkens a lit prop at once. Regaining it lights a dark one only while
            // mbLightsOn holds, so power that returns by day lights nothing.
            if (!powered && prop->GetState() == 1)
                prop->SetState(0);
            else if (powered && mbLightsOn && prop->GetState() == 0)
                prop->SetState(1);
        }
    std::erase_if(mPoweredProps, [](const tPropRef& prop) { return !prop; });
    for (const tPropRef& prop : mPoweredProps)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        _RegistryCell(prop->GetOccupant(), x, z);
        // All four bounds are inclusive: cells {2, 3, 4, 5} cover x from 2 to 4 and z from 3 to 5.
        if (x >= cells[0] && x <= cells[2] && z >= cells[1] && z <= cells[3])
            prop->SetConditionFlag(kRegistryPowerBit, IsPoweredAt(prop->GetOccupant()));
    }
}

void cVYRPropDeveloper::_OnLotStateChanged(const cIKWMessage& message)
{
    cKWRefPtr<cIVYRLot> changed;
    if (!message.GetObject(2, kVYRLotIID, changed.AsPPVoid()) || !changed || !mpLotManager)
        return;
    Sint32 x = 0;
    Sint32 z = 0;
    changed->GetAnchor(x, z);
    Uint8 width = 0;
    Uint8 depth = 0;
    changed->GetSize(width, depth);
    // The lot now at the anchor must have the size of the lot in the message. If it differs, or no
    // lot is there, the change no longer fits the ground and is dropped.
    cIVYRLot* lot = mpLotManager->GetLot(x, z, true);
    if (!lot)
        return;
    Uint8 lotWidth = 0;
    Uint8 lotDepth = 0;
    lot->GetSize(lotWidth, lotDepth);
    if (lotWidth != width || lotDepth != depth)
        return;
    if (changed->GetState() != kVYRLotStateOccupied && mpPropManager)
    {
        cIVYRLotConfiguration* configuration = changed->GetLotConfiguration();
        cVYROccupantRefList props;
        // The list is filled only when there is a configuration, so the loop below can use the
        // pointer without testing it again.
        if (configuration)
            mpPropManager->GetLotProps(props, changed);
        for (const cKWRefPtr<cIVYROccupant>& occupant : props)
        {
            const cKWRefPtr<cIVYRPropOccupant> prop = _RegistryProp(occupant);
            Uint32 objectId = 0;
            // A prop without a lot object id cannot be matched to a record of the configuration,
            // so it is left in place.
            if (!prop || !prop->GetLotObjectId(objectId))
                continue;
            const std::vector<cVYRLotObject>& records = configuration->GetObjects();
            const auto record = std::find_if(records.begin(), records.end(),
                                             [&](const cVYRLotObject& object)
                                             { return object.objectId == objectId; });
            if (record != records.end() && (record->flags & cVYRLotObject::kOptionalFlag))
                mpPropManager->RemoveProp(occupant);
        }
    }
    cKWRefPtr<cIKWMessageServer> server;
    if (!GetMessageServer(server))
        return;
    cKWRefPtr<cKWMessage> check(new cKWMessage(kVYRMessagePropDeveloperLotCheck));
    // The message carries the anchor cell instead of the lot, so whoever receives it has to look
    // the lot up.
    check->SetData(1, static_cast<Uint32>(x));
    check->SetData(2, static_cast<Uint32>(z));
    // True only for the step from constructing to occupied; other ways of becoming occupied send
    // 0.
    const bool built = message.GetData(1) == kVYRLotStateConstructing &&
                       message.GetData(2) == kVYRLotStateOccupied;
    check->SetData(3, built ? 1 : 0);
    server->Post(check, false);
}

// Shows the props meant for the lot's present state and turns off those meant for another. Only a
// cell is given, so the lot is fetched anew and may be gone.
void cVYRPropDeveloper::_OnLotCheck(Sint32 x, Sint32 z)
{
    cIVYRLot* lot = mpLotManager ? mpLotManager->GetLot(x, z, false) : nullptr;
    if (!lot || !mpPropManager)
        return;
    const Uint8 state = lot->GetState();
    cVYROccupantRefList props;
    mpPropManager->GetLotProps(props, lot);
    for (const cKWRefPtr<cIVYROccupant>& occupant : props)
    {
        Uint8 wanted = 0;
        // A prop that names no lot state is not governed by it and keeps its own state.
        if (!GetPropertyUint8(occupant->GetPropertyHolder(), kVYRPropLotStateProperty, wanted))
            continue;
        if (const cKWRefPtr<cIVYRPropOccupant> prop = _RegistryProp(occupant))
            prop->SetState(wanted != state ? kVYRPropStateOff : kVYRPropStateOn);
    }
}

void cVYRPropDeveloper::_OnHeightsChanged()
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!terrain)
        return;
    for (const tPropRef& sign : mSigns)
    {
        if (!sign || sign->GetPropID() != kVYRSignpostOccupantCID)
            continue;
        cIVYROccupant* occupant = sign->GetOccupant();
        Float32 at[3] = {};
        occupant->GetPosition(at);
        // A signpost stands on whichever is higher: with ground at 250 and water at 260 it goes to
        // 260.
        const Float32 height = std::max(terrain->GetWaterSurfaceAltitude(at[0], at[2]),
                                        terrain->GetAltitude(at[0], at[2]));
        // Differences of up to 0.01 are ignored, so signs on unchanged ground are not moved again.
        if (std::fabs(at[1] - height) <= 0.01f)
            continue;
        // The position comes first, so that MoveOccupant finds the occupant at its new height.
        occupant->SetPosition(at[0], height, at[2]);
        if (occupants)
            occupants->MoveOccupant(occupant, true);
    }
}
