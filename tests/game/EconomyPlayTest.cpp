// Plays a city's economy over game years: a city founded as a new player founds it keeps its
// residents, pays its taxes and keeps its books for five years at full speed.

#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        run.lua = EconomyCityLua() +
                  "local out = io.open(\"economy.txt\", \"w\")\n"
                  "local function figure(name) local v = game and game[name]\n"
                  "  return type(v) == \"number\" and math.floor(v + 0.5) or -1 end\n"
                  "out:write(\"founded \" .. founded .. \"\\n\")\n"
                  "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
                  "local _, month = vyrapp.GetSimulationDate(\"month\")\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "local months = 0\n"
                  "while months < " +
                  std::to_string(kEconomyMonths) +
                  " do\n"
                  "  vyrapp.GameDelay(\"time\", 250)\n"
                  "  local _, now = vyrapp.GetSimulationDate(\"month\")\n"
                  "  if now ~= month then\n"
                  "    month = now\n"
                  "    months = months + 1\n"
                  "    local _, day = vyrapp.GetSimulationDate(\"number\")\n"
                  "    out:write(string.format(\"month %d %d %d %d %d %d %d\\n\", months,\n"
                  "      day - first, figure(\"g_city_r_population\"), figure(\"g_tax_income\"),\n"
                  "      figure(\"g_income_monthly\"), figure(\"g_expense_monthly\"),\n"
                  "      figure(\"g_funds\")))\n"
                  "    out:flush()\n"
                  "  end\n"
                  "end\n"
                  "out:write(\"done\\n\")\n"
                  "out:close()\n"
                  "io.open(\"economy.done\", \"w\"):close()\n";
        run.body = "wait_started\n"
                   "while [ ! -f \"$folder/economy.done\" ] && kill -0 $pid 2>/dev/null; do\n"
                   "  sleep 2\n"
                   "done\n";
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
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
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
