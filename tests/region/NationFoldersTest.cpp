/*
 * Runs the nation against real folders on disk: how it finds, copies, creates, chooses and deletes
 * regions, and how it installs the tutorial ones. A test first lays out region folders,
 * preferences and the tutorial registry, then calls StartNation, and reads the outcome through
 * Folders, Current and the files left behind. The registry belongs to the fixture and the
 * application only points to it, so a test can also change it between StartNation and
 * InstallTutorialRegions. Tests that start a nation twice shut the first one down before they do.
 */
#include "tests/region/RegionFixture.h"

#include "app/cVYRPreferences.h"
#include "region/cVYRNation.h"
#include "region/cVYRRegion.h"
#include "region/cVYRRegionCellMap.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/resdb/ImageSamples.h"
#include "util/PXPath.h"

#include <fstream>

namespace
{

using namespace ImageSamples;

// A nation whose offsets a test reads.
class cOffsetNation : public cVYRNation
{
public:
    const std::vector<Float32>& Offsets() const { return mOffsets; }
};

class NationFolders : public RegionFolderTest
{
protected:
    void SetUp() override
    {
        RegionFolderTest::SetUp();
        // Set after the base SetUp and before any nation starts, so that Init already sees this
        // registry.
        app.registry = &registry;
    }
    void TearDown() override
    {
        // There is no nation if a test stopped before StartNation. Where a test has shut its
        // nation down itself, this is a second Shutdown on the same object. It comes before the
        // base TearDown so that the nation ends while the fixture's surroundings still stand.
        if (nation)
            nation->Shutdown();
        nation.Reset();
        RegionFolderTest::TearDown();
    }
    static void Write(const std::string& path, const std::string& text)
    {
        cPXString folder;
        PXGetPathDirectory(cPXString(path), folder);
        // An output stream does not create missing folders, so the whole path is made first.
        PXCreateDirectoryTree(folder);
        std::ofstream(path) << text;
    }
    void MakeRegion(const std::string& folder, const std::string& name = "")
    {
        // Without a name the region is called after its folder.
        Write(Regions() + folder + "/region.ini",
              "[Regional Settings]\nName=" + (name.empty() ? folder : name) + "\n");
    }
    void StartNation()
    {
        // The slot is emptied before the old nation is replaced and filled only after Init
        // succeeds, so it never names a nation that failed to start. Folders must be in place by
        // now, since the tests read the region list straight after Init.
        VYRNationSlot() = nullptr;
        nation = new cOffsetNation();
        ASSERT_TRUE(nation->Init());
        VYRNationSlot() = nation;
    }
    // Folder names in index order, so comparing the list also checks the indices that DeleteRegion
    // and AddNewRegion use.
    std::vector<std::string> Folders() const
    {
        std::vector<std::string> folders;
        for (Uint32 i = 0; i < nation->GetRegionCount(); ++i)
            folders.push_back(nation->GetRegion(static_cast<Sint32>(i))->GetFolderName().ToChar());
        return folders;
    }
    std::string Current() const { return nation->GetCurrentRegion()->GetFolderName().ToChar(); }

    cTestTutorialRegistry registry;
    cKWRefPtr<cOffsetNation> nation;
};

TEST_F(NationFolders, CopyTheDefaultRegionsWhenThereAreNone)
{
    // A downloads folder spelled in capitals must not be taken for a region; otherwise the nation
    // would not count as empty and nothing would be copied.
    PXCreateDirectoryTree(cPXString(Regions() + "DOWNLOADS"));
    Write(app.install + "Regions/Green Valley/region.ini", "[Regional Settings]\nName=Green\n");
    Write(app.install + "Regions/Green Valley/maps/extra.txt", "x");
    StartNation();
    EXPECT_EQ(Folders(), std::vector<std::string>{"Green Valley"}) << "Downloads in any case";
    EXPECT_TRUE(PXFileExists(cPXString(Regions() + "Green Valley/maps/extra.txt")));
    // The folder is "Green Valley" but the name comes from region.ini, so the two may differ.
    EXPECT_STREQ(nation->GetCurrentRegion()->GetName().ToChar(), "Green");
    cPXString downloads;
    nation->GetDownloadsFolder(downloads);
    EXPECT_EQ(downloads.str(), Downloads());
    EXPECT_EQ(nation->Offsets(), std::vector<Float32>(3, 0.0f)) << "no tuning exemplar";
    EXPECT_EQ(nation->GetTuningValue(5), 0.0f) << "no curve, no city";
}

TEST_F(NationFolders, MakeADefaultRegionWhenNothingCanBeCopied)
{
    // Neither the user's folder nor the installation has a region here, so the nation makes one,
    // on disk as well as in its list.
    StartNation();
    ASSERT_EQ(nation->GetRegionCount(), 1u);
    EXPECT_EQ(nation->GetCurrentRegionIndex(), 0);
    EXPECT_TRUE(PXDirectoryExists(cPXString(Regions() + Current())));
    EXPECT_EQ(nation->AddNewRegion(cPXString("Fresh")), 1);
    EXPECT_TRUE(PXDirectoryExists(cPXString(Regions() + "Fresh")));
}

TEST_F(NationFolders, ChooseTheRememberedRegionByItsFirstSixtyFourCharacters)
{
    const std::string remembered(64, 'r');
    MakeRegion("a");
    // This name has 70 characters and the remembered text 64, so they match only if the name is
    // cut to 64 before the comparison.
    MakeRegion("b", remembered + "tail!!");
    app.preferences.SetRegionName(remembered.c_str(), 64);
    StartNation();
    EXPECT_EQ(Current(), "b");
    Sint32 index = -1;
    EXPECT_TRUE(nation->FindRememberedRegion(index));
    EXPECT_EQ(index, 1);
    // A single "r" begins the name of region b, yet it is no match: a shorter remembered text is
    // not treated as a prefix.
    app.preferences.SetRegionName("r", 1);
    EXPECT_FALSE(nation->FindRememberedRegion(index)) << "the whole remembered text counts";
}

TEST_F(NationFolders, FallBackToTheFirstRegionOrTheTutorialOne)
{
    MakeRegion("a");
    MakeRegion("b");
    StartNation();
    EXPECT_EQ(Current(), "a");
    nation->Shutdown();

    // The tutorial region gets a layout picture of one pixel, which makes one tile, and a city
    // with a tutorial ID on it. By folder order "a" would still be chosen, so "t" can only come
    // from the registry's default.
    MakeRegion("t");
    sBMP bmp;
    bmp.width = 1;
    bmp.height = 1;
    bmp.data = Rows24({{0xff0000}});
    const cBytes bytes = MakeBMP(bmp);
    std::ofstream(Regions() + "t/config.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    cKWRefPtr<cVYRRegionalCity> tutorial = MakeCity("Tut", 0, 0, 1, 4);
    tutorial->SetTutorialID(0x1a);
    ASSERT_TRUE(WriteCityFile(Regions() + "t/City - Tut.vyr", tutorial));
    registry.defaultName = "t";
    StartNation();
    EXPECT_EQ(Current(), "t");
}

// The default tutorial region is the one of the highest content pack installed; without packs,
// or without the application's pack list, it is level 0's.
TEST_F(NationFolders, TheDefaultTutorialRegionIsTheHighestInstalledPacks)
{
    MakeRegion("a");
    sBMP bmp;
    bmp.width = 1;
    bmp.height = 1;
    bmp.data = Rows24({{0xff0000}});
    const cBytes bytes = MakeBMP(bmp);
    // Both candidates get a layout and a tutorial city, so only the pack level decides between
    // them.
    for (const char* folder : {"t", "p"})
    {
        MakeRegion(folder);
        std::ofstream(Regions() + folder + "/config.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        cKWRefPtr<cVYRRegionalCity> tutorial = MakeCity("Tut", 0, 0, 1, 4);
        tutorial->SetTutorialID(0x1a);
        ASSERT_TRUE(WriteCityFile(Regions() + folder + "/City - Tut.vyr", tutorial));
    }
    registry.defaultByLevel = {{0, cPXString("t")}, {2, cPXString("p")}};
    cTestFeatureSet features;
    const struct
    {
        bool withSet;
        Uint32 highest;
        const char* current;
    } cases[] = {{false, 2, "t"}, {true, 0, "t"}, {true, 2, "p"}};
    // The first case sets the highest level to 2 but hands over no pack list, so the level has no
    // effect and "t" is chosen.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.highest);
        features.highest = c.highest;
        app.features = c.withSet ? &features : nullptr;
        StartNation();
        EXPECT_EQ(Current(), c.current);
        nation->Shutdown();
    }
    // The feature set is local to this test, while TearDown runs after it has gone, so the pointer
    // is cleared here.
    app.features = nullptr;
}

TEST_F(NationFolders, DeleteARegionAndMoveToItsNeighbour)
{
    for (const char* folder : {"a", "b", "c"})
        MakeRegion(folder);
    StartNation();
    // The current region was "a", and it becomes "b": the choice moves to the neighbour of the
    // deleted region, not back to the one that was current.
    nation->DeleteRegion(2);
    EXPECT_EQ(Folders(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Current(), "b") << "the last goes to the one before";
    EXPECT_FALSE(PXDirectoryExists(cPXString(Regions() + "c")));
    nation->DeleteRegion(0);
    EXPECT_EQ(Folders(), std::vector<std::string>{"b"});
    EXPECT_EQ(nation->GetCurrentRegionIndex(), 0) << "the following one, at the same index";
    nation->DeleteRegion(0);
    // Index 5 lies outside the list and changes nothing.
    nation->DeleteRegion(5);
    EXPECT_EQ(Folders(), std::vector<std::string>{"b"}) << "the last region stays";
}

TEST_F(NationFolders, InstallTheTutorialRegionsWithTheDefaultOneLast)
{
    // With a region already there, StartNation does not copy the installed ones, which leaves that
    // work to InstallTutorialRegions.
    MakeRegion("x");
    // A tutorial region that lost its settings, with a player's city in it.
    ASSERT_TRUE(PXCreateDirectoryTree(cPXString(Regions() + "a")));
    ASSERT_TRUE(WriteCityFile(Regions() + "a/City - Mine.vyr", MakeCity("Mine", 0, 0, 1, 8)));
    for (const char* name : {"a", "b", "c"})
        Write(app.install + "Regions/" + name + "/region.ini", "[Regional Settings]\n");
    StartNation();
    // The registry lists the default "b" in the middle, so finding it at the end shows that it was
    // moved there: a, b, c becomes a, c, b.
    registry.names = {cPXString("a"), cPXString("b"), cPXString("c")};
    registry.defaultName = "b";
    registry.cities = {{0x1a}};
    nation->InstallTutorialRegions();
    std::vector<std::string> folders = Folders();
    EXPECT_EQ(std::vector<std::string>(folders.end() - 3, folders.end()),
              (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(Current(), "b");
    EXPECT_TRUE(PXFileExists(cPXString(Regions() + "a/region.ini"))) << "recreated";
    EXPECT_TRUE(PXFileExists(cPXString(Downloads() + "City - Mine.vyr"))) << "the player's city";
    // at() throws if the ID has no entry, so this also shows that the registry was told about the
    // city, with 0 as the result.
    EXPECT_EQ(registry.unlocked.at(0x1a), 0u) << "no stored tutorial city to write";
    EXPECT_FALSE(PXFileExists(cPXString(Regions() + "b/Tutorial-City-0000001a.vyr")));

    cKWRefPtr<cRegionTestCity> open(new cRegionTestCity());
    app.city = open;
    // Emptied first, so that any entry found afterwards would come from the second call.
    registry.unlocked.clear();
    nation->InstallTutorialRegions();
    EXPECT_TRUE(registry.unlocked.empty()) << "nothing while a city is open";
    app.city = nullptr;
}

TEST_F(NationFolders, WriteTheStoredTutorialCitiesOntoTheirTiles)
{
    // The stored tutorial city: a whole save file, as a resource.
    cKWRefPtr<cVYRRegionalCity> stored = MakeCity("Tut", 1, 0, 1, 4);
    stored->SetTutorialID(0x1a);
    const std::string source = RegionTestRoot() + "tutorial.vyr";
    ASSERT_TRUE(WriteCityFile(source, stored));
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The last part of the key is the tutorial ID, the same 0x1a that the city and the registry
    // carry.
    const cKWPersistResourceKey key{0x6a5b7bf5, 0x6a5b7b57, 0x1a};
    cKWRefPtr<cKWPersistResourceManager> manager(new cKWPersistResourceManager());
    ASSERT_TRUE(frameWork.AddSystemService(manager));
    cKWRefPtr<cKWDBSegmentPackedFile> resources(new cKWDBSegmentPackedFile());
    ASSERT_TRUE(resources->InitDefault());
    ASSERT_TRUE(resources->SetPath(cPXString(RegionTestRoot() + "tutorials.dat")));
    ASSERT_TRUE(resources->Open(true, true));
    ASSERT_TRUE(resources->WriteRecord(key, bytes.data(), static_cast<Uint32>(bytes.size())));
    ASSERT_TRUE(manager->AddSegment(resources));

    // Two pixels side by side make the tiles (0, 0) and (1, 0); the stored city stands on the
    // second.
    sBMP bmp;
    bmp.width = 2;
    bmp.height = 1;
    bmp.data = Rows24({{0xff0000, 0xff0000}});
    const cBytes layout = MakeBMP(bmp);
    // Comes before the layout is written, because Write creates the folder that the plain stream
    // needs.
    Write(app.install + "Regions/t/region.ini", "[Regional Settings]\n");
    std::ofstream(app.install + "Regions/t/config.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(layout.data()),
               static_cast<std::streamsize>(layout.size()));
    MakeRegion("x");
    StartNation();
    registry.names = {cPXString("t")};
    registry.defaultName = "t";
    registry.cities = {{0x1a}};
    nation->InstallTutorialRegions();
    EXPECT_EQ(Current(), "t");
    EXPECT_EQ(registry.unlocked.at(0x1a), 1u);
    cIVYRRegion* region = nation->GetCurrentRegion();
    sVYRRegionCityHolder* holder = region->GetCityAt(1, 0);
    ASSERT_NE(holder, nullptr) << "moved onto its tile";
    EXPECT_EQ(holder->city->GetTutorialID(), 0x1au);
    // The city passes through a file named after its ID; once it is on its tile, only the file
    // under its own name remains.
    EXPECT_FALSE(PXFileExists(cPXString(Regions() + "t/Tutorial-City-0000001a.vyr")));
    EXPECT_TRUE(PXFileExists(cPXString(Regions() + "t/City - Tut.vyr")));

    registry.unlocked.clear();
    EXPECT_TRUE(region->ResetTutorialCity(0x1a));
    EXPECT_EQ(registry.unlocked.at(0x1a), 1u);
    // Looked up again, since the reset writes the city anew and the earlier holder may not outlive
    // it.
    holder = region->GetCityAt(1, 0);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->city->GetTutorialID(), 0x1au);

    // The nation ends first, then the segment leaves the manager and is closed, and only then does
    // the manager shut down and leave the framework.
    nation->Shutdown();
    manager->RemoveSegment(resources);
    resources->Close();
    manager->Shutdown();
    frameWork.RemoveSystemService(manager);
}

} // namespace
