#pragma once

#include "util/PXTypes.h"

// A stand-in lives in the test; counting never destroys it.
template <typename tInterface>
class cStandIn : public tInterface
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Uint32 refs = 0;
};
