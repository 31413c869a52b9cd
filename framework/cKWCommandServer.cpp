#include "framework/cKWCommandServer.h"

#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandListener.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWCommandParameters.h"
#include "util/PXFields.h"
#include "util/PXFormat.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

// Fails a run: logs why, and leaves result 2 in the output set when there is one.
Sint32 _Fail(cKWCommandParameters* output, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

Sint32 _Fail(cKWCommandParameters* output, const char* format, ...)
{
    std::string text;
    va_list args;
    va_start(args, format);
    PXVFormat(text, format, args);
    va_end(args);
    KWLogError("%s", text.c_str());
    if (output)
        output->SetResult(kKWCommandStatusFailed);
    return kKWCommandStatusFailed;
}

// Appends a word, quoted when it is empty or holds white space so that a command line splits it
// back the same way.
void _AppendWord(cPXString& line, const cKWVariant& value)
{
    cPXString word;
    value.GetString(word);
    const bool quote =
        word.IsEmpty() || std::any_of(word.view().begin(), word.view().end(),
                                      [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
    if (!line.IsEmpty())
        line.Append(' ');
    if (quote)
        line.Append('"');
    line.Append(word);
    if (quote)
        line.Append('"');
}

} // namespace

cKWCommandServer::cKWCommandServer()
    : cKWSystemService(kKWCommandServerSysServiceID, kKWFrameWorkServicePriority)
{
}

cKWCommandServer::~cKWCommandServer()
{
    _DropEverything();
}

bool cKWCommandServer::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWCommandServerIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIKWCommandServer*>(this);
    AddRef();
    return true;
}

bool cKWCommandServer::Init()
{
    cPXCriticalSectionLock lock(mLock);
    if (!mpDispatcher)
        mpDispatcher = std::make_shared<cKWCommandDispatcher>();
    return true;
}

bool cKWCommandServer::Shutdown()
{
    _DropEverything();
    return true;
}

void cKWCommandServer::_DropEverything()
{
    std::map<Uint32, cCommand> commands;
    cListeners listeners;
    {
        cPXCriticalSectionLock lock(mLock);
        commands.swap(mCommands);
        listeners.swap(mListeners);
        mpDispatcher.reset();
    }
    cIKWMessageServer* server = KWGetCachedMessageServer();
    for (const auto& [id, command] : commands)
    {
        if (command.target && server)
            server->RemoveTarget(command.target, id);
    }
}

std::shared_ptr<cKWCommandDispatcher> cKWCommandServer::_Dispatcher() const
{
    cPXCriticalSectionLock lock(mLock);
    return mpDispatcher;
}

cKWCommandServer::cListeners cKWCommandServer::_Listeners() const
{
    cPXCriticalSectionLock lock(mLock);
    return mListeners;
}

// The command table

bool cKWCommandServer::RegisterCommand(Uint32 id, const char* name, const char* help,
                                       cIKWMessageTarget* target)
{
    if (id == 0 || !name || !*name)
        return false;
    cCommand command{cPXString(name), cPXString(help ? help : ""), target};
    {
        cPXCriticalSectionLock lock(mLock);
        if (!mCommands.emplace(id, command).second)
            return false;
    }
    if (target)
    {
        if (cIKWMessageServer* server = KWGetCachedMessageServer())
            server->AddTarget(target, id);
    }
    for (const auto& listener : _Listeners())
        listener->RegisterFunction(id, command.name, command.help);
    return true;
}

bool cKWCommandServer::UnregisterCommand(Uint32 id)
{
    cCommand command;
    {
        cPXCriticalSectionLock lock(mLock);
        const auto found = mCommands.find(id);
        if (found == mCommands.end())
            return false;
        command = std::move(found->second);
        mCommands.erase(found);
    }
    if (command.target)
    {
        if (cIKWMessageServer* server = KWGetCachedMessageServer())
            server->RemoveTarget(command.target, id);
    }
    for (const auto& listener : _Listeners())
        listener->UnregisterFunction(id, command.name, command.help);
    return true;
}

bool cKWCommandServer::RegisterCommands(const KWCommandRecord* records, Uint32 count)
{
    for (Uint32 i = 0; records && i < count; ++i)
    {
        if (records[i].id == 0 || !records[i].name || !*records[i].name)
            break;
        RegisterCommand(records[i].id, records[i].name, records[i].help);
    }
    return true;
}

bool cKWCommandServer::UnregisterCommands(const KWCommandRecord* records, Uint32 count)
{
    for (Uint32 i = 0; records && i < count; ++i)
    {
        if (records[i].id == 0 || !records[i].name || !*records[i].name)
            break;
        UnregisterCommand(records[i].id);
    }
    return true;
}

bool cKWCommandServer::GetCommandName(Uint32 id, cIKWString& name) const
{
    cPXCriticalSectionLock lock(mLock);
    const auto found = mCommands.find(id);
    if (found == mCommands.end())
        return false;
    name.Copy(found->second.name);
    return true;
}

bool cKWCommandServer::_FindCommand(const cPXString& name, Uint32& id) const
{
    cPXCriticalSectionLock lock(mLock);
    for (const auto& [commandId, command] : mCommands)
    {
        if (command.name.IsEqual(name, false))
        {
            id = commandId;
            return true;
        }
    }
    return false;
}

bool cKWCommandServer::AddListener(cIKWCommandListener* listener)
{
    if (!listener)
        return false;
    std::map<Uint32, cCommand> commands;
    {
        cPXCriticalSectionLock lock(mLock);
        for (const auto& listed : mListeners)
        {
            if (listed.get() == listener)
                return false;
        }
        mListeners.emplace_back(listener);
        commands = mCommands;
    }
    for (const auto& [id, command] : commands)
        listener->RegisterFunction(id, command.name, command.help);
    return true;
}

bool cKWCommandServer::RemoveListener(cIKWCommandListener* listener)
{
    cKWRefPtr<cIKWCommandListener> removed;
    std::map<Uint32, cCommand> commands;
    {
        cPXCriticalSectionLock lock(mLock);
        const auto found = std::find_if(mListeners.begin(), mListeners.end(),
                                        [listener](const cKWRefPtr<cIKWCommandListener>& listed)
                                        { return listed.get() == listener; });
        if (!listener || found == mListeners.end())
            return false;
        removed = std::move(*found);
        mListeners.erase(found);
        commands = mCommands;
    }
    for (const auto& [id, command] : commands)
        removed->UnregisterFunction(id, command.name, command.help);
    return true;
}

bool cKWCommandServer::CreateParameters(cKWCommandParameters** out)
{
    if (!out)
        return false;
    *out = new cKWCommandParameters();
    (*out)->AddRef();
    return true;
}

// Running commands

Sint32 cKWCommandServer::ExecuteCommand(Uint32 id, cKWCommandParameters* input,
                                        cKWCommandParameters* output)
{
    const std::shared_ptr<cKWCommandDispatcher> dispatcher = _Dispatcher();
    if (!dispatcher)
        return _Fail(output,
                     "Error: cKWCommandServer::ExecuteCommand : No executor for command "
                     "%08x\n",
                     id);
    {
        cPXCriticalSectionLock lock(mLock);
        if (!mCommands.count(id))
            return _Fail(output,
                         "Error: cKWCommandServer::ExecuteCommand : Unknown command "
                         "%08x\n",
                         id);
    }
    return dispatcher->Execute(id, input, output);
}

Sint32 cKWCommandServer::ExecuteCommandLine(const char* text, Sint32 length,
                                            cKWCommandParameters* output)
{
    if (!_Dispatcher())
        return _Fail(output, "Error: cKWCommandServer::ExecuteCommandLine : No executor\n");
    if (!text)
        return _Fail(output, "Error: cKWCommandServer::ExecuteCommandLine : No command line\n");
    const std::size_t size = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    if (size > 0xffffffffu)
        return _Fail(output, "Error: cKWCommandServer::ExecuteCommandLine : Command line too "
                             "long\n");
    const std::string line(text, size);
    if (std::count(line.begin(), line.end(), '"') % 2 != 0)
        return _Fail(output,
                     "Error: cKWCommandServer::ExecuteCommandLine : Unbalanced quotes in \"%s\"\n",
                     line.c_str());
    std::vector<cPXString> words(kKWCommandMaxWords);
    Uint32 count = kKWCommandMaxWords;
    if (!PXSplitQuotedFields(line.data(), static_cast<Uint32>(line.size()), ' ', words.data(),
                             count))
        return _Fail(output,
                     "Error: cKWCommandServer::ExecuteCommandLine : More than %u words in a "
                     "command line\n",
                     kKWCommandMaxWords);
    if (count == 0)
        return _Fail(output, "Error: cKWCommandServer::ExecuteCommandLine : Empty command line\n");
    Uint32 id = 0;
    if (!_FindCommand(words[0], id))
        return _Fail(output,
                     "Error: cKWCommandServer::ExecuteCommandLine : Unknown command "
                     "\"%s\"\n",
                     words[0].c_str());
    cKWRefPtr<cKWCommandParameters> input(new cKWCommandParameters());
    for (Uint32 i = 1; i < count; ++i)
        input->AppendString(words[i].data(), words[i].size());
    return ExecuteCommand(id, input, output);
}

Sint32 cKWCommandServer::ExecuteCommandFormatV(cKWCommandParameters* output, const char* format,
                                               va_list args)
{
    if (!format)
        return _Fail(output, "Error: cKWCommandServer::ExecuteCommandFormat : No format\n");
    std::string line;
    PXVFormat(line, format, args);
    if (line.empty())
        return _Fail(output, "Error: cKWCommandServer::ExecuteCommandFormat : Nothing "
                             "formatted\n");
    // A cut command line could run a different command: refuse it whole.
    if (line.size() >= kKWCommandFormatBufferSize)
        return _Fail(output,
                     "Error: cKWCommandServer::ExecuteCommandFormat : Command line longer than "
                     "%u characters\n",
                     kKWCommandFormatBufferSize - 1);
    return ExecuteCommandLine(line.data(), static_cast<Sint32>(line.size()), output);
}

bool cKWCommandServer::CommandToText(Uint32 id, const cKWCommandParameters* input,
                                     cIKWString& out) const
{
    cPXString line;
    if (!GetCommandName(id, line))
        return false;
    for (Sint32 key = input ? input->FirstKey() : cKWCommandParameters::kNoKey;
         key != cKWCommandParameters::kNoKey; key = input->NextKey(key))
    {
        if (static_cast<Uint32>(key) != kKWCommandResultKey)
            _AppendWord(line, input->GetValue(static_cast<Uint32>(key)));
    }
    out.Copy(line);
    return true;
}

bool cKWCommandServer::OutputToText(const cKWCommandParameters& parameters, cIKWString& out) const
{
    if (!_Dispatcher())
        return false;
    cPXString text;
    if (const cKWVariant* result = parameters.FindValue(kKWCommandResultKey))
        _AppendWord(text, *result);
    for (Sint32 key = parameters.FirstKey(); key != cKWCommandParameters::kNoKey;
         key = parameters.NextKey(key))
    {
        if (static_cast<Uint32>(key) != kKWCommandResultKey)
            _AppendWord(text, parameters.GetValue(static_cast<Uint32>(key)));
    }
    out.Copy(text);
    return true;
}
