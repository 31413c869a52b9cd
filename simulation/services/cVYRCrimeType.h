#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cPXString.h"

#include <memory>
#include <vector>

class cIKWPropertyHolder;

// The kinds of lot a crime type is possible at, one bit per class of each kind.
struct sVYRCrimeLotClasses
{
    static constexpr Uint32 kNone = 0x80000000u;
    Uint32 zone = kNone;
    Uint32 secondBuilding = kNone;
    Uint32 firstBuilding = kNone;
    Uint32 condition = kNone;
};

// One crime type of the program-wide table, read from its exemplar.
class cVYRCrimeType
{
public:
    static constexpr Uint32 kExemplarGroup = 0xea12f32c;

    // The defaults before the exemplar is read; the resource key stays.
    void Reset(Uint32 instance);
    void ReadFrom(const cIKWPropertyHolder* exemplar, const cKWPersistResourceKey& key);
    bool Matches(const sVYRCrimeLotClasses& classes) const;

    // Bit v - 1 for each value v of 1 to 32; a 0 or an empty array gives every bit; a value
    // above 32 sets none.
    static Uint32 MaskFromValues(const std::vector<Uint8>& values);
    // 1 << (value - 1), or no class for a value of 0 or above 32.
    static Uint32 ClassFromValue(Uint32 value);

    Uint32 id = 0;
    cPXString name;
    Uint32 zoneMask = ~0u;
    Uint32 secondBuildingMask = ~0u;
    Uint32 firstBuildingMask = ~0u;
    Uint32 conditionMask = ~0u;
    cKWPersistResourceKey resourceKey;
    Uint8 amount = 64;
    Uint8 arson = 0;
    Float32 weight = 10.0f;
};

using cVYRCrimeTypeTable = std::vector<std::unique_ptr<cVYRCrimeType>>;

// The program-wide table, in the order the exemplars were listed.
cVYRCrimeTypeTable& VYRGetCrimeTypes();
// Empties the table and reads every crime type exemplar.
void VYRLoadCrimeTypes();
// Reads one exemplar into its record, appended when new; a key without an exemplar is skipped.
void VYRReadCrimeType(const cKWPersistResourceKey& key);
