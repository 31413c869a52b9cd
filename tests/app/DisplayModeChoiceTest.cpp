/*
 * Each row of the two tables gives a desktop, the modes its display lists and a request, and
 * VYRChooseDisplayMode must return the expected outcome together with the mode to open. The first
 * table covers requests that are met or that this display merely lacks, the second covers requests
 * that count as no mode at all. Both loops compare the outcome and the complete mode, so a correct
 * fallback under the wrong outcome still fails.
 */
#include "app/VYRDisplayModeChoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using enum eVYRDisplayModeOutcome;

const sPXDisplaySettings kDesktop1024{1024, 768, 32, 60};
// The largest entry is as big as kDesktop1024. A window with room for its frame therefore falls
// back to 800 x 600, the next size down.
const std::vector<sPXDisplaySettings> kThreeSizes = {
    {640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}};

struct sChoiceCase
{
    const char* name;
    sPXDisplaySettings desktop;
    std::vector<sPXDisplaySettings> listed;
    sVYRDisplayMode wanted;
    eVYRDisplayModeOutcome outcome;
    sVYRDisplayMode chosen;
};

} // namespace

TEST(DisplayModeChoice, TakesWhatTheDisplayOffersAndElseTheLargestWindowThatFits)
{
    // A requested depth of 0 means the desktop's: 800 x 600 x 0 becomes 32 bits here and 16 bits
    // on the 16-bit desktop. In the row with another depth, 800 x 600 is listed only at 16 bits,
    // so no smaller 32-bit size is left for a framed window and the answer is the desktop's 1024 x
    // 768 full screen.
    const sChoiceCase cases[] = {
        {"a listed size full screen",
         kDesktop1024,
         kThreeSizes,
         {1024, 768, 32, false},
         kAsAsked,
         {1024, 768, 32, false}},
        {"no depth takes the desktop's",
         kDesktop1024,
         kThreeSizes,
         {800, 600, 0, false},
         kAsAsked,
         {800, 600, 32, false}},
        {"a window below the desktop",
         kDesktop1024,
         kThreeSizes,
         {800, 600, 32, true},
         kAsAsked,
         {800, 600, 32, true}},
        {"a window of the desktop's size",
         kDesktop1024,
         kThreeSizes,
         {1024, 768, 32, true},
         kAsAsked,
         {1024, 768, 32, true}},
        {"a window larger than the desktop",
         kDesktop1024,
         {{800, 600, 32, 60}, {1024, 768, 32, 60}, {1280, 1024, 32, 60}},
         {1280, 1024, 32, true},
         kUnavailable,
         {1024, 768, 32, true}},
        {"a size the display does not list",
         kDesktop1024,
         kThreeSizes,
         {1920, 1080, 32, false},
         kUnavailable,
         {800, 600, 32, true}},
        {"a listed size of another depth",
         kDesktop1024,
         {{800, 600, 16, 60}, {1024, 768, 32, 60}},
         {800, 600, 32, false},
         kUnavailable,
         {1024, 768, 32, false}},
        {"a display of one size and no room for a window",
         {640, 480, 32, 0},
         {{640, 480, 32, 0}},
         {1024, 768, 0, false},
         kUnavailable,
         {640, 480, 32, false}},
        // In place of a mode asked for the game picks a window with room for its frame, or one
        // of the desktop's size when a window was asked for.
        {"a window asked of a one-size display",
         {640, 480, 32, 0},
         {{640, 480, 32, 0}},
         {1024, 768, 0, true},
         kUnavailable,
         {640, 480, 32, true}},
        {"a 16-bit desktop",
         {800, 600, 16, 60},
         {{640, 480, 16, 60}, {800, 600, 16, 60}},
         {800, 600, 0, false},
         kAsAsked,
         {800, 600, 16, false}},
    };
    for (const sChoiceCase& c : cases)
    {
        // The trace puts the row's name on each failure, since all rows share the same
        // expectations.
        SCOPED_TRACE(c.name);
        const sVYRDisplayModeChoice choice = VYRChooseDisplayMode(c.wanted, c.desktop, c.listed);
        EXPECT_EQ(choice.outcome, c.outcome);
        EXPECT_EQ(choice.mode, c.chosen)
            << choice.mode.width << " x " << choice.mode.height << " x " << choice.mode.depth
            << " windowed " << choice.mode.windowed;
    }
}

// What a damaged or edited settings file may name: none of it is a mode, and all of it gives way
// to one that fits; a depth the display lacks keeps the size when the display has it.
TEST(DisplayModeChoice, ModesNoDisplayOffersAreInvalid)
{
    // A non-zero depth other than the desktop's makes a request invalid even where the size is
    // listed, as 1024 x 768 x 16 shows, and 1280 x 1024 x 24 is invalid where an unlisted size at
    // 32 bits is only unavailable. The negative sizes arrive unsigned: -800 becomes 4294966496.
    const sChoiceCase cases[] = {
        {"100000 x 100000",
         kDesktop1024,
         kThreeSizes,
         {100000, 100000, 32, false},
         kInvalid,
         {800, 600, 32, true}},
        {"0 x 0", kDesktop1024, kThreeSizes, {0, 0, 0, false}, kInvalid, {800, 600, 32, true}},
        {"a negative width",
         kDesktop1024,
         kThreeSizes,
         {static_cast<Uint32>(-800), 600, 32, false},
         kInvalid,
         {800, 600, 32, true}},
        {"a negative height as a window",
         kDesktop1024,
         kThreeSizes,
         {640, static_cast<Uint32>(-480), 32, true},
         kInvalid,
         {1024, 768, 32, true}},
        {"16 bits on a 32-bit display",
         kDesktop1024,
         kThreeSizes,
         {1024, 768, 16, false},
         kInvalid,
         {1024, 768, 32, false}},
        {"24 bits and an unlisted size",
         kDesktop1024,
         kThreeSizes,
         {1280, 1024, 24, false},
         kInvalid,
         {800, 600, 32, true}},
    };
    for (const sChoiceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const sVYRDisplayModeChoice choice = VYRChooseDisplayMode(c.wanted, c.desktop, c.listed);
        EXPECT_EQ(choice.outcome, c.outcome);
        EXPECT_EQ(choice.mode, c.chosen)
            << choice.mode.width << " x " << choice.mode.height << " x " << choice.mode.depth
            << " windowed " << choice.mode.windowed;
    }
}
