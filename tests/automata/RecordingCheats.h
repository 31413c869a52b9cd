/*
 * Both registration calls succeed and append in call order, so a test can compare whole sequences.
 * The two lists are independent: unregistering an id leaves its entry in the registered list, and
 * repeated ids are kept.
 */
#pragma once

// A cheat-code manager that records the words registered, the ids let go and the last
// notification target.

#include "gameui/cIVYRCheatCodeManager.h"
#include "tests/app/CheatCodeManagerStandIn.h"
#include "util/cIKWString.h"

#include <string>
#include <utility>
#include <vector>

class cRecordingCheats : public cCheatCodeManagerStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool RegisterCheatCode(Uint32 id, const cIKWString& word) override
    {
        registered.emplace_back(id, word.ToChar());
        return true;
    }
    bool UnregisterCheatCode(Uint32 id) override
    {
        unregistered.push_back(id);
        return true;
    }
    bool AddNotificationTarget(cIKWMessageTarget* target, Uint32) override
    {
        // The parameter hides the member of the same name, so this-> is needed here.
        this->target = target;
        return true;
    }
    // Leaves target as it was, so the last one added can still be read after removal.
    bool RemoveNotificationTarget(cIKWMessageTarget*, Uint32) override { return true; }
    std::vector<std::pair<Uint32, std::string>> registered;
    std::vector<Uint32> unregistered;
    cIKWMessageTarget* target = nullptr;
};
