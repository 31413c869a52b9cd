#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace
{

class cCounted : public cKWRefCount
{
public:
    ~cCounted() override { ++sDeaths; }
    static int sDeaths;
};
int cCounted::sDeaths = 0;

std::string _Text(const cKWVariant& v)
{
    cPXString text("untouched");
    EXPECT_TRUE(v.GetString(text));
    return text.str();
}

} // namespace

TEST(Variant, TypesAndCountsOfTheConstructors)
{
    struct sCase
    {
        cKWVariant value;
        Uint16 type;
        Uint32 count;
    };
    const char bytes[5] = {1, 2, 3, 4, 5};
    const sCase cases[] = {
        {cKWVariant(), 0, 0},
        {cKWVariant(true), 1, 0},
        {cKWVariant(7u), 6, 0},
        {cKWVariant(-7), 7, 0},
        {cKWVariant(Uint64{1} << 40), 8, 0},
        {cKWVariant(Sint64{-1}), 9, 0},
        {cKWVariant(1.5f), 10, 0},
        {cKWVariant(2.5), 11, 0},
        {cKWVariant("text"), 0x800E, 4},
        {cKWVariant(cPXString("longer text")), 0x800E, 11},
        {cKWVariant(bytes, 5), 0x8000, 5},
    };
    for (const sCase& c : cases)
    {
        EXPECT_EQ(c.value.GetType(), c.type);
        EXPECT_EQ(c.value.GetCount(), c.count) << c.type;
    }
}

TEST(Variant, ScalarsConvertThroughA64BitIntegerOrADouble)
{
    cKWVariant v;
    Uint32 u32 = 0;
    Sint32 s32 = 0;
    Sint8 s8 = 0;
    Uint8 u8 = 0;
    Float64 f64 = 0;
    Float32 f32 = 0;
    bool b = false;

    v.SetSint8(-1);
    ASSERT_TRUE(v.GetUint32(u32));
    EXPECT_EQ(u32, 0xFFFFFFFFu);
    v.SetUint8(255);
    ASSERT_TRUE(v.GetSint8(s8));
    EXPECT_EQ(s8, -1);
    ASSERT_TRUE(v.GetSint32(s32));
    EXPECT_EQ(s32, 255);
    v.SetFloat64(-3.7);
    ASSERT_TRUE(v.GetSint32(s32));
    EXPECT_EQ(s32, -3);
    ASSERT_TRUE(v.GetBool(b));
    EXPECT_TRUE(b);
    v.SetFloat64(3e10);
    ASSERT_TRUE(v.GetUint32(u32));
    EXPECT_EQ(u32, static_cast<Uint32>(30000000000ull));
    v.SetFloat32(0.75f);
    ASSERT_TRUE(v.GetBool(b));
    EXPECT_FALSE(b);
    ASSERT_TRUE(v.GetFloat64(f64));
    EXPECT_EQ(f64, 0.75);
    v.SetBool(true);
    ASSERT_TRUE(v.GetFloat64(f64));
    EXPECT_EQ(f64, 1.0);
    v.SetUint64(~Uint64{0});
    ASSERT_TRUE(v.GetFloat64(f64));
    EXPECT_EQ(f64, 18446744073709551615.0);
    v.SetSint32(-5);
    ASSERT_TRUE(v.GetFloat32(f32));
    EXPECT_EQ(f32, -5.0f);
    ASSERT_TRUE(v.GetUint8(u8));
    EXPECT_EQ(u8, 0xFB);
    v.SetWideChar(0x20AC);
    ASSERT_TRUE(v.GetUint32(u32));
    EXPECT_EQ(u32, 0x20ACu);
    // Floats beyond the 64-bit range stop at its ends.
    Sint64 s64 = 0;
    v.SetFloat64(1e300);
    ASSERT_TRUE(v.GetSint64(s64));
    EXPECT_EQ(s64, INT64_MAX);
}

TEST(Variant, TextConvertsToNumbersAndBooleans)
{
    struct sCase
    {
        const char* text;
        bool isUint32;
        Uint32 u32;
        bool isSint32;
        Sint32 s32;
        bool isFloat;
        Float64 f64;
    };
    const sCase cases[] = {
        {"42", true, 42, true, 42, true, 42},   {"  -7", true, 0xFFFFFFF9u, true, -7, true, -7},
        {"0x1F", true, 31, true, 0, true, 0},   {"12ab", true, 0x12AB, true, 12, true, 12},
        {"3.5e2", true, 3, true, 3, true, 350}, {".5", false, 0, false, 0, true, 0.5},
        {"abc", false, 0, false, 0, false, 0},  {"", false, 0, false, 0, false, 0},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const cKWVariant v(c.text);
        Uint32 u32 = 1234;
        Sint32 s32 = 1234;
        Float64 f64 = 1234;
        ASSERT_EQ(v.GetUint32(u32), c.isUint32);
        EXPECT_EQ(u32, c.isUint32 ? c.u32 : 1234u);
        ASSERT_EQ(v.GetSint32(s32), c.isSint32);
        EXPECT_EQ(s32, c.isSint32 ? c.s32 : 1234);
        ASSERT_EQ(v.GetFloat64(f64), c.isFloat);
        EXPECT_EQ(f64, c.isFloat ? c.f64 : 1234);
    }

    Uint64 u64 = 0;
    ASSERT_TRUE(cKWVariant("0xFFFFFFFFFF").GetUint64(u64));
    EXPECT_EQ(u64, 0xFFFFFFFFFFull);
    ASSERT_TRUE(cKWVariant("18446744073709551615").GetUint64(u64));
    EXPECT_EQ(u64, ~Uint64{0});

    struct sBool
    {
        const char* text;
        bool converts, value;
    };
    const sBool bools[] = {{"true", true, true}, {" FALSE", true, false}, {"True!", true, true},
                           {"2", true, true},    {"0", true, false},      {"yes", false, false}};
    for (const sBool& c : bools)
    {
        bool b = !c.value;
        EXPECT_EQ(cKWVariant(c.text).GetBool(b), c.converts) << c.text;
        if (c.converts)
        {
            EXPECT_EQ(b, c.value) << c.text;
        }
    }
}

TEST(Variant, EmptyValueConvertsToZeroFalseAndEmptyText)
{
    const cKWVariant empty;
    Uint32 u32 = 5;
    Float64 f64 = 5;
    bool b = true;
    EXPECT_TRUE(empty.GetUint32(u32));
    EXPECT_EQ(u32, 0u);
    EXPECT_TRUE(empty.GetFloat64(f64));
    EXPECT_EQ(f64, 0.0);
    EXPECT_TRUE(empty.GetBool(b));
    EXPECT_FALSE(b);
    EXPECT_EQ(_Text(empty), "");
}

TEST(Variant, TextForms)
{
    cKWVariant v;
    const auto text = [&v](auto set)
    {
        set(v);
        return _Text(v);
    };
    EXPECT_EQ(text([](cKWVariant& x) { x.SetBool(false); }), "false");
    EXPECT_EQ(text([](cKWVariant& x) { x.SetSint8(-5); }), "-5");
    EXPECT_EQ(text([](cKWVariant& x) { x.SetUint64(~Uint64{0}); }), "18446744073709551615");
    EXPECT_EQ(text([](cKWVariant& x) { x.SetFloat32(0.1f); }), "0.1");
    EXPECT_EQ(text([](cKWVariant& x) { x.SetFloat64(1e300); }), "1e+300");
    EXPECT_EQ(text([](cKWVariant& x) { x.SetChar('x'); }), "x");
    EXPECT_EQ(text([](cKWVariant& x) { x.SetWideChar(0xE9); }), "\xC3\xA9");
    EXPECT_EQ(text([](cKWVariant& x) { x.SetPointer(4096); }), "4096");
    const Sint32 numbers[] = {1, -2, 3};
    EXPECT_EQ(text([&](cKWVariant& x) { x.SetSint32Array(numbers, 3); }), "1,-2,3");
    const bool flags[] = {true, false};
    EXPECT_EQ(text([&](cKWVariant& x) { x.SetBoolArray(flags, 2); }), "true,false");
    const Uint16 wide[] = {'h', 0xE9, 'l', 'l', 'o'};
    EXPECT_EQ(text([&](cKWVariant& x) { x.SetWideCharArray(wide, 5); }), "h\xC3\xA9llo");
    EXPECT_EQ(text([](cKWVariant& x) { x.SetString("some text", 4); }), "some");
    EXPECT_EQ(text([](cKWVariant& x) { x.SetBlock("ab", 2); }), "");

    Sint32 first = 0;
    EXPECT_FALSE(v.GetSint32(first));
    v.SetSint32Array(numbers, 3);
    ASSERT_TRUE(v.GetSint32(first));
    EXPECT_EQ(first, 1);
}

TEST(Variant, ArraysAreCopiedAndReuseTheirStorage)
{
    Uint32 words[3] = {10, 20, 30};
    cKWVariant v;
    ASSERT_TRUE(v.SetUint32Array(words, 3));
    words[0] = 99;
    EXPECT_EQ(v.GetType(), 0x8006);
    EXPECT_EQ(v.GetCount(), 3u);
    EXPECT_EQ(v.GetUint32Array()[0], 10u);
    const void* storage = v.GetArrayData();

    const Uint32 others[3] = {1, 2, 3};
    ASSERT_TRUE(v.SetUint32Array(others, 3));
    EXPECT_EQ(v.GetArrayData(), storage);
    EXPECT_EQ(v.GetUint32Array()[2], 3u);

    ASSERT_TRUE(v.SetUint32Array(others, 2));
    EXPECT_EQ(v.GetCount(), 2u);

    // Element data of any array is readable as bytes, as colour properties are.
    const Uint8* colour = v.GetUint8Array();
    EXPECT_EQ(colour[0], 1u);
    EXPECT_EQ(colour[4], 2u);

    v.SetUint32(5);
    EXPECT_EQ(v.GetArrayData(), nullptr);
    EXPECT_EQ(v.GetCount(), 0u);
    EXPECT_FALSE(v.SetArray(0x8010, others, 1));
    EXPECT_FALSE(v.SetArray(6, others, 1));
}

TEST(Variant, StringsMayComeFromTheirOwnData)
{
    cKWVariant v("hello world");
    EXPECT_EQ(v.GetCharArray()[v.GetCount()], '\0');
    v.SetString(v.GetCharArray() + 6, 5);
    EXPECT_EQ(_Text(v), "world");
    v.SetString(v.GetCharArray(), 5);
    EXPECT_EQ(_Text(v), "world");
    v.SetString(static_cast<const char*>(nullptr));
    EXPECT_EQ(v.GetType(), 0x800E);
    EXPECT_EQ(v.GetCount(), 0u);
}

TEST(Variant, ByteBlock)
{
    const cKWVariant block("\x01\x02\x03\x04", 4);
    Uint8 buffer[8] = {};
    Uint32 size = 2;
    ASSERT_TRUE(block.GetBlock(buffer, size));
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(buffer[1], 2u);
    EXPECT_EQ(buffer[2], 0u);
    size = 8;
    ASSERT_TRUE(block.GetBlock(buffer, size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(buffer[3], 4u);
    EXPECT_EQ(static_cast<const Uint8*>(block.GetArrayData())[0], 1u);

    size = 8;
    EXPECT_FALSE(cKWVariant("text").GetBlock(buffer, size));
    EXPECT_EQ(size, 8u);
}

TEST(Variant, ObjectsAreReferenced)
{
    cCounted::sDeaths = 0;
    auto* first = new cCounted;
    auto* second = new cCounted;
    first->AddRef();
    second->AddRef();
    {
        cKWVariant v(first);
        EXPECT_EQ(v.GetType(), 16);
        EXPECT_EQ(first->GetRefCount(), 2u);
        v.SetUnknown(first);
        EXPECT_EQ(first->GetRefCount(), 2u);
        {
            const cKWVariant copy(v);
            EXPECT_EQ(first->GetRefCount(), 3u);
            void* out = nullptr;
            ASSERT_TRUE(copy.QueryObject(kKWUnknownIID, &out));
            EXPECT_EQ(out, static_cast<cIKWUnknown*>(first));
            first->Release();
            EXPECT_FALSE(copy.QueryObject(0x1234, &out));
        }
        EXPECT_EQ(first->GetRefCount(), 2u);
        v.SetUnknown(second);
        EXPECT_EQ(first->GetRefCount(), 1u);
        EXPECT_EQ(second->GetRefCount(), 2u);
        EXPECT_EQ(v.GetUnknown(), second);
        EXPECT_EQ(_Text(v), "");
    }
    EXPECT_EQ(second->GetRefCount(), 1u);
    first->Release();
    second->Release();
    EXPECT_EQ(cCounted::sDeaths, 2);

    void* out = nullptr;
    EXPECT_FALSE(cKWVariant(7u).QueryObject(kKWUnknownIID, &out));
    EXPECT_FALSE(cKWVariant(static_cast<cIKWUnknown*>(nullptr)).QueryObject(kKWUnknownIID, &out));
}

TEST(Variant, ObjectThatIsAStringGivesItsText)
{
    cKWRefPtr<cPXString> text(cPXString::Create());
    text->FromChar("17");
    cKWVariant v(static_cast<cIKWUnknown*>(text.get()));
    EXPECT_EQ(_Text(v), "17");
    Uint32 number = 0;
    ASSERT_TRUE(v.GetUint32(number));
    EXPECT_EQ(number, 17u);
}

TEST(Variant, AssignCopiesEveryKindOfValue)
{
    const Float32 curve[4] = {0, 1, 2, 3};
    cKWVariant source;
    source.SetFloat32Array(curve, 4);
    cKWVariant copy;
    copy.SetString("old");
    EXPECT_TRUE(copy.Assign(source));
    EXPECT_EQ(copy.GetType(), 0x800A);
    EXPECT_EQ(copy.GetCount(), 4u);
    EXPECT_NE(copy.GetArrayData(), source.GetArrayData());
    EXPECT_EQ(copy.GetFloat32Array()[3], 3.0f);
    EXPECT_TRUE(copy.Assign(copy));
    EXPECT_EQ(copy.GetFloat32Array()[3], 3.0f);

    source.SetSint64(-99);
    copy = source;
    EXPECT_EQ(copy.GetType(), 9);
    EXPECT_EQ(copy.GetCount(), 0u);
    EXPECT_EQ(*copy.GetSint64Address(), -99);
}

TEST(Variant, DirectAccessorsGiveTheStoredValue)
{
    cKWVariant v;
    v.SetUint32(0x80000001u);
    EXPECT_EQ(*v.GetUint32Address(), 0x80000001u);
    EXPECT_EQ(*v.GetSint32Address(), static_cast<Sint32>(0x80000001u));
    *v.GetUint32Address() = 12;
    Uint32 out = 0;
    ASSERT_TRUE(v.GetUint32(out));
    EXPECT_EQ(out, 12u);
    v.SetFloat64(0.25);
    EXPECT_EQ(*v.GetFloat64Address(), 0.25);
    v.SetBool(true);
    EXPECT_TRUE(*v.GetBoolAddress());
}

TEST(Variant, HeapVariantsDieOnTheirLastRelease)
{
    cKWRefPtr<cKWVariant> held(cKWVariant::Create());
    EXPECT_EQ(held->GetType(), 0);
    void* out = nullptr;
    ASSERT_TRUE(held->QueryInterface(kKWVariantIID, &out));
    EXPECT_EQ(out, static_cast<cIKWUnknown*>(held.get()));
    EXPECT_EQ(held->Release(), 1u);
    EXPECT_FALSE(held->QueryInterface(0x1234, &out));

    cKWVariant onStack;
    onStack.AddRef();
    EXPECT_EQ(onStack.Release(), 0u);
    EXPECT_EQ(onStack.GetType(), 0);
}
