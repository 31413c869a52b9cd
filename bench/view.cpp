// The city view's frame in a grown city at full speed against the same view paused: the game
// started on the full screen at 1024 x 768, as a first start opens, on its default driver with
// the build's data set, a city laid out with roads, zones and a power plant and grown at full
// speed for game days until it has its buildings, then frames timed running and paused, one
// after the other. Each side reports its frame, the simulation driver's share of it (from a
// service run just before the driver to one run just after it) and the rest of the frame, which
// is mostly the draw.

#include "app/cVYRApp.h"
#include "city/cVYRCOMDirector.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWSystemService.h"
#include "tests/util/FakeClock.h"
#include "util/cPXCommandLine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using tClock = std::chrono::steady_clock;

#ifdef NDEBUG
constexpr Uint32 kViewBuildings = 60;
constexpr Uint32 kViewMostGrowthDays = 600;
constexpr Uint32 kViewFramesPerSide = 30;
#else
// The sanitised build only runs it once to see that it works: a few days and frames will do.
constexpr Uint32 kViewBuildings = 1;
constexpr Uint32 kViewMostGrowthDays = 20;
constexpr Uint32 kViewFramesPerSide = 3;
#endif
// The driver's place on the framework's per-frame list, and the probes' either side of it.
constexpr Sint32 kViewDriverPriority = -2000000;
constexpr Uint32 kViewProbeServiceIds[2] = {0x7e1c0101, 0x7e1c0102};

class cViewBenchApp : public cVYRApp
{
public:
    explicit cViewBenchApp(std::string program) : mProgram(std::move(program)) {}

protected:
    void _GetModulePath(cIKWString& out) override { out.FromChar(mProgram.c_str()); }

private:
    std::string mProgram;
};

// A per-frame service that notes when the framework reached it.
class cViewProbe : public cKWSystemService
{
public:
    cViewProbe(Uint32 id, Sint32 priority) : cKWSystemService(id, priority)
    {
        // The bench owns it: the framework's references never take it to nothing.
        AddRef();
    }
    bool OnIdle(Uint32) override
    {
        at = tClock::now();
        return true;
    }
    tClock::time_point at;
};

// The times of one side's frames, summed.
struct sViewFrames
{
    tClock::duration frame{};
    tClock::duration simulation{};
    Uint32 frames = 0;

    double FrameMilliseconds() const { return Milliseconds(frame); }
    double SimulationMilliseconds() const { return Milliseconds(simulation); }
    double Milliseconds(tClock::duration d) const
    {
        return frames ? std::chrono::duration<double, std::milli>(d).count() / frames : 0;
    }
};

// The game on the build's data set in a private user folder, with a script that lays out the
// city and writes a file once it has.
class cViewBenchGame
{
public:
    cViewBenchGame()
    {
        const std::filesystem::path data =
            std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "programs";
        if (!std::filesystem::exists(data / "Varnholt Base.dat"))
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "vh_bench_view_XXXXXX");
        mRoot = mkdtemp(pattern.data());
        for (const char* folder : {"/home", "/config", "/run", "/user"})
            std::filesystem::create_directories(mRoot + folder);
        std::filesystem::permissions(mRoot + "/run", std::filesystem::perms::owner_all);
        setenv("HOME", (mRoot + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (mRoot + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (mRoot + "/run").c_str(), 1);
        if (!std::getenv("DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        mReady = mRoot + "/ready";
        const std::string script = mRoot + "/city.lua";
        std::ofstream(script) << "while not vyrapp.LoadCity do coroutine.yield() end\n"
                                 "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                                 "for _ = 1, 10 do coroutine.yield() end\n"
                                 "vyrapp.SetCityEstablished(true)\n"
                                 "for _, z in ipairs({12, 24, 36}) do\n"
                                 "  vyrapp.PlaceNetwork(\"road\", 4, z, 56, z)\n"
                                 "  vyrapp.PlaceZone(1, 4, z - 2, 23, z - 1)\n"
                                 "  vyrapp.PlaceZone(4, 24, z - 2, 39, z - 1)\n"
                                 "  vyrapp.PlaceZone(8, 40, z - 2, 55, z - 1)\n"
                                 "  vyrapp.PlaceZone(1, 4, z + 1, 55, z + 2)\n"
                                 "end\n"
                                 "vyrapp.PlaceNetwork(\"road\", 30, 12, 30, 36)\n"
                                 "vyrapp.PlaceLot(0x6a4e5001, 58, 20, 0)\n"
                                 "vyrapp.ZurSpeedFast()\n"
                                 "io.open(\""
                              << mReady << "\", \"w\"):close()\n";
        const std::string program = (data / "game" / "Varnholt 4").string();
        mArguments = {program,
                      "-AllowMultipleInstances",
                      "-UserDir:" + mRoot + "/user",
                      "-intro:off",
                      "-audio:off",
                      "-FullScreen",
                      "-1024x768x32",
                      "-LuaScript:" + script};
        std::vector<const char*> argv;
        for (const std::string& argument : mArguments)
            argv.push_back(argument.c_str());
        mCommandLine = std::make_unique<cPXCommandLine>(static_cast<int>(argv.size()), argv.data());
        app = std::make_unique<cViewBenchApp>(program);
        app->SetGameClassDirector([]() -> cIKWCOMDirector* { return &VYRGetCOMDirector(); });
        KWSetFrameWork(&frameWork);
        KWSetApplication(static_cast<cIVYRApp*>(app.get()));
        started = frameWork.Init(mCommandLine.get());
        if (started)
        {
            frameWork.AddSystemService(&before);
            frameWork.AddIdleService(&before);
            frameWork.AddSystemService(&after);
            frameWork.AddIdleService(&after);
        }
    }
    ~cViewBenchGame()
    {
        if (started)
        {
            if (app->GetCity())
                app->CloseCity();
            frameWork.RemoveIdleService(&before);
            frameWork.RemoveSystemService(&before);
            frameWork.RemoveIdleService(&after);
            frameWork.RemoveSystemService(&after);
            frameWork.Shutdown();
        }
        KWSetApplication(nullptr);
        KWSetFrameWork(nullptr);
        app.reset();
        if (!mRoot.empty())
            std::filesystem::remove_all(mRoot);
    }

    bool IsLaidOut() const { return std::filesystem::exists(mReady); }

    // A command of the game's own with its first output as a number, or -1 when it failed.
    Sint64 Command(const std::string& line)
    {
        cIKWCommandServer* commands = KWGetCachedCommandServer();
        cKWRefPtr<cKWCommandParameters> output;
        if (!commands || !commands->CreateParameters(output.AsOutParam()))
            return -1;
        commands->ExecuteCommandLine(line.c_str(), -1, output.get());
        Sint32 result = 0;
        if (output->GetResult(result) && result != 0)
            return -1;
        const cKWVariant* value = output->FindValue(0);
        Sint64 number = 0;
        return value && value->GetSint64(number) ? number : 0;
    }

    // One frame, timed whole and from the probe before the driver to the one after it.
    void Frame(sViewFrames& frames)
    {
        const tClock::time_point start = tClock::now();
        frameWork.Tick();
        frames.frame += tClock::now() - start;
        frames.simulation += after.at - before.at;
        ++frames.frames;
    }

    std::unique_ptr<cViewBenchApp> app;
    cKWFrameWork frameWork;
    cViewProbe before{kViewProbeServiceIds[0], kViewDriverPriority + 1};
    cViewProbe after{kViewProbeServiceIds[1], kViewDriverPriority - 1};
    bool started = false;

private:
    std::string mRoot;
    std::string mReady;
    std::vector<std::string> mArguments;
    std::unique_ptr<cPXCommandLine> mCommandLine;
};

void BM_ViewFrameRunningVersusPaused(benchmark::State& state)
{
    cViewBenchGame game;
    if (!game.started)
    {
        state.SkipWithError("the game did not start (no data set built, or no display)");
        return;
    }
    for (Uint32 frame = 0; frame < 2000 && !game.IsLaidOut(); ++frame)
        game.frameWork.Tick();
    if (!game.IsLaidOut())
    {
        state.SkipWithError("the city was not laid out");
        return;
    }
    // The growth runs on a clock of its own that moves a game day's interval every frame, so the
    // city grows in frames rather than in seconds.
    {
        cFakeClock clock;
        clock.SetNanoseconds(static_cast<Uint64>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(tClock::now().time_since_epoch())
                .count()));
        clock.SetStep(1000);
        const Sint64 first = game.Command("GetSimulationDate number");
        while (game.Command("GetOccupantCount Building") < kViewBuildings &&
               game.Command("GetSimulationDate number") - first < kViewMostGrowthDays)
        {
            clock.AdvanceMilliseconds(100);
            game.frameWork.Tick();
        }
    }
    const Sint64 buildings = game.Command("GetOccupantCount Building");
    sViewFrames running;
    sViewFrames paused;
    for (auto _ : state)
    {
        game.Command("ZurSpeedFast");
        for (Uint32 frame = 0; frame < kViewFramesPerSide; ++frame)
            game.Frame(running);
        game.Command("ZurSpeedPause");
        for (Uint32 frame = 0; frame < kViewFramesPerSide; ++frame)
            game.Frame(paused);
    }
    state.counters["buildings"] = static_cast<double>(buildings);
    state.counters["running_frame_ms"] = running.FrameMilliseconds();
    state.counters["running_simulation_ms"] = running.SimulationMilliseconds();
    state.counters["running_rest_ms"] =
        running.FrameMilliseconds() - running.SimulationMilliseconds();
    state.counters["paused_frame_ms"] = paused.FrameMilliseconds();
    state.counters["paused_simulation_ms"] = paused.SimulationMilliseconds();
    state.counters["paused_rest_ms"] = paused.FrameMilliseconds() - paused.SimulationMilliseconds();
    state.counters["ratio_to_paused"] = running.FrameMilliseconds() / paused.FrameMilliseconds();
}

} // namespace

BENCHMARK(BM_ViewFrameRunningVersusPaused)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
