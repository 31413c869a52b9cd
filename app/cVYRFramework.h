#pragma once

#include "framework/cKWFrameWork.h"

// The program-wide switch that chooses the guarded framework and message servers at start-up.
// Off unless a test sets it; nothing in the program does.
bool VYRIsGuardedFrameWork();
void VYRSetGuardedFrameWork(bool guarded);

// The framework that survives a service that throws from its per-frame or tick call: the rest
// of that pass is skipped, the pass still ends its bookkeeping, and kVYRMessageUnhandledException
// is sent at once. Only C++ exceptions are caught: after a machine fault the process is not in a
// state to go on, so faults are left to the crash reporter.
class cVYRFramework : public cKWFrameWork
{
public:
    void RunIdleServices(Uint32 passCount) override;

protected:
    void _RunTickServices(const std::vector<cIKWSystemService*>& services,
                          Uint32 tickCount) override;

private:
    // True when a service threw.
    static bool _Walk(const std::vector<cIKWSystemService*>& services,
                      bool (cIKWSystemService::*call)(Uint32), Uint32 count);
    static void _Announce();
};
