#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWInheritingPropertyHolder.h"
#include "resdb/cKWProperty.h"
#include "resdb/cKWPropertyHolder.h"
#include "util/cIKWUnknownList.h"
#include "util/cKWRefCount.h"
#include "util/cPXFixedSizePool.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// A property with a value and the count it was made with.
cKWRefPtr<cKWProperty> _Property(Uint32 id, const cKWVariant& value)
{
    return cKWRefPtr<cKWProperty>(new cKWProperty(id, value));
}

cKWVariant _Variant(std::function<void(cKWVariant&)> set)
{
    cKWVariant value;
    set(value);
    return value;
}

std::vector<Uint32> _ListedIDs(const cIKWPropertyHolder& set)
{
    std::vector<Uint32> ids;
    cKWRefPtr<cIKWUnknownList> list;
    if (!set.GetPropertyList(list.AsOutParam()))
        return ids;
    for (Uint32 i = 0; i < list->GetCount(); ++i)
    {
        cIKWProperty* property = nullptr;
        EXPECT_TRUE(KWQuery(list->GetAt(i), kKWPropertyIID, &property));
        ids.push_back(property->GetPropertyID());
        property->Release();
    }
    return ids;
}

std::vector<Uint32> _EnumeratedIDs(const cIKWPropertyHolder& set)
{
    std::vector<Uint32> ids;
    set.EnumProperties(
        [](cIKWProperty* property, void* context)
        { static_cast<std::vector<Uint32>*>(context)->push_back(property->GetPropertyID()); },
        &ids);
    return ids;
}

void _Add(cKWPropertyHolder& set, Uint32 id, const cKWVariant& value)
{
    set.AddPropertyValue(id, &value, false);
}

Uint32 _RefCount(cIKWUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// An object that counts what is left of it.
class cCounted : public cKWRefCount
{
public:
    explicit cCounted(int& deaths) : mDeaths(deaths) {}
    ~cCounted() override { ++mDeaths; }

private:
    int& mDeaths;
};

} // namespace

TEST(Property, StartsUncountedAndIsDestroyedByTheLastRelease)
{
    cKWProperty* property = new cKWProperty(7);
    EXPECT_EQ(property->AddRef(), 1u);
    EXPECT_EQ(property->AddRef(), 2u);
    EXPECT_EQ(property->Release(), 1u);

    // The value counts and queries for the property.
    cKWVariant* value = property->GetPropertyValue();
    EXPECT_EQ(value->AddRef(), 2u);
    void* out = nullptr;
    ASSERT_TRUE(value->QueryInterface(kKWPropertyIID, &out));
    EXPECT_EQ(out, static_cast<cIKWProperty*>(property));
    ASSERT_TRUE(property->QueryInterface(kKWVariantIID, &out));
    EXPECT_EQ(out, static_cast<cKWVariant*>(value));
    ASSERT_TRUE(property->QueryInterface(kKWUnknownIID, &out));
    void* untouched = &untouched;
    EXPECT_FALSE(property->QueryInterface(kKWPropertyHolderIID, &untouched));
    EXPECT_EQ(untouched, &untouched);
    EXPECT_EQ(property->Release(), 4u);
    EXPECT_EQ(property->Release(), 3u);
    EXPECT_EQ(value->Release(), 2u);
    EXPECT_EQ(property->Release(), 1u);

    // A held object is let go with the property.
    int deaths = 0;
    property->GetPropertyValue()->SetUnknown(new cCounted(deaths));
    EXPECT_EQ(property->Release(), 0u);
    EXPECT_EQ(deaths, 1);
}

TEST(Property, ANumberGivenAtMakingIsHeldAsSettingItOnANewPropertyHoldsIt)
{
    // Type, count and the whole value word, which later reads of other widths see.
    const auto held = [](cKWProperty& property)
    {
        const cKWVariant* value = property.GetPropertyValue();
        return std::make_tuple(property.GetPropertyID(), value->GetType(), value->GetCount(),
                               *value->GetUint64Address());
    };
    for (const Uint32 number : {0u, 1u, 2u, 0x7fffffffu, 0x80000000u, 0xffffffffu})
    {
        const cKWRefPtr<cKWProperty> made(new cKWProperty(0xaa24ae57, number));
        const cKWRefPtr<cKWProperty> set(new cKWProperty(0xaa24ae57));
        set->GetPropertyValue()->SetUint32(number);
        EXPECT_EQ(held(*made), held(*set)) << number;
        Sint64 asSigned = -1;
        EXPECT_TRUE(made->GetPropertyValue()->GetSint64(asSigned));
        EXPECT_EQ(asSigned, Sint64{number});
        EXPECT_EQ(_RefCount(made.get()), 1u);
    }
}

TEST(Property, PoolPagesHoldSeventyTwoPropertiesAndServeAgainAtFiftyFour)
{
    EXPECT_EQ(KWPropertyPool().GetBlocksPerPage(), 72u);
    EXPECT_EQ(KWPropertyPool().GetReturnCount(), 54u);
    EXPECT_EQ(KWPropertyPool().GetBlockBytes(), sizeof(cKWProperty));
    void* block = AllocatePropertyObject();
    ASSERT_NE(block, nullptr);
    KWPropertyPool().Free(block);
}

TEST(PropertyHolder, KeepsOnePropertyPerIdInIdOrder)
{
    cKWPropertyHolder set;
    auto first = _Property(5, cKWVariant(Uint32(1)));
    for (Uint32 id : {9u, 1u, 7u})
        EXPECT_TRUE(set.AddProperty(_Property(id, cKWVariant(id)), false));
    EXPECT_TRUE(set.AddProperty(first, true));
    EXPECT_EQ(_ListedIDs(set), (std::vector<Uint32>{1, 5, 7, 9}));
    EXPECT_EQ(_RefCount(first), 2u);

    // The very object again changes nothing; another of the same id replaces it whatever the
    // flag says.
    EXPECT_TRUE(set.AddProperty(first, false));
    EXPECT_EQ(_RefCount(first), 2u);
    auto second = _Property(5, cKWVariant(Uint32(2)));
    EXPECT_TRUE(set.AddProperty(second, true));
    EXPECT_EQ(_RefCount(first), 1u);
    EXPECT_EQ(set.GetProperty(5), second.get());
    EXPECT_FALSE(set.AddProperty(nullptr, false));
    EXPECT_FALSE(set.AddPropertyValue(3, nullptr, false));

    // A copy shares the properties.
    cKWRefPtr<cKWPropertyHolder> copy(new cKWPropertyHolder(set));
    EXPECT_EQ(copy->GetProperty(5), second.get());
    EXPECT_EQ(_RefCount(second), 3u);
    copy.Reset();
    EXPECT_EQ(_RefCount(second), 2u);

    EXPECT_TRUE(set.RemoveProperty(5, false));
    EXPECT_FALSE(set.RemoveProperty(5, false));
    EXPECT_EQ(_RefCount(second), 1u);
    EXPECT_EQ(_ListedIDs(set), (std::vector<Uint32>{1, 7, 9}));
    set.RemoveAllProperties(false);
    EXPECT_TRUE(_ListedIDs(set).empty());
    EXPECT_FALSE(set.GetPropertyList(nullptr));
}

// Small sets are walked and larger ones searched: both must find what a plain scan finds, for
// sets on either side of the switch, ids at the ends of the range and ids between entries.
TEST(PropertyHolder, FindsWhatAPlainScanFindsForEverySetSize)
{
    struct sCase
    {
        Uint32 size;
        Uint32 firstId;
        Uint32 step;
    };
    const sCase cases[] = {{0, 1, 1},           {1, 0, 1},
                           {1, 0xffffffffu, 1}, {2, 1, 2},
                           {3, 0, 0x7fffffffu}, {7, 10, 10},
                           {8, 10, 1},          {8, 0xfffffff8u, 1},
                           {9, 0, 3},           {10, 5, 7},
                           {17, 1, 2},          {64, 0, 1},
                           {65, 0x100, 0x1000}, {100, 0xffffffffu - 99 * 5, 5}};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "size " << c.size << " from " << c.firstId << " by " << c.step);
        cKWPropertyVector entries;
        cKWPropertyHolder set;
        std::vector<Uint32> queries = {0, 1, 0xfffffffeu, 0xffffffffu};
        for (Uint32 i = 0; i < c.size; ++i)
        {
            const Uint32 id = c.firstId + i * c.step;
            auto property = _Property(id, cKWVariant(i));
            entries.push_back({id, property.get()});
            set.AddProperty(property, false);
            queries.insert(queries.end(), {id - 1, id, id + 1});
        }
        for (Uint32 id : queries)
        {
            cIKWProperty* scanned = nullptr;
            for (const cKWPropertyEntry& entry : entries)
            {
                if (entry.id == id)
                {
                    scanned = entry.property;
                    break;
                }
            }
            EXPECT_EQ(cKWPropertyHolder::FindIn(entries, id), scanned) << "id " << id;
            EXPECT_EQ(set.GetProperty(id), scanned) << "id " << id;
            EXPECT_EQ(set.HasProperty(id), scanned != nullptr) << "id " << id;
        }
    }
}

// A set's first entry takes a block of one, which growing, copying, compacting and clearing
// give back or take again: every way through keeps the ids and properties a plain map keeps.
TEST(PropertyHolder, SetsOfOneEntryGrowShrinkAndCopyAsAPlainMapDoes)
{
    struct sStep
    {
        char op; // a: add, r: remove, c: compact, x: remove all, k: copy and carry on with it
        Uint32 id;
    };
    struct sCase
    {
        const char* name;
        std::vector<sStep> steps;
    } cases[] = {
        {"one", {{'a', 4}}},
        {"one before", {{'a', 4}, {'a', 2}}},
        {"one after", {{'a', 4}, {'a', 6}}},
        {"one replaced", {{'a', 4}, {'a', 4}}},
        {"grown past two", {{'a', 1}, {'a', 2}, {'a', 3}, {'a', 0}, {'a', 9}}},
        {"down to one and compacted", {{'a', 1}, {'a', 2}, {'a', 3}, {'r', 1}, {'r', 3}, {'c', 0}}},
        {"compacted and grown again", {{'a', 1}, {'a', 2}, {'r', 2}, {'c', 0}, {'a', 5}}},
        {"emptied and compacted", {{'a', 1}, {'r', 1}, {'c', 0}, {'a', 3}}},
        {"emptied and refilled in its block", {{'a', 4}, {'r', 4}, {'a', 6}, {'a', 2}}},
        {"emptied and refilled below", {{'a', 4}, {'r', 4}, {'a', 2}, {'a', 2}}},
        {"cleared and refilled", {{'a', 1}, {'x', 0}, {'a', 2}, {'x', 0}, {'a', 3}, {'a', 1}}},
        {"a copy of one", {{'a', 7}, {'k', 0}, {'a', 8}}},
        {"a copy of none", {{'k', 0}, {'a', 8}}},
        {"a copy of three shrunk", {{'a', 1}, {'a', 2}, {'a', 3}, {'k', 0}, {'r', 2}, {'r', 3}}},
    };
    for (const sCase& c : cases)
    {
        std::map<Uint32, cKWRefPtr<cIKWProperty>> model;
        cKWRefPtr<cKWPropertyHolder> set(new cKWPropertyHolder());
        for (const sStep& step : c.steps)
            switch (step.op)
            {
                case 'a':
                {
                    const cKWRefPtr<cKWProperty> property = _Property(step.id, cKWVariant(step.id));
                    set->AddProperty(property, false);
                    model[step.id] = property.get();
                    break;
                }
                case 'r':
                    set->RemoveProperty(step.id, false);
                    model.erase(step.id);
                    break;
                case 'c':
                    set->CompactStorage();
                    break;
                case 'x':
                    set->RemoveAllProperties(false);
                    model.clear();
                    break;
                case 'k':
                    set = new cKWPropertyHolder(*set);
                    break;
            }
        std::vector<Uint32> ids;
        for (const auto& [id, property] : model)
        {
            ids.push_back(id);
            EXPECT_EQ(set->GetProperty(id), property.get()) << c.name << " " << id;
            // The set holds one reference of each, its first entry's as any other's.
            EXPECT_EQ(_RefCount(property.get()), 2u) << c.name << " " << id;
        }
        EXPECT_EQ(_ListedIDs(*set), ids) << c.name;
    }
}

TEST(PropertyHolder, MemberSettersChangeAPropertyInPlaceOrInsertANewOne)
{
    cKWPropertyHolder set;
    ASSERT_TRUE(set.SetPropertyUint32(4, 0x1234, false));
    cIKWProperty* property = set.GetProperty(4);
    ASSERT_NE(property, nullptr);

    // The same object takes each new value and type.
    const Uint8 bytes[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(set.SetPropertyData(4, bytes, sizeof bytes, false));
    EXPECT_EQ(set.GetProperty(4), property);
    Uint8 copied[8] = {};
    Uint32 size = 3;
    ASSERT_TRUE(set.CopyPropertyData(4, copied, size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(copied[2], 3);
    size = sizeof copied;
    ASSERT_TRUE(set.CopyPropertyData(4, copied, size));
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(set.CopyPropertyData(8, copied, size));

    ASSERT_TRUE(set.SetPropertyString(4, cPXString("forty-two"), false));
    cPXString text;
    ASSERT_TRUE(set.GetPropertyString(4, text));
    EXPECT_EQ(text.str(), "forty-two");
    Uint32 number = 99;
    EXPECT_FALSE(set.GetPropertyUint32(4, number));
    EXPECT_EQ(number, 99u);
    EXPECT_FALSE(set.CopyPropertyData(4, copied, size));

    int deaths = 0;
    cKWRefPtr<cCounted> object(new cCounted(deaths));
    ASSERT_TRUE(set.SetPropertyObject(4, object, false));
    void* out = nullptr;
    ASSERT_TRUE(set.GetPropertyObject(4, kKWUnknownIID, &out));
    EXPECT_EQ(out, static_cast<cIKWUnknown*>(object.get()));
    static_cast<cIKWUnknown*>(out)->Release();
    EXPECT_FALSE(set.GetPropertyObject(9, kKWUnknownIID, &out));
    ASSERT_TRUE(set.SetPropertyUint32(4, 7, false));
    EXPECT_FALSE(set.GetPropertyObject(4, kKWUnknownIID, &out));
    ASSERT_TRUE(set.GetPropertyUint32(4, number));
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(set.GetProperty(4), property);
    object.Reset();
    EXPECT_EQ(deaths, 1);
}

TEST(PropertyHolder, EnumeratesInIdOrderThroughAPredicate)
{
    cKWPropertyHolder set;
    for (Uint32 id = 10; id > 0; --id)
        set.SetPropertyUint32(id, id * 10, false);
    EXPECT_EQ(_EnumeratedIDs(set), (std::vector<Uint32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    std::vector<Uint32> chosen;
    set.EnumPropertiesIf(
        [](cIKWProperty* property, void*) { return property->GetPropertyID() % 3 == 0; },
        [](cIKWProperty* property, void* context)
        { static_cast<std::vector<Uint32>*>(context)->push_back(property->GetPropertyID()); },
        &chosen);
    EXPECT_EQ(chosen, (std::vector<Uint32>{3, 6, 9}));
}

TEST(PropertyHolder, AStandAloneSetIsDestroyedByItsLastRelease)
{
    cKWPropertyHolder* set = new cKWPropertyHolder;
    auto property = _Property(1, cKWVariant(true));
    set->AddProperty(property, false);
    EXPECT_EQ(set->AddRef(), 1u);
    void* out = nullptr;
    ASSERT_TRUE(set->QueryInterface(kKWPropertyHolderIID, &out));
    EXPECT_EQ(out, static_cast<cIKWPropertyHolder*>(set));
    EXPECT_EQ(set->Release(), 1u);
    EXPECT_EQ(_RefCount(property), 2u);
    EXPECT_EQ(set->Release(), 0u);
    EXPECT_EQ(_RefCount(property), 1u);
}

// Typed property functions

TEST(PropertyFunctions, ScalarGettersConvertBetweenTypes)
{
    cKWPropertyHolder set;
    _Add(set, 1, cKWVariant(2.9f));
    _Add(set, 2, cKWVariant(true));
    _Add(set, 3, cKWVariant(Uint32(0xFFFFFFFE)));
    _Add(set, 4, cKWVariant("12"));
    _Add(set, 5, cKWVariant("twelve"));

    Uint32 u32 = 0;
    EXPECT_TRUE(GetPropertyUint32(&set, 1, u32));
    EXPECT_EQ(u32, 2u);
    EXPECT_TRUE(GetPropertyUint32(&set, 2, u32));
    EXPECT_EQ(u32, 1u);
    EXPECT_TRUE(GetPropertyUint32(&set, 4, u32));
    EXPECT_EQ(u32, 12u);
    Sint16 s16 = 0;
    EXPECT_TRUE(GetPropertySint16(&set, 3, s16));
    EXPECT_EQ(s16, -2);
    Sint64 s64 = 0;
    EXPECT_TRUE(GetPropertySint64(&set, 3, s64));
    EXPECT_EQ(s64, 0xFFFFFFFE);
    Float64 f64 = 0;
    EXPECT_TRUE(GetPropertyFloat64(&set, 3, f64));
    EXPECT_EQ(f64, 4294967294.0);
    bool flag = false;
    EXPECT_TRUE(GetPropertyBool(&set, 1, flag));
    EXPECT_TRUE(flag);
    Uint8 u8 = 0;
    EXPECT_TRUE(GetPropertyUint8(&set, 3, u8));
    EXPECT_EQ(u8, 0xFE);
    Uint16 u16 = 0;
    EXPECT_TRUE(GetPropertyUint16(&set, 3, u16));
    EXPECT_EQ(u16, 0xFFFE);
    Sint32 s32 = 0;
    EXPECT_TRUE(GetPropertySint32(&set, 3, s32));
    EXPECT_EQ(s32, -2);
    Float32 f32 = 0;
    EXPECT_TRUE(GetPropertyFloat32(&set, 4, f32));
    EXPECT_EQ(f32, 12.0f);
    cPXString text;
    EXPECT_TRUE(GetPropertyString(&set, 2, text));
    EXPECT_EQ(text.str(), "true");

    // Absent properties, text without a number and a null set leave out untouched.
    u32 = 77;
    EXPECT_FALSE(GetPropertyUint32(&set, 9, u32));
    EXPECT_FALSE(GetPropertyUint32(&set, 5, u32));
    EXPECT_FALSE(GetPropertyUint32(nullptr, 1, u32));
    EXPECT_EQ(u32, 77u);
    f32 = 7.5f;
    EXPECT_FALSE(GetPropertyFloat32(&set, 5, f32));
    EXPECT_EQ(f32, 7.5f);
    text.FromChar("kept");
    EXPECT_FALSE(GetPropertyString(&set, 9, text));
    EXPECT_EQ(text.str(), "kept");
}

TEST(PropertyFunctions, FractionsReadNumbersInTheirOwnType)
{
    struct cCase
    {
        const char* name;
        cKWVariant value;
        bool read;
        Float32 fraction;
    };
    const cCase cases[] = {
        {"Uint8", _Variant([](cKWVariant& v) { v.SetUint8(50); }), true, 0.5f},
        {"Sint8", _Variant([](cKWVariant& v) { v.SetSint8(-50); }), true, -0.5f},
        {"Uint16", _Variant([](cKWVariant& v) { v.SetUint16(250); }), true, 2.5f},
        {"Sint16", _Variant([](cKWVariant& v) { v.SetSint16(-250); }), true, -2.5f},
        {"Uint32 above 2^31", cKWVariant(Uint32(0x80000000)), true, 21474836.48f},
        {"Sint32", cKWVariant(Sint32(-100)), true, -1.0f},
        {"Sint64", cKWVariant(Sint64(1) << 40), true, 10995116277.76f},
        {"Float32", cKWVariant(12.5f), true, 0.125f},
        {"Float64", cKWVariant(300.0), true, 3.0f},
        {"Bool", cKWVariant(true), false, 0},
        {"Uint64", cKWVariant(Uint64(50)), false, 0},
        {"String", cKWVariant("50"), false, 0},
        {"Uint32 array", _Variant([](cKWVariant& v) { v.SetUint32Array(nullptr, 2); }), false, 0},
    };
    for (const cCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWPropertyHolder set;
        set.AddPropertyValue(1, &c.value, false);
        Float32 out = -9;
        EXPECT_EQ(GetPropertyAsFraction(&set, 1, out), c.read);
        EXPECT_FLOAT_EQ(out, c.read ? c.fraction : -9);
    }
    cKWPropertyHolder empty;
    Float32 out = -9;
    EXPECT_FALSE(GetPropertyAsFraction(&empty, 1, out));
}

TEST(PropertyFunctions, AsFloatTakesEveryNumericScalar)
{
    const std::pair<cKWVariant, bool> cases[] = {
        {cKWVariant(Uint32(7)), true}, {cKWVariant(Sint64(-3)), true}, {cKWVariant(2.25), true},
        {cKWVariant(Uint64(9)), true}, {cKWVariant(true), false},      {cKWVariant("7"), false},
        {cKWVariant(), false},
    };
    for (const auto& [value, read] : cases)
    {
        cKWPropertyHolder set;
        set.AddPropertyValue(1, &value, false);
        Float32 out = -1;
        EXPECT_EQ(GetPropertyAsFloat(&set, 1, out), read);
        if (read)
        {
            Float32 expected = 0;
            value.GetFloat32(expected);
            EXPECT_EQ(out, expected);
        }
    }
}

TEST(PropertyFunctions, ArrayGettersCopyTheirOwnTypeOnly)
{
    cKWPropertyHolder set;
    const Uint32 words[] = {0x6534284a, 0x10, 0x20, 0x30};
    const Float32 floats[] = {1.5f, -2.0f};
    const bool flags[] = {true, false, true};
    const Sint64 wide[] = {-1, Sint64(1) << 50};
    const Uint8 bytes[] = {9, 8};
    const Sint32 signedWords[] = {-5, 5};
    _Add(set, 1, _Variant([&](cKWVariant& v) { v.SetUint32Array(words, 4); }));
    _Add(set, 2, _Variant([&](cKWVariant& v) { v.SetFloat32Array(floats, 2); }));
    _Add(set, 3, _Variant([&](cKWVariant& v) { v.SetBoolArray(flags, 3); }));
    _Add(set, 4, _Variant([&](cKWVariant& v) { v.SetSint64Array(wide, 2); }));
    _Add(set, 5, _Variant([&](cKWVariant& v) { v.SetUint8Array(bytes, 2); }));
    _Add(set, 6, _Variant([&](cKWVariant& v) { v.SetSint32Array(signedWords, 2); }));
    _Add(set, 7, _Variant([](cKWVariant& v) { v.SetUint32Array(nullptr, 0); }));
    set.SetPropertyUint32(8, 5, false);
    const Uint32 shortKey[] = {1, 2};
    _Add(set, 9, _Variant([&](cKWVariant& v) { v.SetUint32Array(shortKey, 2); }));

    std::vector<Uint32> u32s;
    u32s.reserve(64);
    ASSERT_TRUE(GetPropertyUint32Array(&set, 1, u32s));
    EXPECT_EQ(u32s, std::vector<Uint32>(std::begin(words), std::end(words)));
    EXPECT_EQ(u32s.capacity(), u32s.size());
    std::vector<Float32> f32s;
    ASSERT_TRUE(GetPropertyFloat32Array(&set, 2, f32s));
    EXPECT_EQ(f32s, (std::vector<Float32>{1.5f, -2.0f}));
    std::vector<bool> bools;
    ASSERT_TRUE(GetPropertyBoolArray(&set, 3, bools));
    EXPECT_EQ(bools, (std::vector<bool>{true, false, true}));
    std::vector<Sint64> s64s;
    ASSERT_TRUE(GetPropertySint64Array(&set, 4, s64s));
    EXPECT_EQ(s64s, (std::vector<Sint64>{-1, Sint64(1) << 50}));
    std::vector<Uint8> u8s;
    ASSERT_TRUE(GetPropertyUint8Array(&set, 5, u8s));
    EXPECT_EQ(u8s, (std::vector<Uint8>{9, 8}));
    std::vector<Sint32> s32s;
    ASSERT_TRUE(GetPropertySint32Array(&set, 6, s32s));
    EXPECT_EQ(s32s, (std::vector<Sint32>{-5, 5}));

    // Empty arrays and scalars give empty vectors.
    for (Uint32 id : {7u, 8u})
    {
        u32s.assign(3, 1);
        EXPECT_TRUE(GetPropertyUint32Array(&set, id, u32s));
        EXPECT_TRUE(u32s.empty());
    }

    // An array of another type or an absent property leaves the vector as it was.
    u32s.assign(2, 7);
    EXPECT_FALSE(GetPropertyUint32Array(&set, 2, u32s));
    EXPECT_FALSE(GetPropertyUint32Array(&set, 5, u32s));
    EXPECT_FALSE(GetPropertyUint32Array(&set, 99, u32s));
    EXPECT_EQ(u32s, (std::vector<Uint32>{7, 7}));

    cKWPersistResourceKey key;
    ASSERT_TRUE(GetPropertyResourceKey(&set, 1, key));
    EXPECT_EQ(key, cKWPersistResourceKey(0x6534284a, 0x10, 0x20));
    // Fewer than three words, another type or no property: no key.
    for (Uint32 id : {9u, 6u, 8u, 99u})
    {
        cKWPersistResourceKey kept(1, 2, 3);
        EXPECT_FALSE(GetPropertyResourceKey(&set, id, kept));
        EXPECT_EQ(kept, cKWPersistResourceKey(1, 2, 3));
    }
}

TEST(PropertyFunctions, SettersCreateOrReplaceTheValue)
{
    cKWPropertyHolder set;
    ASSERT_TRUE(SetPropertyUint32(&set, 3, 33));
    cIKWProperty* property = set.GetProperty(3);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->GetPropertyValue()->GetType(), cKWVariant::kTypeUint32);

    struct cCase
    {
        const char* name;
        std::function<bool()> set;
        Uint16 type;
        Uint32 count;
    };
    const cCase cases[] = {
        {"Bool", [&] { return SetPropertyBool(&set, 3, true); }, cKWVariant::kTypeBool, 0},
        {"Uint8", [&] { return SetPropertyUint8(&set, 3, 8); }, cKWVariant::kTypeUint8, 0},
        {"Sint32", [&] { return SetPropertySint32(&set, 3, -8); }, cKWVariant::kTypeSint32, 0},
        {"Sint64", [&] { return SetPropertySint64(&set, 3, -8); }, cKWVariant::kTypeSint64, 0},
        {"Float32", [&] { return SetPropertyFloat32(&set, 3, 0.5f); }, cKWVariant::kTypeFloat32, 0},
        {"String", [&] { return SetPropertyString(&set, 3, cPXString("abc")); },
         cKWVariant::kTypeString, 3},
        {"Uint8 array",
         [&] {
             return SetPropertyUint8Array(&set, 3, {1, 2});
         },
         0x8002, 2},
        {"Uint32 array",
         [&] {
             return SetPropertyUint32Array(&set, 3, {1, 2, 3});
         },
         0x8006, 3},
        {"Float32 array", [&] { return SetPropertyFloat32Array(&set, 3, {1.0f}); }, 0x800A, 1},
        {"Sint64 array", [&] { return SetPropertySint64Array(&set, 3, {}); }, 0x8009, 0},
    };
    for (const cCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.set());
        EXPECT_EQ(set.GetProperty(3), property);
        EXPECT_EQ(property->GetPropertyValue()->GetType(), c.type);
        EXPECT_EQ(property->GetPropertyValue()->GetCount(), c.count);
    }
    EXPECT_EQ(_EnumeratedIDs(set), (std::vector<Uint32>{3}));
    EXPECT_FALSE(SetPropertyUint32(nullptr, 3, 1));
}

// The inheriting property set

struct InheritingPropertyHolder : ::testing::Test
{
    InheritingPropertyHolder()
    {
        SetPropertyUint32(exemplar->GetPropertySet(), 1, 100);
        SetPropertyUint32(exemplar->GetPropertySet(), 2, 200);
        SetPropertyUint32(exemplar->GetPropertySet(), 4, 400);
        SetPropertyUint32(&set, 2, 20);
        SetPropertyUint32(&set, 3, 30);
        set.SetParent(exemplar);
        // The fixture's own reference, so that handing out others never destroys the set.
        set.AddRef();
    }

    cKWRefPtr<cKWExemplar> exemplar{new cKWExemplar};
    cKWInheritingPropertyHolder set;
};

TEST_F(InheritingPropertyHolder, FallsBackToItsParentForWhatItLacks)
{
    Uint32 value = 0;
    EXPECT_TRUE(GetPropertyUint32(&set, 1, value));
    EXPECT_EQ(value, 100u);
    EXPECT_TRUE(GetPropertyUint32(&set, 2, value));
    EXPECT_EQ(value, 20u);
    EXPECT_TRUE(set.HasProperty(4));
    EXPECT_FALSE(set.HasProperty(5));
    EXPECT_EQ(set.GetProperty(1), exemplar->GetPropertySet()->GetProperty(1));

    EXPECT_EQ(_ListedIDs(set), (std::vector<Uint32>{2, 3, 1, 4}));
    EXPECT_EQ(_EnumeratedIDs(set), (std::vector<Uint32>{2, 3, 1, 4}));
    std::vector<Uint32> chosen;
    set.EnumPropertiesIf(
        [](cIKWProperty* property, void*) { return property->GetPropertyID() != 3; },
        [](cIKWProperty* property, void* context)
        { static_cast<std::vector<Uint32>*>(context)->push_back(property->GetPropertyID()); },
        &chosen);
    EXPECT_EQ(chosen, (std::vector<Uint32>{2, 1, 4}));

    set.SetParent(nullptr);
    EXPECT_FALSE(set.HasProperty(1));
    EXPECT_EQ(_ListedIDs(set), (std::vector<Uint32>{2, 3}));
}

TEST_F(InheritingPropertyHolder, ASetterOfAnInheritedIdChangesTheSharedProperty)
{
    cKWInheritingPropertyHolder sibling;
    sibling.SetParent(exemplar);
    ASSERT_TRUE(SetPropertyUint32(&set, 1, 111));
    Uint32 value = 0;
    EXPECT_TRUE(GetPropertyUint32(&sibling, 1, value));
    EXPECT_EQ(value, 111u);
    // A plain copy shows the set's own entries: it got none.
    EXPECT_EQ(_EnumeratedIDs(cKWPropertyHolder(set)), (std::vector<Uint32>{2, 3}));
}

TEST_F(InheritingPropertyHolder, HoldsItsParentAndAnswersItsParentLink)
{
    cIKWExemplar* parent = exemplar;
    EXPECT_EQ(set.GetParent(), parent);
    EXPECT_EQ(exemplar->GetRefCount(), 2u);
    set.SetParent(exemplar);
    EXPECT_EQ(exemplar->GetRefCount(), 2u);

    void* out = nullptr;
    ASSERT_TRUE(set.QueryInterface(kKWInheritingPropertyHolderIID, &out));
    auto* link = static_cast<cIKWInheritingPropertyHolder*>(out);
    EXPECT_EQ(link->GetParent(), parent);
    link->Release();
    ASSERT_TRUE(set.QueryInterface(kKWPropertyHolderIID, &out));
    EXPECT_EQ(out, static_cast<cIKWPropertyHolder*>(&set));
    static_cast<cIKWPropertyHolder*>(out)->Release();

    {
        cKWInheritingPropertyHolder other;
        other.SetParent(exemplar);
        EXPECT_EQ(exemplar->GetRefCount(), 3u);
    }
    EXPECT_EQ(exemplar->GetRefCount(), 2u);
}
