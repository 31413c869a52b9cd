// Plays what the player's choices do to a city over game years: the residential tax rate set in
// the budget window's tax dialog, and a park placed beside a block of homes.

#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace play;

namespace
{

// What a city of the economy's runs did in two game years under one residential tax rate.
struct sTaxPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    // The three residential rates the advisors read once the dialog was accepted.
    std::string rates;
    // The residents the advisors counted late in each month.
    std::vector<long long> residents;
    // What placing the park answered, and the cell reports before it and a year after it.
    std::string park;
    std::string before;
    std::string after;
};

constexpr int kTaxMonths = 24;
// The park stands north of the first block of homes; the report is of a home beside it.
constexpr int kTaxParkX = 4, kTaxParkZ = 16;
constexpr int kTaxReportX = 6, kTaxReportZ = 18;

// The city of the economy's runs. Once founded, the player opens the budget window's tax dialog
// and types the rate into the three residential fields, then accepts it, and the city runs at
// full speed. After its first year the game is paused with a home beside the park's place in
// the middle of the view, the query tool picked, and a developer's query click (Shift, Ctrl and
// Alt held) writes the cell's report; then the park is placed and the city runs another year,
// to the same report again.
sTaxPlay RunTaxPlay(const char* folder, const char* rate)
{
    const std::string report = "  vyrapp.ZurSpeedPause()\n"
                               "  vyrapp.SetViewTarget(\"cell\", " +
                               std::to_string(kTaxReportX) + ", " + std::to_string(kTaxReportZ) +
                               ")\n"
                               "  vyrapp.Zoom3()\n"
                               "  vyrapp.QueryTool()\n"
                               "  vyrapp.GameDelay(\"frames\", 20)\n";
    sGameRun run{.folderName = folder,
                 .arguments = " -Developer",
                 .environment = kPlayQuietEnvironment,
                 .pointer = true,
                 .seconds = 900};
    run.lua =
        EconomyCityLua() +
        "local out = io.open(\"taxes.txt\", \"w\")\n"
        "local function figure(name) local v = game and game[name]\n"
        "  return type(v) == \"number\" and math.floor(v + 0.5) or -1 end\n"
        "local function press(id) vyrapp.KWWinClickButton(id, 0)\n"
        "  vyrapp.GameDelay(\"frames\", 10) end\n"
        "press(65)\n"
        "press(\"0xaa3ac40e\")\n"
        "io.open(\"taxes.open\", \"w\"):close()\n"
        "press(\"0xaa3ac500\")\n"
        "press(\"0x4a5bb1b5\")\n"
        "press(\"0x6a5bb0fb\")\n" +
        EachMonthLua(
            kTaxMonths,
            "    if months == 2 then\n"
            "      out:write(string.format(\"rates %d %d %d\\n\", figure(\"g_tax_rate_r_low\"),\n"
            "        figure(\"g_tax_rate_r_med\"), figure(\"g_tax_rate_r_high\")))\n"
            "    end\n"
            "    out:write(string.format(\"residents %d\\n\", figure(\"g_city_r_population\")))\n"
            "    if months == 12 then\n" +
                report +
                "      io.open(\"report1.go\", \"w\"):close()\n"
                "      while not io.open(\"report1.done\") do coroutine.yield() end\n"
                "      out:write(\"park \" .. tostring(vyrapp.PlaceLot(0x6a4e5007, " +
                std::to_string(kTaxParkX) + ", " + std::to_string(kTaxParkZ) +
                ", 0)) .. \"\\n\")\n"
                "      vyrapp.ZurSpeedFast()\n"
                "    end\n"
                "    out:flush()\n") +
        "" + report + "io.open(\"report2.go\", \"w\"):close()\n" + WaitForFileLua("report2.done") +
        "out:close()\n"
        "io.open(\"taxes.done\", \"w\"):close()\n";
    // The three residential fields stand at the top of the dialog's column of rates, which
    // stands at (120, 20): the first is emptied and typed into, and a return takes the next
    // field with its text chosen, to be typed over, and applies the rate of the field it left.
    // The script's marks come after months of the city, which take a loaded machine many
    // minutes: each is waited for as long as the run may take.
    const auto await = [&run](const std::string& file)
    { return "look_seconds=" + std::to_string(run.seconds / 2) + " wait_file " + file + "\n"; };
    const auto query = [&](int k)
    {
        const std::string n = std::to_string(k);
        return await("report" + n + ".go") +
               "wait_bar view\n"
               "xdotool mousemove 310 230; sleep 0.5; xdotool mousemove 320 240; sleep 0.5\n"
               "rm -f \"$folder/Query.txt\"\n"
               "xdotool keydown shift ctrl alt; sleep 0.5; xdotool click 1; sleep 0.5\n"
               "xdotool keyup shift ctrl alt\n"
               // A home's query window opens first, and the report is written once its Cancel
               // button closes it.
               "reported() {\n"
               "  grep -q 'Land value, intrinsic' \"$folder/Query.txt\" 2>/dev/null && return 0\n"
               "  seen=\"no report\"\n"
               "  shoot window || return 1\n"
               "  if [ \"$(pixel window 300 260)\" = FAF6DC ]; then\n"
               "    seen=\"the query window open\"\n"
               "    xdotool mousemove 414 308; sleep 0.3; xdotool click 1\n"
               "  fi\n"
               "  return 1\n"
               "}\n"
               "await '' \"the cell's report\" reported\n"
               "cp \"$folder/Query.txt\" \"$folder/report" +
               n +
               ".txt\"\n"
               "xdotool key Escape\n"
               "touch \"$folder/report" +
               n + ".done\"\n";
    };
    run.body = "wait_started\n" + await("taxes.open") + "wait_for screen 500 240 FAF6DC !=\n" +
               ClickAt(340, 82, "0.3", 1, "0.3") +
               "xdotool key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace\n"
               "xdotool type " +
               rate +
               "; xdotool key Return; sleep 0.3\n"
               "xdotool type " +
               rate +
               "; xdotool key Return; sleep 0.3\n"
               "xdotool type " +
               rate + "; xdotool key Return; sleep 0.3\n" + ClickAt(410, 449, "", 1, "0.3") +
               "wait_for accepted 500 240 FAF6DC =\n" + query(1) + query(2) + await("taxes.done");
    const sGameRunResult ran = RunGame(run);
    sTaxPlay play;
    if (!TakeRun(play, ran))
        return play;
    ReadPlayReport(ran.folder / "taxes.txt",
                   [&play](const std::string& kind, std::istream& words)
                   {
                       if (kind == "rates")
                           std::getline(words, play.rates);
                       else if (kind == "residents")
                       {
                           long long residents = -1;
                           words >> residents;
                           play.residents.push_back(residents);
                       }
                       else if (kind == "park")
                           words >> play.park;
                   });
    play.before = ReadAll(ran.folder / "report1.txt");
    play.after = ReadAll(ran.folder / "report2.txt");
    return play;
}

const sTaxPlay& LowTaxPlay()
{
    static const sTaxPlay play = RunTaxPlay("vh-play-taxes-low", "7");
    return play;
}
const sTaxPlay& HighTaxPlay()
{
    static const sTaxPlay play = RunTaxPlay("vh-play-taxes-high", "20");
    return play;
}
const bool kLowTaxPlayPrefetched = PrefetchPlay([] { LowTaxPlay(); });
const bool kHighTaxPlayPrefetched = PrefetchPlay([] { HighTaxPlay(); });

// The total land value the cell report gives, -1 when it gives none.
int ReportedLandValue(const std::string& report)
{
    const size_t at = report.find("| Land value, intrinsic: ");
    int intrinsic = -1, total = -1;
    if (at == std::string::npos ||
        std::sscanf(report.c_str() + at, "| Land value, intrinsic: %d, total: %d", &intrinsic,
                    &total) != 2)
        return -1;
    return total;
}

// The data set's land value map keeps one value for each square of two cells a side.
constexpr int kLandValueSquareShift = 1;

// The square of the land value map that holds the cell the report is of, "x,z". A click on a
// building reports the cell of its middle, so the home beside the park, grown anew into a lot
// of two cells a side, is reported at another of the square's cells.
std::string ReportedSquare(const std::string& report)
{
    const size_t at = report.find("| Query info for cell (");
    int x = -1, z = -1;
    if (at == std::string::npos ||
        std::sscanf(report.c_str() + at, "| Query info for cell (%d, %d)", &x, &z) != 2)
        return "";
    return std::to_string(x >> kLandValueSquareShift) + "," +
           std::to_string(z >> kLandValueSquareShift);
}

} // namespace

// Two cities alike but for the residential tax the player typed into the tax dialog: after two
// game years the one taxed at 20 percent has fewer residents than the one taxed at 7.
TEST(PlayTest, AResidentialTaxOfTwentyPercentKeepsACitySmallerThanOneOfSeven)
{
    const sTaxPlay& low = LowTaxPlay();
    const sTaxPlay& high = HighTaxPlay();
    SKIP_UNLESS_PLAYED(low);
    SKIP_UNLESS_PLAYED(high);
    EXPECT_EQ(low.rates, " 7 7 7") << low.log;
    EXPECT_EQ(high.rates, " 20 20 20") << high.log;
    ASSERT_EQ(low.residents.size(), static_cast<size_t>(kTaxMonths)) << low.log;
    ASSERT_EQ(high.residents.size(), static_cast<size_t>(kTaxMonths)) << high.log;
    EXPECT_GT(low.residents.back(), 0);
    EXPECT_LT(high.residents.back(), low.residents.back())
        << "after two years: " << high.residents.back() << " at 20 percent, "
        << low.residents.back() << " at 7";
    ExpectCleanRun(low.log, low.errors);
    ExpectCleanRun(high.log, high.errors);
}

// A park placed beside a block of homes after the city's first year raises the land value of
// the home beside it within the year after, as the developer's cell report gives it.
TEST(PlayTest, AParkPlacedBesideABlockRaisesItsLandValueWithinAYear)
{
    const sTaxPlay& play = LowTaxPlay();
    SKIP_UNLESS_PLAYED(play);
    EXPECT_EQ(play.park, "0") << "the park's placement";
    ASSERT_FALSE(play.before.empty()) << "no report before the park\n" << play.log;
    ASSERT_FALSE(play.after.empty()) << "no report a year after\n" << play.log;
    EXPECT_EQ(ReportedSquare(play.before), ReportedSquare(play.after)) << play.before << play.after;
    const int before = ReportedLandValue(play.before);
    const int after = ReportedLandValue(play.after);
    ASSERT_GE(before, 0) << play.before;
    EXPECT_GT(after, before) << play.before << play.after;
}
