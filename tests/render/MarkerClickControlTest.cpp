#include "MarkerObjectStandIn.h"
#include "RecordingDriver.h"
#include "RendererRig.h"

#include "automata/cIVYRCitySituationManager.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cVYRCity.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/tools/cVYRViewMarkerControl.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/markers/cVYRMarkerManager.h"
#include "tests/advisors/DispatchManagerStandIn.h"
#include "tests/automata/CitySituationManagerDefaults.h"
#include "tests/city/StandIn.h"
#include "tests/networks/TestCityView.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

class cClickDispatch final : public cDispatchManagerStandIn
{
public:
    cVYRMarkerManager* GetMarkerManager() override { return markers; }
    cVYRMarkerManager* markers = nullptr;
};

// Notes the objects whose situation was asked for.
class cClickSituations final : public cStandIn<cCitySituationManagerDefaults>
{
public:
    cIVYRCitySituationAdvice* GetCurrentMission() override { return nullptr; }
    Sint32 GetCurrentTargetIndex() override { return 0; }
    Sint32 GetTargetCount() override { return 0; }
    Sint32 GetRemainingTargetCount() override { return 0; }
    void GetCurrentTargetName(cIKWString&) override {}
    void GetSuccessAura(Float32&, Float32&) override {}
    Sint64 GetSuccessMoney() override { return 0; }
    Float32 GetTimeLimit() const override { return 0.0f; }
    Float32 GetTimeRemaining() const override { return 0.0f; }
    bool IsSourceKind(Uint32) const override { return false; }
    Uint32 GetOfferCount() const override { return 0; }
    bool SelectOfferedSituation(cIKWUnknown* object, cIVYRCitySituationAdvice*) override
    {
        // Noted by address alone, with no reference taken. The false result says that no situation
        // was started, which is enough here because the tests look just at who was asked for.
        started.push_back(object);
        return false;
    }
    std::vector<cIKWUnknown*> started;
};

class cClickCity final : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        // The method is const while the interface wants a mutable subsystem, hence the casts.
        // Subsystems other than these two are absent and come back as null.
        if (which == kVYRSubsystemDispatchManager)
            return const_cast<cClickDispatch*>(&dispatch);
        if (which == kVYRSubsystemCitySituationManager)
            return const_cast<cClickSituations*>(&situations);
        return nullptr;
    }
    cClickDispatch dispatch;
    cClickSituations situations;
};

class cLevelView final : public cTestCityView
{
public:
    Uint32 GetViewLevelValue() const override { return level; }
    // Level 1 is the one at which the control accepts clicks; a test sets another value to see
    // them passed on.
    Uint32 level = 1;
};

// The marker control over a drawn marker of a city with a situation manager.
class MarkerClickControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages.get());
        messages->Init();
        rig.Start(&driver, 800, 600);
        markers->Init();
        city->dispatch.markers = markers.get();
        // The city and the cached view are global pointers to fixture members. They are set before
        // the control is initialised and cleared again in TearDown.
        SetVYRCity(city.get());
        VYRSetCachedView3DWin(&view);
        marker = markers->AddMarker(object, 4, 0, nullptr);
        driver.Take();
        // The marker has to be drawn once before its rectangle is read, since the mouse positions
        // below depend on where it lands on the screen.
        markers->DrawFrame(*rig.render->GetDrawContext(), 1000.0f);
        const KWRect r = markers->FindRecord(marker)->screenRect;
        x = (r.left + r.right) / 2;
        y = (r.top + r.bottom) / 2;
        // 50 pixels beyond the right edge, at the same height, is clear of the marker.
        offX = r.right + 50;
        control = new cVYRViewMarkerControl();
        control->SetCursorWindow(&view);
        ASSERT_TRUE(control->Init());
    }
    void TearDown() override
    {
        // The control goes first, while the message server, the view and the marker manager are
        // still there. The rest follows, with the framework pointer last.
        control->Shutdown();
        control.Reset();
        VYRSetCachedView3DWin(nullptr);
        ClearVYRCity(city.get());
        markers->Shutdown();
        rig.Stop();
        messages->Shutdown();
        frameWork.RemoveSystemService(messages.get());
        KWSetFrameWork(nullptr);
    }
    // The record is looked up again for each call, so the frame is the current one.
    Uint8 Frame() const { return markers->FindRecord(marker)->frame; }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cRecordingDriver driver;
    sRendererRig rig;
    cKWRefPtr<cVYRMarkerManager> markers{new cVYRMarkerManager()};
    cKWRefPtr<cMarkerObject> object{new cMarkerObject()};
    cKWRefPtr<cClickCity> city{new cClickCity()};
    cLevelView view;
    cKWRefPtr<cVYRViewMarkerControl> control;
    Uint32 marker = 0;
    Sint32 x = 0, y = 0, offX = 0;
};

TEST_F(MarkerClickControl, APressAndReleaseOnOneMarkerStartsItsSituationAndTakesBoth)
{
    EXPECT_EQ(control->GetId(), kVYRViewMarkerControlID);
    EXPECT_FALSE(control->OnMouseMove(x, y, 0)) << "moves go on to the tools";
    EXPECT_EQ(control->GetHoveredMarker(), marker);
    EXPECT_EQ(Frame(), cVYRViewMarkerControl::kStateHovered);
    EXPECT_TRUE(control->OnMouseDown(x, y, 0));
    EXPECT_EQ(Frame(), cVYRViewMarkerControl::kStatePressed);
    EXPECT_TRUE(control->OnMouseUp(x, y, 0));
    EXPECT_EQ(Frame(), cVYRViewMarkerControl::kStateNormal);
    // The one entry shows that the whole click asked for the situation a single time, and for the
    // marker's own object.
    EXPECT_EQ(city->situations.started, std::vector<cIKWUnknown*>{object.get()});
}

TEST_F(MarkerClickControl, AReleaseElsewhereStartsNothingAndPassesOn)
{
    ASSERT_TRUE(control->OnMouseDown(x, y, 0));
    // A release away from the marker is not taken, but it still ends the press. The second
    // release, back on the marker, must therefore do nothing.
    EXPECT_FALSE(control->OnMouseUp(offX, y, 0));
    EXPECT_TRUE(city->situations.started.empty());
    EXPECT_EQ(control->GetPressedMarker(), 0u);
    EXPECT_FALSE(control->OnMouseUp(x, y, 0)) << "the press was forgotten";
    EXPECT_TRUE(city->situations.started.empty());
}

TEST_F(MarkerClickControl, OtherViewLevelsPassTheClicks)
{
    for (const Uint32 level : {0u, 2u, 3u})
    {
        // The mouse is on the marker throughout, so the view level alone decides that both events
        // are passed on.
        view.level = level;
        EXPECT_FALSE(control->OnMouseDown(x, y, 0)) << level;
        EXPECT_FALSE(control->OnMouseUp(x, y, 0)) << level;
    }
    EXPECT_TRUE(city->situations.started.empty());
}

TEST_F(MarkerClickControl, ACameraOrFilterChangeClearsHoverAndPress)
{
    for (const Uint32 change :
         {kVYRMessageViewZRChange3, kVYRMessageViewTChange3, kVYRMessagePostViewFilterChange})
    {
        // Each round hovers and presses afresh, because the message of the round before has
        // cleared both.
        control->OnMouseMove(x, y, 0);
        ASSERT_TRUE(control->OnMouseDown(x, y, 0));
        ASSERT_EQ(control->GetHoveredMarker(), marker);
        cKWRefPtr<cKWMessage> message = KWCreateMessage(change);
        // The state is checked right after Send, so the control has to handle the message during
        // the call and not on a later update.
        messages->Send(message);
        EXPECT_EQ(control->GetHoveredMarker(), 0u) << std::hex << change;
        EXPECT_EQ(control->GetPressedMarker(), 0u) << std::hex << change;
        EXPECT_EQ(markers->GetSelectedMarker(), 0u) << std::hex << change;
        // With the press cleared, a release on the same marker is an ordinary event and must not
        // start the situation.
        EXPECT_FALSE(control->OnMouseUp(x, y, 0)) << "the press was forgotten";
        EXPECT_TRUE(city->situations.started.empty());
    }
}

} // namespace
