#pragma once

#include "util/cIKWUnknown.h"

class cSndAnyValue;

constexpr Uint32 kSndRegisterSetIID = 0xebb10cdd;

// A map from register id to a typed value. Reads never convert: a value is handed out only to a
// value of its own type.
class cISndRegisterSet : public cIKWUnknown
{
public:
    // Replaces a value of any type in place.
    virtual bool SetValue(const Uint32& id, const cSndAnyValue& value) = 0;
    virtual bool RemoveValue(const Uint32& id) = 0;
    virtual void Clear() = 0;
    // A walk in unsigned id order: First, then Next until it answers false. The value stays the
    // set's.
    virtual bool First(Uint32* id, cSndAnyValue** value) = 0;
    virtual bool Next(Uint32* id, cSndAnyValue** value) = 0;
    virtual bool GetValue(const Uint32& id, cSndAnyValue& inout) = 0;
    virtual bool HasValue(const Uint32& id) = 0;
    virtual Uint32 Count() = 0;
    virtual ~cISndRegisterSet() = default;
};
