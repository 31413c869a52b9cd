#pragma once

// The base of the tests' cheat-code managers: it types nothing, lists no words and keeps no
// state, so that a test need only note the registrations it looks at.

#include "gameui/cIVYRCheatCodeManager.h"
#include "tests/app/CheatCodeManagerStandIn.h"

class cCheatCodeManagerStandIn : public cIVYRCheatCodeManager
{
public:
    bool ProcessCheatText(const cIKWString&, Uint32& codeId) override
    {
        codeId = 0;
        return false;
    }
    Uint32 GetCodeWords(cPXString*, Uint32& count) override
    {
        count = 0;
        return 0;
    }
    void ClearRecordedEntries() override {}
    bool GetState(void*, Uint32& size) override
    {
        size = 0;
        return false;
    }
    bool SetState(const void*, Uint32) override { return false; }
};
