/*
 * Checks the automaton base class through a minimal subclass: starting values, interface queries,
 * reference counting, flags, timed transitions, and links to listeners and other automata. Each
 * test builds its own objects, so no state passes from one to the next. Lifetime is observed from
 * outside, by a flag that the destructor sets and by a probe that reads the reference count. The
 * merging of flags and the transition record are tested directly, without an automaton.
 */
#include "automata/base/cVYRAutomatonBase.h"
#include "city/cIVYROccupant.h"
#include "framework/KWFrameWorkIDs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The smallest kind: it tells when it is destroyed.
class cBaseTestKind : public cVYRAutomatonBase
{
public:
    // The destroyed flag is optional, but when given it has to outlive the object, since the
    // destructor writes through it.
    explicit cBaseTestKind(const cKWPersistResourceKey& key = {}, bool* destroyed = nullptr)
        : cVYRAutomatonBase(7, key), mDestroyed(destroyed)
    {
    }
    ~cBaseTestKind() override
    {
        if (mDestroyed)
            *mDestroyed = true;
    }
    // Reads the count without changing it, as Release returns what is left after the extra
    // reference is given back. Somebody must already hold a reference: from zero, the Release here
    // would be the last one and destroy the object.
    Uint32 Count()
    {
        AddRef();
        return Release();
    }

private:
    bool* mDestroyed;
};

// Taking the array by reference makes the compiler insist on exactly three elements. A failure is
// reported at a line in this helper, so the printed values have to tell which call it came from.
void ExpectVec(const Float32 (&v)[3], Float32 x, Float32 y, Float32 z)
{
    EXPECT_FLOAT_EQ(v[0], x);
    EXPECT_FLOAT_EQ(v[1], y);
    EXPECT_FLOAT_EQ(v[2], z);
}

} // namespace

TEST(AutomatonBase, ConstructionGivesTheFieldTableValues)
{
    cKWRefPtr<cBaseTestKind> automaton(new cBaseTestKind());
    Float32 v[3];
    automaton->GetPosition(v);
    ExpectVec(v, -1, -2, -3);
    automaton->GetDestination(v);
    ExpectVec(v, -1, -2, -3);
    EXPECT_TRUE(automaton->GetDirection(v));
    ExpectVec(v, 1, 0, 0);
    EXPECT_FLOAT_EQ(automaton->GetSpeed(), 1.0f / 36.0f);
    EXPECT_FLOAT_EQ(automaton->GetMaxSpeed(), 1.0f / 36.0f);
    EXPECT_FLOAT_EQ(automaton->GetFadeLevel(), 1.0f);
    EXPECT_FLOAT_EQ(automaton->GetRadius(), 0.0f);
    Float32 low[3];
    Float32 high[3];
    automaton->GetOccupant()->GetBoundingBox(low, high);
    // Low above high is the sign of an empty box; a box at a single point would have them equal.
    EXPECT_GT(low[0], high[0]) << "an automaton without models has an empty box";
    EXPECT_EQ(automaton->GetOccupantType(), 0x49d57875u);
    // The occupant's TestFlags and the automaton's TestFlag read different sets: 0x10 is set here,
    // while the loop below finds every automaton flag clear, 0x10 included.
    EXPECT_TRUE(automaton->TestFlags(0x10));
    EXPECT_TRUE(automaton->GetModelKeys().empty()) << "instance 0 names no model";
    EXPECT_EQ(automaton->GetUserValue(), 0u);
    EXPECT_EQ(automaton->GetPriority(), 0u);
    EXPECT_EQ(automaton->GetLinkedAutomaton(), nullptr);
    for (Uint32 bit = 0; bit < 32; ++bit)
        EXPECT_FALSE(automaton->TestFlag(1u << bit)) << bit;
}

TEST(AutomatonBase, AKeyWithAnInstanceBecomesTheFirstModelKey)
{
    // The instance is the last of the three numbers. Here it is 0x10, so the key is kept; the
    // default key of the test above has instance 0 and yields an empty list.
    const cKWPersistResourceKey key{0x5ad0e817, 0x1234, 0x10};
    cKWRefPtr<cBaseTestKind> automaton(new cBaseTestKind(key));
    ASSERT_EQ(automaton->GetModelKeys().size(), 1u);
    EXPECT_EQ(automaton->GetModelKeys()[0], key);
}

TEST(AutomatonBase, AnswersItsFiveInterfacesAndNothingElse)
{
    cKWRefPtr<cBaseTestKind> automaton(new cBaseTestKind());
    cIVYRAutomaton* self = automaton.get();
    const struct
    {
        Uint32 iid;
        // Each interface is a separate base with its own address inside the object. The casts must
        // name the exact base, because once the pointer is a void* nothing adjusts it any more.
        void* expected;
    } cases[] = {
        {1, self},
        {0xa9b40f05, self},
        {0x26bb767e, static_cast<cIVYROccupant*>(automaton.get())},
        {0x452294aa, static_cast<cIKWMessageTarget*>(automaton.get())},
        {0xe4fda3d4, static_cast<cIKWSerializableObject*>(automaton.get())},
    };
    for (const auto& c : cases)
    {
        void* out = nullptr;
        ASSERT_TRUE(automaton->QueryInterface(c.iid, &out)) << std::hex << c.iid;
        EXPECT_EQ(out, c.expected) << std::hex << c.iid;
        // A granted query adds a reference, which is given back here. Without this the final count
        // would be 6 and the object would never be destroyed.
        static_cast<cIKWUnknown*>(self)->Release();
    }
    for (Uint32 iid : {0u, 2u, 0x098f9bf4u, 0x6a1857f8u, 0xbb11a53eu})
    {
        // A non-null marker, so that a refused query which writes null would be noticed too.
        void* out = &iid;
        EXPECT_FALSE(automaton->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_EQ(out, &iid) << "a refused query leaves the pointer alone";
    }
    EXPECT_EQ(automaton->Count(), 1u) << "every granted query was given back";
}

TEST(AutomatonBase, TheOccupantsLastReleaseDestroysTheAutomaton)
{
    bool destroyed = false;
    // A bare pointer instead of cKWRefPtr, so that the test decides itself which Release comes
    // last.
    cIVYRAutomaton* automaton = new cBaseTestKind({}, &destroyed);
    automaton->AddRef();
    cIVYROccupant* occupant = nullptr;
    ASSERT_TRUE(KWQuery(automaton, kVYROccupantIID, &occupant));
    cIKWMessageTarget* target = nullptr;
    ASSERT_TRUE(KWQuery(automaton, kKWMessageTargetIID, &target));
    // Three references exist by now: one from AddRef and one from each query. The count goes 3, 2,
    // 1 with the automaton still alive, and the occupant's Release takes it to 0. All three
    // pointers are dead after that.
    automaton->Release();
    target->Release();
    EXPECT_FALSE(destroyed);
    occupant->Release();
    EXPECT_TRUE(destroyed);
}

TEST(AutomatonBase, FlagsSetClearAndTestAnyBitOfTheMask)
{
    cKWRefPtr<cBaseTestKind> automaton(new cBaseTestKind());
    automaton->SetFlag(0x8 | 0x4000, true);
    EXPECT_TRUE(automaton->TestFlag(0x8));
    EXPECT_TRUE(automaton->TestFlag(0x1 | 0x4000)) << "one bit of the mask is enough";
    EXPECT_FALSE(automaton->TestFlag(0x1 | 0x2));
    // Clears only the bits in the mask: 0x4008 becomes 0x4000.
    automaton->SetFlag(0x8, false);
    EXPECT_FALSE(automaton->TestFlag(0x8));
    EXPECT_TRUE(automaton->TestFlag(0x4000));

    const struct
    {
        // Pointers to interface methods; calling them through a still reaches the overrides, as
        // virtual dispatch applies. Each row proves that the named setter and getter work on the
        // same bit that TestFlag sees.
        void (cIVYRAutomaton::*set)(bool);
        bool (cIVYRAutomaton::*test)() const;
        Uint32 bit;
    } shortcuts[] = {
        {&cIVYRAutomaton::SetRemoving, &cIVYRAutomaton::IsRemoving, 0x1},
        {&cIVYRAutomaton::SetSelfControlled, &cIVYRAutomaton::IsSelfControlled, 0x2},
        {&cIVYRAutomaton::SetSpecialRoute, &cIVYRAutomaton::HasSpecialRoute, 0x40},
    };
    cIVYRAutomaton& a = *automaton;
    for (const auto& s : shortcuts)
    {
        (a.*s.set)(true);
        EXPECT_TRUE((a.*s.test)()) << s.bit;
        EXPECT_TRUE(a.TestFlag(s.bit)) << s.bit;
        (a.*s.set)(false);
        EXPECT_FALSE(a.TestFlag(s.bit)) << s.bit;
    }
    a.SetFlag(0x4, true);
    EXPECT_TRUE(a.HasReachedDestination());
    EXPECT_FALSE(a.TestFlagBit27());
    // 0x8000000 is 1 << 27. The check before it shows that the other bits set by now do not count.
    a.SetFlag(0x8000000, true);
    EXPECT_TRUE(a.TestFlagBit27());
}

TEST(AutomatonBase, LeavingAStateRestoresTheBitsOutsideTheKeptMask)
{
    const struct
    {
        Uint32 atEntry;
        Uint32 now;
        // Every row agrees with atEntry | (now & 0x600c001). In the last one, 0x4000 is a kept bit
        // and 0x10000 was there at entry, so the result is 0x14000. A kept bit can thus be gained
        // during a state but not lost by leaving it.
        Uint32 expected;
    } cases[] = {
        {0x0, 0x1, 0x1},             // removed during the state: stays removed
        {0x8, 0x0, 0x8},             // a cleared ordinary bit comes back
        {0x0, 0x8 | 0x2, 0x0},       // set ordinary bits go again
        {0x2000000, 0x0, 0x2000000}, // a kept bit set at entry stays
        {0x0, 0x600c001, 0x600c001}, // all five kept bits set during the state
        {0x10000, 0x4000, 0x14000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VYRFlagsOnLeavingState(c.now, c.atEntry), c.expected)
            << std::hex << c.atEntry << " " << c.now;
}

TEST(AutomatonBase, TransitionRecordsEaseAndEnd)
{
    // Value with no time is the target, and the fraction is clamped.
    const struct
    {
        // The four numbers are start, target, duration and elapsed time, both times in seconds.
        // The value runs in a straight line: {0, 2, 4, 1} gives 0 + 2 * 1/4 = 0.5. Elapsed 9 of 4
        // is held at the target, and elapsed -1 at the start.
        cVYRFader t;
        Float32 value;
    } values[] = {
        {{0.0f, 2.0f, 0.0f, 5.0f}, 2.0f},  {{0.0f, 2.0f, -1.0f, 0.5f}, 2.0f},
        {{0.0f, 2.0f, 4.0f, 1.0f}, 0.5f},  {{0.0f, 2.0f, 4.0f, 9.0f}, 2.0f},
        {{1.0f, 3.0f, 2.0f, -1.0f}, 1.0f}, {{1.0f, 3.0f, 2.0f, 1.0f}, 2.0f},
    };
    for (const auto& c : values)
        EXPECT_FLOAT_EQ(c.t.GetValue(), c.value) << c.t.mTime << " " << c.t.mElapsed;

    cVYRFader fade{1.0f, 1.0f, 0.0f, 0.0f};
    fade.SetTarget(1.0f, 3.0f);
    EXPECT_FLOAT_EQ(fade.mTime, 0.0f) << "the same target starts nothing";
    fade.SetTarget(0.0f, 2.0f);
    EXPECT_FLOAT_EQ(fade.mFrom, 1.0f);
    EXPECT_FLOAT_EQ(fade.GetValue(), 1.0f);
    // Advance takes milliseconds while SetTarget takes seconds: 500 ms of 2 s is a quarter of the
    // way from 1 to 0, hence 0.75.
    fade.Advance(500.0f);
    EXPECT_FLOAT_EQ(fade.GetValue(), 0.75f);
    fade.SetTarget(0.0f, 10.0f);
    EXPECT_FLOAT_EQ(fade.mTime, 2.0f) << "a running transition to the same target goes on";
    fade.SetTarget(0.5f, 1.0f);
    EXPECT_FLOAT_EQ(fade.mFrom, 0.75f) << "a new target starts from the current value";
    // 1500 ms overshoots the 1 s duration. The transition then ends by making the target the new
    // start and zeroing both times, so the value rests at 0.5 and the next transition begins
    // there.
    fade.Advance(1500.0f);
    EXPECT_FLOAT_EQ(fade.mTime, 0.0f);
    EXPECT_FLOAT_EQ(fade.mElapsed, 0.0f);
    EXPECT_FLOAT_EQ(fade.mFrom, 0.5f);
    EXPECT_FLOAT_EQ(fade.GetValue(), 0.5f);
    fade.Advance(100.0f);
    EXPECT_FLOAT_EQ(fade.mElapsed, 0.0f) << "an ended transition does not move";
}

TEST(AutomatonBase, SpeedAndFadeSlotsDriveTheirTransitions)
{
    cKWRefPtr<cBaseTestKind> automaton(new cBaseTestKind());
    automaton->StartFade(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(automaton->GetFadeLevel(), 0.5f) << "no time: at once";
    // With a duration the speed does not jump: no time has passed yet, so the old speed is still
    // reported.
    automaton->SetTargetSpeed(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(automaton->GetSpeed(), 1.0f / 36.0f);
}

TEST(AutomatonBase, HooksAnswerTheBaseConstants)
{
    cKWRefPtr<cBaseTestKind> automaton(new cBaseTestKind());
    cIVYRAutomaton& a = *automaton;
    // The base accepts this setter and the next one but ignores the values, so the getters keep
    // answering 3 and 0. User value and priority, further down, are really stored.
    a.SetCategoryCode(9);
    EXPECT_EQ(a.GetCategoryCode(), 3u);
    a.SetShortCode(12);
    EXPECT_EQ(a.GetShortCode(), 0u);
    EXPECT_TRUE(a.OnCollision(&a, 0));
    EXPECT_EQ(a.FindNearestOther(1000.0f), nullptr);
    EXPECT_EQ(a.GetAutomaton(), &a);
    EXPECT_EQ(a.GetOccupant(), a.AsOccupant());
    a.SetUserValue(0xabcd);
    EXPECT_EQ(a.GetUserValue(), 0xabcdu);
    a.SetPriority(254);
    EXPECT_EQ(a.GetPriority(), 254u);
}

TEST(AutomatonBase, ListenersAreKeptOnceAndTheLinkedAutomatonIsCounted)
{
    cKWRefPtr<cBaseTestKind> automaton(new cBaseTestKind());
    cKWRefPtr<cBaseTestKind> leader(new cBaseTestKind());
    // Counts are compared with this starting value, so the test shows what the link and the
    // listener add without relying on the absolute number.
    const Uint32 before = leader->Count();
    automaton->SetLinkedAutomaton(leader.get());
    EXPECT_EQ(automaton->GetLinkedAutomaton(), leader.get());
    EXPECT_EQ(leader->Count(), before + 1);
    // Setting null is how the link is undone, and it gives back the reference taken on the leader.
    automaton->SetLinkedAutomaton(nullptr);
    EXPECT_EQ(leader->Count(), before);

    cIKWMessageTarget* target = leader.get();
    automaton->AddListener(target);
    automaton->AddListener(target);
    EXPECT_EQ(leader->Count(), before + 1) << "a listener is kept once";
    // One removal is enough although the listener was added twice, since the second AddListener
    // took neither an entry nor a reference.
    automaton->RemoveListener(target);
    EXPECT_EQ(leader->Count(), before);
}
