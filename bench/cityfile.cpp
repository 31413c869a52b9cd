/*
 * Measures how long the application takes to save a city, close it and load it again, and sets
 * that beside writing and reading the same records through the packed file class alone. A
 * temporary folder and environment variables give the game its own home, and a message target
 * sizes and fills the city while NewCity runs. The first round trip that succeeds supplies the
 * records, which later iterations reuse. Both sides are timed by hand, so checks and record
 * extraction stay out of the reported counters.
 */
#include "app/VYRAppMessages.h"
#include "app/cVYRApp.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRCOMDirector.h"
#include "city/cVYROccupant.h"
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWResourceKeyList.h"
#include "util/cPXCommandLine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// A city of 64 by 64 sectors holding 10,000 occupants in its occupant manager.
constexpr Float32 kCitySize = 4096;
// Laid out 256 to a row these need 40 rows; the last column starts at 255 * 16 = 4080 and ends at
// 4096, exactly the city's edge, so a longer row would leave the city.
constexpr Uint32 kOccupants = 10000;
// Registered with the class director and returned by GetClassID; the two must agree for a saved
// occupant to be created again as cBenchOccupant.
constexpr Uint32 kBenchOccupantCID = 0x7e1c0001;

// The callable's return value is dropped, so callers pass lambdas that store their result in a
// captured variable. The steady clock keeps changes of the system time out of the result.
double SecondsOf(auto&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class cBenchApp : public cVYRApp
{
public:
    explicit cBenchApp(std::string program) : mProgram(std::move(program)) {}

protected:
    // Answers with the path inside the private folder instead of that of the running benchmark.
    void _GetModulePath(cIKWString& out) override { out.FromChar(mProgram.c_str()); }

private:
    std::string mProgram;
};

// An occupant of one cell that keeps its corner in its record.
class cBenchOccupant : public cVYROccupant
{
public:
    // The cast fixes the interface through which the new object becomes a cIKWUnknown.
    static cIKWUnknown* Create() { return static_cast<cIVYROccupant*>(new cBenchOccupant()); }
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        minimum[0] = mX;
        minimum[1] = 0;
        minimum[2] = mZ;
        maximum[0] = mX + 16;
        maximum[1] = 10;
        maximum[2] = mZ + 16;
    }
    bool Write(cIKWWriteStream& stream) override
    {
        // The base part goes first and then mX and mZ; Read takes them in the same order, so a
        // change to one needs the same change in the other.
        cVYROccupant::Write(stream);
        stream.WriteFloat32(mX);
        stream.WriteFloat32(mZ);
        return !stream.IsFailed();
    }
    bool Read(cIKWReadStream& stream) override
    {
        // Stops at the first part that fails, leaving the later fields as they were.
        return cVYROccupant::Read(stream) && stream.ReadFloat32(&mX) && stream.ReadFloat32(&mZ);
    }
    Uint32 GetClassID() const override { return kBenchOccupantCID; }

    Float32 mX = 0;
    Float32 mZ = 0;
};

cIVYROccupantManager* OccupantsOf(cIVYRCity* city)
{
    return city ? static_cast<cIVYROccupantManager*>(city->GetOccupantManager()) : nullptr;
}

// Returns 0 also when there is no city, no manager or no result, which the caller sees as a
// mismatch with kOccupants.
Uint32 CountOccupants(cIVYRCity* city)
{
    cIVYROccupantManager* manager = OccupantsOf(city);
    cVYROccupantRefList list;
    if (!manager || !manager->GetOccupants(list, nullptr, nullptr, nullptr, 0xFFFFFFFF))
        return 0;
    // Taken before the list is handed back, since its contents are not to be relied on afterwards.
    const Uint32 count = static_cast<Uint32>(list.size());
    manager->ReleaseOccupantList(list);
    return count;
}

// Sizes each new city and fills it with occupants on cells of their own, as the game would.
class cCityFiller : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are constant because the filler is a plain member of cBenchGame and lives as long
    // as it does; no reference holder may delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // Messages with a zero here are left alone. Filling a city that had already read its
        // occupants from the file would give 20,000 and fail the count after loading.
        if (!message->GetData2())
            return true;
        auto* city = static_cast<cIVYRCity*>(message->GetObject1());
        if (message->GetType() == kVYRMessagePreCityInit)
            city->SetCitySize(kCitySize, kCitySize);
        else if (cIVYROccupantManager* manager = OccupantsOf(city))
            for (Uint32 i = 0; i < kOccupants; ++i)
            {
                cKWRefPtr<cBenchOccupant> occupant(new cBenchOccupant());
                // Index 9999 gives column 15 and row 39, so x is 240 and z is 624. The corner is
                // set before Init and insertion because the bounding box is worked out from it.
                occupant->mX = static_cast<Float32>(i % 256) * 16;
                occupant->mZ = static_cast<Float32>(i / 256) * 16;
                occupant->Init();
                manager->InsertOccupant(occupant, 0);
            }
        return true;
    }
};

// The game started on a private folder with three data files.
class cBenchGame
{
public:
    cBenchGame()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vh_bench_city_XXXXXX");
        // mkdtemp replaces the six X characters in place, which is why the pattern is a writable
        // string.
        mRoot = mkdtemp(pattern.data());
        for (const char* folder : {"/inst/Apps", "/home", "/config", "/run", "/region"})
            std::filesystem::create_directories(mRoot + folder);
        // These change the environment of the whole process and must be in place before the
        // framework starts and looks up its folders.
        setenv("HOME", (mRoot + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (mRoot + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (mRoot + "/run").c_str(), 1);
        // SDL's offscreen driver lets the game start on a machine without a display.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        for (const char* name : {"/inst/one.dat", "/inst/two.dat", "/inst/three.dat"})
        {
            cKWRefPtr<cKWDBSegmentPackedFile> data(new cKWDBSegmentPackedFile());
            data->InitDefault();
            data->SetPath(cPXString(mRoot + name));
            // The second argument is true where a file is created, here and in PlainRoundTrip, and
            // false where an existing one is read.
            data->Open(true, true);
            data->Close();
        }
        const std::string program = mRoot + "/inst/Apps/Varnholt 4";
        const char* argv[] = {program.c_str(), "-AllowMultipleInstances"};
        VYRGetCOMDirector().RegisterClass(kBenchOccupantCID, cBenchOccupant::Create);
        mCommandLine = std::make_unique<cPXCommandLine>(2, argv);
        app = std::make_unique<cBenchApp>(program);
        app->SetGameClassDirector([]() -> cIKWCOMDirector* { return &VYRGetCOMDirector(); });
        // The framework and the application are made known globally before Init, which starts the
        // game on them.
        KWSetFrameWork(&mFrameWork);
        KWSetApplication(static_cast<cIVYRApp*>(app.get()));
        // A failed start is kept as a flag, so the benchmark can report it and the destructor
        // still cleans up.
        started = mFrameWork.Init(mCommandLine.get());
        // Must come before NewCity, or the city would be neither sized nor filled.
        KWAddNotifications(kMessages, &filler);
    }
    ~cBenchGame()
    {
        // The filler leaves first so that shutdown messages cannot reach it. The framework then
        // shuts down while the application still exists, and the folder goes last, when its users
        // are gone.
        KWRemoveNotifications(kMessages, &filler);
        mFrameWork.Shutdown();
        KWSetApplication(nullptr);
        KWSetFrameWork(nullptr);
        app.reset();
        std::filesystem::remove_all(mRoot);
    }
    std::string Path(const char* name) const { return mRoot + "/region/" + name; }

    // One list serves both adding and removing, so the two calls cannot drift apart.
    static constexpr Uint32 kMessages[] = {kVYRMessagePreCityInit, kVYRMessagePostCityInit};
    std::unique_ptr<cBenchApp> app;
    cCityFiller filler;
    bool started = false;

private:
    std::string mRoot;
    std::unique_ptr<cPXCommandLine> mCommandLine;
    cKWFrameWork mFrameWork;
};

// Every record of the packed file with its bytes.
std::vector<std::pair<cKWPersistResourceKey, std::vector<Uint8>>> Records(const std::string& path)
{
    std::vector<std::pair<cKWPersistResourceKey, std::vector<Uint8>>> records;
    cKWRefPtr<cKWDBSegmentPackedFile> file(new cKWDBSegmentPackedFile());
    file->InitDefault();
    file->SetPath(cPXString(path));
    // An unreadable file gives an empty list, which the benchmark treats as a failed round trip.
    if (!file->Open(true, false))
        return records;
    cKWRefPtr<cKWResourceKeyList> keys(new cKWResourceKeyList());
    file->GetResourceKeyList(keys);
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey key = *keys->GetKey(i);
        // A negative size is raised to 0 first; cast directly, -1 would ask for 4294967295 bytes.
        std::vector<Uint8> bytes(static_cast<Uint32>(std::max(file->GetRecordSize(key), 0)));
        Uint32 size = static_cast<Uint32>(bytes.size());
        file->ReadRecord(key, bytes.data(), size);
        records.emplace_back(key, std::move(bytes));
    }
    file->Close();
    return records;
}

// The same records written into a new packed file that then replaces the old, and read back.
bool PlainRoundTrip(
    const std::string& path,
    const std::vector<std::pair<cKWPersistResourceKey, std::vector<Uint8>>>& records)
{
    // Writing beside the target and renaming keeps the old file whole until the new one is closed.
    // The inner block also lets go of the writer before the rename.
    const std::string temporary = path + ".tmp";
    {
        cKWRefPtr<cKWDBSegmentPackedFile> file(new cKWDBSegmentPackedFile());
        file->InitDefault();
        file->SetPath(cPXString(temporary));
        if (!file->Open(true, true))
            return false;
        for (const auto& [key, bytes] : records)
            file->WriteRecord(key, bytes.data(), static_cast<Uint32>(bytes.size()));
        if (!file->Close())
            return false;
    }
    std::filesystem::rename(temporary, path);
    cKWRefPtr<cKWDBSegmentPackedFile> file(new cKWDBSegmentPackedFile());
    file->InitDefault();
    file->SetPath(cPXString(path));
    if (!file->Open(true, false))
        return false;
    bool whole = true;
    std::vector<Uint8> bytes;
    for (const auto& [key, stored] : records)
    {
        bytes.resize(stored.size());
        Uint32 size = static_cast<Uint32>(bytes.size());
        // A record passes when the returned count equals its stored length. After one failure the
        // remaining reads are skipped.
        whole = whole && file->ReadRecord(key, bytes.data(), size) == Sint32(stored.size());
    }
    // Close stands first so that it runs even when a read has failed.
    return file->Close() && whole;
}

// Saving a city through the application, closing it and opening it again, against writing and
// reading the same records of its file through the packed file's own record calls.
void BM_SaveAndOpenCityVersusPlainRecords(benchmark::State& state)
{
    cBenchGame game;
    if (!game.started || !game.app->NewCity(nullptr))
    {
        state.SkipWithError("the game did not start");
        return;
    }
    const cPXString path(game.Path("City - Bench.vyr"));
    const std::string plainPath = game.Path("plain.vyr");
    std::vector<std::pair<cKWPersistResourceKey, std::vector<Uint8>>> records;
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        bool ok = false;
        ours += SecondsOf(
            [&]
            {
                ok = game.app->SaveCity(path, false) && game.app->CloseCity() &&
                     game.app->LoadCity(path, nullptr);
            });
        // Counting stands outside the timed lambda, so its cost is not charged to the application.
        ok = ok && CountOccupants(game.app->GetCity()) == kOccupants;
        if (ok && records.empty())
            records = Records(path.ToChar());
        if (!ok || records.empty())
        {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("the city did not come back");
            break;
        }
        reference += SecondsOf([&] { ok = PlainRoundTrip(plainPath, records); });
        if (!ok)
        {
            state.SkipWithError("the plain records did not read back");
            break;
        }
    }
    game.app->CloseCity();
    // Seconds summed over the run become milliseconds per iteration; 0.5 s over 10 iterations
    // gives 50.
    state.counters["ours_ms"] = ours * 1e3 / double(state.iterations());
    state.counters["plain_ms"] = reference * 1e3 / double(state.iterations());
    state.counters["ratio_to_plain_records"] = ours / reference;
}

} // namespace

BENCHMARK(BM_SaveAndOpenCityVersusPlainRecords)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
