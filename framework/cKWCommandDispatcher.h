#pragma once

#include "util/PXTypes.h"

class cKWCommandParameters;

// The command server's executor: it turns a run into a command message, sends it through the
// default message server, and reads the result code back from the output set.
class cKWCommandDispatcher
{
public:
    // The code under kKWCommandResultKey, which is set to 0 when the targets leave none. 2,
    // logged and also left in the output set, without a message server, when no message can be
    // made, or when the targets leave a result that is no number. Null sets are replaced by
    // empty ones of the run's own.
    Sint32 Execute(Uint32 id, cKWCommandParameters* input, cKWCommandParameters* output);
};
