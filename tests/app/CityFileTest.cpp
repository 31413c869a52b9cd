/*
 * Takes the running application through new, saved, loaded, closed and quit cities and checks the
 * files on disk, the order of messages and the state that comes back. A save is written to a
 * temporary file beside the target; a backup with "_" after the target's name stands while the new
 * file takes over, and is then deleted. The fixture's cGridKeeper notes the city messages and adds
 * a record of its own to each save, as a subsystem would. Other tests block a save with a folder
 * in the backup's place or kill a child process in the middle of one.
 */
#include "AppFixture.h"
#include "app/VYRAppMessages.h"
#include "app/VYRGameHelpers.h"
#include "app/VYRSaveVersion.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cVYRCheatCodeManager.h"
#include "automata/VYRAutomataFlight.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZurGrid.h"
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRConfirmDialog.h"
#include "gameui/cIVYRTokenExpander.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "resdb/cKWReadRecordRef.h"
#include "resdb/cKWWriteRecordRef.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/city/OccupantFixture.h"
#include "util/PXFileSystem.h"
#include "util/cPXFileVersionInfo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace
{

constexpr Uint32 kGridRecordType = 0x7e190001;
constexpr Uint32 kGridRecordGroup = 0x7e190002;
constexpr Uint32 kCityProperty = 0x7e190010;
// The record with the save's version number, which one test rewrites or removes to see which
// versions load.
const cKWPersistResourceKey kSaveVersionKey{0xea3ff4f5, 0xea3ff506, 0xea3ff4f5};

// This table also decides what the keeper listens to, through Keys. A message added here turns up
// in the event lists that the tests compare exactly.
const std::map<Uint32, std::string> kMessageNames = {
    {kVYRMessagePreLoad, "PreLoad"},
    {kVYRMessageLoad, "Load"},
    {kVYRMessagePostLoad, "PostLoad"},
    {kVYRMessagePreSave, "PreSave"},
    {kVYRMessageSaveBegin, "SaveBegin"},
    {kVYRMessageSave, "Save"},
    {kVYRMessagePostSave, "PostSave"},
    {kVYRMessagePreCityInit, "PreCityInit"},
    {kVYRMessagePostCityInit, "PostCityInit"},
    {kVYRMessagePostAppServicesInit, "PostAppServicesInit"},
    {kVYRMessagePostAppServicesInitComplete, "PostAppServicesInitComplete"},
    {kVYRMessagePostCityInitComplete, "PostCityInitComplete"},
    {kVYRMessagePreCityShutdown, "PreCityShutdown"},
    {kVYRMessagePostCityShutdown, "PostCityShutdown"},
};

// Stands for a city subsystem: it writes a grid record of its own while the city is saved and
// reads it back when the city is loaded; it writes down the city messages it hears, in order.
class cGridKeeper : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The keeper is a member of the fixture, so its reference counts are fixed and do nothing.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }

    bool DoMessage(cIKWMessage* message) override
    {
        const Uint32 type = message->GetType();
        // The lookup throws for an unlisted type, which cannot happen while the keeper is
        // registered with Keys alone.
        std::string entry = kMessageNames.at(type);
        // Both init messages carry in their second value whether the city is new, and the note
        // keeps that apart.
        if (type == kVYRMessagePreCityInit || type == kVYRMessagePostCityInit)
            entry += message->GetData2() ? " new" : " loaded";
        events.push_back(entry);
        // The region binds a new city to its size before it starts; here the test does.
        if (type == kVYRMessagePreCityInit && message->GetData2())
            static_cast<cIVYRCity*>(message->GetObject1())->SetCitySize(1024, 1024);
        if (type == kVYRMessagePreSave)
        {
            // Object 2 is the path being written and object 3 the path the save will end up under.
            temporaryPath = message->GetDataAs<cIKWString>(2)->ToChar();
            finalPath = message->GetDataAs<cIKWString>(3)->ToChar();
        }
        if (type == kVYRMessageSave)
        {
            // A record can be opened once at a time: the header cannot while it is written.
            cKWWriteRecordRef header(message->GetDataAs<cIKWUnknown>(1), 0x49dd6f4c, 0x49dd6f4e, 1,
                                     1);
            // A second opening that fails shows the header record is still being written, so
            // subsystems write their records while the header is open.
            headerOpenAtSave = !header.IsValid();
            _WriteGrid(message->GetDataAs<cIKWUnknown>(1));
        }
        if (type == kVYRMessageLoad)
        {
            loadedPath = message->GetDataAs<cIKWString>(2)->ToChar();
            _ReadGrid(message->GetDataAs<cIKWUnknown>(1));
        }
        return true;
    }

    std::vector<std::string> events;
    std::vector<Uint8> cells = {3, 1, 4, 1, 5};
    // Kept apart from cells, so that a comparison shows what the file gave back and not what was
    // written.
    std::vector<Uint8> readCells;
    std::string temporaryPath;
    std::string finalPath;
    std::string loadedPath;
    bool headerOpenAtSave = false;

private:
    void _WriteGrid(cIKWUnknown* segment)
    {
        void* raw = nullptr;
        ASSERT_TRUE(KWGetCOM()->GetClassObject(kVYRZurGridUint8CID, kVYRZurGridIID, &raw));
        cKWRefPtr<cIVYRZurGridUint8> grid;
        // Attach takes over the reference that came with raw; a plain assignment would count it a
        // second time.
        grid.Attach(static_cast<cIVYRZurGridUint8*>(raw));
        grid->Init();
        grid->SetCellSize(8);
        for (Uint32 i = 0; i < cells.size(); ++i)
            grid->SetCellValue(static_cast<Sint32>(i), 0, cells[i]);
        cKWWriteRecordRef record(segment, kGridRecordType, kGridRecordGroup, 1, 1);
        ASSERT_TRUE(record.IsValid());
        ASSERT_TRUE(VYRWriteObjectRef(*record.mpRecord, grid));
    }
    void _ReadGrid(cIKWUnknown* segment)
    {
        cKWReadRecordRef record(segment, kGridRecordType, kGridRecordGroup, 1);
        ASSERT_TRUE(record.IsValid());
        void* raw = nullptr;
        ASSERT_TRUE(VYRReadObjectRef(*record.mpRecord, kVYRZurGridIID, &raw, true));
        ASSERT_NE(raw, nullptr);
        cKWRefPtr<cIVYRZurGridUint8> grid;
        grid.Attach(static_cast<cIVYRZurGridUint8*>(raw));
        // Without this a second load would add its cells to those of the first.
        readCells.clear();
        for (Uint32 i = 0; i < cells.size(); ++i)
            readCells.push_back(grid->GetCellValue(static_cast<Sint32>(i), 0));
    }
};

// Ends its own process at once when it hears its message: a kill at that point of a save.
class cKiller : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage*) override
    {
        // SIGKILL cannot be caught, so no destructor or exit handler tidies up and the files stay
        // as they are at this instant.
        std::raise(SIGKILL);
        return true;
    }
};

// The events of a folder's entries, queued by the system as they happen.
class cFolderWatch
{
public:
    cFolderWatch(const std::string& folder, Uint32 mask) : mFile(inotify_init1(IN_CLOEXEC))
    {
        mbWatching = mFile >= 0 && inotify_add_watch(mFile, folder.c_str(), mask) >= 0;
    }
    ~cFolderWatch()
    {
        if (mFile >= 0)
            close(mFile);
    }
    // A copy would close the same descriptor a second time.
    cFolderWatch(const cFolderWatch&) = delete;
    cFolderWatch& operator=(const cFolderWatch&) = delete;

    bool IsWatching() const { return mbWatching; }
    // The events queued so far, as (what happened, name), in order.
    std::vector<std::pair<Uint32, std::string>> Take()
    {
        std::vector<std::pair<Uint32, std::string>> events;
        pollfd ready{mFile, POLLIN, 0};
        // Room for one event with the longest possible name. A read into a buffer too small for
        // the next event fails, and the alignment is needed for the cast below.
        alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
        // A timeout of 0 takes what is queued and returns; without the poll, read would block once
        // the queue is empty.
        while (poll(&ready, 1, 0) > 0)
        {
            const ssize_t got = read(mFile, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (char* at = buffer; at < buffer + got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                events.emplace_back(event->mask, event->len ? event->name : "");
                // Events vary in length: len counts the name with its padding and is 0 when the
                // event concerns the folder itself.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return events;
    }

private:
    int mFile;
    bool mbWatching = false;
};

// An occupant as the manager's queries show it: its type and its ground box.
struct sPlaced
{
    Uint32 type;
    Float32 x0, z0, x1, z1;
    // Gives both the order for sorting and the equality for comparing. Exact comparison of the
    // floats works because the boxes below use whole numbers.
    auto operator<=>(const sPlaced&) const = default;
};

sPlaced PlacedOf(cIVYROccupant& occupant)
{
    Float32 minimum[3];
    Float32 maximum[3];
    occupant.GetBoundingBox(minimum, maximum);
    // Elements 0 and 2 are x and z; the height in element 1 is left out.
    return {occupant.GetOccupantType(), minimum[0], minimum[2], maximum[0], maximum[2]};
}

// Two of one type, one across several sectors.
const sPlaced kOccupants[] = {
    {0x7e190101, 100, 100, 132, 132},
    {0x7e190102, 200, 300, 264, 400},
    {0x7e190101, 500, 600, 510, 610},
};

cIKWUnknown* MakeTestOccupant()
{
    // Makes an empty occupant; its type and box are expected to come from the save.
    return static_cast<cIVYROccupant*>(new cTestOccupant());
}

std::vector<Uint32> Keys()
{
    std::vector<Uint32> keys;
    for (const auto& [type, name] : kMessageNames)
        keys.push_back(type);
    return keys;
}

// The names of a folder's entries, sorted.
std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The order of a directory listing is not fixed, and callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// A save's own temporary file: "PX_", a number, ".tmp".
bool IsSaveTemporary(const std::string& name)
{
    // "PX_" and ".tmp" take 7 characters, so a longer name has at least one between them, and each
    // of those must be a digit: PX_1.tmp passes, PX_notes.tmp does not.
    return name.size() > 7 && name.starts_with("PX_") && name.ends_with(".tmp") &&
           std::all_of(name.begin() + 3, name.end() - 4,
                       [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// Starts the application for each test, with the region folder Oak to save into and the keeper
// listening. Tests reach the open city through City, which may be used only while there is one.
class CityFileTest : public cAppFixture
{
protected:
    void SetUp() override
    {
        cAppFixture::SetUp();
        WritePackedFile("inst/one.dat", {});
        WritePackedFile("inst/two.dat", {});
        WritePackedFile("inst/three.dat", {});
        MakeFolder("Regions/Oak");
        // Saved occupants are made again by class id when the city is read.
        static const bool registered =
            VYRGetCOMDirector().RegisterClass(kTestOccupantCID, MakeTestOccupant);
        // The registration is a static initialiser, so it happens once in the process although
        // SetUp runs for each test.
        ASSERT_TRUE(registered);
        ASSERT_TRUE(Start());
        // What the start-up's screen posted belongs to the start, not to the first city.
        Drain();
        ASSERT_TRUE(KWAddNotifications(Keys(), &keeper));
    }
    void TearDown() override
    {
        // The message server knows the keeper by pointer only, so it is taken out before the
        // application goes down.
        KWRemoveNotifications(Keys(), &keeper);
        cAppFixture::TearDown();
    }

    std::string CityPath(const std::string& name = "City - Oak Hill.vyr") const
    {
        return PathOf("Regions/Oak/" + name);
    }
    void Drain() { app->DrainMessageQueue(100, 500, 5000); }
    // Dereferences without a check: calling this with no open city is an error of the test.
    cIVYRCity& City() { return *app->GetCity(); }
    std::string CityName()
    {
        cPXString name;
        City().GetCityName(name);
        return name.ToChar();
    }
    cIVYROccupantManager& Occupants()
    {
        return *static_cast<cIVYROccupantManager*>(City().GetOccupantManager());
    }
    void InsertOccupants()
    {
        for (const sPlaced& placed : kOccupants)
        {
            cKWRefPtr<cTestOccupant> occupant(
                new cTestOccupant(placed.x0, placed.z0, placed.x1, placed.z1));
            occupant->SetType(placed.type);
            ASSERT_TRUE(occupant->Init());
            ASSERT_TRUE(Occupants().InsertOccupant(occupant, 0));
        }
    }
    // The manager finds every occupant as placed: in the whole city, at its centre among its
    // type, by its home sector, and by type.
    void ExpectOccupantsAsPlaced()
    {
        cVYROccupantRefList list;
        // The null arguments set no limits, and the largest Uint32 stands for no cap on the number
        // found.
        ASSERT_TRUE(Occupants().GetOccupants(list, nullptr, nullptr, nullptr,
                                             std::numeric_limits<Uint32>::max()));
        std::vector<sPlaced> found;
        for (const cKWRefPtr<cIVYROccupant>& occupant : list)
            found.push_back(PlacedOf(*occupant));
        // The list is used again further down, so what it holds is given back first.
        Occupants().ReleaseOccupantList(list);
        std::vector<sPlaced> expected(std::begin(kOccupants), std::end(kOccupants));
        // The manager promises no order, so both lists are sorted before they are compared.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
        for (const sPlaced& placed : kOccupants)
        {
            cKWRefPtr<cIVYROccupant> occupant;
            // Asks at the middle of the box: for the first occupant that is x = (100 + 132) / 2 =
            // 116 and the same for z.
            ASSERT_TRUE(Occupants().GetOccupantAtPointOfType(
                occupant.AsOutParam(), (placed.x0 + placed.x1) / 2, (placed.z0 + placed.z1) / 2,
                placed.type))
                << placed.x0;
            EXPECT_EQ(PlacedOf(*occupant), placed);
            EXPECT_TRUE(occupant->IsInitialized());
            EXPECT_TRUE(Occupants().ContainsOccupant(occupant, false, nullptr, nullptr));
        }
        ASSERT_TRUE(Occupants().GetOccupantsInBoxOfType(list, nullptr, nullptr, kOccupants[0].type,
                                                        std::numeric_limits<Uint32>::max()));
        // The first and the third occupant share this type.
        EXPECT_EQ(list.size(), 2u);
        Occupants().ReleaseOccupantList(list);
    }

    // A new city named so, saved at the path.
    void SaveNewCity(const std::string& name, const std::string& path)
    {
        // Meant for when no city is open: with one open, the application first wants to ask the
        // player. The new city is left open after the save.
        ASSERT_TRUE(app->NewCity(nullptr));
        City().SetCityName(cPXString(name));
        ASSERT_TRUE(app->SaveCity(cPXString(path), false));
    }
    // The save file's record of the key set to the bytes, or removed.
    void SetRecord(const std::string& path, const cKWPersistResourceKey& key,
                   std::optional<std::string> bytes)
    {
        // Edits the packed file directly, past the application, and the tests close the city
        // before they call this.
        cKWRefPtr<cKWDBSegmentPackedFile> file(new cKWDBSegmentPackedFile());
        ASSERT_TRUE(file->InitDefault());
        ASSERT_TRUE(file->SetPath(cPXString(path)));
        ASSERT_TRUE(file->Open(true, true));
        if (bytes)
            ASSERT_TRUE(file->WriteRecord(key, bytes->data(), static_cast<Uint32>(bytes->size())));
        else
            ASSERT_TRUE(file->DeleteRecord(key));
        ASSERT_TRUE(file->Close());
    }

    cGridKeeper keeper;
};

TEST_F(CityFileTest, ANewCitySavedClosedAndOpenedComesBackAsItWas)
{
    ASSERT_TRUE(app->NewCity(nullptr));
    // The services start between the two init messages, and the two Complete messages close the
    // sequence.
    EXPECT_EQ(keeper.events, (std::vector<std::string>{
                                 "PreCityInit new", "PostAppServicesInit", "PostCityInit new",
                                 "PostAppServicesInitComplete", "PostCityInitComplete"}));
    City().SetCityName(cPXString("Oak Hill"));
    cKWRefPtr<cIKWPropertyHolder> properties;
    ASSERT_TRUE(City().QueryInterface(kKWPropertyHolderIID, properties.AsPPVoid()));
    ASSERT_TRUE(properties->SetPropertyUint32(kCityProperty, 0xcafe, false));
    // The property holder is the city behind another interface, so a reference kept here would
    // outlast the close below.
    properties.Reset();
    const Uint32 cityId = City().GetCityID();
    InsertOccupants();
    ExpectOccupantsAsPlaced();

    // Emptied before each stage, so that the exact list compared next holds that stage alone.
    keeper.events.clear();
    ASSERT_TRUE(app->SaveCity(cPXString(CityPath()), false));
    EXPECT_EQ(keeper.events,
              (std::vector<std::string>{"PreSave", "SaveBegin", "Save", "PostSave"}));
    EXPECT_TRUE(keeper.headerOpenAtSave) << "the save is announced before the header is closed";
    EXPECT_EQ(keeper.finalPath, CityPath());
    // A file in the target's folder can take its name by a rename within one file system; from
    // elsewhere it might have to be copied, which a kill could cut in half.
    EXPECT_EQ(std::filesystem::path(keeper.temporaryPath).parent_path(),
              std::filesystem::path(CityPath()).parent_path())
        << "the new file is made beside the target";
    EXPECT_FALSE(PXFileExists(cPXString(keeper.temporaryPath)));
    EXPECT_FALSE(PXFileExists(cPXString(CityPath() + "_"))) << "the backup goes after a save";
    cPXString path;
    City().GetSaveFilePath(path);
    EXPECT_EQ(path.ToChar(), CityPath());

    keeper.events.clear();
    ASSERT_TRUE(app->CloseCity());
    Drain();
    EXPECT_EQ(app->GetCity(), nullptr);
    EXPECT_FALSE(app->CloseCity()) << "nothing is open any more";
    EXPECT_EQ(keeper.events, (std::vector<std::string>{"PreCityShutdown", "PostCityShutdown"}));

    keeper.events.clear();
    ASSERT_TRUE(app->LoadCity(cPXString(CityPath()), nullptr));
    // The file is read in full, from PreLoad to PostLoad, before the city starts. From there on
    // the order is that of a new city, marked as loaded.
    EXPECT_EQ(keeper.events,
              (std::vector<std::string>{"PreLoad", "Load", "PostLoad", "PreCityInit loaded",
                                        "PostAppServicesInit", "PostCityInit loaded",
                                        "PostAppServicesInitComplete", "PostCityInitComplete"}));
    EXPECT_EQ(keeper.loadedPath, CityPath());
    EXPECT_EQ(keeper.readCells, keeper.cells);
    EXPECT_EQ(CityName(), "Oak Hill");
    // The id belongs to the city and not to the session, so it has to survive the file.
    EXPECT_EQ(City().GetCityID(), cityId);
    ASSERT_TRUE(City().QueryInterface(kKWPropertyHolderIID, properties.AsPPVoid()));
    Uint32 value = 0;
    EXPECT_TRUE(properties->GetPropertyUint32(kCityProperty, value));
    EXPECT_EQ(value, 0xcafeu);
    ExpectOccupantsAsPlaced();
    City().GetSaveFilePath(path);
    EXPECT_EQ(path.ToChar(), CityPath());
}

// The traffic map is read before the city whose size it must fit; what it held comes back.
namespace
{
// A class id of its own makes the load build this class again and not the plain test occupant,
// which would start without delay.
constexpr Uint32 kSlowOccupantCID = 0x7e5d00a1;

// An occupant whose start takes as long as the test says: a loaded city starts its occupants
// with the occupant manager.
class cSlowOccupant : public cTestOccupant
{
public:
    using cTestOccupant::cTestOccupant;
    bool Init() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(startMs));
        return cTestOccupant::Init();
    }
    Uint32 GetClassID() const override { return kSlowOccupantCID; }
    // Static because the load creates the occupants itself, so a test has no object on which to
    // set the delay.
    static inline int startMs = 0;
};
} // namespace

// While the city's subsystems start, the loading screen hears a progress message that only
// keeps it moving, at most two a second: each one redraws it.
// Closing a city pauses the program's animation ticks; the next city, new or read from its file,
// runs on them again, or its terrain, automata and animations would stand still.
TEST_F(CityFileTest, TheNextCityOfASessionRunsTheAnimationTicksAgain)
{
    cKWRefPtr<cIVYRAnimationTickManager> ticks;
    ASSERT_TRUE(KWGetSystemService(kVYRAnimationTickManagerSysServiceId,
                                   kVYRAnimationTickManagerIID, ticks));
    SaveNewCity("Oak Hill", CityPath());
    EXPECT_FALSE(ticks->IsPaused());
    // Each entry opens a city when called, after the loop has closed the one before. The second
    // entry thus follows the new city that the first one opened and loads the file saved above.
    const std::pair<const char*, std::function<bool()>> next[] = {
        {"a new city", [this] { return app->NewCity(nullptr); }},
        {"a saved city", [this] { return app->LoadCity(cPXString(CityPath()), nullptr); }},
    };
    for (const auto& [name, open] : next)
    {
        ASSERT_TRUE(app->CloseCity()) << name;
        // Shows that the close really paused the ticks; otherwise the check after the opening
        // would prove nothing.
        EXPECT_TRUE(ticks->IsPaused()) << "while no city is open, before " << name;
        ASSERT_TRUE(open()) << name;
        EXPECT_FALSE(ticks->IsPaused()) << name;
    }
}

TEST_F(CityFileTest, TheCitysStartKeepsTheLoadingScreenMovingTwiceASecond)
{
    using tClock = std::chrono::steady_clock;
    static const bool registered = VYRGetCOMDirector().RegisterClass(
        kSlowOccupantCID,
        []() -> cIKWUnknown* { return static_cast<cIVYROccupant*>(new cSlowOccupant()); });
    ASSERT_TRUE(registered);
    struct sProgress : cIKWMessageTarget
    {
        bool QueryInterface(Uint32, void**) override { return false; }
        Uint32 AddRef() override { return 1; }
        Uint32 Release() override { return 1; }
        bool DoMessage(cIKWMessage* message) override
        {
            const Uint32 type = message->GetType();
            if (type == kVYRMessagePreCityInit)
                started = tClock::now();
            else if (type == kVYRMessagePostAppServicesInit && !ended)
                ended = tClock::now();
            // The city view's set-up tells its own step once, with the value that only keeps the
            // screen moving: the city's start is what is timed here.
            else if (type == kVYRMessageProgressMessage && message->GetData1() != 2)
            {
                const auto* text = dynamic_cast<const cIKWString*>(message->GetObject1());
                // A message without a string is noted as "?", which fails the check for an empty
                // text.
                sent.push_back({tClock::now(), message->GetData1(), text ? text->ToChar() : "?"});
            }
            return true;
        }
        struct sSent
        {
            tClock::time_point at;
            Uint32 value;
            std::string text;
        };
        std::optional<tClock::time_point> started, ended;
        std::vector<sSent> sent;
    };
    const std::vector<Uint32> types = {kVYRMessagePreCityInit, kVYRMessagePostAppServicesInit,
                                       kVYRMessageProgressMessage};
    const auto ms = [](tClock::duration d)
    { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    // Messages keep their distance, and come only while the subsystems start.
    const auto expectSpaced = [&](const sProgress& progress)
    {
        ASSERT_TRUE(progress.started && progress.ended);
        // The start counts as the message before the first, so the first one also has to wait its
        // half second.
        tClock::time_point last = *progress.started;
        for (const auto& sent : progress.sent)
        {
            EXPECT_EQ(sent.value, 1u);
            EXPECT_EQ(sent.text, "");
            // Half a second is 500 ms; the limit of 490 leaves room for timing and for the
            // rounding down to whole milliseconds.
            EXPECT_GE(ms(sent.at - last), 490) << "too soon after the one before";
            EXPECT_LE(sent.at, *progress.ended);
            last = sent.at;
        }
    };

    sProgress created;
    ASSERT_TRUE(KWAddNotifications(types, &created));
    ASSERT_TRUE(app->NewCity(nullptr));
    KWRemoveNotifications(types, &created);
    // A quick start may send no message at all, which is accepted here; only the loaded city has
    // to send one.
    expectSpaced(created);
    // Two occupants that start slowly, three tenths of a second each, within one subsystem.
    for (Float32 x : {16.0f, 64.0f})
    {
        cKWRefPtr<cSlowOccupant> occupant(new cSlowOccupant(x, 16, x + 16, 32));
        // The delay is still 0 here, so building the first city costs no time.
        ASSERT_TRUE(occupant->Init());
        ASSERT_TRUE(Occupants().InsertOccupant(occupant, 0));
    }
    ASSERT_TRUE(app->SaveCity(cPXString(CityPath()), false));
    ASSERT_TRUE(app->CloseCity());

    sProgress loaded;
    cSlowOccupant::startMs = 300;
    ASSERT_TRUE(KWAddNotifications(types, &loaded));
    const bool opened = app->LoadCity(cPXString(CityPath()), nullptr);
    KWRemoveNotifications(types, &loaded);
    // Set back before the assertion, which would leave the test on a failed load and pass the
    // delay on to the next one.
    cSlowOccupant::startMs = 0;
    ASSERT_TRUE(opened);
    expectSpaced(loaded);
    // Two occupants at 300 ms each make at least 600 ms between the two messages.
    EXPECT_GE(ms(*loaded.ended - *loaded.started), 600);
    // The occupant manager's start of over half a second is followed by a message.
    EXPECT_FALSE(loaded.sent.empty());
}

TEST_F(CityFileTest, TheTrafficMapComesBackWithTheCity)
{
    const auto trafficMap = [this]
    {
        cKWRefPtr<cIVYRTrafficNetworkMap> map;
        // Looked up again after the load, because the city that is opened has a map of its own.
        EXPECT_TRUE(City().GetTrafficNetworkMap()->QueryInterface(kVYRTrafficNetworkMapIID,
                                                                  map.AsPPVoid()));
        return cKWRefPtr<cVYRTrafficNetworkMap>(static_cast<cVYRTrafficNetworkMap*>(map.get()));
    };
    ASSERT_TRUE(app->NewCity(nullptr));
    // A road piece in the last row, so that a grid of the wrong shape would lose or move it.
    constexpr Sint32 kX = 5, kZ = 63;
    cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
    // Cells are 16 wide, so the piece starts at x = 80 and z = 1008 and ends at z = 1024, the edge
    // of the 1024 city. Row 63 is the last of its 64 rows.
    const Float32 x0 = 16.0f * kX, z0 = 16.0f * kZ;
    const Float32 corners[4][3] = {
        {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
    ASSERT_TRUE(piece->InitWithCorners(corners));
    cKWRefPtr<cVYRTrafficNetworkMap> map = trafficMap();
    ASSERT_TRUE(map->InsertCellRecord(kX, kZ, piece));
    // 321 does not fit in one byte, so a weight cut short on its way through the file would show.
    map->GetCellPieces(kX, kZ)->edgeWeight[2] = 321;
    // Copied out by value, since the map is let go before the city closes.
    const Sint32 viewRect[4] = {map->GetViewRect()[0], map->GetViewRect()[1], map->GetViewRect()[2],
                                map->GetViewRect()[3]};
    map.Reset();
    piece.Reset();
    ASSERT_TRUE(app->SaveCity(cPXString(CityPath()), false));
    ASSERT_TRUE(app->CloseCity());
    Drain();

    ASSERT_TRUE(app->LoadCity(cPXString(CityPath()), nullptr));
    // The log must not mention the map's class, since trouble while reading it would be reported
    // there under that name.
    EXPECT_EQ(ReadFile("log.txt").find("cVYRTrafficNetworkMap"), std::string::npos);
    map = trafficMap();
    EXPECT_TRUE(map->IsLoaded());
    EXPECT_EQ(map->GetWidth(), City().GetCellCountX());
    EXPECT_EQ(map->GetHeight(), City().GetCellCountZ());
    const cVYRTrafficMapPiece* record = map->GetCellPiecesChecked(kX, kZ);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->edgeWeight[2], 321);
    // The cell holds one piece, so a record read twice would show as a second one in the chain.
    EXPECT_EQ(record->next, nullptr);
    for (Uint32 corner = 0; corner < 4; ++corner)
        EXPECT_EQ(map->GetViewRect()[corner], viewRect[corner]) << corner;
}

TEST_F(CityFileTest, ASaveHoldsTheVersionsAndTheCityHeader)
{
    SaveNewCity("Oak Hill", CityPath());
    cKWRefPtr<cKWDBSegmentSaveFile> file(new cKWDBSegmentSaveFile());
    ASSERT_TRUE(file->InitDefault());
    ASSERT_TRUE(file->SetPath(cPXString(CityPath())));
    ASSERT_TRUE(file->Open(true, false));
    EXPECT_EQ(ReadSaveVersion(file->GetDBSegment()), 65u);
    {
        // The block ends the record's use before the file is shut down below.
        cKWReadRecordRef version(file->GetDBSegment(), 0x0b7d45e0, 0x0b7d45e1, 0x0b7d45e2);
        ASSERT_TRUE(version.IsValid());
        EXPECT_EQ(version.mVersion, 3);
        cPXFileVersionInfo module;
        for (Uint32 part = 0; part < 4; ++part)
        {
            Uint32 value = 0;
            EXPECT_TRUE(version.mpRecord->ReadUint32(&value));
            EXPECT_EQ(value, module.GetVersionPart(part)) << part;
        }
    }
    {
        cKWReadRecordRef header(file->GetDBSegment(), 0x49dd6f4c, 0x49dd6f4e, 1);
        ASSERT_TRUE(header.IsValid());
        EXPECT_EQ(header.mVersion, 1);
        Sint16 version = 0;
        EXPECT_TRUE(header.mpRecord->ReadSint16(&version));
        // The record's own version, 1, and the header's first value, 2, are separate numbers and
        // are checked apart.
        EXPECT_EQ(version, 2);
    }
    file->Shutdown();
}

TEST_F(CityFileTest, SaveVersionsOutsideTheRangeAreRefused)
{
    const struct
    {
        std::optional<Uint32> version;
        // 62 to 65 load, with 61 and 66 just outside on either side. A save without the record
        // loads too.
        bool loads;
    } cases[] = {{61, false}, {62, true}, {65, true}, {66, false}, {std::nullopt, true}};
    for (const auto& c : cases)
    {
        const std::string path = CityPath("City - Version.vyr");
        SaveNewCity("Version", path);
        ASSERT_TRUE(app->CloseCity());
        // The version is stored as four bytes, lowest first: 61 becomes 0x3d, 0, 0, 0.
        SetRecord(path, kSaveVersionKey,
                  c.version ? std::optional<std::string>(
                                  std::string({static_cast<char>(*c.version), '\0', '\0', '\0'}))
                            : std::nullopt);
        EXPECT_EQ(app->LoadCity(cPXString(path), nullptr), c.loads) << (c.version ? *c.version : 0);
        EXPECT_EQ(app->GetCity() != nullptr, c.loads);
        // Does nothing after a refused load; after a good one it clears the way for the next
        // round's new city.
        app->CloseCity();
    }
}

TEST_F(CityFileTest, ADamagedSaveIsRefusedByNameAndOtherCitiesStayUsable)
{
    SaveNewCity("Good", CityPath("City - Good.vyr"));
    ASSERT_TRUE(app->CloseCity());
    SaveNewCity("Bad", CityPath("City - Bad.vyr"));
    ASSERT_TRUE(app->CloseCity());
    const std::string whole = ReadFile("Regions/Oak/City - Bad.vyr");
    const cKWPersistResourceKey header{0x49dd6f4c, 0x49dd6f4e, 1};
    // No header record at all, one with wrong bytes and one that is too short. The lengths are
    // given because a string made from the literal alone would end at its first zero byte.
    const std::optional<std::string> headers[] = {std::nullopt, std::string("\0\1\0\3", 4),
                                                  std::string("\0\1", 2)};
    // Half a save, a file that is no save, and an empty file; the loop adds saves whose container
    // is intact but whose header is not.
    std::vector<std::string> damages = {whole.substr(0, whole.size() / 2), "not a city at all", ""};
    for (const std::optional<std::string>& bytes : headers)
    {
        // The whole save is put back first, so each damaged file has just one thing wrong.
        WriteFile("Regions/Oak/City - Bad.vyr", whole);
        SetRecord(CityPath("City - Bad.vyr"), header, bytes);
        damages.push_back(ReadFile("Regions/Oak/City - Bad.vyr"));
    }
    for (const std::string& damaged : damages)
    {
        WriteFile("Regions/Oak/City - Bad.vyr", damaged);
        EXPECT_FALSE(app->LoadCity(cPXString(CityPath("City - Bad.vyr")), nullptr));
        EXPECT_EQ(app->GetCity(), nullptr);
        EXPECT_NE(ReadFile("log.txt").find(CityPath("City - Bad.vyr")), std::string::npos);
        // A refused load must leave nothing behind that keeps the next city from opening, so a
        // good one is loaded after each.
        ASSERT_TRUE(app->LoadCity(cPXString(CityPath("City - Good.vyr")), nullptr));
        EXPECT_EQ(CityName(), "Good");
        ASSERT_TRUE(app->CloseCity());
    }
    EXPECT_FALSE(app->LoadCity(cPXString(CityPath("City - Missing.vyr")), nullptr));
}

TEST_F(CityFileTest, AStaleBackupThatCannotGoStopsTheSaveAndKeepsTheFile)
{
    SaveNewCity("Oak Hill", CityPath());
    const std::string before = ReadFile("Regions/Oak/City - Oak Hill.vyr");
    // A folder in the backup's place cannot be deleted as a file.
    MakeFolder("Regions/Oak/City - Oak Hill.vyr_/inside");
    City().SetCityName(cPXString("Renamed"));
    // Saves under the city's own path. The save has to give up before it touches the target, whose
    // bytes are compared next.
    EXPECT_FALSE(app->SaveCurrentCity(false));
    EXPECT_EQ(ReadFile("Regions/Oak/City - Oak Hill.vyr"), before);
    cPXString path;
    City().GetSaveFilePath(path);
    EXPECT_EQ(path.ToChar(), CityPath()) << "the city keeps its file";

    std::filesystem::remove_all(PathOf("Regions/Oak/City - Oak Hill.vyr_"));
    // The same name, now as an ordinary file, can be deleted, so the save goes through.
    WriteFile("Regions/Oak/City - Oak Hill.vyr_", "stale");
    EXPECT_TRUE(app->SaveCurrentCity(false)) << "a stale backup that can go is deleted";
    EXPECT_FALSE(PXFileExists(cPXString(CityPath() + "_")));
    ASSERT_TRUE(app->LoadCity(cPXString(CityPath()), nullptr));
    EXPECT_EQ(CityName(), "Renamed");
}

// The backup takes its name before the new file takes the target's and goes after it; the
// target's name never leaves it.
TEST_F(CityFileTest, TheBackupStandsThroughTheReplacement)
{
    SaveNewCity("Before", CityPath());
    City().SetCityName(cPXString("After"));
    // Watching starts after the first save, so the queue holds the steps of the second one alone.
    cFolderWatch watch(PathOf("Regions/Oak"), IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE);
    ASSERT_TRUE(watch.IsWatching());
    ASSERT_TRUE(app->SaveCurrentCity(false));
    std::vector<std::string> steps;
    // The temporary file's own events are left out; its last step appears as the target being
    // moved in.
    for (const auto& [mask, name] : watch.Take())
        if (name == "City - Oak Hill.vyr" || name == "City - Oak Hill.vyr_")
            steps.push_back(std::string(mask & IN_CREATE       ? "made "
                                        : mask & IN_MOVED_TO   ? "moved in "
                                        : mask & IN_MOVED_FROM ? "moved out "
                                                               : "deleted ") +
                            name);
    // No "moved out" or "deleted" appears for the target, so a city file is there at every moment.
    // Making the backup by renaming the target would leave a gap between the two steps.
    EXPECT_EQ(steps,
              (std::vector<std::string>{"made City - Oak Hill.vyr_", "moved in City - Oak Hill.vyr",
                                        "deleted City - Oak Hill.vyr_"}));
}

TEST_F(CityFileTest, AFailedSaveKeepsTheCityOpenWhenQuitting)
{
    SaveNewCity("Oak Hill", CityPath());
    // Nobody to put the questions to.
    app->SetConfirmDialog(nullptr);
    // The folder in the backup's place makes each save fail until it is removed.
    MakeFolder("Regions/Oak/City - Oak Hill.vyr_/inside");
    // Without a question the quit goes straight to the save. That fails, so the quit is refused
    // and nothing is lost.
    EXPECT_FALSE(app->QuitGame(false, true));
    Drain();
    EXPECT_NE(app->GetCity(), nullptr) << "the unsaved city stays open";
    EXPECT_FALSE(app->QuitGame(true, true)) << "the question cannot be put yet";
    EXPECT_FALSE(app->CloseCityPrompt(true));
    EXPECT_FALSE(app->ExitToRegion(true));
    EXPECT_NE(app->GetCity(), nullptr);

    std::filesystem::remove_all(PathOf("Regions/Oak/City - Oak Hill.vyr_"));
    // The same call as above, which now succeeds because the save can.
    EXPECT_TRUE(app->QuitGame(false, true));
    Drain();
    EXPECT_EQ(app->GetCity(), nullptr) << "the quit closes the city once it was saved";
}

// Answers every question as told, and counts them.
class cAnsweringDialog : public cIVYRConfirmDialog
{
public:
    // Answers at once without showing a window, so a test can go through a question without a
    // player.
    bool ShowConfirmDialog(const cIKWString&, const cIKWString&, const cIKWString*,
                           const cIKWString*) override
    {
        ++asked;
        return answer;
    }
    bool answer = false;
    int asked = 0;
};

TEST_F(CityFileTest, ClosingOnAQuestionFollowsThePlayersAnswer)
{
    const struct
    {
        const char* name;
        bool dialog;
        bool yes;
        bool saveFails;
        bool closed;
        // Tells whether a save was begun, judged by PreSave, not whether it succeeded; that is why
        // the failing save has true here.
        bool saved;
    } cases[] = {
        {"nobody to ask", false, false, false, false, false},
        {"no", true, false, false, true, false},
        {"yes", true, true, false, true, true},
        {"yes, and the save fails", true, true, true, false, true},
    };
    for (const auto& c : cases)
    {
        // A case that refuses to close leaves its city open, and the next case goes on with it.
        if (!app->GetCity())
            SaveNewCity("Oak Hill", CityPath());
        cAnsweringDialog dialog;
        dialog.answer = c.yes;
        app->SetConfirmDialog(c.dialog ? &dialog : nullptr);
        if (c.saveFails)
            MakeFolder("Regions/Oak/City - Oak Hill.vyr_/inside");
        keeper.events.clear();
        // "No" closes without saving, "yes" closes only if the save succeeds, and with nobody to
        // ask the city stays open.
        EXPECT_EQ(app->CloseCityPrompt(true), c.closed) << c.name;
        EXPECT_EQ(app->GetCity() == nullptr, c.closed) << c.name;
        EXPECT_EQ(dialog.asked, c.dialog ? 1 : 0) << c.name;
        EXPECT_EQ(std::count(keeper.events.begin(), keeper.events.end(), "PreSave") > 0, c.saved)
            << c.name;
        // The dialog is a local object of this round, so the application must let go of it before
        // the round ends.
        app->SetConfirmDialog(nullptr);
        std::filesystem::remove_all(PathOf("Regions/Oak/City - Oak Hill.vyr_"));
        Drain();
    }
    // Without asking, the city closes at once.
    ASSERT_TRUE(app->GetCity());
    EXPECT_TRUE(app->CloseCityPrompt(false));
    EXPECT_FALSE(app->CloseCityPrompt(false)) << "no city is open";
}

TEST_F(CityFileTest, ANewCityReplacesTheOpenOneOnlyWhenThePlayerLetsIt)
{
    SaveNewCity("Oak Hill", CityPath());
    // Kept only to compare addresses: the refused call must leave this very city open and not a
    // fresh one.
    cIVYRCity* first = app->GetCity();
    app->SetConfirmDialog(nullptr);
    EXPECT_FALSE(app->NewCity(nullptr)) << "the player cannot be asked";
    EXPECT_EQ(app->GetCity(), first);
    cAnsweringDialog dialog;
    app->SetConfirmDialog(&dialog);
    // The dialog answers no, which lets the new city go ahead without saving the old one.
    ASSERT_TRUE(app->NewCity(nullptr));
    EXPECT_EQ(dialog.asked, 1);
    EXPECT_NE(app->GetCity(), nullptr);
    EXPECT_NE(CityName(), "Oak Hill") << "a city of its own, not the one that was open";
    EXPECT_TRUE(app->LoadCity(cPXString(CityPath()), nullptr));
    EXPECT_EQ(CityName(), "Oak Hill");
    app->SetConfirmDialog(nullptr);
}

TEST_F(CityFileTest, AnObliteratedCityIsRebuiltAsANewOneUnderItsFileName)
{
    SaveNewCity("Oak Hill", CityPath());
    // A new city is not established, so setting this makes the check after the rebuild tell the
    // two apart.
    City().SetEstablished(true);
    Drain();
    keeper.events.clear();
    // The city view's screen size, which the rebuilt city keeps whatever its start does to it.
    ASSERT_NE(VYRGetCurrent3DRender(), nullptr) << "the city view's renderer";
    VYRGetCurrent3DRender()->SetViewSize(900, 600);
    class cResizer final : public cIKWMessageTarget
    {
    public:
        bool QueryInterface(Uint32, void**) override { return false; }
        Uint32 AddRef() override { return 1; }
        Uint32 Release() override { return 1; }
        bool DoMessage(cIKWMessage*) override
        {
            // Changes the size in the middle of the new city's start, so the 900 by 600 checked
            // later has to be put back by the rebuild and cannot simply have been left alone.
            if (cIVYR3DRender* render = VYRGetCurrent3DRender())
                render->SetViewSize(640, 480);
            return false;
        }
    } resizer;
    const Uint32 starts[] = {kVYRMessagePreCityInit};
    KWAddNotifications(std::span<const Uint32>(starts), &resizer);
    cKWRefPtr<cKWMessage> ended = KWCreateMessage(kVYRMessageCityObliterationSceneEnded);
    // This message sets off the rebuild, and Drain lets whatever it posts run to the end.
    ASSERT_TRUE(KWGetCachedMessageServer()->Send(ended));
    Drain();
    KWRemoveNotifications(std::span<const Uint32>(starts), &resizer);
    if (const cIVYR3DRender* render = VYRGetCurrent3DRender())
    {
        Uint32 size[2] = {0, 0};
        render->GetViewSize(size[0], size[1]);
        EXPECT_EQ(std::vector<Uint32>(size, size + 2), (std::vector<Uint32>{900, 600}));
    }
    ASSERT_NE(app->GetCity(), nullptr);
    EXPECT_FALSE(City().IsEstablished());
    EXPECT_NE(CityName(), "Oak Hill");
    cPXString path;
    City().GetSaveFilePath(path);
    EXPECT_EQ(path.ToChar(), CityPath());
    const std::vector<std::string> expected = {"PreCityShutdown", "PreCityInit new", "PreSave",
                                               "Save"};
    auto at = keeper.events.begin();
    for (const std::string& event : expected)
    {
        // Each search goes on from the last find, so the four events have to come in this order
        // while others may lie between them.
        at = std::find(at, keeper.events.end(), event);
        EXPECT_NE(at, keeper.events.end()) << event << " in its turn";
    }
    // The file under the old name now holds the new city.
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(app->LoadCity(cPXString(CityPath()), nullptr));
    EXPECT_NE(CityName(), "Oak Hill");
}

TEST_F(CityFileTest, AKilledSaveLeavesThePreviousSave)
{
    // The child goes on from here, in this test's folder: a child started afresh would save
    // into a folder of its own and leave this one untouched whatever the save did.
    GTEST_FLAG_SET(death_test_style, "fast");
    SaveNewCity("Before", CityPath());
    City().SetCityName(cPXString("After"));
    cKiller killer;
    // These points run from before the new file is written to after its last record. A kill at
    // PostSave still leaves the old city, so the new file takes the target's name only after that
    // message.
    const Uint32 points[] = {kVYRMessagePreSave, kVYRMessageSave, kKWMessageSaveFileProgress,
                             kVYRMessagePostSave};
    for (Uint32 point : points)
    {
        // The statement runs in a forked child, so the killer is registered there alone and the
        // parent's application keeps running.
        EXPECT_EXIT(
            {
                KWAddNotifications(std::span<const Uint32>(&point, 1), &killer);
                app->SaveCurrentCity(false);
            },
            ::testing::KilledBySignal(SIGKILL), "")
            << std::hex << point;
        // The parent still has the renamed city in memory, so it is closed unsaved and read again:
        // the name then comes from the file.
        ASSERT_TRUE(app->CloseCity());
        ASSERT_TRUE(app->LoadCity(cPXString(CityPath()), nullptr)) << std::hex << point;
        EXPECT_EQ(CityName(), "Before");
        City().SetCityName(cPXString("After"));
    }
    ASSERT_TRUE(app->SaveCurrentCity(false));
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(app->LoadCity(cPXString(CityPath()), nullptr));
    EXPECT_EQ(CityName(), "After");
}

// A child saves and is killed at a random moment of the save, again and again. Whatever the
// moment, the folder holds the city, old or new, and besides it at most the save's temporary
// file and the backup: each save deletes what the last one left. The last save leaves the city
// alone in its folder.
TEST_F(CityFileTest, SavesKilledAtRandomMomentsLeaveNothingPastTheNextSave)
{
    SaveNewCity("Round 0", CityPath());
    // The kills are spread over a little more than a save's span, from the save's start on.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(app->SaveCurrentCity(false));
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    // A fixed seed repeats the same random sequence in each run, though the speed of the saves
    // still varies.
    std::mt19937 random(60);
    // For a save that took 5000 us the delays run from 0 to 10100 us, so kills can fall before,
    // within and after the child's save.
    std::uniform_int_distribution<long> delay(0, span.count() * 2 + 100);
    const std::string folder = PathOf("Regions/Oak");
    const std::string city = "City - Oak Hill.vyr";
    std::string saved = "Round 0";
    int cutShort = 0;
    constexpr int kRounds = 24;
    for (int round = 1; round <= kRounds; ++round)
    {
        const std::string name = "Round " + std::to_string(round);
        City().SetCityName(cPXString(name));
        int started[2];
        // The child writes one byte just before it saves, and the parent counts its delay from
        // there, so the time the fork takes does not matter.
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(started[0]);
            (void)!write(started[1], "s", 1);
            app->SaveCurrentCity(false);
            // Leaves without exit handlers or the fixture's tear-down, which would work on the
            // folder the parent is still using.
            _exit(0);
        }
        // With its own writing end closed, the parent's read returns at once if the child dies
        // before it writes.
        close(started[1]);
        char byte = 0;
        ASSERT_EQ(read(started[0], &byte, 1), 1);
        close(started[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        // The child may be done already, but its process id stays taken until waitpid collects it,
        // so the signal cannot reach another process.
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        int temporaries = 0;
        for (const std::string& entry : NamesIn(folder))
        {
            temporaries += IsSaveTemporary(entry);
            EXPECT_TRUE(entry == city || entry == city + "_" || IsSaveTemporary(entry))
                << entry << " in round " << round;
        }
        EXPECT_LE(temporaries, 1) << "round " << round;
        const std::vector<std::string> names = NamesIn(folder);
        // Counts a round as cut short when anything but the city alone is in the folder. Kills
        // before the temporary file appears or after the clean-up do not count.
        cutShort += names != std::vector<std::string>{city};
        ASSERT_TRUE(app->CloseCity());
        ASSERT_TRUE(app->LoadCity(cPXString(CityPath()), nullptr)) << "round " << round;
        const std::string loaded = CityName();
        EXPECT_TRUE(loaded == saved || loaded == name) << loaded << " in round " << round;
        // Whichever name came through is the old one for the next round, since the kill may have
        // come before or after the replacement.
        saved = loaded;
    }
    // If each kill missed its save, the checks above would have passed without testing anything.
    EXPECT_GT(cutShort, 0) << "no kill fell inside a save";
    std::printf("%d of %d kills cut a save of %ld us short\n", cutShort, kRounds,
                static_cast<long>(span.count()));
    City().SetCityName(cPXString("Last"));
    ASSERT_TRUE(app->SaveCurrentCity(false));
    // This save runs to its end and also has to remove what the last killed one left.
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{city});
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(app->LoadCity(cPXString(CityPath()), nullptr));
    EXPECT_EQ(CityName(), "Last");
}

// What saves cut short left in the region folders goes when the game starts again; a file a
// save still holds, and every other name, stay.
TEST_F(CityFileTest, TheNextStartDeletesWhatKilledSavesLeft)
{
    // Asked while the application runs, as it is stopped before the leftovers are laid out.
    const std::string regions = Folder(&cVYRApp::GetRegionsFolder, *app);
    ASSERT_FALSE(regions.empty());
    Stop();
    const std::string oak = regions + "Oak/";
    std::filesystem::create_directories(oak);
    // The flag says whether the file stays. Only names of the form PX_, digits, .tmp go, both in
    // the regions folder and in a region below it; PX_notes.tmp has no digits and City - PX_1.tmp
    // starts differently.
    const std::pair<std::string, bool> files[] = {
        {oak + "PX_1700000000.tmp", false}, {regions + "PX_1700000001.tmp", false},
        {oak + "PX_notes.tmp", true},       {oak + "City - PX_1.tmp", true},
        {oak + "City - Oak.vyr", true},
    };
    for (const auto& [path, stays] : files)
        std::ofstream(path) << "bytes";
    cPXString held;
    // Makes a temporary file that stays held, as a save in progress would; the start has to tell
    // it from the abandoned ones.
    const Sint32 hold = PXMakeHeldTempFileName(cPXString(oak), held);
    ASSERT_GE(hold, 0);
    ASSERT_TRUE(Start());
    for (const auto& [path, stays] : files)
        EXPECT_EQ(std::filesystem::exists(path), stays) << path;
    EXPECT_TRUE(std::filesystem::exists(held.ToChar())) << "a save still at work holds its file";
    // Let go only after the check, for the hold is what protects the file.
    PXLetGoOfFile(hold);
}

// The codes typed in a city are kept in its save; a new city starts without them.
TEST_F(CityFileTest, TheCheatCodesTypedInACityComeBackWithIt)
{
    // The recorded entries are read through the class itself, so the interface pointer is cast
    // down.
    cVYRCheatCodeManager* cheats = static_cast<cVYRCheatCodeManager*>(app->GetCheatCodeManager());
    ASSERT_NE(cheats, nullptr);
    ASSERT_TRUE(cheats->RegisterCheatCode(0x7e190020, cPXString("Typed")));
    using tEntries = std::vector<std::pair<Uint32, Uint32>>;
    ASSERT_TRUE(app->NewCity(nullptr));
    Uint32 code = 0;
    cheats->ProcessCheatText(cPXString("typed"), code);
    // The second line counts for the same code, so the entry expected after the load has a count
    // of 2.
    cheats->ProcessCheatText(cPXString("typed again"), code);
    ASSERT_TRUE(app->SaveCity(cPXString(CityPath()), false));
    ASSERT_TRUE(app->CloseCity());
    Drain();

    ASSERT_TRUE(app->NewCity(nullptr));
    // The manager lives as long as the application, so the codes of the closed city have to be
    // cleared when a new one starts.
    EXPECT_TRUE(cheats->GetRecordedEntries().empty()) << "a new city";
    ASSERT_TRUE(app->CloseCity());
    Drain();

    ASSERT_TRUE(app->LoadCity(cPXString(CityPath()), nullptr));
    EXPECT_EQ(cheats->GetRecordedEntries(), (tEntries{{0x7e190020, 2}}));
    cheats->UnregisterCheatCode(0x7e190020);
}

// The application's token expander names the open city in every text, the advice tokens while
// the city's advisors are there, and nothing of a city once it is closed.
TEST_F(CityFileTest, TextsNameTheOpenCityAndItsAdviceTokensOnlyWhileItIsOpen)
{
    cIVYRTokenExpander* tokens = app->GetTokenExpander();
    ASSERT_NE(tokens, nullptr);
    EXPECT_EQ(VYRGetTokenExpander(), tokens) << "the text resources reach the same expander";
    const auto expand = [&](const char* text, bool* resolved = nullptr)
    {
        cPXString out;
        // Answers whether each token was known; the text is filled in either way.
        const bool all = tokens->ExpandText(cPXString(text), out);
        if (resolved)
            *resolved = all;
        return std::string(out.ToChar());
    };

    ASSERT_TRUE(app->NewCity(nullptr));
    City().SetCityName(cPXString("Oak & Ash"));
    City().SetMayorName(cPXString("Ada Lind"));
    bool resolved = false;
    // Escaping is off by default, so the ampersand in the city's name stays as it is.
    EXPECT_EQ(expand("#City#, mayor #Mayor#", &resolved), "Oak & Ash, mayor Ada Lind");
    EXPECT_TRUE(resolved);
    // The expression 6*7 is worked out to 42, and a doubled # stands for one plain #.
    EXPECT_EQ(expand("#s@6*7# ##1", &resolved), "42 #1") << "the advisors' expression token";
    EXPECT_TRUE(resolved);
    // What an advice does with its texts: the string hands itself to the application's service
    // with escaping on for the call.
    cVYRLocalizedString advice;
    advice = "Welcome to <b>#City#</b>";
    EXPECT_FALSE(advice.ExpandTokens(nullptr, true));
    // Only the inserted name is escaped; the b tags belong to the text itself and stay as they
    // are.
    EXPECT_STREQ(advice.ToChar(), "Welcome to <b>Oak &amp; Ash</b>");
    EXPECT_FALSE(tokens->GetEscapeHTML()) << "the switch is put back";

    ASSERT_TRUE(app->CloseCity());
    Drain();
    // A token nobody handles loses its # signs and keeps its words, so #City# becomes City. That
    // the expression fails as well shows its handler went with the city.
    EXPECT_EQ(expand("#City#|#s@6*7#", &resolved), "City|s@6*7")
        << "the closed city's advisors took their handlers with them";
    EXPECT_FALSE(resolved);
}

// The zone developer's lot grid is its second interface, the city's lot manager slot, not the
// object in its own slot: a flyer asking the real city's grid for the ground under it reaches
// the grid (a lookup through the first slot called into the developer's other interface).
TEST_F(CityFileTest, FlyersAskTheRealCitysLotGridForTheGround)
{
    ASSERT_TRUE(app->NewCity(nullptr));
    ASSERT_NE(City().GetZoneDeveloper(), nullptr);
    ASSERT_NE(City().GetLotManager(), nullptr);
    // Compared as plain addresses, because the two pointers have different types.
    EXPECT_NE(static_cast<void*>(City().GetLotManager()),
              static_cast<void*>(City().GetZoneDeveloper()));
    const Float32 middle[3] = {City().GetCityWidth() / 2, 0.0f, City().GetCityDepth() / 2};
    // The height depends on the terrain, so the test asks only for a finite number at the middle
    // of the city.
    EXPECT_TRUE(std::isfinite(GetGroundHeight(middle)));
    ASSERT_TRUE(app->CloseCity());
    Drain();
}
