/*
 * Checks the binary and text forms of an exemplar record down to single bytes and lines, then how
 * parents and references are followed through the resource manager. Read and Write pass one record
 * through the fixture's factory without putting it in the segment, and _Describe turns a property
 * set into text so that two sets compare as strings. Refusal tests are tables of bad records run
 * through one checker, which reads the captured log as well as the result. The inheritance, loop
 * and nesting tests put linked records in the segment and load the last one by key, so that the
 * links are followed from there.
 */
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWProperty.h"
#include "resdb/cKWResourceKeyProperty.h"
#include "tests/resdb/ExemplarFixture.h"
#include "util/PXFormat.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

// _ExpectRefused looks for this key as hex text in the log, so the two must change together.
const cKWPersistResourceKey kExemplarKey = ExemplarKey(0x77);
// Stops after a parent line with a zero key; a test adds the count line and the property lines
// itself.
const char* const kHead = "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n";

// Each local property as "id type count bytes", so that two sets compare as text.
std::string _Describe(const cIKWPropertyHolder* set)
{
    std::string text;
    // The callback gets its string through the context pointer and captures nothing. Lines follow
    // the order of enumeration, so two sets must agree in order as well as in content to compare
    // equal.
    set->EnumProperties(
        [](cIKWProperty* property, void* context)
        {
            std::string& out = *static_cast<std::string*>(context);
            // The const pointer makes this a call of the const GetPropertyValue, which leaves the
            // property as it is.
            const cIKWProperty* stored = property;
            const cKWVariant& value = *stored->GetPropertyValue();
            PXFormat(out, "%08x %04x %u", property->GetPropertyID(), value.GetType(),
                     value.GetCount());
            // For a resource reference the key is what counts, so it is printed in full. The
            // interface that KWQuery hands out carries a reference, released at the end of the
            // block.
            cIKWResourceKeyProperty* reference = nullptr;
            if (KWQuery(property, kKWResourceKeyPropertyIID, &reference))
            {
                cKWPersistResourceKey key;
                reference->GetKey(key);
                PXFormat(out, " key %08x %08x %08x", key.type, key.group, key.instance);
                reference->Release();
            }
            // Array elements are reached through the array pointer, a single value through its
            // address in the variant. Two Uint16 elements 0 and 0xffff give a size of 2 * 2 = 4
            // and print as " 00 00 ff ff"; a single value takes its element size alone, whatever
            // its count says.
            const Uint8* bytes = value.IsArray() ? static_cast<const Uint8*>(value.GetArrayData())
                                                 : value.GetUint8Address();
            const Uint32 size = value.IsArray()
                                    ? value.GetCount() * cKWVariant::GetElementSize(value.GetType())
                                    : cKWVariant::GetElementSize(value.GetType());
            // Bytes of an object value would say nothing about what it stands for, so they are
            // left out; a reference is already told by its key above.
            if (value.GetType() != cKWVariant::kTypeObject)
            {
                for (Uint32 i = 0; i < size; ++i)
                    PXFormat(out, " %02x", bytes[i]);
            }
            out += '\n';
        },
        &text);
    return text;
}

// The lambda picks the variant's setter and with it the stored type, so one helper serves for
// every kind of value.
void _Add(cIKWExemplar* exemplar, Uint32 id, std::function<void(cKWVariant&)> set)
{
    cKWVariant value;
    set(value);
    exemplar->GetPropertySet()->AddPropertyValue(id, &value, false);
}

// An exemplar with a property of every type that has a text form, each with values that test
// the edges of its text.
cKWRefPtr<cKWExemplar> _EveryTextType(const cKWPersistResourceKey& key = kExemplarKey)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
    exemplar->SetKey(key);
    const bool flags[] = {true, false, true};
    const Uint8 bytes[] = {0, 0x7f, 0xff};
    // Both ends of the range are here, and -1 has all bits set, so a lost sign or a wrong width
    // shows up on reading back.
    const Sint8 signedBytes[] = {-1, 0, 127, -128};
    const Uint16 halves[] = {0, 0xffff};
    const Sint16 signedHalves[] = {-2, 32767};
    const Uint32 words[] = {0, 0xdeadbeef};
    const Sint32 signedWords[] = {-1, 0x7fffffff};
    const Uint64 wides[] = {0x0123456789abcdefull, 0, 0xffffffffffffffffull};
    const Sint64 signedWides[] = {-2, Sint64(1) << 62};
    // Each of these can be spoilt by careless text: 0.1f has no exact binary value, 3.4e38f lies
    // near the largest Float32, -0.0f differs from 0 in its sign bit alone, and 1e-45f becomes the
    // smallest subnormal. _Describe compares bytes, so even the lost sign of a zero would be seen.
    const Float32 floats[] = {1.5f, -0.25f, 0.1f, 1e-7f, 3.4e38f, 123456.789f, -0.0f, 1e-45f};
    _Add(exemplar, 0x01, [](cKWVariant& v) { v.SetBool(true); });
    _Add(exemplar, 0x02, [](cKWVariant& v) { v.SetUint8(0xfe); });
    _Add(exemplar, 0x03, [](cKWVariant& v) { v.SetSint8(-1); });
    _Add(exemplar, 0x04, [](cKWVariant& v) { v.SetUint16(0xabcd); });
    _Add(exemplar, 0x05, [](cKWVariant& v) { v.SetSint16(-2); });
    _Add(exemplar, 0x06, [](cKWVariant& v) { v.SetUint32(42); });
    _Add(exemplar, 0x07, [](cKWVariant& v) { v.SetSint32(-42); });
    // The two halves differ and neither is zero, so a half that is dropped or swapped changes the
    // value.
    _Add(exemplar, 0x08, [](cKWVariant& v) { v.SetUint64(0x0000000100000002ull); });
    _Add(exemplar, 0x09, [](cKWVariant& v) { v.SetSint64(-3); });
    _Add(exemplar, 0x0a, [](cKWVariant& v) { v.SetFloat32(2.0f); });
    // Comma, quotes and equals sign also serve as syntax in a property line, so the reader must
    // not split the string at them. A closing brace or a line end is left out, because either
    // would push the whole record into the binary form.
    _Add(exemplar, 0x0b, [](cKWVariant& v) { v.SetString("a tree, \"quoted\" = 1"); });
    _Add(exemplar, 0x0c, [](cKWVariant& v) { v.SetString(""); });
    _Add(exemplar, 0x11, [&](cKWVariant& v) { v.SetBoolArray(flags, 3); });
    _Add(exemplar, 0x12, [&](cKWVariant& v) { v.SetUint8Array(bytes, 3); });
    _Add(exemplar, 0x13, [&](cKWVariant& v) { v.SetSint8Array(signedBytes, 4); });
    _Add(exemplar, 0x14, [&](cKWVariant& v) { v.SetUint16Array(halves, 2); });
    _Add(exemplar, 0x15, [&](cKWVariant& v) { v.SetSint16Array(signedHalves, 2); });
    _Add(exemplar, 0x16, [&](cKWVariant& v) { v.SetUint32Array(words, 2); });
    _Add(exemplar, 0x17, [&](cKWVariant& v) { v.SetSint32Array(signedWords, 2); });
    _Add(exemplar, 0x18, [&](cKWVariant& v) { v.SetUint64Array(wides, 3); });
    _Add(exemplar, 0x19, [&](cKWVariant& v) { v.SetSint64Array(signedWides, 2); });
    _Add(exemplar, 0x1a, [&](cKWVariant& v) { v.SetFloat32Array(floats, 8); });
    // One element in an array must stay an array: the count of 1 in the text is what keeps it
    // apart from a single value, whose count is written as 0.
    _Add(exemplar, 0x1b, [&](cKWVariant& v) { v.SetUint32Array(words, 1); });
    return exemplar;
}

// Types the text form cannot carry, on top of the ones above.
void _AddBinaryOnlyTypes(cIKWExemplar* exemplar)
{
    const Float64 doubles[] = {0.1, -1e300};
    const char chars[] = {'a', 'b'};
    const Uint16 wideChars[] = {0x263a};
    // The last byte is zero, so a reader that treated the block as a C string would lose it.
    const Uint8 block[] = {1, 2, 3, 0};
    _Add(exemplar, 0x21, [](cKWVariant& v) { v.SetFloat64(0.1); });
    _Add(exemplar, 0x22, [&](cKWVariant& v) { v.SetFloat64Array(doubles, 2); });
    _Add(exemplar, 0x23, [](cKWVariant& v) { v.SetChar('x'); });
    _Add(exemplar, 0x24, [](cKWVariant& v) { v.SetWideChar(0x263a); });
    _Add(exemplar, 0x25, [](cKWVariant& v) { v.SetByteChar(0xe9); });
    _Add(exemplar, 0x26, [&](cKWVariant& v) { v.SetCharArray(chars, 2); });
    _Add(exemplar, 0x27, [&](cKWVariant& v) { v.SetWideCharArray(wideChars, 1); });
    _Add(exemplar, 0x28, [&](cKWVariant& v) { v.SetBlock(block, 4); });
    _Add(exemplar, 0x29, [](cKWVariant& v) { v.SetEmpty(); });
    // In the text form an array without elements looks just like a single value with nothing in
    // its braces, and reads back as a single 0. The binary form keeps it an array.
    _Add(exemplar, 0x2a, [](cKWVariant& v) { v.SetUint32Array(nullptr, 0); });
    // A string has a text form, but not with this content: the text reader cuts at the first
    // closing brace, and a line end would break the property line in two.
    _Add(exemplar, 0x2b, [](cKWVariant& v) { v.SetString("with } and\r\n"); });
    _Add(exemplar, 0x2c,
         [](cKWVariant& v) { v.SetFloat32(std::numeric_limits<Float32>::infinity()); });
}

// Read and Write use records of their own outside the segment. Parents and references are still
// looked up through the manager, so a test that needs them puts those records in the segment
// first.
class ExemplarFile : public cExemplarDatabase
{
protected:
    // Reads the bytes as the record of the key into a new exemplar; ok tells the result.
    cKWRefPtr<cKWExemplar> Read(const cBytes& bytes, bool& ok,
                                const cKWPersistResourceKey& key = kExemplarKey)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
        // The key has to be set before the read, since the factory refuses an object whose key is
        // of another type.
        exemplar->SetKey(key);
        cKWRefPtr<cTestRecord> record(new cTestRecord(key, nullptr, true, bytes));
        // The exemplar is returned whether or not the read succeeds, so a test can look at the
        // properties that were added before a fault.
        ok = exemplarFactory->ReadExemplar(exemplar, record);
        return exemplar;
    }
    cKWRefPtr<cKWExemplar> Read(const std::string& text, bool& ok)
    {
        return Read(TextBytes(text), ok);
    }
    // The record an exemplar writes in the form asked for; empty when the write fails.
    cBytes Write(cIKWExemplar* exemplar, bool text)
    {
        cKWPersistResourceKey key;
        exemplar->GetKey(key);
        cKWRefPtr<cTestRecord> record(new cTestRecord(key, nullptr, true));
        // Set on each call, because the factory keeps the setting from the call before. Asking for
        // text is no promise of it: a value that text cannot hold turns the record binary.
        exemplarFactory->SetWriteText(text);
        // A written record has at least its signature, so an empty result can only mean that the
        // write failed.
        return exemplarFactory->WriteExemplar(exemplar, record) ? record->bytes : cBytes{};
    }
    std::string WriteText(cIKWExemplar* exemplar)
    {
        const cBytes bytes = Write(exemplar, true);
        return std::string(bytes.begin(), bytes.end());
    }
    void PutCohort(Uint32 instance, const cKWPersistResourceKey& parent,
                   std::initializer_list<cBytes> properties)
    {
        // The count is taken from the list and so is right by construction. Tests that need a
        // false count call BinaryRecord themselves.
        segment->Put(CohortKey(instance),
                     BinaryRecord("CQZB1###", parent, Uint32(properties.size()), properties));
    }
};

// Reads what a test feeds in and expects it refused, with a logged error naming the key.
struct cExemplarBadInput
{
    const char* name;
    cBytes bytes;
    // A part of the message for the fault meant, so that a record refused for some other reason
    // does not pass.
    const char* logged;
};

void _ExpectRefused(const cExemplarBadInput& input,
                    const std::function<cKWRefPtr<cKWExemplar>(const cBytes&, bool&)>& read)
{
    SCOPED_TRACE(input.name);
    testing::internal::CaptureStderr();
    // Starts as true, so a read that left it untouched would fail the check below.
    bool ok = true;
    read(input.bytes, ok);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    // The key in the log is type, group and instance, each as eight hex digits.
    EXPECT_NE(log.find("6534284a 00000100 00000077"), std::string::npos) << log;
    EXPECT_NE(log.find(input.logged), std::string::npos) << log;
}

cBytes _ExemplarUint32Value(Uint32 id, Uint32 value)
{
    return ValueProperty(id, 3, U32(value));
}

} // namespace

TEST_F(ExemplarFile, BinaryFormCarriesEveryTypeAndReadsBackTheSame)
{
    auto exemplar = _EveryTextType();
    _AddBinaryOnlyTypes(exemplar);
    const cBytes binary = Write(exemplar, false);
    ASSERT_FALSE(binary.empty());
    // The head is 24 bytes: 8 of signature, 12 of zero parent key and 4 of count. The count of 35
    // is 23 properties from _EveryTextType plus 12 from _AddBinaryOnlyTypes, so a property added
    // to either changes it.
    EXPECT_EQ(cBytes(binary.begin(), binary.begin() + 24),
              Join({TextBytes("EQZB1###"), cBytes(12, 0), U32(35)}));

    bool ok = false;
    auto back = Read(binary, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(_Describe(back->GetPropertySet()), _Describe(exemplar->GetPropertySet()));
    // Writing the copy must give the very same bytes, which also holds the order of the properties
    // fixed.
    EXPECT_EQ(Write(back, false), binary);
}

TEST_F(ExemplarFile, TextFormWritesEachTypeAsItsLine)
{
    struct cCase
    {
        const char* name;
        std::function<void(cKWVariant&)> set;
        // Runs from the type name to just before the closing brace; the loop adds the brace and
        // the line end.
        const char* line;
    };
    const Float32 floats[] = {1.5f, 2.0f, 0.0f};
    // In an array of Uint64 the first element is written without 0x and the next one with it,
    // while a single Uint64 has the prefix. The expected line below pins this down to the
    // character.
    const Uint64 wides[] = {0x0000000100000002ull, 3};
    const bool flags[] = {true, false};
    // Negative numbers are written widened to 32 bits and others at their own width, so -2 becomes
    // 0xfffffffe and 2 becomes 0x0002 within the same array.
    const Sint16 halves[] = {-2, 2};
    // Floats come out in plain decimal with no needless digits: 2.0 as 2, and 1e-7 as 0.0000001
    // rather than with an exponent. The count after the type is 0 for a single value and the
    // number of elements for an array.
    const cCase cases[] = {
        {"Uint32", [](cKWVariant& v) { v.SetUint32(42); }, "Uint32:0:{0x0000002a"},
        {"Sint16", [](cKWVariant& v) { v.SetSint16(-2); }, "Sint16:0:{0xfffffffe"},
        {"Sint8", [](cKWVariant& v) { v.SetSint8(-1); }, "Sint8:0:{0xffffffff"},
        {"Uint8", [](cKWVariant& v) { v.SetUint8(7); }, "Uint8:0:{0x07"},
        {"Uint64", [](cKWVariant& v) { v.SetUint64(0x0000000100000002ull); },
         "Uint64:0:{0x0000000100000002"},
        {"Bool", [](cKWVariant& v) { v.SetBool(false); }, "Bool:0:{False"},
        {"Float32", [](cKWVariant& v) { v.SetFloat32(1.5f); }, "Float32:0:{1.5"},
        {"Float32 whole", [](cKWVariant& v) { v.SetFloat32(2.0f); }, "Float32:0:{2"},
        {"Float32 zero", [](cKWVariant& v) { v.SetFloat32(0.0f); }, "Float32:0:{0"},
        {"Float32 small", [](cKWVariant& v) { v.SetFloat32(1e-7f); }, "Float32:0:{0.0000001"},
        {"Float32 array", [&](cKWVariant& v) { v.SetFloat32Array(floats, 3); },
         "Float32:3:{1.5,2,0"},
        {"Uint64 array", [&](cKWVariant& v) { v.SetUint64Array(wides, 2); },
         "Uint64:2:{0000000100000002,0x0000000000000003"},
        {"Bool array", [&](cKWVariant& v) { v.SetBoolArray(flags, 2); }, "Bool:2:{True,False"},
        {"Sint16 array", [&](cKWVariant& v) { v.SetSint16Array(halves, 2); },
         "Sint16:2:{0xfffffffe,0x0002"},
        {"empty Uint32 array", [](cKWVariant& v) { v.SetUint32Array(nullptr, 0); }, "Uint32:0:{"},
        {"String", [](cKWVariant& v) { v.SetString("Oak tree"); }, "String:0:{\"Oak tree\""},
    };
    for (const cCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
        exemplar->SetKey(kExemplarKey);
        _Add(exemplar, 0x1234abcd, c.set);
        // The whole record is compared, so the head, the count and the line ends are checked for
        // each type as well. The name in quotes is for people; other tests read lines whose name
        // braces are empty.
        EXPECT_EQ(WriteText(exemplar), std::string(kHead) + "PropCount=0x00000001\r\n" +
                                           "0x1234abcd:{\"unknown\"}=" + c.line + "}\r\n");
    }

    // The parent line names group, instance and type in that order.
    cKWRefPtr<cKWCohort> cohort(new cKWCohort);
    // Instance 0x33 and group 0x22 differ, so a line that swapped them could not pass.
    cohort->SetKey(CohortKey(0x33, 0x22));
    cKWRefPtr<cKWExemplar> child(new cKWExemplar);
    child->SetKey(kExemplarKey);
    child->SetParentCohort(cohort, false);
    EXPECT_EQ(WriteText(child), "EQZT1###\r\nParentCohort=Key:{0x00000022,0x00000033,0x05342861}"
                                "\r\nPropCount=0x00000000\r\n");
}

TEST_F(ExemplarFile, TextReadAndWrittenAgainIsTheSameText)
{
    const std::string text = WriteText(_EveryTextType());
    ASSERT_FALSE(text.empty());
    bool ok = false;
    auto back = Read(text, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(WriteText(back), text);
    // Equal texts alone would not show a loss that happens in the same way on both writes, so the
    // sets are compared too, down to their bytes.
    EXPECT_EQ(_Describe(back->GetPropertySet()), _Describe(_EveryTextType()->GetPropertySet()));
}

TEST_F(ExemplarFile, BinaryAndTextConvertIntoEachOtherWithoutLoss)
{
    const cBytes binary = Write(_EveryTextType(), false);
    bool ok = false;
    auto fromBinary = Read(binary, ok);
    ASSERT_TRUE(ok);
    // The text is made from what the binary reader built, not from the first exemplar, so a fault
    // in either reader or either writer breaks the last comparison. A type without a text form
    // must stay out of this set, or this write would quietly give binary.
    const std::string text = WriteText(fromBinary);
    auto fromText = Read(text, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Write(fromText, false), binary);
}

TEST_F(ExemplarFile, TextReaderTakesTheLinesItIsGiven)
{
    struct cCase
    {
        const char* name;
        std::string text;
        std::vector<Uint32> ids;
    };
    // There are four lines, while the counts below ask for three or two. The count decides how
    // many are read, and what follows is left alone.
    const std::string lines = "0x00000001:{\"a\"}=Uint32:0:{0x1}}\r\n"
                              "0x00000002:{\"b\"}=Uint32:0:{0x2}}\r\n"
                              "0x00000003:{\"c\"}=Uint32:0:{0x3}}\r\n"
                              "0x00000004:{\"d\"}=Uint32:0:{0x4}}\r\n";
    // Line names match in any case, with blanks around them and blank lines between. A number of
    // decimal digits alone is decimal and one with hex letters is hex, so the ids 16 and ff read
    // as 16 and 255.
    const cCase cases[] = {
        {"a count of three reads three lines",
         std::string(kHead) + "PropCount=3\r\n" + lines,
         {1, 2, 3}},
        {"keys of any case, bare line feeds and blank lines",
         "EQZT1###\r\n\n  parentcohort = Key:{0,0,0}\n\r\n\tPROPCOUNT\t=\t0x2\n\n" + lines,
         {1, 2}},
        {"decimal and hex numbers",
         std::string(kHead) + "PropCount=2\r\n" +
             "16:{}=Uint32:0:{10}}\r\nff:{}=Uint32:0:{ff}}\r\n",
         {16, 255}},
    };
    for (const cCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool ok = false;
        auto exemplar = Read(c.text, ok);
        ASSERT_TRUE(ok);
        std::vector<Uint32> ids;
        exemplar->GetPropertySet()->EnumProperties(
            [](cIKWProperty* property, void* context)
            { static_cast<std::vector<Uint32>*>(context)->push_back(property->GetPropertyID()); },
            &ids);
        EXPECT_EQ(ids, c.ids);
    }

    bool ok = false;
    // The same number rule holds inside a value: {10} is ten and not sixteen, {ff} is 255.
    auto numbers = Read(std::string(kHead) + "PropCount=2\r\n" +
                            "16:{}=Uint32:0:{10}}\r\nff:{}=Uint32:0:{ff}}\r\n",
                        ok);
    Uint32 value = 0;
    EXPECT_TRUE(GetPropertyUint32(numbers->GetPropertySet(), 16, value));
    EXPECT_EQ(value, 10u);
    EXPECT_TRUE(GetPropertyUint32(numbers->GetPropertySet(), 255, value));
    EXPECT_EQ(value, 0xffu);
}

TEST_F(ExemplarFile, TextValuesReadBackByTheirOwnRules)
{
    std::string text = std::string(kHead) + "PropCount=5\r\n" +
                       "1:{}=Uint32:0:{}\r\n"               // an empty array: scalar 0
                       "2:{}=String:0:{\"cut } here\"}\r\n" // cut at the first brace
                       "3:{}=Sint8:0:{0xffffffff}\r\n"      // cut to its width
                       "4:{}=Bool:0:{  TRUE story}\r\n"     // any case, after blanks
                       "5:{}=Float32:2:{ 1.25 , -3e2}\r\n"; // blanks around elements
    bool ok = false;
    auto exemplar = Read(text, ok);
    ASSERT_TRUE(ok);
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    const cKWVariant* empty = set->GetProperty(1)->GetPropertyValue();
    EXPECT_EQ(empty->GetType(), cKWVariant::kTypeUint32);
    // Nothing between the braces, with a count of 0, gives a single 0 and not an array.
    EXPECT_EQ(*empty->GetUint32Address(), 0u);
    cPXString string;
    ASSERT_TRUE(GetPropertyString(set, 2, string));
    // The cut at the brace leaves an opening quote, the word and a blank; neither the quote nor
    // the blank gets into the value.
    EXPECT_EQ(string.str(), "cut");
    Sint32 byte = 0;
    ASSERT_TRUE(GetPropertySint32(set, 3, byte));
    // Of 0xffffffff the low byte 0xff is kept, which is -1 as a Sint8, and reading it as a Sint32
    // carries the sign along.
    EXPECT_EQ(byte, -1);
    EXPECT_EQ(set->GetProperty(3)->GetPropertyValue()->GetType(), cKWVariant::kTypeSint8);
    bool flag = false;
    ASSERT_TRUE(GetPropertyBool(set, 4, flag));
    EXPECT_TRUE(flag);
    std::vector<Float32> floats;
    ASSERT_TRUE(GetPropertyFloat32Array(set, 5, floats));
    // 1.25 and -300 are exact in binary, so plain equality is enough here.
    EXPECT_EQ(floats, (std::vector<Float32>{1.25f, -300.0f}));
}

TEST_F(ExemplarFile, Float32TextReadsToTheNearestFloat32AndKeepsInfinitiesAndNaN)
{
    // The first text lies just above 1 + 2^-24, halfway between 1.0 and the next Float32, so the
    // nearest one is the upper, 0x3f800001. A double drops the last digit and lands exactly on the
    // half, which then rounds to the even 0x3f800000. A number too large for a Float32, such as
    // 1e40, becomes infinity and is no error.
    const struct
    {
        const char* text;
        Uint32 bits;
    } cases[] = {
        // Through a double this rounds to 1.0 first and then stays there.
        {"1.00000005960464477539062500001", 0x3f800001},
        {"inf", 0x7f800000},
        {"-inf", 0xff800000},
        {"1e40", 0x7f800000},
        {"+2", 0x40000000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        bool ok = false;
        auto exemplar =
            Read(std::string(kHead) + "PropCount=1\r\n1:{}=Float32:0:{" + c.text + "}\r\n", ok);
        ASSERT_TRUE(ok);
        const cKWVariant* value = exemplar->GetPropertySet()->GetProperty(1)->GetPropertyValue();
        // Comparing bits makes a miss by a single last place visible and shows both numbers in the
        // failure.
        EXPECT_EQ(std::bit_cast<Uint32>(*value->GetFloat32Address()), c.bits);
    }
    // A NaN keeps its sign bit through the text: 0xffc00000 is the negative quiet NaN.
    const Float32 specials[] = {std::numeric_limits<Float32>::infinity(),
                                -std::numeric_limits<Float32>::infinity(), std::nanf(""),
                                std::bit_cast<Float32>(Uint32{0xffc00000})};
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
    exemplar->SetKey(kExemplarKey);
    _Add(exemplar, 1, [&](cKWVariant& v) { v.SetFloat32Array(specials, 4); });
    const std::string text = WriteText(exemplar);
    EXPECT_NE(text.find("=Float32:4:{inf,-inf,nan,-nan}"), std::string::npos) << text;
    bool ok = false;
    auto back = Read(text, ok);
    ASSERT_TRUE(ok);
    std::vector<Float32> floats;
    ASSERT_TRUE(GetPropertyFloat32Array(back->GetPropertySet(), 1, floats));
    ASSERT_EQ(floats.size(), 4u);
    EXPECT_EQ(floats[0], specials[0]);
    EXPECT_EQ(floats[1], specials[1]);
    // A NaN is not equal even to itself, so the NaN elements are tested by kind and by sign bit
    // instead of by comparison.
    EXPECT_TRUE(std::isnan(floats[2]));
    EXPECT_FALSE(std::signbit(floats[2]));
    EXPECT_TRUE(std::isnan(floats[3]));
    EXPECT_TRUE(std::signbit(floats[3]));
}

TEST_F(ExemplarFile, Uint32TextReadsByTheTextFormsOwnRule)
{
    // Reading stops at the first character that cannot belong to the number, so a sign or a blank
    // in front gives 0, and 42xyz gives 42. Letters from a to f make the digits hex: 12ab is
    // 0x12ab. A number too large keeps its low 32 bits, so 4294967297, which is 2^32 + 1, reads as
    // 1.
    const struct
    {
        const char* text;
        Uint32 value;
    } cases[] = {
        {"-1", 0},
        {" 42", 0},
        {"42xyz", 42},
        {"12ab", 0x12ab},
        {"0x1f,", 0x1f},
        {"4294967297", 1},
        {"0x123456789", 0x23456789},
        {"ff", 0xff},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        bool ok = false;
        auto exemplar =
            Read(std::string(kHead) + "PropCount=1\r\n1:{}=Uint32:0:{" + c.text + "}\r\n", ok);
        ASSERT_TRUE(ok);
        // Starts at a number that no case expects, so a value left unset cannot pass for a result.
        Uint32 value = 99;
        ASSERT_TRUE(GetPropertyUint32(exemplar->GetPropertySet(), 1, value));
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(ExemplarFile, OnlyTheFirstFourSignatureBytesTellTheForm)
{
    // The last four bytes of a signature may be anything: EQZBxyzw reads as well as EQZB1###, and
    // the text form is as lenient with EQZT2!!! below.
    for (const char* signature : {"EQZB1###", "EQZBxyzw"})
    {
        bool ok = false;
        auto exemplar = Read(BinaryRecord(signature, {}, 1, {_ExemplarUint32Value(9, 99)}), ok);
        EXPECT_TRUE(ok) << signature;
        EXPECT_TRUE(exemplar->GetPropertySet()->HasProperty(9));
    }
    bool ok = false;
    Read("EQZT2!!!\r\nParentCohort=Key:{0,0,0}\r\nPropCount=0\r\n", ok);
    EXPECT_TRUE(ok);

    // A cohort record is no exemplar record.
    testing::internal::CaptureStderr();
    // Apart from its signature this is a well-formed empty record, so the refusal can come from
    // nothing else.
    Read(BinaryRecord("CQZB1###", {}, 0, {}), ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("record of neither form"),
              std::string::npos);
}

TEST_F(ExemplarFile, RejectsBadBinaryRecords)
{
    // Pieces of this record make the truncated cases: the parent key fills bytes 8 to 19 and the
    // count bytes 20 to 23, so a cut at 14 falls inside the key, a cut at 22 inside the count, and
    // dropping the last byte shortens the value.
    const cBytes good = BinaryRecord("EQZB1###", {}, 1, {_ExemplarUint32Value(1, 2)});
    // A count that the remaining bytes cannot hold is refused before a property is read. The
    // truncated second property therefore follows a first one with an eight-byte value: that
    // leaves room enough for a count of 2, and the fault is met inside the property itself.
    const cExemplarBadInput cases[] = {
        {"empty record", {}, "too short for its signature"},
        {"another signature", TextBytes("EQZX1###"), "neither form"},
        {"truncated parent key", cBytes(good.begin(), good.begin() + 14), "inside the parent key"},
        {"truncated count", cBytes(good.begin(), good.begin() + 22), "before the property count"},
        {"truncated property", cBytes(good.begin(), good.end() - 1), "unreadable value"},
        {"truncated second property",
         BinaryRecord("EQZB1###", {}, 2, {ValueProperty(1, 4, cBytes(8, 0)), U8(7)}),
         "inside a property"},
        {"count larger than the record", BinaryRecord("EQZB1###", {}, 0x40000000, {}),
         "property count larger than the record"},
        {"count one more than given", BinaryRecord("EQZB1###", {}, 2, {_ExemplarUint32Value(1, 2)}),
         "property count larger than the record"},
        {"unknown kind", BinaryRecord("EQZB1###", {}, 1, {Join({U32(1), U8(2), U32(0)})}),
         "unknown property kind"},
        {"unknown value type", BinaryRecord("EQZB1###", {}, 1, {ValueProperty(1, 0x20, U32(0))}),
         "unreadable value"},
        {"array longer than the record",
         BinaryRecord("EQZB1###", {}, 1,
                      {ValueProperty(1, 0x8003, Join({U32(0x10000000), U32(5)}))}),
         "unreadable value"},
        {"string longer than the limit",
         BinaryRecord("EQZB1###", {}, 1, {ValueProperty(1, 0x800c, Join({U32(300000), U32(0)}))}),
         "unreadable value"},
        {"parent cohort not found", BinaryRecord("EQZB1###", CohortKey(5), 0, {}),
         "parent cohort not found"},
        {"reference not found",
         BinaryRecord("EQZB1###", {}, 1, {ReferenceProperty(3, ExemplarKey(9))}),
         "referenced resource not found"},
        {"truncated reference", BinaryRecord("EQZB1###", {}, 1, {Join({U32(3), U8(1), U32(0)})}),
         "inside a resource reference"},
    };
    for (const cExemplarBadInput& input : cases)
        _ExpectRefused(input, [this](const cBytes& bytes, bool& ok) { return Read(bytes, ok); });

    // What was read before the fault stays.
    testing::internal::CaptureStderr();
    bool ok = true;
    // The first property is whole and the second breaks off after five bytes, so id 1 has been
    // added by the time the read fails.
    auto partial = Read(
        BinaryRecord("EQZB1###", {}, 2, {_ExemplarUint32Value(1, 2), Join({U32(2), U8(7)})}), ok);
    // Ends the capture; the text itself is not needed here.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(partial->HasLocalProperty(1));
}

TEST_F(ExemplarFile, RejectsBadTextRecords)
{
    const std::string head = kHead;
    // A property line counts only with its line end, and type names must match in case, unlike the
    // names that start the parent and count lines. Counts such as 0xffffffff lines or 4000000000
    // elements must end in an ordinary refusal once the data runs out.
    const cExemplarBadInput cases[] = {
        {"no line at all", TextBytes("EQZT1###"), "ends after its signature"},
        {"no parent line", TextBytes("EQZT1###\r\nPropCount=0\r\n"), "bad parent cohort line"},
        {"parent line without =", TextBytes("EQZT1###\r\nParentCohort\r\nPropCount=0\r\n"),
         "bad parent cohort line"},
        {"parent key of two numbers",
         TextBytes("EQZT1###\r\nParentCohort=Key:{1,2}\r\nPropCount=0\r\n"),
         "bad parent cohort line"},
        {"parent key without its head",
         TextBytes("EQZT1###\r\nParentCohort={0,0,0}\r\nPropCount=0\r\n"),
         "bad parent cohort line"},
        {"parent cohort not found",
         TextBytes("EQZT1###\r\nParentCohort=Key:{0x200,0x5,0x05342861}\r\nPropCount=0\r\n"),
         "parent cohort not found"},
        {"no count line", TextBytes(head), "bad property count line"},
        {"count line of another name", TextBytes(head + "Count=1\r\n"), "bad property count line"},
        {"fewer lines than the count", TextBytes(head + "PropCount=2\r\n1:{}=Uint32:0:{1}}\r\n"),
         "missing or bad property line"},
        {"last line without its end", TextBytes(head + "PropCount=1\r\n1:{}=Uint32:0:{1}}"),
         "missing or bad property line"},
        {"count far beyond the lines",
         TextBytes(head + "PropCount=0xffffffff\r\n1:{}=Uint32:0:{1}}\r\n"),
         "missing or bad property line"},
        {"property line without =", TextBytes(head + "PropCount=1\r\n1:{}Uint32:0:{1}}\r\n"),
         "missing or bad property line"},
        {"unknown type", TextBytes(head + "PropCount=1\r\n1:{}=Uint128:0:{1}}\r\n"),
         "unknown value type"},
        {"type of another case", TextBytes(head + "PropCount=1\r\n1:{}=uint32:0:{1}}\r\n"),
         "unknown value type"},
        {"no count", TextBytes(head + "PropCount=1\r\n1:{}=Uint32{1}}\r\n"),
         "without its type and count"},
        {"no brace", TextBytes(head + "PropCount=1\r\n1:{}=Uint32:0:1}\r\n"),
         "without its opening brace"},
        {"fewer elements than the count",
         TextBytes(head + "PropCount=1\r\n1:{}=Uint32:4000000000:{1,2}\r\n"),
         "fewer array elements than its count"},
        {"an empty value", TextBytes(head + "PropCount=1\r\n1:{}=}\r\n"),
         "without its type and count"},
    };
    for (const cExemplarBadInput& input : cases)
        _ExpectRefused(input, [this](const cBytes& bytes, bool& ok) { return Read(bytes, ok); });
}

TEST_F(ExemplarFile, ReadersRefuseAnObjectOfAnotherType)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
    // The exemplar gets a cohort's key, while the record is well formed and has an exemplar's key,
    // so the type in the object's key is the one thing to refuse.
    exemplar->SetKey(CohortKey(1));
    cKWRefPtr<cTestRecord> record(
        new cTestRecord(kExemplarKey, nullptr, true, BinaryRecord("EQZB1###", {}, 0, {})));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(exemplarFactory->ReadExemplar(exemplar, record));
    EXPECT_FALSE(exemplarFactory->WriteExemplar(exemplar, record));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("object of another type"),
              std::string::npos);
    // The refusal comes before a byte is read or written.
    EXPECT_EQ(record->position, 0u);
}

TEST_F(ExemplarFile, ExcludedIdsAreConsumedButNotAdded)
{
    // The reader consults mExcludedIDs for each property, and a derived class is the way to fill
    // it here.
    class cExcludingFactory : public cKWExemplarFactory
    {
    public:
        explicit cExcludingFactory(std::initializer_list<Uint32> ids) { mExcludedIDs = ids; }
    };
    cKWRefPtr<cKWExemplarFactory> factory(new cExcludingFactory({2, 3}));
    // The referenced record is there, so the read cannot fail on a lookup, whether or not an
    // excluded reference is resolved.
    segment->Put(ExemplarKey(9), BinaryRecord("EQZB1###", {}, 0, {}));
    // Id 4 comes after the excluded ones: if the bytes of 2 and 3 were not consumed, the reader
    // would take them for the start of the next property. The text below has no reference, as the
    // text form cannot hold one.
    const cBytes binary =
        BinaryRecord("EQZB1###", {}, 4,
                     {_ExemplarUint32Value(1, 1), _ExemplarUint32Value(2, 2),
                      ReferenceProperty(3, ExemplarKey(9)), _ExemplarUint32Value(4, 4)});
    const std::string text = std::string(kHead) + "PropCount=3\r\n1:{}=Uint32:0:{1}}\r\n" +
                             "2:{}=Uint32:0:{2}}\r\n4:{}=Uint32:0:{4}}\r\n";
    for (const cBytes& bytes : {binary, TextBytes(text)})
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
        exemplar->SetKey(kExemplarKey);
        cKWRefPtr<cTestRecord> record(new cTestRecord(kExemplarKey, nullptr, true, bytes));
        ASSERT_TRUE(factory->ReadExemplar(exemplar, record));
        std::vector<Uint32> ids;
        exemplar->GetPropertySet()->EnumProperties(
            [](cIKWProperty* property, void* context)
            { static_cast<std::vector<Uint32>*>(context)->push_back(property->GetPropertyID()); },
            &ids);
        EXPECT_EQ(ids, (std::vector<Uint32>{1, 4}));
    }
}

TEST_F(ExemplarFile, WhatTheTextFormCannotHoldIsSavedInTheBinaryForm)
{
    // The object serves SetResource when the reference is built, and the record put under the same
    // key lets the reference be found when the written bytes are read back.
    cKWRefPtr<cKWExemplar> referenced(new cKWExemplar);
    referenced->SetKey(ExemplarKey(9));
    segment->Put(ExemplarKey(9), BinaryRecord("EQZB1###", {}, 0, {}));
    struct cCase
    {
        const char* name;
        std::function<void(cIKWExemplar*)> add;
    };
    const cCase cases[] = {
        {"Float64", [](cIKWExemplar* e) { _Add(e, 1, [](cKWVariant& v) { v.SetFloat64(1); }); }},
        {"byte block",
         [](cIKWExemplar* e) { _Add(e, 1, [](cKWVariant& v) { v.SetBlock("ab", 2); }); }},
        {"empty value", [](cIKWExemplar* e) { _Add(e, 1, [](cKWVariant& v) { v.SetEmpty(); }); }},
        {"string with a brace",
         [](cIKWExemplar* e) { _Add(e, 1, [](cKWVariant& v) { v.SetString("a}b"); }); }},
        {"string with a line end",
         [](cIKWExemplar* e) { _Add(e, 1, [](cKWVariant& v) { v.SetString("a\nb"); }); }},
        {"resource reference",
         [&](cIKWExemplar* e)
         {
             cKWRefPtr<cKWResourceKeyProperty> property(new cKWResourceKeyProperty);
             property->SetPropertyID(1);
             property->SetResource(referenced);
             e->GetPropertySet()->AddProperty(property, false);
         }},
    };
    for (const cCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
        exemplar->SetKey(kExemplarKey);
        c.add(exemplar);
        // Text is asked for, yet the signature must be binary: one value that text cannot hold
        // moves the whole record to the other form.
        const cBytes bytes = Write(exemplar, true);
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "EQZB1###");
        bool ok = false;
        auto back = Read(bytes, ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(back->HasLocalProperty(1));
        // The text writer itself still refuses the value.
        cKWRefPtr<cTestRecord> record(new cTestRecord(kExemplarKey, nullptr, true));
        // A plain Uint32 goes through the same call with the same record, so the refusal just
        // before it is due to the value and not to the other arguments.
        cKWVariant value(Uint32(1));
        EXPECT_FALSE(exemplarFactory->WritePropertyText(
            "x", 1,
            *static_cast<const cIKWProperty*>(exemplar->GetPropertySet()->GetProperty(1))
                 ->GetPropertyValue(),
            record));
        EXPECT_TRUE(exemplarFactory->WritePropertyText("x", 1, value, record));
    }

    // An object value has no stored form in the binary form either.
    cKWRefPtr<cKWExemplar> holder(new cKWExemplar);
    holder->SetKey(kExemplarKey);
    // This sets a bare object and not a reference property, so there is no key that could be
    // stored in its place.
    holder->GetPropertySet()->SetPropertyObject(1, static_cast<cIKWExemplar*>(referenced.get()),
                                                false);
    holder->RebuildMergedProperties(nullptr);
    testing::internal::CaptureStderr();
    // There is no third form to fall back on, so the write fails and Write returns nothing.
    EXPECT_TRUE(Write(holder, false).empty());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("property not written"),
              std::string::npos);
}

// Parents and references through the resource manager

TEST_F(ExemplarFile, AnExemplarInheritsThroughAChainOfCohorts)
{
    // The nearest holder of an id wins. Id 1 comes from the first cohort as 10, id 2 from the
    // second as 200 over 20, and id 3 is 3000 on the binary exemplar, which sets it, but 300 on
    // the text one, which has no properties of its own.
    PutCohort(1, {}, {_ExemplarUint32Value(1, 10), _ExemplarUint32Value(2, 20)});
    PutCohort(2, CohortKey(1), {_ExemplarUint32Value(2, 200), _ExemplarUint32Value(3, 300)});
    segment->Put(kExemplarKey,
                 BinaryRecord("EQZB1###", CohortKey(2), 1, {_ExemplarUint32Value(3, 3000)}));
    segment->Put(ExemplarKey(0x78),
                 TextBytes("EQZT1###\r\nParentCohort=Key:{0x00000200,0x00000002,0x05342861}\r\n"
                           "PropCount=0\r\n"));

    for (const cKWPersistResourceKey& key : {kExemplarKey, ExemplarKey(0x78)})
    {
        auto exemplar = GetExemplar(key);
        ASSERT_TRUE(exemplar);
        const cIKWPropertyHolder* set = exemplar->GetPropertySet();
        Uint32 values[3] = {};
        for (Uint32 id = 1; id <= 3; ++id)
            EXPECT_TRUE(GetPropertyUint32(set, id, values[id - 1]));
        EXPECT_EQ(values[0], 10u);
        EXPECT_EQ(values[1], 200u);
        EXPECT_EQ(values[2], key == kExemplarKey ? 3000u : 300u);
        // The pointers are compared: the parent must be the object that the manager hands out for
        // the key, not a second copy.
        EXPECT_EQ(exemplar->GetParentCohort(), GetCohort(CohortKey(2)).get());
    }
    EXPECT_EQ(GetCohort(CohortKey(2))->GetParentCohort(), GetCohort(CohortKey(1)).get());
}

TEST_F(ExemplarFile, AZeroParentKeyClearsTheParentOnlyInTheBinaryForm)
{
    PutCohort(1, {}, {_ExemplarUint32Value(1, 10)});
    auto cohort = GetCohort(CohortKey(1));
    ASSERT_TRUE(cohort);
    const std::string text = std::string(kHead) + "PropCount=0\r\n";
    const cBytes binary = BinaryRecord("EQZB1###", {}, 0, {});
    for (const cBytes& bytes : {TextBytes(text), binary})
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
        exemplar->SetKey(kExemplarKey);
        // A parent set beforehand makes the difference visible; on a new exemplar both forms would
        // end with no parent.
        exemplar->SetParentCohort(cohort, false);
        cKWRefPtr<cTestRecord> record(new cTestRecord(kExemplarKey, nullptr, true, bytes));
        ASSERT_TRUE(exemplarFactory->ReadExemplar(exemplar, record));
        EXPECT_EQ(exemplar->GetParentCohort(), bytes == binary ? nullptr : cohort.get());
    }
}

TEST_F(ExemplarFile, ACohortChainThatLoopsIsRejected)
{
    // Cohorts 1 and 2 name each other as parent and cohort 3 names itself, so following parents
    // would never end without a check.
    PutCohort(1, CohortKey(2), {_ExemplarUint32Value(1, 1)});
    PutCohort(2, CohortKey(1), {_ExemplarUint32Value(2, 2)});
    PutCohort(3, CohortKey(3), {});
    segment->Put(kExemplarKey, BinaryRecord("EQZB1###", CohortKey(1), 0, {}));
    // Two exemplars that refer to each other.
    segment->Put(ExemplarKey(0x81),
                 BinaryRecord("EQZB1###", {}, 1, {ReferenceProperty(5, ExemplarKey(0x82))}));
    segment->Put(ExemplarKey(0x82),
                 BinaryRecord("EQZB1###", {}, 1, {ReferenceProperty(5, ExemplarKey(0x81))}));

    struct cCase
    {
        cKWPersistResourceKey key;
        // The log names the record that is met a second time, which need not be the one asked for:
        // the exemplar leads to cohort 1, then 2, then 1 again, so cohort 1 is named.
        const char* looped;
    };
    const cCase cases[] = {
        {kExemplarKey, "05342861 00000200 00000001"},
        {CohortKey(3), "05342861 00000200 00000003"},
        {ExemplarKey(0x81), "6534284a 00000100 00000081"},
    };
    for (const cCase& c : cases)
    {
        testing::internal::CaptureStderr();
        // Asked for by the common interface, so one line serves exemplars and cohorts alike and
        // the refusal cannot come from the kind.
        EXPECT_FALSE(Get<cIKWPersistResource>(c.key, kKWPersistResourceIID));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::string("loops back to the record in ") + c.looped),
                  std::string::npos)
            << log;
    }
}

TEST_F(ExemplarFile, ChainsDeeperThanTheLimitAreRejected)
{
    const Uint32 limit = cKWExemplarFactory::kMaxNesting;
    // Builds one cohort more than the limit, each with the one before it as parent; the first has
    // a zero key and ends the chain.
    for (Uint32 i = 1; i <= limit + 1; ++i)
        PutCohort(i, i > 1 ? CohortKey(i - 1) : cKWPersistResourceKey(),
                  {_ExemplarUint32Value(i, i)});
    // Every read of the chain fails, so nothing of it is cached.
    testing::internal::CaptureStderr();
    // The chain that is too long has to be tried first. Loading the shorter one would cache its
    // cohorts, and a parent taken from the cache needs no nested read.
    EXPECT_FALSE(GetCohort(CohortKey(limit + 1)));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("nest too deeply"), std::string::npos);
    EXPECT_FALSE(manager->IsResourceCached(CohortKey(1)));

    // A chain as long as the limit reads.
    auto deepest = GetCohort(CohortKey(limit));
    ASSERT_TRUE(deepest);
    Uint32 value = 0;
    // Id 1 is set on the first cohort alone, at the far end of the chain, so finding it shows that
    // the values came through all the links.
    EXPECT_TRUE(GetPropertyUint32(deepest->GetPropertySet(), 1, value));
}

TEST_F(ExemplarFile, AResourceReferenceHandsOutTheResourceAndKeepsItsKey)
{
    segment->Put(ExemplarKey(9), BinaryRecord("EQZB1###", {}, 1, {_ExemplarUint32Value(1, 91)}));
    segment->Put(kExemplarKey,
                 BinaryRecord("EQZB1###", {}, 1, {ReferenceProperty(5, ExemplarKey(9))}));
    auto exemplar = GetExemplar(kExemplarKey);
    ASSERT_TRUE(exemplar);
    auto referenced = GetExemplar(ExemplarKey(9));
    cIKWExemplar* found = nullptr;
    ASSERT_TRUE(exemplar->GetPropertySet()->GetPropertyObject(5, kKWExemplarIID,
                                                              reinterpret_cast<void**>(&found)));
    // The property gives the same object that the manager has for the key. The pointer carries a
    // reference of its own, which is why it is released next.
    EXPECT_EQ(found, referenced.get());
    found->Release();
    // Written again, the property is the key and not the content of the referenced exemplar, so
    // the bytes equal the record it was read from.
    EXPECT_EQ(Write(exemplar, false),
              BinaryRecord("EQZB1###", {}, 1, {ReferenceProperty(5, ExemplarKey(9))}));
}
