/*
 * Runs script command lines through a command server and checks what the city's commands did by
 * reading their results, the fake services behind them and the city itself. Small doubles stand in
 * for the services: one answers the arguments it read, one keeps the network tools, one records
 * demolished cells and one records automation lines. The fixture swaps the network manager,
 * refreshes the cached subsystem pointers and registers the command set before a test runs, and
 * undoes this in reverse order. Command lines go through Run, which leaves the output set in `out`
 * for the checks that follow. In these tests a command answers 0 when it succeeds and 2 when it is
 * refused, and its first output value is usually a cost or a coordinate.
 */
#include "gameui/commands/cVYRCityCommands.h"

#include "city/VYRCityGlobals.h"
#include "framework/cKWCommandMessage.h"
#include "framework/cKWCommandParameters.h"
#include "render/VYRCurrentView.h"
#include "render/camera/cVYRCameraControl.h"
#include "tests/gameui/ToolCityFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "util/cPXRectBitGrid.h"
#include "util/cPXString.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kProbeCommand = 0x5c0a0001;
constexpr Uint32 kQuietCommand = 0x5c0a0002;

// The ids listed here are the set's whole range: the registration test expects GetCommandIds to
// return exactly these two.
const KWCommandRecord kProbeCommands[] = {
    {kProbeCommand, "Probe", nullptr},
    {kQuietCommand, "Quiet", nullptr},
};

// A set whose Probe command answers what it read, so the frame's reading can be seen.
class cProbeCommands final : public cVYRScriptCommandSet
{
public:
    // The flag is optional. When one is given it must outlive the set, because the destructor
    // writes through the pointer.
    explicit cProbeCommands(bool* destroyed = nullptr)
        : cVYRScriptCommandSet(kProbeCommands), mpDestroyed(destroyed)
    {
    }
    ~cProbeCommands() override
    {
        if (mpDestroyed)
            *mpDestroyed = true;
    }
    // Ids in order of delivery, so a doubled or stray delivery shows up as an extra entry.
    std::vector<Uint32> seen;

protected:
    // The id is logged before any test of it, so Quiet is recorded as well although it writes no
    // result and therefore answers 0.
    void DoCommand(Uint32 id, const cKWCommandParameters* input,
                   cKWCommandParameters* output) override
    {
        seen.push_back(id);
        if (id != kProbeCommand || !output)
            return;
        cPXString text;
        ArgText(input, 3, text);
        output->SetValue(0, cKWVariant(ArgSint32(input, 0)));
        output->SetValue(1, cKWVariant(ArgUint32(input, 1)));
        output->SetValue(2, cKWVariant(ArgFloat32(input, 2)));
        output->SetValue(3, cKWVariant(text));
        output->SetValue(4, cKWVariant(ArgBool(input, 4)));
        // The test passes "north" for this word and expects true, so the keyword comparison
        // ignores case.
        output->SetValue(5, cKWVariant(ArgIs(input, 5, "North")));
        // With kAnyArgument the position does not matter: in "Probe -12 40 2.5 word true north x
        // NONE" the match is word 7, counted from 0.
        output->SetValue(6, cKWVariant(ArgIs(input, kAnyArgument, "none")));
        // The 7 comes back as the return value of ExecuteCommandLine, which tells a handled Probe
        // from Quiet's 0 and from the 2 of an unknown command.
        SetResult(output, 7);
    }

private:
    bool* mpDestroyed;
};

// A network manager that keeps every tool it makes, so a test can read it after the command.
class cKeptToolNetworks final : public cZoneDevNetworks
{
public:
    using cZoneDevNetworks::cZoneDevNetworks;
    // Holds a reference to each tool, so a tool can still be examined after the command has
    // released its own.
    std::vector<cKWRefPtr<cZoneDevTool>> tools;
    // Copied into a tool at the moment it is made, so it must be set before the command line runs.
    bool refuse = false;

protected:
    // The cast relies on the base manager making cZoneDevTool objects for whatever type it is
    // asked for.
    cIVYRNetworkPlacementTool* _MakeTool(Uint32 type) override
    {
        auto* tool = static_cast<cZoneDevTool*>(cZoneDevNetworks::_MakeTool(type));
        tool->refuseAll = refuse;
        tools.emplace_back(tool);
        return tool;
    }
};

// The demolition service as the Demolish command reaches it: the cells and words it is given.
class cRecordingDemolition final : public cFakeDemolition
{
public:
    // Overwrites the fields on each call, so they describe the latest demolition, while `calls`
    // keeps counting across them.
    bool DemolishCells(bool execute, const cPXRectBitGrid* cells, Uint32 mode, Uint32 flags, bool,
                       cIVYROccupantFilter*, Sint64* totalCost, cVYROccupantSet*, cIVYROccupant*,
                       Uint32, Uint32) override
    {
        ++calls;
        this->execute = execute;
        // Without cells the rectangle is the default one, and the `cells &&` in the loop below
        // ends it before IsSet could be called through a null pointer.
        rect = cells ? cells->GetRect() : KWRect{};
        set.clear();
        // Both bounds are inclusive. Cells are listed column by column, x outside and z inside,
        // and the expected lists in the tests are built in the same order because SameCells
        // compares by position.
        for (Sint32 x = rect.left; cells && x <= rect.right; ++x)
            for (Sint32 z = rect.top; z <= rect.bottom; ++z)
                if (cells->IsSet(x, z))
                    set.push_back({x, z});
        this->mode = mode;
        this->flags = flags;
        // A fixed price that does not depend on the cells, so reading 40 back proves that the
        // command passes the service's cost on unchanged.
        if (totalCost)
            *totalCost = 40;
        return true;
    }
    int calls = 0;
    bool execute = false;
    KWRect rect;
    std::vector<KWPoint> set;
    // Starts at a value that no case expects (they use 0, 1 and 2), so a call that never came
    // cannot look like a match.
    Uint32 mode = 99;
    Uint32 flags = 99;
};

// Builds on every lot it is asked to.
class cBuildingLotDeveloper final : public cFakeLotDeveloper
{
public:
    // Reports success without touching the lot, so the outcome of PlaceLot depends on the checks
    // made before this point.
    bool DevelopLot(cIVYRLot*, cIVYRLotConfiguration*, Uint32, bool) override { return true; }
    bool DevelopLotWithFamilies(cIVYRLot*, cIVYRLotConfiguration*, Uint32, bool) override
    {
        return true;
    }
};

// Records each automation command line it is sent as its words.
class cAutomationRecorder final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are constants and nothing is ever deleted, because the recorder lives on the
    // test's stack and must not be destroyed by a Release.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    // A message that does not offer the command interface is accepted but leaves no line.
    bool DoMessage(cIKWMessage* message) override
    {
        void* raw = nullptr;
        if (!message->QueryInterface(kKWCommandMessageIID, &raw))
            return true;
        cKWRefPtr<cKWCommandMessage> command;
        // Attach takes over the reference that QueryInterface handed out; a plain assignment would
        // add a second one and leak the message.
        command.Attach(static_cast<cKWCommandMessage*>(raw));
        // The name comes from the map the test fills at registration. The words follow, each after
        // one space, giving for example "KWWinEnableUserInput 0 mouse keyboard".
        std::string line = names[message->GetType()];
        const cKWCommandParameters* input = command->GetInputParameters();
        for (Uint32 i = 0; input && i < input->GetParameterCount(); ++i)
        {
            cPXString word;
            input->GetValue(i).GetString(word);
            line += std::string(" ") + word.ToChar();
        }
        lines.push_back(line);
        return true;
    }
    std::map<Uint32, std::string> names;
    std::vector<std::string> lines;
};

// Compares position by position, so two lists with the same cells in a different order count as
// unequal.
bool SameCells(const std::vector<KWPoint>& a, const std::vector<KWPoint>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

class ScriptCommands : public cToolCityTest
{
protected:
    void SetUp() override
    {
        cToolCityTest::SetUp();
        kept = new cKeptToolNetworks(toolLog);
        // The base fixture has already installed its own manager as `networks`; this one takes its
        // place so that the tools can be kept, and TearDown puts the former back.
        testCity->subsystems[kVYRSubsystemNetworkManager] =
            static_cast<cIVYRNetworkManager*>(kept.get());
        // Has to follow the change of the subsystem table, or the commands would go on using the
        // pointers cached before it.
        CacheCitySubsystems();
        scene.camera = camera.get();
        VYRSetCurrent3DRender(&scene);
        set = new cVYRCityCommands();
        ASSERT_TRUE(set->Register());
    }
    void TearDown() override
    {
        // The set leaves the command server before its reference is dropped, so no command can be
        // delivered to it afterwards.
        set->Unregister();
        set.Reset();
        VYRSetCurrent3DRender(nullptr);
        // The kept tools go while their manager is still installed; then the original manager is
        // restored and cached before the base fixture takes the city down.
        kept->tools.clear();
        testCity->subsystems[kVYRSubsystemNetworkManager] =
            static_cast<cIVYRNetworkManager*>(networks.get());
        CacheCitySubsystems();
        cToolCityTest::TearDown();
    }
    // Runs the line; the output set of the run is kept in `out`.
    Sint32 Run(const std::string& line)
    {
        // A new output set for each run keeps a value left by an earlier line from passing as the
        // result of this one.
        out.Reset();
        EXPECT_TRUE(commands->CreateParameters(out.AsOutParam()));
        return commands->ExecuteCommandLine(line.c_str(), -1, out);
    }
    // Reads output value 0. If that is no number the expectation fails and -1 is returned, which
    // no test here expects as a cost.
    Sint64 Cost() const
    {
        Sint64 cost = -1;
        EXPECT_TRUE(out->GetValue(0).GetSint64(cost));
        return cost;
    }
    // Call this before the command runs: it replaces the demolition subsystem by the recorder and
    // refreshes the cache through which the service is found.
    void UseRecordingDemolition()
    {
        testCity->subsystems[kVYRSubsystemDemolition] = &recorded;
        CacheCitySubsystems();
    }

    cKWRefPtr<cKeptToolNetworks> kept;
    cTestRenderScene scene;
    cKWRefPtr<cVYRCameraControl> camera{cVYRCameraControl::New()};
    cKWRefPtr<cVYRCityCommands> set;
    cKWRefPtr<cKWCommandParameters> out;
    cRecordingDemolition recorded;
};

} // namespace

// The count runs 0 after `new`, 1 after the successful query, 2 after AddRef, then 1 and 0 on the
// two releases, and the set deletes itself at 0. Failed queries add no reference.
TEST(ScriptCommandSet, AnswersOnlyTheMessageTargetInterfaceAndDiesWithItsLastReference)
{
    bool destroyed = false;
    auto* probe = new cProbeCommands(&destroyed);
    // Starts as a non-null address, so a failed query that overwrote the pointer, even with null,
    // would be noticed.
    void* raw = &destroyed;
    EXPECT_FALSE(probe->QueryInterface(kKWUnknownIID, &raw));
    EXPECT_EQ(raw, &destroyed);
    EXPECT_FALSE(probe->QueryInterface(0x12345678, &raw));
    ASSERT_TRUE(probe->QueryInterface(kKWMessageTargetIID, &raw));
    EXPECT_EQ(raw, static_cast<cIKWMessageTarget*>(probe));
    EXPECT_EQ(probe->AddRef(), 2u);
    EXPECT_EQ(probe->Release(), 1u);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

// No command server exists here. Both calls still succeed, and repeating either one changes
// nothing: two Register calls are undone by a single Unregister.
TEST(ScriptCommandSet, RegistersAndUnregistersOnceWithoutAnyServer)
{
    cKWRefPtr<cProbeCommands> probe(new cProbeCommands());
    EXPECT_TRUE(probe->Unregister());
    EXPECT_FALSE(probe->IsRegistered());
    EXPECT_TRUE(probe->Register());
    EXPECT_TRUE(probe->Register());
    EXPECT_TRUE(probe->IsRegistered());
    EXPECT_TRUE(probe->Unregister());
    EXPECT_TRUE(probe->Unregister());
    EXPECT_FALSE(probe->IsRegistered());
    EXPECT_EQ(probe->GetCommandIds(), (std::set<Uint32>{kProbeCommand, kQuietCommand}));
}

TEST_F(ScriptCommands, TheFrameReadsArgumentsAndHandsResultsBack)
{
    cKWRefPtr<cProbeCommands> probe(new cProbeCommands());
    ASSERT_TRUE(probe->Register());
    // A second registration adds no second delivery.
    ASSERT_TRUE(probe->Register());

    // Words are counted from 0 after the command name: -12 is word 0, "word" is 3, "true" is 4,
    // "north" is 5 and "NONE" is 7. The "x" at 6 only moves the keyword away from the fixed
    // positions.
    EXPECT_EQ(Run("Probe -12 40 2.5 word true north x NONE"), 7);
    Sint32 s = 0;
    Uint32 u = 0;
    Float32 f = 0;
    bool b = false;
    cPXString text;
    EXPECT_TRUE(out->GetValue(0).GetSint32(s));
    EXPECT_EQ(s, -12);
    EXPECT_TRUE(out->GetValue(1).GetUint32(u));
    EXPECT_EQ(u, 40u);
    EXPECT_TRUE(out->GetValue(2).GetFloat32(f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(out->GetValue(3).GetString(text));
    EXPECT_STREQ(text.ToChar(), "word");
    for (Uint32 key : {4u, 5u, 6u})
    {
        EXPECT_TRUE(out->GetValue(key).GetBool(b));
        EXPECT_TRUE(b) << key;
    }
    EXPECT_EQ(probe->seen, std::vector<Uint32>{kProbeCommand});

    // Missing words read as 0, false and empty text; a keyword test of a missing word fails.
    EXPECT_EQ(Run("Probe"), 7);
    EXPECT_TRUE(out->GetValue(0).GetSint32(s));
    EXPECT_EQ(s, 0);
    EXPECT_TRUE(out->GetValue(3).GetString(text));
    EXPECT_STREQ(text.ToChar(), "");
    for (Uint32 key : {4u, 5u, 6u})
    {
        EXPECT_TRUE(out->GetValue(key).GetBool(b));
        EXPECT_FALSE(b) << key;
    }
    // A handler that writes nothing answers 0; the city set's ids do not reach the probe.
    EXPECT_EQ(Run("Quiet 1 2"), 0);
    Run("GetViewTarget");
    EXPECT_EQ(probe->seen, (std::vector<Uint32>{kProbeCommand, kProbeCommand, kQuietCommand}));

    EXPECT_TRUE(probe->Unregister());
    // Once the probe is unregistered its name is unknown to the server, which answers 2, and the
    // log stays at its three earlier entries.
    EXPECT_EQ(Run("Probe 1"), 2);
    EXPECT_EQ(probe->seen.size(), 3u);
}

TEST_F(ScriptCommands, PlaceNetworkLaysTheTypeItNamesBetweenTwoCells)
{
    struct sCase
    {
        const char* line;
        Sint32 result;
        Sint32 type;
        KWRect path;
    };
    // A type may be a word in any case or a number. 12 is accepted while 13 and -1 are refused
    // before a tool is made, which the cases mark with type -1.
    const sCase cases[] = {
        {"PlaceNetwork road 10 10 20 10", 0, 0, {10, 10, 20, 10}},
        {"PlaceNetwork LIGHTRAIL 1 2 3 4", 0, 8, {1, 2, 3, 4}},
        {"PlaceNetwork powerline 5 5 5 9", 0, 5, {5, 5, 5, 9}},
        {"PlaceNetwork 12 0 0 4 0", 0, 12, {0, 0, 4, 0}},
        // Missing coordinates count as 0.
        {"PlaceNetwork Street 7", 0, 3, {7, 0, 0, 0}},
        {"PlaceNetwork 13 10 10 20 10", 2, -1, {}},
        {"PlaceNetwork -1 10 10 20 10", 2, -1, {}},
        {"PlaceNetworkIntersection road 1 1 2 2", 2, -1, {}},
    };
    for (const sCase& c : cases)
    {
        // The tools and the log are emptied for each line, so the single tool and the single
        // "init" entry belong to this case.
        kept->tools.clear();
        toolLog.clear();
        EXPECT_EQ(Run(c.line), c.result) << c.line;
        if (c.type < 0)
        {
            EXPECT_TRUE(kept->tools.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(kept->tools.size(), 1u) << c.line;
        const cZoneDevTool& tool = *kept->tools.front();
        EXPECT_EQ(tool.type, static_cast<Uint32>(c.type)) << c.line;
        EXPECT_EQ(toolLog, std::vector<std::string>{"init " + std::to_string(c.type)});
        ASSERT_EQ(tool.paths.size(), 1u) << c.line;
        EXPECT_EQ(tool.paths.front(), c.path) << c.line;
        // The command's tool goes with the command; only the test's reference is left.
        EXPECT_EQ(tool.refs, 1u) << c.line;
    }

    // A refused placement answers 2; without a city nothing is made.
    kept->tools.clear();
    // The tool is still made and given its path; it is the tool's refusal that turns the answer
    // into 2, hence one tool with one path.
    kept->refuse = true;
    EXPECT_EQ(Run("PlaceNetwork road 1 1 1 1"), 2);
    ASSERT_EQ(kept->tools.size(), 1u);
    EXPECT_EQ(kept->tools.front()->paths.size(), 1u);
    kept->refuse = false;
    ClearVYRCity(testCity);
    kept->tools.clear();
    EXPECT_EQ(Run("PlaceNetwork road 1 1 2 1"), 2);
    EXPECT_TRUE(kept->tools.empty());
    SetVYRCity(testCity);
}

TEST_F(ScriptCommands, PlaceZoneZonesEveryRectangleOfTheLineAndAnswersTheCost)
{
    EXPECT_EQ(Run("PlaceZone 1 10 11 30 14"), 0);
    // The corners are inclusive: x from 10 to 30 is 21 cells and z from 11 to 14 is 4, so 84 cells
    // are charged, including those that become streets.
    EXPECT_EQ(Cost(), 21 * 4 * kCellCost);
    // The developer's streets take some of the zoned cells at once; none lies outside.
    int zoned = 0;
    // The scan goes one cell beyond the rectangle on each side, so an error of one in either
    // corner is caught.
    for (Sint32 x = 9; x <= 31; ++x)
        for (Sint32 z = 10; z <= 15; ++z)
        {
            const bool inside = x >= 10 && x <= 30 && z >= 11 && z <= 14;
            zoned += manager->GetZoneType(x, z) == 1 ? 1 : 0;
            if (!inside)
                EXPECT_EQ(manager->GetZoneType(x, z), 0) << x << "," << z;
        }
    EXPECT_GT(zoned, 40);

    // A second group is added; the third stops the collection (its x2 is not beyond its x1).
    EXPECT_EQ(Run("PlaceZone 4 40 40 41 41 50 50 51 51 60 60 60 61"), 0);
    // Two groups of 2 x 2 cells make 8. The third, 60 60 60 61, adds nothing to the cost.
    EXPECT_EQ(Cost(), 8 * kCellCost);
    EXPECT_EQ(manager->GetZoneType(50, 50), 4);
    EXPECT_EQ(manager->GetZoneType(60, 60), 0);
    // Cells beyond the city are left out before anything is allocated.
    EXPECT_EQ(Run("PlaceZone 2 62 0 2000000000 0 zur"), 0);
    // Of the columns 62 to 2000000000 only 62 and 63 lie in the city, in the single row 0, which
    // leaves 2 cells to pay for.
    EXPECT_EQ(Cost(), 2 * kCellCost);
    EXPECT_EQ(manager->GetZoneType(63, 0), 2);

    const char* refused[] = {
        "PlaceZone 1 20 20 10 20",          // inverted first rectangle
        "PlaceZone 1 20 20 20 10",          // inverted first rectangle
        "PlaceZone 1 100 100 120 120",      // no cell in the city
        "PlaceZone 1 -2000000000 -5 -1 -1", // no cell in the city
    };
    for (const char* line : refused)
        EXPECT_EQ(Run(line), 2) << line;
    ClearVYRCity(testCity);
    EXPECT_EQ(Run("PlaceZone 1 0 0 1 1"), 2);
    SetVYRCity(testCity);
    EXPECT_EQ(manager->GetZoneType(0, 0), 0);
}

// Uses the fixture's own demolition service, so this checks real removal and real prices; the next
// test replaces the service to examine the arguments.
TEST_F(ScriptCommands, DemolishTakesWhatStandsOnTheCellsThroughTheDemolitionService)
{
    BuiltLot({5, 5, 6, 6}, kVYRLotStateOccupied);
    cIVYROccupant* plant = Plant(20, 20);
    EXPECT_EQ(Run("Demolish 5 5 6 6 18 18 21 21 None"), 0);
    // The lot's building is priced with the plant; the plant goes at once.
    EXPECT_EQ(Cost(), 250 + kFloraCost);
    EXPECT_FALSE(Stands(plant));
    cIVYROccupant* outside = Plant(30, 30);
    // The rectangle covers column 29 only, and the plant stands at 30. Finding nothing to demolish
    // still counts as success, at a cost of 0.
    EXPECT_EQ(Run("Demolish 29 29 29 31 Explode"), 0);
    EXPECT_EQ(Cost(), 0);
    EXPECT_TRUE(Stands(outside));
}

TEST_F(ScriptCommands, DemolishCollectsItsRectanglesAndEffectWords)
{
    UseRecordingDemolition();
    const auto cells = [](KWRect r)
    {
        std::vector<KWPoint> out;
        for (Sint32 x = r.left; x <= r.right; ++x)
            for (Sint32 z = r.top; z <= r.bottom; ++z)
                out.push_back({x, z});
        return out;
    };
    struct sCase
    {
        const char* line;
        KWRect rect;
        size_t setCells;
        Uint32 mode;
        Uint32 flags;
    };
    // Without words the mode and the flags are both 1. The second line gives 100 + 36 = 136 cells
    // inside the bounding rectangle 0..25; in the third, x2 equals x1 in the second group, so only
    // the first 100 cells remain. The last is cut to x 0..3 and z 60..63, which is 16 cells.
    const sCase cases[] = {
        {"Demolish 5 5 5 5", {5, 5, 5, 5}, 1, 1, 1},
        {"Demolish 0 0 9 9 20 20 25 25", {0, 0, 25, 25}, 136, 1, 1},
        {"Demolish 0 0 9 9 20 20 20 25", {0, 0, 9, 9}, 100, 1, 1},
        {"Demolish 1 1 2 2 None", {1, 1, 2, 2}, 4, 1, 0},
        {"Demolish 1 1 2 2 none EXPLODE", {1, 1, 2, 2}, 4, 1, 2},
        {"Demolish 1 1 2 2 Zur", {1, 1, 2, 2}, 4, 0, 1},
        // Clipped to the city's 64 x 64 cells: no grid of the rectangle's size is made.
        {"Demolish 0 0 2000000000 2000000000", {0, 0, 63, 63}, 64 * 64, 1, 1},
        {"Demolish -5 60 3 2000000000", {0, 60, 3, 63}, 16, 1, 1},
    };
    for (const sCase& c : cases)
    {
        EXPECT_EQ(Run(c.line), 0) << c.line;
        EXPECT_EQ(Cost(), 40) << c.line;
        EXPECT_TRUE(recorded.execute) << c.line;
        EXPECT_EQ(recorded.rect, c.rect) << c.line;
        EXPECT_EQ(recorded.set.size(), c.setCells) << c.line;
        EXPECT_EQ(recorded.mode, c.mode) << c.line;
        EXPECT_EQ(recorded.flags, c.flags) << c.line;
    }
    // Both rectangles, and nothing between them.
    Run("Demolish 0 0 1 1 4 4 5 5");
    std::vector<KWPoint> both = cells({0, 0, 1, 1});
    for (const KWPoint& p : cells({4, 4, 5, 5}))
        both.push_back(p);
    EXPECT_TRUE(SameCells(recorded.set, both));

    // Sixteen groups at most: a seventeenth is not read.
    std::string line = "Demolish 0 0 0 0";
    // Adds sixteen groups to the one already in the line. The fifteenth spans x 45..46 and is the
    // sixteenth overall; the last would reach 49, so a right edge of 46 shows where reading
    // stopped.
    for (int group = 1; group <= 16; ++group)
        line += " " + std::to_string(group * 3) + " 0 " + std::to_string(group * 3 + 1) + " 1";
    Run(line);
    EXPECT_EQ(recorded.rect, (KWRect{0, 0, 46, 1}));

    // These lines must be turned down before the service is reached. The last one starts at 64,
    // one cell past the city's highest index 63.
    const int calls = recorded.calls;
    for (const char* refused : {"Demolish 9 0 8 0", "Demolish 0 9 0 8", "Demolish 64 64 70 70"})
        EXPECT_EQ(Run(refused), 2) << refused;
    EXPECT_EQ(recorded.calls, calls);
}

TEST_F(ScriptCommands, TheViewTargetIsReadAndSetInWorldUnitsOrCells)
{
    terrain.altitude = 12.5f;
    ASSERT_TRUE(camera->SetTarget({100.0f, 7.5f, 31.9f}));
    EXPECT_EQ(Run("GetViewTarget CELL"), 0);
    Sint32 cell = -1;
    EXPECT_TRUE(out->GetValue(0).GetSint32(cell));
    // Cells are 16 units wide and the division rounds down: 100 / 16 = 6.25 gives 6, and 31.9 / 16
    // is just under 2 and gives 1. In the cell form the second value is z, not the height.
    EXPECT_EQ(cell, 6);
    EXPECT_TRUE(out->GetValue(1).GetSint32(cell));
    EXPECT_EQ(cell, 1);
    EXPECT_EQ(Run("GetViewTarget"), 0);
    const Float32 expected[] = {100.0f, 7.5f, 31.9f};
    for (Uint32 key = 0; key < 3; ++key)
    {
        Float32 value = 0;
        EXPECT_TRUE(out->GetValue(key).GetFloat32(value));
        EXPECT_EQ(value, expected[key]) << key;
    }

    struct sCase
    {
        const char* line;
        Sint32 result;
        Vec3 target;
    };
    // The order matters, because the refused last line must leave the target of the line before
    // it. A cell is turned into its centre, 2 * 16 + 8 = 40 and 3 * 16 + 8 = 56, and a height of
    // -1 is replaced by the terrain's 12.5.
    const sCase cases[] = {
        {"SetViewTarget cell 2 3", 0, {40.0f, 12.5f, 56.0f}},
        {"SetViewTarget 0 500 -1 500", 0, {500.0f, 12.5f, 500.0f}},
        // The first word is not read: x is -1, y 500 and the missing z 0.
        {"SetViewTarget 500 -1 500", 0, {-1.0f, 500.0f, 0.0f}},
        // A height of exactly 0 stays.
        {"SetViewTarget at 8 0 9", 0, {8.0f, 0.0f, 9.0f}},
        // The camera refuses a target far beyond its bounds.
        {"SetViewTarget at 8 0 1e9", 2, {8.0f, 0.0f, 9.0f}},
    };
    for (const sCase& c : cases)
    {
        EXPECT_EQ(Run(c.line), c.result) << c.line;
        EXPECT_EQ(camera->GetTarget().x, c.target.x) << c.line;
        EXPECT_EQ(camera->GetTarget().y, c.target.y) << c.line;
        EXPECT_EQ(camera->GetTarget().z, c.target.z) << c.line;
    }

    // Without a camera or a city both commands fail.
    scene.camera = nullptr;
    EXPECT_EQ(Run("GetViewTarget"), 2);
    EXPECT_EQ(Run("SetViewTarget cell 1 1"), 2);
    scene.camera = camera.get();
    ClearVYRCity(testCity);
    EXPECT_EQ(Run("GetViewTarget"), 2);
    SetVYRCity(testCity);
}

TEST_F(ScriptCommands, PlaceLotPlacesAtTheCellsLowerCornerThroughThePlopTool)
{
    constexpr Uint32 kLot = 0x5100;
    cZoneDevConfiguration lot(kLot, 1, 1, {});
    offers.byId[kLot] = &lot;
    cBuildingLotDeveloper builder;
    costs.lotDeveloper = &builder;
    // Refused are the id 0, a line without words, and 4660, which is not among the offered lots.
    for (const char* line : {"PlaceLot 0 3 4 West", "PlaceLot", "PlaceLot 4660 3 4 West"})
        EXPECT_EQ(Run(line), 2) << line;
    EXPECT_EQ(developer->GetLot(3, 4, false), nullptr);

    // The id is written in decimal: 20736 is 0x5100, the configuration offered above.
    EXPECT_EQ(Run("PlaceLot 20736 3 4 West"), 0);
    const cIVYRLot* placed = developer->GetLot(3, 4, false);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(developer->GetLot(2, 3, false), nullptr);
    // The cells are taken now: a second lot there is refused.
    EXPECT_EQ(Run("PlaceLot 20736 3 4 0"), 2);
    // Without a city nothing is placed.
    ClearVYRCity(testCity);
    EXPECT_EQ(Run("PlaceLot 20736 10 10 West"), 2);
    SetVYRCity(testCity);
    EXPECT_EQ(developer->GetLot(10, 10, false), nullptr);
    // `lot` and `builder` are locals, so the fixture's pointers to them are cleared before they go
    // out of scope.
    offers.byId.clear();
    offers.SetLotConfiguration(&lot, false);
    costs.lotDeveloper = nullptr;
}

TEST_F(ScriptCommands, TheDragFormReplaysTheDragThroughTheAutomationCommands)
{
    cAutomationRecorder recorder;
    const KWCommandRecord automation[] = {
        {0x5c0a0101, "KWWinEnableUserInput", nullptr},
        {0x5c0a0102, "KWWinMoveCursorToPosition", nullptr},
        {0x5c0a0103, "KWWinGenerateInputEvent", nullptr},
    };
    // The recorder is the target of all three commands. The names are stored by id because a
    // delivered message carries the id, not the name.
    for (const KWCommandRecord& command : automation)
    {
        recorder.names[command.id] = command.name;
        ASSERT_TRUE(commands->RegisterCommand(command.id, command.name, nullptr, &recorder));
    }
    terrain.altitude = 0.0f;
    EXPECT_EQ(Run("PlaceNetwork road 3 4 9 4 true"), 2);
    // The drag lays nothing itself; the tool of the road is made and let go.
    ASSERT_EQ(kept->tools.size(), 1u);
    EXPECT_TRUE(kept->tools.front()->paths.empty());
    // The view is centred on the first cell.
    EXPECT_EQ(camera->GetTarget().x, 56.0f);
    // The centre of cell (3, 4): 3 * 16 + 8 = 56 and 4 * 16 + 8 = 72.
    EXPECT_EQ(camera->GetTarget().z, 72.0f);

    // Input is switched off, the cursor moves to the start, the button goes down, the cursor moves
    // to the end, the button goes up and input is switched on again.
    ASSERT_EQ(recorder.lines.size(), 6u);
    EXPECT_EQ(recorder.lines[0], "KWWinEnableUserInput 0 mouse keyboard");
    EXPECT_EQ(recorder.lines[2], "KWWinGenerateInputEvent cursorKey down left");
    EXPECT_EQ(recorder.lines[4], "KWWinGenerateInputEvent cursorKey up left");
    EXPECT_EQ(recorder.lines[5], "KWWinEnableUserInput 1 mouse keyboard");
    for (size_t i : {1u, 3u})
    {
        int x = 0, y = 0;
        char paced[8] = {};
        // The pixel positions depend on the projection, so they are parsed, not compared. The
        // result 3 also requires the literal 200 to match, and %7s leaves room in `paced` for the
        // terminating null.
        EXPECT_EQ(std::sscanf(recorder.lines[i].c_str(), "KWWinMoveCursorToPosition %d %d 200 %7s",
                              &x, &y, paced),
                  3)
            << recorder.lines[i];
        EXPECT_STREQ(paced, "true");
    }

    // Without a view transform no drag is played.
    recorder.lines.clear();
    scene.hasView = false;
    Run("PlaceNetwork road 3 4 9 4 1");
    EXPECT_TRUE(recorder.lines.empty());
    scene.hasView = true;
    // The server must forget the recorder before this function returns and the recorder is
    // destroyed.
    for (const KWCommandRecord& command : automation)
        commands->UnregisterCommand(command.id);
}

TEST(CityCommandCells, CollectionIsCutToTheCityBeforeAnyGridIsMade)
{
    cKWRefPtr<cKWCommandParameters> input(new cKWCommandParameters());
    const auto words = [&input](std::initializer_list<const char*> list)
    {
        // A new set for each list, so that words of a longer earlier list do not remain behind
        // those of a shorter one.
        input = new cKWCommandParameters();
        Uint32 key = 0;
        for (const char* word : list)
            input->SetValue(key++, cKWVariant(word));
    };
    const KWRect city{0, 0, 127, 127};
    // The extreme coordinates would overflow a 32-bit width if the rectangle were measured before
    // it is clipped. Cut first, both groups end inside the city and the grid is 128 x 128.
    words({"-2147483648", "-2147483648", "2147483647", "2147483647", "0", "0", "2147483647",
           "2147483647"});
    auto cells = cVYRCityCommands::CollectCells(input, 0, city);
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->GetRect(), city);
    EXPECT_EQ(cells->GetWidth() * cells->GetDepth(), 128u * 128u);
    // A first rectangle outside the city still lets a later one in.
    words({"500", "500", "600", "600", "3", "4", "5", "6"});
    cells = cVYRCityCommands::CollectCells(input, 0, city);
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->GetRect(), (KWRect{3, 4, 5, 6}));
    EXPECT_FALSE(cells->IsSet(500, 500));
    // Words that are no numbers read as 0, and so do the missing coordinates, so the result is the
    // single cell (0, 0).
    words({"abc", "def"});
    cells = cVYRCityCommands::CollectCells(input, 0, city);
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->GetRect(), (KWRect{0, 0, 0, 0}));
}
