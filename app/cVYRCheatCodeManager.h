#pragma once

#include "framework/cKWSystemService.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"

#include <map>
#include <utility>
#include <vector>

// The game's cheat-code manager: a system service that the application creates with the others
// and hands out. Subsystems register code words under ids and add themselves as targets; a line
// the player types is matched against the words, without regard to case, and every target of
// the recognised code, and every target of all codes, hears it. The codes typed are recorded,
// so that a city keeps them in its save.
class cVYRCheatCodeManager : public cKWSystemService, public cIVYRCheatCodeManager
{
public:
    cVYRCheatCodeManager();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    bool Shutdown() override;

    bool RegisterCheatCode(Uint32 codeId, const cIKWString& word) override;
    bool UnregisterCheatCode(Uint32 codeId) override;
    bool AddNotificationTarget(cIKWMessageTarget* target, Uint32 codeId) override;
    bool RemoveNotificationTarget(cIKWMessageTarget* target, Uint32 codeId) override;
    bool ProcessCheatText(const cIKWString& text, Uint32& codeId) override;
    Uint32 GetCodeWords(cPXString* words, Uint32& count) override;
    void ClearRecordedEntries() override;
    bool GetState(void* buffer, Uint32& size) override;
    bool SetState(const void* buffer, Uint32 size) override;

    // The recorded codes with the number of times each was typed, by code id.
    std::vector<std::pair<Uint32, Uint32>> GetRecordedEntries() const;

private:
    // The id of the longest registered word that the text begins with, 0 when none.
    Uint32 _Match(const cPXString& text) const;
    bool _HasTarget(cIKWMessageTarget* target, Uint32 codeId) const;

    mutable cPXCriticalSection mLock;
    std::map<Uint32, cPXString> mWords;
    std::vector<std::pair<cIKWMessageTarget*, Uint32>> mTargets;
    std::map<Uint32, Uint32> mRecorded;
};
