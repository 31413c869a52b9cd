// The query window of a building: the filler table's id rule, the field helpers, the value bar,
// and the window itself built from the data set's layout and run by the program's window
// manager over a real building.

#include "app/VYRServiceCache.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cVYRBuildingOccupant.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "gameui/cityview/cVYRPlopModeRegistry.h"
#include "gameui/query/VYRQueryFields.h"
#include "gameui/query/VYRQueryWindow.h"
#include "gameui/query/cVYRQueryTool.h"
#include "gfx/2d/cKWBitmap.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/budget/cVYRBudgetSimulator.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "tests/city/FakeApp.h"
#include "tests/gameui/DataLayoutService.h"
#include "tests/gameui/ToolCityFixture.h"
#include "tests/simulation/PowerStandIn.h"
#include "tests/ui/ToolkitTestCOM.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cKWWinModuleDirector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kPlantLayout = 0x2a4a5001;
constexpr Uint32 kZonedLayout = 0x2a4a1000;
constexpr Uint32 kNameField = 0x1000;
constexpr Uint32 kFundingField = 0x1063;
constexpr Uint32 kUpkeepField = 0x106c;

using cQueryApp = cModalListApp;

// The plant's upkeep and funding as the power simulator keeps them.
class cPlantPower final : public cPowerStandIn
{
public:
    bool GetPlantUpkeep(cIVYROccupant* plant, Sint64& out) const override
    {
        out = upkeep;
        return plant != nullptr;
    }
    bool GetPlantFunding(cIVYROccupant* plant, Float32& out) const override
    {
        out = funding;
        return plant != nullptr;
    }
    bool SetPlantFunding(cIVYROccupant*, const Float32* value) override
    {
        written.push_back(*value);
        funding = *value;
        return true;
    }
    Sint64 upkeep = 250;
    Float32 funding = 1.0f;
    std::vector<Float32> written;
};

// The window manager, the layout service over the data set's layouts and a power plant whose
// exemplar names its query window.
class QueryWindowRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(tickMessages.get());
        comBefore = KWGetCOM();
        KWSetCOM(&com);
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        manager = new cTestBaseWinMgr();
        manager->Init();
        manager->GetMainWindow()->SetArea(0, 0, 640, 480);
        frameWork.AddSystemService(manager.get());
        frameWork.AddSystemService(layouts.get());
        ASSERT_TRUE(layouts->parser->Init());
        CacheAppServices();
        gVYRCachedCitySubsystems[kVYRSubsystemPowerSimulator] = &power;
        gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = budget.get();
        // The plant's budget item, as its exemplar gives it: one purpose of 200 a month.
        cIKWPropertyHolder* properties = Plant()->GetPropertyHolder();
        SetPropertyUint32Array(properties, kVYRBudgetItemDepartments, {0x8910bc8a});
        SetPropertyUint32Array(properties, kVYRBudgetItemLineItems, {0});
        SetPropertyUint32Array(properties, kVYRBudgetItemPurposes, {0xca58e540});
        SetPropertySint64Array(properties, kVYRBudgetItemCosts, {200});
        SetPropertyFloat32Array(properties, kVYRBudgetItemPercentages, {100});
        SetPropertyUint32(Plant()->GetPropertyHolder(), kVYRPropertyQueryWindowLayout,
                          kPlantLayout);
        SetPropertyString(Plant()->GetPropertyHolder(), kVYRBuildingCustomNameProperty,
                          cPXString("Old works"));
    }
    void TearDown() override
    {
        ClearCitySubsystemCache();
        manager->DestroyPendingWindows();
        frameWork.RemoveSystemService(layouts.get());
        frameWork.RemoveSystemService(manager.get());
        manager->Shutdown();
        manager.Reset();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        KWSetCOM(comBefore);
        frameWork.RemoveSystemService(tickMessages.get());
        KWSetFrameWork(nullptr);
    }
    cIVYROccupant* Plant() const { return static_cast<cIVYROccupant*>(plant.get()); }
    std::string Name() const
    {
        cPXString name;
        plant->GetName(name);
        return name.ToChar();
    }
    static std::string Caption(cIKWWin* window, Uint32 id)
    {
        cIKWWin* field = window->FindWindowByID(id);
        return field ? field->GetCaption().ToChar() : "(none)";
    }
    static std::string EditText(cIKWWin* window, Uint32 id)
    {
        cKWRefPtr<cIKWWinTextEdit> edit;
        cPXString text;
        if (window->FindWindowByIDAs(id, kKWWinTextEditIID, edit.AsPPVoid()) && edit)
            edit->GetText(text);
        return text.ToChar();
    }
    static void Type(cIKWWin* window, Uint32 id, const char* text)
    {
        cKWRefPtr<cIKWWinTextEdit> edit;
        ASSERT_TRUE(window->FindWindowByIDAs(id, kKWWinTextEditIID, edit.AsPPVoid()) && edit);
        edit->SetText(text, static_cast<Uint32>(std::char_traits<char>::length(text)), false);
    }
    static cKWRefPtr<cIKWWinSlider> Slider(cIKWWin* window, Uint32 id)
    {
        cKWRefPtr<cIKWWinSlider> slider;
        window->FindWindowByIDAs(id, kKWWinSliderIID, slider.AsPPVoid());
        return slider;
    }
    // The player's acts inside the window's modal run; the run ends with the code the window
    // posted to the manager, or -1.
    void DuringRun(std::function<void(cIKWWin*)> act)
    {
        manager->modalLoop = [this, act](cIKWWin* window)
        {
            act(window);
            for (auto it = manager->inputs.rbegin(); it != manager->inputs.rend(); ++it)
                if ((*it)[0] == kKWWinMsgEndModal)
                    return Sint32(Uint32((*it)[2]));
            return -1;
        };
    }
    // What the window's buttons and sliders tell the window.
    static void Notify(cIKWWin* window, Uint32 kind, Uint32 id)
    {
        window->DoWinMsg({kKWWinMsgNotify, kind, id, 0});
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWTickMessageServer> tickMessages{new cKWTickMessageServer()};
    cToolkitTestCOM com;
    cIKWCOM* comBefore = nullptr;
    cQueryApp app;
    cPlantPower power;
    cKWRefPtr<cVYRBudgetSimulator> budget{new cVYRBudgetSimulator()};
    cKWRefPtr<cTestBaseWinMgr> manager;
    cKWRefPtr<cDataLayoutService> layouts{new cDataLayoutService(
        {{kPlantLayout, "query-power-plant.txt"}, {kZonedLayout, "query-zoned-building.txt"}})};
    const cKWRefPtr<cVYRBuildingOccupant> plant{static_cast<cVYRBuildingOccupant*>(
        static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create()))};
};

} // namespace

// A field id has bit 0x1000 and an index below 127 whose entry is not empty; the bits above
// are the layout's and pass through.
TEST(QueryFieldTable, FieldIdsNameTheirEntriesByTheLowBits)
{
    const tVYRQueryFiller name = VYRGetQueryFiller(0x1000);
    ASSERT_NE(name, nullptr);
    const struct
    {
        Uint32 id;
        bool filled;
    } cases[] = {
        {0x1000, true},  {0x3000, true},  {0x1063, true},  {0x107e, true},
        {0x0000, false}, {0x0063, false}, {0x1005, false}, {0x1048, false},
        {0x107f, false}, {0x10ff, false}, {0x1fff, false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(VYRGetQueryFiller(test.id) != nullptr, test.filled) << std::hex << test.id;
    EXPECT_EQ(VYRGetQueryFiller(0x3000), name) << "the higher bits are the layout's";
    // No filler is called for what is no field.
    int data = 0;
    EXPECT_FALSE(CallQueryFieldFiller(nullptr, 0x1000, true, &data));
}

// The headroom stays full up to 80 % use and falls to empty at 100 %; slider percents come
// from saved fractions, which may be no number or out of range; a score's level turns at 33.3
// and 66.6.
TEST(QueryFieldTable, HeadroomAndFundingPercentsKeepToTheirRanges)
{
    const struct
    {
        Uint32 used;
        Uint32 capacity;
        Float32 headroom;
    } headrooms[] = {
        {80, 100, 1.0f},
        {90, 100, 0.5f},
        {100, 100, 0.0f},
        {120, 100, 0.0f},
        {5, 0, 0.0f},
        {0xffffffffu, 0xffffffffu, 0.0f},
        {3000000000u, 0xffffffffu, 1.0f},
    };
    for (const auto& test : headrooms)
        EXPECT_FLOAT_EQ(CapacityHeadroom(test.used, test.capacity), test.headroom)
            << test.used << " of " << test.capacity;
    const struct
    {
        Float64 fraction;
        Sint32 percent;
    } fundings[] = {
        {1.0, 100},
        {0.5, 50},
        {0.994, 99},
        {0.996, 100},
        {std::numeric_limits<Float64>::quiet_NaN(), 0},
        {1e30, std::numeric_limits<Sint32>::max()},
        {-1e30, std::numeric_limits<Sint32>::min()},
    };
    for (const auto& test : fundings)
        EXPECT_EQ(VYRQueryFundingPercent(test.fraction), test.percent) << test.fraction;
    const struct
    {
        Float32 score;
        Uint32 level;
    } levels[] = {{0.0f, 0}, {33.29f, 0}, {33.3f, 1}, {66.59f, 1}, {66.6f, 2}, {100.0f, 2}};
    for (const auto& test : levels)
        EXPECT_EQ(VYRQueryScoreLevel(test.score), test.level) << test.score;
}

// The bar's image has its filled look on the left half and its empty look on the right: the
// field shows the filled half over its share and the empty half over the rest, the share
// clamped so that the bar stays within the field.
TEST(QueryFieldBar, TheFilledHalfCoversTheShareOfTheField)
{
    cKWRefPtr<cKWBitmap> image(new cKWBitmap());
    ASSERT_TRUE(image->Create(4, 2, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    const Uint32 filled = image->MakeColorA(200, 0, 0, 255);
    const Uint32 empty = image->MakeColorA(0, 0, 200, 255);
    for (Uint32 y = 0; y < 2; ++y)
        for (Uint32 x = 0; x < 4; ++x)
            image->SetPixel(x, y, x < 2 ? filled : empty);
    const struct
    {
        Float32 fill;
        Uint32 columns;
    } cases[] = {
        {0.25f, 25}, {0.0f, 0},  {1.0f, 100},
        {1.5f, 100}, {-2.0f, 0}, {std::numeric_limits<Float32>::quiet_NaN(), 0},
    };
    for (const auto& test : cases)
    {
        cKWRefPtr<cKWBitmap> surface(new cKWBitmap());
        ASSERT_TRUE(surface->Create(120, 10, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
        surface->Clear(surface->MakeColorA(0, 0, 0, 255), nullptr);
        VYRDrawBarHalves(surface.get(), {10, 2, 110, 8}, image.get(), test.fill);
        Uint32 red = 0, blue = 0, outside = 0;
        for (Uint32 y = 0; y < 10; ++y)
            for (Uint32 x = 0; x < 120; ++x)
            {
                Uint8 r = 0, g = 0, b = 0, a = 0;
                surface->SplitColorA(surface->GetPixel(x, y), r, g, b, a);
                const bool inside = x >= 10 && x < 110 && y >= 2 && y < 8;
                if (!inside)
                    outside += r != 0 || b != 0;
                else if (y == 4)
                {
                    red += r == 200 && b == 0;
                    blue += b == 200 && r == 0;
                }
            }
        EXPECT_EQ(red, test.columns) << test.fill;
        EXPECT_EQ(blue, 100 - test.columns) << test.fill;
        EXPECT_EQ(outside, 0u) << test.fill;
    }
}

// The plant's window comes from the data set's layout and runs modally in the application's
// list of modal windows: its name and funding are filled in, the slider's label shows the cost at
// that funding, the budget simulator gives its full monthly cost; moving the slider to 50 % shows
// 125 of 250 and writes 0.5 to the simulator at once. Closing with OK (0) stores the typed name.
TEST_F(QueryWindowRun, TheFundingSliderTakesEffectAtOnceAndOKStoresTheName)
{
    cIKWWin* shown = nullptr;
    DuringRun(
        [&](cIKWWin* window)
        {
            shown = window;
            EXPECT_EQ(VYRQueryDialogRegistry().window, window);
            EXPECT_EQ(VYRQueryDialogRegistry().firstData, static_cast<void*>(Plant()));
            EXPECT_EQ(EditText(window, kNameField), "Old works");
            const cKWRefPtr<cIKWWinSlider> slider = Slider(window, kFundingField);
            ASSERT_TRUE(slider);
            EXPECT_EQ(slider->GetValue(), 100);
            EXPECT_EQ(Caption(window, kFundingField + 0x100), "\u00a7250");
            EXPECT_EQ(Caption(window, kUpkeepField), "\u00a7200") << "the budget's full cost";
            EXPECT_TRUE(power.written.empty()) << "filling writes nothing";
            // The slider tells the window itself.
            slider->SetValue(50);
            EXPECT_EQ(Caption(window, kFundingField + 0x100), "\u00a7125");
            EXPECT_EQ(power.written, std::vector<Float32>{0.5f});
            Type(window, kNameField, "New works");
            Notify(window, kKWWinBtnMsgClicked, 0);
        });
    EXPECT_TRUE(VYROpenQueryWindow(Plant()));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(app.modal, std::vector<cIKWWin*>{shown});
    EXPECT_EQ(app.ended, std::vector<cIKWWin*>{shown});
    EXPECT_EQ(Name(), "New works");
    EXPECT_EQ(VYRQueryDialogRegistry().window, nullptr) << "the registry is cleared";
    EXPECT_EQ(VYRQueryDialogRegistry().firstData, nullptr);
}

// Cancel (1) writes nothing back; the ten-day refresh of the open window leaves what the player
// is typing and refills the other fields; another notification ends nothing.
TEST_F(QueryWindowRun, CancelKeepsTheNameAndTheRefreshLeavesTheTypingAlone)
{
    DuringRun(
        [&](cIKWWin* window)
        {
            Type(window, kNameField, "Half typed");
            Notify(window, kKWWinBtnMsgClicked, 7);
            power.upkeep = 400;
            const sVYRQueryDialogRegistry& registry = VYRQueryDialogRegistry();
            ASSERT_NE(registry.walk, nullptr);
            VYRWalkQueryFields(registry.window, registry.walk, registry.firstData);
            EXPECT_EQ(EditText(window, kNameField), "Half typed");
            EXPECT_EQ(Caption(window, kFundingField + 0x100), "\u00a7400");
            Notify(window, kKWWinBtnMsgClicked, 1);
        });
    EXPECT_FALSE(VYROpenQueryWindow(Plant()));
    EXPECT_EQ(Name(), "Old works");
    EXPECT_TRUE(power.written.empty());
}

// A building whose exemplar names no layout, or a layout the data set lacks, opens nothing; a
// saved funding that is no number shows the slider at 0 and its cost at nothing.
TEST_F(QueryWindowRun, NoLayoutOpensNothingAndAFundingOfNoNumberShowsZero)
{
    bool ran = false;
    DuringRun([&](cIKWWin*) { ran = true; });
    const cKWRefPtr<cVYRBuildingOccupant> house(static_cast<cVYRBuildingOccupant*>(
        static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create())));
    EXPECT_FALSE(VYROpenQueryWindow(static_cast<cIVYROccupant*>(house.get())));
    SetPropertyUint32(house->GetPropertyHolder(), kVYRPropertyQueryWindowLayout, 0x2a4a5fff);
    EXPECT_FALSE(VYROpenQueryWindow(static_cast<cIVYROccupant*>(house.get())));
    EXPECT_FALSE(ran);

    power.funding = std::numeric_limits<Float32>::quiet_NaN();
    DuringRun(
        [&](cIKWWin* window)
        {
            const cKWRefPtr<cIKWWinSlider> slider = Slider(window, kFundingField);
            ASSERT_TRUE(slider);
            EXPECT_EQ(slider->GetValue(), 0);
            EXPECT_EQ(Caption(window, kFundingField + 0x100), "\u00a70");
            Notify(window, kKWWinBtnMsgClicked, 0);
        });
    EXPECT_TRUE(VYROpenQueryWindow(Plant()));
}

// A house's window comes from the data set's layout of the zoned buildings: its name field shows
// the house's name and the occupants field its lot's figures (none without a lot); OK with the
// name untouched keeps the name.
TEST_F(QueryWindowRun, AHousesWindowShowsItsNameAndOccupants)
{
    const cKWRefPtr<cVYRBuildingOccupant> house(static_cast<cVYRBuildingOccupant*>(
        static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create())));
    cIKWPropertyHolder* properties = house->GetPropertyHolder();
    SetPropertyUint32(properties, kVYRPropertyQueryWindowLayout, kZonedLayout);
    SetPropertyString(properties, kVYRBuildingCustomNameProperty, cPXString("Cottage"));
    bool ran = false;
    DuringRun(
        [&](cIKWWin* window)
        {
            ran = true;
            EXPECT_EQ(EditText(window, kNameField), "Cottage");
            EXPECT_EQ(Caption(window, 0x1051), "0/0");
            Notify(window, kKWWinBtnMsgClicked, 0);
        });
    EXPECT_TRUE(VYROpenQueryWindow(static_cast<cIVYROccupant*>(house.get())));
    EXPECT_TRUE(ran);
    cPXString name;
    EXPECT_TRUE(house->GetName(name));
    EXPECT_STREQ(name.ToChar(), "Cottage");
}

// The window of a health building shows the coverage of the health buildings while it is open,
// and the view's modes as they were once it closes; other buildings leave the modes alone.
TEST_F(QueryWindowRun, AClinicsWindowShowsTheHealthCoverageWhileOpen)
{
    cToolView view;
    VYRSetCachedView3DWin(&view);
    view.modes.SetPlopModes(cVYRPlopModeRegistry::kFire);
    Uint32 during = 0;
    const auto run = [&]
    {
        DuringRun(
            [&](cIKWWin* window)
            {
                during = view.modes.GetPlopModes();
                Notify(window, kKWWinBtnMsgClicked, 1);
            });
        VYROpenQueryWindow(Plant());
    };
    run();
    EXPECT_EQ(during, cVYRPlopModeRegistry::kFire) << "a plant shows no coverage";
    SetPropertyUint32(Plant()->GetPropertyHolder(), 0x091b42a2, 1);
    run();
    EXPECT_EQ(during, cVYRPlopModeRegistry::kHealth);
    EXPECT_EQ(view.modes.GetPlopModes(), cVYRPlopModeRegistry::kFire) << "the modes come back";
    VYRSetCachedView3DWin(nullptr);
}
