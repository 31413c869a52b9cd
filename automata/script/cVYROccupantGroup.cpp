/*
 * Answers membership and inheritance questions for a group by walking from it through mParent with
 * one shared helper. A visitor that returns true ends the walk, which yields the nearest value;
 * one that returns false sees the whole chain, which yields depths and lists. Membership,
 * animations and key effects are looked up in the group alone, without its parents.
 */
#include "automata/script/cVYROccupantGroup.h"

#include "city/cIVYROccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{

// A parent chain read from a script may come back on itself; each group is visited once.
template <typename tVisit>
void VisitGroupChain(const cVYROccupantGroup* group, tVisit visit)
{
    std::unordered_set<const cVYROccupantGroup*> seen;
    // insert().second is false for a group already seen: a chain A, B, A visits A and B, then
    // ends.
    for (; group && seen.insert(group).second; group = group->mParent)
        if (visit(*group))
            return;
}

} // namespace

bool cVYROccupantGroup::IsOccupantIncluded(cIVYROccupant* occupant)
{
    if (mGroupId == 0 || !occupant)
        return false;
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    std::vector<Uint32> groups;
    if (!properties || !GetPropertyUint32Array(properties, kVYROccupantGroupsProperty, groups))
        return false;
    if (std::find(groups.begin(), groups.end(), mGroupId) == groups.end())
        return false;
    // At 1.0 no number is drawn. Below it the draw is not kept: with 0.25 a member passes for
    // draws up to 0.25, and a caller that needs a lasting answer has to store it.
    if (mPercentage >= 1.0f)
        return true;
    cPXRandom random;
    return mPercentage >= random.NextDouble();
}

bool cVYROccupantGroup::IsInGroupChain(Uint32 groupId) const
{
    bool found = false;
    VisitGroupChain(this, [&](const cVYROccupantGroup& group)
                    { return found = group.mGroupId == groupId; });
    return found;
}

Uint32 cVYROccupantGroup::GetClassId() const
{
    Uint32 classId = 0;
    // The assignment inside the test keeps the value that ended the walk; without one, the last
    // value stored is 0.
    VisitGroupChain(this, [&](const cVYROccupantGroup& group)
                    { return (classId = group.mClassId) != 0; });
    return classId;
}

Uint32 cVYROccupantGroup::GetGroupDepth() const
{
    Uint32 depth = 0;
    VisitGroupChain(this,
                    [&](const cVYROccupantGroup&)
                    {
                        ++depth;
                        return false;
                    });
    return depth;
}

const std::vector<Uint32>& cVYROccupantGroup::GetGroupIdList()
{
    // A filled list is not rebuilt, so parent links and ids must be in place before the first
    // call. Ids 5, 0, 7 up the chain give {5, 7}.
    if (mGroupIdList.empty())
        VisitGroupChain(this,
                        [&](const cVYROccupantGroup& group)
                        {
                            if (group.mGroupId != 0)
                                mGroupIdList.push_back(group.mGroupId);
                            return false;
                        });
    return mGroupIdList;
}

bool cVYROccupantGroup::FindAnim(const char* name, Uint32& id) const
{
    // A null name is looked up as the empty string, since std::string cannot be built from null.
    const auto it = mAnimations.find(name ? name : "");
    if (it == mAnimations.end())
        return false;
    id = it->second;
    return true;
}

bool cVYROccupantGroup::GetKeyEffect(Uint8 command, cVYRKeyFx& out) const
{
    const auto it = mKeyEffects.find(command);
    if (it == mKeyEffects.end())
        return false;
    out = it->second;
    return true;
}

void cVYROccupantGroup::InsertKeyEffect(Uint8 command, const cVYRKeyFx& effect)
{
    mKeyEffects.emplace(command, effect);
}

const cVYRPlayerDriveParams* cVYROccupantGroup::FindPlayerDriveParams() const
{
    const cVYRPlayerDriveParams* found = nullptr;
    // The record is taken whole from one group: a field left at 0 in it is not filled from a
    // parent.
    VisitGroupChain(this, [&](const cVYROccupantGroup& group)
                    { return (found = group.mPlayerDrive.get()) != nullptr; });
    return found;
}

std::vector<const cVYROccupantGroup*> cVYROccupantGroup::GetAncestors() const
{
    std::vector<const cVYROccupantGroup*> ancestors;
    VisitGroupChain(this,
                    [&](const cVYROccupantGroup& group)
                    {
                        if (&group != this)
                            ancestors.push_back(&group);
                        return false;
                    });
    return ancestors;
}

Uint32 cVYROccupantGroup::FindSourceBuilding() const
{
    Uint32 source = 0;
    VisitGroupChain(this, [&](const cVYROccupantGroup& group)
                    { return (source = group.mSourceBuilding) != 0; });
    return source;
}
