/*
 * Loads the automata configuration: runs a group of script resources in a Lua state, then turns
 * the global tables they leave behind into templates, groups and tracked buildings, and reads the
 * drive keys from a resource. LoadConfiguration drives it all, and its order matters. Templates
 * come first so that groups can find their controllers by name; groups come next so that names
 * kept as text can be swapped for ids and parents. The state lives in mConfigState during the
 * load, and the references and handles put into it are released before it is shut down.
 */
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/script/VYRAutomataScriptValues.h"
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "script/KWLuaBinding.h"
#include "script/KWLuaIDs.h"
#include "script/VYRLuaUtilities.h"
#include "script/cIKWLuaState.h"
#include "ui/services/cPXWinKeyAcceleratorRes.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"

#include <lua.h>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace
{

// Key under which ReadGroupDefinition stores a group's address in that group's script table.
// _LinkOccupantGroups looks it up to find parents, and ReleaseScriptRefs takes it out again.
constexpr const char* kSectionsGroupHandle = "__group_handle";
// Room for the keys of one command; _ReadDriveKeyMap sizes its buffer by it and never reads beyond
// it.
constexpr Uint32 kSectionsKeysPerCommand = 8;
const cKWPersistResourceKey kSectionsDriveKeysResource(kPXWinKeyAcceleratorResType, 0x6a231eaa,
                                                       0x0c0eaad0);

// The default applies to an absent key only. A value that is there but is no number converts to 0,
// so a percentage of "abc" gives 0 and not the default 1.
Float32 SectionsNumber(cIKWLuaState& state, const char* key, int table, Float32 missing)
{
    if (!VYRScriptField(state, key, table))
        return missing;
    const Float32 value = VYRScriptToFloat32(state.ToNumber(-1));
    state.Pop(1);
    return value;
}

// The double goes through VYRScriptToSint32 rather than a plain cast, because casting a double
// outside the integer's range is undefined in C++.
Sint32 SectionsInteger(cIKWLuaState& state, const char* key, int table, Sint32 missing)
{
    if (!VYRScriptField(state, key, table))
        return missing;
    const Sint32 value = VYRScriptToSint32(state.ToNumber(-1));
    state.Pop(1);
    return value;
}

// hexText chooses how the value is read: group_id and class_id go through VYRScriptId, csi_image
// and source_building are read as hexadecimal text. An absent key gives 0, which
// _LinkOccupantGroups takes as no id.
Uint32 SectionsIdKey(cIKWLuaState& state, const char* key, int table, bool hexText)
{
    if (!VYRScriptField(state, key, table))
        return 0;
    const Uint32 id = hexText ? VYRScriptHexText(state, -1) : VYRScriptId(state, -1);
    state.Pop(1);
    return id;
}

// The text is cleared first, so an absent key gives an empty one; ReadKeyEffects relies on that to
// tell which texts an entry has.
void SectionsTextKey(cIKWLuaState& state, const char* key, int table, cPXString& out)
{
    out.Clear();
    if (VYRScriptField(state, key, table))
    {
        VYRScriptText(state, -1, out);
        state.Pop(1);
    }
}

// A number sets both members, a table its first and second values (both from the first when it
// has one); a missing key or an empty table leaves both.
template <typename tValue, typename tConvert>
void SectionsPair(cIKWLuaState& state, const char* key, int table, tValue (&pair)[2],
                  tConvert convert)
{
    // The caller fills the pair with its defaults beforehand, so there is nothing to store on the
    // early returns.
    if (!VYRScriptField(state, key, table))
        return;
    const std::list<Float32> values = VYRScriptNumberList(state);
    state.Pop(1);
    if (values.empty())
        return;
    // A value of 20 gives 20 and 20, a table of 10 and 30 gives 10 and 30, and a third value is
    // ignored.
    pair[0] = convert(values.front());
    pair[1] = convert(values.size() >= 2 ? *std::next(values.begin()) : values.front());
}

void SectionsFloatPair(cIKWLuaState& state, const char* key, int table, Float32 (&pair)[2])
{
    SectionsPair(state, key, table, pair, [](Float32 v) { return v; });
}

// The values are rounded to whole numbers; the conversion is the only thing in which this differs
// from the Float32 version, hence the shared template.
void SectionsIntPair(cIKWLuaState& state, const char* key, int table, Sint32 (&pair)[2])
{
    SectionsPair(state, key, table, pair, [](Float32 v) { return VYRScriptRoundToSint32(v); });
}

// The automata group names of a template: a table of names replaces them, anything else
// empties them.
void SectionsGroupNames(cIKWLuaState& state, int table, std::list<cPXString>& names)
{
    // The names stay text for now, because templates are read before the groups they name;
    // _ResolveTemplateAutomata swaps them for ids later.
    names.clear();
    if (!VYRScriptField(state, "automata", table))
        return;
    if (state.IsTable(-1))
        for (const cPXString& name : VYRScriptNameList(state, false))
            names.push_back(name);
    state.Pop(1);
}

// The wandering of a behaviour; its speed and acceleration replace the behaviour's own.
void SectionsRandomWalk(cIKWLuaState& state, int walk, cVYRAutomataStateTemplate& behavior)
{
    // Pairs whose keys are absent keep what the behaviour holds, but deceleration and acceleration
    // fall to 0. A random_walk without kph thus keeps the behaviour's speed, while one without
    // acceleration sets mSpeedChangeTime to 0 whatever the behaviour gave.
    SectionsFloatPair(state, "delay", walk, behavior.mTurnInterval);
    if (VYRScriptField(state, "turn", walk))
    {
        const std::list<Float32> turn = VYRScriptNumberList(state);
        // Tested before the Pop, while -1 still means the value. A plain 90 gives an amount of 90
        // and a minimum of 0; a table of 90 and 30 gives an amount of 90 and a minimum of 30.
        const bool single = !state.IsTable(-1);
        state.Pop(1);
        behavior.mTurnAmount = turn.empty() ? 0.0f : turn.front();
        behavior.mMinimumTurn = (single || turn.size() < 2) ? 0.0f : *std::next(turn.begin());
    }
    SectionsFloatPair(state, "strength", walk, behavior.mUnused);
    SectionsFloatPair(state, "idle_delay", walk, behavior.mWalkTime);
    SectionsFloatPair(state, "idle_time", walk, behavior.mRestTime);
    behavior.mStopTime = SectionsNumber(state, "deceleration", walk, 0.0f);
    SectionsIntPair(state, "kph", walk, behavior.mSpeedRange);
    behavior.mSpeedChangeTime = SectionsNumber(state, "acceleration", walk, 0.0f);
}

// Visits every entry of the global table whose key is a name and whose value is a table, with
// the value at the top of the stack.
template <typename tVisit>
void SectionsForEachEntry(cIKWLuaState& state, const char* section, tVisit visit)
{
    const cVYRScriptStackGuard guard(state);
    VYRScriptGlobal(state, section);
    const int table = state.GetTop();
    // A global that is missing or is no table simply has no entries, which makes every section
    // optional in the script.
    if (!state.IsTable(table))
        return;
    state.PushNil();
    while (state.Next(table) != 0)
    {
        cPXString name;
        const int top = state.GetTop();
        if (state.IsTable(top) && VYRScriptText(state, top - 1, name))
            visit(name, top);
        // Cuts the stack back to the key, whatever visit left above it, since Next continues from
        // the key. visit may write into the entry it is given, as ReadGroupDefinition does, but
        // must not add keys to the section table: Lua leaves the walk undefined in that case.
        state.SetTop(top - 1);
    }
}

// Runs every script resource of the group; the first failure's status, 0 when all ran.
int SectionsRunScriptResourceGroup(cIKWLuaState& state, Uint32 group)
{
    // Set ahead of the runs, so that every script of the group finds the number in place.
    state.PushNumber(group);
    state.SetGlobal(kVYRLuaCurrentGroupGlobal);
    cKWPersistResourceManagerPtr manager;
    // No manager counts as success, so the load goes on with a state in which no script has run.
    if (!manager)
        return 0;
    cKWRefPtr<cIKWResourceKeyList> keys;
    manager->GetResourceKeyListByType(keys.AsOutParam(), kVYRLuaScriptResourceType);
    std::vector<cKWPersistResourceKey> scripts;
    // The list covers all script resources of the type, so the group is filtered here; a null list
    // gives no scripts.
    for (Uint32 i = 0; keys && i < keys->GetCount(); ++i)
        if (const cKWPersistResourceKey* key = keys->GetKey(i); key && key->group == group)
            scripts.push_back(*key);
    // Running in rising instance order makes the result independent of the order in which the
    // manager lists the keys. That matters because the scripts share one state, where a later one
    // can change the globals of an earlier one.
    std::sort(scripts.begin(), scripts.end(),
              [](const auto& a, const auto& b) { return a.instance < b.instance; });
    int failure = 0;
    for (const cKWPersistResourceKey& key : scripts)
    {
        // A failure does not stop the rest: with statuses 0, 3, 0, 5 all four scripts run and 3 is
        // returned.
        const int status = VYRLuaRunScriptResource(&state, key, "");
        if (failure == 0)
            failure = status;
    }
    return failure;
}

} // namespace

// Loading

bool cVYRAutomataScriptSystem::_CreateScriptState()
{
    // A state that is already there is reused and only gets its functions and globals again. A new
    // one is stored in mConfigState after Init has succeeded, so a failed start leaves the member
    // null.
    if (!mConfigState)
    {
        cKWRefPtr<cIKWLuaState> state;
        if (!KWLuaCreateObject(kKWLuaStateAltCID, kKWLuaStateIID, state.AsPPVoid()) || !state ||
            !state->Init(kKWLuaLibAll))
            return false;
        mConfigState = state;
    }
    cIKWLuaState& state = *mConfigState;
    state.RegisterFunction("print", VYRLuaPrint);
    state.RegisterFunction("_dofile_from_resource", VYRLuaDoFileFromResource);
    for (const char* name : {"_IN_GAME", "_FINAL_RELEASE", "_MASTER_RELEASE"})
    {
        state.PushNumber(1);
        state.SetGlobal(name);
    }
    // These are nil and not 0 because Lua treats 0 as true; a script that tests them must find
    // them unset.
    for (const char* name : {"_BETA_BUILD", "_MASTER_DEBUG"})
    {
        state.PushNil();
        state.SetGlobal(name);
    }
    return true;
}

// Opens the state, runs the scripts, reads their tables and closes the state again. If a script
// fails, no section is read, but the state is still shut down.
void cVYRAutomataScriptSystem::LoadConfiguration()
{
    if (!_CreateScriptState())
        return;
    // The section readers joined by && below all return true, so the chain serves to fix their
    // left-to-right order and runs to its end.
    const int status = SectionsRunScriptResourceGroup(*mConfigState, kConfigScriptGroup);
    if (status != 0)
        KWLogError("Error code %d executing automata _config.lua script!\n", status);
    else
    {
        // Templates before the groups that name them, groups before the names are resolved.
        ReadAttractorTemplates() && ReadGeneratorTemplates() && ReadAutomataGroups() &&
            ReadOccupantGroups() && _ResolveTemplateAutomata() && _LinkOccupantGroups();
        // These keys come from a resource and not from the scripts, yet they too are read only
        // when every script ran.
        _ReadDriveKeyMap();
        _ReadTrackedBuildings();
    }
    // A group whose links were not resolved still holds references into the state.
    for (auto& [name, group] : mGroups)
        ReleaseScriptRefs(*group);
    // Has to follow the releases above, which need a live state to unpin their tables and take out
    // the handles.
    mConfigState->Shutdown();
    mConfigState.Reset();
}

// Templates

bool cVYRAutomataScriptSystem::ReadAttractorTemplates()
{
    return ReadTemplateSection("attractor", kVYRAutomataAttractorCID);
}

// Runs after the attractors, so a name used by both kinds stays with the attractor.
bool cVYRAutomataScriptSystem::ReadGeneratorTemplates()
{
    return ReadTemplateSection("generator", kVYRAutomataGeneratorCID);
}

// Attractors and generators share one registry of names. An entry whose name belongs to the other
// kind is logged and skipped, and the static_casts below depend on that check. An entry of the
// same kind is read into the existing template, whose keys are then set anew.
bool cVYRAutomataScriptSystem::ReadTemplateSection(const char* section, Uint32 kind)
{
    if (!mConfigState)
        return true;
    SectionsForEachEntry(
        *mConfigState, section,
        [&](const cPXString& name, int index)
        {
            cVYRAutomataControllerTemplate* found = FindControllerTemplate(name.c_str());
            if (found && found->mType != kind)
            {
                KWLogError(kind == kVYRAutomataGeneratorCID
                               ? "Couldn't create generator template \"%s\", it already exists "
                                 "of type %d!\n"
                               : "Couldn't create attractor template \"%s\", it already exists "
                                 "of type %d!\n",
                           name.c_str(), static_cast<int>(found->mType));
                return;
            }
            if (!found)
                found = CreateControllerTemplate(name, kind);
            if (!found)
                return;
            found->mName = name;
            if (kind == kVYRAutomataGeneratorCID)
                ReadGeneratorEntry(index, static_cast<cVYRAutomataGeneratorTemplate&>(*found));
            else
                ReadAttractorEntry(index, static_cast<cVYRAutomataAttractorTemplate&>(*found));
        });
    return true;
}

void cVYRAutomataScriptSystem::ReadGeneratorEntry(int index, cVYRAutomataGeneratorTemplate& target)
{
    cIKWLuaState& state = *mConfigState;
    SectionsGroupNames(state, index, target.mGroupNames);
    _ReadTimeOfDay(index, target);
    _ReadCalendar(index, target);
    ReadBehaviors(index, target);
    _ReadTriggers(index, target);
    target.mLifetime = SectionsNumber(state, "lifetime", index, 0.0f);
    target.mDelay = SectionsNumber(state, "delay", index, 0.0f);
    _ReadTemplateFlags(index, target);
    _ReadTemplateSounds(index, target);
    _ReadIgnoreStates(index, target);
    target.mExclusiveRadius = SectionsNumber(state, "exclusive_radius", index, 0.0f);
    // The pair starts from the template's present values, so a missing key changes nothing, and a
    // single 20 sets both the radius and its maximum to 20.
    Float32 radius[2] = {target.mRadius, target.mMaxRadius};
    SectionsFloatPair(state, "radius", index, radius);
    target.mRadius = radius[0];
    target.mMaxRadius = radius[1];

    struct sAmountKey
    {
        const char* key;
        Uint32 mode;
    };
    // Covers a generator that has none of the three keys: it gets an amount of 0 in mode 0, the
    // mode that count uses.
    target.mAmount = 0.0f;
    target.mAmountMode = 0;
    // The order is the precedence, and the break lets the first key found win. With population_pct
    // = 5 and count = 10 the amount is 5 in mode 2, and count is not looked at.
    for (const sAmountKey& amount :
         {sAmountKey{"population_pct", 2}, sAmountKey{"occupancy_pct", 1}, sAmountKey{"count", 0}})
    {
        if (VYRScriptField(state, amount.key, index))
        {
            target.mAmount = VYRScriptToFloat32(state.ToNumber(-1));
            target.mAmountMode = amount.mode;
            state.Pop(1);
            break;
        }
    }
    target.mMaxCount = static_cast<Uint32>(SectionsInteger(state, "max_count", index, 0));
    target.mRate = SectionsNumber(state, "rate", index, 0.0f);
    target.mRateScale = static_cast<Uint32>(SectionsInteger(state, "rate_scale", index, 0));
    target.mEvent = static_cast<Uint32>(SectionsInteger(state, "event", index, 0));
    target.mRandomChance = SectionsNumber(state, "random_chance", index, 1.0f);
    target.mLifetimeCount = static_cast<Uint32>(SectionsInteger(state, "lifetime_count", index, 0));
    // Holds for a missing key; a group_count of 3 gives 3 and 3, a table of 2 and 5 gives both.
    Sint32 groupCount[2] = {1, 1};
    SectionsIntPair(state, "group_count", index, groupCount);
    target.mGroupCount[0] = static_cast<Uint32>(groupCount[0]);
    target.mGroupCount[1] = static_cast<Uint32>(groupCount[1]);
    // Compared unsigned, so a negative priority is above the limit too.
    const Uint32 priority = static_cast<Uint32>(SectionsInteger(state, "priority", index, 25));
    // The limit is applied before the cast, which would otherwise wrap: 300 becomes 255 and not
    // 44. A priority of -1 is 4294967295 when unsigned and becomes 255 as well.
    target.mPriority = static_cast<Uint8>(std::min<Uint32>(priority, 255));
}

void cVYRAutomataScriptSystem::ReadAttractorEntry(int index, cVYRAutomataAttractorTemplate& target)
{
    cIKWLuaState& state = *mConfigState;
    // Read first, because the strength curve below spreads its points over this distance.
    const Float32 radius = SectionsNumber(state, "radius", index, 0.0f);
    target.mRadius = radius;
    std::list<Float32> strengths;
    if (VYRScriptField(state, "strength", index))
    {
        strengths = VYRScriptNumberList(state);
        state.Pop(1);
    }
    std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
    // Without strengths the curve falls evenly from 100 at distance 0 to 0 at the radius; a single
    // strength holds over the whole distance.
    if (strengths.empty())
        points = {{0.0f, 100.0f}, {radius, 0.0f}};
    else if (strengths.size() == 1)
        points = {{0.0f, strengths.front()}, {radius, strengths.front()}};
    else
    {
        // Several strengths are spaced evenly from 0 to the radius: 100, 40, 0 with a radius of 30
        // gives points at 0, 15 and 30. There are at least two here, so last is 1 or more and the
        // division below cannot be by zero.
        const Float32 last = static_cast<Float32>(strengths.size() - 1);
        Float32 i = 0.0f;
        for (const Float32 strength : strengths)
            points.emplace_back(i++ * radius / last, strength);
    }
    target.mStrength.SetPoints(points);
    SectionsGroupNames(state, index, target.mGroupNames);
    _ReadTimeOfDay(index, target);
    _ReadCalendar(index, target);
    ReadBehaviors(index, target);
    _ReadTriggers(index, target);
    target.mLifetime = SectionsNumber(state, "lifetime", index, 0.0f);
    target.mDelay = SectionsNumber(state, "delay", index, 0.0f);
    _ReadTemplateFlags(index, target);
    _ReadTemplateSounds(index, target);
    _ReadIgnoreStates(index, target);
    target.mExclusiveRadius = SectionsNumber(state, "exclusive_radius", index, 0.0f);
    target.mMaxCount = static_cast<Uint32>(SectionsInteger(state, "max_count", index, 0));
}

// Rebuilds the template's states from the entries of behavior and then sorts them. mStates is
// emptied first, so a template without the key ends with none.
bool cVYRAutomataScriptSystem::ReadBehaviors(int index, cVYRAutomataControllerTemplate& target)
{
    target.mStates.clear();
    if (!mConfigState)
        return true;
    cIKWLuaState& state = *mConfigState;
    const cVYRScriptStackGuard guard(state);
    if ((index = VYRScriptTableIndex(state, index)) == 0 ||
        !VYRScriptField(state, "behavior", index))
        return true;
    const int list = state.GetTop();
    if (!state.IsTable(list))
        return true;
    state.PushNil();
    while (state.Next(list) != 0)
    {
        const int entry = state.GetTop();
        // An entry that is no table is passed over; popping just its value leaves the key from
        // which the walk continues.
        if (!state.IsTable(entry))
        {
            state.Pop(1);
            continue;
        }
        cVYRAutomataStateTemplate behavior;
        behavior.mStateId = static_cast<Uint32>(SectionsInteger(state, "state", entry, 0));
        if (VYRScriptField(state, "anims", entry))
        {
            for (const cPXString& name : VYRScriptNameList(state, true))
                behavior.mAnimations.emplace_back(name.c_str());
            state.Pop(1);
        }
        if (VYRScriptField(state, "sfx", entry))
        {
            if (state.IsTable(-1))
                for (const Uint32 sound : VYRScriptHexList(state))
                    behavior.mSounds.push_back(sound);
            state.Pop(1);
        }
        // Without a radius a state gets the largest Float32, which the sort below places behind
        // every state with a smaller one.
        behavior.mRadius =
            SectionsNumber(state, "radius", entry, std::numeric_limits<Float32>::max());
        behavior.mPriority = SectionsInteger(state, "priority", entry, 0);
        behavior.mProbability = SectionsNumber(state, "percentage", entry, 1.0f);
        behavior.mDuration = SectionsNumber(state, "timeout", entry, 0.0f);
        behavior.mLocked = VYRScriptIsTrue(state, "final", entry);
        behavior.mIgnorePaths = VYRScriptIsTrue(state, "ignore_paths", entry);
        behavior.mIgnoreRoads = VYRScriptIsTrue(state, "ignore_roads", entry);
        behavior.mKeepHeight = VYRScriptIsTrue(state, "ignore_terrain", entry);
        behavior.mIgnoreAttractors = VYRScriptIsTrue(state, "ignore_attractors", entry);
        behavior.mAvoidLots = VYRScriptIsTrue(state, "avoid_lots", entry);
        behavior.mAvoidRoads = VYRScriptIsTrue(state, "avoid_roads", entry);
        SectionsFloatPair(state, "kph_multiply", entry, behavior.mSpeedMultiplier);
        SectionsIntPair(state, "kph", entry, behavior.mSpeedRange);
        behavior.mSpeedChangeTime = SectionsNumber(state, "acceleration", entry, 0.0f);
        behavior.mPathOffset = SectionsNumber(state, "path_offset", entry, 0.0f);
        // Must come after kph and acceleration above, since the values of the walk are meant to
        // replace them; read earlier, they would be overwritten themselves.
        if (VYRScriptField(state, "random_walk", entry))
        {
            if (state.IsTable(-1))
                SectionsRandomWalk(state, state.GetTop(), behavior);
            state.SetTop(entry);
        }
        target.mStates.push_back(std::move(behavior));
        state.SetTop(entry - 1);
    }
    // Priorities compare unsigned, so a negative one comes before every positive one.
    std::stable_sort(target.mStates.begin(), target.mStates.end(),
                     [](const cVYRAutomataStateTemplate& a, const cVYRAutomataStateTemplate& b)
                     {
                         // Smaller radius first, then higher priority: of two states with radius
                         // 50, priority 5 comes before priority 2. States equal in both keep the
                         // order in which the table walk met them, as the sort is stable.
                         if (a.mRadius != b.mRadius)
                             return a.mRadius < b.mRadius;
                         return static_cast<Uint32>(a.mPriority) > static_cast<Uint32>(b.mPriority);
                     });
    return true;
}

// Groups

bool cVYRAutomataScriptSystem::ReadOccupantGroups()
{
    // Runs after the automata section, so a name that stands in both is found again, and its
    // common keys are read a second time into the same group.
    return ReadGroupSection("occupant_group", false);
}

bool cVYRAutomataScriptSystem::ReadAutomataGroups()
{
    return ReadGroupSection("automata_group", true);
}

bool cVYRAutomataScriptSystem::ReadGroupSection(const char* section, bool automata)
{
    if (!mConfigState)
        return true;
    SectionsForEachEntry(*mConfigState, section,
                         [&](const cPXString& name, int index)
                         {
                             cVYROccupantGroup* group = ReadGroupDefinition(name, index);
                             if (!group || !automata)
                                 return;
                             // An automata group is entered here on top of its place among the
                             // occupant groups. emplace leaves an entry that already exists, so a
                             // repeated name does no harm.
                             mAutomataGroups.emplace(name.c_str(), group);
                             ReadAutomataGroupKeys(index, *group);
                         });
    return true;
}

// Finds or creates the group and fills in the keys that both sections share. Null makes the caller
// skip the entry; it comes back when there is no state, when index leads to no table or when the
// group could not be created.
cVYROccupantGroup* cVYRAutomataScriptSystem::ReadGroupDefinition(const cPXString& name, int index)
{
    if (!mConfigState)
        return nullptr;
    cIKWLuaState& state = *mConfigState;
    const cVYRScriptStackGuard guard(state);
    if ((index = VYRScriptTableIndex(state, index)) == 0)
        return nullptr;
    // Serves only to create a group; one that is already registered keeps its id, whatever this
    // definition says.
    const Uint32 groupId = SectionsIdKey(state, "group_id", index, false);
    cVYROccupantGroup* group = FindOccupantGroup(name.c_str());
    if (!group)
        group = CreateOccupantGroup(name, groupId, false);
    if (!group)
        return nullptr;

    group->mPercentage = SectionsNumber(state, "percentage", index, 1.0f);
    if (!VYRScriptField(state, "controllers", index))
        group->mControllers.clear();
    else
    {
        // A name without a template is passed over silently, which is why the template sections
        // have to be read before the groups.
        for (const cPXString& controller : VYRScriptNameList(state, true))
            if (cVYRAutomataControllerTemplate* found = FindControllerTemplate(controller.c_str()))
                group->mControllers.push_back(found);
        state.Pop(1);
    }
    if (!VYRScriptField(state, "models", index))
        group->mModels.clear();
    else
    {
        _ReadModelKeys(-1, group->mModels);
        state.Pop(1);
    }
    group->mAnimations.clear();
    if (VYRScriptField(state, "anims", index))
    {
        const int anims = state.GetTop();
        if (state.IsTable(anims))
        {
            state.PushNil();
            while (state.Next(anims) != 0)
            {
                cPXString animation;
                if (VYRScriptText(state, -2, animation))
                    group->mAnimations[animation.c_str()] = VYRScriptId(state, -1);
                state.Pop(1);
            }
        }
        state.Pop(1);
    }
    // Frees the references of an earlier definition before new ones are stored, as those tables
    // would otherwise stay pinned. It has to run before the handle is set below: it removes the
    // handle from the old table, which may be this very one.
    ReleaseScriptRefs(*group);
    // The parent is kept as a pinned table and not as a group, because it may not have been read
    // yet; _LinkOccupantGroups resolves it once all groups are known.
    if (VYRScriptField(state, "_parent", index))
        group->mParentRef = state.Ref();
    group->mClassId = SectionsIdKey(state, "class_id", index, false);

    // The handle leads a table met as another group's "_parent" back to this group.
    state.PushString(kSectionsGroupHandle);
    state.PushLightUserData(group);
    // A raw write goes straight into the table, past any metamethod that a script gave it.
    state.RawSet(index);
    // Ref works on the value at the top, so a copy of the table is pushed for it. The reference
    // lets ReleaseScriptRefs reach the table again to take the handle out.
    state.PushValue(index);
    group->mDefinitionRef = state.Ref();
    return group;
}

// Undoes what ReadGroupDefinition left in the state: removes the handle from the definition table
// and unpins that table and the parent's. Both members end as kNoScriptRef even without a state,
// so a repeated call does nothing.
void cVYRAutomataScriptSystem::ReleaseScriptRefs(cVYROccupantGroup& group)
{
    cIKWLuaState* state = mConfigState.get();
    if (group.mDefinitionRef != cVYROccupantGroup::kNoScriptRef && state)
    {
        const cVYRScriptStackGuard guard(*state);
        state->GetRef(group.mDefinitionRef);
        if (state->IsTable(-1))
        {
            state->PushString(kSectionsGroupHandle);
            // Storing nil under a key removes it from a Lua table, so the group's address does not
            // linger in the script's data.
            state->PushNil();
            state->RawSet(-3);
        }
        state->Unref(group.mDefinitionRef);
    }
    if (group.mParentRef != cVYROccupantGroup::kNoScriptRef && state)
        state->Unref(group.mParentRef);
    group.mDefinitionRef = cVYROccupantGroup::kNoScriptRef;
    group.mParentRef = cVYROccupantGroup::kNoScriptRef;
}

// Reads the keys that matter for automata groups only. Trailer names stay text until
// _LinkOccupantGroups, since a trailer may be a group that is read later.
void cVYRAutomataScriptSystem::ReadAutomataGroupKeys(int index, cVYROccupantGroup& group)
{
    cIKWLuaState& state = *mConfigState;
    const cVYRScriptStackGuard guard(state);
    index = VYRScriptAbsoluteIndex(state, index);
    group.mTrailerNames.clear();
    if (VYRScriptField(state, "trailers", index))
    {
        if (state.IsTable(-1))
            group.mTrailerNames = VYRScriptNameList(state, false);
        state.Pop(1);
    }
    group.mSpeedRange[0] = group.mSpeedRange[1] = 0.0f;
    if (VYRScriptField(state, "kph", index))
    {
        const std::list<Float32> kph = VYRScriptNumberList(state);
        state.Pop(1);
        // Unlike the kph of a behaviour, a single value is not copied into the second member: 40
        // gives 40 and 0, a table of 40 and 60 gives both.
        if (!kph.empty())
            group.mSpeedRange[0] = kph.front();
        if (kph.size() >= 2)
            group.mSpeedRange[1] = *std::next(kph.begin());
    }
    _ReadDriveParamSets(index, group);
    group.mImageId = SectionsIdKey(state, "csi_image", index, true);
    group.mSourceBuilding = SectionsIdKey(state, "source_building", index, true);
    if (VYRScriptField(state, "key_effects", index))
        ReadKeyEffects(-1, group);
}

// Files each table entry as an effect under its command number. A cmd of 258 is stored as 2, which
// is 258 - 256, and an absent one as 0.
bool cVYRAutomataScriptSystem::ReadKeyEffects(int index, cVYROccupantGroup& group)
{
    if (!mConfigState)
        return true;
    cIKWLuaState& state = *mConfigState;
    const cVYRScriptStackGuard guard(state);
    if ((index = VYRScriptTableIndex(state, index)) == 0)
        return true;
    struct sFlagKey
    {
        const char* key;
        Uint32 flag;
    };
    constexpr sFlagKey kFlagKeys[] = {{"hold", cVYRKeyFx::kHold},
                                      {"one_shot", cVYRKeyFx::kOneShot},
                                      {"hard_transition", cVYRKeyFx::kHardTransition},
                                      {"override", cVYRKeyFx::kOverride}};
    state.PushNil();
    while (state.Next(index) != 0)
    {
        const int entry = state.GetTop();
        if (state.IsTable(entry))
        {
            // The command converts soundly first; only then are its low 8 bits kept.
            const Uint8 command =
                static_cast<Uint8>(static_cast<Uint32>(SectionsInteger(state, "cmd", entry, 0)));
            cVYRKeyFx effect;
            SectionsTextKey(state, "fx", entry, effect.mEffect);
            SectionsTextKey(state, "bone", entry, effect.mBone);
            SectionsTextKey(state, "controller", entry, effect.mController);
            for (const sFlagKey& flag : kFlagKeys)
                if (VYRScriptIsTrue(state, flag.key, entry))
                    effect.mFlags |= flag.flag;
            if (!effect.mController.IsEmpty())
                effect.mFlags |= cVYRKeyFx::kHasController;
            // fx is the one text an entry must have; without it the entry is dropped, even if it
            // names a bone or a controller.
            if (!effect.mEffect.IsEmpty())
            {
                effect.mFlags |= cVYRKeyFx::kHasEffect;
                group.InsertKeyEffect(command, effect);
            }
        }
        state.SetTop(entry - 1);
    }
    return true;
}

// Replaces the contents of models with one resource key per entry, built from three hexadecimal
// texts in the order in which the key's constructor takes them. Without a state or a table the
// list ends empty.
bool cVYRAutomataScriptSystem::_ReadModelKeys(int index, std::vector<cKWPersistResourceKey>& models)
{
    models.clear();
    if (!mConfigState)
        return true;
    cIKWLuaState& state = *mConfigState;
    const cVYRScriptStackGuard guard(state);
    if ((index = VYRScriptTableIndex(state, index)) == 0)
        return true;
    state.PushNil();
    while (state.Next(index) != 0)
    {
        // An entry short of three texts names no model.
        if (state.IsTable(-1) && VYRScriptLength(state, -1) >= 3)
        {
            const int entry = state.GetTop();
            Uint32 parts[3] = {};
            for (int i = 0; i < 3; ++i)
            {
                // Lua lists count from 1, hence i + 1.
                state.RawGetI(entry, i + 1);
                parts[i] = VYRScriptHexText(state, -1);
                state.Pop(1);
            }
            models.emplace_back(parts[0], parts[1], parts[2]);
        }
        state.Pop(1);
    }
    return true;
}

// Links

bool cVYRAutomataScriptSystem::_ResolveTemplateAutomata()
{
    // Swaps names for ids and then empties the names, so it fits one run per read of the
    // templates: a second run would find no names and leave the ids empty. Names that no automata
    // group has are dropped.
    const auto resolve = [this](std::vector<Uint32>& ids, std::list<cPXString>& names)
    {
        ids.clear();
        for (const cPXString& name : names)
            if (const cVYROccupantGroup* group = FindAutomataGroup(name.c_str()))
                ids.push_back(group->mGroupId);
        names.clear();
    };
    for (auto& [name, made] : mTemplates)
    {
        // The id and name lists belong to the two concrete template types, not to their base, so
        // mType has to decide which cast is valid.
        if (made->mType == kVYRAutomataGeneratorCID)
        {
            auto& generator = static_cast<cVYRAutomataGeneratorTemplate&>(*made);
            resolve(generator.mGroupIds, generator.mGroupNames);
        }
        else if (made->mType == kVYRAutomataAttractorCID)
        {
            auto& attractor = static_cast<cVYRAutomataAttractorTemplate&>(*made);
            resolve(attractor.mGroupIds, attractor.mGroupNames);
        }
    }
    return true;
}

bool cVYRAutomataScriptSystem::_LinkOccupantGroups()
{
    // Takes two passes over the groups: every parent is resolved while all handles are still in
    // place, and only then are they removed. Releasing inside the first loop would lose the parent
    // of each group that follows its own parent in the map.
    if (mConfigState)
    {
        cIKWLuaState& state = *mConfigState;
        const cVYRScriptStackGuard guard(state);
        for (auto& [name, group] : mGroups)
        {
            if (group->mParentRef == cVYROccupantGroup::kNoScriptRef)
                continue;
            state.GetRef(group->mParentRef);
            if (state.IsTable(-1))
            {
                state.PushString(kSectionsGroupHandle);
                // A raw read sees the table's own keys alone. An ordinary one could follow a
                // metatable and find an inherited handle, which would name the wrong group.
                state.RawGet(-2);
                // Only a handle this load set leads to a group; anything else names none.
                void* handle = state.IsLightUserData(-1) ? state.ToUserData(-1) : nullptr;
                // The handle is only compared with the registered groups and never dereferenced;
                // the pointer that is stored comes from mGroups itself.
                for (auto& [otherName, other] : mGroups)
                    if (handle && other.get() == handle)
                        group->mParent = other.get();
            }
            state.SetTop(guard.Top());
            state.Unref(group->mParentRef);
            group->mParentRef = cVYROccupantGroup::kNoScriptRef;
        }
        for (auto& [name, group] : mGroups)
            ReleaseScriptRefs(*group);
    }
    for (auto& [name, group] : mGroups)
    {
        // Trailers are looked up among all occupant groups, not just the automata groups, and only
        // now that both sections have been read. Unknown names and groups with id 0 are left out.
        for (const cPXString& trailer : group->mTrailerNames)
            if (const cVYROccupantGroup* found = FindOccupantGroup(trailer.c_str());
                found && found->mGroupId != 0)
                group->mTrailerIds.push_back(found->mGroupId);
        group->mTrailerNames.clear();
    }
    return true;
}

bool cVYRAutomataScriptSystem::_ReadDriveKeyMap()
{
    // Emptied first, so if the resource or the accelerator cannot be had, no key drives anything.
    mDriveKeys.clear();
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIPXWinKeyAcceleratorRes> resource;
    if (!manager || !manager->GetResource(kSectionsDriveKeysResource, kPXWinKeyAcceleratorResIID,
                                          resource.AsPPVoid(), 0, 0))
        return true;
    cKWRefPtr<cIPXWinKeyAccelerator> accelerator;
    cIKWCOM* com = KWGetCOM();
    if (!com ||
        !com->GetClassObject(kPXWinKeyAcceleratorCID, kPXWinKeyAcceleratorIID,
                             accelerator.AsPPVoid()) ||
        !accelerator)
        return true;
    accelerator->Init();
    // The search by command belongs to the accelerator, so the bindings are copied out of the
    // resource into one that lives only for this call.
    resource->CopyTo(accelerator.get());
    // Covers commands 0 to 12, as 13 is the value that stands for no command.
    for (Uint32 command = 0; command < kVYRNoDriveCommand; ++command)
    {
        Uint32 keys[kSectionsKeysPerCommand] = {};
        // Set anew for each command, because the call takes count by pointer and may change it.
        // The std::min below keeps the loop inside the buffer even if count comes back above 8.
        Uint32 count = kSectionsKeysPerCommand;
        accelerator->FindKeysForType(command, keys, &count);
        // A key bound to several commands keeps the lowest.
        for (Uint32 i = 0; i < std::min(count, kSectionsKeysPerCommand); ++i)
            mDriveKeys.emplace(keys[i], command);
    }
    accelerator->Shutdown();
    return true;
}

bool cVYRAutomataScriptSystem::_ReadTrackedBuildings()
{
    if (!mConfigState)
        return true;
    cIKWLuaState& state = *mConfigState;
    const cVYRScriptStackGuard guard(state);
    VYRScriptGlobal(state, "track_buildings");
    const int table = state.GetTop();
    if (!state.IsTable(table))
        return true;
    state.PushNil();
    while (state.Next(table) != 0)
    {
        // Decimal digits read as a number; other texts as hexadecimal.
        Uint32 building = 0;
        // The number test has to come first, because to Lua a number also counts as a string.
        // "1000" passes it and gives 1000; "1a2b" does not and is read as hexadecimal 0x1a2b,
        // which is 6699.
        if (state.IsNumber(-1))
            building = VYRScriptToUint32(state.ToNumber(-1));
        else if (state.IsString(-1))
            building = VYRScriptHexText(state, -1);
        // 0 is what an entry of another type leaves behind, so it is not kept. A building listed
        // twice is entered twice.
        if (building != 0)
            mTrackedBuildings.push_back(building);
        state.Pop(1);
    }
    return true;
}
