/*
 * Wraps the message server for the advisor code: one function builds and delivers a single
 * message, the other registers or unregisters a target for a list of types, and without a server
 * neither has any effect.
 */
#include "advisors/VYRAdvisorMessages.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"

void VYRNotifyAdvisorObject(cIKWUnknown* object, bool post, Uint32 type, Uint32 data1)
{
    cKWRefPtr<cIKWUnknown> base;
    if (object && !object->QueryInterface(kKWUnknownIID, base.AsPPVoid()))
        return;
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    if (!server || !message)
        return;
    message->SetData(1, data1);
    if (base)
        message->SetObject(2, base.get());
    if (post)
        server->MessagePost(message.get(), false);
    else
        server->MessageSend(message.get());
}

bool VYRSetMessageTargets(cIKWMessageTarget* target, const Uint32* types, size_t count, bool add)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return false;
    // A count of 0 still returns true, since the result reports only that a server existed.
    for (size_t i = 0; i < count; ++i)
    {
        if (add)
            server->AddTarget(target, types[i]);
        else
            server->RemoveTarget(target, types[i]);
    }
    return true;
}
