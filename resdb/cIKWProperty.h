#pragma once

#include "util/cIKWUnknown.h"

class cIKWReadStream;
class cIKWWriteStream;
class cKWVariant;

constexpr Uint32 kKWPropertyIID = 0x452160ec;

// One property of a property set: a 32-bit id with a typed value. A property is shared by the
// sets that hold it, so a value changed in place is seen by all of them.
class cIKWProperty : public cIKWUnknown
{
public:
    virtual Uint32 GetPropertyID() const = 0;
    virtual void SetPropertyID(Uint32 id) = 0;
    // The value itself, without a reference. A property whose value stands for another resource
    // fetches that resource first.
    virtual cKWVariant* GetPropertyValue() = 0;
    // The value as it is stored, never fetching anything.
    virtual const cKWVariant* GetPropertyValue() const = 0;
    // Copies type, count and data of the variant into the value.
    virtual bool SetPropertyValue(const cKWVariant& value) = 0;
    // The id, then the value when the stream is a save-file record; true unless the stream
    // failed.
    virtual bool Write(cIKWWriteStream& stream) const = 0;
    virtual bool Read(cIKWReadStream& stream) = 0;
};
