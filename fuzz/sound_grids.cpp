// Reads arbitrary bytes as a sound grid text, plays a grid player over the table on a clock the
// target moves, beat by beat, and adds the same text as a grid of a scatter, whose rebuild walks
// the windows of its grids. Nothing may be read outside the table, and every update must end.
#include "audio/engine/cSndEventService.h"
#include "audio/engine/grid/cSndGridCOMDirector.h"
#include "audio/engine/grid/cSndGridPlayer.h"
#include "audio/engine/grid/cSndGridScatter.h"
#include "audio/engine/grid/cSndGridTable.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "util/PXClock.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
// Time stands still here until the target adds to `nanoseconds`, so how long a run really takes
// does not change what the player sees.
class cSoundGridClock final : public cIPXClockSource
{
public:
    Uint64 GetMonotonicNanoseconds() override { return nanoseconds; }
    Sint64 GetCalendarSeconds() override { return 0; }
    bool GetLocalTime(sPXCalendarTime&) override { return false; }
    Uint64 nanoseconds = 0;
};

class cSoundGridCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are constant because the object is a member of the stand and is not freed by its
    // last release.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return GetSndGridCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

struct sSoundGridStand
{
    sSoundGridStand()
    {
        // The stand hands out pointers to its own members, so it has to outlive every use of them;
        // the target keeps it in a static.
        PXSetClockSource(&clock);
        KWSetFrameWork(&frameWork);
        KWSetCOM(&com);
        frameWork.AddSystemService(events.get());
        events->Init();
        // The process id keeps fuzzers running side by side from overwriting each other's file.
        path = "/tmp/vh_sound_grids_" + std::to_string(getpid()) + ".grid";
    }
    cSoundGridClock clock;
    cKWFrameWork frameWork;
    cSoundGridCOM com;
    cKWRefPtr<cSndEventService> events{new cSndEventService()};
    std::string path;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static sSoundGridStand stand;
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        cKWRefPtr<cSndGridPlayer> player(new cSndGridPlayer());
        auto* table = new cSndGridTable();
        // No result is looked at: whatever the table holds after arbitrary text goes on to the
        // player.
        table->Parse(text);
        player->Attach(table, cPXString("fuzz.grid"));
        // The seed comes from the input's length, so a repeated input gets the same seed.
        player->Reseed(static_cast<Uint32>(size));
        player->Start();
        player->SetIntensity(100);
        for (Sint32 step = 0; step < 6; ++step)
        {
            // Over the six steps the column climbs from 0 to 485 while the row falls from 1000 to
            // 555.
            player->SetColumnPermille(step * 97);
            player->SetRowPermille(1000 - step * 89);
            // Each step is 0.7 seconds, 4.2 in all. The stand is static, so the clock runs on from
            // one input to the next and never goes back.
            stand.clock.nanoseconds += 700000000ull;
            player->Update(250);
        }
        player->Shutdown();
    }
    {
        // The unnamed stream closes at the end of this statement, so the whole text is in the file
        // before LoadFromFile opens it.
        std::ofstream(stand.path, std::ios::binary | std::ios::trunc) << text;
        cKWRefPtr<cISndGridPlayer> scatter;
        if (stand.com.GetClassObject(kSndGridScatterClassID, kSndGridPlayerIID, scatter.AsPPVoid()))
        {
            // This pointer holds no reference of its own; `scatter` keeps the object alive.
            auto* own = static_cast<cSndGridScatter*>(scatter.get());
            scatter->Init();
            scatter->SetVolume(1024);
            scatter->LoadFromFile(cPXString(stand.path), 1);
            own->SetGridEnabled(1, true);
            scatter->SetColumnPermille(500);
            scatter->Start();
            // Eight seconds pass before a single Update, which must catch up in one call.
            stand.clock.nanoseconds += 8000000000ull;
            own->Update(250);
            scatter->Stop();
        }
        std::remove(stand.path.c_str());
    }
    return 0;
}
