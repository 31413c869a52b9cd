#pragma once

#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "framework/cIKWWinMsgTarget.h"
#include "framework/cPXFileWatcher.h"

#include <vector>

class cIKWLuaState;
class cKWPersistResourceKey;
class cPXString;
class cVYRAutomataAttractorTemplate;
class cVYRAutomataControllerTemplate;
class cVYRAutomataGeneratorTemplate;
struct cVYRAirplaneDriveParams;
struct cVYRHelicopterDriveParams;
struct cVYRPlayerDriveParams;
struct cVYRWatercraftDriveParams;

// The city's holder of what the automata configuration script defines. One count serves all
// its interfaces; the last Release shuts it down and destroys it.
class cVYRAutomataScriptSystem : public cIVYRAutomataScriptSystem,
                                 public cIKWMessageTarget,
                                 public cIKWWinMsgTarget,
                                 public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 1;
    static constexpr Uint32 kAnimationTickPriority = 0xc0;
    // The resource group of the configuration script "_config.lua" and what it includes.
    static constexpr Uint32 kConfigScriptGroup = 0x4a5e8f3f;

    cVYRAutomataScriptSystem();
    cVYRAutomataScriptSystem(const cVYRAutomataScriptSystem&) = delete;
    cVYRAutomataScriptSystem& operator=(const cVYRAutomataScriptSystem&) = delete;
    // A new script system with a count of 0.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    // A second Init does nothing.
    bool Init() override;
    bool Shutdown() override;

    const cVYROccupantGroupMap& GetAutomataGroupMap() const override { return mAutomataGroups; }
    cVYROccupantGroup* GetOccupantGroup(Uint32 id) const override
    {
        return FindOccupantGroupById(id);
    }
    cVYROccupantGroup* FindAutomataGroup(const char* name) const override;
    const cVYROccupantGroupMap& GetOccupantGroupMap() const override { return mGroups; }
    const cVYROccupantGroupIdMap& GetOccupantGroupIdMap() const override { return mGroupsById; }
    const cVYROccupantGroupList& GetUnnumberedGroupList() const override
    {
        return mUnnumberedGroups;
    }
    cVYROccupantGroup* FindOccupantGroupById(Uint32 id) const override;
    cVYROccupantGroup* FindOccupantGroup(const char* name) const override;
    cVYROccupantGroup* CreateOccupantGroup(const cPXString& name, Uint32 id,
                                           bool automataGroup) override;
    Uint32 GetDriveCommandForKey(Uint32 key) const override;
    const cVYRControllerTemplateMap& GetControllerTemplateMap() const override
    {
        return mTemplates;
    }
    cVYRAutomataControllerTemplate* CreateControllerTemplate(const cPXString& name,
                                                             Uint32 type) override;
    cVYRAutomataControllerTemplate* FindControllerTemplate(const char* name) const override;
    const std::list<Uint32>& GetTrackedBuildingList() const override { return mTrackedBuildings; }

    // Animation ticks come in and are ignored.
    bool DoMessage(cIKWMessage* message) override;
    // Takes file change notices only, and does nothing with them.
    bool DoMessage(KWTickMessage* record) override;
    bool Write(cIKWWriteStream& stream) override;
    // Another version gives false.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRAutomataScriptSystemCID; }

    // The state the configuration's tables are read on while it loads; none afterwards.
    void SetConfigurationState(cIKWLuaState* state);
    cIKWLuaState* GetConfigurationState() const { return mConfigState.get(); }
    // Command 0..12 for a key code with its modifier bits; a later entry for a key replaces it.
    void SetDriveKey(Uint32 key, Uint32 command) { mDriveKeys[key] = command; }
    void AddTrackedBuilding(Uint32 building) { mTrackedBuildings.push_back(building); }

    // The configuration load of Init: runs the configuration scripts on a state of its own,
    // reads their sections into groups and templates, links them and lets the state go.
    void LoadConfiguration();
    // The configuration state, made when none is held, with the globals its scripts may use.
    bool _CreateScriptState();
    // "vehicle" and "pedestrian", which the configuration can add to.
    void _CreateBuiltInGroups();
    // The sections of the configuration state; entries that are no tables are skipped.
    bool ReadAttractorTemplates();
    bool ReadGeneratorTemplates();
    bool ReadAutomataGroups();
    bool ReadOccupantGroups();
    // The group of the name, found or made, with its group keys read from the entry at index;
    // null when none could be made.
    cVYROccupantGroup* ReadGroupDefinition(const cPXString& name, int index);
    // Adds the effects of the "key_effects" table at index; a command keeps its first effect.
    bool ReadKeyEffects(int index, cVYROccupantGroup& group);
    // Rebuilds the template's behaviours from the entry at index, nearest radius first.
    bool ReadBehaviors(int index, cVYRAutomataControllerTemplate& target);
    // Replaces the list with the "models" table at index: three hexadecimal texts an entry.
    bool _ReadModelKeys(int index, std::vector<cKWPersistResourceKey>& models);
    // The templates' automata group names become the ids of those groups.
    bool _ResolveTemplateAutomata();
    // Parents from "_parent", trailer ids from "trailers"; no group table keeps its handle.
    bool _LinkOccupantGroups();
    // Key codes of the drive commands 0..12 from the key accelerator resource.
    bool _ReadDriveKeyMap();
    bool _ReadTrackedBuildings();

    // Readers of a template's or a group's table at the index on the configuration state. Each
    // leaves the stack as it found it and answers true: absent and mistyped keys take their
    // defaults.
    bool _ReadTemplateFlags(int index, cVYRAutomataControllerTemplate& target);
    bool _ReadCalendar(int index, cVYRAutomataControllerTemplate& target);
    bool _ReadTemplateSounds(int index, cVYRAutomataControllerTemplate& target);
    bool _ReadIgnoreStates(int index, cVYRAutomataControllerTemplate& target);
    bool _ReadTimeOfDay(int index, cVYRAutomataControllerTemplate& target);
    bool _ReadTriggers(int index, cVYRAutomataControllerTemplate& target);
    bool _ReadPlayerDriveParams(int index, cVYRPlayerDriveParams& target);
    bool _ReadAirplaneDriveParams(int index, cVYRAirplaneDriveParams& target);
    bool _ReadHelicopterDriveParams(int index, cVYRHelicopterDriveParams& target);
    bool _ReadWatercraftDriveParams(int index, cVYRWatercraftDriveParams& target);
    // The group's motion set (airplane, then helicopter, then watercraft: the first present
    // wins) and its player drive set, each replacing the one the group held.
    bool _ReadDriveParamSets(int index, cVYROccupantGroup& group);

private:
    ~cVYRAutomataScriptSystem() override;
    void ReleaseGroups();
    void ReadGeneratorEntry(int index, cVYRAutomataGeneratorTemplate& target);
    void ReadAttractorEntry(int index, cVYRAutomataAttractorTemplate& target);
    // The section's entries into templates of the kind; a name of the other kind is skipped.
    bool ReadTemplateSection(const char* section, Uint32 kind);
    bool ReadGroupSection(const char* section, bool automata);
    void ReadAutomataGroupKeys(int index, cVYROccupantGroup& group);
    void ReleaseScriptRefs(cVYROccupantGroup& group);
    // The automata table of the game's scripts.
    void PublishScriptTable();
    void RemoveScriptTable();

    bool mInitialized = false;
    bool mScriptTablePublished = false;
    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWLuaState> mConfigState;
    // Constructed and destroyed with the object; nothing starts it.
    cPXFileWatcher mFileWatcher;
    cVYROccupantGroupMap mGroups;
    cVYROccupantGroupMap mAutomataGroups;
    cVYROccupantGroupIdMap mGroupsById;
    cVYROccupantGroupList mUnnumberedGroups;
    cVYRControllerTemplateMap mTemplates;
    std::list<Uint32> mTrackedBuildings;
    std::map<Uint32, Uint32> mDriveKeys;
};
