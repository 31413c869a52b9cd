#pragma once

// Voices for the game's sound manager: a sound with a register bank that writes down what is
// done to it, and the creator that hands them out for every sound id.

#include "audio/cISndCreator.h"
#include "audio/cISndRegisters.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/audio/SndTrackDefaults.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// A voice: a sound with a register bank, optionally with the end notification.
class cAudioVoiceStandIn : public cKWRefCountOf<cISndRegisters>,
                           public cSndSoundDefaults,
                           public cISndNotify
{
public:
    cAudioVoiceStandIn(tSndJournal& journal, Uint32 soundId, bool notifies)
        : mJournal(journal), mSoundId(soundId), mbNotifies(notifies)
    {
        mbHeap = true;
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kSndRegistersIID || iid == kKWUnknownIID)
            *out = static_cast<cISndRegisters*>(this);
        else if (iid == kSndSoundIID)
            *out = static_cast<cISndSound*>(this);
        else if (iid == kSndNotifyIID && mbNotifies)
            *out = static_cast<cISndNotify*>(this);
        else if (iid == kSndTrackIID && mpTrack)
        {
            *out = static_cast<cISndTrack*>(mpTrack.get());
            mpTrack->AddRef();
            return true;
        }
        else
            return false;
        AddRef();
        return true;
    }
    // The voice runs as a track, whose restart is written down.
    void MakeTrack();
    Uint32 AddRef() override { return cKWRefCountOf::AddRef(); }
    Uint32 Release() override { return cKWRefCountOf::Release(); }

    bool PlayWithParameters(Uint32 handle, Uint32 level, Uint32 pan, Uint32 last) override
    {
        playing = true;
        return Note("start " + std::to_string(handle) + " " + std::to_string(level) + " " +
                    std::to_string(pan) + " " + std::to_string(last));
    }
    bool IsPlaying() override { return playing; }
    bool Stop() override
    {
        Note("stop");
        return Stopped();
    }
    bool StopNow() override
    {
        Note("stop now");
        return Stopped();
    }

    bool SetRegister(Uint32 id, Uint32 value, bool) override
    {
        registers[id] = Sint32(value);
        return true;
    }
    Sint32 GetRegister(Uint32 id) override { return registers.count(id) ? registers[id] : 0; }
    void ClearRegister(Uint32 id, bool) override { registers.erase(id); }
    bool HasRegister(Uint32 id) override { return registers.count(id) != 0; }
    bool SetRegisterFloat(Uint32, Float32, bool) override { return false; }
    Float32 GetRegisterFloat(Uint32) override { return 0.0f; }

    bool SetEndListener(cISndEndListener* listener) override
    {
        mpEnd = listener;
        return true;
    }
    bool ClearEndListener() override
    {
        if (!likeATrack)
            mpEnd = nullptr;
        return true;
    }
    Uint32 GetTimeRemaining() override { return 0; }
    void End()
    {
        playing = false;
        if (mpEnd)
            mpEnd->OnSoundEnded(static_cast<cISndSound*>(this));
    }
    cISndEndListener* GetEndListener() const { return mpEnd; }

    bool playing = false;
    // As a track: every stop tells of its end, and the end listener stays through a clear.
    bool likeATrack = false;
    std::map<Uint32, Sint32> registers;

private:
    bool Stopped()
    {
        playing = false;
        if (likeATrack)
            End();
        return true;
    }
    bool Note(const std::string& line)
    {
        mJournal.push_back(std::to_string(mSoundId) + " " + line);
        return true;
    }

    tSndJournal& mJournal;
    Uint32 mSoundId;
    bool mbNotifies;
    cISndEndListener* mpEnd = nullptr;
    cKWRefPtr<cISndTrack> mpTrack;
};

// The track side of a voice: its one reset, ClearRegisters, is the restart.
class cAudioTrackStandIn : public cKWRefCountOf<cSndTrackDefaults>
{
public:
    explicit cAudioTrackStandIn(std::function<void()> restarted) : mRestarted(std::move(restarted))
    {
        mbHeap = true;
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndTrackIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndTrack*>(this);
        AddRef();
        return true;
    }
    bool ClearRegisters() override
    {
        mRestarted();
        return true;
    }

private:
    std::function<void()> mRestarted;
};

inline void cAudioVoiceStandIn::MakeTrack()
{
    mpTrack = cKWRefPtr<cISndTrack>(new cAudioTrackStandIn([this] { Note("restart"); }));
}

// Makes a voice for every sound id; ids in the looping set loop, and voices tell of their end
// unless the test says otherwise.
class cAudioCreatorStandIn : public cKWRefCountOf<cISndCreator>
{
public:
    explicit cAudioCreatorStandIn(tSndJournal& journal) : mJournal(journal) { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndCreatorIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndCreator*>(this);
        AddRef();
        return true;
    }
    bool CreateSound(Uint32 soundId, Uint32, Uint32, Uint32 iid, void** out) override
    {
        cKWRefPtr<cAudioVoiceStandIn> voice(new cAudioVoiceStandIn(mJournal, soundId, notifies));
        for (const auto& [id, value] : preset)
            voice->registers[id] = value;
        if (looping.count(soundId))
            voice->registers[0x33] = 1;
        if (tracks.count(soundId))
            voice->MakeTrack();
        voice->likeATrack = endsLikeATrack.count(soundId) != 0;
        voices.push_back(voice);
        return voice->QueryInterface(iid, out);
    }

    std::set<Uint32> looping;
    // Ids whose voices also answer as tracks.
    std::set<Uint32> tracks;
    // Ids whose voices tell of their end as a track does (cAudioVoiceStandIn::likeATrack).
    std::set<Uint32> endsLikeATrack;
    // Registers every new voice starts with.
    std::map<Uint32, Sint32> preset;
    bool notifies = true;
    std::vector<cKWRefPtr<cAudioVoiceStandIn>> voices;

private:
    tSndJournal& mJournal;
};
