#pragma once

#include "util/cIKWUnknown.h"

#include <list>
#include <string>

class cIKWString;
class cISndSound;

constexpr Uint32 kPXRadioDefaultServiceId = 0x1d07b39f;
constexpr Uint32 kPXRadioIID = 0xe0510260;
constexpr Uint32 kPXRadioStationIID = 0x4056574b;
constexpr Uint32 kPXRadioClassID = 0x5cfbdbbf;
constexpr Uint32 kPXRadioStationClassID = 0x5cfbdbd5;

// The radio's folder below the game's data folder; stations lie in its "Stations/".
constexpr const char* kPXRadioFolderName = "Res/Music/Radio/";

// Radio control, posted through the message server; the audio event handler carries them out.
// Word 1: 0 the mayor's station, 1 the region's; word 2: fade time in milliseconds.
constexpr Uint32 kMessageSetRadioStation = 0x2a3ad653;
// Word 1: which station as above; pointer word 2: the filter list; word 3 non-zero: exclude.
constexpr Uint32 kMessageRadioSetStationFilter = 0x0a611b34;
// Word 1: 1 on, else off; word 2: volume.
constexpr Uint32 kMessageRadioEnable = 0xaa650860;
// Word 1: non-zero pauses.
constexpr Uint32 kMessageRadioSetPaused = 0xaa650861;
// Object 1: the path as a string object.
constexpr Uint32 kMessageRadioPlayFile = 0xaa611b6e;
constexpr Uint32 kMessageRadioStop = 0x2a611b51;

// The station codes the game switches between.
constexpr char kPXRadioMayorStation[4] = {'k', 'm', 'a', 'y'};
constexpr char kPXRadioRegionStation[4] = {'k', 'r', 'g', 'n'};

// A station's list of file names or paths that its music filter compares with.
using tPXRadioFilterList = std::list<std::string>;

// The radio's settings as the preferences keep them: volume, on, current station, the DJ and
// commercial flags, an unused word, the language fallback flag and the order flags.
struct cPXRadioSettings
{
    Uint32 words[8] = {};
};

class cIPXRadio;

// One station: a folder of music, DJ talk, jingles, and the shared commercials, with the rules
// that choose what plays next.
class cIPXRadioStation : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool Update() = 0;
    virtual bool SetOwner(cIPXRadio* owner) = 0;
    virtual bool Start() = 0;
    virtual void OnLeave() = 0;
    virtual void GetCode(char (&out)[4]) = 0;
    virtual bool GetDisplayName(cIKWString& out) = 0;
    virtual bool IsEnabled() = 0;
    // 0 off, 1 music not in the filter list, any other value music in it.
    virtual void SetFilterMode(Uint32 mode) = 0;
    // 1 newest file first, any other value shuffled.
    virtual void SetOrderMode(Uint32 mode) = 0;
    // Null or empty clears the list.
    virtual void SetFilterList(const tPXRadioFilterList* list) = 0;
};

// The music stations played one file at a time on the sound engine's stream player. Every play,
// stop, volume and fade request goes through the sound event service and is carried out when it
// comes back to the radio's own listener.
class cIPXRadio : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool Update() = 0;
    // No reference added.
    virtual cISndSound* GetSoundPlayer() = 0;
    virtual bool PlayFile(const cIKWString& path) = 0;
    virtual void StartMusic(bool force) = 0;
    virtual bool GetCurrentStationCode(char (&out)[4]) = 0;
    virtual bool GetCurrentStationIndex(Uint32& out) = 0;
    // The first station whose code's four characters equal code; no reference added.
    virtual cIPXRadioStation* FindStation(const char (&code)[4]) = 0;
    virtual cIPXRadioStation* GetStation(Uint32 index) = 0;
    // fade, when given: target level and fade time in milliseconds.
    virtual bool PlayStation(const char (&code)[4], const Uint32* fade) = 0;
    virtual bool SetCurrentStation(Uint32 index) = 0;
    virtual Uint32 GetVolume() = 0;
    virtual bool SetVolume(Uint32 volume) = 0;
    virtual Uint32 GetStationCount() = 0;
    virtual bool HasStation(const char (&code)[4]) = 0;
    virtual bool AddStation(cIPXRadioStation* station) = 0;
    virtual bool RemoveStationByCode(const char (&code)[4], bool release) = 0;
    virtual bool RemoveStation(cIPXRadioStation* station, bool release) = 0;
    virtual void RemoveAllStations(bool release) = 0;
    virtual bool SetRadioOn(bool on) = 0;
    virtual bool IsRadioOn() = 0;
    virtual void Mute(bool push) = 0;
    virtual bool GetEnableFlag(Uint32 index) = 0;
    virtual void SetEnableFlag(bool value, Uint32 index) = 0;
    virtual bool GetFolder(cIKWString& out) = 0;
    virtual void SetFolder(const cIKWString& folder) = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void Stop() = 0;
    // Filled only while a track plays.
    virtual bool GetCurrentTrack(cIKWString& out) = 0;
    virtual void SetCurrentTrack(const cIKWString& path) = 0;
    virtual bool IsPlaying() = 0;
    virtual void SetSettings(const cPXRadioSettings& settings) = 0;
    // Word 5 is left as it was.
    virtual void GetSettings(cPXRadioSettings& out) = 0;
};
