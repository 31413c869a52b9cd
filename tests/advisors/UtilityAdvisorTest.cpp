#include "advisors/advice/cVYRAdviceNeghborDeal.h"
#include "advisors/advisors/cVYRAdvisorUtility.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCity.h"
#include "region/cVYRRegionalCity.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/DepartmentBudgetStandIn.h"
#include "tests/city/FakeSimulator.h"
#include "tests/simulation/LandfillDeveloperDefaults.h"
#include "tests/simulation/AuraFixture.h"
#include "tests/simulation/NeighborStandIns.h"
#include "tests/simulation/PlumbingStandIn.h"
#include "tests/simulation/PollutionStandIn.h"
#include "tests/simulation/PowerStandIn.h"

#include <iterator>
#include <map>

namespace
{

// Has to equal both the event of advice 0x91 in the script of SetUp and the event that
// notification code 4 queues, since the clone test looks the advice up under this key.
constexpr Uint32 kDealEnded = 0x0a383053;

class cUtilityDeal final : public cDealStandIn
{
public:
    // The default type is the one advice 0x91 answers to; a buy-water deal leaves that advice
    // alone.
    explicit cUtilityDeal(Uint32 dealType = kNeighborDealSellPower) : type(dealType) {}
    // Both accepted ids yield the same pointer, and on any other id the output is left untouched.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRNeighborDealIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYRNeighborDeal*>(this);
        // The caller receives a reference of its own, so the count goes up before the pointer is
        // handed over.
        AddRef();
        return true;
    }
    Uint32 GetDealType() const override { return type; }
    Uint32 type;
};

class cUtilityConnection final : public cConnectionStandIn
{
public:
    explicit cUtilityConnection(Uint32 connectionKind) : kind(connectionKind) {}
    Uint32 GetKind() const override { return kind; }
    Uint32 kind;
};

// Deals by type, connections and available deals, as the test sets them.
class cUtilityNeighbors final : public cNeighborsStandIn
{
public:
    // Appends without clearing, unlike the two getters below, so deals already in the caller's
    // list stay there.
    void GetDealsOfType(Uint32 type, cVYRNeighborDealList& out) override
    {
        for (cUtilityDeal& deal : deals)
            if (deal.type == type)
                out.emplace_back(&deal);
    }
    void GetConnections(cVYRNeighborConnectionList& out) override
    {
        out.clear();
        for (cUtilityConnection& connection : connections)
            out.emplace_back(&connection);
    }
    // The flag is ignored: the same deals are offered whichever way the advisor asks.
    void ProposeDeals(cVYRNeighborDealList& out, bool) override
    {
        out.clear();
        for (cUtilityDeal& deal : available)
            out.emplace_back(&deal);
    }
    // The lists handed out point at the elements of these vectors, so fill them before the advisor
    // reads them; growing one later could move its elements.
    std::vector<cUtilityDeal> deals;
    std::vector<cUtilityConnection> connections;
    std::vector<cUtilityDeal> available;
};

class cUtilityLandfill final : public cStandIn<cLandfillDeveloperDefaults>
{
public:
    Sint64 EstimateLevellingCost(const cPXRectBitGrid&) override { return 0; }
    Uint32 GetOccupantGroupCount(Uint32) override { return 0; }
    // Passes both numbers on unchecked, so a test can report more fill than there is room for.
    void GetFill(Uint32& filled, Uint32& total) override
    {
        filled = used;
        total = capacity;
    }
    Uint32 used = 0;
    Uint32 capacity = 0;
};

class cUtilityPower final : public cPowerStandIn
{
public:
    // Only type 9 has plants, which is what makes the wind count 4 while the coal count stays 0.
    Sint32 GetPlantCountOfType(Uint32 type) const override { return type == 9 ? 4 : 0; }
    bool IsOnStrike() const override { return strike; }
    void GetStrikeChance(Float32& out) const override { out = 0.25f; }
    const Float32* GetDepartmentFunding() const override { return &funding; }
    bool strike = false;
    Float32 funding = 0.5f;
};

// Averages and highest values that read negative in the simulator's signed sense.
class cUtilityPollution final : public cPollutionStandIn
{
public:
    // As unsigned this is 4294967293; the advisor has to read it as -3 and clamp the figure to 0.
    Uint32 GetAirAverage() const override { return static_cast<Uint32>(-3); }
    Uint32 GetWaterAverage() const override { return 12; }
    void GetHighestAir(Uint16& x, Uint16& z, Uint32& value) const override
    {
        x = 5;
        z = 6;
        // The highest value gets the same treatment: -1 must come out as 0, not as 4294967295.
        value = static_cast<Uint32>(-1);
    }
    void GetHighestWater(Uint16& x, Uint16& z, Uint32& value) const override
    {
        x = 7;
        z = 8;
        value = 40;
    }
    // Large enough that thirty days overflow 32 bits: 0x10000000 * 30 is 0x1E0000000, which wraps
    // to 0xE0000000, or 3758096384.
    Uint32 GetIncineratorCapacity() const override { return 0x10000000; }
};

class UtilityAdvisor : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        simulator.date.SetDate(3, 1, 2001);
        // The day number is derived from the date just set, so the two cannot disagree.
        simulator.day = simulator.date.GetDayNumber();
        gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &simulator;
        MakeSystem();
        // The order of the advices matters: the tests find 0x91, the deal advice, at entry 0 and
        // 0x92, the strike advice, at entry 1. Both triggers are '1', so what holds an advice back
        // is its event.
        ASSERT_TRUE(
            Run("game = {} advisors = { {id = 0x21, advice_type = 5, class_id = 0xca2c2a2f} }"
                " advices = {"
                " {type = 5, guid = 0x91, class_id = 0x6a3848db, title = 'Sold', trigger = '1',"
                "  event = 0x0a383053, nd_type = 0x4773ffe1, timeout = 30},"
                " {type = 5, guid = 0x92, class_id = 0x8a09f5f4, title = 'Strike', trigger = '1',"
                "  event = 0xea31a30a} }"));
        advisor = new cVYRAdvisorUtility();
        ASSERT_TRUE(advisor->Init(1));
        system->AddAdvisor(advisor.get());
        // Empties the queue of whatever starting up has posted, so that a test can expect an exact
        // queue length afterwards.
        Drain();
    }
    void TearDown() override
    {
        // Comes first because the subjects let go of the deals here, and the deals are members of
        // this fixture.
        advisor->Shutdown();
        system->RemoveAdvisor(0x21);
        advisor.Reset();
        // Only these slots are emptied here; a test that fills another one, such as the budget or
        // the zone manager, has to empty it itself.
        for (eVYRCitySubsystem which : {kVYRSubsystemSimulator, kVYRSubsystemNeighborsSimulator,
                                        kVYRSubsystemLandfillDeveloper, kVYRSubsystemPowerSimulator,
                                        kVYRSubsystemPollutionSimulator})
            gVYRCachedCitySubsystems[which] = nullptr;
        cAdvisorFixture::TearDown();
    }
    // The length is taken once, before processing starts, so messages posted meanwhile are not
    // part of the number passed.
    void Drain() { messages->ProcessQueue(messages->GetQueueLength()); }
    // Bypasses the message queue, so the advisor has already reacted when this returns. The code
    // travels in slot 1 and the deal, which may be null, in slot 2.
    void Notify(Uint32 code, cIVYRNeighborDeal* deal)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageNeighborDealChanged);
        message->SetData(1, code);
        message->SetObject(2, deal);
        advisor->DoMessage(message.get());
    }
    // Null means either that the advice has no subject or that its subject carries no object.
    cIKWUnknown* SubjectObject(size_t entry) const
    {
        const cIVYRAdviceSubject* subject = advisor->GetEntries()[entry].advice->GetSubject();
        return subject ? subject->GetObject() : nullptr;
    }
    // std::stod throws on text that is not a number, so a figure that may be nil is read through
    // lua.Eval and tostring instead.
    double Game(const std::string& name) { return std::stod(lua.Eval("game." + name)); }

    cFakeSimulator simulator;
    // The advice subjects hold them until the advisor shuts down.
    cUtilityDeal first;
    cUtilityDeal second;
    cUtilityDeal water{kNeighborDealBuyWater};
    cKWRefPtr<cVYRAdvisorUtility> advisor;
};

TEST_F(UtilityAdvisor, DealNotificationsQueueTheirEventsAndDirtyTheDealFigures)
{
    // Pairs a notification code with the event it queues; 0 means that the code queues none and
    // only dirties the deal figures.
    const std::pair<Uint32, Uint32> cases[] = {
        {2, 0}, {3, 0x3a383059}, {4, 0x0a383053}, {5, 0xaa383052}, {6, 0x4a383049}, {7, 0},
    };
    for (const auto& [code, event] : cases)
    {
        const size_t before = advisor->GetPendingEventCount();
        const Uint32 queued = messages->GetQueueLength();
        Notify(code, &first);
        EXPECT_EQ(advisor->GetPendingEventCount(), before + (event ? 1 : 0)) << code;
        EXPECT_EQ(advisor->GetPendingWork() & cVYRAdvisorUtility::kWorkDeals,
                  cVYRAdvisorUtility::kWorkDeals)
            << code;
        // Code 2 comes first in the table and therefore posts the update; the later codes find it
        // still waiting. Reordering the cases would move the extra message to another code.
        EXPECT_EQ(messages->GetQueueLength(), queued + (code == 2 ? 1u : 0u))
            << code << ": one deferred update for them all";
    }
    Drain();
    EXPECT_EQ(advisor->GetPendingWork(), 0u);
}

TEST_F(UtilityAdvisor, BuildingChangesInOneFrameRecountOnce)
{
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    // Even rounds insert and odd rounds remove, five of each, all for the same building.
    for (int i = 0; i < 10; ++i)
    {
        cKWRefPtr<cKWMessage> message =
            KWCreateMessage(i % 2 ? kVYRMessageRemoveOccupant : kVYRMessageInsertOccupant);
        message->SetObject(2, static_cast<cIVYROccupant*>(building.get()));
        advisor->DoMessage(message.get());
    }
    EXPECT_EQ(messages->GetQueueLength(), 1u);
    // Compared whole rather than masked, so this also shows that building messages dirty no other
    // kind of figure.
    EXPECT_EQ(advisor->GetPendingWork(), cVYRAdvisorUtility::kWorkBuildings);
    Drain();
    EXPECT_EQ(advisor->GetPendingWork(), 0u);
}

TEST_F(UtilityAdvisor, StrikesSetTheFigureAtOnceAndFireTheirEvents)
{
    // The test installs no power simulator, so the figure has to follow from the message itself.
    cKWRefPtr<cKWMessage> begin = KWCreateMessage(kMessageTypePowerStrikeBegin);
    EXPECT_TRUE(advisor->DoMessage(begin.get()));
    EXPECT_EQ(Game("g_power_strike"), 1.0);
    ASSERT_EQ(advisor->GetPendingEventCount(), 1u) << "fired to the advisor of the strike advice";
    advisor->ProcessEvents();
    EXPECT_TRUE(advisor->GetEntries()[1].advice->IsShown());
    cKWRefPtr<cKWMessage> end = KWCreateMessage(kMessageTypePowerStrikeEnd);
    EXPECT_TRUE(advisor->DoMessage(end.get()));
    EXPECT_EQ(Game("g_power_strike"), 0.0);
    // Neither advice in the script names the event of a strike's end, so it is not queued.
    EXPECT_EQ(advisor->GetPendingEventCount(), 0u) << "nobody waits for the end";
}

TEST_F(UtilityAdvisor, ASecondConcurrentDealGetsAClone)
{
    Notify(4, &first);
    advisor->ProcessEvents();
    ASSERT_EQ(advisor->GetEntries().size(), 2u);
    EXPECT_TRUE(advisor->GetEntries()[0].advice->IsShown());
    EXPECT_EQ(SubjectObject(0), static_cast<cIKWUnknown*>(&first));

    // The only matching advice is still showing the first deal, so the second needs an advice of
    // its own.
    Notify(4, &second);
    advisor->ProcessEvents();
    ASSERT_EQ(advisor->GetEntries().size(), 3u) << "the clone stays among the entries";
    const cVYRAdvisor::sEntry& clone = advisor->GetEntries()[2];
    EXPECT_TRUE(clone.advice->IsShown());
    EXPECT_EQ(clone.advice->GetGUID(), 0x91u) << "the original's GUID";
    EXPECT_EQ(SubjectObject(2), static_cast<cIKWUnknown*>(&second));
    EXPECT_EQ(SubjectObject(0), static_cast<cIKWUnknown*>(&first));
    // The index holds one entry per advice under the event, here the original and its clone, so
    // later deal events reach both.
    EXPECT_EQ(advisor->GetEventIndex().count(static_cast<Sint32>(kDealEnded)), 2u);
    EXPECT_EQ(advisor->GetActiveAdvice().size(), 2u);

    // Clears the dirty flag first; otherwise the check after the repeated notification would pass
    // without the advice having been refreshed.
    advisor->GetEntries()[0].advice->RefreshText();
    ASSERT_FALSE(advisor->GetEntries()[0].advice->HasFlags(kAdviceFlagTextDirty));
    Notify(4, &first);
    advisor->ProcessEvents();
    EXPECT_EQ(advisor->GetEntries().size(), 3u) << "the first deal's advice is refreshed";
    EXPECT_TRUE(advisor->GetEntries()[0].advice->HasFlags(kAdviceFlagTextDirty));

    Notify(4, &water);
    Notify(4, nullptr);
    advisor->ProcessEvents();
    EXPECT_EQ(advisor->GetEntries().size(), 3u) << "no advice of that type, no deal: consumed";
    EXPECT_EQ(advisor->GetPendingEventCount(), 0u);
    Drain();
}

TEST_F(UtilityAdvisor, DealAndLandfillFiguresCountWhatTheSimulatorsGive)
{
    cUtilityNeighbors neighbors;
    neighbors.deals = {cUtilityDeal(kNeighborDealSellPower), cUtilityDeal(kNeighborDealSellPower),
                       cUtilityDeal(kNeighborDealImportGarbage)};
    // Two kinds other than the power line are present, yet the garbage figure is 1: these figures
    // tell presence and do not count. Nothing here serves water, so that one stays 0.
    neighbors.connections = {cUtilityConnection(kVYRConnectionHighway),
                             cUtilityConnection(kVYRConnectionRoad),
                             cUtilityConnection(kVYRConnectionPowerLine)};
    // Type 0x1234 has no figure and must simply be passed over.
    neighbors.available = {cUtilityDeal(kNeighborDealBuyWater), cUtilityDeal(0x1234)};
    gVYRCachedCitySubsystems[kVYRSubsystemNeighborsSimulator] = &neighbors;
    cUtilityLandfill landfill;
    // Fill exceeds capacity: 500 - 700 is -200, which must become 0 available rather than a
    // negative or wrapped number.
    landfill.used = 700;
    landfill.capacity = 500;
    gVYRCachedCitySubsystems[kVYRSubsystemLandfillDeveloper] = &landfill;

    advisor->UpdateVariables();
    const std::map<std::string, double> expected = {
        {"g_nd_count_sell_power", 2},
        {"g_nd_count_import_garbage", 1},
        {"g_nd_count_buy_water", 0},
        {"g_nd_connection_present_garbage", 1},
        {"g_nd_connection_present_power", 1},
        {"g_nd_connection_present_water", 0},
        {"g_nd_can_buy_water", 1},
        {"g_nd_can_sell_power", 0},
        {"g_landfill_capacity", 500},
        {"g_available_landfill_capacity", 0},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Game(name), value) << name;
    EXPECT_EQ(advisor->GetPendingWork(), 0u);
    EXPECT_TRUE(advisor->IsTokenHandlerRegistered());
    // TearDown calls Shutdown again, so a second call has to be harmless.
    advisor->Shutdown();
    EXPECT_FALSE(advisor->IsTokenHandlerRegistered());
}

TEST_F(UtilityAdvisor, TradeFiguresComeFromTheCurrentRegionalCity)
{
    cKWRefPtr<cVYRRegionalCity> city(new cVYRRegionalCity());
    // Water (key 2): paid for in fields 1 and 2, paid in fields 0 and 3.
    city->SetDealTotal0(2, 5.0);
    city->SetDealTotal1(2, 3.0);
    city->SetDealTotal2(2, 4.0);
    city->SetDealTotal3(2, 6.0);
    // Belongs to neither sum: imports are 3 + 4 = 7 and exports 5 + 6 = 11, so a stray 100 would
    // show at once.
    city->SetDealTotal4(2, 100.0);
    app.regionalCity = static_cast<cIVYRRegionalCity*>(city.get());
    advisor->UpdateVariables();
    EXPECT_EQ(Game("g_water_imported"), 7.0);
    EXPECT_EQ(Game("g_water_exported"), 11.0);
    // The advisor names itself to the city it starts in.
    advisor->Shutdown();
    ASSERT_TRUE(Run("advisors[1].name = 'Rhea Volt'"));
    ASSERT_TRUE(advisor->Init(1));
    // Without this check, two empty names would satisfy the comparison below.
    EXPECT_STRNE(advisor->GetName().ToChar(), "");
    EXPECT_STREQ(city->GetAdvisorName().ToChar(), advisor->GetName().ToChar());
    app.regionalCity = nullptr;
    advisor->UpdateVariables();
    EXPECT_EQ(Game("g_water_imported"), 0.0) << "no regional city, no trade";
}

TEST_F(UtilityAdvisor, FiguresKeepTheSentinelsAndClamps)
{
    cUtilityPower power;
    cUtilityPollution pollution;
    gVYRCachedCitySubsystems[kVYRSubsystemPowerSimulator] = &power;
    gVYRCachedCitySubsystems[kVYRSubsystemPollutionSimulator] = &pollution;
    advisor->UpdateVariables();
    // No plant building is added, so plant funding rests at 100 and plant age at 0. Fractions
    // become percentages, 0.25 giving 25, and the negative pollution readings end at 0.
    const std::map<std::string, double> expected = {
        {"l_power_plant_funding_pl", 100},
        {"l_power_plant_age_h", 0},
        {"g_power_plant_count_wind", 4},
        {"g_power_plant_count_coal", 0},
        {"g_power_funding_p", 50},
        {"g_power_strike_chance", 25},
        {"ga_air_pollution", 0},
        {"ga_water_pollution", 12},
        {"l_air_pollution_h", 0},
        {"l_water_pollution_h", 40},
        {"g_incinerator_capacity_daily", static_cast<double>(0x10000000u * 30u)},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Game(name), value) << name;
    EXPECT_NE(lua.Eval("tostring(game.l_water_pollution_h_subject)"), "nil")
        << "the highest cell is the subject";

    cKWRefPtr<cKWMessage> begin = KWCreateMessage(kMessageTypePowerStrikeBegin);
    advisor->DoMessage(begin.get());
    EXPECT_EQ(Game("g_power_strike"), 1.0);
    advisor->UpdateVariables();
    EXPECT_EQ(Game("g_power_strike"), 0.0) << "the simulator's word again";
    advisor->ProcessEvents();
}

TEST_F(UtilityAdvisor, WaterAndPollutionFundingComeFromTheirBudgetDepartments)
{
    // Has to run before a budget is installed, to show that the figures are left unset rather than
    // written as 0.
    advisor->UpdateVariables();
    EXPECT_EQ(lua.Eval("tostring(game.g_water_funding_p)"), "nil") << "no budget, no figure";
    cDepartmentBudgetStandIn budget;
    budget.SetFunding(0xaa4014b4, 0.8f);
    budget.SetFunding(0x6a42a8f5, 0.25f);
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = &budget;
    advisor->UpdateVariables();
    // 0.8f has no exact binary form, so the percentage is compared with a tolerance; 0.25f is
    // exact and can be compared directly.
    EXPECT_NEAR(Game("g_water_funding_p"), 80.0, 1e-4);
    EXPECT_EQ(Game("g_pollution_funding_p"), 25.0);
    // TearDown leaves this slot alone, and the budget is a local that ends with the test.
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = nullptr;
}

} // namespace

namespace
{

// Homes west of x 8, shops east of it, nothing zoned from z 12 on.
class cUtilityZones final : public cAuraZones
{
public:
    cUtilityZones() { commercialFrom = 8; }
    // Zone type 0 is unzoned land, so cells from z 12 on must be missing from both counts.
    Sint32 GetZoneType(Sint32 x, Sint32 z) const override
    {
        return z >= 12 ? 0 : cAuraZones::GetZoneType(x, z);
    }
};

// Power west of x 4.
class cZonePower final : public cPowerStandIn
{
public:
    // Forwards to the const overload; without std::as_const the call would pick this overload
    // again and never end.
    bool IsPoweredAt(Sint32 x, Sint32 z) override { return std::as_const(*this).IsPoweredAt(x, z); }
    bool IsPoweredAt(Sint32 x, Sint32) const override { return x < 4; }
};

} // namespace

// Buildings never stand on zoned land without power, so the zones a plant does not reach are
// counted by their cells: the zoned cells without power and those without water, the unzoned
// ones left out.
TEST_F(UtilityAdvisor, ZonedCellsWithoutPowerOrWaterAreCounted)
{
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    // The size is 16 cells of 16 units each way, which gives the 16 by 16 grid the counts below
    // rely on.
    city->SetCitySize(16 * 16, 16 * 16);
    SetVYRCity(city.get());
    cUtilityZones zones;
    cZonePower power;
    cPlumbingStandIn water;
    for (Sint32 x = 0; x < 16; ++x)
        water.watered.insert({x, 0});
    // Watered but unzoned, since z 13 lies beyond the last zoned row, so it must not lower the
    // unwatered count.
    water.watered.insert({3, 13});
    for (const auto& [which, subsystem] :
         {std::pair<eVYRCitySubsystem, cIVYRCitySubsystem*>{kVYRSubsystemZoneManager, &zones},
          {kVYRSubsystemPowerSimulator, &power},
          {kVYRSubsystemPlumbingSimulator, &water}})
        gVYRCachedCitySubsystems[which] = subsystem;
    advisor->UpdateVariables();
    // Zoned rows are z 0 to 11 and unpowered columns x 4 to 15, which makes 144 cells.
    EXPECT_EQ(Game("g_unpowered_zone_count"), 12 * 12) << "12 rows of 12 cells east of x 4";
    // Of the 12 zoned rows only z 0 is watered, leaving 11 * 16 = 176 cells. Counting unzoned land
    // as well would give 256 - 17 = 239.
    EXPECT_EQ(Game("g_unwatered_zone_count"), 11 * 16) << "all rows but the first";
    for (eVYRCitySubsystem which :
         {kVYRSubsystemZoneManager, kVYRSubsystemPowerSimulator, kVYRSubsystemPlumbingSimulator})
        gVYRCachedCitySubsystems[which] = nullptr;
    ClearVYRCity(city.get());
    // The counts were above 0 a moment ago, so the update has to write 0 rather than skip the
    // figures when there is no city.
    advisor->UpdateVariables();
    EXPECT_EQ(Game("g_unpowered_zone_count"), 0) << "no city, no zones";
}
