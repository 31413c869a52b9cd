#pragma once

#include "util/cIKWUnknown.h"

#include <list>

constexpr Uint32 kSndGroupTableIID = 0x3df613a1;

// Ordered lists of 32-bit members by group id; a member is in a group's list at most once.
class cISndGroupTable : public cIKWUnknown
{
public:
    using tMembers = std::list<Uint32>;

    // An existing group keeps its members.
    virtual bool AddGroup(Uint32 group) = 0;
    virtual bool RemoveGroup(Uint32 group) = 0;
    virtual bool HasGroup(Uint32 group) = 0;
    // Makes the group when it is missing.
    virtual bool AddMember(Uint32 group, Uint32 member) = 0;
    // False only when the group does not exist.
    virtual bool RemoveFirstMember(Uint32 group) = 0;
    virtual bool HasMembers(Uint32 group) = 0;
    // The table's own list, null for a missing group.
    virtual const tMembers* GetMembers(Uint32 group) = 0;
    virtual bool RemoveMemberEverywhere(Uint32 member) = 0;
    // The lowest group id whose list holds the member.
    virtual bool FindGroupOf(Uint32 member, Uint32& group) = 0;
    virtual ~cISndGroupTable() = default;
};
