#include "city/VYRSharedHelpers.h"
#include "city/cIVYRModelKeySelector.h"
#include "city/cVYRMissingModelCheck.h"
#include "city/cVYRMissingModelFilter.h"
#include "city/cVYROccupantManager.h"
#include "framework/cKWMessageServer.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/city/OccupantFixture.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/ui/LayoutServiceStandIn.h"
#include "tests/ui/WinMgrServiceStandIn.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWin.h"
#include "util/KWRect.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace
{

constexpr Uint32 kModelType = 0x5AD0E817;
constexpr Uint32 kModelGroup = 0xBADB57F1;
constexpr Uint32 kModelFactoryCID = 0x7e5d2301;

// Answers the keys set for an occupant at a zoom and rotation, and records every question.
class cStandInSelector : public cIVYRModelKeySelector
{
public:
    // Offers no interface, since the tests hand the selector over by its typed pointer.
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is there for a test to read. The selector is a member of the fixture, so reaching
    // zero must not delete it.
    Uint32 AddRef() override { return ++refs; }
    // Stops at zero, because an unsigned count would wrap to a huge number on one Release too
    // many.
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool SelectModelKeys(cIVYROccupant* occupant, Sint32 zoom, Sint32 rotation,
                         std::vector<Uint32>& instances, Uint32& type, Uint32& group) override
    {
        // Noted before the lookup, so that questions without an answer also appear in the recorded
        // order.
        asked.emplace_back(zoom, rotation);
        const auto found = keys.find({occupant, zoom, rotation});
        // The outputs stay as they were on this path; the caller has to go by the return value.
        if (found == keys.end())
            return false;
        instances = found->second;
        type = kModelType;
        group = kModelGroup;
        return true;
    }
    // Keyed by the occupant's address, which holds good because the fixture keeps its occupants
    // alive for the whole test.
    std::map<std::tuple<cIVYROccupant*, Sint32, Sint32>, std::vector<Uint32>> keys;
    std::vector<std::pair<Sint32, Sint32>> asked;
    // Starts at 0, not 1, as the fixture owns the selector without counting; a return to 0 means
    // that nobody else holds it.
    Uint32 refs = 0;
};

// A resource manager that holds the model records given, and an occupant manager.
class MissingModelCheck : public ::testing::Test, public cExemplarServices
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running on a half-built fixture.
        ASSERT_TRUE(manager->RegisterFactory(kModelFactoryCID, kModelType, models));
        occupants->SetSize(1024, 1024);
        ASSERT_TRUE(occupants->Init());
    }
    void TearDown() override { occupants->Shutdown(); }

    // One byte of content is enough, as these tests ask whether a record is there and not what it
    // contains.
    void AddModel(Uint32 instance) { segment->Put({kModelType, kModelGroup, instance}, {1}); }
    // An occupant in a cell of its own, named by model id when id is not 0.
    cTestOccupant* AddOccupant(Uint32 id)
    {
        // The position follows from the number already made: the third occupant, with two before
        // it, spans x 32 to 48.
        const Float32 x = 16.0f * static_cast<Float32>(made.size());
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant(x, 0, x + 16, 16));
        // Id 0 leaves the property off altogether instead of storing a zero.
        if (id != 0)
            EXPECT_TRUE(SetPropertyUint32(occupant->GetPropertyHolder(),
                                          cVYRMissingModelFilter::kModelIdProperty, id));
        occupant->Init();
        EXPECT_TRUE(occupants->InsertOccupant(occupant, 0));
        // This reference keeps the raw pointer returned below valid until the fixture goes, and
        // the longer list moves the next occupant to a new cell.
        made.push_back(occupant);
        return occupant;
    }

    cKWRefPtr<cTestFactory> models{new cTestFactory({kModelType})};
    cKWRefPtr<cVYROccupantManager> occupants{new cVYROccupantManager()};
    std::vector<cKWRefPtr<cTestOccupant>> made;
    cStandInSelector selector;
};

} // namespace

TEST_F(MissingModelCheck, CollectsTheDistinctIdsOfOccupantsWhoseModelIsMissing)
{
    // 0x500 is the one model record in this test, so each other instance named below counts as
    // missing.
    AddModel(0x500);
    struct sCase
    {
        const char* name;
        Uint32 id;
        std::vector<Uint32> keys;      // at zoom 2, rotation 1
        std::vector<Uint32> zoom3Keys; // at zoom 3, rotation 0
    } cases[] = {
        {"model present", 0x11, {0x500}, {}},
        {"model missing", 0x22, {0x501}, {}},
        {"the same id again", 0x22, {0x502}, {}},
        {"no model id", 0, {0x503}, {}},
        {"first non-zero instance present", 0x33, {0, 0x500, 0x504}, {}},
        {"first non-zero instance missing", 0x44, {0, 0x505, 0x500}, {}},
        {"only a farther zoom, missing", 0x55, {}, {0x506}},
        {"only a farther zoom, present", 0x66, {}, {0x500}},
        {"no model anywhere", 0x77, {}, {}},
        {"only zero instances", 0x88, {0, 0}, {}},
    };
    for (const sCase& c : cases)
    {
        cTestOccupant* occupant = AddOccupant(c.id);
        // An empty list makes no entry, so the selector answers false. That differs from an entry
        // of zeros, where it answers true but names no usable instance.
        if (!c.keys.empty())
            selector.keys[{occupant, 2, 1}] = c.keys;
        if (!c.zoom3Keys.empty())
            selector.keys[{occupant, 3, 0}] = c.zoom3Keys;
    }

    cKWRefPtr<cVYRMissingModelCheck> check(new cVYRMissingModelCheck());
    ASSERT_TRUE(check->Init());
    check->SetKeySelector(&selector);
    // No view is current here, so the collection keeps these values; with a current view it
    // replaces them.
    check->GetFilter()->SetZoomAndRotation(2, 1);
    std::unordered_set<Uint32> ids;
    ASSERT_TRUE(check->CollectMissingModels(occupants, ids));
    // 0x22 appears once although two occupants carry it. 0x44 is in because its first non-zero
    // instance, 0x505, decides, even though 0x500 after it is loaded. 0x55 is found through the
    // fallback to zoom 3. The occupant without an id has nothing to be reported under, and 0x77
    // and 0x88 name no model, which is not the same as a missing one.
    EXPECT_EQ(ids, (std::unordered_set<Uint32>{0x22, 0x44, 0x55}));
    // The set still holds three ids here, so this also shows that a failed call empties it instead
    // of leaving old results.
    EXPECT_FALSE(check->CollectMissingModels(nullptr, ids));
    EXPECT_TRUE(ids.empty());
    check->Shutdown();
    EXPECT_EQ(selector.refs, 0u) << "the filter lets go of the selector";
}

// Started, the check chooses an occupant's models as the occupant model manager does, from the
// model key its exemplar names: one whose model is not loaded is reported, one whose model is
// loaded is not.
TEST_F(MissingModelCheck, ItChoosesTheModelsAsTheCitysModelManagerDoes)
{
    AddModel(0x700);
    // The property lists type, group and instance in that order. Id 0x31 names the loaded 0x700,
    // and 0x32 names 0x701, for which there is no record.
    for (const auto& [id, instance] : {std::pair<Uint32, Uint32>{0x31, 0x700}, {0x32, 0x701}})
        EXPECT_TRUE(SetPropertyUint32Array(AddOccupant(id)->GetPropertyHolder(), 0x27812820,
                                           {kModelType, kModelGroup, instance}));
    cKWRefPtr<cVYRMissingModelCheck> check(new cVYRMissingModelCheck());
    ASSERT_TRUE(check->Init());
    std::unordered_set<Uint32> ids;
    ASSERT_TRUE(check->CollectMissingModels(occupants, ids));
    EXPECT_EQ(ids, (std::unordered_set<Uint32>{0x32}));
    check->Shutdown();
}

TEST_F(MissingModelCheck, TheCityViewsZoomAndRotationChooseTheModels)
{
    cTestOccupant* occupant = AddOccupant(0x21);
    // The entry sits at rotation 2 on purpose: the fallback asks at rotation 0, so it could not
    // find this model if the view were ignored.
    selector.keys[{occupant, 3, 2}] = {0x507};
    cKWRefPtr<cVYRMissingModelCheck> check(new cVYRMissingModelCheck());
    ASSERT_TRUE(check->Init());
    check->SetKeySelector(&selector);
    cVYRViewTransform view;
    view.zoomIndex = 3;
    view.rotation = 2;
    VYRSetCurrentViewTransform(&view);
    std::unordered_set<Uint32> ids;
    ASSERT_TRUE(check->CollectMissingModels(occupants, ids));
    EXPECT_EQ(check->GetFilter()->GetZoom(), 3u);
    EXPECT_EQ(check->GetFilter()->GetRotation(), 2u);
    EXPECT_EQ(ids, (std::unordered_set<Uint32>{0x21}));
    // The current transform is shared beyond this test and points at the local view, so it has to
    // be cleared before that goes out of scope.
    VYRSetCurrentViewTransform(nullptr);
    check->Shutdown();
}

TEST_F(MissingModelCheck, FallsBackToTheZoomLevelsFromNearestToFarthestAtRotationZero)
{
    cTestOccupant* occupant = AddOccupant(0x11);
    cKWRefPtr<cVYRMissingModelFilter> filter(new cVYRMissingModelFilter());
    filter->SetKeySelector(&selector);
    filter->SetZoomAndRotation(2, 1);
    // With no keys set, the filter walks through all its choices, which makes the full order
    // visible.
    EXPECT_EQ(filter->GetModelStatus(occupant), cVYRMissingModelFilter::kNoModel);
    using cAsked = std::vector<std::pair<Sint32, Sint32>>;
    // The view's own pair comes first, then rotation 0 from zoom 4 down. Zoom 2 is not asked a
    // second time at rotation 0.
    EXPECT_EQ(selector.asked, (cAsked{{2, 1}, {4, 0}, {3, 0}, {1, 0}, {0, 0}}));

    selector.asked.clear();
    // Zooms 3 and 1 both name a model, but just the one at zoom 1 is loaded. The walk stops at
    // zoom 3, so the answer is missing and zooms 1 and 0 are not asked.
    selector.keys[{occupant, 3, 0}] = {0x600};
    selector.keys[{occupant, 1, 0}] = {0x601};
    AddModel(0x601);
    EXPECT_EQ(filter->GetModelStatus(occupant), cVYRMissingModelFilter::kModelMissing)
        << "the first zoom that names a model decides";
    EXPECT_EQ(selector.asked, (cAsked{{2, 1}, {4, 0}, {3, 0}}));

    // A filter without a selector reports no model and leaves the occupant out, so it never counts
    // as missing.
    cKWRefPtr<cVYRMissingModelFilter> unselected(new cVYRMissingModelFilter());
    EXPECT_EQ(unselected->GetModelStatus(occupant), cVYRMissingModelFilter::kNoModel);
    EXPECT_FALSE(unselected->IsOccupantIncluded(occupant));
}

TEST_F(MissingModelCheck, ListensForTheEndOfCityInitialisationWhileInitialised)
{
    cKWRefPtr<cKWMessageServer> messages(new cKWMessageServer());
    cKWFrameWork* frameWork = KWFrameWork();
    // The message server has to be in the framework before Init, where the check registers with
    // it.
    ASSERT_TRUE(frameWork->AddSystemService(messages));
    messages->Init();
    cKWRefPtr<cVYRMissingModelCheck> check(new cVYRMissingModelCheck());
    EXPECT_FALSE(check->IsInitialized());
    ASSERT_TRUE(check->Init());
    EXPECT_TRUE(check->Init()) << "a second Init does nothing";
    EXPECT_TRUE(check->IsInitialized());
    EXPECT_NE(check->GetFilter(), nullptr);
    // One reference is the test's and one the registration's. The count also shows that the second
    // Init did not register again.
    EXPECT_EQ(check->GetRefCount(), 2u) << "the message server holds the registration";

    cIKWMessageTarget* target = nullptr;
    // The check has several bases, so the query must give the address of its message target part,
    // not merely that of the object.
    ASSERT_TRUE(KWQuery(static_cast<cKWRefCount*>(check), kKWMessageTargetIID, &target));
    EXPECT_EQ(target, static_cast<cIKWMessageTarget*>(check));
    // A successful query hands out a reference. If it were kept, the count after Shutdown would
    // not come down to 1.
    target->Release();
    cIKWUnknown* base = nullptr;
    ASSERT_TRUE(KWQuery(static_cast<cKWRefCount*>(check), kKWUnknownIID, &base));
    base->Release();
    void* other = nullptr;
    EXPECT_FALSE(check->QueryInterface(0x12345678, &other));

    ASSERT_TRUE(check->Shutdown());
    EXPECT_FALSE(check->IsInitialized());
    EXPECT_EQ(check->GetFilter(), nullptr);
    // The registration is withdrawn, which leaves the test's own reference.
    EXPECT_EQ(check->GetRefCount(), 1u);
    // A repeated Shutdown reports success as well.
    EXPECT_TRUE(check->Shutdown());
    check.Reset();
    messages->Shutdown();
    frameWork->RemoveSystemService(messages);
}

TEST(SharedHelpers, ScaleAndOffsetAndRectangleUnion)
{
    // Starts from values that are neither 1 nor 0, so a field the helper skipped would show.
    sVYRScaleAndOffset record{{2, 3, 4}, {5, 6, 7}};
    InitScaleAndOffset(record);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(record.scale[i], 1.0f);
        EXPECT_EQ(record.offset[i], 0.0f);
    }
    KWRect out;
    // The rectangles do not touch. The union takes the smallest left and top and the largest right
    // and bottom, gap included.
    KWUnionRects(out, KWRect{0, 0, 2, 2}, KWRect{5, 1, 6, 3});
    EXPECT_TRUE(KWRectEquals(out, KWRect{0, 0, 6, 3}));
}

TEST_F(MissingModelCheck, TheDialogOfTheLayoutRunsUntilItsOKButtonEndsIt)
{
    cKWFrameWork* frameWork = KWFrameWork();
    cKWRefPtr<cWinMgrServiceStandIn> windows(new cWinMgrServiceStandIn());
    cKWRefPtr<cLayoutServiceStandIn> layouts(new cLayoutServiceStandIn());
    ASSERT_TRUE(frameWork->AddSystemService(windows.get()));
    ASSERT_TRUE(frameWork->AddSystemService(layouts.get()));
    cKWRefPtr<cVYRMissingModelCheck> check(new cVYRMissingModelCheck());
    // This run fails for want of a window, yet it still asks the layout service, which makes it
    // the first of the three requests counted below.
    EXPECT_FALSE(check->RunMissingModelDialog({7})) << "no dialog in the layouts";

    cKWRefPtr<KWWin> main(new KWWin(windows.get(), nullptr));
    windows->mainWindow = main.get();
    cKWRefPtr<KWWin> dialog(new KWWin(windows.get(), nullptr));
    dialog->SetID(0x2a5cfb2c);
    // Filed under the layout's instance and the window's id, the same pair that the requests
    // carry.
    layouts->windows[{0xea89b6c3, 0x2a5cfb2c}] = dialog.get();
    // The modal run clicks the button given, as the player would.
    Uint32 clicked = 0;
    // Captures by reference, so each run clicks whatever clicked holds at that moment.
    windows->onModal = [&](cIKWWin* window)
    {
        // Comparing the count before and after tells whether this click ended the modal run. If it
        // did, the result is the one just recorded; if not, the run is reported as failed.
        const size_t ended = windows->endedModal.size();
        EXPECT_TRUE(window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, clicked, 0}))
            << "the dialog's clicks are the hook's";
        return windows->endedModal.size() > ended ? windows->endedModal.back().second
                                                  : kKWModalResultFailed;
    };

    clicked = 0x1234;
    EXPECT_FALSE(check->RunMissingModelDialog({7, 9})) << "another button";
    clicked = 0xaa89faf5;
    // The click on this button id ends the run and makes the call return true.
    EXPECT_TRUE(check->RunMissingModelDialog({7}));
    ASSERT_EQ(windows->endedModal.size(), 1u);
    EXPECT_EQ(windows->endedModal[0].first, dialog.get());
    ASSERT_EQ(layouts->requests.size(), 3u);
    for (const auto& request : layouts->requests)
    {
        EXPECT_EQ(request.key, cKWPersistResourceKey(0, 0x96a006b0, 0xea89b6c3));
        EXPECT_EQ(request.windowId, 0x2a5cfb2cu);
    }
    // Index 2 is the last run. The first request was made before there was a main window.
    EXPECT_EQ(layouts->requests[2].parent, main.get()) << "under the main window";
    EXPECT_GT(windows->destroyed, 0);
    EXPECT_EQ(main->GetChildByID(0x2a5cfb2c), nullptr) << "each run's window is taken down";
    EXPECT_FALSE(dialog->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xaa89faf5, 0}))
        << "the hook leaves with the run";

    // The check goes before the services it used are taken out of the framework.
    check.Reset();
    frameWork->RemoveSystemService(layouts.get());
    frameWork->RemoveSystemService(windows.get());
}
