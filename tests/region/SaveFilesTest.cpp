/*
 * Exercises save files on disk: which version records let a segment open, how city and string
 * records survive a round trip, how a record is copied out to a plain file, how city file names
 * avoid each other, and how city ids are built from the clock. The tests share a fixture that
 * writes files into the region folder and reads raw bytes back. Segments are opened by path and
 * closed explicitly, so a later step sees the finished file. The last test also swaps the process
 * time zone and the clock source, and has to put both back.
 */
#include "tests/region/RegionFixture.h"

#include "app/VYRSaveVersion.h"
#include "util/PXClock.h"
#include "util/cPXFile.h"
#include "util/cPXRandom.h"

#include <cstdlib>
#include <fstream>

namespace
{

const cKWPersistResourceKey kVersionKey{0xea3ff4f5, 0xea3ff506, 0xea3ff4f5};

class SaveFiles : public RegionFolderTest
{
protected:
    // A save file with a version record of the bytes given (none for an empty list).
    std::string FileWithVersion(const char* name, std::vector<Uint8> version)
    {
        // The name is appended directly, so Regions() has to end with a path separator.
        const std::string path = Regions() + name;
        // Opened for creation with the version check off, since a new file has no version record
        // yet.
        cKWRefPtr<cIKWDBSegmentSaveFile> segment = VYROpenSaveSegment(cPXString(path), true, false);
        // EXPECT rather than ASSERT, because the fatal macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(segment);
        if (!version.empty())
            EXPECT_TRUE(segment->GetDBSegment()->WriteRecord(kVersionKey, version.data(),
                                                             static_cast<Uint32>(version.size())));
        EXPECT_TRUE(VYRCloseSegment(segment));
        return path;
    }
    // Returns the raw bytes. A file that cannot be opened gives an empty string, so this alone
    // does not tell missing from empty.
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// The version is a four-byte record with the low byte first: {65, 0, 0, 0} is 65. A missing record
// is accepted, while a three-byte one is refused even though its first byte is in range.
TEST_F(SaveFiles, OpenOnlyVersionsSixtyTwoToSixtyFive)
{
    const struct
    {
        const char* name;
        std::vector<Uint8> version;
        bool opens;
    } cases[] = {
        {"none.vyr", {}, true},
        {"v61.vyr", {61, 0, 0, 0}, false},
        {"v62.vyr", {62, 0, 0, 0}, true},
        {"v65.vyr", {65, 0, 0, 0}, true},
        {"v66.vyr", {66, 0, 0, 0}, false},
        {"short.vyr", {65, 0, 0}, false},
    };
    for (const auto& c : cases)
    {
        const std::string path = FileWithVersion(c.name, c.version);
        cKWRefPtr<cIKWDBSegmentSaveFile> checked = VYROpenSaveSegment(cPXString(path), false, true);
        EXPECT_EQ(static_cast<bool>(checked), c.opens) << c.name;
        if (checked)
            EXPECT_TRUE(VYRCloseSegment(checked));
        cKWRefPtr<cIKWDBSegmentSaveFile> unchecked =
            VYROpenSaveSegment(cPXString(path), false, false);
        EXPECT_TRUE(unchecked) << c.name << " opens without the check";
        EXPECT_TRUE(VYRCloseSegment(unchecked));
        // The reference still exists here, but a second close has to report false.
        EXPECT_FALSE(VYRCloseSegment(unchecked)) << "closed once";
    }
    EXPECT_FALSE(VYROpenSaveSegment(cPXString(Regions() + "missing.vyr"), false, false));
}

TEST_F(SaveFiles, KeepRegionalCitiesAndStringRecords)
{
    cKWRefPtr<cVYRRegionalCity> city = MakeCity("Oak Hill", 4, 8, 2, 77);
    const std::string path = Regions() + "oak.vyr";
    ASSERT_TRUE(VYRWriteRegionalCityToFile(cPXString(path), city));
    cKWRefPtr<cIVYRRegionalCity> read;
    ASSERT_TRUE(VYRReadRegionalCityFromFile(cPXString(path), read));
    cPXString name;
    read->GetCityName(name);
    EXPECT_STREQ(name.c_str(), "Oak Hill");
    EXPECT_EQ(read->GetCityID(), 77u);
    // The downcast relies on the reader creating a cVYRRegionalCity behind the interface.
    EXPECT_TRUE(static_cast<cVYRRegionalCity*>(read.get())->IsInitialized());
    read->Shutdown();

    cKWRefPtr<cIKWDBSegmentSaveFile> segment = VYROpenSaveSegment(cPXString(path), true, true);
    ASSERT_TRUE(segment);
    cIKWDBSegment* database = segment->GetDBSegment();
    EXPECT_TRUE(VYRWriteStringRecord(database, 0x4a2482bb, 1, cPXString("Temp.png")));
    cPXString text;
    EXPECT_TRUE(VYRReadStringRecord(database, 0x4a2482bb, 1, text));
    EXPECT_STREQ(text.c_str(), "Temp.png");
    // Instance 3 was never written, so sharing the other key parts with instance 1 is not enough.
    EXPECT_FALSE(VYRReadStringRecord(database, 0x4a2482bb, 3, text));
    std::vector<Uint8> bytes{9};
    const Sint32 size = database->GetRecordSize(kVYRRegionalCityRecordKey);
    // Must stop the test on failure: with a size of 0, the maximum of size - 1 below would wrap to
    // the largest Uint32.
    ASSERT_GT(size, 0);
    EXPECT_FALSE(VYRReadRecordToBuffer(database, kVYRRegionalCityRecordKey, bytes,
                                       static_cast<Uint32>(size) - 1));
    EXPECT_EQ(bytes, std::vector<Uint8>{9}) << "refused above the maximum, left as it was";
    EXPECT_TRUE(VYRReadRecordToBuffer(database, kVYRRegionalCityRecordKey, bytes,
                                      static_cast<Uint32>(size)));
    EXPECT_EQ(bytes.size(), static_cast<size_t>(size));
    EXPECT_TRUE(VYRCloseSegment(segment));

    const std::string old = FileWithVersion("old.vyr", {61, 0, 0, 0});
    EXPECT_FALSE(VYRWriteRegionalCityToFile(cPXString(old), city)) << "a version it cannot read";
    EXPECT_FALSE(VYRReadRegionalCityFromFile(cPXString(old), read));
}

TEST_F(SaveFiles, WriteARecordIntoAFileWholeOrNotAtAll)
{
    cKWRefPtr<cVYRRegionalCity> city = MakeCity("Oak Hill", 0, 0, 1, 5);
    const std::string path = Regions() + "source.vyr";
    ASSERT_TRUE(WriteCityFile(path, city));
    cKWRefPtr<cIKWDBSegmentSaveFile> segment = VYROpenSaveSegment(cPXString(path), false, false);
    ASSERT_TRUE(segment);
    const std::string target = Regions() + "copy.bin";
    const cKWPersistResourceKey missing{1, 2, 3};
    EXPECT_EQ(VYRWriteRecordToFile(segment->GetDBSegment(), missing, cPXString(target)), -1);
    EXPECT_FALSE(PXFileExists(cPXString(target))) << "no file left behind";
    // The temporary stream closes at the end of the statement, so "kept" is on disk before the
    // next call.
    std::ofstream(target) << "kept";
    // A missing record must fail before the target is truncated, not just clean up afterwards.
    EXPECT_EQ(VYRWriteRecordToFile(segment->GetDBSegment(), missing, cPXString(target)), -1);
    EXPECT_EQ(Contents(target), "kept");
    const Sint32 size = segment->GetDBSegment()->GetRecordSize(kVYRRegionalCityRecordKey);
    EXPECT_EQ(
        VYRWriteRecordToFile(segment->GetDBSegment(), kVYRRegionalCityRecordKey, cPXString(target)),
        size);
    EXPECT_EQ(Contents(target).size(), static_cast<size_t>(size));
    EXPECT_TRUE(VYRCloseSegment(segment));
    EXPECT_EQ(VYRExportResourceToFile(missing, cPXString(target)), -1) << "no resource manager";
    EXPECT_EQ(Contents(target).size(), static_cast<size_t>(size));
}

TEST_F(SaveFiles, NameCityFilesWithoutTakingAnotherCitysFile)
{
    const cPXString folder(Regions());
    cPXString path;
    // The slash and colon are dropped rather than replaced, and the space stays: "A/B: C" becomes
    // "AB C".
    VYRMakeCityFilePath(folder, cPXString("A/B: C"), 7, path);
    EXPECT_EQ(path.str(), Regions() + "City - AB C.vyr");
    VYRMakeCityFilePath(folder, cPXString("Oak Hill"), 7, path);
    EXPECT_EQ(path.str(), Regions() + "City - Oak Hill.vyr");

    ASSERT_TRUE(WriteCityFile(Regions() + "City - Oak Hill.vyr", MakeCity("Oak Hill", 0, 0, 1, 9)));
    VYRMakeCityFilePath(folder, cPXString("Oak Hill"), 7, path);
    EXPECT_EQ(path.str(), Regions() + "City - Oak Hill (2).vyr") << "another city's file";
    VYRMakeCityFilePath(folder, cPXString("Oak Hill"), 9, path);
    EXPECT_EQ(path.str(), Regions() + "City - Oak Hill.vyr") << "its own file";

    ASSERT_TRUE(
        WriteCityFile(Regions() + "City - Oak Hill (2).vyr", MakeCity("Oak Hill", 0, 0, 1, 0)));
    // For id 7 the plain name belongs to city 9, so the search moves on to (2), whose stored id of
    // 0 leaves it free to take.
    VYRMakeCityFilePath(folder, cPXString("Oak Hill"), 7, path);
    EXPECT_EQ(path.str(), Regions() + "City - Oak Hill (2).vyr") << "a file of id 0 is its own";
    std::ofstream(Regions() + "City - Oak Hill (3).vyr") << "not a save";
    // Id 0 matches no owner, not even the id 0 file at (2), and the unreadable (3) counts as taken
    // too, which leaves (4).
    VYRMakeCityFilePath(folder, cPXString("Oak Hill"), 0, path);
    EXPECT_EQ(path.str(), Regions() + "City - Oak Hill (4).vyr") << "id 0 steps over every file";

    EXPECT_FALSE(VYRMakeCityFilePathInRegion(cPXString("Oak Hill"), 0, path)) << "no region";
}

// Returns constant times, so ids that depend on the clock can be predicted.
class cFixedClock : public cIPXClockSource
{
public:
    Uint64 GetMonotonicNanoseconds() override { return 5000000; }
    Sint64 GetCalendarSeconds() override { return seconds; }
    bool GetLocalTime(sPXCalendarTime&) override { return false; }
    Sint64 seconds = 0;
};

TEST_F(SaveFiles, CityIdsCountSecondsFromTheEndOfJanuary2000)
{
    const char* zone = std::getenv("TZ");
    // Copied before setenv, which may invalidate the text getenv returned. Afterwards the pointer
    // serves only to tell whether TZ was set.
    const std::string saved = zone ? zone : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    // 31 January 2000 00:00 UTC, an hour earlier for the daylight saving asked for.
    std::tm epoch{};
    epoch.tm_year = 100;
    epoch.tm_mon = 1;
    // Day 0 of month 1 (February) is normalized by mktime to the last day of January.
    epoch.tm_mday = 0;
    epoch.tm_isdst = 1;
    const std::time_t start = std::mktime(&epoch);
    // Seconds since the start fill the bits above the low four, which come from the random value:
    // 100 * 16 + 11 = 1611.
    EXPECT_EQ(VYRMakeCityID(start + 100, 0x1234567b), (100u << 4) | 0xb);
    EXPECT_EQ(VYRMakeCityID(start, 0), 0u);

    cFixedClock clock;
    clock.seconds = start + 1000;
    cIPXClockSource* previous = PXSetClockSource(&clock);
    // Built after the fixed clock is installed, so that its first draw can match the one inside
    // VYRNewCityID. The expected id lies between 16000 and 16015.
    cPXRandom same;
    const Uint32 expected = (1000u << 4) | (same.NextRaw() & 15);
    EXPECT_EQ(VYRNewCityID(), expected);
    // The fixed clock is a local object, so the earlier source must be back before it goes out of
    // scope. The checks above are non-fatal, so this cleanup is still reached when one fails.
    PXSetClockSource(previous);
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
