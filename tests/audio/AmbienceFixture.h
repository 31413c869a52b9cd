#pragma once

// Stand-ins around the ambience layers: score players that write down what they are told, an
// object factory that makes them beside the audio and resource classes, a log of the plain sound
// events, and the text form of a tuning exemplar.

#include "audio/cISndEventHandler.h"
#include "audio/cISndEventMessage.h"
#include "audio/cISndGridPlayer.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cIVYRSoundVisitor.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

// Writes down what a score player is told, in the order it is told.
class cRecordingPlayer final : public cKWRefCountOf<cISndGridPlayer>
{
public:
    explicit cRecordingPlayer(std::vector<std::string>& log) : mLog(log) { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndGridPlayerIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndGridPlayer*>(this);
        AddRef();
        return true;
    }
    bool LoadFromResource(const cKWPersistResourceKey& key) override
    {
        char text[48];
        std::snprintf(text, sizeof text, "load %08x:%08x:%08x", key.type, key.group, key.instance);
        return Note(text);
    }
    bool Init() override { return true; }
    bool LoadFromFile(const cIKWString&, Uint32) override { return false; }
    cSndGridTable* GetTable(Uint32) override { return nullptr; }
    bool Shutdown() override { return Note("close"); }
    bool Start() override { return Note("start"); }
    bool IsStarted() override { return false; }
    bool Stop() override { return Note("stop"); }
    bool SetVolume(Sint32 volume) override { return Note("volume " + std::to_string(volume)); }
    bool FadeTo(Uint32 ms, Sint32 target, bool stop) override
    {
        return Note("fade " + std::to_string(ms) + " " + std::to_string(target) +
                    (stop ? " stop" : ""));
    }
    bool SetRowPermille(Sint32) override { return true; }
    bool SetColumnPermille(Sint32) override { return true; }
    bool SetTagValue(Sint32) override { return true; }
    bool SetIntensity(Sint32 percent) override
    {
        return Note("activity " + std::to_string(percent));
    }
    bool SetTempo(Sint32) override { return true; }
    Sint32 GetRow() override { return 0; }
    Sint32 GetColumn() override { return 0; }
    Sint32 GetTagValue() override { return 0; }
    bool SetHold(bool) override { return true; }
    Sint32 GetWindowFirstRow() override { return 0; }
    Sint32 GetWindowLastRow() override { return 0; }
    Sint32 GetWindowFirstColumn() override { return 0; }
    Sint32 GetWindowLastColumn() override { return 0; }
    cSndGridVoice* GetVoice(Sint32, Sint32) override { return nullptr; }
    bool Reseed(Uint32) override { return true; }
    bool SetHeadRelative(bool on) override { return Note(on ? "head relative" : "positional"); }
    bool SetEmitterDistances(Uint32 inner, Uint32 outer) override
    {
        return Note("distances " + std::to_string(inner) + " " + std::to_string(outer));
    }
    bool SetEmitterLastRowIndex(Uint32) override { return true; }
    bool SetEmitterLastColumnIndex(Uint32) override { return true; }
    bool SetEmitterEnabled(Uint32 row, Uint32 column, bool on) override
    {
        emitters[row][column] = on;
        return true;
    }
    bool SetEmitterPosition(Uint32 row, Uint32 column, Sint32 x, Sint32 y, Sint32 z) override
    {
        positions[row][column] = {x, y, z};
        return true;
    }
    void SetResourceKey(const cKWPersistResourceKey*) override {}
    const cKWPersistResourceKey* GetResourceKey() override { return nullptr; }
    void SetVoiceSink(cISndGridVoiceSink*) override {}

    bool emitters[3][3] = {};
    std::array<Sint32, 3> positions[3][3] = {};

private:
    bool Note(const std::string& line)
    {
        mLog.push_back(line);
        return true;
    }
    std::vector<std::string>& mLog;
};

// The audio classes, the resource factories, and recording players for the score class.
class cLayerCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        if (classId == kSndGridPlayerClassID)
        {
            cKWRefPtr<cRecordingPlayer> player(new cRecordingPlayer(log));
            players.push_back(player);
            return player->QueryInterface(iid, out);
        }
        return GetAudioModuleDirector()->GetClassObject(classId, iid, out) ||
               KWGetResDBCOMDirector()->GetClassObject(classId, iid, out) ||
               (fallback && fallback->GetClassObject(classId, iid, out));
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

    std::vector<std::string> log;
    std::vector<cKWRefPtr<cRecordingPlayer>> players;
    // Asked for every other class, when set.
    cIKWCOM* fallback = nullptr;
};

// The loop sounds' events, each handle shown as the sound it started.
class cLoopLog : public cKWRefCountOf<cISndEventHandler>
{
public:
    cLoopLog() { mbHeap = true; }
    bool QueryInterface(Uint32, void**) override { return false; }
    bool HandleEvent(cISndEventMessage* event) override
    {
        cIKWMessage* m = event->GetMessage();
        const auto word = [m](Uint32 i) { return std::to_string(Sint32(m->GetData(i))); };
        switch (event->GetEventID())
        {
            case kSndEventStartSound:
                sounds[m->GetData(2)] = m->GetData(1);
                lines.push_back("start " + Name(m->GetData(2)) + " at level " + word(4));
                return true;
            case kSndEventStopSound:
                lines.push_back("stop " + Name(m->GetData(1)));
                return true;
            case kSndEventSetLevel:
                lines.push_back("level " + word(2));
                return true;
            case kSndEventSetPosition:
                lines.push_back("at " + word(2) + "," + word(3) + "," + word(4));
                return true;
            case kSndEventEnumSounds:
            {
                // As the sound manager shows its sounds, once the test lets it: those started
                // and not ended.
                cKWRefPtr<cIVYRSoundVisitor> visitor;
                if (!listsSounds || !m->GetObject(1, kVYRSoundVisitorIID, visitor.AsPPVoid()))
                    return false;
                for (const auto& [handle, sound] : sounds)
                    if (!ended.count(handle) && !visitor->Visit(sound, handle))
                        break;
                return true;
            }
            default:
                return false;
        }
    }
    std::string Name(Uint32 handle)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%x", sounds.count(handle) ? sounds[handle] : 0);
        return text;
    }
    std::map<Uint32, Uint32> sounds;
    std::set<Uint32> ended;
    bool listsSounds = false;
    std::vector<std::string> lines;
};

inline std::string LayerExemplar(const std::string& properties, Uint32 count)
{
    char head[160];
    std::snprintf(head, sizeof head,
                  "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n"
                  "PropCount=0x%08x\r\n",
                  count);
    return head + properties;
}
