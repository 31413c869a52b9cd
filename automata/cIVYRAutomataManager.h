#pragma once

#include "city/cIVYRCity.h"
#include "city/cIVYRCitySubsystem.h"

#include <initializer_list>

#include <map>
#include <vector>

class cIVYRAutomaton;
class cKWPersistResourceKey;
struct cVYRAutomatonLocation;
struct sVYRAutomatonTemplateRecord;

// The id the vehicle, pedestrian, aircraft and watercraft managers share.
constexpr Uint32 kVYRAutomataManagerIID = 0x098f9bf4;

// One of the city's four automata managers: it makes and steers the automata of its groups.
class cIVYRAutomataManager : public cIVYRCitySubsystem
{
public:
    using cTemplates = std::vector<sVYRAutomatonTemplateRecord>;
    // Group -> indices into the templates of those that list it, in load order.
    using cGroupTemplateMap = std::map<Uint32, std::vector<Uint32>>;

    virtual bool GetAutomataVisible() const = 0;
    virtual void SuspendUpdates() = 0;
    virtual void ResumeUpdates() = 0;
    virtual bool AreUpdatesSuspended() const = 0;
    virtual Uint32 GetAutomataCount() const = 0;
    virtual Uint8 GetMinVisibleZoom() const = 0;
    virtual bool ApplyTuning() = 0;
    // A template of the group (0: the default group) drawn at random; a flag bit of 0 asks for
    // none, and a cell below (-1, -1) skips the cell filter. Null when none fits.
    virtual const sVYRAutomatonTemplateRecord* ChooseTemplate(Uint32 group, Uint32 flagBit,
                                                              Sint32 cellX, Sint32 cellZ) = 0;
    virtual const sVYRAutomatonTemplateRecord* ChooseTemplateByMasks(Uint32 group, Uint32 flagMask,
                                                                     Uint32 mask1, Uint32 mask2,
                                                                     Uint32 mask3) = 0;
    // A tag of 0 takes any tag.
    virtual const sVYRAutomatonTemplateRecord* ChooseTemplateByFlag(Uint32 group, Uint32 tag,
                                                                    Uint32 flagBit) = 0;
    virtual const cTemplates& GetTemplates() const = 0;
    virtual const cGroupTemplateMap& GetGroupTemplateMap() const = 0;
    // Whether a template of this manager lists the group.
    virtual bool HasGroup(Uint32 group) const = 0;
    virtual bool IsFollowCameraUpdating() const = 0;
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
    // The kind's time-of-day curve at the city clock's hour; 1.0 without variation or clock.
    virtual Float32 GetTimeOfDayFactor(Uint32 kind) const = 0;
    virtual const sVYRAutomatonTemplateRecord*
    FindTemplateByKey(const cKWPersistResourceKey& key) const = 0;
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
        if (manager && manager->HasGroup(group))
            return manager;
    }
    return nullptr;
}
