/*
 * Checks how localized texts are found, kept and refreshed. A text is a record whose group is
 * shifted by the current language, with the unshifted group as the fallback, and it can be named
 * directly, by a string object, by a property or by an exemplar. Looked-up texts are kept, so many
 * tests ask first, then change the records, the segments or the language, and ask again. The
 * fixtures supply a resource manager with a test segment and the text factory; one of them adds a
 * packed file on disk.
 */
#include "framework/cPXLanguageManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cIKWRawDataResource.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWPropertyHolder.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "resdb/cVYRLocalizedString.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/util/TestFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

constexpr Uint32 kGroup = 0x4a00;

cKWPersistResourceKey _TextKey(Uint32 group, Uint32 instance)
{
    return {kKWTextResourceType, group, instance};
}

// Text records served through the text factory.
class cTextServices : public cExemplarServices
{
public:
    cTextServices()
    {
        // The member initializer of `textFactory` has run by the time this body starts, although
        // it is declared last. Without the registration, no text record could be turned into a
        // resource.
        EXPECT_TRUE(
            manager->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType, textFactory));
    }

    void PutText(Uint32 group, Uint32 instance, const std::string& text)
    {
        // Each test that uses this stores its text before looking it up for the first time.
        // Rewrites after a look-up go through the segment's write calls, as those must make the
        // new text visible.
        segment->Put(_TextKey(group, instance), TextBytes(text));
    }

    cKWRefPtr<cKWTextResourceFactory> textFactory{new cKWTextResourceFactory};
};

// The text services with an optional current language.
class LocalizedText : public ::testing::Test, public cTextServices
{
protected:
    // This body runs before the services in the base class are torn down, so the language
    // manager's own reference is given up while they still exist.
    ~LocalizedText() override
    {
        if (mpLanguages)
            mpLanguages->Release();
    }

    void SetLanguage(Uint32 language)
    {
        // The manager is made on the first call, so a test that never sets a language runs without
        // one and finds its texts in the plain group. Later calls only switch the language.
        if (!mpLanguages)
        {
            mpLanguages = new cPXLanguageManager;
            mpLanguages->AddRef();
            ASSERT_TRUE(KWFrameWork()->AddSystemService(mpLanguages));
        }
        ASSERT_TRUE(mpLanguages->SetCurrentLanguage(language));
    }

private:
    cPXLanguageManager* mpLanguages = nullptr;
};

} // namespace

TEST(TextResource, AnswersBothFacesOnOneCount)
{
    cKWRefPtr<cKWTextResourceFactory> factory = new cKWTextResourceFactory;
    void* raw = nullptr;
    // A type the factory does not serve is refused, and the out pointer stays null.
    EXPECT_FALSE(factory->CreateInstance(kKWRawDataResourceType, kKWStringIID, &raw));
    EXPECT_EQ(raw, nullptr);
    ASSERT_TRUE(factory->CreateInstance(kKWTextResourceType, kKWPersistResourceIID, &raw));
    cKWRefPtr<cIKWPersistResource> resource;
    resource.Attach(static_cast<cIKWPersistResource*>(raw));
    // CreateInstance handed out one reference and Attach took it over without adding another.
    EXPECT_EQ(resource->GetRefCount(), 1u);

    cKWRefPtr<cIKWString> text;
    ASSERT_TRUE(KWQuery(resource, kKWStringIID, text.AsOutParam()));
    EXPECT_EQ(resource->GetRefCount(), 2u) << "the string face counts on the resource's count";
    text.Reset();
    EXPECT_EQ(resource->GetRefCount(), 1u);
    cKWRefPtr<cIKWPersistResource> again;
    ASSERT_TRUE(KWQuery(resource, kKWUnknownIID, again.AsOutParam()));
    EXPECT_EQ(resource->GetRefCount(), 2u);
}

TEST(TextResource, ReadsAndWritesTheRecordsString)
{
    cKWRefPtr<cKWTextResourceFactory> factory = new cKWTextResourceFactory;
    cKWRefPtr<cTestRecord> record =
        new cTestRecord(_TextKey(1, 2), nullptr, true, TextBytes("Hello, city"));
    void* raw = nullptr;
    // CreateResource both makes the resource and reads the record into it, so the text is there at
    // once.
    ASSERT_TRUE(factory->CreateResource(record, kKWStringIID, &raw));
    cKWRefPtr<cIKWString> text;
    text.Attach(static_cast<cIKWString*>(raw));
    EXPECT_STREQ(text->ToChar(), "Hello, city");

    cKWRefPtr<cIKWPersistResource> resource;
    ASSERT_TRUE(KWQuery(text, kKWPersistResourceIID, resource.AsOutParam()));
    cKWRefPtr<cTestRecord> written = new cTestRecord(_TextKey(1, 2), nullptr, true);
    ASSERT_TRUE(factory->Write(resource, written));
    // The written bytes go into a fresh record and are read from its start, so the result does not
    // depend on where writing left the first record.
    cKWRefPtr<cTestRecord> back = new cTestRecord(_TextKey(1, 2), nullptr, true, written->bytes);
    cPXString copy;
    ASSERT_TRUE(back->ReadString(copy));
    EXPECT_STREQ(copy.ToChar(), "Hello, city");

    // A resource of another type is neither read nor written.
    resource->SetType(kKWRawDataResourceType);
    EXPECT_FALSE(factory->Write(resource, written));
    EXPECT_FALSE(factory->Read(resource, back));
}

TEST(TextResource, TheDirectorMakesTheFactory)
{
    void* out = nullptr;
    ASSERT_TRUE(KWGetResDBCOMDirector()->GetClassObject(kKWTextResourceFactoryCID,
                                                        kKWPersistResourceFactoryIID, &out));
    // GetClassObject hands out a reference that no smart pointer holds, so it is given back by
    // hand.
    static_cast<cIKWUnknown*>(out)->Release();
}

TEST_F(LocalizedText, LanguageTextWinsAndTheBaseGroupStandsIn)
{
    // With language 5 the look-up tries group 0x4a05 first and then 0x4a00. Instance 1 exists only
    // in the base group, instance 2 in both, and instance 3 in neither.
    SetLanguage(5);
    PutText(kGroup, 1, "base one");
    PutText(kGroup, 2, "base two");
    PutText(kGroup + 5, 2, "language two");
    cPXString out("old");
    EXPECT_TRUE(VYRLoadLocalizedText(out, kGroup, 1));
    EXPECT_STREQ(out.ToChar(), "base one");
    EXPECT_TRUE(VYRLoadLocalizedText(out, kGroup, 2));
    EXPECT_STREQ(out.ToChar(), "language two");
    EXPECT_FALSE(VYRLoadLocalizedText(out, kGroup, 3));
    // The string still held "language two" from the look-up before; a failed one must empty it.
    EXPECT_TRUE(out.IsEmpty());
    // Language 5 shifts this group once more, to 0x4a0a, and the fallback is 0x4a05. Instance 1 is
    // in neither, although it exists in 0x4a00.
    EXPECT_FALSE(VYRLoadLocalizedText(out, kGroup + 5, 1))
        << "the base group of a shifted group is not the plain group";
}

TEST_F(LocalizedText, BulletsBecomeZeroWidthSpaces)
{
    // The literal is split because a hex escape takes in every hex digit that follows, and the
    // letter B would count as one. Both the bullet and the zero-width space are three bytes in
    // UTF-8, so the length stays the same.
    PutText(kGroup, 1,
            "A\xE2\x80\xA2"
            "B\xE2\x80\xA2\xE2\x80\xA2");
    cPXString out;
    ASSERT_TRUE(VYRLoadLocalizedText(out, kGroup, 1));
    EXPECT_EQ(out.str(), "A\xE2\x80\x8B"
                         "B\xE2\x80\x8B\xE2\x80\x8B");
    cVYRLocalizedString text(kGroup, 1, false);
    EXPECT_EQ(text.str(), out.str());
}

TEST_F(LocalizedText, StringsLoadByTheirOwnKey)
{
    PutText(kGroup, 7, "seven");
    cVYRLocalizedString text(kGroup, 7, false);
    EXPECT_STREQ(text.ToChar(), "seven");
    cKWPersistResourceKey key;
    text.GetKey(key);
    EXPECT_EQ(key, _TextKey(kGroup, 7));

    // Assigning text keeps the key, so a reload brings the text back.
    text = cPXString("changed");
    EXPECT_STREQ(text.ToChar(), "changed");
    EXPECT_TRUE(text.Load(false, false));
    EXPECT_STREQ(text.ToChar(), "seven");

    text.SetKey(_TextKey(kGroup, 8));
    EXPECT_STREQ(text.ToChar(), "seven") << "setting the key does not load";
    // Instance 8 has no record. The failed load clears the old text, so "seven" cannot be mistaken
    // for the text of the new key.
    EXPECT_FALSE(text.Load(false, false));
    EXPECT_TRUE(text.IsEmpty());

    cVYRLocalizedString never;
    EXPECT_FALSE(never.Load(false, false)) << "a key never set names nothing";
    // The third argument is a text here and not a flag: it stands in when the key has no record,
    // as with instance 9.
    cVYRLocalizedString fallback(kGroup, 9, "default");
    EXPECT_STREQ(fallback.ToChar(), "default");
    EXPECT_FALSE(fallback.ExpandTokens(nullptr, false));

    cVYRLocalizedString byKey;
    EXPECT_TRUE(byKey.InitFromKey(_TextKey(kGroup, 7), true));
    // The copy carries over both the key and the loaded text.
    cVYRLocalizedString copy(byKey);
    copy.GetKey(key);
    EXPECT_EQ(key, _TextKey(kGroup, 7));
    EXPECT_STREQ(copy.ToChar(), "seven");
}

TEST(LocalizedString, TextReferencesSetTheInstance)
{
    // The digits after the @ are hexadecimal with or without 0x, so 123 means 0x123. At most eight
    // are used: 0123456789 gives 0x01234567 and the rest is ignored. A text without a reference
    // gives instance 0.
    const struct
    {
        const char* text;
        Uint32 instance;
    } cases[] = {
        {"text@0x2a56cd9b", 0x2a56cd9b},
        {"text@2a56cd9b", 0x2a56cd9b},
        {"text@123", 0x123},
        {"text@0123456789", 0x01234567},
        {"caption", 0},
        {"", 0},
    };
    for (const auto& test : cases)
    {
        // No services are set up in this test: taking a key from a text looks up no record.
        cVYRLocalizedString text;
        text = test.text;
        text.SetKeyFromText(test.text);
        cKWPersistResourceKey key;
        text.GetKey(key);
        EXPECT_EQ(key, cKWPersistResourceKey(kKWTextResourceType, 0x6a231ea4, test.instance))
            << test.text;
        EXPECT_STREQ(text.ToChar(), test.text) << "the text itself stays";
    }
}

TEST_F(LocalizedText, PropertiesAndExemplarsNameTexts)
{
    PutText(kGroup, 0x33, "from a property");
    cKWRefPtr<cKWPropertyHolder> set = new cKWPropertyHolder;
    // The three numbers are type, group and instance. The type 0x1234 is not that of texts, yet
    // the text is found, so only the last two count.
    ASSERT_TRUE(SetPropertyUint32Array(set, 0x99, {0x1234, kGroup, 0x33}));
    cPXString out;
    EXPECT_TRUE(VYRLoadLocalizedTextFromProperty(out, set, 0x99)) << "the key's type is not used";
    EXPECT_STREQ(out.ToChar(), "from a property");
    EXPECT_FALSE(VYRLoadLocalizedTextFromProperty(out, set, 0x98));
    EXPECT_TRUE(cVYRLocalizedString::LoadFromProperty(out, set, 0x99, nullptr));

    // The exemplar's property holds a count of 3 and then type, group and instance, with a type of
    // 0 this time.
    segment->Put(ExemplarKey(0x55, 0x66),
                 BinaryRecord("EQZB1###", {}, 1,
                              {ValueProperty(0x99, 0x8003,
                                             Join({U32(3), U32(0), U32(kGroup), U32(0x33)}))}));
    // Emptied, so that the text left from the property look-up cannot pass for the exemplar's.
    out.Clear();
    // The instance comes before the group here, the reverse of the order in ExemplarKey above.
    EXPECT_TRUE(VYRLoadLocalizedTextFromExemplar(out, 0x66, 0x55, 0x99));
    EXPECT_STREQ(out.ToChar(), "from a property");
    EXPECT_FALSE(VYRLoadLocalizedTextFromExemplar(out, 0x66, 0x56, 0x99));
}

// A text looked up once is kept, so each way a segment or the manager can change what the
// records hold must show at the next look-up.
TEST(LocalizedTextKept, AChangedRecordIsNeverAnsweredFromBefore)
{
    const cKWPersistResourceKey key = _TextKey(kGroup, 1);
    const auto write =
        [](cIKWDBSegment& into, const cKWPersistResourceKey& at, const std::string& text)
    { return into.WriteRecord(at, text.data(), static_cast<Uint32>(text.size())); };
    const struct
    {
        const char* change;
        bool startsStored;
        // The change takes the services as an argument because each case gets its own set, built
        // in the loop after this table.
        std::function<void(cTextServices&)> apply;
        // Null means that the look-up after the change must fail and leave an empty string.
        const char* expected;
    } cases[] = {
        {"written whole", true,
         [&](cTextServices& t) { EXPECT_TRUE(write(*t.segment, key, "new")); }, "new"},
        {"a missing text written", false,
         [&](cTextServices& t) { EXPECT_TRUE(write(*t.segment, key, "new")); }, "new"},
        {"rewritten through an open record", true,
         [&](cTextServices& t)
         {
             // This way never calls WriteRecord, so the change has to be noticed through a record
             // opened for writing and closed again.
             cIKWDBRecord* record = nullptr;
             ASSERT_TRUE(t.segment->OpenRecord(key, &record, kKWDBRecordModeReadWrite));
             auto* bytes = static_cast<cTestRecord*>(record);
             ASSERT_TRUE(bytes->SetSize(0));
             ASSERT_TRUE(bytes->WriteBytes("new", 3));
             EXPECT_TRUE(t.segment->CloseRecord(record));
         },
         "new"},
        {"deleted", true, [&](cTextServices& t) { EXPECT_TRUE(t.segment->DeleteRecord(key)); },
         nullptr},
        {"its segment removed", true,
         [&](cTextServices& t) { EXPECT_TRUE(t.manager->RemoveSegment(t.segment)); }, nullptr},
        {"a segment added in front", true,
         [&](cTextServices& t)
         {
             cKWRefPtr<cTestSegment> front = new cTestSegment(2);
             // The text is put in before the segment is added, so nothing but AddSegment can
             // reveal that a kept answer is out of date.
             front->records[key] = TextBytes("new");
             EXPECT_TRUE(t.manager->AddSegment(front));
         },
         "new"},
        {"the text factory unregistered", true,
         [&](cTextServices& t)
         { EXPECT_TRUE(t.manager->UnregisterFactory(kKWTextResourceFactoryCID)); },
         nullptr},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.change);
        cTextServices services;
        if (test.startsStored)
            services.PutText(kGroup, 1, "old");
        cPXString out;
        EXPECT_EQ(VYRLoadLocalizedText(out, kGroup, 1), test.startsStored);
        // The second look-up can be answered from what the first one kept. Where nothing was
        // stored, it covers a kept failure, which a later write must also undo.
        EXPECT_EQ(VYRLoadLocalizedText(out, kGroup, 1), test.startsStored) << "asked again";
        test.apply(services);
        EXPECT_EQ(VYRLoadLocalizedText(out, kGroup, 1), test.expected != nullptr);
        EXPECT_EQ(out.str(), test.expected ? test.expected : "");
    }
}

TEST_F(LocalizedText, ALanguageTextWrittenLaterReplacesTheBaseText)
{
    SetLanguage(5);
    PutText(kGroup, 1, "base");
    cPXString out;
    ASSERT_TRUE(VYRLoadLocalizedText(out, kGroup, 1));
    EXPECT_EQ(out.str(), "base");
    // The kept answer came from the base group, but this write goes to group 0x4a05. A look-up
    // that watched only the record it had found would go on answering "base".
    ASSERT_TRUE(segment->WriteRecord(_TextKey(kGroup + 5, 1), "language", 8));
    ASSERT_TRUE(VYRLoadLocalizedText(out, kGroup, 1));
    EXPECT_EQ(out.str(), "language");
    // Language 0 shifts the group by nothing, so the base record is the one looked up.
    SetLanguage(0);
    ASSERT_TRUE(VYRLoadLocalizedText(out, kGroup, 1));
    EXPECT_EQ(out.str(), "base") << "another language is looked up on its own";
}

TEST_F(LocalizedText, LargeTextsAreAnsweredWholeWhileOthersMakeRoomForThem)
{
    // Together larger than the texts kept at once.
    const std::string texts[] = {std::string((4 << 20) + 1, 'a'), std::string((4 << 20) + 1, 'b'),
                                 "small"};
    for (Uint32 i = 0; i < 3; ++i)
        PutText(kGroup, i, texts[i]);
    // The two large texts take 4194305 bytes each. The second round asks again for texts that may
    // have been dropped to make room, and they must come back complete.
    for (int round = 0; round < 2; ++round)
    {
        for (Uint32 i = 0; i < 3; ++i)
        {
            cPXString out;
            ASSERT_TRUE(VYRLoadLocalizedText(out, kGroup, i));
            // Comparing inside EXPECT_TRUE keeps a failure message down to the index and the
            // round, where EXPECT_EQ would print megabytes of text.
            EXPECT_TRUE(out.str() == texts[i]) << "text " << i << " in round " << round;
        }
    }
}

// Texts in a packed file of its own folder.
class LocalizedPackedText : public cTestFolder
{
protected:
    void SetUp() override
    {
        // The base class comes first, since the folder has to exist before its root is used for
        // temporary files and for the path of the packed file.
        cTestFolder::SetUp();
        SetTempFolder(Root());
        packed->InitDefault();
        packed->SetPath(cPXString(PathOf("texts.dat")));
        ASSERT_TRUE(packed->Open(true, true));
        ASSERT_TRUE(services.manager->AddSegment(packed));
    }
    void TearDown() override
    {
        // The file is closed before the base class clears up the folder it lies in.
        packed->Close();
        cTestFolder::TearDown();
    }

    bool Write(const std::string& text)
    {
        return packed->WriteRecord(_TextKey(kGroup, 1), text.data(),
                                   static_cast<Uint32>(text.size()));
    }
    // The looked-up text, "(none)" when the look-up fails.
    static std::string Text()
    {
        cPXString out;
        return VYRLoadLocalizedText(out, kGroup, 1) ? out.str() : "(none)";
    }

    cTextServices services;
    cKWRefPtr<cKWDBSegmentPackedFile> packed{new cKWDBSegmentPackedFile};
};

TEST_F(LocalizedPackedText, RewrittenClosedAndReopenedFilesAreReadAnew)
{
    ASSERT_TRUE(Write("old"));
    EXPECT_EQ(Text(), "old");
    // Asked twice before the rewrite, so that a kept text is in place when the record changes.
    EXPECT_EQ(Text(), "old");
    ASSERT_TRUE(Write("new"));
    EXPECT_EQ(Text(), "new");
    ASSERT_TRUE(packed->Close());
    // The segment is still registered with the manager; only its file is closed. A kept "new"
    // would wrongly be answered here.
    EXPECT_EQ(Text(), "(none)") << "a closed file serves nothing";
    // Opened with false as the second argument, unlike in SetUp, and the text written before is
    // still there. The segment need not be added to the manager again.
    ASSERT_TRUE(packed->Open(true, false));
    EXPECT_EQ(Text(), "new");
}

TEST(LocalizedTextWithoutManager, FailsAndEmpties)
{
    // Starts with a text, so that the check below shows the failed look-up clearing it. This test
    // uses no fixture and sets up no services.
    cPXString out("kept?");
    EXPECT_FALSE(VYRLoadLocalizedText(out, 1, 2));
    EXPECT_TRUE(out.IsEmpty());
}
