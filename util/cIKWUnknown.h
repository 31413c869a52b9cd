#pragma once

#include "util/PXTypes.h"

// Every object answers interface id 1 with this base.
constexpr Uint32 kKWUnknownIID = 1;

// The base interface of every object. A successful query stores the interface and adds one
// reference; an unknown id returns false and leaves the out pointer untouched.
class cIKWUnknown
{
public:
    virtual bool QueryInterface(Uint32 iid, void** out) = 0;
    virtual Uint32 AddRef() = 0;
    virtual Uint32 Release() = 0;

protected:
    virtual ~cIKWUnknown() = default;
};

// Typed form of QueryInterface for the common case of an interface class with a known id.
template <typename T>
bool KWQuery(cIKWUnknown* object, Uint32 iid, T** out)
{
    void* raw = nullptr;
    if (!object || !object->QueryInterface(iid, &raw))
        return false;
    *out = static_cast<T*>(raw);
    return true;
}
