/*
 * Calls that would sound or change a setting append one line of text to a journal the test owns,
 * and no sound is made. The radio passes its own journal on to the stations that AddStandInStation
 * creates, so the lines of both stand in one list in the order of the calls. A test sets up state
 * through the radio's public fields, hands the radio to the code under test as a cIPXRadio, and
 * then compares the journal. Calls that do nothing but answer leave no line.
 */
#pragma once

// A radio service that writes down the calls that reach it, with stations that do the same;
// the state the callers read back (on, volume, current station) answers as a radio would.

#include "audio/radio/cIPXRadio.h"
#include "framework/cKWSystemService.h"
#include "util/cIKWString.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <string>
#include <vector>

using tRadioJournal = std::vector<std::string>;

// Notes its filter calls with its code in front, so that lines from several stations in one
// journal can be told apart.
class cRadioStationStandIn : public cKWRefCountOf<cIPXRadioStation>
{
public:
    // The parameter binds to exactly four characters and needs no terminator. The length given to
    // mCode keeps zero bytes, so a padded code stays four long.
    cRadioStationStandIn(tRadioJournal& journal, const char (&code)[4])
        : mJournal(journal), mCode(code, 4)
    {
        mbHeap = true;
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool Update() override { return false; }
    bool SetOwner(cIPXRadio*) override { return true; }
    bool Start() override { return true; }
    void OnLeave() override {}
    // Writes four bytes and no terminator; the caller has to carry the length itself.
    void GetCode(char (&out)[4]) override { mCode.copy(out, 4); }
    bool GetDisplayName(cIKWString& out) override
    {
        // c_str ends at the first zero byte, so a code of "ab" and two zeros is shown as "ab".
        out.FromChar(mCode.c_str());
        return true;
    }
    bool IsEnabled() override { return true; }
    void SetFilterMode(Uint32 mode) override
    {
        mJournal.push_back(mCode + " filter mode " + std::to_string(mode));
    }
    void SetOrderMode(Uint32) override {}
    void SetFilterList(const tPXRadioFilterList* list) override
    {
        // A null list and an empty one leave the same line. With entries a.wav and b.wav, station
        // kmay notes "kmay filter list a.wav b.wav".
        std::string line = mCode + " filter list";
        if (list)
            for (const std::string& entry : *list)
                line += " " + entry;
        mJournal.push_back(line);
    }

private:
    // Held by reference: the journal must outlive the station.
    tRadioJournal& mJournal;
    std::string mCode;
};

class cRadioStandIn final : public cKWSystemService, public cIPXRadio
{
public:
    explicit cRadioStandIn(tRadioJournal& journal)
        : cKWSystemService(kPXRadioDefaultServiceId, 499990), mJournal(journal)
    {
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // The radio's interface is answered here and other ids go to the service base. The cast
        // picks the cIPXRadio part of the object, whose address can differ from that of the
        // service part.
        if (iid != kPXRadioIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIPXRadio*>(this);
        AddRef();
        return true;
    }
    // One count serves the object, whichever of its two bases a reference is taken or released
    // through.
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool Update() override { return false; }
    cISndSound* GetSoundPlayer() override { return nullptr; }
    bool PlayFile(const cIKWString& path) override
    {
        Note(std::string("play file ") + path.ToChar());
        return true;
    }
    void StartMusic(bool force) override { Note(force ? "start music forced" : "start music"); }
    bool GetCurrentStationCode(char (&out)[4]) override
    {
        if (stations.empty())
            return false;
        stations[current]->GetCode(out);
        return true;
    }
    bool GetCurrentStationIndex(Uint32& out) override
    {
        // The index is written even when there are no stations; the result tells whether it means
        // anything.
        out = current;
        return !stations.empty();
    }
    cIPXRadioStation* FindStation(const char (&code)[4]) override
    {
        for (auto& station : stations)
        {
            char own[4];
            station->GetCode(own);
            // Neither array has a terminator, so both strings are built with their length and zero
            // bytes take part in the comparison. With equal codes the first station in the list
            // answers, and the pointer is returned without an added reference.
            if (std::string(own, 4) == std::string(code, 4))
                return station.get();
        }
        return nullptr;
    }
    cIPXRadioStation* GetStation(Uint32 index) override
    {
        return index < stations.size() ? stations[index].get() : nullptr;
    }
    bool PlayStation(const char (&code)[4], const Uint32* fade) override
    {
        // A fade is read as two values: 500 and 1000 give "play station kmay fade 500 1000".
        std::string line = "play station " + std::string(code, 4);
        if (fade)
            line += " fade " + std::to_string(fade[0]) + " " + std::to_string(fade[1]);
        Note(line);
        // An unknown code makes FindStation answer null, which matches no entry: current stays as
        // it was, though the call is already noted and still answers true.
        for (Uint32 i = 0; i < stations.size(); ++i)
            if (stations[i].get() == FindStation(code))
                current = i;
        return true;
    }
    bool SetCurrentStation(Uint32 index) override
    {
        // Kept without a journal line, unlike a change made through PlayStation.
        current = index;
        return true;
    }
    Uint32 GetVolume() override { return volume; }
    bool SetVolume(Uint32 value) override
    {
        volume = value;
        Note("volume " + std::to_string(value));
        return true;
    }
    Uint32 GetStationCount() override { return Uint32(stations.size()); }
    bool HasStation(const char (&code)[4]) override { return FindStation(code) != nullptr; }
    // The interface's calls to add and remove leave the list alone; it is filled through
    // AddStandInStation.
    bool AddStation(cIPXRadioStation*) override { return false; }
    bool RemoveStationByCode(const char (&)[4], bool) override { return false; }
    bool RemoveStation(cIPXRadioStation*, bool) override { return false; }
    void RemoveAllStations(bool) override {}
    bool SetRadioOn(bool value) override
    {
        on = value;
        Note(value ? "on" : "off");
        return true;
    }
    bool IsRadioOn() override { return on; }
    void Mute(bool push) override { Note(push ? "mute" : "unmute"); }
    // The range is tested before the array is read. SetEnableFlag changes nothing here, so a test
    // that wants a flag on writes to flags itself.
    bool GetEnableFlag(Uint32 index) override { return index < 4 && flags[index]; }
    void SetEnableFlag(bool, Uint32) override {}
    bool GetFolder(cIKWString& out) override
    {
        out.FromChar(folder.c_str());
        return true;
    }
    void SetFolder(const cIKWString& value) override
    {
        folder = value.ToChar();
        Note("folder " + folder);
    }
    void SetPaused(bool value) override
    {
        paused = value;
        Note(value ? "paused" : "unpaused");
    }
    void Stop() override { Note("stop"); }
    bool GetCurrentTrack(cIKWString&) override { return true; }
    void SetCurrentTrack(const cIKWString&) override {}
    // PlayFile and Stop leave this value alone. A test sets playing by hand to pretend that a
    // track is running or has ended.
    bool IsPlaying() override { return playing; }
    void SetSettings(const cPXRadioSettings&) override {}
    void GetSettings(cPXRadioSettings&) override {}

    void Note(const std::string& line) { mJournal.push_back(line); }
    void AddStandInStation(const char (&code)[4])
    {
        stations.emplace_back(new cRadioStationStandIn(mJournal, code));
    }

    std::vector<cKWRefPtr<cRadioStationStandIn>> stations;
    Uint32 current = 0;
    Uint32 volume = 0;
    bool on = false;
    bool paused = false;
    bool playing = false;
    bool flags[4] = {};
    std::string folder;

private:
    tRadioJournal& mJournal;
};
