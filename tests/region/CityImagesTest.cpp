/*
 * Checks how city pictures are stored as records in a save segment, read back through temporary
 * files, and turned into the tile records of a region view. The fixture supplies a test codec,
 * which notes the paths and options it was given, and a matching colour and mask picture. Most
 * tests open a save in the region folder, store or damage pictures there, read them back and close
 * the segment. Pictures are compared by their encoded bytes. The last two tests use a stub region
 * and a temporary folder of their own.
 */
#include "tests/region/RegionFixture.h"
#include "tests/region/RegionTestImageIO.h"
#include "tests/region/RegionTestImages.h"

#include "region/VYRCityImages.h"
#include "region/cIVYRRegion.h"
#include "region/cVYRRegionCellMap.h"
#include "region/screen/VYRRegionTileImages.h"
#include "util/PXFileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// The multiplication puts the seed into all four bytes, and x * 16 + y varies the lowest: seed 2
// at (3, 1) gives 0x02020233. Different seeds give different pictures, so a swapped colour and
// mask would be noticed.
std::shared_ptr<cIKWPixelSurface> CityImagesTestPicture(Uint32 width, Uint32 height, Uint32 seed)
{
    return MakeRegionTestImage(width, height, [seed](Uint32 x, Uint32 y)
                               { return seed * 0x01010101u + x * 16 + y; });
}

std::string CityImagesTestBytes(cIKWPixelSurface* image)
{
    cKWPixelArea area;
    // A missing picture, or one that cannot be locked, yields a fixed word, so comparing it with a
    // real picture fails the test without a crash. Two missing pictures compare equal, however, so
    // presence needs its own check.
    if (!image || !image->Lock(kKWPixelLockRead, area))
        return "none";
    std::string bytes = cRegionTestImageIO::Encode(area);
    image->Unlock(kKWPixelLockRead);
    return bytes;
}

class CityImages : public RegionFolderTest
{
protected:
    cKWRefPtr<cIKWDBSegmentSaveFile> OpenSave()
    {
        cKWRefPtr<cIKWDBSegmentSaveFile> segment =
            VYROpenSaveSegment(cPXString(Regions() + "city.vyr"), true, false);
        // An ASSERT cannot be used in a function that returns a value, so a failed open is
        // reported here but does not stop the caller.
        EXPECT_TRUE(segment);
        return segment;
    }
    void WriteRecord(cIKWDBSegment* segment, Uint32 instance, const std::string& bytes)
    {
        // A failure here ends this helper, not the test that called it.
        ASSERT_TRUE(segment->WriteRecord({kVYRCityImageRecordType, kVYRCityImageGroup, instance},
                                         bytes.data(), static_cast<Uint32>(bytes.size())));
    }

    cRegionTestImageIO io;
    // Colour and mask share the size 5 x 3, which makes them acceptable as a pair, and differ in
    // seed, which keeps them distinguishable.
    std::shared_ptr<cIKWPixelSurface> colour = CityImagesTestPicture(5, 3, 1);
    std::shared_ptr<cIKWPixelSurface> mask = CityImagesTestPicture(5, 3, 2);
};
} // namespace

TEST_F(CityImages, StoredPicturesReadBackThroughTemporaryFiles)
{
    const auto second = CityImagesTestPicture(5, 3, 3);
    const auto secondMask = CityImagesTestPicture(5, 3, 4);
    // The first round stores one pair, the second round both. The save is deleted at the end of a
    // round, so the second starts without old records.
    for (const bool withSecond : {false, true})
    {
        cKWRefPtr<cIKWDBSegmentSaveFile> segment = OpenSave();
        cIKWDBSegment* database = segment->GetDBSegment();
        ASSERT_TRUE(StoreCityImages(database, &io, colour.get(), mask.get(),
                                    withSecond ? second.get() : nullptr,
                                    withSecond ? secondMask.get() : nullptr));
        EXPECT_EQ(io.lastWriteQuality, 100u);
        cPXString name;
        // Pictures lie at even instances and their recorded names at the odd ones that follow: 3
        // is the name of the mask at instance 2.
        ASSERT_TRUE(VYRReadStringRecord(database, kVYRCityImageGroup, 3, name));
        EXPECT_STREQ(name.c_str(), "Temp.png");
        std::shared_ptr<cIKWPixelSurface> read[4];
        ASSERT_TRUE(ReadCityImages(database, &io, read[0], read[1], &read[2], &read[3]));
        EXPECT_EQ(io.lastReadOptions, 9u);
        EXPECT_EQ(CityImagesTestBytes(read[0].get()), CityImagesTestBytes(colour.get()));
        EXPECT_EQ(CityImagesTestBytes(read[1].get()), CityImagesTestBytes(mask.get()));
        // An absent second pair is no error: the read succeeds and leaves these two null.
        EXPECT_EQ(read[2] != nullptr, withSecond);
        EXPECT_EQ(read[3] != nullptr, withSecond);
        if (withSecond)
            EXPECT_EQ(CityImagesTestBytes(read[3].get()), CityImagesTestBytes(secondMask.get()));
        // The paths the codec read from are the temporary files, and they must be gone by the time
        // ReadCityImages has returned.
        for (const std::string& path : io.readPaths)
            EXPECT_FALSE(PXFileExists(cPXString(path))) << "temporary file left: " << path;
        // The save is closed before it is opened again by path below. The database pointer came
        // from this segment, so it is cleared as well.
        EXPECT_TRUE(VYRCloseSegment(segment));
        database = nullptr;
        std::shared_ptr<cIKWPixelSurface> fromFile[2];
        EXPECT_TRUE(ReadCityImagesFromFile(cPXString(Regions() + "city.vyr"), &io, fromFile[0],
                                           fromFile[1], nullptr, nullptr));
        EXPECT_EQ(CityImagesTestBytes(fromFile[1].get()), CityImagesTestBytes(mask.get()));
        PXDeleteFile(cPXString(Regions() + "city.vyr"));
    }
}

TEST_F(CityImages, RecordedNameGivesOnlyTheTemporaryFilesExtension)
{
    // Folders in a recorded name must not steer where the file is written. In the last row the dot
    // belongs to a folder and the backslash counts as a separator, so there is no extension; a
    // plain search for the last dot would find one.
    const struct
    {
        const char* recorded;
        const char* ending;
    } cases[] = {
        {"Temp.bmp", ".bmp"},
        {"Temp", ""},
        {"../../elsewhere/Temp.tga", ".tga"},
        {"folder.d\\Temp", ""},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cIKWDBSegmentSaveFile> segment = OpenSave();
        cIKWDBSegment* database = segment->GetDBSegment();
        ASSERT_TRUE(StoreCityImages(database, &io, colour.get(), mask.get(), nullptr, nullptr));
        // Replaces the name that storing has just written for image 0; the picture itself stays as
        // it was.
        ASSERT_TRUE(VYRWriteStringRecord(database, kVYRCityImageGroup, 1, cPXString(c.recorded)));
        // Leaves just the paths of the read below, so that index 0 is the colour picture and index
        // 1 the mask.
        io.readPaths.clear();
        std::shared_ptr<cIKWPixelSurface> read[2];
        EXPECT_TRUE(ReadCityImages(database, &io, read[0], read[1], nullptr, nullptr));
        ASSERT_EQ(io.readPaths.size(), 2u) << c.recorded;
        const std::string& path = io.readPaths[0];
        const std::string fileName = path.substr(path.find_last_of('/') + 1);
        cPXString tempFolder;
        PXGetTempFolder(tempFolder);
        // rfind with position 0 tests for a prefix: the file must lie in the temporary folder
        // whatever the recorded name says.
        EXPECT_EQ(path.rfind(tempFolder.str(), 0), 0u) << path;
        // The comparison takes the last four characters, which fits because both endings in the
        // table are four long.
        if (*c.ending)
            EXPECT_EQ(fileName.substr(fileName.size() - 4), c.ending) << c.recorded;
        else
            EXPECT_EQ(fileName.find('.'), std::string::npos) << c.recorded;
        EXPECT_TRUE(VYRCloseSegment(segment));
        PXDeleteFile(cPXString(Regions() + "city.vyr"));
    }
}

TEST_F(CityImages, DamagedOrMissingPicturesHandNothingOut)
{
    const std::string good = CityImagesTestBytes(colour.get());
    // Exactly as long as the limit, which is the first size to be refused.
    const std::string huge(kVYRCityImageRecordLimit, 'x');
    // The two kinds of bad mask differ. One at the size limit counts as absent and the read
    // succeeds without it, while one that is present but cannot be decoded makes the whole read
    // fail, even if it is the second mask.
    const struct
    {
        const char* name;
        std::vector<std::string> records; // images 0, 2, 4, 6; empty for none
        bool read;
        bool maskRead;
    } cases[] = {
        {"no image 0", {"", good}, false, false},
        {"image 0 at the size limit", {huge, good}, false, false},
        {"mask at the size limit is skipped", {good, huge}, true, false},
        {"damaged mask", {good, "VHTI\x02"}, false, false},
        {"damaged second mask", {good, good, good, "junk"}, false, false},
        {"a mask only", {"", good}, false, false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cIKWDBSegmentSaveFile> segment = OpenSave();
        cIKWDBSegment* database = segment->GetDBSegment();
        // Entry k goes to instance k * 2, so "junk" in the fourth place lands at instance 6. Empty
        // entries and those missing at the end write no record.
        for (Uint32 k = 0; k < c.records.size(); ++k)
            if (!c.records[k].empty())
                WriteRecord(database, k * 2, c.records[k]);
        // The outputs start out filled, so a null afterwards proves that the call cleared them,
        // also when it failed.
        std::shared_ptr<cIKWPixelSurface> read[4] = {colour, colour, colour, colour};
        EXPECT_EQ(ReadCityImages(database, &io, read[0], read[1], &read[2], &read[3]), c.read)
            << c.name;
        EXPECT_EQ(read[0] != nullptr, c.read) << c.name;
        EXPECT_EQ(read[1] != nullptr, c.maskRead) << c.name;
        if (c.read)
        {
            sVYRTileRecord record;
            record.colourImage = read[0];
            record.maskImage = read[1];
            // A colour picture without a mask can be read but is not accepted for a tile, as the
            // case with the mask at the size limit shows.
            EXPECT_EQ(VYRAcceptCityImages(record), c.maskRead) << c.name;
        }
        EXPECT_TRUE(VYRCloseSegment(segment));
        PXDeleteFile(cPXString(Regions() + "city.vyr"));
    }
}

TEST_F(CityImages, WithoutCodecsEveryPictureOperationFails)
{
    cKWRefPtr<cIKWDBSegmentSaveFile> segment = OpenSave();
    cIKWDBSegment* database = segment->GetDBSegment();
    EXPECT_FALSE(StoreCityImages(database, nullptr, colour.get(), mask.get(), nullptr, nullptr));
    // The refused store must leave no record for image 0 behind.
    EXPECT_FALSE(database->DoesRecordExist({kVYRCityImageRecordType, kVYRCityImageGroup, 0}));
    io.failWrites = true;
    EXPECT_FALSE(StoreCityImages(database, &io, colour.get(), mask.get(), nullptr, nullptr));
    io.failWrites = false;
    // Storing succeeds here with the same codec, so there are good records to read and the next
    // failure comes from the null codec alone.
    ASSERT_TRUE(StoreCityImages(database, &io, colour.get(), mask.get(), nullptr, nullptr));
    std::shared_ptr<cIKWPixelSurface> read[2];
    EXPECT_FALSE(ReadCityImages(database, nullptr, read[0], read[1], nullptr, nullptr));
    EXPECT_TRUE(VYRCloseSegment(segment));
    // The codec is valid this time; the save itself does not exist.
    EXPECT_FALSE(ReadCityImagesFromFile(cPXString(Regions() + "missing.vyr"), &io, read[0],
                                        read[1], nullptr, nullptr));
    cKWRefPtr<cIKWDBSegmentSaveFile> other =
        VYROpenSaveSegment(cPXString(Regions() + "defaults.vyr"), true, false);
    ASSERT_TRUE(other);
    EXPECT_FALSE(StoreDefaultCityImages(other->GetDBSegment(), &io, 64))
        << "no built-in pictures are loaded here";
    EXPECT_FALSE(other->GetDBSegment()->DoesRecordExist(
        {kVYRCityImageRecordType, kVYRCityImageGroup, 0}));
    EXPECT_TRUE(VYRCloseSegment(other));
}

TEST_F(CityImages, FilesAtTheSizeLimitAreNotStored)
{
    cKWRefPtr<cIKWDBSegmentSaveFile> segment = OpenSave();
    cIKWDBSegment* database = segment->GetDBSegment();
    const std::string path = Regions() + "picture.bin";
    // The two sizes on either side of the boundary: one byte below the limit is stored, the limit
    // itself is not.
    for (const Uint32 size : {kVYRCityImageRecordLimit - 1, kVYRCityImageRecordLimit})
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before it is read. Opening it again in the second pass replaces the old
        // content.
        std::ofstream(path, std::ios::binary) << std::string(size, 'p');
        EXPECT_EQ(VYRStoreFileAsImageRecord(database, cPXString(path), 6),
                  size < kVYRCityImageRecordLimit)
            << size;
    }
    EXPECT_FALSE(VYRStoreFileAsImageRecord(database, cPXString(Regions() + "none.bin"), 6));
    EXPECT_TRUE(VYRCloseSegment(segment));
}

namespace
{
// A region of the given tiles whose cities are held by cell, nothing else of it used.
class cTileRecordsTestRegion final : public cIVYRRegion
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is fixed because the region is a local object of the test: Release never deletes
    // it, so it must outlive whatever uses it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    const cIKWString& GetName() const override { return name; }
    void SetName(const cIKWString&) override {}
    const cIKWString& GetFolderName() const override { return name; }
    void SetFolderName(const cIKWString&) override {}
    void LoadSettings() override {}
    bool Open() override { return true; }
    bool Close() override { return true; }
    void Delete() override {}
    // Returns a borrowed pointer; the holder still belongs to cities. A cell without a city gives
    // null.
    sVYRRegionCityHolder* GetCityAt(Sint32 x, Sint32 z) const override
    {
        for (const auto& [cellX, cellZ, holder] : cities)
            if (cellX == x && cellZ == z)
                return holder.get();
        return nullptr;
    }
    void AddCity(cIVYRRegionalCity*) override {}
    void RemoveCity(sVYRRegionCityHolder*&) override {}
    void DeleteCity(sVYRRegionCityHolder*&) override {}
    bool ReloadCity(sVYRRegionCityHolder*&) override { return false; }
    void StoreCurrentCityDeals() override {}
    bool MoveCity(cIVYRRegion*, cIVYRRegionalCity*, Sint32, Sint32) override { return false; }
    void GetCities(cVYRRegionalCityList&) const override {}
    Uint32 GetTerrainType() const override { return terrainType; }
    void SetTerrainType(Uint32 type) override { terrainType = type; }
    Sint32 GetHighlightValue() const override { return 0; }
    void GetWaterLevels(Uint8&, Uint8&) const override {}
    bool ResetTutorialCity(Uint32) override { return false; }
    void GetTiles(std::vector<sVYRRegionTile>& out) const override { out = tiles; }
    void GetTileBounds(Sint32 (&rect)[4]) const override { rect[0] = rect[1] = rect[2] = rect[3] = 0; }
    bool IsOpen() const override { return true; }
    void TakeUnreadableCityFiles(std::vector<sVYRUnreadableCityFile>& out) override { out.clear(); }

    cPXString name;
    Uint32 terrainType = 1;
    std::vector<sVYRRegionTile> tiles;
    // Cell x, cell z and the holder, which is owned here. A plain search is enough for the few
    // cities of a test.
    std::vector<std::tuple<Sint32, Sint32, std::unique_ptr<sVYRRegionCityHolder>>> cities;
};
} // namespace

TEST_F(CityImages, TileRecordsShowEachCitysOwnPicturesOrThePlaceholder)
{
    // Saves of a city with pictures of 5 x 3, and of one whose mask does not match.
    const auto wrongMask = CityImagesTestPicture(4, 3, 2);
    // Storing accepts a mask of another size, so the mismatch has to be caught later, when the
    // tile records are built.
    const struct
    {
        const char* file;
        cIKWPixelSurface* mask;
    } saves[] = {{"own.vyr", mask.get()}, {"mismatch.vyr", wrongMask.get()}};
    for (const auto& save : saves)
    {
        cKWRefPtr<cIKWDBSegmentSaveFile> segment =
            VYROpenSaveSegment(cPXString(Regions() + save.file), true, false);
        ASSERT_TRUE(segment);
        ASSERT_TRUE(StoreCityImages(segment->GetDBSegment(), &io, colour.get(), save.mask, nullptr,
                                    nullptr));
        ASSERT_TRUE(VYRCloseSegment(segment));
    }
    cTileRecordsTestRegion region;
    // Deliberately out of order: the expected records below run by x and then by z.
    region.tiles = {{2, 0, 0}, {0, 0, 1}, {3, 0, 0}, {0, 2, 0}};
    // One city for each way the pictures can turn out: its own are used, the mask does not fit,
    // the save is missing, or no path is set. The last three must end with the placeholder.
    const struct
    {
        Sint32 x, z;
        const char* file;
    } cities[] = {{0, 0, "own.vyr"}, {2, 0, "mismatch.vyr"}, {3, 0, "missing.vyr"}, {0, 2, ""}};
    // Keeps references to the cities while the holders use them, and lets the test shut them down
    // at the end.
    std::vector<cKWRefPtr<cVYRRegionalCity>> kept;
    for (const auto& c : cities)
    {
        kept.push_back(MakeCity("Town", c.x, c.z, 64, 1));
        // Without the check an empty name would give the region folder itself as the city's path.
        kept.back()->SetFilePath(cPXString(*c.file ? Regions() + c.file : std::string()));
        auto holder = std::make_unique<sVYRRegionCityHolder>();
        holder->city = kept.back().get();
        region.cities.emplace_back(c.x, c.z, std::move(holder));
    }
    sVYRDefaultTileImages defaults;
    for (Uint32 style = 0; style < 2; ++style)
        for (Uint32 size = 0; size < 3; ++size)
        {
            // The width tells the style and the height the size, so the dimensions of a record
            // show which placeholder was taken.
            defaults.colour[style][size] = CityImagesTestPicture(10 + style, 7 + size, 5);
            defaults.mask[style][size] = CityImagesTestPicture(10 + style, 7 + size, 6);
        }
    std::vector<sVYRTileRecord> records;
    // The lambda supplies new surfaces, so the builder does not depend on how they are made.
    VYRBuildTileRecords(region, defaults, &io, [] { return std::make_shared<cKWMemoryPixelSurface>(); },
                        records);
    // Has to stop the test on a mismatch, since the loop below indexes expected by record.
    ASSERT_EQ(records.size(), 4u);
    // The city's own 5 x 3 picture becomes 7 x 5. The placeholders become 13 x 9, which is 11 x 7
    // before the border and so style 1, size 0.
    const struct
    {
        Sint32 x, z;
        Uint32 width, height; // of the prepared colour picture: one pixel more on every side
    } expected[] = {{0, 0, 7, 5}, {0, 2, 13, 9}, {2, 0, 13, 9}, {3, 0, 13, 9}};
    for (size_t k = 0; k < records.size(); ++k)
    {
        const sVYRTileRecord& record = records[k];
        EXPECT_EQ(record.x, expected[k].x) << k;
        EXPECT_EQ(record.z, expected[k].z) << k;
        ASSERT_TRUE(record.colourImage && record.workImage) << k;
        EXPECT_FALSE(record.maskImage) << "let go once the runs are made";
        cKWPixelArea area;
        ASSERT_TRUE(record.colourImage->Lock(kKWPixelLockRead, area));
        EXPECT_EQ(area.width, expected[k].width) << k;
        EXPECT_EQ(area.height, expected[k].height) << k;
        record.colourImage->Unlock(kKWPixelLockRead);
        EXPECT_FALSE(record.runList0.empty()) << k;
    }
    // This is the mask the three placeholder tiles took. The records drop their masks, but the
    // shared default must keep its pixels for later use.
    EXPECT_TRUE(defaults.mask[1][0]->IsCreated()) << "the placeholders stay as they were";
    for (auto& city : kept)
        city->Shutdown();
}

// A run killed while its pictures passed through the temporary folder leaves the file there:
// the next start deletes those, and only those, that no running game holds.
TEST_F(CityImages, TheTemporaryFilesOfAKilledRunGoAndThoseInUseStay)
{
    const std::string temp = RegionTestRoot() + "Temp/";
    ASSERT_TRUE(PXCreateDirectoryTree(cPXString(temp)));
    const char* const saved = std::getenv("TMPDIR");
    // Copied because the setenv below may invalidate the pointer from getenv. From then on saved
    // merely tells whether the variable was set at all.
    const std::string before = saved ? saved : "";
    // Points the temporary folder at one of the test's own, so the cleanup meets just the files
    // made here.
    setenv("TMPDIR", temp.c_str(), 1);
    // left marks a leftover that the cleanup must delete. Those names have a digit right after the
    // prefix VYRCityImage, whatever the extension; the others have something else there or another
    // prefix, and must survive.
    const struct
    {
        const char* name;
        bool left;
    } cases[] = {
        {"VYRCityImage1767225600.png", true},
        {"VYRCityImage1767225600", true},
        {"VYRCityImage1767225599.bmp", true},
        // What a replacing write of a killed run leaves beside its file.
        {"VYRCityImage1767225598.tmp4242-0", true},
        {"VYRCityImage.png", false},
        {"VYRCityImageX1.png", false},
        {"VYRCityImages.txt", false},
        {"PX_1767225600.tmp", false},
        {"picture.png", false},
    };
    for (const auto& c : cases)
        std::ofstream(temp + c.name) << "";
    // Goes in as the wanted name prefix and comes back as the path of the file that was made.
    cPXString held("VYRCityImage");
    const Sint32 hold = PXMakeHeldTempFileName(cPXString(), held, ".png");
    ASSERT_GE(hold, 0);

    // Four rows of the table are leftovers. The held file must not be counted although it was made
    // with the same prefix.
    EXPECT_EQ(VYRDeleteLeftCityImageFiles(), 4u);
    for (const auto& c : cases)
        EXPECT_EQ(PXFileExists(cPXString(temp + c.name)), !c.left) << c.name;
    EXPECT_TRUE(PXFileExists(held)) << "another run's file in use stays";
    // The hold is given up before the file is deleted. It has to be gone before the folder is
    // listed below, where it would be one name too many.
    PXLetGoOfFile(hold);
    PXDeleteFile(held);

    // Reading and storing pictures leave none behind, and hold theirs while they use them.
    cKWRefPtr<cIKWDBSegmentSaveFile> segment = OpenSave();
    ASSERT_TRUE(
        StoreCityImages(segment->GetDBSegment(), &io, colour.get(), mask.get(), nullptr, nullptr));
    // Leaves just the paths of the read that follows for the checks below.
    io.readPaths.clear();
    std::shared_ptr<cIKWPixelSurface> read[2];
    EXPECT_TRUE(ReadCityImages(segment->GetDBSegment(), &io, read[0], read[1], nullptr, nullptr));
    EXPECT_TRUE(VYRCloseSegment(segment));
    ASSERT_FALSE(io.readPaths.empty());
    EXPECT_EQ(io.heldWhileRead, io.readPaths.size()) << "a cleanup could have taken it";
    for (const std::string& path : io.readPaths)
        EXPECT_EQ(path.rfind(temp, 0), 0u) << path;
    // remaining is all that really lies in the folder, so a picture file forgotten by storing or
    // reading would show up here as well.
    std::vector<std::string> remaining, others;
    for (const auto& entry : std::filesystem::directory_iterator(temp))
        remaining.push_back(entry.path().filename().string());
    for (const auto& c : cases)
        if (!c.left)
            others.push_back(c.name);
    // A directory is listed in no particular order, so both sides are sorted before they are
    // compared.
    std::sort(remaining.begin(), remaining.end());
    std::sort(others.begin(), others.end());
    EXPECT_EQ(remaining, others) << "only the files of other names stay";
    // The environment is shared by all tests in the process. A variable that was not set is
    // removed again, which is not the same as setting it to an empty value.
    if (saved)
        setenv("TMPDIR", before.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
