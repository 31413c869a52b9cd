#pragma once

#include "framework/cIKWCommandServer.h"
#include "framework/cKWCommandDispatcher.h"
#include "framework/cKWSystemService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"

#include <map>
#include <memory>
#include <vector>

// The command server service. Its executor exists while the service runs, from Init to
// Shutdown; runs outside that time answer 2.
class cKWCommandServer : public cKWSystemService, public cIKWCommandServer
{
public:
    cKWCommandServer();
    ~cKWCommandServer() override;

    // Answers the command server's id and the system service's ids.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool Init() override;
    // Drops the executor, the commands and the listeners.
    bool Shutdown() override;

    bool RegisterCommand(Uint32 id, const char* name, const char* help,
                         cIKWMessageTarget* target = nullptr) override;
    bool UnregisterCommand(Uint32 id) override;
    bool RegisterCommands(const KWCommandRecord* records, Uint32 count) override;
    bool UnregisterCommands(const KWCommandRecord* records, Uint32 count) override;
    bool GetCommandName(Uint32 id, cIKWString& name) const override;
    Sint32 ExecuteCommand(Uint32 id, cKWCommandParameters* input,
                          cKWCommandParameters* output) override;
    Sint32 ExecuteCommandLine(const char* text, Sint32 length,
                              cKWCommandParameters* output) override;
    Sint32 ExecuteCommandFormatV(cKWCommandParameters* output, const char* format,
                                 va_list args) override;
    bool CommandToText(Uint32 id, const cKWCommandParameters* input,
                       cIKWString& out) const override;
    bool OutputToText(const cKWCommandParameters& parameters, cIKWString& out) const override;
    bool CreateParameters(cKWCommandParameters** out) override;
    bool AddListener(cIKWCommandListener* listener) override;
    bool RemoveListener(cIKWCommandListener* listener) override;

private:
    struct cCommand
    {
        cPXString name;
        cPXString help;
        cKWRefPtr<cIKWMessageTarget> target;
    };
    using cListeners = std::vector<cKWRefPtr<cIKWCommandListener>>;

    bool _FindCommand(const cPXString& name, Uint32& id) const;
    cListeners _Listeners() const;
    std::shared_ptr<cKWCommandDispatcher> _Dispatcher() const;
    void _DropEverything();

    mutable cPXCriticalSection mLock;
    std::map<Uint32, cCommand> mCommands;
    cListeners mListeners;
    // Shared, so that a run in progress keeps it while the service stops.
    std::shared_ptr<cKWCommandDispatcher> mpDispatcher;
};
