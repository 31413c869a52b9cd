#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRTractDeveloper.h"
#include "simulation/development/cVYRDevelopmentCycle.h"
#include "tests/simulation/GrowthDeveloperStandIn.h"
#include "tests/simulation/ServicesFixture.h"
#include "util/cPXRandom.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace
{

// A demand with a supply the test sets, and one that keeps the supply it is given.
class cCycleDemand : public cTestDemand
{
public:
    Float32 GetSupply() const override { return supply; }
    bool SetSupply(Float32 value) override
    {
        supply = value;
        return true;
    }
    Float32 supply = 0.0f;
};

class cCycleDemands : public cTestDemandSimulator
{
public:
    cIVYRDemand* GetDemand(Uint32 base, Uint32 offset) override
    {
        // Only the sum of base and offset is looked up, so tests use full ids such as 0x1001. An
        // id that the test did not set gives null.
        const auto it = supplies.find(base + offset);
        return it == supplies.end() ? nullptr : &it->second;
    }
    std::map<Uint32, cCycleDemand> supplies;
};

// A growth developer with the purpose, demand, candidates and planning state the test sets.
class cCycleDeveloper : public cGrowthDeveloperStandIn
{
public:
    cCycleDeveloper(Uint32 developerId, Uint32 developerPurpose, Float32 demandValue)
        : id(developerId), purpose(developerPurpose)
    {
        demand.value = demandValue;
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Never deletes and stops at 0, since the fixture's unique_ptr owns the object.
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool Init(cIKWPropertyHolder*) override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetDeveloperId() const override { return id; }
    Uint32 GetPurpose() const override { return purpose; }
    bool CanOfferSites() const override { return ready; }
    std::vector<sVYRGrowthCandidate>* GetGrowthCandidates() override { return &growth; }
    std::vector<sVYRGrowthCandidate>* GetDeclineCandidates() override { return &decline; }
    cIVYRDemand* GetDemandRecord() const override { return &demand; }
    // Leaves the developer busy until the test sets idle again, which plays the part of its
    // planning coming to an end.
    void StartCycle() override
    {
        ++cyclesStarted;
        idle = false;
    }
    bool IsCycleIdle() const override { return idle; }

    Uint32 id;
    Uint32 purpose;
    // Mutable because the const GetDemandRecord hands out a pointer that is not const.
    mutable cTestDemand demand;
    bool ready = true;
    bool idle = true;
    Uint32 cyclesStarted = 0;
    std::vector<sVYRGrowthCandidate> growth;
    std::vector<sVYRGrowthCandidate> decline;
    Uint32 refs = 0;
};

// Keeps every request, answering with the results the test queues (0 once they run out).
class cCycleTracts : public cIVYRTractDeveloper
{
public:
    using tCall = std::tuple<Uint32, Sint32, Sint32, Uint32>;
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Sint32 DevelopTract(const sVYRDevelopmentRequest* request, std::vector<Sint32>* results,
                        bool* hasOpenLots) override
    {
        // The outputs must arrive fresh on each call. Results left over from an earlier request
        // would fail here.
        EXPECT_TRUE(results && results->empty() && hasOpenLots && !*hasOpenLots);
        developed.push_back(_Call(*request));
        return _Next(developAnswers);
    }
    Sint32 VacateTract(const sVYRDevelopmentRequest* request) override
    {
        vacated.push_back(_Call(*request));
        return _Next(vacateAnswers);
    }
    void DistributeTractOccupancy(const sVYRDevelopmentRequest*) override {}
    Uint32 GetActiveStyle() const override { return 0; }
    std::vector<Uint32>* GetStyles() override { return &styles; }
    void SetStyles(const std::vector<Uint32>&) override {}
    bool GetUseAllStylesAtOnce() const override { return true; }
    void SetUseAllStylesAtOnce(bool) override {}
    Sint32 GetYearsBetweenStyleChanges() const override { return 0; }
    void SetYearsBetweenStyleChanges(Sint32) override {}

    std::vector<tCall> developed;
    std::vector<tCall> vacated;
    std::vector<Sint32> developAnswers;
    std::vector<Sint32> vacateAnswers;
    std::vector<Uint32> styles;

private:
    // Copies the values out, so the record does not depend on the request living on after the
    // call.
    static tCall _Call(const sVYRDevelopmentRequest& request)
    {
        return {request.developer->GetDeveloperId(), request.x, request.z, request.maximumStage};
    }
    // Answers are used up in the order queued. The cycle takes 0 as nothing done and another value
    // as a success.
    static Sint32 _Next(std::vector<Sint32>& answers)
    {
        if (answers.empty())
            return 0;
        const Sint32 answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
};

class DevelopmentCycle : public ::testing::Test
{
protected:
    // The growth pass's budget never runs out under test.
    void SetUp() override
    {
        // The rate is shared by the whole process, so the old value is kept here and put back in
        // TearDown. Later tests would otherwise run with the huge one.
        cyclesPerMillisecond = VYRGetZurCyclesPerMillisecond();
        VYRSetZurCyclesPerMillisecond(1e9f);
    }
    void TearDown() override { VYRSetZurCyclesPerMillisecond(cyclesPerMillisecond); }
    cCycleDeveloper& Add(Uint32 key, Uint32 purpose, Float32 demand)
    {
        // Each developer is allocated on its own, so the registry's pointer and the returned
        // reference stay good when the vector grows.
        owned.emplace_back(new cCycleDeveloper(key, purpose, demand));
        developers[key] = owned.back().get();
        return *owned.back();
    }
    cVYRDevelopmentCycle::sCity City(Uint32 day) { return {&demands, &pool, &tracts, day}; }
    // Through the monthly planning to the decline selection of the day.
    void RunMonth(Uint32 day)
    {
        cycle.StartMonth(City(day));
        // Has to come after StartMonth, which marks the developers busy. With all of them idle,
        // four steps are enough to get back to stage 0.
        for (const auto& developer : owned)
            developer->idle = true;
        for (int i = 0; i < 4; ++i)
            cycle.IdleStep(City(day));
        ASSERT_EQ(cycle.GetIdleStage(), 0u);
    }

    std::vector<std::unique_ptr<cCycleDeveloper>> owned;
    cVYRGrowthDeveloperRegistry developers;
    std::map<Uint32, Uint32> successDays;
    cVYRTriedSites tried;
    // A fixed seed, so the draws are the same on each run.
    cPXRandom random{1234};
    // Must stay below the four members it is built from, as members are initialised in the order
    // they are declared.
    cVYRDevelopmentCycle cycle{developers, successDays, tried, random};
    cCycleDemands demands;
    cCycleDemand pool;
    cCycleTracts tracts;
    Float32 cyclesPerMillisecond = 1.0f;
};

TEST(DevelopmentCycleRules, CapacityIsScaledAndHeldBetweenTheBounds)
{
    const cVYRDevelopmentCycle::sTuning tuning;
    const struct
    {
        Float32 supply;
        Uint32 capacity;
    } cases[] = {{100.0f, 100}, {10000.0f, 2000}, {1001.0f, 500}, {-50.0f, 100}, {1e20f, 2000}};
    // The default tuning halves the supply and holds the result between 100 and 2000: 1001 gives
    // 500.5, cut to 500, while 100 gives 50, raised to 100. The bounds have to apply before the
    // conversion, because 1e20 does not fit an integer.
    for (const auto& c : cases)
        EXPECT_EQ(cVYRDevelopmentCycle::ComputeCapacity(c.supply, tuning), c.capacity) << c.supply;
}

TEST(DevelopmentCycleRules, WeightedDrawsWalkTheWeightsInOrder)
{
    const std::vector<Uint32> weights = {15, 25};
    // Draws 0 to 14 fall to the first weight and 15 to 39 to the second. A draw at the total of 40
    // gives the size of the list, meaning none, and so does an empty list.
    for (Uint32 r : {0u, 14u})
        EXPECT_EQ(cVYRDevelopmentCycle::PickWeighted(weights, r), 0u) << r;
    for (Uint32 r : {15u, 39u})
        EXPECT_EQ(cVYRDevelopmentCycle::PickWeighted(weights, r), 1u) << r;
    EXPECT_EQ(cVYRDevelopmentCycle::PickWeighted(weights, 40), 2u);
    EXPECT_EQ(cVYRDevelopmentCycle::PickWeighted({}, 0), 0u);
}

TEST(DevelopmentCycleRules, DemandIsTruncatedTowardZeroAndBounded)
{
    const struct
    {
        Float32 value;
        Sint32 demand;
    } cases[] = {{5.9f, 5},
                 {-20.9f, -20},
                 {-21.0f, -21},
                 {1e20f, 2147483647},
                 {std::numeric_limits<Float32>::quiet_NaN(), 0}};
    // Cutting towards zero matters at the thresholds: 5.9 becomes 5, which is not above 5, and
    // -20.9 becomes -20, which is not below -20, so neither growth nor decline starts.
    for (const auto& c : cases)
    {
        cCycleDeveloper developer(1, 1, c.value);
        EXPECT_EQ(cVYRDevelopmentCycle::GetDemand(developer), c.demand) << c.value;
    }
}

TEST_F(DevelopmentCycle, AMonthRefreshesTheCapacityAndWaitsForEveryDeveloper)
{
    demands.supplies[0x1001].supply = 4000.0f;
    demands.supplies[0x3001].supply = 1000.0f;
    demands.supplies[0x4001].supply = 1000.0f;
    cCycleDeveloper& first = Add(0x1010, 1, 0.0f);
    cCycleDeveloper& second = Add(0x3110, 6, 0.0f);
    cycle.StartMonth(City(10));
    // The three supplies add up to 6000, whose half, 3000, is held at 2000.
    EXPECT_EQ(pool.supply, 2000.0f);
    EXPECT_EQ(first.cyclesStarted, 1u);
    EXPECT_EQ(cycle.GetIdleStage(), 1u);

    // Without this supply a refresh would give 1000, so a pool still at 2000 proves that the
    // second StartMonth did nothing.
    demands.supplies[0x1001].supply = 0.0f;
    cycle.StartMonth(City(11));
    EXPECT_EQ(pool.supply, 2000.0f) << "a month within an unfinished cycle changes nothing";
    EXPECT_EQ(second.cyclesStarted, 1u);

    first.idle = true;
    // More steps than needed, to show that the cycle stays at stage 2 however often it is called
    // while one developer is busy.
    for (int i = 0; i < 3; ++i)
        cycle.IdleStep(City(11));
    EXPECT_EQ(cycle.GetIdleStage(), 2u) << "the second developer still plans";
    second.idle = true;
    cycle.IdleStep(City(11));
    EXPECT_EQ(cycle.GetIdleStage(), 4u);
    cycle.IdleStep(City(11));
    EXPECT_EQ(cycle.GetIdleStage(), 0u);
    demands.supplies[0x3001].supply = 0.0f;
    demands.supplies[0x4001].supply = 0.0f;
    // The cycle is back at stage 0, so this month counts: a supply of 0 is raised to 100 and the
    // developers start again.
    cycle.StartMonth(City(40));
    EXPECT_EQ(pool.supply, 100.0f) << "raised to the minimum";
    EXPECT_EQ(first.cyclesStarted, 2u);
}

TEST_F(DevelopmentCycle, GrowthNeedsADemandAboveFive)
{
    cCycleDeveloper& low = Add(0x1010, 1, 5.9f);
    low.growth = {{1, 2, 3}};
    cycle.DailyDevelopment(City(7));
    EXPECT_TRUE(tracts.developed.empty());
    // A site that was passed over for lack of demand is not marked as tried.
    EXPECT_TRUE(tried.empty());
}

TEST_F(DevelopmentCycle, EachDeveloperOffersOneUntriedSiteADay)
{
    cCycleDeveloper& grower = Add(0x1010, 1, 30.0f);
    grower.growth = {{1, 2, 3}, {4, 5, 6}};
    // Has more demand than the grower but cannot offer sites, so it must never show up in the
    // calls.
    cCycleDeveloper& resting = Add(0x1020, 1, 40.0f);
    resting.ready = false;
    resting.growth = {{9, 9, 1}};
    // Able to offer sites and in demand, but with an empty candidate list, which must simply yield
    // no request.
    Add(0x1030, 1, 50.0f);
    // Day 7 tries the first site in vain, day 8 succeeds with the second, and day 9 finds both
    // tried and starts over.
    tracts.developAnswers = {0, 12, 0};
    cycle.DailyDevelopment(City(7));
    cycle.DailyDevelopment(City(8));
    cycle.DailyDevelopment(City(9));
    using tCall = cCycleTracts::tCall;
    EXPECT_EQ(tracts.developed,
              (std::vector<tCall>{{0x1010, 1, 2, 3}, {0x1010, 4, 5, 6}, {0x1010, 1, 2, 3}}))
        << "all tried: the set is cleared and the first offered again";
    // The set was cleared before the third offer, so it holds just the site offered then. Sites
    // are remembered by x and z, without the stage.
    EXPECT_EQ(tried.at(0x1010), (std::set<std::pair<Sint32, Sint32>>{{1, 2}}));
    // The last day with an answer other than 0. Day 9 failed and leaves it alone.
    EXPECT_EQ(successDays.at(0x1010), 8u);
    EXPECT_EQ(successDays.count(0x1020), 0u);
}

TEST_F(DevelopmentCycle, DeclineSitesFallDueOneADayAndOneSucceedsADay)
{
    cCycleDeveloper& decliner = Add(0x1010, 1, -21.0f);
    for (Sint32 i = 0; i < 5; ++i)
        decliner.decline.push_back({i, 10 * i, 2});
    cCycleDeveloper& farm = Add(0x4100, 5, -500.0f);
    farm.decline = {{77, 77, 1}};
    cCycleDeveloper& edge = Add(0x1020, 1, -20.0f);
    edge.decline = {{88, 88, 1}};
    RunMonth(100);
    // A reference, so the later checks see the schedule shrink as the days are run.
    const auto& schedule = cycle.GetDeclineSchedule();
    ASSERT_EQ(schedule.size(), 5u) << "agriculture and a demand of -20 are not chosen";
    for (Uint32 i = 0; i < 5; ++i)
    {
        EXPECT_EQ(schedule[i].dueDay, 100 + i);
        EXPECT_EQ(schedule[i].x, static_cast<Sint32>(i));
        // The candidates come with stage 2, but a scheduled decline asks for stage 0.
        EXPECT_EQ(schedule[i].maximumStage, 0);
    }
    // Day 102: three entries are due; the second success ends the pass.
    tracts.vacateAnswers = {0, 5, 7};
    cycle.DailyDevelopment(City(102));
    using tCall = cCycleTracts::tCall;
    EXPECT_EQ(tracts.vacated, (std::vector<tCall>{{0x1010, 0, 0, 0}, {0x1010, 1, 10, 0}}));
    // Both entries that were attempted are gone, the failed one too, so a failure is not tried
    // again the next day. The answer 7 is still queued.
    ASSERT_EQ(schedule.size(), 3u);
    // A scheduled entry still runs once the demand has risen to -20, not above.
    decliner.demand.value = -20.0f;
    cycle.DailyDevelopment(City(102));
    EXPECT_EQ(tracts.vacated.back(), (tCall{0x1010, 2, 20, 0}));
    decliner.demand.value = -19.0f;
    // Both entries left are due by day 110, but at -19 the demand no longer allows decline. They
    // are dropped without a request, so the count of calls stays at 3.
    cycle.DailyDevelopment(City(110));
    EXPECT_EQ(tracts.vacated.size(), 3u);
    EXPECT_TRUE(schedule.empty());
}

TEST_F(DevelopmentCycle, DeclineDrawsAreWeightedAndEndWhenNoCandidatesAreLeft)
{
    // Weights 10 + 21 and 10 + 100: both lists are used up whatever the draws.
    cCycleDeveloper& mild = Add(0x1010, 1, -21.0f);
    mild.decline = {{1, 1, 1}, {2, 2, 1}};
    cCycleDeveloper& strong = Add(0x1020, 1, -100.0f);
    strong.decline = {{3, 3, 1}};
    // Strong enough to decline but with no sites, so it must neither add an entry nor keep the
    // drawing from ending.
    Add(0x1030, 1, -50.0f);
    RunMonth(5);
    const auto& schedule = cycle.GetDeclineSchedule();
    ASSERT_EQ(schedule.size(), 3u);
    // The draws decide how the two developers' entries are mixed, so one developer's sites are
    // picked out before their order is compared.
    std::vector<std::pair<Sint32, Sint32>> mildSites;
    for (const auto& entry : schedule)
        if (entry.developer == &mild)
            mildSites.emplace_back(entry.x, entry.z);
    EXPECT_EQ(mildSites, (std::vector<std::pair<Sint32, Sint32>>{{1, 1}, {2, 2}}))
        << "a developer's sites keep their order";
}

} // namespace
