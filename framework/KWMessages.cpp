/*
 * Wraps the message server for callers that register targets or send simple messages. The add and
 * remove overloads meet in _ChangeNotifications, and the two send functions in _GameMessage. Both
 * helpers look up the cached default server, the first only when the caller gives none.
 */
#include "framework/KWMessages.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"

namespace
{

bool _ChangeNotifications(bool add, std::span<const Uint32> ids, cIKWMessageTarget* target,
                          cIKWMessageServer* server)
{
    if (!server)
        server = KWGetCachedMessageServer();
    if (!server || !target)
        return false;
    bool all = true;
    // The call stands before "&& all" so that each id is tried even after a failure. If the second
    // of three ids fails, the third is still registered and the result is false; nothing is rolled
    // back.
    for (Uint32 id : ids)
        all = (add ? server->AddTarget(target, id) : server->RemoveTarget(target, id)) && all;
    // An empty list gives true once there is a server and a target.
    return all;
}

bool _GameMessage(bool now, Uint32 type, Uint32 data1, Uint32 data2, Uint32 data3, Uint32 data4,
                  cIKWUnknown* object)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    // Without a server no message is made, so the one test below covers both failures.
    cKWRefPtr<cKWMessage> message = server ? KWCreateMessage(type) : nullptr;
    if (!message)
        return false;
    message->SetData1(data1);
    message->SetData2(data2);
    message->SetData3(data3);
    message->SetData4(data4);
    if (object)
        message->SetObject2(object);
    return now ? server->Send(message) : server->Post(message, false);
}

} // namespace

bool KWAddNotifications(cIKWMessageTarget* target, cIKWMessageServer* server, const Uint32* ids,
                        Uint32 count)
{
    // A null list is accepted only with a count of 0; otherwise the call fails before a span is
    // built on it.
    return (ids || count == 0) && _ChangeNotifications(true, {ids, count}, target, server);
}

bool KWRemoveNotifications(cIKWMessageTarget* target, cIKWMessageServer* server, const Uint32* ids,
                           Uint32 count)
{
    return (ids || count == 0) && _ChangeNotifications(false, {ids, count}, target, server);
}

bool KWAddNotifications(std::span<const Uint32> ids, cIKWMessageTarget* target,
                        cIKWMessageServer* server)
{
    return _ChangeNotifications(true, ids, target, server);
}

bool KWRemoveNotifications(std::span<const Uint32> ids, cIKWMessageTarget* target,
                           cIKWMessageServer* server)
{
    return _ChangeNotifications(false, ids, target, server);
}

bool SendGameMessage(Uint32 type, Uint32 data1, Uint32 data2, Uint32 data3, Uint32 data4,
                     cIKWUnknown* object)
{
    return _GameMessage(false, type, data1, data2, data3, data4, object);
}

bool SendGameMessageNow(Uint32 type, Uint32 data1, Uint32 data2, Uint32 data3, Uint32 data4,
                        cIKWUnknown* object)
{
    return _GameMessage(true, type, data1, data2, data3, data4, object);
}
