/*
 * Runs small Lua snippets that define an advices table, loads situation advices from it and
 * compares what their getters return. The fixture's Mission helper does the scripting and loading,
 * and the fixture keeps each advice it made until teardown. Some getters return values stored by
 * Load, while others go back to the script table or to the current city on each call, so several
 * tests change the script or city after loading. The last test needs no script and checks the
 * format-string filter by itself.
 */
#include "advisors/advice/VYRScriptValues.h"
#include "advisors/advice/cVYRCitySituationAdvice.h"
#include "automata/cIVYRAutomaton.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "tests/advisors/AdvisorTestSupport.h"

#include <cmath>
#include <utility>

namespace
{

// Owns the advices a test creates, so a test can use plain references and needs no cleanup of its
// own for them.
class CitySituationAdvice : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        MakeSystem();
    }
    void TearDown() override
    {
        // Shutdown drops each advice's reference into the script, so it runs before the base
        // fixture is torn down. A test may already have shut its mission down itself; the second
        // call here must then be harmless.
        for (cKWRefPtr<cVYRCitySituationAdvice>& advice : made)
            advice->Shutdown();
        made.clear();
        cAdvisorFixture::TearDown();
    }
    // The advice of the single entry the script gives.
    cVYRCitySituationAdvice& Mission(const std::string& entry)
    {
        // Replaces the whole global advices table, so index 1 means the newest entry. Loading an
        // earlier mission again after another Mission call would read the newer entry.
        EXPECT_TRUE(Run("advices = { {guid = 0x51, class_id = 0x8be3753b, " + entry + "} }"))
            << entry;
        // The vector stores counted pointers, not the advices, so references returned earlier stay
        // valid when it grows.
        made.push_back(new cVYRCitySituationAdvice());
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros need a function returning
        // void.
        EXPECT_TRUE(made.back()->Load(1)) << entry;
        return *made.back();
    }
    std::vector<cKWRefPtr<cVYRCitySituationAdvice>> made;
};

TEST_F(CitySituationAdvice, TheRecordReadsEveryKeyAndAbsentKeysOverwriteTheDefaults)
{
    cVYRCitySituationAdvice bare;
    EXPECT_EQ(bare.GetSuccessDistance(), 16.0f) << "the constructor's default";
    EXPECT_EQ(bare.GetCondition(), 1);

    // Loading overwrites the constructor's 16 and 1 with 0, so a script that omits a key does not
    // get the constructor's value.
    cVYRCitySituationAdvice& empty = Mission("title = 't'");
    EXPECT_EQ(empty.GetSuccessDistance(), 0.0f) << "an absent key reads 0";
    EXPECT_EQ(empty.GetCondition(), 0);
    EXPECT_TRUE(empty.HasFlags(kAdviceFlagSituation));
    EXPECT_EQ(empty.GetMissionFlags(), 0u);
    EXPECT_GE(empty.GetMissionTableRef(), 0);

    cVYRCitySituationAdvice& full = Mission(
        "condition = 4, time_limit = 90.5, success_distance = 32, min_target_distance = 8,"
        " max_target_distance = 512, success_timeout = 3, delay_after_disabled = 2,"
        " active_radius = 40, evil_twin = 0x52, reward_guid = 0x99, coverage_cells_min = 2,"
        " coverage_cells_max = 9, coverage_success_count = 5, coverage_success_pct = 75,"
        " success_aura_radius = 4, success_aura_magnitude = 12, success_effect = 'fireworks',"
        " failure_aura_radius = 0, failure_aura_magnitude = -6, failure_money = -500,"
        " create_target = true, always_create_target = true, training_mission = true,"
        " service_mission = true, use_lot_boundary = true, mypell_mission = true,"
        " automata_list = {0x1006, 0x150a}, target_list = 7");
    EXPECT_EQ(full.GetCondition(), 4);
    EXPECT_EQ(full.GetTimeLimit(), 90.5f);
    EXPECT_EQ(full.GetSuccessDistance(), 32.0f);
    EXPECT_EQ(full.GetMinTargetDistance(), 8.0f);
    EXPECT_EQ(full.GetMaxTargetDistance(), 512.0f);
    EXPECT_EQ(full.GetSuccessTimeout(), 3.0f);
    EXPECT_EQ(full.GetDelayAfterDisabled(), 2.0f);
    EXPECT_EQ(full.GetActiveRadius(), 40.0f);
    EXPECT_EQ(full.GetEvilTwin(), 0x52);
    EXPECT_EQ(full.GetRewardGUID(), 0x99);
    EXPECT_EQ(full.GetCoverageCellsMin(), 2);
    EXPECT_EQ(full.GetCoverageCellsMax(), 9);
    EXPECT_EQ(full.GetCoverageSuccessCount(), 5);
    // Starts at a value the conversion cannot give for 75 percent, which proves that the call
    // writes its argument: 75 / 100 = 0.75.
    Float32 fraction = -1.0f;
    EXPECT_FLOAT_EQ(full.GetCoverageSuccessFraction(fraction), 0.75f);
    // Six keys are true in the entry and six bits are set: 0x100 + 0x40 + 0x20 + 0x10 + 0x8 + 0x1.
    // The missing bits are 0x2 for evade, 0x4 for sequence and 0x80 for pursuit.
    EXPECT_EQ(full.GetMissionFlags(), 0x179u) << "every flag but evade, sequence and pursuit";
    EXPECT_EQ(full.GetAutomataList(), (std::vector<Uint32>{0x1006, 0x150a}));
    EXPECT_EQ(full.GetTargetList(), (std::vector<Uint32>{7}));
    EXPECT_FALSE(full.HasEvadeList());
    // One common ID is enough: 0x150a is in automata_list, while 0x77 is not.
    EXPECT_TRUE(full.HasListedGroup({0x77, 0x150a}));
    EXPECT_FALSE(full.HasListedGroup({}));
    EXPECT_FALSE(full.IsListedAutomaton(nullptr));

    Float32 radius = 0.0f;
    Float32 magnitude = 0.0f;
    EXPECT_TRUE(full.GetSuccessAura(radius, magnitude));
    EXPECT_EQ(magnitude, 12.0f);
    // The radius alone decides the answer. The magnitude is still written, so -6 replaces the 12
    // left by the success aura.
    EXPECT_FALSE(full.GetFailureAura(radius, magnitude)) << "no aura without a radius";
    EXPECT_EQ(magnitude, -6.0f);
    cPXString effect;
    EXPECT_TRUE(full.GetSuccessEffect(effect));
    EXPECT_STREQ(effect.c_str(), "fireworks");
    EXPECT_FALSE(full.GetFailureEffect(effect));
    Sint64 money = 1;
    // The entry has no success_money, so the call answers false and also resets the 1 to 0.
    EXPECT_FALSE(full.GetSuccessMoney(money));
    EXPECT_EQ(money, 0);
    EXPECT_TRUE(full.GetFailureMoney(money));
    EXPECT_EQ(money, -500);
}

TEST_F(CitySituationAdvice, ListKeysTakeATableOrOneNumber)
{
    cVYRCitySituationAdvice& sequence = Mission("target_sequence = {3, 0, 5, 0}");
    // Zeros are dropped wherever they stand, and the order of the remaining IDs is kept.
    EXPECT_EQ(sequence.GetTargetSequence(), (std::vector<Uint32>{3, 5}));
    EXPECT_TRUE(sequence.HasTargetSequence());

    cVYRCitySituationAdvice& one = Mission("target_sequence = 7, automata_list = 9");
    EXPECT_EQ(one.GetTargetSequence(), (std::vector<Uint32>{7}));
    EXPECT_EQ(one.GetMissionFlags(), 0x4u);
    // Loads the same object a second time. The list still holds the first 9, and a single number
    // is added without clearing it.
    ASSERT_TRUE(one.Load(1));
    EXPECT_EQ(one.GetAutomataList(), (std::vector<Uint32>{9, 9})) << "one number is appended";
    ASSERT_TRUE(Run("advices[1].automata_list = {4}"));
    ASSERT_TRUE(one.Load(1));
    EXPECT_EQ(one.GetAutomataList(), (std::vector<Uint32>{4})) << "a table replaces the list";

    cVYRCitySituationAdvice& evade = Mission("evade_list = {11, 12}, evade_distance = 64,"
                                             " evade_timeout = 5, pursuit_mission = true");
    EXPECT_EQ(evade.GetEvadeList(), (std::vector<Uint32>{11, 12}));
    EXPECT_EQ(evade.GetEvadeDistance(), 64.0f);
    EXPECT_EQ(evade.GetEvadeTimeout(), 5.0f);
    // The evade list, distance and timeout are still read; pursuit_mission just replaces bit 0x2
    // with 0x80.
    EXPECT_EQ(evade.GetMissionFlags(), 0x80u) << "a pursuit is no evade mission";
    EXPECT_EQ(Mission("evade_list = 13").GetMissionFlags(), 0x2u);
    EXPECT_EQ(Mission("evade_distance = 64").GetEvadeDistance(), 0.0f)
        << "without a list the distance is not read";
}

// Each coverage key counts only under its own type here: the zone is read for type 1 but stays 0
// for type 2, the rectangle goes with type 4 and the cells with type 7.
TEST_F(CitySituationAdvice, CoverageKeysFollowTheCoverageType)
{
    struct sCase
    {
        std::string entry;
        Sint32 zone;
        std::vector<Sint16> rect;
        std::vector<std::pair<Sint16, Sint16>> cells;
    };
    // A short rectangle leaves its remaining values at 0, surplus values are ignored, and a bare
    // number is no rectangle. A cell needs two numbers: {3}, 'a text' and {7, 'x'} are skipped
    // without ending the list, and {4, 5, 6} keeps its first two.
    const sCase cases[] = {
        {"coverage_type = 1, coverage_zone = 3", 3, {0, 0, 0, 0}, {}},
        {"coverage_type = 2, coverage_zone = 3", 0, {0, 0, 0, 0}, {}},
        {"coverage_type = 4, coverage_rect = {10, 20}", 0, {10, 20, 0, 0}, {}},
        {"coverage_type = 4, coverage_rect = {1, 2, 3, 4, 5}", 0, {1, 2, 3, 4}, {}},
        {"coverage_type = 4, coverage_rect = 9", 0, {0, 0, 0, 0}, {}},
        {"coverage_type = 7, coverage_cells = {{1, 2}, {3}, 'a text', {4, 5, 6}, {7, 'x'}}",
         0,
         {0, 0, 0, 0},
         {{1, 2}, {4, 5}}},
        // Saturated to the int range first, then cut to 16 bits.
        {"coverage_type = 7, coverage_cells = {{0/0, 1e300}, {70000, -70000}}",
         0,
         {0, 0, 0, 0},
         {{0, -1}, {4464, -4464}}},
        {"coverage_type = 4, coverage_rect = {-1e300, 65537, 0/0, 32768}",
         0,
         {0, 1, 0, -32768},
         {}},
    };
    // Examples of the cut to 16 bits: 1e300 saturates to 2147483647, whose low 16 bits are all
    // ones, giving -1; -1e300 saturates to the lowest int, whose low bits are 0. 70000 - 65536 =
    // 4464, 65537 gives 1 and 32768 gives -32768. 0/0 is not a number and becomes 0.
    for (const sCase& c : cases)
    {
        cVYRCitySituationAdvice& mission = Mission(c.entry);
        EXPECT_EQ(mission.GetCoverageZone(), c.zone) << c.entry;
        // Binding a reference to the array keeps its length in the type, so rect + 4 is known to
        // be its end.
        const Sint16(&rect)[4] = mission.GetCoverageRect();
        EXPECT_EQ(std::vector<Sint16>(rect, rect + 4), c.rect) << c.entry;
        std::vector<std::pair<Sint16, Sint16>> cells;
        for (const sVYRCoverageCell& cell : mission.GetCoverageCells())
            cells.emplace_back(cell.x, cell.z);
        EXPECT_EQ(cells, c.cells) << c.entry;
    }
}

TEST_F(CitySituationAdvice, ScriptNumbersConvertWithoutUndefinedResults)
{
    struct sCase
    {
        std::string entry;
        Float32 distance;
        Sint64 money;
        Float32 fraction;
    };
    const Float32 top = std::numeric_limits<Float32>::max();
    // Not-a-number and text become 0, and values too large stop at the limit of the type. Money
    // stops at the int limits although it is returned in 64 bits, and 2500.9 loses its fraction. A
    // percentage of 1e300 gives the full Float32 maximum, not a hundredth of it, so the division
    // by 100 comes before the limiting.
    const sCase cases[] = {
        {"success_distance = 0/0, success_money = 0/0, coverage_success_pct = 0/0", 0.0f, 0, 0.0f},
        {"success_distance = 1e300, success_money = 1e300, coverage_success_pct = 1e300", top,
         2147483647, top},
        {"success_distance = -1e300, success_money = -1e300", -top, -2147483647 - 1, 0.0f},
        {"success_distance = 'far', success_money = 2500.9", 0.0f, 2500, 0.0f},
    };
    for (const sCase& c : cases)
    {
        cVYRCitySituationAdvice& mission = Mission(c.entry);
        EXPECT_EQ(mission.GetSuccessDistance(), c.distance) << c.entry;
        // No case expects -7, so a call that failed to write the amount would show up.
        Sint64 money = -7;
        // The answer is true exactly when the converted amount is not zero, so 0/0 counts as no
        // money.
        EXPECT_EQ(mission.GetSuccessMoney(money), c.money != 0) << c.entry;
        EXPECT_EQ(money, c.money) << c.entry;
        Float32 fraction = 0.0f;
        EXPECT_EQ(mission.GetCoverageSuccessFraction(fraction), c.fraction) << c.entry;
    }
}

TEST_F(CitySituationAdvice, TextsAndImagesAreLookedUpEachTime)
{
    cVYRCitySituationAdvice& mission =
        Mission("title = 'Rescue', success_text = 'Well done', failure_text = 'Too late',"
                " progress_text = {'first', 'second'}, image = 7, mood = 4, failure_image = 9");
    // Progress texts count from 1 as in Lua, so 0 names none. With two texts, index 3 wraps round
    // to the first.
    EXPECT_STREQ(mission.GetProgressText(0).ToChar(), "");
    EXPECT_STREQ(mission.GetProgressText(2).ToChar(), "second");
    EXPECT_STREQ(mission.GetProgressText(3).ToChar(), "first") << "past the end wraps";
    EXPECT_STREQ(mission.GetTitle()->ToChar(), "Rescue");
    EXPECT_EQ(mission.GetSuccessImage(), 7u) << "falls back to image";
    EXPECT_EQ(mission.GetRewardUnlockedImage(), 7u);
    EXPECT_EQ(mission.GetFailureImage(), 9u);
    EXPECT_EQ(mission.GetSuccessMood(), 4u) << "falls back to the advice's mood";

    // Both getters fill the same object, so the second call overwrites the text behind the first
    // reference. Copy a text before asking for the other one.
    const cIKWString& success = mission.GetSuccessText();
    const cIKWString& failure = mission.GetFailureText();
    EXPECT_EQ(&success, &failure) << "one shared object";
    EXPECT_STREQ(success.ToChar(), "Too late");

    // There is no Load after this change: the new texts appear because the getters read the script
    // entry again. A single string in place of a table answers for index 5 as well.
    ASSERT_TRUE(Run("advices[1].success_text = 'Changed' advices[1].progress_text = 'only'"));
    EXPECT_STREQ(mission.GetSuccessText().ToChar(), "Changed");
    EXPECT_STREQ(mission.GetProgressText(5).ToChar(), "only");

    // The stack height is taken before Shutdown, so the last check shows that neither Shutdown nor
    // the lookups without a reference leave values on the Lua stack.
    const int stack = lua->GetTop();
    mission.Shutdown();
    EXPECT_EQ(mission.GetMissionTableRef(), -2);
    EXPECT_STREQ(mission.GetSuccessText().ToChar(), "") << "nothing after the reference went";
    EXPECT_EQ(mission.GetImage(), 0u);
    EXPECT_EQ(lua->GetTop(), stack);
}

// Lives on the test's stack, so AddRef and Release return a constant and never delete it.
class cKindItem final : public cIVYRSituationKindItem
{
public:
    explicit cKindItem(Sint32 itemKind) : kind(itemKind) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    Sint32 GetKind() const override { return kind; }
    Sint32 kind;
};

TEST_F(CitySituationAdvice, KindTextsExistForKindsOneToThreeAndFive)
{
    cVYRCitySituationAdvice& mission = Mission("title = 't'");
    for (Sint32 kind : {0, 1, 2, 3, 4, 5, 6})
    {
        cKindItem item(kind);
        // The preset text shows that an unknown kind leaves the caller's string alone, not merely
        // that the call returns false.
        cPXString out("unchanged");
        const bool known = kind == 1 || kind == 2 || kind == 3 || kind == 5;
        EXPECT_EQ(mission.GetKindText(&item, out), known) << kind;
        if (!known)
            EXPECT_STREQ(out.c_str(), "unchanged") << kind;
    }
    cPXString out;
    EXPECT_FALSE(mission.GetKindText(nullptr, out));
}

TEST_F(CitySituationAdvice, TheMaximumTargetDistanceZeroIsTheCityWidth)
{
    cVYRCitySituationAdvice& mission = Mission("max_target_distance = 0");
    EXPECT_EQ(mission.GetMaxTargetDistance(), 0.0f) << "no city";
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    ASSERT_TRUE(city->SetCitySize(4096.0f, 4096.0f));
    // The mission was loaded with no city present and is not loaded again, so the 4096 shows that
    // the width is fetched at the time of the call.
    SetVYRCity(city.get());
    EXPECT_EQ(mission.GetMaxTargetDistance(), 4096.0f);
    // The global city is cleared while the local pointer still holds the object, so later tests do
    // not find this city.
    ClearVYRCity(city.get());
}

TEST_F(CitySituationAdvice, TheMessageNamesTheEvilTwinOnlyWhileItWouldShow)
{
    // The twin's trigger depends on the global shown, which starts at 0 and keeps the twin from
    // qualifying. Both entries have type 3, matching the advisor's advice_type.
    ASSERT_TRUE(Run("shown = 0 advices = {"
                    " {type = 3, guid = 0x51, class_id = 0x8be3753b, message = 'Go', evil_twin ="
                    " 0x52},"
                    " {type = 3, guid = 0x52, class_id = 0x8a09f5f4, title = 't',"
                    " trigger = 'shown == 1'} }"
                    " advisors = { {id = 0x30, advice_type = 3, class_id = 0xeac937b4} }"));
    cKWRefPtr<cVYRAdvisor> advisor(new cVYRAdvisor());
    ASSERT_TRUE(advisor->Init(1));
    system->AddAdvisor(advisor.get());
    // The lookup returns a more general advice type. The cast also checks that the entry's
    // class_id produced a situation advice.
    auto* mission = dynamic_cast<cVYRCitySituationAdvice*>(advisor->FindAdviceByGUID(0x51));
    ASSERT_NE(mission, nullptr);
    EXPECT_STREQ(mission->GetMessage()->ToChar(), "Go");
    // Changes just the global. The next GetMessage evaluates the twin's trigger again and extends
    // the message.
    ASSERT_TRUE(Run("shown = 1"));
    const std::string message = mission->GetMessage()->ToChar();
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix. What follows it is left unchecked.
    EXPECT_EQ(message.rfind("Go&nbsp;<BR>&nbsp;", 0), 0u) << message;
    // This advisor is not in the fixture's list, so the test must shut it down itself.
    advisor->Shutdown();
}

// A format passes if it holds at most one conversion and that one takes a plain int, since passing
// an int to any other conversion is undefined.
TEST(CompanionFormat, OnlyOnePlainIntConversionIsFormatted)
{
    // "%%" is literal text and does not count as a conversion, so "100%% sure: %d" has one. "%ld"
    // wants a long, "%s" and "%n" want pointers, and a lone "%" at the end is incomplete. Flags,
    // width and precision are allowed, as in "%-5.3i".
    const std::pair<const char*, bool> cases[] = {
        {"Beware of %08x!", true},
        {"100%% sure: %d", true},
        {"no number", true},
        {"%s", false},
        {"%d and %d", false},
        {"%ld", false},
        {"%n", false},
        {"ends in %", false},
        {"%-5.3i", true},
    };
    for (const auto& [format, usable] : cases)
        EXPECT_EQ(VYRIsSingleIntFormat(format), usable) << format;
}

} // namespace
