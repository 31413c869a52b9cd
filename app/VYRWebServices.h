#pragma once

#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWCOM;
class cIKWUnknown;
class cKWFrameWork;
class cPXCommandLine;

// Makes the network service (from the class registry where a module has it, else directly), adds
// it to the framework and starts it. False when it could not be added.
bool VYRCreateNetManager(cKWFrameWork* frameWork, cIKWCOM* com);
// The started net command generator when the command line's NetCommandGenerator is "on" or
// "enabled" (in any case), else null.
cKWRefPtr<cIKWUnknown> VYRStartNetCommandGenerator(const cPXCommandLine* commandLine);
// Shuts the generator down and drops the reference.
void VYRStopNetCommandGenerator(cKWRefPtr<cIKWUnknown>& generator);
// Ends the host-name look-up workers, waiting as long as they take; once, at exit.
void VYRStopHostResolverPool();

// Makes the internet service and adds it to the framework, which starts it with the other
// services. False when it could not be added.
bool VYRCreateInternetService(cKWFrameWork* frameWork);

// Makes the WWW system (from the class registry where a module has it, else directly), adds it
// to the framework with its cache and cookies in the folder, and starts it. False when it could
// not be added.
bool VYRCreateWWWSystem(cKWFrameWork* frameWork, cIKWCOM* com, const cPXString& cacheFolder);
