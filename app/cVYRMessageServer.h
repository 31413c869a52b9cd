#pragma once

#include "framework/cKWMessageServer.h"

// The message server of the guarded framework. A target that throws leaves it holding nothing:
// its deliveries walk a table it does not reference per target and end their bookkeeping on the
// way out, so the exception passes on unchanged.
class cVYRMessageServer : public cKWMessageServer
{
};
