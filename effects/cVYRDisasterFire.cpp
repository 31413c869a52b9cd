/*
 * Runs the city's fires from ignition to their end. Starts come through IgniteAt or
 * StartFireAtBuilding into _Burn, which puts a fire occupant on a building, lists it in mFires and
 * opens one disaster shared by the fires burning. Animation ticks advance a stopwatch in
 * simulation time, and each fire whose deadline has passed takes a _Step: it weakens under
 * responders or grows, and may burn plants, spread or finish. _End takes a fire off the list, and
 * the last one out stops the ticks and closes the disaster. Init loads the tuning and subscribes
 * to the messages; Clear drops the subscription and the fires.
 */
#include "effects/cVYRDisasterLayer.h"

#include "app/VYRAppMessages.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRFireOccupant.h"
#include "city/cVYRLinearCurve.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/camera/VYRCameraMessages.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRFlammabilitySimulator.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{

// The seed of the fires' generator is the clock XOR this.
constexpr Uint32 kFireRandomSeedMask = 0x621cda33;
// The messages the fires follow while the layer runs.
constexpr Uint32 kFireMessages[] = {kVYRMessagePostViewFilterChange, kVYRMessageViewZRChange3,
                                    kVYRMessageRemoveOccupant, kVYRMessagePostCityInit,
                                    kVYRMessageZurNewDay};
// The stage whose flames the view filter's first mode shows.
constexpr Uint32 kFireShownViewMode = 1;

cIVYROccupantManager* FireOccupants()
{
    return VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
}

bool FireCellInCity(Sint32 cellX, Sint32 cellZ)
{
    const cIVYRCity* city = VYRGetCity();
    return city && city->IsCellInCity(cellX, cellZ);
}

bool FireCellOf(cIVYROccupant* occupant, Sint32& cellX, Sint32& cellZ)
{
    const cIVYRCity* city = VYRGetCity();
    if (!occupant || !city)
        return false;
    Float32 position[3];
    occupant->GetPosition(position);
    city->WorldToCell(position[0], position[2], cellX, cellZ);
    return true;
}

// The animation's pace under the simulation: 0 while it is paused, 1 without a simulator.
Float32 FireTimeScale()
{
    const auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    return simulator ? simulator->GetTimeScale() : 1.0f;
}

bool FireFlamesShown()
{
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    return !view || view->GetViewLevelValue() == kFireShownViewMode;
}

// A flame-count curve of the exemplar: pairs of numbers, their x rising and no count below 0.
// Anything else is refused and logged, and the curve left empty.
void FireReadCurve(const cIKWPropertyHolder* set, Uint32 id, const char* name,
                   cVYRPiecewiseLinearCurve& curve)
{
    // Emptied before anything is read, so a missing or refused property leaves no points from an
    // earlier load.
    curve.SetPoints({});
    const cIKWProperty* property = set ? set->GetProperty(id) : nullptr;
    if (!property)
        return;
    std::vector<Float32> values;
    const char* refusal = nullptr;
    if (!GetPropertyFloat32Array(set, id, values) || values.size() % 2 != 0 || values.empty())
        refusal = "not pairs of numbers";
    std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
    // Points are taken two values at a time: 0, 1, 10, 4 gives (0, 1) and (10, 4). A repeated x
    // counts as out of order, and the first refusal ends the loop, so no part of a bad curve is
    // used.
    for (size_t i = 0; !refusal && i < values.size(); i += 2)
    {
        const Float32 x = values[i];
        const Float32 y = values[i + 1];
        if (!std::isfinite(x) || !std::isfinite(y))
            refusal = "a point that is no number";
        else if (y < 0)
            refusal = "a count below 0";
        else if (!points.empty() && !(x > points.back().first))
            refusal = "points out of order";
        else
            points.emplace_back(x, y);
    }
    if (refusal)
    {
        KWLogError("Error: fire tuning: the %s flame curve (%08x) has %s; fires get no flames "
                   "from it\n",
                   name, id, refusal);
        return;
    }
    curve.SetPoints(points);
}

// A count of the exemplar, kept when it is missing.
void FireReadCount(const cIKWPropertyHolder* set, Uint32 id, Uint32& value)
{
    Uint32 read = 0;
    if (GetPropertyUint32(set, id, read))
        value = read;
}

// A number of the exemplar that must not be below the lowest; a refused one is logged and the
// built-in value kept.
void FireReadNumber(const cIKWPropertyHolder* set, Uint32 id, Float32 lowest, Float32& value)
{
    Float32 read = 0;
    if (!GetPropertyAsFloat(set, id, read))
        return;
    // NaN needs the finite test, since it is not less than anything and would pass the comparison
    // with the lowest value.
    if (!std::isfinite(read) || read < lowest)
    {
        KWLogError("Error: fire tuning: value %08x refused (%g)\n", id, static_cast<double>(read));
        return;
    }
    value = read;
}

} // namespace

cVYRFireDisasterManager::cVYRFireDisasterManager(cVYRDisasterLayer& layer)
    : mLayer(layer), mRandom(PXGetCurrentTime() ^ kFireRandomSeedMask)
{
}

bool cVYRFireDisasterManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRFireDisasterManagerIID)
        *out = static_cast<cIVYRFireDisasterManager*>(this);
    else if (iid == kKWUnknownIID)
        *out = static_cast<cIVYRDisasterManager*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRFireDisasterManager::Release()
{
    if (--mRefCount > 0)
        return mRefCount;
    delete this;
    return 0;
}

// ---- Tuning

sVYRFireTuning cVYRFireDisasterManager::ReadTuning(const cIKWPropertyHolder* set)
{
    // Starts from the built-in values and replaces only what the exemplar holds in usable form.
    // The flame curves lie outside the returned struct, in cVYRFireOccupant, so reading the tuning
    // changes them too, and a null set empties both.
    sVYRFireTuning tuning;
    FireReadCurve(set, kRoofFlameCurveProperty, "roof", cVYRFireOccupant::GetRoofFlameCurve());
    FireReadCurve(set, kWallFlameCurveProperty, "wall", cVYRFireOccupant::GetWallFlameCurve());
    if (!set)
        return tuning;
    std::vector<Uint32> stages;
    if (GetPropertyUint32Array(set, kStageIntensityProperty, stages))
    {
        // The list is taken whole or not at all: exactly kStageCount values, the first 0 and each
        // above the one before. 0, 10, 10, 30, 40 is refused for its second 10, because equal
        // thresholds would leave a stage that no intensity falls in.
        bool rising = stages.size() == sVYRFireTuning::kStageCount && stages[0] == 0;
        for (size_t i = 1; rising && i < stages.size(); ++i)
            rising = stages[i] > stages[i - 1];
        if (rising)
            std::copy(stages.begin(), stages.end(), tuning.stageIntensity);
        else
            KWLogError("Error: fire tuning: stage intensities refused: five rising from 0 "
                       "wanted\n");
    }
    FireReadNumber(set, kStepTimeProperty, 0.0f, tuning.stepMilliseconds);
    FireReadCount(set, kGrowthProperty, tuning.growth);
    FireReadCount(set, kResponderFactorProperty, tuning.responderFactor);
    FireReadCount(set, kMaximumIntensityProperty, tuning.maximumIntensity);
    FireReadCount(set, kSpreadStageProperty, tuning.spreadStage);
    FireReadNumber(set, kSpreadChanceProperty, 0.0f, tuning.spreadChance);
    FireReadCount(set, kSpreadStrengthProperty, tuning.spreadStrength);
    FireReadCount(set, kBurnOutStepsProperty, tuning.burnOutSteps);
    FireReadCount(set, kMaximumDaysProperty, tuning.maximumDays);
    // A fire always ends: growth brings it to its top stage, and the days bound its life.
    tuning.maximumIntensity = std::max(tuning.maximumIntensity, tuning.stageIntensity[4]);
    // With 0 here a fire would end in its first step, since _Step would find even an empty count
    // of top-stage steps enough.
    tuning.burnOutSteps = std::max<Uint32>(tuning.burnOutSteps, 1);
    tuning.maximumDays = std::max<Uint32>(tuning.maximumDays, 1);
    return tuning;
}

void cVYRFireDisasterManager::Init()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key(kTuningType, kTuningGroup, kTuningInstance);
    if (resources)
        resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0);
    mTuning = ReadTuning(exemplar ? exemplar->GetPropertySet() : nullptr);
    _Listen(true);
}

void cVYRFireDisasterManager::_Listen(bool listen)
{
    // Adding and removing stay paired: a repeated call does nothing, and mbListening changes only
    // once a message server is found, so a call made without one can be repeated later.
    if (listen == mbListening)
        return;
    cKWRefPtr<cIKWMessageServer> server;
    if (!GetMessageServer(server))
        return;
    mbListening = listen;
    for (Uint32 type : kFireMessages)
        if (listen)
            server->AddNotification(this, type);
        else
            server->RemoveNotification(this, type);
}

// Climbs while the intensity reaches the next threshold. With thresholds 0, 10, 20, 30, 40 an
// intensity of 25 is stage 2, or stage 1 for an occupant whose maximum stage is 1. The cap of 4
// keeps stage + 1 inside the five thresholds.
Sint32 cVYRFireDisasterManager::GetStageFor(Uint32 intensity, Uint32 maximumStage) const
{
    const Sint32 top = static_cast<Sint32>(std::min<Uint32>(maximumStage, 4));
    Sint32 stage = 0;
    while (stage < top && intensity >= mTuning.stageIntensity[stage + 1])
        ++stage;
    return stage;
}

// ---- Starting fires

bool cVYRFireDisasterManager::StartDisasterAt(Sint32 cellX, Sint32 cellZ)
{
    return IgniteAt(cellX, cellZ, 0, kDefaultStrength);
}

bool cVYRFireDisasterManager::StartFireInCell(Sint32 cellX, Sint32 cellZ, Uint32, Uint32, Uint32)
{
    return IgniteAt(cellX, cellZ, 0, kDefaultStrength);
}

bool cVYRFireDisasterManager::StartFireAtBuilding(cIVYROccupant* building)
{
    Sint32 cellX = 0;
    Sint32 cellZ = 0;
    if (!FireCellOf(building, cellX, cellZ))
        return false;
    return _Burn(building, cellX, cellZ, kDefaultStrength, nullptr);
}

// Feeds a fire listed at this very cell, or else tries the building standing there. A building
// burning under another of its cells is missed by the first search but found by _FireOn inside
// _Burn, so it is fed and not lit twice.
bool cVYRFireDisasterManager::IgniteAt(Sint32 cellX, Sint32 cellZ, Uint32, Uint32 strength)
{
    if (sFire* fire = _FireAt(cellX, cellZ))
    {
        cVYRFireOccupant& occupant = *fire->occupant;
        // Added in 64 bits because near the top of Uint32 the sum would wrap and turn a great fire
        // into a small one. A strength of 0 still adds 1. The stage is left for the fire's next
        // step to catch up.
        const Uint64 fed = Uint64(occupant.GetIntensity()) + std::max<Uint32>(strength, 1);
        occupant.SetIntensity(static_cast<Uint32>(std::min<Uint64>(fed, mTuning.maximumIntensity)));
        return true;
    }
    cIVYROccupantManager* occupants = FireOccupants();
    if (!occupants || !FireCellInCity(cellX, cellZ))
        return false;
    // A building carries a fire; flora only burns, and an empty cell has nothing to catch.
    cKWRefPtr<cIVYROccupant> building;
    if (!occupants->GetOccupantInCellOfType(building.AsOutParam(), cellX, cellZ,
                                            kVYROccupantTypeBuilding) ||
        !building)
        return mLayer.IsEnabled() && _BurnFlora(cellX, cellZ, cellX, cellZ);
    return _Burn(building.get(), cellX, cellZ, strength, nullptr);
}

// Lights or feeds the fire on a building, which must not be null: _FireOn would match null to a
// fire whose target has gone. Feeding works even while the layer is disabled; lighting a new fire
// does not. A null originTag marks a fire that did not spread from another.
bool cVYRFireDisasterManager::_Burn(cIVYROccupant* building, Sint32 cellX, Sint32 cellZ,
                                    Uint32 strength, const Uint32* originTag)
{
    if (sFire* fire = _FireOn(building))
    {
        cVYRFireOccupant& occupant = *fire->occupant;
        const Uint64 fed = Uint64(occupant.GetIntensity()) + std::max<Uint32>(strength, 1);
        occupant.SetIntensity(static_cast<Uint32>(std::min<Uint64>(fed, mTuning.maximumIntensity)));
        return true;
    }
    cIVYROccupantManager* occupants = FireOccupants();
    if (!mLayer.IsEnabled() || !occupants)
        return false;
    cKWRefPtr<cVYRFireOccupant> occupant(new cVYRFireOccupant());
    occupant->Init();
    occupant->SetTarget(building);
    // A spread fire carries on its source's tag; a new one the cause of the disaster.
    if (originTag)
        occupant->SetOriginTag(*originTag);
    else if (mpDisaster)
        occupant->SetOriginTag(mpDisaster->GetCause());
    occupant->SetIntensity(std::min(std::max<Uint32>(strength, 1), mTuning.maximumIntensity));
    if (!occupants->InsertOccupant(occupant.get(), 0))
    {
        occupant->Shutdown();
        return false;
    }
    occupant->SetStage(GetStageFor(occupant->GetIntensity(), occupant->GetMaximumStage()));
    _Arm(*occupant);
    mFires.push_back({occupant, cellX, cellZ});
    mTicker.Listen(this, true);
    if (!mpDisaster)
    {
        mpDisaster = new cVYRDisaster(kVYRDisasterKindFire, cellX, cellZ);
        mLayer.BeginDisaster(mpDisaster.get());
    }
    mLayer.CountDamagedBuilding();
    return true;
}

// Gives the fire its next deadline on the stopwatch: at 5000 with a step of 1000 it falls at 6000
// plus a random part, which spreads out the steps of fires lit together. The step is capped at
// 4.0e9 before the cast, and the sum is made in 64 bits so it cannot wrap.
void cVYRFireDisasterManager::_Arm(cVYRFireOccupant& occupant)
{
    const Float64 step = std::max(0.0f, mTuning.stepMilliseconds);
    const Uint64 due = Uint64(mStopwatch) + static_cast<Uint64>(std::min(step, 4.0e9)) +
                       mRandom.Uniform(kDeadlineSpread);
    // 0 is no deadline; a stopwatch past its range stays there.
    occupant.CheckDeadline(static_cast<Uint32>(std::clamp<Uint64>(due, 1, 0xffffffffu)));
}

// ---- Finding fires

cVYRFireDisasterManager::sFire* cVYRFireDisasterManager::_FireAt(Sint32 cellX, Sint32 cellZ)
{
    for (sFire& fire : mFires)
        if (fire.cellX == cellX && fire.cellZ == cellZ)
            return &fire;
    return nullptr;
}

// Finds the entry by identity, or null once the fire has ended, which is how StepFires tells
// whether a fire from its copy still burns. The pointer is good only until mFires is added to or
// erased from.
cVYRFireDisasterManager::sFire* cVYRFireDisasterManager::_FireOf(const cIVYRFireOccupant* occupant)
{
    for (sFire& fire : mFires)
        if (static_cast<const cIVYRFireOccupant*>(fire.occupant.get()) == occupant)
            return &fire;
    return nullptr;
}

cVYRFireDisasterManager::sFire* cVYRFireDisasterManager::_FireOn(const cIVYROccupant* target)
{
    for (sFire& fire : mFires)
        if (fire.occupant->GetTarget() == target)
            return &fire;
    return nullptr;
}

// Gives the inclusive range of cells the target covers. With cells 16 wide, a box from 32 to 64
// covers cells 2 and 3: the inset turns 64 into 63.5, where 64 itself would name cell 4. For a box
// thinner than the inset the far side is held at the near one.
bool cVYRFireDisasterManager::_TargetCells(cIVYROccupant* target, Sint32& x0, Sint32& z0,
                                           Sint32& x1, Sint32& z1)
{
    constexpr Float32 kEdgeInset = 0.5f;
    const cIVYRCity* city = VYRGetCity();
    if (!city || !target)
        return false;
    Float32 minimum[3], maximum[3];
    target->GetBoundingBox(minimum, maximum);
    Sint32 ax = 0, az = 0, bx = 0, bz = 0;
    city->WorldToCell(minimum[0], minimum[2], ax, az);
    // The box's far sides lie on the borders of the next cells, which it does not cover.
    city->WorldToCell(std::max(minimum[0], maximum[0] - kEdgeInset),
                      std::max(minimum[2], maximum[2] - kEdgeInset), bx, bz);
    x0 = std::min(ax, bx);
    z0 = std::min(az, bz);
    x1 = std::max(ax, bx);
    z1 = std::max(az, bz);
    return true;
}

// ---- The fires' course

bool cVYRFireDisasterManager::DoMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    // Held: the last fire's end lets go of the tick manager's reference.
    const cKWRefPtr<cVYRFireDisasterManager> self(this);
    switch (message->GetType())
    {
        case kVYRMessageAnimationTick:
        {
            const Float64 ms = std::bit_cast<Float32>(message->GetData(3));
            const Float64 scale = FireTimeScale();
            if (ms > 0 && scale > 0 && std::isfinite(ms * scale))
            {
                // Whole milliseconds go to the stopwatch and the rest waits: ticks of 16.6 add 16
                // and then 17, as 0.6 is carried over. Dropping it would make the fires' clock run
                // slow. While the simulation is paused the scale is 0 and no fire steps.
                mStopwatchFraction += ms * scale;
                const Float64 whole = std::floor(mStopwatchFraction);
                mStopwatchFraction -= whole;
                mStopwatch = static_cast<Uint32>(
                    std::min<Float64>(Float64(mStopwatch) + whole, 4294967295.0));
                StepFires();
            }
            return true;
        }
        case kVYRMessagePostViewFilterChange:
        {
            const bool shown = FireFlamesShown();
            for (const sFire& fire : std::vector<sFire>(mFires))
                fire.occupant->SetFlamesShown(shown);
            return true;
        }
        case kVYRMessageViewZRChange3:
            for (const sFire& fire : std::vector<sFire>(mFires))
                fire.occupant->ResampleFlames();
            return true;
        case kVYRMessagePostCityInit:
            AdoptSavedFires();
            return true;
        case kVYRMessageZurNewDay:
        {
            // Only the days nobody fights a fire count: at the fastest speed a month passes in
            // seconds, before an engine sent to it has come, and a fire being fought goes out
            // by its steps.
            std::vector<cKWRefPtr<cVYRFireOccupant>> old;
            // Days count only while the responder weight is 0, since && stops before the
            // increment. With maximumDays 3 the fire ends on its third such day, and days already
            // counted stay when responders come and go. The old fires are gathered first because
            // _End erases from mFires.
            for (sFire& fire : mFires)
                if (fire.occupant->GetResponderWeight() == 0 && ++fire.days >= mTuning.maximumDays)
                    old.push_back(fire.occupant);
            for (const cKWRefPtr<cVYRFireOccupant>& occupant : old)
                _End(occupant.get(), eEnd::kBurntDown);
            return true;
        }
        case kVYRMessageRemoveOccupant:
        {
            cKWRefPtr<cIVYROccupant> gone;
            if (cIKWUnknown* object = message->GetObject(2))
                object->QueryInterface(kVYROccupantIID, gone.AsPPVoid());
            if (!gone)
                return true;
            // A building pulled down while it burns takes its fire with it.
            if (sFire* fire = _FireOn(gone.get()))
                _End(cKWRefPtr<cVYRFireOccupant>(fire->occupant).get(), eEnd::kOut);
            return true;
        }
        default:
            return false;
    }
}

void cVYRFireDisasterManager::StepFires()
{
    // A copy: a step may start fires beside it or end its own.
    std::vector<cKWRefPtr<cVYRFireOccupant>> fires;
    fires.reserve(mFires.size());
    for (const sFire& fire : mFires)
        fires.push_back(fire.occupant);
    // Each fire is looked up twice: before its step because an earlier one may have ended it, and
    // after because its own step may have. Only a fire still listed gets a new deadline. Fires lit
    // during the pass are not in the copy and wait for their own.
    for (const cKWRefPtr<cVYRFireOccupant>& occupant : fires)
        if (_FireOf(occupant.get()) && occupant->CheckDeadline(mStopwatch) == 0)
        {
            _Step(occupant.get());
            if (_FireOf(occupant.get()))
                _Arm(*occupant);
        }
}

void cVYRFireDisasterManager::_Step(cVYRFireOccupant* occupant)
{
    sFire* fire = _FireOf(occupant);
    if (!fire)
        return;
    if (!occupant->GetTarget())
        return _End(occupant, eEnd::kOut);
    const Uint32 weight = occupant->GetResponderWeight();
    Uint32 intensity = occupant->GetIntensity();
    if (weight > 0)
    {
        // Responders lower the fire in place of its growth, not on top of it. At intensity 50 with
        // a factor of 10, a weight of 2 leaves 30 and a weight of 5 puts it out; the 64-bit
        // product and the comparison keep the subtraction from passing below 0.
        const Uint64 lowered = Uint64(weight) * mTuning.responderFactor;
        intensity = lowered >= intensity ? 0 : intensity - static_cast<Uint32>(lowered);
    }
    else
        intensity = static_cast<Uint32>(
            std::min<Uint64>(Uint64(intensity) + mTuning.growth, mTuning.maximumIntensity));
    occupant->SetIntensity(intensity);
    if (intensity == 0)
        return _End(occupant, eEnd::kOut);
    const Sint32 stage = GetStageFor(intensity, occupant->GetMaximumStage());
    occupant->SetStage(stage);
    const Sint32 top = GetStageFor(0xffffffffu, occupant->GetMaximumStage());
    // Steps at the top count only while nobody fights the fire, and they are not reset when the
    // stage falls. With burnOutSteps 3 the third such step burns the building down.
    if (weight == 0 && stage == top)
        ++fire->stepsAtTop;
    if (fire->stepsAtTop >= mTuning.burnOutSteps)
        return _End(occupant, eEnd::kBurntDown);
    // Plants within kSpreadCells of the target burn at every stage, while buildings can catch only
    // from spreadStage on. Neither waits for responders to leave.
    Sint32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    if (_TargetCells(occupant->GetTarget(), x0, z0, x1, z1))
        _BurnFlora(x0 - kSpreadCells, z0 - kSpreadCells, x1 + kSpreadCells, z1 + kSpreadCells);
    if (stage >= static_cast<Sint32>(mTuning.spreadStage))
        _SpreadFrom(*fire);
}

void cVYRFireDisasterManager::_SpreadFrom(const sFire& fire)
{
    // Kept first because _Burn adds to mFires, which can move its entries and leave the fire
    // parameter pointing at freed memory. Past this line only source is used.
    const cKWRefPtr<cVYRFireOccupant> source = fire.occupant;
    cIVYROccupant* target = source->GetTarget();
    auto* flammability =
        VYRGetCachedCitySubsystemAs<cIVYRFlammabilitySimulator>(kVYRSubsystemFlammabilitySimulator);
    cIVYROccupantManager* occupants = FireOccupants();
    Sint32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    if (!flammability || !occupants || !_TargetCells(target, x0, z0, x1, z1) ||
        !(mTuning.spreadChance > 0))
        return;
    const cIVYRZurGridUint8* grid = flammability->GetFlammabilityGrid();
    const Sint32 minimum[2] = {x0 - kSpreadCells, z0 - kSpreadCells};
    const Sint32 maximum[2] = {x1 + kSpreadCells, z1 + kSpreadCells};
    cVYROccupantRefList near;
    occupants->GetOccupantsInCellRectOfType(near, minimum, maximum, kVYROccupantTypeBuilding,
                                            0xffffffffu);
    const Uint32 tag = source->GetOriginTag();
    for (const cKWRefPtr<cIVYROccupant>& building : near)
    {
        if (!building || building.get() == target || _FireOn(building.get()))
            continue;
        // The building catches by the flammability of its most flammable cell.
        Sint32 bx0 = 0, bz0 = 0, bx1 = 0, bz1 = 0;
        if (!_TargetCells(building.get(), bx0, bz0, bx1, bz1))
            continue;
        Uint32 most = 0;
        for (Sint32 x = bx0; x <= bx1; ++x)
            for (Sint32 z = bz0; z <= bz1; ++z)
                if (flammability->IsFlammable(x, z) && grid)
                    most = std::max<Uint32>(most, grid->GetCellValue(x, z));
        // The tuned percentage scaled by flammability: a spreadChance of 10 and a cell value of
        // 128 give 0.1 * 128 / 255, about 0.05 for each step. Without a grid most stays 0 and
        // nothing catches.
        const Float64 chance = mTuning.spreadChance / 100.0 * most / 255.0;
        if (most == 0 || !(mRandom.NextDouble() < chance))
            continue;
        Sint32 cellX = 0, cellZ = 0;
        if (FireCellOf(building.get(), cellX, cellZ))
            _Burn(building.get(), cellX, cellZ, mTuning.spreadStrength, &tag);
    }
    occupants->ReleaseOccupantList(near);
}

void cVYRFireDisasterManager::_End(cVYRFireOccupant* occupant, eEnd how)
{
    sFire* fire = _FireOf(occupant);
    if (!fire)
        return;
    const cKWRefPtr<cVYRFireOccupant> out = fire->occupant;
    const cKWRefPtr<cIVYROccupant> target(out->GetTarget());
    const Sint32 cellX = fire->cellX;
    const Sint32 cellZ = fire->cellZ;
    // Erased before the building is demolished, so that a removal message for that building finds
    // no fire here and does not end this one a second time. The occupant, target and cell were
    // copied above because the erase ends the entry.
    mFires.erase(mFires.begin() + (fire - mFires.data()));
    if (cIVYROccupantManager* occupants = FireOccupants())
        occupants->RemoveOccupant(out.get(), false, 0);
    out->Shutdown();
    if (how == eEnd::kBurntDown && target && target->GetOccupantType() == kVYROccupantTypeBuilding)
    {
        // Its lot is wrecked into a burnt ruin, where the burnt building stands.
        auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
        auto* demolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition);
        cIVYRLot* lot = lots ? lots->GetLot(cellX, cellZ, false) : nullptr;
        if (lot && demolition)
        {
            const cVYRLotRefList wrecked = {cKWRefPtr<cIVYRLot>(lot)};
            demolition->DemolishLots(true, &wrecked, 0, kBurnOutDemolition, false, nullptr, nullptr,
                                     nullptr);
        }
    }
    if (!mFires.empty())
        return;
    mTicker.Listen(this, false);
    if (mpDisaster)
    {
        // The member is cleared before the layer is told, so a fire lit during EndDisaster would
        // open a new disaster instead of joining the ended one.
        const cKWRefPtr<cVYRDisaster> ended = mpDisaster;
        mpDisaster.Reset();
        mLayer.EndDisaster(ended.get());
    }
}

bool cVYRFireDisasterManager::_BurnFlora(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
{
    cIVYROccupantManager* occupants = FireOccupants();
    auto* flora = VYRGetCachedCitySubsystemAs<cIVYRFloraSimulator>(kVYRSubsystemFloraSimulator);
    if (!occupants || !flora)
        return false;
    const Sint32 minimum[2] = {x0, z0};
    const Sint32 maximum[2] = {x1, z1};
    cVYROccupantRefList plants;
    occupants->GetOccupantsInCellRectOfType(plants, minimum, maximum, kVYROccupantTypeFlora,
                                            0xffffffffu);
    bool burnt = false;
    // The call stands left of || so that it is made for each plant; the other way round, the first
    // success would stop the rest from burning.
    for (const auto& plant : plants)
        burnt = flora->BurnFlora(plant.get()) || burnt;
    occupants->ReleaseOccupantList(plants);
    return burnt;
}

// Burns plants round each fire's target; buildings catch only through _SpreadFrom. The targets are
// gathered and held before any burning starts.
void cVYRFireDisasterManager::Spread()
{
    std::vector<cKWRefPtr<cIVYROccupant>> targets;
    for (const sFire& fire : mFires)
        if (fire.occupant->GetTarget())
            targets.emplace_back(fire.occupant->GetTarget());
    for (const cKWRefPtr<cIVYROccupant>& target : targets)
    {
        Sint32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
        if (_TargetCells(target.get(), x0, z0, x1, z1))
            _BurnFlora(x0 - kSpreadCells, z0 - kSpreadCells, x1 + kSpreadCells, z1 + kSpreadCells);
    }
}

// ---- Putting fires out

bool cVYRFireDisasterManager::ExtinguishAt(Sint32 cellX, Sint32 cellZ, Uint32 amount)
{
    sFire* fire = _FireAt(cellX, cellZ);
    if (!fire || amount == 0)
        return false;
    cVYRFireOccupant& occupant = *fire->occupant;
    // At intensity 30 an amount of 10 leaves 20 and an amount of 30 ends the fire. It ends as put
    // out, so the building is not wrecked.
    if (occupant.GetIntensity() > amount)
    {
        occupant.SetIntensity(occupant.GetIntensity() - amount);
        return true;
    }
    _End(fire->occupant.get(), eEnd::kOut);
    return true;
}

// Without a fire disaster the cause is dropped, so it must come after a fire has started. Later
// fires that did not spread from another take it as their origin tag.
void cVYRFireDisasterManager::SetFireCause(Uint32 cause)
{
    if (mpDisaster)
        mpDisaster->SetCause(cause);
}

// Drops the fires without burning anything down. Messages are stopped and the list emptied before
// the occupants go, so nothing sent by their removal can reach a fire here.
void cVYRFireDisasterManager::Clear()
{
    _Listen(false);
    mTicker.Listen(this, false);
    std::vector<sFire> fires;
    fires.swap(mFires);
    cIVYROccupantManager* occupants = FireOccupants();
    for (sFire& fire : fires)
    {
        if (occupants)
            occupants->RemoveOccupant(fire.occupant.get(), false, 0);
        fire.occupant->Shutdown();
    }
    mpDisaster.Reset();
}

// ---- Saved fires

void cVYRFireDisasterManager::AdoptSavedFires()
{
    cIVYROccupantManager* occupants = FireOccupants();
    if (!occupants)
        return;
    cVYROccupantRefList saved;
    occupants->GetOccupantsInSectorsOfType(saved, nullptr, nullptr, kVYROccupantTypeFire,
                                           0xffffffffu);
    for (const cKWRefPtr<cIVYROccupant>& found : saved)
    {
        // Fires already listed are passed over, so a second call cannot list one twice.
        cKWRefPtr<cIVYRFireOccupant> face;
        if (!found || !found->QueryInterface(kVYRFireOccupantIID, face.AsPPVoid()) ||
            _FireOf(face.get()))
            continue;
        // The fire occupant's own interface is only ever the fire occupant's.
        const cKWRefPtr<cVYRFireOccupant> fire(static_cast<cVYRFireOccupant*>(face.get()));
        fire->Init();
        const char* refusal = nullptr;
        Sint32 cellX = 0;
        Sint32 cellZ = 0;
        // A fire with no target has no cell to be listed under, and an intensity of 0 or above the
        // current maximum lies outside what _Burn and _Step keep. Such a fire is logged and
        // removed from the city.
        if (!fire->GetTarget() || !FireCellOf(fire->GetTarget(), cellX, cellZ))
            refusal = "it has nothing to burn";
        else if (fire->GetIntensity() == 0 || fire->GetIntensity() > mTuning.maximumIntensity)
            refusal = "its intensity is out of range";
        if (refusal)
        {
            KWLogWarning("Warning: saved fire removed: %s (intensity %u, stage %d)\n", refusal,
                         fire->GetIntensity(), fire->GetStage());
            occupants->RemoveOccupant(fire.get(), false, 0);
            fire->Shutdown();
            continue;
        }
        const Sint32 top = GetStageFor(0xffffffffu, fire->GetMaximumStage());
        // A saved stage above what this occupant can reach is brought down to it; one below 0 is
        // worked out from the intensity.
        if (fire->GetStage() > top)
        {
            KWLogWarning("Warning: saved fire in stage %d burns on in stage %d\n", fire->GetStage(),
                         top);
            fire->SetStage(top);
        }
        else if (fire->GetStage() < 0)
            fire->SetStage(GetStageFor(fire->GetIntensity(), fire->GetMaximumStage()));
        // The saved fire joins as a new one would, with a fresh deadline and its count of days
        // starting over, but it does not count again as a damaged building.
        _Arm(*fire);
        mFires.push_back({fire, cellX, cellZ});
        mTicker.Listen(this, true);
        if (!mpDisaster)
        {
            mpDisaster = new cVYRDisaster(kVYRDisasterKindFire, cellX, cellZ);
            mLayer.BeginDisaster(mpDisaster.get());
        }
    }
    occupants->ReleaseOccupantList(saved);
}
