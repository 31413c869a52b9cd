/*
 * Records what one message target has registered with the message server, the simulation driver
 * and the Lua registry, so that it can all be withdrawn later. The adding methods fetch the server
 * or driver when none is held and keep it for the matching removal. Functions and variables bind
 * to the object PublishLuaTable stored, so publishing has to come first.
 */
#include "simulation/frame/cVYRSimulatorRegistrations.h"

#include "city/VYRCityGlobals.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWMessageTarget.h"
#include "script/VYRLuaExtensionObjects.h"
#include "simulation/cIVYRSimulator.h"
#include "util/cPXString.h"

#include <algorithm>
#include <utility>

cVYRSimulatorRegistrations::cVYRSimulatorRegistrations(cIKWMessageTarget* target) : mpTarget(target)
{
}

cVYRSimulatorRegistrations::~cVYRSimulatorRegistrations()
{
    RemoveAll();
}

void cVYRSimulatorRegistrations::AddMessages(std::span<const Uint32> ids)
{
    // Without a server no id is recorded, so a later call can try the same ids again.
    if (!mpMessageServer && !GetMessageServer(mpMessageServer))
        return;
    for (Uint32 id : ids)
    {
        // This also catches repeats within one span: 5, 5, 7 registers 5 and 7 once each.
        if (std::find(mMessageIds.begin(), mMessageIds.end(), id) != mMessageIds.end())
            continue;
        mpMessageServer->AddNotification(mpTarget, id);
        mMessageIds.push_back(id);
    }
}

bool cVYRSimulatorRegistrations::AddZurEvents(std::span<const Uint32> kinds, const char* className,
                                              Uint32 modeMask)
{
    if (!mpDriver)
        mpDriver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    if (!mpDriver)
        return false;
    const cPXString name(className);
    // The kinds are not stored, because RemoveZurEvents withdraws everything of the target in one
    // call.
    for (Uint32 kind : kinds)
        mpDriver->AddZurEventNotification(mpTarget, kind, name, modeMask);
    return true;
}

KWLuaExtensionNode cVYRSimulatorRegistrations::PublishLuaTable(cIKWUnknown* object,
                                                               const char* name)
{
    KWLuaExtensionNode node =
        RegisterLuaExtensionObject(object, name, nullptr, VYRGetLuaExtensionRegistry());
    // Kept only on success and without a reference of its own; a null here makes both binders
    // answer null.
    if (node)
        mpLuaObject = object;
    return node;
}

KWLuaExtensionNode cVYRSimulatorRegistrations::BindLuaFunction(KWLuaExtensionFunction function,
                                                               const char* name,
                                                               cIKWUnknown* context)
{
    if (!mpLuaObject)
        return nullptr;
    return _ScriptBindWithFlag(function, name, mpLuaObject, 0, context,
                               VYRGetLuaExtensionRegistry());
}

KWLuaExtensionNode cVYRSimulatorRegistrations::BindLuaVariable(void* variable, const char* name,
                                                               KWLuaExtensionAccessor accessor)
{
    if (!mpLuaObject)
        return nullptr;
    return _ScriptBindWithoutFlag(variable, name, accessor, mpLuaObject, 0, nullptr,
                                  VYRGetLuaExtensionRegistry());
}

void cVYRSimulatorRegistrations::RemoveLuaTable()
{
    // Cleared first: removing the node lets go of the registry's reference to the object.
    cIKWUnknown* object = std::exchange(mpLuaObject, nullptr);
    if (object)
        VYRHandOverUnknown(object, VYRGetLuaExtensionRegistry());
}

void cVYRSimulatorRegistrations::RemoveZurEvents()
{
    if (cKWRefPtr<cIVYRSimulator> driver = std::move(mpDriver))
        driver->RemoveAllZurEventNotifications(mpTarget);
}

void cVYRSimulatorRegistrations::RemoveMessages()
{
    // The local takes over the server, so it is held until the last id has been withdrawn.
    if (cKWRefPtr<cIKWMessageServer> server = std::move(mpMessageServer))
        for (Uint32 id : mMessageIds)
            server->RemoveNotification(mpTarget, id);
    // Cleared even when there was no server, since an id left here would be skipped by the next
    // AddMessages.
    mMessageIds.clear();
}

void cVYRSimulatorRegistrations::RemoveAll()
{
    RemoveLuaTable();
    RemoveZurEvents();
    RemoveMessages();
}
