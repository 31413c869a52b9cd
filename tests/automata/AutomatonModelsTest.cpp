/*
 * Checks how an automaton makes, swaps, poses, fades and releases the model parts it is drawn
 * with. Most tests use cModelKind, which answers the base's _LoadModelPart with test parts for the
 * keys passed to Offer, so a test offers keys, calls Init and then reads the parts, the load log
 * or the recording instance. Tests that need the scene, the occupant manager or the drive tool run
 * in cAutomatonDrawn, which publishes a city and a recording renderer as globals. The last test
 * loads a generated model instead and compares the base's own instance with the projected part. A
 * current view is set only where a test needs one, and is cleared before it goes out of scope.
 */
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/ground/cVYRVehicleManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "city/cVYROccupantManager.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYRModelInstance.h"
#include "render/models/cVYRModelData.h"
#include "render/models/cVYRModelInstance.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/ViewFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace
{

constexpr Uint32 kOtherModelType = 0x29a5d1ec;
constexpr Uint32 kGroup = 0x11110000;
constexpr Uint32 kMain = 0x500;

using tBox = std::array<Float32, 6>;

// A test part that keeps the translucency it was given last.
class cFadingPart : public cTestModelInstance
{
public:
    using cTestModelInstance::cTestModelInstance;
    Uint32 SetAlpha(Uint8 enable, Float32 level) override
    {
        // Only the latest call is kept. The start values, not translucent and -1, therefore mean
        // that no fade has reached the part yet.
        translucent = enable != 0;
        alpha = level;
        return 2;
    }
    Uint32 SelectVariant(Uint32 zoom, Uint8 rotation) override
    {
        // Each call is logged in order, so a test can tell a view change that was passed on from
        // one that was not.
        variants.emplace_back(zoom, rotation);
        return 2;
    }
    bool translucent = false;
    Float32 alpha = -1.0f;
    std::vector<std::pair<Uint32, Uint8>> variants;
};

// Records what it is told to show and how often it is posed.
class cRecordingModelInstance : public cIVYRModelInstance
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // The count never deletes: the object is a plain member of cModelKind and dies with it, even
    // if the count falls to zero before.
    Uint32 Release() override { return --refs; }
    bool SetModel(cIVYRModelDrawable* model) override
    {
        shown = model;
        return true;
    }
    cIVYRModelDrawable* GetModel() const override { return shown; }
    void Pose(const cVYRViewTransform&, bool) override { ++poses; }

    cIVYRModelDrawable* shown = nullptr;
    Uint32 poses = 0;
    Uint32 refs = 0;
};

// Makes test parts for the keys it holds boxes for.
class cModelKind : public cVYRAutomatonBase
{
public:
    explicit cModelKind(const cKWPersistResourceKey& main) : cVYRAutomatonBase(0, main)
    {
        // Replaces the base's instance by the recording member, so what the automaton shows and
        // when it poses can be read from the test.
        mModelInstance = &instance;
    }
    ~cModelKind() override
    {
        // Shutdown comes first, while the overrides and members of this class still exist. The
        // pointer must then be reset here: the member instance is destroyed before the base, whose
        // pointer would otherwise release an object that is gone.
        Shutdown();
        mModelInstance.Reset();
    }
    void Offer(Uint32 type, Uint32 modelInstance, const tBox& box = {0, 0, 0, 1, 1, 1})
    {
        // Offering makes nothing by itself; it only lets a later load of this type and instance
        // succeed. A second offer of the same pair replaces the box.
        boxes[{type, modelInstance}] = box;
    }
    // The instances of the keys that the parts were made from, main part first.
    std::vector<Uint32> Parts() const
    {
        std::vector<Uint32> out;
        for (cIVYRAnimatedModel* part : mModels)
            out.push_back(static_cast<cTestModelInstance*>(part->GetDrawable())->modelInstance);
        return out;
    }
    cFadingPart* Main() const
    {
        // The cast holds because _LoadModelPart below makes nothing but cFadingPart. Null is
        // returned before Init, after Shutdown and when the main model could not be loaded.
        return mModels.empty() ? nullptr : static_cast<cFadingPart*>(mModels[0]->GetDrawable());
    }
    std::vector<cFadingPart*> FadingParts() const
    {
        std::vector<cFadingPart*> out;
        for (cIVYRAnimatedModel* part : mModels)
            out.push_back(static_cast<cFadingPart*>(part->GetDrawable()));
        return out;
    }
    Uint32 CurrentInstance() const { return mCurrentInstance; }
    void Place(const Float32 (&position)[3], const Float32 (&direction)[3])
    {
        std::copy(position, position + 3, mPosition);
        std::copy(direction, direction + 3, mDirection);
    }

    std::map<std::pair<Uint32, Uint32>, tBox> boxes;
    std::vector<std::pair<Uint32, Uint32>> loads;
    cRecordingModelInstance instance;

protected:
    bool _LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out) override
    {
        // Failed attempts are logged too, so tests can count retries and see the order in which
        // types are tried. The group of the key is ignored.
        loads.emplace_back(key.type, key.instance);
        *out = nullptr;
        const auto it = boxes.find({key.type, key.instance});
        if (it == boxes.end())
            return false;
        auto* part = new cFadingPart(key.instance, it->second);
        // The caller receives a part that already holds one reference for it.
        part->AddRef();
        *out = part;
        return true;
    }
};

// Shows models read from a generated model file through the base's own instance record.
class cReadModelKind : public cVYRAutomatonBase
{
public:
    cReadModelKind(const cKWPersistResourceKey& main, cVYRModelResource& model)
        : cVYRAutomatonBase(0, main), mModel(model)
    {
    }
    ~cReadModelKind() override { Shutdown(); }
    // The downcast relies on the base having made its own cVYRModelInstance, which this class,
    // unlike cModelKind, leaves in place.
    cVYRModelInstance& Instance() const { return static_cast<cVYRModelInstance&>(*mModelInstance); }
    cIVYRModelDrawable* MainDrawable() const
    {
        return mModels.empty() ? nullptr : mModels[0]->GetDrawable();
    }
    cIVYRAnimatedModel* MainPart() const { return mModels.empty() ? nullptr : mModels[0]; }

protected:
    bool _LoadModelPart(const cKWPersistResourceKey&, cIVYRAnimatedModel** out) override
    {
        // The model hands the part out as a void pointer, which is cast straight to
        // cIVYRAnimatedModel, so it must have been stored as exactly that type.
        void* made = nullptr;
        *out =
            mModel.CreateAnimatedModel(0, &made) ? static_cast<cIVYRAnimatedModel*>(made) : nullptr;
        return *out != nullptr;
    }

private:
    // Held by reference without a count, so the resource has to outlive the automaton. The test
    // declares it first for that reason.
    cVYRModelResource& mModel;
};

// A vehicle manager whose player-drive tool the test switches.
class cDrivingManager : public cVYRVehicleManager
{
public:
    bool IsDriveToolActive() const override { return driving; }
    bool driving = false;
};

// A city whose occupant manager files the automata, drawn by a recording renderer.
class cDrawnCity : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        // Only these two subsystems exist here; a request for another one gets null.
        if (which == kVYRSubsystemVehicleManager)
            return vehicles.get();
        return which == kVYRSubsystemOccupantManager ? occupants.get() : nullptr;
    }
    cKWRefPtr<cVYROccupantManager> occupants;
    cKWRefPtr<cDrivingManager> vehicles{new cDrivingManager()};
};

class cAutomatonDrawn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The occupant manager is sized and initialised before the city is published, so code that
        // reaches it through the global city finds it ready.
        city->occupants = static_cast<cVYROccupantManager*>(
            static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create()));
        city->occupants->SetSize(256.0f, 256.0f);
        city->occupants->Init();
        city->SetCitySize(256.0f, 256.0f);
        SetVYRCity(city);
        VYRSetCurrent3DRender(&renderer);
    }
    void TearDown() override
    {
        // The automata are locals of the test bodies and are gone by now, so their shutdown still
        // found the renderer and the city. The globals are cleared before the objects behind them
        // are destroyed.
        VYRSetCurrent3DRender(nullptr);
        city->occupants->Shutdown();
        ClearVYRCity(city);
    }

    cKWRefPtr<cDrawnCity> city{new cDrawnCity()};
    cTestRenderScene renderer;
};

cKWPersistResourceKey MainKey(Uint32 type = kVYRModelResourceType)
{
    return {type, kGroup, kMain};
}

} // namespace

TEST(AutomatonModels, InitMakesTheMainPartAndShowsIt)
{
    cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
    automaton->Offer(kVYRModelResourceType, kMain);
    EXPECT_TRUE(automaton->Init());
    EXPECT_EQ(automaton->Parts(), std::vector<Uint32>{kMain});
    EXPECT_EQ(automaton->instance.shown, automaton->Main());
    EXPECT_EQ(automaton->Main()->owner, static_cast<cIVYROccupant*>(automaton.get()));
    EXPECT_TRUE(automaton->Shutdown());
    EXPECT_TRUE(automaton->Parts().empty());
    EXPECT_EQ(automaton->instance.shown, nullptr) << "the instance lets the released part go";
}

TEST(AutomatonModels, AViewChangeTellsEveryPartTheZoomAndRotation)
{
    cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
    // No part exists yet, so this view reaches none. The expected list below lacks {2, 1}, which
    // shows that neither Init nor AddModelKey passes an earlier view on through SelectVariant.
    automaton->OnViewChanged(2, 1);
    automaton->Offer(kVYRModelResourceType, kMain);
    automaton->Offer(kVYRModelResourceType, kMain + 0x10);
    ASSERT_TRUE(automaton->Init());
    ASSERT_TRUE(automaton->AddModelKey({kVYRModelResourceType, kGroup, kMain + 0x10}));
    automaton->OnViewChanged(4, 3);
    automaton->OnViewChanged(1, 0);
    const std::vector<std::pair<Uint32, Uint8>> told = {{4, 3}, {1, 0}};
    ASSERT_EQ(automaton->Parts(), (std::vector<Uint32>{kMain, kMain + 0x10}));
    for (cFadingPart* part : automaton->FadingParts())
        EXPECT_EQ(part->variants, told) << part->modelInstance;
}

TEST(AutomatonModels, AMissingMainModelMakesNoParts)
{
    cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
    EXPECT_FALSE(automaton->Init());
    EXPECT_TRUE(automaton->Parts().empty());
    EXPECT_TRUE(automaton->PlayAnimation(3)) << "answers true without parts";
    // The single load is the failed one from Init.
    EXPECT_EQ(automaton->loads.size(), 1u) << "and loads nothing for the animation";
}

TEST(AutomatonModels, RadiusIsHalfTheMainModelsDepthCappedAt32)
{
    const struct
    {
        Float32 depth;
        // Half of 100 is 50, which is cut to 32, while 20 gives 10. Depth 64 gives exactly the cap
        // and an empty depth gives zero.
        Float32 radius;
    } cases[] = {{100.0f, 32.0f}, {20.0f, 10.0f}, {64.0f, 32.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
        // The box holds the three minima, then the three maxima. Width 6 and height 8 stay fixed,
        // so a radius taken from the wrong axis would be 3 or 4 in each case.
        automaton->Offer(kVYRModelResourceType, kMain, {-3, 0, -c.depth / 2, 3, 8, c.depth / 2});
        ASSERT_TRUE(automaton->Init());
        EXPECT_FLOAT_EQ(automaton->GetRadius(), c.radius) << c.depth;
    }
}

TEST(AutomatonModels, PlayAnimationSwitchesTheMainPartAndBack)
{
    cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
    automaton->Offer(kVYRModelResourceType, kMain);
    automaton->Offer(kVYRModelResourceType, kMain + 3);
    ASSERT_TRUE(automaton->Init());

    // The animation number is added to the instance of the main key: 0x500 + 3 loads 0x503.
    EXPECT_TRUE(automaton->PlayAnimation(3));
    EXPECT_EQ(automaton->Parts(), std::vector<Uint32>{kMain + 3});
    EXPECT_EQ(automaton->GetModelKeys().at(0).instance, kMain + 3) << "the key follows the part";
    EXPECT_EQ(automaton->instance.shown, automaton->Main());

    // Zero leads back to 0x500, so the sum starts from the original main instance and not from the
    // current key, which by now names 0x503.
    EXPECT_TRUE(automaton->PlayAnimation(0));
    EXPECT_EQ(automaton->Parts(), std::vector<Uint32>{kMain});
    EXPECT_EQ(automaton->instance.shown, automaton->Main());
    const size_t loads = automaton->loads.size();
    const cTestModelInstance* shown = automaton->Main();
    EXPECT_TRUE(automaton->PlayAnimation(0));
    EXPECT_EQ(automaton->loads.size(), loads) << "the same instance loads nothing";
    EXPECT_EQ(automaton->Main(), shown);
}

TEST(AutomatonModels, AnAnimationThatCannotBeLoadedKeepsThePart)
{
    cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
    automaton->Offer(kVYRModelResourceType, kMain);
    ASSERT_TRUE(automaton->Init());
    const cTestModelInstance* main = automaton->Main();
    // Instance 0x502 was not offered, so the load fails, yet the call answers true. The wanted
    // instance is recorded all the same, which is why it can differ from the one the part was made
    // from.
    EXPECT_TRUE(automaton->PlayAnimation(2));
    EXPECT_EQ(automaton->Main(), main);
    EXPECT_EQ(automaton->CurrentInstance(), kMain + 2) << "it is not tried again";
}

TEST(AutomatonModels, AnimationsOfTheOtherModelTypeFallBackToModelResources)
{
    const struct
    {
        Uint32 offeredType;
        std::vector<std::pair<Uint32, Uint32>> loads;
    } cases[] = {
        {kOtherModelType, {{kOtherModelType, kMain + 1}}},
        {kVYRModelResourceType, {{kOtherModelType, kMain + 1}, {kVYRModelResourceType, kMain + 1}}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey(kOtherModelType)));
        automaton->Offer(kOtherModelType, kMain);
        automaton->Offer(c.offeredType, kMain + 1);
        ASSERT_TRUE(automaton->Init());
        // Forgets the load made by Init, so that only the attempts of PlayAnimation are compared.
        automaton->loads.clear();
        automaton->PlayAnimation(1);
        EXPECT_EQ(automaton->loads, c.loads) << std::hex << c.offeredType;
        EXPECT_EQ(automaton->Parts(), std::vector<Uint32>{kMain + 1}) << std::hex << c.offeredType;
    }
}

TEST(AutomatonModels, ModelKeysAddedAfterInitMakeTheirPartAtOnce)
{
    cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
    automaton->Offer(kVYRModelResourceType, kMain);
    automaton->Offer(kVYRModelResourceType, 0x900);
    ASSERT_TRUE(automaton->Init());
    EXPECT_TRUE(automaton->AddModelKey({kVYRModelResourceType, kGroup, 0x900}));
    // Instance 0x901 was not offered. After Init the key and its part are added together or not at
    // all, which keeps the two lists the same length.
    EXPECT_FALSE(automaton->AddModelKey({kVYRModelResourceType, kGroup, 0x901}));
    EXPECT_EQ(automaton->Parts(), (std::vector<Uint32>{kMain, 0x900}));
    EXPECT_EQ(automaton->GetModelKeys().size(), 2u) << "a key without a part is not kept";
    EXPECT_EQ(automaton->instance.shown, automaton->Main());
}

TEST(AutomatonModels, PartsFollowTheAutomatonsMoves)
{
    cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
    automaton->Offer(kVYRModelResourceType, kMain);
    ASSERT_TRUE(automaton->Init());
    const Uint8 serial = automaton->Main()->transform.serial;
    const Float32 direction[3] = {0.0f, 0.0f, 1.0f};
    // A null position leaves the place alone and changes the heading only.
    automaton->MoveTo(nullptr, direction);
    const cVYRModelTransform& transform = automaton->Main()->transform;
    // The serial is one byte and may wrap, so the sum is cut back to Uint8: from 255 the expected
    // value is 1, not 257.
    EXPECT_EQ(transform.serial, static_cast<Uint8>(serial + 2));
    EXPECT_TRUE(transform.kind & cVYRModelTransform::kRotationSet);
    // The heading is the rotation's last column.
    EXPECT_FLOAT_EQ(transform.rotation[2][2], 1.0f);
    EXPECT_FLOAT_EQ(transform.rotation[0][2], 0.0f);
}

TEST(AutomatonModels, TheInstanceIsPosedByTheThresholdsOfTheViewsZoom)
{
    const struct
    {
        // Each row changes either the heading or the place against the first pose. At zoom 3 a
        // move of 63 is ignored and one of 65 is taken; at zoom 4 the limit lies between 47 and
        // 49. A heading change of 0.25 is too small at zoom 0 but enough at zooms 3 and 4. Zoom 9
        // shows that a high index still gets a usable threshold.
        Sint32 zoom;
        Float32 headingX;
        Float32 moveX;
        bool posed;
    } cases[] = {
        {3, 0.25f, 0.0f, true}, {0, 0.25f, 0.0f, false}, {4, 0.25f, 0.0f, true},
        {0, 0.0f, 97.0f, true}, {3, 0.0f, 65.0f, true},  {3, 0.0f, 63.0f, false},
        {4, 0.0f, 49.0f, true}, {4, 0.0f, 47.0f, false}, {2, 0.31f, 0.0f, true},
        {9, 0.21f, 0.0f, true},
    };
    cVYRViewTransform view;
    VYRSetCurrentViewTransform(&view);
    for (const auto& c : cases)
    {
        // A fresh automaton for each row keeps the pose remembered from the row before out of the
        // comparison.
        cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
        automaton->Offer(kVYRModelResourceType, kMain);
        ASSERT_TRUE(automaton->Init());
        automaton->Place({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
        // The first pose is taken at zoom 0 and becomes the reference. The zoom change that
        // follows does not force a pose by itself: the row with zoom 3 and a move of 63 stays at
        // one.
        view.zoomIndex = 0;
        automaton->PoseModelInstances();
        ASSERT_EQ(automaton->instance.poses, 1u) << "the first pose is always taken";
        view.zoomIndex = c.zoom;
        automaton->Place({c.moveX, 0.0f, 0.0f}, {c.headingX, 0.0f, 1.0f});
        automaton->PoseModelInstances();
        EXPECT_EQ(automaton->instance.poses, c.posed ? 2u : 1u)
            << c.zoom << " " << c.headingX << " " << c.moveX;
    }
    VYRSetCurrentViewTransform(nullptr);
}

TEST(AutomatonModels, NoPoseWithoutAViewOrWithTheInstanceSwitchedOff)
{
    cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
    automaton->Offer(kVYRModelResourceType, kMain);
    ASSERT_TRUE(automaton->Init());
    // No current view is set at this point, so the call returns without a pose.
    automaton->PoseModelInstances();
    EXPECT_EQ(automaton->instance.poses, 0u);

    cVYRViewTransform view;
    VYRSetCurrentViewTransform(&view);
    automaton->SetFlag(kVYRAutomatonFlagNoModelInstance, true);
    // Setting the flag alone is not relied on to clear the instance; the update after it applies
    // the flag and lets the shown part go.
    automaton->UpdateModelInstances();
    EXPECT_EQ(automaton->instance.shown, nullptr);
    // Nothing has been posed so far, and a first pose would not be held back by a threshold. The
    // count of zero is therefore due to the flag.
    automaton->PoseModelInstances();
    EXPECT_EQ(automaton->instance.poses, 0u);
    VYRSetCurrentViewTransform(nullptr);
}

TEST(AutomatonModels, StepAnimationAdvancesThePartsAndTellsTheLastFrame)
{
    cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
    automaton->Offer(kVYRModelResourceType, kMain);
    ASSERT_TRUE(automaton->Init());
    cAutomataEventRecorder heard;
    automaton->AddListener(&heard);
    EXPECT_TRUE(automaton->StepAnimation(40.0f));
    EXPECT_FLOAT_EQ(automaton->Main()->elapsed, 40.0f);
    // The test part stands on its only frame, which is its last.
    EXPECT_EQ(heard.Kinds(), std::vector<Uint32>{1});
    // The recorder is destroyed before the automaton, so it must be removed here or the automaton
    // would keep a pointer to a dead listener.
    automaton->RemoveListener(&heard);
}

TEST(AutomatonModels, AFadeWithoutDurationReachesThePartsAtOnce)
{
    const struct
    {
        Float32 target;
        Float32 seconds;
        bool translucent;
        // A target of 1 ends opaque, so translucency is switched off, while 0.5 and 0 keep it on.
        // With a duration of 2 nothing is sent at the start, and the part keeps its untouched
        // values, false and -1.
        Float32 alpha;
    } cases[] = {
        {0.5f, 0.0f, true, 0.5f},
        {1.0f, 0.0f, false, 1.0f},
        {0.0f, 0.0f, true, 0.0f},
        {0.5f, 2.0f, false, -1.0f},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
        automaton->Offer(kVYRModelResourceType, kMain);
        ASSERT_TRUE(automaton->Init());
        automaton->StartFade(c.target, c.seconds);
        EXPECT_EQ(automaton->Main()->translucent, c.translucent) << c.target << " " << c.seconds;
        EXPECT_FLOAT_EQ(automaton->Main()->alpha, c.alpha) << c.target << " " << c.seconds;
    }
}

TEST(AutomatonModels, AFadeInProgressReachesThePartsAsItMoves)
{
    cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
    automaton->Offer(kVYRModelResourceType, kMain);
    ASSERT_TRUE(automaton->Init());
    automaton->StartFade(0.0f, 2.0f);
    automaton->UpdateFade(1000.0f);
    EXPECT_TRUE(automaton->Main()->translucent);
    // The part has to carry the automaton's own level after each update. The test asks for no
    // exact number, only that the level has left 1.
    EXPECT_FLOAT_EQ(automaton->Main()->alpha, automaton->GetFadeLevel());
    EXPECT_LT(automaton->GetFadeLevel(), 1.0f);
}

TEST_F(cAutomatonDrawn, AMoveShowsTheVisibleAutomatonWithItsParts)
{
    cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
    automaton->Offer(kVYRModelResourceType, kMain);
    automaton->Offer(kVYRModelResourceType, kMain + 1);
    ASSERT_TRUE(automaton->Init());
    // The move shows only an automaton that is marked visible, so the flag has to be set first.
    automaton->SetFlags(kVYROccupantFlagVisible);
    const Float32 place[3] = {40.0f, 0.0f, 40.0f};
    automaton->MoveTo(place, nullptr);
    ASSERT_TRUE(automaton->TestFlags(kVYROccupantFlagShown));
    // Instance 0x501 is offered but not loaded yet, so the scene holds the main part alone.
    EXPECT_EQ(renderer.held, (std::set<cIVYRModelDrawable*>{automaton->Main()}));

    automaton->PlayAnimation(1);
    EXPECT_EQ(renderer.held, (std::set<cIVYRModelDrawable*>{automaton->Main()}))
        << "the new part is drawn in place of the old";
    EXPECT_TRUE(automaton->TestFlags(kVYROccupantFlagShown));

    const Float32 further[3] = {41.0f, 0.0f, 40.0f};
    automaton->MoveTo(further, nullptr);
    // One entry in total: the first move and the part swap added to the scene without an update,
    // and only moving a part that is already shown sends one.
    EXPECT_EQ(renderer.updates, std::vector<cIVYRModelDrawable*>{automaton->Main()});

    automaton->Shutdown();
    EXPECT_TRUE(renderer.held.empty());
}

TEST(AutomatonModels, AnAttachedModelFadesInAndLeavesWithItsState)
{
    const struct
    {
        Uint32 mode;
        bool hold;
        bool popped;
        // Modes 0 and 1 leave the state once the last frame is reached and answer true, in mode 0
        // even with hold false. Modes 2 and 3 stay in the state and answer the hold value, true
        // and false here.
        bool answer;
    } cases[] = {
        {0, false, true, true},
        {1, true, true, true},
        {2, true, false, true},
        {3, false, false, false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
        automaton->Offer(kVYRModelResourceType, kMain);
        automaton->Offer(kVYRModelResourceType, 0x700);
        ASSERT_TRUE(automaton->Init());
        ASSERT_TRUE(automaton->AttachAnimatedModel({kVYRModelResourceType, kGroup, 0x700}, c.mode,
                                                   c.hold, -1.0f));
        ASSERT_EQ(automaton->Parts(), (std::vector<Uint32>{kMain, 0x700}));
        // The attach has just made this the current state, which the cast depends on.
        auto* attached =
            static_cast<cVYRAutomatonAttachedModelState*>(automaton->GetCurrentState());
        // Kept alive to be read after the state has let it go.
        cKWRefPtr<cFadingPart> part(static_cast<cFadingPart*>(attached->mModel->GetDrawable()));
        EXPECT_TRUE(part->translucent);
        EXPECT_FLOAT_EQ(part->alpha, 0.0f) << "it starts transparent";

        // The test part stands on its last frame from the start.
        EXPECT_EQ(automaton->UpdateState(100.0f), c.answer) << c.mode;
        EXPECT_GT(part->alpha, 0.0f);
        EXPECT_EQ(automaton->GetCurrentStateId(), c.popped ? 0u : kVYRStateAttachedModel) << c.mode;
        // For modes 0 and 1 the attached state is already gone, and this further pop must not take
        // the main part with it. For modes 2 and 3 it is what detaches the part.
        automaton->PopState();
        EXPECT_EQ(automaton->Parts(), std::vector<Uint32>{kMain}) << c.mode;
        EXPECT_EQ(automaton->GetModelKeys().size(), 1u) << "the detached part's key goes too";
    }
}

TEST(AutomatonModels, AnAttachedModelThatCannotBeMadeLeavesAnEmptyState)
{
    cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
    automaton->Offer(kVYRModelResourceType, kMain);
    ASSERT_TRUE(automaton->Init());
    // The answer false does not mean that the state was left unchanged: the attached state is
    // current even though it has no model, and the caller has to expect it there.
    EXPECT_FALSE(
        automaton->AttachAnimatedModel({kVYRModelResourceType, kGroup, 0x700}, 0, true, -1.0f));
    EXPECT_EQ(automaton->GetCurrentStateId(), kVYRStateAttachedModel);
    EXPECT_TRUE(automaton->UpdateState(100.0f)) << "it answers its hold value";
    EXPECT_EQ(automaton->Parts(), std::vector<Uint32>{kMain});
}

TEST_F(cAutomatonDrawn, TheSeeThroughCopyComesTowardsTheCameraByOneAndAHalfWidths)
{
    cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
    // The box is 4 wide, 3 high and 10 deep, so only the width gives the expected distance: 1.5 *
    // 4 = 6.
    automaton->Offer(kVYRModelResourceType, kMain, {-2, 0, -5, 2, 3, 5});
    ASSERT_TRUE(automaton->Init());
    cVYRModelTransform main;
    automaton->Main()->GetTransform(main);
    // The place is written into the part and not into the automaton, so the copy is seen to follow
    // the main part's own transform.
    main.translation[0] = 2040.0f, main.translation[1] = 2.0f, main.translation[2] = 2060.0f;
    automaton->Main()->SetTransform(main);
    // UpdateShadow removes the copy when nobody drives, so the tool must count as active for the
    // whole loop.
    city->vehicles->driving = true;

    const struct
    {
        bool viewed;
        Sint32 zoom, rotation;
    } cases[] = {{false, 0, 0}, {true, 0, 0}, {true, 4, 1}, {true, 2, 3}};
    for (const auto& c : cases)
    {
        cViewFixture fixture(c.zoom, c.rotation);
        VYRSetCurrentViewTransform(c.viewed ? &fixture.transform : nullptr);
        automaton->CreateShadow();
        ASSERT_NE(automaton->GetShadowModel(), nullptr);
        cIVYRModelDrawable* copy = automaton->GetShadowModel()->GetDrawable();
        // Drops anything recorded so far, so that the one expected update is the one UpdateShadow
        // sends.
        renderer.updates.clear();
        automaton->UpdateShadow();
        ASSERT_EQ(automaton->GetShadowModel()->GetDrawable(), copy) << "kept while driving";
        cVYRModelTransform placed;
        copy->GetTransform(placed);
        EXPECT_TRUE(placed.kind & cVYRModelTransform::kTranslationSet);
        EXPECT_EQ(renderer.updates, std::vector<cIVYRModelDrawable*>{copy});
        const Vec3 look = fixture.transform.forward;
        // The forward vector points away from the camera, so its negative leads towards it.
        const Float32 towards[3] = {-look.x, -look.y, -look.z};
        Float32 moved = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            const Float32 step = placed.translation[i] - main.translation[i];
            // Sums the squares of the three steps; the root taken below is the distance, which
            // also covers the row without a view, where it must be 0.
            moved += step * step;
            if (c.viewed)
                EXPECT_NEAR(step, 6.0f * towards[i], 1e-3f) << c.zoom << " " << i;
        }
        EXPECT_NEAR(std::sqrt(moved), c.viewed ? 6.0f : 0.0f, 1e-3f)
            << c.zoom << ": four wide, moved by six; on the part without a view";
        if (c.viewed)
        {
            const Vec3 before{main.translation[0], main.translation[1], main.translation[2]};
            const Vec3 after{placed.translation[0], placed.translation[1], placed.translation[2]};
            // A greater depth value means nearer to the camera in this projection.
            EXPECT_GT(fixture.transform.GetDepth(after), fixture.transform.GetDepth(before))
                << c.zoom << ": nearer the camera";
        }
    }
    VYRSetCurrentViewTransform(nullptr);
    city->vehicles->driving = false;
}

TEST_F(cAutomatonDrawn, TheShadowIsASecondPartOfTheFirstKeyTakenAwayWithNobodyDriving)
{
    cKWRefPtr<cModelKind> keyless(new cModelKind({}));
    keyless->CreateShadow();
    EXPECT_EQ(keyless->GetShadowModel(), nullptr) << "nothing without a model key";

    cKWRefPtr<cModelKind> automaton(new cModelKind(MainKey()));
    automaton->Offer(kVYRModelResourceType, kMain);
    ASSERT_TRUE(automaton->Init());

    automaton->CreateShadow();
    cIVYRAnimatedModel* shadow = automaton->GetShadowModel();
    ASSERT_NE(shadow, nullptr);
    cIVYRModelDrawable* drawable = shadow->GetDrawable();
    EXPECT_NE(drawable, automaton->Main()) << "a copy of its own";
    // The copy is loaded from the same key as the main part but is a separate object, so its
    // colour and place can change without touching the main part.
    EXPECT_EQ(static_cast<cTestModelInstance*>(drawable)->modelInstance, kMain);
    cVYRModelDrawInfo info;
    drawable->GetDrawInfo(info);
    EXPECT_TRUE(info.bits & 0x20);
    EXPECT_EQ(std::vector<Float32>(info.colour, info.colour + 4),
              (std::vector<Float32>{0.6f, 1.0f, 0.6f, 0.5f}));
    cVYRModelTransform transform;
    drawable->GetTransform(transform);
    EXPECT_EQ(transform.kind, 0) << "identity until it is placed";
    EXPECT_TRUE(renderer.held.count(drawable));

    // Made again, the old copy leaves the scene. It is held here, so that the new copy cannot
    // take its place in memory.
    const cKWRefPtr<cIVYRModelDrawable> old(drawable);
    automaton->CreateShadow();
    EXPECT_FALSE(renderer.held.count(old.get()));
    // The shadow was made anew, so the earlier pointer no longer names it and has to be read
    // again.
    drawable = automaton->GetShadowModel()->GetDrawable();

    // Nobody drives: the update takes it away.
    automaton->UpdateShadow();
    EXPECT_EQ(automaton->GetShadowModel(), nullptr);
    // The pointer serves only as a key to look up here. The part may already have been destroyed
    // with the shadow and must not be read through it.
    EXPECT_FALSE(renderer.held.count(drawable));

    automaton->CreateShadow();
    drawable = automaton->GetShadowModel()->GetDrawable();
    EXPECT_TRUE(automaton->Shutdown());
    EXPECT_EQ(automaton->GetShadowModel(), nullptr) << "shut down with the automaton";
    EXPECT_FALSE(renderer.held.count(drawable));
}

TEST(AutomatonModels, PosingTheBaseInstanceFollowsTheAutomatonAcrossTheScreen)
{
    cModelReadRig rig;
    bool read = false;
    const cKWRefPtr<cVYRModelResource> model = rig.Read(TestSquareModel(), read);
    ASSERT_TRUE(read);
    cViewFixture fixture;
    VYRSetCurrentViewTransform(&fixture.transform);

    cKWRefPtr<cReadModelKind> automaton(new cReadModelKind(MainKey(), *model));
    ASSERT_TRUE(automaton->Init());
    // The reference is still read after Shutdown, so the test counts on the automaton keeping its
    // instance and only emptying it.
    cVYRModelInstance& instance = automaton->Instance();
    ASSERT_EQ(instance.GetModel(), automaton->MainDrawable()) << "the main part is shown";
    ASSERT_EQ(instance.GetPartCount(), 1u);

    // The first vertex of the square, (-1, 0, -2), where the part's placement and the view put it.
    const auto onScreen = [&](const Float32(&)[3])
    {
        Float32 world[3] = {-1.0f, 0.0f, -2.0f};
        // The position argument is ignored: the point is placed by the part's current transform,
        // so the result is right only after SetPosition and the pose.
        automaton->MainPart()->TransformPoint(world);
        Vec3 p{world[0], world[1], world[2]};
        fixture.transform.ProjectToScreenDepth(p);
        return p;
    };
    const Float32 first[3] = {2048.0f, 0.0f, 2048.0f};
    // The step of 100 is larger than each move in the threshold cases above, so that the second
    // pose is not skipped as too small.
    const Float32 second[3] = {2148.0f, 0.0f, 2048.0f};
    std::vector<Float32> shown;
    for (const auto* at : {&first, &second})
    {
        automaton->SetPosition(*at);
        automaton->PoseModelInstances();
        const std::vector<Float32>& points = instance.GetPart(0)->points;
        // Three coordinates for each of the four corners; the first two numbers are the screen
        // place of the first corner.
        ASSERT_EQ(points.size(), 12u);
        const Vec3 expected = onScreen(*at);
        EXPECT_NEAR(points[0], expected.x, 1e-2f) << (*at)[0];
        EXPECT_NEAR(points[1], expected.y, 1e-2f) << (*at)[0];
        shown.push_back(points[0]);
    }
    // Both sides of the comparisons above come from the same part, so they would also agree if
    // nothing had moved. This check rules that out.
    EXPECT_GT(shown[1] - shown[0], 10.0f) << "the move shows on the screen";

    EXPECT_TRUE(automaton->Shutdown());
    EXPECT_EQ(instance.GetModel(), nullptr) << "the released part is let go";
    EXPECT_EQ(instance.GetPartCount(), 0u);
    VYRSetCurrentViewTransform(nullptr);
}
