/*
 * Checks the life of a fire on an occupant: taking a target, counting and placing flames, playing
 * their effects by stage, and saving and loading. The flame counts are read from two curves shared
 * by the whole class when a target is set, and the first stage then builds the flames, so a test
 * sets curves, target and stage in that order. Flame positions draw on a seeded random source.
 * Records written by hand cover the formats and damage that the current writer would not produce.
 */
#include "city/VYRFlamePlacement.h"
#include "city/cVYRFireOccupant.h"
#include "city/cVYRFloraOccupant.h"
#include "city/cVYRLinearCurve.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/city/HandMadeRecord.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/PropVariantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/effects/EffectStandIns.h"
#include "tests/gameui/View3DWinDefaults.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace
{

// Used for both saving and loading, so that the load finds the root that was saved.
const cKWPersistResourceKey kFireRootKey(0x7e5d0301, 0x7e5d0302, 1);

// Supplies a fire and a building to burn, not yet connected, so that each test can prepare curves
// and properties before it calls SetTarget.
class FireOccupant : public cPropVariantTest
{
protected:
    void SetUp() override
    {
        cPropVariantTest::SetUp();
        // A fixed seed gives every run the same flame positions and facings.
        VYRGetFlameBoxRandom().Seed(0x5eed);
        target->SetType(kVYROccupantTypeBuilding);
        // The order is x minimum, z minimum, x maximum, z maximum, then y minimum and maximum: 16
        // by 16 on the ground and 10 high.
        target->SetBox(0, 0, 16, 16, 0, 10);
    }
    void TearDown() override
    {
        // The curves belong to the class and not to the fire, so points left here would change the
        // flame counts of the next test.
        cVYRFireOccupant::GetRoofFlameCurve().SetPoints({});
        cVYRFireOccupant::GetWallFlameCurve().SetPoints({});
        // Shutdown comes before the reference is dropped and before the base tears down, while the
        // target and the city can still be told that the fire is over.
        fire->Shutdown();
        fire.Reset();
        cPropVariantTest::TearDown();
    }
    static void SetCurves(Float32 roof, Float32 wall)
    {
        // A curve with a single point is flat, so the given value holds for any area.
        cVYRFireOccupant::GetRoofFlameCurve().SetPoints({{0, roof}});
        cVYRFireOccupant::GetWallFlameCurve().SetPoints({{0, wall}});
    }
    // The fire's record with its flames as the byte stream carries them (no target).
    static std::vector<Uint8> Record(cVYRFireOccupant& from) { return StoredRecord(from); }

    cKWRefPtr<cTestOccupant> target{new cTestOccupant()};
    cKWRefPtr<cVYRFireOccupant> fire{new cVYRFireOccupant()};
};

TEST_F(FireOccupant, IsMadeByIdAndStartsWithoutTargetStageOrFlames)
{
    cKWRefPtr<cIVYRFireOccupant> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRFireOccupantCID, kVYRFireOccupantIID,
                                                   made.AsPPVoid()));
    cIVYROccupant* occupant = made->GetOccupant();
    EXPECT_EQ(occupant->GetOccupantType(), kVYROccupantTypeFire);
    for (Uint32 iid : {1u, kVYROccupantIID, kKWSerializableObjectIID, kVYRFireOccupantIID})
    {
        cKWRefPtr<cIKWUnknown> out;
        EXPECT_TRUE(occupant->QueryInterface(iid, out.AsPPVoid())) << std::hex << iid;
    }
    EXPECT_EQ(made->GetTarget(), nullptr);
    // -1 stands for no stage yet; stage 0 is already the first burning one.
    EXPECT_EQ(made->GetStage(), -1);
    EXPECT_EQ(made->GetMaximumStage(), 0u);
    EXPECT_EQ(made->GetIntensity(), 0u);
    EXPECT_EQ(made->GetResponderWeight(), 0u);
    // The cast relies on the class id having produced exactly this class.
    auto* concrete = static_cast<cVYRFireOccupant*>(made.get());
    EXPECT_TRUE(concrete->GetFlames().empty());
    EXPECT_FALSE(concrete->AreFlamesFromModel());
    EXPECT_EQ(concrete->GetClassID(), kVYRFireOccupantCID);
}

TEST_F(FireOccupant, TheTargetBurnsWhileTheFireHoldsIt)
{
    EXPECT_TRUE(fire->Init());
    // Taken as a baseline, since the fixture holds references of its own.
    const Uint32 countBefore = target->Count();
    EXPECT_TRUE(fire->SetTarget(target));
    EXPECT_EQ(fire->GetTarget(), target.get());
    EXPECT_EQ(target->Count(), countBefore + 1);
    bool burning = false;
    EXPECT_TRUE(
        GetPropertyBool(target->GetPropertyHolder(), cVYRFireOccupant::kBurningProperty, burning));
    EXPECT_TRUE(burning);
    // Besides the property the target carries a counter, which is above zero while a fire holds
    // it.
    EXPECT_FALSE(target->IsCounterZero(cVYRFireOccupant::kTargetCounter));
    // The target has no property for the maximum, so the default applies.
    EXPECT_EQ(fire->GetMaximumStage(), cVYRFireOccupant::kDefaultMaximumStage);

    // The fire stands where the target stands.
    target->SetPosition(3, 4, 5);
    Float32 position[3];
    fire->GetPosition(position);
    // The target was moved after SetTarget, so the fire must ask it for the position each time and
    // not keep a copy.
    EXPECT_EQ(position[2], 5);
    Float32 minimum[3];
    Float32 maximum[3];
    fire->GetBoundingBox(minimum, maximum);
    EXPECT_EQ(maximum[0], 16);
    EXPECT_EQ(maximum[1], 10);

    fire->SetStage(0);
    EXPECT_FALSE(fire->GetFlames().empty());
    // Shutdown takes back what SetTarget and SetStage did: the flames, the reference, the property
    // and the counter.
    EXPECT_TRUE(fire->Shutdown());
    EXPECT_TRUE(fire->GetFlames().empty());
    EXPECT_EQ(fire->GetTarget(), nullptr);
    EXPECT_EQ(target->Count(), countBefore);
    // The property is still there afterwards, now set to false and not removed.
    EXPECT_TRUE(
        GetPropertyBool(target->GetPropertyHolder(), cVYRFireOccupant::kBurningProperty, burning));
    EXPECT_FALSE(burning);
    EXPECT_TRUE(target->IsCounterZero(cVYRFireOccupant::kTargetCounter));
    fire->GetBoundingBox(minimum, maximum);
    // Without a target there is no box to borrow, and the extent falls to zero.
    EXPECT_EQ(maximum[0], 0);
}

TEST_F(FireOccupant, ABurningBuildingGetsItsAutomataControllerUntilTheFireEnds)
{
    cAutomataControllersByName controllers;
    testCity->subsystems[kVYRSubsystemAutomataControllerManager] = &controllers;
    // The subsystems are cached, so the cache must be filled again before a new manager is seen.
    CacheCitySubsystems();
    // A building gets a controller when it starts to burn, a plant does not. Detaching is
    // requested in both cases when the fire ends, so the manager must accept it for an occupant
    // that never had one.
    const struct
    {
        Uint32 type;
        std::vector<std::string> log;
    } cases[] = {{kVYROccupantTypeBuilding, {"make fire_occupant", "detach fire_occupant"}},
                 {kVYROccupantTypeFlora, {"detach fire_occupant"}}};
    for (const auto& c : cases)
    {
        controllers.log.clear();
        target->SetType(c.type);
        cKWRefPtr<cVYRFireOccupant> burning(new cVYRFireOccupant());
        burning->Init();
        burning->SetTarget(target);
        burning->Shutdown();
        EXPECT_EQ(controllers.log, c.log) << c.type;
    }
    // The manager is a local object: it has to leave the city and the cache before this function
    // returns.
    testCity->subsystems[kVYRSubsystemAutomataControllerManager] = nullptr;
    CacheCitySubsystems();
}

TEST_F(FireOccupant, TheMaximumStageComesFromTheTarget)
{
    // Set before SetTarget, which is where the fire takes over the value.
    ASSERT_TRUE(
        SetPropertyUint32(target->GetPropertyHolder(), cVYRFireOccupant::kMaximumStageProperty, 4));
    fire->SetTarget(target);
    EXPECT_EQ(fire->GetMaximumStage(), 4u);
}

TEST_F(FireOccupant, FlameCountsComeFromTheCurvesRoundedHalfToEven)
{
    // The box is 16 x 10 x 16: a roof of 256 and walls of 640.
    struct sCase
    {
        std::vector<cVYRPiecewiseLinearCurve::cPoint> roof;
        std::vector<cVYRPiecewiseLinearCurve::cPoint> wall;
        Uint32 roofCount;
        Uint32 wallCount;
    };
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    // In the first case 256 lies halfway to 512, giving 2 of 4, and 640 halfway to 1280, giving 5
    // of 10. Exact halves go to the even neighbour: 2.5 to 2, 3.5 to 4, 0.5 to 0 and 1.5 to 2.
    // Negative values and NaN give 0, a value too large for the count gives its maximum, and a
    // curve without points gives 0.
    const sCase cases[] = {
        {{{0, 0}, {512, 4}}, {{0, 0}, {1280, 10}}, 2, 5},
        {{{0, 2.5f}}, {{0, 3.5f}}, 2, 4},
        {{{0, 0.5f}}, {{0, 1.5f}}, 0, 2},
        {{{0, 2.49f}}, {{0, 2.51f}}, 2, 3},
        {{{0, -3}}, {{0, -0.4f}}, 0, 0},
        {{{0, nan}}, {{0, 1}}, 0, 1},
        {{{0, 1e20f}}, {}, 0xFFFFFFFFu, 0},
    };
    for (const sCase& c : cases)
    {
        cVYRFireOccupant::GetRoofFlameCurve().SetPoints(c.roof);
        cVYRFireOccupant::GetWallFlameCurve().SetPoints(c.wall);
        // A new fire for each case, because the counts are taken from the curves when the target
        // is set.
        cKWRefPtr<cVYRFireOccupant> sized(new cVYRFireOccupant());
        sized->SetTarget(target);
        EXPECT_EQ(sized->GetRoofFlameCount(), c.roofCount) << c.roofCount << " " << c.wallCount;
        EXPECT_EQ(sized->GetWallFlameCount(), c.wallCount) << c.roofCount << " " << c.wallCount;
        // No stage is set in this loop, so the count of 0xFFFFFFFF never turns into flames.
        sized->Init();
        sized->Shutdown();
    }
}

TEST_F(FireOccupant, CurvesBelowZeroStillLeaveTheSingleFlame)
{
    // Both counts are held at 0, and one flame remains because building adds one beyond the two
    // counts.
    SetCurves(-2, -7);
    fire->SetTarget(target);
    fire->SetStage(0);
    ASSERT_EQ(fire->GetFlames().size(), 1u);
    const cVYRFireOccupant::sFlame& flame = *fire->GetFlames()[0];
    // Without roof flames the single flame burns on a wall.
    EXPECT_TRUE(flame.wallFlame);
    EXPECT_GE(flame.position[1], 0);
    // The height is drawn from the box, from 0 up to but not including its top at 10.
    EXPECT_LT(flame.position[1], 10);
    EXPECT_TRUE(flame.created);
    EXPECT_TRUE(flame.shown);
    EXPECT_FALSE(fire->AreFlamesFromModel());
}

TEST_F(FireOccupant, ABuildingWithOneRoofFlameGetsItAtTheCentreBelowItsTop)
{
    SetCurves(1, 0);
    fire->SetTarget(target);
    fire->SetStage(0);
    ASSERT_EQ(fire->GetFlames().size(), 2u);
    const cVYRFireOccupant::sFlame& roof = *fire->GetFlames()[0];
    EXPECT_FALSE(roof.wallFlame);
    // The centre of the 16 by 16 roof is (8, 8), and the height is one below the top: 10 - 1 = 9.
    EXPECT_EQ(roof.position[0], 8);
    EXPECT_EQ(roof.position[1], 9);
    EXPECT_EQ(roof.position[2], 8);
    // The wall count is 0, so this is the additional flame, which burns on a wall here.
    EXPECT_TRUE(fire->GetFlames()[1]->wallFlame);
}

TEST_F(FireOccupant, TheFirstStageBuildsTheFlamesOnceAndLaterStagesKeepThem)
{
    SetCurves(2, 3);
    fire->SetTarget(target);
    fire->Init();
    fire->SetStage(0);
    EXPECT_EQ(fire->GetStage(), 0);
    // Two on the roof, three on the walls and the additional one make six.
    ASSERT_EQ(fire->GetFlames().size(), 6u);
    // Addresses are kept so that a flame rebuilt with equal values would still be noticed.
    std::vector<const cVYRFireOccupant::sFlame*> built;
    for (const auto& flame : fire->GetFlames())
        built.push_back(flame.get());
    // Stage 0 comes again first: setting the current stage once more must not rebuild anything
    // either.
    for (Sint32 stage : {0, 3, 4})
    {
        fire->SetStage(stage);
        EXPECT_EQ(fire->GetStage(), stage);
        ASSERT_EQ(fire->GetFlames().size(), built.size());
        for (size_t i = 0; i < built.size(); ++i)
            EXPECT_EQ(fire->GetFlames()[i].get(), built[i]);
    }
    int walls = 0;
    for (const auto& flame : fire->GetFlames())
        walls += flame->wallFlame ? 1 : 0;
    // Three from the curve, plus the additional flame.
    EXPECT_EQ(walls, 4);
}

TEST_F(FireOccupant, APlantWithoutAModelBurnsAtTheCentreOfItsBase)
{
    SetCurves(1, 2);
    target->SetType(kVYROccupantTypeFlora);
    // x runs from 2 to 4, z from 6 to 10 and y from 1 to 3, so the centre of the base is (3, 1,
    // 8).
    target->SetBox(2, 6, 4, 10, 1, 3);
    fire->SetTarget(target);
    fire->SetStage(1);
    ASSERT_EQ(fire->GetFlames().size(), 4u);
    for (const auto& flame : fire->GetFlames())
    {
        // The wall count adds to the total of 1 + 2 + 1, but on a plant none of these flames is a
        // wall flame.
        EXPECT_FALSE(flame->wallFlame);
        EXPECT_EQ(flame->position[0], 3);
        EXPECT_EQ(flame->position[1], 1);
        EXPECT_EQ(flame->position[2], 8);
    }
}

TEST_F(FireOccupant, EachFlameIsTurnedToItsFacingAndStandsAtItsPosition)
{
    // The direction the effect's own +x axis takes, by facing.
    const Float32 expectedX[4][3] = {{1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}};
    // With 60 wall flames and the fixed seed all four facings turn up, which the last loop depends
    // on.
    SetCurves(0, 60);
    fire->SetTarget(target);
    fire->SetStage(2);
    ASSERT_EQ(fire->GetFlames().size(), 61u);
    bool seen[4] = {};
    for (const auto& flame : fire->GetFlames())
    {
        const cVYROccupantTransform& placement = flame->placement;
        ASSERT_LT(flame->facing, 4u);
        seen[flame->facing] = true;
        EXPECT_EQ(placement.changeCounter, 2);
        EXPECT_EQ(placement.flags,
                  cVYROccupantTransform::kRotated | cVYROccupantTransform::kTranslated);
        EXPECT_EQ(placement.scale, 1.0f);
        for (int row = 0; row < 3; ++row)
        {
            // Column 0 of the matrix is where the +x axis ends up. Each facing adds a quarter turn
            // about y, so facing 1 takes +x to -z.
            EXPECT_EQ(placement.rotation[row][0], expectedX[flame->facing][row]) << row;
            // Column 1 stays (0, 1, 0): flames turn about the vertical axis only and never tilt.
            EXPECT_EQ(placement.rotation[row][1], row == 1 ? 1.0f : 0.0f) << row;
            EXPECT_EQ(placement.translation[row], flame->position[row]) << row;
        }
    }
    for (bool facing : seen)
        EXPECT_TRUE(facing);
}

TEST_F(FireOccupant, EffectNamesFollowStageAndKind)
{
    // The stage counts from 0 and the names from 1, so stage 0 plays "fire_1", or "wfire_1" on a
    // wall.
    const char* const expected[][2] = {{"fire_1", "wfire_1"},
                                       {"fire_2", "wfire_2"},
                                       {"fire_3", "wfire_3"},
                                       {"fire_4", "wfire_4"},
                                       {"fire_5", "wfire_5"}};
    for (Sint32 stage = 0; stage < 5; ++stage)
        for (int wall = 0; wall < 2; ++wall)
            EXPECT_STREQ(cVYRFireOccupant::GetEffectName(stage, wall == 1), expected[stage][wall]);
    // A stage out of the table, as a damaged record may carry, names no effect.
    for (Sint32 stage : {-1, 5, 0x7fffffff})
        EXPECT_EQ(cVYRFireOccupant::GetEffectName(stage, false), nullptr) << stage;
}

TEST_F(FireOccupant, ResponderWeightNeverWrapsBelowZero)
{
    struct sCase
    {
        Uint32 start;
        Sint32 delta;
        Uint32 expected;
    };
    // A reduction beyond the weight stops at 0, as in 3 - 5. INT32_MIN has no positive counterpart
    // in 32 bits, so negating it as a signed value would overflow. The last sum, 0xfffffffe, fits
    // only because the weight is unsigned.
    const sCase cases[] = {{3, -5, 0}, {3, -3, 0},        {0, 2, 2},
                           {5, -2, 3}, {1, INT32_MIN, 0}, {0x7fffffff, 0x7fffffff, 0xfffffffe}};
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRFireOccupant> weighed(new cVYRFireOccupant());
        // A new fire starts at 0, so adding the start value sets it, and the call returns the new
        // weight.
        EXPECT_EQ(weighed->AdjustResponderWeight(static_cast<Sint32>(c.start)), c.start);
        EXPECT_EQ(weighed->AdjustResponderWeight(c.delta), c.expected) << c.start << " " << c.delta;
        EXPECT_EQ(weighed->GetResponderWeight(), c.expected);
    }
    EXPECT_EQ(fire->AdjustResponderWeight(3), 3u);
    EXPECT_EQ(fire->AdjustResponderWeight(-5), 0u);
    // The excess of the earlier reduction is forgotten: the result is 0 + 2, not 3 - 5 + 2.
    EXPECT_EQ(fire->AdjustResponderWeight(2), 2u);
}

TEST_F(FireOccupant, ADeadlineIsArmedThenClearedOncePassed)
{
    struct sStep
    {
        Uint32 value;
        Uint32 answer;
    };
    // The first value arms the deadline at 100. 50 and 100 have not passed it and are answered
    // with 100; 101 has, which clears it and answers 0. Then 7 arms it anew, and 0xffffffff lies
    // past 7 because the values compare as unsigned.
    const sStep steps[] = {{100, 100}, {50, 100}, {100, 100}, {101, 0}, {7, 7}, {0xffffffff, 0}};
    for (const sStep& step : steps)
        EXPECT_EQ(fire->CheckDeadline(step.value), step.answer) << step.value;
}

TEST_F(FireOccupant, FlamesAreShownAndHiddenTogether)
{
    SetCurves(1, 1);
    fire->SetTarget(target);
    fire->SetStage(0);
    ASSERT_EQ(fire->GetFlames().size(), 3u);
    // Hiding twice checks that the flag sets the state and does not toggle it.
    for (bool shown : {false, false, true})
    {
        fire->SetFlamesShown(shown);
        for (const auto& flame : fire->GetFlames())
            EXPECT_EQ(flame->shown, shown);
    }
}

// A city view in the given mode.
class cModeView final : public cView3DWinPlain
{
public:
    Uint32 GetViewLevelValue() const override { return mode; }
    Uint32 mode = 1;
};

// Flames made outside the city view's normal mode start hidden; without a view the mode is the
// one a new view starts in.
TEST_F(FireOccupant, FlamesFollowTheViewsModeAsTheyAreMade)
{
    SetCurves(1, 1);
    cModeView view;
    const struct
    {
        bool withView;
        Uint32 mode;
        // Without a view the mode in the row is not used. With one, only mode 1 shows the flames.
        bool shown;
    } cases[] = {{false, 0, true}, {true, 1, true}, {true, 2, false}, {true, 3, false}};
    for (const auto& c : cases)
    {
        view.mode = c.mode;
        VYRSetCachedView3DWin(c.withView ? &view : nullptr);
        // A fire has to be new for each row, since its flames take the mode at the moment they are
        // built.
        cKWRefPtr<cVYRFireOccupant> made(new cVYRFireOccupant());
        made->SetTarget(target);
        made->SetStage(0);
        ASSERT_FALSE(made->GetFlames().empty());
        for (const auto& flame : made->GetFlames())
            EXPECT_EQ(flame->shown, c.shown) << c.withView << " " << c.mode;
        made->Shutdown();
    }
    // The cached pointer refers to a local object, so it is cleared before the view goes out of
    // scope.
    VYRSetCachedView3DWin(nullptr);
}

TEST_F(FireOccupant, EachFlamePlaysTheEffectOfTheStageWhereItBurns)
{
    // The kinds keep the parts made for them. They are declared before the manager and therefore
    // outlive it.
    cStandInEffectKind roof1;
    cStandInEffectKind wall1;
    cStandInEffectKind roof2;
    cKWRefPtr<cVYREffectsManager> effects(new cVYREffectsManager());
    VYRAddStandInEffect(*effects, "fire_1", roof1);
    VYRAddStandInEffect(*effects, "wfire_1", wall1);
    // There is deliberately no "wfire_2" among these, so at stage 1 the wall flames find no
    // effect.
    VYRAddStandInEffect(*effects, "fire_2", roof2);
    testCity->subsystems[kVYRSubsystemEffectsManager] = effects.get();
    CacheCitySubsystems();
    SetCurves(1, 1);
    fire->Init();
    fire->SetTarget(target);
    fire->SetStage(0);
    const auto parts = [](const cStandInEffectKind& kind)
    {
        std::vector<cStandInEffectPart*> all;
        for (const auto& part : kind.parts)
            all.push_back(part.get());
        return all;
    };
    // Each flame makes exactly one part, of the kind that fits where it burns.
    ASSERT_EQ(roof1.parts.size() + wall1.parts.size(), fire->GetFlames().size());
    ASSERT_FALSE(wall1.parts.empty());
    for (const auto& flame : fire->GetFlames())
    {
        const cStandInEffectKind& kind = flame->wallFlame ? wall1 : roof1;
        const bool placed = std::any_of(
            kind.parts.begin(), kind.parts.end(),
            [&](const auto& part) {
                // A part is matched to its flame by height, the position in y, together with the
                // kind its placement carries.
                return part->parent.translation[1] == flame->position[1] && part->parent.kind == 5;
            });
        EXPECT_TRUE(placed) << "a flame's effect stands where it burns";
    }
    // Hiding stops the parts with mode 1 and leaves the start mode of 0 from the first start.
    // Showing starts them again with mode 1, and the stop mode stays as it was.
    const struct
    {
        bool shown;
        bool active;
        Uint32 startMode;
        Uint32 stopMode;
    } shows[] = {{false, false, 0, 1}, {true, true, 1, 1}};
    for (const auto& show : shows)
    {
        fire->SetFlamesShown(show.shown);
        for (cStandInEffectPart* part : parts(roof1))
        {
            EXPECT_EQ(part->active, show.active) << show.shown;
            EXPECT_EQ(part->startMode, show.startMode);
            EXPECT_EQ(part->stopMode, show.stopMode);
        }
    }

    // The next stage lets the old flames die out; a wall flame without an effect stays silent.
    fire->SetStage(1);
    // The change of stage stops the old parts with mode 0, unlike hiding, which uses 1.
    for (cStandInEffectPart* part : parts(wall1))
        EXPECT_EQ(part->stopMode, 0u);
    // The flames themselves are kept, so the roof needs as many new parts as it had old ones.
    EXPECT_EQ(roof2.parts.size(), roof1.parts.size());
    for (const auto& flame : fire->GetFlames())
        EXPECT_EQ(flame->effect != nullptr, !flame->wallFlame);
    fire->Shutdown();
    for (cStandInEffectPart* part : parts(roof2))
        EXPECT_FALSE(part->active);
    // Taken out of the city and the cache before it is shut down, so that nothing finds it through
    // them afterwards.
    testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
    CacheCitySubsystems();
    effects->Shutdown();
}

TEST_F(FireOccupant, ResamplingLeavesFlamesPlacedOnTheBoxWhereTheyAre)
{
    SetCurves(2, 2);
    fire->SetTarget(target);
    fire->SetStage(0);
    // The target has an attachment here, so the flames do not stay put merely for want of one.
    target->GetOrCreateAttachment();
    std::vector<std::vector<Float32>> before;
    // Positions are copied out, because resampling may write into the very flames being compared.
    for (const auto& flame : fire->GetFlames())
        before.emplace_back(flame->position, flame->position + 3);
    fire->ResampleFlames();
    ASSERT_EQ(fire->GetFlames().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(std::vector<Float32>(fire->GetFlames()[i]->position,
                                       fire->GetFlames()[i]->position + 3),
                  before[i]);
}

TEST_F(FireOccupant, AFireWithoutTargetBurnsAtTheOrigin)
{
    // The curves ask for three of each, but the counts are not taken from them without a target.
    // Only the additional flame is left.
    SetCurves(3, 3);
    EXPECT_TRUE(fire->SetTarget(nullptr));
    EXPECT_EQ(fire->GetRoofFlameCount(), 0u);
    fire->SetStage(0);
    ASSERT_EQ(fire->GetFlames().size(), 1u);
    EXPECT_EQ(fire->GetFlames()[0]->position[1], 0);

    fire->SetTarget(target);
    const Uint32 held = target->Count();
    fire->SetTarget(nullptr);
    // Setting null on a fire that holds a target gives up the one reference it took.
    EXPECT_EQ(target->Count(), held - 1);
}

// A fire version 3 record by hand: base record, intensity 9, stage 2, maximum stage 4, no
// target, then the flame count and the flames as given. A byte stream carries no reference.
void _WriteHandFire(cIKWWriteStream& out, Uint32 count,
                    const std::function<void(cIKWWriteStream&)>& flames)
{
    out.WriteUint16(3);
    // The base part is written by a real occupant, so this record follows the base format without
    // spelling it out here.
    cKWRefPtr<cVYROccupant> base(new cVYROccupant());
    base->Write(out);
    for (Uint32 value : {9u, 2u, 4u})
        out.WriteUint32(value);
    VYRWriteObjectRef(out, nullptr);
    // Written as given and not checked against the flames that follow, which lets a test announce
    // more than it writes.
    out.WriteUint32(count);
    flames(out);
}

std::vector<Uint8> _HandFireRecord(Uint32 count,
                                   const std::function<void(cIKWWriteStream&)>& flames)
{
    cBytesWriteStream out;
    _WriteHandFire(out, count, flames);
    return out.bytes;
}

// Writes the version, the wall flag, the facing, the position and then a placement. Only version 2
// gets the long placement. Any other number gets the short one, so versions 0 and 1 differ from a
// good record in the number alone.
void _HandFlame(cIKWWriteStream& out, Uint16 version, Uint32 facing)
{
    out.WriteUint16(version);
    out.WriteUint8(1);
    out.WriteUint32(facing);
    for (Float32 value : {1.0f, 2.0f, 3.0f})
        out.WriteFloat32(value);
    if (version == 2)
    {
        // The older full placement: rotation, translation, scale and a counter.
        for (int i = 0; i < 9; ++i)
            out.WriteFloat32(i % 4 == 0 ? 1.0f : 0.0f);
        // Three values of translation, then the scale of 1.
        for (Float32 value : {1.0f, 2.0f, 3.0f, 1.0f})
            out.WriteFloat32(value);
        out.WriteUint32(6);
    }
    else
    {
        // The short form starts with flags that say which parts follow. With only the translation
        // flagged, no rotation is written.
        out.WriteUint8(cVYROccupantTransform::kTranslated);
        for (Float32 value : {1.0f, 2.0f, 3.0f})
            out.WriteFloat32(value);
    }
}

TEST_F(FireOccupant, TheRecordKeepsStageStrengthAndFlamesButNoEffects)
{
    SetCurves(1, 2);
    fire->SetTarget(target);
    fire->SetIntensity(77);
    fire->AdjustResponderWeight(5);
    fire->SetOriginTag(0xabc);
    fire->CheckDeadline(1000);
    fire->SetStage(3);
    fire->Init();
    // Hides the flames of the source, so that the loaded ones being shown proves that this state
    // is not stored.
    fire->SetFlamesShown(false);
    const std::vector<Uint8> record = Record(*fire);
    // The version is a 16-bit value with its high byte first: 0, then 3.
    EXPECT_EQ(record[0], 0);
    EXPECT_EQ(record[1], 3);

    cKWRefPtr<cVYRFireOccupant> read(new cVYRFireOccupant());
    cBytesReadStream in(record);
    ASSERT_TRUE(read->Read(in));
    // All bytes must be used up; a rest would mean that reader and writer disagree on the layout.
    EXPECT_EQ(in.position, record.size());
    EXPECT_EQ(read->GetIntensity(), 77u);
    EXPECT_EQ(read->GetStage(), 3);
    EXPECT_EQ(read->GetMaximumStage(), cVYRFireOccupant::kDefaultMaximumStage);
    EXPECT_EQ(read->GetResponderWeight(), 0u);
    EXPECT_EQ(read->GetOriginTag(), 0u);
    // The source was armed at 1000. Had that been stored, the answer would be 1000; 5 shows that
    // this call arms a new deadline.
    EXPECT_EQ(read->CheckDeadline(5), 5u);
    // The counts come from a target, and the byte stream carried none. The flames come from the
    // record itself.
    EXPECT_EQ(read->GetRoofFlameCount(), 0u);
    ASSERT_EQ(read->GetFlames().size(), fire->GetFlames().size());
    for (size_t i = 0; i < read->GetFlames().size(); ++i)
    {
        const cVYRFireOccupant::sFlame& a = *fire->GetFlames()[i];
        const cVYRFireOccupant::sFlame& b = *read->GetFlames()[i];
        EXPECT_EQ(b.wallFlame, a.wallFlame);
        EXPECT_EQ(b.facing, a.facing);
        EXPECT_EQ(std::vector<Float32>(b.position, b.position + 3),
                  std::vector<Float32>(a.position, a.position + 3));
        EXPECT_EQ(b.placement.flags, a.placement.flags);
        // One entry outside the diagonal is enough to tell the sideways facings from an unrotated
        // placement.
        EXPECT_EQ(b.placement.rotation[0][2], a.placement.rotation[0][2]);
        // Until Init a loaded flame is not created; shown is not stored.
        EXPECT_FALSE(b.created);
        EXPECT_TRUE(b.shown);
    }
    EXPECT_FALSE(read->AreFlamesFromModel());
    // Init completes what Read leaves open: it puts the fire in its group and creates the loaded
    // flames.
    EXPECT_TRUE(read->Init());
    EXPECT_TRUE(read->IsInGroup(cVYRFireOccupant::kGroup));
    for (const auto& flame : read->GetFlames())
        EXPECT_TRUE(flame->created);
    // Writing the loaded fire gives the same bytes, so nothing that is stored is lost or altered
    // on the way.
    EXPECT_EQ(StoredRecord(*read), record);
    read->Shutdown();
}

TEST_F(FireOccupant, AnOlderFlameRecordBringsItsFullPlacement)
{
    const std::vector<Uint8> record = _HandFireRecord(2,
                                                      [](cIKWWriteStream& out)
                                                      {
                                                          // Both forms in one record: if the long one were
                                                          // read at the wrong length, the second flame would
                                                          // come out wrong.
                                                          _HandFlame(out, 2, 1);
                                                          _HandFlame(out, 3, 2);
                                                      });
    cBytesReadStream in(record);
    ASSERT_TRUE(fire->Read(in));
    EXPECT_EQ(in.position, record.size());
    EXPECT_EQ(fire->GetIntensity(), 9u);
    EXPECT_EQ(fire->GetStage(), 2);
    EXPECT_EQ(fire->GetMaximumStage(), 4u);
    ASSERT_EQ(fire->GetFlames().size(), 2u);
    const cVYROccupantTransform& older = fire->GetFlames()[0]->placement;
    EXPECT_EQ(older.changeCounter, 6);
    // Version 2 stores no flags, so both are set on reading, even though the matrix is the
    // identity.
    EXPECT_EQ(older.flags, cVYROccupantTransform::kRotated | cVYROccupantTransform::kTranslated);
    EXPECT_EQ(older.translation[2], 3);
    const cVYROccupantTransform& newer = fire->GetFlames()[1]->placement;
    EXPECT_EQ(newer.flags, cVYROccupantTransform::kTranslated);
    EXPECT_EQ(fire->GetFlames()[1]->facing, 2u);
    EXPECT_TRUE(fire->GetFlames()[1]->wallFlame);
}

TEST_F(FireOccupant, ARefusedRecordLeavesTheFireWithoutFlames)
{
    struct sCase
    {
        const char* what;
        std::vector<Uint8> record;
    };
    std::vector<Uint8> otherVersion = _HandFireRecord(0, [](cIKWWriteStream&) {});
    // Byte 1 is the low half of the version, which turns 3 into 2.
    otherVersion[1] = 2;
    std::vector<Uint8> cut = _HandFireRecord(2,
                                             [](cIKWWriteStream& out)
                                             {
                                                 _HandFlame(out, 3, 0);
                                                 _HandFlame(out, 3, 0);
                                             });
    // Three bytes less leaves the last float of the second flame incomplete.
    cut.resize(cut.size() - 3);
    // In two of the cases a good flame comes before the bad data, so a refusal must also drop what
    // was already read. The one with too many flames announces the limit but carries a single
    // flame.
    const sCase cases[] = {
        {"fire version 2", otherVersion},
        {"flame version 1 after a good one", _HandFireRecord(2,
                                                             [](cIKWWriteStream& out)
                                                             {
                                                                 _HandFlame(out, 3, 0);
                                                                 _HandFlame(out, 1, 0);
                                                             })},
        {"flame version 0",
         _HandFireRecord(1, [](cIKWWriteStream& out) { _HandFlame(out, 0, 0); })},
        {"too many flames",
         _HandFireRecord(kVYRMaxVectorCount, [](cIKWWriteStream& out) { _HandFlame(out, 3, 0); })},
        {"record cut short", cut},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRFireOccupant> refused(new cVYRFireOccupant());
        cBytesReadStream in(c.record);
        EXPECT_FALSE(refused->Read(in)) << c.what;
        EXPECT_TRUE(refused->GetFlames().empty()) << c.what;
        // Init after a refused read must not bring any flames back.
        refused->Init();
        EXPECT_TRUE(refused->GetFlames().empty()) << c.what;
        refused->Shutdown();
    }
}

TEST_F(FireOccupant, ASavedFireComesBackWithItsTarget)
{
    cKWRefPtr<cVYRFloraOccupant> plant(new cVYRFloraOccupant());
    plant->SetPosition(40, 2, 40);
    // No roof flame, one wall flame and the additional one give the two expected after loading.
    SetCurves(0, 1);
    fire->SetTarget(plant);
    fire->SetStage(1);
    cScratchSaveFile file;
    file.SaveRoot(kFireRootKey, {static_cast<cIVYRFireOccupant*>(fire.get())});

    void* raw = file.LoadRoot(kFireRootKey, kVYRFireOccupantIID, 1)[0];
    ASSERT_NE(raw, nullptr);
    cKWRefPtr<cIVYRFireOccupant> loaded;
    // The loaded object arrives as void*, so the cast has to name the very interface asked for by
    // id; another base could lie at a different address.
    loaded.Attach(static_cast<cIVYRFireOccupant*>(raw));
    ASSERT_NE(loaded->GetTarget(), nullptr);
    EXPECT_EQ(loaded->GetTarget()->GetOccupantType(), kVYROccupantTypeFlora);
    EXPECT_EQ(loaded->GetStage(), 1);
    auto* concrete = static_cast<cVYRFireOccupant*>(loaded.get());
    ASSERT_EQ(concrete->GetFlames().size(), 2u);
    // The x of the plant, which has no model here: the loaded flame still stands where it was
    // built.
    EXPECT_EQ(concrete->GetFlames()[1]->position[0], 40);
}

TEST_F(FireOccupant, AStoredFlameCountIsBoundByTheBytesLeft)
{
    // A count of more flames than the bytes left could hold is refused before any is read, and
    // the refused fire keeps no flames.
    struct sCase
    {
        Uint32 count;
        size_t flames;
    };
    // Three flames are always written. 500000 and 4 exceed what those bytes can hold and leave
    // none, while 3 fits exactly. The count of 4 shows that being one over is enough.
    for (const sCase c : {sCase{500000, 0}, sCase{4, 0}, sCase{3, 3}})
    {
        // Stored under the fire's class id, so the load makes a real fire and lets it read these
        // bytes.
        cKWRefPtr<cHandMadeRecord> handMade(
            new cHandMadeRecord(kVYRFireOccupantCID,
                                [&](cIKWWriteStream& out)
                                {
                                    _WriteHandFire(out, c.count,
                                                   [](cIKWWriteStream& flames)
                                                   {
                                                       for (int i = 0; i < 3; ++i)
                                                           _HandFlame(flames, 3, 0);
                                                   });
                                }));
        cScratchSaveFile file;
        file.SaveRoot(kFireRootKey, {handMade.get()});
        cKWRefPtr<cIVYRFireOccupant> loaded;
        loaded.Attach(static_cast<cIVYRFireOccupant*>(
            file.LoadRoot(kFireRootKey, kVYRFireOccupantIID, 1)[0]));
        // The load still returns a fire when its flames were refused; only the flame list tells
        // the cases apart.
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(static_cast<cVYRFireOccupant*>(loaded.get())->GetFlames().size(), c.flames)
            << c.count;
    }
}

} // namespace
