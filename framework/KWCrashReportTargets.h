#pragma once

#include "util/PXTypes.h"

class ExceptionReporter;
class cIKWMessageTarget;

// Message targets of the crash reporter: after a crash report is written, each target gets a
// message of its type, without data words or objects, on the crashing thread. The target is
// held without a reference and must be removed before it goes.
bool KWAddCrashReportTarget(ExceptionReporter& reporter, cIKWMessageTarget* target,
                            Uint32 messageType);
void KWRemoveCrashReportTarget(cIKWMessageTarget* target);
