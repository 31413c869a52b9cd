// The data set's advice triggers as the advisors judge them against the figures they publish:
// homes that lack jobs, a city that spends more than it earns, and homes left for their commute.
#include "advisors/advice/cVYRAdvice.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/AdvisorViewStandIn.h"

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
        {"g_city_r_population = 616, g_city_c_population = 167, g_city_i_population = 240", true},
        {"g_city_r_population = 150, g_city_c_population = 10", false},
        // A wealth whose jobs are far too few.
        {"g_city_r_population = 616, g_city_c_population = 167, g_city_i_population = 304,"
         "g_city_r3_population = 300, g_city_cs3_population = 40, g_city_iht_population = 70",
         true},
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
    for (const auto& [figures, warns] :
         {std::pair{"", false}, {"g_car_zot_count = 0", false}, {"g_car_zot_count = 3", true}})
    {
        ASSERT_TRUE(Run(std::string("game = {") + figures + "}"));
        EXPECT_EQ(advice->EvaluateTrigger(), warns) << figures;
    }
}
