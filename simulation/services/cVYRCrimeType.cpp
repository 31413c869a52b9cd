/*
 * Builds and holds the table of crime types and tests one type against the classes of a lot.
 * VYRLoadCrimeTypes empties the shared table, lists the exemplars of one group and hands each key
 * to VYRReadCrimeType, which finds or appends the record and lets ReadFrom fill it. A record
 * carries four masks, and ClassFromValue makes the single bits that Matches looks for in them.
 */
#include "simulation/services/cVYRCrimeType.h"

#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWTypeGroupKeyFilter.h"
#include "resdb/cVYRLocalizedString.h"
#include "util/cKWRefPtr.h"

#include <algorithm>

namespace
{

constexpr Uint32 kCrimeTypeNameKeyProperty = 0x8a416b2e;
constexpr Uint32 kCrimeTypeNameProperty = 0xaa12fcb0;
constexpr Uint32 kCrimeTypeResourceKeyProperty = 0xaa12fcb1;
constexpr Uint32 kCrimeTypeZoneMaskProperty = 0xaa12fcb2;
constexpr Uint32 kCrimeTypeSecondBuildingMaskProperty = 0xaa12fcb3;
constexpr Uint32 kCrimeTypeFirstBuildingMaskProperty = 0xaa12fcb4;
constexpr Uint32 kCrimeTypeConditionMaskProperty = 0xaa12fcb7;
constexpr Uint32 kCrimeTypeAmountProperty = 0xaa12fcb5;
constexpr Uint32 kCrimeTypeArsonProperty = 0xaa12fcb6;
constexpr Uint32 kCrimeTypeWeightProperty = 0xaa12fcb8;
constexpr Uint32 kCrimeTypeMaskBits = 32;

} // namespace

Uint32 cVYRCrimeType::MaskFromValues(const std::vector<Uint8>& values)
{
    Uint32 mask = 0;
    for (Uint8 value : values)
    {
        // A zero wins over whatever else is listed: {3, 0} gives every bit, not just bit 2.
        if (value == 0)
            return ~0u;
        if (value <= kCrimeTypeMaskBits)
            mask |= 1u << (value - 1);
    }
    // {1, 3} gives 1 | 4 = 5, while {40} gives 0, a mask that no lot can match.
    return values.empty() ? ~0u : mask;
}

Uint32 cVYRCrimeType::ClassFromValue(Uint32 value)
{
    // The range test keeps the shift within 0 to 31. kNone is itself a bit, so a lot without a
    // class still passes a mask that has every bit set.
    return value >= 1 && value <= kCrimeTypeMaskBits ? 1u << (value - 1)
                                                     : sVYRCrimeLotClasses::kNone;
}

void cVYRCrimeType::Reset(Uint32 instance)
{
    id = instance;
    name = cPXString();
    zoneMask = secondBuildingMask = firstBuildingMask = conditionMask = ~0u;
    amount = 64;
    arson = 0;
    weight = 10.0f;
}

void cVYRCrimeType::ReadFrom(const cIKWPropertyHolder* exemplar, const cKWPersistResourceKey& key)
{
    // Resetting first means that a second reading does not keep values the exemplar no longer
    // holds, apart from the resource key.
    Reset(key.instance);
    cPXString text;
    // The plain string is tried only when the localized one fails; with neither, the name stays
    // empty.
    if (cVYRLocalizedString::LoadFromProperty(text, exemplar, kCrimeTypeNameKeyProperty, nullptr) ||
        GetPropertyString(exemplar, kCrimeTypeNameProperty, text))
        name = text;
    std::vector<Uint32> words;
    // Fewer than three words leave the key as it was, even one from an earlier reading.
    if (GetPropertyUint32Array(exemplar, kCrimeTypeResourceKeyProperty, words) && words.size() >= 3)
        resourceKey = cKWPersistResourceKey(words[0], words[1], words[2]);
    const struct
    {
        Uint32 property;
        Uint32* mask;
    } masks[] = {{kCrimeTypeZoneMaskProperty, &zoneMask},
                 {kCrimeTypeSecondBuildingMaskProperty, &secondBuildingMask},
                 {kCrimeTypeFirstBuildingMaskProperty, &firstBuildingMask},
                 {kCrimeTypeConditionMaskProperty, &conditionMask}};
    for (const auto& entry : masks)
    {
        std::vector<Uint8> values;
        // A missing property leaves every bit set, so that kind of lot does not restrict the crime
        // type.
        if (GetPropertyUint8Array(exemplar, entry.property, values))
            *entry.mask = MaskFromValues(values);
    }
    GetPropertyUint8(exemplar, kCrimeTypeAmountProperty, amount);
    GetPropertyUint8(exemplar, kCrimeTypeArsonProperty, arson);
    GetPropertyFloat32(exemplar, kCrimeTypeWeightProperty, weight);
}

bool cVYRCrimeType::Matches(const sVYRCrimeLotClasses& classes) const
{
    // All four kinds must share a bit: zoneMask 5 accepts zone class 4 but refuses class 2.
    return (zoneMask & classes.zone) && (secondBuildingMask & classes.secondBuilding) &&
           (firstBuildingMask & classes.firstBuilding) && (conditionMask & classes.condition);
}

cVYRCrimeTypeTable& VYRGetCrimeTypes()
{
    static cVYRCrimeTypeTable table;
    return table;
}

void VYRReadCrimeType(const cKWPersistResourceKey& key)
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    cVYRCrimeTypeTable& table = VYRGetCrimeTypes();
    // Only the instance identifies a type. Reading it again refills the same record, so pointers
    // to it stay valid.
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const auto& type) { return type->id == key.instance; });
    if (it == table.end())
        it = table.insert(table.end(), std::make_unique<cVYRCrimeType>());
    (*it)->ReadFrom(exemplar->GetPropertySet(), key);
}

void VYRLoadCrimeTypes()
{
    const cKWTypeGroupKeyFilter filter(kKWExemplarType, cVYRCrimeType::kExemplarGroup);
    // This deletes the old records, so pointers to them end here; without a resource manager the
    // table stays empty.
    VYRGetCrimeTypes().clear();
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!resources || !resources->GetResourceKeyList(keys.AsOutParam(), &filter))
        return;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
        if (const cKWPersistResourceKey* key = keys->GetKey(i))
            VYRReadCrimeType(*key);
}
