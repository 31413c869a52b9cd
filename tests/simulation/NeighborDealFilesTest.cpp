#include "framework/KWLog.h"
#include "region/VYRCitySaveFiles.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "tests/simulation/KeptLog.h"
#include "tests/simulation/NeighborsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>

namespace
{

using tTile = std::pair<Sint32, Sint32>;
constexpr tTile kOwnTile = {1, 1};
constexpr tTile kEastTile = {2, 1};

// The fixture's two cities keep their records in save files of their own, as the region's cities
// do: a save writes the open city's record into its file and the deals into its neighbours'
// files, and leaving the city reads every record again from its file, so the city opened next
// finds only what the files hold.
class NeighborDealFiles : public cNeighborsTest
{
protected:
    void SetUp() override
    {
        cNeighborsTest::SetUp();
        money.funds = 1000000;
        // The data set's grace and probation.
        SetPropertyFloat32(Tuning(), 0x6b588fad, 30.0f);
        SetPropertyFloat32(Tuning(), 0x8b58c59e, 60.0f);
        folder = std::filesystem::temp_directory_path() /
                 ("vh_neighbor_deal_files_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        region->fromFiles = true;
        for (cVYRRegionalCity* city : {own.get(), east.get()})
        {
            Sint32 x = 0;
            Sint32 z = 0;
            city->GetLocation(x, z);
            city->SetCityName(cPXString(x == kOwnTile.first ? "Westheim" : "Ostmark"));
            city->SetFilePath(cPXString(File(x == kOwnTile.first ? "own" : "east")));
            ASSERT_TRUE(Write(city));
        }
        KWSetLogService(&log);
    }
    void TearDown() override
    {
        KWClearLogService(&log);
        cNeighborsTest::TearDown();
        std::filesystem::remove_all(folder);
    }

    std::string File(const std::string& name) const { return (folder / (name + ".vyr")).string(); }
    static bool Write(cIVYRRegionalCity* city)
    {
        cPXString path;
        city->GetFilePath(path);
        cKWRefPtr<cIKWDBSegmentSaveFile> segment = VYROpenSaveSegment(path, true, false);
        return segment && VYRWriteRegionalCityRecord(segment, city) && VYRCloseSegment(segment);
    }
    cIVYRRegionalCity* At(tTile tile) const
    {
        sVYRRegionCityHolder* holder = region->GetCityAt(tile.first, tile.second);
        return holder ? holder->city.get() : nullptr;
    }
    // The city of the tile opened: a neighbours simulator of its own over the records.
    void Open(tTile tile)
    {
        current = At(tile);
        app.regionalCity = current;
        ASSERT_NE(current, nullptr);
        simulator = new cVYRNeighborsSimulator();
        testCity->subsystems[kVYRSubsystemNeighborsSimulator] = simulator;
        CacheCitySubsystems();
        // The deals come in before the edges are built, as a city opens.
        Started(false);
        Drain();
        Deliver(kVYRMessageConnectionsReady);
        recorder.heard.clear();
    }
    // Saved as the game saves: the open city's record, then the neighbours' deals with it.
    void Save()
    {
        ASSERT_TRUE(Write(current));
        region->StoreCurrentCityDeals();
    }
    // Left, and every record read again from its file.
    void Leave()
    {
        Drain();
        simulator->Shutdown();
        for (tTile tile : {kOwnTile, kEastTile})
            if (sVYRRegionCityHolder* holder = region->GetCityAt(tile.first, tile.second))
                region->ReloadCity(holder);
        app.regionalCity = current = nullptr;
    }
    cVYRNeighborDealList Deals() const
    {
        cVYRNeighborDealList deals;
        simulator->GetDeals(deals);
        return deals;
    }
    // A power line across the east edge, on both sides.
    void PowerLine()
    {
        simulator->AddConnection(kVYRConnectionPowerLine, 64, 10, false);
        cIVYRRegionalCity* neighbour = At(kEastTile);
        cKWRefPtr<cVYRNeighborConnection> stored(
            new cVYRNeighborConnection(kVYRConnectionPowerLine, -1, 10));
        stored->UpdateNeighborTile(neighbour);
        neighbour->RegisterConnection(stored, true);
    }
    // The own city buys power from the east one: active, and saved.
    void BuyPowerAndSave()
    {
        Open(kOwnTile);
        PowerLine();
        ASSERT_TRUE(simulator->AddDeal(Deal(kNeighborDealBuyPower, At(kEastTile))));
        NextMonth();
        ASSERT_EQ(Deals().size(), 1u);
        ASSERT_TRUE(Deals()[0]->HasAnyFlag(kVYRDealActive));
        Save();
        Leave();
    }
    size_t Logged(const std::string& text) const
    {
        return static_cast<size_t>(std::count_if(log.texts.begin(), log.texts.end(),
                                                 [&text](const std::string& line)
                                                 { return line.find(text) != std::string::npos; }));
    }

    std::filesystem::path folder;
    cKeptLog log;
    cIVYRRegionalCity* current = nullptr;
};

// A deal lives on through a save and a reopening of either city, each seeing it from its side
// and booking it; one that either city ends stays ended for both.
TEST_F(NeighborDealFiles, ADealLivesAsLongAsEitherCitysSavesKeepIt)
{
    BuyPowerAndSave();
    cKWRefPtr<cIVYRRegionalCity> stored;
    ASSERT_TRUE(VYRReadRegionalCityFromFile(cPXString(File("east")), stored));
    cVYRConnectionRefList connections;
    stored->GetConnections(connections);
    EXPECT_TRUE(connections.empty()) << "the neighbour's file takes the deals and nothing else";
    stored->Shutdown();
    const struct
    {
        tTile tile;
        Uint32 type;
        bool buys;
    } sides[] = {{kOwnTile, kNeighborDealBuyPower, true},
                 {kEastTile, kNeighborDealSellPower, false},
                 {kOwnTile, kNeighborDealBuyPower, true}};
    for (const auto& side : sides)
    {
        Open(side.tile);
        const cVYRNeighborDealList deals = Deals();
        ASSERT_EQ(deals.size(), 1u) << side.tile.first;
        EXPECT_EQ(deals[0]->GetDealType(), side.type);
        EXPECT_TRUE(deals[0]->HasAnyFlag(kVYRDealActive));
        EXPECT_FALSE(deals[0]->HasAnyFlag(kVYRDealDetached));
        EXPECT_EQ(deals[0]->GetPartnerCity(), At(side.buys ? kEastTile : kOwnTile));
        const Sint64 amount = deals[0]->GetMonthlyAmount();
        EXPECT_GT(amount, 0);
        EXPECT_EQ(side.buys ? simulator->GetMonthlyDealExpense()
                            : simulator->GetMonthlyDealIncome(),
                  amount);
        Save();
        Leave();
    }
    EXPECT_EQ(Logged("Warning: cVYRNeighborsSimulator"), 0u) << "every record agrees";

    // Cancelled in the east city and saved there: gone on both sides.
    Open(kEastTile);
    Deals()[0]->Cancel();
    NextMonth();
    EXPECT_TRUE(Deals().empty());
    Save();
    Leave();
    for (tTile tile : {kOwnTile, kEastTile})
    {
        Open(tile);
        EXPECT_TRUE(Deals().empty()) << tile.first;
        Leave();
    }
}

// A city left without saving leaves its neighbour's file as the last save made it.
TEST_F(NeighborDealFiles, ADealMadeAndLeftUnsavedIsGoneForBoth)
{
    Open(kOwnTile);
    PowerLine();
    ASSERT_TRUE(simulator->AddDeal(Deal(kNeighborDealBuyPower, At(kEastTile))));
    Leave();
    for (tTile tile : {kOwnTile, kEastTile})
    {
        Open(tile);
        EXPECT_TRUE(Deals().empty()) << tile.first;
        Leave();
    }
}

// What stands in the partner's place decides what becomes of a saved deal: a record that does
// not hold it (one saved before the deal, or another city's) leaves the deal as this city saved
// it and says so naming the partner; a file that cannot be read keeps the record read before;
// a partner gone from the region ends the deal at the next month with the ending for a lost
// connection, and nothing else.
TEST_F(NeighborDealFiles, ADealWithoutItsPartnersRecordStaysAsSavedOrEndsWhenThePartnerIsGone)
{
    // The two files as they were before any deal.
    for (const char* name : {"own", "east"})
        std::filesystem::copy_file(File(name), File(std::string(name) + "-before"));
    const struct
    {
        const char* what;
        std::function<void()> partner;
        bool kept;
        const char* logged;
    } cases[] = {
        {"a record saved before the deal",
         [&]
         {
             std::filesystem::copy_file(File("east-before"), File("east"),
                                        std::filesystem::copy_options::overwrite_existing);
         },
         true, "The record of Ostmark holds no deal"},
        {"another city's record",
         [&]
         {
             cKWRefPtr<cVYRRegionalCity> other(static_cast<cVYRRegionalCity*>(
                 static_cast<cIVYRRegionalCity*>(cVYRRegionalCity::Create())));
             other->SetLocation(kEastTile.first, kEastTile.second, false);
             other->SetEstablished(1);
             other->SetCityName(cPXString("Fremdburg"));
             other->SetFilePath(cPXString(File("east")));
             ASSERT_TRUE(Write(other));
         },
         true, "The record of Fremdburg holds no deal"},
        {"a file that cannot be read", [&] { std::filesystem::remove(File("east")); }, true,
         "could not be read again"},
        {"a partner gone from the region",
         [&]
         {
             sVYRRegionCityHolder* holder = region->GetCityAt(kEastTile.first, kEastTile.second);
             region->DeleteCity(holder);
         },
         false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BuyPowerAndSave();
        c.partner();
        Leave();
        log.texts.clear();
        Open(kOwnTile);
        cVYRNeighborDealList deals = Deals();
        ASSERT_EQ(deals.size(), 1u);
        EXPECT_EQ(deals[0]->GetDealType(), kNeighborDealBuyPower);
        EXPECT_EQ(deals[0]->GetFlags(), kVYRDealActive | (c.kept ? 0 : kVYRDealProbation))
            << "as saved, or past its grace";
        if (c.logged)
            EXPECT_EQ(Logged(c.logged), 1u);
        NextMonth();
        Drain();
        EXPECT_EQ(Deals().size(), c.kept ? 1u : 0u);
        const std::vector<Uint32> codes = recorder.Codes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), kVYRDealEndedNoConnection),
                  c.kept ? 0 : 1);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), kVYRDealDropped), 0);
        Leave();
        // The next case starts from the two cities as they were.
        for (const char* name : {"own", "east"})
            std::filesystem::copy_file(File(std::string(name) + "-before"), File(name),
                                       std::filesystem::copy_options::overwrite_existing);
        if (!region->GetCityAt(kEastTile.first, kEastTile.second))
        {
            cKWRefPtr<cIVYRRegionalCity> back;
            ASSERT_TRUE(VYRReadRegionalCityFromFile(cPXString(File("east")), back));
            back->SetFilePath(cPXString(File("east")));
            region->AddCity(back);
        }
        Leave();
    }
}

} // namespace
