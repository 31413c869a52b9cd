#include "city/cVYRCOMDirector.h"
#include "gameui/common/cVYRWinTruncatingText.h"
#include "gameui/minimap/cVYRWinMiniMap.h"
#include "gameui/panels/VYRGameDirectors.h"
#include "gameui/panels/cVYRWinImageGauge.h"
#include "gfx/2d/cKWBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/LayoutControls.h"
#include "ui/controls/cIKWWinText.h"

#include <gtest/gtest.h>

namespace
{

constexpr Uint32 kGaugeFrames = 5;
constexpr Uint32 kGaugeFrameSize = 4;

// Frame i of the strip is filled with the colour 0x20 * (i + 1).
Uint32 GaugeFrameColour(Uint32 frame)
{
    return 0x20 * (frame + 1);
}

cKWRefPtr<cKWBitmap> GaugeStrip()
{
    cKWRefPtr<cKWBitmap> image(new cKWBitmap);
    image->Create(kGaugeFrames * kGaugeFrameSize, kGaugeFrameSize,
                  cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    image->Lock(kKWBitmapLockWrite);
    for (Uint32 y = 0; y < kGaugeFrameSize; ++y)
        for (Uint32 x = 0; x < kGaugeFrames * kGaugeFrameSize; ++x)
            image->SetPixel(x, y, 0xff000000 | GaugeFrameColour(x / kGaugeFrameSize));
    image->Unlock(kKWBitmapLockWrite);
    return image;
}

// A gauge of the five-frame strip at (10, 10) of the screen.
class ImageGauge : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        builder->SetFontStyle(cVYRWinImageGauge::kDefaultStyleID, new cTestFont("default"));
        gauge = new cVYRWinImageGauge(&manager, nullptr);
        gauge->SetArea(10, 10, 10 + kGaugeFrameSize, 10 + kGaugeFrameSize);
        root->AddChild(gauge.get());
        gauge->Init();
        gauge->Show();
        EXPECT_TRUE(gauge->GetFlag(kKWWinFlagAlphaBlend));
        EXPECT_FALSE(gauge->GetFlag(kKWWinFlagPixelBuffer));
        // The frames are compared as drawn opaque.
        gauge->SetFlag(kKWWinFlagAlphaBlend, false);
    }
    void TearDown() override
    {
        root->RemoveChild(gauge.get());
        gauge.Reset();
        cControlDrawWorld::TearDown();
    }
    // The frame the screen shows under the gauge.
    Uint32 DrawnFrame()
    {
        Frame();
        const Uint32 pixel = Pixel(11, 11);
        for (Uint32 frame = 0; frame < kGaugeFrames; ++frame)
            if (pixel == GaugeFrameColour(frame))
                return frame;
        return 99;
    }
    cKWRefPtr<cVYRWinImageGauge> gauge;
};

// The level frames run from 1 at the minimum to the last at the maximum; a disabled gauge, one
// without frames or an empty range shows frame 0.
TEST_F(ImageGauge, TheValueChoosesItsFrameOfTheStrip)
{
    const cKWRefPtr<cKWBitmap> strip = GaugeStrip();
    const struct
    {
        Float32 minimum, maximum, value;
        bool enabled;
        Uint32 frame;
    } cases[] = {
        {0.0f, 1.0f, 0.0f, true, 1},    {0.0f, 1.0f, 0.5f, true, 3},   {0.0f, 1.0f, 1.0f, true, 4},
        {0.0f, 1.0f, 0.24f, true, 1},   {0.0f, 1.0f, 0.26f, true, 2},  {0.0f, 1.0f, 0.5f, false, 0},
        {10.0f, 20.0f, 17.5f, true, 4}, {-1.0f, 1.0f, -5.0f, true, 1},
    };
    for (const auto& c : cases)
    {
        gauge->SetImage(strip.get());
        gauge->SetFrameCount(kGaugeFrames);
        gauge->SetFlag(kKWWinFlagEnabled, c.enabled);
        gauge->SetMaximum(c.maximum);
        gauge->SetMinimum(c.minimum);
        gauge->SetValue(c.value);
        // The setters choose the frame; drawing shows frame 0 while disabled.
        EXPECT_EQ(DrawnFrame(), c.frame) << c.minimum << ".." << c.maximum << " " << c.value;
        gauge->SetFlag(kKWWinFlagEnabled, true);
        gauge->SetValue(c.minimum);
        gauge->SetValue(c.maximum);
        EXPECT_EQ(gauge->GetCurrentFrame(), kGaugeFrames - 1);
        gauge->SetMinimum(-100.0f);
        gauge->SetMaximum(100.0f);
    }
    // Minimum and maximum the same: always frame 0.
    gauge->SetMinimum(2.0f);
    gauge->SetMaximum(2.0f);
    gauge->SetValue(2.0f);
    EXPECT_EQ(gauge->GetCurrentFrame(), 0u);
    EXPECT_EQ(DrawnFrame(), 0u);
    // Without frames nothing chooses a level.
    gauge->SetMaximum(3.0f);
    gauge->SetFrameCount(0);
    EXPECT_EQ(gauge->GetCurrentFrame(), 0u);
}

// The setters keep the value inside the range, moving it with the bound that passes it.
TEST_F(ImageGauge, TheSettersKeepTheValueWithinTheRange)
{
    gauge->SetValue(0.75f);
    gauge->SetMaximum(0.5f);
    EXPECT_FLOAT_EQ(gauge->GetValue(), 0.5f) << "a lower maximum pulls the value down";
    gauge->SetMinimum(0.6f);
    EXPECT_FLOAT_EQ(gauge->GetValue(), 0.6f) << "a higher minimum pushes it up";
    gauge->SetMinimum(0.0f);
    gauge->SetMaximum(1.0f);
    gauge->SetValue(7.0f);
    EXPECT_FLOAT_EQ(gauge->GetValue(), 1.0f);
    gauge->SetValue(-7.0f);
    EXPECT_FLOAT_EQ(gauge->GetValue(), 0.0f);
}

// The style comes from the builder's table, falling back to the default; an id without a style
// changes nothing. The strip's magenta is transparent, and the mouse goes through.
TEST_F(ImageGauge, TheStyleTheColourKeyAndTheMouse)
{
    EXPECT_EQ(gauge->GetStyle(), builder->GetFontStyle(cVYRWinImageGauge::kDefaultStyleID));
    gauge->SetStyleID(0x1234);
    EXPECT_EQ(gauge->GetStyleID(), cVYRWinImageGauge::kDefaultStyleID);
    gauge->SetStyleID(kTestFontMain9);
    EXPECT_EQ(gauge->GetStyleID(), kTestFontMain9);
    EXPECT_EQ(gauge->GetStyle(), builder->GetFontStyle(kTestFontMain9));
    // A gauge asking for a style the table lacks starts with the default.
    const cKWRefPtr<cVYRWinImageGauge> other(new cVYRWinImageGauge());
    EXPECT_TRUE(other->GetFlag(kKWWinFlagIgnoreMouse));
    other->Init();
    EXPECT_EQ(other->GetStyle(), builder->GetFontStyle(cVYRWinImageGauge::kDefaultStyleID));
    other->Shutdown();

    const cKWRefPtr<cKWBitmap> strip = GaugeStrip();
    gauge->SetImage(strip.get());
    Uint32 key = 0;
    ASSERT_TRUE(strip->GetColorKey(key));
    EXPECT_EQ(key, strip->MakeColor(255, 0, 255));
    gauge->SetOptionFlag(0x6, true);
    gauge->SetOptionFlag(0x2, false);
    EXPECT_TRUE(gauge->TestOptionFlag(0x4));
    EXPECT_FALSE(gauge->TestOptionFlag(0x2));
}

// The game's class director reaches the window classes and the graphics drivers through its two
// directors, each one object; the two choosers are known but make nothing.
TEST(GameDirectors, TheWindowClassesAndDriversAreMadeByTheirDirectors)
{
    EXPECT_EQ(GetWindowClassDirector(), GetWindowClassDirector());
    EXPECT_EQ(GetGraphicsDriverDirector(), GetGraphicsDriverDirector());
    EXPECT_EQ(GetWindowClassDirector()->GetDirectorID(), kVYRWindowClassDirectorID);
    EXPECT_EQ(GetGraphicsDriverDirector()->GetDirectorID(), kVYRGraphicsDriverDirectorID);
    cVYRCOMDirector& game = VYRGetCOMDirector();
    const struct
    {
        Uint32 classId, iid;
        bool made;
    } cases[] = {
        {kVYRWinImageGaugeClassID, kVYRWinImageGaugeIID, true},
        {kVYRWinImageGaugeClassID, 0xe98b2f57, true},
        {kVYRWinMiniMapClassID, kVYRWinMiniMapIID, true},
        {kVYRWinStaticTextClassID, kKWWinTextIID, true},
        {kVYRWinBuildingFamilyChooserClassID, kKWWinIID, false},
        {kVYRWinBuildingChooserClassID, kKWWinIID, false},
        {0xc4554841, kKWGDriverIID, true},
        {0x7aca35c6, kKWGDriverIID, true},
        {0xbadb6906, kKWGDriverIID, true},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cIKWUnknown> made;
        EXPECT_EQ(game.GetClassObject(c.classId, c.iid, made.AsPPVoid()), c.made)
            << std::hex << c.classId;
        EXPECT_EQ(made != nullptr, c.made) << std::hex << c.classId;
        // Only the window classes' director makes a window; only the drivers' makes a driver.
        cKWRefPtr<cIKWUnknown> direct;
        const bool window = c.iid != kKWGDriverIID;
        EXPECT_EQ(GetWindowClassDirector()->GetClassObject(c.classId, c.iid, direct.AsPPVoid()),
                  c.made && window);
        direct.Reset();
        EXPECT_EQ(GetGraphicsDriverDirector()->GetClassObject(c.classId, c.iid, direct.AsPPVoid()),
                  c.made && !window);
    }
    // The static text of the layouts is the one that cuts a caption too long for its box.
    cKWRefPtr<cIKWWin> text;
    ASSERT_TRUE(game.GetClassObject(kVYRWinStaticTextClassID, kKWWinIID, text.AsPPVoid()));
    EXPECT_NE(dynamic_cast<cVYRWinTruncatingText*>(text.get()), nullptr);
}

} // namespace
