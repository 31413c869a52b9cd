/*
 * Feeds typed cheat codes and direct calls to a vehicle manager and checks its drive mode, path
 * display, shadow switch and follow camera. The fixture places fakes for the application, the
 * view, the class registry and the cheat-code manager behind the global accessors, and a city that
 * returns the manager under test. Type wraps a line of text in a message and hands it to
 * ProcessCheatCode. Drive mode, the path display, the followed automaton and the speed factor are
 * reached through static calls on the manager class, so a test has to end what it starts.
 */
#include "app/VYRServiceCache.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/paths/cVYRPathDisplay.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRViewCamera.h"
#include "gameui/cVYRViewInputControl.h"
#include "tests/automata/RecordingCheats.h"
#include "tests/city/FakeApp.h"
#include "tests/city/FakeSimulator.h"
#include "tests/networks/TestCityView.h"
#include "util/cKWRefCount.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Used twice: as the class id asked of the registry and as the control id under which the fake
// view reports the pushed tool.
constexpr Uint32 kDriveCID = 0x2b709676;
constexpr Uint32 kMarkRoute = 0xe97fcbc8;
constexpr Uint32 kVeilRoute = 0xe97fcbc9;
constexpr Uint32 kFlyAway = 0x0b70c96d;
constexpr Uint32 kNoPTQ = 0x6bb354c7;
constexpr Uint32 kWraith = 0xcc478b79;

// The developer flag decides whether the manager's Init registers its codes; tests switch it
// through cheatsOn.
class cDriveApp : public cFakeApp
{
public:
    bool GetDeveloperFlag() const override { return cheatsOn; }
    bool cheatsOn = true;
};

class cDriveView : public cTestCityView
{
public:
    // The camera is mutable because this const getter hands out a pointer that the manager writes
    // through. Clearing withCamera gives a view that has no camera.
    cIVYRViewCamera* GetCamera() const override { return withCamera ? &camera : nullptr; }
    bool PushInputControl(cVYRViewInputControl* control, Uint32 mode) override
    {
        tool = control;
        toolMode = mode;
        return true;
    }
    // The pushed controller shows as the drive's control.
    cVYRViewInputControl* GetCurrentInputControl() const override
    {
        // Answers with a control of the drive's id, not with the object that was pushed. Nothing
        // here takes the tool away again, so a test clears tool itself when the drive is over.
        return tool ? ControlOfId(kDriveCID) : nullptr;
    }
    mutable cTestViewCamera camera;
    bool withCamera = true;
    cVYRViewInputControl* tool = nullptr;
    Uint32 toolMode = 0;
};

class cDriveCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // Counted before the id is compared, so refused requests show as well. The count tells
        // whether a second code tried to start the drive again.
        ++asked;
        if (classId != kDriveCID)
            return false;
        return (new cVYRViewInputControl())->QueryInterface(iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
    int asked = 0;
};

class cDriveVehicles : public cVYRAutomataManager
{
public:
    void SetMaxAutomata(Sint32 count) override
    {
        // Logs the limit and then passes it on, so the manager still behaves as usual.
        limits.push_back(count);
        cVYRAutomataManager::SetMaxAutomata(count);
    }
    std::vector<Sint32> limits;
};

class cDriveCity : public cVYRCity
{
public:
    // Serves just the simulator and the vehicle manager, and null for the rest. The const_cast is
    // needed because the getter is const while callers get a pointer they can change.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        if (which == kVYRSubsystemSimulator)
            return const_cast<cFakeSimulator*>(&simulator);
        return which == kVYRSubsystemVehicleManager ? vehicles.get() : nullptr;
    }
    cKWRefPtr<cDriveVehicles> vehicles{new cDriveVehicles()};
    cFakeSimulator simulator;
};

class cDriveKind : public cVYRAutomatonBase
{
public:
    cDriveKind() : cVYRAutomatonBase(0, {}) {}
    // Writes the position members directly, on the ground at y 0.
    void Place(Float32 x, Float32 z)
    {
        mPosition[0] = x;
        mPosition[1] = 0.0f;
        mPosition[2] = z;
    }
};

class AutomataFollowDrive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mpCOMBefore = KWGetCOM();
        KWSetCOM(&com);
        // The application is set before CacheAppServices runs. The cheat-code manager and the view
        // are put in after it, so that caching cannot replace them.
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        VYRSetCachedCheatCodeManager(&cheats);
        VYRSetCachedView3DWin(&view);
        city->SetCitySize(1024.0f, 1024.0f);
        SetVYRCity(city);
    }
    void TearDown() override
    {
        // Drive mode is shared by the whole class and would carry over into the next test. It
        // stops while the city and view are still in place.
        cVYRAutomataManager::StopDriveMode();
        // Some tests never call Init, so the shutdown depends on it. It comes before the
        // cheat-code manager is cleared, because the last manager gives its codes back there.
        if (city->vehicles->IsInitialized())
            city->vehicles->Shutdown();
        ClearVYRCity(city);
        VYRSetCachedView3DWin(nullptr);
        VYRSetCachedCheatCodeManager(nullptr);
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        KWSetCOM(mpCOMBefore);
    }
    // The typed line reaches the manager as the cheat-code manager hands it on.
    bool Type(Uint32 code, const char* line, Uint32 type = kVYRMessageCheatCode)
    {
        // The code travels in data 1 and a pointer to the text in data 2. The text is a local, so
        // the pointer is good only until this call returns.
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetData1(code);
        cPXString text(line);
        message->SetDataPointer(2, static_cast<cIKWString*>(&text));
        return city->vehicles->ProcessCheatCode(message);
    }

    cDriveCOM com;
    cIKWCOM* mpCOMBefore = nullptr;
    cDriveApp app;
    cRecordingCheats cheats;
    cDriveView view;
    cKWRefPtr<cDriveCity> city{new cDriveCity()};
};

} // namespace

TEST_F(AutomataFollowDrive, CodesAreRegisteredOnlyWhenTheApplicationAllowsThem)
{
    // With the flag off nothing is registered, yet the shutdown still unregisters all five ids.
    app.cheatsOn = false;
    city->vehicles->Init();
    EXPECT_TRUE(cheats.registered.empty());
    city->vehicles->Shutdown();
    EXPECT_EQ(cheats.unregistered.size(), 5u) << "the last manager lets the five ids go";

    app.cheatsOn = true;
    // A second manager shares the registration. Its shutdown leaves the count at 5, and only that
    // of the last manager brings it to 10.
    cKWRefPtr<cDriveVehicles> second(new cDriveVehicles());
    city->vehicles->Init();
    second->Init();
    const std::vector<std::pair<Uint32, std::string>> expected = {
        {kMarkRoute, "MarkRoute"}, {kVeilRoute, "VeilRoute"}, {kFlyAway, "uflyaway"},
        {kNoPTQ, "NoPTQ"},         {kWraith, "Wraith"},
    };
    EXPECT_EQ(cheats.registered, expected) << "once, by the first manager";
    ASSERT_NE(cheats.target, nullptr);
    second->Shutdown();
    EXPECT_EQ(cheats.unregistered.size(), 5u);
    city->vehicles->Shutdown();
    EXPECT_EQ(cheats.unregistered.size(), 10u);
}

TEST_F(AutomataFollowDrive, OnlyTheFiveCodesAreAcceptedAndWraithIsCaseSensitive)
{
    // The rows run in order on one shared shadow switch, so each expected value depends on the
    // rows before. Only the exact word off turns shadows off: OFF turns them back on, as does
    // Wraith alone. The third row has the wrong message type and the sixth a foreign code; both
    // are refused and leave the switch on.
    const struct
    {
        Uint32 code;
        const char* line;
        Uint32 type;
        bool accepted;
        bool shadows;
    } cases[] = {
        {kWraith, "Wraith off", kVYRMessageCheatCode, true, false},
        {kWraith, "Wraith OFF", kVYRMessageCheatCode, true, true},
        {kWraith, "Wraith off", 0x12345678, false, true},
        {kWraith, "Wraith off", kVYRMessageCheatCode, true, false},
        {kWraith, "Wraith", kVYRMessageCheatCode, true, true},
        {0xaba2b5bb, "Regulations off", kVYRMessageCheatCode, false, true},
        {kNoPTQ, "NoPTQ", kVYRMessageCheatCode, true, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Type(c.code, c.line, c.type), c.accepted) << c.line;
        EXPECT_EQ(cVYRAutomataManager::AreAutomataShadowsOn(), c.shadows) << c.line;
    }
}

TEST_F(AutomataFollowDrive, ThePathCodeKeepsItsDisplayAndChangesOnlyTheFilter)
{
    // Hiding with no display present is still an accepted code.
    EXPECT_TRUE(Type(kVeilRoute, "VeilRoute")) << "nothing to hide";
    ASSERT_TRUE(Type(kMarkRoute, "MarkRoute"));
    cVYRPathDisplay* display = cVYRAutomataManager::GetPathDisplay();
    ASSERT_NE(display, nullptr);
    // Without a number after the code the filter is -1.
    EXPECT_EQ(display->GetNumberFilter(), -1);
    EXPECT_TRUE(display->IsPrepared());
    ASSERT_EQ(view.camera.drawn.count(display), 1u);
    EXPECT_EQ(view.camera.drawn[display], std::make_pair(5u, 1000u));
    // The filter is the leading integer of the text: 12ab gives 12, x has no digits and gives 0,
    // and a negative number becomes 0.
    const struct
    {
        const char* line;
        Sint32 filter;
    } cases[] = {
        {"MarkRoute 7", 7}, {"MarkRoute x", 0}, {"MarkRoute -3", 0}, {"MarkRoute 12ab", 12}};
    for (const auto& c : cases)
    {
        EXPECT_TRUE(Type(kMarkRoute, c.line));
        EXPECT_EQ(cVYRAutomataManager::GetPathDisplay(), display) << c.line;
        EXPECT_EQ(display->GetNumberFilter(), c.filter) << c.line;
    }
    // Four more codes added no second display to the camera.
    EXPECT_EQ(view.camera.drawn.size(), 1u);
    EXPECT_TRUE(Type(kVeilRoute, "VeilRoute"));
    EXPECT_EQ(cVYRAutomataManager::GetPathDisplay(), nullptr);
    EXPECT_TRUE(view.camera.drawn.empty());
}

TEST_F(AutomataFollowDrive, DriveModeStartsOnceAndEndsWithTheNormalLimit)
{
    // With reset the code is accepted but starts nothing, so the registry is not asked.
    EXPECT_TRUE(Type(kFlyAway, "uflyaway reset"));
    EXPECT_FALSE(cVYRAutomataManager::IsDriveModeOn());
    EXPECT_EQ(com.asked, 0);

    EXPECT_TRUE(Type(kFlyAway, "uflyaway"));
    ASSERT_TRUE(cVYRAutomataManager::IsDriveModeOn());
    EXPECT_EQ(view.toolMode, 2u);
    EXPECT_TRUE(city->vehicles->IsDriveToolActive());
    EXPECT_TRUE(Type(kFlyAway, "uflyaway"));
    EXPECT_EQ(com.asked, 1) << "ignored while drive mode is on";
    cVYRAutomataManager::ComputeSpeedFactor();
    EXPECT_FLOAT_EQ(cVYRAutomataManager::GetSpeedFactor(), 0.0f) << "the drive speed factor";

    cVYRAutomataManager::StopDriveMode();
    EXPECT_FALSE(cVYRAutomataManager::IsDriveModeOn());
    // Cleared by hand, since the fake view keeps its tool, so that the next speed factor is worked
    // out with no drive tool showing.
    view.tool = nullptr;
    cVYRAutomataManager::ComputeSpeedFactor();
    EXPECT_FLOAT_EQ(cVYRAutomataManager::GetSpeedFactor(), 0.25f) << "speed 0's factor";
    // The typed start, which had no automaton, logged no limit; stopping set the normal one of
    // 300.
    EXPECT_EQ(city->vehicles->limits, std::vector<Sint32>{300});

    cKWRefPtr<cDriveKind> car(new cDriveKind());
    // Starting with an automaton raises its priority to 255 and lowers the limit to the 100 meant
    // for driving.
    cVYRAutomataManager::StartDriveMode(car, 0);
    EXPECT_EQ(car->GetPriority(), 255u);
    EXPECT_EQ(city->vehicles->limits, (std::vector<Sint32>{300, 100}));
}

TEST_F(AutomataFollowDrive, TheCameraLeadsTheAutomatonAndFollowingTwiceKeepsIt)
{
    cKWRefPtr<cDriveKind> car(new cDriveKind());
    car->Place(100.0f, 100.0f);
    city->vehicles->SetFollowedAutomaton(car);
    EXPECT_EQ(cVYRAutomataManager::GetFollowedAutomaton(), car.get());
    EXPECT_FALSE(city->vehicles->IsFollowCameraUpdating());
    // Heading +x at zoom 0: a lead of 1200 / 12 pixels to the right, a pull of 0.825 and a
    // quarter of the velocity blended in over 100 ms.
    EXPECT_FLOAT_EQ(view.camera.target[0], 100.0f + 20.625f * 0.1f);
    EXPECT_FLOAT_EQ(view.camera.target[2], 100.0f);
    // The steps are 1200 / 12 = 100, times 0.825 = 82.5, and a quarter of that is 20.625. Over 0.1
    // seconds this moves the target by 2.0625, to x 102.0625; z stays because the heading has no z
    // part.
    EXPECT_FLOAT_EQ(view.camera.velocity[0], 20.625f);

    // Counts the target changes so far, so the checks below can tell a call that left the camera
    // alone from one that set the same point again.
    const int set = view.camera.targetsSet;
    city->vehicles->SetFollowedAutomaton(car);
    EXPECT_EQ(view.camera.targetsSet, set) << "the same automaton again leaves the camera";
    city->vehicles->UpdateFollowCamera(0);
    EXPECT_EQ(view.camera.targetsSet, set) << "no time, no step";
    EXPECT_FLOAT_EQ(view.camera.velocity[0], 20.625f);

    // While this flag is set the camera takes no step; once it is cleared, the next update moves
    // it again.
    car->SetFlag(0x8000000, true);
    city->vehicles->UpdateFollowCamera(16);
    EXPECT_EQ(view.camera.targetsSet, set);
    car->SetFlag(0x8000000, false);
    city->vehicles->UpdateFollowCamera(16);
    EXPECT_EQ(view.camera.targetsSet, set + 1);

    city->vehicles->SetFollowedAutomaton(nullptr);
    EXPECT_EQ(cVYRAutomataManager::GetFollowedAutomaton(), nullptr);
    view.withCamera = false;
    city->vehicles->SetFollowedAutomaton(car);
    EXPECT_EQ(cVYRAutomataManager::GetFollowedAutomaton(), car.get()) << "followed, no camera";
    // The followed automaton is shared class state, so it is let go before car leaves scope.
    city->vehicles->SetFollowedAutomaton(nullptr);
}
