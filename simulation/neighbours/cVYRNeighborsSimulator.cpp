/*
 * Runs the live deals of the loaded city and keeps its edge connections. At init the connections
 * are checked and the deals are rebuilt from the records of the neighbour cities and of this one.
 * After that, monthly events and deal messages drive one evaluation routine that starts, warns,
 * renews or ends deals. Changes reach the regional records through two dirty marks, one for the
 * deal list and one for the totals, which are flushed after an evaluation, on idle and on each new
 * day. Evaluation waits until the connections are reported ready.
 */
#include "simulation/neighbours/cVYRNeighborsSimulator.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "framework/KWLog.h"
#include "framework/KWMessages.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "region/cIVYRRegion.h"
#include "region/cVYRRegionCellMap.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/neighbours/VYRNeighborCells.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXDateValue.h"
#include "util/cPXRandom.h"
#include "web/dialogs/cVYRQuestionDialog.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr Uint32 kNeighborsEvents[] = {kVYRZurNewMonth, kVYRZurNewDay, kVYRZurIdle};
constexpr Uint32 kNeighborsMessages[] = {
    kVYRMessagePreDemolishNetworkOccupant, kVYRMessageTerrainHeightsChanged,
    kVYRMessageNeighborDealChanged,        kVYRMessageConnectionsReady,
    kVYRMessageRemoveOccupant,             kVYRMessageCityObliterated,
    kVYRMessageCityEstablished};
constexpr Uint32 kNeighborsPriceCurveProperty = 0x0a469353;
constexpr Uint32 kNeighborsLongestTermProperty = 0xea46934f;
constexpr Uint32 kNeighborsGraceDaysProperty = 0x6b588fad;
constexpr Uint32 kNeighborsProbationDaysProperty = 0x8b58c59e;
constexpr Uint32 kNeighborsReferenceBytes = 4;
constexpr Uint32 kNeighborsDaysPerYear = 365;
// Keeps the garbage horizon's divisor off 0.
constexpr Float64 kNeighborsHorizonOffset = 0.000107;
// Held as Sint64 so that a sum of days can pass the limit before it is clamped, instead of
// wrapping.
constexpr Sint64 kNeighborsLastDay = std::numeric_limits<Uint32>::max();

const cKWPersistResourceKey kNeighborsTuningKey(kKWExemplarType,
                                                cVYRNeighborsSimulator::kTuningGroup,
                                                cVYRNeighborsSimulator::kTuningInstance);

Sint64 NeighborsDay(const cIPXDate& date)
{
    // Widened to a signed type so that the difference of two days can be negative.
    return date.GetDayNumber();
}

// A day number moved by the days, kept to the calendar's range.
cPXDateValue NeighborsDayAfter(Sint64 day, Sint64 days)
{
    // Day 10 moved by -30 gives day 0, not a huge unsigned number.
    return cPXDateValue(static_cast<Uint32>(std::clamp<Sint64>(day + days, 0, kNeighborsLastDay)));
}

// Whole days of a tuning value; what is not a number gives none.
Sint64 NeighborsWholeDays(Float64 days)
{
    // The negated comparison also catches NaN, which fails every comparison. A value of 45.9 gives
    // 45 days, and the upper bound keeps later sums far from overflow.
    if (!(days > 0.0))
        return 0;
    return std::min<Sint64>(VYRBudgetTruncate(days), kNeighborsLastDay);
}

// A tuning value, the fallback when absent; one that is not a finite number counts 0.
template <typename T>
T NeighborsTuning(cIKWExemplar* tuning, Uint32 id, T fallback,
                  bool (*get)(const cIKWPropertyHolder*, Uint32, T&))
{
    T value = fallback;
    if (tuning && get(tuning->GetPropertySet(), id, value) && !std::isfinite(value))
        value = 0;
    return value;
}

// Two views of a deal from one city are the same deal when they trade the same way between
// the same tiles.
bool NeighborsSameDeal(const cIVYRNeighborDeal& a, const cIVYRNeighborDeal& b)
{
    // Each row holds own x, own z, partner x, partner z. Quantity, dates and flags are not
    // compared, and both deals must already be turned to the same city's side, or equal deals look
    // different.
    Sint32 tiles[2][4] = {};
    a.GetOwnTile(tiles[0][0], tiles[0][1]);
    a.GetPartnerTile(tiles[0][2], tiles[0][3]);
    b.GetOwnTile(tiles[1][0], tiles[1][1]);
    b.GetPartnerTile(tiles[1][2], tiles[1][3]);
    return a.GetDealType() == b.GetDealType() && std::equal(tiles[0], tiles[0] + 4, tiles[1]);
}

void NeighborsPostChange(Uint32 code, cIVYRNeighborDeal* deal)
{
    SendGameMessage(kVYRMessageNeighborDealChanged, code, 0, 0, 0, deal);
}

} // namespace

cVYRNeighborsSimulator::cVYRNeighborsSimulator() = default;

cVYRNeighborsSimulator::~cVYRNeighborsSimulator() = default;

cIKWUnknown* cVYRNeighborsSimulator::Create()
{
    auto* simulator = new cVYRNeighborsSimulator();
    // The city's simulator asks the player before a deal is made.
    simulator->SetConfirmDialog(VYRGetQuestionDialog());
    return static_cast<cIVYRNeighborsSimulator*>(simulator);
}

void cVYRNeighborsSimulator::_OnInit()
{
    // A tuning exemplar that is already set is kept and its curve is not read again; without one,
    // the fallbacks apply.
    if (!mpTuning)
    {
        cKWPersistResourceManagerPtr resources;
        if (resources)
            resources->GetResource(kNeighborsTuningKey, kKWExemplarIID, mpTuning.AsPPVoid(), 0, 0);
        if (mpTuning)
            mPriceCurve.SetFromProperty(
                mpTuning->GetPropertySet()->GetProperty(kNeighborsPriceCurveProperty));
    }
    mRegistrations.AddZurEvents(kNeighborsEvents, "cVYRNeighborsSimulator",
                                kVYRZurModeEstablished);
    mRegistrations.AddMessages(kNeighborsMessages);
    if (!mpCity)
        mpCity = VYRGetCity();
    // Unsound connections go first, since the import walks the remaining ones to update their
    // tiles.
    _DropUnsoundConnections();
    _ImportNeighborDeals();
}

void cVYRNeighborsSimulator::_OnShutdown()
{
    mpCity.Reset();
    mConnections.clear();
    mbConnectionIndexStale = true;
    // The list is cleared without a sync, so the regional records keep what was last written to
    // them. _DropAllDeals differs in just this point.
    mDeals.clear();
    mpTuning.Reset();
    mPriceCurve = cVYRPiecewiseLinearCurve();
}

void cVYRNeighborsSimulator::_DropUnsoundConnections()
{
    if (!mpCity)
        return;
    const Sint32 cellsX = mpCity->GetCellCountX();
    const Sint32 cellsZ = mpCity->GetCellCountZ();
    // Returns true for a connection to erase and logs it. The check sits in init because it needs
    // the city's size and because a connection's own record may be read after the reference to it.
    // Cell (5,2) is logged as 00020005.
    const auto unsound = [cellsX, cellsZ](const cKWRefPtr<cIVYRNeighborConnection>& connection)
    {
        if (VYRIsSoundStoredConnection(connection, cellsX, cellsZ))
            return false;
        Sint32 x = 0;
        Sint32 z = 0;
        connection->GetCell(x, z);
        KWLogError("Error: cVYRNeighborsSimulator::Init : Connection of kind %u out of place "
                   "(%08x)\n",
                   connection->GetKind(), static_cast<Uint32>(x) ^ static_cast<Uint32>(z) << 16);
        return true;
    };
    mConnections.erase(std::remove_if(mConnections.begin(), mConnections.end(), unsound),
                       mConnections.end());
    mbConnectionIndexStale = true;
}

void cVYRNeighborsSimulator::_ImportNeighborDeals()
{
    // Brings the stored neighbour tiles up to date before the neighbours are asked for.
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : mConnections)
        connection->UpdateNeighborTile(nullptr);
    cVYRRegionalCityList neighbors;
    GetNeighborCities(neighbors, false);
    if (cIVYRRegion* region = VYRNeighborRegion())
        for (const cKWRefPtr<cIVYRRegionalCity>& neighbor : neighbors)
        {
            Sint32 x = 0;
            Sint32 z = 0;
            neighbor->GetLocation(x, z);
            // The region is asked for its holder at the neighbour's location, and the record is
            // read again there, so that the deals below come from the neighbour's latest save.
            sVYRRegionCityHolder* holder = region->GetCityAt(x, z);
            if (holder && holder->city)
                region->ReloadCity(holder);
        }
    // The deals as this city saved them, each seen from its side: a neighbour's record speaks
    // for a deal it holds, and one it does not hold is kept as saved.
    cVYRNeighborDealList saved;
    cKWRefPtr<cIVYRRegionalCity> own = VYRCurrentRegionalCity();
    if (own)
    {
        own->SetAsideCurrentCityDeals();
        cVYRNeighborDealList stored;
        own->GetSetAsideDeals(stored);
        for (const cKWRefPtr<cIVYRNeighborDeal>& deal : stored)
        {
            cKWRefPtr<cIVYRNeighborDeal> mirror;
            // These mirrors are made detached, so correcting their tiles, type and flags below
            // posts no messages.
            if (!deal || !deal->CreateMirror(mirror.AsOutParam(), true) || !mirror)
                continue;
            // Seen from a city no longer in the region, the mirror is still that city's view.
            if (mirror->GetPartnerCity() == own.get())
            {
                // CreateMirror leaves the sides alone when a city is missing. A deal from vanished
                // (2,0) to this city at (3,0) is turned here to own (3,0) and partner (2,0), with
                // the type reversed.
                Sint32 tiles[4] = {};
                mirror->GetOwnTile(tiles[0], tiles[1]);
                mirror->GetPartnerTile(tiles[2], tiles[3]);
                mirror->SetOwnTile(tiles[2], tiles[3]);
                mirror->SetPartnerTile(tiles[0], tiles[1]);
                mirror->SetDealType(VYRReversedDealType(mirror->GetDealType()));
            }
            saved.push_back(mirror);
        }
    }
    mDeals.clear();
    // The records were read again: the neighbours are taken afresh.
    GetNeighborCities(neighbors, false);
    cIVYRSimulator* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    // Without a simulator the day counts as 0, and _AdoptDeal moves the dates to match.
    const Sint64 today = driver ? NeighborsDay(driver->GetDate()) : 0;
    for (const cKWRefPtr<cIVYRRegionalCity>& neighbor : neighbors)
    {
        // This city's own deals are already in the saved list, and taking them here as well would
        // list them twice.
        if (neighbor == own)
            continue;
        neighbor->SetAsideCurrentCityDeals();
        cVYRNeighborDealList stored;
        neighbor->GetSetAsideDeals(stored);
        for (const cKWRefPtr<cIVYRNeighborDeal>& deal : stored)
        {
            cKWRefPtr<cIVYRNeighborDeal> mirror;
            if (!deal || !deal->CreateMirror(mirror.AsOutParam(), false) || !mirror ||
                !mirror->GetPartnerCity())
                continue;
            const auto same = std::find_if(saved.begin(), saved.end(),
                                           [&mirror](const cKWRefPtr<cIVYRNeighborDeal>& kept)
                                           { return NeighborsSameDeal(*kept, *mirror); });
            // One neighbour record strikes out one saved copy. If two equal deals were saved and
            // the neighbour holds one, the other stays in the list and is adopted below as this
            // city saved it.
            if (same != saved.end())
                saved.erase(same);
            _AdoptDeal(mirror, today);
        }
    }
    for (const cKWRefPtr<cIVYRNeighborDeal>& deal : saved)
    {
        cIVYRRegionalCity* partner = deal->GetPartnerCity();
        if (!partner)
        {
            // The partner city is gone: the deal has no connection left and ends with the next
            // evaluation, as one whose grace is over.
            deal->SetFlags(kVYRDealCancelled | kVYRDealGrace, false);
            // A problem found during probation ends the deal with the reason for that problem.
            // Left cancelled, it would end as kVYRDealDropped, and grace would keep SetFlags from
            // recording the missing connection.
            deal->SetFlags(kVYRDealProbation, true);
        }
        else
        {
            cPXString name;
            partner->GetCityName(name);
            KWLogWarning("Warning: cVYRNeighborsSimulator::Init : The record of %s holds no deal "
                         "of type %08x with this city; the deal stays as this city saved it\n",
                         name.ToChar(), deal->GetDealType());
        }
        _AdoptDeal(deal, today);
    }
    // Writes the merged list back, so that this city's record and those of its neighbours agree
    // from here on.
    _SyncRegionalRecords(true, true);
}

void cVYRNeighborsSimulator::_AdoptDeal(cIVYRNeighborDeal* deal, Sint64 today)
{
    deal->SetFlags(kVYRDealDetached, false);
    mDeals.emplace_back(deal);
    // The dates move into this city's calendar by the days since the deal was last looked at.
    cPXDateValue date;
    deal->GetLastUpdateDate(date);
    // A deal last updated on day 1000 and adopted on day 1200 moves by 200, so an end on day 1365
    // becomes 1565 and the remaining 365 days are kept. The last update must be read before it is
    // overwritten below, or the shift would be lost.
    const Sint64 delta = today - NeighborsDay(date);
    deal->GetStartDate(date);
    deal->SetStartDate(NeighborsDayAfter(NeighborsDay(date), delta));
    deal->GetEndDate(date);
    deal->SetEndDate(NeighborsDayAfter(NeighborsDay(date), delta));
    deal->GetNoticeDate(date);
    deal->SetNoticeDate(NeighborsDayAfter(NeighborsDay(date), delta));
    deal->SetLastUpdateDate(cPXDateValue(static_cast<Uint32>(today)));
}

void cVYRNeighborsSimulator::_SyncRegionalRecords(bool writeDeals, bool recomputeTotals)
{
    if (!writeDeals && !recomputeTotals)
        return;
    cVYRRegionalCityList cities;
    GetNeighborCities(cities, false);
    if (cKWRefPtr<cIVYRRegionalCity> own = VYRCurrentRegionalCity())
        cities.push_back(own);
    for (const cKWRefPtr<cIVYRRegionalCity>& city : cities)
    {
        // Each city takes the deals before its totals are worked out, so that the totals rest on
        // the new list.
        if (writeDeals)
            city->TakeCurrentCityDeals(mDeals);
        if (recomputeTotals)
            city->RecomputeDealTotals();
    }
    // Each mark is cleared just for the part that was written; the other waits for a later flush.
    if (writeDeals)
        mbDealsDirty = false;
    if (recomputeTotals)
        mbTotalsDirty = false;
}

void cVYRNeighborsSimulator::_DropAllDeals()
{
    mDeals.clear();
    // Syncing the empty list makes the regional records drop these deals too; otherwise the next
    // import would bring them back.
    _SyncRegionalRecords(true, true);
}

bool cVYRNeighborsSimulator::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessageZurIdle:
        case kVYRMessageZurNewDay:
            // Does no more than flush the marks, and returns at once when neither is set.
            _SyncRegionalRecords(mbDealsDirty, mbTotalsDirty);
            break;
        case kVYRMessageZurNewMonth:
            _EvaluateDeals();
            break;
        case kVYRMessageConnectionsReady:
            // Before this message _EvaluateDeals returns at once, so a connection that is not in
            // place yet cannot count against a deal.
            mbConnectionsReady = true;
            break;
        case kVYRMessageNeighborDealChanged:
        {
            const Uint32 code = message->GetData(1);
            // These two codes leave the list as it is, so recomputing the totals is enough. The
            // other codes report a deal that started, renewed, came due or ended, and the records
            // need the list again.
            if (code == kVYRDealChanged || code == kVYRDealEvaluateAgain)
                mbTotalsDirty = true;
            else
                mbDealsDirty = true;
            _EvaluateDeals();
            break;
        }
        case kVYRMessageTerrainHeightsChanged:
            _OnTerrainChanged(*message);
            break;
        case kVYRMessagePreDemolishNetworkOccupant:
            if (auto* occupant = message->GetDataAs<cIVYROccupant>(1))
                RemoveConnectionsAtOccupant(occupant);
            break;
        case kVYRMessageRemoveOccupant:
            // A pole excluded from power keeps its connections.
            if (auto* occupant = message->GetDataAs<cIVYROccupant>(1))
                if (occupant->GetOccupantType() == kVYROccupantTypePowerPole)
                {
                    cKWRefPtr<cIVYRPowerPoleOccupant> pole;
                    if (!occupant->QueryInterface(kVYRPowerPoleOccupantIID, pole.AsPPVoid()) ||
                        !pole || !pole->IsExcludedFromPower())
                        RemoveConnectionsAtOccupant(occupant);
                }
            break;
        case kVYRMessageCityEstablished:
        case kVYRMessageCityObliterated:
            _DropAllDeals();
            break;
        default:
            break;
    }
    return true;
}

void cVYRNeighborsSimulator::_OnTerrainChanged(const cIKWMessage& message)
{
    if (!mpCity)
        return;
    const Uint32 xs = message.GetData(1);
    const Uint32 zs = message.GetData(2);
    const Sint32 lastX = mpCity->GetCellCountX() - 1;
    const Sint32 lastZ = mpCity->GetCellCountZ() - 1;
    // Each word packs the first cell in its upper half and the last in its lower half. With
    // 0x00050008 the range 5 to 8 becomes 4 to 8, one cell wider at the low side, and is then kept
    // inside the city.
    const Sint32 x1 = std::max(static_cast<Sint32>(xs >> 16) - 1, 0);
    const Sint32 z1 = std::max(static_cast<Sint32>(zs >> 16) - 1, 0);
    const Sint32 x2 = std::min(static_cast<Sint32>(xs & 0xFFFF), lastX);
    const Sint32 z2 = std::min(static_cast<Sint32>(zs & 0xFFFF), lastZ);
    _LiftMarkers(x1, z1, x2, z2);
}

// ---- The deal lists

void cVYRNeighborsSimulator::GetDealsOfTypeWithCity(Uint32 dealType, cIVYRRegionalCity* city,
                                                    cVYRNeighborDealList& out)
{
    // The partner is compared by pointer, so a null city finds the deals whose partner tile holds
    // no city. Proposed and cancelled deals are listed as well.
    out.clear();
    for (const cKWRefPtr<cIVYRNeighborDeal>& deal : mDeals)
        if (deal->GetDealType() == dealType && deal->GetPartnerCity() == city)
            out.push_back(deal);
}

void cVYRNeighborsSimulator::GetDealsOfType(Uint32 dealType, cVYRNeighborDealList& out)
{
    out.clear();
    for (const cKWRefPtr<cIVYRNeighborDeal>& deal : mDeals)
        if (deal->GetDealType() == dealType)
            out.push_back(deal);
}

Sint64 cVYRNeighborsSimulator::_SumOfGoodStanding(bool selling) const
{
    // Deals in grace or probation still count while no problem bit is set, since they go on
    // running. The type test keeps a value that is no deal type out of both sums.
    constexpr Uint32 kOutOfStanding = kVYRDealProposed | kVYRDealCancelled | kVYRDealProblems;
    Sint64 sum = 0;
    for (const cKWRefPtr<cIVYRNeighborDeal>& deal : mDeals)
        if (VYRIsNeighborDealType(deal->GetDealType()) &&
            VYRIsBuyingDealType(deal->GetDealType()) != selling &&
            !deal->HasAnyFlag(kOutOfStanding))
            sum = VYRBudgetAdd(sum, deal->GetMonthlyAmount());
    return sum;
}

Sint64 cVYRNeighborsSimulator::GetMonthlyDealIncome() const
{
    return _SumOfGoodStanding(true);
}

Sint64 cVYRNeighborsSimulator::GetMonthlyDealExpense() const
{
    return _SumOfGoodStanding(false);
}

bool cVYRNeighborsSimulator::AddDeal(cIVYRNeighborDeal* deal)
{
    if (!deal)
        return false;
    // A detached deal would be skipped by _EvaluateDeals and would stay silent. Clearing the bit
    // also posts the change that leads to its first evaluation.
    deal->SetFlags(kVYRDealDetached, false);
    mDeals.emplace_back(deal);
    _SyncRegionalRecords(true, true);
    return true;
}

// ---- The deal state machine

void cVYRNeighborsSimulator::_EvaluateDeals()
{
    if (!mbConnectionsReady)
        return;
    // Handling a deal can send a message at once, which may lead back here through DoMessage. The
    // nested call posts a request for another round instead of evaluating deals that are halfway
    // through.
    if (mbUpdating)
    {
        NeighborsPostChange(kVYRDealEvaluateAgain, nullptr);
        return;
    }
    mbUpdating = true;
    UpdateRegionalResourceRecord(mpCity);
    // While suspended no deal changes state, but marks that are already set are still flushed
    // below.
    if (!mbSuspended)
    {
        const Float64 months = 12.0 * _TuningFloat(kNeighborsLongestTermProperty, 0.0f);
        Uint32 used = 0;
        Uint32 total = 0;
        if (auto* landfill = VYRGetCachedCitySubsystemAs<cIVYRLandfillDeveloper>(
                kVYRSubsystemLandfillDeveloper))
            landfill->GetLandfillCapacity(used, total);
        // Converted before the subtraction, because unsigned values would wrap when more is used
        // than the total.
        const Float64 freeCapacity = static_cast<Float64>(total) - static_cast<Float64>(used);
        Float64 taken = 0.0;
        Float64 capacity = 0.0;
        Float64 sent = 0.0;
        if (cKWRefPtr<cIVYRRegionalCity> own = VYRCurrentRegionalCity())
        {
            const auto figure = [](Float64 value) { return std::isfinite(value) ? value : 0.0; };
            taken = figure(own->GetDealTotal2(3));
            capacity = figure(own->GetDealTotal0(3));
            sent = figure(own->GetDealTotal3(3));
        }
        // Just part of the free capacity may be promised. A longest term of 10 gives 120 months
        // and a factor of about 0.9917, so 1000 free units add about 992 to the limit.
        const Float64 limit =
            capacity + sent + freeCapacity * (1.0 - 1.0 / (months + kNeighborsHorizonOffset));
        // Raw pointers are enough, because the copied list below holds a reference to each deal
        // until the removals are done.
        std::vector<cIVYRNeighborDeal*> removals;
        // The list may be written to while messages are sent: each deal is held on its own.
        const cVYRNeighborDealList deals = mDeals;
        for (const cKWRefPtr<cIVYRNeighborDeal>& deal : deals)
            if (!deal->HasAnyFlag(kVYRDealDetached))
                _EvaluateDeal(deal, taken, limit, removals);
        mbDealsDirty = mbDealsDirty || !removals.empty();
        // Erasing waits until the loop has ended; the mark is set first so that the shorter list
        // is written by the sync below.
        for (cIVYRNeighborDeal* removed : removals)
            mDeals.erase(std::remove(mDeals.begin(), mDeals.end(), removed), mDeals.end());
        UpdateRegionalResourceRecord(mpCity);
    }
    _SyncRegionalRecords(mbDealsDirty, mbTotalsDirty);
    mbUpdating = false;
}

void cVYRNeighborsSimulator::_EvaluateDeal(cIVYRNeighborDeal* deal, Float64& taken, Float64 limit,
                                           std::vector<cIVYRNeighborDeal*>& removals)
{
    cIVYRSimulator* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    const cPXDateValue today(driver ? driver->GetDate().GetDayNumber() : 0);
    deal->Validate();
    // Deals are flagged in list order until the rest fits. With a limit of 500 and 620 taken,
    // deals of 80 and 100 bring the figure to 540 and then 440, and a third deal is left alone.
    if (deal->GetDealType() == kNeighborDealImportGarbage && taken > limit)
    {
        taken -= deal->GetQuantity();
        deal->SetFlags(kVYRDealOverCapacity, true);
    }
    // Puts the deal on the removal list and posts the reason. The quantity is reset last, since
    // SetQuantity can send a message at once.
    const auto end = [&](Uint32 code)
    {
        removals.push_back(deal);
        NeighborsPostChange(code, deal);
        deal->SetQuantity(0);
    };
    if (deal->HasAnyFlag(kVYRDealCancelled | kVYRDealProblems))
    {
        // Cancellation outranks any problem, so a deal that has both ends as dropped and gets no
        // grace.
        if (deal->HasAnyFlag(kVYRDealCancelled))
            end(kVYRDealDropped);
        else if (!deal->HasAnyFlag(kVYRDealProbation))
        {
            // The first problem is forgiven: its bits are cleared, and the notice date set here is
            // what both grace and probation are counted from. SetFlags blocks new problem bits in
            // grace but does not remove old ones, hence the explicit clearing.
            deal->SetFlags(kVYRDealGrace, true);
            deal->SetFlags(kVYRDealProblems, false);
            deal->SetNoticeDate(today);
        }
        else
            end(deal->HasAnyFlag(kVYRDealNoConnection) ? kVYRDealEndedNoConnection
                : deal->HasAnyFlag(kVYRDealNoFunds)    ? kVYRDealEndedNoFunds
                                                       : kVYRDealEndedOverCapacity);
        return;
    }
    if (deal->HasAnyFlag(kVYRDealProposed))
    {
        // Problems were handled above, so a proposal that arrives here can start. It gets its
        // first regular check in a later evaluation because of the return.
        if (deal->Activate())
        {
            deal->SetLastUpdateDate(today);
            NeighborsPostChange(kVYRDealActivated, deal);
            mbTotalsDirty = true;
        }
        return;
    }
    if (!deal->HasAnyFlag(kVYRDealActive))
    {
        // Neither proposed nor active: the deal is marked cancelled now, and the change this posts
        // lets the next evaluation remove it.
        deal->Cancel();
        return;
    }
    deal->SetLastUpdateDate(today);
    cPXDateValue date;
    deal->GetNoticeDate(date);
    const Sint64 notice = NeighborsDay(date);
    const Float64 graceDays = _TuningFloat(kNeighborsGraceDaysProperty, 0.0f);
    const Float64 probationDays = _TuningFloat(kNeighborsProbationDaysProperty, 0.0f);
    if (deal->HasAnyFlag(kVYRDealGrace))
    {
        // With a notice on day 100, 30 days of grace and 60 of probation, probation begins on day
        // 130 and ends on day 190. An evaluation takes one of these steps at most, so a late one
        // on day 200 still passes through probation first.
        if (NeighborsDay(today) >= notice + NeighborsWholeDays(graceDays))
        {
            deal->SetFlags(kVYRDealGrace, false);
            deal->SetFlags(kVYRDealProbation, true);
        }
    }
    else if (deal->HasAnyFlag(kVYRDealProbation))
    {
        // Both spans are added before truncation: 30.5 and 60.5 give 91 days, not 90.
        if (NeighborsDay(today) >= notice + NeighborsWholeDays(graceDays + probationDays))
            deal->SetFlags(kVYRDealProbation, false);
    }
    else if (deal->HasAnyFlag(kVYRDealRenewalDue))
    {
        // Renewal happens in an evaluation after the one that marked it due, so the notice of the
        // coming renewal goes out before the terms change.
        deal->SetFlags(kVYRDealRenewalDue, false);
        cKWRefPtr<cIVYRRegionalCity> payer = VYRIsBuyingDealType(deal->GetDealType())
                                                 ? VYRCurrentRegionalCity()
                                                 : cKWRefPtr<cIVYRRegionalCity>(
                                                       deal->GetPartnerCity());
        // The new price must be set before the funds are compared with it. A missing payer counts
        // as having 0, which is below any positive amount.
        deal->RecomputeMonthlyAmount();
        const Float64 funds = payer ? payer->GetFunds() : 0.0;
        if (!std::isfinite(funds) || funds < static_cast<Float64>(deal->GetMonthlyAmount()))
            deal->SetFlags(kVYRDealNoFunds, true);
        else
        {
            deal->GetStartDate(date);
            const Sint64 start = NeighborsDay(date);
            deal->GetEndDate(date);
            // The new term keeps the old length but starts today. A deal from day 100 to 465,
            // renewed on day 470, runs to day 835. When funds were short, the dates stay in the
            // past, so the deal comes due again once grace and probation are over.
            const Sint64 length = NeighborsDay(date) - start;
            deal->SetLastUpdateDate(today);
            deal->SetStartDate(today);
            deal->SetEndDate(NeighborsDayAfter(NeighborsDay(today), length));
            NeighborsPostChange(kVYRDealRenewed, deal);
        }
    }
    else
    {
        deal->GetEndDate(date);
        // Reaching the end date does not stop the deal; it is marked due and stays active.
        if (NeighborsDay(today) >= NeighborsDay(date))
        {
            deal->SetFlags(kVYRDealRenewalDue, true);
            NeighborsPostChange(kVYRDealRenewalDueChange, deal);
        }
    }
}

// ---- The record

bool cVYRNeighborsSimulator::Write(cIKWWriteStream& stream)
{
    // Just the connections are stored here. The deals live in the regional records and are rebuilt
    // from them at init.
    stream.WriteUint16(kVersion);
    stream.WriteUint32(static_cast<Uint32>(mConnections.size()));
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : mConnections)
        VYRWriteObjectRef(stream, connection);
    return !stream.IsFailed();
}

bool cVYRNeighborsSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // No other version is accepted, older ones included, so a change of layout needs a branch here
    // to keep old saves readable.
    if (version != kVersion)
    {
        KWLogError("Error: cVYRNeighborsSimulator::Read : Unknown version (%08x)\n", version);
        return false;
    }
    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, kNeighborsReferenceBytes,
                            "cVYRNeighborsSimulator::Read"))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        cKWRefPtr<cIVYRNeighborConnection> connection;
        // A reference that fails to read ends the load, while one that reads as null is skipped,
        // so the list can be shorter than the count but holds no null.
        if (!VYRReadObjectRef(stream, kVYRNeighborConnectionIID, connection.AsPPVoid(), false))
            return false;
        if (connection)
            mConnections.push_back(connection);
        // A referenced connection may read its own record only later.
        mbConnectionIndexStale = true;
    }
    return !stream.IsFailed();
}

// ---- Tuning

Float32 cVYRNeighborsSimulator::_TuningFloat(Uint32 id, Float32 fallback) const
{
    return NeighborsTuning(mpTuning, id, fallback, &GetPropertyFloat32);
}

Float64 cVYRNeighborsSimulator::_TuningDouble(Uint32 id, Float64 fallback) const
{
    return NeighborsTuning(mpTuning, id, fallback, &GetPropertyFloat64);
}

bool VYRIsTradeDealChange(cIKWMessage& message, Uint32 buyType, Uint32 sellType)
{
    // Just a plain change passes; activation, renewal and ending carry other codes and give false,
    // as does a message without a deal. The code is tested before the object is fetched, and the
    // reference is given back on return.
    cKWRefPtr<cIVYRNeighborDeal> deal;
    return message.GetType() == kVYRMessageNeighborDealChanged &&
           message.GetData(1) == kVYRDealChanged &&
           message.GetObject(2, kVYRNeighborDealIID, deal.AsPPVoid()) && deal &&
           (deal->GetDealType() == buyType || deal->GetDealType() == sellType);
}
