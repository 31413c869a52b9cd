// The road vehicle under the player's control: pedals and steering keys into speed and steering,
// lanes while on a road, a two-point body over open ground, walls of blocked cells, and damage.
#include "audio/game/VYRAudioEvents.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "automata/script/cVYRDriveParams.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLandfillOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "effects/cIVYRDisasterLayer.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Audio events of the driven vehicle: off the road, over open ground, reversing.
constexpr Uint32 kDrivenOffRoadEvent = 5;
constexpr Uint32 kDrivenOpenGroundEvent = 16;
constexpr Uint32 kDrivenReverseEvent = 18;
// This and the next four codes index the controlled record's mControls, so they must match the
// order in which that array is filled.
constexpr Uint32 kDrivenForward = 0;
constexpr Uint32 kDrivenBack = 1;
constexpr Uint32 kDrivenSteerPositive = 2;
constexpr Uint32 kDrivenSteerNegative = 3;
constexpr Uint32 kDrivenRoadModifier = 4;
// Pieces with any of these bits are considered as a surface to drive on. The road mask below is a
// second test, which decides whether the vehicle counts as standing on a road.
constexpr Uint32 kDrivenSurfaceNetworks = 0x1f4f;
constexpr Uint32 kDrivenRoadNetworks = 0x40341004;
constexpr Uint32 kDrivenTunnelFlag = 0x80000;
// The group whose vehicles never turn from forward to reverse while driven.
constexpr Uint32 kDrivenOneWayGroup = 0x00004202;
constexpr Uint32 kDrivenWreckFlag = 0x08000000;
// The zone type of lots a driven vehicle may cross when they hold nothing large.
constexpr Uint8 kDrivenOpenZone = 7;
constexpr Float32 kDrivenHalfPi = 1.57079632679f;
constexpr Float32 kDrivenTiny = 0.00001f;
// Side of a city cell in world units: x = 40 lies in cell 2.
constexpr Float32 kDrivenCell = 16.0f;
// More vehicles than this within reach are not looked at.
constexpr Uint32 kDrivenContactQueryLimit = 256;
constexpr const char* kDrivenHaze = "haze";

bool DrivenHeld(const cVYRAutomatonControlledState& record, Uint32 code)
{
    // A time of 0 already counts as held, so a key works in the tick it goes down; a released key
    // has a negative time.
    return record.mControls[code].mOnTime >= 0.0f;
}

Float32 DrivenLength(const Float32 (&v)[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The unit vector, or the fallback when the vector is shorter than the tolerance.
void DrivenUnitOr(const Float32 (&v)[3], const Float32* fallback, Float32 (&out)[3])
{
    // The length is taken before anything is written, so v and out may be the same array, as
    // DrivenPickLane uses it. A length that is not a number fails the comparison and gives the
    // fallback.
    const Float32 length = DrivenLength(v);
    for (int i = 0; i < 3; ++i)
        out[i] = length > kDrivenTiny ? v[i] / length : fallback[i];
}

// A finite value moved towards 0 by the step without crossing it.
Float32 DrivenTowardsZero(Float32 value, Float32 step)
{
    // A value of 0.02 with a step of 0.05 ends at 0, not at -0.03.
    if (value > 0.0f)
        return std::max(0.0f, value - step);
    if (value < 0.0f)
        return std::min(0.0f, value + step);
    return value;
}

// An oriented rectangle on the ground: centre (x, z), the unit axis along the body and the
// half extents along and across it.
struct sDrivenFootprint
{
    Float32 centre[2] = {};
    Float32 axis[2] = {1.0f, 0.0f};
    Float32 half[2] = {};
};

// From the body's box, less 0.5 on each side, turned to its heading.
sDrivenFootprint DrivenFootprintOf(const Float32 (&position)[3], const Float32 (&direction)[3],
                                   const Float32 (&minimum)[3], const Float32 (&maximum)[3])
{
    sDrivenFootprint out;
    out.centre[0] = position[0];
    out.centre[1] = position[2];
    const Float32 flat = std::sqrt(direction[0] * direction[0] + direction[2] * direction[2]);
    // A body pointing straight up or down has no heading on the ground and keeps the default axis
    // along x.
    if (flat > kDrivenTiny && std::isfinite(flat))
    {
        out.axis[0] = direction[0] / flat;
        out.axis[1] = direction[2] / flat;
    }
    // A side of 10 gives a half extent of 4.5 and a side of 4 gives 1.5; sides of 1 or less shrink
    // to 0 rather than below it.
    const Float32 hx = std::max(0.0f, (maximum[0] - minimum[0]) * 0.5f - 0.5f);
    const Float32 hz = std::max(0.0f, (maximum[2] - minimum[2]) * 0.5f - 0.5f);
    // The longer side is taken to lie along the heading, whichever world axis it was measured on:
    // boxes of 10 by 4 and 4 by 10 both give 4.5 along and 1.5 across.
    out.half[0] = std::max(hx, hz);
    out.half[1] = std::min(hx, hz);
    return out;
}

// Separated along one of the four axes of the two rectangles, or overlapping.
bool DrivenFootprintsOverlap(const sDrivenFootprint& a, const sDrivenFootprint& b)
{
    const Float32 d[2] = {b.centre[0] - a.centre[0], b.centre[1] - a.centre[1]};
    const auto reach = [](const sDrivenFootprint& f, const Float32(&on)[2])
    {
        // The reach is half the rectangle's shadow on the axis: with halves 4.5 and 1.5 it is 4.5
        // on its own long axis and 1.5 on its short one.
        const Float32 along = std::fabs(f.axis[0] * on[0] + f.axis[1] * on[1]);
        const Float32 across = std::fabs(-f.axis[1] * on[0] + f.axis[0] * on[1]);
        return f.half[0] * along + f.half[1] * across;
    };
    // For two rectangles the directions of their sides are enough: if they are apart, one of these
    // four axes shows a gap. Rectangles that just touch count as overlapping.
    const Float32 axes[4][2] = {{a.axis[0], a.axis[1]},
                                {-a.axis[1], a.axis[0]},
                                {b.axis[0], b.axis[1]},
                                {-b.axis[1], b.axis[0]}};
    for (const auto& on : axes)
        if (std::fabs(d[0] * on[0] + d[1] * on[1]) > reach(a, on) + reach(b, on))
            return false;
    return true;
}

// The lane of the piece that runs most nearly along the heading (the first of equals) among
// those passing within 4.0 in height and the tolerance across of the point, with the point
// projected onto it and the segment it lies on.
struct sDrivenLane
{
    Uint32 key = 0;
    const cVYRPathRecord* path = nullptr;
    cVYRPathPoint point;
    Uint32 segment = 0;
};

bool DrivenPickLane(cIVYRNetworkOccupant& piece, const Float32 (&point)[3],
                    const Float32 (&heading)[3], Float32 tolerance, sDrivenLane& out)
{
    cIVYRPathInfo* info = piece.GetPathInfo();
    if (!info)
        return false;
    Float32 best = -std::numeric_limits<Float32>::infinity();
    for (const auto& [key, path] : info->GetPathMap())
    {
        if (VYRPathKeyKind(key) != kVYRPathKindPath || path.points.size() < 2)
            continue;
        const cVYRPathPoint& first = path.points.front();
        const cVYRPathPoint& last = path.points.back();
        // A lane's direction is the straight line from its first to its last point, so a curve
        // counts by where it leads overall. A lane that ends where it starts takes the heading
        // itself.
        Float32 along[3] = {last.x - first.x, 0.0f, last.z - first.z};
        const Float32 flat[3] = {heading[0], 0.0f, heading[2]};
        DrivenUnitOr(along, flat, along);
        const Float32 dot = along[0] * heading[0] + along[2] * heading[2];
        // Written as a negation so that a value that is not a number is skipped as well. On a tie
        // the earlier lane stays.
        if (!(dot > best))
            continue;
        cVYRPathPoint projected{point[0], point[1], point[2]};
        const Sint32 segment = info->ProjectOntoPath(projected, &path.points);
        const Float32 aside[3] = {projected.x - point[0], 0.0f, projected.z - point[2]};
        if (segment < 0 || std::fabs(projected.y - point[1]) > 4.0f ||
            DrivenLength(aside) > tolerance)
            continue;
        // Raised only after the distance tests, so a better aligned lane that is out of reach does
        // not shut out a usable one.
        best = dot;
        out.key = key;
        out.path = &path;
        out.point = projected;
        out.segment = static_cast<Uint32>(segment);
    }
    // Callers must pass a fresh result, because a path left from an earlier search would count as
    // found. The pointer leads into the piece's own path map and is good only as long as that map
    // is unchanged.
    return out.path != nullptr;
}

} // namespace

const cVYRPlayerDriveParams* cVYRVehicle::_FindDriveTable() const
{
    const cVYROccupantGroup* group = GetTemplate();
    return group ? group->FindPlayerDriveParams() : nullptr;
}

bool cVYRVehicle::_GetDriveParams(cVYRPlayerDriveParams& out) const
{
    const cVYRPlayerDriveParams* table = _FindDriveTable();
    if (!table)
        return false;
    out = *table;
    // Script tables may hold anything: a value that is not finite keeps the record's start.
    for (Float32* each : {&out.MaxSpeed, &out.MinSpeed, &out.AccelPerSecond, &out.DecelPerSecond,
                          &out.OffRoadSpeedModifier, &out.DecaySpeedPerSec, &out.MaxTurnAngle,
                          &out.OffRoadTurnAngleMin, &out.OffRoadTurnAngleMax, &out.TurnPerSec,
                          &out.RestoreTurnPerSec, &out.TurnAngleThreshhold, &out.GripPercentage,
                          &out.RelativeDensity, &out.HitPoints})
        if (!std::isfinite(*each))
            *each = 0.0f;
    // The source table is tested because the copy already holds 0 here. A top speed of 0 would pin
    // the vehicle in place, hence 1.0.
    if (!std::isfinite(table->MaxSpeed))
        out.MaxSpeed = 1.0f;
    return true;
}

void cVYRVehicle::EnterState(cVYRAutomatonStateRecord* state)
{
    // The casts here and in UpdateControls rest on the state id alone: a record with this id has
    // to be a cVYRAutomatonControlledState.
    if (state && state->mStateId == kVYRStateControlled)
        _SetUpControlledRecord(static_cast<cVYRAutomatonControlledState&>(*state));
    cVYRGroundAutomaton::EnterState(state);
}

void cVYRVehicle::_SetUpControlledRecord(cVYRAutomatonControlledState& record) const
{
    cVYRPlayerDriveParams table;
    // Slots 1 and 2 are the ends of the range; slot 0 is the current value, which
    // UpdateDrivenSpeed carries from tick to tick.
    record.mThrottle[1] = 0.0f;
    record.mThrottle[2] = _GetDriveParams(table) ? table.MaxSpeed : 1.0f;
}

bool cVYRVehicle::UpdateControls(cVYRAutomatonStateRecord* state, Float32 elapsedMs)
{
    if (state && state->mStateId == kVYRStateControlled)
    {
        ProcessDriveInput(static_cast<cVYRAutomatonControlledState&>(*state), elapsedMs);
        return true;
    }
    return cVYRGroundAutomaton::UpdateControls(state, elapsedMs);
}

void cVYRVehicle::ProcessDriveInput(cVYRAutomatonControlledState& record, Float32 elapsedMs)
{
    // This step only sets commands: mExtra for the acceleration and mSteeringAngle for the
    // direction. UpdateDriven later turns them into motion. Without a drive table both stay as
    // they were and only the base class handles the input.
    cVYRPlayerDriveParams table;
    if (_GetDriveParams(table))
    {
        const Float32 s = elapsedMs * 0.001f;
        const bool forward = DrivenHeld(record, kDrivenForward);
        const bool back = DrivenHeld(record, kDrivenBack);
        // The sign of the speed decides which pedal accelerates. At a standstill neither test
        // below holds, so moving off uses DecelPerSecond.
        const Float32 ramp = GetSpeed();
        // Pressing the way the vehicle already moves accelerates; the other pedal brakes.
        const Float32 a = (ramp > 0.0f && forward) || (ramp < 0.0f && back) ? table.AccelPerSecond
                                                                            : table.DecelPerSecond;
        // With both pedals down forward wins. With neither the command is 0, and the decay in
        // UpdateDrivenSpeed slows the vehicle.
        record.mExtra = forward ? a * s : (back ? -a * s : 0.0f);

        const bool onRoad = !TestFlag(kVYRGroundFlagIgnorePaths);
        Float32 rate = table.TurnPerSec;
        if (!onRoad)
        {
            // On open ground the two turn-angle values act as turn rates per second, blended by
            // the measured speed: with 1 and 3, half the top speed gives 2. A top speed of 0 takes
            // the minimum rather than dividing by it.
            const Float32 k = table.MaxSpeed > 0.0f
                                  ? std::clamp(GetMeasuredSpeed() / table.MaxSpeed, 0.0f, 1.0f)
                                  : 0.0f;
            rate = table.OffRoadTurnAngleMin +
                   (table.OffRoadTurnAngleMax - table.OffRoadTurnAngleMin) * k;
        }
        Float32 angle = std::isfinite(record.mSteeringAngle) ? record.mSteeringAngle : 0.0f;
        const Float32 restore = table.RestoreTurnPerSec * s;
        // Each side springs back to 0 unless its own key is held, so steering the other way adds
        // the restoring step to the turn. From -0.2 with the positive key down, a restore of 0.05
        // and a turn of 0.1, the angle goes to -0.15 and then to -0.05.
        if (DrivenHeld(record, kDrivenSteerNegative))
            angle -= rate * s;
        else if (angle < 0.0f)
            angle = std::min(0.0f, angle + restore);
        if (DrivenHeld(record, kDrivenSteerPositive))
            angle += rate * s;
        else if (angle > 0.0f)
            angle = std::max(0.0f, angle - restore);
        // The absolute value keeps the lower bound of the clamp below the upper one even for a
        // negative table value; std::clamp is undefined when they are swapped.
        const Float32 limit = onRoad ? kDrivenHalfPi : std::fabs(table.MaxTurnAngle);
        record.mSteeringAngle = std::clamp(angle, -limit, limit);
    }
    // Called by class name, because the virtual UpdateControls would come straight back here for
    // this record.
    cVYRGroundAutomaton::UpdateControls(&record, elapsedMs);
}

Float32 cVYRVehicle::UpdateDrivenSpeed(cVYRAutomatonControlledState& record,
                                       const cVYRPlayerDriveParams& table, bool reverseAllowed,
                                       bool onRoad, Float32 elapsedMs)
{
    Float32 high = table.MaxSpeed;
    Float32 low = table.MinSpeed;
    if (!onRoad)
    {
        high *= table.OffRoadSpeedModifier;
        low *= table.OffRoadSpeedModifier;
    }
    // The ramp starts from the stored throttle, not from GetSpeed, so last tick's slope effect is
    // not counted twice.
    const Float32 speed = record.mThrottle[0];
    Float32 v = speed + elapsedMs * record.mExtra;
    // Speeds below 0 are open to a vehicle that already reverses off the road, or that stands
    // still with reverse allowed. Braking from 0.01 by 0.03 therefore stops at 0 in this tick, and
    // backing up can begin on the next.
    if ((speed < 0.0f && record.mOffRoad) || (speed == 0.0f && reverseAllowed))
        v = std::max(low, std::min(v, high));
    else
        v = std::min(std::max(v, 0.0f), high);
    if (!DrivenHeld(record, kDrivenForward) && !DrivenHeld(record, kDrivenBack))
        v = DrivenTowardsZero(v, elapsedMs * 0.001f * table.DecaySpeedPerSec);
    // Here the stored throttle and the real speed part ways. The slope, the one-way group and the
    // ban on reversing on a road change only the value that is returned, so the throttle is intact
    // once the ground levels out.
    record.mThrottle[0] = v;

    const Float32 h = mDirection[1];
    const Float32 slope = std::fabs(h);
    if (slope > 0.2f)
    {
        // Equal signs mean the vehicle climbs: forward with its nose up, or backward with its nose
        // down.
        if ((v < 0.0f) == (h < 0.0f))
        {
            // At a slope of 0.4 a road leaves 0.9 of the speed and open ground 0.8. Off the road a
            // climb steeper than 0.8 stops the vehicle.
            if (onRoad)
                v *= (4.0f - slope) * 0.25f;
            else
                v = slope <= 0.8f ? v * (2.0f - slope) * 0.5f : 0.0f;
        }
        // The pull of the slope acts on descents too: a nose pointing 0.4 up loses about 0.0016 in
        // 33 ms, and one pointing 0.4 down gains as much. It can take the speed past 0, which the
        // checks below deal with.
        v -= 0.0003f * slope * h * elapsedMs;
    }
    const cVYROccupantGroup* group = GetTemplate();
    const bool oneWay =
        mGroupId == kDrivenOneWayGroup || (group && group->IsInGroupChain(kDrivenOneWayGroup));
    if (oneWay && (v < 0.0f) != (record.mThrottle[0] < 0.0f))
        v = 0.0f;
    // On a road the vehicle may stop on a hill but does not roll backward.
    if (!record.mOffRoad && v < 0.0f)
        v = 0.0f;
    if (v != mSpeed.mTo)
        mSpeed.SetTarget(v, 0.0f);
    return v;
}

cIVYRNetworkOccupant* cVYRVehicle::FindRoadUnder(cVYRAutomatonControlledState& record, bool& found,
                                                 const Float32 (&point)[3], Float32 (*out)[3])
{
    // The found flag and the returned piece are separate answers. A surface piece outside the road
    // and tunnel masks is returned with found false and the terrain height, while in a tunnel
    // found can be true with no piece at all.
    found = false;
    cIVYRCity* city = VYRGetCity();
    if (!city)
        return nullptr;
    Sint32 cx = 0;
    Sint32 cz = 0;
    city->WorldToCell(point[0], point[2], cx, cz);
    if (!city->IsCellInCity(cx, cz))
        return nullptr;
    const auto* terrain = static_cast<const cITRNTerrain*>(city->GetTerrain());
    const Float32 ground = terrain ? terrain->GetAltitude(point[0], point[2]) : 0.0f;
    cIVYRNetworkOccupant* winner = nullptr;
    Float32 best = 0.0f;
    cIVYRTrafficNetworkMap* map = _Map();
    for (cVYRTrafficMapPiece* entry = map ? map->GetCellPieces(cx, cz) : nullptr; entry;
         entry = entry->next)
    {
        cIVYRNetworkOccupant* piece = entry->occupant;
        cIVYRPathInfo* info = piece ? piece->GetPathInfo() : nullptr;
        if (!info || !piece->HasAnyFlag(kDrivenSurfaceNetworks))
            continue;
        const Float32 h = piece->GetHeightAt(point[0], point[2]);
        cVYRPathPoint projected{point[0], point[1], point[2]};
        Uint32 key = 0;
        Float32 c = h;
        // A road piece gives the height of its nearest lane. Any other piece does so only when the
        // lane is at least as near in height to the point as the piece's own surface; otherwise,
        // or with no lane, the surface height stands.
        if (info->ProjectOntoNearestPath(projected, 0, &key) >= 0 &&
            (piece->HasAnyFlag(kDrivenRoadNetworks) ||
             std::fabs(projected.y - point[1]) <= std::fabs(h - point[1])))
            c = projected.y;
        // A point at height 10 accepts a road at 11 but not a bridge at 18, because 18 - 4 is
        // still above it. Of the pieces that pass, the lowest wins.
        if (c - 4.0f < point[1] && (!winner || c < best))
        {
            winner = piece;
            best = c;
        }
    }
    // The terrain is the default, so that a body off the road rests on the ground.
    Float32 height = ground;
    if (winner)
    {
        if (winner->HasAnyFlag(kDrivenTunnelFlag))
        {
            // Remembered for the stretch where no piece is found in the cell; the branch below
            // then reads its height.
            record.mTunnelPiece = winner;
            height = best;
            found = true;
        }
        else if (winner->HasAnyFlag(kDrivenRoadNetworks))
        {
            height = best;
            found = true;
        }
    }
    else if (!record.mOffRoad && point[1] < ground - 2.0f && record.mTunnelPiece)
    {
        // More than 2.0 under the terrain with no piece in the cell, the vehicle is taken to be
        // still inside the last tunnel, and that piece's height carries it on instead of lifting
        // it to the surface.
        height = static_cast<cIVYRNetworkOccupant*>(record.mTunnelPiece.get())
                     ->GetHeightAt(point[0], point[2]);
        found = true;
    }
    if (out)
    {
        (*out)[0] = point[0];
        (*out)[1] = height;
        (*out)[2] = point[2];
    }
    return winner;
}

bool cVYRVehicle::_IsCellFreeForDriving(Sint32 cellX, Sint32 cellZ, Float32 x, Float32 z) const
{
    cIVYRCity* city = VYRGetCity();
    // The first check that applies decides. Water and poles bar a cell even where a road runs,
    // whereas a network piece answers before landfill and lots are looked at.
    if (!city || !city->IsCellInCity(cellX, cellZ))
        return false;
    const auto* terrain = static_cast<const cITRNTerrain*>(city->GetTerrain());
    if (terrain && terrain->CellHasWater(static_cast<Uint32>(cellX), static_cast<Uint32>(cellZ)))
        return false;
    auto* occupants = static_cast<cIVYROccupantManager*>(city->GetOccupantManager());
    const Sint32 cell[2] = {cellX, cellZ};
    if (occupants)
    {
        // A pole's wires span other cells too: only the pole's own cell is in the way.
        cVYROccupantRefList poles;
        occupants->GetOccupantsInCellRectOfType(poles, cell, cell, kVYROccupantTypePowerPole, 64);
        for (const auto& occupant : poles)
        {
            cIVYRPowerPoleOccupant* pole = nullptr;
            if (!occupant ||
                !occupant->QueryInterface(kVYRPowerPoleOccupantIID,
                                          reinterpret_cast<void**>(&pole)) ||
                !pole)
                continue;
            Sint32 px = 0;
            Sint32 pz = 0;
            pole->GetCell(px, pz);
            // QueryInterface handed out a reference. It is given back as soon as the cell is read,
            // before either way out of this pass.
            pole->Release();
            if (px == cellX && pz == cellZ)
                return false;
        }
    }
    cIVYRTrafficNetworkMap* map = _Map();
    if (cIVYRNetworkOccupant* piece = map ? map->GetFirstOccupantAt(cellX, cellZ) : nullptr;
        piece && piece->HasAnyFlag(kDrivenSurfaceNetworks))
    {
        if (!piece->HasAnyFlag(kVYRElevatedNetworkTypes))
            return true;
        const Float32 ground = terrain ? terrain->GetAltitude(x, z) : 0.0f;
        // A deck may be entered where it lies close to the ground: with terrain at 20, one at 21
        // is open and one at 21.5 is blocked. The answer can differ between two points of the same
        // cell.
        return piece->GetHeightAt(x, z) <= ground + 1.0f;
    }
    cIVYROccupant* landfill = nullptr;
    if (occupants &&
        occupants->GetOccupantInCellOfType(&landfill, cellX, cellZ, kVYROccupantTypeLandfill) &&
        landfill)
    {
        // The lookup returned a reference and nothing but its presence matters, so it goes back
        // right away.
        landfill->Release();
        return false;
    }
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    const cIVYRLot* lot = lots ? lots->GetLot(cellX, cellZ, false) : nullptr;
    if (!lot)
        return true;
    const Uint8 state = lot->GetState();
    if (state < 2 || state > 4)
        return true;
    if (lot->GetZoneType() != kDrivenOpenZone)
        return false;
    // Such a lot holds only small things a vehicle may drive over.
    cIVYRBuildingOccupant* building = lot->GetBuilding();
    cIVYROccupant* body = building ? building->GetOccupant() : nullptr;
    if (!body)
        return true;
    Float32 minimum[3];
    Float32 maximum[3];
    body->GetBoundingBox(minimum, maximum);
    const Float32 extent[3] = {maximum[0] - minimum[0], maximum[1] - minimum[1],
                               maximum[2] - minimum[2]};
    // The limit is on the diagonal of the box: 6 by 5 by 6 measures about 9.8 and may be driven
    // over, 8 by 4 by 8 measures 12 and blocks.
    return DrivenLength(extent) <= 10.0f;
}

bool cVYRVehicle::FindBlockingCell(const Float32 (&from)[3], const Float32 (&to)[3],
                                   Float32 (&crossing)[3], Float32 (&normal)[3])
{
    // Rounds down rather than towards 0: a coordinate of -3 belongs to cell -1, which lies outside
    // the city, and not to cell 0.
    const auto cellOf = [](Float32 c) { return static_cast<Sint32>(std::floor(c / kDrivenCell)); };
    Sint32 cell[2] = {cellOf(from[0]), cellOf(from[2])};
    const Sint32 goal[2] = {cellOf(to[0]), cellOf(to[2])};
    // A blocked start reports no wall, so a vehicle that has ended up inside such a cell can still
    // drive out of it.
    if ((cell[0] == goal[0] && cell[1] == goal[1]) ||
        !_IsCellFreeForDriving(cell[0], cell[1], from[0], from[2]) ||
        _IsCellFreeForDriving(goal[0], goal[1], to[0], to[2]))
        return false;
    const Float32 start[2] = {from[0], from[2]};
    const Float32 delta[2] = {to[0] - from[0], to[2] - from[2]};
    // Each boundary crossing moves one cell closer on one axis, so the walk ends.
    while (cell[0] != goal[0] || cell[1] != goal[1])
    {
        // An axis that has reached its goal cell keeps infinity and is not picked again. On the
        // other axis the two cells differ, so the delta divided by cannot be 0.
        Float32 t[2] = {std::numeric_limits<Float32>::infinity(),
                        std::numeric_limits<Float32>::infinity()};
        Sint32 step[2] = {};
        for (int axis = 0; axis < 2; ++axis)
        {
            if (cell[axis] == goal[axis])
                continue;
            step[axis] = goal[axis] > cell[axis] ? 1 : -1;
            const Float32 boundary =
                static_cast<Float32>(step[axis] > 0 ? cell[axis] + 1 : cell[axis]) * kDrivenCell;
            // The share of the whole line driven when it meets the boundary. From x 10 to 40 the
            // edge at 16 comes at 0.2; from z 10 to 20 it comes at 0.6, so the walk enters the
            // next cell in x first.
            t[axis] = (boundary - start[axis]) / delta[axis];
        }
        const int axis = t[0] < t[1] ? 0 : 1;
        cell[axis] += step[axis];
        // Measured from the start of the line each time, so rounding errors do not build up from
        // cell to cell.
        const Float32 at[2] = {start[0] + delta[0] * t[axis], start[1] + delta[1] * t[axis]};
        if (_IsCellFreeForDriving(cell[0], cell[1], at[0], at[1]))
            continue;
        // This point lies exactly on the boundary. At x = 32 it counts as cell 2, which is the
        // wall when coming from cell 1 but still the free cell when coming from the other side.
        // That is why only a positive step backs off below.
        crossing[0] = at[0];
        crossing[1] = from[1];
        crossing[2] = at[1];
        // The normal points back at the vehicle: entering a cell towards positive x gives (-1, 0,
        // 0).
        normal[0] = axis == 0 ? static_cast<Float32>(-step[0]) : 0.0f;
        normal[1] = 0.0f;
        normal[2] = axis == 1 ? static_cast<Float32>(-step[1]) : 0.0f;
        // Back off the wall so the point stays in the free cell.
        if (step[axis] > 0)
            crossing[axis == 0 ? 0 : 2] -= 0.1f;
        return true;
    }
    // Reached when the goal cell is blocked at the end point but free where the line enters it, as
    // can happen under a sloping elevated piece.
    return false;
}

bool cVYRVehicle::UpdateDrivenMove(const cVYRPlayerDriveParams& table,
                                   cVYRAutomatonControlledState& record, Float32 distance)
{
    if (distance == 0.0f)
        return true;
    // The body is two points this far apart: mPathPoint in front and mRearPoint behind, with
    // mPosition halfway between them. The rear travels along mHeading, which may lag behind the
    // way the body points and so lets it slide.
    const Float32 size = GetRadius();
    const Float32 c = std::cos(record.mSteeringAngle);
    const Float32 s = std::sin(record.mSteeringAngle);
    // Turns the heading about the vertical axis. Facing +z, an angle of 0.1 gives about (0.1, 0,
    // 0.995), so positive steering leads towards +x.
    const Float32 steered[3] = {mDirection[0] * c + mDirection[2] * s, mDirection[1],
                                -mDirection[0] * s + mDirection[2] * c};
    if (IsUnset(mPathPoint))
        for (int i = 0; i < 3; ++i)
            mPathPoint[i] = mPosition[i] + mDirection[i] * size * 0.5f;
    Float32 chord[3];
    // Both ends are moved by the distance and the line between them is the new heading. With a
    // size of 4, a distance of 1 and an angle of 0.1, the body turns by about 0.025, so a longer
    // body turns more slowly.
    for (int i = 0; i < 3; ++i)
        chord[i] = (mPathPoint[i] + steered[i] * distance) -
                   (record.mRearPoint[i] + record.mHeading[i] * distance);
    Float32 n[3];
    DrivenUnitOr(chord, mDirection, n);
    for (int i = 0; i < 3; ++i)
        record.mRearPoint[i] += n[i] * distance;
    bool found = false;
    // Looked up through a copy, because the same call writes the height it finds back into
    // mRearPoint.
    const Float32 rear[3] = {record.mRearPoint[0], record.mRearPoint[1], record.mRearPoint[2]};
    FindRoadUnder(record, found, rear, &record.mRearPoint);
    const Float32 front[3] = {record.mRearPoint[0] + n[0] * size,
                              record.mRearPoint[1] + n[1] * size,
                              record.mRearPoint[2] + n[2] * size};
    const Float32 from[3] = {mPathPoint[0], mPathPoint[1], mPathPoint[2]};
    Float32 wall[3];
    Float32 normal[3];
    Float32 heading[3];
    if (!FindBlockingCell(from, front, wall, normal))
    {
        // The front is looked up at the rear's height, so both ends start their search from the
        // same level when roads lie above each other.
        const Float32 placed[3] = {front[0], record.mRearPoint[1], front[2]};
        FindRoadUnder(record, found, placed, &mPathPoint);
        const Float32 body[3] = {mPathPoint[0] - record.mRearPoint[0],
                                 mPathPoint[1] - record.mRearPoint[1],
                                 mPathPoint[2] - record.mRearPoint[2]};
        DrivenUnitOr(body, mDirection, heading);
        for (int i = 0; i < 3; ++i)
        {
            // The two heights may have changed the length of the body, so the rear is set back to
            // exactly one size behind the front.
            record.mRearPoint[i] = mPathPoint[i] - heading[i] * size;
            // The grip is the share of the gap closed in each sub-step: 1 makes the rear follow
            // the body at once, while 0.25 leaves three quarters of the difference as a skid.
            record.mHeading[i] += (heading[i] - record.mHeading[i]) * table.GripPercentage;
        }
    }
    else
    {
        const Float32 placed[3] = {wall[0], record.mRearPoint[1], wall[2]};
        FindRoadUnder(record, found, placed, &mPathPoint);
        Float32 u[3] = {n[0], 0.0f, n[2]};
        DrivenUnitOr(u, n, u);
        const Float32 into = u[0] * normal[0] + u[2] * normal[2];
        // Taking away 1.1 times the part that runs into the wall points the slide slightly away
        // from it. Against a normal of (-1, 0, 0), a direction of (0.3, 0, 0.954) becomes (-0.03,
        // 0, 0.954) and keeps 0.95 of the speed, while (0.6, 0, 0.8) keeps 0.8, is under the limit
        // and stops.
        Float32 slide[3] = {u[0] - 1.1f * into * normal[0], 0.0f, u[2] - 1.1f * into * normal[2]};
        const Float32 along = DrivenLength(slide);
        Float32 speed = 0.0f;
        std::copy(n, n + 3, heading);
        if (along >= 0.9f)
        {
            // A glancing hit slides along the wall, slowed by how much of the motion it kept.
            speed = GetSpeed() * along;
            for (int i = 0; i < 3; ++i)
                heading[i] = slide[i] / along;
        }
        record.mExtra = 0.0f;
        if (speed != mSpeed.mTo)
            mSpeed.SetTarget(speed, 0.0f);
        // The stored throttle has to follow, or the next ramp would start from the speed before
        // the impact.
        record.mThrottle[0] = speed;
        for (int i = 0; i < 3; ++i)
        {
            record.mHeading[i] = heading[i];
            record.mRearPoint[i] = mPathPoint[i] - heading[i] * size;
        }
    }
    const Float32 middle[3] = {(mPathPoint[0] + record.mRearPoint[0]) * 0.5f,
                               (mPathPoint[1] + record.mRearPoint[1]) * 0.5f,
                               (mPathPoint[2] + record.mRearPoint[2]) * 0.5f};
    // The body stands halfway between its ends, in both the free and the blocked case.
    MoveTo(middle, heading);
    return true;
}

bool cVYRVehicle::TestVehicleContacts(Float32 (&push)[3], Float32& ratio)
{
    std::fill(push, push + 3, 0.0f);
    ratio = 0.0f;
    cIVYRCity* city = VYRGetCity();
    auto* occupants =
        city ? static_cast<cIVYROccupantManager*>(city->GetOccupantManager()) : nullptr;
    Float32 low[3];
    Float32 high[3];
    GetBoundingBox(low, high);
    if (!occupants || low[0] > high[0] || low[2] > high[2])
        return false;
    Float32 heading[3];
    const Float32 fallback[3] = {};
    DrivenUnitOr(mDirection, fallback, heading);
    const Float32 speed = GetSpeed();
    const Float32 own[3] = {heading[0] * speed, heading[1] * speed, heading[2] * speed};
    const sDrivenFootprint a = DrivenFootprintOf(mPosition, mDirection, low, high);
    // The size ratio compares footprint areas: halves of 4.5 and 1.5 give 6.75, so a vehicle with
    // halves of 9 and 3, or 27, has a ratio of 4.
    const Float32 ownArea = a.half[0] * a.half[1];
    const Float32 grownLow[3] = {low[0] - 24.0f, low[1] - 24.0f, low[2] - 24.0f};
    const Float32 grownHigh[3] = {high[0] + 24.0f, high[1] + 24.0f, high[2] + 24.0f};
    cVYROccupantRefList nearby;
    occupants->GetOccupantsInBoxOfType(nearby, grownLow, grownHigh, kVYRVehicleOccupantType,
                                       kDrivenContactQueryLimit);
    Float32 best = std::numeric_limits<Float32>::lowest();
    int contacts = 0;
    for (const cKWRefPtr<cIVYROccupant>& occupant : nearby)
    {
        if (!occupant || occupant.get() == static_cast<cIVYROccupant*>(this))
            continue;
        Float32 otherLow[3];
        Float32 otherHigh[3];
        occupant->GetBoundingBox(otherLow, otherHigh);
        const Float32 wide[2] = {std::min(high[0], otherHigh[0]) - std::max(low[0], otherLow[0]),
                                 std::min(high[2], otherHigh[2]) - std::max(low[2], otherLow[2])};
        // The boxes must overlap on both axes, and by more than 1.0 on at least one: 0.8 by 0.9 is
        // passed over, 0.5 by 3 goes on to the exact test with the turned footprints.
        if (wide[0] <= 0.0f || wide[1] <= 0.0f || (wide[0] <= 1.0f && wide[1] <= 1.0f))
            continue;
        cKWRefPtr<cIVYRAutomaton> other;
        if (!occupant->QueryInterface(kVYRAutomatonIID, other.AsPPVoid()) || !other ||
            other->IsRemoving() || !CanCollideWith(other.get()))
            continue;
        Float32 there[3];
        Float32 direction[3];
        other->GetPosition(there);
        other->GetDirection(direction);
        const sDrivenFootprint b = DrivenFootprintOf(there, direction, otherLow, otherHigh);
        if (!DrivenFootprintsOverlap(a, b))
            continue;
        ++contacts;
        Float32 along[3];
        DrivenUnitOr(direction, fallback, along);
        const Float32 theirs = other->GetMeasuredSpeed();
        // The other's velocity minus this one's: running at 0.02 into a standing car gives 0.02
        // pointing against the own heading, which ContactResponse then adds to the speed.
        const Float32 rel[3] = {along[0] * theirs - own[0], along[1] * theirs - own[1],
                                along[2] * theirs - own[2]};
        // A body without extent is taken as of equal size rather than divided by.
        const Float32 r = ownArea > 0.0f ? b.half[0] * b.half[1] / ownArea : 1.0f;
        const Float32 strength = DrivenLength(rel);
        // The strongest contact is kept, but a vehicle of at least twice the size takes its place
        // whatever its strength. Such a large one is not told of the collision below; smaller ones
        // are.
        if (strength > best || r >= 2.0f)
        {
            best = strength;
            std::copy(rel, rel + 3, push);
            ratio = r;
        }
        // The interface takes no contact point: the centre of the boxes' overlap stays here.
        if (r < 2.0f)
            other->OnCollision(this, 0);
        if (FindState(kVYRStateControlled))
            VYRRestartAudioEvent(7);
    }
    // The test runs over all neighbours even after a hit, so each smaller vehicle touched gets its
    // own OnCollision call.
    return contacts > 0;
}

void cVYRVehicle::ContactResponse(const Float32 (&push)[3], Float32 sizeRatio,
                                  cVYRAutomatonControlledState& record,
                                  const cVYRPlayerDriveParams& table)
{
    // A density of 0 or less would divide by it: such a table counts as of equal density.
    const Float32 ratio =
        table.RelativeDensity > 0.0f ? sizeRatio / table.RelativeDensity : sizeRatio;
    const Float32 strength = DrivenLength(push);
    if (strength > 0.01f || ratio > 2.0f)
    {
        // A relative speed of 0.02 costs 20 points, and against a ratio of 5 it costs 100. A large
        // vehicle at less than 0.01 makes this negative, which the lower bound of the clamp turns
        // into no change.
        Float32 added = (strength - 0.01f) * 2000.0f;
        if (ratio >= 5.0f)
            added *= ratio;
        // The damage only grows and saturates rather than wrapping.
        const double total =
            std::clamp(static_cast<double>(record.mDamage) + std::trunc(static_cast<double>(added)),
                       static_cast<double>(record.mDamage),
                       static_cast<double>(std::numeric_limits<Uint32>::max()));
        if (std::isfinite(total))
            record.mDamage = static_cast<Uint32>(total);
    }
    ShowDamage(record, table);
    const Float32 old = GetSpeed();
    // How far the push acts along the own heading: negative for a head-on hit, positive for one
    // from behind.
    const Float32 along =
        push[0] * mDirection[0] + push[1] * mDirection[1] + push[2] * mDirection[2];
    // At 0.02 into a standing car of equal size the speed falls to 0, and at half the size to
    // 0.01. The clamp below keeps the result between 0 and the old speed, so a hit may slow the
    // vehicle but neither throws it back nor speeds it up.
    Float32 speed = old + along * ratio;
    speed =
        std::isfinite(speed) ? std::clamp(speed, std::min(0.0f, old), std::max(0.0f, old)) : 0.0f;
    mSpeed.SetTarget(speed, 0.0f);
    // Set together with mSpeed, because UpdateDrivenSpeed starts its next ramp from this value.
    record.mThrottle[0] = speed;
    if (speed == 0.0f)
        record.mExtra = 0.0f;
}

void cVYRVehicle::_TakeDisasterDamage(cVYRAutomatonControlledState& record,
                                      const cVYRPlayerDriveParams& table)
{
    const cIVYRCity* city = VYRGetCity();
    auto* layer = city ? static_cast<cIVYRDisasterLayer*>(city->GetDisasterLayer()) : nullptr;
    if (!layer || !layer->IsDisasterInProgress())
        return;
    cKWRefPtr<cIVYRDisasterManager> disaster;
    disaster.Attach(layer->GetDisasterManager(kVYRDisasterKindCellIntensity));
    cKWRefPtr<cIVYRDisasterCellIntensity> cells;
    if (!disaster ||
        !disaster->QueryInterface(kVYRDisasterCellIntensityIID, cells.AsPPVoid()) || !cells)
        return;
    const Float32 intensity =
        cells->GetIntensityAt(static_cast<Sint32>(std::floor(mPosition[0] / 16.0f)),
                              static_cast<Sint32>(std::floor(mPosition[2] / 16.0f)));
    // Written as a negation so that an intensity that is not a number does no damage either.
    if (!(intensity > 0.0f))
        return;
    // Saturates as the contact damage does.
    const double total = std::min(static_cast<double>(record.mDamage) +
                                      std::floor(static_cast<double>(intensity) * 3.0),
                                  static_cast<double>(std::numeric_limits<Uint32>::max()));
    // An intensity of 2.5 costs 7 points in each call, since 7.5 is rounded down.
    record.mDamage = static_cast<Uint32>(total);
    ShowDamage(record, table);
}

void cVYRVehicle::ShowDamage(cVYRAutomatonControlledState& record,
                             const cVYRPlayerDriveParams& table)
{
    const Float32 damage = static_cast<Float32>(record.mDamage);
    // With 100 hit points nothing shows at 49, the injured effect starts at 50 and the wreck at
    // 100.
    if (damage < table.HitPoints * 0.5f)
        return;
    if (damage >= table.HitPoints)
    {
        // The vehicle manager has no timed occupant actions, so the wreck keeps no action handle.
        SetFlag(kDrivenWreckFlag, true);
        SendEvent(11, 1);
        _ShowDamageEffect(record, "uflyaway_crash");
        return;
    }
    _ShowDamageEffect(record, "uflyaway_injured");
}

void cVYRVehicle::_ShowDamageEffect(cVYRAutomatonControlledState& record, const char* name)
{
    cIVYRCity* city = VYRGetCity();
    auto* effects = city ? static_cast<cIVYREffectsManager*>(city->GetEffectsManager()) : nullptr;
    cKWRefPtr<cIVYREffect> made;
    // The new effect is made before the old one is stopped, so if it cannot be created the vehicle
    // keeps the effect it has.
    if (!effects || !effects->CreateEffect(name, made.AsOutParam()) || !made)
        return;
    if (record.mDamageEffect)
        record.mDamageEffect->Stop(0);
    record.mDamageEffect = made;
    cVYRModelTransform place;
    _GetHeadingPlacement(place);
    made->SetTransform(place);
    made->Start(0);
}

void cVYRVehicle::_SetHaze(bool on)
{
    // The dust of open ground stays attached while it lasts; it is made again the next time.
    if (!on)
        RemoveEffect(kDrivenHaze);
    else if (!FindEffect(kDrivenHaze))
        StartEffectAt(kDrivenHaze, kDrivenHaze);
}

bool cVYRVehicle::UpdateDriven(Float32 elapsedMs)
{
    // Kept from before any step, so that the measured speed at the end covers the whole tick with
    // its sub-steps, wall hits and contacts.
    const Float32 before[3] = {mPosition[0], mPosition[1], mPosition[2]};
    auto* record = static_cast<cVYRAutomatonControlledState*>(FindState(kVYRStateControlled));
    cVYRPlayerDriveParams table;
    if (!record || !_GetDriveParams(table))
        return false;
    // Past its hit points the vehicle is no longer driven. True tells the caller that the tick was
    // handled.
    if (static_cast<Float32>(record->mDamage) > table.HitPoints)
        return true;
    if (GetSpeed() < 0.0f)
        VYRStartAudioEvent(kDrivenReverseEvent);
    else
        VYRStopAudioEvent(kDrivenReverseEvent);
    // Called by class name, since the virtual UpdateControlledState is this very method.
    if (!cVYRGroundAutomaton::UpdateControlledState(elapsedMs))
        return false;

    bool found = false;
    const Float32 at[3] = {mPathPoint[0], mPathPoint[1], mPathPoint[2]};
    cIVYRNetworkOccupant* piece =
        IsUnset(mPathPoint) ? nullptr : FindRoadUnder(*record, found, at, nullptr);
    // Without the modifier key, having any piece below is enough to be on the road. While it is
    // held, the piece must also count as found, so a surface piece outside the road and tunnel
    // masks then means off the road.
    const bool offRoad = DrivenHeld(*record, kDrivenRoadModifier) ? !found : piece == nullptr;
    if (offRoad != (record->mOffRoad != 0))
    {
        record->mOffRoad = offRoad ? 1 : 0;
        SendEvent(10, offRoad ? 1 : 0);
    }
    // Reversing needs the back pedal held for more than 0, not just pressed in this tick, and
    // works off the road only.
    const bool reverseAllowed = record->mControls[kDrivenBack].mOnTime > 0.0f && offRoad;
    UpdateDrivenSpeed(*record, table, reverseAllowed, piece != nullptr, elapsedMs);

    // Splits the tick into steps of about 33 ms at most: 100 ms gives 4 steps of 25. Short steps
    // keep a fast vehicle from jumping past walls and others; a tick of 0 gives none and avoids
    // the division below.
    const Sint32 steps =
        elapsedMs > 0.0f ? static_cast<Sint32>(std::ceil(elapsedMs * 0.030303f)) : 0;
    const Float32 stepMs = steps > 0 ? elapsedMs / static_cast<Float32>(steps) : 0.0f;
    bool result = true;
    Float32 push[3];
    Float32 ratio = 0.0f;
    // A road with no lane near the vehicle is driven over like open ground.
    const bool joining = TestFlag(kVYRGroundFlagIgnorePaths) || IsUnset(mPathPoint) ||
                         !mCurrentPath || piece != mPiece.get();
    // Joining has side effects: it picks a lane and sets the path. It is tried only when the
    // vehicle is not already following a lane of this piece, and if it fails the open-ground
    // branch takes over.
    if (piece && !offRoad && (!joining || _JoinDrivenLane(*piece, record->mSteeringAngle)))
    {
        VYRStopAudioEvent(kDrivenOffRoadEvent);
        VYRStopAudioEvent(kDrivenOpenGroundEvent);
        _SetHaze(false);
        SetFlag(kVYRGroundFlagIgnorePaths, false);
        for (Sint32 i = 0; i < steps; ++i)
        {
            const Float32 from[3] = {mPathPoint[0], mPathPoint[1], mPathPoint[2]};
            Float32 reached[3];
            const Float32 d = stepMs * GetSpeed();
            Float32 rest = 0.0f;
            // False means the lane ended within this step; rest then holds the distance still to
            // drive.
            if (!AdvanceAlongPath(d, from, reached, mCurrentPath, &mSegmentIndex, &rest))
            {
                // At the path's end the piece just beyond it carries the vehicle on.
                bool onNext = false;
                const Float32 beyond[3] = {reached[0] + mDirection[0], reached[1],
                                           reached[2] + mDirection[2]};
                cIVYRNetworkOccupant* next = FindRoadUnder(*record, onNext, beyond, nullptr);
                // Must be stored before joining, because _JoinDrivenLane looks for the lane
                // nearest to mPathPoint.
                std::copy(reached, reached + 3, mPathPoint);
                // With no further piece, the same piece again, or no lane near in height, the road
                // has ended and the vehicle is removed.
                if (!next || next == mPiece.get() || !_JoinDrivenLane(*next, 0.0f))
                {
                    Dismiss(false);
                    return true;
                }
                const Float32 start[3] = {mPathPoint[0], mPathPoint[1], mPathPoint[2]};
                // The rest of the step is driven on the new lane, so crossing from piece to piece
                // costs no speed.
                AdvanceAlongPath(rest, start, reached, mCurrentPath, &mSegmentIndex, nullptr);
            }
            Float32 moved[3] = {reached[0] - from[0], reached[1] - from[1], reached[2] - from[2]};
            Float32 along[3];
            DrivenUnitOr(moved, mDirection, along);
            _PlaceBehindPathPoint(reached, DrivenLength(moved) > kDrivenTiny ? along : nullptr);
            if (TestVehicleContacts(push, ratio))
            {
                ContactResponse(push, ratio, *record, table);
                // The contact has changed the speed, so the remaining sub-steps are dropped and
                // the next tick starts from the new one.
                break;
            }
        }
        _SteerDrivenLane(*record, table);
    }
    else
    {
        // Also read elsewhere: ProcessDriveInput then steers by the open-ground rates and limit,
        // and the next tick on a road has to join a lane afresh.
        SetFlag(kVYRGroundFlagIgnorePaths, true);
        if (piece != mPiece.get())
            SetPath(piece, 0, nullptr, true);
        const bool openGround = !piece && GetSpeed() != 0.0f;
        if ((piece && offRoad) || openGround)
            VYRStartAudioEvent(kDrivenOffRoadEvent);
        if (openGround)
            VYRStartAudioEvent(kDrivenOpenGroundEvent);
        else
            VYRStopAudioEvent(kDrivenOpenGroundEvent);
        _SetHaze(openGround);
        for (Sint32 i = 0; i < steps; ++i)
        {
            // The speed is read again for each sub-step, because a wall hit in the one before may
            // have cut it.
            result = UpdateDrivenMove(table, *record, stepMs * GetSpeed());
            if (TestVehicleContacts(push, ratio))
            {
                ContactResponse(push, ratio, *record, table);
                break;
            }
        }
    }
    _TakeDisasterDamage(*record, table);
    const Float32 moved[3] = {mPosition[0] - before[0], mPosition[1] - before[1],
                              mPosition[2] - before[2]};
    // Straight-line distance over time, in units per millisecond: 0.5 in 25 ms gives 0.02. The
    // off-road turn rate in ProcessDriveInput depends on it.
    mMeasuredSpeed = elapsedMs > 0.0f ? DrivenLength(moved) / elapsedMs : 0.0f;
    return result;
}

bool cVYRVehicle::_JoinDrivenLane(cIVYRNetworkOccupant& piece, Float32 steering)
{
    const Float32 c = std::cos(steering);
    const Float32 s = std::sin(steering);
    const Float32 heading[3] = {mDirection[0] * c + mDirection[2] * s, 0.0f,
                                -mDirection[0] * s + mDirection[2] * c};
    const Float32* at = IsUnset(mPathPoint) ? mPosition : mPathPoint;
    const Float32 from[3] = {at[0], at[1], at[2]};
    sDrivenLane lane;
    // The sideways tolerance is infinite, so how far the lane is to the side does not matter:
    // height and direction alone decide which one is joined.
    if (!DrivenPickLane(piece, from, heading, std::numeric_limits<Float32>::infinity(), lane))
        return false;
    SetPath(&piece, lane.key, lane.path, true);
    // The segment and the point are written after SetPath, so that the projected place on the lane
    // has the last word.
    mSegmentIndex = lane.segment;
    mPathPoint[0] = lane.point.x;
    mPathPoint[1] = lane.point.y;
    mPathPoint[2] = lane.point.z;
    return true;
}

void cVYRVehicle::_SteerDrivenLane(cVYRAutomatonControlledState& record,
                                   const cVYRPlayerDriveParams& table)
{
    cIVYRPathInfo* info = mPiece ? mPiece->GetPathInfo() : nullptr;
    if (!info || IsUnset(mPathPoint))
        return;
    const Float32 c = std::cos(record.mSteeringAngle);
    const Float32 s = std::sin(record.mSteeringAngle);
    const Float32 steered[3] = {mDirection[0] * c + mDirection[2] * s, 0.0f,
                                -mDirection[0] * s + mDirection[2] * c};
    const cVYRPathPoint at{mPathPoint[0], mPathPoint[1], mPathPoint[2]};
    sDrivenLane lane;
    Uint8 exit = kVYRPathAnySide;
    // A turn needs more steering than the threshold and an exit other than the one the current
    // lane already takes. Smaller angles leave the lane as it is.
    if (std::fabs(record.mSteeringAngle) > table.TurnAngleThreshhold &&
        PickCardinalSide(mPiece.get(), steered, &exit, true) && exit != VYRPathKeyExit(mPathKey))
    {
        Uint32 key = 0;
        // Keeps the type and entry side of the current lane and changes only the exit, so the
        // vehicle turns within the same piece.
        const cVYRPathRecord* path = info->FindNearestPath(
            VYRPathKeyType(mPathKey), VYRPathKeyEntry(mPathKey), exit, at, &key, nullptr);
        cVYRPathPoint projected = at;
        const Sint32 segment = path ? info->ProjectOntoPath(projected, &path->points) : -1;
        if (segment >= 0 && std::fabs(projected.y - at.y) <= 4.0f)
        {
            lane.key = key;
            lane.path = path;
            lane.point = projected;
            lane.segment = static_cast<Uint32>(segment);
        }
    }
    // Byte 0 asks for the lane on the side positive steering turns to, byte 1 the other.
    for (int side = 0; side < 2 && !lane.path && GetSpeed() != 0.0f; ++side)
    {
        // These requests are looked at only when no turn was found above and the vehicle is
        // moving, because a found path ends the loop.
        if (!record.mLaneChange[side])
            continue;
        // The probe lies 5.0 to the side: facing +z, side 0 looks towards +x. A lane must pass
        // within 0.8 of it, so one 4.5 away is found and one 3.5 away is not.
        const Float32 toward = side == 0 ? 5.0f : -5.0f;
        const Float32 probe[3] = {mPathPoint[0] + mDirection[2] * toward, mPathPoint[1],
                                  mPathPoint[2] - mDirection[0] * toward};
        const Float32 ahead[3] = {mDirection[0], 0.0f, mDirection[2]};
        // Finding the own lane again is no change. The result is cleared so that its path does not
        // end the loop or get applied below.
        if (!DrivenPickLane(*mPiece, probe, ahead, 0.8f, lane) || lane.key == mPathKey)
            lane = sDrivenLane{};
    }
    if (!lane.path)
        return;
    // Same order as in _JoinDrivenLane: the path first, then the segment and point on it.
    SetPath(mPiece.get(), lane.key, lane.path, true);
    mSegmentIndex = lane.segment;
    mPathPoint[0] = lane.point.x;
    mPathPoint[1] = lane.point.y;
    mPathPoint[2] = lane.point.z;
}
