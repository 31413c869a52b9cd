#pragma once

// Tracks on the object engine's stand: the test's track data loaded into the engine, sound
// definitions cached by the test, a recording channel kept by the manager under its sound id,
// and the engine's error reports written down instead of stopping the track.

#include "audio/engine/SndRegisterTable.h"
#include "audio/engine/cSndHitList.h"
#include "audio/engine/cSndTrack.h"
#include "audio/engine/cSndTrackDataBlock.h"
#include "audio/engine/cSndTrackSoundCreator.h"
#include "programs/makedata/SndTrackAssembler.h"
#include "tests/audio/SndSampleFixture.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

constexpr Uint32 kSndTestTrackId = 0x7000;
constexpr Uint32 kSndTestSoundId = 0x5000;
constexpr Uint32 kSndTestChannelId = 0x6000;
constexpr Uint32 kSndTestGroup = 0x0d0;

// A register's name in the channel's record: r<number> for the table's ids, else the id.
inline std::string SndRegisterName(Uint32 id)
{
    for (Uint32 number = 0; number < 80; ++number)
        if (SndRegisterId(number) == id)
            return "r" + std::to_string(number);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", id);
    return text;
}

// The sound a track plays: it keeps the registers written into it and records each write and
// each play, stop and pause as a line.
class cSndRecordingChannel : public cKWRefCountOf<cISndRegisters>, public cSndSoundDefaults
{
public:
    cSndRecordingChannel() { mbHeap = true; }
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
    Uint32 AddRef() override { return cKWRefCountOf::AddRef(); }
    Uint32 Release() override { return cKWRefCountOf::Release(); }

    bool SetRegister(Uint32 id, Uint32 value, bool) override
    {
        id = SndRegisterId(id);
        values[id] = value;
        lines.push_back(SndRegisterName(id) + "=" + std::to_string(static_cast<Sint32>(value)));
        return true;
    }
    Sint32 GetRegister(Uint32 id) override
    {
        const auto found = values.find(SndRegisterId(id));
        return found == values.end() ? 0 : static_cast<Sint32>(found->second);
    }
    void ClearRegister(Uint32 id, bool) override { values.erase(SndRegisterId(id)); }
    bool HasRegister(Uint32 id) override { return values.count(SndRegisterId(id)) != 0; }
    bool SetRegisterFloat(Uint32 id, Float32 value, bool) override
    {
        lines.push_back(SndRegisterName(id) + "=" + SndNumber(value) + "f");
        return true;
    }
    Float32 GetRegisterFloat(Uint32) override { return 0.0f; }

    bool Play(Uint32 volume, bool loop, Uint32 mode) override
    {
        playing = true;
        return Line("play " + std::to_string(volume) + " " + std::to_string(loop) + " " +
                    std::to_string(mode));
    }
    bool PlayWithParameters(Uint32 p0, Uint32 p1, Uint32 p2, Uint32 p3) override
    {
        return Line("play with " + std::to_string(p0) + " " + std::to_string(p1) + " " +
                    std::to_string(p2) + " " + std::to_string(p3));
    }
    bool IsPlaying() override { return playing; }
    bool Stop() override
    {
        playing = false;
        return Line("stop");
    }
    bool StopNow() override
    {
        playing = false;
        return Line("stop now");
    }
    bool Pause(bool) override { return Line("pause"); }
    bool Resume() override { return Line("resume"); }
    bool IsPaused() override { return false; }
    bool IsLoaded() override { return loaded; }
    Uint32 GetBaseFrequency() override { return 22050; }

    // The lines since the last call.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }

    std::map<Uint32, Uint32> values;
    std::vector<std::string> lines;
    bool playing = false;
    bool loaded = true;

private:
    bool Line(const std::string& line)
    {
        lines.push_back(line);
        return true;
    }
};

class SndTrackTest : public SndStandTest
{
protected:
    void SetUp() override
    {
        SndStandTest::SetUp();
        mpService->AddOutput(mpOutput.get());
        Reports() = {};
        mpEngine->SetErrorHandler([](cIKWUnknown*, const char* text)
                                  { Reports().push_back(text); });
        mpManager->AddSound(static_cast<cISndRegisters*>(mpChannel.get()), kSndTestChannelId);
        mpCreator = new cSndTrackSoundCreator();
        mpCreator->AddSetting(kSndTestGroup, cPXString(""), 0, 0);
        mpManager->AddSoundCreator(static_cast<cISndCreator*>(mpCreator.get()));
    }
    void TearDown() override
    {
        mpManager->RemoveSoundCreator(static_cast<cISndCreator*>(mpCreator.get()));
        mpManager->RemoveSound(kSndTestChannelId);
        mpService->RemoveOutput(mpOutput.get());
        SndStandTest::TearDown();
    }
    static std::vector<std::string>& Reports()
    {
        static std::vector<std::string> reports;
        return reports;
    }
    // The reports since the last call.
    static std::vector<std::string> TakeReports() { return std::exchange(Reports(), {}); }

    // The program's file as the engine's track data; the block is kept for its addresses.
    cSndTrackDataBlock* Load(const cSndTrackAssembler& program)
    {
        cKWRefPtr<cSndTrackDataBlock> block(new cSndTrackDataBlock());
        block->AdoptData(program.Build());
        block->ReadEntryPoints();
        mpEngine->AddTrackDataBlock(static_cast<cISndTrackDataBlock*>(block.get()));
        mBlocks.push_back(block);
        return block.get();
    }
    // The program's code alone, its first entry at offset 0: nothing follows its last byte.
    cSndTrackDataBlock* LoadBare(const cSndTrackAssembler& program)
    {
        cKWRefPtr<cSndTrackDataBlock> block(new cSndTrackDataBlock());
        block->AdoptData(program.Code());
        block->SetEntryPoint(kSndTestTrackId, 0);
        mpEngine->AddTrackDataBlock(static_cast<cISndTrackDataBlock*>(block.get()));
        mBlocks.push_back(block);
        return block.get();
    }
    // A sound definition of the given registers (by number), cached under the sound id.
    cKWRefPtr<cSndSoundDefinition>
    Define(Uint32 soundId, std::initializer_list<std::pair<Uint32, Uint32>> registers)
    {
        cKWRefPtr<cSndSoundDefinition> definition(new cSndSoundDefinition());
        definition->SetKey({kSndSoundDefinitionType, kSndTestGroup, soundId});
        for (const auto& [number, value] : registers)
            definition->SetValue(SndRegisterId(number), AnyUint32(value));
        mpResources->AddResource(static_cast<cISndResource*>(definition.get()));
        return definition;
    }
    // A track of a definition that runs the test track and plays the recording channel.
    cKWRefPtr<cSndTrack> MakeTrack(std::initializer_list<std::pair<Uint32, Uint32>> extra = {})
    {
        cKWRefPtr<cSndSoundDefinition> definition =
            Define(kSndTestSoundId, {{17, kSndTestTrackId}, {18, kSndTestChannelId}});
        for (const auto& [number, value] : extra)
            definition->SetValue(SndRegisterId(number), AnyUint32(value));
        cKWRefPtr<cSndTrack> track(new cSndTrack());
        track->Init(definition.get());
        return track;
    }
    // The offset of the track's instruction pointer in the block.
    static Uint32 PointerIn(cSndTrack& track, cSndTrackDataBlock* block)
    {
        const Uint8* at = nullptr;
        track.GetInstructionAddress(&at);
        return static_cast<Uint32>(at - block->GetData());
    }

    cKWRefPtr<cSndOutputStandIn> mpOutput{new cSndOutputStandIn(mJournal)};
    cKWRefPtr<cSndRecordingChannel> mpChannel{new cSndRecordingChannel()};
    cKWRefPtr<cSndTrackSoundCreator> mpCreator;
    std::vector<cKWRefPtr<cSndTrackDataBlock>> mBlocks;
};
