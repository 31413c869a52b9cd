/*
 * Saves automata and single state records through cScratchSaveFile, reads them into other objects
 * and compares single fields or whole byte vectors. Each test starts from the automaton of
 * MakeSaved, whose fixed contents give the body a known length after its states. For an older or
 * damaged record a test takes the bytes of SaveRecord, patches a word with SetWord, cuts fields
 * where needed and hands the result to LoadRecord. Offsets at and after the states are counted
 * back from the end of the body, so they move with its layout.
 */
#include "AutomataStandIns.h"

#include "automata/base/cVYRAutomatonBase.h"
#include "automata/controllers/cVYRAutomataAttractor.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "tests/city/ScratchSaveFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A kind that adds nothing, so that its record is the base body alone.
class cSavedTestKind : public cVYRAutomatonBase
{
public:
    cSavedTestKind() : cVYRAutomatonBase(0, {}) {}
    Uint32 GroupId() const { return mGroupId; }
    void SetGroupId(Uint32 id) { mGroupId = id; }
    bool LoadedFromSave() const { return mLoadedFromSave; }
    size_t ListenerCount() const { return mListeners.size(); }
    const std::vector<cVYRAutomatonStateRecord*>& States() const { return mStates; }
    cIVYRAutomataController* Controller() const { return mController.get(); }
    void SetController(cIVYRAutomataController* controller) { mController = controller; }
};

using cSavedRef = cKWRefPtr<cSavedTestKind>;

// Writes the low size bytes of value, least significant first: SetWord(bytes, 0, 7, 2) stores 07
// 00. That order has to match the saved record. An offset past the end throws from at() instead of
// growing the vector.
void SetWord(std::vector<Uint8>& bytes, size_t at, Uint32 value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        bytes.at(at + i) = Uint8(value >> (8 * i));
}

// Model key count, the one key, main key, instance, listener count, speed, fade, priority and
// group id follow the states of the automaton MakeSaved gives.
constexpr size_t kTailAfterStates = 4 + 12 + 12 + 4 + 4 + 16 + 16 + 1 + 4;

// Gives exactly one model key and no listener, which kTailAfterStates counts on: its parts add up
// to 73 bytes, 12 of them for this key. A second AddModelKey here would shift the offsets derived
// from that constant.
cSavedRef MakeSaved()
{
    cSavedRef automaton(new cSavedTestKind());
    const Float32 position[3] = {10.0f, 2.0f, 30.0f};
    automaton->SetPosition(position);
    const Float32 destination[3] = {40.0f, 0.0f, 50.0f};
    automaton->SetDestination(destination);
    // PushState keeps a copy of the flags in the new record, so the tests expect this same
    // 0x2000100 as mSavedFlags.
    automaton->SetFlag(0x2000100, true);
    automaton->SetUserValue(77);
    automaton->SetPriority(9);
    automaton->SetGroupId(0x4002);
    automaton->AddModelKey({0x5ad0e817, 0x1234, 0x5678});
    automaton->StartFade(0.5f, 2.0f);
    return automaton;
}

} // namespace

TEST(AutomatonPersistence, BodyAndStateRecordsReadBackEqual)
{
    cScratchSaveFile file;
    cSavedRef automaton = MakeSaved();
    // The first id ends up at the bottom of the stack and 30 on top, as the current state. Only 8
    // is locked.
    for (Uint32 id : {11u, 8u, 14u, 15u, 17u, 19u, 21u, 52u, 30u})
        ASSERT_TRUE(automaton->PushState(id, nullptr, 2500.0f, id == 8, 3, 0, nullptr)) << id;
    // FindState gives the base record. The cast holds because the id decides which class PushState
    // creates, so an id and its cast must be changed together.
    auto* wander = static_cast<cVYRAutomatonWanderState*>(automaton->FindState(11));
    wander->mTurnTimer = 1.5f;
    auto* eight = static_cast<cVYRAutomatonState8*>(automaton->FindState(8));
    eight->mValues[0] = -4;
    eight->mByte = 200;
    auto* fourteen = static_cast<cVYRAutomatonState14*>(automaton->FindState(14));
    // Five different values, 1 to 5, so that a swapped or skipped entry shows after loading.
    for (int i = 0; i < 5; ++i)
        fourteen->mValues[i] = Float32(i + 1);
    auto* attached = static_cast<cVYRAutomatonAttachedModelState*>(automaton->FindState(19));
    attached->mMode = 3;
    attached->mHold = true;

    std::vector<Uint8> saved;
    cSavedRef back = file.RoundTrip(*automaton, &saved);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->LoadedFromSave());
    // Saving the loaded copy again must give the same bytes, which also covers saved fields that
    // have no check of their own below.
    EXPECT_EQ(file.SaveRecord(*back), saved);
    Float32 v[3];
    back->GetPosition(v);
    EXPECT_FLOAT_EQ(v[2], 30.0f);
    back->GetDestination(v);
    EXPECT_FLOAT_EQ(v[0], 40.0f);
    EXPECT_TRUE(back->TestFlag(0x2000000));
    EXPECT_EQ(back->GetUserValue(), 77u);
    EXPECT_EQ(back->GetPriority(), 9u);
    EXPECT_EQ(back->GroupId(), 0x4002u);
    ASSERT_EQ(back->GetModelKeys().size(), 1u);
    EXPECT_EQ(back->GetModelKeys()[0].instance, 0x5678u);
    EXPECT_FLOAT_EQ(back->GetFadeLevel(), automaton->GetFadeLevel());

    ASSERT_EQ(back->States().size(), 9u);
    EXPECT_EQ(back->GetCurrentStateId(), 30u);
    const auto* eightBack = static_cast<cVYRAutomatonState8*>(back->FindState(8));
    EXPECT_EQ(eightBack->mValues[0], -4);
    EXPECT_EQ(eightBack->mByte, 200u);
    EXPECT_TRUE(eightBack->mLocked);
    EXPECT_EQ(eightBack->mAnimation, 3u);
    EXPECT_EQ(eightBack->mSavedFlags, 0x2000100u);
    const auto* fourteenBack = static_cast<cVYRAutomatonState14*>(back->FindState(14));
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(fourteenBack->mValues[i], Float32(i + 1)) << i;
    EXPECT_FLOAT_EQ(static_cast<cVYRAutomatonWanderState*>(back->FindState(11))->mTurnTimer, 1.5f);
    const auto* attachedBack = static_cast<cVYRAutomatonAttachedModelState*>(back->FindState(19));
    EXPECT_EQ(attachedBack->mMode, 3u);
    EXPECT_TRUE(attachedBack->mHold);
    // The index of each record must equal its place counted from the bottom, 0 to 8, and the null
    // template given at the push stays null.
    for (size_t i = 0; i < back->States().size(); ++i)
    {
        EXPECT_EQ(back->States()[i]->mIndex, i);
        EXPECT_FLOAT_EQ(back->States()[i]->mDuration, 2500.0f);
        EXPECT_EQ(back->States()[i]->mTemplate, nullptr);
    }
    back->Shutdown();
    automaton->Shutdown();
}

// Control 2 is on when the record is written, yet each mOnTime reads back as -1, while mExtra
// survives. A freshly pushed controlled state has control 4 on from the start, so loading one is
// not the same as pushing one.
TEST(AutomatonPersistence, ALoadedControlledStateHasEveryControlOff)
{
    cScratchSaveFile file;
    cSavedRef automaton = MakeSaved();
    ASSERT_TRUE(automaton->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
    auto* controlled =
        static_cast<cVYRAutomatonControlledState*>(automaton->FindState(kVYRStateControlled));
    controlled->mExtra = 0.75f;
    ASSERT_TRUE(automaton->SetControl(2, true));
    cSavedRef back = file.RoundTrip(*automaton);
    ASSERT_TRUE(back);
    const auto* loaded =
        static_cast<cVYRAutomatonControlledState*>(back->FindState(kVYRStateControlled));
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->mExtra, 0.75f);
    for (const auto& control : loaded->mControls)
        EXPECT_FLOAT_EQ(control.mOnTime, -1.0f);
    back->Shutdown();
    automaton->Shutdown();
}

TEST(AutomatonPersistence, OlderBodiesAndRecordsReadWithoutTheirLaterFields)
{
    cScratchSaveFile file;
    cSavedRef automaton = MakeSaved();
    const std::vector<Uint8> plain = file.SaveRecord(*automaton);

    // Version 7 ends before the group id.
    std::vector<Uint8> seven = plain;
    // The version is the first two bytes of the body and the group id the last four. Both edits
    // belong together: with the version left as it was, the reader would still look for the id
    // that is cut off.
    SetWord(seven, 0, 7, 2);
    seven.resize(seven.size() - 4);
    cSavedRef old(new cSavedTestKind());
    ASSERT_TRUE(file.LoadRecord(*old, &seven, true));
    EXPECT_EQ(old->GroupId(), 0u);

    // A state record of version 2 has no saved flags.
    ASSERT_TRUE(automaton->PushState(30, nullptr, -1.0f, false, 0, 0, nullptr));
    const std::vector<Uint8> withState = file.SaveRecord(*automaton);
    // The first save holds no state, so the difference in length is exactly the one state pushed
    // since. Nothing else that changes the length may happen between the two saves.
    const size_t stateSize = withState.size() - plain.size();
    // Steps back from the end over the 73 bytes of the tail and then over the state to reach its
    // first byte.
    const size_t stateAt = withState.size() - kTailAfterStates - stateSize;
    std::vector<Uint8> two = withState;
    // Inside the body four bytes come before the version of the state record, hence the + 4. A
    // record saved by itself has its version at offset 0.
    SetWord(two, stateAt + 4, 2, 2);
    // The saved flags are the last four bytes of the state. Erasing just them lets the tail close
    // up behind the shorter record.
    two.erase(two.begin() + std::ptrdiff_t(stateAt + stateSize - 4),
              two.begin() + std::ptrdiff_t(stateAt + stateSize));
    cSavedRef back(new cSavedTestKind());
    ASSERT_TRUE(file.LoadRecord(*back, &two, true));
    ASSERT_EQ(back->States().size(), 1u);
    EXPECT_EQ(back->States()[0]->mSavedFlags, 0u);
    EXPECT_EQ(automaton->GetCurrentState()->mSavedFlags, 0x2000100u);
    automaton->Shutdown();
}

TEST(AutomatonPersistence, LaterVersionsAndCountsBeyondTheRecordAreRefused)
{
    cScratchSaveFile file;
    cSavedRef automaton = MakeSaved();
    const std::vector<Uint8> plain = file.SaveRecord(*automaton);
    const size_t size = plain.size();
    // With no state pushed, the state count is the four bytes right before the tail.
    const size_t statesAt = size - kTailAfterStates - 4;
    // Each case spoils one word. Five model keys would take 60 of the 69 bytes after their count
    // and leave 9 where the main key needs 12. A listener count of 100 is followed by just 37
    // bytes of speed, fade, priority and group id.
    const struct
    {
        const char* what;
        size_t at;
        Uint32 value;
        size_t width;
    } cases[] = {
        {"body version 9", 0, 9, 2},
        {"state count", statesAt, 1, 4},
        {"huge state count", statesAt, 0x7fffffff, 4},
        {"model key count", statesAt + 4, 5, 4},
        {"huge model key count", statesAt + 4, 0xffffffff, 4},
        {"listener count", statesAt + 4 + 4 + 12 + 12 + 4, 100, 4},
    };
    for (const auto& c : cases)
    {
        std::vector<Uint8> bytes = plain;
        SetWord(bytes, c.at, c.value, c.width);
        cSavedRef read(new cSavedTestKind());
        EXPECT_FALSE(file.LoadRecord(*read, &bytes)) << c.what;
        // The mark is set even when the read is refused, so it tells that a load was tried and not
        // that it worked.
        EXPECT_TRUE(read->LoadedFromSave()) << c.what;
    }

    // A state record above version 3 is refused but stays on the stack.
    cVYRAutomatonStateRecord record(30);
    record.mSound = 5;
    std::vector<Uint8> later = file.SaveRecord(record);
    SetWord(later, 0, 4, 2);
    cVYRAutomatonStateRecord read(30);
    EXPECT_FALSE(file.LoadRecord(read, &later));
    std::vector<Uint8> three = file.SaveRecord(record);
    // The object that refused version 4 then takes the unchanged version 3 record, so a refusal
    // leaves it usable.
    EXPECT_TRUE(file.LoadRecord(read, &three, true));
    EXPECT_EQ(read.mSound, 5u);
}

TEST(AutomatonPersistence, TransientControllersAndUnsavableListenersAreNotWritten)
{
    cScratchSaveFile file;
    cSavedRef automaton = MakeSaved();
    const std::vector<Uint8> alone = file.SaveRecord(*automaton);

    cAutomataEventRecorder recorder;
    automaton->AddListener(&recorder);
    EXPECT_EQ(file.SaveRecord(*automaton), alone) << "an unsavable listener is neither counted";
    cSavedRef back = file.RoundTrip(*automaton);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ListenerCount(), 0u);

    cKWRefPtr<cVYRAutomataAttractor> attractor(new cVYRAutomataAttractor());
    attractor->SetFlag(kVYRControllerTransient, true);
    automaton->SetController(attractor);
    // The attractor is now both the controller of the automaton and the target of a state. While
    // transient it is left out in both places, but the state itself is saved and loads with a null
    // target.
    ASSERT_TRUE(automaton->PushState(30, attractor, -1.0f, false, 0, 0, nullptr));
    const std::vector<Uint8> transient = file.SaveRecord(*automaton);
    cSavedRef loaded(new cSavedTestKind());
    ASSERT_TRUE(file.LoadRecord(*loaded, &transient, true));
    EXPECT_EQ(loaded->Controller(), nullptr);
    ASSERT_EQ(loaded->States().size(), 1u);
    EXPECT_EQ(loaded->States()[0]->mTarget.get(), nullptr);

    // Nothing but the flag changes between the two saves, so the flag alone decides whether the
    // reference is written.
    attractor->SetFlag(kVYRControllerTransient, false);
    EXPECT_NE(file.SaveRecord(*automaton), transient) << "a lasting controller is referred to";
    // The recorder is declared after the automaton and so is destroyed before it. It has to leave
    // the listener list while it still exists.
    automaton->RemoveListener(&recorder);
    automaton->Shutdown();
}
