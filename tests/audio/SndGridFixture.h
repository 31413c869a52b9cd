#pragma once

// Sound grids on the engine's real event service and data-source manager: a sound creator
// hands out recording sounds, whose calls go to the shared journal, and grid texts are built
// from rows of numbers.

#include "audio/cISndCreator.h"
#include "audio/cISndRegisters.h"
#include "audio/engine/grid/cSndGridCOMDirector.h"
#include "audio/engine/grid/cSndGridCell.h"
#include "audio/engine/grid/cSndGridPlayer.h"
#include "audio/engine/grid/cSndGridScatter.h"
#include "audio/engine/grid/cSndGridTable.h"
#include "audio/engine/grid/cSndGridVoice.h"
#include "tests/audio/SndSampleFixture.h"

#include <string>
#include <vector>

// A clip as a sound: 3D controls, registers and the update interface, each call noted.
class cSndGridSoundStandIn : public cSndPlayerStandIn, public cISndRegisters, public cISndUpdatable
{
public:
    cSndGridSoundStandIn(tSndJournal& journal, Uint32 id)
        : cSndPlayerStandIn(journal, true, false), soundId(id), mJournal(journal)
    {
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kSndRegistersIID)
            *out = static_cast<cISndRegisters*>(this);
        else if (iid == kSndUpdatableIID)
            *out = static_cast<cISndUpdatable*>(this);
        else
            return cSndPlayerStandIn::QueryInterface(iid, out);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cSndPlayerStandIn::AddRef(); }
    Uint32 Release() override { return cSndPlayerStandIn::Release(); }
    Uint32 GetVolume() override { return volume; }
    bool Fade(Uint32 from, Uint32 to, Uint32 ms, bool async) override
    {
        mJournal.push_back("fade " + std::to_string(from) + " " + std::to_string(to) + " " +
                           std::to_string(ms) + " " + std::to_string(async));
        return true;
    }
    bool SetRegister(Uint32 id, Uint32 value, bool quiet) override
    {
        mJournal.push_back("register " + std::to_string(id) + "=" + std::to_string(value) +
                           (quiet ? " quiet" : ""));
        return true;
    }
    Sint32 GetRegister(Uint32) override { return 0; }
    void ClearRegister(Uint32, bool) override {}
    bool HasRegister(Uint32) override { return false; }
    bool SetRegisterFloat(Uint32, Float32, bool) override { return true; }
    Float32 GetRegisterFloat(Uint32) override { return 0; }
    bool Update(Uint32) override { return true; }

    Uint32 volume = 1024;
    const Uint32 soundId;

private:
    tSndJournal& mJournal;
};

// Makes a recording sound for any id and keeps it for the test.
class cSndGridCreatorStandIn : public cKWRefCountOf<cISndCreator>
{
public:
    explicit cSndGridCreatorStandIn(tSndJournal& journal) : mJournal(journal) { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndCreatorIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndCreator*>(this);
        AddRef();
        return true;
    }
    bool CreateSound(Uint32 id, Uint32, Uint32, Uint32 iid, void** out) override
    {
        ids.push_back(id);
        if (refuse)
            return false;
        cKWRefPtr<cSndGridSoundStandIn> sound(new cSndGridSoundStandIn(mJournal, id));
        sounds.push_back(sound);
        return sound->QueryInterface(iid, out);
    }
    std::vector<Uint32> ids;
    std::vector<cKWRefPtr<cSndGridSoundStandIn>> sounds;
    bool refuse = false;

private:
    tSndJournal& mJournal;
};

// One cell line of a grid text, in the text's order of fields.
struct sSndGridLine
{
    Sint32 volume = 1024, randomVolume = 0, panX = 512, panZ = 512, randomDirection = 0;
    Sint32 fadeIn = 0, fadeTime = 0, value1 = 0, flag2 = 0, loopBeats = 8, loop = 1, value2 = 0;
    Sint32 weightClass = 20, pitchMin = 0, pitchMax = 0, flag1 = 0, group = 0, flag3 = 0;
    std::string name = "clip.wav";
    std::string tail;

    std::string Text(Sint32 version) const
    {
        std::string line;
        for (Sint32 value :
             {volume, randomVolume, panX, panZ, randomDirection, fadeIn, fadeTime, value1, flag2,
              loopBeats, loop, value2, weightClass, pitchMin, pitchMax, flag1, group})
            line += "\t" + std::to_string(value);
        if (version == 7)
            line += "\t" + std::to_string(flag3);
        return line + "\t" + name + tail + "\n";
    }
};

// The 14 header values in the text's order.
struct sSndGridHeader
{
    Sint32 volume = 1024, zoned = 0, densityBase = 4, voiceLimit = 4, rows = 2, columns = 2;
    Sint32 tempo = 120, beatsPerCycle = 8, columnRadius = 2, rowRadius = 2, reserved1 = 1,
           reserved2 = 1, densityPerColumn = 0, densityPerRow = 0;
};

inline std::string SndGridText(const sSndGridHeader& h, const std::vector<sSndGridLine>& cells,
                               Sint32 version = 7)
{
    std::string text = "version " + std::to_string(version) + "\ncaptions\n";
    for (Sint32 value : {h.volume, h.zoned, h.densityBase, h.voiceLimit, h.rows, h.columns, h.tempo,
                         h.beatsPerCycle, h.columnRadius, h.rowRadius, h.reserved1, h.reserved2,
                         h.densityPerColumn, h.densityPerRow})
        text += "\t" + std::to_string(value);
    text += "\ncell captions\n";
    for (const sSndGridLine& cell : cells)
        text += cell.Text(version);
    return text;
}

// The stand with an output on the event service, the recording creator on the manager and the
// grid director in the factory.
class SndGridTest : public SndStandTest
{
protected:
    void SetUp() override
    {
        SndStandTest::SetUp();
        mpOutput = new cSndOutputStandIn(mJournal);
        mpService->AddOutput(mpOutput.get());
        mpCreator = new cSndGridCreatorStandIn(mJournal);
        mpManager->AddSoundCreator(mpCreator.get());
        mCOM.classes[kSndGridPlayerClassID] = cSndGridPlayer::Create;
        mCOM.classes[kSndGridScatterClassID] = cSndGridScatter::Create;
    }
    void TearDown() override
    {
        mpManager->RemoveSoundCreator(mpCreator.get());
        mpService->RemoveOutput(mpOutput.get());
        SndStandTest::TearDown();
    }
    // A started player over a table made from the text.
    cKWRefPtr<cSndGridPlayer> StartedPlayer(const std::string& text)
    {
        cKWRefPtr<cSndGridPlayer> player(new cSndGridPlayer());
        auto* table = new cSndGridTable();
        table->Parse(text);
        EXPECT_TRUE(player->Attach(table, "test.grid"));
        player->Reseed(7);
        // Reseeding names cell (0, 0) as the last one handled, which never starts: point it off
        // the table so that the tests' small grids can start their first cell.
        player->StopCell(-1, -1);
        player->Start();
        return player;
    }
    std::vector<std::string> JournalWith(const std::string& word) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : mJournal)
            if (line.find(word) != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    cKWRefPtr<cSndOutputStandIn> mpOutput;
    cKWRefPtr<cSndGridCreatorStandIn> mpCreator;
};
