#pragma once

#include "framework/cIKWCommandServer.h"
#include "framework/cIKWMessageTarget.h"
#include "util/cKWRefPtr.h"

#include <set>
#include <span>

class cIKWString;
class cKWCommandParameters;

// The base of the game's script command sets. A set is a table of commands that it registers by
// name and id at the command server, and the message target of exactly those ids: a command line
// naming one of them arrives as a command message whose input set holds the words after the name
// as texts at keys 0, 1, 2, ... and whose output set takes the values and the result code.
class cVYRScriptCommandSet : public cIKWMessageTarget
{
public:
    static constexpr Sint32 kResultDone = 0;
    static constexpr Sint32 kResultNotFinished = 1;
    static constexpr Sint32 kResultFailed = 2;

    cVYRScriptCommandSet(const cVYRScriptCommandSet&) = delete;
    cVYRScriptCommandSet& operator=(const cVYRScriptCommandSet&) = delete;

    // Only the message target interface is answered.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;
    // Reads the command message and hands it to the set's handler; true in every case.
    bool DoMessage(cIKWMessage* message) override;

    // Both are idempotent and true, with or without a command server.
    bool Register();
    bool Unregister();

    bool IsRegistered() const { return mbRegistered; }
    const std::set<Uint32>& GetCommandIds() const { return mCommandIds; }

    // Argument reading: a missing argument reads as 0, false, 0.0 or empty text, and keywords
    // match ignoring case (key kAnyArgument: any argument).
    static constexpr Sint32 kAnyArgument = -2;
    static Uint32 ArgUint32(const cKWCommandParameters* input, Uint32 key);
    static Sint32 ArgSint32(const cKWCommandParameters* input, Uint32 key);
    static Float32 ArgFloat32(const cKWCommandParameters* input, Uint32 key);
    static Float64 ArgFloat64(const cKWCommandParameters* input, Uint32 key);
    static bool ArgBool(const cKWCommandParameters* input, Uint32 key);
    static bool ArgText(const cKWCommandParameters* input, Uint32 key, cIKWString& out);
    static bool ArgIs(const cKWCommandParameters* input, Sint32 key, const char* word);
    // Does nothing without an output set.
    static void SetResult(cKWCommandParameters* output, Sint32 code);

protected:
    explicit cVYRScriptCommandSet(std::span<const KWCommandRecord> commands);
    virtual ~cVYRScriptCommandSet();

    // The command with its argument and output sets (either may be null).
    virtual void DoCommand(Uint32 commandId, const cKWCommandParameters* input,
                           cKWCommandParameters* output) = 0;
    // A message that is no command message of the set's ids.
    virtual void DoOtherMessage(cIKWMessage*) {}
    // Set-specific steps of Register (before the ids are taken at the message server) and of
    // Unregister (before they are given back).
    virtual void OnRegister() {}
    virtual void OnUnregister() {}
    // The command server the set registers its names with.
    virtual cKWRefPtr<cIKWCommandServer> CommandServer() const;

private:
    Uint32 mRefCount = 0;
    bool mbRegistered = false;
    std::set<Uint32> mCommandIds;
    std::span<const KWCommandRecord> mCommands;
};
