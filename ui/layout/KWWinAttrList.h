#pragma once

#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"

#include <vector>

// One attribute of a script tag: its number and its value, which is a Uint32, a string, or none
// for a name written without a value.
struct KWWinAttr
{
    Uint32 id = 0;
    cKWRefPtr<cKWVariant> value;
};

// The attributes of one tag in script order; an id may come more than once.
using KWWinAttrList = std::vector<KWWinAttr>;
