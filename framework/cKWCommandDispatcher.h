#pragma once

#include "util/PXTypes.h"

class cKWCommandParameters;

// The command server's executor: it turns a run into a command message, sends it through the
// default message server, and reads the result code back from the output set.
class cKWCommandDispatcher
{
public:
    // 2 without a message server or when no message can be made; otherwise the code under
    // kKWCommandResultKey, which is set to 0 when the targets leave none. Null sets are
    // replaced by empty ones of the run's own.
    Sint32 Execute(Uint32 id, cKWCommandParameters* input, cKWCommandParameters* output);
};
