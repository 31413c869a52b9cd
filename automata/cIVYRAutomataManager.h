#pragma once

#include "city/cIVYRCity.h"
#include "city/cIVYRCitySubsystem.h"

#include <initializer_list>

class cIVYRAutomaton;
class cKWPersistResourceKey;
struct cVYRAutomatonLocation;

// The id the vehicle, pedestrian, aircraft and watercraft managers share.
constexpr Uint32 kVYRAutomataManagerIID = 0x098f9bf4;

// One of the city's four automata managers: it makes and steers the automata of its groups.
class cIVYRAutomataManager : public cIVYRCitySubsystem
{
public:
    virtual bool HandlesGroup(Uint32 group) const = 0;
    // An automaton of the group from origin to destination, or none; the caller takes its own
    // reference.
    virtual cIVYRAutomaton* CreateAutomaton(Uint32 group, const cVYRAutomatonLocation& origin,
                                            const cVYRAutomatonLocation& destination, Uint32 flags,
                                            Uint32 reserved, const Uint32 (&extra)[3],
                                            Uint32 priority) = 0;
    // An automaton of the model standing at the position, or none (the pedestrian manager makes
    // the construction workers so); the caller takes its own reference.
    virtual cIVYRAutomaton* CreateAutomaton(Uint32 flags, const Float32 (&position)[3], Uint32 mode,
                                            const cKWPersistResourceKey& model, Uint32 reserved,
                                            Uint32 option, Uint32 extra) = 0;
    // Sends a running automaton of this manager to a new destination.
    virtual bool RedirectAutomaton(cIVYRAutomaton* automaton, const cVYRAutomatonLocation& origin,
                                   const cVYRAutomatonLocation& destination, Uint32 flags,
                                   Uint32 mode) = 0;
};

// The first of the vehicle, pedestrian, aircraft and watercraft managers that handles the group;
// none when no manager does.
inline cIVYRAutomataManager* VYRGetAutomataManagerForGroup(const cIVYRCity* city, Uint32 group)
{
    if (!city)
        return nullptr;
    for (const eVYRCitySubsystem which :
         {kVYRSubsystemVehicleManager, kVYRSubsystemPedestrianManager, kVYRSubsystemAircraftManager,
          kVYRSubsystemWatercraftManager})
    {
        auto* manager = static_cast<cIVYRAutomataManager*>(city->GetSubsystem(which));
        if (manager && manager->HandlesGroup(group))
            return manager;
    }
    return nullptr;
}
