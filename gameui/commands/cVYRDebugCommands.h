#pragma once

#include "framework/KWFrameWorkIDs.h"
#include "gameui/commands/cVYRScriptCommandSet.h"
#include "util/cPXRandom.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class cIKWMessageServer;

// Developer and test commands: dates, timers, random numbers, paths and directories, logs,
// registry values, scripts, messages sent and waited for, occupant counts and memory figures.
// Test scripts and the net command generator drive and observe the game with them.
class cVYRDebugCommands final : public cVYRScriptCommandSet
{
public:
    cVYRDebugCommands();

    // The names waiting for a message id, and those whose message came and was not collected.
    struct sWaiters
    {
        std::set<std::string> pending;
        std::set<std::string> arrived;
    };
    const std::map<Uint32, sWaiters>& GetWaits() const { return mWaits; }
    cPXRandom& GetRandom() { return mRandom; }

protected:
    void DoCommand(Uint32 commandId, const cKWCommandParameters* input,
                   cKWCommandParameters* output) override;
    void DoOtherMessage(cIKWMessage* message) override;
    void OnRegister() override;
    void OnUnregister() override;
    cKWRefPtr<cIKWCommandServer> CommandServer() const override;

private:
    Sint32 _ExecuteScript(const cKWCommandParameters* input);
    // The command's text after its name, run as a line typed in the cheat-code dialog.
    Sint32 _ExecuteCheat(Uint32 commandId, const cKWCommandParameters* input);
    Sint32 _Wait(const cKWCommandParameters* input, bool cancel);
    void _DateAndTime(const cKWCommandParameters* input, cKWCommandParameters* output);
    void _TimerTime(const cKWCommandParameters* input, cKWCommandParameters* output);
    Sint32 _Directory(const cKWCommandParameters* input, cKWCommandParameters* output);
    void _MemInfo(const cKWCommandParameters* input, cKWCommandParameters* output);
    Sint32 _OccupantCount(const cKWCommandParameters* input, cKWCommandParameters* output);

    cKWRefPtr<cIKWCommandServer> mpCommandServer;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
    std::map<Uint32, sWaiters> mWaits;
    cPXRandom mRandom{0};
};

// The values whose key is first or later, in key order, as text.
std::vector<std::string> VYRCollectCommandWords(const cKWCommandParameters* parameters,
                                                Uint32 first);
// The non-empty words joined by one blank; a word holding a blank or a tab is quoted unless it
// is quoted already.
void VYRJoinCommandWords(const std::vector<std::string>& words, cIKWString& out);
