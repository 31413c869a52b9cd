/*
 * Checks how slider and scroll bar records in a layout script become control state and how that
 * state is written back as text. The two table tests build a one-window script per case, read it,
 * find the window by id 1 and compare its class-specific part with an exact string, so attribute
 * order and spacing count. The last test sends one window of each class through the fixture's
 * round trip check.
 */
#include "tests/ui/LayoutClassFixture.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using LayoutSliderClass = cLayoutClassFixture;

// Bounds given high first are swapped, and the start value is then held inside them: (100,0) with
// 150 gives 0 to 100 at 100, and -7 over (-5,5) gives -5. The number 7 as direction yields
// horizontal, although a slider with no direction is vertical.
TEST_F(LayoutSliderClass, SliderAttributesReachTheControlAndAreWrittenBack)
{
    struct Case
    {
        const char* attributes;
        Sint32 minimum, maximum, direction, value;
        const char* written;
    };
    const Case cases[] = {
        // A new slider is vertical over 0 to 32, and says so when written.
        {"", 0, 32, kKWSliderVertical, 0, "minmaxvalue=(0,32) direction=vertical initvalue=0 >\n"},
        {"minmaxvalue=(100,0) initvalue=150", 0, 100, kKWSliderVertical, 100,
         "minmaxvalue=(0,100) direction=vertical initvalue=100 >\n"},
        {"direction=horizontal minmaxvalue=(-5,5) initvalue=-7", -5, 5, kKWSliderHorizontal, -5,
         "minmaxvalue=(-5,5) direction=horizontal initvalue=-5 >\n"},
        {"direction=vertical", 0, 32, kKWSliderVertical, 0,
         "minmaxvalue=(0,32) direction=vertical initvalue=0 >\n"},
        {"direction=7", 0, 32, kKWSliderHorizontal, 0,
         "minmaxvalue=(0,32) direction=horizontal initvalue=0 >\n"},
        // A key that names no image is kept and written back.
        {"image={4a00,99}", 0, 32, kKWSliderVertical, 0,
         "minmaxvalue=(0,32) direction=vertical image={00004a00,00000099} initvalue=0 >\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Read(std::string("<LEGACY clsid=KWWinSlider id=1 ") + c.attributes + ">");
        cIKWWin* window = Window<cIKWWin>(1);
        ASSERT_NE(window, nullptr);
        cKWRefPtr<cIKWWinSlider> slider;
        // The ASSERT ends the whole test, not just this case, since the checks below would call
        // through an empty pointer.
        ASSERT_TRUE(window->QueryInterface(kKWWinSliderIID, slider.AsPPVoid()));
        EXPECT_EQ(slider->GetMinValue(), c.minimum);
        EXPECT_EQ(slider->GetMaxValue(), c.maximum);
        Sint32 direction = 0;
        slider->GetDirection(direction);
        EXPECT_EQ(direction, c.direction);
        EXPECT_EQ(slider->GetValue(), c.value);
        EXPECT_EQ(ClassPart(1), c.written);
    }
}

// Counts come from range / size, and the written sizes from (range + 1) / count, all in whole
// numbers. With range 100, linepagecount=(5,20) gives a line of 101 / 5 = 20 and a page of 101 /
// 20 = 5; the untouched 32 lines give 101 / 32 = 3.
TEST_F(LayoutSliderClass, ScrollbarSizesBecomeStepsAndAreWrittenFromThem)
{
    struct Case
    {
        const char* attributes;
        const char* written;
    };
    // A new scroll bar has 32 lines and 32 pages, whatever its range.
    const Case cases[] = {
        {"minmaxvalue=(0,100) pagesize=10",
         "minmaxvalue=(0,100) direction=vertical pagesize=10 linesize=3 linepagecount=(32,10) "
         "initvalue=0 >\n"},
        // 99 / 10 leaves 9 pages, and the page then covers (99 + 1) / 9 units.
        {"minmaxvalue=(0,99) pagesize=10",
         "minmaxvalue=(0,99) direction=vertical pagesize=11 linesize=3 linepagecount=(32,9) "
         "initvalue=0 >\n"},
        {"minmaxvalue=(100,0) linesize=4 direction=horizontal",
         "minmaxvalue=(0,100) direction=horizontal pagesize=3 linesize=4 linepagecount=(25,32) "
         "initvalue=0 >\n"},
        // The counts replace what the sizes said; 0 is refused and changes nothing.
        {"minmaxvalue=(0,100) pagesize=10 linesize=4 linepagecount=(5,20) initvalue=150",
         "minmaxvalue=(0,100) direction=vertical pagesize=5 linesize=20 linepagecount=(5,20) "
         "initvalue=100 >\n"},
        {"pagesize=0 linesize=0",
         "minmaxvalue=(0,32) direction=vertical pagesize=1 linesize=1 linepagecount=(32,32) "
         "initvalue=0 >\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Read(std::string("<LEGACY clsid=KWWinScrollbar id=1 ") + c.attributes + ">");
        ASSERT_NE(Window<cIKWWin>(1), nullptr);
        EXPECT_EQ(ClassPart(1), c.written);
    }
}

TEST_F(LayoutSliderClass, ReadsBackWhatItWrites)
{
    // The slider's bounds are high first, so its written record shows them swapped and differs
    // from this script. Both start values lie within their ranges and are not clamped. The scroll
    // bar's counts give a line of 51 / 10 = 5 and a page of 51 / 5 = 10, which lead back to the
    // same counts.
    ExpectRoundTrip("<LEGACY clsid=KWWinSlider id=1 area=(0,0,20,100) minmaxvalue=(10,-10) "
                    "direction=horizontal initvalue=3 image={4a00,10}>"
                    "<LEGACY clsid=KWWinScrollbar id=2 area=(0,0,100,16) minmaxvalue=(0,50) "
                    "linepagecount=(10,5) initvalue=20 image={4a00,11}>");
}

} // namespace
