#pragma once

#include "util/cIKWString.h"
#include "util/cKWRefPtr.h"

// The description of a serialisable class: its type name, the class id it is created under and
// the version of its field layout.
struct cKWPersistTypeInfo
{
    cKWRefPtr<cIKWString> typeName;
    Uint32 classId = 0;
    Uint32 version = 0;
};
