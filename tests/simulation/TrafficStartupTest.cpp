/*
 * Sends the traffic simulator the post-city-init message and checks the state it takes up: the
 * stage it resumes at, the quota portions, the staggered lots and the component records. Lots must
 * be in civicLots before the message goes out, because the start reads them from there, and a
 * saved stage is put in through SetStage after Traffic() has made the simulator. After Shutdown
 * the same message changes nothing.
 */
#include "city/cVYRLot.h"
#include "resdb/KWPropertyFunctions.h"
#include "app/VYRAppMessages.h"
#include "tests/simulation/TrafficRouteFixture.h"

#include <iterator>
#include <utility>
#include <vector>

namespace
{

class TrafficStartup : public cTrafficRouteTest
{
protected:
    void SetUp() override
    {
        cTrafficRouteTest::SetUp();
        RouteTunables();
    }
    void Lots(int count)
    {
        // Lot i covers the single cell (2 * i, 20), which puts lot 2 at (4, 20).
        for (int i = 0; i < count; ++i)
        {
            cKWRefPtr<cVYRLot> lot(
                new cVYRLot(static_cast<Uint8>(2 * i), static_cast<Uint8>(20), 1, 1, 0));
            civicLots.lots.emplace_back(lot.get());
        }
    }
    void PostCityInit() { EXPECT_TRUE(SendTraffic(kVYRMessagePostCityInit)); }
};

} // namespace

TEST_F(TrafficStartup, TheSavedStageComesBackWhereTheCycleExpectsIt)
{
    struct sCase
    {
        Uint32 saved;
        Uint32 after;
    };
    for (const sCase& c : {sCase{13, 8}, sCase{12, 8}, sCase{1, 0}, sCase{14, 0}, sCase{5, 5},
                           sCase{0, 0}})
    {
        Traffic();
        traffic->SetStage(c.saved);
        PostCityInit();
        EXPECT_EQ(traffic->GetStage(), c.after) << c.saved;
        // The component records are published whatever the stage.
        EXPECT_EQ(traffic->GetComponentRecords().size(), traffic->GetNextComponentId()) << c.saved;
        traffic->Shutdown();
    }
}

TEST_F(TrafficStartup, ATripStageWithSeventeenLotsRunsWithoutTheDailyQuota)
{
    Lots(17);
    Traffic();
    traffic->SetStage(17);
    PostCityInit();
    EXPECT_EQ(traffic->GetStage(), 17u);
    EXPECT_EQ(traffic->GetQuotaPortions(), 0u);
    // The same simulator is started again, so the portions must be worked out anew: 17 lots gave
    // none, 36 give two.
    civicLots.lots.clear();
    Lots(36);
    PostCityInit();
    EXPECT_EQ(traffic->GetQuotaPortions(), 2u);
}

TEST_F(TrafficStartup, StaggeredLotsAreTakenFromTheLotsBuckets)
{
    Lots(3);
    // Lot 1 gets no value and so stays out of the result.
    SetPropertyUint32(civicLots.lots[0]->GetPropertyHolder(), 0x691c863c, 5);
    SetPropertyUint32(civicLots.lots[2]->GetPropertyHolder(), 0x691c863c, 7);
    Traffic();
    PostCityInit();
    const auto& staggered = traffic->GetStaggeredLots();
    ASSERT_EQ(staggered.size(), 2u);
    EXPECT_EQ(staggered.begin()->first, 5u);
    EXPECT_EQ(staggered.begin()->second, std::make_pair(Uint8{0}, Uint8{20}));
    EXPECT_EQ(std::next(staggered.begin())->second, std::make_pair(Uint8{4}, Uint8{20}));
}

TEST_F(TrafficStartup, ASimulatorShutDownWithItsCityIgnoresTheNextCitysStart)
{
    Traffic();
    PostCityInit();
    traffic->Shutdown();
    // A start that ran would turn 13 into 8, so a stage still at 13 shows the message was ignored.
    traffic->SetStage(13);
    PostCityInit();
    EXPECT_EQ(traffic->GetStage(), 13u) << "nothing ran";
    EXPECT_EQ(traffic->FindCellClassEntry(0, 3, 3), nullptr);
}
