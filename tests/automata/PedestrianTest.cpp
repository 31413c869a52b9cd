#include "automata/VYRAutomataGlobals.h"
#include "automata/base/cVYRAutomataStateTemplate.h"
#include "automata/pedestrians/VYRCrowdMessages.h"
#include "automata/pedestrians/VYRPedestrianTuning.h"
#include "automata/pedestrians/cVYRPedestrian.h"
#include "automata/pedestrians/cVYRPedestrianOneShot.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "tests/automata/PedestrianStandIns.h"
#include "tests/city/ScratchSaveFile.h"
#include "util/cPXMersenneTwister.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// Turns a tuned speed per hour into the speed a walker holds: 2 becomes 2/3600, about 0.00056.
constexpr Float32 kPedHour = 1.0f / 3600.0f;

// Walker makes a pedestrian that the occupant manager does not know; File adds it there, which the
// crowding checks need to find it. Filed walkers are taken out again before the base shuts the
// occupant manager down.
class cPedestrianTest : public cPedFixture
{
protected:
    cKWRefPtr<cPedWalker> Walker(Float32 x, Float32 z)
    {
        cKWRefPtr<cPedWalker> walker(new cPedWalker());
        walker->Place(x, 0.0f, z);
        return walker;
    }
    // Files the walker with the occupant manager, as the city does once it is shown.
    void File(cPedWalker& walker)
    {
        // A failed ASSERT leaves only this helper, not the test. The walker is then not recorded,
        // so TearDown removes just those that were inserted.
        ASSERT_TRUE(city->occupants->InsertOccupant(&walker, 0));
        // A reference of its own keeps the walker alive until TearDown, which runs after the
        // test's local pointers are gone.
        filed.emplace_back(&walker);
    }
    void TearDown() override
    {
        for (const cKWRefPtr<cPedWalker>& walker : filed)
            city->occupants->RemoveOccupant(walker.get(), false, 0);
        filed.clear();
        cPedFixture::TearDown();
    }
    std::vector<cKWRefPtr<cPedWalker>> filed;
};

} // namespace

TEST(PedestrianPool, PagesHoldAsManyPedestriansAsFitAndLargerKindsUseTheHeap)
{
    cVYRAutomataRecordPool& pool = cVYRPedestrian::GetPool();
    // What is left of a page after its header, divided by the block size and rounded down; a
    // remainder too small for a block stays unused.
    const Uint32 fit = static_cast<Uint32>(
        ((Uint32{1} << kVYRAutomataRecordPageLog2) - cPXFixedSizePool::kFirstBlockOffset) /
        sizeof(cVYRPedestrian));
    EXPECT_EQ(pool.GetBlockBytes(), sizeof(cVYRPedestrian));
    EXPECT_EQ(pool.GetBlocksPerPage(), fit);
    // The division rounds down as well: with 10 blocks to a page the count would be 30 / 4 = 7.
    EXPECT_EQ(pool.GetReturnCount(), fit * 3 / 4) << "a full page rejoins at three quarters";
    cKWRefPtr<cVYRPedestrian> plain(new cVYRPedestrian());
    cKWRefPtr<cVYRPedestrianOneShot> larger(new cVYRPedestrianOneShot());
    // The precondition of the case: an object larger than a block cannot come from the pool, so
    // the class has to tell the two apart by size both when allocating and when freeing.
    EXPECT_GT(sizeof(cVYRPedestrianOneShot), sizeof(cVYRPedestrian));
    // Pages are looked at only when the pool is the real source of blocks; otherwise the sizes and
    // the two frees are what is checked.
    if (pool.GetSource() == PXBlockSource::kPooled)
    {
        EXPECT_NE(pool.GetCurrentPage(), nullptr) << "made before the first pedestrian";
        EXPECT_NE(pool.GetPage(larger.get()), pool.GetPage(plain.get()));
    }
    // Under the sanitizers a pooled block freed as a heap block, or the reverse, is reported.
    plain.Reset();
    larger.Reset();
}

TEST(PedestrianDraws, WalkingSpeedFromTheSortedRangePerHour)
{
    // The ends may come in either order, and the upper one is left out: 5 to 10 and 10 to 5 both
    // give 5 to 9, and 0 to 1 gives 0. Equal ends are the exception and give that value, since the
    // range between them is empty.
    const struct
    {
        Uint32 range[2];
        Uint32 low, high;
    } cases[] = {{{2, 2}, 2, 2}, {{5, 10}, 5, 9}, {{10, 5}, 5, 9}, {{0, 1}, 0, 0}};
    // The fixed seed makes each run draw the same speeds.
    cPXMersenneTwister random(3);
    for (const auto& c : cases)
        for (int i = 0; i < 40; ++i)
        {
            const Float32 perHour = VYRDrawWalkingSpeed(c.range, random) * 3600.0f;
            // The margin covers the rounding of dividing by 3600 and multiplying back.
            EXPECT_GE(perHour, c.low - 0.001f) << c.range[0] << "-" << c.range[1];
            EXPECT_LE(perHour, c.high + 0.001f) << c.range[0] << "-" << c.range[1];
        }
}

TEST_F(cPedestrianTest, WalksAtTheTunedSpeedAsAPedestrian)
{
    // Equal ends make the drawn speed certain. They must be set before the walker is made, because
    // it draws its speed on construction.
    VYRGetPedestrianTuning().speedRange[0] = 2;
    VYRGetPedestrianTuning().speedRange[1] = 2;
    cKWRefPtr<cVYRPedestrian> walker(new cVYRPedestrian());
    EXPECT_FLOAT_EQ(walker->GetMaxSpeed(), 2.0f * kPedHour);
    EXPECT_FLOAT_EQ(walker->GetSpeed(), 2.0f * kPedHour) << "at once, no ramp";
    EXPECT_EQ(walker->GetOccupantType(), kVYRPedestrianOccupantType);
    EXPECT_EQ(walker->GetClassID(), kVYRPedestrianCID);
    EXPECT_EQ(walker->GetRadius(), 0.5f);
    cKWRefPtr<cIKWUnknown> asked;
    ASSERT_TRUE(walker->QueryInterface(kVYRPedestrianCID, asked.AsPPVoid()));
    // The cast goes through the automaton base because a pedestrian is an occupant too; the
    // interface asked for has to be this base's pointer.
    EXPECT_EQ(asked.get(), static_cast<cIKWUnknown*>(static_cast<cIVYRAutomaton*>(walker.get())));
}

TEST_F(cPedestrianTest, FacesHorizontallyAndPointsAtWhatIsNotOnTopOfIt)
{
    cKWRefPtr<cPedWalker> walker = Walker(10, 10);
    // The height is dropped before the direction is brought to length 1. Normalised with it, x
    // would come out as 1 / sqrt(26), about 0.2, instead of 1.
    const Float32 up[3] = {1.0f, 5.0f, 0.0f};
    walker->MoveTo(nullptr, up);
    Float32 direction[3];
    walker->GetDirection(direction);
    EXPECT_FLOAT_EQ(direction[0], 1.0f);
    EXPECT_EQ(direction[1], 0.0f);

    // A point nearer than a small tolerance gives the fixed direction (0, 0, 1) instead of a
    // division by almost zero; it is not the walker's own facing, which is (1, 0, 0) by now.
    // Unlike facing, this direction keeps its height, as the point straight above shows. The last
    // offset is (3, 0, 4) with length 5, hence 0.6 and 0.8.
    const struct
    {
        Float32 point[3];
        Float32 expected[3];
    } cases[] = {
        {{10, 0, 10}, {0, 0, 1}},
        {{10.000005f, 0, 10}, {0, 0, 1}},
        {{10, 3, 10}, {0, 1, 0}},
        {{13, 0, 14}, {0.6f, 0, 0.8f}},
    };
    for (const auto& c : cases)
    {
        Float32 out[3];
        walker->GetDirectionTo(c.point, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-5f) << c.point[0] << " " << c.point[1];
    }
}

TEST_F(cPedestrianTest, PushesTheFirstOtherPedestrianWithinAUnit)
{
    cKWRefPtr<cPedWalker> self = Walker(10, 10);
    cKWRefPtr<cPedWalker> same = Walker(10, 10);
    cKWRefPtr<cPedWalker> half = Walker(10.5f, 10);
    cKWRefPtr<cPedWalker> far = Walker(11, 10);
    const Float32 point[3] = {10, 0, 10};

    // On the same spot there is no direction to push in, so a random level push is drawn, each
    // part from -0.5 up to but not including 0.5. Repeating it gives the bounds a fair trial.
    for (int i = 0; i < 20; ++i)
    {
        cVYROccupantRefList near{self.get(), same.get()};
        ASSERT_TRUE(self->PushOneNeighbour(near, point));
        EXPECT_FALSE(self->IsPushPending()) << "never itself";
        ASSERT_TRUE(same->IsPushPending());
        const Float32* push = same->GetPushVector();
        EXPECT_GE(push[0], -0.5f);
        EXPECT_LT(push[0], 0.5f);
        EXPECT_EQ(push[1], 0.0f);
        EXPECT_GE(push[2], -0.5f);
        EXPECT_LT(push[2], 0.5f);
    }

    // The list order decides: the walker one unit away is passed over, the one at half a unit is
    // pushed, and the search ends before the last.
    cVYROccupantRefList order{far.get(), half.get(), same.get()};
    const Float32 clear[3] = {};
    // Wipes the random push left by the loop, so that a second push in this check would show.
    same->SetPush(clear);
    ASSERT_TRUE(self->PushOneNeighbour(order, point));
    EXPECT_FALSE(far->IsPushPending()) << "one unit away is not within reach";
    ASSERT_TRUE(half->IsPushPending());
    // The push is the neighbour's offset from the point, 10.5 - 10 = 0.5, which doubles its
    // distance to one unit and so takes it just out of reach.
    EXPECT_FLOAT_EQ(half->GetPushVector()[0], 0.5f) << "pushed its own offset further away";
    EXPECT_EQ(same->GetPushVector()[0], 0.0f) << "only one neighbour a check";

    cVYROccupantRefList none{far.get(), self.get()};
    EXPECT_FALSE(self->PushOneNeighbour(none, point));
}

TEST_F(cPedestrianTest, ABlockedStepTakesThePendingPushOrStandsStill)
{
    // With a speed of 0 a walker cannot cover ground by itself, so any movement below comes from a
    // push.
    VYRGetPedestrianTuning().speedRange[0] = 0;
    VYRGetPedestrianTuning().speedRange[1] = 0;
    cKWRefPtr<cPedWalker> checker = Walker(100, 100);
    cKWRefPtr<cPedWalker> other = Walker(100.5f, 100);
    File(*checker);
    File(*other);
    const Float32 toward[3] = {-1, 0, 0};

    const Float32 here[3] = {100, 0, 100};
    // Time adds up over the calls: 499 is not enough, and the 1 of the next call completes the 500
    // that a check needs.
    EXPECT_FALSE(checker->CheckCrowding(here, 499.0f)) << "only every half second";
    EXPECT_TRUE(checker->CheckCrowding(here, 1.0f));
    ASSERT_TRUE(other->IsPushPending());

    // The other's own check finds the checker, so its step is blocked: the push moves it.
    EXPECT_TRUE(other->StepInDirection(toward, 500.0f));
    Float32 at[3];
    other->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 101.0f);
    EXPECT_FALSE(other->IsPushPending());

    // Blocked again without a push: it stays where it is.
    checker->Place(101.0f, 0, 100.4f);
    // Refiles the checker at its new place, 0.4 from the other, where the next search has to find
    // it.
    city->occupants->MoveOccupant(checker.get(), false);
    EXPECT_FALSE(other->StepInDirection(toward, 500.0f));
    other->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 101.0f);
}

TEST_F(cPedestrianTest, ReactsToACrowdEventByItsKindUnlessItIgnoresAttractors)
{
    // Kind 0 leads to reaction state 2 and the other kinds tried to state 1, the largest value
    // included. A walker that ignores attractors refuses and keeps its state, speed and facing.
    const struct
    {
        bool ignores;
        Uint32 kind;
        bool reacts;
        Uint32 state;
    } cases[] = {{false, 0, true, 2},
                 {false, 7, true, 1},
                 {false, 0xffffffff, true, 1},
                 {true, 0, false, 0}};
    const Float32 event[3] = {20, 4, 10};
    for (const auto& c : cases)
    {
        cKWRefPtr<cPedWalker> walker = Walker(10, 10);
        walker->SetFlag(kVYRAutomatonFlagIgnoreAttractors, c.ignores);
        // Starting from a target of 0 makes the change visible: a reaction sets the target to the
        // full speed, a refusal leaves it at 0.
        walker->SetSpeedNow(0.0f);
        EXPECT_EQ(walker->React(event, c.kind), c.reacts) << c.kind;
        EXPECT_EQ(walker->GetReactionState(), c.state) << c.kind;
        Float32 direction[3];
        walker->GetDirection(direction);
        if (c.reacts)
        {
            EXPECT_FLOAT_EQ(direction[0], 1.0f) << "turned to the event, level";
            EXPECT_FLOAT_EQ(walker->SpeedTarget(), walker->GetMaxSpeed());
        }
        else
            EXPECT_EQ(walker->SpeedTarget(), 0.0f) << "untouched";
    }
}

TEST_F(cPedestrianTest, EnteringAStateSetsItsFlags)
{
    constexpr Uint32 kPaths = kVYRGroundFlagIgnorePaths;
    constexpr Uint32 kAttract = kVYRAutomatonFlagIgnoreAttractors;
    constexpr Uint32 kRoads = kVYRAutomatonFlagIgnoreRoads;
    constexpr Uint32 kSelf = kVYRAutomatonFlagSelfControl;
    // The flags in the second column are on before the state is entered, so the last column proves
    // that entering turned them off. States 5 and 12 turn off ignoring paths, while 2, 3, 4 and 9
    // turn it on; state 7 leaves both flags on.
    const struct
    {
        Uint32 state;
        Uint32 before;
        Uint32 set;
        Uint32 clear;
    } cases[] = {
        {2, kAttract, kPaths, kAttract},
        {3, kAttract, kPaths, kAttract},
        {4, kAttract, kSelf | kPaths, kAttract},
        {5, kAttract | kPaths, 0, kAttract | kPaths},
        {9, kAttract, kSelf | kPaths, kAttract},
        {12, kAttract | kPaths, 0, kAttract | kPaths},
        {7, kAttract | kPaths, kAttract | kPaths, 0},
    };
    // Cells are 16 units wide, so the walkers at (8, 8) stand in the middle of this one.
    Road(0, 0);
    for (const auto& c : cases)
    {
        cKWRefPtr<cPedWalker> walker = Walker(8, 8);
        walker->SetFlag(c.before, true);
        ASSERT_TRUE(walker->PushState(c.state, nullptr, 0.0f, false, 0, 0, nullptr)) << c.state;
        // Each wanted flag is tested by itself, so that one flag being on cannot stand for the
        // others. The loop ends when the bit is shifted out of the 32-bit value and leaves 0.
        for (Uint32 bit = 1; bit != 0; bit <<= 1)
        {
            if (c.set & bit)
            {
                EXPECT_TRUE(walker->TestFlag(bit)) << c.state << " " << std::hex << bit;
            }
        }
        EXPECT_FALSE(walker->TestFlag(c.clear)) << c.state;
    }
    cKWRefPtr<cPedWalker> leaving = Walker(8, 8);
    ASSERT_TRUE(leaving->PushState(1, nullptr, 0.0f, false, 0, 0, nullptr));
    EXPECT_TRUE(leaving->TestFlag(kPaths) && leaving->TestFlag(kAttract) &&
                leaving->TestFlag(kRoads));
}

TEST_F(cPedestrianTest, WanderingWithoutAConnectedNeighbourKeepsTheRememberedCell)
{
    // A single piece has no neighbour to wander to, so no next cell can be remembered and both
    // values stay at -1.
    Road(0, 0);
    cKWRefPtr<cPedWalker> walker = Walker(8, 8);
    ASSERT_TRUE(walker->PushState(8, nullptr, 0.0f, false, 0, 0, nullptr));
    EXPECT_TRUE(walker->TestFlag(kVYRAutomatonFlagSelfControl | 0x10000 | 0x1000000));
    EXPECT_FLOAT_EQ(walker->SpeedTarget(), 5.0f * kPedHour);
    // The cast is valid only because state 8 was just pushed, and the pointer is not used after
    // the state is popped.
    auto* state = static_cast<cVYRAutomatonState8*>(walker->GetCurrentState());
    EXPECT_EQ(state->mValues[0], -1);
    EXPECT_LT(state->mByte, 4);
    for (int tick = 0; tick < 3; ++tick)
    {
        EXPECT_TRUE(walker->UpdateState(10.0f));
        EXPECT_EQ(state->mValues[0], -1) << "the choice is made again on the next tick";
        EXPECT_EQ(state->mValues[1], -1);
        EXPECT_LT(state->mByte, 4);
    }
    EXPECT_FALSE(walker->IsRemoving());

    // Off the network it fades out.
    walker->Place(40, 0, 40);
    EXPECT_FALSE(walker->UpdateState(10.0f));
    EXPECT_TRUE(walker->IsRemoving());
    walker->PopState();
    EXPECT_FALSE(walker->TestFlag(0x10000)) << "cleared when state 8 is left";
}

TEST_F(cPedestrianTest, WatchingChangesAnimationOnlyAmongSeveralNames)
{
    Road(0, 0);
    const struct
    {
        std::vector<std::string> names;
        bool changes;
    } cases[] = {{{"cheer"}, false}, {{"cheer", "clap"}, true}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cPedWalker> walker = Walker(8, 8);
        // Frame 9 is the last of the model's 10, so the animation is at its end and the state may
        // pick another.
        walker->AddModel().current = 9;
        cVYRAutomataStateTemplate entry;
        entry.mStateId = 3;
        entry.mAnimations = c.names;
        cAutomataControllerStandIn target;
        ASSERT_TRUE(walker->PushState(3, &target, 0.0f, false, 0, 0, &entry));
        // Drops whatever entering the state played, leaving only what the update plays.
        walker->played.clear();
        EXPECT_TRUE(walker->UpdateState(10.0f));
        if (c.changes)
        {
            ASSERT_EQ(walker->played.size(), 1u);
            // The choice may fall on either name, the current one included.
            EXPECT_TRUE(walker->played[0] == "cheer" || walker->played[0] == "clap");
        }
        else
            EXPECT_TRUE(walker->played.empty());
        // The target is declared after the walker and so is destroyed before it; the state that
        // was given it has to go first.
        walker->ClearStates();
    }
    cKWRefPtr<cPedWalker> alone = Walker(8, 8);
    ASSERT_TRUE(alone->PushState(3, nullptr, 0.0f, false, 0, 0, nullptr));
    EXPECT_FALSE(alone->UpdateState(10.0f)) << "nothing to watch";
}

TEST_F(cPedestrianTest, SettingATargetOnFireStartsAFireOfArsonAndLeaves)
{
    cKWRefPtr<cPedWalker> building = Walker(30, 30);
    cAutomataControllerStandIn target;
    // A controller that answers with an occupant, through which the state finds the building to
    // burn. The building is itself a walker, as only its occupant side matters here.
    struct cOwned : cAutomataControllerStandIn
    {
        cIVYROccupant* owner = nullptr;
        cIVYROccupant* GetOccupant() const override { return owner; }
    } owned;
    owned.owner = building.get();
    cKWRefPtr<cPedWalker> walker = Walker(8, 8);
    ASSERT_TRUE(walker->PushState(12, &owned, 0.0f, false, 0, 0, nullptr));
    EXPECT_TRUE(walker->UpdateState(10.0f));
    ASSERT_EQ(disasters.fires.buildings.size(), 1u);
    EXPECT_EQ(disasters.fires.buildings[0], static_cast<cIVYROccupant*>(building.get()));
    // Comparing the whole list shows that the cause was set exactly once.
    EXPECT_EQ(disasters.fires.causes, std::vector<Uint32>{2});
    EXPECT_EQ(walker->GetCurrentStateId(), 1u) << "replaced by the leaving state";
    walker->ClearStates();
}

TEST_F(cPedestrianTest, LosingItsRoadRemovesItUnlessItWandersOrFollows)
{
    Road(0, 0);
    // State 0 stands for a walker with no state pushed. The network piece is let go in each case;
    // only the removal depends on the state.
    const struct
    {
        Uint32 state;
        bool removed;
    } cases[] = {{0, true}, {2, true}, {8, false}, {9, false}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cPedWalker> walker = Walker(8, 8);
        if (c.state)
        {
            ASSERT_TRUE(walker->PushState(c.state, nullptr, 0.0f, false, 0, 0, nullptr));
        }
        // Clears any removal begun while entering the state, so that the check below sees only
        // what EndTrip does.
        walker->SetRemoving(false);
        walker->EndTrip();
        EXPECT_EQ(walker->IsRemoving(), c.removed) << c.state;
        EXPECT_EQ(walker->GetNetworkOccupant(), nullptr);
        walker->ClearStates();
    }
}

TEST_F(cPedestrianTest, RecordKeepsThePushAndReactionAndRefusesOtherVersions)
{
    cScratchSaveFile file;
    cKWRefPtr<cPedWalker> walker = Walker(10, 10);
    const Float32 push[3] = {0.25f, 0.0f, -0.5f};
    walker->SetPush(push);
    const Float32 event[3] = {0, 0, 0};
    walker->React(event, 0);
    const std::vector<Uint8> saved = file.SaveRecord(*walker);
    ASSERT_GE(saved.size(), 2u);
    // The record opens with its version in two bytes, low byte first, which makes 5 here.
    EXPECT_EQ(saved[0] | saved[1] << 8, 5);

    cKWRefPtr<cPedWalker> back(new cPedWalker());
    ASSERT_TRUE(file.LoadRecord(*back, &saved, true));
    EXPECT_TRUE(back->IsPushPending());
    EXPECT_FLOAT_EQ(back->GetPushVector()[2], -0.5f);
    // State 2 comes from the reaction to kind 0 above, so the value was carried by the record and
    // is not that of a new walker.
    EXPECT_EQ(back->GetReactionState(), 2u);
    EXPECT_FLOAT_EQ(back->GetAnimationRate(), 0.01f);

    // One version below and one above the current are refused alike. Changing the low byte is
    // enough, as the rest of the record stays valid.
    for (const Uint8 version : {4, 6})
    {
        std::vector<Uint8> other = saved;
        other[0] = version;
        cKWRefPtr<cPedWalker> refused(new cPedWalker());
        EXPECT_FALSE(file.LoadRecord(*refused, &other)) << int{version};
        EXPECT_FALSE(refused->IsPushPending()) << "nothing read past the version";
    }
    // The version is untouched, so the failure comes from running out of data near the end.
    std::vector<Uint8> cut(saved.begin(), saved.end() - 2);
    cKWRefPtr<cPedWalker> shortened(new cPedWalker());
    EXPECT_FALSE(file.LoadRecord(*shortened, &cut)) << "a record cut short";
}

TEST_F(cPedestrianTest, AroundALotItTurnsBackAtTheLotsEdgeAndWalksOnInside)
{
    cKWRefPtr<cPedManager> manager(new cPedManager());
    city->pedestrians = manager.get();
    Road(5, 5);
    Road(6, 5);
    // The pieces are held by pointer, so these references stay valid however the list grows.
    cGroundPiece& here = *pieces[0];
    cGroundPiece& next = *pieces[1];
    // The last two numbers of the key are the sides entered and left: from 0 to 2 runs from x 80
    // to 96, and from 2 to 0 runs back.
    const Uint32 east = PathKey(0, 0, 2);
    const Uint32 west = PathKey(0, 2, 0);
    here.Path(east, {{80, 0, 88}, {96, 0, 88}});
    here.Path(west, {{96, 0, 88}, {80, 0, 88}});
    next.Path(east, {{96, 0, 88}, {112, 0, 88}});
    struct cLotTarget : cAutomataControllerStandIn
    {
        cIVYROccupant* owner = nullptr;
        cIVYROccupant* GetOccupant() const override { return owner; }
    };
    class cLot : public cPedWalker
    {
    public:
        void GetCellRect(Sint32 (&out)[4]) const override { std::copy(rect, rect + 4, out); }
        Sint32 rect[4] = {};
    };
    // The walker reaches the east edge of cell (5, 5). With the lot away at cells 0 to 1 it takes
    // the path back on the same piece; with the lot on its own cell it goes on into cell (6, 5).
    const struct
    {
        Sint32 rect[4];
        cGroundPiece* piece;
        Uint32 key;
    } cases[] = {
        {{0, 0, 1, 1}, &here, west},
        {{5, 5, 5, 5}, &next, east},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cLot> lot(new cLot());
        std::copy(c.rect, c.rect + 4, lot->rect);
        cLotTarget target;
        target.owner = lot.get();
        cKWRefPtr<cPedWalker> walker = Walker(96, 88);
        ASSERT_TRUE(walker->PushState(6, &target, 0.0f, false, 0, 0, nullptr));
        ASSERT_TRUE(walker->StartOnPath(&here, east, false));
        walker->Place(96, 0, 88);
        // Standing at the path's end with the destination reached makes the next update choose a
        // new path.
        walker->SetFlag(kVYRAutomatonFlagReachedDest, true);
        EXPECT_TRUE(walker->UpdateState(10.0f)) << c.rect[0];
        EXPECT_EQ(walker->GetNetworkOccupant(), c.piece) << c.rect[0];
        EXPECT_EQ(walker->GetPathKey(), c.key) << std::hex << walker->GetPathKey();
        // Takes the walker off its state and path, so that nothing of this case stays on the
        // pieces both cases share.
        walker->ClearStates();
        walker->Shutdown();
        walker->SetPath(nullptr, 0, nullptr, false);
    }
    city->pedestrians = nullptr;
}

TEST(PedestrianTuning, ShortArraysKeepTheirDefaultsAndAnEmptyOffsetRangeIsTheWidest)
{
    // Given values replace the defaults one by one from the front: one threshold of 0.5 leaves 0.6
    // and 0 behind it, and a fourth threshold or third play count is ignored. Offsets missing from
    // the property count as -1 and 1 instead.
    const struct
    {
        std::vector<Float32> offsets;
        std::vector<Float32> thresholds;
        std::vector<Uint8> plays;
        Float32 offset[2];
        Float32 threshold[3];
        Uint8 play[2];
    } cases[] = {
        {{}, {0.5f}, {7}, {-1.0f, 1.0f}, {0.5f, 0.6f, 0.0f}, {7, 10}},
        {{-0.2f}, {0.9f, 0.4f, 0.1f, 9.0f}, {1, 2, 3}, {-0.2f, 1.0f}, {0.9f, 0.4f, 0.1f}, {1, 2}},
        {{-2.0f, 3.0f}, {}, {}, {-2.0f, 3.0f}, {1.0f, 0.6f, 0.0f}, {3, 10}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        // Set even when empty, because an empty offset property differs from none at all: it
        // widens the range to -1 and 1. The other two are left out when empty and keep their
        // defaults.
        SetPropertyFloat32Array(set, 0x29dd40c1, c.offsets);
        if (!c.thresholds.empty())
            SetPropertyFloat32Array(set, 0xa9d6cc18, c.thresholds);
        if (!c.plays.empty())
            SetPropertyUint8Array(set, 0x6a09f630, c.plays);
        sVYRPedestrianTuning tuning;
        tuning.Read(set);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_FLOAT_EQ(tuning.offsetRange[i], c.offset[i]) << c.offsets.size();
            EXPECT_EQ(tuning.oneShotPlays[i], c.play[i]) << c.plays.size();
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(tuning.crewThresholds[i], c.threshold[i]) << c.thresholds.size();
        EXPECT_EQ(tuning.speedRange[0], 5u) << "missing: the default";
    }
    sVYRPedestrianTuning untouched;
    // Without a property set nothing is read, and the lower offset stays at its default of -0.5,
    // not the -1 of an empty property.
    untouched.Read(nullptr);
    EXPECT_FLOAT_EQ(untouched.offsetRange[0], -0.5f);
}

TEST_F(cPedestrianTest, AWalkerThatWasStoppedReturnsToItsFirstAnimationAndAWaitingOneFreezes)
{
    cKWRefPtr<cPedWalker> walker = Walker(8, 8);
    cPedModel& model = walker->AddModel();
    // There is no road here, so the walker is put under its own control and told to ignore paths
    // before it is updated.
    walker->SetFlag(kVYRAutomatonFlagSelfControl | kVYRGroundFlagIgnorePaths, true);
    walker->SetFlag(kVYRAutomatonFlagReachedDest, true);
    walker->SetFlag(kVYRAutomatonFlagStopped, true);
    walker->Update(0, 10.0f);
    EXPECT_EQ(walker->played, std::vector<std::string>{"#0"}) << "it was stopped before";
    EXPECT_EQ(model.rate, 0.01f);
    EXPECT_EQ(model.ticks, 1) << "walking on its own it animates while stopped";

    walker->played.clear();
    walker->SetFlag(kVYRAutomatonFlagStopped, false);
    // No longer stopped, it does not start the first animation again.
    walker->Update(0, 10.0f);
    EXPECT_TRUE(walker->played.empty());

    // A pedestrian waiting on its route freezes.
    walker->SetFlag(kVYRAutomatonFlagSelfControl | kVYRGroundFlagIgnorePaths, false);
    walker->SetFlag(kVYRAutomatonFlagStopped, true);
    const int before = model.ticks;
    // Called directly so that only the animation step counts. It reports success although the
    // model is not advanced; the count is taken just before because the earlier updates tick the
    // model too.
    EXPECT_TRUE(walker->StepAnimation(10.0f));
    EXPECT_EQ(model.ticks, before);
}
