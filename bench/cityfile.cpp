#include "app/VYRAppMessages.h"
#include "app/cVYRApp.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRZurGrid.h"
#include "city/cVYRCOMDirector.h"
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWFrameWork.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWReadRecordRef.h"
#include "resdb/cKWResourceKeyList.h"
#include "resdb/cKWWriteRecordRef.h"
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

// A city of 256 by 256 cells whose one subsystem keeps a Uint32 grid of every cell, about as
// many bytes as the records of 10,000 occupants.
constexpr Float32 kCitySize = 4096;
constexpr Uint32 kGridType = 0x7e1c0001;
constexpr Uint32 kGridGroup = 0x7e1c0002;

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
    void _GetModulePath(cIKWString& out) override { out.FromChar(mProgram.c_str()); }

private:
    std::string mProgram;
};

// Sizes each new city and saves and loads a grid of all its cells, as a subsystem would.
class cGridSubsystem : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        const Uint32 type = message->GetType();
        if (type == kVYRMessagePreCityInit && message->GetData2())
            static_cast<cIVYRCity*>(message->GetObject1())->SetCitySize(kCitySize, kCitySize);
        else if (type == kVYRMessagePostCityInit && message->GetData2())
            _MakeGrid();
        else if (type == kVYRMessageSave)
        {
            cKWWriteRecordRef record(message->GetDataAs<cIKWUnknown>(1), kGridType, kGridGroup, 1,
                                     1);
            ok = record.IsValid() && VYRWriteObjectRef(*record.mpRecord, grid);
        }
        else if (type == kVYRMessageLoad)
        {
            cKWReadRecordRef record(message->GetDataAs<cIKWUnknown>(1), kGridType, kGridGroup, 1);
            void* raw = nullptr;
            ok = record.IsValid() && VYRReadObjectRef(*record.mpRecord, kVYRZurGridIID, &raw, true);
            grid.Attach(static_cast<cIVYRZurGridUint32*>(raw));
        }
        return true;
    }

    cKWRefPtr<cIVYRZurGridUint32> grid;
    bool ok = false;

private:
    void _MakeGrid()
    {
        void* raw = nullptr;
        KWGetCOM()->GetClassObject(kVYRZurGridUint32CID, kVYRZurGridIID, &raw);
        grid.Attach(static_cast<cIVYRZurGridUint32*>(raw));
        grid->Init();
        grid->SetCellSize(1);
        for (Sint32 x = 0; x < grid->GetWidth(); ++x)
            for (Sint32 z = 0; z < grid->GetHeight(); ++z)
                grid->SetCellValue(x, z, static_cast<Uint32>(x * 7919 + z));
    }
};

// The game started on a private folder with three data files.
class cBenchGame
{
public:
    cBenchGame()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vh_bench_city_XXXXXX");
        mRoot = mkdtemp(pattern.data());
        for (const char* folder : {"/inst/Apps", "/home", "/config", "/run", "/region"})
            std::filesystem::create_directories(mRoot + folder);
        setenv("HOME", (mRoot + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (mRoot + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (mRoot + "/run").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        for (const char* name : {"/inst/one.dat", "/inst/two.dat", "/inst/three.dat"})
        {
            cKWRefPtr<cKWDBSegmentPackedFile> data(new cKWDBSegmentPackedFile());
            data->InitDefault();
            data->SetPath(cPXString(mRoot + name));
            data->Open(true, true);
            data->Close();
        }
        const std::string program = mRoot + "/inst/Apps/Varnholt 4";
        const char* argv[] = {program.c_str(), "-AllowMultipleInstances"};
        mCommandLine = std::make_unique<cPXCommandLine>(2, argv);
        app = std::make_unique<cBenchApp>(program);
        app->SetGameClassDirector([]() -> cIKWCOMDirector* { return &VYRGetCOMDirector(); });
        KWSetFrameWork(&mFrameWork);
        KWSetApplication(static_cast<cIVYRApp*>(app.get()));
        started = mFrameWork.Init(mCommandLine.get());
        KWAddNotifications(kMessages, &subsystem);
    }
    ~cBenchGame()
    {
        KWRemoveNotifications(kMessages, &subsystem);
        subsystem.grid.Reset();
        mFrameWork.Shutdown();
        KWSetApplication(nullptr);
        KWSetFrameWork(nullptr);
        app.reset();
        std::filesystem::remove_all(mRoot);
    }
    std::string Path(const char* name) const { return mRoot + "/region/" + name; }

    static constexpr Uint32 kMessages[] = {kVYRMessagePreCityInit, kVYRMessagePostCityInit,
                                           kVYRMessageSave, kVYRMessageLoad};
    std::unique_ptr<cBenchApp> app;
    cGridSubsystem subsystem;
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
    if (!file->Open(true, false))
        return records;
    cKWRefPtr<cKWResourceKeyList> keys(new cKWResourceKeyList());
    file->GetResourceKeyList(keys);
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey key = *keys->GetKey(i);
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
        whole = whole && file->ReadRecord(key, bytes.data(), size) == Sint32(stored.size());
    }
    return file->Close() && whole;
}

// Saving a city through the application, closing it and opening it again, against writing and
// reading the same records of its file through the packed file's own record calls. The city's
// occupants are not part of it yet.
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
                     game.app->LoadCity(path, nullptr) && game.subsystem.ok;
            });
        if (ok && records.empty())
            records = Records(path.ToChar());
        if (!ok || records.empty())
        {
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
    state.counters["ours_ms"] = ours * 1e3 / double(state.iterations());
    state.counters["plain_ms"] = reference * 1e3 / double(state.iterations());
    state.counters["ratio_to_plain_records"] = ours / reference;
}

} // namespace

BENCHMARK(BM_SaveAndOpenCityVersusPlainRecords)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
