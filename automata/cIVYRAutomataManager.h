#pragma once

#include "city/cIVYRCity.h"
#include "city/cIVYRCitySubsystem.h"

#include <initializer_list>

#include <map>
#include <set>
#include <vector>

class cIKWMessageTarget;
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

    // Hides an automaton whose occupant the city view's filter rejects whatever is asked.
    virtual bool SetAutomataVisible(bool visible) = 0;
    virtual bool GetAutomataVisible() const = 0;
    // Null is accepted and ignored.
    virtual bool AddAutomaton(cIVYRAutomaton* automaton) = 0;
    // Otherwise it fades out and the update removes it once faded.
    virtual bool RemoveAutomaton(cIVYRAutomaton* automaton, bool immediately) = 0;
    virtual void SuspendUpdates() = 0;
    virtual void ResumeUpdates() = 0;
    virtual bool AreUpdatesSuspended() const = 0;
    virtual Uint32 GetAutomataCount() const = 0;
    virtual bool IsDriveToolActive() const = 0;
    virtual Uint8 GetMinVisibleZoom() const = 0;
    // Made, placed and added; the manager's list holds the reference. Null when there is no room
    // or the class is refused.
    virtual cIVYRAutomaton* CreateAndAddAutomaton(Uint32 group, const Float32 (&position)[3],
                                                  Uint32 flags, const cKWPersistResourceKey& key,
                                                  cIKWMessageTarget* listener, Uint8 priority,
                                                  const Float32* direction) = 0;
    // Sends a running automaton of this manager to a new destination; the kinds that route
    // their automata do it.
    virtual bool SetUpAutomaton(cIVYRAutomaton* automaton, const cVYRAutomatonLocation& origin,
                                const cVYRAutomatonLocation& destination, Uint32 flags,
                                Uint32 mode) = 0;
    // An automaton of the group from origin to destination, or none; the caller takes its own
    // reference. The kinds that route their automata make them.
    virtual cIVYRAutomaton* CreateAutomatonFrom(Uint32 group, const cVYRAutomatonLocation& origin,
                                                const cVYRAutomatonLocation& destination,
                                                Uint32 flags, Uint32 reserved,
                                                const Uint32 (&extra)[3], Uint32 priority) = 0;
    // Clamped to 0..5000; automata above a lower limit leave the city unless they are kept.
    virtual void SetMaxAutomata(Sint32 count) = 0;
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
    // Every automaton of the list in the group; the set holds a reference to each.
    virtual bool TrackGroup(Uint32 group, bool track) = 0;
    // Adds, with a reference, each member of the group not being removed and not yet in the set.
    virtual bool GetAutomataInGroup(Uint32 group, std::set<cIVYRAutomaton*>& automata) = 0;
    virtual void ReleaseAutomatonSet(std::set<cIVYRAutomaton*>& automata) = 0;
    // The camera follows the automaton (null: none), with a reference held.
    virtual void SetFollowedAutomaton(cIVYRAutomaton* automaton) = 0;
    // True while the managers themselves move the camera.
    virtual bool IsFollowCameraUpdating() const = 0;
    // The city's occupants of a counted group.
    virtual Uint32 GetOccupantGroupCount(Uint32 group) const = 0;
    virtual Uint32 GetOccupantGroupCountForTemplate(Uint32 occupantGroupId) const = 0;
    // An automaton of the model standing at the position, or none (the pedestrian manager makes
    // the construction workers so); the caller takes its own reference.
    virtual cIVYRAutomaton* CreateAutomaton(Uint32 flags, const Float32 (&position)[3], Uint32 mode,
                                            const cKWPersistResourceKey& model, Uint32 reserved,
                                            Uint32 option, Uint32 extra) = 0;
    // The kind's time-of-day curve at the city clock's hour; 1.0 without variation or clock.
    virtual Float32 GetTimeOfDayFactor(Uint32 kind) const = 0;
    virtual const sVYRAutomatonTemplateRecord*
    FindTemplateByKey(const cKWPersistResourceKey& key) const = 0;
    // Sends automata of the group within the radius after the chased automaton.
    virtual bool SendAutomataAfter(Uint32 group, cIVYRAutomaton* chased, Float32 radius) = 0;
    // A point of the group's ground between the two distances from the centre; false when the
    // manager has no such group. Flag 0x40000 lifts the point off the ground instead.
    virtual bool GetRandomPointAround(Uint32 group, const Float32 (&center)[3], Float32 minimum,
                                      Float32 maximum, Float32 (&point)[3], Uint32 flags,
                                      Uint32 reserved) = 0;
    // False for a missing occupant or a kind that is none of the four.
    virtual bool GetLocationPosition(const cVYRAutomatonLocation& where,
                                     Float32 (&position)[3]) const = 0;
    virtual bool GetLocationCellRect(const cVYRAutomatonLocation& where,
                                     Sint32 (&rect)[4]) const = 0;
    // The group's automata strictly inside the radius of the target wait for it: every one with
    // all, else the nearest.
    virtual bool AttachAutomataNear(Uint32 group, Float32 radius, cIVYRAutomaton* target,
                                    bool all) = 0;
    // The automaton waits for the target (state 52) and hears its events; refused while it is
    // driven, already waiting, on a special route or being removed.
    virtual bool AttachAutomatonTo(cIVYRAutomaton* automaton, cIVYRAutomaton* target) = 0;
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
