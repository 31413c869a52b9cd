#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kKWPersistSerializableResourceIID = 0x9b11bf70;

// The interface a resource whose content is a serialisation record answers, under which the
// reader asks the resource manager for the resources a record depends on.
class cIKWPersistSerializableResource : public cIKWUnknown
{
};
