/*
 * Declares a service that holds scapes, each with sound definitions and groups of nearby members.
 * A definition is the pattern; a group keeps its own copies of those it is playing, each with a
 * handle of its own. Adding, moving and removing instances changes the groups and so decides which
 * sounds run, while OnIdle carries their levels to the targets. The queries report group centres
 * instead of single members.
 */
#pragma once

#include "audio/game/cIVYRAudioEventHandler.h"
#include "framework/cKWSystemService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"

#include <list>
#include <vector>

class cISndDataSourceManager;
class cISndEventService;

constexpr Uint32 kVYRAudioScapeManagerClassID = 0x29e2797f;

// The sound-scape manager as a system service with a per-frame run, in which the new groups'
// sounds fade in. It plays only through sound events posted to the sound event service.
class cVYRAudioScapeManager final : public cIVYRAudioScapeManager, public cKWSystemService
{
public:
    // Serves as a scape's pattern, with handle 0, and as a group's playing copy. Both limits are
    // inclusive and are compared with the group's member count.
    struct sDefinition
    {
        Uint32 minCount = 1;
        Uint32 maxCount = 0x7fffffff;
        Uint32 word = 0;
        Uint32 soundId = 0;
        Uint8 flag = 0;
        Float32 radius = 50.0f;
        // The handle of a group's copy in the sound events.
        Uint32 handle = 0;
    };
    struct sMember
    {
        Uint32 key = 0;
        // Kept so that exactly this amount can be taken out of the group's sum when the member
        // moves or leaves.
        Float32 position[3] = {};
    };
    struct sGroup
    {
        // The mean of the positions added, sum divided by positionCount. It stays at its last
        // place when the count falls to 0.
        Float32 centre[3] = {};
        Float32 sum[3] = {};
        // Counts untracked instances too, so it can be larger than members.size().
        Sint32 positionCount = 0;
        Uint32 addCounter = 0;
        Float32 radius = 0.0f;
        std::list<sMember> members;
        std::list<sDefinition> sounds;
        // The fade state: OnIdle moves each component towards its target. 1024 stands for one, so
        // two full components multiply to 1024 again.
        Sint32 components[2] = {0, 0};
        Sint32 targets[2] = {1024, 1024};
        Sint32 level = 0;
    };
    // Held in a list, so pointers to a scape survive the adding and removing of others.
    struct sScape
    {
        cPXString name;
        Uint32 id = 0;
        std::list<sGroup> groups;
        Uint32 flags = 0;
        std::vector<sDefinition> definitions;
        Float32 radius = 0.0f;
        // Instances over all groups, including untracked ones, which no member list shows.
        Uint32 memberTotal = 0;
    };

    // Scape flags.
    static constexpr Uint32 kOwnSound = 0x01;
    // Instances are counted and shift the group's centre but are not stored by key.
    static constexpr Uint32 kUntracked = 0x04;
    // ClearScape spares groups that have positions, and erases them at the next clear if none were
    // added since.
    static constexpr Uint32 kKeepOccupiedGroups = 0x10;

    cVYRAudioScapeManager();
    ~cVYRAudioScapeManager() override;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool OnIdle(Uint32 elapsedMs) override;
    // The fade needs frame calls alone, so a tick does nothing.
    bool OnTick(Uint32) override { return false; }

    bool AddScape(const char* name, Uint32 scapeId, Uint32 flags, Float32 radius) override;
    bool RemoveScape(Uint32 scapeId) override;
    bool ClearScape(Uint32 scapeId) override;
    bool ClearScapes(Uint32 flagMask, bool keepGroups) override;
    bool GetNearGroupPositions(Uint32 scapeA, Uint32 scapeB, const Float32 (&rect)[4], Float32* out,
                               Uint32& count, Uint32& total, bool useRect) override;
    bool GetGroupPositions(Uint32 scapeId, const Float32 (&rect)[4], Float32* out, Uint32& count,
                           Uint32& total, bool useRect) override;
    bool GetGroupCentres(Uint32 scapeId, Float32* out, Uint32& count, Uint32& total) override;
    bool AddInstanceWithSound(Uint32 scapeId, Uint32 soundId, Uint8 soundFlag, Uint32 key,
                              const Float32 (&position)[3], Float32 radius) override;
    bool AddInstance(Uint32 scapeId, Uint32 key, const Float32 (&position)[3],
                     Float32 radius) override;
    bool RemoveInstance(Uint32 scapeId, Uint32 key) override;
    bool MoveInstance(Uint32 scapeId, Uint32 key, const Float32 (&position)[3],
                      Float32 slack) override;
    bool AddScapeSound(Uint32 scapeId, Uint32 soundId, Uint8 soundFlag, Uint32 word,
                       Uint32 minCount, Uint32 maxCount) override;
    bool RemoveScapeSound(Uint32 scapeId, Uint32 soundId) override;

    // The scape of an id, for its callers' inspection; null when there is none.
    const sScape* FindScape(Uint32 scapeId) const;

private:
    sScape* _Find(Uint32 scapeId);
    bool _Place(sScape& scape, const Float32 (&position)[3], const sMember* member,
                const sDefinition* extra);
    void _Evaluate(sScape& scape, sGroup& group, const sDefinition* extra);
    void _StopSounds(sGroup& group);
    void _Post(Uint32 eventId, Uint32 d1, Uint32 d2 = 0, Uint32 d3 = 0, Uint32 d4 = 0);
    static void _AddPosition(sGroup& group, const Float32 (&position)[3]);
    static void _RemovePosition(sGroup& group, const Float32 (&position)[3]);
    bool _Positions(const sScape& scape, const Float32 (&rect)[4], Float32* out, Uint32& count,
                    Uint32& total, bool useRect);

    bool mbInitialised = false;
    cKWRefPtr<cISndEventService> mpEvents;
    cKWRefPtr<cISndDataSourceManager> mpSupport;
    // Mutable so that the const FindScape can lock it. Methods call one another while holding it,
    // so it must be re-entrant.
    mutable cPXCriticalSection mScapesLock;
    cPXCriticalSection mFrameLock;
    std::list<sScape> mScapes;
    // One grid cell of a position query: the sum and number of the centres in it, from which their
    // mean is taken.
    struct sCell
    {
        Float32 sum[3] = {};
        Sint32 count = 0;
    };
    std::vector<sCell> mGrid;
};
