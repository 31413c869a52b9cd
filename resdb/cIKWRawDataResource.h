#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kKWRawDataResourceIID = 0xca63d8e9;
constexpr Uint32 kKWRawDataResourceType = 0xca63e2a3;
constexpr Uint32 kKWRawDataResourceFactoryCID = 0x0a63df8c;

// A resource that keeps the bytes of its record as they are stored (scripts are read this way).
class cIKWRawDataResource : public cIKWUnknown
{
public:
    // Null bytes or a size of 0 empty the resource. Always true.
    virtual bool SetData(const void* bytes, Uint32 size) = 0;
    // Null when empty.
    virtual const void* GetData() const = 0;
    virtual Uint32 GetSize() const = 0;
};
