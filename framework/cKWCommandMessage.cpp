#include "framework/cKWCommandMessage.h"

cKWCommandMessage::cKWCommandMessage(Uint32 commandId, cKWCommandParameters* input,
                                     cKWCommandParameters* output)
    : cKWMessage(commandId), mpInput(input), mpOutput(output)
{
    SetDataPointer(1, input);
    SetDataPointer(2, output);
}

bool cKWCommandMessage::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWCommandMessageIID)
        return cKWMessage::QueryInterface(iid, out);
    *out = this;
    AddRef();
    return true;
}

bool cKWCommandMessage::Create(Uint32 iid, void** out)
{
    cKWRefPtr<cKWCommandParameters> input(new cKWCommandParameters());
    cKWRefPtr<cKWCommandParameters> output(new cKWCommandParameters());
    cKWRefPtr<cKWCommandMessage> message(new (std::nothrow)
                                             cKWCommandMessage(GetType(), input, output));
    return message && message->QueryInterface(iid, out);
}
