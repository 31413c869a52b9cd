/*
 * Ages the road and rail networks once a month and records the month's traffic figures. Funding
 * sets how fast a network's wear fraction moves, and wear times the cell count gives the number of
 * cells that should be damaged. Random cells are then moved between an intact and a damaged set to
 * follow that number. Between months, inserted and removed pieces adjust the same sets and
 * counters, so both paths have to keep them in step.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace
{

constexpr Uint32 kWearRoadClass = 1;
constexpr Uint32 kWearRailClass = 2;
constexpr Uint32 kWearRoadCongestionHistory = 0xea5ba01d;
constexpr Uint32 kWearTripTimeHistory = 0x8a5d4116;
// First of a run of ids, with the travel type added to it.
constexpr Uint32 kWearTripCountHistory = 0xabb8faac;
constexpr Uint32 kWearFerryHistory = 0xec0bdbf8;

// A missing department or fraction counts as full funding.
Float32 _WearFunding(const cVYRDepartmentBudget* department)
{
    const Float32* fraction = department ? department->GetFundingFraction() : nullptr;
    return fraction ? *fraction : 1.0f;
}

// Brings wear by the month's rate and answers the damaged count it asks for.
Uint32 _WearTarget(Float32& wear, const cVYRPiecewiseLinearCurve& rate, Float32 funding,
                   Uint32 cells)
{
    // Funding is scaled to percent to match the rate curve. If the rate is 0.005, wear of 0.1
    // becomes 0.105, and 210 cells ask for 22.05, cut to 22.
    wear = std::clamp(wear + rate.Evaluate(funding * 100.0f), 0.0f, 1.0f);
    return static_cast<Uint32>(wear * static_cast<Float32>(cells));
}

} // namespace

void cVYRTrafficSimulator::MonthlyNetworkUpdate()
{
    const Float32 roadFunding = _WearFunding(mpRoadDepartment.get());
    const Float32 transitFunding = _WearFunding(mpTransitDepartment.get());
    UpdateRoadWear(roadFunding);
    UpdateRailWear(transitFunding);
    StepTransitStrike();
    IncidentTick();
    mTripStats[0].roadFunding = roadFunding;
    mTripStats[0].transitFunding = transitFunding;

    auto* history =
        VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse);
    // Recording comes last, so a city without a history warehouse still gets its wear and
    // statistics.
    if (!history)
        return;
    // The history takes whole numbers, so the average is scaled to keep two decimals: 0.734 is
    // recorded as 73.
    history->RecordValue(kWearRoadCongestionHistory,
                         static_cast<Sint32>(mTripStats[0].networkType[0].average * 100.0f));
    history->RecordValue(kWearTripTimeHistory, static_cast<Sint32>(mAverageTripTime * 25.0f));
    for (Uint32 t = 0; t < kVYRTravelTypeCount; ++t)
        history->RecordValue(kWearTripCountHistory + t,
                             static_cast<Sint32>(mPublishedTravelTypeTripCounts[t]));
    history->RecordValue(kWearFerryHistory, static_cast<Sint32>(mTripStats[0].ferryPassengers));
}

void cVYRTrafficSimulator::UpdateRoadWear(const Float32& funding)
{
    const Uint32 target = _WearTarget(mRoadWear, mWearRateCurve, funding, mRoadCellCount);
    if (target == mDamagedRoadCount)
        return;
    MoveRandomCells(mIntactRoadCells, mDamagedRoadCells,
                    static_cast<Sint32>(target) - static_cast<Sint32>(mDamagedRoadCount),
                    kWearRoadClass);
    mDamagedRoadCount = target;
    mTripStats[0].publishedDamagedRoadCount = static_cast<Uint16>(target);
}

void cVYRTrafficSimulator::UpdateRailWear(const Float32& funding)
{
    const Uint32 target = _WearTarget(mRailWear, mWearRateCurve, funding, mRailCellCount);
    if (target == mDamagedRailCount)
        return;
    // Both counts are made signed before subtracting: a target of 3 against 5 damaged must give
    // -2, where unsigned numbers would wrap.
    const Sint32 delta = static_cast<Sint32>(target) - static_cast<Sint32>(mDamagedRailCount);
    mDamagedRailCount = target;
    MoveRandomCells(mIntactRailCells, mDamagedRailCells, delta, kWearRailClass);
}

// A positive delta damages intact cells and a negative one mends damaged cells. The sets allow
// duplicates because several pieces can share a cell, and each move carries one copy across.
void cVYRTrafficSimulator::MoveRandomCells(std::unordered_multiset<Uint16>& intact,
                                           std::unordered_multiset<Uint16>& damaged, Sint32 delta,
                                           Uint32 networkClass)
{
    if (delta == 0 || !mpRandom)
        return;
    const bool damaging = delta > 0;
    std::unordered_multiset<Uint16>& source = damaging ? intact : damaged;
    std::unordered_multiset<Uint16>& target = damaging ? damaged : intact;
    // Limiting the moves to the size of the source keeps it from running empty in the loop, where
    // a draw from no cells would be invalid. The absolute value is taken in 64 bits because the
    // lowest Sint32 has no positive counterpart.
    const Uint32 moves = std::min<Uint32>(static_cast<Uint32>(std::abs(static_cast<Sint64>(delta))),
                                          static_cast<Uint32>(source.size()));
    for (Uint32 i = 0; i < moves; ++i)
    {
        auto it = source.begin();
        std::advance(it, mpRandom->Uniform(static_cast<Uint32>(source.size())));
        // Copied because erasing the iterator below ends its validity. The high byte is x and the
        // low byte z, so 0x1205 is cell 18, 5.
        const Uint16 key = *it;
        const Sint32 x = key >> 8;
        const Sint32 z = key & 0xFF;
        // A cell without a node still changes sets, but gets no penalty and sends no message.
        if (IsInsideCity(x, z) && !mCellClassEntries.empty())
            if (sVYRTrafficCellNode* node = FindCellClassEntry(networkClass, x, z))
            {
                node->damagePenalty = damaging ? mDamagedSegmentPenalty : 0.0f;
                _PostRoadDamage(x, z, damaging);
            }
        source.erase(it);
        target.insert(key);
    }
}

void cVYRTrafficSimulator::OnRoadPieceChanged(cIVYRNetworkOccupant* piece, bool inserted,
                                              Uint32 networkType)
{
    Float32 position[3] = {};
    if (cIVYROccupant* occupant = piece ? piece->AsOccupant() : nullptr)
        occupant->GetPosition(position);
    Sint32 x = 0;
    Sint32 z = 0;
    if (mpCity)
        mpCity->WorldToCell(position[0], position[2], x, z);
    if (networkType < kVYRTrafficNetworkTypeCount)
    {
        Uint32& count = mNetworkTileCounts[networkType];
        if (inserted)
            ++count;
        else if (count > 0)
            --count;
    }
    // Runs before the highway exit below, so that changes to highway pieces reach the budget too.
    UpdateRoadBudget();
    // Highways take no wear.
    if (networkType == 2 || networkType == 12)
        return;
    _OnWornPieceChanged(mIntactRoadCells, mDamagedRoadCells, mRoadCellCount, mDamagedRoadCount,
                        VYRTrafficCellKey(x, z), inserted, true);
}

void cVYRTrafficSimulator::OnRailPieceChanged(cIVYRNetworkOccupant* piece, bool inserted)
{
    Uint32& count = mNetworkTileCounts[1];
    if (inserted)
        ++count;
    else if (count > 0)
        --count;
    // A rail crossing of a road or street is counted but not worn.
    if (piece && !piece->CarriesNetworkType(0) && !piece->CarriesNetworkType(3))
    {
        Sint32 x = 0;
        Sint32 z = 0;
        piece->GetCell(x, z);
        _OnWornPieceChanged(mIntactRailCells, mDamagedRailCells, mRailCellCount,
                            mDamagedRailCount, VYRTrafficCellKey(x, z), inserted, false);
    }
    UpdateTransitBudget();
}

// An inserted piece starts intact. On removal an intact copy goes first, so a cell holding both
// kinds keeps its damaged one.
void cVYRTrafficSimulator::_OnWornPieceChanged(std::unordered_multiset<Uint16>& intact,
                                               std::unordered_multiset<Uint16>& damaged,
                                               Uint32& cellCount, Uint32& damagedCount,
                                               Uint16 key, bool inserted, bool road)
{
    if (inserted)
    {
        intact.insert(key);
        ++cellCount;
        return;
    }
    if (cellCount > 0)
        --cellCount;
    if (const auto it = intact.find(key); it != intact.end())
    {
        // Erasing by iterator takes out one copy; erasing by key would drop every piece in the
        // cell.
        intact.erase(it);
        return;
    }
    const auto it = damaged.find(key);
    if (it == damaged.end())
        return;
    damaged.erase(it);
    if (damagedCount > 0)
        --damagedCount;
    // Only roads have a published damage count, so a rail removal must leave it alone.
    if (road && mTripStats[0].publishedDamagedRoadCount > 0)
        --mTripStats[0].publishedDamagedRoadCount;
    // Removing a damaged piece is announced like a repair, for rail as well as road.
    _PostRoadDamage(key >> 8, key & 0xFF, false);
}

// Carries the cell in the first two values and 1 for damaged or 0 for no longer damaged in the
// third. Without a message server nothing is sent.
void cVYRTrafficSimulator::_PostRoadDamage(Sint32 x, Sint32 z, bool damaged)
{
    cKWRefPtr<cIKWMessageServer> server;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kMsgRoadDamageChange);
    if (!GetMessageServer(server) || !message)
        return;
    message->SetData1(static_cast<Uint32>(x));
    message->SetData2(static_cast<Uint32>(z));
    message->SetData3(damaged ? 1 : 0);
    server->MessagePost(message.get(), false);
}
