/*
 * Saves cities to real files in a temporary folder, loads them again and checks what survives. A
 * root record holds a reference to the city, and the segment stores and restores the object behind
 * it. Current cities are written by their own code, while older and damaged ones come from a
 * hand-written record whose field order mirrors what the city reads. Loading gives a city that is
 * not yet initialised; Init then creates the subsystems the file did not supply, and the shared
 * log shows which ones.
 */
#include "city/VYRCityGlobals.h"
#include "framework/cKWMessage.h"
#include "framework/cPXLanguageManager.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWPropertyHolder.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "tests/city/CityFixture.h"
#include "tests/city/HandMadeRecord.h"
#include "tests/framework/MessageTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace
{

// Save and Load both open this key, which makes the root record the entry point to everything else
// in a file.
const cKWPersistResourceKey kRootKey(0x7e5c0001, 0x7e5c0002, 1);
// The middle value is the group. The oversized record in the pass-through test shares it under
// another type, so both are candidates for being kept.
const cKWPersistResourceKey kPassThroughKey(0x11, 0xab85e27d, 5);
const cKWPersistResourceKey kRegionImageKey(0x8a2482b9, 0x4a2482bb, 0);
const cKWPersistResourceKey kRegionTextKey(0x2026960b, 0x4a2482bb, 1);

using cSegment = cKWRefPtr<cKWDBSegmentSaveFile>;

// The fields of a city record as an older version wrote them.
struct sOldRecord
{
    // A case that names just the leading fields takes these defaults for the rest. They agree with
    // each other: 64 cells of 16 make a side of 1024.
    Uint16 version = 8;
    bool established = false;
    // Reaches the file from version 10 on; for earlier versions WriteOld leaves it out.
    Uint8 difficulty = 1;
    Float32 size = 1024;
    Sint32 cells = 64;
    // Without its last byte, so that the read runs out on the way.
    bool cut = false;
};

} // namespace

// Adds a private folder to the city fixture, along with helpers that write and read save files in
// it.
class CityPersistence : public cCityTest
{
protected:
    void SetUp() override
    {
        cCityTest::SetUp();
        // mkdtemp replaces the X characters in place, so this has to be a writable array and is
        // copied to mFolder only afterwards.
        char pattern[] = "/tmp/vh_city_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
    }
    void TearDown() override
    {
        // The base fixture releases the city first, and the folder with its files is deleted after
        // that.
        cCityTest::TearDown();
        std::filesystem::remove_all(mFolder);
    }

    std::string Path(const std::string& name) const { return mFolder + "/" + name; }

    // A segment is opened either for reading or for writing, never both, so a file must be closed
    // and opened again to check what was written. A failed open is recorded as a test failure, but
    // the segment is still returned.
    cSegment Open(const std::string& name, bool write) const
    {
        cSegment segment(new cKWDBSegmentSaveFile());
        segment->InitDefault();
        segment->SetPath(cPXString(Path(name)));
        EXPECT_TRUE(segment->Open(!write, write)) << name;
        return segment;
    }

    // Writes the root record through the writer, then every object it refers to.
    bool Save(const std::string& name, const std::function<void(cIKWWriteRecord&)>& write,
              const std::function<void(cIKWDBSegment&)>& extra = nullptr)
    {
        cSegment segment = Open(name, true);
        // Extra records go in before the root record, straight to the underlying segment, so they
        // are there when a loaded city looks for them.
        if (extra)
            extra(*segment->GetDBSegment());
        cKWRefPtr<cIKWWriteRecord> record;
        if (!segment->OpenWriteRecord(&kRootKey, record.AsOutParam(), true))
            return false;
        write(*record);
        // A record that failed while being written is not closed as a good one; the chain of
        // conditions stops at the first failure and reports it.
        const bool written = !record->IsFailed() && segment->CloseWriteRecord(record);
        // SaveObjects has to follow the root record, because the references written there tell the
        // segment which objects to store.
        return written && segment->SaveObjects() && segment->Close();
    }
    bool SaveCity(const std::string& name, cVYRCity& city,
                  const std::function<void(cIKWDBSegment&)>& extra = nullptr)
    {
        return Save(
            name,
            [&](cIKWWriteRecord& r)
            { EXPECT_TRUE(VYRWriteObjectRef(r, static_cast<cIVYRCity*>(&city))); },
            extra);
    }
    // The city of a save file, read but not initialised; null when it cannot be read.
    cKWRefPtr<cVYRCity> Load(const std::string& name)
    {
        cSegment segment = Open(name, false);
        // The stored objects are loaded before the root record is read, so that the reference in
        // it can be resolved.
        segment->LoadObjects();
        cKWRefPtr<cIKWReadRecord> record;
        cKWRefPtr<cVYRCity> loaded;
        if (segment->OpenReadRecord(&kRootKey, record.AsOutParam()))
        {
            void* raw = nullptr;
            // The raw pointer is a cIVYRCity, so it is cast to that interface first and to the
            // class after; going straight from void would skip the adjustment between the two.
            // Attach takes over the reference the read handed out.
            if (VYRReadObjectRef(*record, kVYRCityIID, &raw, false) && raw)
                loaded.Attach(static_cast<cVYRCity*>(static_cast<cIVYRCity*>(raw)));
            segment->CloseReadRecord(record);
        }
        segment->Close();
        return loaded;
    }
    // A record of an older version by hand, with stand-ins for what it refers to.
    bool SaveOld(const std::string& name, const sOldRecord& old,
                 const std::function<void(cIKWDBSegment&)>& extra = nullptr)
    {
        // The record carries the city's class id, so loading makes a real city and lets it read
        // these hand-written fields. The lambda refers to the caller's record, which stays alive
        // until Save returns.
        cKWRefPtr<cHandMadeRecord> city(
            new cHandMadeRecord(kVYRCityCID, [&](cIKWWriteStream& r) { WriteOld(r, old); }));
        return Save(
            name, [&](cIKWWriteRecord& r) { EXPECT_TRUE(VYRWriteObjectRef(r, city)); }, extra);
    }
    // Writes the fields in the order the city reads them. Adding, dropping or moving one shifts
    // everything behind it, so changes must follow the version checks.
    void WriteOld(cIKWWriteStream& r, const sOldRecord& old)
    {
        r.WriteUint16(old.version);
        cKWRefPtr<cKWPropertyHolder> properties(new cKWPropertyHolder());
        properties->Write(r);
        for (Uint32 value : {0x1234u, 9u, 0u, 0u, 0u, 0u, 77u})
            r.WriteUint32(value);
        r.WriteUint8(old.established);
        if (old.version >= 10)
            r.WriteUint8(old.difficulty);
        // The first string comes back as the city name and the third as the mayor's name, which
        // the test of names relies on.
        for (const char* text : {"Stored", "", "Mayor", "", "", ""})
            r.WriteString(cPXString(text));
        for (Float32 value : {1.0f, 2.0f, 3.0f})
            r.WriteFloat32(value);
        r.WriteUint32(0);
        // The size is written for both directions, then the cell size of 16 and its inverse,
        // 0.0625. The cell counts that follow are independent of the size, so a case can make them
        // disagree.
        for (Float32 value : {old.size, old.size, 16.0f, 16.0f, 0.0625f, 0.0625f})
            r.WriteFloat32(value);
        r.WriteSint32(old.cells);
        r.WriteSint32(old.cells);
        // Later versions refer to more subsystems: 53 for version 12, 52 for 11, 51 for 9 and 10,
        // and 50 for 8 once the one below is taken off. Version 8 is thus three short of the
        // newest, matching the three subsystems its test case expects Init to create.
        const Uint32 references = old.version >= 12 ? 53 : old.version >= 11 ? 52 : 51;
        for (Uint32 i = 0; i < references - (old.version < 9 ? 1 : 0); ++i)
        {
            // Order does not matter to the stand-ins: each answers the id it is asked for.
            cKWRefPtr<cFakeSubsystem> subsystem(new cFakeSubsystem(kVYRSubsystemSimulator, log));
            VYRWriteObjectRef(r, static_cast<cIVYRCitySubsystem*>(subsystem.get()));
        }
        // This closing byte is the one a cut record lacks, so everything before it still reads
        // normally.
        if (!old.cut)
            r.WriteUint8(1);
    }

    std::string mFolder;
};

TEST_F(CityPersistence, ASavedCityComesBackWithItsSubsystems)
{
    cVYRCity& city = MakeCity(128);
    city.SetCityName(cPXString("Riverside"));
    // Setting the name twice shows that the last one is saved.
    city.SetCityName(cPXString("Hillside"));
    city.SetEstablished(true);
    city.SetDifficultyLevel(1);
    city.SetLocation(10, -20);
    city.PushDisasterLock();
    ASSERT_TRUE(city.Init());
    static_cast<cFakeSubsystem*>(city.GetTerrain())->value = 4242;
    ASSERT_TRUE(SaveCity("city.vyr", city));
    // Taken before the shutdown, to compare with the id of the loaded city, which is a separate
    // object.
    const Uint32 id = city.GetCityID();
    city.Shutdown();

    log.clear();
    cKWRefPtr<cVYRCity> back = Load("city.vyr");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsReadFromSave());
    EXPECT_EQ(back->GetCityID(), id);
    cPXString text;
    back->GetCityName(text);
    EXPECT_EQ(text.str(), "Hillside");
    EXPECT_TRUE(back->IsEstablished());
    EXPECT_EQ(back->GetDifficultyLevel(), 1u);
    EXPECT_EQ(back->GetCellCountX(), 128);
    EXPECT_TRUE(back->IsDisasterLocked());
    Float32 longitude = 0, latitude = 0;
    back->GetLocation(longitude, latitude);
    EXPECT_EQ(std::make_pair(longitude, latitude), std::make_pair(10.0f, -20.0f));
    ASSERT_NE(back->GetTerrain(), nullptr);
    EXPECT_EQ(static_cast<cFakeSubsystem*>(back->GetTerrain())->value, 4242u);
    EXPECT_EQ(back->GetLotManager(), back->GetZoneDeveloper());

    // Only the four subsystems a save never holds are made; the read occupant manager is not
    // sized again.
    log.clear();
    ASSERT_TRUE(back->Init());
    EXPECT_EQ(Logged("create"),
              (std::vector<std::string>{"cTRNSurfaceWater", "cVYREffectsManager",
                                        "cVYRMyPellAgentSimulator", "cVYRDisasterLayer"}));
    EXPECT_TRUE(Logged("size").empty());
    back->Shutdown();
}

// Versions 8 and 9 store no difficulty, so the 1 in their cases is not written; the city not yet
// established is expected at 0 and the established one at 2. Version 10 returns its stored 1, and
// the 9 stored in version 12 is brought down to 2.
TEST_F(CityPersistence, OlderVersionsLackTheirLaterSubsystemsAndTakeADifficulty)
{
    struct sCase
    {
        sOldRecord record;
        Uint32 difficulty;
        std::vector<std::string> created;
    } cases[] = {
        {{8, false, 1},
         0,
         {"cVYRCityDetailManager", "cVYRNetworkManager", "cVYRCitySituationManager"}},
        {{9, true, 1}, 2, {"cVYRNetworkManager", "cVYRCitySituationManager"}},
        {{10, true, 1}, 1, {"cVYRNetworkManager", "cVYRCitySituationManager"}},
        {{12, true, 9}, 2, {}},
    };
    com.anyInterface = true;
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.record.version);
        ASSERT_TRUE(SaveOld("old.vyr", c.record));
        cKWRefPtr<cVYRCity> back = Load("old.vyr");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetDifficultyLevel(), c.difficulty);
        // Cleared after loading, so that the log lists what Init creates and not what the file
        // brought along.
        log.clear();
        back->Init();
        std::vector<std::string> created = Logged("create");
        std::vector<std::string> saved;
        // These four are never held by a save and are created for any version; leaving them out
        // isolates what the older record lacked.
        for (const std::string& name : created)
            if (name != "cTRNSurfaceWater" && name != "cVYREffectsManager" &&
                name != "cVYRMyPellAgentSimulator" && name != "cVYRDisasterLayer")
                saved.push_back(name);
        EXPECT_EQ(saved, c.created);
        back->Shutdown();
        back.Reset();
        std::filesystem::remove(Path("old.vyr"));
    }
}

// Versions 7 and 13 lie just outside the accepted 8 to 12. In the sizes, 128 cells of 16 would
// need 2048 and not 1024; 512 cells do match 8192 but exceed 256; and -64 cells match -1024 but
// are not positive. A consistent pair is therefore not enough.
TEST_F(CityPersistence, DamagedSizesAndVersionsAreRefused)
{
    struct sCase
    {
        const char* name;
        sOldRecord record;
    } cases[] = {
        {"version 7", {7}},
        {"version 13", {13}},
        {"counts that disagree with the size", {10, true, 1, 1024, 128}},
        {"more than 256 cells", {10, true, 1, 8192, 512}},
        {"no cells", {10, true, 1, 0, 0}},
        {"negative cells", {10, true, 1, -1024, -64}},
    };
    // The refusals report to stderr, which is captured over all the cases and searched once at the
    // end.
    testing::internal::CaptureStderr();
    for (const sCase& c : cases)
    {
        ASSERT_TRUE(SaveOld("bad.vyr", c.record));
        // The save file may still hand out the object; nothing damaged reached it.
        cKWRefPtr<cVYRCity> back = Load("bad.vyr");
        if (back)
        {
            // No cells and no terrain are what a city has before any reading, so a refused record
            // must leave these members untouched.
            EXPECT_EQ(back->GetCellCountX(), 0) << c.name;
            EXPECT_EQ(back->GetTerrain(), nullptr) << c.name;
        }
        back.Reset();
        std::filesystem::remove(Path("bad.vyr"));
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("cVYRCity::Read : The stored city size is damaged"), std::string::npos)
        << errors;
}

// The record is complete except for its last byte, so the failure appears at the very end, after
// the subsystem references. What Load returns is ignored, since the reported error is what counts.
TEST_F(CityPersistence, ARecordThatRunsOutOnTheWayIsRefused)
{
    testing::internal::CaptureStderr();
    sOldRecord cut{12, true, 1};
    cut.cut = true;
    ASSERT_TRUE(SaveOld("cut.vyr", cut));
    Load("cut.vyr");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("cVYRCity::Read : The stored city is damaged"), std::string::npos)
        << errors;
}

TEST_F(CityPersistence, PassThroughRecordsAreKeptByteForByte)
{
    const std::string data = "kept as it is";
    ASSERT_TRUE(SaveOld("first.vyr", {12, true, 1},
                        [&](cIKWDBSegment& segment)
                        {
                            segment.WriteRecord(kPassThroughKey, data.data(),
                                                static_cast<Uint32>(data.size()));
                            // The small record has 13 bytes, while this one is a single byte over
                            // ten million and is not carried along.
                            const std::vector<Uint8> huge(10000001, 7);
                            segment.WriteRecord({0x12, 0xab85e27d, 6}, huge.data(),
                                                static_cast<Uint32>(huge.size()));
                        }));
    cKWRefPtr<cVYRCity> city = Load("first.vyr");
    ASSERT_TRUE(city);
    // Nothing extra is written to the second file, so the record can get there only through the
    // city that read it from the first.
    ASSERT_TRUE(SaveCity("second.vyr", *city));

    cSegment second = Open("second.vyr", false);
    cIKWDBSegment* segment = second->GetDBSegment();
    std::string back(64, '\0');
    // Goes in as the room in the buffer, 64, and comes back as the length read, which the resize
    // below uses to trim the text.
    Uint32 size = static_cast<Uint32>(back.size());
    ASSERT_EQ(segment->ReadRecord(kPassThroughKey, back.data(), size), Sint32(data.size()));
    back.resize(size);
    EXPECT_EQ(back, data);
    // A negative size means that the segment has no such record.
    EXPECT_LT(segment->GetRecordSize({0x12, 0xab85e27d, 6}), 0) << "the oversized one is dropped";
    second->Close();
}

TEST_F(CityPersistence, NamesTakeTheLocalisedDefaultAndTheOverridesOfTheLanguage)
{
    cKWRefPtr<cPXLanguageManager> languages(new cPXLanguageManager());
    cKWRefPtr<cKWPersistResourceManager> manager(new cKWPersistResourceManager());
    frameWork.AddSystemService(languages);
    frameWork.AddSystemService(manager);
    // Without this factory the manager could find the text record but not turn it into a text
    // resource.
    manager->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType,
                             cKWRefPtr<cKWTextResourceFactory>(new cKWTextResourceFactory()));
    const Uint32 language = languages->GetCurrentLanguage();
    const auto putText =
        [](cIKWDBSegment& segment, Uint32 group, Uint32 instance, const std::string& text)
    {
        EXPECT_TRUE(segment.WriteRecord({kKWTextResourceType, group, instance}, text.data(),
                                        static_cast<Uint32>(text.size())));
    };
    {
        // The default name is stored in the language's group, as the game's texts are.
        cSegment texts = Open("texts.vyr", true);
        // The default name has the language added to its group and a fixed instance, whereas the
        // overrides further down have fixed groups and the language as their instance.
        putText(*texts->GetDBSegment(), 0x6a231eaa + language, 0xaa738c4e, "New Town");
        texts->Close();
    }
    // Opened again for reading and kept open through all the cases, because the manager reads the
    // default name from it.
    cSegment texts = Open("texts.vyr", false);

    struct sCase
    {
        const char* name;
        bool established;
        bool withDefaultText;
        // The language of the saved overrides, as an offset from the current one; -1 for none.
        Sint32 overrideLanguage;
        const char* cityName;
        const char* mayorName;
    };
    // The default name replaces the stored one just for a city not yet established, and just when
    // the text can be found. Overrides come before both, but only in the current language, and the
    // mayor's name changes through an override alone.
    const sCase cases[] = {
        {"a city not yet established", false, true, -1, "New Town", "Mayor"},
        {"an established city", true, true, -1, "Stored", "Mayor"},
        {"no default text keeps the stored name", false, false, -1, "Stored", "Mayor"},
        {"overrides of the language win", false, true, 0, "Override City", "Override Mayor"},
        {"overrides of another language", true, true, 1, "Stored", "Mayor"},
    };
    for (const sCase& c : cases)
    {
        if (c.withDefaultText)
            manager->AddSegment(texts->GetDBSegment());
        else
            manager->RemoveSegment(texts->GetDBSegment());
        ASSERT_TRUE(SaveOld("names.vyr", {12, c.established, 1},
                            [&](cIKWDBSegment& segment)
                            {
                                if (c.overrideLanguage < 0)
                                    return;
                                // An offset of 1 stores the overrides under the next language,
                                // where the city must not pick them up.
                                const Uint32 instance = language + c.overrideLanguage;
                                putText(segment, 0x6aaee931, instance, "Override City");
                                putText(segment, 0x6aaee932, instance, "Override Mayor");
                            }))
            << c.name;
        cKWRefPtr<cVYRCity> city = Load("names.vyr");
        ASSERT_TRUE(city) << c.name;
        cPXString name;
        city->GetCityName(name);
        EXPECT_EQ(name.str(), c.cityName) << c.name;
        city->GetMayorName(name);
        EXPECT_EQ(name.str(), c.mayorName) << c.name;
        city.Reset();
        std::filesystem::remove(Path("names.vyr"));
    }
    // The steps of the setup are undone in reverse, and the services leave the framework before
    // the base fixture dismantles it.
    texts->Close();
    manager->Shutdown();
    frameWork.RemoveSystemService(manager);
    frameWork.RemoveSystemService(languages);
}

TEST_F(CityPersistence, PreSaveTakesTheOldRegionImagesOnlyWhenAskedToKeepThem)
{
    const std::string image = "image bytes", text = "image text";
    cVYRCity& city = MakeCity();
    // This file serves as the earlier save: both region records are put into it directly, since
    // the city is not asked to make them.
    ASSERT_TRUE(SaveCity(
        "old.vyr", city,
        [&](cIKWDBSegment& segment)
        {
            segment.WriteRecord(kRegionImageKey, image.data(), static_cast<Uint32>(image.size()));
            segment.WriteRecord(kRegionTextKey, text.data(), static_cast<Uint32>(text.size()));
        }));
    // Sends the city a pre-save message for a fresh target and reports whether both region records
    // arrived there. Slot 1 holds the target segment, slot 3 the path of the old file, and the
    // fourth value says whether to keep the images.
    const auto preSave = [&](const std::string& target, bool keep)
    {
        cSegment segment = Open(target, true);
        // The message carries a plain pointer to this string, so it has to live until DoMessage
        // returns.
        cPXString oldPath(Path("old.vyr"));
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessagePreSave);
        // The pointer travels untyped, so it is first cast to the interface the receiver will take
        // it for.
        message->SetDataPointer(1, static_cast<cIKWUnknown*>(segment->GetDBSegment()));
        message->SetDataPointer(3, static_cast<cIKWString*>(&oldPath));
        message->SetData4(keep ? 1 : 0);
        city.DoMessage(message);
        // Comparing sizes is enough here: a missing record has a negative size and cannot equal
        // the 11 bytes of the image or the 10 of the text.
        const bool copied =
            segment->GetDBSegment()->GetRecordSize(kRegionImageKey) == Sint32(image.size()) &&
            segment->GetDBSegment()->GetRecordSize(kRegionTextKey) == Sint32(text.size());
        segment->Close();
        return copied;
    };
    // Without the flag nothing is copied even though the old file has both records, so it is the
    // flag and not their presence that decides.
    EXPECT_FALSE(preSave("new1.vyr", false));
    EXPECT_TRUE(city.AreRegionImagesStale());
    EXPECT_TRUE(preSave("new2.vyr", true));
    EXPECT_TRUE(city.AreRegionImagesStale()) << "set again after every save";
}
