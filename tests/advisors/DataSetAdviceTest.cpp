// The data set's advice triggers as the advisors judge them against the figures they publish:
// homes that lack jobs, a city that spends more than it earns, homes left for their commute,
// each department's warnings of what the city lacks, a resident's words of her own state, a
// cargo dock no ship reaches, and the missions the city's automata are offered.
#include "advisors/advice/cVYRAdvice.h"
#include "advisors/advice/cVYRCitySituationAdvice.h"
#include "advisors/cVYRAdvisorBase.h"
#include "city/VYRCityGlobals.h"
#include "simulation/cIVYRSeaportDeveloper.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/AdvisorViewStandIn.h"
#include "tests/city/FakeSimulator.h"

#include <fstream>
#include <iterator>
#include <string>

namespace
{

constexpr Uint32 kHomesLackJobs = 0x7a0d0010;
constexpr Uint32 kSpendingMoreThanEarning = 0x7a180030;
constexpr Uint32 kHomesLeftForTheirCommute = 0x7a1a0020;

class DataSetAdvice : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        MakeSystem();
        VYRSetCachedView3DWin(&view);
        std::ifstream in(VH_SOURCE_DIR "/data/advisors/planning.lua");
        ASSERT_TRUE(Run({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}));
    }
    void TearDown() override
    {
        VYRSetCachedView3DWin(nullptr);
        cAdvisorFixture::TearDown();
    }
    // The data set's advice of the guid, loaded from its place in the list.
    cKWRefPtr<cVYRAdvice> Advice(Uint32 guid)
    {
        for (Uint32 index = 1;; ++index)
        {
            cKWRefPtr<cVYRAdvice> advice(new cVYRAdvice());
            if (!advice->Load(index))
                break;
            if (advice->GetGUID() == guid)
                return advice;
            advice->Shutdown();
        }
        ADD_FAILURE() << "no advice " << std::hex << guid;
        return {};
    }
    cAdvisorViewStandIn view;
};

} // namespace

TEST_F(DataSetAdvice, HomesLackJobsWhenTheyOutnumberTheJobsThatHireThem)
{
    cKWRefPtr<cVYRAdvice> advice = Advice(kHomesLackJobs);
    ASSERT_TRUE(advice);
    const struct
    {
        const char* figures;
        bool warns;
    } cases[] = {
        {"", false},
        // Residents and jobs as a grown city balances them.
        {"g_city_r_population = 616, g_city_c_population = 167, g_city_i_population = 304,"
         "g_city_r1_population = 240, g_city_cs1_population = 70, g_city_id_population = 150,"
         "g_city_r3_population = 120, g_city_cs3_population = 40, g_city_iht_population = 30",
         false},
        // About half of a city's residents work: a city of the economy's plays, with half as
        // many jobs as residents and a few more, needs none; one with fewer does.
        {"g_city_r_population = 704, g_city_c_population = 189, g_city_i_population = 263", false},
        {"g_city_r_population = 616, g_city_c_population = 120, g_city_i_population = 180", true},
        // A town of any size: the one of 177 residents that all left for want of a job.
        {"g_city_r_population = 150, g_city_c_population = 10", true},
        {"g_city_r_population = 177, g_city_r1_population = 177", true},
        {"g_city_r_population = 20, g_city_r1_population = 20", false},
        {"g_city_r_population = 60, g_city_r1_population = 60, g_city_c_population = 25,"
         "g_city_cs1_population = 25, g_city_i_population = 15, g_city_id_population = 15",
         false},
        // A wealth whose jobs are far too few; and the economy's city at its second year's
        // most high-wealth residents, its few laboratories enough for their workers.
        {"g_city_r_population = 616, g_city_c_population = 167, g_city_i_population = 304,"
         "g_city_r3_population = 300, g_city_cs3_population = 20, g_city_iht_population = 40",
         true},
        {"g_city_r_population = 800, g_city_c_population = 216, g_city_i_population = 342,"
         "g_city_r1_population = 320, g_city_cs1_population = 96, g_city_id_population = 188,"
         "g_city_r2_population = 320, g_city_cs2_population = 102, g_city_im_population = 111,"
         "g_city_r3_population = 160, g_city_cs3_population = 18, g_city_iht_population = 42",
         false},
        {"g_city_r_population = 616, g_city_c_population = 167, g_city_i_population = 304,"
         "g_city_r2_population = 300, g_city_cs2_population = 40, g_city_im_population = 90",
         false},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Run(std::string("game = {") + c.figures + "}"));
        EXPECT_EQ(advice->EvaluateTrigger(), c.warns) << c.figures;
    }
}

TEST_F(DataSetAdvice, TheFinanceAdvisorWarnsAfterThreeMonthsOfSpendingMoreThanEarning)
{
    cKWRefPtr<cVYRAdvice> advice = Advice(kSpendingMoreThanEarning);
    ASSERT_TRUE(advice);
    // Month by month, each judged several times as the advisors judge it every day.
    const struct
    {
        int month;
        int income;
        int expense;
        bool warns;
    } months[] = {{1, 700, 1000, false}, {2, 700, 1000, false}, {3, 1200, 1000, false},
                  {4, 700, 1000, false}, {5, 700, 1000, false}, {6, 700, 1000, true},
                  {7, 600, 1000, true},  {8, 1000, 1000, false}};
    for (const auto& m : months)
    {
        ASSERT_TRUE(Run("game = {g_month = " + std::to_string(m.month) +
                        ", g_income_monthly = " + std::to_string(m.income) +
                        ", g_expense_monthly = " + std::to_string(m.expense) + "}"));
        for (int day = 0; day < 3; ++day)
            EXPECT_EQ(advice->EvaluateTrigger(), m.warns) << "month " << m.month;
    }
}

TEST_F(DataSetAdvice, TheTrafficAdvisorWarnsOfHomesWithoutAWayToWork)
{
    cKWRefPtr<cVYRAdvice> advice = Advice(kHomesLeftForTheirCommute);
    ASSERT_TRUE(advice);
    // A tenth of the city's buildings, and more than two: one home left without a road in a
    // grown city is no cause to warn it.
    for (const auto& [figures, warns] :
         {std::pair{"", false},
          {"g_car_zot_count = 0", false},
          {"g_car_zot_count = 3", true},
          {"g_car_zot_count = 2, g_num_buildings = 10", false},
          {"g_car_zot_count = 1, g_num_buildings = 170", false},
          {"g_car_zot_count = 16, g_num_buildings = 170", false},
          {"g_car_zot_count = 18, g_num_buildings = 170", true}})
    {
        ASSERT_TRUE(Run(std::string("game = {") + figures + "}"));
        EXPECT_EQ(advice->EvaluateTrigger(), warns) << figures;
    }
}

// Each department's warning against figures of a city that needs it and of one that does not:
// power and water for the zones and the buildings, taxes, crime, the police's, the fire
// department's and the schools' reach, and fouled water. A figure not yet published reads as
// harmless.
TEST_F(DataSetAdvice, EachDepartmentWarnsOnlyOfWhatTheCityLacks)
{
    const struct
    {
        Uint32 guid;
        const char* figures;
        bool warns;
    } cases[] = {
        {0x7a190040, "", false},
        {0x7a190040, "g_unwatered_building_count = 40, g_watered_building_count = 60", true},
        {0x7a190040, "g_unwatered_building_count = 4, g_watered_building_count = 120", false},
        {0x7a190050, "", false},
        {0x7a190050, "g_power_production_capacity = 500, g_power_consumed = 620", true},
        {0x7a190050, "g_power_production_capacity = 2400, g_power_consumed = 1205", false},
        {0x7a190050, "g_power_production_capacity = 0, g_power_consumed = 0", false},
        {0x7a190060, "g_water_production_capacity = 1000, g_water_consumed = 1670", true},
        {0x7a190060, "g_water_production_capacity = 4000, g_water_consumed = 1670", false},
        {0x7a190070, "ga_water_pollution = 900", true},
        {0x7a190070, "ga_water_pollution = 179", false},
        {0x7a180040, "", false},
        {0x7a180040, "g_tax_rate_r_low = 9, g_tax_rate_i_dirty = 12", true},
        {0x7a180040, "g_tax_rate_cs_high = 14", true},
        {0x7a180040, "g_tax_rate_r_low = 11.9, g_tax_rate_i_hightech = 9", false},
        {0x7a150030, "g_population = 800, ga_crime = 160", true},
        {0x7a150030, "g_population = 800, ga_crime = 92", false},
        {0x7a150030, "g_population = 60, ga_crime = 200", false},
        {0x7a150040, "g_population = 1700, g_police_station_count = 1, g_police_coverage_p = 20",
         true},
        {0x7a150040, "g_population = 1700, g_police_station_count = 1, g_police_coverage_p = 45",
         false},
        {0x7a150040, "g_population = 1700, g_police_station_count = 0, g_police_coverage_p = 0",
         false},
        {0x7a150040, "g_population = 200, g_police_station_count = 1, g_police_coverage_p = 10",
         false},
        {0x7a150050, "g_population = 1700, g_fire_station_count = 1, g_fire_coverage_p = 12", true},
        {0x7a150050, "g_population = 1700, g_fire_station_count = 1", false},
        {0x7a1b0020,
         "g_population = 900, g_num_educational_buildings = 1, g_education_coverage_p = 30", true},
        {0x7a1b0020,
         "g_population = 900, g_num_educational_buildings = 1, g_education_coverage_p = 175",
         false},
        {0x7a1b0020, "g_population = 900, g_num_educational_buildings = 0", false},
        {0x7a150060, "", false},
        {0x7a150060, "g_disasters_fire_started = 1", true},
        {0x7a150060, "g_disasters_fire_started = 0, g_disasters_fire_ended = 1", false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRAdvice> advice = Advice(c.guid);
        ASSERT_TRUE(advice);
        ASSERT_TRUE(Run(std::string("game = {") + c.figures + "}"));
        EXPECT_EQ(advice->EvaluateTrigger(), c.warns) << std::hex << c.guid << ": " << c.figures;
    }
}

// Zoned land without a power plant, or without a water pump, brings its warning once it has
// lain so for two of the months the advisors count, and not while a plant or a pump stands. A
// city without a pump is told so once in its life.
TEST_F(DataSetAdvice, ZonesWithoutPowerOrWaterBringTheirWarningAfterAMonth)
{
    cKWRefPtr<cVYRAdvice> water = Advice(0x7a190080);
    ASSERT_TRUE(water);
    EXPECT_TRUE(water->HasFlags(kAdviceFlagOnce));
    cKWRefPtr<cVYRAdvice> power = Advice(0x7a190030);
    ASSERT_TRUE(power);
    EXPECT_FALSE(power->HasFlags(kAdviceFlagOnce)) << "a city without a plant is told again";
    for (const auto& [guid, source] :
         {std::pair{0x7a190030u, "g_power_plant_count"}, {0x7a190080u, "g_water_source_count"}})
    {
        SCOPED_TRACE(source);
        cKWRefPtr<cVYRAdvice> advice = Advice(guid);
        ASSERT_TRUE(advice);
        const struct
        {
            int month;
            int zoned;
            int sources;
            bool warns;
        } months[] = {{1, 0, 0, false},  {2, 40, 0, false}, {3, 40, 0, true}, {3, 40, 1, false},
                      {4, 40, 1, false}, {5, 40, 0, false}, {6, 40, 0, true}, {7, 0, 0, false}};
        for (const auto& m : months)
        {
            ASSERT_TRUE(Run("game = {g_month = " + std::to_string(m.month) +
                            ", g_num_rzone_ld_tiles = " + std::to_string(m.zoned) + ", " + source +
                            " = " + std::to_string(m.sources) +
                            ", g_watered_building_count = 10}"));
            for (int day = 0; day < 3; ++day)
                EXPECT_EQ(advice->EvaluateTrigger(), m.warns) << "month " << m.month;
        }
    }
}

// A city with a plant, or a pump, whose zoned land lies out of its reach, more than a quarter of
// it and more than a block, brings the same warning after two months: a district no power line
// or pipe reaches. Once the line or the pipe is laid the warning goes.
TEST_F(DataSetAdvice, ZonesOutOfTheReachOfThePlantsOrPumpsBringTheirWarning)
{
    for (const auto& [guid, source, lacking] :
         {std::tuple{0x7a190030u, "g_power_plant_count", "g_unpowered_zone_count"},
          {0x7a190040u, "g_water_source_count", "g_unwatered_zone_count"}})
    {
        SCOPED_TRACE(lacking);
        cKWRefPtr<cVYRAdvice> advice = Advice(guid);
        ASSERT_TRUE(advice);
        const struct
        {
            int month;
            int sources;
            int lacking;
            bool warns;
        } months[] = {{1, 1, 0, false},  {2, 1, 100, false}, {3, 1, 100, true}, {4, 1, 40, false},
                      {5, 1, 100, false}, {6, 1, 100, true},  {7, 1, 14, false}, {8, 1, 14, false},
                      {9, 0, 100, false}};
        for (const auto& m : months)
        {
            // 200 zoned cells: a quarter of them is 50.
            ASSERT_TRUE(Run("game = {g_month = " + std::to_string(m.month) +
                            ", g_num_rzone_ld_tiles = 200, " + source + " = " +
                            std::to_string(m.sources) + ", " + lacking + " = " +
                            std::to_string(m.lacking) + ", g_watered_building_count = 10}"));
            for (int day = 0; day < 3; ++day)
                EXPECT_EQ(advice->EvaluateTrigger(), m.warns) << "month " << m.month;
        }
    }
}

// A resident's advice follows her own state, as her table gives it when the advice is judged:
// a few days at home without a job, and a home without power; with her table not yet written,
// neither is said.
TEST_F(DataSetAdvice, AResidentsAdviceFollowsHerJobAndHerHome)
{
    cKWRefPtr<cVYRAdvice> outOfWork = Advice(0x7a0e0025);
    cKWRefPtr<cVYRAdvice> noPower = Advice(0x7a0e0027);
    ASSERT_TRUE(outOfWork && noPower);
    const struct
    {
        const char* table;
        bool outOfWork, noPower;
    } cases[] = {
        {"mypell = nil", false, false},
        {"mypell = {}", false, false},
        {"mypell = {employed = 0, unemployed_days = 1, home_has_power = 1}", false, false},
        {"mypell = {employed = 0, unemployed_days = 3, home_has_power = 1}", true, false},
        {"mypell = {employed = 1, unemployed_days = 0, home_has_power = 1}", false, false},
        {"mypell = {employed = 1, unemployed_days = 0, home_has_power = 0}", false, true},
        {"mypell = {employed = 0, unemployed_days = 40, home_has_power = 0}", true, true},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Run(c.table));
        EXPECT_EQ(outOfWork->EvaluateTrigger(), c.outOfWork) << c.table;
        EXPECT_EQ(noPower->EvaluateTrigger(), c.noPower) << c.table;
    }
}

namespace
{

// The planning advisor's figures are the test's own.
class cPlanningAdvisor final : public cVYRAdvisorBase
{
public:
    bool UpdateVariables() override { return true; }
};

} // namespace

// The seaport developer's word that a cargo dock reaches no sea brings the planning advisor's
// advice of it at the advisor's next step, and no other event does.
TEST_F(DataSetAdvice, ADockNoShipReachesIsToldByThePlanningAdvisor)
{
    cFakeSimulator simulator;
    simulator.date.SetDate(3, 1, 2001);
    simulator.day = simulator.date.GetDayNumber();
    gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &simulator;
    ASSERT_TRUE(Run("game = {}"));
    cKWRefPtr<cPlanningAdvisor> planning(new cPlanningAdvisor());
    ASSERT_TRUE(planning->Init(1));
    const auto shown = [&]
    {
        for (const auto& [advice, index] : planning->GetActiveAdvice())
            if (advice->GetGUID() == 0x7a0d0040)
                return true;
        return false;
    };
    system->FireAdviceEvent(kVYRMessageSeaportBadLocation + 1, nullptr);
    planning->OnAdvisorTick(0);
    EXPECT_FALSE(shown()) << "another event";
    system->FireAdviceEvent(kVYRMessageSeaportBadLocation, nullptr);
    planning->OnAdvisorTick(0);
    EXPECT_TRUE(shown());
    planning->Shutdown();
    gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = nullptr;
}

// The data set's missions over the city's automata: the parcel job is the only one over the
// city's car, which the car's menu takes the player to; the class trip over a school bus is on
// offer only in a city that has a library or a museum to drive to, and is a reach mission that
// can be won: a success distance of 0, which an absent key reads as, would never be reached.
TEST_F(DataSetAdvice, TheCarsOnlyMissionIsTheParcelAndTheClassTripNeedsALibraryOrAMuseum)
{
    std::vector<cKWRefPtr<cVYRCitySituationAdvice>> missions;
    for (Uint32 index = 1;; ++index)
    {
        cKWRefPtr<cVYRCitySituationAdvice> mission(new cVYRCitySituationAdvice());
        if (!mission->Load(index))
        {
            mission->Shutdown();
            break;
        }
        // The missions' advisor gives its advice guids of its own kind.
        if (mission->GetGUID() >> 16 == 0x7a1d)
            missions.push_back(mission);
        else
            mission->Shutdown();
    }
    cVYRCitySituationAdvice* trip = nullptr;
    std::vector<Uint32> overTheCar;
    for (const auto& mission : missions)
    {
        if (mission->HasListedGroup({0x4002}))
            overTheCar.push_back(mission->GetGUID());
        if (mission->GetGUID() == 0x7a1d0010)
            trip = mission.get();
    }
    EXPECT_EQ(overTheCar, std::vector<Uint32>{0x7a1d0001});
    ASSERT_NE(trip, nullptr);
    EXPECT_EQ(trip->GetCondition(), 1) << "a mission to reach a target";
    EXPECT_EQ(trip->GetAutomataList(), std::vector<Uint32>{0x4240}) << "the school bus";
    EXPECT_EQ(trip->GetTargetList(), (std::vector<Uint32>{0x1505, 0x1506}))
        << "the libraries and the museums";
    EXPECT_GT(trip->GetSuccessDistance(), 0.0f);
    EXPECT_GT(trip->GetTimeLimit(), 0.0f);
    EXPECT_GT(trip->GetMinTargetDistance(), 0.0f) << "a trip beyond the school's street";
    const struct
    {
        const char* figures;
        bool offered;
    } cases[] = {
        {"game = {}", false},
        {"game = {g_num_libraries = 0, g_num_museums = 0, g_num_elem_schools = 3}", false},
        {"game = {g_num_libraries = 1}", true},
        {"game = {g_num_libraries = 0, g_num_museums = 2}", true},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Run(c.figures));
        EXPECT_EQ(trip->EvaluateTrigger(), c.offered) << c.figures;
    }
    for (const auto& mission : missions)
        mission->Shutdown();
}
