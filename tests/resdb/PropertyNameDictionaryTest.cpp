#include "resdb/cKWCohort.h"
#include "resdb/cKWCohortFactory.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWPropertyNameDictionary.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/util/TestFolder.h"
#include "util/cKWVariant.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

const cKWPersistResourceKey kExemplarKey{kKWExemplarType, 0x100, 0x77};
const cKWPersistResourceKey kCohortKey{kKWCohortType, 0x200, 0x78};

// The kinds' dictionaries outlive a test: each test starts and ends with no path and no names.
class PropertyNameDictionary : public cTestFolder
{
protected:
    void SetUp() override
    {
        cTestFolder::SetUp();
        _ClearPaths();
    }
    void TearDown() override
    {
        _ClearPaths();
        cTestFolder::TearDown();
    }

    static cKWPropertyNameDictionary& ExemplarNames()
    {
        return cKWExemplarFactory::GetPropertyNameDictionary();
    }
    static cKWPropertyNameDictionary& CohortNames()
    {
        return cKWCohortFactory::GetPropertyNameDictionary();
    }

    // A dictionary file of the given "key=value" lines under section "Properties".
    std::string WriteDictionary(const std::string& name, const std::string& lines) const
    {
        WriteFile(name, "[Properties]\r\n" + lines);
        return PathOf(name);
    }

    // The name a dictionary gives the id, or "(none)".
    static std::string NameOf(const cKWPropertyNameDictionary& dictionary, Uint32 id)
    {
        std::string name;
        return dictionary.GetName(id, name) ? name : "(none)";
    }

    // An object of the kind with one Uint32 property per id, holding the id.
    template <typename tObject>
    static cKWRefPtr<tObject> MakeObject(const cKWPersistResourceKey& key,
                                         const std::vector<Uint32>& ids)
    {
        cKWRefPtr<tObject> object(new tObject);
        object->SetKey(key);
        for (Uint32 id : ids)
        {
            cKWVariant value(id);
            object->GetPropertySet()->AddPropertyValue(id, &value, false);
        }
        return object;
    }

    // The text record the factory writes for the object.
    static std::string TextOf(cKWPersistResourceFactoryBase* factory,
                              cKWPersistResourceBase* object)
    {
        cKWPersistResourceKey key;
        object->GetKey(key);
        cKWRefPtr<cTestRecord> record(new cTestRecord(key, nullptr, true));
        if (!factory->WriteResourceData(object, record))
            return "(failed)";
        return std::string(record->bytes.begin(), record->bytes.end());
    }
    static std::string WriteExemplar(cKWExemplarFactory* factory, const std::vector<Uint32>& ids)
    {
        return TextOf(factory, MakeObject<cKWExemplar>(kExemplarKey, ids));
    }

    // The property lines of a text record, without its three head lines.
    static std::string PropertyLines(const std::string& text)
    {
        size_t at = 0;
        for (int line = 0; line < 3; ++line)
            at = text.find('\n', at) + 1;
        return text.substr(at);
    }

private:
    static void _ClearPaths()
    {
        ExemplarNames().SetPath("");
        CohortNames().SetPath("");
    }
};

} // namespace

TEST_F(PropertyNameDictionary, TheFifthFieldOfADescriptionIsTheName)
{
    struct cCase
    {
        const char* line;
        Uint32 id;
        const char* name;
    };
    const cCase cases[] = {
        {"0x10=Uint32,1,0,x,Five", 0x10, "Five"},
        {"0x11=a,b,c,d,Name,six", 0x11, "Name"},
        // The sixth field takes the rest, commas and all; the fifth stays the name.
        {"0x12=a,b,c,d,Name,six,seven,eight", 0x12, "Name"},
        {"0x13=a,b,c,d", 0x13, "(none)"},
        {"0x14=no commas at all", 0x14, "(none)"},
        {"0x15=a,b,c,d,", 0x15, ""},
        {"0x16=a,b,c,d, spaced name ,f", 0x16, " spaced name "},
        {"0x17=", 0x17, "(none)"},
        // Decimal unless "0x" or a hex letter says otherwise.
        {"24=a,b,c,d,Decimal", 24, "Decimal"},
        {"0X1A=a,b,c,d,Upper", 0x1a, "Upper"},
        {"1b=a,b,c,d,HexLetter", 0x1b, "HexLetter"},
        {"  0x1c  =  a,b,c,d,Trimmed  ", 0x1c, "Trimmed"},
        // A number too large to fit reads as the largest id.
        {"0x123456789=a,b,c,d,Overflow", 0xffffffff, "Overflow"},
    };
    std::string lines;
    for (const cCase& c : cases)
        lines += std::string(c.line) + "\r\n";
    ExemplarNames().SetPath(WriteDictionary("names.ini", lines));
    ASSERT_TRUE(ExemplarNames().Load());
    for (const cCase& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(NameOf(ExemplarNames(), c.id), c.name);
    }
}

TEST_F(PropertyNameDictionary, KeysThatAreNoPropertyAndBrokenLinesAreSkipped)
{
    WriteFile("names.ini", "[Other]\r\n0x23=a,b,c,d,OtherSection\r\n"
                           "[Properties]\r\n"
                           "0=a,b,c,d,Zero\r\n"
                           "zz=a,b,c,d,NotANumber\r\n"
                           "0x=a,b,c,d,BarePrefix\r\n"
                           "a line without an equals sign\r\n"
                           "=a,b,c,d,NoKey\r\n"
                           "\x01\xff\x7f junk \x80=a,b,c,d,Junk\r\n"
                           "; 0x20=a,b,c,d,Comment\r\n"
                           "0x21=a,b,c,d,First\r\n"
                           "0x21=a,b,c,d,Second\r\n"
                           "33=a,b,c,d,SameIdAgain\r\n"
                           "0x22=a,b,c,d,LastLineUnended");
    ExemplarNames().SetPath(PathOf("names.ini"));
    ASSERT_TRUE(ExemplarNames().Load());
    EXPECT_EQ(NameOf(ExemplarNames(), 0), "(none)");
    EXPECT_EQ(NameOf(ExemplarNames(), 0x20), "(none)");
    // The first of two entries for one id wins, as it does for repeated keys of an INI file.
    EXPECT_EQ(NameOf(ExemplarNames(), 0x21), "First");
    EXPECT_EQ(NameOf(ExemplarNames(), 0x22), "LastLineUnended");
    EXPECT_EQ(NameOf(ExemplarNames(), 0x23), "(none)");
}

TEST_F(PropertyNameDictionary, AFileThatCannotBeTakenLeavesNoNames)
{
    const std::string good = WriteDictionary("good.ini", "0x10=a,b,c,d,Good\r\n");
    // One byte past the limit is refused without being read; a file at the limit is read.
    WriteFile("large.ini", "[Properties]\r\n0x10=a,b,c,d,Large\r\n");
    std::filesystem::resize_file(PathOf("large.ini"), cKWPropertyNameDictionary::kMaxFileSize + 1);
    WriteFile("limit.ini", "[Properties]\r\n0x10=a,b,c,d,Limit\r\n");
    std::filesystem::resize_file(PathOf("limit.ini"), cKWPropertyNameDictionary::kMaxFileSize);
    MakeFolder("folder.ini");
    struct cCase
    {
        std::string path;
        bool loads;
        const char* name;
        const char* logged;
    };
    const cCase cases[] = {
        {PathOf("missing.ini"), false, "(none)", "no file at"},
        {PathOf("large.ini"), false, "(none)", "is larger than"},
        // A file without end is cut off at the limit as well.
        {"/dev/zero", false, "(none)", "is larger than"},
        {PathOf("folder.ini"), false, "(none)", "cannot read"},
        {PathOf("limit.ini"), true, "Limit", ""},
    };
    for (const cCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        ExemplarNames().SetPath(good);
        ASSERT_TRUE(ExemplarNames().Load());
        ExemplarNames().SetPath(c.path);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ExemplarNames().Load(), c.loads);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // Nothing of the earlier file survives a failed load.
        EXPECT_EQ(NameOf(ExemplarNames(), 0x10), c.name);
    }
}

TEST_F(PropertyNameDictionary, AnEmptyPathMeansNoNames)
{
    ExemplarNames().SetPath(WriteDictionary("names.ini", "0x10=a,b,c,d,Name\r\n"));
    ASSERT_TRUE(ExemplarNames().Load());
    ExemplarNames().SetPath("");
    EXPECT_TRUE(ExemplarNames().Load());
    EXPECT_EQ(NameOf(ExemplarNames(), 0x10), "(none)");
}

TEST_F(PropertyNameDictionary, TheTextFormNamesPropertiesFromTheKindsDictionary)
{
    ExemplarNames().SetPath(WriteDictionary("exemplar.ini", "0x10=a,b,c,d,Cost\r\n"
                                                            "0x11=a,b,c,d\r\n"
                                                            "0x12=a,b,c,d,Has=Equals\r\n"));
    CohortNames().SetPath(WriteDictionary("cohort.ini", "0x10=a,b,c,d,CohortCost\r\n"));
    cKWRefPtr<cKWExemplarFactory> exemplars(new cKWExemplarFactory);
    cKWRefPtr<cKWCohortFactory> cohorts(new cKWCohortFactory);

    const std::vector<Uint32> ids = {0x10, 0x11, 0x12, 0x13};
    const std::string text = WriteExemplar(exemplars, ids);
    // A name that would split the line when read back is written as "unknown".
    EXPECT_EQ(PropertyLines(text), "0x00000010:{\"Cost\"}=Uint32:0:{0x00000010}\r\n"
                                   "0x00000011:{\"unknown\"}=Uint32:0:{0x00000011}\r\n"
                                   "0x00000012:{\"unknown\"}=Uint32:0:{0x00000012}\r\n"
                                   "0x00000013:{\"unknown\"}=Uint32:0:{0x00000013}\r\n");
    EXPECT_EQ(PropertyLines(TextOf(cohorts, MakeObject<cKWCohort>(kCohortKey, {0x10}))),
              "0x00000010:{\"CohortCost\"}=Uint32:0:{0x00000010}\r\n");

    // The names are only a comment for the reader: the record reads back whole.
    cKWRefPtr<cKWExemplar> back(new cKWExemplar);
    back->SetKey(kExemplarKey);
    cKWRefPtr<cTestRecord> record(
        new cTestRecord(kExemplarKey, nullptr, true, cBytes(text.begin(), text.end())));
    ASSERT_TRUE(exemplars->ReadExemplar(back, record));
    EXPECT_EQ(TextOf(exemplars, back), text);
}

TEST_F(PropertyNameDictionary, EachFactoryLoadsTheSharedDictionaryOnItsFirstLookup)
{
    cKWRefPtr<cKWExemplarFactory> early(new cKWExemplarFactory);
    // Without a path the first lookup loads nothing, so a path set later still takes effect.
    EXPECT_EQ(PropertyLines(WriteExemplar(early, {0x10})),
              "0x00000010:{\"unknown\"}=Uint32:0:{0x00000010}\r\n");
    ExemplarNames().SetPath(WriteDictionary("names.ini", "0x10=a,b,c,d,Before\r\n"));
    EXPECT_EQ(PropertyLines(WriteExemplar(early, {0x10})),
              "0x00000010:{\"Before\"}=Uint32:0:{0x00000010}\r\n");

    // A factory that has loaded keeps the names; a new one reads the file again, and the
    // dictionary is the kind's, so the first factory sees the new names too.
    WriteDictionary("names.ini", "0x10=a,b,c,d,After\r\n");
    EXPECT_EQ(PropertyLines(WriteExemplar(early, {0x10})),
              "0x00000010:{\"Before\"}=Uint32:0:{0x00000010}\r\n");
    cKWRefPtr<cKWExemplarFactory> late(new cKWExemplarFactory);
    EXPECT_EQ(PropertyLines(WriteExemplar(late, {0x10})),
              "0x00000010:{\"After\"}=Uint32:0:{0x00000010}\r\n");
    EXPECT_EQ(PropertyLines(WriteExemplar(early, {0x10})),
              "0x00000010:{\"After\"}=Uint32:0:{0x00000010}\r\n");
}

TEST_F(PropertyNameDictionary, AMissingDictionaryNamesEveryPropertyUnknown)
{
    ExemplarNames().SetPath(PathOf("missing.ini"));
    cKWRefPtr<cKWExemplarFactory> factory(new cKWExemplarFactory);
    testing::internal::CaptureStderr();
    const std::string text = WriteExemplar(factory, {0x10, 0x20});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no file at"), std::string::npos);
    EXPECT_EQ(PropertyLines(text), "0x00000010:{\"unknown\"}=Uint32:0:{0x00000010}\r\n"
                                   "0x00000020:{\"unknown\"}=Uint32:0:{0x00000020}\r\n");
}

TEST_F(PropertyNameDictionary, APropertyLineRefusesANameTheReaderWouldSplit)
{
    cKWRefPtr<cKWExemplarFactory> factory(new cKWExemplarFactory);
    const cKWVariant value(Uint32(1));
    for (const char* name : {"a=b", "a\nb", "a\rb"})
    {
        SCOPED_TRACE(name);
        cKWRefPtr<cTestRecord> record(new cTestRecord(kExemplarKey, nullptr, true));
        EXPECT_FALSE(factory->WritePropertyText(name, 1, value, record));
        EXPECT_TRUE(record->bytes.empty());
    }
    cKWRefPtr<cTestRecord> record(new cTestRecord(kExemplarKey, nullptr, true));
    EXPECT_TRUE(factory->WritePropertyText("a \"quoted\" {name}", 1, value, record));
    EXPECT_EQ(std::string(record->bytes.begin(), record->bytes.end()),
              "0x00000001:{\"a \"quoted\" {name}\"}=Uint32:0:{0x00000001}\r\n");
}
