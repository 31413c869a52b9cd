#include "region/cIVYRNation.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRAirportDeveloper.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRSeaportDeveloper.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "tests/simulation/AirportDeveloperDefaults.h"
#include "tests/simulation/DemandSimulatorFixture.h"
#include "tests/simulation/OrdinanceSimulatorDefaults.h"
#include "tests/simulation/SeaportDeveloperDefaults.h"
#include "tests/simulation/cTestTrafficSimulator.h"

#include <cmath>

namespace
{

constexpr cKWPersistResourceKey kModifierTuning{0x6534284a, 0xe7e2c2db, 0x4a1f3ce6};

// A connection of a given kind to a given neighbour city. It holds the city by plain pointer, so
// the city has to outlive it.
class cTestConnection : public cConnectionStandIn
{
public:
    cTestConnection(Uint32 kind, cIVYRRegionalCity* city) : type(kind), neighbor(city) {}
    Uint32 GetKind() const override { return type; }
    cIKWPropertyHolder* GetPropertyHolder() override
    {
        // The connection passes itself off as its own property set, so that cTrafficCounts can
        // cast the pointer back and read the kind. Nothing may call a property method through this
        // pointer, since no property holder stands behind it.
        return reinterpret_cast<cIKWPropertyHolder*>(this);
    }
    cIVYRRegionalCity* GetNeighborCity() const override { return neighbor; }
    Uint32 type;
    cIVYRRegionalCity* neighbor;
};

class cConnectedNeighbors : public cFakeNeighbors
{
public:
    // The list is filled with pointers to elements of the connections vector. Adding a connection
    // can move those elements, so the vector must not grow while a list handed out earlier is in
    // use.
    void GetConnections(cVYRNeighborConnectionList& out) override
    {
        out.clear();
        for (cTestConnection& c : connections)
            out.emplace_back(&c);
    }
    void GetConnectionsOfKind(Uint32 type, cVYRNeighborConnectionList& out) override
    {
        out.clear();
        for (cTestConnection& c : connections)
            if (c.type == type)
                out.emplace_back(&c);
    }
    std::vector<cTestConnection> connections;
};

// A neighbour city that offers amounts by type and notes what is taken.
class cOfferingCity : public cFakeRegionalCity
{
public:
    Float32 GetTaxRate(Uint32 type) const override
    {
        // A type without a rate of its own is taxed at 7, which makes such a neighbour dearer than
        // one given a rate of 1.
        return rates.count(type) ? rates.at(type) : 7.0f;
    }
    // The lookup inserts 0 for a type never set, so a neighbour offers nothing unless a test says
    // so.
    Sint32 GetAvailableValue(Uint32 type) override { return offers[type]; }
    // Taken amounts are only noted and do not lower the offer, so a second exchange would see the
    // same offer again.
    void AddUsedValue(Uint32 id, Float32 amount) override { taken.emplace_back(id, amount); }
    Sint32 GetSharedValue(Uint32 id) override { return statistics[id]; }
    const Float32* GetResidentialRatio() const override { return &workforceShare; }
    std::map<Uint32, Float32> rates;
    std::map<Uint32, Sint32> offers;
    std::map<Uint32, Sint32> statistics;
    std::vector<std::pair<Uint32, Float32>> taken;
    Float32 workforceShare = 0.5f;
};

class cTrafficCounts : public cStandIn<cTestTrafficSimulator>
{
public:
    Uint32 GetLotValue(cIVYRLot*, Uint32) const override { return 0; }
    Sint32 GetLotTrafficFigure(cIVYRLot*, Uint32) const override { return 0; }
    void SetLotTrafficFigure(cIVYRLot*, Uint32, Sint32) override {}
    void GetTripClassShares(Uint32, Float32 (&)[3]) const override {}
    Float32 GetFreightRate() const override { return 0.0f; }
    // Traffic is ten times the connection's kind, so a sum shows which kinds went into it: 150 can
    // be 10 + 20 + 120 from kinds 1, 2 and 12. The set must come from
    // cTestConnection::GetPropertyHolder, or the cast reads a foreign object.
    Uint32 GetConnectionTraffic(const cIKWPropertyHolder* set, Uint32 index) const override
    {
        EXPECT_EQ(index, 3u);
        return reinterpret_cast<const cTestConnection*>(set)->type * 10;
    }
};

class cPorts : public cStandIn<cAirportDeveloperDefaults>
{
public:
    Uint32 GetTotalUsage() const override { return total; }
    Uint32 total = 0;
};
class cSeaports : public cStandIn<cSeaportDeveloperDefaults>
{
public:
    Uint32 GetTotalUsage() const override { return total; }
    Uint32 total = 0;
};

class cEffects : public cStandIn<cOrdinanceSimulatorDefaults>
{
public:
    // One property id has an effect of 1.2. Every other id gets the neutral factor 1, which leaves
    // a product unchanged.
    Float32 MultiplyOrdinanceProperty(Uint32 id, Uint32) override
    {
        return id == 0x2a651010 ? 1.2f : 1.0f;
    }
    Sint32 SumOrdinanceProperty(Uint32, Uint32) override { return 0; }
    Sint64 GetMonthlyIncome() const override { return 0; }
    Sint64 GetMonthlyExpenses() const override { return 0; }
};

// A nation with no regions whose one figure of interest is the regional demand. It is a member of
// the fixture, so the reference counts are constants and Release never deletes it.
class cRegionalNation : public cIVYRNation
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetRegionCount() const override { return 0; }
    Sint32 GetCurrentRegionIndex() const override { return -1; }
    void GetRegionsFolder(cIKWString&) const override {}
    cIVYRRegion* GetCurrentRegion() const override { return nullptr; }
    bool FindRememberedRegion(Sint32&) const override { return false; }
    cIVYRRegion* GetRegion(Sint32) const override { return nullptr; }
    void SetCurrentRegion(Sint32) override {}
    void DeleteRegion(Sint32) override {}
    Sint32 AddNewRegion(const cIKWString&) override { return -1; }
    void InstallTutorialRegions() override {}
    void GetDownloadsFolder(cIKWString&) const override {}
    Float32 GetTuningValue(Uint32) override { return 0.0f; }
    Float32 GetRegionalDemand(Uint32 type) override { return type == 0x3320 ? 0.25f : 0.0f; }
};

// A warehouse whose series have the maxima it is given.
class cMaximaHistory : public cFakeHistory
{
public:
    bool GetStatistics(Uint32 key, const cIPXDate& from, const cIPXDate& to, Float32& minimum,
                       Float32& maximum, Float32& average) override
    {
        // The period is noted before the lookup, so queries for series without data are recorded
        // too.
        periods.emplace_back(from.GetDayNumber(), to.GetDayNumber());
        const auto it = maxima.find(key);
        // A series without a maximum fails and leaves the three results untouched. This is how a
        // test stands for a missing tax history.
        if (it == maxima.end())
            return false;
        minimum = average = 0.0f;
        maximum = it->second;
        return true;
    }
    std::map<Uint32, Float32> maxima;
    std::vector<std::pair<Uint32, Uint32>> periods;
};

// Growth developers with their last success days and demands.
class cGrowingTypes : public cFakeBuildingTypes
{
public:
    Uint32 GetLastSuccessDay(Uint32 type) const override
    {
        const auto it = grown.find(type);
        // Day 0 stands for a type that has never grown.
        return it == grown.end() ? 0 : it->second;
    }
    std::map<Uint32, Uint32> grown;
};

class DemandModifiers : public cDemandSimulatorTest
{
protected:
    void SetUp() override
    {
        cDemandSimulatorTest::SetUp();
        city->subsystems[kVYRSubsystemNeighborsSimulator] = &connected;
        city->subsystems[kVYRSubsystemTrafficSimulator] = &traffic;
        city->subsystems[kVYRSubsystemAirportDeveloper] = &airports;
        city->subsystems[kVYRSubsystemSeaportDeveloper] = &seaports;
        city->subsystems[kVYRSubsystemOrdinanceSimulator] = &effects;
        city->subsystems[kVYRSubsystemHistoryWarehouse] = &maxima;
        city->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &types;
        CacheCitySubsystems();
        VYRNationSlot() = &nation;
    }
    void TearDown() override
    {
        // The slot is global while the nation is a member of this fixture, so it is cleared here
        // to keep it from pointing at a destroyed object in the next test.
        VYRNationSlot() = nullptr;
        cDemandSimulatorTest::TearDown();
    }
    cIKWPropertyHolder* ModifierTuning() { return Exemplar(kModifierTuning, 0); }
    // A demand the simulator will make, of a kind.
    void Defined(Uint32 id, Uint8 kind = 1, Sint32 supply = 0, Sint32 need = 0)
    {
        // Supply and need are written only when they are not 0; otherwise the definition goes
        // without the property. Call this before Simulator(), which makes the demands from the
        // definitions.
        cIKWPropertyHolder* set = Definition(id);
        SetPropertyUint8(set, 0x47bb3f60, kind);
        if (supply)
            SetPropertySint32(set, 0x47bb3f20, supply);
        if (need)
            SetPropertySint32(set, 0x47bb3f21, need);
    }

    // Before the neighbours, which may hold references to them.
    cOfferingCity cities[2];
    // Members are destroyed in reverse order, so this one goes before the cities declared above
    // it. Moving it up would reverse that.
    cConnectedNeighbors connected;
    cTrafficCounts traffic;
    cPorts airports;
    cSeaports seaports;
    cEffects effects;
    cRegionalNation nation;
    cMaximaHistory maxima;
    cGrowingTypes types;
};

TEST_F(DemandModifiers, TuningIsReadWholeAndShortArraysKeepTheirDefaults)
{
    cIKWPropertyHolder* set = ModifierTuning();
    SetPropertyFloat32Array(set, 0x4a1f38b5, {0.0f, 0.5f, 100.0f, 1.0f});
    SetPropertyUint32(set, 0x4a1f38b7, 30);
    SetPropertyFloat32Array(set, 0x4a1f38c5, {1.0f, 2.0f, 3.0f});
    SetPropertyFloat32(set, 0x4a1f38c8, 5.0f);
    SetPropertyUint32Array(set, 0x8a63f2a1, {7, 8});
    cVYRDemandSimulator& s = Simulator();
    const cVYRDemandSimulator::sModifierTuning& t = s.GetModifierTuning();
    ASSERT_NE(t.sizeCurve, nullptr);
    // Halfway between the points (0, 0.5) and (100, 1) the curve gives 0.5 + 0.5 * 50 / 100 =
    // 0.75.
    EXPECT_EQ(t.sizeCurve->Evaluate(50.0f), 0.75f);
    EXPECT_EQ(t.taxCurve, nullptr);
    EXPECT_EQ(t.taxHistoryWindow, 30u);
    // Only three weights are given in the tuning. The other ten elements here are zero by
    // initialization, which is the default that the simulator's remaining weights have to keep.
    const Float32 weights[13] = {1.0f, 2.0f, 3.0f};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(t.connectionWeights[i], weights[i]) << i;
    EXPECT_EQ(t.connectionTrafficWeight, 5.0f);
    EXPECT_EQ(t.airportCommercialWeight, 1.0f);
    EXPECT_EQ(t.seaportIndustrialWeight, 2.0f);
    EXPECT_EQ(t.airportIndustrialWeight, 0.1f);
    EXPECT_EQ(t.seaportCommercialWeight, 20.0f);
    EXPECT_EQ(s.GetWorkforceLevelWeights()[0], 7u);
    EXPECT_EQ(s.GetWorkforceLevelWeights()[1], 8u);
    // The tuning gives two level weights, so the third stays at its default of 100.
    EXPECT_EQ(s.GetWorkforceLevelWeights()[2], 100u);
}

TEST_F(DemandModifiers, WithoutTuningTheDefaultsStand)
{
    cVYRDemandSimulator& s = Simulator();
    const cVYRDemandSimulator::sModifierTuning& t = s.GetModifierTuning();
    EXPECT_EQ(t.sizeCurve, nullptr);
    EXPECT_EQ(t.taxHistoryWindow, 90u);
    EXPECT_EQ(t.connectionTrafficWeight, 20.0f);
    EXPECT_EQ(s.GetSizeFactor(), 1.0f) << "a missing size curve is no factor";
}

TEST_F(DemandModifiers, TheSizeFactorReadsTheSizeCurveAtTheCitysSupply)
{
    cIKWPropertyHolder* tuning = ModifierTuning();
    SetPropertyFloat32Array(tuning, 0x4a1f38b5, {0.0f, 0.1f, 1000.0f, 1.1f});
    SetPropertyFloat32Array(tuning, 0x4a1f38b6, {0.0f, 1.0f, 10.0f, 2.0f});
    Defined(0x1001, 1, 300);
    Defined(0x3001, 1, 100);
    Defined(0x4001, 1, 100);
    cVYRDemandSimulator& s = Simulator();
    // The supplies add up to 300 + 100 + 100 = 500, and the curve from (0, 0.1) to (1000, 1.1)
    // gives 0.1 + 500 / 1000 = 0.6 there.
    EXPECT_FLOAT_EQ(s.GetSizeFactor(), 0.6f);
    ASSERT_NE(s.GetModifierTuning().taxCurve, nullptr);
    // Shut down, it holds neither curve and reads no factor from the old one.
    s.Shutdown();
    EXPECT_EQ(s.GetModifierTuning().sizeCurve, nullptr);
    EXPECT_EQ(s.GetModifierTuning().taxCurve, nullptr);
    EXPECT_EQ(s.GetSizeFactor(), 1.0f);
}

TEST_F(DemandModifiers, TheNeutralTaxRateIsWhereTheTaxCurveMeetsZero)
{
    // Curves are pairs of rate and value. In the first case the value is 1 - 0.2 * rate, which is
    // zero at 5; in the fourth the first segment is 1 - rate / 3, zero at 3, and the later
    // crossing is ignored. A curve that stays above zero gives its last rate, 20, and one that
    // starts below zero gives its first, 0.
    const struct
    {
        const char* what;
        std::vector<Float32> curve;
        Float32 neutral;
    } cases[] = {
        {"falling through zero", {0.0f, 1.0f, 10.0f, -1.0f}, 5.0f},
        {"zero at a point", {0.0f, 0.5f, 4.0f, 0.0f, 20.0f, -1.0f}, 4.0f},
        {"rising through zero", {2.0f, -0.3f, 8.0f, 0.0f, 12.0f, 0.3f}, 8.0f},
        {"first crossing of two", {0.0f, 1.0f, 6.0f, -1.0f, 12.0f, 1.0f}, 3.0f},
        {"never reaching zero", {0.0f, 2.0f, 10.0f, 1.0f, 20.0f, 0.5f}, 20.0f},
        {"always below zero", {0.0f, -0.1f, 10.0f, -2.0f}, 0.0f},
    };
    for (const auto& c : cases)
    {
        SetPropertyFloat32Array(ModifierTuning(), 0x4a1f38b6, c.curve);
        // The tuning changes with each case while the manager stays, so its resources are purged
        // before a simulator is made for the new curve.
        manager->PurgeResources();
        cVYRDemandSimulator& s = Simulator();
        EXPECT_FLOAT_EQ(s.GetNeutralTaxRate(), c.neutral) << c.what;
        s.Shutdown();
        EXPECT_EQ(s.GetNeutralTaxRate(), 0.0f) << c.what << ": no curve once shut down";
    }
}

TEST_F(DemandModifiers, GrowthFactorsComeFromTaxesOrdinancesAndTheRegion)
{
    cIKWPropertyHolder* set = ModifierTuning();
    // A small city: the factor 0.05 is raised to 0.1.
    SetPropertyFloat32Array(set, 0x4a1f38b5, {0.0f, 0.05f, 10.0f, 0.05f});
    // The curve rises by 0.01 per percent, so 9 percent gives 0.09. Divided by the raised size
    // factor 0.1 that is 0.9; with the unraised 0.05 it would be 1.8, so the expectation below
    // also proves the lower bound.
    SetPropertyFloat32Array(set, 0x4a1f38b6, {0.0f, 0.0f, 20.0f, 0.2f});
    for (Uint32 type : {0x1010u, 0x1020u, 0x3320u, 0x4100u})
        Defined(0x20000 + type);
    cVYRDemandSimulator& s = Simulator();
    s.SetRegionalBonuses(0.5f, 0.75f);
    // The history holds tenths of a percent: 90 is read as a rate of 9. Only the series of type
    // 0x1010 gets a maximum, so type 0x1020 has no tax term.
    maxima.maxima[0xaabaaa9f] = 90.0f;
    driver.date = cPXDateValue(400u);
    s._RefreshGrowthFactors();
    // The curve at 9 (percent), times 1 / 0.1, and the ordinance's 1.2.
    EXPECT_FLOAT_EQ(Demand(0x21010).GetLocalFactor(), 1.2f - 1.0f + 0.9f);
    EXPECT_FLOAT_EQ(Demand(0x21020).GetLocalFactor(), 0.0f) << "no tax history";
    // The nation's 0.25 for this type and the first bonus of 0.5 are added. Type 0x4100 has no
    // demand from the nation and shows the second bonus alone, and type 0x1010 gets neither.
    EXPECT_FLOAT_EQ(Demand(0x23320).GetRegionalFactor(), 0.25f + 0.5f);
    EXPECT_FLOAT_EQ(Demand(0x24100).GetRegionalFactor(), 0.75f);
    EXPECT_FLOAT_EQ(Demand(0x21010).GetRegionalFactor(), 0.0f);
    ASSERT_FALSE(maxima.periods.empty());
    EXPECT_EQ(maxima.periods[0], std::make_pair(310u, 400u)) << "90 days to the driver's date";
}

struct sScoreCase
{
    const char* what;
    std::vector<std::pair<Uint32, int>> connections; // type, neighbour 0 or 1
    Float32 commercial;
};

TEST_F(DemandModifiers, ConnectionScoresCountNeighboursOnceAndConnectionsEach)
{
    // The weights in use are far apart, so a connection scored under the wrong weight changes the
    // result visibly. The zeros keep other weights out of the sum.
    SetPropertyFloat32Array(ModifierTuning(), 0x4a1f38c5,
                            {1.0f, 10.0f, 100.0f, 0, 0, 0, 1000.0f, 10000.0f, 0, 0, 0, 0.5f, 0});
    for (Uint32 id : {0x3800u, 0x4800u, 0x4900u})
        Defined(id);
    cVYRDemandSimulator& s = Simulator();
    // The factor is 1 / ln 2 rounded as a literal, which is one reason why the scores are compared
    // with a tolerance.
    const auto log2 = [](Float32 n) { return std::log(n) * 1.442695f; };
    // Each term is a weight times the logarithm of a count of neighbours and connections. Two
    // rails to one neighbour count 1 + 2 = 3, and two avenues to two neighbours count 2 + 2 = 4.
    // Where the neighbour is already counted under another type, a single connection leaves
    // log2(1) = 0, so type 8 beside type 3 adds nothing in spite of its weight of 1000.
    const sScoreCase cases[] = {
        {"none", {}, 0.0f},
        {"two rails to one neighbour", {{1, 0}, {1, 0}}, 10.0f * log2(3)},
        {"type 3 and 8 to one neighbour", {{3, 0}, {8, 0}}, 100.0f * log2(2)},
        {"type 3 and 2 to one neighbour", {{3, 0}, {2, 0}}, 100.0f * log2(2)},
        {"avenues to two neighbours", {{8, 0}, {8, 1}}, 1000.0f * log2(4)},
        {"a road and a type 12", {{2, 0}, {12, 1}}, 1.0f * log2(2) + 100.0f * log2(1)},
        {"types 6, 7 and 11", {{6, 0}, {7, 0}, {11, 1}}, 10000.0f * log2(4)},
        {"type 10 after a road", {{2, 0}, {10, 0}}, 1.0f * log2(2) + 0.5f * log2(1)},
    };
    for (const sScoreCase& c : cases)
    {
        connected.connections.clear();
        for (const auto& [type, neighbor] : c.connections)
            connected.connections.emplace_back(type, &cities[neighbor]);
        s._UpdateConnectionScores();
        // The tolerance grows with the score, as 20000 allows 0.2, and has a floor of 0.001 for
        // the case that expects 0.
        EXPECT_NEAR(s.GetCommercialConnectionScore(), c.commercial,
                    std::max(1e-3f, c.commercial * 1e-5f))
            << c.what;
    }
}

TEST_F(DemandModifiers, IndustrialScoreTakesTrafficAndPortsAndMovesTheSupplies)
{
    for (Uint32 id : {0x3800u, 0x4800u, 0x4900u})
        Defined(id);
    cVYRDemandSimulator& s = Simulator();
    // Type 5 would bring traffic of 50. It is here to show that it stays out of the industrial
    // sum.
    for (Uint32 type : {1u, 2u, 5u, 12u})
        connected.connections.emplace_back(type, &cities[0]);
    airports.total = 10;
    seaports.total = 3;
    s._UpdateConnectionScores();
    // Traffic 10 + 20 + 120 of the industrial types, weighted 20.
    EXPECT_FLOAT_EQ(s.GetIndustrialConnectionScore(), 150.0f * 20.0f + 10 * 0.1f + 3 * 2.0f);
    // Without tuning the connection weights are 0, so only the ports count: 10 + 60 = 70.
    EXPECT_FLOAT_EQ(s.GetCommercialConnectionScore(), 10 * 1.0f + 3 * 20.0f);
    EXPECT_FLOAT_EQ(Demand(0x4800).GetPendingSupply(), s.GetIndustrialConnectionScore());
    EXPECT_FLOAT_EQ(Demand(0x4900).GetPendingSupply(), s.GetIndustrialConnectionScore());
    EXPECT_FLOAT_EQ(Demand(0x3800).GetPendingSupply(), 70.0f);
    airports.total = 0;
    s._UpdateConnectionScores();
    // The score falls from 70 to 60, so -10 is added to the 70 still pending. Adding the whole new
    // score again would give 130.
    EXPECT_FLOAT_EQ(Demand(0x3800).GetPendingSupply(), 60.0f) << "only the change is added";
}

class DemandExchange : public DemandModifiers
{
protected:
    // A growth type whose demand needs more than it has.
    void Growing(Uint32 type, Uint32 purpose, Sint32 unmet)
    {
        // Three places describe a growth type: the demand at 0x20000 + type carries the need, the
        // one at 0x10000 + type receives what neighbours supply, and the developer entry carries
        // the zone group.
        Defined(0x20000 + type, 1, 0, unmet);
        Defined(type + 0x10000);
        types.Developer(type).zoneGroup = purpose;
    }
    cVYRDemandSimulator& Exchanging()
    {
        cVYRDemandSimulator& s = Simulator();
        // The developers point at demands that exist only once the simulator is made, so Growing
        // has to be called for every type before this.
        for (auto& [type, developer] : types.developers)
            developer->demand = &Demand(0x20000 + type);
        // Propagated before the exchange, so that the pending supplies read afterwards show what
        // the exchange itself added.
        s.PropagateDemands();
        return s;
    }
    std::vector<std::pair<Uint32, Float32>> Taken(const cOfferingCity& city, Uint32 type)
    {
        // A neighbour also notes amounts under related ids, such as 0x4201 for type 0x4200, so the
        // entries are filtered by id.
        std::vector<std::pair<Uint32, Float32>> out;
        for (const auto& t : city.taken)
            if (t.first == type)
                out.push_back(t);
        return out;
    }
};

TEST_F(DemandExchange, UnmetDemandIsTakenFromTheCheapestNeighbourFirst)
{
    Growing(0x4200, 3, 25);
    cVYRDemandSimulator& s = Exchanging();
    cOfferingCity& cheap = cities[0];
    cOfferingCity& dear = cities[1];
    cheap.rates[0x4200] = 1.0f;
    cheap.offers[0x4200] = 12;
    dear.rates[0x4200] = 2.0f;
    dear.offers[0x4200] = 50;
    // The dearer neighbour is listed first, so the expected order can only come from the tax
    // rates. Of the 25 needed, the cheap one gives all of its 12 and the dear one the remaining 13
    // of its 50.
    connected.connected = {&dear, &cheap};
    driver.day = 100;
    s.DoMessage(KWCreateMessage(kVYRMessageNeighborConnectionAdded).get());
    // Drops whatever was recorded up to here, so that the comparison below sees only the
    // exchange's own records.
    maxima.recorded.clear();
    s._ExchangeUnmetDemand();
    EXPECT_EQ(Taken(cheap, 0x4200), (std::vector<std::pair<Uint32, Float32>>{{0x4200, 12.0f}}));
    EXPECT_EQ(Taken(dear, 0x4200), (std::vector<std::pair<Uint32, Float32>>{{0x4200, 13.0f}}));
    EXPECT_FLOAT_EQ(Demand(0x14200).GetPendingSupply(), 25.0f);
    const std::vector<std::pair<Uint32, Sint32>> recorded = {
        {0xaa772f1d, 0}, {0x6a774f64, 0}, {0xca774f69, 25}};
    EXPECT_EQ(maxima.recorded, recorded);
    // The job spread: 0.8 of the amount without the neighbour's figures.
    EXPECT_EQ(Taken(cheap, 0x4201), (std::vector<std::pair<Uint32, Float32>>{{0x4201, 9.6f}}));
}

struct sExchangeCase
{
    const char* what;
    Sint32 unmet;
    Float32 firstOffer;
    // The day of the type's last growth, with 0 for never. The exchange runs on day 100.
    Uint32 grownOn;
    Float32 takenFromSecond;
};

class SmallExchanges : public DemandExchange, public ::testing::WithParamInterface<sExchangeCase>
{
};

TEST_P(SmallExchanges, AreNotTakenAndRecentGrowthIsNotOffered)
{
    const sExchangeCase& c = GetParam();
    Growing(0x3110, 2, c.unmet);
    types.grown[0x3110] = c.grownOn;
    cVYRDemandSimulator& s = Exchanging();
    cOfferingCity& first = cities[0];
    cOfferingCity& second = cities[1];
    first.rates[0x3110] = 1.0f;
    first.offers[0x3110] = static_cast<Sint32>(c.firstOffer);
    // This neighbour has no rate set and so asks the default 7. The first one, at 1, is therefore
    // tried before it.
    second.offers[0x3110] = 100;
    connected.connected = {&first, &second};
    driver.day = 100;
    s.DoMessage(KWCreateMessage(kVYRMessageNeighborConnectionAdded).get());
    s._ExchangeUnmetDemand();
    const auto fromSecond = Taken(second, 0x3110);
    // No entry at all counts as 0, so a case can expect that nothing is taken.
    EXPECT_EQ(fromSecond.empty() ? 0.0f : fromSecond[0].second, c.takenFromSecond) << c.what;
    if (c.firstOffer < 10.0f)
        EXPECT_TRUE(Taken(first, 0x3110).empty()) << c.what;
}

// Growth on day 40 lies 60 days before day 100 and blocks the exchange, while growth on day 34
// lies 66 days back and no longer does. In the second case the offer of 8 is passed over whole, so
// the next neighbour supplies all 30 and not 22.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmallExchanges,
    ::testing::Values(sExchangeCase{"an unmet demand of 9", 9, 50.0f, 0, 0.0f},
                      sExchangeCase{"an offer of 8 passes to the next", 30, 8.0f, 0, 30.0f},
                      sExchangeCase{"grown within 65 days", 30, 50.0f, 40, 0.0f},
                      sExchangeCase{"grown 66 days ago", 30, 0.0f, 34, 30.0f}));

TEST_F(DemandExchange, TakenResidentsBringTheirWorkersByLevel)
{
    Growing(0x1020, 1, 100);
    // Workers arrive under an id for each level, 0x12121 to 0x12124, and Growing defines only the
    // residents' own demands.
    for (Uint32 l = 1; l <= 4; ++l)
        Defined(0x12120 + l);
    cVYRDemandSimulator& s = Exchanging();
    cOfferingCity& home = cities[0];
    home.offers[0x1020] = 40;
    // The neighbour's 100 under 0x1021 against 200 under 0x1020 give the 0.5 workers per resident
    // used below. The level figures 1 and 3 split the workers into a quarter at level 1 and three
    // quarters at level 3.
    home.statistics[0x1020] = 200;
    home.statistics[0x1021] = 100;
    home.statistics[0x2121] = 1;
    home.statistics[0x2123] = 3;
    home.workforceShare = 0.5f;
    connected.connected = {&home};
    driver.day = 100;
    s.DoMessage(KWCreateMessage(kVYRMessageNeighborConnectionAdded).get());
    s._ExchangeUnmetDemand();
    // 0.5 (workers per resident) x 0.5 (share) x 40 = 10 workers, a quarter at level 1.
    EXPECT_FLOAT_EQ(Demand(0x12121).GetPendingSupply(), 2.5f);
    EXPECT_FLOAT_EQ(Demand(0x12123).GetPendingSupply(), 7.5f);
    // The neighbour is charged under the plain id 0x2123, while the city's own supply arrives
    // under the same id plus 0x10000.
    EXPECT_EQ(Taken(home, 0x2123), (std::vector<std::pair<Uint32, Float32>>{{0x2123, 7.5f}}));
}

} // namespace
