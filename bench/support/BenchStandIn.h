#pragma once

#include "util/PXTypes.h"

// A subsystem that lives on the stack of the benchmark.
template <typename tInterface>
class cBenchStandIn : public tInterface
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
};
