/*
 * Drives a cVYREffect directly, with recording objects around it in place of real components and a
 * real manager. The fixture binds the effect to its manager and description index, each test picks
 * flags through Init, adds components and then starts, stops or places the effect. What the effect
 * does is read back from the calls its components received and the counters in the manager. Start
 * and finish messages travel through a real message server and reach the recorder when its queue
 * is processed, so a test must process the queue before it looks at them.
 */
#include "effects/cVYREffect.h"
#include "tests/effects/EffectsManagerDefaults.h"

#include "effects/VYREffectCellRect.h"

#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "render/models/VYRModelControls.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "util/KWRect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{

// A component that records what it is told.
class cEffectTestComponent final : public cIVYREffectInstance
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // Counts references without ever deleting: the tests hold these components as fixture members
    // or locals, so the count must not end their lives.
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    void Start(Uint32 mode) override
    {
        active = true;
        starts.push_back(mode);
    }
    void Stop(Uint32 mode) override
    {
        stops.push_back(mode);
        // Mode 0 is recorded but leaves the component playing, so a test can see the effect wait
        // for its components after a soft stop. Modes 1 and 2 end it at once.
        if (mode != 0)
            active = false;
    }
    bool IsActive() const override { return active; }
    void SetTransform(const cVYREffectTransform& l, const cVYREffectTransform& p) override
    {
        local = l;
        parent = p;
        ++placements;
    }
    void Update(Float32 dt) override { updated += dt; }
    bool SetParameter(Uint32 id, const Uint32* values, Uint32 count) override
    {
        // Copies the values, because the caller's array may be gone by the time a test compares
        // them.
        parameters.push_back({id, std::vector<Uint32>(values, values + count)});
        return takesParameters;
    }
    bool SetDynamicParameter(Uint32 id, const void* values, Uint32) override
    {
        dynamicId = id;
        // Keeps the bare pointer, which is good for comparing addresses while the caller's values
        // still exist.
        dynamicValues = values;
        return takesParameters;
    }
    Uint32 refs = 0;
    bool active = false;
    // The answer given to both parameter calls. Tests clear it to see what the effect reports when
    // no component accepts a value.
    bool takesParameters = true;
    std::vector<Uint32> starts;
    std::vector<Uint32> stops;
    cVYREffectTransform local;
    cVYREffectTransform parent;
    Uint32 placements = 0;
    Float32 updated = 0;
    std::vector<std::pair<Uint32, std::vector<Uint32>>> parameters;
    Uint32 dynamicId = 0;
    const void* dynamicValues = nullptr;
};

// Counts the start and stop actions an effect asks for, without carrying any out. Like the
// component, it is never deleted through Release, as the fixture owns it.
class cEffectTestManager final : public cEffectsManagerDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void Update(Float32) override {}
    using cEffectsManagerDefaults::CreateEffect;
    // Finds no effect by name and clears the result. Overriding this overload would hide the base
    // class's other CreateEffect overloads, which the using declaration above keeps visible.
    bool CreateEffect(const char*, cIVYREffect** out) override
    {
        *out = nullptr;
        return false;
    }
    void DoStartActions(cVYREffect&) override { ++startActions; }
    void DoStopActions(cVYREffect&) override { ++stopActions; }
    Uint32 refs = 0;
    Uint32 startActions = 0;
    Uint32 stopActions = 0;
};

class cEffectTestRecorder final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is fixed because the recorder is a fixture member; the message server's references
    // have no bearing on its lifetime.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // Stores the object without taking a reference, so it serves for identity checks and must
        // not be used once the effect is gone.
        seen.push_back({message->GetType(), message->GetData(1), message->GetObject2()});
        return true;
    }
    struct sSeen
    {
        Uint32 type;
        Uint32 data;
        cIKWUnknown* object;
    };
    std::vector<sSeen> seen;
};

// Builds a pure translation. The kind is assigned outright, so a caller that adds a rotation
// afterwards must OR its bit in.
cVYREffectTransform EffectAt(Float32 x, Float32 y, Float32 z)
{
    cVYREffectTransform t;
    t.translation[0] = x;
    t.translation[1] = y;
    t.translation[2] = z;
    t.kind = cVYREffectTransform::kTranslationSet;
    return t;
}

class EffectObject : public ::testing::Test
{
protected:
    // The framework is made current and the server registered and initialised before any effect
    // exists. The effect is left without a record, since each test chooses its own flags through
    // Init.
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        messages->Init();
        messages->AddTarget(&recorder, kStartMessage);
        messages->AddTarget(&recorder, kFinishMessage);
        effect = new cVYREffect();
        effect->SetManager(&manager);
        effect->SetDescriptionIndex(0);
    }
    void TearDown() override
    {
        // The effect goes first, while the manager, the server and the components still exist.
        // Left to the destructors, first and second would die before it, because members are
        // destroyed in reverse order of declaration.
        effect.Reset();
        messages->Shutdown();
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
    }
    // May be called again within a test to change the flags; components already added stay with
    // the effect.
    void Init(Uint16 flags)
    {
        sVYREffectRecord record;
        record.flags = flags;
        record.startMessageType = kStartMessage;
        record.startData1 = 11;
        effect->Init(record);
    }
    // Clears the recorder before processing the queue, so the result holds just what this call
    // delivered. Calling it and ignoring the result discards messages that are already waiting.
    std::vector<cEffectTestRecorder::sSeen> Posted()
    {
        recorder.seen.clear();
        messages->ProcessQueue(100);
        return recorder.seen;
    }

    // The two types the recorder is registered for; a message of another type does not reach it.
    static constexpr Uint32 kStartMessage = 0x5eed0001;
    static constexpr Uint32 kFinishMessage = 0x5eed0002;
    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cEffectTestRecorder recorder;
    cEffectTestManager manager;
    cKWRefPtr<cVYREffect> effect;
    cEffectTestComponent first;
    cEffectTestComponent second;
};

TEST_F(EffectObject, AnswersItsTwoInterfacesOnly)
{
    void* out = nullptr;
    ASSERT_TRUE(effect->QueryInterface(kVYREffectInstanceIID, &out));
    EXPECT_EQ(out, static_cast<cIVYREffectInstance*>(effect.get()));
    // Gives back the reference a successful query adds, so that the reset in TearDown drops the
    // last one.
    effect->Release();
    EXPECT_FALSE(effect->QueryInterface(0x12345678, &out));
}

TEST_F(EffectObject, StandsAtItsOwnPlacementWithinItsParents)
{
    // Starts at -1 so that a zero shows GetPosition really wrote the value.
    Float32 at[3] = {-1.0f, -1.0f, -1.0f};
    ASSERT_TRUE(effect->GetPosition(at));
    EXPECT_EQ(at[0], 0.0f) << "unplaced, it stands at the origin";
    cVYREffectTransform parent;
    parent.kind = cVYREffectTransform::kTranslationSet | cVYREffectTransform::kRotationSet;
    // A quarter turn about the vertical: local x runs along world -z.
    parent.rotation[0][0] = 0.0f;
    parent.rotation[0][2] = 1.0f;
    parent.rotation[2][0] = -1.0f;
    parent.rotation[2][2] = 0.0f;
    parent.translation[0] = 100.0f;
    parent.translation[2] = 200.0f;
    cVYREffectTransform local;
    local.kind = cVYREffectTransform::kTranslationSet;
    local.translation[0] = 5.0f;
    local.translation[1] = 2.0f;
    // The cases run in order on one effect, and the placement stays once made. In the second,
    // local (5, 2, 0) turns to (0, 2, -5), and adding the parent's (100, 0, 200) gives (100, 2,
    // 195).
    const struct
    {
        bool placeLocal;
        Float32 expected[3];
    } cases[] = {{false, {100.0f, 0.0f, 200.0f}}, {true, {100.0f, 2.0f, 195.0f}}};
    effect->SetTransform(parent);
    for (const auto& c : cases)
    {
        if (c.placeLocal)
            effect->Place(local);
        ASSERT_TRUE(effect->GetPosition(at));
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(at[i], c.expected[i]) << c.placeLocal << " " << i;
    }
}

TEST_F(EffectObject, StartsAndStopsItsComponentsAndTheManagersActions)
{
    Init(0);
    effect->AddComponent(&first, cVYREffectTransform());
    effect->Start(0);
    EXPECT_TRUE(effect->IsActive());
    EXPECT_EQ(first.starts, std::vector<Uint32>{0});
    EXPECT_EQ(manager.startActions, 1u);
    const auto seen = Posted();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, kStartMessage);
    EXPECT_EQ(seen[0].data, 11u);
    EXPECT_EQ(seen[0].object, static_cast<cIVYREffect*>(effect.get()));
    // A soft stop lets the components die out.
    effect->Stop(0);
    EXPECT_TRUE(effect->IsActive());
    EXPECT_TRUE(effect->IsStopping());
    effect->Stop(2);
    EXPECT_FALSE(effect->IsActive());
    // One stop action in all, although Stop was called twice.
    EXPECT_EQ(manager.stopActions, 1u);
    // Without a manager nothing happens.
    effect->Detach();
    effect->Start(0);
    EXPECT_FALSE(effect->IsActive());
}

TEST_F(EffectObject, SoftStopIsImmediateWithFlag2)
{
    Init(cVYREffect::kFlagSoftStopIsImmediate);
    effect->AddComponent(&first, cVYREffectTransform());
    effect->Start(0);
    effect->Stop(0);
    // The soft stop arrives at the component as mode 1, which ends it, so the effect is inactive
    // without a call to CheckFinished.
    EXPECT_EQ(first.stops, std::vector<Uint32>{1});
    EXPECT_FALSE(effect->IsActive());
}

TEST_F(EffectObject, FinishesWhenTheComponentsThatKeepItAliveEnd)
{
    Init(0);
    effect->AddComponent(&first, cVYREffectTransform(), cVYREffect::kComponentPassive);
    effect->SetFinishMessage(kFinishMessage, 42);
    effect->Start(0);
    // Empties the queue of the start message, so that the finish message is the single one seen
    // below.
    Posted();
    // The passive component is still playing, but it does not keep the effect alive.
    EXPECT_TRUE(first.IsActive());
    // The check itself ends the effect and posts the finish message, beyond returning the answer.
    EXPECT_TRUE(effect->CheckFinished());
    EXPECT_FALSE(effect->IsActive());
    const auto seen = Posted();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, kFinishMessage);
    EXPECT_EQ(seen[0].data, 42u);

    // An effect that was never given a manager or a record counts as finished.
    cKWRefPtr<cVYREffect> unbound(new cVYREffect());
    EXPECT_TRUE(unbound->CheckFinished());
}

TEST_F(EffectObject, FinishRules)
{
    // Without flags the effect lasts as long as its component plays. kFlagNeverFinishes keeps it
    // alive even with an idle component, and kFlagFinishesAfterStop needs a stop as well as an
    // idle component.
    const struct
    {
        Uint16 flags;
        bool componentActive;
        bool softStopped;
        bool finished;
    } cases[] = {
        {0, true, false, false},
        {0, false, false, true},
        {cVYREffect::kFlagNeverFinishes, false, false, false},
        {cVYREffect::kFlagFinishesAfterStop, false, false, false},
        {cVYREffect::kFlagFinishesAfterStop, false, true, true},
    };
    for (const auto& c : cases)
    {
        // Declared before the effect so that it outlives the effect's reference to it.
        cEffectTestComponent part;
        cKWRefPtr<cVYREffect> e(new cVYREffect());
        e->SetManager(&manager);
        e->SetDescriptionIndex(3);
        sVYREffectRecord record;
        record.flags = c.flags;
        e->Init(record);
        e->AddComponent(&part, cVYREffectTransform());
        e->Start(0);
        // Has to follow Start, which sets the component active.
        part.active = c.componentActive;
        if (c.softStopped)
            e->Stop(0);
        EXPECT_EQ(e->CheckFinished(), c.finished) << c.flags;
        e->Detach();
    }
}

TEST_F(EffectObject, ComponentsReceiveTheirOffsetWithinTheLocalTransform)
{
    Init(0);
    effect->AddComponent(&first, EffectAt(1, 0, 0));
    effect->SetParentTransform(EffectAt(100, 0, 0));
    effect->SetLocalTransform(EffectAt(0, 0, 5));
    // Offset (1, 0, 0) combined with local (0, 0, 5) reaches the component as (1, 0, 5), while the
    // parent passes through unchanged.
    EXPECT_EQ(first.local.translation[0], 1.0f);
    EXPECT_EQ(first.local.translation[2], 5.0f);
    EXPECT_EQ(first.parent.translation[0], 100.0f);
    // With flag 3 the parent carries the local transform and the component only its offset.
    Init(cVYREffect::kFlagFoldLocal);
    // Setting the transforms again hands them to the component under the new flags: the parent
    // becomes (100, 0, 0) plus (0, 0, 5), that is (100, 0, 5).
    effect->SetParentTransform(EffectAt(100, 0, 0));
    effect->SetLocalTransform(EffectAt(0, 0, 5));
    EXPECT_EQ(first.local.translation[0], 1.0f);
    EXPECT_EQ(first.local.translation[2], 0.0f);
    EXPECT_EQ(first.parent.translation[0], 100.0f);
    EXPECT_EQ(first.parent.translation[2], 5.0f);
}

TEST_F(EffectObject, StripsRotationsWithFlag6)
{
    Init(cVYREffect::kFlagStripRotations);
    effect->AddComponent(&first, cVYREffectTransform());
    cVYREffectTransform turned = EffectAt(3, 0, 4);
    turned.rotation[0][0] = 0;
    turned.rotation[0][2] = 1;
    turned.rotation[2][0] = -1;
    turned.rotation[2][2] = 0;
    // ORs the bit in to keep the translation bit from EffectAt. The effect must then drop the
    // rotation from both the matrix and the kind, yet keep the translation.
    turned.kind |= cVYREffectTransform::kRotationSet;
    effect->SetParentTransform(turned);
    EXPECT_EQ(first.parent.rotation[0][0], 1.0f);
    EXPECT_EQ(first.parent.kind, cVYREffectTransform::kTranslationSet);
    EXPECT_EQ(first.parent.translation[0], 3.0f);
}

TEST_F(EffectObject, TurnsWithTheViewAboutItsOwnPosition)
{
    cVYRViewTransform view;
    view.rotation = 1;
    VYRSetCurrentViewTransform(&view);
    Init(cVYREffect::kFlagTurnWithView);
    effect->AddComponent(&first, EffectAt(2, 0, 0));
    effect->SetParentTransform(EffectAt(100, 0, 50));
    // The view is a local, so the global pointer must not outlast it. The turn is already in the
    // component's transforms by now.
    VYRSetCurrentViewTransform(nullptr);
    // Quarter turn 1: x' = -z, z' = x about (100, 50); the component's offset (2, 0) turns.
    Float32 point[3] = {first.local.translation[0], first.local.translation[1],
                        first.local.translation[2]};
    // Applies the parent to the component's local position, so the check holds however the turn is
    // split between the two. Offset (2, 0) turns to (0, 2), which puts the point at (100, 52).
    VYRTransformModelPoint(first.parent, point);
    EXPECT_FLOAT_EQ(point[0], 100.0f);
    EXPECT_FLOAT_EQ(point[2], 52.0f);
    EXPECT_EQ(first.parent.kind & 5, 5);
}

TEST_F(EffectObject, ParameterTableKeepsOneCountPerId)
{
    Init(0);
    effect->AddComponent(&first, cVYREffectTransform());
    const Uint32 three[3] = {1, 2, 3};
    const Uint32 four[4] = {4, 5, 6, 7};
    // The count must match the id exactly: 19 takes three values and refuses four, 20 refuses
    // three, and 5 refuses none at all.
    EXPECT_TRUE(effect->SetParameter(19, three, 3));
    EXPECT_FALSE(effect->SetParameter(20, three, 3));
    EXPECT_FALSE(effect->SetParameter(19, four, 4));
    EXPECT_FALSE(effect->SetParameter(5, four, 0));
    // Later components get the stored values again.
    effect->AddComponent(&second, cVYREffectTransform());
    effect->ReapplyParameters();
    ASSERT_FALSE(second.parameters.empty());
    EXPECT_EQ(second.parameters.back().first, 19u);
    EXPECT_EQ(second.parameters.back().second, std::vector<Uint32>(three, three + 3));
    first.takesParameters = false;
    second.takesParameters = false;
    // Id 2 with four values still fails when every component declines, so the result also reflects
    // the components' answers.
    EXPECT_FALSE(effect->SetParameter(2, four, 4));
    Init(cVYREffect::kFlagParametersLocked);
    EXPECT_FALSE(effect->SetParameter(1, four, 4));
    EXPECT_FALSE(effect->SetDynamicParameter(13, four, 1));
}

TEST_F(EffectObject, CellRectangleIsParameter12AsFourFloats)
{
    Init(0);
    effect->AddComponent(&first, cVYREffectTransform());
    KWRect cells;
    cells.left = -2;
    cells.top = 3;
    cells.right = 7;
    cells.bottom = 9;
    EXPECT_TRUE(VYRSetEffectCellRect(effect.get(), cells));
    ASSERT_EQ(first.parameters.size(), 1u);
    EXPECT_EQ(first.parameters[0].first, 12u);
    ASSERT_EQ(first.parameters[0].second.size(), 4u);
    Float32 values[4];
    // The floats travel as raw bits in Uint32 slots, so they are copied back bytewise; a numeric
    // conversion would turn the bits of -2.0f into a huge number.
    std::memcpy(values, first.parameters[0].second.data(), sizeof(values));
    EXPECT_EQ(values[0], -2.0f);
    EXPECT_EQ(values[3], 9.0f);
    EXPECT_FALSE(VYRSetEffectCellRect(nullptr, cells));
}

TEST_F(EffectObject, GetTransformMovesTheCallersCounter)
{
    Init(0);
    effect->SetParentTransform(EffectAt(7, 0, 0));
    cVYREffectTransform out;
    out.serial = 9;
    effect->GetParentTransform(out);
    // The counter goes from the caller's own 9 to 10 instead of being overwritten with the
    // effect's, so a holder can tell that its copy was written again.
    EXPECT_EQ(out.serial, 10);
    EXPECT_EQ(out.translation[0], 7.0f);
}

TEST_F(EffectObject, TestFlagThrowsAboveBit8)
{
    // 0x100 is bit 8, the highest that may be asked for, and kFlagNeverFinishes is bit 1. Asking
    // for bit 9 throws instead of answering false.
    Init(0x100 | cVYREffect::kFlagNeverFinishes);
    EXPECT_TRUE(effect->TestFlag(8));
    EXPECT_TRUE(effect->TestFlag(1));
    EXPECT_FALSE(effect->TestFlag(0));
    EXPECT_THROW(effect->TestFlag(9), std::out_of_range);
}

TEST_F(EffectObject, AttachToWithoutAnAttachmentChangesNothing)
{
    Init(0);
    // A null occupant is answered with false.
    EXPECT_FALSE(effect->AttachTo(nullptr));
}

} // namespace
