/*
 * Drives a demand simulator over packed definitions and checks the amounts it passes between
 * demands, what it posts and records, and what survives a save. A test typically writes exemplars
 * first, then calls Simulator(), which packs them and initialises the simulator, so a property set
 * later would miss that pack. Amounts go in through AddToSupply and AddToNeed as pending, and
 * PropagateDemands or a message settles them before the figures are read. A test that builds
 * several simulators shuts each down before the next, since TearDown reaches only the last. The
 * record tests at the end skip the city's simulator and read hand-written bytes into fresh ones.
 */
#include "app/VYRAppMessages.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/DemandSimulatorFixture.h"

#include <bit>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

using DemandSimulator = cDemandSimulatorTest;

// Demand ids shared by the tests. They ascend, which matters where the order of announcements is
// checked, and the regional tests define counterparts at these ids plus 0x10000.
constexpr Uint32 kA = 0x7001;
constexpr Uint32 kB = 0x7002;
constexpr Uint32 kC = 0x7003;

// Each definition differs in one respect from the plain one that Definition() makes, so each
// expectation below points at one property. The last two overwrite or add a property that makes
// the definition unusable, and no demand may come of them.
TEST_F(DemandSimulator, DefinitionsMakeDemandsWithTheirCapsStartValuesAndKinds)
{
    SetPropertySint32(Definition(kA), 0x47bb3f11, 500);
    cIKWPropertyHolder* crossed = Definition(kB);
    // The lower cap is above the upper one on purpose: 100 against 50. The lower cap wins and the
    // upper is raised to it, so both read 100.
    SetPropertySint32(crossed, 0x47bb3f10, 100);
    SetPropertySint32(crossed, 0x47bb3f11, 50);
    cIKWPropertyHolder* started = Definition(0x99);
    // Property 0x21 names the demand's id in place of the exemplar's instance: the definition
    // stored under 0x99 makes demand kC, and 0x99 itself stays unknown.
    SetPropertyUint32(started, 0x21, kC);
    SetPropertySint32(started, 0x47bb3f20, 12);
    SetPropertySint32(started, 0x47bb3f21, 30);
    SetPropertyUint8(started, 0x47bb3f60, 2);
    SetPropertyUint32(Definition(0x7004), 0x10, 4);
    SetPropertyUint32(Definition(0x7005), 0x11, 0x12345678);
    Simulator();

    // Without a lower cap property the demand keeps a huge negative default, about -8.5e37. It is
    // compared by its bits so that no rounding of a printed decimal can hide a change.
    EXPECT_EQ(std::bit_cast<Uint32>(Demand(kA).GetLowerCap()), 0xfe7fffffu);
    EXPECT_EQ(Demand(kA).GetUpperCap(), 500.0f);
    EXPECT_EQ(Demand(kB).GetLowerCap(), 100.0f);
    EXPECT_EQ(Demand(kB).GetUpperCap(), 100.0f);
    EXPECT_EQ(Demand(kC).GetSupply(), 12.0f);
    EXPECT_EQ(Demand(kC).GetNeed(), 30.0f);
    EXPECT_EQ(Demand(kC).GetKind(), 2u);
    EXPECT_EQ(simulator->GetDemand(0x99, 0), nullptr);
    // Not a definition, and a definition whose interface the demand does not answer.
    EXPECT_EQ(simulator->GetDemand(0x7004, 0), nullptr);
    EXPECT_EQ(simulator->GetDemand(0x7005, 0), nullptr);
    // The two arguments combine into one id: 0x7000 with 1 finds the demand 0x7001.
    EXPECT_EQ(simulator->GetDemand(0x7000, 1), &Demand(kA));
    EXPECT_EQ(simulator->GetDemandModelID(), 0x279681d7u);
}

// One source demand with one weighted relation to one target. The weight is in percent, the add
// fields are what the source is given as pending, and the target fields are what must arrive.
struct sRelationCase
{
    const char* name;
    Uint32 relation;
    Uint32 weight;
    Float32 addSupply, addNeed;
    Float32 targetSupply, targetNeed;
};

// Supply and need are told apart by the relation: 100 supply at 50 percent arrives as 50 need
// under 0x47bb3f30, but 10 need under 0x47bb3f31 arrives nowhere. In the last case a full weight
// would deliver 0.01, well outside the tolerance of 0.0001, so the cutoff is really tested.
const sRelationCase kRelationCases[] = {
    {"supply to supply", 0x47bb3f31, 30, 100, 0, 30, 0},
    {"supply to need", 0x47bb3f30, 50, 100, 0, 0, 50},
    {"need to need", 0x47bb3f32, 200, 0, 10, 0, 20},
    {"need does not pass as supply", 0x47bb3f31, 100, 0, 10, 0, 0},
    {"a hundredth is not passed on", 0x47bb3f31, 100, 0.01f, 0, 0, 0},
};

TEST_F(DemandSimulator, RelationsPassWeightedPendingAmountsInOnePass)
{
    // Each case has demands of its own: the exemplars of a key stay cached.
    Uint32 source = 0x7100;
    for (const sRelationCase& c : kRelationCases)
    {
        SCOPED_TRACE(c.name);
        source += 0x10;
        // A relation list is flat pairs of target id and percent, here a single pair.
        SetPropertyUint32Array(Definition(source), c.relation, {source + 1, c.weight});
        Definition(source + 1);
        Simulator();
        Demand(source).AddToSupply(c.addSupply);
        Demand(source).AddToNeed(c.addNeed);
        EXPECT_TRUE(simulator->PropagateDemands());
        EXPECT_NEAR(Demand(source + 1).GetSupply(), c.targetSupply, 1e-4);
        EXPECT_NEAR(Demand(source + 1).GetNeed(), c.targetNeed, 1e-4);
        // The source must be settled even when nothing was passed on, as in the last two cases; an
        // amount too small to pass is still committed.
        EXPECT_EQ(Demand(source).GetPendingSupply(), 0.0f);
        // The next round's Simulator() replaces this one, and TearDown only shuts down the
        // simulator that is current then, so each round cleans up after itself.
        simulator->Shutdown();
        app.RunShutdownCallbacks();
    }
}

TEST_F(DemandSimulator, ARelationBackToItselfRaisesWhatTheLaterRelationsPass)
{
    // The pair back to kA stands before the pair to kB. The 10 pending become 10 + 50% of 10 = 15,
    // and kB then receives all of 15 rather than 10.
    SetPropertyUint32Array(Definition(kA), 0x47bb3f31, {kA, 50, kB, 100});
    Definition(kB);
    Simulator();
    Demand(kA).AddToSupply(10);
    EXPECT_TRUE(simulator->PropagateDemands());
    EXPECT_NEAR(Demand(kA).GetSupply(), 15.0f, 1e-4);
    EXPECT_NEAR(Demand(kB).GetSupply(), 15.0f, 1e-4);
}

// Guards against a pass that still works on the demands it found the time before: a first pass
// runs, kB is replaced, and the second pass must reach the new object.
TEST_F(DemandSimulator, APassReachesADemandAddedSinceTheLastPass)
{
    SetPropertyUint32Array(Definition(kA), 0x47bb3f31, {kB, 100});
    Definition(kB);
    Simulator();
    Demand(kA).AddToSupply(4);
    EXPECT_TRUE(simulator->PropagateDemands());
    cKWRefPtr<cIVYRDemand> replacement;
    ASSERT_TRUE(KWGetCOM()->GetClassObject(kVYRDemandCID, kVYRDemandIID, replacement.AsPPVoid()));
    replacement->Init();
    replacement->SetDemandID(kB);
    // The replacement takes the place of the kB made from the definition, while kA's relation
    // keeps naming it by id.
    ASSERT_TRUE(simulator->AddDemand(replacement));
    Demand(kA).AddToSupply(6);
    EXPECT_TRUE(simulator->PropagateDemands());
    // Only the 6 of the second pass arrive here. The earlier 4 went to the demand that was
    // replaced, whereas kA has kept both amounts, 4 + 6 = 10.
    EXPECT_NEAR(replacement->GetSupply(), 6.0f, 1e-4);
    EXPECT_NEAR(Demand(kA).GetSupply(), 10.0f, 1e-4);
}

// A demand of another class, keeping its figures in one of ours and counting its commits.
class cForeignDemand : public cStandIn<cIVYRDemand>
{
public:
    // The wrapped demand holds all the figures, so reading through the wrapper or through the
    // inner demand gives the same numbers.
    explicit cForeignDemand(cIVYRDemand* inner) : mInner(inner) {}
    bool AnnounceValue() override { return mInner->AnnounceValue(); }
    Uint32 GetDemandID() const override { return mInner->GetDemandID(); }
    bool SetDemandID(Uint32 id) override { return mInner->SetDemandID(id); }
    Float32 GetSupply() const override { return mInner->GetSupply(); }
    Float32 GetNeed() const override { return mInner->GetNeed(); }
    Float32 GetPendingSupply() const override { return mInner->GetPendingSupply(); }
    Float32 GetPendingNeed() const override { return mInner->GetPendingNeed(); }
    Float32 GetValue() const override { return mInner->GetValue(); }
    Float32 GetUpperCap() const override { return mInner->GetUpperCap(); }
    Float32 GetLowerCap() const override { return mInner->GetLowerCap(); }
    bool AddToSupply(Float32 delta) override { return mInner->AddToSupply(delta); }
    bool AddToNeed(Float32 delta) override { return mInner->AddToNeed(delta); }
    bool SetSupply(Float32 value) override { return mInner->SetSupply(value); }
    bool SetNeed(Float32 value) override { return mInner->SetNeed(value); }
    void SetUpperCap(Float32 value) override { mInner->SetUpperCap(value); }
    void SetLowerCap(Float32 value) override { mInner->SetLowerCap(value); }
    Float32 GetRegionalFactor() const override { return mInner->GetRegionalFactor(); }
    void SetRegionalFactor(Float32 value) override { mInner->SetRegionalFactor(value); }
    Float32 GetLocalFactor() const override { return mInner->GetLocalFactor(); }
    void SetLocalFactor(Float32 value) override { mInner->SetLocalFactor(value); }
    Float32& GetSaturation() override { return mInner->GetSaturation(); }
    void SetSaturation(const Float32& value) override { mInner->SetSaturation(value); }
    Uint32 GetKind() const override { return mInner->GetKind(); }
    void SetKind(Uint32 kind) override { mInner->SetKind(kind); }
    // The one method that does more than forward. The count shows how many sweeps reached this
    // demand, which the figures alone would not tell.
    bool CommitPending() override
    {
        ++commits;
        return mInner->CommitPending();
    }
    void Update(bool force) override { mInner->Update(force); }

    Uint32 commits = 0;

private:
    cKWRefPtr<cIVYRDemand> mInner;
};

// The chain runs kA to kB to kC with a foreign demand in the middle, so it must both receive and
// pass on: 8 at 100 percent gives 8, and 50 percent of that gives 4.
TEST_F(DemandSimulator, DemandsOfAnotherClassPassAndCommitAsOurOwn)
{
    SetPropertyUint32Array(Definition(kA), 0x47bb3f31, {kB, 100});
    SetPropertyUint32Array(Definition(kB), 0x47bb3f31, {kC, 50});
    Definition(kC);
    Simulator();
    cKWRefPtr<cIVYRDemand> inner;
    ASSERT_TRUE(KWGetCOM()->GetClassObject(kVYRDemandCID, kVYRDemandIID, inner.AsPPVoid()));
    inner->Init();
    cForeignDemand foreign(inner);
    foreign.SetDemandID(kB);
    // The foreign demand is built without a definition of its own; it takes over the id kB and
    // with it the relation to kC.
    ASSERT_TRUE(simulator->AddDemand(&foreign));
    // The relations of a definition stay with its id.
    Demand(kA).AddToSupply(8);
    EXPECT_TRUE(simulator->PropagateDemands());
    EXPECT_NEAR(foreign.GetSupply(), 8.0f, 1e-4);
    EXPECT_NEAR(Demand(kC).GetSupply(), 4.0f, 1e-4);
    // Every sweep commits it: the one that passes the amounts and the one that finds none.
    EXPECT_EQ(foreign.commits, 2u);
    // The foreign demand is a local and is gone before TearDown runs, so the simulator is shut
    // down while it still exists. TearDown then calls Shutdown a second time on the same
    // simulator.
    simulator->Shutdown();
}

// Runs each case twice from the same start, once with only the simulator's own demands and once
// with a foreign one added, and requires equal results. The expected figures are not spelled out:
// the two runs check each other.
TEST_F(DemandSimulator, SweepsOverOurOwnDemandsGiveWhatSweepsThroughTheInterfaceGive)
{
    // A demand of another class in the table has every sweep go through the interface.
    constexpr Uint32 kS2S = 0x47bb3f31, kS2N = 0x47bb3f30, kN2N = 0x47bb3f32;
    // These two relations list bare demand ids with no weights, unlike the three above, whose
    // lists are pairs.
    constexpr Uint32 kSaturation = 0x47bb3f41, kSum = 0x47bb3f50;
    struct sDefinition
    {
        Uint32 id;
        std::vector<std::pair<Uint32, std::vector<Uint32>>> relations;
    };
    struct sCase
    {
        const char* name;
        std::vector<sDefinition> definitions;
        // Committed supply and need, then pending supply and need, by demand.
        std::vector<std::tuple<Uint32, Float32, Float32, Float32, Float32>> start;
    };
    // The cases aim at places where the order of work changes the result: pairs on both sides of a
    // self relation, repeated targets, amounts near the cutoff of a hundredth, and a cycle. The
    // cycle's weights multiply to 0.6 * 0.7 * 0.8 = 0.336, so the amounts shrink each round and
    // the pass can end.
    const sCase cases[] = {
        {"back to itself before and after others",
         {{0x7201, {{kS2S, {0x7202, 30, 0x7201, 50, 0x7202, 40}}}}, {0x7202, {}}},
         {{0x7201, 0, 0, 10, 0}}},
        {"supply to its own need, then need on",
         {{0x7211, {{kS2N, {0x7211, 50}}, {kN2N, {0x7212, 100}}}}, {0x7212, {}}},
         {{0x7211, 0, 0, 8, 2}}},
        {"need back to itself among saturation and sums",
         {{0x7221,
           {{kN2N, {0x7221, 20, 0x7222, 60}}, {kSaturation, {0x7222}}, {kS2N, {0x7223, 25}}}},
          {0x7222, {{kSaturation, {0x7221}}}},
          {0x7223, {}},
          {0x7224, {{kSum, {0x7222, 0x7223}}}}},
         {{0x7221, 30, 12, 4, 9}, {0x7222, 5, 20, 0, 1}}},
        {"several relations to one target and the smallest amounts",
         {{0x7231, {{kS2S, {0x7232, 30, 0x7232, 70, 0x7232, 20}}, {kN2N, {0x7232, 50}}}},
          {0x7232, {}}},
         {{0x7231, 0, 0, 0.05f, 0.02f}}},
        {"a cycle that settles, with a saturation and a sum in it",
         {{0x7241, {{kS2S, {0x7242, 60}}, {kSaturation, {0x7243}}}},
          {0x7242, {{kS2S, {0x7243, 70}}, {kS2N, {0x7241, 10}}}},
          {0x7243, {{kS2S, {0x7241, 80}}, {kN2N, {0x7242, 90}}}},
          {0x7244, {{kSum, {0x7241, 0x7242, 0x7243}}}}},
         {{0x7241, 0, 0, 50, 5}, {0x7243, 3, 40, 0, 7}}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const sDefinition& d : c.definitions)
        {
            cIKWPropertyHolder* set = Definition(d.id);
            for (const auto& [relation, values] : d.relations)
                SetPropertyUint32Array(set, relation, values);
        }
        // By run: every demand's figures, and the figures posted for them.
        std::vector<std::vector<Float32>> figures;
        std::vector<std::vector<std::pair<Uint32, Sint32>>> posted;
        // The run without the foreign demand comes first, so front() below is that run and back()
        // the other.
        for (const bool foreign : {false, true})
        {
            Simulator();
            cKWRefPtr<cIVYRDemand> inner;
            ASSERT_TRUE(KWGetCOM()->GetClassObject(kVYRDemandCID, kVYRDemandIID, inner.AsPPVoid()));
            inner->Init();
            cForeignDemand other(inner);
            // This id is named by no definition or relation of the cases, so the demand changes
            // how the sweeps run without taking part in the amounts.
            other.SetDemandID(0x7fff0);
            if (foreign)
                ASSERT_TRUE(simulator->AddDemand(&other));
            // SetSupply and SetNeed give the committed figures and the two Add calls the pending
            // ones. Demands that a case does not list here start from nothing.
            for (const auto& [id, supply, need, pendingSupply, pendingNeed] : c.start)
            {
                Demand(id).SetSupply(supply);
                Demand(id).SetNeed(need);
                Demand(id).AddToSupply(pendingSupply);
                Demand(id).AddToNeed(pendingNeed);
            }
            // Discards what setting up posted, so that the figures taken later come from the pass
            // alone.
            Figures();
            EXPECT_TRUE(simulator->PropagateDemands());
            figures.emplace_back();
            for (const sDefinition& d : c.definitions)
            {
                cIVYRDemand& demand = Demand(d.id);
                for (Float32 value :
                     {demand.GetSupply(), demand.GetNeed(), demand.GetPendingSupply(),
                      demand.GetPendingNeed(), demand.GetValue(), demand.GetSaturation()})
                    figures.back().push_back(value);
            }
            posted.emplace_back();
            // The foreign demand is in the table in the second run only, so any figure it posts is
            // dropped before the two lists are compared.
            for (const auto& figure : Figures())
                if (figure.first != 0x7fff0)
                    posted.back().push_back(figure);
            // Shut down inside the loop, because the foreign demand in the table is local to this
            // round.
            simulator->Shutdown();
            app.RunShutdownCallbacks();
        }
        // Compared without a tolerance: both ways of sweeping must do the same arithmetic in the
        // same order, down to the last bit.
        EXPECT_EQ(figures.front(), figures.back());
        EXPECT_EQ(posted.front(), posted.back());
        // Two empty lists would also be equal; this makes sure the pass posted something to
        // compare.
        EXPECT_FALSE(posted.front().empty());
    }
}

// The properties are set in a different order from the expected one, so the result cannot just
// mirror the order of writing.
TEST_F(DemandSimulator, RelationsAreReadInPropertyOrderAndOddPairsAreSkipped)
{
    cIKWPropertyHolder* a = Definition(kA);
    SetPropertyUint32Array(a, 0x47bb3f50, {kC});
    // The list has three values: kB with 20 makes a pair, and the trailing kC has no weight and is
    // dropped.
    SetPropertyUint32Array(a, 0x47bb3f30, {kB, 20, kC});
    SetPropertyUint32Array(a, 0x47bb3f41, {kB});
    SetPropertyUint32Array(a, 0x47bb3f31, {kC, 5});
    Simulator();
    std::vector<std::pair<Uint32, Uint32>> read;
    for (const auto& [id, relation] : simulator->GetRelations())
        read.emplace_back(relation.relation, relation.otherId);
    EXPECT_EQ(read, (std::vector<std::pair<Uint32, Uint32>>{
                        {0x47bb3f31, kC}, {0x47bb3f30, kB}, {0x47bb3f41, kB}, {0x47bb3f50, kC}}));
    // Percentages are stored as fractions: 5 becomes 0.05.
    EXPECT_FLOAT_EQ(simulator->GetRelations().begin()->second.weight, 0.05f);
}

TEST_F(DemandSimulator, SumDemandEndsThePassWithItsMembersSum)
{
    // The sum demand names its members, so here the relation points from the result to its
    // sources. No demand has the id 0x7fff, and that member adds nothing.
    SetPropertyUint32Array(Definition(kC), 0x47bb3f50, {kA, kB, 0x7fff});
    SetPropertySint32(Definition(kA), 0x47bb3f20, 40);
    SetPropertySint32(Definition(kB), 0x47bb3f21, 7);
    Simulator();
    Demand(kA).AddToSupply(2.5f);
    Demand(kB).AddToSupply(1);
    EXPECT_TRUE(simulator->PropagateDemands());
    // 40 at the start plus 2.5 and 1 from the pass make 43.5. The sum has to be taken after the
    // members are committed, or it would stay at 40.
    EXPECT_NEAR(Demand(kC).GetSupply(), 43.5f, 0.01f);
    EXPECT_NEAR(Demand(kC).GetNeed(), 7.0f, 0.01f);
}

// The share is the source's need over its supply: 50 / 200 = 0.25. With a need of 1 and no supply
// at all the share is 1, not a division by zero.
TEST_F(DemandSimulator, SaturationRelationSetsTheTargetsShare)
{
    SetPropertyUint32Array(Definition(kA), 0x47bb3f41, {kC});
    SetPropertyUint32Array(Definition(kB), 0x47bb3f41, {0x7004});
    Definition(kC);
    Definition(0x7004);
    Simulator();
    Demand(kA).SetSupply(200);
    Demand(kA).SetNeed(50);
    Demand(kB).SetNeed(1);
    simulator->PropagateDemands();
    EXPECT_FLOAT_EQ(Demand(kC).GetSaturation(), 0.25f);
    EXPECT_FLOAT_EQ(Demand(0x7004).GetSaturation(), 1.0f);
}

// Weights that multiply to 1 round a cycle pass amounts on for ever: the pass gives up.
TEST_F(DemandSimulator, CycleThatNeverSettlesStopsAfterBoundedSweeps)
{
    // Both weights are 100 percent, so the 10 given to kA come back to it undiminished and there
    // is always something left to pass.
    SetPropertyUint32Array(Definition(kA), 0x47bb3f31, {kB, 100});
    SetPropertyUint32Array(Definition(kB), 0x47bb3f31, {kA, 100});
    Simulator();
    Figures();
    Demand(kA).AddToSupply(10);
    EXPECT_FALSE(simulator->PropagateDemands());
    // Every sweep committed both demands, each with 10 more.
    EXPECT_EQ(Figures().size(), 2 * cVYRDemandSimulator::kMaxSweeps);
    EXPECT_NEAR(Demand(kA).GetSupply() + Demand(kB).GetSupply(),
                20.0f * cVYRDemandSimulator::kMaxSweeps, 1e-3);
    // The amount that was still going round when the first pass gave up stays pending, so a second
    // pass without new input fails in the same way.
    EXPECT_FALSE(simulator->PropagateDemands());
}

TEST_F(DemandSimulator, PreSaveLeavesNothingPending)
{
    SetPropertyUint32Array(Definition(kA), 0x47bb3f31, {kB, 50});
    SetPropertyUint32Array(Definition(kB), 0x47bb3f30, {kC, 50});
    Definition(kC);
    Simulator();
    Demand(kA).AddToSupply(100);
    Demand(kC).AddToNeed(3);
    // No pass is called for here; the message itself has to run one. Half of 100 reaches kB as
    // supply, half of that 50 reaches kC as need, and with the 3 already pending that makes 28.
    Send(kVYRMessagePreSave);
    for (Uint32 id : {kA, kB, kC})
    {
        EXPECT_EQ(Demand(id).GetPendingSupply(), 0.0f) << id;
        EXPECT_EQ(Demand(id).GetPendingNeed(), 0.0f) << id;
    }
    EXPECT_NEAR(Demand(kC).GetNeed(), 28.0f, 1e-3);
}

// The kind decides which figure is reported: supply for kind 1 and need for kind 2. kC is given no
// kind and is left out although it has supply.
TEST_F(DemandSimulator, QueriesOfTheTable)
{
    SetPropertyUint8(Definition(kA), 0x47bb3f60, 1);
    SetPropertyUint8(Definition(kB), 0x47bb3f60, 2);
    Definition(kC);
    Simulator();
    Demand(kA).SetSupply(12.9f);
    Demand(kA).SetNeed(99);
    Demand(kB).SetNeed(-4.5f);
    Demand(kC).SetSupply(5);
    // The map starts with an entry that must be gone afterwards: the call replaces the contents
    // and does not add to them.
    std::map<Uint32, Sint32> values{{1, 1}};
    simulator->GetDemandValues(values);
    // Fractions are cut toward zero, so 12.9 gives 12 and -4.5 gives -4.
    EXPECT_EQ(values, (std::map<Uint32, Sint32>{{kA, 12}, {kB, -4}}));
}

TEST_F(DemandSimulator, AddDemandReplacesTheOneOfItsId)
{
    Definition(kA);
    Simulator();
    // Holds the old demand so that it can still be called once the table has dropped it.
    cKWRefPtr<cIVYRDemand> old(&Demand(kA));
    cKWRefPtr<cIVYRDemand> replacement;
    ASSERT_TRUE(KWGetCOM()->GetClassObject(kVYRDemandCID, kVYRDemandIID, replacement.AsPPVoid()));
    replacement->Init();
    replacement->SetDemandID(kA);
    EXPECT_TRUE(simulator->AddDemand(replacement));
    // A null demand is accepted as a success and leaves the table as it was, which the next check
    // confirms.
    EXPECT_TRUE(simulator->AddDemand(nullptr));
    EXPECT_EQ(simulator->GetDemand(kA, 0), replacement.get());
    // The old one was shut down: it announces nothing any more.
    Figures();
    old->Update(false);
    EXPECT_TRUE(Figures().empty());
}

TEST_F(DemandSimulator, BeginAnnouncesEveryDemandInIdOrder)
{
    // kB is defined before kA, yet kA must be announced first: the order is by id and not by
    // definition. Each of the two posts two figures.
    SetPropertySint32(Definition(kB), 0x47bb3f11, 2000);
    SetPropertySint32(Definition(kA), 0x47bb3f11, 2000);
    Simulator();
    Demand(kA).SetNeed(3);
    Figures();
    Send(kVYRMessageZurBegin);
    EXPECT_EQ(Figures(),
              (std::vector<std::pair<Uint32, Sint32>>{{kA, 2}, {kA, 1}, {kB, 0}, {kB, 0}}));
}

TEST_F(DemandSimulator, SubscribesToItsFourEventsAndLeavesThemAtShutdown)
{
    Simulator();
    std::vector<Uint32> kinds;
    for (const auto& s : driver.subscriptions)
    {
        EXPECT_EQ(s.target, static_cast<cIKWMessageTarget*>(simulator.get()));
        EXPECT_EQ(s.name, "cVYRDemandSimulator");
        EXPECT_EQ(s.mode, 2u);
        kinds.push_back(s.kind);
    }
    EXPECT_EQ(kinds, (std::vector<Uint32>{0, 4, 6, 10}));
    // The driver removes subscriptions by comparing the target pointer, so the simulator must
    // leave with the same pointer it subscribed with.
    simulator->Shutdown();
    EXPECT_TRUE(driver.subscriptions.empty());
}

TEST_F(DemandSimulator, EachDayRecordsTheGrowthDemandsWithOneSampleKept)
{
    // Only two of the growth demands are defined. The limits are set for all twelve keys even so,
    // while the day's message records only the demands that exist.
    SetPropertySint32(Definition(0x21010), 0x47bb3f21, 40);
    SetPropertyUint32Array(Definition(0x23320), 0x47bb3f31, {0x21010, 50});
    Simulator();
    EXPECT_EQ(history.limits.size(), 12u);
    EXPECT_EQ(history.limits.front(), (std::pair<Uint32, Uint32>{0x2a67a399, 1}));
    EXPECT_EQ(history.limits.back(), (std::pair<Uint32, Uint32>{0x8a67a3cc, 1}));
    EXPECT_TRUE(history.recorded.empty());
    // The recorded figure is need minus supply, cut toward zero. Half of 10.5 goes to 0x21010,
    // where 40 - 5.25 = 34.75 gives 34; 0x23320 has supply and no need, so -10.5 gives -10.
    Demand(0x23320).AddToSupply(10.5f);
    Send(kVYRMessageZurNewDay, 100);
    // The pass runs first: 0x21010 has 5.25 more supply.
    EXPECT_EQ(history.recorded,
              (std::vector<std::pair<Uint32, Sint32>>{{0x2a67a399, 34}, {0xaa67a3b7, -10}}));
}

// A building of type 0x500 needs 5 of A and supplies 7 of B (its override) and of C (absent).
class BuildingContribution : public cDemandSimulatorTest
{
protected:
    void SetUp() override
    {
        cDemandSimulatorTest::SetUp();
        Definition(kA);
        Definition(kB);
        Definition(0x1020);
        cIKWPropertyHolder* building = Building(0x500);
        // The need list ends in an id without an amount, which is dropped, leaving 5 for kA.
        SetPropertyUint32Array(building, 0x27812841, {kA, 5, kB});
        SetPropertyUint32Array(building, 0x27812840, {kB, 1, 0x7fff, 9, kA, 4});
        // The floats replace the supply amounts by position: kB gets 7 in place of 1, the unknown
        // 0x7fff would get 9, and the third pair, kA with 4, has no float left.
        SetPropertyFloat32Array(building, 0x27812842, {7.0f, 9.0f});
        buildings.records[0x500].purpose = 1;
        // The capacities come from the building's record and not from its exemplar. 0x1010 has no
        // definition and so no demand; only the 200 of 0x1020 can show up.
        buildings.records[0x500].capacities = {{0x1010, 9}, {0x1020, 200}};
        Simulator();
    }
    // The settled supply and need of A and B, and the supply of 0x1020.
    std::vector<Float32> Figures5()
    {
        // Contributions arrive as pending amounts, so a pass has to run before the committed
        // figures show them.
        simulator->PropagateDemands();
        return {Demand(kA).GetSupply(), Demand(kA).GetNeed(), Demand(kB).GetSupply(),
                Demand(kB).GetNeed(), Demand(0x1020).GetSupply()};
    }
};

TEST_F(BuildingContribution, ListsOnlyWholePairsOfKnownDemands)
{
    // The table is reached without a simulator object and holds the exemplar's pairs only: the 200
    // from the building's record is not among its entries.
    const auto& table = cVYRDemandSimulator::GetBuildingContributions();
    ASSERT_EQ(table.count(0x500), 1u);
    std::vector<std::tuple<Uint32, Float32, Float32>> entries;
    for (const sVYRBuildingContribution& e : table.at(0x500))
        entries.emplace_back(e.demandId, e.supply, e.need);
    // The supply pair of A has no override and is left out.
    EXPECT_EQ(entries, (std::vector<std::tuple<Uint32, Float32, Float32>>{{kA, 0.0f, 5.0f},
                                                                          {kB, 7.0f, 0.0f}}));
}

TEST_F(BuildingContribution, FollowsTheOccupiedLine)
{
    struct sStep
    {
        Uint32 from, to;
        std::vector<Float32> expected;
    };
    // States 2 and 3 count as occupied and 1, 4 and 5 do not. Only a change across that line moves
    // anything: 1 to 2 adds the building, 3 to 5 takes it away, and the other two leave the
    // figures as the step before left them.
    const sStep steps[] = {
        {1, 2, {0, 5, 7, 0, 200}},
        {2, 3, {0, 5, 7, 0, 200}},
        {3, 5, {0, 0, 0, 0, 0}},
        {4, 1, {0, 0, 0, 0, 0}},
    };
    for (const sStep& step : steps)
    {
        Send(kMessageStateChanged, step.from, step.to, 0x500, 2);
        EXPECT_EQ(Figures5(), step.expected) << step.from << " to " << step.to;
    }
    // Without a building type neither the message nor a lot names one.
    Send(kMessageStateChanged, 1, 3, 0, 2);
    EXPECT_EQ(Figures5(), (std::vector<Float32>{0, 0, 0, 0, 0}));
}

TEST_F(BuildingContribution, UpdateMovesTheContributionBetweenScales)
{
    const Float32 half = 0.5f;
    const Float32 whole = 1.0f;
    // The two pointers are the old and the new scale. Equal scales move nothing.
    simulator->UpdateBuildingContribution(0x500, &half, &half);
    EXPECT_EQ(Figures5(), (std::vector<Float32>{0, 0, 0, 0, 0}));
    // Only the difference of 0.5 is applied: 2.5 of the need of 5 and 3.5 of the supply of 7. The
    // capacity for 0x1020 is not part of this call and stays at 0.
    simulator->UpdateBuildingContribution(0x500, &half, &whole);
    EXPECT_EQ(Figures5(), (std::vector<Float32>{0, 2.5f, 3.5f, 0, 0}));
}

class RegionalSums : public cDemandSimulatorTest
{
protected:
    void SetUp() override
    {
        cDemandSimulatorTest::SetUp();
        // Kind 1 has its regional sum kept as supply and kind 2 as need. The counterparts need
        // definitions of their own, or there would be no demand to hold the sums.
        SetPropertyUint8(Definition(kA), 0x47bb3f60, 1);
        SetPropertyUint8(Definition(kB), 0x47bb3f60, 2);
        Definition(kA + 0x10000);
        Definition(kB + 0x10000);
        // The city's own figures are large so that counting it by mistake would be obvious: the
        // sums must be 40 + 2 = 42 and 3 + 5 = 8.
        self.figures = {{kA, 1000}, {kB, 1000}};
        first.figures = {{kA, 40}, {kB, 3}};
        second.figures = {{kA, 2}, {kB, 5}};
        app.regionalCity = static_cast<cIVYRRegionalCity*>(&self);
        neighbors.reachable = {&self, &first, &second};
    }
    // The cities go before the fixture's neighbours simulator, which must not hold them then.
    ~RegionalSums() override
    {
        neighbors.reachable.clear();
        neighbors.connected.clear();
    }
    cFakeRegionalCity self;
    cFakeRegionalCity first;
    cFakeRegionalCity second;
    cFakeRegionalCity third;
};

TEST_F(RegionalSums, InitSetsTheRegionalCounterpartsAndConnectionsMoveThem)
{
    Simulator();
    EXPECT_EQ(Demand(kA + 0x10000).GetSupply(), 42.0f);
    EXPECT_EQ(Demand(kB + 0x10000).GetNeed(), 8.0f);
    third.figures = {{kA, 10}, {kB, 1}};
    // The new sums are 2 + 10 = 12 and 5 + 1 = 6. What becomes pending is the change against the
    // last sums, 12 - 42 = -30 and 6 - 8 = -2, not the sums themselves.
    neighbors.reachable = {&self, &second, &third};
    Send(kVYRMessageNeighborConnectionAdded);
    EXPECT_EQ(Demand(kA + 0x10000).GetPendingSupply(), -30.0f);
    EXPECT_EQ(Demand(kB + 0x10000).GetPendingNeed(), -2.0f);
    // Only the city itself is left, so the sums fall to 0. The -30 is still pending at this point;
    // the next change must be counted from 12 and not from the committed 42, or the supply would
    // end below 0.
    neighbors.reachable = {&self};
    Send(kVYRMessageNeighborConnectionRemoved);
    simulator->PropagateDemands();
    EXPECT_EQ(Demand(kA + 0x10000).GetSupply(), 0.0f);
    EXPECT_EQ(Demand(kB + 0x10000).GetNeed(), 0.0f);
}

TEST_F(RegionalSums, ResetReplacesWhatTheCounterpartHolds)
{
    // A start value on the counterpart must not survive: the result is 42, not 542.
    SetPropertySint32(Definition(kA + 0x10000), 0x47bb3f20, 500);
    Simulator();
    EXPECT_EQ(Demand(kA + 0x10000).GetSupply(), 42.0f);
}

TEST_F(DemandSimulator, WealthSplitAndWorkforce)
{
    // 0x2010 appears twice and the later 20 percent replaces the 30; the last id has no weight and
    // is dropped.
    SetPropertyUint32Array(Exemplar({kKWExemplarType, 0xc7bb4816, 0x3111}, 0), 0x47bb3f30,
                           {0x2010, 30, 0x2030, 50, 0x2010, 20, 0x2020});
    // The offset 0x10 shifts both the exemplar's id and the ids it names, so 0x2030 here counts as
    // wealth 2.
    SetPropertyUint32Array(Exemplar({kKWExemplarType, 0xc7bb4816, 0x3111 + 0x10}, 0), 0x47bb3f30,
                           {0x2020 + 0x10, 70});
    SetPropertySint32(Definition(0x3111), 0x47bb3f20, 1000);
    SetPropertySint32(Definition(0x1021), 0x47bb3f20, 1000);
    Simulator();
    // The nines show what is written: entries 1 to 3 are always set, to 0 where no weight is
    // found, and entry 0 is left alone.
    Float32 split[4] = {9, 9, 9, 9};
    simulator->GetWealthSplit(split, 0x3111, 0);
    EXPECT_EQ(split[0], 9.0f);
    EXPECT_FLOAT_EQ(split[1], 0.2f);
    EXPECT_EQ(split[2], 0.0f);
    EXPECT_FLOAT_EQ(split[3], 0.5f);
    simulator->GetWealthSplit(split, 0x3111, 0x10);
    EXPECT_FLOAT_EQ(split[2], 0.7f);
    simulator->GetWealthSplit(split, 0x4444, 0);
    EXPECT_EQ(split[1] + split[2] + split[3], 0.0f);
    // The workforce is the supply times the whole split: 1000 * (0.2 + 0.5) = 700. 0x1021 has
    // supply but no split exemplar, so it yields 0.
    EXPECT_EQ(simulator->GetWorkforceFor(0x3111), 700);
    EXPECT_EQ(simulator->GetWorkforceFor(0x1021), 0);
    EXPECT_EQ(simulator->GetWorkforceFor(0x4444), 0);
}

TEST_F(DemandSimulator, PopulationCountIsTheWorkforceOfTheJobs)
{
    const struct
    {
        Uint32 id;
        Sint32 supply;
        Uint32 weight; // percent of the supply that is workforce, 0 for no split
        Uint32 count;
    } cases[] = {
        {0x3111, 1000, 70, 700}, {0x4101, 300, 100, 300},
        {0x3331, 5, 0, 0},       {0x1021, 1000, 100, 0}, // residents are no jobs
        {0x4201, -40, 100, 0},                           // a supply below 0 counts nobody
    };
    // All exemplars are written before the one simulator is built, so the cases share it and must
    // use different ids.
    for (const auto& c : cases)
    {
        if (c.weight)
            SetPropertyUint32Array(Exemplar({kKWExemplarType, 0xc7bb4816, c.id}, 0), 0x47bb3f30,
                                   {0x2020, c.weight});
        SetPropertySint32(Definition(c.id), 0x47bb3f20, c.supply);
    }
    Simulator();
    for (const auto& c : cases)
        EXPECT_EQ(simulator->GetPopulationCount(c.id), c.count) << std::hex << c.id;
    EXPECT_EQ(simulator->GetPopulationCount(0x4301), 0u) << "no such demand";
}

TEST_F(DemandSimulator, SaveKeepsTheDemandsAndTheirLoadedState)
{
    SetPropertySint32(Definition(kA), 0x47bb3f20, 5);
    SetPropertyUint32Array(Definition(kB), 0x47bb3f31, {kA, 10});
    Simulator();
    Demand(kA).SetSupply(77);
    // Left pending at the save to show that it is not lost: 10 percent of 3 reaches kA, which ends
    // at 77.3.
    Demand(kB).AddToSupply(3);
    cScratchSaveFile file;
    const cKWPersistResourceKey root{0x1234, 0x5678, 1};
    file.SaveRoot(root, {static_cast<cIKWSerializableObject*>(simulator.get())});
    std::vector<void*> loaded = file.LoadRoot(root, kVYRDemandSimulatorIID, 1);
    ASSERT_NE(loaded[0], nullptr);
    // The saved simulator is shut down and released before the loaded one takes its place, so that
    // the two are never initialised in the same city together.
    simulator->Shutdown();
    app.RunShutdownCallbacks();
    simulator.Reset();
    // The pointer came back as void for the interface that was asked for, so it has to be cast to
    // that interface first; going straight to the class could give a wrong address.
    simulator.Attach(
        static_cast<cVYRDemandSimulator*>(static_cast<cIVYRDemandSimulator*>(loaded[0])));
    // The definition's start value of 5 must not overwrite the loaded supply of 77 when this reads
    // the definitions again.
    simulator->Init();
    // Saved between censuses, it waits for the month as the saved city did.
    EXPECT_EQ(simulator->GetCensusStage(), 3u);
    // A loaded demand keeps its supply; the definition sets caps and relations again.
    EXPECT_NEAR(Demand(kA).GetSupply(), 77.3f, 1e-3);
    EXPECT_EQ(Demand(kB).GetPendingSupply(), 0.0f);
    EXPECT_EQ(simulator->GetRelations().size(), 1u);
}

// The head of a simulator record, with the count of its demands.
void SimulatorRecord(cBytesWriteStream& out, Uint16 version, Uint32 demands)
{
    out.WriteUint16(version);
    // Records before version 2 have eight words between the version and the demand count, later
    // ones four. Their contents do not matter to these tests and are written as zeros.
    for (int i = 0; i < (version < 2 ? 8 : 4); ++i)
        out.WriteUint32(0);
    out.WriteUint32(demands);
}

TEST_F(DemandSimulator, RecordRefusals)
{
    cBytesWriteStream later;
    // Version 4 is one past the newest version these tests have read successfully.
    SimulatorRecord(later, 4, 0);
    cBytesReadStream laterIn(later.bytes);
    EXPECT_FALSE(cKWRefPtr<cVYRDemandSimulator>(new cVYRDemandSimulator())->Read(laterIn));

    // A count beyond what the record holds is refused before anything is read.
    cBytesWriteStream many;
    SimulatorRecord(many, 2, 1000);
    cBytesReadStream manyIn(many.bytes);
    EXPECT_FALSE(cKWRefPtr<cVYRDemandSimulator>(new cVYRDemandSimulator())->Read(manyIn));
    // The position is still just behind the head, which here is also the end of the bytes.
    EXPECT_EQ(manyIn.position, manyIn.bytes.size());

    // A demand that reads back null leaves a table entry without a demand.
    cBytesWriteStream null;
    SimulatorRecord(null, 2, 1);
    null.WriteUint32(kA);
    VYRWriteObjectRef(null, nullptr);
    // The count of census totals is complete and empty, so the null demand is the only reason for
    // the refusal.
    null.WriteUint32(0);
    cBytesReadStream nullIn(null.bytes);
    EXPECT_FALSE(cKWRefPtr<cVYRDemandSimulator>(new cVYRDemandSimulator())->Read(nullIn));

    // Census totals stop at the first entry the record does not hold: no zero entries are
    // made up for the rest of the count.
    cBytesWriteStream shortTotals;
    SimulatorRecord(shortTotals, 2, 0);
    // Three totals are promised and one is written.
    shortTotals.WriteUint32(3);
    shortTotals.WriteUint32(0x10);
    shortTotals.WriteFloat32(5.0f);
    cBytesReadStream shortIn(shortTotals.bytes);
    cKWRefPtr<cVYRDemandSimulator> partial(new cVYRDemandSimulator());
    EXPECT_FALSE(partial->Read(shortIn));
    cBytesWriteStream rewritten;
    // The refused simulator is written out again because its bytes show how many totals it really
    // kept.
    ASSERT_TRUE(partial->Write(rewritten));
    // The census in progress follows: its stage, walk and position, and its 24 totals.
    constexpr size_t kCensusBytes = 4 * 4 + 24 * 4;
    ASSERT_GE(rewritten.bytes.size(), 12u + kCensusBytes);
    // Counts back from the end: the census, then 12 bytes for a count, one key and one float. Had
    // zero entries been added, these offsets would fall on other data and the checks would fail.
    const Uint8* tail = rewritten.bytes.data() + rewritten.bytes.size() - 12 - kCensusBytes;
    // The count of totals and the one key, as the stream writes them.
    EXPECT_EQ(Uint32(tail[0]) << 24 | tail[1] << 16 | tail[2] << 8 | tail[3], 1u);
    EXPECT_EQ(Uint32(tail[4]) << 24 | tail[5] << 16 | tail[6] << 8 | tail[7], 0x10u);

    // An older record with four words more and no demands reads.
    cBytesWriteStream older;
    SimulatorRecord(older, 1, 0);
    older.WriteUint32(1);
    older.WriteUint32(0x1011);
    older.WriteFloat32(6.0f);
    cBytesReadStream olderIn(older.bytes);
    EXPECT_TRUE(cKWRefPtr<cVYRDemandSimulator>(new cVYRDemandSimulator())->Read(olderIn));
    EXPECT_EQ(olderIn.position, olderIn.bytes.size());

    // A census the census cannot have left (a stage beyond the last, a walk state beyond done, a
    // total that is no count) is not taken: the city counts again as it opens.
    const struct
    {
        Uint32 stage, state;
        Float32 total;
    } censuses[] = {{4, 1, 0.0f},
                    {1, 3, 0.0f},
                    {1, 1, -1.0f},
                    {1, 1, std::numeric_limits<Float32>::quiet_NaN()}};
    for (const auto& c : censuses)
    {
        cBytesWriteStream census;
        // Version 3 is the one that carries a census in progress after the totals.
        SimulatorRecord(census, 3, 0);
        census.WriteUint32(0);
        census.WriteUint32(c.stage);
        census.WriteUint32(c.state);
        census.WriteSint32(2);
        census.WriteSint32(3);
        // Only the sixth total varies. In the first two cases it is a valid 0, so that the stage
        // or the state alone is at fault.
        for (int i = 0; i < 24; ++i)
            census.WriteFloat32(i == 5 ? c.total : 1.0f);
        cBytesReadStream censusIn(census.bytes);
        cKWRefPtr<cVYRDemandSimulator> read(new cVYRDemandSimulator());
        // A bad census does not fail the record: reading succeeds and uses up every byte, and only
        // the census is dropped.
        EXPECT_TRUE(read->Read(censusIn)) << c.stage << " " << c.state << " " << c.total;
        EXPECT_EQ(censusIn.position, censusIn.bytes.size());
        // No case writes stage 3, so this value cannot have come from the record.
        EXPECT_EQ(read->GetCensusStage(), 3u) << c.stage << " " << c.state << " " << c.total;
    }
}

} // namespace
