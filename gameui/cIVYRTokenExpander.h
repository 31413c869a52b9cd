#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cPXString;

constexpr Uint32 kVYRTokenExpanderIID = 0x8a2c3240;

// Produces the text of one token; false when the handler does not know it.
using VYRTokenHandler = bool (*)(const cIKWString& token, cPXString& out, void* context);

// The application's text-token service: texts hand it their tokens, and it asks the handlers
// registered with it.
class cIVYRTokenExpander : public cIKWUnknown
{
public:
    // Adds the handler with its context, or removes it (removal matches the function alone).
    virtual bool SetTokenHandler(VYRTokenHandler handler, void* context, bool add) = 0;
};
