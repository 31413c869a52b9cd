// Plays a city through every menu and tool and three game years with the test build's data
// audit on, and holds what the game asked the data set for and did not find against the list
// of what may be missing: each resource or tuning property there is one the game does without,
// with the value it then takes.

#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace play;

namespace
{

// A resource key, and a property of it for a tuning's property (0 for the resource itself).
using tMiss = std::tuple<Uint32, Uint32, Uint32, Uint32>;

// The outcome of the one audited run, shared by both tests that play. When the run was not taken,
// done stays false and both sets stay empty, so a test has to look at done before it reads
// anything into an empty set.
struct sAuditPlay
{
    std::string skipped;
    // Shown by the tests when the script did not reach its end; the first test also hands log and
    // errors to ExpectCleanRun.
    std::string log;
    std::string errors;
    std::string founded;
    // Set when audit.done holds its founded line, which the script writes after the last month. A
    // play that stopped halfway leaves it false.
    bool done = false;
    // Whole resources the data set lacked, stored with 0 in the property column. Being a set, it
    // holds a resource once even if the audit lists it many times.
    std::set<tMiss> resources;
    std::set<tMiss> properties;
};

// The tools of the city view, each taken up, tried on the view with a drag, and put down.
const char* const kAuditTools[] = {
    "QueryTool",
    "TrafficQueryTool",
    "ZoneLowResidentialTool",
    "ZoneMediumResidentialTool",
    "ZoneHighResidentialTool",
    "ZoneLowCommercialTool",
    "ZoneMediumCommercialTool",
    "ZoneHighCommercialTool",
    "ZoneAgriculturalTool",
    "ZoneMediumIndustrialTool",
    "ZoneHighIndustrialTool",
    "ZoneLandfillTool",
    "DeZoneTool",
    "DemolishTool",
    "DispatchFireTool",
    "DispatchPoliceTool",
    "RoadTool",
    "StreetTool",
    "HighwayTool",
    "AvenueTool",
    "PlaceBusStopTool",
    "RailTool",
    "LightRailTool",
    "PlacePassengerDepotTool",
    "PlaceFreightDepotTool",
    "PlaceLightRailStationTool",
    "SubwayTool",
    "PlaceSubwayStationTool",
    "PowerLinesTool",
    "PipesTool",
    "PlaceSmallPoliceStationTool",
    "PlaceLargePoliceStationTool",
    "PlacePoliceKioskTool",
    "PlaceJailTool",
    "PlaceSmallFireStationTool",
    "PlaceLargeFireStationTool",
    "PlaceClinicTool",
    "PlaceHospitalTool",
    "PlaceElementarySchoolTool",
    "PlaceHighSchoolTool",
    "PlaceCollegeTool",
    "PlaceFerryTerminalTool",
};

// The panels, each opened with the buttons of its menus and windows pressed in turn and closed
// again: the Mayor panel's menus, the budget, graphs, maps and advisors; the God panel's trees,
// disasters, drive and terrain brushes.
struct sAuditPanel
{
    // The name of a vyrapp function. The script calls it once to open the panel and a second time
    // to close it, so the panel has to be closed when its turn begins.
    const char* toggle;
    // Button ids as text, pasted between quotes into the Lua call and pressed in this order. With
    // an empty list the panel is opened, left up for ten frames and closed without a click.
    std::vector<const char*> buttons;
};
const sAuditPanel kAuditPanels[] = {
    {"ToggleMayorPanel",
     {"0x49edf9b7", "0xe999c820", "0x30", "0x32", "0x41", "0xaa9211b3", "0x35", "0x39",
      "0x99887755", "0x42", "0x29920899", "0xa998af42", "0xc998af00", "0x2b730c5b"}},
    {"ToggleGodPanel",
     {"0x4a22ea06", "0x69b9324a", "0xabb27a7a", "0xea32dde5", "0xea32ddbb", "0x4a32ddc7"}},
    {"ToggleMyPellPanel", {}},
    {"ToggleOptionsPanel", {}},
};

// Three game years of twelve months. A longer play still has to fit, with the tools and panels
// before it, in the 900 seconds AuditPlay gives the run.
constexpr int kAuditMonths = 36;

// Writes the whole script as one string, in the order it runs: the city, the tools, the panels,
// the months, and last the file audit.done. The shell body that AuditPlay builds runs beside it
// and does the mouse work for the tools, so the two have to agree on the names of the files they
// signal with.
std::string AuditLua()
{
    // step is the script's half of a handshake with the shell: it creates name.go, then lets
    // frames pass until name.done appears. Waiting through GameDelay lets the game go on frame by
    // frame, so it can take the drag in the meantime. If the .done file never comes, the script
    // stays here until the run is ended from outside.
    std::string lua =
        EconomyCityLua() +
        "local function step(name) io.open(name .. \".go\", \"w\"):close()\n"
        "  while not io.open(name .. \".done\") do vyrapp.GameDelay(\"frames\", 1) end end\n";
    // Numbers the tools by their place in kAuditTools. AuditPlay counts the same array from 0, so
    // QueryTool is tool0 and RoadTool is tool16 on both sides. A tool left out on one side alone
    // would shift the numbers and leave script and shell waiting for different files.
    int n = 0;
    // For RoadTool this gives vyrapp.RoadTool(), five frames for the tool to be taken up,
    // step("tool16") while the mouse drags, then vyrapp.Cancel() to put it down and five more
    // frames before the next tool.
    for (const char* tool : kAuditTools)
        lua += "vyrapp." + std::string(tool) +
               "()\n"
               "vyrapp.GameDelay(\"frames\", 5)\n"
               "step(\"tool" +
               std::to_string(n++) +
               "\")\n"
               "vyrapp.Cancel()\n"
               "vyrapp.GameDelay(\"frames\", 5)\n";
    // The panels need no step: the script presses their buttons itself through KWWinClickButton,
    // so the shell has no part in them and by then just waits for audit.done.
    for (const sAuditPanel& panel : kAuditPanels)
    {
        // The ten frames give the panel time to come up before its first button is pressed.
        lua += "vyrapp." + std::string(panel.toggle) + "()\nvyrapp.GameDelay(\"frames\", 10)\n";
        // Each click has ten frames to take effect before Cancel, and Cancel has five before the
        // next click, so two buttons are not pressed in the same frame.
        for (const char* button : panel.buttons)
            lua += "vyrapp.KWWinClickButton(\"" + std::string(button) +
                   "\", 0)\n"
                   "vyrapp.GameDelay(\"frames\", 10)\n"
                   "vyrapp.Cancel()\n"
                   "vyrapp.GameDelay(\"frames\", 5)\n";
        // The same toggle again closes the panel; without it the next panel would be opened while
        // this one is still up.
        lua += "vyrapp." + std::string(panel.toggle) + "()\nvyrapp.GameDelay(\"frames\", 5)\n";
    }
    // audit.done is written last, so its presence tells the shell that the tools, panels and
    // months are behind it. The Lua concatenation needs founded to be a string or a number: for
    // nil or a boolean Lua raises an error, no founded line reaches the file, and done stays false
    // in the result.
    lua += EachMonthLua(kAuditMonths, "") + "local out = io.open(\"audit.done\", \"w\")\n"
                                            "out:write(\"founded \" .. founded .. \"\\n\")\n"
                                            "out:close()\n";
    return lua;
}

// Plays the city on the first call and returns the same result on later ones, so both tests judge
// one run and the long play is paid for once.
const sAuditPlay& AuditPlay()
{
    // A static inside a function is initialised once, even if two threads arrive together: the
    // second waits until the lambda has returned.
    static const sAuditPlay play = []
    {
        // PlayFolder and the run are both given this name, so the path of the audit list is known
        // before the game starts.
        const std::string name = "vh-play-data-audit";
        // The game is told through VH_DATA_AUDIT to write its audit here, and the same path is
        // read back once the run is over.
        const fs::path list = PlayFolder(name) / "audit.txt";
        // The single quotes keep a path with a space in one piece, so the path itself must hold no
        // single quote. The 900 seconds cover the whole play: the drags alone sleep 1.2 seconds
        // each, about 50 seconds for the 42 tools, before the panels and the three years.
        sGameRun run{.folderName = name,
                     .environment = std::string(kPlayQuietEnvironment) + " VH_DATA_AUDIT='" +
                                    list.string() + "'",
                     .pointer = true,
                     .seconds = 900};
        run.lua = AuditLua();
        // Each tool is tried with a drag across the middle of the view, as a player tries it.
        std::string body = "wait_started\n";
        // Adds one block of shell for each tool, in the order in which the script takes them up.
        // The blocks run one after another, so the wait for tool3.go begins when the drag of tool2
        // is finished.
        for (size_t n = 0; n < std::size(kAuditTools); ++n)
        {
            const std::string step = "tool" + std::to_string(n);
            // Waits until the script has the tool in hand, then presses at 260, 220, moves through
            // 300, 230 to 340, 240 and lets go. The sleeps leave the game time between the events,
            // so it can see a press, a motion and a release rather than one jump. The touch has to
            // come after the mouseup, because step returns on that file and the script then
            // cancels the tool.
            body += "wait_file " + step +
                    ".go\n"
                    "xdotool mousemove 260 220; sleep 0.3; xdotool mousedown 1; sleep 0.2\n"
                    "xdotool mousemove 300 230; sleep 0.2; xdotool mousemove 340 240; sleep 0.2\n"
                    "xdotool mouseup 1; sleep 0.3\n"
                    "touch \"$folder/" +
                    step + ".done\"\n";
        }
        // After the last drag the shell has nothing left to press and looks every two seconds for
        // audit.done. kill -0 sends no signal and just asks whether the process is still there, so
        // a game that ended early ends the loop too instead of using up the rest of the time.
        body += "while [ ! -f \"$folder/audit.done\" ] && kill -0 $pid 2>/dev/null; do\n"
                "  sleep 2\n"
                "done\n";
        run.body = body;
        const sGameRunResult ran = RunGame(run);
        sAuditPlay result;
        // When TakeRun turns the run down, neither report is read and the result goes back with
        // done false. The tests meet such a result at SKIP_UNLESS_PLAYED and, past that, at their
        // assert on done.
        if (!TakeRun(result, ran))
            return result;
        // Just the founded line counts here, and lines of another kind are passed over. A file
        // that was created but holds no such line leaves done false, so the existence of
        // audit.done is not enough for the tests.
        ReadPlayReport(ran.folder / "audit.done",
                       [&result](const std::string& kind, std::istream& words)
                       {
                           if (kind == "founded")
                           {
                               // Takes the rest of the line, spaces included, where >> would stop
                               // at the first word.
                               std::getline(words, result.founded);
                               result.done = true;
                           }
                       });
        // A line of the audit is a kind, then a type, a group and an instance, and for a property
        // a fourth number. This is read after the run has ended, when the list is no longer
        // growing.
        ReadPlayReport(list,
                       [&result](const std::string& kind, std::istream& words)
                       {
                           Uint32 type = 0, group = 0, instance = 0, property = 0;
                           // hex stays set on the stream, so property below is read in base 16 as
                           // well. The line "property 6534284a e7e2c2db 0bff6824 090e0a9f" becomes
                           // the miss that the first entry of kReviewed covers, the bankruptcy
                           // limit.
                           words >> std::hex >> type >> group >> instance;
                           // A stream that failed stays failed, so a line with too few numbers, or
                           // with one that is not hex, adds nothing. A property line without its
                           // fourth number goes on to the second branch and is dropped there, as
                           // its kind is not resource. A resource gets 0 as its property, which is
                           // how the tables below write it.
                           if (kind == "property" && words >> property)
                               result.properties.insert({type, group, instance, property});
                           else if (kind == "resource" && words)
                               result.resources.insert({type, group, instance, 0});
                       });
        return result;
    }();
    return play;
}
// Initialised at start-up, in the order of the definitions in this file. kAuditPanels fills its
// vectors at that same stage, so it has to stay above this line, or a play started from here would
// find no panels.
const bool kAuditPlayPrefetched = PrefetchPlay([] { AuditPlay(); });

// Matches any instance or property.
constexpr Uint32 kAny = 0xffffffff;
// The first column of a key is its type. Exemplars are the records that hold the tunings, so the
// entries below that name a property are of this type.
constexpr Uint32 kExemplar = 0x6534284a;
// The entries of this type cover a whole group at a time with kAny, except the one for the text of
// instance 0.
constexpr Uint32 kText = 0x2026960b;
// Textures, pictures and models, which the list names by instance, and the lot base textures,
// which the data set holds every one of.
constexpr Uint32 kTexture = 0x7ab50e44;
// The type under which the control pictures' test opens its records too, there in the group
// 0x46a006b0.
constexpr Uint32 kPicture = 0x856ddbac;
constexpr Uint32 kModel = 0x5ad0e817;
// No texture entry of kReviewed may use this group, which the last test checks. Matches compares
// groups exactly, so a lot base texture the data set lacks ends up among the unreviewed misses.
constexpr Uint32 kLotTextureGroup = 0x0986135e;

// What the game does without a resource, or a tuning without a property, by its own default.
// A property entry names its tuning and the property; a resource entry its key (the property
// column 0).
struct sReviewed
{
    // type and group are compared as they stand, so kAny has its meaning in the instance and
    // property columns alone. In the first two it would match nothing but that very number.
    Uint32 type, group, instance, property;
    // In a kNeeded entry this names what would be missing and opens the failure message; in a
    // kReviewed entry it tells the value or behaviour the game falls back on. Matching does not
    // look at it.
    const char* without;
};

// A miss is covered when type and group are equal and instance and property are each equal or left
// open. The entry with group 0x29b6c670, instance kAny and property 0x8a2602ba covers that
// property missing from any exemplar of the group, but not a missing exemplar, whose property is
// 0. With kAny as the property both are covered, and with 0 just the missing resource.
bool Matches(const sReviewed& reviewed, const tMiss& miss)
{
    const auto& [type, group, instance, property] = miss;
    return reviewed.type == type && reviewed.group == group &&
           (reviewed.instance == kAny || reviewed.instance == instance) &&
           (reviewed.property == kAny || reviewed.property == property);
}

// The properties the game needs, or has no value of its own for: the data set must hold each of
// them.
const sReviewed kNeeded[] = {
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0x29136788, "the traffic's volume decay"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0x49a2e8be, "the traffic's first query value"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0xa92356b4, "the travel types that load the networks"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0xa92356b5, "the travel types that may arrive"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0xa92356bf, "the travel types in use"},
    {kExemplar, 0xe7e2c2db, 0xc8e8f6c5, 0x49a34301, "the crime's prop density curve"},
    {kExemplar, 0xe7e2c2db, 0x28dfcf89, 0xea614f64, "the shares of a jailbreak's escapers"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x0a2eced8, "the power poles' wire style"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b30, "the terrain's texture band scale"},
    {kExemplar, 0x88cd66e9, 1, 0x89a312c2, "the ground's noise periods"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b20, "the terrain's size values"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7bf1, "the water erosion brush's steps"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7c00, "the region edges' blend curve"},
    {kExemplar, 0x88cd66e9, 1, 0x29ab15c5, "the water's tint"},
    {kExemplar, 0x88cd66e9, 1, 0x29ab15c6, "the map edge strata's thickness"},
    {kExemplar, 0x7a4a8458, 0x6a469021, 0x0a469353, "the neighbour deals' price curve"},
    {kExemplar, 0x7a4a8458, 0x6a469021, 0xea46934f, "the neighbour deals' longest term"},
};

// Everything else the game may ask for and find missing, with what it then takes.
const sReviewed kReviewed[] = {
    // The budget's tuning (budget simulator).
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x090e0a9f, "bankruptcy limit -100000"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x090e0aac, "at most 5 bonds"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x0a3fb9a8, "a bond's term of 120 months"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x490e0aa6, "a bond unit of 1000"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x890e0a99, "a group's second rate of 25.0"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x890e0ab4, "a largest bond of 10000"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x8a3fb98d, "a bond interest of 8.5 percent"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x8a480df7, "wealth step factors of 1.0 each"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0xa9188ef5, "tax group weight 1.0"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0xe918c920, "tax group weight 1.0"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x4918c925, "tax group weight 1.0"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0xa918c929, "tax group weight 1.0"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x4918c92c, "tax group weight 1.0"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x4918c930, "tax group weight 1.0"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x8918c937, "tax group weight 1.0"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x4918c93a, "tax group weight 1.0"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x69a36e40, "tax group weight 1.0"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0xa918c942, "tax group weight 1.0"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0x8918c93e, "tax group weight 1.0"},
    {kExemplar, 0xe7e2c2db, 0x0bff6824, 0xa9a36e47, "tax group weight 1.0"},
    // The police's tuning.
    {kExemplar, 0xe7e2c2db, 0x28dfcf89, 0x68ddae92, "jail overflow factor 1.1"},
    {kExemplar, 0xe7e2c2db, 0x28dfcf89, 0x68ddae93,
     "station strength (0, 0), (100, 100), (120, 110)"},
    {kExemplar, 0xe7e2c2db, 0x28dfcf89, 0x68ddae95, "department funding value 1.2"},
    {kExemplar, 0xe7e2c2db, 0x28dfcf89, 0x68ddae97, "prisoner release rate 0.01"},
    {kExemplar, 0xe7e2c2db, 0x28dfcf89, 0x68ddae9a, "strike strength factor 0.5"},
    {kExemplar, 0xe7e2c2db, 0x28dfcf89, 0x68ddae9b, "a strike of 10 days at most"},
    {kExemplar, 0xe7e2c2db, 0x28dfcf89, 0x68ddae9c, "a strike ends at funding 0.9"},
    {kExemplar, 0xe7e2c2db, 0x28dfcf89, 0x68ddae9f, "arrest threshold 16"},
    {kExemplar, 0xe7e2c2db, 0x28dfcf89, 0x68ddaea0, "jail capacity (0, 0), (100, 100), (120, 110)"},
    {kExemplar, 0xe7e2c2db, 0x28dfcf89, 0xea614f63, "jailbreak chance (0, 20), (100, 100)"},
    {kExemplar, 0xe7e2c2db, 0x28dfcf89, 0xea614f65, "a jailbreak ends at fullness 0.5"},
    // The port stages without a shape grid: the lot keeps the ground its developer fits.
    {kExemplar, 0x67cd5fa1, 0xca271001, 0xca271788, "no shape: an airport shapes no ground"},
    {kExemplar, 0x67cd5fa1, 0xea291001, 0xca271788, "no shape: the cargo dock keeps its ground"},
    // The demand's modifiers.
    {kExemplar, 0xe7e2c2db, 0x4a1f3ce6, 0x4a1f38c5, "connection weights all 0"},
    {kExemplar, 0xe7e2c2db, 0x4a1f3ce6, 0x4a1f38c6, "airport commercial weight 1.0"},
    {kExemplar, 0xe7e2c2db, 0x4a1f3ce6, 0x4a1f38c7, "seaport industrial weight 2.0"},
    {kExemplar, 0xe7e2c2db, 0x4a1f3ce6, 0x4a1f38c8, "connection traffic weight 20.0"},
    {kExemplar, 0xe7e2c2db, 0x4a1f3ce6, 0x4a1f38c9, "airport industrial weight 0.1"},
    {kExemplar, 0xe7e2c2db, 0x4a1f3ce6, 0x4a1f38ca, "seaport commercial weight 20.0"},
    {kExemplar, 0xe7e2c2db, 0x4a1f3ce6, 0x8a63f2a1, "workforce level weights all 100"},
    // The fire protection's tuning.
    {kExemplar, 0xe7e2c2db, 0x68f5524a, 0x29233e8d, "funding curve (0, 0), (100, 100), (120, 110)"},
    {kExemplar, 0xe7e2c2db, 0x68f5524a, 0x29233e8f, "maximum funding 1.2"},
    {kExemplar, 0xe7e2c2db, 0x68f5524a, 0x29233e94, "strike factor 0.5"},
    {kExemplar, 0xe7e2c2db, 0x68f5524a, 0x29233e95, "a strike of 60 days"},
    {kExemplar, 0xe7e2c2db, 0x68f5524a, 0x29233e96, "a strike ends at funding 0.9"},
    {kExemplar, 0xe7e2c2db, 0x68f5524a, 0x69b425db, "lot factor 0.8"},
    // The crime's tuning.
    {kExemplar, 0xe7e2c2db, 0xc8e8f6c5, 0x47e2c200, "grid cells of 2 city cells"},
    {kExemplar, 0xe7e2c2db, 0xc8e8f6c5, 0x8a0cbaa4, "criminals per resident (0, 0.1), (255, 0)"},
    {kExemplar, 0xe7e2c2db, 0xc8e8f6c5, 0x8a0cbaa5, "criminals per resident (0, 0.1), (255, 0)"},
    {kExemplar, 0xe7e2c2db, 0xc8e8f6c5, 0x8a0cbaa6, "criminals per resident (0, 0.1), (255, 0)"},
    {kExemplar, 0xe7e2c2db, 0xc8e8f6c5, 0x8a0cbaa7, "job balance (1, 0), (2, 0.1), (5, 0.5)"},
    {kExemplar, 0xe7e2c2db, 0xc8e8f6c5, 0x8a0cbaa8, "job balance (1, 0), (2, 0.1), (5, 0.5)"},
    {kExemplar, 0xe7e2c2db, 0xc8e8f6c5, 0x8a0cbaa9, "job balance (1, 0), (2, 0.1), (5, 0.5)"},
    {kExemplar, 0xe7e2c2db, 0xc8e8f6c5, 0x8a0cbaac, "decay factor 0.5"},
    {kExemplar, 0xe7e2c2db, 0xc8e8f6c5, 0x8a0cbaad, "released factor 1.0"},
    // The utilities' tuning: power, poles and wires, pollution and garbage, water.
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x6911e2df, "plant efficiency (100, 100), (120, 110)"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0xa911e2f1, "conductor margin 2"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0xe911e2d1, "power funding limit 120 percent"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x09122027, "first report threshold 50 percent"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x2912202e, "second report threshold 10"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x49122036, "third report threshold 90 percent"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x0911e2e8, "ageing by funding (0, 1), (1, 1)"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x0911e2e9, "ageing by load (0, 1), (1, 1)"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0xaa713782, "pole decay (0, -0.02), (120, 0.01)"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0xe9a18d3f, "wire sag spread 16.0"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x89a18fc4, "wire sag drop 10.0"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x49a1e8c4, "wire sag spread 10 percent"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0xe9a1e8d4, "wire sag drop 0.15"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x49a195c0, "wire segment length 8.0"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x89a1e8fb, "at least 5 wire segments"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x69501944, "traffic air factor 8.0"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x6a406201, "air step per visit 50"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x8a40620b, "water step per visit 50"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0xa91351a6, "air pollution threshold 16000"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x091351ae, "water pollution threshold 16000"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x0913519b, "garbage threshold 16000"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x09135479, "overflow allowance 5000 a month"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x4a652679, "landfill excess allowance 655340"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x4a65267a, "largest garbage value 32767"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x09135482, "garbage display scale 0.125"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x49134bdd, "tuning value A 27000"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x09134be2, "tuning value B 32000"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x49134bd4, "tuning value C 27000"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x89135044, "tuning value D 32000"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0xaa1f8ab7, "garbage cost per unit kept (0 at first)"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x69a437f6, "prop level curve constant 1"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x0a10c772, "water effect curve constant 1"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x0a10c773, "air effect curve constant 1"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x0a10c774, "radiation effect curve constant 1"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x0a10c775, "garbage effect curve constant 1"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x8c19c3e9, "landfill intake curve constant 1"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x68f5436a, "7 rings of water service"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x68f5436b, "water search radius 2"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x68f5436c, "water search radius 1"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x68f5436d, "far water output 20 percent"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0xaa161f81, "a pump shuts down above pollution 100"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x8a235c56, "burst factor 0.3"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0xea4025a9, "water funding limit 1.2"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0x6a410bf2, "output by funding (0, 0), (100, 100)"},
    {kExemplar, 0xe7e2c2db, 0xc911e35b, 0xca7138c4, "pipe distress (0, -0.02), (120, 0.01)"},
    // The traffic's tuning.
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0xa92356ae, "road department cost factor 1.2"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0xa92356af, "transit department cost factor 1.2"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0xa92356b0, "damaged segment penalty 32.0"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0xa92356b1, "travel type step weights 0"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0xa92356b6, "a refresh cycle of 365 days"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0xa92356b7, "128 refresh slices"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0xa92356b8, "start radius 1"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0xa92356ba, "longest commute 90.0"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0xa92356bb, "no junction factors"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0x4a678060, "estimate weight 0.75"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0xca76013b, "second query value 0.5"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0xca5f7821, "transit funding (0, 0), (1, 1)"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0x4be09ec9,
     "incident congestion (0,0),(0.25,0),(1,0.05),(2,0.25)"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0x4be09eca, "incident capacity (0, 1), (1000, 1)"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0x4be09ecb, "an incident of 10 seconds"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0x4be09ecc, "incidents 60 seconds apart"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0x0bd86fd4, "wear (0, 0.02), (100, -0.01), (120, -0.04)"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0x0bd86fd5, "damage block chance 1.0"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0x8c3caef5, "path cost scale 0.001"},
    {kExemplar, 0xe7e2c2db, 0xc9133286, 0x0caaaeb8, "peak count scale 0.128"},
    // The land value's tuning.
    {kExemplar, 0xe7e2c2db, 0xe7e2c8d8, 0x47e2c301, "level limits 50 and 75"},
    {kExemplar, 0xe7e2c2db, 0xe7e2c8d8, 0x47e2c332, "no source curve: the curve is removed"},
    // The tract developer's and the lot developer's tuning.
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x2a2d7824, "an empty slope curve"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x2ab845e7, "a lot cell of kind 6 costs 3"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x47e2c380, "construction capacity 100 to 2000 a month"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x47e2c381, "demand totals factor 0.5"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x47e2c382, "weight bias 10"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x47e2c383, "no city tuning floats"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x47e2c400, "a condition delay of 90 days"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x47e2c401, "review thresholds 0.2, 0.4, 0.6"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x47e2c501, "refurbish share 0.0 to 1.2"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x47e2c510, "capacity weights 1.0 and 0.2"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x47e2c511, "penalties 10.0 and 5.0"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x47e2c530, "occupancy jitter 0.2"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x47e2c531, "full occupancy gap 0.01 to 0.1"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x47e2c550, "no default styles"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x47e2c551, "40 years between style changes"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0x6916516b, "building foundation 0x890b7312"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0xe900ea24, "flatness tolerance 1.0"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0xe900ea25, "slope limit 1.0"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0xe900ea26, "lot foundation 0x890b7312"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0xe900ea27, "level under buildings"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0xe900ea28, "level whole lots"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0xe900ea29, "levelling step 0.0"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0xe900ea2a, "height range 0.0"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0xe900ea2b, "lights start at 200 milliseconds"},
    {kExemplar, 0xe7e2c2db, 0xe8da7677, 0xe900ea2c, "lights in batches of 8"},
    // The flora's tuning.
    {kExemplar, 0x7a4a8458, 0x1a2fdb6a, 0x085489c7, "5 random plantings a month"},
    {kExemplar, 0x7a4a8458, 0x1a2fdb6a, 0x8761abd0, "a pass of 6 months"},
    {kExemplar, 0x7a4a8458, 0x1a2fdb6a, 0xc9dbdd01, "4.0 burnt removals a step"},
    {kExemplar, 0x7a4a8458, 0x1a2fdb6a, 0xc9dbdd02, "band scale 0.08"},
    // The terrain's tuning, its view's and the terrain tools'.
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b28, "heightmap scale 1.5"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b50, "plateaus of over 401 vertices"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b51, "plateau tolerance 0.1"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b52, "plateau band top 0.6"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b53, "plateau band bottom 0.1"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b54, "plateau rim of 4"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b60, "outcrop run of 4"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b61, "outcrop rise 15.0"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b62, "outcrops from 40.1"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b63, "outcrops up to 50.1"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b64, "at most 70 outcrops"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b65, "cliff slope 0.3"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b70, "sea level from -10.1"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b71, "sea level up to 200.1"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b72, "sea level step 20.0"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7b73, "raise and lower all by 20.0"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7bf3, "1 wind iteration after water erosion"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7c01, "5 edge blend iterations"},
    {kExemplar, 0x88cd66e9, 1, 0x48cd7c02, "edge match tolerance 1.2"},
    {kExemplar, 0x88cd66e9, 1, 0x69ac5640, "deep water from 15.0"},
    {kExemplar, 0x88cd66e9, 1, 0x69ac5641, "textured down to 30.0"},
    {kExemplar, 0x88cd66e9, 1, 0x89861864, "ground marks of 10000000 milliseconds"},
    {kExemplar, 0x88cd66e9, 1, 0xa9c283d0, "beaches 4 wide"},
    {kExemplar, 0x88cd66e9, 1, 0xa9c283d1, "beaches up to 7.0"},
    {kExemplar, 0x88cd66e9, 1, 0x89a312c0, "ground texture scale 0.0017578125"},
    {kExemplar, 0x88cd66e9, 1, 0x29ab15c0, "water opaque at 10.0"},
    {kExemplar, 0x88cd66e9, 1, 0x29ab15c1, "water alpha 32"},
    {kExemplar, 0x88cd66e9, 1, 0x29ab15c2, "water depth scale 0.72"},
    {kExemplar, 0x88cd66e9, 1, 0x29ab15c3, "the water drawn"},
    {kExemplar, 0x88cd66e9, 1, 0x29ab15c4, "the ground drawn"},
    {kExemplar, 0x88cd66e9, 1, 0x29ab15c7, "edge wall shade 0.7"},
    {kExemplar, 0x88cd66e9, 1, 0x097f4c4e, "the underground colours' defaults"},
    {kExemplar, 0x88cd66e9, 1, 0x297f42b7, "the underground colours' defaults"},
    {kExemplar, 0x88cd66e9, 1, 0x497f42a4, "the underground colours' defaults"},
    {kExemplar, 0x88cd66e9, 1, 0xa97f42ce, "the underground colours' defaults"},
    {kExemplar, 0x88cd66e9, 1, 0xe97f42b0, "the underground colours' defaults"},
    {kExemplar, 0x88cd66e9, 1, 0x69db8d00, "100 brush applications a batch"},
    {kExemplar, 0x88cd66e9, 1, 0x69db8d01, "strength 0.25 with Control"},
    {kExemplar, 0x88cd66e9, 1, 0x69db8d02, "size 0.25 with Control"},
    {kExemplar, 0x88cd66e9, 1, 0x69db8d03, "strength 4.0 with Shift"},
    {kExemplar, 0x88cd66e9, 1, 0x69db8d04, "size 1.0 with Shift"},
    {kExemplar, 0x88cd66e9, 1, 0x69db8d05, "10 applications a second"},
    // Whole exemplars whose every property has its default in its table.
    {kExemplar, 0x084344e0, kAny, kAny, "the networks' tunings: each property its table's default"},
    {kExemplar, 0xa998d30b, 1, kAny, "the automata tuning: each property its table's default"},
    {kExemplar, 0x5a4eb000, kAny, kAny, "the bridges: each property its table's default"},
    {kExemplar, 0x088e1962, kAny, kAny, "the power pole: an occupant's properties, each optional"},
    {kExemplar, 0x6a01fc2a, kAny, kAny, "the terrain brushes: sounds 0, the default cursors"},
    {kExemplar, 0xa9189cf0, 1, kAny, "the lighting: each property its table's default"},
    {kExemplar, 0xca4ad545, kAny, kAny, "the graphs: no fixed top, bottom or step of the axis"},
    {kExemplar, 0x29b6c670, kAny, 0x8a2602ba, "a disaster in menu 0"},
    {kExemplar, 0xca25875d, 0x6a359c5c, kAny, "the audio tuning: each property its default"},
    {kExemplar, 0xca25875d, 0x7a3f0001, kAny, "an ambience layer: each property its default"},
    {kExemplar, 0xca25875d, 0x7a3f0002, kAny, "an ambience layer: each property its default"},
    {kExemplar, 0xca25875d, 0x2a5e5854, kAny, "the music's tracks end at the first one missing"},
    {kExemplar, 0xca25875d, 0x2a5e5855, kAny, "the music's tracks end at the first one missing"},
    // Tunings the data set does not hold: each simulator keeps its defaults.
    {kExemplar, 0xe7e2c2db, 0x4a1f6115, 0, "the nation's tuning: its defaults"},
    {kExemplar, 0xe7e2c2db, 0xa8f41ee3, 0, "the flammability tuning: its defaults"},
    {kExemplar, 0xe7e2c2db, 0xaa023079, 0,
     "the aura tuning: no curve terms, factors 0.6 and 0.4, no riots"},
    {kExemplar, 0xe7e2c2db, 0xe9590e52, 0, "the clock's tuning: its defaults"},
    {kExemplar, 0x2989fd57, 0x8989dbe3, 0, "the construction sites' tuning: its defaults"},
    {kExemplar, 0x67cd5fa1, kAny, 0, "the landfill's and the stages' tunings: their defaults"},
    {kExemplar, 0x7a4a8458, 0x0b579c20, 0, "the flora's level tuning: its defaults"},
    {kExemplar, 0x7a4a8458, 0x1a2fdb6b, 0, "the weather's tuning: a wind spread of 0.25"},
    {kExemplar, 0x88cd66e9, 2, 0, "a second terrain tuning: none, the first holds"},
    {kExemplar, 0x690f693f, kAny, 0, "views and sizes without exemplars: their defaults"},
    {kExemplar, 0x084344e0, kAny, 0, "the tunings of networks the data set lacks: nothing changes"},
    {kExemplar, 0x2821ed93, kAny, 0, "bridge decks the data set lacks: not offered"},
    {kExemplar, 0xa92a02ea, kAny, 0, "street bridges the data set lacks: not offered"},
    {kExemplar, 0xc7bb4816, kAny, 0, "office demands the data set lacks: skipped"},
    // Texts: a language's own group is asked first, then the group all languages share.
    {kText, 0x6a3ff01d, kAny, 0, "the English texts of the budget's group"},
    {kText, 0x6a231ea5, kAny, 0, "the English texts of the messages' group"},
    {kText, 0x6a231eab, kAny, 0, "the English texts of the panels' group"},
    {kText, 0x4a5cb172, kAny, 0, "the English texts of the tips' group"},
    {kText, 0x8a635d25, kAny, 0, "the English texts of the music's group"},
    {kText, 0xea231e97, kAny, 0, "the English texts of the residents' group"},
    {kText, 0x4a5cb171, kAny, 0, "the tips end at the first one missing"},
    {kText, 0x6a231ea4, 0, 0, "a text given by no number: none"},
    // Pictures, textures and models the game asks for and does without, each by its instance.
    {kModel, 0xbadb57f1, 0x6a089740, 0, "a pipe's connection to a neighbour: the stand-in box"},
    {kModel, 0xbadb57f1, 0x6a089741, 0, "a pipe's connection to a neighbour: the stand-in box"},
    {kTexture, 0x1abe787d, 0x00000310, 0, "an underground tube's end, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x00000320, 0, "an underground tube's end, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x00000330, 0, "an underground tube's end, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x03000310, 0, "an underground tube's end, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x03000320, 0, "an underground tube's end, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x03000330, 0, "an underground tube's end, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x00001e10, 0,
     "an underground tube's curve, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x00001e20, 0,
     "an underground tube's curve, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x00001e30, 0,
     "an underground tube's curve, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x03011e00, 0,
     "an underground tube's curve, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x03011e10, 0,
     "an underground tube's curve, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x03011e20, 0,
     "an underground tube's curve, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x03011e30, 0,
     "an underground tube's curve, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x00004b10, 0,
     "an underground tube's straight, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x00004b20, 0,
     "an underground tube's straight, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x00004b30, 0,
     "an underground tube's straight, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x03004b10, 0,
     "an underground tube's straight, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x03004b20, 0,
     "an underground tube's straight, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x03004b30, 0,
     "an underground tube's straight, by its state: drawn without"},
    {kTexture, 0x1abe787d, 0x08100000, 0,
     "a road lot's overlay by the wealth beside it: drawn without"},
    {kTexture, 0x1abe787d, 0x08200000, 0,
     "a road lot's overlay by the wealth beside it: drawn without"},
    {kTexture, 0x1abe787d, 0x08300000, 0,
     "a road lot's overlay by the wealth beside it: drawn without"},
    {kTexture, 0x1abe787d, 0x294ecdd0, 0, "the tint of a worn or lit building: drawn untinted"},
    {kTexture, 0x1abe787d, 0x696f1000, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f1001, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f1002, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f1003, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f1004, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f2000, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f2001, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f2002, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f2003, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f2004, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f3000, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f3001, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f3002, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f3003, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f3004, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f4000, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f4001, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f4002, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f4003, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f4004, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f5000, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f5001, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f5002, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f5003, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0x696f5004, 0, "a construction site's scaffold, by zoom: drawn without"},
    {kTexture, 0x1abe787d, 0xa990b2f0, 0, "the terrain's grid: drawn without"},
    {kTexture, 0x1abe787d, 0xaa592b77, 0, "the shadows' mask: shadows drawn without"},
    {kTexture, 0x891b0e1a, 0x09187300, 0, "the underground view's ground, by zoom: drawn without"},
    {kTexture, 0x891b0e1a, 0x09187301, 0, "the underground view's ground, by zoom: drawn without"},
    {kTexture, 0x891b0e1a, 0x09187302, 0, "the underground view's ground, by zoom: drawn without"},
    {kTexture, 0x891b0e1a, 0x09187303, 0, "the underground view's ground, by zoom: drawn without"},
    {kTexture, 0x891b0e1a, 0x09187304, 0, "the underground view's ground, by zoom: drawn without"},
    {kPicture, 0x46a006b0, 0x14416160, 0, "the tool tip's picture of a kept tool: drawn without"},
    {kPicture, 0xa9179251, 0x0917660c, 0, "the lighting's colour tables: built in"},
    {kPicture, 0xa9179251, 0x0917660d, 0, "the lighting's colour tables: built in"},
    {kPicture, 0xa9179251, 0x0917660e, 0, "the lighting's colour tables: built in"},
    {kPicture, 0xa9179251, 0x0917660f, 0, "the lighting's colour tables: built in"},
    // Sounds the game asks for and does without.
    {0x0b8d821a, 0x2a5c31d1, kAny, 0, "button sounds: silent"},
    {0x0b9eb87e, 0x2a5c31d1, kAny, 0, "button sounds: silent"},
};

// Gives a miss as four hex columns in the order the tables use, so that it can be looked up there.
// The missing bankruptcy limit reads 6534284a e7e2c2db 0bff6824 090e0a9f, and a missing resource
// ends in 00000000.
std::string MissText(const tMiss& miss)
{
    // Four columns of eight digits and three spaces make 35 characters, 36 with the closing null,
    // so 64 is enough. snprintf would cut a longer text rather than write past the end.
    char text[64];
    std::snprintf(text, sizeof text, "%08x %08x %08x %08x", std::get<0>(miss), std::get<1>(miss),
                  std::get<2>(miss), std::get<3>(miss));
    return text;
}

// Every miss of the run, a resource with property 0.
std::vector<tMiss> Misses(const sAuditPlay& play)
{
    // Copies both sets into one list, resources first, so a test handles the two kinds in one
    // loop. Sets of tuples are sorted by type, group, instance and property, so the same misses
    // are reported in the same order from run to run.
    std::vector<tMiss> misses(play.resources.begin(), play.resources.end());
    misses.insert(misses.end(), play.properties.begin(), play.properties.end());
    return misses;
}

} // namespace

// A city founded, every tool of the city view tried on it, every panel's menus and windows opened
// and three game years played: the game asked for nothing it needs or has no value of its own for
// that the data set lacked.
TEST(PlayTest, TheDataSetHoldsEveryTuningTheGameHasNoValueFor)
{
    const sAuditPlay& play = AuditPlay();
    // Comes before the asserts, so a play that was skipped does not count as a failure.
    SKIP_UNLESS_PLAYED(play);
    // An unfinished play asked the data set for less, so its short list of misses proves nothing.
    // It fails here, with the game's log, instead of passing below.
    ASSERT_TRUE(play.done) << play.log;
    // Fails when both sets are empty, not when one of them is. A finished play without a single
    // miss of either kind is taken to mean that the audit did not run, because otherwise the loops
    // below would pass without having checked anything.
    ASSERT_FALSE(play.resources.empty() && play.properties.empty()) << "no audit was written";
    // EXPECT lets the loops go on, so each needed property that was missed gets its own message.
    // The entries of kNeeded name properties, so they do not match a tuning that is missing as a
    // whole and has property 0. kReviewed has no entry for those whole tunings either, so the next
    // test reports that case.
    for (const tMiss& miss : Misses(play))
        for (const sReviewed& needed : kNeeded)
            EXPECT_FALSE(Matches(needed, miss)) << needed.without << ": " << MissText(miss);
    // The log and errors of the shared run are judged in this test alone; the next one looks just
    // at the misses.
    ExpectCleanRun(play.log, play.errors);
}

// Whatever else the game asked for and the data set lacked is on the reviewed list, with what the
// game then takes.
TEST(PlayTest, WhatTheDataSetLacksIsOnTheReviewedList)
{
    // Nothing in kReviewed covers an entry of kNeeded, so a needed property that goes missing
    // fails this test as well as the one above. An entry added to kReviewed with kAny can change
    // that.
    const sAuditPlay& play = AuditPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.done) << play.log;
    // Gathers the uncovered misses before the check, so one failure shows the full list and not
    // just the first of them.
    std::string unreviewed;
    for (const tMiss& miss : Misses(play))
    {
        bool found = false;
        // Entries may overlap, and one match is enough: a missing exemplar of group 0x084344e0
        // matches both the entry with property kAny and the later one with property 0. Once found
        // is true, || no longer calls Matches for the remaining entries.
        for (const sReviewed& reviewed : kReviewed)
            found = found || Matches(reviewed, miss);
        // The last column tells the kinds apart: 0 is a resource, anything else a property. Were
        // the clock's tuning not listed, its line would read "resource 6534284a e7e2c2db e9590e52
        // 00000000", and those four numbers are the columns an entry for it needs.
        if (!found)
            unreviewed += (std::get<3>(miss) ? "property " : "resource ") + MissText(miss) + "\n";
    }
    // Comparing with an empty string makes GoogleTest print the gathered lines in the failure
    // message.
    EXPECT_EQ(unreviewed, "");
}

// The reviewed list names each texture, picture and model it lets the data set lack by its
// instance, and none of the lot base textures, which a landfill, a lot and a construction site
// lay on the ground.
TEST(PlayTest, TheReviewedListNamesEachPictureTextureAndModelByItsInstance)
{
    // Checks the table itself and calls no play, so it gives its answer even where the two tests
    // above are skipped.
    for (const sReviewed& reviewed : kReviewed)
    {
        // Exemplars, texts and sounds may leave the instance open, so their entries are passed
        // over.
        if (reviewed.type != kTexture && reviewed.type != kPicture && reviewed.type != kModel)
            continue;
        // An entry with kAny here would excuse whatever picture, texture or model its group lacks,
        // and the test above would then say nothing about a new gap. Naming the instance keeps
        // each exception to one resource.
        EXPECT_NE(reviewed.instance, kAny) << reviewed.without;
        // Both halves have to hold for a failure: the group is barred for textures, and a texture
        // in another group is allowed once it names its instance.
        EXPECT_FALSE(reviewed.type == kTexture && reviewed.group == kLotTextureGroup)
            << reviewed.without;
    }
}
