#pragma once

// A city of square cells and an avatar stand-in that records what its dispatch tells it.

#include "advisors/avatars/dispatch/cIVYRMyPellDispatch.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "tests/render/CityStartStandIns.h"

#include <vector>

class cPellTestCity : public cStartCity
{
public:
    Sint32 GetCellCountX() const override { return cells; }
    Sint32 GetCellCountZ() const override { return cells; }
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        for (const auto& [slot, subsystem] : subsystems)
            if (slot == which)
                return subsystem;
        return cStartCity::GetSubsystem(which);
    }
    Sint32 cells = 64;
    std::vector<std::pair<eVYRCitySubsystem, cIVYRCitySubsystem*>> subsystems;
};

struct sPellNote
{
    Uint32 id = 0;
    Uint32 oldValue = 0;
    Uint32 newValue = 0;
};

class cPellTestOwner : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWMessageTargetIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWMessageTarget*>(this);
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        if (message->GetType() == kNotificationMessageTypeID)
            notes.push_back({message->GetData(1), message->GetData(2), message->GetData(3)});
        return true;
    }
    // The last note of that id; an empty one when there is none.
    sPellNote Last(Uint32 id) const
    {
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->id == id)
                return *it;
        return {};
    }
    std::vector<sPellNote> notes;
};
