// Plays a city's economy over game years: a city founded as a new player founds it keeps its
// residents, pays its taxes and keeps its books for five years at full speed; and the figures
// the city screen shows of its money after a year are the budget simulator's.

#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace play;

namespace
{

// One month's look at the city, taken as the month begins, at what the advisors counted late in
// the month before: the residents, the tax income last booked, the funds after that booking,
// and the month's income and expenses as the budget window gives them for the booking to come.
struct sEconomyMonth
{
    int month = 0;
    int day = 0;
    long long residents = -1;
    long long tax = -1;
    long long income = -1;
    long long expense = -1;
    long long funds = -1;
};

struct sEconomyPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::string founded;
    std::vector<sEconomyMonth> months;
};

// The script writes a line for each month of sixty, then "done".
constexpr int kEconomyMonths = 60;

// The city of the economy's runs, played for five game years at full speed. The script only
// reads a few figures as each month begins and writes them down; the game runs on meanwhile.
const sEconomyPlay& EconomyPlay()
{
    static const sEconomyPlay play = []
    {
        sGameRun run{.folderName = "vh-play-economy", .environment = kPlayQuietEnvironment};
        // Five game years at full speed take some five minutes in the sanitised build.
        run.seconds = 900;
        run.lua =
            EconomyCityLua() +
            "local out = io.open(\"economy.txt\", \"w\")\n"
            "local function figure(name) local v = game and game[name]\n"
            "  return type(v) == \"number\" and math.floor(v + 0.5) or -1 end\n"
            "out:write(\"founded \" .. founded .. \"\\n\")\n"
            "local _, first = vyrapp.GetSimulationDate(\"number\")\n" +
            EachMonthLua(
                kEconomyMonths,
                "    local _, day = vyrapp.GetSimulationDate(\"number\")\n"
                "    out:write(string.format(\"month %d %d %d %d %d %d %d\\n\", months,\n"
                "      day - first, figure(\"g_city_r_population\"), figure(\"g_tax_income\"),\n"
                "      figure(\"g_income_monthly\"), figure(\"g_expense_monthly\"),\n"
                "      figure(\"g_funds\")))\n"
                "    out:flush()\n") +
            "out:write(\"done\\n\")\n"
            "out:close()\n"
            "io.open(\"economy.done\", \"w\"):close()\n";
        // Five years of the city take a loaded machine many minutes: the script's end is waited
        // for as long as the run may take.
        run.body = "wait_started\n"
                   "look_seconds=" +
                   std::to_string(run.seconds / 2) + " wait_file economy.done\n";
        const sGameRunResult ran = RunGame(run);
        sEconomyPlay result;
        if (!TakeRun(result, ran))
            return result;
        ReadPlayReport(ran.folder / "economy.txt",
                       [&result](const std::string& kind, std::istream& words)
                       {
                           if (kind == "founded")
                               std::getline(words, result.founded);
                           else if (kind == "month")
                           {
                               sEconomyMonth m;
                               words >> m.month >> m.day >> m.residents >> m.tax >> m.income >>
                                   m.expense >> m.funds;
                               if (words)
                                   result.months.push_back(m);
                           }
                       });
        return result;
    }();
    return play;
}
const bool kEconomyPlayPrefetched = PrefetchPlay([] { EconomyPlay(); });

} // namespace

// The city founded with roads, homes, shops, works, power, water, fire, police and a school
// lives for five game years: looked at once a year, it keeps more than three fifths of the most
// residents it had in its first year; from its second year on every month books tax income;
// and its funds after the five years are what its starting funds and the budget window's
// monthly income and expenses add up to, within a month's turnover.
TEST(PlayTest, AFoundedCityKeepsItsResidentsAndPaysItsTaxesForFiveYears)
{
    const sEconomyPlay& play = EconomyPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_EQ(play.months.size(), static_cast<size_t>(kEconomyMonths)) << play.log;
    for (const char* placed : {"roadA=0", "roadB=0", "homes1=0", "shops1=0", "works1=0", "plant1=0",
                               "pump1=0", "fire=0", "police=0", "school=0"})
        EXPECT_NE((" " + play.founded + " ").find(std::string(" ") + placed + " "),
                  std::string::npos)
            << placed << " in " << play.founded;

    long long peak = 0;
    for (int m = 0; m < 12; ++m)
        peak = std::max(peak, play.months[m].residents);
    ASSERT_GT(peak, 300) << "the first year's homes";
    for (int year = 1; year <= 5; ++year)
    {
        const sEconomyMonth& last = play.months[year * 12 - 1];
        EXPECT_GT(last.residents * 10, peak * 6)
            << "year " << year << " ends with " << last.residents << " of " << peak;
    }
    for (size_t m = 12; m < play.months.size(); ++m)
        EXPECT_GT(play.months[m].tax, 0) << "month " << play.months[m].month;

    // Each look's income and expense are those of the booking that comes before the next look:
    // the first look's funds and the bookings between give the last look's funds.
    long long books = play.months.front().funds;
    long long turnover = 0;
    for (size_t m = 0; m + 1 < play.months.size(); ++m)
    {
        books += play.months[m].income - play.months[m].expense;
        turnover = std::max(turnover, play.months[m].income + play.months[m].expense);
    }
    EXPECT_GT(turnover, 0);
    EXPECT_LE(std::llabs(play.months.back().funds - books), turnover)
        << "funds " << play.months.back().funds << ", the monthly figures give " << books;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A year and a few months of the city of the economy's runs, with a house placed beside the
// north-south road, looked at ten days after a month's booking with the game paused.
struct sFiguresPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::string house;
    // The funds after each month's booking, and the funds and the estimated monthly income
    // (as the finance advisor counted it) once paused.
    std::vector<long long> booked;
    long long funds = -1;
    long long income = -1;
    // The budget window and the control bar as they were, with the budget simulator's funds
    // written into their texts, and with other figures (and an income of §0) written there.
    sScreen shown, expected, other;
    // The pointer resting on the house, and the house's query window its click opens.
    sScreen balloon, window;
    // The Money graph.
    sScreen graph;
    bool read = false;
};

constexpr int kFiguresMonths = 15;
constexpr Uint32 kFiguresHouseX = 27, kFiguresHouseZ = 26;

const sFiguresPlay& FiguresPlay()
{
    static const sFiguresPlay play = []
    {
        sGameRun run{.folderName = "vh-play-figures",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .seconds = 600};
        const std::string house =
            std::to_string(kFiguresHouseX) + ", " + std::to_string(kFiguresHouseZ);
        run.lua =
            EconomyCityLua() +
            "local out = io.open(\"figures.txt\", \"w\")\n"
            "out:write(\"house \" .. tostring(vyrapp.PlaceLot(0x6a4e1011, " +
            house +
            ", 0)) .. \"\\n\")\n"
            "local function figure(name) local v = game and game[name]\n"
            "  return type(v) == \"number\" and math.floor(v + 0.5) or -1 end\n"
            // Money as the city screen writes it in English: the sign and the thousands.
            "local function money(n)\n"
            "  local digits = tostring(math.floor(n)):reverse():gsub(\"(%d%d%d)\", "
            "\"%1,\"):reverse():gsub(\"^,\", \"\")\n"
            "  return \"\\194\\167\" .. digits end\n"
            "local function step(name) io.open(name .. \".go\", \"w\"):close()\n"
            "  while not io.open(name .. \".done\") do coroutine.yield() end end\n"
            "local function write(funds, income)\n"
            "  vyrapp.KWWinSetWindowText(\"0xaa3ac100\", 0, money(funds))\n"
            "  vyrapp.KWWinSetWindowText(\"0x09e418fe\", 0, money(funds))\n"
            "  if income then vyrapp.KWWinSetWindowText(\"0xaa3ac101\", 0, money(income)) "
            "end\n"
            "  vyrapp.GameDelay(\"frames\", 10) end\n" +
            EachMonthLua(
                kFiguresMonths,
                "    out:write(string.format(\"booked %d\\n\", vyrgame.budget.total_funds()))\n"
                "    out:flush()\n") +
            // Ten days on, the advisors have counted the month's booking.
            "local _, booking = vyrapp.GetSimulationDate(\"number\")\n"
            "local today = booking\n"
            "while today < booking + 10 do\n"
            "  vyrapp.GameDelay(\"time\", 100)\n"
            "  _, today = vyrapp.GetSimulationDate(\"number\")\n"
            "end\n"
            "vyrapp.ZurSpeedPause()\n"
            "local _, still = vyrapp.GetSimulationDate(\"month\")\n"
            "local funds = vyrgame.budget.total_funds()\n"
            "local income = figure(\"g_income_monthly\")\n"
            "out:write(string.format(\"paused %d %d %d\\n\", still == month and 1 or 0, "
            "funds, income))\n"
            "vyrapp.KWWinClickButton(65, 0)\n"
            "vyrapp.GameDelay(\"frames\", 20)\n"
            "step(\"shown\")\n"
            "write(funds)\n"
            "step(\"expected\")\n"
            "write(funds + 1, 0)\n"
            "step(\"other\")\n"
            "write(funds)\n"
            "vyrapp.KWWinClickButton(\"0x6a5bb0fb\", 0)\n"
            "vyrapp.SetViewTarget(\"cell\", " +
            house +
            ")\n"
            "vyrapp.Zoom5()\n"
            "vyrapp.QueryTool()\n"
            "vyrapp.GameDelay(\"frames\", 20)\n"
            "step(\"query\")\n"
            "vyrapp.KWWinClickButton(\"0xc988bc79\", 0)\n"
            "vyrapp.GameDelay(\"frames\", 20)\n"
            "vyrapp.KWWinClickButton(\"0xaa9211b3\", 0)\n"
            "vyrapp.GameDelay(\"frames\", 20)\n"
            "vyrapp.KWWinClickButton(\"0x4001\", 0)\n"
            "vyrapp.GameDelay(\"frames\", 30)\n"
            "step(\"graph\")\n"
            "out:close()\n";
        const auto shot = [](const std::string& name) {
            return "wait_file " + name + ".go\nshoot " + name + "\ntouch \"$folder/" + name +
                   ".done\"\n";
        };
        // The pointer comes to rest on the house in the middle of the view, its balloon is
        // waited for, and a click opens its window, whose OK button closes it; Escape then puts
        // the tool down.
        run.body = "wait_started\n" + shot("shown") + shot("expected") + shot("other") +
                   "wait_file query.go\n"
                   "xdotool mousemove 300 220; sleep 0.5; xdotool mousemove 320 240\n"
                   // The balloon's width and place follow its text and icon: its cream body
                   // is counted above the control bar, as the check counts it.
                   "wait_count balloon 0 0 640 420 "
                   "'abs(r-1)<0.002 && abs(g-248/255)<0.002 && abs(b-220/255)<0.002' -gt 400\n" +
                   ClickAt(320, 240, "") + "wait_for window 300 260 FAF6DC !=\n" +
                   ClickAt(317, 308, "") +
                   "wait_for closed 300 260 FAF6DC =\n"
                   "xdotool key Escape\n"
                   "touch \"$folder/query.done\"\n" +
                   shot("graph");
        const sGameRunResult ran = RunGame(run);
        sFiguresPlay result;
        if (!TakeRun(result, ran))
            return result;
        ReadPlayReport(ran.folder / "figures.txt",
                       [&result](const std::string& kind, std::istream& words)
                       {
                           long long still = 0;
                           if (kind == "house")
                               words >> result.house;
                           else if (kind == "booked")
                           {
                               long long funds = -1;
                               if (words >> funds)
                                   result.booked.push_back(funds);
                           }
                           else if (kind == "paused" && words >> still && still == 1)
                               words >> result.funds >> result.income;
                       });
        result.read = ReadAllShots(ran.folder, {{"shown", &result.shown},
                                                {"expected", &result.expected},
                                                {"other", &result.other},
                                                {"balloon", &result.balloon},
                                                {"window", &result.window},
                                                {"graph", &result.graph}});
        return result;
    }();
    return play;
}
const bool kFiguresPlayPrefetched = PrefetchPlay([] { FiguresPlay(); });

// The budget window's funds text and the control bar's, and the budget window's "Income this
// month".
constexpr Uint32 kFiguresFunds[][4] = {{158, 42, 278, 62}, {488, 458, 616, 478}};
constexpr Uint32 kFiguresIncome[4] = {158, 66, 278, 86};

// A line's colour as the plot's white shows it through the line's smoothed edge: at least half
// the line's own, within a few steps.
bool FundsLinePixel(Uint32 pixel)
{
    constexpr int kLine[3] = {0x1e, 0x6e, 0x3c};
    const int channels[3] = {static_cast<int>(pixel >> 16 & 0xff),
                             static_cast<int>(pixel >> 8 & 0xff), static_cast<int>(pixel & 0xff)};
    // How much white the green channel, the line's strongest, says is mixed in.
    const double white = (channels[1] - kLine[1]) / double(255 - kLine[1]);
    if (white < -0.05 || white > 0.5)
        return false;
    for (int c = 0; c < 3; ++c)
        if (std::abs(channels[c] - (kLine[c] + white * (255 - kLine[c]))) > 12)
            return false;
    return true;
}

// The rows of the Money graph's plot where the funds' dark green line is drawn, by column (the
// title's green is further from it). A line that runs nearly level is smoothed across two rows,
// each lighter than the line's own green.
std::vector<std::pair<Uint32, Uint32>> FundsLine(const sScreen& graph)
{
    std::vector<std::pair<Uint32, Uint32>> line;
    const Uint32 left = graph.width - 490 + 49;
    for (Uint32 x = left; x < left + 317; ++x)
        for (Uint32 y = 32; y < 176; ++y)
            if (FundsLinePixel(graph.At(x, y)))
            {
                line.push_back({x, y});
                break;
            }
    return line;
}

} // namespace

// A year and a few months after founding, the budget window, the control bar and the Money
// graph show the money the budget simulator keeps. The budget window's funds and the control
// bar's read as their texts do when the budget simulator's funds are written into them (and
// differently when other figures are); the budget window's "Income this month" is not §0.
// The graph draws the funds it booked: its line is the chart's highest, and its end stands as
// high against the line's highest point as the last booking's funds against the year's most.
// The house placed beside the road has a balloon and a query window with its name.
TEST(PlayTest, TheCityScreensFiguresOfTheMoneyAreTheBudgetSimulatorsAfterAYear)
{
    const sFiguresPlay& play = FiguresPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << play.log;
    EXPECT_EQ(play.house, "0");
    ASSERT_EQ(play.booked.size(), static_cast<size_t>(kFiguresMonths)) << play.log;
    ASSERT_GT(play.funds, 0) << "paused within the month of the last booking\n" << play.log;
    EXPECT_EQ(play.funds, play.booked.back());
    EXPECT_GT(play.income, 0) << "the estimated income of a city that pays its taxes";
    for (const auto& box : kFiguresFunds)
    {
        SCOPED_TRACE(std::to_string(box[0]) + "," + std::to_string(box[1]));
        EXPECT_GT(DarkPixels(play.shown, box[0], box[1], box[2], box[3]), 20u) << "no text";
        EXPECT_EQ(PlayChangedPixels(play.shown, play.expected, box[0], box[1], box[2], box[3]), 0u);
        EXPECT_GT(PlayChangedPixels(play.shown, play.other, box[0], box[1], box[2], box[3]), 0u)
            << "the text is drawn anew when it changes";
    }
    const Uint32(&income)[4] = kFiguresIncome;
    EXPECT_GT(DarkPixels(play.shown, income[0], income[1], income[2], income[3]), 20u)
        << "no income";
    EXPECT_GT(PlayChangedPixels(play.shown, play.other, income[0], income[1], income[2], income[3]),
              0u)
        << "the month's income reads as \u00a70";

    const sToolTipBalloon balloon(play.balloon);
    EXPECT_GT(balloon.fill, 400u) << "no balloon over the house";
    EXPECT_GT(balloon.letters, 60u) << "the balloon has no text";
    EXPECT_GT(PixelsNear(play.window, 180, 90, 460, 320, 0xfaf6dc), 20000u)
        << "the house's query window";
    EXPECT_GT(DarkPixels(play.window, 276, 90, 456, 108), 20u) << "the house's name";

    const auto line = FundsLine(play.graph);
    ASSERT_GT(line.size(), 150u) << "the funds' line across the plot";
    // The plot's rows run from 32 (the axis's top) to 174 (0); the axis tops the highest value
    // by a twentieth.
    constexpr double kZero = 174.0, kHeight = 142.0;
    Uint32 top = 176;
    for (const auto& [x, y] : line)
        top = std::min(top, y);
    EXPECT_NEAR(kZero - top, kHeight * 19 / 20, 3.0) << "the funds are the chart's highest";
    const long long most = *std::max_element(play.booked.end() - 13, play.booked.end());
    const double end = kZero - line.back().second;
    EXPECT_NEAR(end / (kZero - top), double(play.funds) / double(most), 0.03)
        << "funds " << play.funds << " of the year's most " << most;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A month of the city that grows in stages, looked at as the month begins: its residents, its
// road cells and how many of them the traffic advisor counted congested.
struct sStageMonth
{
    int month = 0;
    long long residents = -1;
    long long roads = -1;
    long long congested = -1;
};

struct sStagesPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::string placed;
    std::vector<sStageMonth> months;
    // The figures the advisors published that were no numbers, "<month> <name>" each.
    std::vector<std::string> notNumbers;
};

constexpr int kStagesMonths = 60;

// The city of the economy's runs, and at the start of each of the next three years a road
// across it further south, with homes, shops and works on both of its sides, a power plant at
// the works' end, a water pump at the homes' end and a pipe between them; the road that runs
// north to south is taken along to the new one.
std::string StageLua(int stage, int z)
{
    const std::string n = std::to_string(stage);
    const auto at = [](int v) { return std::to_string(v); };
    return "  put(\"road" + n + "\", vyrapp.PlaceNetwork(\"road\", 2, " + at(z) + ", 50, " + at(z) +
           "))\n" + "  put(\"north" + n + "\", vyrapp.PlaceNetwork(\"road\", 26, " + at(z - 12) +
           ", 26, " + at(z) + "))\n" + "  put(\"homes" + n + "\", vyrapp.PlaceZone(1, 2, " +
           at(z - 2) + ", 15, " + at(z - 1) + "))\n" + "  put(\"homes" + n +
           "b\", vyrapp.PlaceZone(1, 2, " + at(z + 1) + ", 15, " + at(z + 2) + "))\n" +
           "  put(\"shops" + n + "\", vyrapp.PlaceZone(4, 16, " + at(z - 2) + ", 25, " + at(z - 1) +
           "))\n" + "  put(\"shops" + n + "b\", vyrapp.PlaceZone(4, 16, " + at(z + 1) + ", 25, " +
           at(z + 2) + "))\n" + "  put(\"works" + n + "\", vyrapp.PlaceZone(8, 27, " + at(z - 2) +
           ", 42, " + at(z - 1) + "))\n" + "  put(\"works" + n + "b\", vyrapp.PlaceZone(8, 27, " +
           at(z + 1) + ", 42, " + at(z + 2) + "))\n" + "  put(\"plant" + n +
           "\", vyrapp.PlaceLot(0x6a4e5001, 43, " + at(z - 3) + ", 0))\n" + "  put(\"pump" + n +
           "\", vyrapp.PlaceLot(0x6a4e5002, 1, " + at(z - 2) + ", 0))\n" + "  put(\"pipe" + n +
           "\", vyrapp.PlaceNetwork(\"pipe\", 1, " + at(z - 2) + ", 42, " + at(z - 2) + "))\n";
}

const sStagesPlay& StagesPlay()
{
    static const sStagesPlay play = []
    {
        sGameRun run{.folderName = "vh-play-stages", .environment = kPlayQuietEnvironment};
        run.seconds = 900;
        run.lua =
            EconomyCityLua() +
            "local out = io.open(\"stages.txt\", \"w\")\n"
            "local function figure(name) local v = game and game[name]\n"
            "  return type(v) == \"number\" and math.floor(v + 0.5) or -1 end\n" +
            EachMonthLua(kStagesMonths, "    if months == 12 then\n" + StageLua(2, 32) +
                                            "    elseif months == 24 then\n" + StageLua(3, 44) +
                                            "    elseif months == 36 then\n" + StageLua(4, 56) +
                                            "    end\n"
                                            "    out:write(string.format(\"month %d %d %d %d\\n\", "
                                            "months,\n"
                                            "      figure(\"g_city_r_population\"), "
                                            "figure(\"g_road_tile_count\"),\n"
                                            "      figure(\"g_road_congestion_tile_count\")))\n"
                                            // Every figure the advisors publish is a number.
                                            "    for name, v in pairs(game) do\n"
                                            "      if type(v) == \"number\" and (v ~= v or v == "
                                            "math.huge or v == -math.huge) then\n"
                                            "        out:write(\"none \" .. months .. \" \" .. "
                                            "name .. \"\\n\")\n"
                                            "      end\n"
                                            "    end\n"
                                            "    out:flush()\n") +
            "out:write(\"placed \" .. table.concat(placed, \" \") .. \"\\n\")\n"
            "out:close()\n"
            "io.open(\"stages.done\", \"w\"):close()\n";
        run.body = "wait_started\n"
                   "while [ ! -f \"$folder/stages.done\" ] && kill -0 $pid 2>/dev/null; do\n"
                   "  sleep 2\n"
                   "done\n";
        const sGameRunResult ran = RunGame(run);
        sStagesPlay result;
        if (!TakeRun(result, ran))
            return result;
        ReadPlayReport(ran.folder / "stages.txt",
                       [&result](const std::string& kind, std::istream& words)
                       {
                           if (kind == "placed")
                               std::getline(words, result.placed);
                           else if (kind == "none")
                           {
                               std::string what;
                               std::getline(words, what);
                               result.notNumbers.push_back(what);
                           }
                           else if (kind == "month")
                           {
                               sStageMonth m;
                               words >> m.month >> m.residents >> m.roads >> m.congested;
                               if (words)
                                   result.months.push_back(m);
                           }
                       });
        return result;
    }();
    return play;
}
const bool kStagesPlayPrefetched = PrefetchPlay([] { StagesPlay(); });

} // namespace

// The city of the economy's runs, given a new road with homes, shops and works along it at the
// start of each of its next three years, grows in every stage: each year's most residents top
// the year's before. After five years it holds at least twice the most residents of its first
// year, and fewer than a third of its road cells are congested. Every month, every figure the
// advisors publish of it is a number.
TEST(PlayTest, ACityGrownInFourStagesGrowsInEachAndItsRoadsKeepMoving)
{
    const sStagesPlay& play = StagesPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_EQ(play.months.size(), static_cast<size_t>(kStagesMonths)) << play.log;
    for (const std::string& word :
         {"road2=0", "road3=0", "road4=0", "homes2=0", "homes3b=0", "works4b=0", "plant4=0"})
        EXPECT_NE((" " + play.placed + " ").find(" " + word + " "), std::string::npos)
            << word << " in " << play.placed;
    std::string table;
    for (const sStageMonth& m : play.months)
        table += std::to_string(m.month) + ": " + std::to_string(m.residents) + " residents, " +
                 std::to_string(m.congested) + " of " + std::to_string(m.roads) +
                 " road cells congested\n";
    long long peaks[5] = {};
    for (const sStageMonth& m : play.months)
    {
        long long& peak = peaks[std::min((m.month - 1) / 12, 4)];
        peak = std::max(peak, m.residents);
    }
    ASSERT_GT(peaks[0], 300) << table;
    for (int year = 1; year < 4; ++year)
        EXPECT_GT(peaks[year], peaks[year - 1]) << "year " << year + 1 << "\n" << table;
    const sStageMonth& last = play.months.back();
    EXPECT_GE(last.residents, 2 * peaks[0]) << table;
    ASSERT_GT(last.roads, 0) << table;
    EXPECT_LT(3 * last.congested, last.roads) << table;
    EXPECT_EQ(play.notNumbers, std::vector<std::string>{});
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A month of the city that is given a second district: its residents, its buildings with and
// without water, its zoned cells without power and without water, and the warnings of zones
// out of the reach of the plants and pumps and of homes without a way to work, as the advisors
// judge them.
struct sDistrictMonth
{
    int month = 0;
    long long residents = -1;
    long long unwatered = -1;
    long long watered = -1;
    long long unpoweredZones = -1;
    long long unwateredZones = -1;
    std::map<Uint32, bool> warned;
};

struct sDistrictPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    // What the placements of the second district answered, "name=answer" each.
    std::string placed;
    long long residentsBefore = -1;
    std::vector<sDistrictMonth> months;
    // The city saved with "Save and leave" and opened again: the save's answer, and every
    // figure the advisors published and the count of each kind of occupant, as it was saved
    // and as it opened, by name.
    std::string saved;
    std::map<std::string, double> before;
    std::map<std::string, double> after;
};

constexpr int kDistrictSettleMonths = 8;
constexpr int kDistrictCutOffMonths = 2;
constexpr int kDistrictMonths = 24;
// What the district's homes hold once filled, less a margin: the residents before it vary with
// how far the first district had grown by the month it is laid, so its own gain is judged.
constexpr int kDistrictResidents = 500;
// The warnings of zones that the plants and the pumps do not reach, and of homes without a way
// to work.
constexpr Uint32 kDistrictPowerWarning = 0x7a190030;
constexpr Uint32 kDistrictWaterWarning = 0x7a190040;
constexpr Uint32 kDistrictNoWayToWork = 0x7a1a0020;

// The second district south of the first, as a player lays it: the road that runs north to
// south taken on, two roads across it, homes, shops and works on both sides of them; and, once
// it has lain without them for a while, pipes dragged from the first district's south pipe
// under every block with a third pump on them, a pipe from its north pipe under the homes along
// the road north, and a power line dragged from the plants down beside the works.
std::string DistrictLua(bool utilities)
{
    const auto put = [](const std::string& name, const std::string& call)
    { return "      put(\"" + name + "\", " + call + ")\n"; };
    if (!utilities)
        return put("road", "vyrapp.PlaceNetwork(\"road\", 26, 40, 26, 58)") +
               put("roadA", "vyrapp.PlaceNetwork(\"road\", 2, 46, 50, 46)") +
               put("roadB", "vyrapp.PlaceNetwork(\"road\", 2, 56, 50, 56)") +
               put("homes1", "vyrapp.PlaceZone(1, 2, 44, 15, 45)") +
               put("homes2", "vyrapp.PlaceZone(1, 2, 47, 15, 48)") +
               put("homes3", "vyrapp.PlaceZone(1, 2, 54, 15, 55)") +
               put("homes4", "vyrapp.PlaceZone(1, 2, 57, 15, 58)") +
               put("homes5", "vyrapp.PlaceZone(1, 24, 48, 25, 54)") +
               put("homes6", "vyrapp.PlaceZone(1, 27, 48, 28, 54)") +
               put("shops1", "vyrapp.PlaceZone(4, 16, 44, 25, 45)") +
               put("shops2", "vyrapp.PlaceZone(4, 16, 47, 25, 48)") +
               put("shops3", "vyrapp.PlaceZone(4, 16, 54, 23, 55)") +
               put("shops4", "vyrapp.PlaceZone(4, 16, 57, 25, 58)") +
               put("works1", "vyrapp.PlaceZone(8, 27, 45, 42, 45)") +
               put("works2", "vyrapp.PlaceZone(8, 27, 47, 42, 47)") +
               put("works3", "vyrapp.PlaceZone(8, 29, 55, 42, 55)") +
               put("works4", "vyrapp.PlaceZone(8, 27, 57, 42, 57)");
    return put("pipe1", "vyrapp.PlaceNetwork(\"pipe\", 1, 23, 1, 56, true)") +
           put("pipe2", "vyrapp.PlaceNetwork(\"pipe\", 1, 43, 42, 43, true)") +
           put("pipe3", "vyrapp.PlaceNetwork(\"pipe\", 1, 51, 42, 51, true)") +
           put("pipe4", "vyrapp.PlaceNetwork(\"pipe\", 1, 56, 42, 56, true)") +
           put("pump3", "vyrapp.PlaceLot(0x6a4e5002, 1, 43, 0)") +
           put("pipe5", "vyrapp.PlaceNetwork(\"pipe\", 26, 17, 26, 6, true)") +
           put("line", "vyrapp.PlaceNetwork(\"powerline\", 43, 26, 43, 58, true)");
}

// Script lines that write every figure the advisors published and the count of each kind of
// occupant that a city keeps in its file, a line "<what> <name> <value>" each.
std::string DumpLua(const std::string& what)
{
    return "for name, v in pairs(game or {}) do\n"
           "  if type(v) == \"number\" then\n"
           "    out:write(string.format(\"" +
           what +
           " %s %.17g\\n\", name, v))\n"
           "  end\n"
           "end\n"
           "for _, kind in ipairs({\"Network\", \"PowerPole\", \"PowerLine\", \"Building\",\n"
           "    \"Ferny\", \"Prop\", \"Pylon\", \"Construction\", \"Foundation\",\n"
           "    \"LotBaseTexture\", \"LotRetainingWall\"}) do\n"
           "  local _, n = vyrapp.GetOccupantCount(kind)\n"
           "  out:write(\"" +
           what +
           " occupants:\" .. kind .. \" \" .. tostring(n) .. \"\\n\")\n"
           "end\n"
           "out:flush()\n";
}

const sDistrictPlay& DistrictPlay()
{
    static const sDistrictPlay play = []
    {
        sGameRun run{.folderName = "vh-play-district", .environment = kPlayQuietEnvironment};
        run.seconds = 900;
        const std::string laid = std::to_string(kDistrictSettleMonths);
        const std::string piped = std::to_string(kDistrictSettleMonths + kDistrictCutOffMonths);
        std::string judged;
        for (Uint32 guid : {kDistrictPowerWarning, kDistrictWaterWarning, kDistrictNoWayToWork})
            judged += (judged.empty() ? "" : ", ") + std::to_string(guid);
        run.lua =
            EconomyCityLua() +
            "local out = io.open(\"district.txt\", \"w\")\n"
            "local function figure(name) local v = game and game[name]\n"
            "  return type(v) == \"number\" and math.floor(v + 0.5) or -1 end\n"
            // Only the second district's placements are told.
            "placed = {}\n"
            "local judged = {" +
            judged +
            "}\n"
            "local function judge()\n"
            "  local told = {}\n"
            "  for _, guid in ipairs(judged) do\n"
            "    for _, advice in ipairs(advices) do\n"
            "      if advice.guid == guid then\n"
            "        local ok, on = pcall(loadstring(\"return \" .. advice.trigger))\n"
            "        told[#told + 1] = string.format(\"%08x=%d\", guid, (ok and on) and 1 or 0)\n"
            "      end\n"
            "    end\n"
            "  end\n"
            "  return table.concat(told, \" \")\n"
            "end\n"
            "local before, most = -1, -1\n" +
            EachMonthLua(
                kDistrictSettleMonths + kDistrictMonths,
                "    if months == " + laid +
                    " then\n"
                    "      before = figure(\"g_city_r_population\")\n"
                    "      out:write(\"before \" .. before .. \"\\n\")\n" +
                    DistrictLua(false) + "    elseif months == " + piped + " then\n" +
                    DistrictLua(true) +
                    "    end\n"
                    "    out:write(string.format(\"month %d %d %d %d %d %d \", months,\n"
                    "      figure(\"g_city_r_population\"), figure(\"g_unwatered_building_count\"),\n"
                    "      figure(\"g_watered_building_count\"), figure(\"g_unpowered_zone_count\"),\n"
                    "      figure(\"g_unwatered_zone_count\")) .. judge() .. \"\\n\")\n"
                    "    out:flush()\n"
                    "    if months > " +
                    laid +
                    " then most = math.max(most, figure(\"g_city_r_population\")) end\n"
                    // The district's filling, with every building watered, is what is waited
                    // for: once it has filled the city is saved.
                    "    if months > " +
                    piped +
                    " and most > before + " +
                    std::to_string(kDistrictResidents) +
                    " and\n"
                    "        figure(\"g_unwatered_building_count\") == 0 then break end\n") +
            "out:write(\"placed \" .. table.concat(placed, \" \") .. \"\\n\")\n"
            // "Save and leave" with the game paused, as a player leaves a city.
            "vyrapp.ZurSpeedPause()\n"
            "vyrapp.GameDelay(\"frames\", 20)\n"
            "local _, city = vyrapp.GetCityName()\n"
            "local saved = vyrapp.SaveCity(true)\n" +
            DumpLua("saved") +
            "vyrapp.QuitCity(true)\n"
            "vyrapp.GameDelay(\"time\", 3000)\n"
            // What the city published is forgotten, so that only the opened city's figures are
            // read.
            "for key, v in pairs(game or {}) do\n"
            "  if type(v) == \"number\" then game[key] = nil end\n"
            "end\n"
            "vyrapp.LoadCity(city)\n"
            "for i = 1, 480 do\n"
            "  vyrapp.GameDelay(\"time\", 500)\n"
            "  if figure(\"g_city_r_population\") >= 0 then break end\n"
            "end\n"
            "vyrapp.GameDelay(\"frames\", 20)\n" +
            DumpLua("opened") +
            "out:write(\"answer \" .. tostring(saved) .. \"\\n\")\n"
            "out:close()\n"
            "io.open(\"district.done\", \"w\"):close()\n";
        run.body = "wait_started\n"
                   "while [ ! -f \"$folder/district.done\" ] && kill -0 $pid 2>/dev/null; do\n"
                   "  sleep 2\n"
                   "done\n";
        const sGameRunResult ran = RunGame(run);
        sDistrictPlay result;
        if (!TakeRun(result, ran))
            return result;
        ReadPlayReport(
            ran.folder / "district.txt",
            [&result](const std::string& kind, std::istream& words)
            {
                if (kind == "placed")
                    std::getline(words, result.placed);
                else if (kind == "answer")
                    words >> result.saved;
                else if (kind == "before")
                    words >> result.residentsBefore;
                else if (kind == "saved" || kind == "opened")
                {
                    std::string name;
                    double value = 0.0;
                    if (words >> name >> value)
                        (kind == "saved" ? result.before : result.after)[name] = value;
                }
                else if (kind == "month")
                {
                    sDistrictMonth m;
                    words >> m.month >> m.residents >> m.unwatered >> m.watered >>
                        m.unpoweredZones >> m.unwateredZones;
                    for (std::string word; words >> word;)
                        if (const size_t equals = word.find('='); equals != std::string::npos)
                            m.warned[static_cast<Uint32>(
                                std::stoul(word.substr(0, equals), nullptr, 16))] =
                                word.back() == '1';
                    if (m.month > 0)
                        result.months.push_back(m);
                }
            });
        return result;
    }();
    return play;
}
const bool kDistrictPlayPrefetched = PrefetchPlay([] { DistrictPlay(); });

} // namespace

// The city of the economy's runs, settled, is given a second district as a player lays one:
// roads and zones first, and while those lie without power or water the utilities advisor warns
// of zones that her plants and pumps do not reach; two months later pipes from the first
// district's, a third pump and a power line. Within two game years every building of the city
// is watered and the residents gain at least a district's worth of homes, and nobody is
// told of homes without a way to work. Left with "Save and leave" and opened again, the city
// shows what it showed: every figure the advisors publish and the count of each kind of
// occupant, but the hot spot of crime, which the crime simulator clears as a city starts.
TEST(PlayTest, ASecondDistrictFillsAsFarAsItsPipesReachAndTheCityOpensAsItWasSaved)
{
    const sDistrictPlay& play = DistrictPlay();
    SKIP_UNLESS_PLAYED(play);
    std::string table;
    for (const sDistrictMonth& m : play.months)
        table += std::to_string(m.month) + ": " + std::to_string(m.residents) + " residents, " +
                 std::to_string(m.unwatered) + " of " + std::to_string(m.unwatered + m.watered) +
                 " buildings dry, " + std::to_string(m.unpoweredZones) + " zoned cells unlit, " +
                 std::to_string(m.unwateredZones) + " dry\n";
    ASSERT_GT(play.residentsBefore, 300) << table << play.log;
    // The pipes and the line are dragged, and a drag answers as not placed: what they reach
    // tells that they were laid.
    for (const std::string& word : {"road=0", "roadB=0", "homes1=0", "works4=0", "pump3=0"})
        EXPECT_NE((" " + play.placed + " ").find(" " + word + " "), std::string::npos)
            << word << " in " << play.placed;
    const auto month = [&play](int number) -> const sDistrictMonth*
    {
        for (const sDistrictMonth& m : play.months)
            if (m.month == number)
                return &m;
        return nullptr;
    };
    // The district's zones have lain two months out of the reach of the first district's
    // plants and pumps: both warnings are up.
    const sDistrictMonth* cutOff = month(kDistrictSettleMonths + kDistrictCutOffMonths);
    ASSERT_NE(cutOff, nullptr) << table << play.log;
    EXPECT_TRUE(cutOff->warned.at(kDistrictPowerWarning)) << table;
    EXPECT_TRUE(cutOff->warned.at(kDistrictWaterWarning)) << table;
    const sDistrictMonth& last = play.months.back();
    EXPECT_LT(last.month, kDistrictSettleMonths + kDistrictMonths) << "filled within two years\n"
                                                                   << table;
    long long most = 0;
    for (const sDistrictMonth& m : play.months)
        if (m.month > kDistrictSettleMonths)
            most = std::max(most, m.residents);
    EXPECT_GT(most, play.residentsBefore + kDistrictResidents) << table;
    EXPECT_EQ(last.unwatered, 0) << table;
    EXPECT_GT(last.watered, 0) << table;
    EXPECT_FALSE(last.warned.at(kDistrictPowerWarning)) << table;
    EXPECT_FALSE(last.warned.at(kDistrictWaterWarning)) << table;
    for (const sDistrictMonth& m : play.months)
        EXPECT_FALSE(m.warned.at(kDistrictNoWayToWork)) << "month " << m.month << "\n" << table;

    EXPECT_EQ(play.saved, "0") << "the save's answer";
    ASSERT_GT(play.before.size(), 300u) << play.log;
    std::map<std::string, double> before = play.before, after = play.after;
    // What the neighbours have used of the city's demands is the region's: it may move while
    // the city lies in the region between leaving and opening, and the projections with it.
    for (auto* figures : {&before, &after})
    {
        figures->erase("l_crime_h");
        std::erase_if(*figures, [](const auto& figure)
                      { return figure.first.ends_with("_demand_extrap"); });
    }
    std::string differences;
    for (const auto& [name, value] : before)
        if (const auto found = after.find(name); found == after.end() || found->second != value)
            differences += name + ": saved " + std::to_string(value) + ", opened " +
                           (found == after.end() ? std::string("none")
                                                 : std::to_string(found->second)) +
                           "\n";
    for (const auto& [name, value] : after)
        if (!before.count(name))
            differences += name + ": saved none, opened " + std::to_string(value) + "\n";
    EXPECT_EQ(differences, "");
    EXPECT_GT(before.at("occupants:Building"), 100.0);
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The city of the economy's runs a year and a half on, and then emptied of its homes: their
// buildings pulled down and their zones taken off. As the homes go, so do the trips.
struct sEmptiedPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    // The congested road cells and the residents as the homes went, and each month after.
    long long congestedBefore = -1;
    long long residentsBefore = -1;
    std::vector<std::pair<long long, long long>> after;
};

constexpr int kEmptiedMonthsBefore = 18;
constexpr int kEmptiedMonthsAfter = 12;

const sEmptiedPlay& EmptiedPlay()
{
    static const sEmptiedPlay play = []
    {
        sGameRun run{.folderName = "vh-play-emptied", .environment = kPlayQuietEnvironment};
        run.seconds = 900;
        const std::string homes[] = {"2, 18, 15, 19", "2, 21, 15, 22", "24, 6, 25, 17",
                                     "27, 6, 28, 17"};
        std::string empty;
        for (const std::string& rect : homes)
            empty +=
                "      vyrapp.Demolish(" + rect + ")\n      vyrapp.PlaceZone(0, " + rect + ")\n";
        run.lua =
            EconomyCityLua() +
            "local out = io.open(\"emptied.txt\", \"w\")\n"
            "local function figure(name) local v = game and game[name]\n"
            "  return type(v) == \"number\" and math.floor(v + 0.5) or -1 end\n" +
            EachMonthLua(kEmptiedMonthsBefore + kEmptiedMonthsAfter,
                         "    if months == " + std::to_string(kEmptiedMonthsBefore) +
                             " then\n"
                             "      out:write(string.format(\"before %d %d\\n\",\n"
                             "        figure(\"g_road_congestion_tile_count\"),\n"
                             "        figure(\"g_city_r_population\")))\n" +
                             empty + "    elseif months > " + std::to_string(kEmptiedMonthsBefore) +
                             " then\n"
                             "      out:write(string.format(\"after %d %d\\n\",\n"
                             "        figure(\"g_road_congestion_tile_count\"),\n"
                             "        figure(\"g_city_r_population\")))\n"
                             "    end\n"
                             "    out:flush()\n") +
            "out:close()\n"
            "io.open(\"emptied.done\", \"w\"):close()\n";
        run.body = "wait_started\n"
                   "while [ ! -f \"$folder/emptied.done\" ] && kill -0 $pid 2>/dev/null; do\n"
                   "  sleep 2\n"
                   "done\n";
        const sGameRunResult ran = RunGame(run);
        sEmptiedPlay result;
        if (!TakeRun(result, ran))
            return result;
        ReadPlayReport(ran.folder / "emptied.txt",
                       [&result](const std::string& kind, std::istream& words)
                       {
                           long long congested = -1, residents = -1;
                           if (!(words >> congested >> residents))
                               return;
                           if (kind == "before")
                               result.congestedBefore = congested,
                               result.residentsBefore = residents;
                           else if (kind == "after")
                               result.after.emplace_back(congested, residents);
                       });
        return result;
    }();
    return play;
}
const bool kEmptiedPlayPrefetched = PrefetchPlay([] { EmptiedPlay(); });

} // namespace

// The city of the economy's runs has jammed road cells after a year and a half; pulled down and
// dezoned, its homes leave it without residents, and within a game year not one road cell is
// congested: the traffic of the trips that ended fades.
TEST(PlayTest, ACityEmptiedOfItsHomesHasFreeRoadsWithinAYear)
{
    const sEmptiedPlay& play = EmptiedPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_EQ(play.after.size(), static_cast<size_t>(kEmptiedMonthsAfter)) << play.log;
    std::string table;
    for (size_t m = 0; m < play.after.size(); ++m)
        table += std::to_string(m + 1) + ": " + std::to_string(play.after[m].first) +
                 " congested, " + std::to_string(play.after[m].second) + " residents\n";
    ASSERT_GT(play.residentsBefore, 300) << table;
    ASSERT_GT(play.congestedBefore, 0) << "the roads were free before the homes went\n" << table;
    EXPECT_EQ(play.after.back().second, 0) << table;
    EXPECT_EQ(play.after.back().first, 0) << table;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The city of the economy's runs in its fourth month, paused, with the budget window's page of
// the month's departments open, shot as it is, with the Transport line's text written as the
// upkeep of its road and street pieces (its blocks lay streets among them), and with another
// figure written there.
struct sTransportPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    long long roads = -1;
    long long streets = -1;
    long long upkeep = -1;
    sScreen shown, expected, other;
    bool read = false;
};

// What a piece of road and a piece of street cost a month in the data set's traffic tuning, in
// halves of the money.
constexpr long long kRoadPieceHalves = 2;
constexpr long long kStreetPieceHalves = 1;

const sTransportPlay& TransportPlay()
{
    static const sTransportPlay play = []
    {
        // Three months at full speed beside the shard's other cities take a loaded machine
        // many minutes: the first mark is waited for as long as the run may take.
        sGameRun run{.folderName = "vh-play-transport",
                     .environment = kPlayQuietEnvironment,
                     .seconds = 900};
        run.lua = EconomyCityLua() + EachMonthLua(3, "") +
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "local out = io.open(\"transport.txt\", \"w\")\n"
                  "local roads = game.g_road_tile_count or -1\n"
                  "local streets = game.g_street_tile_count or -1\n"
                  // Each kind's upkeep is rounded to the money, halves to even.
                  "local function whole(halves)\n"
                  "  local n = math.floor(halves / 2)\n"
                  "  if halves % 2 == 1 and n % 2 == 1 then n = n + 1 end\n"
                  "  return n end\n"
                  "local upkeep = whole(roads * " +
                  std::to_string(kRoadPieceHalves) + ") + whole(streets * " +
                  std::to_string(kStreetPieceHalves) +
                  ")\n"
                  "out:write(string.format(\"roads %d %d %d\\n\", roads, streets, upkeep))\n"
                  "out:close()\n"
                  "local function money(n)\n"
                  "  local digits = tostring(math.floor(n)):reverse():gsub(\"(%d%d%d)\", "
                  "\"%1,\"):reverse():gsub(\"^,\", \"\")\n"
                  "  return \"\\194\\167\" .. digits end\n"
                  "local function step(name) io.open(name .. \".go\", \"w\"):close()\n"
                  "  while not io.open(name .. \".done\") do coroutine.yield() end end\n"
                  "vyrapp.KWWinClickButton(65, 0)\n"
                  "vyrapp.GameDelay(\"frames\", 20)\n"
                  "vyrapp.KWWinClickButton(\"0xaa3ac40e\", 0)\n"
                  "vyrapp.GameDelay(\"frames\", 20)\n"
                  "step(\"shown\")\n"
                  "vyrapp.KWWinSetWindowText(\"0xaa3ac124\", 0, money(upkeep))\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "step(\"expected\")\n"
                  "vyrapp.KWWinSetWindowText(\"0xaa3ac124\", 0, money(upkeep + 7))\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "step(\"other\")\n";
        const auto shot = [](const std::string& name) {
            return "wait_file " + name + ".go\nshoot " + name + "\ntouch \"$folder/" + name +
                   ".done\"\n";
        };
        run.body = "wait_started\nlook_seconds=" + std::to_string(run.seconds / 2) + " " +
                   shot("shown") + shot("expected") + shot("other");
        const sGameRunResult ran = RunGame(run);
        sTransportPlay result;
        if (!TakeRun(result, ran))
            return result;
        ReadPlayReport(ran.folder / "transport.txt",
                       [&result](const std::string& kind, std::istream& words)
                       {
                           if (kind == "roads")
                               words >> result.roads >> result.streets >> result.upkeep;
                       });
        result.read = ReadAllShots(
            ran.folder,
            {{"shown", &result.shown}, {"expected", &result.expected}, {"other", &result.other}});
        return result;
    }();
    return play;
}
const bool kTransportPlayPrefetched = PrefetchPlay([] { TransportPlay(); });

// The Transport line's text on the budget window's page of the month's departments.
constexpr Uint32 kTransportLine[4] = {178, 250, 294, 266};

} // namespace

// A few months after founding, the budget window's Transport line reads what the city's road and
// street pieces cost a month at their upkeep: its text reads as their upkeep written there does,
// and not as another figure does.
TEST(PlayTest, TheBudgetsTransportLineChargesTheRoadsTheirUpkeep)
{
    const sTransportPlay& play = TransportPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << play.log;
    ASSERT_GT(play.roads, 0) << play.log;
    ASSERT_GE(play.streets, 0) << play.log;
    const Uint32(&box)[4] = kTransportLine;
    EXPECT_GT(DarkPixels(play.shown, box[0], box[1], box[2], box[3]), 10u) << "no text";
    EXPECT_EQ(PlayChangedPixels(play.shown, play.expected, box[0], box[1], box[2], box[3]), 0u)
        << "the Transport line is not the upkeep " << play.upkeep << " of " << play.roads
        << " road and " << play.streets << " street pieces";
    EXPECT_GT(PlayChangedPixels(play.shown, play.other, box[0], box[1], box[2], box[3]), 0u)
        << "the text is drawn anew when it changes";
    ExpectCleanRun(play.log, play.errors);
}
