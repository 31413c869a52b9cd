#include "effects/cVYRDisasterLayer.h"

#include "city/cVYRFireOccupant.h"
#include "city/cVYRToxicOccupant.h"
#include "effects/cVYRGameEffect.h"
#include "script/KWCommandTokens.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/PropVariantFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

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
        toxic.Attach(
            static_cast<cVYRToxicDisasterManager*>(layer->GetDisasterManager(kVYRDisasterKindToxic)));
        return toxic;
    }
    // What the occupant manager holds of the type at the cell, with a reference.
    cKWRefPtr<cIVYROccupant> Filed(Sint32 x, Sint32 z, Uint32 type)
    {
        cKWRefPtr<cIVYROccupant> found;
        occupants->GetOccupantInCellOfType(found.AsOutParam(), x, z, type);
        return found;
    }

    cKWRefPtr<cVYRDisasterLayer> layer;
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

} // namespace
