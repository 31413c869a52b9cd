// Plays the figures the player reads: the control bar's funds and date and the budget window's
// sums, whose digits must show their holes.

#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace play;

namespace
{

Uint32 Luminance(Uint32 pixel)
{
    return ((pixel >> 16 & 0xff) * 299 + (pixel >> 8 & 0xff) * 587 + (pixel & 0xff) * 114) / 1000;
}

// A glyph of a line of text on the screen: the box of its ink.
struct sGlyphBox
{
    Uint32 left, top, right, bottom;
};

// The area's text as glyphs, left to right, each a run of columns with ink beside columns
// without: ink is well darker than the area's paper, its most common colour. The rows the
// glyphs take are the ink's within each run.
struct sTextLine
{
    Uint32 paper = 0;
    std::vector<sGlyphBox> glyphs;
};

sTextLine ReadLine(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    sTextLine line;
    std::map<Uint32, Uint32> counts;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
            ++counts[screen.At(x, y)];
    line.paper = std::max_element(counts.begin(), counts.end(),
                                  [](const auto& a, const auto& b) { return a.second < b.second; })
                     ->first;
    const Uint32 paper = Luminance(line.paper);
    const auto ink = [&](Uint32 x, Uint32 y) { return Luminance(screen.At(x, y)) + 64 < paper; };
    for (Uint32 x = left; x < right;)
    {
        const auto inked = [&](Uint32 column)
        {
            for (Uint32 y = top; y < bottom; ++y)
                if (ink(column, y))
                    return true;
            return false;
        };
        if (!inked(x))
        {
            ++x;
            continue;
        }
        sGlyphBox glyph{x, bottom, x, top};
        for (; x < right && inked(x); ++x)
            for (Uint32 y = top; y < bottom; ++y)
                if (ink(x, y))
                {
                    glyph.top = std::min(glyph.top, y);
                    glyph.bottom = std::max(glyph.bottom, y + 1);
                }
        glyph.right = x;
        line.glyphs.push_back(glyph);
    }
    return line;
}

// The counter of a '0': the pixels inside its outer ring, in the middle half of its height,
// all as light as the paper nearly is. Empty when the glyph has no inside.
std::string ZeroHole(const sScreen& screen, const sTextLine& line, const sGlyphBox& zero)
{
    if (zero.right - zero.left < 3 || zero.bottom - zero.top < 5)
        return "no room for a counter in a glyph of " + std::to_string(zero.right - zero.left) +
               " x " + std::to_string(zero.bottom - zero.top);
    const Uint32 height = zero.bottom - zero.top;
    const Uint32 paper = Luminance(line.paper);
    std::string filled;
    for (Uint32 y = zero.top + height / 4; y < zero.bottom - height / 4; ++y)
        for (Uint32 x = zero.left + 1; x + 1 < zero.right; ++x)
            if (Luminance(screen.At(x, y)) + 32 < paper)
                filled += " " + std::to_string(x) + "," + std::to_string(y);
    return filled.empty() ? "" : "its counter is filled at" + filled;
}

// The glyphs of the text, read from the area: as many as the text has, and each '0' with its
// hole.
void ExpectDigitsWithHoles(const sScreen& screen, const char* what, const std::string& text,
                           Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    const sTextLine line = ReadLine(screen, left, top, right, bottom);
    std::string glyphs = text;
    glyphs.erase(std::remove(glyphs.begin(), glyphs.end(), ' '), glyphs.end());
    // The currency sign is one glyph of two bytes.
    const std::string sign = "\xc2\xa7";
    for (size_t at = glyphs.find(sign); at != std::string::npos; at = glyphs.find(sign))
        glyphs.replace(at, sign.size(), "S");
    ASSERT_EQ(line.glyphs.size(), glyphs.size())
        << what << ": \"" << text << "\" reads as " << line.glyphs.size() << " glyphs";
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i] == '0')
        {
            const std::string fault = ZeroHole(screen, line, line.glyphs[i]);
            EXPECT_TRUE(fault.empty())
                << what << ": glyph " << i << " of \"" << text << "\", a 0 at "
                << line.glyphs[i].left << "," << line.glyphs[i].top << ": " << fault;
        }
}

// The areas of the funds on the control bar, and of the budget's funds and balance.
constexpr Uint32 kPlayFigureAreas[3][4] = {
    {492, 460, 614, 475}, {180, 40, 285, 56}, {180, 114, 285, 130}};
constexpr size_t kPlayFigureGlyphs = 8;

tPlayLook LookFigures()
{
    return [](const sScreen& shot, const fs::path&, std::string& seen)
    {
        seen = "glyphs of the figures:";
        bool written = true;
        for (const auto& area : kPlayFigureAreas)
        {
            const size_t glyphs = ReadLine(shot, area[0], area[1], area[2], area[3]).glyphs.size();
            seen += " " + std::to_string(glyphs);
            written = written && glyphs == kPlayFigureGlyphs;
        }
        return written;
    };
}

// An empty city with the budget window open over it. The budget button's click stays in the
// window's modal run until the game quits: its paper is waited for, and then its figures and the
// control bar's, each of the eight glyphs of "§100,000" written.
const sCityPlay& FiguresPlay()
{
    static const sCityPlay play =
        RunCityScript("vh-play-figures", EmptyCityLua() + "vyrapp.KWWinClickButton(65, 0)\n", 0, "",
                      "wait_for screen 12 12 FAF6DC !=\n"
                      "look screen\n",
                      {{"screen", LookFigures()}});
    return play;
}
const bool kFiguresPlayPrefetched = PrefetchPlay([] { FiguresPlay(); });

} // namespace

// The control bar of an empty city shows its funds, §100,000, and its date, and the budget
// window over the city its funds and its balance at the top and bottom of its column of sums:
// every 0 there shows its counter, drawn in the data set's own styles.
TEST(PlayTest, TheFundsDateAndBudgetFiguresShowTheHolesOfTheirDigits)
{
    const sCityPlay& play = FiguresPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.width, 640u);
    ExpectDigitsWithHoles(screen, "the control bar's funds",
                          "\xc2\xa7"
                          "100,000",
                          492, 460, 614, 475);
    // The date's year, 0, is its last glyph.
    const sTextLine date = ReadLine(screen, 492, 444, 540, 459);
    ASSERT_GE(date.glyphs.size(), 5u) << "the control bar's date";
    const std::string fault = ZeroHole(screen, date, date.glyphs.back());
    EXPECT_TRUE(fault.empty()) << "the date's year: " << fault;
    ExpectDigitsWithHoles(screen, "the budget's funds",
                          "\xc2\xa7"
                          "100,000",
                          180, 40, 285, 56);
    ExpectDigitsWithHoles(screen, "the budget's balance",
                          "\xc2\xa7"
                          "100,000",
                          180, 114, 285, 130);
    ExpectCleanRun(play.log, play.errors);
}
