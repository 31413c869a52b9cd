/*
 * Takes a city through its life inside the test process: made on a region's tile, saved, closed,
 * found again in the region and loaded. Both fixtures write their data file and forget the
 * remembered folders before they start the app. Each test then draws the region's layout as a
 * small config.bmp and reopens the region so that it is read, since a city needs a tile to stand
 * on. What the app reports is compared with the files in the region's folder and with the objects
 * the region holds.
 */
#include "AppFixture.h"

#include "city/cIVYRCity.h"
#include "framework/cIKWCOM.h"
#include "gfx/2d/cIKWBitmap.h"
#include "region/VYRCityImages.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRNation.h"
#include "region/cVYRRegionCellMap.h"
#include "tests/resdb/ImageSamples.h"
#include "util/PXFileSystem.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace ImageSamples;

class RegionCityTest : public cAppFixture
{
protected:
    void SetUp() override
    {
        cAppFixture::SetUp();
        // A data file without records is enough for the app to start, but it has to be there
        // before Start.
        WritePackedFile("inst/one.dat", {});
        // This test's user folder is another than the last one's in this process.
        cVYRNation::ForgetProgramFolders();
        ASSERT_TRUE(Start());
    }
};

TEST_F(RegionCityTest, ANewCitySavedOnATileShowsInTheRegionOnceClosed)
{
    cIVYRNation* nation = app->GetNation();
    ASSERT_NE(nation, nullptr);
    EXPECT_EQ(VYRNationSlot(), nation);
    cIVYRRegion* region = app->GetCurrentRegion();
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region, nation->GetCurrentRegion());
    cPXString folder;
    nation->GetRegionsFolder(folder);
    // The two parts are joined with nothing between them, so the regions folder has to end in a
    // slash already.
    folder.Append(region->GetFolderName());
    folder.Append("/");
    // One small tile at (1, 0).
    sBMP bmp;
    // Each pixel is one cell of the region: the red one at x = 1 makes the small tile, the black
    // one at x = 0 makes none.
    bmp.width = 2;
    bmp.height = 1;
    bmp.data = Rows24({{0x000000, 0xff0000}});
    const cBytes bytes = MakeBMP(bmp);
    // The stream is a temporary that is destroyed at the end of the statement, so the file is
    // written out and closed before the region reads it.
    std::ofstream(folder.str() + "config.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    region->Close();
    region->Open();

    cKWRefPtr<cIVYRRegionalCity> tile;
    ASSERT_TRUE(
        KWGetCOM()->GetClassObject(kVYRRegionalCityCID, kVYRRegionalCityIID, tile.AsPPVoid()));
    // The place must be that of the red pixel, and the same as the GetCityAt below asks for.
    tile->SetLocation(1, 0, false);
    tile->SetCityName(cPXString("Pine"));
    tile->SetMayorName(cPXString("Ada"));
    tile->Init();
    ASSERT_TRUE(app->NewCity(tile));
    cPXString path;
    app->GetCity()->GetSaveFilePath(path);
    EXPECT_EQ(path.str(), folder.str() + "City - Pine.vyr");
    app->GetCity()->SetEstablished(true);
    // Kept for the comparison after closing, when the region's entry must carry the same number.
    const Uint32 id = app->GetCity()->GetCityID();
    ASSERT_TRUE(app->SaveCurrentCity(false));
    ASSERT_TRUE(app->CloseCity());
    EXPECT_EQ(app->GetCurrentRegionalCity(), nullptr);

    sVYRRegionCityHolder* holder = region->GetCityAt(1, 0);
    ASSERT_NE(holder, nullptr) << "the region shows the saved city";
    cPXString name;
    holder->city->GetCityName(name);
    EXPECT_STREQ(name.c_str(), "Pine");
    holder->city->GetMayorName(name);
    EXPECT_STREQ(name.c_str(), "Ada");
    EXPECT_EQ(holder->city->GetCityID(), id);
    EXPECT_TRUE(holder->city->IsEstablished());
    holder->city->GetFilePath(name);
    EXPECT_EQ(name.str(), folder.str() + "City - Pine.vyr");

    // name was filled last by GetFilePath, so it holds the path of the save file here, not the
    // city's name.
    ASSERT_TRUE(app->LoadCity(name, holder->city));
    EXPECT_EQ(app->GetCurrentRegionalCity(), static_cast<cIKWUnknown*>(holder->city.get()));
    cPXString loadedName;
    app->GetCity()->GetCityName(loadedName);
    EXPECT_STREQ(loadedName.c_str(), "Pine");

    // Loading while a city is open closes it, which reads the region again.
    cKWRefPtr<cIVYRRegionalCity> before = holder->city;
    // The load makes the region read its cities again, so the old holder must not be used after
    // it. The counted reference in before keeps the passed city alive meanwhile.
    ASSERT_TRUE(app->LoadCity(name, before));
    sVYRRegionCityHolder* again = region->GetCityAt(1, 0);
    ASSERT_NE(again, nullptr);
    // The app must point to the entry the region holds now, not to one from before it was read
    // again.
    EXPECT_EQ(app->GetCurrentRegionalCity(), static_cast<cIKWUnknown*>(again->city.get()));

    // Renamed, the city is saved under its new name and its old file goes.
    app->GetCity()->SetCityName(cPXString("Cedar"));
    ASSERT_TRUE(app->SaveCurrentCity(false));
    EXPECT_TRUE(PXFileExists(cPXString(folder.str() + "City - Cedar.vyr")));
    EXPECT_FALSE(PXFileExists(cPXString(folder.str() + "City - Pine.vyr")));
    app->GetCity()->GetSaveFilePath(path);
    EXPECT_EQ(path.str(), folder.str() + "City - Cedar.vyr");
}

// The data set's built-in city pictures, bitmaps of their own format: a city saved without
// pictures of its own keeps them in its save file, where the loading screen finds them by the
// city's name.
class RegionCityPicturesTest : public cAppFixture
{
protected:
    void SetUp() override
    {
        cAppFixture::SetUp();
        std::vector<std::pair<cKWPersistResourceKey, std::string>> records;
        // In each pair the first number is for a picture and the second for its mask.
        const Uint32 instances[3][2] = {
            {0x6a231946, 0x6a231947}, {0xea23195d, 0xea23195e}, {0x0a2312d9, 0x0a2312d8}};
        for (const auto& pair : instances)
            for (Uint32 k = 0; k < 2; ++k)
            {
                sBMP bmp;
                bmp.width = 4;
                bmp.height = 2;
                // The masks are plain blue because the check at the end looks at a mask pixel's
                // lowest byte, which is 0xff in 0x0000ff.
                const Uint32 rgb = k == 0 ? kPictureRgb : 0x0000ff;
                bmp.data = Rows24({{rgb, rgb, rgb, rgb}, {rgb, rgb, rgb, rgb}});
                const cBytes bytes = MakeBMP(bmp);
                records.push_back({{0x856ddbac, 0x6a1eed2c, pair[k]},
                                   std::string(bytes.begin(), bytes.end())});
            }
        WritePackedFile("inst/one.dat", records);
        cVYRNation::ForgetProgramFolders();
        ASSERT_TRUE(Start());
    }
    static constexpr Uint32 kPictureRgb = 0x336699;
};

TEST_F(RegionCityPicturesTest, ASavedCityKeepsTheBuiltInPicturesTheLoadingScreenFindsByName)
{
    cIVYRRegion* region = app->GetCurrentRegion();
    ASSERT_NE(region, nullptr);
    cPXString folder;
    app->GetNation()->GetRegionsFolder(folder);
    folder.Append(region->GetFolderName());
    folder.Append("/");
    sBMP layout;
    layout.width = 1;
    layout.height = 1;
    // One red pixel: a region with a single small tile at (0, 0).
    layout.data = Rows24({{0xff0000}});
    const cBytes bytes = MakeBMP(layout);
    std::ofstream(folder.str() + "config.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    region->Close();
    region->Open();
    cKWRefPtr<cIVYRRegionalCity> tile;
    ASSERT_TRUE(
        KWGetCOM()->GetClassObject(kVYRRegionalCityCID, kVYRRegionalCityIID, tile.AsPPVoid()));
    tile->SetLocation(0, 0, false);
    tile->SetCityName(cPXString("Pine"));
    tile->Init();
    ASSERT_TRUE(app->NewCity(tile));
    app->GetCity()->SetEstablished(true);
    ASSERT_TRUE(app->SaveCurrentCity(false));
    // The city is closed first, so the pictures below are found by its name alone, without an open
    // city.
    ASSERT_TRUE(app->CloseCity());

    cKWRefPtr<cIKWBitmap> picture, mask;
    ASSERT_TRUE(LoadCityPictures(cPXString("Pine"), app->GetImageIO(), picture, mask));
    ASSERT_TRUE(picture && mask);
    EXPECT_EQ(picture->GetWidth(), 4u);
    EXPECT_EQ(picture->GetHeight(), 2u);
    // (3, 1) is the last pixel of the 4 by 2 picture, so the whole of it must have come through.
    // The mask drops the top byte, which is no part of the colour.
    EXPECT_EQ(picture->GetPixel(3, 1) & 0xffffff, kPictureRgb);
    EXPECT_EQ(mask->GetPixel(0, 0) & 0xff, 0xffu);
}

} // namespace
