#include "effects/cVYRDisasterLayer.h"

#include "app/VYRAppMessages.h"
#include "city/VYRViewMessages.h"
#include "city/cVYRFireOccupant.h"
#include "city/cVYRLinearCurve.h"
#include "city/cVYRLot.h"
#include "city/cVYRToxicOccupant.h"
#include "city/cVYRZurGrid.h"
#include "effects/cVYREffectsManager.h"
#include "effects/cVYRGameEffect.h"
#include "framework/KWLog.h"
#include "render/camera/VYRCameraMessages.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "script/KWCommandTokens.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRFlammabilitySimulator.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/PropVariantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/city/StandIn.h"
#include "tests/gameui/View3DWinDefaults.h"
#include "tests/simulation/KeptLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// How readily the city's cells burn, cell by cell as the test sets them.
class cTestFlammability final : public cStandIn<cIVYRFlammabilitySimulator>
{
public:
    cIVYRZurGridUint8* GetFlammabilityGrid() const override { return grid.get(); }
    bool IsFlammable(Sint32 x, Sint32 z) const override
    {
        return grid->IsValidCell(x, z) && grid->GetCellValue(x, z) > 0;
    }
    bool GetHottestSpot(Uint8*, Sint32*, Sint32*) const override { return false; }
    Uint8 GetAverageFlammability() const override { return 0; }
    cKWRefPtr<cVYRZurGridUint8> grid{new cVYRZurGridUint8()};
};

// A city view in the mode the test gives.
class cModeView final : public cView3DWinPlain
{
public:
    Uint32 GetViewLevelValue() const override { return mode; }
    Uint32 mode = 1;
};

// A city with a real occupant manager, a building standing on cell (3, 4) and the game's own
// disaster layer, made by its class id as the city makes it.
class DisasterLayer : public cPropVariantTest
{
protected:
    void SetUp() override
    {
        cPropVariantTest::SetUp();
        cKWRefPtr<cIVYRDisasterLayer> made;
        ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRDisasterLayerCID, kVYRDisasterLayerIID,
                                                       made.AsPPVoid()));
        layer = static_cast<cVYRDisasterLayer*>(made.get());
        ASSERT_TRUE(layer->Init());
        testCity->subsystems[kVYRSubsystemDisasterLayer] = layer.get();
        CacheCitySubsystems();
        building->SetType(kVYROccupantTypeBuilding);
        building->SetBox(3 * 16 + 2, 4 * 16 + 2, 3 * 16 + 14, 4 * 16 + 14);
        building->SetPosition(3 * 16 + 8, 0, 4 * 16 + 8);
        ASSERT_TRUE(occupants->InsertOccupant(building.get(), 0));
        // The flames' effects, each named by its stage, played by the game's effects manager.
        for (Sint32 stage = 0; stage < cVYRFireOccupant::kStageCount; ++stage)
            for (bool wall : {false, true})
            {
                sVYREffectDescription flame;
                flame.name = cPXString(cVYRFireOccupant::GetEffectName(stage, wall));
                effects->AddDescription(flame);
            }
        testCity->subsystems[kVYRSubsystemEffectsManager] = effects.get();
        flammability.grid->Init();
        flammability.grid->SetCellSize(1);
        flammability.grid->Fill(0);
        testCity->subsystems[kVYRSubsystemFlammabilitySimulator] = &flammability;
        CacheCitySubsystems();
        for (Uint32 type : {kMessageTypeDisasterPeriodStarted, kMessageTypeDisasterPeriodEnded})
            messages->AddTarget(periods.get(), type);
        periods->onMessage = [this](cIKWMessage* m)
        {
            Sint32 x = -1, z = -1;
            cKWRefPtr<cIVYRDisaster> disaster;
            if (m->GetObject(2))
                m->GetObject(2)->QueryInterface(kVYRDisasterIID, disaster.AsPPVoid());
            if (disaster)
            {
                x = static_cast<Sint32>(m->GetData(2));
                z = static_cast<Sint32>(m->GetData(3));
            }
            told.push_back({m->GetType(), disaster ? disaster->GetKind() : 0, x, z});
        };
    }
    void TearDown() override
    {
        for (Uint32 type : {kMessageTypeDisasterPeriodStarted, kMessageTypeDisasterPeriodEnded})
            messages->RemoveTarget(periods.get(), type);
        layer->Shutdown();
        effects->Shutdown();
        VYRSetCachedView3DWin(nullptr);
        cVYRFireOccupant::GetRoofFlameCurve().SetPoints({});
        cVYRFireOccupant::GetWallFlameCurve().SetPoints({});
        testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
        testCity->subsystems[kVYRSubsystemFlammabilitySimulator] = nullptr;
        testCity->subsystems[kVYRSubsystemDisasterLayer] = nullptr;
        CacheCitySubsystems();
        layer.Reset();
        cPropVariantTest::TearDown();
    }

    struct sTold
    {
        Uint32 type;
        Uint32 kind;
        Sint32 x, z;
        bool operator==(const sTold&) const = default;
    };
    // The period messages delivered since the last call.
    std::vector<sTold> Told()
    {
        messages->ProcessQueue(1000);
        std::vector<sTold> out;
        out.swap(told);
        return out;
    }
    cKWRefPtr<cIVYRFireDisasterManager> Fire() { return VYRGetFireDisasterManager(layer.get()); }
    cKWRefPtr<cVYRToxicDisasterManager> Toxic()
    {
        cKWRefPtr<cVYRToxicDisasterManager> toxic;
        toxic.Attach(static_cast<cVYRToxicDisasterManager*>(
            layer->GetDisasterManager(kVYRDisasterKindToxic)));
        return toxic;
    }
    // What the occupant manager holds of the type at the cell, with a reference.
    cKWRefPtr<cIVYROccupant> Filed(Sint32 x, Sint32 z, Uint32 type)
    {
        cKWRefPtr<cIVYROccupant> found;
        occupants->GetOccupantInCellOfType(found.AsOutParam(), x, z, type);
        return found;
    }

    // The layer's fire manager, its tuning the test's: a step at every tick of the stopwatch's
    // longest deadline.
    cVYRFireDisasterManager& Fires(const sVYRFireTuning& tuning = QuickTuning())
    {
        cKWRefPtr<cIVYRDisasterManager> held;
        held.Attach(layer->GetDisasterManager(kVYRDisasterKindFire));
        auto& fires = *static_cast<cVYRFireDisasterManager*>(held.get());
        fires.SetTuning(tuning);
        return fires;
    }
    static sVYRFireTuning QuickTuning()
    {
        sVYRFireTuning tuning;
        tuning.stepMilliseconds = 0.0f;
        return tuning;
    }
    // One step of every fire: a tick past any deadline.
    void Step(cVYRFireDisasterManager& fires, Uint32 steps = 1)
    {
        for (Uint32 i = 0; i < steps; ++i)
            fires.DoMessage(Tick(cVYRFireDisasterManager::kDeadlineSpread + 1.0f));
    }
    // The fire on the occupant, without a new reference; null for none.
    cVYRFireOccupant* FireOn(cIVYROccupant* target)
    {
        cVYROccupantRefList all;
        occupants->GetOccupantsInSectorsOfType(all, nullptr, nullptr, kVYROccupantTypeFire,
                                               0xffffffffu);
        cVYRFireOccupant* found = nullptr;
        for (const cKWRefPtr<cIVYROccupant>& occupant : all)
        {
            auto* fire = static_cast<cVYRFireOccupant*>(occupant.get());
            if (fire->GetTarget() == target)
                found = fire;
        }
        occupants->ReleaseOccupantList(all);
        return found;
    }
    // A building filed on the cell, a little inside its borders.
    cKWRefPtr<cTestOccupant> Building(Sint32 x, Sint32 z)
    {
        cKWRefPtr<cTestOccupant> made(new cTestOccupant());
        made->SetType(kVYROccupantTypeBuilding);
        made->SetBox(x * 16 + 2, z * 16 + 2, x * 16 + 14, z * 16 + 14);
        made->SetPosition(x * 16 + 8, 0, z * 16 + 8);
        EXPECT_TRUE(occupants->InsertOccupant(made.get(), 0));
        return made;
    }
    // The name of each flame's effect, empty for a flame without one.
    static std::vector<std::string> FlameEffects(const cVYRFireOccupant& fire)
    {
        std::vector<std::string> names;
        for (const auto& flame : fire.GetFlames())
            names.push_back(flame->effect
                                ? static_cast<cVYREffect*>(flame->effect.get())->GetName().c_str()
                                : "");
        return names;
    }
    void Send(Uint32 type, cIKWUnknown* object = nullptr)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        if (object)
            message->SetObject(2, object);
        messages->Send(message.get());
    }

    cKWRefPtr<cVYRDisasterLayer> layer;
    cKWRefPtr<cVYREffectsManager> effects{new cVYREffectsManager()};
    cTestFlammability flammability;
    cKWRefPtr<cTestOccupant> building{new cTestOccupant()};
    cKWRefPtr<cTestTarget> periods{new cTestTarget()};
    std::vector<sTold> told;
};

constexpr Uint32 kStarted = kMessageTypeDisasterPeriodStarted;
constexpr Uint32 kEnded = kMessageTypeDisasterPeriodEnded;

TEST_F(DisasterLayer, ABurnEffectSetsTheBuildingOnFireUntilItIsPutOut)
{
    // The game effect of a "burn" description acts through the layer as it would in a city.
    cKWRefPtr<cVYRGameEffectDescription> burn(new cVYRGameEffectDescription());
    cKWTokenList tokens;
    Tokenize(tokens, cPXString("gameEffect -single -burn 5"));
    burn->ParseSwitches(tokens);
    cKWRefPtr<cIVYREffectInstance> effect;
    effect.Attach(burn->CreateInstance());
    cVYREffectTransform at;
    at.translation[0] = 3 * 16 + 8;
    at.translation[2] = 4 * 16 + 8;
    at.kind = cVYREffectTransform::kTranslationSet;
    effect->SetTransform(at, cVYREffectTransform());
    effect->Start(0);
    effect->Update(0.1f);

    const cKWRefPtr<cIVYRFireDisasterManager> fire = Fire();
    ASSERT_TRUE(fire);
    EXPECT_EQ(fire->GetBurningFireCount(), 1u);
    cKWRefPtr<cIVYROccupant> filed = Filed(3, 4, kVYROccupantTypeFire);
    ASSERT_TRUE(filed);
    cKWRefPtr<cIVYRFireOccupant> flames;
    ASSERT_TRUE(filed->QueryInterface(kVYRFireOccupantIID, flames.AsPPVoid()));
    EXPECT_EQ(flames->GetTarget(), building.get());
    EXPECT_EQ(flames->GetIntensity(), 5u);
    EXPECT_TRUE(layer->IsDisasterInProgress());
    EXPECT_EQ(layer->CountDisastersInState(kVYRDisasterStateRunning), 1u);
    ASSERT_EQ(layer->GetDisasterCount(), 1u);
    Sint32 x = 0, z = 0;
    cIVYRDisaster* disaster = layer->GetDisaster(0, x, z);
    ASSERT_NE(disaster, nullptr);
    EXPECT_EQ(disaster->GetKind(), kVYRDisasterKindFire);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(3, 4));
    // The effect named its cause; a later cause does not replace it.
    fire->SetFireCause(6);
    cKWRefPtr<cIVYRFireDisaster> cause;
    ASSERT_TRUE(disaster->QueryInterface(kVYRFireDisasterIID, cause.AsPPVoid()));
    EXPECT_EQ(cause->GetCause(), 4u);
    EXPECT_EQ(Told(), (std::vector<sTold>{{kStarted, kVYRDisasterKindFire, 3, 4}}));

    // Fed again it grows rather than starting a second fire; an empty cell has nothing to burn.
    EXPECT_TRUE(fire->IgniteAt(3, 4, 0, 3));
    EXPECT_EQ(flames->GetIntensity(), 8u);
    EXPECT_FALSE(fire->IgniteAt(10, 10, 0, 3));
    EXPECT_FALSE(fire->IgniteAt(-1, 4, 0, 3));
    EXPECT_EQ(fire->GetBurningFireCount(), 1u);
    EXPECT_TRUE(Told().empty());
    // While it burns the fire takes the ticks that spread it to the flora, and lets go once out.
    auto* spreading = static_cast<cVYRFireDisasterManager*>(fire.get());
    EXPECT_TRUE(IsTicked(spreading, cVYRFireDisasterManager::kTickPriority));

    EXPECT_TRUE(fire->ExtinguishAt(3, 4, 7));
    EXPECT_EQ(flames->GetIntensity(), 1u);
    EXPECT_FALSE(fire->ExtinguishAt(5, 5, 7));
    EXPECT_TRUE(fire->ExtinguishAt(3, 4, 7));
    EXPECT_EQ(fire->GetBurningFireCount(), 0u);
    EXPECT_FALSE(IsTicked(spreading, cVYRFireDisasterManager::kTickPriority));
    EXPECT_FALSE(Filed(3, 4, kVYROccupantTypeFire));
    EXPECT_EQ(flames->GetTarget(), nullptr);
    EXPECT_FALSE(layer->IsDisasterInProgress());
    EXPECT_EQ(layer->GetDisaster(0, x, z), nullptr);
    EXPECT_EQ(Told(), (std::vector<sTold>{{kEnded, 0, -1, -1}}));
    // The period's end can still read what it did.
    const sVYRDisasterPeriodStatistics* statistics = layer->GetPeriodStatistics();
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->damagedBuildingCount, 1u);
}

TEST_F(DisasterLayer, SpillsGatherPerCellAndWearOffWithTheTicks)
{
    const cKWRefPtr<cVYRToxicDisasterManager> toxic = Toxic();
    ASSERT_TRUE(toxic);
    cKWRefPtr<cIVYRToxicDisasterManager> counts;
    ASSERT_TRUE(toxic->QueryInterface(kVYRToxicDisasterManagerIID, counts.AsPPVoid()));
    EXPECT_TRUE(toxic->SpillAt(6, 6));
    EXPECT_TRUE(toxic->Spill(6, 6, 5));
    EXPECT_TRUE(toxic->Spill(9, 2, 3));
    EXPECT_FALSE(toxic->Spill(64, 2, 2));
    EXPECT_EQ(counts->GetSpillCount(), 2u);
    EXPECT_EQ(counts->GetSpillCountInRect(5, 5, 7, 7), 1u);
    EXPECT_EQ(counts->GetSpillCountInRect(6, 2, 9, 6), 2u);
    EXPECT_EQ(counts->GetSpillCountInRect(7, 3, 8, 5), 0u);
    cKWRefPtr<cIVYROccupant> filed = Filed(6, 6, kVYROccupantTypeToxic);
    ASSERT_TRUE(filed);
    auto* spill = static_cast<cVYRToxicOccupant*>(filed.get());
    EXPECT_EQ(spill->GetAmount(), cVYRToxicDisasterManager::kDefaultAmount + 5);
    // One disaster for all spills.
    EXPECT_EQ(layer->GetDisasterCount(), 1u);
    EXPECT_EQ(Told(), (std::vector<sTold>{{kStarted, kVYRDisasterKindToxic, 6, 6}}));

    // Responders clean four times as fast per unit of their weight; the ticks wear the spills
    // down once a second.
    spill->AdjustResponderWeight(30);
    ASSERT_TRUE(IsTicked(toxic.get(), cVYRToxicDisasterManager::kTickPriority));
    toxic->DoMessage(Tick(600));
    EXPECT_EQ(counts->GetSpillCount(), 2u);
    toxic->DoMessage(Tick(400));
    EXPECT_EQ(spill->GetAmount(), 5u);
    toxic->DoMessage(Tick(1000));
    EXPECT_EQ(counts->GetSpillCount(), 1u);
    EXPECT_FALSE(Filed(6, 6, kVYROccupantTypeToxic));
    EXPECT_TRUE(Filed(9, 2, kVYROccupantTypeToxic));
    EXPECT_TRUE(layer->IsDisasterInProgress());
    EXPECT_TRUE(Told().empty());
    toxic->DoMessage(Tick(1000));
    EXPECT_EQ(counts->GetSpillCount(), 0u);
    EXPECT_FALSE(Filed(9, 2, kVYROccupantTypeToxic));
    EXPECT_FALSE(IsTicked(toxic.get(), cVYRToxicDisasterManager::kTickPriority));
    EXPECT_FALSE(layer->IsDisasterInProgress());
    EXPECT_EQ(Told(), (std::vector<sTold>{{kEnded, 0, -1, -1}}));
}

TEST_F(DisasterLayer, NestedDisablesHoldEveryStartAndShutdownEndsDisastersQuietly)
{
    EXPECT_EQ(layer->GetDisasterManager(kVYRDisasterKindRiot), nullptr);
    const cKWRefPtr<cIVYRFireDisasterManager> fire = Fire();
    const cKWRefPtr<cVYRToxicDisasterManager> toxic = Toxic();
    layer->SetEnabled(false);
    layer->SetEnabled(false);
    layer->SetEnabled(true);
    EXPECT_FALSE(fire->StartFireAtBuilding(building.get()));
    EXPECT_FALSE(toxic->SpillAt(1, 1));
    layer->SetEnabled(true);
    // An enable too many does not leave the layer enabled through a later disable.
    layer->SetEnabled(true);
    layer->SetEnabled(false);
    EXPECT_FALSE(toxic->SpillAt(1, 1));
    layer->SetEnabled(true);
    EXPECT_TRUE(fire->StartFireAtBuilding(building.get()));
    EXPECT_TRUE(toxic->SpillAt(1, 1));
    EXPECT_EQ(layer->GetDisasterCount(), 2u);
    // One period for both.
    EXPECT_EQ(Told(), (std::vector<sTold>{{kStarted, kVYRDisasterKindFire, 3, 4}}));

    ASSERT_TRUE(layer->Shutdown());
    EXPECT_FALSE(layer->IsDisasterInProgress());
    EXPECT_FALSE(Filed(3, 4, kVYROccupantTypeFire));
    EXPECT_FALSE(Filed(1, 1, kVYROccupantTypeToxic));
    EXPECT_EQ(layer->GetPeriodStatistics(), nullptr);
    EXPECT_TRUE(Told().empty());
}

// A city opened with toxic spills places each on the cell it was spilt on and wears it down as
// before; one whose cell is not known is cleaned up, said in the log.
TEST_F(DisasterLayer, SavedSpillsAreLaidOnTheirCellsAgainAndWearOff)
{
    const cKWRefPtr<cVYRToxicDisasterManager> toxic = Toxic();
    ASSERT_TRUE(toxic->Spill(6, 5, 3));
    cKWRefPtr<cIVYROccupant> filed = Filed(6, 5, kVYROccupantTypeToxic);
    ASSERT_TRUE(filed);
    cScratchSaveFile file;
    const cKWRefPtr<cVYRToxicOccupant> loaded =
        file.RoundTrip(*static_cast<cVYRToxicOccupant*>(filed.get()));
    ASSERT_TRUE(loaded);
    layer->Shutdown();
    layer->Init();
    Told();

    cKeptLog log;
    KWSetLogService(&log);
    const cKWRefPtr<cVYRToxicDisasterManager> opened = Toxic();
    // Filed where the load puts them; the record keeps no cell.
    loaded->ClearFlags(kVYROccupantFlagFiled);
    loaded->SetCell(1, 1);
    const cKWRefPtr<cVYRToxicOccupant> lost(new cVYRToxicOccupant());
    lost->SetCell(2, 2);
    lost->SetAmount(4);
    for (cVYRToxicOccupant* spill : {loaded.get(), lost.get()})
        ASSERT_TRUE(occupants->InsertOccupant(spill, 0));
    Send(kVYRMessagePostCityInit);
    KWClearLogService(&log);
    EXPECT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(opened->GetSpillCount(), 1u);
    EXPECT_EQ(opened->GetSpillCountInRect(6, 5, 6, 5), 1u);
    EXPECT_EQ(Filed(6, 5, kVYROccupantTypeToxic).get(), loaded.get());
    EXPECT_FALSE(Filed(2, 2, kVYROccupantTypeToxic));
    EXPECT_EQ(loaded->GetCellX(), 6);
    EXPECT_EQ(loaded->GetCellZ(), 5);
    EXPECT_EQ(loaded->GetAmount(), 3u);
    EXPECT_EQ(Told(), (std::vector<sTold>{{kStarted, kVYRDisasterKindToxic, 6, 5}}));
    for (int second = 0; second < 3; ++second)
        opened->DoMessage(Tick(1000));
    EXPECT_EQ(opened->GetSpillCount(), 0u);
    EXPECT_FALSE(layer->IsDisasterInProgress());
}

// The fire's stages follow its intensity, each step adding the growth, and the flames' effects
// follow the stage; a fire unfought at its highest stage burns its building down into a wrecked
// lot. While the simulation stands still the stopwatch does too.
TEST_F(DisasterLayer, AFireClimbsItsStagesAsItsStopwatchRunsAndBurnsItsBuildingDown)
{
    cKWRefPtr<cVYRLot> lot(new cVYRLot(3, 4, 1, 1, 0));
    lotMap.lots = {lot.get()};
    cVYRFireOccupant::GetRoofFlameCurve().SetPoints({{0, 1}});
    sVYRFireTuning tuning = QuickTuning();
    tuning.growth = 100;
    tuning.burnOutSteps = 3;
    cVYRFireDisasterManager& fires = Fires(tuning);
    SetPropertyUint32(building->GetPropertyHolder(), cVYRFireOccupant::kMaximumStageProperty, 4);
    ASSERT_TRUE(fires.IgniteAt(3, 4, 0, 60));
    const cKWRefPtr<cVYRFireOccupant> fire(FireOn(building.get()));
    ASSERT_TRUE(fire);
    EXPECT_EQ(fire->GetStage(), 0);
    EXPECT_EQ(FlameEffects(*fire), (std::vector<std::string>{"fire_1", "wfire_1"}));
    bool burning = false;
    EXPECT_TRUE(GetPropertyBool(building->GetPropertyHolder(), cVYRFireOccupant::kBurningProperty,
                                burning) &&
                burning);
    EXPECT_EQ(Told(), (std::vector<sTold>{{kStarted, kVYRDisasterKindFire, 3, 4}}));

    simulator.timeScale = 0.0f;
    Step(fires, 3);
    EXPECT_EQ(fire->GetIntensity(), 60u) << "paused";
    simulator.timeScale = 1.0f;
    const std::vector<std::pair<Uint32, Sint32>> climb = {{160, 1}, {260, 2}, {360, 3}, {460, 4}};
    for (const auto& [intensity, stage] : climb)
    {
        Step(fires);
        EXPECT_EQ(fire->GetIntensity(), intensity);
        EXPECT_EQ(fire->GetStage(), stage);
        const std::string n = std::to_string(stage + 1);
        EXPECT_EQ(FlameEffects(*fire), (std::vector<std::string>{"fire_" + n, "wfire_" + n}));
    }
    Step(fires);
    EXPECT_EQ(fires.GetBurningFireCount(), 1u);
    EXPECT_TRUE(demolition.demolished.empty());
    Step(fires);
    EXPECT_EQ(fires.GetBurningFireCount(), 0u) << "three steps at its highest stage";
    EXPECT_EQ(FireOn(building.get()), nullptr);
    EXPECT_TRUE(fire->GetFlames().empty());
    EXPECT_TRUE(GetPropertyBool(building->GetPropertyHolder(), cVYRFireOccupant::kBurningProperty,
                                burning) &&
                !burning);
    ASSERT_EQ(demolition.demolished.size(), 1u);
    EXPECT_EQ(demolition.demolished[0].get(), lot.get());
    EXPECT_EQ(demolition.executedFlags, cVYRFireDisasterManager::kBurnOutDemolition);
    EXPECT_FALSE(layer->IsDisasterInProgress());
    EXPECT_EQ(Told(), (std::vector<sTold>{{kEnded, 0, -1, -1}}));
}

// Responders take their weight's share off the fire at each step instead of letting it grow,
// until it is out; a fire put out leaves its building standing.
TEST_F(DisasterLayer, RespondersWearAFireDownUntilItIsOut)
{
    cKWRefPtr<cVYRLot> lot(new cVYRLot(3, 4, 1, 1, 0));
    lotMap.lots = {lot.get()};
    cVYRFireDisasterManager& fires = Fires();
    ASSERT_TRUE(fires.IgniteAt(3, 4, 0, 150));
    const cKWRefPtr<cVYRFireOccupant> fire(FireOn(building.get()));
    ASSERT_TRUE(fire);
    EXPECT_EQ(fire->GetStage(), 1);
    Step(fires);
    EXPECT_EQ(fire->GetIntensity(), 175u) << "unfought it grows";
    fire->AdjustResponderWeight(2);
    Step(fires);
    EXPECT_EQ(fire->GetIntensity(), 95u);
    EXPECT_EQ(fire->GetStage(), 0);
    Step(fires);
    EXPECT_EQ(fire->GetIntensity(), 15u);
    Step(fires);
    EXPECT_EQ(fires.GetBurningFireCount(), 0u);
    EXPECT_EQ(FireOn(building.get()), nullptr);
    EXPECT_TRUE(demolition.demolished.empty()) << "put out, not burnt down";
    EXPECT_EQ(Told(),
              (std::vector<sTold>{{kStarted, kVYRDisasterKindFire, 3, 4}, {kEnded, 0, -1, -1}}));
}

// From its spreading stage a fire sets the buildings beside it on fire by the flammability of
// their cells, handing on its origin tag; the buildings farther off never catch.
TEST_F(DisasterLayer, FromItsSpreadingStageAFireSetsFlammableNeighboursAlight)
{
    struct sCase
    {
        const char* name;
        Uint8 flammability;
        Float32 chance;
        Uint32 strength;
        bool catches;
    } const cases[] = {
        {"a flammable neighbour", 255, 100.0f, 250, true},
        {"a neighbour that does not burn", 0, 100.0f, 250, false},
        {"below the spreading stage", 255, 100.0f, 150, false},
        {"no chance to spread", 255, 0.0f, 250, false},
    };
    const cKWRefPtr<cTestOccupant> neighbour = Building(4, 4);
    const cKWRefPtr<cTestOccupant> far = Building(7, 4);
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        flammability.grid->SetCellValue(4, 4, c.flammability);
        flammability.grid->SetCellValue(7, 4, 255);
        sVYRFireTuning tuning = QuickTuning();
        tuning.growth = 0;
        tuning.spreadChance = c.chance;
        cVYRFireDisasterManager& fires = Fires(tuning);
        ASSERT_TRUE(fires.IgniteAt(3, 4, 0, c.strength));
        FireOn(building.get())->SetOriginTag(7);
        Step(fires);
        cVYRFireOccupant* caught = FireOn(neighbour.get());
        EXPECT_EQ(caught != nullptr, c.catches);
        if (caught)
        {
            EXPECT_EQ(caught->GetOriginTag(), 7u);
            EXPECT_EQ(caught->GetIntensity(), tuning.spreadStrength);
        }
        EXPECT_EQ(FireOn(far.get()), nullptr);
        EXPECT_EQ(layer->GetDisasterCount(), 1u) << "one disaster for all its fires";
        layer->Shutdown();
        layer->Init();
    }
}

// A fire nobody fights burns its building down within its days; the days it is fought do not
// count, and the steps put it out.
TEST_F(DisasterLayer, AFireUnfoughtBurnsDownWithinItsDaysAndAFoughtOneGoesOut)
{
    cKWRefPtr<cVYRLot> lot(new cVYRLot(3, 4, 1, 1, 0));
    lotMap.lots = {lot.get()};
    sVYRFireTuning tuning = QuickTuning();
    tuning.maximumDays = 5;
    cVYRFireDisasterManager& fires = Fires(tuning);
    ASSERT_TRUE(fires.IgniteAt(3, 4, 0, 100));
    for (int day = 1; day < 4; ++day)
        Send(kVYRMessageZurNewDay);
    FireOn(building.get())->AdjustResponderWeight(1);
    for (int day = 0; day < 10; ++day)
        Send(kVYRMessageZurNewDay);
    EXPECT_EQ(fires.GetBurningFireCount(), 1u) << "fought all the while";
    FireOn(building.get())->AdjustResponderWeight(-1);
    Send(kVYRMessageZurNewDay);
    EXPECT_EQ(fires.GetBurningFireCount(), 1u) << "four days unfought";
    Send(kVYRMessageZurNewDay);
    EXPECT_EQ(fires.GetBurningFireCount(), 0u);
    ASSERT_EQ(demolition.demolished.size(), 1u);
    EXPECT_FALSE(layer->IsDisasterInProgress());

    // Fought, it gives way step by step until it is out and the building stands.
    demolition.demolished.clear();
    ASSERT_TRUE(fires.IgniteAt(3, 4, 0, 100));
    FireOn(building.get())->AdjustResponderWeight(1);
    for (int step = 0; step < 10 && fires.GetBurningFireCount() > 0; ++step)
        Step(fires);
    EXPECT_EQ(fires.GetBurningFireCount(), 0u);
    EXPECT_TRUE(demolition.demolished.empty()) << "put out, not burnt down";
}

// The flames are hidden while the city view shows another mode than the city's own, and a
// building pulled down while it burns takes its fire with it.
TEST_F(DisasterLayer, TheViewHidesTheFlamesAndABuildingPulledDownTakesItsFire)
{
    cVYRFireDisasterManager& fires = Fires();
    ASSERT_TRUE(fires.IgniteAt(3, 4, 0, 100));
    const cKWRefPtr<cVYRFireOccupant> fire(FireOn(building.get()));
    ASSERT_TRUE(fire);
    ASSERT_FALSE(fire->GetFlames().empty());
    cModeView view;
    VYRSetCachedView3DWin(&view);
    for (Uint32 mode : {2u, 1u})
    {
        view.mode = mode;
        Send(kVYRMessagePostViewFilterChange);
        for (const auto& flame : fire->GetFlames())
        {
            EXPECT_EQ(flame->shown, mode == 1);
            ASSERT_TRUE(flame->effect);
            EXPECT_EQ(flame->effect->IsRunning(), mode == 1);
        }
    }
    Send(kVYRMessageViewZRChange3);
    EXPECT_EQ(fire->GetFlames().size(), 1u) << "box flames stay where they are";

    occupants->RemoveOccupant(building.get(), false, 0);
    Told();
    EXPECT_EQ(fires.GetBurningFireCount(), 0u);
    EXPECT_FALSE(layer->IsDisasterInProgress());
    EXPECT_TRUE(demolition.demolished.empty());
}

// A city opened with fires takes them on: each burns on from its stage, one in a stage beyond
// its last from its last, and one that cannot burn on is removed, each said in the log.
TEST_F(DisasterLayer, SavedFiresBurnOnFromTheirStageOrAreRemoved)
{
    struct sCase
    {
        const char* name;
        bool target;
        Sint32 stage;
        Uint32 intensity;
        bool adopted;
        Sint32 burnsIn;
    } const cases[] = {
        {"burning", true, 1, 150, true, 1},
        {"in a stage beyond the last", true, 9, 150, true, 2},
        {"of an intensity that is no number", true, 1,
         std::bit_cast<Uint32>(std::numeric_limits<Float32>::quiet_NaN()), false, 0},
        {"without intensity", true, 1, 0, false, 0},
        {"with nothing to burn", false, 1, 150, false, 0},
    };
    cKeptLog log;
    KWSetLogService(&log);
    cVYRFireDisasterManager& fires = Fires();
    std::vector<cKWRefPtr<cVYRFireOccupant>> saved;
    std::vector<cKWRefPtr<cTestOccupant>> targets;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const sCase& c = cases[i];
        targets.push_back(Building(10 + 2 * static_cast<Sint32>(i), 10));
        cKWRefPtr<cVYRFireOccupant> fire(new cVYRFireOccupant());
        fire->SetTarget(c.target ? targets.back().get() : nullptr);
        fire->SetIntensity(c.intensity);
        fire->SetStage(c.stage);
        ASSERT_TRUE(occupants->InsertOccupant(fire.get(), 0));
        saved.push_back(fire);
    }
    Send(kVYRMessagePostCityInit);
    EXPECT_EQ(fires.GetBurningFireCount(), 2u);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const sCase& c = cases[i];
        SCOPED_TRACE(c.name);
        cVYRFireOccupant* fire = FireOn(c.target ? targets[i].get() : nullptr);
        EXPECT_EQ(fire != nullptr, c.adopted);
        if (!fire)
        {
            EXPECT_FALSE(saved[i]->IsInitialized());
            continue;
        }
        EXPECT_EQ(fire->GetStage(), c.burnsIn);
        // A box flame of no counts stands on a wall.
        EXPECT_EQ(FlameEffects(*fire),
                  std::vector<std::string>{"wfire_" + std::to_string(c.burnsIn + 1)});
    }
    EXPECT_EQ(log.texts.size(), 4u);
    EXPECT_TRUE(layer->IsDisasterInProgress());
    Step(fires);
    EXPECT_EQ(FireOn(targets[0].get())->GetIntensity(), 175u) << "burning on";
    // Taken on once only.
    Send(kVYRMessagePostCityInit);
    EXPECT_EQ(fires.GetBurningFireCount(), 2u);
    KWClearLogService(&log);
}

// The fire tuning's flame curves count the flames by roof and wall area; a curve out of order,
// with a point that is no number or with a count below 0 is refused and logged, and leaves the
// fires without flames from it. So are stage intensities that do not rise and a step time that
// is no number.
TEST_F(DisasterLayer, TheFireTuningRefusesCurvesAndValuesThatMakeNoSense)
{
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    struct sCase
    {
        const char* name;
        std::vector<Float32> curve;
        Float32 at100;
    } const cases[] = {
        {"rising", {0, 1, 200, 5}, 3},
        {"out of order", {0, 1, 200, 5, 100, 6}, 0},
        {"with a point that is no number", {0, 1, nan, 5}, 0},
        {"with a count below 0", {0, 1, 200, -5}, 0},
        {"not in pairs", {0, 1, 200}, 0},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKeptLog log;
        KWSetLogService(&log);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        SetPropertyFloat32Array(set, cVYRFireDisasterManager::kRoofFlameCurveProperty, c.curve);
        SetPropertyFloat32Array(set, cVYRFireDisasterManager::kWallFlameCurveProperty, c.curve);
        SetPropertyUint32Array(set, cVYRFireDisasterManager::kStageIntensityProperty,
                               {0, 50, 40, 60, 70});
        SetPropertyFloat32(set, cVYRFireDisasterManager::kStepTimeProperty, nan);
        SetPropertyUint32(set, cVYRFireDisasterManager::kGrowthProperty, 7);
        const sVYRFireTuning tuning = cVYRFireDisasterManager::ReadTuning(set);
        KWClearLogService(&log);
        EXPECT_EQ(cVYRFireOccupant::GetRoofFlameCurve().Evaluate(100), c.at100);
        EXPECT_EQ(cVYRFireOccupant::GetWallFlameCurve().Evaluate(100), c.at100);
        EXPECT_EQ(log.texts.size(), c.at100 == 0 ? 4u : 2u);
        EXPECT_EQ(tuning.stageIntensity[2], sVYRFireTuning().stageIntensity[2]);
        EXPECT_EQ(tuning.stepMilliseconds, sVYRFireTuning().stepMilliseconds);
        EXPECT_EQ(tuning.growth, 7u);
        // A fire of a refused curve counts no flames from it.
        cVYRFireDisasterManager& fires = Fires();
        ASSERT_TRUE(fires.IgniteAt(3, 4, 0, 100));
        EXPECT_EQ(FireOn(building.get())->GetRoofFlameCount(), c.at100 == 0 ? 0u : 4u)
            << "a roof of 144";
        fires.ExtinguishAt(3, 4, 1000);
    }
}

} // namespace
