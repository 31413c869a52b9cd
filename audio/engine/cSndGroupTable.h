/*
 * Declares the reference-counted group table that Create hands out as a cIKWUnknown. Only the
 * count is atomic; the map has no lock here, so threads sharing a table must take turns.
 */
#pragma once

#include "audio/cISndGroupTable.h"

#include <atomic>
#include <map>

constexpr Uint32 kSndGroupTableClassID = 0xbdf613b4;

// The sound event service's group table: member lists by group id, groups in ascending order.
class cSndGroupTable final : public cISndGroupTable
{
public:
    cSndGroupTable() = default;
    cSndGroupTable(const cSndGroupTable&) = delete;
    cSndGroupTable& operator=(const cSndGroupTable&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool AddGroup(Uint32 group) override;
    bool RemoveGroup(Uint32 group) override;
    bool HasGroup(Uint32 group) override;
    bool AddMember(Uint32 group, Uint32 member) override;
    bool RemoveFirstMember(Uint32 group) override;
    bool HasMembers(Uint32 group) override;
    const tMembers* GetMembers(Uint32 group) override;
    bool RemoveMemberEverywhere(Uint32 member) override;
    bool FindGroupOf(Uint32 member, Uint32& group) override;

private:
    // Zero at birth: the table has no owner until the first AddRef.
    std::atomic<Uint32> mRefCount{0};
    // A key with an empty list is still a group.
    std::map<Uint32, tMembers> mGroups;
};
