/*
 * Decides what happens when a boat's move has brought it against another boat or against land.
 * CollisionPass drives it: it takes the first overlapping boat from the manager's FindContact,
 * then asks TouchesLand about the cells under the hull's corners. The outcome depends on speed as
 * a share of the top speed: above a threshold boats are pushed into a crash or removal state,
 * otherwise the move is undone. TouchesLand also sets the two sink flags that PoseSinking reads
 * later, so it has to run before StartGroundingCrash.
 */
#include "automata/water/cVYRWatercraft.h"

#include "audio/game/VYRAudioEvents.h"
#include "automata/water/VYRWatercraftKinds.h"
#include "automata/water/cVYRWatercraftManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantManager.h"
#include "terrain/cITRNSurfaceWater.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{

// The audio event of the player's boat hitting something.
constexpr Uint32 kWatercraftImpactEvent = 7;

// An oriented rectangle in the ground plane: centre, unit axes along and across the hull, and
// the half extents along them.
struct sCollisionFootprint
{
    Float32 centre[2] = {};
    Float32 axes[2][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    Float32 half[2] = {};
};

sCollisionFootprint CollisionFootprintOf(const cVYRWatercraft& boat, const Float32 (&offset)[3],
                                         Float32 scale)
{
    Float32 minimum[3];
    Float32 maximum[3];
    boat.GetBoundingBox(minimum, maximum);
    const Float32 hx = std::max(0.0f, maximum[0] - minimum[0]) * 0.5f;
    const Float32 hz = std::max(0.0f, maximum[2] - minimum[2]) * 0.5f;
    Float32 position[3];
    boat.GetPosition(position);
    sCollisionFootprint out;
    out.centre[0] = position[0] + offset[0];
    out.centre[1] = position[2] + offset[2];
    Float32 direction[3];
    boat.GetDirection(direction);
    const Float32 length = std::sqrt(direction[0] * direction[0] + direction[2] * direction[2]);
    // A boat with no usable horizontal direction keeps the default axes, so its footprint lies
    // square to the world and no division by zero takes place.
    if (length > 0.0f && std::isfinite(length))
    {
        out.axes[0][0] = direction[0] / length;
        out.axes[0][1] = direction[2] / length;
        out.axes[1][0] = -out.axes[0][1];
        out.axes[1][1] = out.axes[0][0];
    }
    // The longer box side is taken to lie along the heading, whichever world axis it came from: a
    // box 4 wide in x and 10 long in z gives halves 5 and 2 at scale 1.
    out.half[0] = std::max(hx, hz) * scale;
    out.half[1] = std::min(hx, hz) * scale;
    return out;
}

// Separating axes: the two rectangles' own four.
bool CollisionOverlap(const sCollisionFootprint& a, const sCollisionFootprint& b)
{
    const Float32 d[2] = {b.centre[0] - a.centre[0], b.centre[1] - a.centre[1]};
    for (const sCollisionFootprint* owner : {&a, &b})
        for (const auto& axis : owner->axes)
        {
            const auto reach = [&axis](const sCollisionFootprint& f)
            {
                return f.half[0] * std::fabs(f.axes[0][0] * axis[0] + f.axes[0][1] * axis[1]) +
                       f.half[1] * std::fabs(f.axes[1][0] * axis[0] + f.axes[1][1] * axis[1]);
            };
            // Touching edges count as contact, because only a strictly larger distance separates:
            // two squares of half extent 1 with centres 2 apart compare 2 > 2 and overlap.
            if (std::fabs(d[0] * axis[0] + d[1] * axis[1]) > reach(a) + reach(b))
                return false;
        }
    return true;
}

// Which of the two sinking flags a contact sets, by corner and heading octant: bit 0 pitch
// down, bit 1 roll reverse.
constexpr Uint8 kCollisionSinkFlags[4][8] = {{1, 1, 2, 2, 0, 3, 0, 3},
                                             {3, 3, 0, 0, 1, 2, 1, 2},
                                             {0, 0, 3, 3, 2, 1, 2, 1},
                                             {2, 2, 1, 1, 3, 0, 3, 0}};

// Adds 4 when z dominates or ties, 2 when x is not positive and 1 when z is not negative. Heading
// (0, 1) gives 4 + 2 + 1 = 7, and corner 0 with octant 7 reads 3, both flags.
Uint32 CollisionOctant(Float32 hx, Float32 hz)
{
    const Uint32 along = std::fabs(hx) > std::fabs(hz) ? 0 : 4;
    return along + (hx > 0.0f ? 0 : 2) + (hz < 0.0f ? 0 : 1);
}

} // namespace

// Gives the first overlapping boat in list order, not the nearest, or null. Offset and scale
// change only the asking boat's footprint; the others are tested where they are and at full size.
cIVYRAutomaton* cVYRWatercraftManager::FindContact(cVYRWatercraft* boat, const Float32 (&offset)[3],
                                                   Float32 scale)
{
    if (!boat)
        return nullptr;
    const sCollisionFootprint own = CollisionFootprintOf(*boat, offset, scale);
    Float32 position[3];
    boat->GetPosition(position);
    static constexpr Float32 kNoOffset[3] = {};
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : mAutomata)
    {
        cVYRWatercraft* other = VYRWatercraftOf(automaton.get());
        if (!other || other == boat)
            continue;
        Float32 there[3];
        other->GetPosition(there);
        const Float32 d[3] = {there[0] - position[0], there[1] - position[1],
                              there[2] - position[2]};
        const Float32 distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The distance test comes first so that the other boat's footprint is built only for near
        // pairs: hull extents 10 and 4 let a pair through below 10.
        if (distance < std::max(boat->HullExtent(), other->HullExtent()) &&
            CollisionOverlap(own, CollisionFootprintOf(*other, kNoOffset, 1.0f)))
            return other;
    }
    return nullptr;
}

Float32 cVYRWatercraft::HullExtent() const
{
    Float32 minimum[3];
    Float32 maximum[3];
    GetBoundingBox(minimum, maximum);
    return std::max({maximum[0] - minimum[0], maximum[1] - minimum[1], maximum[2] - minimum[2]});
}

// True means a state was pushed on at least one boat, which may be the other one alone. A slow
// contact returns false although the move has been undone.
bool cVYRWatercraft::CollisionPass()
{
    if (IsOffCity())
    {
        _PushState(kVYRWatercraftStateLeave);
        return true;
    }
    const Float32 crash = mDrive.CrashSequenceMillisecondMax;
    const auto sink = [crash](cVYRWatercraft& boat)
    { boat.PushState(kVYRWatercraftStateSinking, nullptr, crash, true, 0, 0, nullptr); };
    cVYRWatercraftManager* manager = GetManager();
    static constexpr Float32 kNoOffset[3] = {};
    if (cVYRWatercraft* other =
            manager ? VYRWatercraftOf(manager->FindContact(this, kNoOffset, 1.0f)) : nullptr)
    {
        // The extra reference keeps the other boat alive while states are pushed on both.
        const cKWRefPtr<cVYRWatercraft> hold(other);
        const bool mine = IsPlayerDriven();
        const bool theirs = other->IsPlayerDriven();
        // Signed speeds are subtracted and measured against this boat's own top speed: 30 against
        // 10 with a MaxSpeed of 40 gives 0.5. The threshold likewise depends on who drives this
        // boat, not the other.
        const Float32 f = std::fabs(mMotionSpeed - other->mMotionSpeed) / mDrive.MaxSpeed;
        if (f > (mine ? mDrive.CrashSpeedAnimateCollisionThreshold
                      : mDrive.AICrashSpeedAnimateCollisionThreshold))
        {
            if (mine)
                VYRRestartAudioEvent(kWatercraftImpactEvent);
            // The lower class loses and equal classes both lose: class 1 against 2 affects this
            // boat alone, 2 against 2 affects both.
            const Uint32 ownClass = WatercraftSizeClass(this);
            const Uint32 otherClass = WatercraftSizeClass(other);
            // Entering the sinking state announces event 11.
            if (!mine && !theirs)
            {
                if (ownClass <= otherClass)
                    _PushState(kVYRWatercraftStateRemove);
                if (ownClass >= otherClass)
                    other->_PushState(kVYRWatercraftStateRemove);
            }
            else
            {
                if (ownClass <= otherClass)
                {
                    if (mine)
                        mExplodes = 1;
                    sink(*this);
                }
                if (ownClass >= otherClass)
                {
                    if (theirs)
                        other->mExplodes = 1;
                    sink(*other);
                }
            }
            return true;
        }
        UndoMove();
        // The other boat takes over the speed before it is scaled, so the order matters: at speed
        // 20 and factor 0.5 it gets 20 and this boat keeps 10.
        if (other->MayMove())
            other->mMotionSpeed = mMotionSpeed;
        mMotionSpeed *= mDrive.CrashAnimateCollisionSpeedScalingFactor;
    }
    if (TouchesLand())
    {
        const Float32 f = std::fabs(mMotionSpeed) / mDrive.MaxSpeed;
        if (f > (IsPlayerDriven() ? mDrive.CrashSpeedInanimateCollisionThreshold
                                  : mDrive.AICrashSpeedInanimateCollisionThreshold))
        {
            if (IsPlayerDriven())
                VYRRestartAudioEvent(kWatercraftImpactEvent);
            StartGroundingCrash();
            return true;
        }
        UndoMove();
    }
    return false;
}

bool cVYRWatercraft::TouchesLand()
{
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return false;
    Sint32 rect[4];
    GetCellRect(rect);
    // A corner's index picks the row of kCollisionSinkFlags, so this order and the table must
    // change together.
    const Sint32 corners[4][2] = {
        {rect[0], rect[1]}, {rect[0], rect[3]}, {rect[2], rect[1]}, {rect[2], rect[3]}};
    Sint32 contact = -1;
    if (auto* occupants = static_cast<cIVYROccupantManager*>(city->GetOccupantManager()))
        for (Sint32 i = 0; i < 4 && contact < 0; ++i)
        {
            // The lookup hands out a reference, so an occupant found is released here, the boat
            // itself included. Finding itself in a cell is no contact.
            cIVYROccupant* found = nullptr;
            if (occupants->GetOccupantInCell(&found, corners[i][0], corners[i][1], nullptr) &&
                found)
            {
                if (found != static_cast<cIVYROccupant*>(this))
                    contact = i;
                found->Release();
            }
        }
    auto* water = static_cast<cITRNSurfaceWater*>(city->GetSurfaceWater());
    // Water is tested only if no occupant was hit, and not at all while the boat is reserved at a
    // terminal.
    if (contact < 0 && !mReservedAtTerminal && water)
        for (Sint32 i = 0; i < 4 && contact < 0; ++i)
            if (!water->IsCellNavigable(corners[i][0], corners[i][1], 0, nullptr))
                contact = i;
    if (contact < 0)
        return false;
    // Corner 0 with heading (1, 0, 0) is octant 1 and reads 1: pitch down set, roll reverse clear.
    // Without contact the flags keep their former values.
    const Uint8 flags = kCollisionSinkFlags[contact][CollisionOctant(mDirection[0], mDirection[2])];
    mSinkPitchDown = flags & 1;
    mSinkRollReverse = (flags >> 1) & 1;
    return true;
}

// A boat without a player ends in the remove state on both paths, so depth and slope only decide
// whether the player's boat runs aground or sinks. A missing city, water or terrain leads to
// sinking.
void cVYRWatercraft::StartGroundingCrash()
{
    const cIVYRCity* city = VYRGetCity();
    const bool mine = IsPlayerDriven();
    const Float32 crash = mDrive.CrashSequenceMillisecondMax;
    auto* water = city ? static_cast<cITRNSurfaceWater*>(city->GetSurfaceWater()) : nullptr;
    const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
    bool shallow = false;
    if (water)
    {
        Sint32 rect[4];
        GetCellRect(rect);
        const Sint32 corners[4][2] = {
            {rect[0], rect[1]}, {rect[0], rect[3]}, {rect[2], rect[1]}, {rect[2], rect[3]}};
        // A single corner cell that is not deep makes the whole boat count as shallow.
        for (const auto& corner : corners)
            shallow = shallow || !water->IsDeepWaterCell(corner[0], corner[1]);
    }
    if (shallow && terrain)
    {
        Float32 normal[3] = {0.0f, 1.0f, 0.0f};
        terrain->GetSurfaceNormal(mMotionPosition[0], mMotionPosition[2], normal);
        const Float32 angle = VYRWatercraftAngle(normal, mHeading, true);
        if (angle > mDrive.CrashClimableTerrainAngleThreshold)
        {
            if (mine)
                PushState(kVYRWatercraftStateRunAground, nullptr, crash, true, 0, 0, nullptr);
            else
                _PushState(kVYRWatercraftStateRemove);
            return;
        }
    }
    if (mine)
        PushState(kVYRWatercraftStateSinking, nullptr, crash, true, 0, 0, nullptr);
    else
        _PushState(kVYRWatercraftStateRemove);
}
