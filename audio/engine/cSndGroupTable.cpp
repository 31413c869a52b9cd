/*
 * Keeps groups of member ids in a map, where a group may exist without members. AddMember makes a
 * missing group and refuses duplicates, and the removal methods rely on that uniqueness. Taking
 * out members leaves the group in place; RemoveGroup is what drops it.
 */
#include "audio/engine/cSndGroupTable.h"

#include <algorithm>

cIKWUnknown* cSndGroupTable::Create()
{
    return static_cast<cISndGroupTable*>(new cSndGroupTable());
}

bool cSndGroupTable::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kSndGroupTableIID))
        return false;
    *out = static_cast<cISndGroupTable*>(this);
    AddRef();
    return true;
}

Uint32 cSndGroupTable::AddRef()
{
    return mRefCount.fetch_add(1) + 1;
}

Uint32 cSndGroupTable::Release()
{
    // The decision uses the value returned by the one atomic step, so two threads releasing
    // together cannot both see themselves as last.
    const Uint32 previous = mRefCount.fetch_sub(1);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}

bool cSndGroupTable::AddGroup(Uint32 group)
{
    // An existing group keeps its members, since try_emplace does nothing when the key is present.
    mGroups.try_emplace(group);
    return true;
}

bool cSndGroupTable::RemoveGroup(Uint32 group)
{
    mGroups.erase(group);
    return true;
}

bool cSndGroupTable::HasGroup(Uint32 group)
{
    return mGroups.count(group) != 0;
}

bool cSndGroupTable::AddMember(Uint32 group, Uint32 member)
{
    tMembers& members = mGroups[group];
    if (std::find(members.begin(), members.end(), member) == members.end())
        members.push_back(member);
    return true;
}

bool cSndGroupTable::RemoveFirstMember(Uint32 group)
{
    const auto found = mGroups.find(group);
    if (found == mGroups.end())
        return false;
    // An empty group still gives true; false means that the group does not exist.
    if (!found->second.empty())
        found->second.pop_front();
    return true;
}

bool cSndGroupTable::HasMembers(Uint32 group)
{
    const auto found = mGroups.find(group);
    return found != mGroups.end() && !found->second.empty();
}

const cISndGroupTable::tMembers* cSndGroupTable::GetMembers(Uint32 group)
{
    const auto found = mGroups.find(group);
    // Points into the map: later changes to the group show through it, and RemoveGroup leaves it
    // dangling.
    return found == mGroups.end() ? nullptr : &found->second;
}

bool cSndGroupTable::RemoveMemberEverywhere(Uint32 member)
{
    for (auto& [group, members] : mGroups)
    {
        // One search per group is enough, as AddMember never stores a member twice in a group.
        const auto found = std::find(members.begin(), members.end(), member);
        if (found != members.end())
            members.erase(found);
    }
    return true;
}

bool cSndGroupTable::FindGroupOf(Uint32 member, Uint32& group)
{
    // With a member in groups 7 and 3, the answer is 3, because the map is walked in ascending
    // order. When nothing is found, group is left untouched.
    for (const auto& [id, members] : mGroups)
    {
        if (std::find(members.begin(), members.end(), member) != members.end())
        {
            group = id;
            return true;
        }
    }
    return false;
}
