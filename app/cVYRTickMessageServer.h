#pragma once

#include "framework/cKWTickMessageServer.h"

// The tick message server of the guarded framework; as cVYRMessageServer, it passes a target's
// exception on holding nothing.
class cVYRTickMessageServer : public cKWTickMessageServer
{
};
