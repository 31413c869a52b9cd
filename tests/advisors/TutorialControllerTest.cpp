#include "advisors/tutorial/VYRTutorialLegacy.h"
#include "advisors/tutorial/cVYRTutorialController.h"
#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "advisors/tutorial/cVYRTutorialTask.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRZoneManager.h"
#include "framework/cKWMessage.h"
#include "tests/advisors/TutorialTestSupport.h"
#include "util/cPXRectBitGrid.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Tutorial 0x50: a zoning task of zone type 2 over cells 2..4 x 2..3, then a highlight task.
constexpr const char* kControllerScripts = R"(
tutorial_registry = { tutorials = {
    [0x50] = { order = 1, task_first = 1, task_count = 2, region_dir = "k" },
    [0x51] = { order = 2, task_first = 2, task_count = 2147483647, region_dir = "k" } } }
local function task(action, text) return { instruction_msg = text, try_again_msg = "text@77",
    zoomLevel = 1, cameraX = 0, cameraZ = 0, window_offsetX = 0, window_offsetY = 0,
    no_edge_scroll = 0, csi = 0, task_action = { function_index = action, startX = 2,
    startZ = 2, endX = 4, endZ = 3, extraData = 2 } } end
tutorialtasks = { task(1, "text@1"), task(8, "text@2") }
)";

class TutorialController : public cTutorialFixture
{
protected:
    void SetUp() override
    {
        cTutorialFixture::SetUp();
        StartScripts(kControllerScripts);
        MakeSystem();
        system->OnCheatText("save 0x50");
        system->StartTutorial();
        controller = system->GetController();
    }
    void Zone(const KWRect& cells, Uint32 zone)
    {
        cPXRectBitGrid mask(cells, true);
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageZoningChange));
        message->SetDataPointer(2, &mask);
        message->SetData(3, zone);
        controller->DoMessage(message.get());
    }
    std::string Shown() { return controller->GetShownText().ToChar(); }
    cVYRTutorialController* controller = nullptr;
};

const std::string kTryAgain = "***_NOT_IN_TEXT_DATABASE_*** text@77";
const std::string kFirst = "***_NOT_IN_TEXT_DATABASE_*** text@1";

} // namespace

TEST_F(TutorialController, ZoningAdvancesOnlyWhenItCoversTheRectangleWithTheZone)
{
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(Shown(), kFirst);
    const struct
    {
        KWRect cells;
        Uint32 zone;
        std::string shown;
    } misses[] = {
        {{2, 2, 3, 3}, 2, kTryAgain},
        {{0, 0, 9, 9}, 3, kTryAgain},
        {{0, 0, 1, 1}, 15, kFirst},
        {{0, 0, 9, 9}, 0, kFirst},
    };
    for (const auto& c : misses)
    {
        system->SetTutorialStep(0x50, 0);
        Zone(c.cells, c.zone);
        EXPECT_EQ(system->GetStep(), 0u) << c.zone;
        EXPECT_EQ(Shown(), c.shown) << c.zone;
    }
    system->NotifyZoningRefused(1);
    EXPECT_EQ(Shown(), kTryAgain);

    Zone({1, 1, 5, 5}, 2);
    EXPECT_EQ(system->GetStep(), 1u);
    EXPECT_EQ(system->GetCurrentTask()->GetAction(), 8);
}

TEST_F(TutorialController, TheNextLinkAdvancesAndOtherLinksAreLeftToTheView)
{
    EXPECT_TRUE(controller->OnLinkFollowed("vyr://html/other"));
    EXPECT_EQ(system->GetStep(), 0u);
    EXPECT_FALSE(controller->OnLinkFollowed("VYR://Action/Next_Tutorial"));
    EXPECT_EQ(system->GetStep(), 1u);
    // Past the last task the tutorial ends as completed.
    EXPECT_FALSE(controller->OnLinkFollowed(kVYRTutorialNextLink));
    Drain();
    EXPECT_FALSE(system->IsTutorialRunning());
    EXPECT_FALSE(registry->FindTutorial(0x50)->inProgress);
}

TEST_F(TutorialController, ARangeThatOverflowsOrLeavesTheTasksPlaysNoTask)
{
    EXPECT_EQ(controller->SetTask(0x51, 0), -1);
    EXPECT_EQ(controller->SetTask(0x99, 0), -1);
    EXPECT_EQ(controller->SetTask(0x50, 1), 1);
    system->SetTutorialStep(0x51, 0);
    EXPECT_EQ(system->GetStep(), 0xFFFFFFFFu);
}

TEST_F(TutorialController, PointerActionsNeedTheCityView)
{
    Sint32 x = 3;
    Sint32 y = 4;
    EXPECT_FALSE(controller->FilterCityPointer(x, y, cVYRTutorialController::kPointerPress));
}

TEST(TutorialLegacyComments, LegacyCommentsGiveTheirSettingsInOrder)
{
    using tSettings = std::vector<std::pair<std::string, std::string>>;
    const struct
    {
        const char* text;
        tSettings settings;
    } cases[] = {
        {"<!-- legacy id=0xA1 winflag_visible=YES -->",
         {{"id", "0xa1"}, {"winflag_visible", "yes"}}},
        {"a <!-- Legacy id=1 --> b <!-- legacy href=\"Vyr://X\" plain -->",
         {{"id", "1"}, {"href", "vyr://x"}}},
        {"<!--legacy id=1 -->", {}},
        {"<!-- other id=1 -->", {}},
        {"<!-- legacy id=1", {}},
        {"<!-- legacy  Key = v -->", {}},
        {"<!-- legacy a=b=c -->", {{"a", "b=c"}}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        tSettings got;
        for (const sVYRLegacySetting& setting : VYRParseLegacyComments(c.text))
            got.emplace_back(setting.key.ToChar(), setting.value.ToChar());
        EXPECT_EQ(got, c.settings) << c.text;
    }
}
