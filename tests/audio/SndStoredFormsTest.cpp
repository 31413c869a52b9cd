/*
 * Reads and writes register sets in their stored forms: comma-separated text, typed binary entries
 * and XML. The first fixture works on records in memory: sFormsRecord lends a stream over its
 * bytes, and FormsValues turns the resulting set into a map that can be compared in one step. The
 * second fixture sends the same forms, and hit lists, through a packed file, the resource factory
 * and the resource manager. Both install a global COM object in SetUp, through which engine
 * classes can be made by class id, and take it away in TearDown.
 */
#include "audio/cISndHitList.h"
#include "audio/cISndRegisterSetManager.h"
#include "audio/cISndXMLHandler.h"
#include "audio/engine/cSndEngineCOMDirector.h"
#include "audio/engine/cSndEngineService.h"
#include "audio/engine/cSndHitList.h"
#include "audio/engine/cSndPropertyElementHandler.h"
#include "audio/engine/cSndRegisterSet.h"
#include "audio/engine/cSndRegisterSetCodecs.h"
#include "audio/engine/cSndRegisterSetManager.h"
#include "audio/cISndTrack.h"
#include "audio/engine/cSndResourceFactory.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWPersistResourceManager.h"
#include "util/PXCRC.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include "tests/resdb/ResDBTestSupport.h"
#include "tests/util/TestFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// Register ids that the cases refer to by name. The last constant is not a register but the
// resource type whose records use the binary form.
constexpr Uint32 kFormsVolume = 0xff90aac8;
constexpr Uint32 kFormsSample = 0xffaec905;
constexpr Uint32 kFormsThreeD = 0xffcc156f;
constexpr Uint32 kFormsMapper = 0xff891eaa;
constexpr Uint32 kFormsVersion1Field = 0xff706616;
constexpr Uint32 kFormsOwnInstance = 0xff6f9546;
constexpr Uint32 kFormsEditor = 0xff1cdf6a;
constexpr Uint32 kFormsBinaryType = 0xebfee349;

// Puts the lowest byte first whatever the machine's own order: 0x2bea4862 becomes 62 48 ea 2b, the
// four bytes that a binary record starts with.
cBytes FormsWords(const std::vector<Uint32>& words)
{
    cBytes bytes;
    for (Uint32 word : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<Uint8>(word >> (8 * i)));
    return bytes;
}

cBytes FormsBytes(const std::string& text)
{
    return cBytes(text.begin(), text.end());
}

// The front is taken by value, so a chain such as magic + version + entry extends a copy, and a
// named piece can be used in several cases.
cBytes operator+(cBytes front, const cBytes& back)
{
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

std::string FormsText(const cBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A record over bytes, read through its read stream as the factory hands it on.
struct sFormsRecord
{
    explicit sFormsRecord(cBytes bytes = {})
        : record(new cTestRecord({0, 0, 0}, nullptr, true, std::move(bytes)))
    {
    }
    // The stream is asked for once and then kept, so repeated calls share one object. If the query
    // fails, the failure is recorded and null comes back.
    cIKWReadStream* Reader()
    {
        if (!reader)
            EXPECT_TRUE(KWQuery(static_cast<cIKWDBTypedRecord*>(record.get()), kKWReadStreamIID,
                                reader.AsOutParam()));
        return reader.get();
    }
    // What is written ends up in record->bytes. The tests compare it there or copy it into a
    // second record to read it back.
    cIKWWriteStream* Writer()
    {
        if (!writer)
            EXPECT_TRUE(KWQuery(static_cast<cIKWDBTypedRecord*>(record.get()), kKWWriteStreamIID,
                                writer.AsOutParam()));
        return writer.get();
    }
    // Members are destroyed in reverse order, so both streams are let go before the record they
    // came from.
    cKWRefPtr<cTestRecord> record;
    cKWRefPtr<cIKWReadStream> reader;
    cKWRefPtr<cIKWWriteStream> writer;
};

// A register set's values as text: "u:" numbers, "s:" signed, "f:" floats, "b:" booleans and
// "t:" strings.
std::map<Uint32, std::string> FormsValues(cISndRegisterSet& set)
{
    std::map<Uint32, std::string> values;
    Uint32 id = 0;
    cSndAnyValue* value = nullptr;
    // The values are looked at in place and not released; they stay the set's own. The type prefix
    // keeps an unsigned 1 apart from a boolean or signed 1, which plain numbers would hide.
    for (bool more = set.First(&id, &value); more; more = set.Next(&id, &value))
    {
        switch (value->GetType())
        {
            case kSndAnyUint32Type:
                values[id] = "u:" + std::to_string(static_cast<AnyUint32*>(value)->Get());
                break;
            case kSndAnySint32Type:
                values[id] = "s:" + std::to_string(static_cast<AnySint32*>(value)->Get());
                break;
            case kSndAnyFloat32Type:
                // std::to_string writes six decimals, so 2.5 appears as "f:2.500000", and
                // differences below that are not seen.
                values[id] = "f:" + std::to_string(static_cast<AnyFloat32*>(value)->Get());
                break;
            case kSndAnyBooleanType:
                values[id] = static_cast<AnyBoolean*>(value)->Get() ? "b:1" : "b:0";
                break;
            // Whatever is none of the four types above is taken to be a string. A further value
            // type needs its own case here, since the cast itself checks nothing.
            default: values[id] = "t:" + static_cast<AnyString*>(value)->Get().str(); break;
        }
    }
    return values;
}

// Has to write numbers just as FormsValues does, since the expected maps are built with it.
std::string FormsUint(Uint32 value)
{
    return "u:" + std::to_string(value);
}

// The engine module's classes, the XML reader among them, as the game's object factory.
class cFormsCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The object is a member of the fixtures, so the counts are fixed and no release can delete
    // it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return GetSndEngineCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

class SndStoredFormsTest : public ::testing::Test
{
protected:
    // Only a pointer to the member is handed out, so TearDown has to clear it before the fixture
    // goes away.
    void SetUp() override { KWSetCOM(&mCOM); }
    void TearDown() override { KWSetCOM(nullptr); }

    // The key is set before anything is read because reading compares with it: a definition whose
    // sample is its own instance, 0x99 by default, is refused.
    static cKWRefPtr<cSndSoundDefinition> Definition(Uint32 instance = 0x99)
    {
        cKWRefPtr<cSndSoundDefinition> definition(new cSndSoundDefinition());
        definition->SetKey({kSndSoundDefinitionType, 0, instance});
        return definition;
    }

    cFormsCOM mCOM;
};
} // namespace

TEST_F(SndStoredFormsTest, TextFormRecordsReadIntoTheirRegisters)
{
    struct sCase
    {
        const char* what;
        cBytes bytes;
        bool read;
        std::map<Uint32, std::string> values;
    };
    // Field 1 follows "TKDT,2,,". Here it holds 0x2a, the sample; fields 2 to 6 are empty, field 7
    // is 1, the 3D switch, and fields 8 to 27 are empty. Field 9, the mapper, is empty too, so a
    // default is stored: 0x7dcded3d when the 3D switch is set and 0x7dcded2d otherwise.
    const std::string threeD = "TKDT,2,,0x0000002a,,,,,,1,,,,,,,,,,,,,,,,,,,,,ETKD";
    const std::map<Uint32, std::string> threeDValues{
        {kFormsSample, FormsUint(42)}, {kFormsThreeD, FormsUint(1)}, {kFormsMapper, FormsUint(0x7dcded3d)}};
    // The version decides what a position means. The 1 in sixth place is the 3D switch in version
    // 0 but a register of its own in version 1, which therefore gets the other default mapper.
    // Version 1 also stops after 21 fields, so the 5 and 6 behind them are ignored. A length word,
    // a tag with two more words (12 bytes), or both may stand in front. Empty and cut records
    // still read, and give just the default mapper.
    const sCase cases[] = {
        {"version 2", FormsBytes(threeD), true, threeDValues},
        {"version 0 has no sixth field", FormsBytes("TKDT,0,,0x2a,,,,,1,ETKD"), true,
         threeDValues},
        {"version 1 has it", FormsBytes("TKDT,1,,0x2a,,,,,1,ETKD"), true,
         {{kFormsSample, FormsUint(42)}, {kFormsVersion1Field, FormsUint(1)}, {kFormsMapper, FormsUint(0x7dcded2d)}}},
        {"version 1 ends after the transpositions",
         FormsBytes("TKDT,1,," + std::string(21, ',') + "5,6,ETKD"), true,
         {{kFormsMapper, FormsUint(0x7dcded2d)}}},
        {"a mapper of its own, numbers in either base",
         FormsBytes("TKDT,2,,,,,,,,,,0x7dcded4d,,,-1,,,,,,,,,,,,,,,,ETKD"), true,
         {{kFormsMapper, FormsUint(0x7dcded4d)}, {kFormsVolume, FormsUint(0xffffffff)}}},
        {"a field that is no number reads 0", FormsBytes("TKDT,2,,,,,,,,,,,,,zz,ETKD"), true,
         {{kFormsMapper, FormsUint(0x7dcded2d)}, {kFormsVolume, FormsUint(0)}}},
        {"behind a length word", FormsWords({static_cast<Uint32>(threeD.size())}) +
                                     FormsBytes(threeD),
         true, threeDValues},
        {"behind the tag", FormsWords({0x544b4432, 7, 8}) + FormsBytes(threeD), true,
         threeDValues},
        {"behind a length word and the tag",
         FormsWords({static_cast<Uint32>(threeD.size() + 12), 0x544b4432, 7, 8}) +
             FormsBytes(threeD),
         true, threeDValues},
        {"no text at all", {}, true, {{kFormsMapper, FormsUint(0x7dcded2d)}}},
        {"shorter than a word", cBytes{'T', 'K'}, true, {{kFormsMapper, FormsUint(0x7dcded2d)}}},
        {"a length word and nothing after it", FormsWords({0}), true,
         {{kFormsMapper, FormsUint(0x7dcded2d)}}},
        {"a tag cut inside its header", FormsWords({0x544b4432, 7}), true,
         {{kFormsMapper, FormsUint(0x7dcded2d)}}},
        {"a definition that would play itself",
         FormsBytes("TKDT,2,,0x99,,,,,,1,,,,,,,,,,,,,,,,,,,,,ETKD"), false, {}},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        sFormsRecord record(test.bytes);
        // A fresh definition for each case, so that no register of the last one can fill a gap.
        cKWRefPtr<cSndSoundDefinition> definition = Definition();
        EXPECT_EQ(definition->ReadTextForm(record.Reader()), test.read);
        EXPECT_EQ(FormsValues(*definition), test.values);
    }
}

TEST_F(SndStoredFormsTest, TextFormWritesEveryFieldAndReadsBackTheSame)
{
    cKWRefPtr<cSndSoundDefinition> definition = Definition();
    definition->SetValue(kFormsVolume, AnyUint32(1024));
    definition->SetValue(kFormsMapper, AnyUint32(0x7dcded2d));
    // These two ids belong to fields 22 and 8, but hold a float and a signed number. Only unsigned
    // values are written, so both fields come out empty although the registers are set.
    definition->SetValue(0xff099db2, AnyFloat32(2.5f));
    definition->SetValue(0xffcc3b29, AnySint32(3));
    sFormsRecord written;
    EXPECT_TRUE(definition->WriteTextForm(written.Writer()));
    EXPECT_EQ(FormsText(written.record->bytes),
              "TKDT,2,,,,,,,,,,0x7dcded2d,,,1024,,,,,,,,,,,,,,,,ETKD")
        << "registers of another type are written empty";

    // Every field, then read back into an empty definition.
    const Uint32 ids[] = {0xffaec905, 0xff5f15e1, 0xff4dcd0d, 0xff050a94, 0xffb0333d, 0xff706616,
                          0xffcc156f, 0xffcc3b29, 0xff891eaa, 0xffae9ddb, 0xfff7b8df, 0xff90aac8,
                          0xff3c2160, 0xffd7ee4d, 0xff59fdd8, 0xff2d7cd1, 0xff0246fe, 0xffff4e79,
                          0xff595ffd, 0xff8dcfd8, 0xff69510b, 0xff099db2, 0xff53dbf3, 0xff3ec880,
                          0xff47f685, 0xffcaa344, 0xff303b1b};
    cKWRefPtr<cSndSoundDefinition> full = Definition();
    // Each field gets a different number, so a value read into the wrong register shows. The top
    // bit is set in all of them to test the sign: the third, 0x80000003, is written as -2147483645
    // and has to read back to the same bits.
    Uint32 value = 0x80000001;
    for (Uint32 id : ids)
        full->SetValue(id, AnyUint32(value++));
    sFormsRecord all;
    EXPECT_TRUE(full->WriteTextForm(all.Writer()));
    const std::string text = FormsText(all.record->bytes);
    EXPECT_EQ(text.substr(0, 19), "TKDT,2,,0x80000001,");
    EXPECT_NE(text.find(",-2147483645,"), std::string::npos) << "decimal fields are signed";
    sFormsRecord back(all.record->bytes);
    cKWRefPtr<cSndSoundDefinition> read = Definition();
    EXPECT_TRUE(read->ReadTextForm(back.Reader()));
    EXPECT_EQ(FormsValues(*read), FormsValues(*full));
}

TEST_F(SndStoredFormsTest, BinaryFormStoresTypedEntriesAndRefusesWhatItCannotHold)
{
    cKWRefPtr<cSndRegisterSet> volume(new cSndRegisterSet());
    volume->SetValue(kFormsVolume, AnyUint32(1024));
    sFormsRecord written;
    EXPECT_TRUE(WriteRegisterSet(written.Writer(), volume.get(), true));
    // The layout, 22 bytes in all: the magic word, a two-byte version of 1, a word with the number
    // of entries, and then for each entry its type, its register id and its value.
    const cBytes expected =
        FormsWords({0x2bea4862}) + cBytes{1, 0} + FormsWords({1, 0xeb61e4f7, 0xff90aac8, 1024});
    EXPECT_EQ(written.record->bytes, expected);

    // One value of each type that the binary form can hold. A signed number is left out because
    // the writer refuses it, as the end of this test shows.
    cKWRefPtr<cSndRegisterSet> mixed(new cSndRegisterSet());
    mixed->SetValue(1, AnyUint32(0xffffffff));
    mixed->SetValue(2, AnyBoolean(true));
    mixed->SetValue(3, AnyFloat32(0.25f));
    mixed->SetValue(4, AnyString("two words"));
    sFormsRecord both;
    EXPECT_TRUE(WriteRegisterSet(both.Writer(), mixed.get(), true));
    sFormsRecord back(both.record->bytes);
    cKWRefPtr<cSndRegisterSet> read(new cSndRegisterSet());
    EXPECT_TRUE(ReadRegisterSet(back.Reader(), read.get()));
    EXPECT_EQ(FormsValues(*read), FormsValues(*mixed));

    struct sCase
    {
        const char* what;
        cBytes bytes;
        bool read;
        std::map<Uint32, std::string> values;
    };
    // One whole entry: an unsigned number, register 5, value 6.
    const cBytes entry = FormsWords({0xeb61e4f7, 5, 6});
    // Version 0 reads like version 1, and version 2 is refused before any entry is stored. For the
    // unknown type only the type and the id are consumed, so the good entry has to follow
    // directly. In the last case the count promises far more than there is and the second entry
    // lacks its value: the read fails, yet the first entry stays in the set.
    const sCase cases[] = {
        {"version 0", FormsWords({0x2bea4862}) + cBytes{0, 0} + FormsWords({1}) + entry, true,
         {{5, FormsUint(6)}}},
        {"version 2", FormsWords({0x2bea4862}) + cBytes{2, 0} + FormsWords({1}) + entry, false,
         {}},
        {"the other magic goes to the binary reader, which refuses it",
         FormsWords({0xcbe750e0}) + cBytes{1, 0} + FormsWords({1}) + entry, false, {}},
        {"an unknown type stores nothing and reads no value",
         FormsWords({0x2bea4862}) + cBytes{1, 0} + FormsWords({2, 0x0c264712, 9}) + entry, true,
         {{5, FormsUint(6)}}},
        {"a cut entry keeps those before it",
         FormsWords({0x2bea4862}) + cBytes{1, 0} + FormsWords({0x7fffffff}) + entry +
             FormsWords({0xeb61e4f7, 7}),
         false, {{5, FormsUint(6)}}},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        sFormsRecord record(test.bytes);
        cKWRefPtr<cSndRegisterSet> set(new cSndRegisterSet());
        EXPECT_EQ(ReadRegisterSet(record.Reader(), set.get()), test.read);
        EXPECT_EQ(FormsValues(*set), test.values);
    }

    cKWRefPtr<cSndRegisterSet> signedSet(new cSndRegisterSet());
    // The binary form has no place for a signed number, while the XML form does, so whether a set
    // can be saved depends on the form as well as on its values.
    signedSet->SetValue(1, AnySint32(-3));
    sFormsRecord refused;
    EXPECT_FALSE(WriteRegisterSet(refused.Writer(), signedSet.get(), true));
    cKWRefPtr<cSndRegisterSet> empty(new cSndRegisterSet());
    sFormsRecord nothing;
    // An empty set is refused in both forms before a magic word or an XML heading goes out, so a
    // false result here leaves the record empty.
    EXPECT_FALSE(WriteRegisterSet(nothing.Writer(), empty.get(), true));
    EXPECT_FALSE(WriteRegisterSet(nothing.Writer(), empty.get(), false));
    EXPECT_TRUE(nothing.record->bytes.empty()) << "an empty set writes nothing";
}

TEST_F(SndStoredFormsTest, XMLFormWritesOneLinePerEntryAndReadsItBack)
{
    cKWRefPtr<cSndRegisterSet> volume(new cSndRegisterSet());
    volume->SetValue(kFormsVolume, AnyUint32(1024));
    sFormsRecord written;
    EXPECT_TRUE(WriteRegisterSet(written.Writer(), volume.get(), false));
    // Key and type are written in hexadecimal with eight digits, the value of an unsigned number
    // in decimal. The comparison covers the indent and line ends too.
    EXPECT_EQ(FormsText(written.record->bytes),
              "<?xml version=\"1.0\"?>\n<cKWPropertySetUint32>\n"
              "   <AnyUint32 key=\"0xff90aac8\" type=\"0xeb61e4f7\">1024</AnyUint32>\n"
              "</cKWPropertySetUint32>\n");

    cKWRefPtr<cSndRegisterSet> mixed(new cSndRegisterSet());
    mixed->SetValue(1, AnyUint32(0xffffffff));
    mixed->SetValue(2, AnySint32(-7));
    mixed->SetValue(3, AnyBoolean(true));
    mixed->SetValue(4, AnyBoolean(false));
    mixed->SetValue(5, AnyFloat32(0.5f));
    mixed->SetValue(6, AnyString("Track"));
    sFormsRecord all;
    EXPECT_TRUE(WriteRegisterSet(all.Writer(), mixed.get(), false));
    const std::string text = FormsText(all.record->bytes);
    // Unsigned numbers are written as signed decimals, so 0xffffffff becomes -1. Reading takes -1
    // back to the same 32 bits, which the comparison at the end relies on.
    EXPECT_NE(text.find("<AnyUint32 key=\"0x00000001\" type=\"0xeb61e4f7\">-1</AnyUint32>"),
              std::string::npos);
    EXPECT_NE(text.find(">0.500000</AnyFloat32>"), std::string::npos);
    sFormsRecord back(all.record->bytes);
    // Five bytes is the length of "<?xml", so a reader that did not go back to the start would
    // begin in the middle of the heading.
    back.record->position = 5;
    cKWRefPtr<cSndRegisterSet> read(new cSndRegisterSet());
    EXPECT_TRUE(ReadRegisterSet(back.Reader(), read.get())) << "read from the record's start";
    EXPECT_EQ(FormsValues(*read), FormsValues(*mixed));
}

TEST_F(SndStoredFormsTest, XMLDocumentsThatDoNotFitAreRefused)
{
    struct sCase
    {
        const char* what;
        std::string text;
        bool read;
        std::map<Uint32, std::string> values;
    };
    const std::string entry = "<AnyUint32 key=\"0x5\" type=\"0xeb61e4f7\">6</AnyUint32>";
    // Entries are stored as they are parsed, so a document that fails halfway leaves the ones
    // before the fault behind: register 5 is there although the result is false. Unlike the binary
    // form, an unknown type fails the whole read. Attributes may come in either order and extra
    // ones are ignored; a number made of white space alone reads as 0. The last case has a string
    // that a parser may deliver in pieces, which have to be joined.
    const sCase cases[] = {
        {"another root", "<Other>" + entry + "</Other>", false, {{1, FormsUint(1)}}},
        {"an unknown type", "<cKWPropertySetUint32>" + entry +
                                "<X key=\"7\" type=\"0x1\">1</X></cKWPropertySetUint32>",
         false, {{1, FormsUint(1)}, {5, FormsUint(6)}}},
        {"not well formed", "<cKWPropertySetUint32>" + entry +
                                "<AnyString key=\"8\" type=\"0x0b8bea18\">a<b</AnyString>"
                                "</cKWPropertySetUint32>",
         false, {{1, FormsUint(1)}, {5, FormsUint(6)}}},
        {"white space around the value",
         "<cKWPropertySetUint32>\n <AnyUint32 type=\"0xeb61e4f7\" key=\"0x5\" other=\"x\">\n"
         "</AnyUint32></cKWPropertySetUint32>",
         true, {{1, FormsUint(1)}, {5, FormsUint(0)}}},
        {"an empty record", "", false, {{1, FormsUint(1)}}},
        {"text split by a line end and a reference reads whole",
         "<cKWPropertySetUint32><AnyString key=\"0x8\" type=\"0x0b8bea18\">a&amp;b\nc"
         "</AnyString></cKWPropertySetUint32>",
         true, {{1, FormsUint(1)}, {8, "t:a&b\nc"}}},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        sFormsRecord record(FormsBytes(test.text));
        cKWRefPtr<cSndRegisterSet> set(new cSndRegisterSet());
        // Register 1 is there beforehand, to show that neither a failed nor a successful read
        // clears the set.
        set->SetValue(1, AnyUint32(1));
        EXPECT_EQ(ReadRegisterSet(record.Reader(), set.get()), test.read);
        EXPECT_EQ(FormsValues(*set), test.values);
    }

    // A string holding "<" is written as it is, so the document it gives cannot be read.
    cKWRefPtr<cSndRegisterSet> angle(new cSndRegisterSet());
    angle->SetValue(9, AnyString("a<b"));
    sFormsRecord written;
    EXPECT_TRUE(WriteRegisterSet(written.Writer(), angle.get(), false));
    EXPECT_NE(FormsText(written.record->bytes).find(">a<b</AnyString>"), std::string::npos);

    sFormsRecord unseekable(written.record->bytes);
    unseekable.record->canSeek = false;
    cKWRefPtr<cSndRegisterSet> set(new cSndRegisterSet());
    EXPECT_FALSE(ReadRegisterSet(unseekable.Reader(), set.get())) << "no rewind, no read";
}

TEST_F(SndStoredFormsTest, ResourcesChooseTheirFormByTheTypeOfTheirKey)
{
    cKWRefPtr<cSndRegisterSet> values(new cSndRegisterSet());
    values->SetValue(kFormsVolume, AnyUint32(1024));
    sFormsRecord xml;
    ASSERT_TRUE(WriteRegisterSet(xml.Writer(), values.get(), false));

    // A definition of the sound type notes its own instance, then reads a register set.
    cKWRefPtr<cSndSoundDefinition> definition(new cSndSoundDefinition());
    // The instance comes back in the result: besides the volume from the record, the definition
    // holds 0x77 in a register that the XML does not contain.
    definition->SetKey({kSndResourceTypeSound, 1, 0x77});
    sFormsRecord record(xml.record->bytes);
    EXPECT_TRUE(definition->Read(record.Reader(), 0, 0));
    EXPECT_EQ(FormsValues(*definition),
              (std::map<Uint32, std::string>{{kFormsVolume, FormsUint(1024)}, {kFormsOwnInstance, FormsUint(0x77)}}));

    struct sCase
    {
        Uint32 type;
        bool written;
        std::string starts;
    };
    // Two types give XML and one gives binary, recognised by its magic word with the low byte
    // first. An unknown type fails and writes nothing.
    const sCase cases[] = {{kSndResourceTypeSound, true, "<?xml"},
                           {kSndRegisterSetType, true, "<?xml"},
                           {kFormsBinaryType, true, "\x62\x48\xea\x2b"},
                           {0x12345678, false, ""}};
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.type);
        cKWRefPtr<cSndRegisterSetResource> set(new cSndRegisterSetResource());
        set->SetKey({test.type, 0, 1});
        set->SetValue(kFormsVolume, AnyUint32(1024));
        sFormsRecord out;
        EXPECT_EQ(set->Write(out.Writer(), 0, 0), test.written);
        EXPECT_EQ(FormsText(out.record->bytes).substr(0, test.starts.size()), test.starts);
        if (!test.written)
            continue;
        sFormsRecord in(out.record->bytes);
        cKWRefPtr<cSndRegisterSetResource> read(new cSndRegisterSetResource());
        // The key picks the form that Read expects, so it has to be set before the read and not
        // after.
        read->SetKey({test.type, 0, 1});
        EXPECT_TRUE(read->Read(in.Reader(), 0, 0));
        EXPECT_EQ(FormsValues(*read), FormsValues(*set));
    }
    // The type of the key alone is not enough: a plain register set resource with the text type
    // refuses the line that a cSndSoundDefinition would read.
    cKWRefPtr<cSndRegisterSetResource> text(new cSndRegisterSetResource());
    text->SetKey({kSndSoundDefinitionType, 0, 1});
    sFormsRecord line(FormsBytes("TKDT,2,,ETKD"));
    EXPECT_FALSE(text->Read(line.Reader(), 0, 0)) << "the text form is a definition's own";
}

// The factory serving a real resource manager over a packed file, as the game's data is read.
class SndResourceFactoryTest : public cTestFolder
{
protected:
    void SetUp() override
    {
        cTestFolder::SetUp();
        KWSetCOM(&mCOM);
        KWSetFrameWork(&mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(mpResources.get()));
        // The manager looks up a factory by type, so each type that a test loads has to be
        // registered here.
        for (Uint32 type : {kSndSoundDefinitionType, kSndResourceTypeSound, kSndRegisterSetType,
                            kFormsBinaryType, kSndHitListType})
            ASSERT_TRUE(mpResources->RegisterFactory(kSndResourceFactoryClassID, type, mpFactory));
    }
    void TearDown() override
    {
        // The segment is null in a test that packs nothing. Otherwise it is taken from the manager
        // before it is closed, so the manager does not keep a closed file. The manager shuts down
        // while the framework and the COM object are still installed; those go last.
        if (mpSegment)
        {
            mpResources->RemoveSegment(mpSegment);
            mpSegment->Close();
        }
        mpResources->Shutdown();
        mFrameWork.RemoveSystemService(mpResources.get());
        KWSetFrameWork(nullptr);
        KWSetCOM(nullptr);
        cTestFolder::TearDown();
    }

    // Writes the records to a new file, closes it, and opens it again without write access before
    // the manager gets it, so what is loaded has been through the file. TearDown knows only the
    // latest segment, so a test should pack once.
    void Pack(const std::vector<std::pair<cKWPersistResourceKey, cBytes>>& records)
    {
        mpSegment = new cKWDBSegmentPackedFile();
        mpSegment->InitDefault();
        mpSegment->SetPath(cPXString(PathOf("sounds.dat")));
        ASSERT_TRUE(mpSegment->Open(true, true));
        for (const auto& [key, bytes] : records)
            ASSERT_TRUE(mpSegment->WriteRecord(key, bytes.data(), static_cast<Uint32>(bytes.size())));
        ASSERT_TRUE(mpSegment->Close());
        ASSERT_TRUE(mpSegment->Open(true, false));
        ASSERT_TRUE(mpResources->AddSegment(mpSegment));
    }

    // A successful call hands over one reference, which Attach takes without adding another. A
    // refused resource gives an empty pointer. The iid has to be the one for T, since the cast to
    // void** checks nothing.
    template <typename T>
    cKWRefPtr<T> Get(const cKWPersistResourceKey& key, Uint32 iid)
    {
        cKWRefPtr<T> out;
        T* raw = nullptr;
        if (mpResources->GetResource(key, iid, reinterpret_cast<void**>(&raw), 0, 0))
            out.Attach(raw);
        return out;
    }

    cFormsCOM mCOM;
    cKWFrameWork mFrameWork;
    cKWRefPtr<cKWPersistResourceManager> mpResources{new cKWPersistResourceManager};
    cKWRefPtr<cSndResourceFactory> mpFactory{new cSndResourceFactory()};
    cKWRefPtr<cKWDBSegmentPackedFile> mpSegment;
};

TEST_F(SndResourceFactoryTest, CreateMakesTheObjectOfEachTypeWithItsOwnKey)
{
    cISndResource* raw = nullptr;
    ASSERT_TRUE(mpFactory->CreateInstance(kSndSoundDefinitionType, kSndResourceIID,
                                          reinterpret_cast<void**>(&raw)));
    cKWRefPtr<cISndResource> definition;
    definition.Attach(raw);
    // Attach adds no reference, so a count of 1 shows that the factory kept none for itself.
    EXPECT_EQ(definition->GetRefCount(), 1u) << "the caller's is the only reference";
    cKWPersistResourceKey key;
    // The factory knows the type but not which record it is for, so group and instance are still
    // 0; the real key comes with the load.
    EXPECT_EQ(*definition->GetKey(key), cKWPersistResourceKey(kSndSoundDefinitionType, 0, 0));
    cKWRefPtr<cISndRegisterSet> registers;
    ASSERT_TRUE(KWQuery(definition.get(), kSndRegisterSetIID, registers.AsOutParam()));
    // A definition made directly with new starts without registers. These two, the parent and the
    // "Track" string, are added by the factory, so loaded definitions have them too.
    EXPECT_EQ(FormsValues(*registers),
              (std::map<Uint32, std::string>{{kSndParentRegister, FormsUint(kSndSoundDefaultsInstance)},
                                             {kFormsEditor, "t:Track"}}));

    struct sCase
    {
        Uint32 type;
        Uint32 iid;
        bool made;
    };
    // Success depends on the pair, not on the type alone: a hit list is made for its own interface
    // but refused as a register set. The last two types are not made by this factory.
    const sCase cases[] = {{kSndResourceTypeSound, kSndRegisterSetIID, true},
                           {kSndRegisterSetType, kSndRegisterSetIID, true},
                           {kFormsBinaryType, kKWPersistResourceIID, true},
                           {kSndHitListType, kSndHitListIID, true},
                           {kSndHitListType, kSndRegisterSetIID, false},
                           {kSndTrackClassID, kSndTrackIID, true},
                           {kSndTrackClassID, kKWPersistResourceIID, true},
                           {0xdb9a4f83, kSndResourceIID, false},
                           {0x2026960b, kSndResourceIID, false}};
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.type);
        cIKWUnknown* made = nullptr;
        EXPECT_EQ(mpFactory->CreateInstance(test.type, test.iid, reinterpret_cast<void**>(&made)),
                  test.made);
        if (made)
            made->Release();
    }
}

TEST_F(SndResourceFactoryTest, RecordsOfEveryKindLoadThroughTheResourceManager)
{
    // These two records hold the same bytes and differ only in their instance. The sample is 0x2a,
    // so under instance 0x1234 it loads and under 0x2a it names itself and is refused.
    const cKWPersistResourceKey text{kSndSoundDefinitionType, 0x2a5c31d0, 0x1234};
    const cKWPersistResourceKey self{kSndSoundDefinitionType, 0x2a5c31d0, 0x2a};
    const cKWPersistResourceKey hits{kSndHitListType, 0x11, 0x22};
    const cKWPersistResourceKey global{kSndRegisterSetResourceType, kSndRegisterSetResourceGroup,
                                       kSndGlobalRegisterSetInstance};
    const cKWPersistResourceKey bad{kFormsBinaryType, 1, 2};
    cKWRefPtr<cSndRegisterSet> values(new cSndRegisterSet());
    values->SetValue(kFormsVolume, AnyUint32(700));
    sFormsRecord xml;
    ASSERT_TRUE(WriteRegisterSet(xml.Writer(), values.get(), false));
    // The hit list is stored as a count followed by its ids: 2, then 7 and 9. The bad record has
    // the binary magic, but the word after it gives version 7, and only two bytes are left where
    // the count should be.
    Pack({{text, FormsBytes("TKDT,2,,0x0000002a,,,,,,1,,,,,,,,,,,,,,,,,,,,,ETKD")},
          {self, FormsBytes("TKDT,2,,0x0000002a,,,,,,1,,,,,,,,,,,,,,,,,,,,,ETKD")},
          {hits, FormsWords({2, 7, 9})},
          {global, xml.record->bytes},
          {bad, FormsWords({0x2bea4862, 7})}});

    cKWRefPtr<cISndRegisterSet> definition = Get<cISndRegisterSet>(text, kSndRegisterSetIID);
    ASSERT_TRUE(definition);
    // Three sources meet here: the parent and "Track" from the factory, the instance from the key,
    // and the sample and 3D switch from the text, with the mapper that follows from that switch.
    EXPECT_EQ(FormsValues(*definition),
              (std::map<Uint32, std::string>{{kSndParentRegister, FormsUint(kSndSoundDefaultsInstance)},
                                             {kFormsEditor, "t:Track"},
                                             {kFormsOwnInstance, FormsUint(0x1234)},
                                             {kFormsSample, FormsUint(42)},
                                             {kFormsThreeD, FormsUint(1)},
                                             {kFormsMapper, FormsUint(0x7dcded3d)}}));
    EXPECT_FALSE(Get<cISndRegisterSet>(self, kSndRegisterSetIID)) << "a sound that plays itself";
    EXPECT_FALSE(Get<cISndRegisterSet>(bad, kSndRegisterSetIID));

    cKWRefPtr<cISndHitList> list = Get<cISndHitList>(hits, kSndHitListIID);
    ASSERT_TRUE(list);
    Uint32 id = 0;
    EXPECT_EQ(list->Count(), 2u);
    // Positions count from 0, so 1 is the second id, 9.
    EXPECT_TRUE(list->GetAt(1, &id));
    EXPECT_EQ(id, 9u);
    cKWRefPtr<cISndResource> resource;
    ASSERT_TRUE(KWQuery(list.get(), kSndResourceIID, resource.AsOutParam()));
    cKWPersistResourceKey key;
    EXPECT_EQ(*resource->GetKey(key), hits);

    // The engine finds the list by its id among the groups of hit lists it was given.
    cKWRefPtr<cSndEngineService> engine(new cSndEngineService());
    // Group 0x10 has no such record, so the search has to go on to the second group to find the
    // list.
    ASSERT_TRUE(engine->AddTypeGroup(kSndHitListType, 0x10));
    ASSERT_TRUE(engine->AddTypeGroup(kSndHitListType, 0x11));
    cISndHitList* found = nullptr;
    ASSERT_TRUE(engine->FindHitList(0x22, 0, reinterpret_cast<void**>(&found)));
    cKWRefPtr<cISndHitList> foundList;
    foundList.Attach(found);
    // The list is still held from the load above, so the engine has to get that same object from
    // the manager and not a second one.
    EXPECT_EQ(found, list.get()) << "the cached list";
    EXPECT_FALSE(engine->FindHitList(0x23, 0, reinterpret_cast<void**>(&found)));

    // The register-set manager of the event service loads the global set from the data.
    cKWRefPtr<cSndRegisterSetManager> manager(new cSndRegisterSetManager());
    // Only the instance is passed. The manager supplies the type and group itself, and they have
    // to match the key under which the record was packed.
    EXPECT_TRUE(manager->LoadRegisterSet(kSndGlobalRegisterSetInstance));
    EXPECT_TRUE(manager->IsRegisterSetLoaded(kSndGlobalRegisterSetInstance));
    cKWRefPtr<cISndRegisterSet> globals =
        Get<cISndRegisterSet>(global, kSndRegisterSetIID);
    ASSERT_TRUE(globals);
    EXPECT_EQ(FormsValues(*globals), (std::map<Uint32, std::string>{{kFormsVolume, FormsUint(700)}}));
}

TEST_F(SndResourceFactoryTest, WrittenResourcesLoadBackTheSame)
{
    // Packing no records still creates the file and registers the segment. It is then opened again
    // with write access, which Pack gives up at its end and SaveResource needs.
    Pack({});
    ASSERT_TRUE(mpSegment->Close());
    ASSERT_TRUE(mpSegment->Open(true, true));

    cKWRefPtr<cSndSoundDefinition> definition(new cSndSoundDefinition());
    definition->SetValue(kFormsVolume, AnyUint32(1024));
    definition->SetValue(kFormsSample, AnyUint32(0x51));
    cKWRefPtr<cSndHitListResource> list(new cSndHitListResource());
    for (Uint32 each : {3, 4, 5})
        list->Add(each);
    const cKWPersistResourceKey definitionKey{kSndSoundDefinitionType, 1, 0x50};
    const cKWPersistResourceKey listKey{kSndHitListType, 1, 0x60};
    // The key is set on the object as well as passed to the save, because the form to write
    // follows from the type in the object's own key.
    definition->SetKey(definitionKey);
    list->SetKey(listKey);
    EXPECT_TRUE(mpResources->SaveResource(static_cast<cISndResource*>(definition.get()),
                                          definitionKey, mpSegment));
    EXPECT_TRUE(
        mpResources->SaveResource(static_cast<cISndResource*>(list.get()), listKey, mpSegment));
    ASSERT_TRUE(mpSegment->Close());
    ASSERT_TRUE(mpSegment->Open(true, false));

    cKWRefPtr<cISndRegisterSet> loaded = Get<cISndRegisterSet>(definitionKey, kSndRegisterSetIID);
    ASSERT_TRUE(loaded);
    // Picks out single registers instead of comparing whole maps, since a loaded definition also
    // holds the parent, the editor string, its instance and a mapper that were never set here.
    const std::map<Uint32, std::string> values = FormsValues(*loaded);
    EXPECT_EQ(values.at(kFormsVolume), FormsUint(1024));
    EXPECT_EQ(values.at(kFormsSample), FormsUint(0x51));
    cKWRefPtr<cISndHitList> hits = Get<cISndHitList>(listKey, kSndHitListIID);
    ASSERT_TRUE(hits);
    EXPECT_EQ(hits->Count(), 3u);
}

TEST_F(SndStoredFormsTest, PropertyElementsFillRegistersNamedByTheirCRC)
{
    cIKWUnknown* made = nullptr;
    ASSERT_TRUE(GetSndEngineCOMDirector()->GetClassObject(kSndPropertyElementHandlerClassID,
                                                           kSndPropertyElementHandlerIID,
                                                           reinterpret_cast<void**>(&made)));
    cKWRefPtr<cIKWUnknown> handle;
    handle.Attach(made);
    cKWRefPtr<cISndXMLHandler> xml;
    ASSERT_TRUE(KWQuery(handle.get(), kSndXMLHandlerIID, xml.AsOutParam()));
    // ReadDocument is not reached through the interface, so the pointer is cast down. This holds
    // only because the class id asked for above makes exactly this class.
    auto* handler = static_cast<cSndPropertyElementHandler*>(xml.get());

    // A register's id is built from its name: the 24-bit CRC fills the lower three bytes and 0xff
    // the top one. A renamed element therefore lands in another register.
    const Uint32 volume = 0xff000000 | PXStringCRC24("Volume", false);
    const Uint32 unnamed = 0xff000000 | PXStringCRC24("", false);
    struct sCase
    {
        const char* what;
        std::string document;
        bool read;
        std::map<Uint32, std::string> values;
    };
    // A Value attribute wins over the element's text (0x400, not 9), and the text is used when
    // there is none. A string with no name is still stored if it has a value, while one with
    // neither is skipped without an error, as are elements of other kinds. Numbers are stricter:
    // an unsigned one with a sign and a float with nothing in it fail the document.
    const sCase cases[] = {
        {"a number from its Value attribute",
         "<P><PropertyUint32Uint32 Name=\"Volume\" Value=\"0x400\">9</PropertyUint32Uint32></P>",
         true, {{volume, FormsUint(0x400)}}},
        {"a number from its text",
         "<P><PropertyUint32Uint32 Name=\"Volume\">12</PropertyUint32Uint32></P>", true,
         {{volume, FormsUint(12)}}},
        {"a float", "<P><PropertyUint32Float32 Name=\"Volume\" Value=\"2.5\"/></P>", true,
         {{volume, "f:" + std::to_string(2.5f)}}},
        {"a string, and one with no name",
         "<P><PropertyUint32String Name=\"Volume\">loud</PropertyUint32String>"
         "<PropertyUint32String Value=\"x\"/></P>",
         true, {{volume, "t:loud"}, {unnamed, "t:x"}}},
        {"nothing at all stores nothing", "<P><PropertyUint32String/><Other Name=\"Volume\">1"
                                          "</Other><PropertyStringString Name=\"a\" Value=\"b\"/></P>",
         true, {}},
        {"a number must start with a digit",
         "<P><PropertyUint32Uint32 Name=\"Volume\" Value=\"-1\"/></P>", false, {}},
        {"an empty number fails", "<P><PropertyUint32Float32 Name=\"Volume\"/></P>", false, {}},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        cKWRefPtr<cSndRegisterSet> set(new cSndRegisterSet());
        // The length is passed along, so the document is taken as a stretch of bytes and not as a
        // string that ends at a zero.
        EXPECT_EQ(handler->ReadDocument(set.get(), test.document.data(),
                                        static_cast<Uint32>(test.document.size())),
                  test.read);
        EXPECT_EQ(FormsValues(*set), test.values);
    }
}

namespace
{
// A version 2 definition with the given fields (1 to 27) set and the others empty.
cBytes FormsDefinition(const std::map<int, std::string>& fields)
{
    // Each field, set or empty, is followed by its comma, which keeps the positions right: {{11,
    // "3"}} gives ten empty fields, "3," and then sixteen more empty ones.
    std::string text = "TKDT,2,,";
    for (int field = 1; field <= 27; ++field)
        text += (fields.count(field) ? fields.at(field) : std::string()) + ",";
    return FormsBytes(text + "ETKD");
}
} // namespace

// A definition read from the game's data whose loop register holds more than a switch (a loop
// count, say) or whose level or switch registers lie past their largest value still plays, once:
// the value is dropped, the loop cleared, and the fault logged once per register.
TEST_F(SndStoredFormsTest, ARegisterPastItsRangePlaysTheSoundOnceAndIsLogged)
{
    // These registers are fields 11, 12 and 24 of the text form, the positions that the cases fill
    // in.
    constexpr Uint32 kLoop = 0xfff7b8df;
    constexpr Uint32 kVolume = 0xff90aac8;
    constexpr Uint32 kPan = 0xff3ec880;
    // The largest volume, 1024, and the lowest pan, 0, are still in range. A pan of -1 is read as
    // 0xffffffff and so lies past the upper end. In the volume and pan cases the loop field itself
    // is a valid 1, yet it has to come out as 0, because a fault in either one also ends the
    // looping.
    const struct
    {
        const char* what;
        std::map<int, std::string> fields;
        Uint32 dropped;     // 0: nothing is
        const char* logged; // register number in the message, or null
        Uint32 loop;
    } cases[] = {
        {"a loop count", {{11, "3"}}, kLoop, "register 51 ", 0},
        {"a volume past 1024, looping", {{11, "1"}, {12, "5000"}}, kVolume, "register 21 ", 0},
        {"a pan of -1", {{11, "1"}, {24, "-1"}}, kPan, "register 22 ", 0},
        {"in range, looping", {{11, "1"}, {12, "1024"}, {24, "0"}}, 0, nullptr, 1},
        {"in range, once", {{11, "0"}, {12, "0"}}, 0, nullptr, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        sFormsRecord record(FormsDefinition(c.fields));
        cKWRefPtr<cSndSoundDefinition> definition = Definition();
        testing::internal::CaptureStderr();
        // The range check belongs to Read, not to ReadTextForm: the text form test above keeps a
        // volume of 0xffffffff as it stands.
        EXPECT_TRUE(definition->Read(record.Reader(), 0, 0));
        // Ends the capture begun just before the read, so the text holds only what the read wrote
        // to the error stream.
        const std::string log = testing::internal::GetCapturedStderr();
        // Starts at 7, which no case expects, so a GetValue that left it alone would be noticed.
        AnyUint32 loop(7);
        EXPECT_TRUE(definition->GetValue(kLoop, loop));
        EXPECT_EQ(loop.GetBits(), c.loop);
        // A bad loop value is replaced by 0 and its register stays, so only the other registers
        // can be checked for absence.
        if (c.dropped != 0 && c.dropped != kLoop)
            EXPECT_FALSE(definition->HasValue(c.dropped));
        if (c.logged)
        {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
            // The message has to name the sound as well as the register: 0x99 is the instance that
            // Definition gives by default.
            EXPECT_NE(log.find("00000099"), std::string::npos) << log;
        }
        else
            EXPECT_EQ(log, "");
    }
}
