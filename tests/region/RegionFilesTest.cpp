#include "tests/region/RegionFixture.h"

#include "framework/KWLog.h"
#include "region/cVYRNation.h"
#include "region/cVYRRegion.h"
#include "region/screen/VYRUnreadableCities.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "tests/resdb/ImageSamples.h"
#include "tests/simulation/KeptLog.h"
#include "util/cPXIniFile.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace
{

using namespace ImageSamples;

constexpr Uint32 kRed = 0xff0000;
constexpr Uint32 kGreen = 0x00ff00;
constexpr Uint32 kBlue = 0x0000ff;
constexpr Uint32 kBlack = 0x000000;

std::vector<sVYRRegionTile> TilesOf(const std::vector<std::vector<Uint32>>& rows)
{
    cKWMemoryPixelSurface surface(9);
    const Uint32 h = static_cast<Uint32>(rows.size());
    const Uint32 w = static_cast<Uint32>(rows[0].size());
    EXPECT_TRUE(surface.Create(w, h, cKWPixelFormat(9)));
    cKWPixelArea area;
    EXPECT_TRUE(surface.Lock(kKWPixelLockWrite, area));
    for (Uint32 y = 0; y < h; ++y)
        for (Uint32 x = 0; x < w; ++x)
        {
            const Uint32 c = rows[y][x];
            area.SetPixel(x, y, area.MapRGB(c >> 16 & 255, c >> 8 & 255, c & 255));
        }
    std::vector<sVYRRegionTile> tiles;
    cVYRRegion::BuildTiles(area, tiles);
    surface.Unlock(kKWPixelLockWrite);
    return tiles;
}

std::vector<std::vector<Sint32>> Flat(const std::vector<sVYRRegionTile>& tiles)
{
    std::vector<std::vector<Sint32>> out;
    for (const sVYRRegionTile& t : tiles)
        out.push_back({t.x, t.z, t.sizeCode});
    return out;
}

TEST(RegionLayout, TilesFollowThePixelRules)
{
    const std::vector<Uint32> black(6, kBlack);
    const struct
    {
        const char* what;
        std::vector<std::vector<Uint32>> rows;
        std::vector<std::vector<Sint32>> tiles;
    } cases[] = {
        {"yellow is size 3: no tile", {{0xffff00, kBlack}, {kBlack, kBlack}}, {}},
        {"orange is a small tile", {{0xff8000}}, {{0, 0, 0}}},
        {"green takes two by two",
         {{kGreen, kRed, kRed}, {kRed, kRed, kRed}},
         {{0, 0, 1}, {2, 0, 0}, {2, 1, 0}}},
        {"blue too near the right edge",
         {{kBlack, kBlack, kBlue, kBlack, kBlack}, black, black, black},
         {}},
        {"blue takes its square",
         {{kBlue, kBlack, kBlack, kBlack, kRed},
          {kBlack, kRed, kBlack, kBlack, kBlack},
          {kBlack, kBlack, kBlack, kBlack, kBlack},
          {kBlack, kBlack, kBlack, kBlack, kBlack}},
         {{0, 0, 2}, {4, 0, 0}}},
        {"other colours make nothing", {{0x808080, 0xfe0000}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Flat(TilesOf(c.rows)), c.tiles) << c.what;
}

TEST(RegionLayout, SettingsKeepWhatIsOutOfRange)
{
    const struct
    {
        const char* what;
        const char* text;
        const char* name;
        Uint32 terrain;
        Uint8 waterMin;
        Uint8 waterMax;
        // What the log names as refused, in order.
        std::vector<std::string> refused = {};
    } cases[] = {
        {"a plain name",
         "[Regional Settings]\nName=Lakeside\nTerrain type=1\nWater Min=10\n"
         "Water Max=200\n",
         "Lakeside", 1, 10, 200},
        {"#0 is the name itself", "[Regional Settings]\nName=#0\n", "#0", 0, 60, 100},
        {"a text that is missing", "[Regional Settings]\nName=#1234\n", "#1234", 0, 60, 100},
        {"out of range",
         "[Regional Settings]\nTerrain type=2\nWater Min=255\nWater Max=-1\n",
         "Before",
         0,
         60,
         100,
         {"the \"Terrain type\" of \"2\", not from 0 to 1: it keeps 0",
          "the \"Water Min\" of \"255\", not from 0 to 254: it keeps 60",
          "the \"Water Max\" of \"-1\", not from 0 to 254: it keeps 100"}},
        {"no numbers",
         "[Regional Settings]\nTerrain type=hills\nWater Min=\nWater Max=x9\n",
         "Before",
         0,
         60,
         100,
         {"the \"Terrain type\" of \"hills\"", "the \"Water Max\" of \"x9\""}},
        {"another section", "[Other]\nName=Elsewhere\n", "Before", 0, 60, 100},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRRegion> region(new cVYRRegion());
        region->SetName(cPXString("Before"));
        cPXIniFile ini;
        ASSERT_TRUE(ini.SetText(cPXString(c.text))) << c.what;
        cKeptLog log;
        KWSetLogService(&log);
        // Read twice, as each opening of the region reads it: each refusal is logged once.
        region->ApplySettings(ini);
        region->ApplySettings(ini);
        KWClearLogService(&log);
        ASSERT_EQ(log.texts.size(), c.refused.size()) << c.what;
        for (size_t i = 0; i < c.refused.size(); ++i)
            EXPECT_NE(log.texts[i].find(c.refused[i]), std::string::npos)
                << c.what << ": " << log.texts[i];
        EXPECT_STREQ(region->GetName().ToChar(), c.name) << c.what;
        EXPECT_EQ(region->GetTerrainType(), c.terrain) << c.what;
        Uint8 low = 0;
        Uint8 high = 0;
        region->GetWaterLevels(low, high);
        EXPECT_EQ(low, c.waterMin) << c.what;
        EXPECT_EQ(high, c.waterMax) << c.what;
    }
}

class RegionFiles : public RegionFolderTest
{
protected:
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void SetUp() override
    {
        RegionFolderTest::SetUp();
        nation = static_cast<cVYRNation*>(static_cast<cIVYRNation*>(cVYRNation::Create()));
        ASSERT_TRUE(nation->Init());
        VYRNationSlot() = nation;
        ASSERT_TRUE(PXCreateDirectoryTree(cPXString(Folder())));
        // Small tiles at (0, 0) and (1, 0), a medium one at (2, 0).
        sBMP bmp;
        bmp.width = 4;
        bmp.height = 2;
        bmp.data = Rows24({{kRed, kRed, kGreen, kBlack}, {kBlack, kBlack, kBlack, kBlack}});
        const cBytes bytes = MakeBMP(bmp);
        std::ofstream(Folder() + "config.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        region = new cVYRRegion();
        region->SetName(cPXString("Test"));
        region->SetFolderName(cPXString("Test"));
    }
    void TearDown() override
    {
        region.Reset();
        nation->Shutdown();
        nation.Reset();
        RegionFolderTest::TearDown();
    }
    std::string Folder() const { return Regions() + "Test/"; }
    void City(const char* file, const char* name, Sint32 x, Sint32 size, Uint32 id)
    {
        ASSERT_TRUE(WriteCityFile(Folder() + file, MakeCity(name, x, 0, size, id)));
    }
    std::vector<std::string> Names(const cVYRRegionalCityList& cities)
    {
        std::vector<std::string> names;
        for (const auto& city : cities)
        {
            cPXString name;
            city->GetCityName(name);
            names.push_back(name.str());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    cKWRefPtr<cVYRNation> nation;
    cKWRefPtr<cVYRRegion> region;
};

TEST_F(RegionFiles, OpenPlacesCitiesOnTheirTilesAndMovesMisfitsAway)
{
    City("City - A.vyr", "A", 0, 1, 11);
    City("City - B.vyr", "B", 2, 2, 12);
    City("City - C.vyr", "C", 3, 1, 13);
    City("City - D.vyr", "D", 1, 2, 14);
    std::ofstream(Folder() + "broken.vyr") << "not a save";
    EXPECT_TRUE(region->Open());
    std::vector<sVYRRegionTile> tiles;
    region->GetTiles(tiles);
    EXPECT_EQ(Flat(tiles), (std::vector<std::vector<Sint32>>{{0, 0, 0}, {1, 0, 0}, {2, 0, 1}}));
    cVYRRegionalCityList cities;
    region->GetCities(cities);
    EXPECT_EQ(Names(cities), (std::vector<std::string>{"A", "B"}));
    sVYRRegionCityHolder* holder = region->GetCityAt(3, 1);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder, region->GetCityAt(2, 0)) << "one handle for every cell of the city";
    EXPECT_TRUE(PXFileExists(cPXString(Downloads() + "City - C.vyr"))) << "inside a tile";
    EXPECT_TRUE(PXFileExists(cPXString(Downloads() + "City - D.vyr"))) << "a size not its tile's";
    EXPECT_FALSE(PXFileExists(cPXString(Folder() + "City - C.vyr")));
    EXPECT_TRUE(PXFileExists(cPXString(Folder() + "broken.vyr"))) << "an unreadable file stays";
    EXPECT_TRUE(region->Open()) << "open already";
    cities.clear();
    EXPECT_TRUE(region->Close());
    EXPECT_EQ(region->GetCityAt(0, 0), nullptr);
    cPXIniFile ini(cPXString(Folder() + "region.ini"));
    cPXString name;
    EXPECT_TRUE(ini.GetValueString(cPXString("Regional Settings"), cPXString("Name"), name));
    EXPECT_STREQ(name.c_str(), "Test");
}

// A layout picture that cannot be read, a junk one or one of 40000 by 40000 pixels, and a
// settings file that holds no settings are named in the log once, however often the region
// opens; the region goes on with the built-in layout and its settings as they were.
TEST_F(RegionFiles, RefusedLayoutsAndSettingsAreLoggedOnceEach)
{
    sBMP huge;
    huge.width = 40000;
    huge.height = 40000;
    const cBytes hugeBytes = MakeBMP(huge);
    const struct
    {
        const char* what;
        const char* file;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"a junk picture", "config.bmp", "BM not a picture at all",
         "config.bmp\", which cannot be read as a picture: it takes the built-in layout"},
        {"a picture too large", "config.bmp", std::string(hugeBytes.begin(), hugeBytes.end()),
         "config.bmp\", which cannot be read as a picture"},
        {"random settings", "region.ini", std::string("\x01\x9f\xff=\n\x7f[", 8),
         "region.ini\", which holds no section [Regional Settings]: it keeps its settings"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string kept = ReadAll(Folder() + c.file);
        std::ofstream(Folder() + c.file, std::ios::binary) << c.bytes;
        cKWRefPtr<cVYRRegion> opened(new cVYRRegion());
        opened->SetFolderName(cPXString("Test"));
        cKeptLog log;
        KWSetLogService(&log);
        opened->LoadSettings();
        opened->Open();
        opened->Close();
        opened->Open();
        opened->Close();
        KWClearLogService(&log);
        ASSERT_EQ(log.texts.size(), 1u);
        EXPECT_NE(log.texts[0].find(c.logged), std::string::npos) << log.texts[0];
        EXPECT_NE(log.texts[0].find(Folder()), std::string::npos) << log.texts[0];
        std::ofstream(Folder() + c.file, std::ios::binary) << kept;
    }
}

TEST_F(RegionFiles, TheSecondFileOfATileNeverOverwritesADownload)
{
    City("City - A.vyr", "A", 0, 1, 11);
    City("City - A2.vyr", "A", 0, 1, 12);
    ASSERT_TRUE(WriteCityFile(Downloads() + "City - A.vyr", MakeCity("A", 0, 0, 1, 12)));
    EXPECT_TRUE(region->Open());
    cVYRRegionalCityList cities;
    region->GetCities(cities);
    ASSERT_EQ(cities.size(), 1u);
    const Uint32 placed = cities[0]->GetCityID();
    EXPECT_TRUE(placed == 11 || placed == 12);
    EXPECT_EQ(StoredCityID(Downloads() + "City - A.vyr"), 12u) << "the download is kept";
    EXPECT_EQ(StoredCityID(Downloads() + "City - A (2).vyr"), placed == 11 ? 12u : 11u);
    cities.clear();
    region->Close();
}

TEST_F(RegionFiles, CitiesAreAddedRemovedReloadedAndDeleted)
{
    City("City - A.vyr", "A", 0, 1, 11);
    City("City - B.vyr", "B", 2, 2, 12);
    region->Open();
    sVYRRegionCityHolder* holder = region->GetCityAt(0, 0);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(region->ReloadCity(holder));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->city->GetCityID(), 11u);

    std::remove((Folder() + "City - A.vyr").c_str());
    sVYRRegionCityHolder* const read = holder;
    EXPECT_FALSE(region->ReloadCity(holder)) << "the file is gone";
    EXPECT_EQ(holder, read) << "the city read before stays";
    EXPECT_EQ(region->GetCityAt(0, 0), read);
    region->RemoveCity(holder);
    EXPECT_EQ(region->GetCityAt(0, 0), nullptr);

    holder = region->GetCityAt(2, 1);
    region->DeleteCity(holder);
    EXPECT_EQ(holder, nullptr);
    EXPECT_FALSE(PXFileExists(cPXString(Folder() + "City - B.vyr")));
    EXPECT_EQ(region->GetCityAt(3, 1), nullptr);

    cKWRefPtr<cVYRRegionalCity> huge = MakeCity("Huge", 0, 0, 100000, 1);
    region->AddCity(huge);
    EXPECT_EQ(region->GetCityAt(0, 0), nullptr) << "no tile is that large";
    region->Close();
}

TEST_F(RegionFiles, MovedCitiesGetANewIdAndFileName)
{
    City("City - A.vyr", "A", 0, 1, 11);
    region->Open();
    cKWRefPtr<cIVYRRegionalCity> city = region->GetCityAt(0, 0)->city;
    EXPECT_TRUE(region->MoveCity(region, city, 1, 0));
    EXPECT_FALSE(PXFileExists(cPXString(Folder() + "City - A.vyr")));
    const std::string moved = Folder() + "City - A (2).vyr";
    ASSERT_TRUE(PXFileExists(cPXString(moved))) << "the old file held the old id";
    sVYRRegionCityHolder* holder = region->GetCityAt(1, 0);
    ASSERT_NE(holder, nullptr);
    EXPECT_NE(holder->city->GetCityID(), 11u);
    EXPECT_EQ(holder->city->GetCityID(), StoredCityID(moved));
    EXPECT_EQ(region->GetCityAt(0, 0), nullptr);
    EXPECT_TRUE(region->MoveCity(nullptr, holder->city, 1, 0)) << "already there";

    cKWRefPtr<cVYRRegionalCity> lost = MakeCity("Lost", 0, 0, 1, 3);
    lost->SetFilePath(cPXString(Folder() + "missing.vyr"));
    EXPECT_FALSE(region->MoveCity(nullptr, lost, 0, 0));
    EXPECT_TRUE(region->IsOpen()) << "open again after the failure";
    region->Close();
}

TEST_F(RegionFiles, NewRegionsTakeAFreeFolderAndDeleteStaysInside)
{
    cKWRefPtr<cVYRRegion> first(cVYRRegion::CreateRegion(cPXString("Test")));
    EXPECT_STREQ(first->GetFolderName().ToChar(), "Test (2)");
    EXPECT_STREQ(first->GetName().ToChar(), "Test");
    cKWRefPtr<cVYRRegion> second(cVYRRegion::CreateRegion(cPXString("Test")));
    EXPECT_STREQ(second->GetFolderName().ToChar(), "Test (3)");
    EXPECT_TRUE(PXDirectoryExists(cPXString(Regions() + "Test (3)")));
    second->Delete();
    EXPECT_FALSE(PXDirectoryExists(cPXString(Regions() + "Test (3)")));

    std::ofstream(RegionTestRoot() + "outside.txt") << "keep";
    cKWRefPtr<cVYRRegion> escaping(new cVYRRegion());
    escaping->SetFolderName(cPXString(".."));
    escaping->Delete();
    EXPECT_TRUE(PXFileExists(cPXString(RegionTestRoot() + "outside.txt")));
    EXPECT_TRUE(PXDirectoryExists(cPXString(Regions())));
    EXPECT_FALSE(region->ResetTutorialCity(kVYRNoTutorialID));
    EXPECT_FALSE(region->ResetTutorialCity(5)) << "no city of that tutorial";
}

} // namespace

// City files the region cannot read stay where they are, unshown, and are handed to whoever tells
// the player: each once, with why, until the file changes; a readable file is never among them.
TEST_F(RegionFiles, UnreadableCityFilesAreKeptAndHandedOutOnceWithWhy)
{
    City("City - A.vyr", "A", 0, 1, 11);
    const std::string good = ReadAll(Folder() + "City - A.vyr");
    ASSERT_GT(good.size(), 16u);
    const auto write = [&](const char* name, const std::string& bytes)
    { std::ofstream(Folder() + name, std::ios::binary) << bytes; };
    write("City - Cut.vyr", good.substr(0, good.size() / 2));
    std::string flipped = good;
    flipped[0] = static_cast<char>(flipped[0] ^ 0x10);
    write("City - Flipped.vyr", flipped);
    write("City - Junk.vyr", "not a save");
    // Saved by a later game, and by one older than any the game reads.
    const auto versioned = [&](const char* name, Uint8 version)
    {
        City(name, name, 1, 1, 20 + version);
        cKWRefPtr<cIKWDBSegmentSaveFile> segment =
            VYROpenSaveSegment(cPXString(Folder() + name), true, false);
        ASSERT_TRUE(segment);
        const Uint8 bytes[4] = {version, 0, 0, 0};
        ASSERT_TRUE(
            segment->GetDBSegment()->WriteRecord({0xea3ff4f5, 0xea3ff506, 0xea3ff4f5}, bytes, 4));
        ASSERT_TRUE(VYRCloseSegment(segment));
    };
    versioned("City - Later.vyr", 66);
    versioned("City - Older.vyr", 61);
    const std::vector<std::string> names = {"City - Cut.vyr", "City - Flipped.vyr",
                                            "City - Junk.vyr", "City - Later.vyr",
                                            "City - Older.vyr"};
    std::map<std::string, std::string> before;
    for (const std::string& name : names)
        before[name] = ReadAll(Folder() + name);

    const auto taken = [&]
    {
        std::vector<sVYRUnreadableCityFile> files;
        region->TakeUnreadableCityFiles(files);
        std::map<std::string, eVYRCityFileFault> out;
        for (const sVYRUnreadableCityFile& file : files)
            out[file.path.str().substr(Folder().size())] = file.fault;
        return out;
    };
    EXPECT_TRUE(region->Open());
    cVYRRegionalCityList cities;
    region->GetCities(cities);
    EXPECT_EQ(Names(cities), std::vector<std::string>{"A"});
    cities.clear();
    const std::map<std::string, eVYRCityFileFault> expected = {
        {"City - Cut.vyr", eVYRCityFileFault::kDamaged},
        {"City - Flipped.vyr", eVYRCityFileFault::kDamaged},
        {"City - Junk.vyr", eVYRCityFileFault::kDamaged},
        {"City - Later.vyr", eVYRCityFileFault::kNewerVersion},
        {"City - Older.vyr", eVYRCityFileFault::kDamaged}};
    EXPECT_EQ(taken(), expected);
    EXPECT_TRUE(taken().empty()) << "handed out once";
    region->Close();
    EXPECT_TRUE(region->Open());
    EXPECT_TRUE(taken().empty()) << "nor again when the region opens again";
    for (const std::string& name : names)
    {
        EXPECT_EQ(ReadAll(Folder() + name), before[name]) << name << " is kept as it was";
        EXPECT_FALSE(PXFileExists(cPXString(Downloads() + name))) << name;
    }
    // Another unreadable file in a file's place is news.
    region->Close();
    write("City - Junk.vyr", "still not a save, and longer");
    EXPECT_TRUE(region->Open());
    EXPECT_EQ(taken(), (std::map<std::string, eVYRCityFileFault>{
                           {"City - Junk.vyr", eVYRCityFileFault::kDamaged}}));
    region->Close();
    EXPECT_EQ(VYRCheckCityFile(cPXString(Folder() + "City - A.vyr")), eVYRCityFileFault::kNone);
    EXPECT_EQ(VYRCheckCityFile(cPXString(Folder() + "City - Later.vyr")),
              eVYRCityFileFault::kNewerVersion);
    EXPECT_EQ(VYRCheckCityFile(cPXString(Folder() + "missing.vyr")), eVYRCityFileFault::kDamaged);
}

// The region screen's list names each file without its folder, with why, after the lead; a
// file name is put in as it stands, never read as a format.
TEST(UnreadableCities, TheListNamesEachFileAndWhy)
{
    cPXString caption, text;
    VYRDescribeUnreadableCityFiles(
        {{cPXString("/r/Test/City - Cut.vyr"), eVYRCityFileFault::kDamaged},
         {cPXString("/r/Test/City - %s%n.vyr"), eVYRCityFileFault::kNewerVersion}},
        caption, text);
    EXPECT_EQ(caption.str(), "City files that could not be read");
    EXPECT_EQ(text.str(), "These city files of the region could not be read. They are kept as they "
                          "are, and their cities are not shown:\n"
                          "City - Cut.vyr is damaged or cannot be read.\n"
                          "City - %s%n.vyr was saved by a newer version of the game.");
    // Past four files the rest are counted, so that the message stays within its dialog.
    std::vector<sVYRUnreadableCityFile> many;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        many.push_back(
            {cPXString(std::string("/r/") + name + ".vyr"), eVYRCityFileFault::kDamaged});
    VYRDescribeUnreadableCityFiles(many, caption, text);
    EXPECT_EQ(text.str().substr(text.str().find('\n') + 1),
              "a.vyr is damaged or cannot be read.\n"
              "b.vyr is damaged or cannot be read.\n"
              "c.vyr is damaged or cannot be read.\n"
              "d.vyr is damaged or cannot be read.\n"
              "2 more city files could not be read either.");
    const struct
    {
        const char* text;
        const char* name;
        const char* result;
    } cases[] = {
        {"The file \"%s\" is damaged.", "a.vyr", "The file \"a.vyr\" is damaged."},
        {"%s and %s", "%s", "%s and %s"},
        {"No name here.", "a.vyr", "No name here."},
        {"%s", "", ""},
    };
    for (const auto& c : cases)
    {
        cPXString line(c.text);
        VYRReplaceFileNameToken(line, cPXString(c.name));
        EXPECT_EQ(line.str(), c.result) << c.text;
    }
}
