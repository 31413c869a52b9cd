#pragma once

#include "util/cPXString.h"

class cIKWCOM;
class cKWFrameWork;

// Makes the WWW system (from the class registry where a module has it, else directly), adds it
// to the framework with its cache and cookies in the folder, and starts it. False when it could
// not be added.
bool VYRCreateWWWSystem(cKWFrameWork* frameWork, cIKWCOM* com, const cPXString& cacheFolder);
