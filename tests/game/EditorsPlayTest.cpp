// Plays the developers' editors: the lot chooser and lot editor, the network lots, the resource
// browser and the key table.

#include "city/cVYRLot.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "tests/game/PlaySteps.h"
#include "util/PXCRC.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace play;

namespace
{

// A run of the game in developer mode whose lines use the pointer.
sGameRun DeveloperRun(const char* folderName)
{
    sGameRun run{.folderName = folderName, .arguments = " -Developer", .pointer = true};
    return run;
}

// The lot chooser opened through its layout in the small empty city, and its Edit on the
// developer's first lot, which opens the lot editor on it; and the same with the chooser then
// hidden.
std::string LoteditLua()
{
    return EmptyCityLua() + "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
                            "vyrapp.GameDelay(\"frames\", 10)\n"
                            "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
                            "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n";
}

std::string LoteditHiddenLua()
{
    return LoteditLua() + "vyrapp.GameDelay(\"frames\", 10)\n"
                          "vyrapp.KWWinShowWindow(\"0x091c91b9\", 0, 0)\n";
}

// The lines that wait, once the game has started, for the city screen and the editor's plan
// over it; and a click in the plan, which gives the editor the keys.
const std::string kLoteditShownBody = "wait_started\n"
                                      "wait_bar city\n"
                                      "wait_for plan 400 68 808080 !=\n";
const std::string kLoteditKeysBody = ClickAt(560, 120);

// The white of the building chooser's list of names beside the lot list.
int ChooserNamesWhite(const sScreen& shot)
{
    int count = 0;
    for (Uint32 y = 90; y < 340; ++y)
        for (Uint32 x = 300; x < 316; ++x)
            count += shot.At(x, y) == 0xffffffu;
    return count;
}

// B's chooser open, and the building chosen from it placed on the lot's free ground: the
// chooser gone and a building's half-blue rectangle where the plan was grey.
tPlayLook LookBuildingChooser()
{
    return LookAbove(
        "white pixels of the chooser's names",
        [](const sScreen& shot) { return size_t(ChooserNamesWhite(shot)); }, 2000);
}
tPlayLook LookBuildingPlaced()
{
    return [](const sScreen& shot, const fs::path&, std::string& seen)
    {
        const Uint32 ground = shot.At(330, 350);
        seen = std::to_string(ChooserNamesWhite(shot)) +
               " white pixels of the chooser, the ground in " + Hex(ground);
        return ChooserNamesWhite(shot) == 0 && ground != 0xc0c0c0u &&
               (ground & 0xff) > ((ground >> 16) & 0xff);
    };
}

// The lot editor's main menu, opened by a right click on the lot's ground at (335, 95): its
// rows' pale blue from the screen's top to its foot.
constexpr Uint32 kPlayMenuFill = 0xd6dbff;
tPlayLook LookLotMenu()
{
    std::vector<tPlayLook> points;
    for (const auto& point : {std::pair{400u, 4u}, {400u, 240u}, {400u, 470u}, {340u, 200u}})
        points.push_back(LookPixel(point, kPlayMenuFill));
    return LookAll(points);
}

const sCityPlay& LoteditPlay()
{
    // The refusal's box comes up a frame or more after the click: the screen waits for it.
    static const sCityPlay play = RunCityScript(
        "vh-play-lotedit",
        EmptyCityLua() + "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
                         "vyrapp.GameDelay(\"frames\", 10)\n"
                         "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n",
        0, "", "",
        {{"screen", LookAll({LookCityDrawn(), LookPixel({250, 215}, 0x7c90ff),
                             LookPixel({330, 240}, 0x7c90ff)})}});
    return play;
}
const bool kLoteditPlayPrefetched = PrefetchPlay([] { LoteditPlay(); });

} // namespace

// A developer opens the lot configuration chooser in a city through its layout: it lists the
// city's lots, and "Edit" on one from the game's packed data refuses it, since only lots of
// folder files can be saved back.
TEST(PlayTest, TheLotChooserListsTheCitysLotsAndRefusesToEditAPackedOne)
{
    const sCityPlay& play = LoteditPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    // The list: white rows with the ids and names written in them.
    size_t white = 0, written = 0;
    for (Uint32 y = 72; y < 326; ++y)
        for (Uint32 x = 32; x < 226; ++x)
            ++(play.screen.At(x, y) == 0xffffffu ? white : written);
    EXPECT_GT(white, 194u * 254u / 2) << "no list";
    EXPECT_GT(written, 2000u) << "an empty list";
    // The chooser's own fill beside the list and between its buttons, over the city.
    for (const auto& [x, y] : {std::pair{240u, 90u}, {160u, 350u}, {208u, 380u}})
        EXPECT_EQ(play.screen.At(x, y), 0xe0e0e0u)
            << x << "," << y << " " << std::hex << play.screen.At(x, y);
    // The buttons keep the sizes their layout gives them, each its face from end to end.
    for (const auto& [x, y] : {std::pair{32u, 348u}, {288u, 348u}, {32u, 380u}, {288u, 380u}})
        EXPECT_EQ(play.screen.At(x, y), 0xc0c0c0u)
            << x << "," << y << " " << std::hex << play.screen.At(x, y);
    // The refusal, a message box over the middle of the screen.
    for (const auto& [x, y] : {std::pair{250u, 215u}, {330u, 240u}})
        EXPECT_EQ(play.screen.At(x, y), 0x7c90ffu)
            << x << "," << y << " " << std::hex << play.screen.At(x, y);
    ExpectCleanRun(play.log, play.errors);
}

// The chooser takes its title bar and close box from the window builder: a blue bar along its top
// with the caption written dark on it, and at the bar's right a light close box with its cross.
TEST(PlayTest, TheLotChoosersTitleBarIsBlueWithItsCaptionAndCloseBox)
{
    const sCityPlay& play = LoteditPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    constexpr Uint32 kBar = 0x8caadc, kCloseFace = 0xe4ecf8;
    // The bar from end to end beyond the caption and the close box, never black.
    for (const auto& [x, y] : {std::pair{26u, 46u}, {200u, 53u}, {270u, 60u}})
        EXPECT_EQ(play.screen.At(x, y), kBar)
            << x << "," << y << " " << std::hex << play.screen.At(x, y);
    EXPECT_GT(PlayDarkPixels(play.screen, 26, 45, 160, 61), 60u) << "the caption";
    size_t face = 0, cross = 0;
    for (Uint32 y = 45; y < 61; ++y)
        for (Uint32 x = 276; x < 296; ++x)
        {
            face += play.screen.At(x, y) == kCloseFace;
            cross += (play.screen.At(x, y) & 0x808080) == 0;
        }
    EXPECT_GT(face, 60u) << "the close box's face";
    EXPECT_GT(cross, 12u) << "its cross";
    ExpectCleanRun(play.log, play.errors);
}

// The data set's title style gives its text a dark blue (0, 40, 120): the caption's solid strokes
// are in that colour, within the blend's rounding over the bar, not black.
TEST(PlayTest, TheLotChoosersCaptionIsInItsStylesColour)
{
    const sCityPlay& play = LoteditPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const auto near = [](Uint32 pixel, Uint32 red, Uint32 green, Uint32 blue)
    {
        const auto off = [](Uint32 a, Uint32 b) { return a > b ? a - b : b - a; };
        return off(pixel >> 16 & 0xff, red) <= 2 && off(pixel >> 8 & 0xff, green) <= 2 &&
               off(pixel & 0xff, blue) <= 2;
    };
    size_t ink = 0, black = 0;
    for (Uint32 y = 45; y < 61; ++y)
        for (Uint32 x = 26; x < 160; ++x)
        {
            ink += near(play.screen.At(x, y), 0, 40, 120);
            black += near(play.screen.At(x, y), 0, 0, 0);
        }
    EXPECT_GT(ink, 20u) << "the caption's strokes";
    EXPECT_EQ(black, 0u);
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

const sCityPlay& LoteditDevPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-lotedit-dev", LoteditLua(), 0, "-Developer", "",
        {{"screen", LookAll({LookPixel({400, 68}, 0x808080), LookPixel({464, 214}, 0x000080)})}});
    return play;
}
const bool kLoteditDevPlayPrefetched = PrefetchPlay([] { LoteditDevPlay(); });

} // namespace

// In developer mode the game reads the folder of lot configurations of the data set: the chooser
// lists its lots first, and "Edit" opens the editor on one beside the list with the lot's plan.
TEST(PlayTest, ADevelopersLotOpensInTheLotEditorWithItsPlan)
{
    const sCityPlay& play = LoteditDevPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    EXPECT_NE(play.log.find("Registered the segment \"" + std::string(VH_DATA_FOLDER) +
                            "/Exemplar/Lot Templates/\""),
              std::string::npos)
        << play.log;
    // The editor's plan, fitted to the one-cell lot: its frame, the grey ground, the cottage's
    // rectangle half-way between its blue and the ground, and its centre mark; no refusal.
    const struct
    {
        Uint32 x, y, colour;
    } plan[] = {{318, 200, 0x808080},
                {400, 68, 0x808080},
                {330, 90, 0xc0c0c0},
                {460, 250, 0x6060a0},
                {464, 214, 0x000080}};
    for (const auto& p : plan)
        EXPECT_EQ(play.screen.At(p.x, p.y), p.colour)
            << p.x << "," << p.y << " " << std::hex << play.screen.At(p.x, p.y);
    EXPECT_NE(play.screen.At(250, 215), 0x7c90ffu);
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The editor opened as above; a click in its plan gives it the keys, Control-F edits fences and
// a click on the lot's left edge draws one.
const sGameRunResult& LoteditFenceRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run = DeveloperRun("vh-play-lotedit-fence");
        run.lua = LoteditLua();
        run.body = kLoteditShownBody + kLoteditKeysBody + "xdotool key ctrl+f\n" +
                   ClickAt(321, 150, "") + "look fence\n";
        run.looks["fence"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            const Uint32 edge = shot.At(320, 200);
            seen = "the lot's left edge in " + Hex(edge);
            return edge >> 16 > 0xb0u && ((edge >> 8) & 0xff) < 0x40u &&
                   shot.At(330, 90) == 0xc0c0c0u;
        };
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditFenceRunPrefetched = PrefetchPlay([] { LoteditFenceRun(); });

// The place run's steps in an install of its own, whose developer lots are copies: once the
// building is placed, Control-S saves the lot into its file. Then Control-Shift-S opens the file
// browser, the developer types a new file's name into its name field and presses OK, and the
// lot is saved as a new lot in the folder the browser shows; the next start of the install
// places the saved lots, the new one among them, by their ids.
struct sLoteditSavePlay
{
    sGameRunResult run;
    std::string before;
    std::string after;
    sScreen saved;
    bool savedRead = false;
    std::string savedAs;
    sGameRunResult next;
    std::string placed;
};

// The file name typed, and the id its folder's segment makes of it.
constexpr const char* kLoteditNewLotFile = "my lot.txt";
Uint32 LoteditNewLotId()
{
    return 0xff000000u | PXStringCRC24("my lot", false);
}

// The editor's notice of a saved lot over the chooser, with its OK button.
tPlayLook LookSavedNotice()
{
    return [](const sScreen& shot, const fs::path&, std::string& seen)
    {
        const Uint32 face = shot.At(240, 230);
        seen = "the notice's face in " + Hex(face);
        return (face & 0xff) > 0xc0u && ((face >> 16) & 0xff) < 0xa0u &&
               shot.At(290, 262) == 0xc0c0c0u;
    };
}

const sLoteditSavePlay& LoteditSavePlay()
{
    static const sLoteditSavePlay play = []
    {
        sLoteditSavePlay play;
        const fs::path install = PlayFolder("vh-play-lotedit-save-install");
        const fs::path program = PrivateInstall(install, {"Exemplar"});
        const fs::path lot = install / "Exemplar" / "Lot Templates" / "0a4e9001.txt";
        play.before = ReadAll(lot);
        sGameRun run = DeveloperRun("vh-play-lotedit-save");
        run.program = program.string();
        run.lua = LoteditLua();
        run.body = kLoteditShownBody + kLoteditKeysBody + "xdotool key b\nlook chooser\n" +
                   ClickAt(160, 98) + ClickAt(298, 400) + ClickAt(340, 340, "") + "look placed\n" +
                   ControlKey("s") +
                   // The save, once the game has taken the key: the file gains a second object.
                   "stored() { seen=\"one object in the lot's file\"; grep -q '^0x88edc901' '" +
                   lot.string() +
                   "'; }\n"
                   "await '' 'the lot saved' stored\n"
                   "look saved\n" +
                   ClickAt(290, 262, "") + "look closed\nxdotool key ctrl+shift+s\nlook browser\n" +
                   ClickAt(393, 389, "0.3") + "xdotool type '" + kLoteditNewLotFile + "'\n" +
                   ClickAt(552, 389, "") + "look saved_as\n";
        const tPlayLook browser =
            LookAll({LookPixel({300, 389}, 0xffffff), LookPixel({480, 214}, 0xffffff)});
        run.looks = {{"chooser", LookBuildingChooser()},
                     {"placed", LookBuildingPlaced()},
                     {"saved", LookSavedNotice()},
                     {"closed", LookPixel({290, 262}, 0xc0c0c0, false)},
                     {"browser", browser},
                     {"saved_as", LookSavedNotice()}};
        play.run = RunGame(run);
        play.after = ReadAll(lot);
        play.savedAs = ReadAll(install / "Exemplar" / "Lot Templates" / kLoteditNewLotFile);
        if (play.run.skipped.empty())
            play.savedRead = play.saved.Read(play.run.folder / "saved.ppm");
        // The next start: the shipped developer lot, the new lot and an id of none, placed.
        sGameRun next = DeveloperRun("vh-play-lotedit-save-next");
        next.program = program.string();
        char id[16];
        std::snprintf(id, sizeof id, "0x%08x", LoteditNewLotId());
        next.lua = EstablishedCityLua() +
                   "local shipped = vyrapp.PlaceLot(0x0a4e9001, 10, 20, 0)\n"
                   "local new = vyrapp.PlaceLot(" +
                   id +
                   ", 20, 20, 0)\n"
                   "local none = vyrapp.PlaceLot(0x0a4e90ff, 30, 20, 0)\n"
                   "vyrapp.TakeSnapshot(\"placed_\" .. tostring(shipped) .. \"_\" .. "
                   "tostring(new) ..\n"
                   "  \"_\" .. tostring(none) .. \".bmp\", 0, 0, 8, 8)\n";
        next.body = "wait_file 'placed_*.bmp'\n";
        if (play.run.skipped.empty())
        {
            play.next = RunGame(next);
            const std::vector<std::string> seen = PlayFilesStarting(play.next.folder, "placed_");
            play.placed = seen.empty() ? "none" : seen.front();
        }
        fs::remove_all(install);
        return play;
    }();
    return play;
}
const bool kLoteditSavePlayPrefetched = PrefetchPlay([] { LoteditSavePlay(); });

} // namespace

// The developer lot's file, read again after Control-S, is still the cottage lot of one cell
// with its cottage, and holds one object more: the building placed in the plan. The editor says
// so in a notice over the chooser, its OK a button of the window builder's picture.
TEST(PlayTest, ControlSSavesTheLotWithTheBuildingPlacedInItsPlan)
{
    const sLoteditSavePlay& play = LoteditSavePlay();
    SKIP_UNLESS_PLAYED(play.run);
    // Each lot object's values, by the property's id.
    const auto objects = [](const std::string& text)
    {
        std::vector<std::string> found;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("0x88edc9"))
                found.push_back(line.substr(line.find('{', line.find('}') + 1)));
        return found;
    };
    const std::vector<std::string> before = objects(play.before);
    const std::vector<std::string> after = objects(play.after);
    ASSERT_EQ(before.size(), 1u) << play.before;
    ASSERT_EQ(after.size(), 2u) << "the placed building is saved\n" << play.after << play.run.log;
    EXPECT_NE(std::find(after.begin(), after.end(), before[0]), after.end())
        << "the cottage is kept\n"
        << play.after;
    EXPECT_NE(play.after.find("\"Developer cottage lot\""), std::string::npos) << play.after;
    EXPECT_NE(play.after.find("=Uint8:2:{0x01,0x01}"), std::string::npos) << play.after;
    ASSERT_TRUE(play.savedRead) << play.run.log;
    // The notice's blue face, and the grey face of its OK beneath the message.
    const Uint32 face = play.saved.At(240, 230);
    EXPECT_GT(face & 0xff, 0xc0u) << Hex(face);
    EXPECT_LT((face >> 16) & 0xff, 0xa0u) << Hex(face);
    EXPECT_EQ(play.saved.At(290, 262), 0xc0c0c0u) << Hex(play.saved.At(290, 262));
    ExpectCleanRun(play.run.log, play.run.errors);
}

// Control-Shift-S opens the file browser on the lot templates' folder; the name typed there is
// the new lot's file, written in that folder with the lot as it stands, the building placed in
// its plan too, and the next developer start places the new lot by the id its name makes, as it
// places the shipped lot, and no lot of an id that names none.
TEST(PlayTest, ALotSavedAsATypedNameInTheBrowsersFolderIsThereOnTheNextStart)
{
    const sLoteditSavePlay& play = LoteditSavePlay();
    SKIP_UNLESS_PLAYED(play.run);
    EXPECT_NE(play.savedAs.find("\"Developer cottage lot\""), std::string::npos)
        << "the lot saved under the name typed\n"
        << play.savedAs << play.run.log;
    EXPECT_EQ(std::count(play.savedAs.begin(), play.savedAs.end(), '\n') -
                  std::count(play.after.begin(), play.after.end(), '\n'),
              0)
        << "the whole lot, as Control-S wrote it";
    SKIP_UNLESS_PLAYED(play.next);
    const std::string::size_type first = play.placed.find('_'),
                                 second = play.placed.find('_', first + 1),
                                 third = play.placed.find('_', second + 1);
    ASSERT_NE(third, std::string::npos) << play.placed << play.next.log;
    const std::string shipped = play.placed.substr(first + 1, second - first - 1),
                      made = play.placed.substr(second + 1, third - second - 1),
                      none = play.placed.substr(third + 1, play.placed.find('.') - third - 1);
    EXPECT_EQ(made, shipped) << "the new lot is placed as the shipped one is";
    EXPECT_NE(none, shipped) << "an id of no lot is refused";
    ExpectCleanRun(play.next.log, play.next.errors);
}

namespace
{

// The editor opened as above; B lists the city's buildings, the first is chosen and a click on
// the lot's free ground places it.
const sGameRunResult& LoteditPlaceRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run = DeveloperRun("vh-play-lotedit-place");
        run.lua = LoteditLua();
        run.body = kLoteditShownBody + kLoteditKeysBody +
                   "xdotool key b\n"
                   "look chooser\n" +
                   ClickAt(160, 98) + ClickAt(298, 400) + ClickAt(340, 340, "") + "look placed\n";
        run.looks = {{"chooser", LookBuildingChooser()}, {"placed", LookBuildingPlaced()}};
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditPlaceRunPrefetched = PrefetchPlay([] { LoteditPlaceRun(); });

} // namespace

// The chooser lists the buildings by id and name; the placed building's half-blue rectangle
// covers the ground where the plan was grey.
TEST(PlayTest, BListsTheBuildingsAndAClickInThePlanPlacesTheChosenOne)
{
    const sGameRunResult& result = LoteditPlaceRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen chooser, placed;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"chooser", &chooser}, {"placed", &placed}}));
    // The chooser's list of names, white beside the lot list, is gone once it is confirmed.
    const auto white = ChooserNamesWhite;
    EXPECT_GT(white(chooser), 2000);
    EXPECT_EQ(white(placed), 0);
    const Uint32 ground = placed.At(330, 350);
    EXPECT_NE(ground, 0xc0c0c0u) << std::hex << ground << "\n" << result.log;
    EXPECT_GT(ground & 0xff, (ground >> 16) & 0xff) << std::hex << ground;
}

// The fence along the one-cell lot's left edge is drawn in red over the plan's border line.
TEST(PlayTest, ControlFAndAClickOnACellBorderDrawARedFenceInTheLotEditor)
{
    const sGameRunResult& result = LoteditFenceRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen fence;
    ASSERT_TRUE(fence.Read(result.folder / "fence.ppm")) << result.log;
    const Uint32 edge = fence.At(320, 200);
    EXPECT_GT(edge >> 16, 0xb0u) << std::hex << edge << "\n" << result.log;
    EXPECT_LT((edge >> 8) & 0xff, 0x40u) << std::hex << edge;
    EXPECT_EQ(fence.At(330, 90), 0xc0c0c0u) << std::hex << fence.At(330, 90);
}

namespace
{

const sCityPlay& BrowserPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-browser",
        EmptyCityLua() + "vyrapp.KWWinCreateWindow(\"0x0a368ed1\", 0, \"0x8a368ed0\")\n"
                         "vyrapp.GameDelay(\"frames\", 10)\n"
                         "vyrapp.KWWinClickButton(\"0xda0adbad\", 0)\n"
                         "vyrapp.GameDelay(\"frames\", 10)\n",
        0, "-Developer",
        // The value dialog runs modally, so the script ends only when the game quits: the
        // dialog with its value and its description is waited for.
        "look screen\n",
        {{"screen", LookAll({LookPixel({300, 250}, 0xe0e0e0), LookPixel({300, 80}, 0xffffff),
                             LookPixel({100, 84}, 0x000080),
                             LookAbove(
                                 "pixels of the description",
                                 [](const sScreen& shot)
                                 {
                                     return ViewPixels(shot, 127, 391, 260, 403,
                                                       [](Uint32 pixel) {
                                                           return (pixel & 0xff) < 0x60 &&
                                                                  ((pixel >> 8) & 0xff) < 0x60;
                                                       });
                                 },
                                 60)})}});
    return play;
}
const bool kBrowserPlayPrefetched = PrefetchPlay([] { BrowserPlay(); });

} // namespace

// A developer opens the resource browser in a city through its layout: the left column lists
// the categories of "Sys/Ingred.ini" and the first category's exemplars, the right side the
// chosen one's properties; "Edit Selected Property" opens the value dialog on the first row.
TEST(PlayTest, TheResourceBrowserListsAnExemplarsPropertiesAndOpensTheValueDialog)
{
    const sCityPlay& play = BrowserPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    const auto dark = [&screen](Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
    {
        return ViewPixels(screen, left, top, right, bottom,
                          [&](Uint32 pixel)
                          { return (pixel & 0xff) < 0x60 && ((pixel >> 8) & 0xff) < 0x60; });
    };
    // Beside the dialog: the first category's exemplar selected in navy, the property list's
    // heading, its grey panel and its command buttons, whose pictures carry their captions.
    EXPECT_EQ(screen.At(100, 84), 0x000080u) << std::hex << screen.At(100, 84);
    EXPECT_GT(dark(237, 13, 337, 25), 40u) << "no \"Exemplar Properties\" heading";
    EXPECT_EQ(screen.At(560, 380), 0xe0e0e0u) << std::hex << screen.At(560, 380);
    EXPECT_NE(screen.At(590, 422), 0xe0e0e0u) << "no button picture";
    EXPECT_GT(dark(535, 415, 605, 427), 60u) << "no \"Save Resource\" on its button";
    // The file-name line under the property list, its label and the file's name, inside the
    // browser on the smallest screen.
    EXPECT_GT(dark(237, 438, 300, 450), 60u) << "no \"Filename:\"";
    EXPECT_GT(dark(247, 458, 300, 470), 40u) << "no file name";
    // The property grid's selected first row in black and the pale fill of its rows past the
    // last, both right of the dialog: no city shows through either.
    EXPECT_EQ(screen.At(560, 59), 0x000000u) << std::hex << screen.At(560, 59);
    EXPECT_EQ(screen.At(560, 220), 0xf0f0f0u) << std::hex << screen.At(560, 220);
    // The value dialog over the middle on the first row, the sea level: its grey, the value's
    // white field, the property's description and the "Okay" picture.
    EXPECT_EQ(screen.At(300, 250), 0xe0e0e0u) << std::hex << screen.At(300, 250);
    EXPECT_EQ(screen.At(300, 80), 0xffffffu) << std::hex << screen.At(300, 80);
    EXPECT_GT(dark(127, 391, 260, 403), 60u) << "no description";
    EXPECT_GT(dark(132, 74, 165, 86), 10u) << "no value in the field";
    EXPECT_NE(screen.At(500, 399), 0xe0e0e0u) << "no \"Okay\" picture";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The resource browser on the terrain tuning; a key press in its instance list moves to the
// exemplar beside it, "Editor Samples", whose key table's row is chosen (the rows are sorted by
// name: the key table is the fifth) and "Edit Selected Property" pressed. Once the key table
// shows, its "Add Key" button is clicked.
const sGameRunResult& KeyTableRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run = DeveloperRun("vh-play-key-table");
        run.lua = EmptyCityLua() + "vyrapp.KWWinCreateWindow(\"0x0a368ed1\", 0, \"0x8a368ed0\")\n"
                                   "vyrapp.GameDelay(\"frames\", 10)\n"
                                   "vyrapp.KWWinGenerateInputEvent(\"key\", \"stroke\", \"down\")\n"
                                   "vyrapp.GameDelay(\"frames\", 10)\n"
                                   "vyrapp.KWWinSelectListboxItem(\"0x3a0f0f21\", 0, 4, 0)\n"
                                   "vyrapp.GameDelay(\"frames\", 5)\n"
                                   "vyrapp.KWWinClickButton(\"0xda0adbad\", 0)\n";
        run.body = "wait_started\n"
                   "xdotool mousemove 630 10\n"
                   "wait_bar city\n"
                   "look table\n" +
                   ClickAt(426, 374, "") + "look browser\n";
        run.looks["table"] = LookAll(
            {LookPixel({125, 100}, 0xce7d18), LookPixel({200, 80}, 0x000000),
             LookAbove(
                 "dark pixels of row 0's name",
                 [](const sScreen& shot)
                 {
                     return ViewPixels(shot, 140, 105, 245, 123,
                                       [](Uint32 pixel) { return (pixel & 0x808080) == 0; });
                 },
                 100)});
        run.looks["browser"] =
            LookAll({LookPixel({32, 100}, 0x000000), LookPixel({606, 100}, 0x000000),
                     LookPixel({220, 80}, 0x000080)});
        return RunGame(run);
    }();
    return result;
}
const bool kKeyTableRunPrefetched = PrefetchPlay([] { KeyTableRun(); });

} // namespace

// The value dialog on the sample exemplar's key table: the table's black panel framed in
// orange, its title and headings, "ResKey" over the second half; one row per key, each with the
// table's name and the key's words, the second row selected. Its "Add Key" opens the key
// browser, 575 by 475 in the middle, on the default key: the terrain tuning, not the exemplar
// listed after it.
TEST(PlayTest, TheValueDialogOpensTheKeyTableEditorWhoseAddKeyBrowsesTheDefaultKey)
{
    const sGameRunResult& result = KeyTableRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen table, browser;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"table", &table}, {"browser", &browser}}));
    const auto orange = [](Uint32 pixel)
    {
        const Uint32 r = pixel >> 16, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
        return r > 0x90 && g > 0x40 && g < 0xb0 && b < 0x70;
    };
    const auto dark = [](Uint32 pixel) { return (pixel & 0x808080) == 0; };
    const auto light = [](Uint32 pixel) { return (pixel & 0x808080) == 0x808080; };
    EXPECT_EQ(table.At(125, 100), 0xce7d18u) << std::hex << table.At(125, 100);
    EXPECT_EQ(table.At(200, 80), 0x000000u) << std::hex << table.At(200, 80);
    EXPECT_GT(ViewPixels(table, 130, 71, 200, 84, orange), 60u) << "no \"ResKey Table\"";
    EXPECT_GT(ViewPixels(table, 130, 88, 200, 100, orange), 60u) << "no \"Debug Name\"";
    EXPECT_EQ(ViewPixels(table, 200, 88, 328, 100, orange), 0u) << "a heading before x 210";
    EXPECT_GT(ViewPixels(table, 328, 88, 380, 100, orange), 30u) << "no \"ResKey\"";
    // Row 0 dark on the pale grid, row 1 light on the selection's black.
    EXPECT_EQ(table.At(140, 120), 0xf0f0f0u) << std::hex << table.At(140, 120);
    EXPECT_GT(ViewPixels(table, 140, 105, 245, 123, dark), 100u) << "no name in row 0";
    EXPECT_GT(ViewPixels(table, 335, 105, 505, 123, dark), 100u) << "no key in row 0";
    EXPECT_EQ(table.At(200, 140), 0x000000u) << "row 1 not selected";
    EXPECT_GT(ViewPixels(table, 142, 130, 245, 147, light), 100u) << "no name in row 1";
    EXPECT_GT(ViewPixels(table, 337, 130, 505, 147, light), 100u) << "no key in row 1";

    // The key browser's black frame, the terrain tuning's row in navy above the samples' row,
    // and the exemplar's properties listed.
    EXPECT_EQ(browser.At(32, 100), 0x000000u) << std::hex << browser.At(32, 100);
    EXPECT_EQ(browser.At(606, 100), 0x000000u) << std::hex << browser.At(606, 100);
    EXPECT_EQ(browser.At(33, 5), 0xf0f0f0u) << std::hex << browser.At(33, 5);
    EXPECT_EQ(browser.At(220, 80), 0x000080u) << std::hex << browser.At(220, 80);
    EXPECT_NE(browser.At(220, 95), 0x000080u) << "the samples' row selected";
    EXPECT_GT(ViewPixels(browser, 248, 40, 340, 215, dark), 500u) << "no property rows";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The lot editor opened on the developer's first lot as above, its chooser then hidden; a right
// click on the lot's ground shows the main menu, a click on its "Set Lot Compatibilities..." row
// the lot's compatibilities.
const sGameRunResult& LoteditMenuRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run = DeveloperRun("vh-play-lotedit-menu");
        run.lua = LoteditHiddenLua();
        run.body = kLoteditShownBody + ClickAt(335, 95, "", 3) + "look menu\n" +
                   ClickAt(400, 191, "") + "look compat\n";
        run.looks = {{"menu", LookLotMenu()}, {"compat", LookPixel({300, 360}, 0xd4d4d4)}};
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditMenuRunPrefetched = PrefetchPlay([] { LoteditMenuRun(); });

// The developer's network lot chooser, opened through its layout, lists the city's network lots;
// "Edit" on the first opens the network lot editor on it. With the chooser hidden, the editor's
// menu opens the network lot's compatibilities.
// The pixels of the network lot chooser's row that are written over its fill.
size_t NetworkLotRowsWritten(const sScreen& editor, Uint32 row)
{
    size_t written = 0;
    for (Uint32 x = 30; x < 270; ++x)
        for (Uint32 y = 70 + 20 * row; y < 90 + 20 * row; ++y)
            written += editor.At(x, y) != 0xe0e0e0u;
    return written;
}

const sGameRunResult& NetworkLotRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run = DeveloperRun("vh-play-netlots");
        run.lua = EmptyCityLua() +
                  "vyrapp.KWWinCreateWindow(\"0x09aad0f1\", 0, \"0x89aad0f0\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
                  "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n" +
                  WaitForFileLua("hide.go") + "vyrapp.KWWinShowWindow(\"0x09aad0f1\", 0, 0)\n";
        run.body = kLoteditShownBody +
                   "look editor\ntouch \"$folder/hide.go\"\n"
                   "wait_for hidden 240 90 E0E0E0 =\n" +
                   ClickAt(335, 95, "", 3) + "look menu\n" + ClickAt(400, 242, "") +
                   "look compat\n";
        run.looks["editor"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            seen = "the prop's place in " + Hex(shot.At(400, 214));
            return shot.At(400, 214) == 0xa060a0u && shot.At(392, 214) == 0x800080u &&
                   NetworkLotRowsWritten(shot, 2) > 100;
        };
        run.looks["menu"] =
            LookAll({LookPixel({573, 100}, kPlayMenuFill), LookPixel({573, 420}, kPlayMenuFill)});
        run.looks["compat"] =
            LookAll({LookPixel({300, 115}, 0xffffff), LookPixel({300, 340}, 0xffffff)});
        return RunGame(run);
    }();
    return result;
}
const bool kNetworkLotRunPrefetched = PrefetchPlay([] { NetworkLotRun(); });

// A list's row as the dialogs show it: white, or in the dialog's grey while it is selected.
bool RowSelected(const sScreen& shot, Uint32 x, Uint32 y)
{
    return shot.At(x, y) != 0xffffffu;
}

} // namespace

// The main menu's 25 rows reach from the top of the screen to its foot; in the compatibilities
// dialog the lot's zones 1 to 3, its wealth 1 and its purpose 1 are the selected rows.
TEST(PlayTest, ARightClickOnTheLotsGroundShowsTheMainMenuAndItsCompatibilities)
{
    const sGameRunResult& result = LoteditMenuRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen menu, compat;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"menu", &menu}, {"compat", &compat}}));
    for (const auto& [x, y] : {std::pair{400u, 4u}, {400u, 240u}, {400u, 470u}, {340u, 200u}})
        EXPECT_EQ(menu.At(x, y), kPlayMenuFill)
            << x << "," << y << " " << std::hex << menu.At(x, y);
    const size_t written =
        ViewPixels(menu, 340, 4, 540, 470, [&](Uint32 pixel) { return pixel != kPlayMenuFill; });
    EXPECT_GT(written, 3000u) << "the menu's rows are written";
    const struct
    {
        Uint32 x, y;
        bool selected;
    } rows[] = {
        // Zones 1 to 4, wealths 1 and 2, purposes 1 and 2.
        {100, 95, true}, {100, 115, true},  {100, 135, true}, {100, 158, false},
        {380, 95, true}, {380, 115, false}, {380, 180, true}, {380, 200, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(RowSelected(compat, row.x, row.y), row.selected)
            << row.x << "," << row.y << " " << std::hex << compat.At(row.x, row.y);
    // The dialog's grey between its lists, over the chooser's place.
    EXPECT_EQ(compat.At(300, 360), 0xd4d4d4u) << std::hex << compat.At(300, 360);
    ExpectCleanRun(result.log, result.errors);
}

// The chooser lists the developer's network lot and the data set's two traffic light lots; "Edit"
// shows the first one's prop in the editor's plan; the network lot menu has 15 rows, and its
// compatibilities show the lot's zone 0 and wealth 0.
TEST(PlayTest, TheNetworkLotChooserListsTheCitysNetworkLotsAndEditOpensOne)
{
    const sGameRunResult& result = NetworkLotRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen editor, menu, compat;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"editor", &editor}, {"menu", &menu}, {"compat", &compat}}));
    // Three rows written over the chooser's fill, nothing below them.
    size_t below = 0;
    for (Uint32 row = 0; row < 3; ++row)
        EXPECT_GT(NetworkLotRowsWritten(editor, row), 100u) << "the lot's row " << row;
    for (Uint32 x = 30; x < 270; ++x)
        for (Uint32 y = 140; y < 280; ++y)
            below += editor.At(x, y) != 0xe0e0e0u;
    EXPECT_EQ(below, 0u);
    // The prop's rectangle and centre in the plan.
    EXPECT_EQ(editor.At(400, 214), 0xa060a0u) << std::hex << editor.At(400, 214);
    EXPECT_EQ(editor.At(392, 214), 0x800080u) << std::hex << editor.At(392, 214);
    for (const auto& [x, y, fill] :
         {std::tuple{573u, 100u, true}, {573u, 420u, true}, {400u, 440u, false}})
        EXPECT_EQ(menu.At(x, y) == kPlayMenuFill, fill) << x << "," << y;
    const size_t rowInk =
        ViewPixels(menu, 340, 100, 570, 430, [&](Uint32 pixel) { return pixel != kPlayMenuFill; });
    EXPECT_GT(rowInk, 2000u) << "the menu's rows are written";
    for (const auto& [x, y, selected] : {std::tuple{300u, 95u, true},
                                         {300u, 115u, false},
                                         {300u, 320u, true},
                                         {300u, 340u, false}})
        EXPECT_EQ(RowSelected(compat, x, y), selected)
            << x << "," << y << " " << std::hex << compat.At(x, y);
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The lot editor opened on the developer's first lot, its chooser then hidden; a click in its plan
// gives it the keys and T opens the lot texture list, which stays open for the screenshot.
// The paving's brown picture beside its id in the texture list, and two rows below it, past the
// landfill's ground, a planned lot's piece: the red square of a texture without a picture, or the
// piece's white.
std::tuple<Uint32, Uint32, Uint32> LotTexturePixels(const sScreen& textures)
{
    Uint32 brown = 0, red = 0, white = 0;
    for (Uint32 y = 92; y < 122; ++y)
        for (Uint32 x = 232; x < 260; ++x)
        {
            const Uint32 pixel = textures.At(x, y);
            const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
            brown += r > g && g > b && g > 0x40;
            red += textures.At(x, y + 68) == 0xff0000u;
            white += NearColour(textures.At(x, y + 68), 0xffffff, 8);
        }
    return {brown, red, white};
}

const sGameRunResult& LoteditTextureRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run = DeveloperRun("vh-play-lotedit-textures");
        run.lua = LoteditHiddenLua();
        run.body = kLoteditShownBody + kLoteditKeysBody +
                   "xdotool key t\n"
                   "look textures\n";
        run.looks["textures"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            const auto [brown, red, white] = LotTexturePixels(shot);
            seen = std::to_string(brown) + " brown pixels of the paving, " + std::to_string(red) +
                   " of the red square, " + std::to_string(white) + " of the piece's white";
            return brown > 600 && white > 500;
        };
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditTextureRunPrefetched = PrefetchPlay([] { LoteditTextureRun(); });

// The walls of the data set's two small homes, shaded as they may be: the cottage's sand, its
// green and blue near its red, and the town house's brick, both well below it; the cottage's
// tiles lie between them. Sand is yellow enough that its blue lies well below its red: the
// asphalt of the road ring, grey with a faint warmth as the ground's light falls on it, is not
// sand. The fx forms are the same tests for the script's waits.
bool CottageSand(int r, int g, int b)
{
    return r > g && g > b && r - b > 24 && g * 10 >= r * 8 && b * 10 >= r * 6;
}
bool TownHouseBrick(int r, int g, int b)
{
    return r > g && g > b && r - b > 60 && g * 100 < r * 56 && b * 100 < r * 40;
}
constexpr const char* kCottageSandFx = "r>g && g>b && r-b>24/255 && g*10>=r*8 && b*10>=r*6";
constexpr const char* kTownHouseBrickFx = "r>g && g>b && r-b>60/255 && g*100<r*56 && b*100<r*40";

// The asphalt of the road ring around the displayed lot, dark and nearly grey; the sky beyond
// the city's edge is darker still.
bool RingAsphalt(int r, int g, int b)
{
    return std::abs(r - g) < 8 && std::abs(b - g) < 12 && g > 0x20 && g < 0x50;
}
constexpr const char* kRingAsphaltFx = "abs(r-g)<8/255 && abs(b-g)<12/255 && g>32/255 && g<80/255";

// The editor opened as above, its chooser hidden; B lists the buildings with the family of small
// homes first, which is chosen and placed by a click on the lot's free ground; with the editor
// moved aside, R builds the lot in the city with a member of the family and N stands the next
// member in its place.
const sGameRunResult& LoteditVariantRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run = DeveloperRun("vh-play-lotedit-variant");
        run.lua = LoteditHiddenLua();
        run.body = kLoteditShownBody + kLoteditKeysBody +
                   "xdotool key b\n"
                   "look chooser\n" +
                   ClickAt(160, 98) + ClickAt(298, 400) + ClickAt(340, 340, "") +
                   "look placed\n"
                   // The editor's title bar dragged to the right uncovers the city's corner.
                   "xdotool mousemove 450 52; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.5\n"
                   "xdotool mousemove 520 52; sleep 0.3\n"
                   "xdotool mousemove 620 52; sleep 0.5\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "xdotool key r\n"
                   "look before\n"
                   "xdotool key n\n"
                   "look after\n";
        const auto walls = [](const sScreen& shot, bool (*test)(int, int, int))
        { return size_t(CountPixels(shot, 280, 200, 350, 260, test)); };
        run.looks = {
            {"chooser", LookBuildingChooser()},
            {"placed", LookBuildingPlaced()},
            {"before",
             LookAll(
                 {LookAbove(
                      "pixels of the cottage's sand",
                      [walls](const sScreen& shot) { return walls(shot, CottageSand); }, 3),
                  LookBelow(
                      "pixels of the town house's brick",
                      [walls](const sScreen& shot) { return walls(shot, TownHouseBrick); }, 1)})},
            {"after",
             LookAll(
                 {LookBelow(
                      "pixels of the cottage's sand",
                      [walls](const sScreen& shot) { return walls(shot, CottageSand); }, 1),
                  LookAbove(
                      "pixels of the town house's brick",
                      [walls](const sScreen& shot) { return walls(shot, TownHouseBrick); }, 3)})}};
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditVariantRunPrefetched = PrefetchPlay([] { LoteditVariantRun(); });

} // namespace

// The texture list shows the paving's own picture beside its id, brown with its noise, and a
// planned lot's piece after the landfill's ground has its picture too: the data set gives each
// piece its zoom levels, so none shows the red square of a texture without one, and the piece's
// white shows, where a picture seen through by half or more would leave a black hole in the list.
TEST(PlayTest, TheLotEditorsTextureListShowsEachTexturesPicture)
{
    const sGameRunResult& result = LoteditTextureRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen textures;
    ASSERT_TRUE(textures.Read(result.folder / "textures.ppm")) << result.log;
    const auto [brown, red, white] = LotTexturePixels(textures);
    EXPECT_GT(brown, 600u) << "the paving's picture\n" << result.log;
    EXPECT_EQ(red, 0u) << "the lot piece's picture";
    EXPECT_GT(white, 500u) << "the lot piece's white";
    ExpectCleanRun(result.log, result.errors);
}

// The family's first member, the cottage, stands on the lot at the city's corner with its pale
// walls; N puts the town house in its place, of brick. Far out as the view is, each shows a few
// pixels of its walls.
TEST(PlayTest, NStandsTheNextMemberOfTheFamilyOnTheLotEditorsLot)
{
    const sGameRunResult& result = LoteditVariantRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen before, after;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"before", &before}, {"after", &after}}));
    const auto count = [](const sScreen& shot, auto test)
    { return CountPixels(shot, 280, 200, 350, 260, test); };
    EXPECT_GT(count(before, CottageSand), 3u) << result.log;
    EXPECT_EQ(count(before, TownHouseBrick), 0u);
    EXPECT_EQ(count(after, CottageSand), 0u);
    EXPECT_GT(count(after, TownHouseBrick), 3u);
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The lot editor opened on the developer's first lot, its chooser hidden and the city view
// zoomed in on the lot at the city's corner, as opening the editor points the camera there.
const std::string kLoteditCloseUpLua = LoteditHiddenLua() + "vyrapp.Zoom4()\n";

// The editor's title bar dragged to the right uncovers the view's middle, where the lot is
// looked at.
const std::string kLoteditAsideBody = "xdotool mousemove 450 52; sleep 0.5\n"
                                      "xdotool mousedown 1; sleep 0.5\n"
                                      "xdotool mousemove 520 52; sleep 0.3\n"
                                      "xdotool mousemove 620 52; sleep 0.5\n"
                                      "xdotool mouseup 1; sleep 1\n";

// Where the lot's house stands in the close view, and the lot with its ring of road.
constexpr Uint32 kLoteditHouse[4] = {200, 110, 360, 240};
constexpr Uint32 kLoteditRing[4] = {100, 40, 470, 300};

// The rectangle as the script's wait_count takes it: left, top, width and height.
std::string WaitRect(const Uint32 (&rect)[4])
{
    return std::to_string(rect[0]) + " " + std::to_string(rect[1]) + " " +
           std::to_string(rect[2] - rect[0]) + " " + std::to_string(rect[3] - rect[1]);
}

// B lists the buildings and the town house, the list's fourth row, is placed by a click on the
// lot's free ground; the city still shows the lot as it was opened, with the cottage, until R
// builds it again from the edited lot. The script waits for what a player would look for.
const sGameRunResult& LoteditRebuildRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run = DeveloperRun("vh-play-lotedit-rebuild");
        run.lua = kLoteditCloseUpLua + "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        const std::string house = WaitRect(kLoteditHouse);
        run.body = "wait_file ready.bmp\n"
                   "wait_for plan 400 68 808080 !=\n" +
                   kLoteditKeysBody +
                   "xdotool key b\n"
                   // The chooser's white list where the plan was.
                   "wait_for chooser 325 200 FFFFFF !=\n" +
                   ClickAt(160, 134) + ClickAt(298, 400) + ClickAt(340, 340, "") + "look placed\n" +
                   kLoteditAsideBody + "wait_count before " + house + " '" + kCottageSandFx +
                   "' -gt 300\n"
                   "xdotool key r\n"
                   "wait_count after " +
                   house + " '" + kTownHouseBrickFx + "' -gt 300\n";
        run.looks["placed"] = LookBuildingPlaced();
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditRebuildRunPrefetched = PrefetchPlay([] { LoteditRebuildRun(); });

// The camera is sent to cell (30, 30), far from the lot; G brings it back. Where the camera
// looks is read through the net command port before and after (a script that waits would run
// a modal wait and take the keys).
const sGameRunResult& LoteditGoToRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-lotedit-goto",
                     .arguments = " -Developer -NetCommandGenerator:on",
                     .pointer = true,
                     .netPort = true};
        run.lua = kLoteditCloseUpLua + "vyrapp.SetViewTarget(\"cell\", 30, 30)\n"
                                       "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        const std::string ring = WaitRect(kLoteditRing);
        run.body = "target() {\n"
                   "  ask 'GetViewTarget\\n' \"$folder/$1.txt\" 60\n"
                   "}\n"
                   "wait_file ready.bmp\n"
                   "wait_for plan 400 68 808080 !=\n" +
                   kLoteditKeysBody + kLoteditAsideBody +
                   // Grass all over the view's middle once the editor is out of it.
                   "wait_count away " + ring + " 'g>r+10/255 && g>b+10/255' -gt " +
                   std::to_string((kLoteditRing[2] - kLoteditRing[0]) *
                                  (kLoteditRing[3] - kLoteditRing[1]) * 9 / 10) +
                   "\n"
                   "target away\n"
                   "xdotool key g\n"
                   "wait_count back " +
                   ring + " '" + kRingAsphaltFx +
                   "' -gt 10000\n"
                   "target back\n";
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditGoToRunPrefetched = PrefetchPlay([] { LoteditGoToRun(); });

} // namespace

// Before R the lot at the city's corner still carries the cottage, whose sand walls fill the
// house's place; after it the town house placed in the plan stands there in brick, inside the
// road ring drawn again around the rebuilt lot.
TEST(PlayTest, RBuildsTheEditedLotAgainInTheCity)
{
    const sGameRunResult& result = LoteditRebuildRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen before, after;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"before", &before}, {"after", &after}}));
    const auto [x0, y0, x1, y1] = kLoteditHouse;
    const Uint32 sandBefore = CountPixels(before, x0, y0, x1, y1, CottageSand);
    const Uint32 brickBefore = CountPixels(before, x0, y0, x1, y1, TownHouseBrick);
    const Uint32 sandAfter = CountPixels(after, x0, y0, x1, y1, CottageSand);
    const Uint32 brickAfter = CountPixels(after, x0, y0, x1, y1, TownHouseBrick);
    EXPECT_GT(sandBefore, 300u) << "the cottage as the lot was opened\n" << result.log;
    EXPECT_LT(brickBefore * 10, sandBefore) << brickBefore;
    EXPECT_GT(brickAfter, 300u) << "the placed town house";
    EXPECT_LT(sandAfter * 10, brickAfter) << sandAfter;
    const auto [rx0, ry0, rx1, ry1] = kLoteditRing;
    EXPECT_GT(CountPixels(after, rx0, ry0, rx1, ry1, RingAsphalt), 10000u) << "the road ring";
    ExpectCleanRun(result.log, result.errors);
}

// With the camera far off, the view's middle is bare grass; G brings the lot back into it, with
// its road ring and the cottage. The camera looks at cell (2, 2), the middle of the one-cell lot
// and its ring, on the ground there, which the editor raised 16 above the empty city's.
TEST(PlayTest, GPointsTheCameraAtTheEditedLot)
{
    const sGameRunResult& result = LoteditGoToRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen away, back;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"away", &away}, {"back", &back}}));
    const auto [x0, y0, x1, y1] = kLoteditRing;
    const auto grass = [](int r, int g, int b) { return g > r + 10 && g > b + 10; };
    EXPECT_GT(CountPixels(away, x0, y0, x1, y1, grass), (x1 - x0) * (y1 - y0) * 9 / 10);
    EXPECT_EQ(CountPixels(away, x0, y0, x1, y1, RingAsphalt), 0u);
    EXPECT_EQ(CountPixels(away, x0, y0, x1, y1, CottageSand), 0u);
    EXPECT_GT(CountPixels(back, x0, y0, x1, y1, RingAsphalt), 10000u) << result.log;
    EXPECT_GT(CountPixels(back, x0, y0, x1, y1, CottageSand), 300u);

    const std::optional<std::array<float, 3>> from =
        ViewTarget(ReadAll(result.folder / "away.txt"));
    const std::optional<std::array<float, 3>> to = ViewTarget(ReadAll(result.folder / "back.txt"));
    ASSERT_TRUE(from && to) << ReadAll(result.folder / "away.txt") << "\n"
                            << ReadAll(result.folder / "back.txt");
    EXPECT_EQ((*from)[0], 488.0f);
    EXPECT_EQ((*from)[2], 488.0f);
    EXPECT_EQ((*to)[0], 32.0f);
    EXPECT_EQ((*to)[2], 32.0f);
    EXPECT_NEAR((*to)[1], (*from)[1] + 16.0f, 0.01f);
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The lot editor opened on the developer's first lot with its chooser left in place; a right
// click on the lot's ground shows the main menu, and its "Set Lot Compatibilities..." row opens
// the compatibilities dialog where the chooser is.
const sGameRunResult& LoteditChooserShownRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run = DeveloperRun("vh-play-lotedit-chooser-shown");
        run.lua = LoteditLua();
        run.body = kLoteditShownBody + "look chooser\n" + ClickAt(335, 95, "", 3) + "look menu\n" +
                   ClickAt(400, 191, "") + "look compat\n";
        run.looks = {
            {"chooser", LookAll({LookPixel({240, 90}, 0xe0e0e0), LookPixel({160, 360}, 0xe0e0e0)})},
            {"menu", LookLotMenu()},
            {"compat",
             LookAll({LookPixel({300, 360}, 0xd4d4d4), LookPixel({240, 90}, 0xe0e0e0, false)})}};
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditChooserShownRunPrefetched = PrefetchPlay([] { LoteditChooserShownRun(); });

} // namespace

// The compatibilities dialog comes up in front of the lot chooser: over the chooser's list and
// fill stand the dialog's rows with the lot's zones 1 to 3 and wealth 1 selected, and its grey.
TEST(PlayTest, TheLotEditorsDialogComesUpInFrontOfTheLotChooser)
{
    const sGameRunResult& result = LoteditChooserShownRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen chooser, compat;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"chooser", &chooser}, {"compat", &compat}}));
    // Before: the chooser's fill beside its list and below it.
    for (const auto& [x, y] : {std::pair{240u, 90u}, {160u, 360u}})
        EXPECT_EQ(chooser.At(x, y), 0xe0e0e0u) << x << "," << y << " " << Hex(chooser.At(x, y));
    const struct
    {
        Uint32 x, y;
        bool selected;
    } rows[] = {
        {100, 95, true},   {100, 115, true}, {100, 135, true},
        {100, 158, false}, {380, 95, true},  {380, 115, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(RowSelected(compat, row.x, row.y), row.selected)
            << row.x << "," << row.y << " " << Hex(compat.At(row.x, row.y));
    EXPECT_EQ(compat.At(300, 360), 0xd4d4d4u) << Hex(compat.At(300, 360));
    EXPECT_NE(compat.At(240, 90), 0xe0e0e0u) << "the chooser's fill over the dialog";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The lot editor opened on the developer's first lot, its chooser left in place. A press on the
// cottage in the plan picks it; dragged to the right, it follows the pointer with the read-out
// below the plan; Delete then asks before it takes the cottage away.
const sGameRunResult& LoteditDragRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run = DeveloperRun("vh-play-lotedit-drag");
        run.lua = LoteditLua();
        run.body = kLoteditShownBody + "xdotool mousemove 460 250; sleep 0.5\n"
                                       "xdotool mousedown 1; sleep 0.5\n"
                                       "xdotool mousemove 465 250; sleep 0.3\n"
                                       "xdotool mousemove 470 250; sleep 0.3\n"
                                       "xdotool mousemove 475 250; sleep 0.3\n"
                                       "xdotool mousemove 480 250\n"
                                       "look dragging\n"
                                       "xdotool mouseup 1\n"
                                       "look dragged moved\n"
                                       "xdotool key Delete\n"
                                       "look asked\n";
        const tPlayLook moved =
            LookAll({LookPixel({365, 200}, 0xc0c0c0), LookPixel({585, 200}, 0x6060a0)});
        run.looks = {
            {"dragging", LookAll({moved, LookAbove(
                                             "dark pixels of the read-out",
                                             [](const sScreen& shot)
                                             { return PlayDarkPixels(shot, 318, 376, 622, 390); },
                                             200)})},
            {"moved", moved},
            {"asked", LookAll({LookPixel({250, 215}, 0x7c90ff), LookPixel({300, 230}, 0x7c90ff),
                               LookPixel({585, 200}, 0x6060a0)})}};
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditDragRunPrefetched = PrefetchPlay([] { LoteditDragRun(); });

} // namespace

// The cottage moves right under the pointer and the read-out shows where the pointer is; Delete
// shows its question in front of the chooser.
TEST(PlayTest, ADraggedBuildingFollowsThePointerWithTheReadOutAndDeleteAsksFirst)
{
    const sGameRunResult& result = LoteditDragRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen before, dragging, dragged, asked;
    ASSERT_NO_FATAL_FAILURE(ReadShots(
        result,
        {{"plan", &before}, {"dragging", &dragging}, {"dragged", &dragged}, {"asked", &asked}}));
    constexpr Uint32 kCottage = 0x6060a0, kGround = 0xc0c0c0;
    // The cottage's left edge leaves the ground there and its right edge covers ground that was
    // free, while the button is held and after it is let go.
    const struct
    {
        const char* shot;
        const sScreen& screen;
        Uint32 left, right;
    } shots[] = {{"before", before, kCottage, kGround},
                 {"dragging", dragging, kGround, kCottage},
                 {"dragged", dragged, kGround, kCottage}};
    for (const auto& shot : shots)
    {
        EXPECT_EQ(shot.screen.At(365, 200), shot.left)
            << shot.shot << " " << Hex(shot.screen.At(365, 200));
        EXPECT_EQ(shot.screen.At(585, 200), shot.right)
            << shot.shot << " " << Hex(shot.screen.At(585, 200));
    }
    // The read-out below the plan: empty before the pointer came, written while it drags.
    EXPECT_EQ(PlayDarkPixels(before, 318, 376, 622, 390), 0u);
    EXPECT_GT(PlayDarkPixels(dragging, 318, 376, 622, 390), 200u) << "no read-out";
    EXPECT_EQ(dragging.At(600, 383), 0xe0e0e0u) << Hex(dragging.At(600, 383));
    // Delete asks in a message box over the chooser, and the cottage stays while it asks.
    for (const auto& [x, y] : {std::pair{250u, 215u}, {300u, 230u}})
        EXPECT_EQ(asked.At(x, y), 0x7c90ffu) << x << "," << y << " " << Hex(asked.At(x, y));
    EXPECT_EQ(asked.At(585, 200), kCottage) << Hex(asked.At(585, 200));
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The lot editor opened on the developer's first lot, its chooser left in place. The cottage
// picked in the plan is copied with Control-D; then a click just below the lot's lower edge, on
// the slab, opens the foundation list.
const sGameRunResult& LoteditCopyRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run = DeveloperRun("vh-play-lotedit-copy");
        run.lua = LoteditLua();
        run.body = kLoteditShownBody + ClickAt(470, 250) + ControlKeyUntil("d", "look copied") +
                   ClickAt(400, 363, "") + "look foundations\n";
        run.looks["copied"] =
            LookAll({LookPixel({600, 300}, 0x6060a0), LookPixel({500, 250}, 0x303090),
                     LookPixel({400, 150}, 0x6060a0)});
        run.looks["foundations"] = LookAll(
            {LookPixel({200, 250}, 0xd4d4d4), LookPixel({160, 200}, 0xd4d4d4),
             LookAbove(
                 "dark pixels of the OK button",
                 [](const sScreen& shot) { return PlayDarkPixels(shot, 260, 390, 336, 408); },
                 10)});
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditCopyRunPrefetched = PrefetchPlay([] { LoteditCopyRun(); });

} // namespace

// Control-D puts a copy of the picked cottage beside it, and the foundation list comes up in
// front of the chooser.
TEST(PlayTest, ControlDCopiesTheCottageAndAClickOnTheSlabListsTheFoundations)
{
    const sGameRunResult& result = LoteditCopyRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen before, copied, foundations;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"plan", &before}, {"copied", &copied}, {"foundations", &foundations}}));
    // The copy lies down and right of the cottage: on free ground alone in the cottage's blue,
    // over the cottage in both halves' blue.
    const struct
    {
        Uint32 x, y, before, copied;
    } points[] = {{600, 300, 0xc0c0c0, 0x6060a0},
                  {500, 250, 0x6060a0, 0x303090},
                  {400, 150, 0x6060a0, 0x6060a0}};
    for (const auto& p : points)
    {
        EXPECT_EQ(before.At(p.x, p.y), p.before)
            << p.x << "," << p.y << " " << Hex(before.At(p.x, p.y));
        EXPECT_EQ(copied.At(p.x, p.y), p.copied)
            << p.x << "," << p.y << " " << Hex(copied.At(p.x, p.y));
    }
    // The foundation list's grey stands over the chooser's white list, its OK button below.
    for (const auto& [x, y] : {std::pair{200u, 250u}, {160u, 200u}})
    {
        EXPECT_EQ(copied.At(x, y), 0xffffffu) << x << "," << y << " " << Hex(copied.At(x, y));
        EXPECT_EQ(foundations.At(x, y), 0xd4d4d4u)
            << x << "," << y << " " << Hex(foundations.At(x, y));
    }
    EXPECT_GT(PlayDarkPixels(foundations, 260, 390, 336, 408), 10u) << "no OK button";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The lot editor opened on the developer's first lot, its chooser left in place. The cottage
// picked in the plan is nudged right with four presses of the right arrow key, a quarter unit
// each, and turned with Page Up.
// One unit right is about 18 pixels of the plan: the cottage's edges and its facing mark on
// its upper edge move by that; turned, the mark stands on its right edge and the centre stays.
constexpr Uint32 kNudgeCottage = 0x6060a0, kNudgeGround = 0xc0c0c0, kNudgeMark = 0x000080;
struct sNudgePoint
{
    Uint32 x, y, before, nudged, turned;
};
constexpr sNudgePoint kNudgePoints[] = {
    {365, 200, kNudgeCottage, kNudgeGround, kNudgeGround},
    {580, 200, kNudgeGround, kNudgeCottage, kNudgeCottage},
    {464, 107, kNudgeMark, kNudgeCottage, kNudgeCottage},
    {482, 107, kNudgeCottage, kNudgeMark, kNudgeCottage},
    {588, 214, kNudgeGround, kNudgeCottage, kNudgeMark},
    {482, 214, kNudgeCottage, kNudgeMark, kNudgeMark},
};

const sGameRunResult& LoteditNudgeRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run = DeveloperRun("vh-play-lotedit-nudge");
        run.lua = LoteditLua();
        run.body = kLoteditShownBody + ClickAt(470, 250) +
                   "xdotool mousemove 470 420; sleep 0.5\n"
                   "for i in 1 2 3 4; do xdotool key Right; sleep 0.5; done\n"
                   "look nudged\n"
                   "xdotool key Prior\n"
                   "look turned\n";
        std::vector<tPlayLook> nudged, turned;
        for (const sNudgePoint& p : kNudgePoints)
        {
            nudged.push_back(LookPixel({p.x, p.y}, p.nudged));
            turned.push_back(LookPixel({p.x, p.y}, p.turned));
        }
        run.looks = {{"nudged", LookAll(nudged)}, {"turned", LookAll(turned)}};
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditNudgeRunPrefetched = PrefetchPlay([] { LoteditNudgeRun(); });

} // namespace

// The nudged cottage stands a unit further right; turned, its facing mark points right.
TEST(PlayTest, ArrowsNudgeThePickedCottageAndPageUpTurnsIt)
{
    const sGameRunResult& result = LoteditNudgeRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen before, nudged, turned;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"plan", &before}, {"nudged", &nudged}, {"turned", &turned}}));
    for (const sNudgePoint& p : kNudgePoints)
    {
        EXPECT_EQ(before.At(p.x, p.y), p.before)
            << p.x << "," << p.y << " before " << Hex(before.At(p.x, p.y));
        EXPECT_EQ(nudged.At(p.x, p.y), p.nudged)
            << p.x << "," << p.y << " nudged " << Hex(nudged.At(p.x, p.y));
        EXPECT_EQ(turned.At(p.x, p.y), p.turned)
            << p.x << "," << p.y << " turned " << Hex(turned.At(p.x, p.y));
    }
    ExpectCleanRun(result.log, result.errors);
}

// The resource browser's property grid has its level scroll bar drawn from the scrollbar
// picture: right of the value dialog, the picture's right arrow, a raised cell of 16 pixels
// whose triangle narrows to its tip on the right, and the groove of the track left of it.
TEST(PlayTest, TheResourceBrowsersScrollBarDrawsTheScrollbarPicture)
{
    const sCityPlay& play = BrowserPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.width, 640u);
    constexpr Uint32 kArrowLeft = 589, kArrowTop = 340;
    for (const auto& [x, y, rgb] : {std::tuple{kArrowLeft, kArrowTop + 8, 0xf8f8f8u},
                                    {kArrowLeft + 15, kArrowTop + 8, 0x888888u},
                                    {kArrowLeft + 8, kArrowTop + 15, 0x888888u},
                                    {kArrowLeft + 3, kArrowTop + 8, 0xc0c0c0u},
                                    {kArrowLeft - 20, kArrowTop + 8, 0x909090u},
                                    {kArrowLeft - 60, kArrowTop + 8, 0x909090u}})
        EXPECT_EQ(screen.At(x, y), rgb) << x << "," << y << " " << std::hex << screen.At(x, y);
    std::vector<Uint32> columns;
    for (Uint32 x = kArrowLeft + 2; x < kArrowLeft + 14; ++x)
    {
        Uint32 dark = 0;
        for (Uint32 y = kArrowTop + 2; y < kArrowTop + 14; ++y)
            dark += (screen.At(x, y) & 0x808080) == 0;
        if (dark)
            columns.push_back(dark);
    }
    EXPECT_EQ(columns, (std::vector<Uint32>{9, 7, 5, 3, 1})) << "the right arrow's triangle";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The developer lot in an install of its own: Control-S before any edit, the compatibilities
// dialog by mouse (a click on
// the road box of edge 0, then OK), "Set Lot Size..." with 2 picked in both lists, then
// Control-S; the saved file is read back.
struct sLoteditDialogsPlay
{
    sGameRunResult run;
    std::string before;
    std::string unedited;
    std::string after;
    sScreen compat;
    sScreen chosen;
    sScreen corner;
    bool shotsRead = false;
};

const sLoteditDialogsPlay& LoteditDialogsPlay()
{
    static const sLoteditDialogsPlay play = []
    {
        sLoteditDialogsPlay play;
        const fs::path install = PlayFolder("vh-play-lotedit-dialogs-install");
        const fs::path program = PrivateInstall(install, {"Exemplar"});
        const fs::path lot = install / "Exemplar" / "Lot Templates" / "0a4e9001.txt";
        play.before = ReadAll(lot);
        sGameRun run = DeveloperRun("vh-play-lotedit-dialogs");
        run.program = program.string();
        run.lua = LoteditHiddenLua();
        // Each save's notice is waited for and answered with Return, each menu is waited for
        // before its row is clicked, and each dialog before its boxes.
        run.body =
            "wait_started\n"
            "wait_for plan 400 68 808080 !=\n" +
            // Saved before any edit: the file is written again, as it was.
            kLoteditKeysBody + "m=$(stat -c %y '" + lot.string() + "')\n" + ControlKey("s") +
            "rewritten() { seen=\"the lot's file as it was\"; [ \"$(stat -c %y '" + lot.string() +
            "')\" != \"$m\" ]; }\n"
            "await '' 'the lot saved again' rewritten\n"
            "cp '" +
            lot.string() +
            "' \"$folder/unedited.txt\"\n"
            "look notice\n"
            "xdotool key Return\n" +
            ClickAt(335, 95, "", 3) + "look menu\n" + ClickAt(400, 191, "") +
            "wait_for compat 300 53 8CAADC !=\n" + ClickAt(100, 409) + ClickAt(438, 435, "1.5") +
            ClickAt(335, 95, "", 3) + "look menu\n" + ClickAt(400, 125, "") +
            "wait_for size 280 173 8CAADC !=\n" +
            // Each list drops below its box; its second row is 2.
            ClickAt(320, 203, "1.5") + ClickAt(300, 228) + ClickAt(320, 233, "1.5") +
            ClickAt(300, 258) + "look chosen\n" + ClickAt(258, 268, "1.5") + kLoteditKeysBody +
            ControlKey("s") +
            "resized() { seen=\"no size of 2 by 2 in the lot's file\"; grep -q '0x02,0x02' '" +
            lot.string() +
            "'; }\n"
            "await '' 'the lot saved with its new size' resized\n"
            // The main menu asked for near the screen's bottom right corner.
            "look notice\n"
            "xdotool key Return\n" +
            ClickAt(600, 350, "", 3) +
            "look corner\n"
            "xdotool key Escape\n";
        const auto ink =
            [](const sScreen& shot, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
        {
            return ViewPixels(shot, left, top, right, bottom,
                              [&](Uint32 pixel)
                              { return (pixel & 0xff) < 0x50 && ((pixel >> 16) & 0xff) < 0x50; });
        };
        run.looks = {
            {"notice",
             [](const sScreen& shot, const fs::path&, std::string& seen)
             {
                 const Uint32 face = shot.At(240, 230);
                 seen = "the notice's face in " + Hex(face);
                 return (face & 0xff) > 0xc0u && ((face >> 16) & 0xff) < 0xa0u;
             }},
            {"menu", LookLotMenu()},
            {"chosen",
             LookAll(
                 {LookAbove(
                      "dark pixels of the width box's 2",
                      [ink](const sScreen& shot) { return ink(shot, 250, 192, 270, 208); }, 5),
                  LookAbove(
                      "dark pixels of the depth box's 2",
                      [ink](const sScreen& shot) { return ink(shot, 250, 222, 270, 238); }, 5)})},
            {"corner", [](const sScreen& shot, const fs::path&, std::string& seen)
             {
                 Uint32 left = 640;
                 for (Uint32 x = 0; x < 640; ++x)
                     if (shot.At(x, 20) == kPlayMenuFill)
                         left = std::min(left, x);
                 seen = "the menu's left edge at " + std::to_string(left);
                 return left < 420 && shot.At(left + 10, 2) == kPlayMenuFill;
             }}};
        play.run = RunGame(run);
        play.after = ReadAll(lot);
        play.unedited = ReadAll(play.run.folder / "unedited.txt");
        if (play.run.skipped.empty())
            play.shotsRead = ReadAllShots(
                play.run.folder,
                {{"compat", &play.compat}, {"chosen", &play.chosen}, {"corner", &play.corner}});
        fs::remove_all(install);
        return play;
    }();
    return play;
}

const bool kLoteditDialogsPlayPrefetched = PrefetchPlay([] { LoteditDialogsPlay(); });

} // namespace

// Saved before any edit, the shipped lot's file is the same bytes again. The dialogs' labels and
// numbers show in dark ink, each size list's pick shows in its box, and the saved lot keeps the
// clicked road edge beside the south one, its new size of 2 x 2 and its properties' names. The
// main menu asked for near the screen's corner stays on the screen.
TEST(PlayTest, TheLotDialogsWorkByMouseAndTheSavedLotKeepsWhatTheyChose)
{
    const sLoteditDialogsPlay& play = LoteditDialogsPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ASSERT_TRUE(play.shotsRead) << play.run.log;
    const auto ink = [](const sScreen& shot, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
    {
        return ViewPixels(shot, left, top, right, bottom,
                          [&](Uint32 pixel)
                          { return (pixel & 0xff) < 0x50 && ((pixel >> 16) & 0xff) < 0x50; });
    };
    const struct
    {
        const char* what;
        const sScreen& shot;
        Uint32 left, top, right, bottom;
    } shown[] = {
        {"the \"Zones\" label", play.compat, 66, 68, 110, 82},
        {"the \"Maximum slope\" label", play.compat, 66, 350, 140, 362},
        {"the maximum slope's digits", play.compat, 196, 350, 218, 362},
        {"the \"Width\" label", play.chosen, 166, 192, 200, 206},
        {"the width box's 2", play.chosen, 250, 192, 270, 208},
        {"the depth box's 2", play.chosen, 250, 222, 270, 238},
    };
    for (const auto& s : shown)
        EXPECT_GT(ink(s.shot, s.left, s.top, s.right, s.bottom), 5u) << s.what;
    EXPECT_NE(play.after.find("=Uint8:2:{0x02,0x02}"), std::string::npos)
        << play.after << play.run.log;
    EXPECT_NE(play.after.find("=Uint8:0:{0x09}"), std::string::npos)
        << "edge 0 and the south edge\n"
        << play.after;
    // The menu asked for at (600, 350) lies wholly on the screen: moved left and up, its rows'
    // pale blue from well left of the pointer to the screen's top.
    size_t left = 640;
    for (Uint32 x = 0; x < 640; ++x)
        if (play.corner.At(x, 20) == 0xd6dbff)
            left = std::min<size_t>(left, x);
    EXPECT_LT(left, 420u) << "the menu was not moved left";
    EXPECT_EQ(play.corner.At(static_cast<Uint32>(left) + 10, 2), 0xd6dbffu) << "the menu's top";
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// The resource browser in an install of its own, on the terrain tuning: "Add New Resource" shows
// the key form, whose "Done" adds the resource into the category's developer folder.
struct sBrowserAddPlay
{
    sGameRunResult run;
    sScreen form;
    bool formRead = false;
    std::vector<std::string> added;
};

const sBrowserAddPlay& BrowserAddPlay()
{
    static const sBrowserAddPlay play = []
    {
        sBrowserAddPlay play;
        const fs::path install = PlayFolder("vh-play-browser-add-install");
        const fs::path program = PrivateInstall(install, {"Tuning"});
        sGameRun run = DeveloperRun("vh-play-browser-add");
        run.program = program.string();
        run.lua = EmptyCityLua() + "vyrapp.KWWinCreateWindow(\"0x0a368ed1\", 0, \"0x8a368ed0\")\n";
        run.body = "wait_started\n"
                   "wait_for browser 100 84 000080 !=\n" +
                   ClickAt(537, 456, "") + "look form\n" +
                   // Instance 1 is the terrain tuning's own: the spinner's up arrow asks for 2.
                   ClickAt(383, 192) + ClickAt(417, 326, "") +
                   "added() { seen=\"$(ls \"$1\" | wc -l) files in the folder\"; [ $(ls \"$1\" | "
                   "wc -l) -ge 3 ]; }\n"
                   "await '' 'the resource added' added \"$4\"\n";
        const auto ink =
            [](const sScreen& shot, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
        {
            return ViewPixels(shot, left, top, right, bottom,
                              [](Uint32 pixel) { return (pixel & 0xff) < 0x50; });
        };
        run.looks["form"] = LookAll(
            {LookAbove(
                 "dark pixels of \"Group:\"",
                 [ink](const sScreen& shot) { return ink(shot, 215, 146, 264, 166); }, 20),
             LookAbove(
                 "dark pixels of the group number",
                 [ink](const sScreen& shot) { return ink(shot, 266, 146, 345, 166); }, 20)});
        run.scriptArguments = "'" + (install / "Tuning" / "Terrain").string() + "'";
        play.run = RunGame(run);
        if (play.run.skipped.empty())
            play.formRead = play.form.Read(play.run.folder / "form.ppm");
        for (const fs::directory_entry& entry :
             fs::directory_iterator(install / "Tuning" / "Terrain"))
            play.added.push_back(entry.path().filename().string());
        fs::remove_all(install);
        return play;
    }();
    return play;
}

const bool kBrowserAddPlayPrefetched = PrefetchPlay([] { BrowserAddPlay(); });

} // namespace

namespace
{

// On the full HD screen the resource browser stands in the middle as on the small screen its
// layout is drawn for, 640 right and 300 down, its first instance selected in navy; its
// exemplar editor's "Edit Selected Property" and "Save Resource" buttons at the editor's bottom
// right; the value dialog beside the browser, level with its top, with a point of its grey, its
// value field and its "Okay".
constexpr std::pair<Uint32, Uint32> kWideBrowserFirstInstance{740, 384};
constexpr std::pair<Uint32, Uint32> kWideBrowserEditProperty{1020, 721};
constexpr std::pair<Uint32, Uint32> kWideBrowserSaveResource{1208, 721};
constexpr Uint32 kWideValueDialogLeft = 1260 + 8, kWideValueDialogTop = 307;
constexpr std::pair<Uint32, Uint32> kWideValueDialogGrey{kWideValueDialogLeft + 200,
                                                         kWideValueDialogTop + 175};
constexpr std::pair<Uint32, Uint32> kWideValueField{kWideValueDialogLeft + 140,
                                                    kWideValueDialogTop + 15};
constexpr std::pair<Uint32, Uint32> kWideValueOkay{kWideValueDialogLeft + 382,
                                                   kWideValueDialogTop + 333};

// A shipped exemplar edited in a developer start of an install of its own: the browser's
// terrain tuning, whose first property, the sea level of a new city, the player gives 260 in
// the value dialog and saves. Then two more starts of the install say what sea level a new
// city has: a developer start, and a start without -Developer.
struct sShippedEditPlay
{
    sGameRunResult edit;
    std::string saved;
    std::vector<std::string> seaLevels;
    std::vector<sGameRunResult> starts;
};

const sShippedEditPlay& ShippedEditPlay()
{
    static const sShippedEditPlay play = []
    {
        sShippedEditPlay play;
        const fs::path install = PlayFolder("vh-play-shipped-edit-install");
        const fs::path program = PrivateInstall(install, {"Tuning"});
        const fs::path tuning = install / "Tuning" / "Terrain" / "00000001.txt";
        sGameRun run = DeveloperRun("vh-play-shipped-edit");
        run.program = program.string();
        run.screen = "1920x1080x24";
        run.lua = EmptyCityLua() + "vyrapp.KWWinCreateWindow(\"0x0a368ed1\", 0, \"0x8a368ed0\")\n";
        run.body =
            "wait_started\n"
            "wait_for browser " +
            ScreenPoint(kWideBrowserFirstInstance) + " 000080 !=\n" +
            ApproachAt(kWideBrowserEditProperty) + ClickAt(kWideBrowserEditProperty, "") +
            "wait_for dialog " + ScreenPoint(kWideValueDialogGrey) + " e0e0e0 !=\n" +
            ClickAt(kWideValueField, "0.3") +
            "xdotool key End; for i in 1 2 3 4 5 6 7 8; do xdotool key BackSpace; done\n"
            "xdotool type 260; sleep 0.3\n" +
            ApproachAt(kWideValueOkay) + ClickAt(kWideValueOkay, "") + "wait_for closed " +
            ScreenPoint(kWideValueDialogGrey) + " e0e0e0 =\n" +
            ApproachAt(kWideBrowserSaveResource) + ClickAt(kWideBrowserSaveResource, "") +
            // The save writes the developer folder's file: waited for, as the game
            // tells nothing else.
            "j=0\n"
            "while ! grep -q '{260}' \"$4\" && [ $j -lt 60 ]; do sleep 0.5; j=$((j + 1)); done\n";
        run.scriptArguments = "'" + tuning.string() + "'";
        play.edit = RunGame(run);
        play.saved = ReadAll(tuning);
        for (const char* arguments : {" -Developer", ""})
        {
            sGameRun start{.folderName = "vh-play-shipped-edit-start",
                           .arguments = arguments,
                           .environment = kPlayQuietEnvironment,
                           .program = program.string(),
                           .screen = "1920x1080x24"};
            start.lua = EmptyCityLua() + "local _, sea = vyrapp.GetSeaLevel()\n"
                                         "vyrapp.TakeSnapshot(\"sea_\" .. tostring(sea) .. "
                                         "\".bmp\", 0, 0, 8, 8)\n";
            start.body = "wait_file 'sea_*.bmp'\n";
            play.starts.push_back(RunGame(start));
            const std::vector<std::string> seen =
                PlayFilesStarting(play.starts.back().folder, "sea_");
            play.seaLevels.push_back(seen.empty() ? "none" : seen.front());
        }
        fs::remove_all(install);
        return play;
    }();
    return play;
}
const bool kShippedEditPlayPrefetched = PrefetchPlay([] { ShippedEditPlay(); });

} // namespace

// A developer edits a shipped exemplar, the terrain tuning's sea level of a new city, in the
// resource browser and saves it: the file of its developer folder holds the new value, the
// next developer start's new city lies at that sea level, and a start without -Developer keeps
// to the packed files' value.
TEST(PlayTest, AShippedExemplarEditedInADeveloperStartIsReadOnTheNextStart)
{
    const sShippedEditPlay& play = ShippedEditPlay();
    SKIP_UNLESS_PLAYED(play.edit);
    EXPECT_NE(play.saved.find("\"DefaultSeaLevel\"}=Float32:0:{260}"), std::string::npos)
        << play.saved << play.edit.log;
    ExpectCleanRun(play.edit.log, play.edit.errors);
    ASSERT_EQ(play.seaLevels.size(), 2u);
    EXPECT_EQ(play.seaLevels[0], "sea_260.bmp") << "the developer start\n" << play.starts[0].log;
    EXPECT_EQ(play.seaLevels[1], "sea_250.bmp") << "the start without -Developer";
    for (const sGameRunResult& start : play.starts)
        ExpectCleanRun(start.log, start.errors);
}

// The key form shows its labels and the key's words beside them, and its "Done" on the next
// instance adds a resource to the terrain tuning's developer folder, beside the editable copies.
TEST(PlayTest, TheResourceBrowsersKeyFormShowsItsLabelsAndAddsIntoTheDeveloperFolder)
{
    const sBrowserAddPlay& play = BrowserAddPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ASSERT_TRUE(play.formRead) << play.run.log;
    const auto ink = [&play](Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
    {
        return ViewPixels(play.form, left, top, right, bottom,
                          [&](Uint32 pixel) { return (pixel & 0xff) < 0x50; });
    };
    EXPECT_GT(ink(215, 146, 264, 166), 20u) << "no \"Group:\"";
    EXPECT_GT(ink(266, 146, 345, 166), 20u) << "no group number";
    EXPECT_GT(ink(215, 166, 264, 186), 20u) << "no \"Type:\"";
    std::vector<std::string> added = play.added;
    std::sort(added.begin(), added.end());
    ASSERT_EQ(added.size(), 3u) << play.run.log;
    EXPECT_EQ(added[0], "00000001.txt");
    EXPECT_EQ(added[2], "2a62d000.txt");
    ExpectCleanRun(play.run.log, play.run.errors);
}
