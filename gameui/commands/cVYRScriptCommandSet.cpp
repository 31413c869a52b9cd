/*
 * Ties a table of commands to two services: the command server, which knows each by name, and the
 * message server, which delivers their ids here. Register runs the derived set's own step, then
 * asks for the ids, then offers the names; Unregister goes through the same stages to undo it. In
 * between, DoMessage sorts what arrives: a command message of one of the set's ids goes to
 * DoCommand with its input and output sets, and other messages go to DoOtherMessage. The static
 * Arg helpers let handlers read arguments without checking for null or failed conversions.
 */
#include "gameui/commands/cVYRScriptCommandSet.h"

#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cKWCommandMessage.h"
#include "framework/cKWCommandParameters.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <vector>

cVYRScriptCommandSet::cVYRScriptCommandSet(std::span<const KWCommandRecord> commands)
    : mCommands(commands)
{
    for (const KWCommandRecord& command : commands)
        mCommandIds.insert(command.id);
}

cVYRScriptCommandSet::~cVYRScriptCommandSet() = default;

bool cVYRScriptCommandSet::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWMessageTargetIID || !out)
        return false;
    *out = static_cast<cIKWMessageTarget*>(this);
    AddRef();
    return true;
}

Uint32 cVYRScriptCommandSet::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRScriptCommandSet::Release()
{
    // The count starts at 0, so a Release at 0 or 1 deletes the set. Whoever creates one has to
    // hold a reference before passing it to code that may add and release its own.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cVYRScriptCommandSet::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    void* raw = nullptr;
    // Both tests must pass: a message with one of the ids that does not answer the command
    // interface still goes to DoOtherMessage.
    if (mCommandIds.count(message->GetType()) &&
        message->QueryInterface(kKWCommandMessageIID, &raw) && raw)
    {
        // Attach takes over the reference that QueryInterface added, so the message is released
        // once, when the handler has returned.
        cKWRefPtr<cKWCommandMessage> command;
        command.Attach(static_cast<cKWCommandMessage*>(raw));
        DoCommand(message->GetType(), command->GetInputParameters(),
                  command->GetOutputParameters());
        return true;
    }
    DoOtherMessage(message);
    return true;
}

cKWRefPtr<cIKWCommandServer> cVYRScriptCommandSet::CommandServer() const
{
    cKWRefPtr<cIKWCommandServer> server;
    GetCommandServerService(server);
    return server;
}

bool cVYRScriptCommandSet::Register()
{
    if (mbRegistered)
        return true;
    // Set before the hook and the servers are called, so a nested Register returns at once instead
    // of registering twice.
    mbRegistered = true;
    OnRegister();
    const std::vector<Uint32> ids(mCommandIds.begin(), mCommandIds.end());
    KWAddNotifications(ids, this);
    // A name whose id is taken already is refused by the server; the set keeps the others.
    if (const cKWRefPtr<cIKWCommandServer> server = CommandServer())
        for (const KWCommandRecord& command : mCommands)
            server->RegisterCommand(command.id, command.name, command.help);
    return true;
}

bool cVYRScriptCommandSet::Unregister()
{
    if (!mbRegistered)
        return true;
    mbRegistered = false;
    OnUnregister();
    const std::vector<Uint32> ids(mCommandIds.begin(), mCommandIds.end());
    KWRemoveNotifications(ids, this);
    if (const cKWRefPtr<cIKWCommandServer> server = CommandServer())
        for (const KWCommandRecord& command : mCommands)
            server->UnregisterCommand(command.id);
    return true;
}

// Arguments

Uint32 cVYRScriptCommandSet::ArgUint32(const cKWCommandParameters* input, Uint32 key)
{
    Uint32 value = 0;
    // A failed conversion may have written to the value, so it is set back to zero.
    if (input && !input->GetValue(key).GetUint32(value))
        value = 0;
    return value;
}

Sint32 cVYRScriptCommandSet::ArgSint32(const cKWCommandParameters* input, Uint32 key)
{
    Sint32 value = 0;
    if (input && !input->GetValue(key).GetSint32(value))
        value = 0;
    return value;
}

Float32 cVYRScriptCommandSet::ArgFloat32(const cKWCommandParameters* input, Uint32 key)
{
    Float32 value = 0.0f;
    if (input && !input->GetValue(key).GetFloat32(value))
        value = 0.0f;
    return value;
}

Float64 cVYRScriptCommandSet::ArgFloat64(const cKWCommandParameters* input, Uint32 key)
{
    Float64 value = 0.0;
    if (input && !input->GetValue(key).GetFloat64(value))
        value = 0.0;
    return value;
}

bool cVYRScriptCommandSet::ArgBool(const cKWCommandParameters* input, Uint32 key)
{
    bool value = false;
    if (input && !input->GetValue(key).GetBool(value))
        value = false;
    return value;
}

bool cVYRScriptCommandSet::ArgText(const cKWCommandParameters* input, Uint32 key, cIKWString& out)
{
    // Emptied first, so a caller that reuses one string for several arguments never sees the
    // previous one's text.
    out.FromChar("");
    return input && input->GetValue(key).GetString(out);
}

bool cVYRScriptCommandSet::ArgIs(const cKWCommandParameters* input, Sint32 key, const char* word)
{
    return input && input->MatchesText(key, word, false);
}

void cVYRScriptCommandSet::SetResult(cKWCommandParameters* output, Sint32 code)
{
    if (output)
        output->SetResult(code);
}
