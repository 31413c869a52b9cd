// Reads arbitrary bytes as a track data file and runs every track of its entry table for a few
// updates, playing a recording channel. Every fetch, operand and target must stay inside the
// bytes, and every update must end.
#include "audio/cISndOutput.h"
#include "audio/cISndRegisters.h"
#include "audio/engine/SndRegisterTable.h"
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/engine/cSndEngineService.h"
#include "audio/engine/cSndEventService.h"
#include "audio/engine/cSndRegisterSet.h"
#include "audio/engine/cSndTrack.h"
#include "audio/engine/cSndTrackDataBlock.h"
#include "framework/cKWFrameWork.h"
#include "tests/audio/SndSoundDefaults.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace
{
constexpr Uint32 kTrackFuzzChannelId = 0x6000;
constexpr Uint32 kTrackFuzzMaxTracks = 8;

// Accepts each call and does nothing, so that the event service has an output without a sound
// device.
class cTrackFuzzOutput final : public cKWRefCountOf<cISndOutput>
{
public:
    cTrackFuzzOutput() { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndOutputIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndOutput*>(this);
        AddRef();
        return true;
    }
    bool ApplyMasterVolume(Uint32) override { return true; }
    Uint32 GetMasterVolume() override { return 1024; }
    bool SetOutputFlag(Uint32) override { return true; }
    bool MarkOutput() override { return true; }
    bool GetOutputFlag() override { return false; }
};

// Keeps what is written and plays whenever asked.
class cTrackFuzzChannel final : public cKWRefCountOf<cISndRegisters>, public cSndSoundDefaults
{
public:
    cTrackFuzzChannel() { mbHeap = true; }
    // The two interfaces are separate bases at different addresses, so each id needs its own cast
    // before the pointer is stored as void. A successful query adds a reference, which the caller
    // must release.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kSndRegistersIID)
            *out = static_cast<cISndRegisters*>(this);
        else if (iid == kSndSoundIID)
            *out = static_cast<cISndSound*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    // Both bases declare AddRef and Release; these overrides send calls through either interface
    // to the one shared count.
    Uint32 AddRef() override { return cKWRefCountOf::AddRef(); }
    Uint32 Release() override { return cKWRefCountOf::Release(); }
    bool SetRegister(Uint32 id, Uint32 value, bool) override
    {
        // Keys are normalized by SndRegisterId here and in each other access to the map, so writes
        // and reads meet at the same entry.
        values[SndRegisterId(id)] = value;
        return true;
    }
    // A register never written reads as 0, and reading it creates its entry.
    Sint32 GetRegister(Uint32 id) override { return Sint32(values[SndRegisterId(id)]); }
    void ClearRegister(Uint32 id, bool) override { values.erase(SndRegisterId(id)); }
    bool HasRegister(Uint32 id) override { return values.count(SndRegisterId(id)) != 0; }
    bool SetRegisterFloat(Uint32, Float32, bool) override { return true; }
    Float32 GetRegisterFloat(Uint32) override { return 0.0f; }
    bool Play(Uint32, bool, Uint32) override { return playing = true; }
    // Playing never ends by itself: it lasts from Play until Stop, however many updates pass.
    bool IsPlaying() override { return playing; }
    bool Stop() override
    {
        playing = false;
        return true;
    }
    bool IsLoaded() override { return true; }
    Uint32 GetBaseFrequency() override { return 22050; }

    std::map<Uint32, Uint32> values;
    bool playing = false;
};

struct sTrackFuzzStand
{
    // The framework is set before any service is added or initialized. The engine is only
    // registered here; its Init and Shutdown run once per input.
    sTrackFuzzStand()
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(events.get());
        events->Init();
        events->AddOutput(output.get());
        frameWork.AddSystemService(manager.get());
        manager->Init();
        manager->AddSound(static_cast<cISndRegisters*>(channel.get()), kTrackFuzzChannelId);
        frameWork.AddSystemService(engine.get());
    }
    // Declared first, so it is built before the services and destroyed after them.
    cKWFrameWork frameWork;
    cKWRefPtr<cSndEventService> events{new cSndEventService()};
    cKWRefPtr<cTrackFuzzOutput> output{new cTrackFuzzOutput()};
    cKWRefPtr<cSndDataSourceManager> manager{new cSndDataSourceManager()};
    cKWRefPtr<cSndEngineService> engine{new cSndEngineService()};
    cKWRefPtr<cTrackFuzzChannel> channel{new cTrackFuzzChannel()};
};

// The track ids of the table, read as the block reads them.
std::vector<Uint32> TrackFuzzIds(const std::uint8_t* data, std::size_t size)
{
    std::vector<Uint32> ids;
    std::size_t at = 0;
    // Searches byte by byte, as the tag may stand at any offset. If it is missing, skipping 4 more
    // bytes goes past the end and the list stays empty.
    while (at + 4 <= size && std::memcmp(data + at, "ENTP", 4) != 0)
        ++at;
    // Entries are 8 bytes, of which the first 4 are the id. With the tag at 0 in 20 bytes, ids are
    // read at 4 and 12. The cap bounds the work per input.
    for (at += 4; at + 8 <= size && ids.size() < kTrackFuzzMaxTracks; at += 8)
    {
        if (std::memcmp(data + at, "EENT", 4) == 0)
            break;
        Uint32 id = 0;
        // Copied rather than cast, because the offset may be unaligned.
        std::memcpy(&id, data + at, 4);
        ids.push_back(id);
    }
    return ids;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static sTrackFuzzStand stand;
    stand.engine->Init();
    // Arbitrary bytes are expected to cause script errors, so the handler ignores them; only
    // crashes and hangs count.
    stand.engine->SetErrorHandler([](cIKWUnknown*, const char*) {});
    cKWRefPtr<cSndTrackDataBlock> block(new cSndTrackDataBlock());
    // The block gets its own copy of the input. The entry points are read from that copy, and the
    // block is added to the engine before any track is made.
    block->AdoptData(std::vector<Uint8>(data, data + size));
    block->ReadEntryPoints();
    stand.engine->AddTrackDataBlock(static_cast<cISndTrackDataBlock*>(block.get()));
    for (Uint32 id : TrackFuzzIds(data, size))
    {
        cKWRefPtr<cSndSoundDefinition> definition(new cSndSoundDefinition());
        definition->SetKey({kSndSoundDefinitionType, 1, 0x5000});
        // Register 17 takes the track id from the table and 18 the id under which the stand added
        // its channel, so the track finds the recording channel.
        definition->SetValue(SndRegisterId(17), AnyUint32(id));
        definition->SetValue(SndRegisterId(18), AnyUint32(kTrackFuzzChannelId));
        cKWRefPtr<cSndTrack> track(new cSndTrack());
        track->Init(definition.get());
        track->PlayWithParameters(1, 2, 3, 4);
        for (Uint32 tick = 0; tick < 4; ++tick)
            track->Update(50);
        // Stop is followed by a long update, so the track also runs in its stopping state before
        // StopNow.
        track->Stop();
        track->Update(1000);
        track->StopNow();
    }
    stand.engine->RemoveTrackDataBlock(block.get());
    // Sequence groups hold their tracks in the engine until it lets them go.
    stand.engine->Shutdown();
    // The channel outlives this call, so its registers are emptied to keep them from reaching the
    // next input.
    stand.channel->values.clear();
    return 0;
}
