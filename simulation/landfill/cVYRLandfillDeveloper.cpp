/*
 * Owns the city's landfill zones and keeps them in step with zoning, terrain, funding and the
 * calendar, all of which arrive as messages. Each month the waiting garbage is capped, scaled by
 * funding and offered to the zones in order, and the room left is reported to the pollution
 * simulator. Monthly cost and the capacity and fill totals are cached sums over the zones,
 * recomputed after the events that change them. Zones read from a save stay uninitialised until
 * the city has finished loading, because their setup needs the other subsystems.
 */
#include "simulation/landfill/cVYRLandfillDeveloper.h"

#include "city/VYROccupantRules.h"
#include "city/cIVYROccupant.h"

#include "app/VYRAppMessages.h"
#include "automata/cIVYRAutomataController.h"
#include "city/VYROccupantRules.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZoneManager.h"
#include "framework/KWMessages.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "simulation/landfill/VYRLandfillTuning.h"
#include "simulation/landfill/cVYRLandfillZone.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{

constexpr Uint32 kLandfillEvents[] = {kVYRZurNewMonth};
// The enabled bit of an automata controller's flag word.
constexpr Uint32 kLandfillDeveloperControllerEnabled = 0x02;
constexpr Uint32 kLandfillMessages[] = {kVYRMessageZoningChange, kVYRMessagePostCityInit,
                                        kVYRMessageFundsChanged, kVYRMessageTerrainHeightsChanged,
                                        kVYRMessagePreViewLevelChange, kVYRMessageInsertOccupant,
                                        kVYRMessageRemoveOccupant};
// The occupant groups whose occupants the developer counts for the automata.
constexpr Uint32 kLandfillCountedGroups[] = {0x1402, 0x1406};
constexpr Uint32 kLandfillZurModes = 2;
constexpr Uint32 kLandfillNearView = 1;

// The test compares b with the room left above a, because a + b would already have wrapped. With a
// = 0xfffffff0 and b = 0x20 the room is 0xf, so the result is held at 0xffffffff.
Uint32 LandfillSaturatingAdd(Uint32 a, Uint32 b)
{
    return b > 0xffffffffu - a ? 0xffffffffu : a + b;
}

// Both rectangles include their right and bottom edges, so two that share a single row or column
// of cells do overlap.
bool LandfillOverlaps(const KWRect& a, const KWRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

} // namespace

cVYRLandfillDeveloper::cVYRLandfillDeveloper() = default;

cVYRLandfillDeveloper::~cVYRLandfillDeveloper() = default;

cIKWUnknown* cVYRLandfillDeveloper::Create()
{
    return static_cast<cIVYRLandfillDeveloper*>(new cVYRLandfillDeveloper());
}

void cVYRLandfillDeveloper::_OnInit()
{
    // The tuning is loaded before the registrations, so no event handler runs on numbers that have
    // yet to be read.
    VYRLoadLandfillTuning();
    mRegistrations.AddZurEvents(kLandfillEvents, "cVYRLandfillDeveloper", kLandfillZurModes);
    VYRTakeSubsystem(mpPollution, kVYRSubsystemPollutionSimulator);
    VYRTakeSubsystem(mpBudget, kVYRSubsystemBudgetSimulator);
    mRegistrations.AddMessages(kLandfillMessages);
}

void cVYRLandfillDeveloper::_OnShutdown()
{
    // Zones are shut down explicitly, not just released, since a reference held elsewhere would
    // otherwise keep a zone's decorations and marker in the city.
    for (const auto& zone : mZones)
        zone->Shutdown();
    mZones.clear();
    std::fill(std::begin(mGroupCounts), std::end(mGroupCounts), 0u);
    mpDepartment.Reset();
    mpBudget.Reset();
    mpPollution.Reset();
}

void cVYRLandfillDeveloper::GetFundingRatio(Float32& out)
{
    // A landfill that costs nothing counts as fully funded, which also avoids dividing by zero.
    // Funding of 500 against a cost of 2000 gives 0.25.
    out = mMonthlyCost > 0 ? static_cast<Float32>(GetFunding()) / static_cast<Float32>(mMonthlyCost)
                           : 1.0f;
}

Sint64 cVYRLandfillDeveloper::GetFunding()
{
    const cVYRLineItem* item = mpDepartment ? mpDepartment->GetLineItem(kLineItem) : nullptr;
    return item ? item->GetActualCost() : 0;
}

void cVYRLandfillDeveloper::GetFill(Uint32& filled, Uint32& capacity)
{
    capacity = mCapacity;
    // The fill is capped here, so callers that divide by the capacity never get a share above one.
    filled = std::min(mFilled, mCapacity);
}

Uint32 cVYRLandfillDeveloper::GetLandfillCellCount()
{
    const auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    return zones ? static_cast<Uint32>(std::max(0, zones->GetZoneCellCount(kVYRZoneLandfill))) : 0;
}

cVYRLandfillZone* cVYRLandfillDeveloper::GetZoneAt(Sint32 x, Sint32 z)
{
    for (const auto& zone : mZones)
    {
        const KWRect rect = zone->GetRect();
        if (rect.left <= x && x < rect.right && rect.top <= z && z < rect.bottom)
            return zone.get();
    }
    return nullptr;
}

// Prices the height difference between each set cell and a reference altitude. The reference comes
// from the first zone that overlaps the region's rectangle, or else from the region's own average.
// Two cells at 10 and 14 with no zone near average 12, so the sum is 2 + 2 = 4, multiplied by the
// cost per unit.
Sint64 cVYRLandfillDeveloper::EstimateLevellingCost(const cPXRectBitGrid& region)
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    const KWRect rect = region.GetRect();
    const sVYRLandfillTuning& tuning = VYRLandfillTuning();
    Float32 reference = 0.0f;
    bool found = false;
    for (const auto& zone : mZones)
        if (LandfillOverlaps(zone->GetRect(), rect))
        {
            reference = zone->GetReferenceAltitude();
            found = true;
            break;
        }
    if (!found)
    {
        const sVYRLandfillAltitudes stats = VYRLandfillAltitudeStats(terrain, rect);
        // The allowance for nearly flat ground applies just to a region that meets no zone. Beside
        // an existing zone even small differences from its reference are charged.
        if (stats.spread <= tuning.flatSpread)
            return 0;
        reference = stats.average;
    }
    Float32 sum = 0.0f;
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
            if (region.IsSet(x, z))
                sum += std::fabs(VYRLandfillCellAltitude(terrain, x, z) - reference);
    return VYRLandfillRound(sum * tuning.levellingCostPerUnit);
}

Uint32 cVYRLandfillDeveloper::GetOccupantGroupCount(Uint32 group)
{
    for (size_t i = 0; i < std::size(kLandfillCountedGroups); ++i)
        if (kLandfillCountedGroups[i] == group)
            return mGroupCounts[i];
    return 0;
}

// Routes each registered message to its handler. The answer is true in every case, including a
// null message and a type that is not handled.
bool cVYRLandfillDeveloper::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessageZoningChange:
            if (const auto* region = static_cast<const cPXRectBitGrid*>(message->GetDataPointer(2)))
                OnZoningChange(*region, message->GetData(3));
            break;
        case kVYRMessageZurNewMonth:
            OnNewMonth();
            break;
        case kVYRMessagePostCityInit:
            OnPostCityInit();
            break;
        case kVYRMessageFundsChanged:
            if (mpDepartment)
            {
                const Float32* funding = mpDepartment->GetFundingFraction();
                // A missing funding value counts as no funding, so the outgoing controllers are
                // switched off just as they are at zero.
                const bool enabled = funding && *funding > 0.0f;
                for (const cKWRefPtr<cVYRLandfillZone>& zone : mZones)
                    if (cIVYRAutomataController* out = zone->GetOutgoingController())
                        out->SetFlag(kLandfillDeveloperControllerEnabled, enabled);
            }
            break;
        case kVYRMessageTerrainHeightsChanged:
        {
            const Uint32 kind = message->GetData(4);
            if (mZones.empty() || kind < 1 || kind > 3)
                break;
            const Uint32 xs = message->GetData(1);
            const Uint32 zs = message->GetData(2);
            // Each word packs a first cell in its high half and a last cell in its low half, and
            // the first is moved back by one. An x word of 0x00050008 gives left 4 and right 8.
            KWRect rect{static_cast<Sint32>(xs >> 16) - 1, static_cast<Sint32>(zs >> 16) - 1,
                        static_cast<Sint32>(xs & 0xffff), static_cast<Sint32>(zs & 0xffff)};
            if (const cIVYRCity* city = VYRGetCity())
            {
                // The step back can give -1 at the city's edge, so the corners are clamped to
                // existing cells.
                rect.left = std::clamp(rect.left, 0, city->GetCellCountX() - 1);
                rect.right = std::clamp(rect.right, 0, city->GetCellCountX() - 1);
                rect.top = std::clamp(rect.top, 0, city->GetCellCountZ() - 1);
                rect.bottom = std::clamp(rect.bottom, 0, city->GetCellCountZ() - 1);
            }
            OnTerrainChange(rect);
            break;
        }
        case kVYRMessagePreViewLevelChange:
            for (const auto& zone : mZones)
                zone->SetSeagullsRunning(message->GetData(1) == kLandfillNearView);
            break;
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
        {
            cKWRefPtr<cIVYROccupant> occupant;
            if (!message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) || !occupant)
                break;
            const std::span<const Uint32> groups = VYRGetOccupantGroups(occupant.get());
            const bool inserted = message->GetType() == kVYRMessageInsertOccupant;
            // The groups are tested independently, so an occupant in both changes both counts. A
            // removal stops at zero, since an unsigned count would wrap.
            for (size_t i = 0; i < std::size(kLandfillCountedGroups); ++i)
                if (VYRHoldsGroup(groups, kLandfillCountedGroups[i]))
                    mGroupCounts[i] = inserted ? mGroupCounts[i] + 1
                                               : (mGroupCounts[i] ? mGroupCounts[i] - 1 : 0);
            break;
        }
        default:
            break;
    }
    return true;
}

// Completes the setup that has to wait for the whole city. The department is fetched first because
// RecomputeMonthlyCost writes the ideal cost to its line item. Without a preceding Read the
// function stops there; otherwise the zones that were read get their decorations and reference
// altitude, and the cached sums are built from them.
void cVYRLandfillDeveloper::OnPostCityInit()
{
    if (mpBudget && !mpDepartment)
        mpDepartment = mpBudget->GetDepartmentBudget(kDepartment);
    if (!mbLoaded)
        return;
    for (const auto& zone : mZones)
        zone->Init();
    RecomputeMonthlyCost();
    RecomputeTotals();
}

void cVYRLandfillDeveloper::_RecordHistory()
{
    SendGameMessageNow(kVYRMessageHistoryRecord, kCapacityHistory, mCapacity);
    // The recorded fill is the garbage lying in connected zones plus what is uncollected or still
    // waiting for a landfill. It is summed in 64 bits and sent as the low 32.
    Uint64 filled = mFilled;
    if (mpPollution)
    {
        filled += static_cast<Uint32>(std::max<Sint64>(0, mpPollution->GetUncollectedGarbage()));
        filled += static_cast<Uint32>(std::max<Sint32>(0, mpPollution->GetLandfillContent()));
    }
    SendGameMessageNow(kVYRMessageHistoryRecord, kFilledHistory, static_cast<Uint32>(filled));
}

void cVYRLandfillDeveloper::OnNewMonth()
{
    if (mZones.empty())
    {
        _RecordHistory();
        RecomputeMonthlyCost();
        if (mpPollution)
            mpPollution->SetLandfillCapacity(0);
        return;
    }
    const Sint32 waiting = mpPollution ? std::max(0, mpPollution->GetLandfillContent()) : 0;
    // No more than intakeTotal is handed out in a month, whatever is waiting. At the default,
    // 55000 waiting units make 40000 available.
    Uint32 available =
        std::min<Uint32>(static_cast<Uint32>(waiting), VYRLandfillTuning().intakeTotal);
    const Sint64 funded = GetFunding();
    if (mMonthlyCost > 0 && funded < mMonthlyCost)
    {
        // Underfunding scales the intake in proportion: 300 paid of a cost of 400 turns 40000
        // available units into 30000. The clamp turns negative funding into no intake at all.
        const Float64 share =
            static_cast<Float64>(funded) / static_cast<Float64>(mMonthlyCost) * available;
        available = static_cast<Uint32>(std::clamp(share, 0.0, static_cast<Float64>(available)));
    }
    Uint32 remaining = 0;
    for (const auto& zone : mZones)
    {
        // The zone subtracts what it takes from available, so zones earlier in the list are served
        // first and later ones share the remainder.
        zone->TakeGarbage(available);
        // Room in a zone without a connection is left out of the reported capacity, because
        // TakeGarbage puts nothing there. The test follows TakeGarbage, which refreshes the
        // connection state.
        if (zone->IsConnected())
            remaining = LandfillSaturatingAdd(remaining, zone->GetRemainingRoom());
    }
    if (mpPollution)
        mpPollution->SetLandfillCapacity(
            static_cast<Sint32>(std::min<Uint32>(remaining, INT32_MAX)));
    // The sums are rebuilt after the intake, because piles that appeared or vanished change the
    // cost and the fill. The funding share above therefore used the cost from before this intake.
    RecomputeMonthlyCost();
    RecomputeTotals();
    _RecordHistory();
}

void cVYRLandfillDeveloper::RecomputeMonthlyCost()
{
    Sint64 sum = 0;
    for (const auto& zone : mZones)
    {
        const Sint64 cost = zone->GetMonthlyCost();
        // The builtin stores the wrapped sum on overflow, so it has to be replaced by the limit
        // before the next zone is added.
        if (__builtin_add_overflow(sum, cost, &sum))
            sum = INT64_MAX;
    }
    if (cVYRLineItem* item = mpDepartment ? mpDepartment->GetLineItem(kLineItem) : nullptr)
        item->SetIdealCost(sum);
    mMonthlyCost = sum;
}

void cVYRLandfillDeveloper::RecomputeTotals()
{
    mCapacity = 0;
    mFilled = 0;
    for (const auto& zone : mZones)
    {
        // Garbage in a zone that is cut off counts neither as fill nor as capacity until the zone
        // is connected again.
        if (!zone->IsConnected())
            continue;
        Uint32 room = 0;
        Uint32 garbage = 0;
        Uint32 capacity = 0;
        zone->GetAmounts(room, garbage, capacity);
        mCapacity = LandfillSaturatingAdd(mCapacity, zone->GetCapacity());
        mFilled = LandfillSaturatingAdd(mFilled, garbage);
    }
}

// Applies a zoning change to the zones in or next to the region. Landfill zoning joins the first
// zone found, and other zones found give up the cells it covers, so no cell belongs to two of
// them. Any other zoning takes the covered cells from each zone found. Landfill zoning that meets
// no zone starts a new one.
void cVYRLandfillDeveloper::OnZoningChange(const cPXRectBitGrid& region, Uint32 zoneType)
{
    KWRect near = region.GetRect();
    // Growing the rectangle by one cell lets the overlap test find zones that merely touch the new
    // region, diagonally too.
    --near.left;
    --near.top;
    ++near.right;
    ++near.bottom;
    std::vector<cKWRefPtr<cVYRLandfillZone>> touched;
    for (const auto& zone : mZones)
        if (LandfillOverlaps(zone->GetRect(), near))
            touched.push_back(zone);
    const bool landfill = zoneType == kVYRZoneLandfill;
    for (size_t i = 0; i < touched.size(); ++i)
    {
        cVYRLandfillZone& zone = *touched[i];
        if (!landfill)
        {
            // The zone is told not to dezone, since the message reports a zoning change already
            // made, but the piles and ground textures of the lost cells have to go.
            zone.RemoveCellsInRegion(region, false, true);
            continue;
        }
        zone.ClearDecorations();
        if (i == 0)
        {
            // The order matters: Refresh drops cells that cannot be used, SetCapacities then
            // shares the capacity over the fill points that remain, and the decorations are placed
            // last, by the enlarged shape.
            zone.AddRegion(region);
            zone.Refresh();
            zone.SetCapacities();
            zone.UpdateDecorations();
        }
        else
            zone.RemoveCellsInRegion(region, false, false);
    }
    if (!touched.empty())
        RecomputeMonthlyCost();
    if (touched.empty() && landfill)
    {
        cKWRefPtr<cVYRLandfillZone> zone(new cVYRLandfillZone(region));
        zone->Init();
        const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
        const KWRect rect = zone->GetRect();
        const sVYRLandfillAltitudes stats = VYRLandfillAltitudeStats(terrain, rect);
        // Nearly flat ground keeps its shape and just lends its average as the reference altitude.
        // Otherwise the ground is levelled before Refresh lays the textures.
        if (stats.spread <= VYRLandfillTuning().flatSpread)
            zone->SetReferenceAltitude(stats.average);
        else
            zone->FlattenTo(rect, stats.average);
        zone->Refresh();
        zone->SetCapacities();
        mZones.push_back(zone);
    }
    RecomputeTotals();
}

void cVYRLandfillDeveloper::OnTerrainChange(const KWRect& rect)
{
    std::vector<cKWRefPtr<cVYRLandfillZone>> kept;
    for (const auto& zone : mZones)
    {
        zone->CheckTerrain(rect);
        if (!zone->IsEmpty())
        {
            kept.push_back(zone);
            continue;
        }
        // A zone may count as empty while it still holds cells, when none of its fill points is
        // fillable. Those cells are cleared and dezoned here, before Shutdown discards the mask
        // that lists them.
        zone->RemoveAllCells();
        zone->Shutdown();
    }
    mZones.swap(kept);
}

bool cVYRLandfillDeveloper::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    stream.WriteSint32(static_cast<Sint32>(mZones.size()));
    for (const auto& zone : mZones)
        zone->Write(stream);
    return stream.IsOK();
}

bool cVYRLandfillDeveloper::Read(cIKWReadStream& stream)
{
    // This is set before the version check, so OnPostCityInit takes its loading path even when the
    // record is refused.
    mbLoaded = true;
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    for (const auto& zone : mZones)
        zone->Shutdown();
    mZones.clear();
    Sint32 count = 0;
    if (!stream.ReadSint32(&count))
        return false;
    // A negative count reads no zone. A zone that fails is dropped, and so are the ones after
    // it, whose records no longer start where they are read.
    for (Sint32 i = 0; i < count && stream.IsOK(); ++i)
    {
        cKWRefPtr<cVYRLandfillZone> zone(new cVYRLandfillZone());
        if (!zone->Read(stream))
            break;
        mZones.push_back(zone);
    }
    return stream.IsOK();
}
