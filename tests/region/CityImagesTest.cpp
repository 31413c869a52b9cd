#include "tests/region/RegionFixture.h"
#include "tests/region/RegionTestImageIO.h"

#include "region/VYRCityImages.h"
#include "region/screen/VYRRegionTileImages.h"
#include "util/PXFileSystem.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::shared_ptr<cIKWPixelSurface> CityImagesTestPicture(Uint32 width, Uint32 height, Uint32 seed)
{
    auto image = std::make_shared<cKWMemoryPixelSurface>();
    cKWPixelArea area;
    if (!image->Create(width, height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) ||
        !image->Lock(kKWPixelLockWrite, area))
        return nullptr;
    for (Uint32 y = 0; y < height; ++y)
        for (Uint32 x = 0; x < width; ++x)
            area.SetPixel(x, y, seed * 0x01010101u + x * 16 + y);
    image->Unlock(kKWPixelLockWrite);
    return image;
}

std::string CityImagesTestBytes(cIKWPixelSurface* image)
{
    cKWPixelArea area;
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
        EXPECT_TRUE(segment);
        return segment;
    }
    void WriteRecord(cIKWDBSegment* segment, Uint32 instance, const std::string& bytes)
    {
        ASSERT_TRUE(segment->WriteRecord({kVYRCityImageRecordType, kVYRCityImageGroup, instance},
                                         bytes.data(), static_cast<Uint32>(bytes.size())));
    }

    cRegionTestImageIO io;
    std::shared_ptr<cIKWPixelSurface> colour = CityImagesTestPicture(5, 3, 1);
    std::shared_ptr<cIKWPixelSurface> mask = CityImagesTestPicture(5, 3, 2);
};
} // namespace

TEST_F(CityImages, StoredPicturesReadBackThroughTemporaryFiles)
{
    const auto second = CityImagesTestPicture(5, 3, 3);
    const auto secondMask = CityImagesTestPicture(5, 3, 4);
    for (const bool withSecond : {false, true})
    {
        cKWRefPtr<cIKWDBSegmentSaveFile> segment = OpenSave();
        cIKWDBSegment* database = segment->GetDBSegment();
        ASSERT_TRUE(StoreCityImages(database, &io, colour.get(), mask.get(),
                                    withSecond ? second.get() : nullptr,
                                    withSecond ? secondMask.get() : nullptr));
        EXPECT_EQ(io.lastWriteQuality, 100u);
        cPXString name;
        ASSERT_TRUE(VYRReadStringRecord(database, kVYRCityImageGroup, 3, name));
        EXPECT_STREQ(name.c_str(), "Temp.png");
        std::shared_ptr<cIKWPixelSurface> read[4];
        ASSERT_TRUE(ReadCityImages(database, &io, read[0], read[1], &read[2], &read[3]));
        EXPECT_EQ(io.lastReadOptions, 9u);
        EXPECT_EQ(CityImagesTestBytes(read[0].get()), CityImagesTestBytes(colour.get()));
        EXPECT_EQ(CityImagesTestBytes(read[1].get()), CityImagesTestBytes(mask.get()));
        EXPECT_EQ(read[2] != nullptr, withSecond);
        EXPECT_EQ(read[3] != nullptr, withSecond);
        if (withSecond)
            EXPECT_EQ(CityImagesTestBytes(read[3].get()), CityImagesTestBytes(secondMask.get()));
        for (const std::string& path : io.readPaths)
            EXPECT_FALSE(PXFileExists(cPXString(path))) << "temporary file left: " << path;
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
        ASSERT_TRUE(VYRWriteStringRecord(database, kVYRCityImageGroup, 1, cPXString(c.recorded)));
        io.readPaths.clear();
        std::shared_ptr<cIKWPixelSurface> read[2];
        EXPECT_TRUE(ReadCityImages(database, &io, read[0], read[1], nullptr, nullptr));
        ASSERT_EQ(io.readPaths.size(), 2u) << c.recorded;
        const std::string& path = io.readPaths[0];
        const std::string fileName = path.substr(path.find_last_of('/') + 1);
        cPXString tempFolder;
        PXGetTempFolder(tempFolder);
        EXPECT_EQ(path.rfind(tempFolder.str(), 0), 0u) << path;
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
    const std::string huge(kVYRCityImageRecordLimit, 'x');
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
        for (Uint32 k = 0; k < c.records.size(); ++k)
            if (!c.records[k].empty())
                WriteRecord(database, k * 2, c.records[k]);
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
    EXPECT_FALSE(database->DoesRecordExist({kVYRCityImageRecordType, kVYRCityImageGroup, 0}));
    io.failWrites = true;
    EXPECT_FALSE(StoreCityImages(database, &io, colour.get(), mask.get(), nullptr, nullptr));
    io.failWrites = false;
    ASSERT_TRUE(StoreCityImages(database, &io, colour.get(), mask.get(), nullptr, nullptr));
    std::shared_ptr<cIKWPixelSurface> read[2];
    EXPECT_FALSE(ReadCityImages(database, nullptr, read[0], read[1], nullptr, nullptr));
    EXPECT_TRUE(VYRCloseSegment(segment));
    EXPECT_FALSE(ReadCityImagesFromFile(cPXString(Regions() + "missing.vyr"), &io, read[0],
                                        read[1], nullptr, nullptr));
}

TEST_F(CityImages, FilesAtTheSizeLimitAreNotStored)
{
    cKWRefPtr<cIKWDBSegmentSaveFile> segment = OpenSave();
    cIKWDBSegment* database = segment->GetDBSegment();
    const std::string path = Regions() + "picture.bin";
    for (const Uint32 size : {kVYRCityImageRecordLimit - 1, kVYRCityImageRecordLimit})
    {
        std::ofstream(path, std::ios::binary) << std::string(size, 'p');
        EXPECT_EQ(VYRStoreFileAsImageRecord(database, cPXString(path), 6),
                  size < kVYRCityImageRecordLimit)
            << size;
    }
    EXPECT_FALSE(VYRStoreFileAsImageRecord(database, cPXString(Regions() + "none.bin"), 6));
    EXPECT_TRUE(VYRCloseSegment(segment));
}
