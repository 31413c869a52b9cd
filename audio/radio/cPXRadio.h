/*
 * Declares the radio service, which keeps the stations, the volume and the on, mute and pause
 * state, and is itself the listener for the sound events that carry its requests. Stations call
 * back into it: they wait while IsPlaying is true or GetVolume is 0, ask GetEnableFlag what they
 * may choose, and hand the chosen file to PlayFile. The event service and the language manager are
 * set from outside through SetSoundSystem and SetLanguageManager.
 */
#pragma once

#include "audio/cISndEventHandler.h"
#include "audio/radio/cIPXRadio.h"
#include "framework/cKWSystemService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

class cIKWLanguageManager;
class cISndEventService;
class cPXRadioStation;

// The radio's requests, sent through the sound event service and carried out by its own
// listener: play a file (object: the path), stop, start music (word 1: force), fade (words:
// target level, milliseconds), volume (word 1), and the poll that reads the player's state.
constexpr Uint32 kPXRadioEventPlayFile = 0xeab186df;
constexpr Uint32 kPXRadioEventStop = 0x0ab186e5;
constexpr Uint32 kPXRadioEventStartMusic = 0x6ab1a480;
constexpr Uint32 kPXRadioEventFade = 0x4ab186e9;
constexpr Uint32 kPXRadioEventVolume = 0x0ab1a61e;
constexpr Uint32 kPXRadioEventPoll = 0xeab1a483;

// The radio service: stations found in the radio folder's "Stations/", one file at a time on
// the sound engine's stream player, stepped every frame.
class cPXRadio final : public cKWSystemService, public cIPXRadio, public cISndEventHandler
{
public:
    cPXRadio();
    // Defined out of line because releasing mpLanguages needs the full cIKWLanguageManager, which
    // is merely forward-declared here.
    ~cPXRadio() override;
    // A copy would share the raw station pointers and the event service with the original.
    cPXRadio(const cPXRadio&) = delete;
    cPXRadio& operator=(const cPXRadio&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool OnIdle(Uint32) override;

    bool Update() override;
    // Hands out the pointer without adding a reference; a station that stores it relies on the
    // radio keeping mpPlayer.
    cISndSound* GetSoundPlayer() override { return mpPlayer.get(); }
    bool PlayFile(const cIKWString& path) override;
    void StartMusic(bool force) override;
    // The four bytes have no terminator, so compare them by length and not as a C string.
    bool GetCurrentStationCode(char (&out)[4]) override;
    bool GetCurrentStationIndex(Uint32& out) override;
    cIPXRadioStation* FindStation(const char (&code)[4]) override;
    cIPXRadioStation* GetStation(Uint32 index) override;
    bool PlayStation(const char (&code)[4], const Uint32* fade) override;
    bool SetCurrentStation(Uint32 index) override;
    Uint32 GetVolume() override { return mVolume; }
    bool SetVolume(Uint32 volume) override;
    Uint32 GetStationCount() override { return Uint32(mStations.size()); }
    bool HasStation(const char (&code)[4]) override { return FindStation(code) != nullptr; }
    bool AddStation(cIPXRadioStation* station) override;
    bool RemoveStationByCode(const char (&code)[4], bool release) override;
    bool RemoveStation(cIPXRadioStation* station, bool release) override;
    void RemoveAllStations(bool release) override;
    bool SetRadioOn(bool on) override;
    bool IsRadioOn() override { return mbOn; }
    void Mute(bool push) override;
    // Stations ask index 0 before DJ talk and index 1 before commercials.
    bool GetEnableFlag(Uint32 index) override;
    void SetEnableFlag(bool value, Uint32 index) override;
    bool GetFolder(cIKWString& out) override;
    void SetFolder(const cIKWString& folder) override;
    // Records the flag and does nothing else here; no sound is stopped by this call itself.
    void SetPaused(bool paused) override { mbPaused = paused; }
    void Stop() override;
    bool GetCurrentTrack(cIKWString& out) override;
    // Replaces the remembered path without starting or stopping playback.
    void SetCurrentTrack(const cIKWString& path) override { mCurrentTrack = path; }
    bool IsPlaying() override { return mbPlaying; }
    void SetSettings(const cPXRadioSettings& settings) override;
    void GetSettings(cPXRadioSettings& out) override;

    bool HandleEvent(cISndEventMessage* event) override;

    void SetLanguageManager(cIKWLanguageManager* manager);
    // The service is not reference counted here, so it must outlive its use through mpEvents.
    void SetSoundSystem(cISndEventService* service) { mpEvents = service; }
    bool IsFading() const { return mbFading; }
    bool ScanStations();
    bool HasAudioFiles(const cIKWString& folder);
    // 0 the current language's folder, 1 the default language's; with its '/'.
    bool GetLanguageFolder(Uint32 which, cIKWString& out);
    bool IsInitialised() const { return mbInitialised; }

private:
    cPXString _LanguageFolder(const cPXString& base);
    void _Send(Uint32 eventId, Uint32 word = 0, Uint32 second = 0);
    void _StartFile(const cIKWString& path);
    cIPXRadioStation* _Current();

    bool mbInitialised = false;
    Uint32 mOrderFlags = 0;
    // Raw pointers: erasing an element or destroying the vector releases no station, so a
    // reference has to be dropped explicitly.
    std::vector<cIPXRadioStation*> mStations;
    Uint32 mVolume = 1024;
    Uint32 mMuteCount = 0;
    bool mbOn = false;
    Uint32 mCurrent = 0;
    bool mbEnableDJ = true;
    bool mbEnableCommercials = true;
    bool mbEnableFallback = true;
    cPXString mFolder;
    cKWRefPtr<cIKWLanguageManager> mpLanguages;
    cISndEventService* mpEvents = nullptr;
    cKWRefPtr<cISndSound> mpPlayer;
    bool mbPaused = false;
    bool mbStopAfterFade = false;
    cPXString mCurrentTrack;
    bool mbPlaying = false;
    bool mbFading = false;
    // Starts at the same 1024 as mVolume, so the two agree until one of them is set.
    Uint32 mChosenVolume = 1024;
    bool mbListening = false;
};
