#pragma once

#include "framework/cIKWLuaExtensionRegistry.h"
#include "framework/cIKWMessageServer.h"
#include "util/cKWRefPtr.h"

#include <span>
#include <vector>

class cIKWMessageServer;
class cIKWMessageTarget;
class cIVYRSimulator;

// What a simulator registers while it runs: its message ids at the message server, its event
// kinds at the simulation driver and its Lua table. It keeps the server and the driver it
// registered with, so that everything is taken back from them even once the city's accessors
// are cleared, and RemoveAll runs again when it is destroyed.
class cVYRSimulatorRegistrations
{
public:
    // The target is the owner's message-target sub-object, held without a reference.
    explicit cVYRSimulatorRegistrations(cIKWMessageTarget* target);
    ~cVYRSimulatorRegistrations();
    cVYRSimulatorRegistrations(const cVYRSimulatorRegistrations&) = delete;
    cVYRSimulatorRegistrations& operator=(const cVYRSimulatorRegistrations&) = delete;

    // At the default message server; an id already registered is not registered again.
    void AddMessages(std::span<const Uint32> ids);
    // At the city's driver, with the class name and the mode mask (2 for the simulators, 3 for
    // those active in both run modes). False without a driver.
    bool AddZurEvents(std::span<const Uint32> kinds, const char* className, Uint32 modeMask);
    // The object as the global Lua table of the name; null when there is no registry.
    KWLuaExtensionNode PublishLuaTable(cIKWUnknown* object, const char* name);
    // A function or a variable of the published table.
    KWLuaExtensionNode BindLuaFunction(KWLuaExtensionFunction function, const char* name,
                                       cIKWUnknown* context);
    KWLuaExtensionNode BindLuaVariable(void* variable, const char* name,
                                       KWLuaExtensionAccessor accessor);

    void RemoveLuaTable();
    void RemoveZurEvents();
    void RemoveMessages();
    // In the order of a shutdown: the Lua table, the events, the messages.
    void RemoveAll();

    bool HasLuaTable() const { return mpLuaObject != nullptr; }
    cIVYRSimulator* GetDriver() const { return mpDriver; }

private:
    cIKWMessageTarget* mpTarget;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
    std::vector<Uint32> mMessageIds;
    cKWRefPtr<cIVYRSimulator> mpDriver;
    // The published object; the registry holds it while its node lives.
    cIKWUnknown* mpLuaObject = nullptr;
};
