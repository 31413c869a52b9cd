/*
 * Holds the city's occupant groups, controller templates, drive keys and tracked buildings, and
 * answers lookups on them with borrowed pointers. Init registers for animation ticks, makes the
 * built-in groups, loads the configuration and then publishes the script table; Shutdown withdraws
 * the table and the tick registration before it drops templates and groups. A group made here sits
 * in up to three containers that share it by reference count, while a template has one owner, the
 * template map. Saving writes only a version number, so none of this content travels through the
 * stream.
 */
#include "automata/script/cVYRAutomataScriptSystem.h"

#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/managers/VYRAutomataScriptFunctions.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRAnimationTicks.h"
#include "framework/KWLog.h"
#include "framework/KWTickMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cPXFileWatcher.h"
#include "script/VYRLuaExtensionObjects.h"
#include "script/cIKWLuaState.h"
#include "util/cPXString.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace
{

// The groups every city has before its configuration adds more.
struct sScriptSystemBuiltInGroup
{
    const char* name;
    Uint32 groupId;
    Uint32 classId;
};
constexpr sScriptSystemBuiltInGroup kScriptSystemBuiltInGroups[] = {
    {"vehicle", 0x4002, 0x896e714a},
    {"pedestrian", 0x4001, 0x896e75af},
};

// A null name is searched as the empty string. The pointer returned is borrowed: the map keeps its
// hold, and no reference is added for the caller.
template <typename tMap>
auto* ScriptSystemFind(const tMap& map, const char* name)
{
    const auto it = map.find(std::string_view(name ? name : ""));
    return it == map.end() ? nullptr : it->second.get();
}

} // namespace

cVYRAutomataScriptSystem::cVYRAutomataScriptSystem() = default;

cVYRAutomataScriptSystem::~cVYRAutomataScriptSystem() = default;

cIKWUnknown* cVYRAutomataScriptSystem::Create()
{
    return static_cast<cIVYRAutomataScriptSystem*>(new cVYRAutomataScriptSystem());
}

bool cVYRAutomataScriptSystem::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // Each base has its own address inside the object, so the cast has to come before the store
    // into the untyped pointer. An unknown id leaves *out untouched.
    if (iid == kVYRAutomataScriptSystemIID)
        *out = static_cast<cIVYRAutomataScriptSystem*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWWinMsgTargetIID)
        *out = static_cast<cIKWWinMsgTarget*>(this);
    else if (iid == kKWSerializableObjectIID || iid == 1)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRAutomataScriptSystem::Release()
{
    // Testing before decrementing keeps a count of 0, as Create hands out, from wrapping round; a
    // Release at 0 or 1 destroys the object.
    if (mRefCount > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

bool cVYRAutomataScriptSystem::Init()
{
    if (mInitialized)
        return true;
    VYRAddAnimationTickTarget(this, kAnimationTickPriority);
    // Built-in groups come before the configuration because the first group of an id keeps it:
    // 0x4002 stays with "vehicle" even if a script names another group with that id.
    _CreateBuiltInGroups();
    LoadConfiguration();
    PublishScriptTable();
    mInitialized = true;
    return true;
}

void cVYRAutomataScriptSystem::_CreateBuiltInGroups()
{
    for (const sScriptSystemBuiltInGroup& builtIn : kScriptSystemBuiltInGroups)
        if (cVYROccupantGroup* group =
                CreateOccupantGroup(cPXString(builtIn.name), builtIn.groupId, true))
            group->mClassId = builtIn.classId;
}

void cVYRAutomataScriptSystem::PublishScriptTable()
{
    // Remembers whether publishing succeeded, so that RemoveScriptTable withdraws only a table
    // that was really published.
    mScriptTablePublished =
        VYRPublishAutomataScriptTable(static_cast<cIVYRAutomataScriptSystem*>(this)) != nullptr;
}

void cVYRAutomataScriptSystem::RemoveScriptTable()
{
    // The registry holds this object while the table lives.
    if (std::exchange(mScriptTablePublished, false))
        VYRWithdrawAutomataScriptTable(static_cast<cIVYRAutomataScriptSystem*>(this));
}

bool cVYRAutomataScriptSystem::Shutdown()
{
    if (!mInitialized)
        return true;
    RemoveScriptTable();
    VYRRemoveAnimationTickTarget(this, kAnimationTickPriority);
    // LoadConfiguration lets its state go when done, so this only acts on one that is still held.
    if (mConfigState)
    {
        mConfigState->Shutdown();
        mConfigState.Reset();
    }
    mTemplates.clear();
    ReleaseGroups();
    mInitialized = false;
    return true;
}

// A numbered automata group is held by mGroups, mAutomataGroups and mGroupsById at once, so
// clearing one map alone would not free it.
void cVYRAutomataScriptSystem::ReleaseGroups()
{
    mGroups.clear();
    mAutomataGroups.clear();
    mGroupsById.clear();
    mUnnumberedGroups.clear();
}

cVYROccupantGroup* cVYRAutomataScriptSystem::FindAutomataGroup(const char* name) const
{
    return ScriptSystemFind(mAutomataGroups, name);
}

// Id 0 means unnumbered: CreateOccupantGroup files such groups in a list instead, so they are
// found by name only.
cVYROccupantGroup* cVYRAutomataScriptSystem::FindOccupantGroupById(Uint32 id) const
{
    const auto it = mGroupsById.find(id);
    return it == mGroupsById.end() ? nullptr : it->second.get();
}

cVYROccupantGroup* cVYRAutomataScriptSystem::FindOccupantGroup(const char* name) const
{
    return ScriptSystemFind(mGroups, name);
}

cVYROccupantGroup* cVYRAutomataScriptSystem::CreateOccupantGroup(const cPXString& name, Uint32 id,
                                                                 bool automataGroup)
{
    cKWRefPtr<cVYROccupantGroup> group(new cVYROccupantGroup());
    group->mGroupId = id;
    // The name decides: if it is taken, nothing else is indexed and the new group goes away with
    // the local reference.
    if (!mGroups.emplace(name.c_str(), group).second)
    {
        KWLogError("Couldn't create occupant group named \"%s\"\n", name.c_str());
        return nullptr;
    }
    if (automataGroup)
        mAutomataGroups.emplace(name.c_str(), group);
    // The first group of an id keeps it.
    if (id != 0)
        mGroupsById.emplace(id, group);
    else
        mUnnumberedGroups.push_back(group);
    return group.get();
}

// The key must match exactly, modifier bits included. Command 0 is a valid command, so an unmapped
// key gets a separate constant.
Uint32 cVYRAutomataScriptSystem::GetDriveCommandForKey(Uint32 key) const
{
    const auto it = mDriveKeys.find(key);
    return it == mDriveKeys.end() ? kVYRNoDriveCommand : it->second;
}

cVYRAutomataControllerTemplate*
cVYRAutomataScriptSystem::CreateControllerTemplate(const cPXString& name, Uint32 type)
{
    std::unique_ptr<cVYRAutomataControllerTemplate> made(VYRNewControllerTemplate(name, type));
    if (!made)
        return nullptr;
    // On a duplicate name the existing template stays as it was and the new one is destroyed.
    const auto [it, added] = mTemplates.emplace(name.c_str(), std::move(made));
    if (!added)
    {
        KWLogError("Couldn't create controller template named \"%s\".  Name already exists?\n",
                   name.c_str());
        return nullptr;
    }
    return it->second.get();
}

cVYRAutomataControllerTemplate*
cVYRAutomataScriptSystem::FindControllerTemplate(const char* name) const
{
    return ScriptSystemFind(mTemplates, name);
}

bool cVYRAutomataScriptSystem::DoMessage(cIKWMessage*)
{
    return true;
}

bool cVYRAutomataScriptSystem::DoMessage(KWTickMessage* record)
{
    return record && record->type == kMessageTypeFileChangeNotification;
}

bool cVYRAutomataScriptSystem::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    return !stream.IsFailed();
}

bool cVYRAutomataScriptSystem::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // A failed read and a version other than 1 are both refused.
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    return !stream.IsFailed();
}

void cVYRAutomataScriptSystem::SetConfigurationState(cIKWLuaState* state)
{
    // Passing null drops the hold without calling the state's Shutdown, which this class's own
    // Shutdown does first.
    mConfigState = state;
}
