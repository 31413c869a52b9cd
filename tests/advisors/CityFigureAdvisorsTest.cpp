/*
 * Checks five city advisors by giving them fixed simulator figures and reading back what they
 * publish in the Lua table "game". Simulators made for the tests are put into the cached subsystem
 * slots, then an advisor is created and ticked, and its numbers and their subjects are compared
 * with the expected ones. Other tests send messages and watch the events that reach a recording
 * advisor, or the length of the message queue, since several advisors put off a recount to one
 * posted message. The slots hold plain pointers, which teardown clears after the advisor has been
 * shut down.
 */
#include "tests/advisors/AdvisorDefaults.h"
#include "tests/effects/DisasterLayerDefaults.h"
#include "advisors/VYRGameScriptFunctions.h"
#include "advisors/advisors/cVYRAdvisorCityPlanning.h"
#include "advisors/advisors/cVYRAdvisorFinance.h"
#include "advisors/advisors/cVYRAdvisorHQ.h"
#include "advisors/advisors/cVYRAdvisorSafety.h"
#include "advisors/advisors/cVYRAdvisorTraffic.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCity.h"
#include "city/cVYRLot.h"
#include "city/cVYRZurGrid.h"
#include "effects/cIVYRDisasterLayer.h"
#include "region/cVYRRegionalCity.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRAirportDeveloper.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRFlammabilitySimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSeaportDeveloper.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/DepartmentBudgetStandIn.h"
#include "tests/city/StandIn.h"
#include "tests/simulation/DemandSimulatorStandIn.h"
#include "tests/simulation/NeighborStandIns.h"
#include "tests/simulation/PoliceStandIn.h"
#include "tests/simulation/ResidentialStandIn.h"
#include "tests/simulation/SeaportDeveloperDefaults.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"
#include "tests/simulation/cTestTrafficSimulator.h"

#include <lua.h>

#include <cfloat>
#include <map>
#include <set>

namespace
{

// The single entry is the one Make initialises its advisor from, so whatever class a test makes,
// its advisor id is 3.
const char* const kFiguresScript =
    "game = {} advices = {} advisors = { {id = 3, advice_type = 3, class_id = 0} }";

// Fixed money figures; departments by id.
class cFiguresBudget final : public cDepartmentBudgetStandIn
{
public:
    // The figures of this class all differ, so a variable filled from the wrong getter shows up as
    // a wrong number. The funds are negative to see that the sign survives.
    Sint64 GetTotalFunds() const override { return -25000; }
    Sint64 GetEstimatedMonthlyIncome() const override { return 1200; }
    Sint64 GetEstimatedMonthlyExpense() const override { return 1500; }
    // The rate tells which tax group was asked for: 7.5 is group 0, 11.5 is group 4 and 18.5 is
    // group 11.
    Float32 GetTaxRate(Uint32 group) const override { return 7.5f + static_cast<Float32>(group); }
    Sint64 GetLastMonthTaxIncome() const override { return 900; }
    Sint64 GetBondDebt() const override { return 40000; }
    // 2 to the power of 40 does not fit in 32 bits, but a double holds it exactly, so a figure
    // narrowed on its way to Lua would be noticed.
    Sint64 GetMaximumBondDebt() const override { return 1LL << 40; }
    Sint64 GetMonthlyBondPayments() const override { return 333; }
};

class cFiguresNeighbours final : public cNeighborsStandIn
{
public:
    Sint64 GetMonthlyDealIncome() const override { return 70; }
    Sint64 GetMonthlyDealExpense() const override { return -5; }
};

// Records the events fired, with whether a subject came along.
class cEventTap final : public cAdvisorDefaults
{
public:
    // The tap is a member of the fixture and is not reference counted; the advisor system, which
    // keeps a pointer to it, is released in TearDown before the members are destroyed.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init(Uint32) override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetAdvisorID() override { return 0; }
    cIVYRAdvice* FindAdviceBySerial(Uint32) override { return nullptr; }
    bool OnAdvisorTick(Uint32) override { return true; }
    bool QueueEvent(Uint32 eventId, cIVYRAdviceSubject* subject) override
    {
        // Only the presence of a subject is kept, not the subject itself, so the tap holds no
        // references that could disturb a count.
        fired.emplace_back(eventId, subject != nullptr);
        return true;
    }
    std::vector<std::pair<Uint32, bool>> fired;
};

class CityFigureAdvisors : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        MakeSystem();
        // The lists are created after the system's Init has run, so Init does not find the advisor
        // entry; the tests make their advisor themselves.
        ASSERT_TRUE(Run(kFiguresScript));
        gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = &budget;
    }
    void TearDown() override
    {
        // The advisor is shut down while the system and the message server still exist. It is null
        // if a test made none, and a test may already have called Shutdown, so an advisor has to
        // bear a second call.
        if (advisor)
            advisor->Shutdown();
        advisor.Reset();
        // Clears every slot, not only those this fixture filled, so that no pointer to a test's
        // simulators reaches the next test.
        for (cIVYRCitySubsystem*& slot : gVYRCachedCitySubsystems)
            slot = nullptr;
        cAdvisorFixture::TearDown();
    }
    template <typename T>
    T& Make()
    {
        // The fixture's smart pointer owns the advisor, and the returned reference is good only as
        // long as it does. A second call in one test would replace the first advisor without
        // shutting it down.
        T* made = new T();
        advisor = made;
        EXPECT_TRUE(advisor->Init(1));
        return *made;
    }
    // The number as published, exactly.
    double Number(const std::string& name)
    {
        lua_State* L = lua.L();
        lua_getglobal(L, "game");
        lua_getfield(L, -1, name.c_str());
        // A variable that was not published fails here, even where the expected value is 0, which
        // is also what lua_tonumber gives for nil.
        EXPECT_TRUE(lua_isnumber(L, -1)) << name;
        const double value = lua_tonumber(L, -1);
        // Takes off both the value and the table, so the stack is as it was before the call.
        lua_pop(L, 2);
        return value;
    }
    // Relies on Eval giving the result as text, so an unset variable reads as "nil".
    bool IsNil(const std::string& name) { return lua.Eval("game." + name) == "nil"; }
    // The subject published with the number; null for a nil subject.
    cKWRefPtr<cIVYRAdviceSubject> Subject(const std::string& name)
    {
        lua_State* L = lua.L();
        lua_getglobal(L, "game");
        lua_getfield(L, -1, (name + "_subject").c_str());
        // The subject variable has to be userdata even when there is no subject: that case is a
        // tagged pointer holding null, not a Lua nil. A variable that was never published
        // therefore fails the check instead of passing as an absent subject.
        EXPECT_TRUE(lua_isuserdata(L, -1)) << name;
        auto* object = static_cast<cIKWUnknown*>(lua->ToTaggedPointer(-1));
        // The raw pointer stays usable after the pop because the table "game" still holds the
        // userdata.
        lua_pop(L, 2);
        cKWRefPtr<cIVYRAdviceSubject> subject;
        if (object)
            object->QueryInterface(kVYRAdviceSubjectIID, subject.AsPPVoid());
        return subject;
    }
    bool HasSubject(const std::string& name) { return Subject(name) != nullptr; }
    // The subject's cell, as "x,z".
    std::string At(const std::string& name)
    {
        cKWRefPtr<cIVYRAdviceSubject> subject = Subject(name);
        if (!subject)
            return "none";
        // The location is cut to whole numbers, so 5.5 and 6.5 would read as "5,6".
        return std::to_string(static_cast<int>(subject->GetLocationX())) + "," +
               std::to_string(static_cast<int>(subject->GetLocationZ()));
    }
    // The queue length is read once, before processing starts.
    void Drain() { messages->ProcessQueue(messages->GetQueueLength()); }
    void Tell(Uint32 type, cIKWUnknown* object = nullptr, Uint32 d1 = 0, Uint32 d2 = 0,
              Uint32 d3 = 0)
    {
        // The message is sent, not posted, so its handlers have run when this returns and a test
        // can check the effects at once. Work that a handler posts for later still needs a Drain.
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetData(1, d1);
        message->SetData(2, d2);
        message->SetData(3, d3);
        // Without an object the slot stays unset, which the tests use to check that an advisor
        // ignores such a message.
        if (object)
            message->SetObject(2, object);
        messages->MessageSend(message.get());
    }
    void Tap(std::initializer_list<Uint32> ids)
    {
        // One tap serves all the ids. An event whose id is not listed does not reach it, so a
        // check that nothing was fired says something only about the listed ids.
        for (Uint32 id : ids)
            system->RegisterEventAdvisor(id, &tap);
    }

    cFiguresBudget budget;
    cEventTap tap;
    cKWRefPtr<cVYRAdvisorBase> advisor;
};

// ---- Finance

TEST_F(CityFigureAdvisors, FinancePublishesTheBudgetTaxesAndDeals)
{
    cFiguresNeighbours neighbours;
    gVYRCachedCitySubsystems[kVYRSubsystemNeighborsSimulator] = &neighbours;
    // One tick is enough to have all the figures published; no message has to be processed first.
    Make<cVYRAdvisorFinance>().OnAdvisorTick(0);
    const struct
    {
        const char* name;
        double value;
    } kCases[] = {
        {"g_funds", -25000},
        {"g_income_monthly", 1200},
        {"g_expense_monthly", 1500},
        {"g_tax_rate_r_low", 7.5},
        {"g_tax_rate_cs_med", 11.5},
        {"g_tax_rate_i_hightech", 18.5},
        {"g_tax_income", 900},
        {"g_borrowed", 40000},
        {"g_borrowing_limit", 1099511627776.0},
        {"g_bond_payments_monthly", 333},
        {"g_nd_income", 70},
        {"g_nd_expense", -5},
    };
    // Exact comparison works because the figures are whole numbers or halves, which both float and
    // double hold without rounding.
    for (const auto& c : kCases)
        EXPECT_EQ(Number(c.name), c.value) << c.name;
    EXPECT_EQ(advisor->GetClassID(), kVYRAdvisorFinanceCID);
}

TEST_F(CityFigureAdvisors, BuildingsPostOneUpdateSelfHoweverManyComeInAFrame)
{
    Make<cVYRAdvisorFinance>();
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    // Compared as a difference, since making the advisor may already have left messages in the
    // queue.
    const Uint32 before = messages->GetQueueLength();
    // Five insertions and five removals by turns: both kinds share the one pending update, so the
    // queue grows by 1 and not by 2 or 10.
    for (int i = 0; i < 10; ++i)
        Tell(i % 2 ? kVYRMessageRemoveOccupant : kVYRMessageInsertOccupant,
             static_cast<cIVYROccupant*>(building.get()));
    EXPECT_EQ(messages->GetQueueLength(), before + 1);
    Drain();
    // The queue has to be empty here, or the count of 1 below would not prove that a new message
    // was posted.
    ASSERT_EQ(messages->GetQueueLength(), 0u);
    // Handling the update must clear the mark that work is pending; if it stayed set, no later
    // building would ever cause another recount.
    Tell(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(building.get()));
    EXPECT_EQ(messages->GetQueueLength(), 1u) << "the work was done: a new post";
}

// ---- Health and education

class cHQResidential final : public cResidentialStandIn
{
public:
    // The output is left as the caller set it.
    Float32* GetWorkforceShare(Float32& out, Sint32, Sint32) override { return &out; }
    Sint32 GetPopulation() const override { return population; }
    Uint8 GetCityLifeExpectancy() override { return 71; }
    Float32 GetCityAverageHQ() const override { return 0.5f; }
    Float32 GetCityAverageEQ() const override { return 0.25f; }
    // The cells (1, 2) and (3, 4) and the values 20 and 180 come back as the subjects and numbers
    // of the health variables. Only the health search is overridden here; the education extremes
    // are expected as 0 at cell (0, 0).
    bool FindHQExtremes(Sint32* lx, Sint32* lz, Sint32* hx, Sint32* hz, Float32* l,
                        Float32* h) override
    {
        *lx = 1, *lz = 2, *hx = 3, *hz = 4, *l = 20.0f, *h = 180.0f;
        return true;
    }
    void GetHealthBuildings(cVYROccupantRefList* out, const std::vector<Uint32>* groups) override
    {
        Append(out, groups);
    }
    void GetSchoolBuildings(cVYROccupantRefList* out, const std::vector<Uint32>* groups) override
    {
        Append(out, groups);
    }
    // Only the first figure carries the building's funding. The second is fixed at 1, so an
    // advisor that read the second would publish 100 for the worst hospital instead of 50.
    void GetBuildingFunding(cIVYROccupant* b, Float32* first, Float32* second, bool) override
    {
        *first = funding[b];
        *second = 1.0f;
    }
    bool GetHealthBuildingInfo(cIVYROccupant* b, sVYRServiceBuildingInfo* out) override
    {
        // Only the grade is filled in; the other fields of the structure keep what the caller put
        // there.
        out->level = grade[b];
        return true;
    }
    bool GetSchoolBuildingInfo(cIVYROccupant* b, sVYRServiceBuildingInfo* out) override
    {
        out->level = grade[b];
        return true;
    }
    Uint32 SumHealthBuildings(sVYRServiceBuildingInfo* out, const std::vector<Uint32>& g) override
    {
        return Sum(out, g);
    }
    Uint32 SumSchoolBuildings(sVYRServiceBuildingInfo* out, const std::vector<Uint32>& g) override
    {
        return Sum(out, g);
    }
    void Add(Uint32 group, Float32 f, Float32 g, Uint32 served)
    {
        // Each building belongs to a single group, and the order of the calls is the order in
        // which the lists are returned.
        cKWRefPtr<cVYRBuildingOccupant> b(new cVYRBuildingOccupant());
        buildings.emplace_back(group, b);
        funding[b.get()] = f;
        grade[b.get()] = g;
        this->served[b.get()] = served;
    }
    void Append(cVYROccupantRefList* out, const std::vector<Uint32>* groups)
    {
        // Counted before the search, so a query that finds nothing counts as well. The survey test
        // relies on this, having just one building.
        ++queries;
        for (const auto& [group, b] : buildings)
            if (std::find(groups->begin(), groups->end(), group) != groups->end())
                out->push_back(static_cast<cIVYROccupant*>(b.get()));
    }
    // The level is the sum of the grades, not their average; dividing by the returned number is up
    // to the advisor. The four health buildings of the test below give a load of 1000, a capacity
    // of 4000 and a level of 2.6, hence an average grade of 65 percent.
    Uint32 Sum(sVYRServiceBuildingInfo* out, const std::vector<Uint32>& groups)
    {
        *out = sVYRServiceBuildingInfo();
        Uint32 n = 0;
        for (const auto& [group, b] : buildings)
            if (std::find(groups.begin(), groups.end(), group) != groups.end())
            {
                out->load += served[b.get()];
                out->capacity += 1000;
                out->level += grade[b.get()];
                ++n;
            }
        return n;
    }
    std::vector<std::pair<Uint32, cKWRefPtr<cVYRBuildingOccupant>>> buildings;
    std::map<cIVYROccupant*, Float32> funding, grade;
    std::map<cIVYROccupant*, Uint32> served;
    // Coverage is divided by the population plus one, so 999 makes the divisor an even 1000.
    Sint32 population = 999;
    int queries = 0;
};

TEST_F(CityFigureAdvisors, HealthAndEducationPublishesAveragesExtremesAndBuildings)
{
    cHQResidential residential;
    residential.Add(0x1513, 0.8f, 0.9f, 100); // hospital
    residential.Add(0x1513, 0.5f, 0.7f, 200); // hospital, lowest funding, equal to the next
    residential.Add(0x1513, 0.5f, 0.4f, 300); // met first from the end: keeps the place
    residential.Add(0x1512, 1.0f, 0.6f, 400); // clinic
    residential.Add(0x150f, 0.9f, 0.5f, 50);  // elementary school
    residential.Add(0x1504, 0.7f, 0.8f, 150); // college
    residential.Add(0x1505, 0.6f, 0.3f, 25);  // library
    gVYRCachedCitySubsystems[kVYRSubsystemResidentialSimulator] = &residential;
    // The advisor looks departments up by these ids; the fractions 0.75 and 0.5 are published as
    // 75 and 50.
    budget.SetFunding(0x09188f42, 0.75f);
    budget.SetFunding(0x09188f4c, 0.5f);
    Make<cVYRAdvisorHQ>().OnAdvisorTick(0);
    // The patients are 100 + 200 + 300 + 400 = 1000. The schools serve 50 + 150 = 200, which is 20
    // percent of 1000; the 25 of the library are not part of it. With no museum the search for the
    // lowest value keeps its starting value FLT_MAX, and multiplying that by 100 stays finite only
    // in double.
    const struct
    {
        const char* name;
        double value;
    } kCases[] = {
        {"g_health_funding_p", 75},
        {"g_education_funding_p", 50},
        {"ga_life_exp", 71},
        {"ga_health", 0.5},
        {"ga_education", 0.25},
        {"l_tract_life_exp_l", 20},
        {"l_tract_hq_l", 20},
        {"l_tract_life_exp_h", 180},
        {"l_tract_hq_h", 180},
        {"l_tract_eq_l", 0},
        {"l_tract_eq_h", 0},
        {"g_num_treated_patients", 1000},
        {"g_health_capacity", 4000},
        {"g_num_hospitals", 3},
        {"l_hospital_funding_l", static_cast<double>(0.5f) * 100},
        {"l_hospital_grade_l", 0.4f * 100.0f},
        {"g_num_clinics", 1},
        {"g_health_coverage_p", 1000.0 / 1000 * 100},
        {"ga_health_grade", static_cast<double>(0.9f + 0.7f + 0.4f + 0.6f) / 4 * 100},
        {"g_num_schools", 2},
        {"ga_school_grade", static_cast<double>(0.5f + 0.8f) / 2 * 100},
        {"g_num_museums", 0},
        {"ga_museum_grade", 0},
        {"g_num_museum_served", 0},
        {"g_num_libraries", 1},
        {"g_num_library_served", 25},
        {"ga_library_grade", static_cast<double>(0.3f) * 100},
        {"g_education_coverage_p", 200.0 / 1000 * 100},
        {"g_num_educational_buildings", 3},
        {"g_num_elem_schools", 1},
        {"g_num_high_schools", 0},
        {"g_num_colleges", 1},
        {"l_museum_funding_l", static_cast<double>(FLT_MAX) * 100},
        {"l_museum_grade_l", FLT_MAX},
    };
    // The averages come from float sums, so they are compared with a tolerance of a millionth of
    // the value. The fixed part keeps the tolerance above zero for an expected 0.
    for (const auto& c : kCases)
        EXPECT_NEAR(Number(c.name), c.value, std::abs(c.value) * 1e-6 + 1e-6) << c.name;
    EXPECT_TRUE(HasSubject("l_hospital_funding_l"));
    EXPECT_EQ(At("l_tract_hq_l"), "1,2");
    EXPECT_EQ(At("l_tract_life_exp_h"), "3,4");
    EXPECT_EQ(At("l_tract_eq_h"), "0,0") << "no residents: zeros at (0, 0)";
    EXPECT_FALSE(HasSubject("l_museum_funding_l")) << "no museum: a nil subject";
    EXPECT_FALSE(HasSubject("l_museum_grade_l"));
    // Of the two equally lowest funded hospitals the later in the list is the subject: the
    // subject holds a reference to it.
    const auto refs = [](cVYRBuildingOccupant* b)
    {
        // Release returns the count that is left, so this pair reads the number of references
        // without changing it. The list of buildings accounts for 1; anything above that is held
        // by a published subject.
        b->AddRef();
        return b->Release();
    };
    EXPECT_GT(refs(residential.buildings[2].second.get()), 1u);
    EXPECT_EQ(refs(residential.buildings[1].second.get()), 1u);
}

TEST_F(CityFigureAdvisors, HealthAndEducationSurveysOnceAfterABurstOfBuildings)
{
    cHQResidential residential;
    // With nobody in the city the divisor is 0 + 1, so coverage is still defined.
    residential.population = 0;
    gVYRCachedCitySubsystems[kVYRSubsystemResidentialSimulator] = &residential;
    Make<cVYRAdvisorHQ>().OnAdvisorTick(0);
    EXPECT_EQ(Number("g_num_hospitals"), 0);
    // The average over no buildings has to be 0 and not the result of a division by zero.
    EXPECT_EQ(Number("ga_health_grade"), 0);
    EXPECT_EQ(Number("l_hospital_funding_l"), static_cast<double>(FLT_MAX) * 100);
    residential.Add(0x1512, 0.5f, 0.5f, 7);
    // The first tick has already made its queries, so later ones are counted from here.
    const int before = residential.queries;
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    // The building in these messages is not the one added to the simulator. The messages only say
    // that something changed; the numbers come from asking the simulator again.
    for (int i = 0; i < 10; ++i)
        Tell(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(building.get()));
    EXPECT_EQ(residential.queries, before) << "deferred";
    Drain();
    EXPECT_EQ(residential.queries, before + 9) << "one survey: five kinds and four counts";
    EXPECT_EQ(Number("g_num_clinics"), 1);
    EXPECT_EQ(Number("g_health_coverage_p"), 7.0 * 100) << "divided by population + 1";
}

// ---- Safety

class cSafetyFire final : public cStandIn<cIVYRFireProtectionSimulator>
{
public:
    cIVYRZurGridUint8* GetCoverageGrid() override { return nullptr; }
    cVYRDepartmentBudget* GetDepartmentBudget() override { return nullptr; }
    bool IsFireStation(cIVYROccupant*) override { return false; }
    bool GetStationBudget(cIVYROccupant*, Uint32*, Uint32*) override { return false; }
    bool SetStationFunding(cIVYROccupant*, const Float32*) override { return false; }
    void GetStationEffectiveness(Float32*, cIVYROccupant*) override {}
    bool IsStriking() override { return false; }
    // Published as a percentage: 0.25 becomes 25.
    void GetStrikeChance(Float32* out) override { *out = 0.25f; }
    bool StrikeBegin(cIVYROccupant*) override { return false; }
    bool StrikeEnd() override { return false; }
    Uint32 GetStrikeStartDay() override { return 0; }
    Sint32 GetStrikeDays() override { return 0; }
    Sint32 GetStrikingStations(cVYROccupantRefList&) override { return 0; }
    bool IsStationStriking(cIVYROccupant*) override { return false; }
    Float32 GetAverageCoverage() override { return 3.5f; }
    const Float32* GetCoveredFraction() override { return &covered; }
    bool GetCoverageDistance(cIVYROccupant*, const Float32*, Float32*, Float32*) override
    {
        return false;
    }
    Sint32 GetStationCount() override { return static_cast<Sint32>(stations.size()); }
    Float32 GetTruckRadius(cIVYROccupant*) override { return 0.0f; }
    void GetFireStations(cVYROccupantRefList& out) override
    {
        // Appends in list order and does not clear the output first, unlike the police version
        // below.
        for (const auto& [station, funding] : stations)
            out.push_back(static_cast<cIVYROccupant*>(station.get()));
    }
    // Here the second figure carries the funding and the first is 0, the reverse of the health
    // buildings, so an advisor that read the first would publish 0. For a station not in the list
    // the second figure is left untouched and the result is still true.
    bool GetStationFunding(cIVYROccupant* station, Float32* first, Float32* second) override
    {
        *first = 0.0f;
        for (const auto& [s, funding] : stations)
            if (static_cast<cIVYROccupant*>(s.get()) == station)
                *second = funding;
        return true;
    }
    Float32 covered = 0.6f;
    std::vector<std::pair<cKWRefPtr<cVYRBuildingOccupant>, Float32>> stations;
};

class cSafetyPolice final : public cPoliceStandIn
{
public:
    Float32* GetStrikeChance(Float32* out) override
    {
        *out = 0.1f;
        return out;
    }
    Sint32 GetTotalJailCapacity() override { return 500; }
    Sint32 GetPrisonersInJails() override { return 120; }
    Sint32 GetCriminalCount() override { return 33; }
    Sint32 GetLastArrests() override { return 9; }
    // Above the range of a signed 32-bit number: it has to be published as 4294967280, not as -16.
    Uint32 GetJailCount() override { return 0xfffffff0u; }
    Uint32 GetStationCount() override { return static_cast<Uint32>(stations.size()); }
    Uint32 GetPoliceStations(cVYROccupantRefList& out) override
    {
        // The list is emptied first, so the count returned is the size of the list and not of
        // something added to it.
        out.clear();
        for (const auto& station : stations)
            out.push_back(static_cast<cIVYROccupant*>(station.get()));
        return static_cast<Uint32>(out.size());
    }
    // All police stations get the same funding of a quarter, whichever one is asked about.
    bool GetStationFunding(cIVYROccupant*, Float32* first, Float32* second) override
    {
        *first = 0.0f;
        *second = 0.25f;
        return true;
    }
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> stations;
};

// A lot without road access under the chosen occupants.
class cSafetyLots final : public cStandIn<cZoneDeveloperDefaults>
{
public:
    cIVYRLot* GetLot(Sint32, Sint32, bool) const override { return nullptr; }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }
    // Occupants outside the set have no lot at all, and an advisor must not count those as lacking
    // a road. All chosen ones share one lot, which stays as constructed and so has no road access.
    cIVYRLot* GetLotAtOccupant(cIVYROccupant* occupant) const override
    {
        return roadless.count(occupant) ? lot.get() : nullptr;
    }
    cKWRefPtr<cVYRLot> lot{new cVYRLot()};
    std::set<cIVYROccupant*> roadless;
};

class cSafetyCrime final : public cStandIn<cIVYRCrimeSimulator>
{
public:
    cIVYRZurGrid* GetCrimeGrid() override { return nullptr; }
    Sint32 GetAverageCrime() override { return 42; }
    // The first value that would turn negative as a signed 32-bit number; 2147483648 is expected
    // in Lua.
    Uint32 GetCrimeCount() override { return 0x80000000u; }
    // The hot spot has the value 200 at cell (5, 6), which the test reads back both as a number
    // and as the position of its subject.
    bool GetCrimeHotSpot(Uint8* value, Sint32* x, Sint32* z) override
    {
        *value = 200, *x = 5, *z = 6;
        return true;
    }
    cIKWUnknown* FindNearestAutomaton(Float32, Float32, Float32, Float32) override
    {
        return nullptr;
    }
    cIKWUnknown* FindNearestIdleBuilding(Float32, Float32, Float32, Float32) override
    {
        return nullptr;
    }
    bool GetCrimeIncidents(std::vector<sVYRCrimeIncidentInfo>&) override { return false; }
    bool SetIncidentHandled(Uint32, Uint8) override { return false; }
    Uint8 GetIncidentHandled(Uint32) override { return 0; }
    Uint32 GetCrimeMapKind() override { return 0; }
};

// Keeps the city history records that reach the message server.
class cHistoryLog final : public cIKWMessageTarget
{
public:
    // Not reference counted: the test has to take the target off the server before the object goes
    // out of scope.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // Keeps data words 1 and 2, which here are the id of the record and its value.
        seen.emplace_back(message->GetData(1), message->GetData(2));
        return true;
    }
    std::vector<std::pair<Uint32, Uint32>> seen;
};

TEST_F(CityFigureAdvisors, SafetyPublishesProtectionCrimeAndStations)
{
    cSafetyFire fire;
    cSafetyPolice police;
    cSafetyCrime crime;
    cHistoryLog history;
    messages->AddTarget(&history, kVYRMessageHistoryRecord);
    gVYRCachedCitySubsystems[kVYRSubsystemFireProtectionSimulator] = &fire;
    gVYRCachedCitySubsystems[kVYRSubsystemPoliceSimulator] = &police;
    gVYRCachedCitySubsystems[kVYRSubsystemCrimeSimulator] = &crime;
    budget.SetFunding(0x28f55a9f, 0.9f);
    // Two stations share the lowest funding of 0.4, to see which of them becomes the subject.
    for (Float32 funding : {0.8f, 0.4f, 0.4f})
        fire.stations.emplace_back(new cVYRBuildingOccupant(), funding);
    police.stations.emplace_back(new cVYRBuildingOccupant());
    cSafetyLots lots;
    // Stations 1 and 2 count as roadless below, but the published number is 1: it says that there
    // is one, not how many there are.
    gVYRCachedCitySubsystems[kVYRSubsystemLotManager] = &lots;
    // The first roadless station the walk meets is the subject; later ones are not asked.
    lots.roadless = {fire.stations[1].first.get(), fire.stations[2].first.get()};
    Make<cVYRAdvisorSafety>().OnAdvisorTick(0);
    const struct
    {
        const char* name;
        double value;
    } kCases[] = {
        {"g_fire_strike_chance", static_cast<double>(0.25f) * 100},
        {"ga_crime", 42},
        {"l_crime_h", 200},
        {"g_inmate_count", 120},
        {"g_criminal_count", 33},
        {"g_crime_commited_count", 2147483648.0},
        {"g_arrest_count", 9},
        {"g_police_strike_chance", static_cast<double>(0.1f) * 100},
        {"g_fire_funding_p", static_cast<double>(0.9f) * 100},
        {"g_fire_station_count", 3},
        {"ga_fire_coverage", 3.5},
        {"g_fire_coverage_p", static_cast<double>(0.6f) * 100},
        {"l_fire_funding_p", static_cast<double>(0.4f) * 100},
        {"l_fire_station_no_roads", 1},
        {"g_jail_capacity", 500},
        {"g_jail_count", 4294967280.0},
        {"l_police_funding_p", static_cast<double>(0.25f) * 100},
        {"l_police_no_roads", 0},
        {"g_police_station_count", 1},
    };
    // Compared exactly, so the expected values repeat the advisor's multiplication in double. The
    // float 0.9 widened to double and multiplied by 100 gives about 89.9999976, not 90.
    for (const auto& c : kCases)
        EXPECT_EQ(Number(c.name), c.value) << c.name;
    EXPECT_TRUE(HasSubject("l_fire_funding_p"));
    EXPECT_TRUE(HasSubject("l_crime_h"));
    EXPECT_TRUE(HasSubject("l_police_funding_p"));
    EXPECT_FALSE(HasSubject("l_police_no_roads"));
    // Equal fundings: the first station keeps the place, as the walk runs front to back.
    const auto refs = [](cVYRBuildingOccupant* b)
    {
        // Adding and dropping a reference reads the count: 1 is the station list alone, more means
        // that a subject holds the station.
        b->AddRef();
        return b->Release();
    };
    EXPECT_GT(refs(fire.stations[1].first.get()), 1u) << "lowest funding and first without road";
    EXPECT_EQ(refs(fire.stations[2].first.get()), 1u);

    // Without stations the funding is 10000 with a nil subject.
    fire.stations.clear();
    police.stations.clear();
    // A tick with argument 1 refreshes the figures too. It has to replace the subjects from the
    // first tick, which refer to stations no longer in the simulator's list.
    advisor->OnAdvisorTick(1);
    EXPECT_EQ(Number("l_fire_funding_p"), 10000);
    EXPECT_FALSE(HasSubject("l_fire_funding_p"));
    EXPECT_EQ(Number("l_fire_station_no_roads"), 0);
    EXPECT_FALSE(HasSubject("l_fire_station_no_roads"));
    EXPECT_EQ(Number("l_police_funding_p"), 10000);
    EXPECT_TRUE(IsNil("g_police_funding_p")) << "no police department: nothing is made up";
    // History records are posted and not sent, so the two from the two ticks arrive only now.
    Drain();
    ASSERT_EQ(history.seen.size(), 2u) << "one record a refresh";
    // The value recorded is the average crime of 42, the same number as in ga_crime.
    EXPECT_EQ(history.seen[0], std::make_pair(0xaa662693u, 42u));
    EXPECT_EQ(At("l_crime_h"), "5,6");
    // Has to happen before the body ends, because the server would otherwise keep a pointer to a
    // local object.
    messages->RemoveTarget(&history, kVYRMessageHistoryRecord);
}

TEST_F(CityFigureAdvisors, SafetyTurnsStrikesAndEscapesIntoEvents)
{
    // No tick is made, so the variables checked below can only have been set by the messages.
    Make<cVYRAdvisorSafety>();
    // Holds every event expected in the table below, plus those that must stay silent in the
    // second table.
    Tap({0xaa60faca, 0x2a60facf, 0xea60fabf, 0x2a60fac7, 0xca616650, 0x6a61665a, 0x0a31a314,
         0x6a31a319, 0x6a31a2fe, 0x8a31a303, 0x69247dc4, 0x69247dc5, 0x2a667fc3, 0xaa552f77,
         0x4a31cf15, 0xca3fcefa, 0xca3fcef4});
    cKWRefPtr<cVYRBuildingOccupant> thing(new cVYRBuildingOccupant());
    cIKWUnknown* object = static_cast<cIVYROccupant*>(thing.get());
    // Each row gives the message with its object and data words 1 and 2, then the variable with
    // its new value, then the event and whether it has a subject. For health and school strikes
    // word 2 tells start from end: 1 and 5 both mean a start, 0 an end. The start of a police
    // strike has a subject although its message has no object. In the last two rows word 1 picks
    // between two events.
    const struct
    {
        Uint32 type;
        bool withObject;
        Uint32 d1, d2;
        const char* variable;
        double value;
        Uint32 event;
        bool subject;
    } kCases[] = {
        {kVYRMessageHealthStrike, true, 0, 1, "g_health_strike", 1, 0xaa60faca, true},
        {kVYRMessageHealthStrike, true, 0, 0, "g_health_strike", 0, 0x2a60facf, false},
        {kVYRMessageSchoolStrike, true, 0, 5, "g_school_strike", 1, 0xea60fabf, true},
        {kVYRMessageSchoolStrike, false, 0, 0, "g_school_strike", 0, 0x2a60fac7, false},
        {0x2a614891, true, 0, 0, "g_jailbreak", 1, 0xca616650, true},
        {0x2a614892, true, 0, 0, "g_jailbreak", 0, 0x6a61665a, true},
        {0x68f54ce1, true, 0, 0, "g_fire_strike", 1, 0x0a31a314, true},
        {0x68f54ce2, true, 0, 0, "g_fire_strike", 0, 0x6a31a319, false},
        {0xa8daf511, false, 0, 0, "g_police_strike", 1, 0x6a31a2fe, true},
        {0xa8daf512, false, 0, 0, "g_police_strike", 0, 0x8a31a303, false},
        {0x69247dc4, false, 0, 0, "g_transit_strike", 1, 0x69247dc4, false},
        {0x69247dc5, false, 0, 0, "g_transit_strike", 0, 0x69247dc5, false},
        {0xaa667ce2, true, 0, 0, nullptr, 0, 0x2a667fc3, true},
        {0xaa552f77, true, 0, 0, nullptr, 0, 0xaa552f77, true},
        {0xea1f0dcd, false, 12, 13, nullptr, 0, 0x4a31cf15, true},
        {0xca8dcdb4, true, 0, 3, nullptr, 0, 0xca3fcefa, false},
        {0xca8dcdb4, true, 1, 3, nullptr, 0, 0xca3fcef4, false},
    };
    for (const auto& c : kCases)
    {
        // Emptied for each row, so that the check for exactly one event concerns this message
        // alone.
        tap.fired.clear();
        Tell(c.type, c.withObject ? object : nullptr, c.d1, c.d2);
        // Rows without a variable check only the event.
        if (c.variable)
            EXPECT_EQ(Number(c.variable), c.value) << std::hex << c.type;
        ASSERT_EQ(tap.fired.size(), 1u) << std::hex << c.type;
        EXPECT_EQ(tap.fired[0], std::make_pair(c.event, c.subject)) << std::hex << c.type;
    }
    // Ignored without their object, or with a route-blocked level of 2.
    const struct
    {
        Uint32 type;
        bool withObject;
        Uint32 d1, d2;
    } kIgnored[] = {
        {0x2a614891, false, 0, 0}, {0x2a614892, false, 0, 0}, {0xaa667ce2, false, 0, 0},
        {0xca8dcdb4, false, 1, 3}, {0xca8dcdb4, true, 1, 2},  {0xca8dcdb4, true, 2, 3},
    };
    // The first table left this variable at 0. Setting it to nil shows whether an ignored message
    // writes it all the same.
    ASSERT_TRUE(Run("game.g_jailbreak = nil"));
    for (const auto& c : kIgnored)
    {
        tap.fired.clear();
        Tell(c.type, c.withObject ? object : nullptr, c.d1, c.d2);
        EXPECT_TRUE(tap.fired.empty()) << std::hex << c.type << " " << c.d1 << " " << c.d2;
    }
    EXPECT_TRUE(IsNil("g_jailbreak"));
}

// A disaster of a kind, a fire with its cause.
class cTestDisaster final : public cIVYRDisaster, public cIVYRFireDisaster
{
public:
    cTestDisaster(Uint32 kind, Uint32 cause) : mKind(kind), mCause(cause) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Each interface needs its own cast, since the two bases lie at different addresses in the
        // object. The fire interface is given only for the fire kind, so the cause of another
        // disaster cannot be asked for.
        if (iid == kVYRDisasterIID || iid == kKWUnknownIID)
            *out = static_cast<cIVYRDisaster*>(this);
        else if (iid == kVYRFireDisasterIID && mKind == 0x621cda33)
            *out = static_cast<cIVYRFireDisaster*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override
    {
        // The count starts at 0 and the first smart pointer raises it to 1; the object is deleted
        // when it falls back to 0.
        if (--refs > 0)
            return refs;
        delete this;
        return 0;
    }
    Uint32 GetKind() override { return mKind; }
    Uint32 GetCause() override { return mCause; }
    Uint32 refs = 0;

private:
    Uint32 mKind;
    Uint32 mCause;
};

class cTestDisasterLayer final : public cStandIn<cDisasterLayerDefaults>
{
public:
    cIVYRDisasterManager* GetDisasterManager(Uint32) override { return nullptr; }
    const sVYRDisasterPeriodStatistics* GetPeriodStatistics() override
    {
        // Null means that no statistics exist for the period, which the end of a period has to
        // cope with.
        return has ? &statistics : nullptr;
    }
    sVYRDisasterPeriodStatistics statistics;
    bool has = true;
};

TEST_F(CityFigureAdvisors, SafetyFollowsDisasterPeriods)
{
    cTestDisasterLayer layer;
    // The values are the number of damaged buildings, their cost, and the effectiveness of fire
    // and police dispatch. The cost does not fit in 32 bits, and the fractions are published as 50
    // and 25.
    layer.statistics = {7, 123456789012LL, 0.5f, 0.25f};
    gVYRCachedCitySubsystems[kVYRSubsystemDisasterLayer] = &layer;
    cVYRAdvisorSafety& safety = Make<cVYRAdvisorSafety>();
    constexpr Uint32 kFire = 0x621cda33, kRiot = 0xca380b06, kQuake = 0x12345678;
    // The id of a start event is a constant combined with the disaster's kind by exclusive or, so
    // each kind has its own pair: one constant for normal periods and one for those that suppress
    // other events.
    Tap({0xca1b1e64 ^ kFire, 0xcc3298dc ^ kFire, 0xca1b1e64 ^ kRiot, 0xcc3298dc ^ kQuake,
         0xca3c0412, 0xaa31a2f7, 0x4a31cf15});
    // A fire of cause 2 or 5 leaves other events on, while causes 4 and 1 and the kind that is
    // neither fire nor riot suppress them. Of the causes, 2, 4 and 5 each set one variable and 1
    // sets none. The value -1 marks a row whose cause variables are not checked.
    const struct
    {
        Uint32 kind;
        Uint32 cause;
        Uint32 event;
        bool suppressed;
        double arson, effects, flammability;
    } kCases[] = {
        {kFire, 2, 0xca1b1e64 ^ kFire, false, 1, 0, 0},
        {kFire, 4, 0xcc3298dc ^ kFire, true, 0, 1, 0},
        {kFire, 5, 0xca1b1e64 ^ kFire, false, 0, 0, 1},
        {kFire, 1, 0xcc3298dc ^ kFire, true, 0, 0, 0},
        {kQuake, 0, 0xcc3298dc ^ kQuake, true, -1, -1, -1},
    };
    for (const auto& c : kCases)
    {
        // A fresh table for each row, so that no number can be left over from the disaster before.
        ASSERT_TRUE(Run("game = {}"));
        tap.fired.clear();
        cKWRefPtr<cTestDisaster> disaster(new cTestDisaster(c.kind, c.cause));
        Tell(kMessageTypeDisasterPeriodStarted, static_cast<cIVYRDisaster*>(disaster.get()), 0, 10,
             11);
        EXPECT_EQ(Number("g_disasters_in_progress"), 1);
        EXPECT_EQ(Number("g_disasters_fire_started"), c.kind == kFire ? 1 : 0);
        if (c.arson >= 0)
        {
            EXPECT_EQ(Number("g_disasters_fire_cause_arson"), c.arson) << c.cause;
            EXPECT_EQ(Number("g_disasters_fire_cause_effects"), c.effects) << c.cause;
            EXPECT_EQ(Number("g_disasters_fire_cause_flammability"), c.flammability) << c.cause;
        }
        // The order counts in this comparison: the event for the kind comes first, then the
        // general one, which is left out when events are suppressed.
        std::vector<std::pair<Uint32, bool>> expected = {{c.event, true}};
        if (!c.suppressed)
            expected.emplace_back(0xca3c0412, false);
        EXPECT_EQ(tap.fired, expected) << c.cause;
        EXPECT_EQ(safety.IsSuppressingDisasterEvents(), c.suppressed);
        tap.fired.clear();
        // An event unrelated to the disaster shows whether suppression works: it gets through in a
        // normal period and is dropped in a suppressed one.
        Tell(kVYRMessagePipeBurst, nullptr, 3, 4);
        EXPECT_EQ(tap.fired.size(), c.suppressed ? 0u : 1u) << "burst pipes during the period";
        tap.fired.clear();
        // The message carries no disaster, so the advisor has to remember from the start which
        // kind is ending. That memory decides whether g_disasters_fire_ended becomes 1.
        Tell(kMessageTypeDisasterPeriodEnded);
        EXPECT_EQ(tap.fired, (std::vector<std::pair<Uint32, bool>>{{0xaa31a2f7, false}}));
        // Suppression must not outlast the period, or later events would be lost.
        EXPECT_FALSE(safety.IsSuppressingDisasterEvents());
        EXPECT_EQ(Number("g_disasters_in_progress"), 0);
        EXPECT_EQ(Number("g_disasters_fire_ended"), c.kind == kFire ? 1 : 0);
    }
    // The damage figures were written at the end of the last period in the table.
    EXPECT_EQ(Number("g_disasters_damage_building_count"), 7);
    EXPECT_EQ(Number("g_disasters_damage_cost"), 123456789012.0);
    EXPECT_EQ(Number("g_disasters_fire_dispatch_effectiveness"), 50);
    EXPECT_EQ(Number("g_disasters_police_dispatch_effectiveness"), 25);

    // A riot's end leaves the fire pair alone; without statistics the variables stay.
    ASSERT_TRUE(Run("game = {}"));
    cKWRefPtr<cTestDisaster> riot(new cTestDisaster(kRiot, 0));
    Tell(kMessageTypeDisasterPeriodStarted, static_cast<cIVYRDisaster*>(riot.get()));
    EXPECT_EQ(Number("g_disasters_riot_started"), 1);
    Tell(kMessageTypeDisasterPeriodEnded);
    EXPECT_EQ(Number("g_disasters_riot_ended"), 1);
    EXPECT_EQ(Number("g_disasters_riot_started"), 0);
    EXPECT_EQ(Number("g_disasters_fire_ended"), 0) << "as the start set it";
    // From here on the layer reports no statistics, so the end of the period may fire its event
    // but must not touch the variables.
    layer.has = false;
    Tell(kMessageTypeDisasterPeriodStarted, static_cast<cIVYRDisaster*>(riot.get()));
    tap.fired.clear();
    Tell(kMessageTypeDisasterPeriodEnded);
    EXPECT_EQ(Number("g_disasters_in_progress"), 1) << "no statistics: unchanged";
    // The event for the end of a period is fired whether or not there are statistics.
    EXPECT_EQ(tap.fired.size(), 1u);

    // Not a disaster: only the plain event.
    tap.fired.clear();
    // An occupant does not offer the disaster interface, so there is no kind from which to form an
    // event id.
    cKWRefPtr<cVYRBuildingOccupant> other(new cVYRBuildingOccupant());
    Tell(kMessageTypeDisasterPeriodStarted, static_cast<cIVYROccupant*>(other.get()));
    EXPECT_EQ(tap.fired, (std::vector<std::pair<Uint32, bool>>{{0xca3c0412, false}}));
}

// ---- City planning

class cPlanningDemand final : public cStandIn<cIVYRDemand>
{
public:
    bool AnnounceValue() override { return true; }
    Uint32 GetDemandID() const override { return 0; }
    bool SetDemandID(Uint32) override { return true; }
    Float32 GetSupply() const override { return supply; }
    Float32 GetNeed() const override { return need; }
    Float32 GetPendingSupply() const override { return 0.0f; }
    Float32 GetPendingNeed() const override { return 0.0f; }
    Float32 GetValue() const override { return value; }
    Float32 GetUpperCap() const override { return cap; }
    Float32 GetLowerCap() const override { return 0.0f; }
    bool AddToSupply(Float32) override { return true; }
    bool AddToNeed(Float32) override { return true; }
    bool SetSupply(Float32) override { return true; }
    bool SetNeed(Float32) override { return true; }
    void SetUpperCap(Float32) override {}
    void SetLowerCap(Float32) override {}
    Float32 GetRegionalFactor() const override { return 1.0f; }
    void SetRegionalFactor(Float32) override {}
    Float32 GetLocalFactor() const override { return 1.0f; }
    void SetLocalFactor(Float32) override {}
    // Returns a reference, so the value has to live in the object and cannot be a constant as in
    // the other getters.
    Float32& GetSaturation() override { return saturation; }
    void SetSaturation(const Float32&) override {}
    Uint32 GetKind() const override { return 0; }
    void SetKind(Uint32) override {}
    bool CommitPending() override { return false; }
    void Update(bool) override {}
    // Only supply, need, value and cap are set by the tests; a demand created without them reads 0
    // throughout.
    Float32 supply = 0.0f, need = 0.0f, value = 0.0f, cap = 0.0f, saturation = 0.0f;
};

class cPlanningDemands final : public cStandIn<cDemandSimulatorStandIn>
{
public:
    Uint32 GetDemandModelID() const override { return 0; }
    cIVYRDemand* GetDemand(Uint32 base, Uint32 offset) override
    {
        // The two parts of the id are simply added, so tests store a demand under the sum, such as
        // 0x21010. An id that was not stored gives null, and the advisor then publishes 0.
        const auto found = demands.find(base + offset);
        return found == demands.end() ? nullptr : &found->second;
    }
    void UpdateBuildingContribution(Uint32, const Float32*, const Float32*) override {}
    void GetWealthSplit(Float32 (&)[4], Uint32, Uint32) override {}
    Sint32 GetWorkforceFor(Uint32) override { return 0; }
    void GetDemandValues(std::map<Uint32, Sint32>&) override {}
    bool AddDemand(cIVYRDemand*) override { return false; }
    // Gives the id back as the count, so a published number shows which id was asked for:
    // g_city_cs3_population is 0x3131. The exception for 0x4101 is 2415919104, which is too large
    // for a signed 32-bit number.
    Uint32 GetPopulationCount(Uint32 id) override { return id == 0x4101 ? 0x90000000u : id; }
    Float32 GetNeutralTaxRate() override { return 8.5f; }
    std::map<Uint32, cPlanningDemand> demands;
};

// Building key 0x700 + r is a reward building of reward r.
class cPlanningDevelopment final : public cStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    Uint32 GetDemandId(Uint32, Uint32) const override { return 0; }
    const sVYRBuildingRecord* FindBuildingRecord(Uint32) const override { return nullptr; }
    void ReleaseConstructionResources(Uint16) override {}
    bool FindBuildingRewardRecord(Uint32 key, Uint32 (&record)[3]) const override
    {
        // Only keys from 0x700 to 0x7ff match in the tests, and the low byte is the reward: 0x705
        // gives 5 and 0x7f3 gives 0xf3. The default key 0 is no reward.
        if ((key & 0xff00) != 0x700)
            return false;
        record[0] = record[1] = 0;
        record[2] = key & 0xff;
        return true;
    }
};

class CityPlanning : public CityFigureAdvisors
{
protected:
    void SetUp() override
    {
        CityFigureAdvisors::SetUp();
        city = new cVYRCity();
        // 128 by 64 cells, so the published city size is 8192.
        city->SetCitySize(8 * 16, 4 * 16);
        SetVYRCity(city.get());
        gVYRCachedCitySubsystems[kVYRSubsystemDemandSimulator] = &demands;
        gVYRCachedCitySubsystems[kVYRSubsystemNeighborsSimulator] = &neighbours;
        gVYRCachedCitySubsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &development;
    }
    void TearDown() override
    {
        // The advisor is shut down in here while the city is still set; only then may the city be
        // withdrawn.
        CityFigureAdvisors::TearDown();
        ClearVYRCity(city.get());
    }
    cKWRefPtr<cVYRBuildingOccupant> Building(std::vector<Uint32> groups, Uint32 key = 0)
    {
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        building->SetBuildingKey(key);
        // The advisor tells parks and rewards by the groups in this property, so it has to be set
        // before the building is placed.
        SetPropertyUint32Array(building->GetPropertyHolder(), kVYROccupantGroupsProperty, groups);
        return building;
    }
    void Place(cVYRBuildingOccupant* building, bool insert = true)
    {
        // Delivered at once like any message sent by Tell, so the advisor has counted the building
        // when this returns.
        Tell(insert ? kVYRMessageInsertOccupant : kVYRMessageRemoveOccupant,
             static_cast<cIVYROccupant*>(building));
    }

    cKWRefPtr<cVYRCity> city;
    cPlanningDemands demands;
    cNeighborsStandIn neighbours;
    cPlanningDevelopment development;
};

TEST_F(CityPlanning, PublishesDemandPopulationsAndTheCity)
{
    // The supplies are sums of powers of two, so adding them gives exactly 175.875 and no
    // tolerance is needed.
    demands.demands[0x1001].supply = 100.25f;
    demands.demands[0x3001].supply = 50.5f;
    demands.demands[0x4001].supply = 25.125f;
    demands.demands[0x21001].supply = 7000;
    demands.demands[0x22100].supply = 900;
    // Need is published as the demand, value as the active demand, and cap times 100: the cap of
    // 0.625 becomes 62.5.
    const auto set = [this](Uint32 id, Float32 need, Float32 value, Float32 cap)
    {
        cPlanningDemand& demand = demands.demands[id];
        demand.need = need;
        demand.value = value;
        demand.cap = cap;
    };
    set(0x21010, 2.5f, -3.5f, 0.625f);
    set(0x22000, 11.0f, 12.0f, 0.0f);
    cKWRefPtr<cVYRRegionalCity> regional(new cVYRRegionalCity());
    // One value is stored per group, so each total equals its only part: 500 appears both for r1
    // and for r as a whole. The negative value shows that the figures are not clipped at 0.
    regional->AddUsedValue(0x1010, 500);
    regional->AddUsedValue(0x3110, -20);
    regional->AddUsedValue(0x4400, 3);
    // The application only borrows the regional city.
    app.regionalCity = static_cast<cIVYRRegionalCity*>(regional.get());
    budget.SetFunding(0x8a4260a6, 0.5f);
    Make<cVYRAdvisorCityPlanning>().OnAdvisorTick(0);
    const struct
    {
        const char* name;
        double value;
    } kCases[] = {
        {"g_city_r_population", 100.25},
        {"g_city_rci_population", 100.25 + 50.5 + 25.125},
        {"g_city_r1_population", 0},
        {"g_city_ir_population", 2415919104.0},
        {"g_city_cs3_population", 0x3131},
        {"g_region_r_population", 7000},
        {"g_region_rci_population", 7000},
        {"g_region_workforce_population", 900},
        {"g_city_workforce_population", 0},
        {"g_r1_demand", 2.5},
        {"g_r1_active_demand", -3.5},
        {"g_current_r1_cap", 62.5},
        {"g_workforce_demand", 11},
        {"g_workforce_active_demand", 12},
        {"g_tax_rate_neutral", 8.5},
        {"g_num_izone_h_tiles", 0},
        {"g_num_rail_neighbors", 0},
        {"g_num_road_neighbors", 0},
        {"g_num_avenue_neighbors", 0},
        {"g_num_cities_connected", 0},
        {"g_num_cities_adjacent", 0},
        {"g_num_cities_connected_indirectly", 0},
        {"g_city_has_sea", 0},
        {"g_r1_demand_extrap", 500},
        {"g_r_demand_extrap", 500},
        {"g_cs1_demand_extrap", -20},
        {"g_c_demand_extrap", -20},
        {"g_ih_demand_extrap", 3},
        {"g_i_demand_extrap", 3},
        {"g_city_tile_size", 128.0 * 64.0},
        {"g_water_tile_count", 0},
        {"g_parks_funding_p", 50},
        {"g_num_buildings", 0},
        {"g_num_parks", 0},
        {"g_num_recreation", 0},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Number(c.name), c.value) << c.name;
    EXPECT_TRUE(IsNil("g_landmarks_funding_p")) << "no landmarks department";
    // Taken back because the regional city ends with this body, while the application lives on
    // into teardown.
    app.regionalCity = nullptr;
}

TEST_F(CityPlanning, CountsBuildingsParksAndRewardsAtOnceOnDelivery)
{
    cVYRAdvisorCityPlanning& planning = Make<cVYRAdvisorCityPlanning>();
    planning.OnAdvisorTick(0);
    EXPECT_TRUE(planning.ArePortMessagesRegistered());
    // The group 0x1006 counts as a park and as recreation at once. The two other buildings share a
    // group and differ in their key, which names the reward.
    cKWRefPtr<cVYRBuildingOccupant> park = Building({0x1006});
    cKWRefPtr<cVYRBuildingOccupant> reward = Building({0x150a}, 0x705);
    cKWRefPtr<cVYRBuildingOccupant> stray = Building({0x150a}, 0x709);
    const Uint32 before = messages->GetQueueLength();
    Place(park.get());
    Place(reward.get());
    Place(reward.get());
    // Removes a building that was never inserted; the building count still goes down by one.
    Place(stray.get(), false);
    EXPECT_EQ(messages->GetQueueLength(), before + 1) << "one UpdateSelf for the burst";
    EXPECT_EQ(Number("g_num_buildings"), 0) << "published on delivery, not before";
    Drain();
    // Three insertions less one removal make 2.
    EXPECT_EQ(Number("g_num_buildings"), 2);
    EXPECT_EQ(Number("g_num_parks"), 1);
    EXPECT_EQ(Number("g_num_recreation"), 1);
    EXPECT_EQ(planning.GetRewardInstanceCount(5), 2);
    EXPECT_FALSE(planning.HasRewardInstanceCount(9)) << "a removal creates no entry";
    EXPECT_EQ(planning.GetRewardInstanceCount(9), 0);

    // The scripts read the counts through the advisor of kind 0x17.
    ASSERT_TRUE(Run("advisors[2] = {id = 0x17, advice_type = 0x17, class_id = 0x2a5f877d}"));
    ASSERT_TRUE(system->AddAdvisor(advisor.get()));
    lua_register(lua.L(), "reward_instance_count", VYRLuaRewardInstanceCount);
    // The lookup finds an advisor by its id. The one added was initialised from entry 1 and has
    // the id 3, so nothing answers for 0x17 and the script gets 0 although the reward was counted
    // twice.
    EXPECT_EQ(lua.Eval("reward_instance_count(5)"), "0") << "the advisor's kind is 3";
    system->RemoveAdvisor(3);
    cKWRefPtr<cVYRAdvisorCityPlanning> seventeen(new cVYRAdvisorCityPlanning());
    // Entry 2 of the list gives this advisor the id 0x17. Its counts start empty, so what the
    // first advisor counted does not carry over and one placed building gives 1 below.
    ASSERT_TRUE(seventeen->Init(2));
    ASSERT_TRUE(system->AddAdvisor(seventeen.get()));
    Place(reward.get());
    Drain();
    EXPECT_EQ(lua.Eval("reward_instance_count(5)"), "1");
    // A number written as text is accepted as well, hexadecimal included.
    EXPECT_EQ(lua.Eval("reward_instance_count('0x5')"), "1");
    EXPECT_EQ(lua.Eval("reward_instance_count(9)"), "0");
    // The fixture shuts down only the advisor made through Make; this one has to be shut down
    // here, while the message server is still running.
    seventeen->Shutdown();
}

TEST_F(CityPlanning, MessagesWithoutABuildingAreNotCounted)
{
    Make<cVYRAdvisorCityPlanning>();
    const Uint32 before = messages->GetQueueLength();
    // A message of the right type but without an object: it must neither change the count nor post
    // an update.
    Tell(kVYRMessageInsertOccupant);
    Tell(kVYRMessageRemoveOccupant);
    EXPECT_EQ(messages->GetQueueLength(), before) << "no work posted";
    // The fixture holds the advisor as its base class, and the cast is valid because Make created
    // exactly this type.
    EXPECT_EQ(static_cast<cVYRAdvisorCityPlanning&>(*advisor).GetBuildingCount(), 0);
}

TEST_F(CityPlanning, TheRecordKeepsTheCountsAndRefusesDamage)
{
    cVYRAdvisorCityPlanning& planning = Make<cVYRAdvisorCityPlanning>();
    // In two counted groups at once, so each placing raises both the park and the reward count.
    cKWRefPtr<cVYRBuildingOccupant> reward = Building({0x150a, 0x1006}, 0x7f3);
    Place(reward.get());
    Place(reward.get());
    cKWRefPtr<cVYRBuildingOccupant> other = Building({0x150a}, 0x701);
    Place(other.get());
    // Saved without a Drain: the counts change as the messages arrive, and only publishing them
    // waits for the posted update.
    const std::vector<Uint8> bytes = records.Of(planning);

    cKWRefPtr<cVYRAdvisorCityPlanning> read(new cVYRAdvisorCityPlanning());
    ASSERT_TRUE(records.Read(*read, bytes));
    EXPECT_EQ(read->GetBuildingCount(), 3);
    EXPECT_EQ(read->GetParkCount(), 2);
    EXPECT_EQ(read->GetRecreationCount(), 2);
    EXPECT_EQ(read->GetRewardInstanceCount(0xf3), 2);
    EXPECT_EQ(read->GetRewardInstanceCount(1), 1);
    EXPECT_EQ(read->GetClassID(), 0x2a5f877du);

    // A version 2 record ends before the map: the map it had stays.
    std::vector<Uint8> v2 = bytes;
    cAdvisorRecords::SetVersion(v2, 2);
    // The map closes the record: a count of 4 bytes and two entries of 8 bytes each, for the
    // rewards 0xf3 and 1, together 20 bytes. The damaged records below are made by offsets from
    // this end.
    const size_t mapBytes = 4 + 2 * 8;
    cKWRefPtr<cVYRAdvisorCityPlanning> older(new cVYRAdvisorCityPlanning());
    v2.resize(v2.size() - mapBytes);
    // Read into the advisor that was filled before, since only one with a map can show that an
    // older record leaves it alone.
    EXPECT_TRUE(records.Read(*read, v2));
    EXPECT_EQ(read->GetRewardInstanceCount(0xf3), 2) << "kept from before";

    std::vector<Uint8> v4 = bytes;
    cAdvisorRecords::SetVersion(v4, 4);
    EXPECT_FALSE(records.Read(*older, v4)) << "a later version";
    std::vector<Uint8> negative = bytes;
    // Four bytes of 0xff are -1 in either byte order, so the order need not be found out here.
    for (size_t i = 0; i < 4; ++i)
        negative[negative.size() - mapBytes + i] = 0xff;
    EXPECT_FALSE(records.Read(*older, negative)) << "a negative map count";
    std::vector<Uint8> huge = bytes;
    // Sets the highest byte of the count, which is the last of the four when the lowest comes
    // first and otherwise the first. The count of 2 becomes 0x7f000002, far more entries than the
    // record holds, and must be refused instead of read.
    huge[huge.size() - mapBytes + (huge[0] != 0 ? 3 : 0)] = 0x7f;
    EXPECT_FALSE(records.Read(*older, huge)) << "a count beyond the record";
    // Drops half of the last entry while the count still announces two.
    std::vector<Uint8> cut(bytes.begin(), bytes.end() - 4);
    EXPECT_FALSE(records.Read(*older, cut)) << "cut short";
}

// ---- Traffic

class cTrafficStandIn final : public cStandIn<cTestTrafficSimulator>
{
public:
    Uint32 GetLotValue(cIVYRLot*, Uint32) const override { return 0; }
    Sint32 GetLotTrafficFigure(cIVYRLot*, Uint32) const override { return 0; }
    void SetLotTrafficFigure(cIVYRLot*, Uint32, Sint32) override {}
    void GetTripClassShares(Uint32, Float32 (&shares)[3]) const override
    {
        shares[0] = shares[1] = shares[2] = 0.0f;
    }
    Float32 GetFreightRate() const override { return 0.0f; }
    // Points to the member itself, so a figure changed by a test is seen at the advisor's next
    // reading.
    const sVYRTripStatistics* GetTripStatistics() const override { return &statistics; }
    cIVYRZurGridUint8* GetCongestionByteGrid() const override { return congestion.get(); }
    sVYRTripStatistics statistics;
    cKWRefPtr<cVYRZurGrid<Uint8>> congestion;
};

class cTrafficConnection final : public cConnectionStandIn
{
public:
    // The cell is the only thing the advisor gets from this connection; it looks up the congestion
    // there.
    cTrafficConnection(Sint32 x, Sint32 z) : mX(x), mZ(z) {}
    bool GetInsideCell(Sint32& x, Sint32& z) const override
    {
        x = mX, z = mZ;
        return true;
    }

private:
    Sint32 mX, mZ;
};

class cTrafficNeighbours final : public cNeighborsStandIn
{
public:
    void GetConnectionsOfKind(Uint32 kind, cVYRNeighborConnectionList& out) override
    {
        // Emptied first, then filled in stored order. A connection stored twice is returned twice,
        // which gives a count of 2 from one object.
        out.clear();
        for (auto& [k, connection] : connections)
            if (k == kind)
                out.push_back(connection);
    }
    std::vector<std::pair<Uint32, cIVYRNeighborConnection*>> connections;
};

class cTrafficPorts final : public cStandIn<cSeaportDeveloperDefaults>
{
public:
    // Packs both arguments into the result, so the published number shows what was asked: sizes
    // 0xe and stages 0x1f give 1431, and stages 2 give 1402.
    Uint32 CountPorts(Uint32 sizes, Uint32 stages) override { return sizes * 100 + stages; }
    Float32* GetEfficiency(Float32& out) override
    {
        out = 0.75f;
        return &out;
    }
    // Two below the unsigned maximum; read as a signed number it would be -2.
    Uint32 GetTotalUsage() const override { return 0xfffffffeu; }
};

class Traffic : public CityPlanning
{
protected:
    void SetUp() override
    {
        CityPlanning::SetUp();
        gVYRCachedCitySubsystems[kVYRSubsystemTrafficSimulator] = &traffic;
        // Replaces the neighbours that the base fixture has just put into this slot, so it has to
        // come after the base SetUp.
        gVYRCachedCitySubsystems[kVYRSubsystemNeighborsSimulator] = &roads;
        gVYRCachedCitySubsystems[kVYRSubsystemSeaportDeveloper] = &seaports;
        traffic.congestion = new cVYRZurGrid<Uint8>();
        traffic.congestion->Init();
        traffic.congestion->SetCellSize(1);
        // All cells start at 0, so any congestion a test finds is what it wrote itself.
        traffic.congestion->Fill(0);
    }
    cTrafficStandIn traffic;
    cTrafficNeighbours roads;
    cTrafficPorts seaports;
};

TEST_F(Traffic, PublishesTheStatisticsRecordInItsOrder)
{
    // A reference and not a copy: the values have to reach the record that the simulator hands
    // out.
    sVYRTripStatistics& s = traffic.statistics;
    s.roadFunding = 0.5f;
    s.transitFunding = 1.25f;
    // Any value other than 0 is published as 1.
    s.transitStrikeActive = 3;
    s.kind3TimeIndex = 17;
    // The fields are the average congestion, the number of tiles, the cell x and z of the worst
    // spot, and its congestion. This row is published as 25, 40, the subject at (2, 3), and 150.
    s.networkType[0] = {0.25f, 40, 2, 3, 1.5f};
    s.networkType[1] = {0.125f, 5, 6, 7, 0.5f};
    s.bridge = {0.75f, 9, 1, 1, 2.0f};
    // The fields are the number of stations, the average utilization, the cell of the busiest one
    // and its utilization. The average keeps its fraction, but the highest is cut to a whole
    // percentage: 0.4567 becomes 45, and 0.999 below becomes 99 and not 100.
    s.lotCategory[0] = {12, 0.4567f, 4, 1, 0.4567f};
    s.lotCategory[4] = {3, 0.5f, 0, 0, 0.999f};
    s.lotCategory[5] = {8, 0.0f, 0, 0, 0.0f};
    s.lotCategory[6] = {2, 0.0f, 0, 0, 0.0f};
    s.tileCount[7] = 77;
    // The largest 16-bit value, which has to arrive unsigned.
    s.tileCount[12] = 65535;
    s.publishedDamagedRoadCount = 13;
    cTrafficConnection rail(1, 1);
    cTrafficConnection road(3, 2);
    cTrafficConnection avenue(5, 1);
    // The numbers are the connection kinds by which the advisor asks: 1 for rail, 2 for road and 8
    // for avenue. The same rail connection is listed twice to give a count of 2.
    roads.connections = {{1, &rail}, {2, &road}, {8, &avenue}, {1, &rail}};
    // Only the inside cell of the road connection is congested, so the road variable reads 200 and
    // the avenue variable 0.
    traffic.congestion->SetCellValue(3, 2, 200);
    Make<cVYRAdvisorTraffic>().OnAdvisorTick(0);
    const struct
    {
        const char* name;
        double value;
    } kCases[] = {
        {"g_road_funding_p", 50},
        {"g_masstransit_funding_p", 125},
        {"g_transit_strike", 1},
        {"ga_freight_trip_length", 17},
        {"ga_rail_congestion", 12.5},
        {"ga_bus_station_utilization_p", static_cast<double>(0.4567f) * 100},
        {"l_bus_station_utilization_pl", 45},
        {"l_monorail_station_utilization_pl", 99},
        {"ga_road_congestion", 25},
        {"g_road_congestion_tile_count", 40},
        {"ga_bridge_congestion", 75},
        {"g_bridge_congestion_tile_count", 9},
        {"l_road_congestion_h", 150},
        {"l_bridge_congestion_h", 200},
        {"ga_seaport_efficiency", 75},
        {"l_seaport_no_road_access", 0},
        {"l_road_connection_congestion_h", 200},
        {"l_avenue_connection_congestion_h", 0},
        {"g_rail_neighbor_connection_count", 2},
        {"g_bus_station_count", 12},
        {"g_monorail_station_count", 3},
        {"g_train_freight_depot_count", 8},
        {"g_num_rapidtransit_transitions", 2},
        {"g_pothole_count", 13},
        {"g_subway_tile_count", 77},
        {"g_groundhighway_tile_count", 65535},
        {"g_seaport_count", 0xe * 100 + 0x1f},
        {"g_seaport_s2_count", 0xe * 100 + 2},
        {"g_seaport_volume", 4294967294.0},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Number(c.name), c.value) << c.name;
    EXPECT_EQ(At("l_bus_station_utilization_pl"), "4,1");
    EXPECT_EQ(At("l_road_congestion_h"), "2,3");
    EXPECT_EQ(At("l_road_connection_congestion_h"), "3,2");
    EXPECT_EQ(At("l_avenue_connection_congestion_h"), "0,0") << "not at the road connection";
    EXPECT_FALSE(HasSubject("l_seaport_no_road_access"));
    // The subsystem slot is empty, so the airport variables are not published at all, rather than
    // published as 0.
    EXPECT_TRUE(IsNil("g_airport_count")) << "no airport developer";
}

TEST_F(Traffic, CountsTheLotsCarsCannotReach)
{
    // This local name hides the fixture's member; both refer to the same advisor.
    cVYRAdvisorTraffic& advisor = Make<cVYRAdvisorTraffic>();
    cKWRefPtr<cVYRBuildingOccupant> a(new cVYRBuildingOccupant());
    cKWRefPtr<cVYRBuildingOccupant> b(new cVYRBuildingOccupant());
    // Occupants serve as lots here, because the advisor only has to tell one object from another.
    cIKWUnknown* lotA = static_cast<cIVYROccupant*>(a.get());
    cIKWUnknown* lotB = static_cast<cIVYROccupant*>(b.get());
    // Word 1 puts a lot on the list, 2 takes it off and 3 changes nothing. Repeating a step has no
    // effect, since lots are remembered and not merely counted: adding A twice leaves 1, and
    // removing it twice after B was added leaves B alone.
    const struct
    {
        cIKWUnknown* lot;
        Uint32 word;
        double count;
    } kSteps[] = {
        {lotA, 1, 1}, {lotA, 1, 1}, {lotB, 1, 2}, {lotB, 3, 2}, {lotA, 2, 1}, {lotA, 2, 1},
    };
    for (const auto& step : kSteps)
    {
        Tell(kMessageType_LotDeveloperNotification, step.lot, step.word);
        // Published as soon as the message arrives, without the deferred update that buildings
        // use.
        EXPECT_EQ(Number("g_car_zot_count"), step.count) << step.word;
    }
    EXPECT_EQ(advisor.GetCarZotCount(), 1u);
    // Shutdown has to take the advisor off the server, so the next message must leave the count
    // alone. Teardown calls Shutdown a second time.
    advisor.Shutdown();
    Tell(kMessageType_LotDeveloperNotification, lotA, 1);
    EXPECT_EQ(advisor.GetCarZotCount(), 1u) << "no longer registered";
}

TEST_F(Traffic, BuildingsAndNetworkPiecesRecountOnceOnDelivery)
{
    Make<cVYRAdvisorTraffic>().OnAdvisorTick(0);
    EXPECT_EQ(Number("g_road_tile_count"), 0);
    traffic.statistics.tileCount[0] = 5;
    // Changed along with the tile count to show what the recount leaves out: the funding keeps its
    // old 0 until the next full tick.
    traffic.statistics.roadFunding = 0.5f;
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    const Uint32 before = messages->GetQueueLength();
    // Three messages, but a single update is posted, as the first one already marks the recount as
    // pending.
    for (int i = 0; i < 3; ++i)
        Tell(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(building.get()));
    EXPECT_EQ(messages->GetQueueLength(), before + 1);
    Drain();
    EXPECT_EQ(Number("g_road_tile_count"), 5);
    EXPECT_EQ(Number("g_road_funding_p"), 0) << "only the counts are recounted";
}

TEST_F(Traffic, TheBasesOwnSelfMessagesLeaveTheRecountWaiting)
{
    cVYRAdvisorTraffic& advisor = Make<cVYRAdvisorTraffic>();
    advisor.OnAdvisorTick(0);
    traffic.statistics.tileCount[0] = 5;
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    // Posts the recount, which stays in the queue while the other message is handled.
    Tell(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(building.get()));
    // Data word 1 = 1 asks the base about an advice; the recount is not its business.
    cKWRefPtr<cKWMessage> other = KWCreateMessage(kMessageType_UpdateSelf);
    other->SetData(1, 1);
    other->SetData(2, 0x999);
    // Handed to the advisor directly, past the queue, so it arrives before the update posted
    // above. If it cleared the pending mark, the real update would find nothing to do and the
    // count would stay 0.
    advisor.DoMessage(other.get());
    EXPECT_EQ(Number("g_road_tile_count"), 0);
    Drain();
    EXPECT_EQ(Number("g_road_tile_count"), 5) << "its own message still finds the work pending";
}

} // namespace
