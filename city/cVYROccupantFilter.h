#pragma once

#include "city/cIVYROccupantFilter.h"
#include "framework/cIKWSerializableObject.h"

constexpr Uint32 kVYROccupantFilterCID = 0xa9c74dc9;

// The base of every occupant filter: it accepts every occupant. Made by class id with a count
// of 0, or constructed by the owner that keeps it.
class cVYROccupantFilter : public cIVYROccupantFilter, public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 3;

    cVYROccupantFilter() = default;
    cVYROccupantFilter(const cVYROccupantFilter&) = delete;
    cVYROccupantFilter& operator=(const cVYROccupantFilter&) = delete;

    static cIKWUnknown* Create();

    // Ids 1 and kVYROccupantFilterIID give the filter, kKWSerializableObjectIID its stored form.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // The occupant's type through IsOccupantTypeIncluded.
    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    bool IsOccupantTypeIncluded(Uint32) override { return true; }
    bool IsPropertyHolderIncluded(const cIKWPropertyHolder*) override { return true; }

    bool Write(cIKWWriteStream& stream) override;
    // Another version gives false.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYROccupantFilterCID; }

protected:
    ~cVYROccupantFilter() override = default;

    // Reads a version and tells whether it is the expected one.
    static bool ReadVersion(cIKWReadStream& stream, Uint16 expected);
    // The base's record, then the deriving class's own version, which is also 3.
    void WriteBaseAndOwnVersion(cIKWWriteStream& stream);
    bool ReadBaseAndOwnVersion(cIKWReadStream& stream);

private:
    Uint32 mRefCount = 0;
};
