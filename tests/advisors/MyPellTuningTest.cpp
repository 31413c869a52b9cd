/*
 * Runs short Lua scripts that define tuning_constants and checks the values that come out, first
 * straight from ReadTuningTable and then through an avatar set up by Init. The script has to run
 * before Init, since the avatar takes its values there. The last two tests use an avatar without
 * Init and set its timer and state by hand.
 */
#include "advisors/avatars/cVYRMyPell.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/MyPellTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The using lines lift two members of the base class into the public part, so that tests can set
// the state and the clock directly.
class cTunedPell : public cVYRMyPell
{
public:
    using cVYRMyPell::LifeTimer;
    using cVYRMyPell::SetState;
};

class MyPellTuningTest : public cAdvisorFixture
{
protected:
    sVYRMyPellTuning Read(const std::string& table)
    {
        // The global is set to nil first, because a test calls this several times on one Lua state
        // and the table of the call before would remain. With an empty argument it stays nil.
        EXPECT_TRUE(Run("tuning_constants = nil " + table));
        return cVYRMyPell::ReadTuningTable(lua.operator->());
    }
};

TEST_F(MyPellTuningTest, MissingTableOrKeysGiveTheDefaults)
{
    // No global, a table without keys and a number in place of the table must all end in the
    // defaults.
    for (const char* table : {"", "tuning_constants = {}", "tuning_constants = 5"})
    {
        const sVYRMyPellTuning tuning = Read(table);
        EXPECT_EQ(tuning.balloonFade, 300) << table;
        EXPECT_EQ(tuning.balloonShown, 1500);
        EXPECT_EQ(tuning.balloonHidden, 300);
        EXPECT_EQ(tuning.minTimeAtLocation, 1);
        EXPECT_EQ(tuning.minTimeAtTransitSwitch, 1);
        EXPECT_EQ(tuning.minTimeIdle, 1);
        EXPECT_EQ(tuning.destinationProximityMin, 10);
        EXPECT_EQ(tuning.localAreaSize, 10);
        EXPECT_EQ(tuning.approachDistance, 10);
        EXPECT_EQ(tuning.defaultCarModel, 0);
    }
}

TEST_F(MyPellTuningTest, ValuesAreMendedWhereTheyMakeNoSense)
{
    // The two fields treat bad numbers differently. A duration of 0 stands and -5 falls back to
    // 1500, while the area is raised to at least 1, so 0 and -5 both give 1. Fractions are cut,
    // 2.9 to 2, and numeric strings count as numbers. Infinity and NaN give the defaults even for
    // the area, so -1/0 yields 10 and not 1.
    const struct
    {
        const char* value;
        Sint32 shown;
        Sint32 area;
    } cases[] = {
        {"2000", 2000, 2000}, {"'750'", 750, 750}, {"{}", 1500, 10},  {"2.9", 2, 2},
        {"-5", 1500, 1},      {"0", 0, 1},         {"1/0", 1500, 10}, {"0/0", 1500, 10},
        {"true", 1500, 10},   {"-1/0", 1500, 10},
    };
    for (const auto& test : cases)
    {
        const std::string value = test.value;
        const sVYRMyPellTuning tuning =
            Read("tuning_constants = {MYPELL_BALLOON_SHOWN_DURATION = " + value +
                 ", MYPELL_TRIP_LOCAL_AREA_SIZE = " + value + "}");
        EXPECT_EQ(tuning.balloonShown, test.shown) << value;
        EXPECT_EQ(tuning.localAreaSize, test.area) << value;
    }
    EXPECT_EQ(Read("tuning_constants = {MYPELL_TRIP_DEFAULT_CAR_MODEL = 0x1234}").defaultCarModel,
              0x1234);
}

TEST_F(MyPellTuningTest, InitHandsTheTableToTheAvatar)
{
    ASSERT_TRUE(Run("game = {} advisors = { {id = 0x40, advice_type = 40, name = 'Ann'} }"
                    " advices = {} tuning_constants = {MYPELL_TRIP_LOCAL_AREA_SIZE = 4,"
                    " MYPELL_TRIP_DEFAULT_CAR_MODEL = 9}"));
    MakeSystem();
    cKWRefPtr<cTunedPell> pell(new cTunedPell());
    ASSERT_TRUE(pell->Init(1));
    EXPECT_EQ(pell->GetLocalAreaSize(), 4);
    EXPECT_EQ(pell->GetDefaultCarModel(), 9u);
    pell->Shutdown();
}

TEST_F(MyPellTuningTest, TheBalloonWindowTakesItsThreeDurations)
{
    const struct
    {
        const char* table;
        Uint32 pause;
        Uint32 shown;
        Uint32 fade;
    } cases[] = {
        {"", 300, 1500, 300},
        {"tuning_constants = {MYPELL_BALLOON_HIDDEN_DURATION = 40, MYPELL_BALLOON_SHOWN_DURATION"
         " = '900', MYPELL_BALLOON_FADE_DURATION = 70}",
         40, 900, 70},
    };
    for (const auto& test : cases)
    {
        ASSERT_TRUE(Run(std::string("game = {} advisors = { {id = 0x40, advice_type = 40,"
                                    " name = 'Ann'} } advices = {} tuning_constants = nil ") +
                        test.table));
        MakeSystem();
        // A new avatar is made for each row, since the durations reach the balloon view during
        // Init.
        cKWRefPtr<cTunedPell> pell(new cTunedPell());
        ASSERT_TRUE(pell->Init(1));
        const cVYRMyPellBalloonView* view = pell->GetBalloonView();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->GetPauseTime(), test.pause) << test.table;
        EXPECT_EQ(view->GetDisplayTime(), test.shown) << test.table;
        EXPECT_EQ(view->GetFadeTime(), test.fade) << test.table;
        pell->Shutdown();
        EXPECT_FALSE(pell->GetBalloonView());
    }
}

TEST_F(MyPellTuningTest, ThrottlePassesOnceInMoreThanFourSeconds)
{
    cKWRefPtr<cTunedPell> pell(new cTunedPell());
    cPXTimer& life = pell->LifeTimer();
    // A stopped timer keeps the count it is given, so real time cannot disturb the seconds set
    // below.
    life.Stop();
    life.SetCount(10);
    EXPECT_FALSE(pell->PassBalloonThrottle()) << "nobody there";
    pell->SetState(kMyPellStateAtHome);
    // The pass at 10 starts a pause that still holds at 14, exactly four seconds later, and is
    // over at 15. Refused calls do not restart it, or 15 would come only one second after 14. The
    // refusal above leaves no mark either, as the first step passes in the same second.
    const struct
    {
        Uint64 second;
        bool passes;
    } steps[] = {{10, true}, {12, false}, {14, false}, {15, true}, {19, false}, {20, true}};
    for (const auto& step : steps)
    {
        life.SetCount(step.second);
        EXPECT_EQ(pell->PassBalloonThrottle(), step.passes) << step.second;
    }
}

TEST_F(MyPellTuningTest, HomeBalloonOnlyAtHome)
{
    cKWRefPtr<cTunedPell> pell(new cTunedPell());
    for (const MyPellState state : {kMyPellStateNone, kMyPellStateMovedIn, kMyPellStateAtWork,
                                    kMyPellStateToHome, kMyPellStateElsewhere})
    {
        pell->SetState(state);
        EXPECT_FALSE(pell->ShowHomeBalloon()) << state;
    }
    pell->SetState(kMyPellStateAtHome);
    EXPECT_TRUE(pell->ShowHomeBalloon());
    EXPECT_EQ(pell->GetThought(), nullptr) << "no prop manager in this city";
}
} // namespace
