/*
 * Keeps a moving helicopter out of obstacles and off the ground. The first obstacle its bounding
 * box meets pushes it out through the nearest face, with a random jolt at a side wall or a stop on
 * top, and touching down on top close to home parks it. Corrections go into the flight's body
 * position first and are then copied to mPosition, so both must stay in step. The height floor
 * comes last and applies even when no obstacle was searched for.
 */
#include "automata/VYRAutomataFlight.h"
#include "audio/game/VYRAudioEvents.h"
#include "automata/aircraft/VYRAircraftRandom.h"
#include "automata/aircraft/cVYRAircraftManager.h"
#include "automata/aircraft/cVYRAircraftOccupantFilter.h"
#include "automata/aircraft/cVYRHelicopter.h"
#include "automata/aircraft/cVYRHelicopterFlight.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantManager.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXMersenneTwister.h"

#include <cfloat>
#include <cmath>

namespace
{

constexpr Float32 kCollisionLandingRadius = 8.0f;
// Metres above the ground: over ground at 50 the helicopter is kept at 80 or higher, but over its
// home lot it may sink to 52.
constexpr Float32 kCollisionFloor = 30.0f;
constexpr Float32 kCollisionHomeFloor = 2.0f;

cVYRAircraftOccupantFilter* CollisionAircraftFilter(cIVYRCity& city)
{
    cIVYRCitySubsystem* subsystem = city.GetAircraftManager();
    void* found = nullptr;
    if (!subsystem || !subsystem->QueryInterface(kVYRAircraftManagerCID, &found) || !found)
        return nullptr;
    // The pointer goes through the interface before the class, since a void pointer cast straight
    // to the class could miss an address offset between the two.
    auto* manager = static_cast<cVYRAircraftManager*>(static_cast<cIVYRAutomataManager*>(found));
    cVYRAircraftOccupantFilter* filter = manager->GetAircraftFilter();
    // Only the reference from QueryInterface is given back; the filter is returned without one of
    // its own.
    manager->Release();
    return filter;
}

// The first obstacle kind that meets the box fills the list.
bool CollisionFindObstacles(cIVYRCity& city, cIVYROccupantManager& occupants,
                            const Float32 (&minimum)[3], const Float32 (&maximum)[3],
                            cVYROccupantRefList& list)
{
    // Buildings go before aircraft and aircraft before networks. The list is emptied between
    // tries, and the caller releases whatever the last one leaves in it.
    if (occupants.GetOccupantsInBoxOfType(list, minimum, maximum, kVYROccupantTypeBuilding,
                                          0xffffffffu) &&
        !list.empty())
        return true;
    occupants.ReleaseOccupantList(list);
    if (cVYRAircraftOccupantFilter* filter = CollisionAircraftFilter(city))
        if (occupants.GetOccupants(list, minimum, maximum, filter, 0xffffffffu) && !list.empty())
            return true;
    occupants.ReleaseOccupantList(list);
    return occupants.GetOccupantsInBoxOfType(list, minimum, maximum, kVYROccupantTypeNetwork,
                                             0xffffffffu) &&
           !list.empty();
}

Float32 CollisionRandom(Float32 below)
{
    cPXMersenneTwister* random = VYRGetAircraftRandom();
    // Without a generator, or with no positive limit, there is simply no jolt.
    return random && below > 0.0f ? static_cast<Float32>(random->RangeDouble(0.0, below)) : 0.0f;
}

} // namespace

void cVYRHelicopter::ResolveCollisions()
{
    if (!mFlight || mFlight->phase == kVYRHeliPhaseParked)
        return;
    cVYRHelicopterFlight& f = *mFlight;
    cIVYRCity* city = VYRGetCity();
    const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
    auto* occupants =
        city ? static_cast<cIVYROccupantManager*>(city->GetOccupantManager()) : nullptr;
    // Outside the terrain the obstacle search is skipped, but the floor below still applies.
    const bool overTerrain = terrain && terrain->IsInside(mPosition[0], mPosition[2]);
    if (overTerrain && occupants)
    {
        Float32 own[2][3];
        GetBoundingBox(own[0], own[1]);
        cVYROccupantRefList list;
        if (CollisionFindObstacles(*city, *occupants, own[0], own[1], list) && list.front())
        {
            if (IsPlayerControlled())
                VYRRestartAudioEvent(7);
            cIVYROccupant& obstacle = *list.front();
            Float32 at[3];
            Float32 minimum[3];
            Float32 maximum[3];
            obstacle.GetPosition(at);
            obstacle.GetBoundingBox(minimum, maximum);
            // Where the line from the obstacle's centre through the helicopter leaves its box.
            Float32 d[3];
            // The line is stretched a hundredfold to reach past the box, then cut back face by
            // face. With a box from -10 to 10 around 0 and the helicopter at x 8, z 4, it becomes
            // (800, 400), and the cut at x 10 leaves (10, 5).
            for (int i = 0; i < 3; ++i)
                d[i] = (mPosition[i] - at[i]) * 100.0f;
            const auto cut = [&](int axis, Float32 face)
            {
                // Scaling all three parts keeps the point on the line. The sign tests before each
                // call ensure that d[axis] is not zero.
                const Float32 scale = (face - at[axis]) / d[axis];
                for (Float32& value : d)
                    value *= scale;
            };
            if (d[0] > 0.0f && at[0] + d[0] > maximum[0])
                cut(0, maximum[0]);
            if (d[0] < 0.0f && at[0] + d[0] < minimum[0])
                cut(0, minimum[0]);
            if (d[1] > 0.0f && at[1] + d[1] > maximum[1])
                cut(1, maximum[1]);
            if (d[2] > 0.0f && at[2] + d[2] > maximum[2])
                cut(2, maximum[2]);
            if (d[2] < 0.0f && at[2] + d[2] < minimum[2])
                cut(2, minimum[2]);
            const Float32 exit[3] = {at[0] + d[0], at[1] + d[1], at[2] + d[2]};

            // The face with the smallest gap to the exit point gives the push its direction; on a
            // tie the earlier entry stays. The underside is not listed, so pushes go sideways or
            // up.
            const struct
            {
                Float32 gap;
                Float32 normal[3];
            } faces[] = {
                {std::fabs(exit[0] - minimum[0]), {-1.0f, 0.0f, 0.0f}},
                {std::fabs(exit[0] - maximum[0]), {1.0f, 0.0f, 0.0f}},
                {std::fabs(exit[1] - maximum[1]), {0.0f, 1.0f, 0.0f}},
                {std::fabs(exit[2] - minimum[2]), {0.0f, 0.0f, -1.0f}},
                {std::fabs(exit[2] - maximum[2]), {0.0f, 0.0f, 1.0f}},
            };
            // A box that gives no distance at all still yields its first face.
            Float32 best = FLT_MAX;
            const Float32* n = faces[0].normal;
            for (const auto& face : faces)
                if (face.gap < best)
                {
                    best = face.gap;
                    n = face.normal;
                }
            // The speed into the face, at least 0.1, so that even a resting contact gives a jolt.
            // Normal (1, 0, 0) with velocity x -3 gives 3.
            const Float32 bounce = std::max(
                -(n[0] * f.velocity[0] + n[1] * f.velocity[1] + n[2] * f.velocity[2]), 0.1f);
            if (n[1] == 0.0f)
            {
                // Moves it out only when its centre lies inside the exit point; if just the boxes
                // overlap, it must not be pulled inward.
                if (std::fabs(mPosition[0] - at[0]) < std::fabs(exit[0] - at[0]))
                    f.bodyPosition[0] = exit[0] * kVYRHeliUnitsPerMetre;
                if (std::fabs(mPosition[2] - at[2]) < std::fabs(exit[2] - at[2]))
                    f.bodyPosition[2] = exit[2] * kVYRHeliUnitsPerMetre;
                // Tells to which side it glances off the wall; bank and heading are then kicked in
                // opposite senses.
                const Float32 s = n[0] * f.velocity[2] - n[2] * f.velocity[0];
                const Float32 r1 = CollisionRandom(bounce);
                const Float32 r2 = CollisionRandom(bounce);
                const Float32 r3 = CollisionRandom(bounce);
                f.pitch += f.pitch > 0.0f ? 3.0f * r1 : -3.0f * r1;
                f.bank += s > 0.0f ? 3.0f * r2 : -3.0f * r2;
                f.heading += s > 0.0f ? -3.0f * r3 : 3.0f * r3;
                // Each contact takes off only 3 percent of the speed into the wall, -3 becoming
                // -2.91; the shift to the exit point does the real separating. Upward speed is
                // then cut, so it cannot climb the wall.
                for (int i = 0; i < 3; ++i)
                    f.velocity[i] += n[i] * bounce * 0.03f;
                if (f.velocity[1] > 0.0f)
                    f.velocity[1] = 0.0f;
            }
            else
            {
                if (std::fabs(mPosition[1] - at[1]) < std::fabs(exit[1] - at[1]))
                {
                    f.bodyPosition[1] = exit[1] * kVYRHeliUnitsPerMetre;
                    f.velocity[1] = 0.0f;
                }
                auto* drive =
                    dynamic_cast<cVYRHelicopterDriveState*>(FindState(kVYRStateControlled));
                // A player who pushes the collective down while the rotor spins up calls off the
                // take-off; the stick is zeroed and this counts as a landing.
                const bool pressingDown =
                    f.phase == kVYRHeliPhaseSpinningUp && drive && drive->mCollective < 0.0f;
                if (pressingDown)
                    drive->mCollective = 0.0f;
                const Float32 gap[3] = {mPosition[0] - mHome[0], mPosition[1] - mHome[1],
                                        mPosition[2] - mHome[2]};
                // Contact from above parks it only within 8 m of home; on other roofs it just
                // rests. The homeward glide in RunBehaviour aims below the pad to bring this
                // contact about.
                if ((f.phase == kVYRHeliPhaseFlying || pressingDown) &&
                    std::sqrt(gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2]) <
                        kCollisionLandingRadius)
                    SetFlightPhase(kVYRHeliPhaseParked);
            }
            for (int i = 0; i < 3; ++i)
                mPosition[i] = f.bodyPosition[i] * kVYRHeliMetresPerUnit;
        }
        // Runs whether or not something was hit, since the search may have left entries in the
        // list.
        occupants->ReleaseOccupantList(list);
    }

    // Over its own pad's lot it may come down close to the ground.
    const Float32 ground = GetGroundHeight(mPosition);
    // At 30 m or more neither floor can apply, which spares the lot lookups.
    if (mPosition[1] >= ground + kCollisionFloor)
        return;
    const auto* lots =
        city ? static_cast<const cIVYRZoneDeveloper*>(city->GetLotManager()) : nullptr;
    const cIVYRLot* here = overTerrain && lots ? lots->GetLotAtPosition(mPosition) : nullptr;
    const cIVYRLot* home = lots ? lots->GetLotAtPosition(mHome) : nullptr;
    const Float32 limit = ground + (here == home ? kCollisionHomeFloor : kCollisionFloor);
    if (mPosition[1] < limit)
    {
        // Both copies of the height are raised together; the velocity is left as it is.
        mPosition[1] = limit;
        f.bodyPosition[1] = limit * kVYRHeliUnitsPerMetre;
    }
}
