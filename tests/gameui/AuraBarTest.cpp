// The rating bar made by its class id and drawn by the window tree into a 120 x 60 screen.

#include "gameui/minimap/cVYRWinAuraBar.h"
#include "tests/ui/ControlDrawWorld.h"

#include <gtest/gtest.h>

namespace
{

class AuraBar : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        cKWRefPtr<cVYRWinAuraBar> made(new cVYRWinAuraBar(&manager, manager.GetKeyboardState()));
        ASSERT_TRUE(made->QueryInterface(kVYRWinAuraBarIID, bar.AsPPVoid()));
        ASSERT_TRUE(bar->QueryInterface(kKWWinIID, window.AsPPVoid()));
        window->SetArea(0, 0, 100, 10);
        window->SetFillColor(0, 200, 0);
        root->AddChild(window.get());
        window->Show();
    }
    void TearDown() override
    {
        root->RemoveChild(window.get());
        window.Reset();
        bar.Reset();
        cControlDrawWorld::TearDown();
    }
    // The drawn width: the first column from the left that is not the bar's.
    Uint32 DrawnWidth(Uint32 colour)
    {
        Uint32 x = 0;
        while (x < 100 && Pixel(x, 5) == colour)
            ++x;
        return x;
    }

    cKWRefPtr<cIVYRWinAuraBar> bar;
    cKWRefPtr<cIKWWin> window;
};

} // namespace

// The class registry's bar answers its interface and the window part, both of one object.
TEST_F(AuraBar, MadeByTheRegistryAnswersBothParts)
{
    cKWRefPtr<cIKWUnknown> made(cVYRWinAuraBar::Create());
    cKWRefPtr<cIVYRWinAuraBar> asBar;
    cKWRefPtr<cIKWWin> asWindow;
    ASSERT_TRUE(made->QueryInterface(kVYRWinAuraBarIID, asBar.AsPPVoid()));
    ASSERT_TRUE(asBar->QueryInterface(kKWWinIID, asWindow.AsPPVoid()));
    EXPECT_EQ(static_cast<cIKWUnknown*>(asBar.get()), made.get());
    EXPECT_EQ(asBar.get(), static_cast<cIVYRWinAuraBar*>(static_cast<cVYRWinAuraBar*>(asWindow.get())));
}

TEST_F(AuraBar, ValueIsKeptBetweenZeroAndOne)
{
    EXPECT_EQ(bar->GetValue(), 0.5) << "a new bar";
    for (const auto& [given, kept] : {std::pair{-0.3, 0.0}, {1.7, 1.0}, {0.25, 0.25},
                                      {VYRAuraBarValueOfRating(-100), 0.0},
                                      {VYRAuraBarValueOfRating(100), 1.0},
                                      {VYRAuraBarValueOfRating(0), 0.5}})
    {
        bar->SetValue(given);
        EXPECT_EQ(bar->GetValue(), kept) << given;
    }
}

// Without a picture the fill reaches the value's share of the width, rounded.
TEST_F(AuraBar, FillsTheValuesShareOfTheWidth)
{
    for (const auto& [value, width] : {std::pair{0.5, 50u}, {0.994, 99u}, {0.0, 0u}, {1.0, 100u}})
    {
        system->screen->Clear(0, nullptr);
        bar->SetValue(value);
        Frame();
        EXPECT_EQ(DrawnWidth(0x00c800), width) << value;
        EXPECT_EQ(Pixel(110, 5), 0u) << "nothing beyond the window";
    }
}

// With a stack of 11 bar pictures the value picks the nearest row, repeated down the window.
TEST_F(AuraBar, PictureRowFollowsTheValue)
{
    cKWRefPtr<cIKWBitmap> stack;
    service->CreateContextBitmap(stack.AsOutParam(), 100, 11, kKWPixelFormat_X8R8G8B8);
    for (Sint32 row = 0; row < 11; ++row)
    {
        const KWRect line{0, row, 100, row + 1};
        stack->Clear(0x100000u * Uint32(row + 1) | 0x40, &line);
    }
    bar->SetImage(stack.get());
    for (const auto& [value, row] : {std::pair{0.5, 5u}, {0.04, 0u}, {0.96, 10u}})
    {
        bar->SetValue(value);
        Frame();
        const Uint32 colour = 0x100000u * (row + 1) | 0x40;
        EXPECT_EQ(Pixel(0, 0), colour) << value;
        EXPECT_EQ(Pixel(99, 9), colour) << value;
    }
    // A picture narrower than the window still covers it, centred.
    cKWRefPtr<cIKWBitmap> narrow;
    service->CreateContextBitmap(narrow.AsOutParam(), 40, 1, kKWPixelFormat_X8R8G8B8);
    const KWRect left{0, 0, 1, 1};
    narrow->Clear(0x123456, nullptr);
    narrow->Clear(0xff0000, &left);
    bar->SetImage(narrow.get());
    Frame();
    EXPECT_EQ(Pixel(30, 5), 0xff0000u) << "the picture's first column at the centred place";
    EXPECT_EQ(Pixel(0, 5), 0x123456u);
    EXPECT_EQ(Pixel(99, 5), 0x123456u);
}
