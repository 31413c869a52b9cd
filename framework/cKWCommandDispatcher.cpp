#include "framework/cKWCommandDispatcher.h"

#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWCommandMessage.h"

namespace
{

// A run that could not go on: the output set, when there is one, carries the failure too.
Sint32 _Failed(cKWCommandParameters* output)
{
    if (output)
        output->SetResult(kKWCommandStatusFailed);
    return kKWCommandStatusFailed;
}

} // namespace

Sint32 cKWCommandDispatcher::Execute(Uint32 id, cKWCommandParameters* input,
                                     cKWCommandParameters* output)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
    {
        KWLogError("Error: cKWCommandDispatcher::Execute : No message server for command "
                   "%08x\n",
                   id);
        return _Failed(output);
    }
    cKWRefPtr<cKWCommandParameters> in(input ? input : new cKWCommandParameters());
    cKWRefPtr<cKWCommandParameters> out(output ? output : new cKWCommandParameters());
    cKWRefPtr<cKWCommandMessage> message(new (std::nothrow) cKWCommandMessage(id, in, out));
    if (!message)
    {
        KWLogError("Error: cKWCommandDispatcher::Execute : No memory for command %08x\n", id);
        return _Failed(output);
    }
    server->Send(message);
    if (!out->FindValue(kKWCommandResultKey))
        out->SetResult(0);
    Sint32 result = kKWCommandStatusFailed;
    if (out->GetResult(result))
        return result;
    KWLogError("Error: cKWCommandDispatcher::Execute : Command %08x left a result that is no "
               "number\n",
               id);
    return _Failed(out);
}
