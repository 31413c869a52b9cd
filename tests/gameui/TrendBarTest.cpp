// The trend bar window made by its class id, fed by the real message server with history records
// and new days, drawn into a 120 x 60 screen with a fill picture and a strip of six arrow cells.

#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "gameui/common/cVYRWinTrendBar.h"
#include "simulation/VYRSimulatorMessages.h"
#include "tests/ui/ControlDrawWorld.h"

#include <gtest/gtest.h>

namespace
{

constexpr Uint32 kTrendHistory = 0x7001;
constexpr Uint32 kTrendFill = 0x30a0c0;

Uint32 ArrowColour(Sint32 cell)
{
    return (Uint32(cell * 40 + 20) << 16) | 0x4020;
}

class TrendBar : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        frameWork.AddSystemService(messages.get());
        messages->Init();
        cKWRefPtr<cIKWUnknown> made(cVYRWinTrendBar::Create());
        ASSERT_TRUE(made->QueryInterface(kVYRWinTrendBarIID, asMade.AsPPVoid()));
        bar = new cVYRWinTrendBar(&manager, manager.GetKeyboardState());
        bar->SetArea(0, 0, 60, 40);
        root->AddChild(bar.get());
        bar->Show();
        service->CreateContextBitmap(fill.AsOutParam(), 10, 21, kKWPixelFormat_X8R8G8B8);
        fill->Clear(kTrendFill, nullptr);
        service->CreateContextBitmap(arrows.AsOutParam(), 36, 8, kKWPixelFormat_X8R8G8B8);
        for (Sint32 cell = 0; cell < 6; ++cell)
        {
            const KWRect area{cell * 6, 0, cell * 6 + 6, 8};
            arrows->Clear(ArrowColour(cell), &area);
        }
        bar->SetImages(fill.get(), arrows.get());
        bar->SetHistoryRange(kTrendHistory, 0.0f, 100.0f);
    }
    void TearDown() override
    {
        root->RemoveChild(bar.get());
        bar.Reset();
        asMade.Reset();
        messages->Shutdown();
        frameWork.RemoveSystemService(messages.get());
        cControlDrawWorld::TearDown();
    }
    void Post(Uint32 type, Uint32 history = 0, Sint32 value = 0)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetData1(history);
        message->SetData2(static_cast<Uint32>(value));
        messages->Post(message, false);
        messages->ProcessQueue(100000);
    }
    void Redraw()
    {
        system->screen->Clear(0, nullptr);
        Frame();
    }

    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cIVYRWinTrendBar> asMade;
    cKWRefPtr<cVYRWinTrendBar> bar;
    cKWRefPtr<cIKWBitmap> fill;
    cKWRefPtr<cIKWBitmap> arrows;
};

} // namespace

// A record of the bar's statistic sets a target the bar glides to a hundredth of the way a day;
// the paint shows the bar risen from the bottom and the three rising arrows.
TEST_F(TrendBar, GlidesToEachRecordAndShowsItsArrows)
{
    EXPECT_FLOAT_EQ(bar->GetModel().GetCurrent(), 0.5f) << "no record yet";
    Post(kVYRMessageHistoryRecord, kTrendHistory, 80);
    EXPECT_NEAR(bar->GetModel().GetCurrent(), 0.503f, 1e-5f) << "one glide at once";
    Redraw();
    // The fill's rows 10 to 20 at the window's bottom, centred: x 25 to 35, y 29 to 40.
    EXPECT_EQ(Pixel(30, 35), kTrendFill);
    EXPECT_EQ(Pixel(30, 28), 0u) << "above the bar";
    // Rising arrows, cells 3 to 5, from three cells before the right edge, centred down.
    for (const auto& [x, cell] : {std::pair{44u, 3}, {50u, 4}, {56u, 5}})
        EXPECT_EQ(Pixel(x, 20), ArrowColour(cell)) << x;
    EXPECT_EQ(Pixel(10, 20), 0u) << "no falling arrows";

    Post(kVYRMessageHistoryRecord, kTrendHistory + 1, 0);
    EXPECT_NEAR(bar->GetModel().GetTarget(), 0.8f, 1e-5f) << "another statistic's record";
    for (int day = 0; day < 100; ++day)
        Post(kVYRMessageZurNewDay);
    EXPECT_FLOAT_EQ(bar->GetModel().GetCurrent(), 0.8f) << "landed on the target";

    Post(kVYRMessageHistoryRecord, kTrendHistory, -50);
    EXPECT_FLOAT_EQ(bar->GetModel().GetTarget(), 0.0f) << "below the curve is empty";
    Redraw();
    for (const auto& [x, cell] : {std::pair{2u, 0}, {8u, 1}, {14u, 2}})
        EXPECT_EQ(Pixel(x, 20), ArrowColour(cell)) << x;
    EXPECT_EQ(Pixel(44, 20), 0u) << "no rising arrows";
}

// Without both pictures nothing is drawn.
TEST_F(TrendBar, NeedsBothPictures)
{
    bar->SetImages(fill.get(), nullptr);
    Redraw();
    EXPECT_EQ(Pixel(30, 35), 0u);
    Uint32 key = 0;
    bar->SetImages(fill.get(), arrows.get());
    EXPECT_TRUE(arrows->GetColorKey(key));
    EXPECT_EQ(key & 0xffffff, 0xff00ffu);
    Redraw();
    EXPECT_EQ(Pixel(30, 35), kTrendFill);
}
