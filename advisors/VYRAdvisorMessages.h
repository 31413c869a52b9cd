#pragma once

#include "util/PXTypes.h"

#include <cstddef>

class cIKWMessageTarget;
class cIKWUnknown;

// Builds a message of the type with data word 1 and the object as object 2 (none for a null
// object; no message at all for one that refuses its cIKWUnknown), and posts or sends it.
void VYRNotifyAdvisorObject(cIKWUnknown* object, bool post, Uint32 type, Uint32 data1);
// Adds or removes the target for each type; false without a message server.
bool VYRSetMessageTargets(cIKWMessageTarget* target, const Uint32* types, size_t count, bool add);
