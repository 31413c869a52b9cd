#include "city/VYRCityGlobals.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "tests/app/CheatCodeManagerStandIn.h"
#include "tests/city/CityFixture.h"
#include "tests/city/LotConfigurationFixture.h"
#include "tests/framework/MessageTestSupport.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <map>

namespace
{

std::string _Name(const cVYRCity& city)
{
    cPXString name;
    city.GetCityName(name);
    return name.str();
}

std::string _Mayor(const cVYRCity& city)
{
    cPXString name;
    city.GetMayorName(name);
    return name.str();
}

// The flora simulator as the city creates it, answering its own interface.
class cCityFlora final : public cFakeFlora
{
public:
    // Takes a reference for the caller on success. For any other id it returns false and leaves
    // out untouched.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRFloraSimulatorIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYRFloraSimulator*>(this);
        AddRef();
        return true;
    }
};

} // namespace

using CityGeometry = cCityTest;
using CitySubsystems = cCityTest;
using CityProperties = cCityTest;

TEST_F(CityGeometry, SizesAndCells)
{
    // Cell counts are the metres divided by 16 and rounded down: 4095.9 / 16 = 255.99 gives 255,
    // and 1000 / 16 = 62.5 gives 62. The size class does not go to the nearest size: 1000 metres,
    // less than the smallest exact size, still gets class 2.
    struct sCase
    {
        Float32 metres;
        Sint32 cells;
        Uint32 sizeClass;
    } cases[] = {{1024, 64, 0}, {2048, 128, 1}, {4096, 256, 2}, {4095.9f, 255, 2}, {1000, 62, 2}};
    for (const sCase& c : cases)
    {
        cVYRCity& city = MakeCity();
        EXPECT_TRUE(city.SetCitySize(c.metres, c.metres));
        EXPECT_EQ(city.GetCellCountX(), c.cells) << c.metres;
        EXPECT_EQ(city.GetCellCountZ(), c.cells) << c.metres;
        EXPECT_EQ(city.GetCitySizeClass(), c.sizeClass) << c.metres;
    }

    cVYRCity& city = MakeCity(128);
    Sint32 x = 0, z = 0;
    // 16 metres is already cell 1 and 31.999 still is. Below zero the division must round down,
    // not toward zero: -0.5 gives cell -1, where a plain cast would give 0 and pull outside points
    // into the city.
    city.WorldToCell(16.0f, 31.999f, x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(1, 1));
    city.WorldToCell(-0.5f, 0, x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(-1, 0));
    Float32 wx = 0, wz = 0;
    city.CellToWorld(2, 3, wx, wz);
    EXPECT_EQ(std::make_pair(wx, wz), std::make_pair(32.0f, 48.0f));
    // The centre lies half a cell past the corner: 2 * 16 + 8 = 40 and 3 * 16 + 8 = 56.
    city.CellCenterToWorld(2, 3, wx, wz);
    EXPECT_EQ(std::make_pair(wx, wz), std::make_pair(40.0f, 56.0f));
    // 128 cells have 129 corners along a side, so corner 128 belongs to the city while cell 128
    // does not.
    EXPECT_TRUE(city.IsCellCornerInCity(128, 128));
    EXPECT_FALSE(city.IsCellInCity(128, 128));
    EXPECT_TRUE(city.IsCellInCity(0, 127));
    EXPECT_FALSE(city.IsCellInCity(-1, 0));
    EXPECT_TRUE(city.IsPointInCity(0, 2047.9f));
    EXPECT_FALSE(city.IsPointInCity(2048, 0));
}

TEST_F(CityGeometry, SizeIsFixedOnceInitialised)
{
    cVYRCity& city = MakeCity(64);
    ASSERT_TRUE(city.Init());
    // A refused size must leave the grid as it was. Shutdown lifts the lock again.
    EXPECT_FALSE(city.SetCitySize(2048, 2048));
    EXPECT_EQ(city.GetCellCountX(), 64);
    city.Shutdown();
    EXPECT_TRUE(city.SetCitySize(2048, 2048));
}

TEST_F(CitySubsystems, InitCreatesInitialisesAndShutsDownInTheirOrders)
{
    cVYRCity& city = MakeCity(64);
    EXPECT_EQ(VYRGetCity(), &city);
    ASSERT_TRUE(city.Init());

    const std::vector<std::string> created = Logged("create");
    // 56 objects are made but 57 inits follow, because the zone developer is initialised through
    // two interfaces. The two orders differ: it is the sixth to be made and the eleventh to be
    // initialised.
    ASSERT_EQ(created.size(), 56u);
    EXPECT_EQ(created.front(), "cVYRSimulator");
    EXPECT_EQ(created[5], "cVYRZoneDeveloper");
    EXPECT_EQ(created.back(), "cVYRTutorialSystem");
    // The occupant manager is sized right after it was made, before the next creation.
    const auto made = std::find(log.begin(), log.end(), "create cVYROccupantManager");
    ASSERT_NE(made, log.end());
    // made + 1 is the log entry straight after the creation. The size is in metres: 64 cells * 16
    // = 1024.
    EXPECT_EQ(*(made + 1), "size 1024 1024");

    const std::vector<std::string> inits = Logged("init");
    ASSERT_EQ(inits.size(), 57u);
    EXPECT_EQ(inits[0], "cVYRSimulator");
    EXPECT_EQ(inits[1], "cVYRHistoryWarehouse");
    EXPECT_EQ(inits[10], "cVYRZoneDeveloper");
    EXPECT_EQ(inits[15], "cVYRZoneDeveloper") << "again, through its lot-manager interface";
    EXPECT_EQ(inits.back(), "cVYRCityDetailManager");

    // The lot manager is the zone developer itself; the automata managers share an id.
    EXPECT_EQ(static_cast<cIKWUnknown*>(city.GetLotManager()),
              static_cast<cIKWUnknown*>(city.GetZoneDeveloper()));
    EXPECT_NE(city.GetVehicleManager(), city.GetPedestrianManager());
    EXPECT_NE(city.GetAircraftManager(), nullptr);
    // Init publishes the terrain in the global cache, but not every subsystem gets there: the city
    // detail manager has no cached pointer although it was initialised.
    EXPECT_EQ(VYRGetCachedCitySubsystem(kVYRSubsystemTerrain), city.GetTerrain());
    EXPECT_EQ(VYRGetCachedCitySubsystem(kVYRSubsystemCityDetailManager), nullptr);

    // A second Init changes nothing.
    const size_t before = log.size();
    EXPECT_TRUE(city.Init());
    EXPECT_EQ(log.size(), before);

    log.clear();
    ASSERT_TRUE(city.Shutdown());
    // The cached pointer has to go with the subsystem, or users of the cache would keep a terrain
    // the city has released.
    EXPECT_EQ(VYRGetCachedCitySubsystem(kVYRSubsystemTerrain), nullptr);
    const std::vector<std::string> shutdowns = Logged("shutdown");
    ASSERT_EQ(shutdowns.size(), 57u);
    EXPECT_EQ(shutdowns.front(), "cVYRTutorialSystem");
    EXPECT_EQ(shutdowns.back(), "cVYRSimulator");
    // One release fewer than shutdowns: the zone developer is shut down through both interfaces
    // but is a single object.
    EXPECT_EQ(Logged("release").size(), 56u);
    EXPECT_EQ(city.GetTerrain(), nullptr);
    log.clear();
    EXPECT_TRUE(city.Shutdown());
    EXPECT_TRUE(log.empty());
}

TEST_F(CitySubsystems, OrdersFollowTheStepsOfTheTable)
{
    // Each order lists indexes into the table, and the member pointer picks the step it must agree
    // with. Steps count from 1, so position 0 must name the entry of step 1; checking every
    // position also rules out gaps and duplicates.
    for (auto [order, step] :
         {std::make_pair(VYRCitySubsystemInitOrder(), &sVYRCitySubsystemEntry::initStep),
          std::make_pair(VYRCitySubsystemShutdownOrder(), &sVYRCitySubsystemEntry::shutdownStep)})
        for (Uint32 i = 0; i < kVYRCitySubsystemCount; ++i)
            EXPECT_EQ(kVYRCitySubsystems[order[i]].*step, i + 1);
}

TEST_F(CitySubsystems, MissingSubsystemsAreSkipped)
{
    // Init must still succeed without these three and log the failure with the class name and id.
    com.missing = {kVYRSubsystemTerrain, kVYRSubsystemZoneDeveloper, kVYRSubsystemTutorialSystem};
    testing::internal::CaptureStderr();
    cVYRCity& city = MakeCity();
    ASSERT_TRUE(city.Init());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("cVYRCity::_CreateSubsystems : Could not create cTRNTerrain (e98f9525)"),
              std::string::npos)
        << errors;
    EXPECT_EQ(city.GetTerrain(), nullptr);
    // Absent without being listed, since the lot manager is obtained from the zone developer.
    EXPECT_EQ(city.GetLotManager(), nullptr);
    // The zone developer is missed twice, itself and as the lot manager.
    EXPECT_EQ(Logged("init").size(), 57u - 4);
    log.clear();
    city.Shutdown();
    EXPECT_EQ(Logged("shutdown").size(), 57u - 4);
    // Terrain and tutorial system cost one call each and the zone developer two, hence 4 above;
    // only three objects are absent, hence 3 here.
    EXPECT_EQ(Logged("release").size(), 56u - 3);
}

TEST_F(CityProperties, NamesAndTextAreCutOnCharacterBoundaries)
{
    cVYRCity& city = MakeCity();
    city.SetCityName(cPXString("Alpha"));
    city.SetCityName(cPXString("Beta"));
    city.SetCityName(cPXString("Gamma"));
    EXPECT_EQ(_Name(city), "Gamma");
    city.SetMayorName(cPXString("Ann"));
    city.SetMayorName(cPXString("Bob"));
    city.SetCityText(cPXString("one"));
    city.SetCityText(cPXString("two"));

    // "a" and 65 two-byte characters are 131 bytes: byte 128 falls inside a character, so both
    // names keep 127 bytes rather than half of one.
    std::string wide = "a";
    for (int i = 0; i < 65; ++i)
        wide += "\xc3\xa9";
    city.SetCityName(cPXString(wide));
    city.SetMayorName(cPXString(wide));
    // The 127 bytes are the first letter and 63 whole characters: 1 + 63 * 2.
    EXPECT_EQ(_Name(city), wide.substr(0, 127));
    EXPECT_EQ(_Mayor(city), wide.substr(0, 127));
    std::string text;
    for (int i = 0; i < 86; ++i)
        text += "\xe2\x82\xac"; // 258 bytes of three-byte characters
    city.SetCityText(cPXString(text));
    cPXString stored;
    city.GetCityText(stored);
    // 85 characters of three bytes are exactly 255, so the 86th is dropped whole.
    EXPECT_EQ(stored.str(), text.substr(0, 255));
}

TEST_F(CityProperties, EstablishingSendsOneMessagePerChange)
{
    cVYRCity& city = MakeCity();
    cKWRefPtr<cTestTarget> heard(new cTestTarget());
    messages->AddTarget(heard, kVYRMessageCityEstablished);
    messages->AddTarget(heard, kVYRMessageCityObliterated);
    // The second true is no change and sends nothing. These messages arrive during the call: no
    // queue is processed before the check.
    city.SetEstablished(true);
    city.SetEstablished(true);
    city.SetEstablished(false);
    EXPECT_EQ(heard->types,
              (std::vector<Uint32>{kVYRMessageCityEstablished, kVYRMessageCityObliterated}));
    messages->RemoveTarget(heard, kVYRMessageCityEstablished);
    messages->RemoveTarget(heard, kVYRMessageCityObliterated);
}

TEST_F(CityProperties, NameChangesArePosted)
{
    cVYRCity& city = MakeCity();
    cKWRefPtr<cTestTarget> heard(new cTestTarget());
    messages->AddTarget(heard, kVYRMessageCityNameChanged);
    messages->AddTarget(heard, kVYRMessageMayorNameChanged);
    city.SetCityName(cPXString("Alpha"));
    city.SetMayorName(cPXString("Ann"));
    // Unlike the established messages, these wait in the queue. The target hears them only once
    // ProcessQueue runs, in the order of the changes.
    EXPECT_TRUE(heard->types.empty());
    messages->ProcessQueue(10);
    EXPECT_EQ(heard->types,
              (std::vector<Uint32>{kVYRMessageCityNameChanged, kVYRMessageMayorNameChanged}));
    messages->RemoveTarget(heard, kVYRMessageCityNameChanged);
    messages->RemoveTarget(heard, kVYRMessageMayorNameChanged);
}

TEST_F(CityProperties, LocationLocksAndLevels)
{
    cVYRCity& city = MakeCity();
    Float32 longitude = 0, latitude = 0;
    city.GetLocation(longitude, latitude);
    EXPECT_FLOAT_EQ(longitude, 122.06f);
    EXPECT_EQ(city.GetHemisphere(), 1u);
    // Values out of range are clamped, not wrapped: longitude 200 becomes 180 rather than -160,
    // and latitude -95 becomes -90.
    city.SetLocation(200, -95);
    city.GetLocation(longitude, latitude);
    EXPECT_EQ(std::make_pair(longitude, latitude), std::make_pair(180.0f, -90.0f));
    city.SetLocation(-181, 0);
    city.GetLocation(longitude, latitude);
    EXPECT_EQ(longitude, -180.0f);
    EXPECT_EQ(city.GetHemisphere(), 2u);

    // Popping an empty lock stays at 0 instead of wrapping the unsigned count; otherwise a pop
    // returns what is left, here 1 of 2. The modal lock counts separately and is still 0 while a
    // disaster lock is held.
    EXPECT_EQ(city.PopDisasterLock(), 0u);
    city.PushDisasterLock();
    city.PushDisasterLock();
    EXPECT_TRUE(city.IsDisasterLocked());
    EXPECT_EQ(city.PopDisasterLock(), 1u);
    EXPECT_EQ(city.PopModalLock(), 0u);
    city.PushModalLock();
    EXPECT_EQ(city.GetModalLockCount(), 1u);

    EXPECT_EQ(city.AllocateSerialNumber(), 1u);
    EXPECT_EQ(city.AllocateSerialNumber(), 2u);
    // A level past the last is clamped, so 7 is stored as 2.
    city.SetDifficultyLevel(7);
    EXPECT_EQ(city.GetDifficultyLevel(), 2u);
}

TEST_F(CityProperties, CommandsReadAndChangeTheCity)
{
    cVYRCity& city = MakeCity(128);
    ASSERT_TRUE(city.Init());
    const auto run = [&](const char* line, cKWCommandParameters& output)
    { return commands->ExecuteCommandLine(line, -1, &output); };

    cKWRefPtr<cKWCommandParameters> output(new cKWCommandParameters());
    run("SetCityName Riverside", *output);
    run("SetMayorName Ada", *output);
    // Without an argument the command must leave the name alone instead of emptying it.
    run("SetCityName", *output);
    EXPECT_EQ(_Name(city), "Riverside");
    // Clearing first ensures that what is read from index 0 comes from this command and not from
    // an earlier one.
    output->Clear();
    run("GetMayorName", *output);
    cPXString text;
    output->GetParameterString(0, text);
    EXPECT_EQ(text.str(), "Ada");

    output->Clear();
    run("GetCitySize", *output);
    Sint32 x = 0, z = 0;
    output->GetValue(0).GetSint32(x);
    output->GetValue(1).GetSint32(z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(128, 128));

    output->Clear();
    EXPECT_EQ(run("SetCityEstablished false", *output), 2);
    EXPECT_FALSE(city.IsEstablished());
    output->Clear();
    // Without an argument this command means true, so it is run after an explicit false.
    run("SetCityEstablished", *output);
    EXPECT_TRUE(city.IsEstablished());
    output->Clear();
    run("GetCityEstablished", *output);
    bool established = false;
    output->GetValue(0).GetBool(established);
    EXPECT_TRUE(established);
    city.Shutdown();

    // Withdrawn with the city.
    output->Clear();
    EXPECT_EQ(run("GetCityName", *output), 2);
}

TEST_F(CityProperties, CheatCodesRenameWithTheirSecondWord)
{
    // The city is not initialised here; the messages are handed straight to DoMessage.
    cVYRCity& city = MakeCity();
    city.SetCityName(cPXString("Old"));
    const auto cheat = [&](Uint32 code, const char* text)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(0x230e27ac);
        cPXString typed(text);
        message->SetData1(code);
        message->SetDataPointer(2, static_cast<cIKWString*>(&typed));
        // The result is true even for a code the city does not act on, such as the last one below.
        EXPECT_TRUE(city.DoMessage(message));
    };
    // A text of one word holds no name, so the old one stays. With more words the second is taken
    // and the rest ignored; the code decides between city and mayor.
    cheat(0xea73fcc2, "WhyRUAsleep");
    EXPECT_EQ(_Name(city), "Old");
    cheat(0xea73fcc2, "WhyRUAsleep Newtown extra");
    EXPECT_EQ(_Name(city), "Newtown");
    cheat(0xea73fcd8, "GreetingsToMe Grace");
    EXPECT_EQ(_Mayor(city), "Grace");
    cheat(0x12345678, "Other Name");
    EXPECT_EQ(_Name(city), "Newtown");
}

namespace
{

// Keeps what the city registers and hands typed codes to the targets of every code.
class cCityCheatCodes : public cCheatCodeManagerStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // References are not counted: the object lives on the test's stack, so a release by the city
    // must not delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool RegisterCheatCode(Uint32 codeId, const cIKWString& word) override
    {
        // emplace keeps the first entry, so registering a code twice answers false.
        return words.emplace(codeId, word.ToChar()).second;
    }
    bool UnregisterCheatCode(Uint32 codeId) override { return words.erase(codeId) > 0; }
    bool AddNotificationTarget(cIKWMessageTarget* target, Uint32 codeId) override
    {
        return targets.emplace(codeId, target).second;
    }
    bool RemoveNotificationTarget(cIKWMessageTarget*, Uint32 codeId) override
    {
        return targets.erase(codeId) > 0;
    }
    // The typed text of a registered word reaches the targets of every code.
    void Type(const std::string& text)
    {
        // A word matches when the text begins with it, whatever follows. Delivery goes to the
        // target under key 0, which the city registers for all codes; without one, nothing is
        // sent.
        for (const auto& [id, word] : words)
            if (text.rfind(word, 0) == 0 && targets.count(0))
            {
                cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageCheatCode);
                cPXString typed(text);
                message->SetData1(id);
                message->SetDataPointer(2, static_cast<cIKWString*>(&typed));
                targets.at(0)->DoMessage(message);
            }
    }

    std::map<Uint32, std::string> words;
    std::map<Uint32, cIKWMessageTarget*> targets;
};

} // namespace

TEST_F(CityProperties, TheCityRegistersItsCheatCodesWhileItRuns)
{
    cCityCheatCodes cheats;
    // Must come before Init, which registers the words with the cached manager.
    VYRSetCachedCheatCodeManager(&cheats);
    cVYRCity& city = MakeCity();
    ASSERT_TRUE(city.Init());
    EXPECT_EQ(cheats.words, (std::map<Uint32, std::string>{{0xea73fcc2, "WhyRUAsleep"},
                                                           {0xea73fcd8, "GreetingsToMe"}}));
    ASSERT_EQ(cheats.targets.size(), 1u) << "one target, for every code";
    cheats.Type("WhyRUAsleep Newtown");
    cheats.Type("GreetingsToMe Grace");
    EXPECT_EQ(_Name(city), "Newtown");
    EXPECT_EQ(_Mayor(city), "Grace");
    city.Shutdown();
    EXPECT_TRUE(cheats.words.empty());
    EXPECT_TRUE(cheats.targets.empty());
    // The cache holds the address of a local object, so it is emptied before the test returns.
    VYRSetCachedCheatCodeManager(nullptr);
}

TEST_F(CitySubsystems, ATerrainRectangleUpdateReachesTheFloraWhenThereIsOne)
{
    const Sint32 rect[4] = {3, 4, 9, 12};
    com.missing = {kVYRSubsystemFloraSimulator};
    testing::internal::CaptureStderr();
    cVYRCity& bare = MakeCity(64);
    // The result is kept and asserted after the capture ends, since a failing ASSERT_TRUE returns
    // at once and would leave stderr captured.
    const bool started = bare.Init();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);
    // Having no flora simulator does not make the update fail.
    EXPECT_TRUE(bare.UpdateTerrainRect(rect));
    bare.Shutdown();

    cCityFlora flora;
    com.missing.clear();
    // The city now receives this local object as its flora simulator. The rectangle must reach it
    // once, with its four numbers in the same order.
    com.provided[kVYRSubsystemFloraSimulator] = &flora;
    cVYRCity& city = MakeCity(64);
    ASSERT_TRUE(city.Init());
    EXPECT_TRUE(city.UpdateTerrainRect(rect));
    EXPECT_EQ(flora.changedRects, (std::vector<std::vector<Sint32>>{{3, 4, 9, 12}}));
    city.Shutdown();
    // The city lets go of the flora before the flora goes.
    this->city.Reset();
    com.provided.clear();
}
