#include "framework/cKWCommandDispatcher.h"

#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWCommandMessage.h"

Sint32 cKWCommandDispatcher::Execute(Uint32 id, cKWCommandParameters* input,
                                     cKWCommandParameters* output)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
    {
        KWLogError("Error: cKWCommandDispatcher::Execute : No message server for command "
                   "%08x\n",
                   id);
        return kKWCommandStatusFailed;
    }
    cKWRefPtr<cKWCommandParameters> in(input ? input : new cKWCommandParameters());
    cKWRefPtr<cKWCommandParameters> out(output ? output : new cKWCommandParameters());
    cKWRefPtr<cKWCommandMessage> message(new (std::nothrow) cKWCommandMessage(id, in, out));
    if (!message)
        return kKWCommandStatusFailed;
    server->Send(message);
    if (!out->FindValue(kKWCommandResultKey))
        out->SetResult(0);
    Sint32 result = kKWCommandStatusFailed;
    out->GetResult(result);
    return result;
}
