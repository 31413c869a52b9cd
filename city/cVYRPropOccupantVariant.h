#pragma once

#include "city/cVYRPropOccupant.h"

class cKWPersistResourceKey;

// What the prop kinds with one behaviour added share: a record of their own version around the
// prop's, the exemplar's size property and taking the prop out of the occupant manager.
class cVYRPropOccupantVariant : public cVYRPropOccupant
{
public:
    static constexpr Uint16 kVariantVersion = 3;
    static constexpr Uint32 kSizeProperty = 0x27812810;
    static constexpr Float32 kDefaultSize = 16.0f;

    // The variant's version, the prop's record, then the variant's fields.
    bool Write(cIKWWriteStream& stream) override;
    // Refuses any other version; the variant's fields follow only a prop record that was read.
    bool Read(cIKWReadStream& stream) override;

protected:
    virtual void WriteFields(cIKWWriteStream& stream) = 0;
    virtual void ReadFields(cIKWReadStream& stream) = 0;

    // The box becomes (0, 0, 0) to the exemplar's size, or 16 on every axis when the property
    // holds fewer than three values (or another count than three, with exactlyThree) or a
    // size of 0 or below, and is moved back to where it stood.
    void ResizeFromExemplar(bool exactlyThree);
    // Hides a shown prop first, then takes a filed prop out of the occupant manager.
    void RemoveFromOccupantManager();

private:
    // 0, 0, 0 for a prop without an exemplar.
    void _GetExemplarKey(cKWPersistResourceKey& key);
};
