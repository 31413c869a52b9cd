#pragma once

#include "framework/cKWCommandParameters.h"
#include "framework/cKWMessage.h"

// A command on its way to its targets: a message whose type is the command id, with the input
// parameter set in data word 1 and the output set in data word 2. It holds both sets while it
// lives. Asked for kKWCommandMessageIID it answers itself.
class cKWCommandMessage : public cKWMessage
{
public:
    cKWCommandMessage(Uint32 commandId, cKWCommandParameters* input, cKWCommandParameters* output);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Create(Uint32 iid, void** out) override;

    cKWCommandParameters* GetInputParameters() const { return mpInput; }
    cKWCommandParameters* GetOutputParameters() const { return mpOutput; }

private:
    cKWRefPtr<cKWCommandParameters> mpInput;
    cKWRefPtr<cKWCommandParameters> mpOutput;
};
