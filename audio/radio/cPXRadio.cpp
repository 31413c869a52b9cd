/*
 * Runs the radio as a system service: it finds the stations on disk, keeps one of them current and
 * drives a single stream player. Requests such as stop, fade and volume are sent as events and
 * reach the player when they come back through HandleEvent. Update, called on idle, polls the
 * player by the same route, and the flags that poll refreshes decide whether the current station
 * may choose its next piece. Init must have found the event service and made the player before
 * anything can sound; settings made earlier are kept and take effect then.
 */
#include "audio/radio/cPXRadio.h"

#include "audio/cISndDataSourceManager.h"
#include "audio/cISndEventMessage.h"
#include "audio/cISndEventService.h"
#include "audio/cISndSound.h"
#include "audio/radio/cPXRadioStation.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWFileSystemService.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cIKWMessage.h"
#include "framework/cKWFrameWork.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/cPXDirectoryIterator.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr Sint32 kRadioPriority = 499990;
constexpr const char* kRadioAudioPatterns[] = {"*.mp3", "*.wav", "*.xa", "*.m3u", "*.pls"};

std::string RadioJoin(const cPXString& folder, const cPXString& name)
{
    // No separator is put in between, so folder must already end in one.
    return std::string(folder.ToChar()) + name.ToChar();
}

// The folder's sub-folder of that name, however the disk spells it, with its '/'.
cPXString RadioSubFolder(const cPXString& folder, const char* name)
{
    return cPXString(RadioJoin(folder, PXRadioFindEntry(folder, cPXString(name))) + "/");
}
} // namespace

cPXRadio::cPXRadio() : cKWSystemService(kPXRadioDefaultServiceId, kRadioPriority, kRadioPriority) {}

cPXRadio::~cPXRadio()
{
    // Shutdown can be run again after an earlier one: lists, pointers and flags are cleared as it
    // goes.
    Shutdown();
}

cIKWUnknown* cPXRadio::Create()
{
    // The cast names one base because the radio inherits from several interfaces that share the
    // same root.
    return static_cast<cIKWSystemService*>(new cPXRadio());
}

bool cPXRadio::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == 1 || iid == kPXRadioIID)
        *out = static_cast<cIPXRadio*>(this);
    else if (iid == kSndEventHandlerIID)
        *out = static_cast<cISndEventHandler*>(this);
    else
        return cKWSystemService::QueryInterface(iid, out);
    AddRef();
    return true;
}

Uint32 cPXRadio::AddRef()
{
    // Both counting methods go to the service base, so references taken through any of the
    // interfaces share one count.
    return cKWSystemService::AddRef();
}

Uint32 cPXRadio::Release()
{
    return cKWSystemService::Release();
}

// Life cycle

bool cPXRadio::Init()
{
    cKWRefPtr<cISndEventService> events;
    // The event service is the one thing Init cannot do without at this point, as every request
    // travels through it. The language manager below may be missing.
    if (!KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, events))
        return false;
    // The framework owns the service for the radio's whole run.
    SetSoundSystem(events.get());
    cKWRefPtr<cIKWLanguageManager> languages;
    KWGetSystemService(kKWLanguageManagerSysServiceID, kKWLanguageManagerIID, languages);
    SetLanguageManager(languages.get());
    if (!mbInitialised)
    {
        if (!mpPlayer && mpEvents)
        {
            cKWRefPtr<cISndDataSourceManager> support;
            Uint32 playerClass = 0;
            // The data source manager says which class the player is. If no object of it can be
            // made, Init carries on without a player, which is why the other methods test
            // mpPlayer.
            if (!KWGetSystemService(kSndDataSourceManagerServiceID, kSndDataSourceManagerIID,
                                    support) ||
                !support->GetSettingA(&playerClass))
                return false;
            cIKWCOM* com = KWGetCOM();
            cISndSound* made = nullptr;
            if (com &&
                com->GetClassObject(playerClass, kSndSoundIID, reinterpret_cast<void**>(&made)) &&
                made)
            {
                mpPlayer.Attach(made);
                mpPlayer->Init();
            }
        }
        cKWRefPtr<cIKWFileSystemService> files;
        // Only this branch sets mbInitialised, so an Init without the file system service leaves
        // the scan to a later call.
        if (KWGetSystemService(kKWFileSystemServiceID, kKWFileSystemServiceIID, files))
        {
            cPXString data;
            files->GetDataDirectory(data);
            mFolder = cPXString(std::string(data.ToChar()) + kPXRadioFolderName);
            ScanStations();
            mbInitialised = true;
            if (mbOn)
            {
                // The radio may have been switched on before there was a player. SetRadioOn does
                // nothing when the flag is already set, so it is cleared first to make the station
                // really start.
                mbOn = false;
                SetRadioOn(true);
            }
        }
    }
    // The flag keeps a repeated Init from adding the handler twice.
    if (mpEvents && !mbListening)
        mbListening = mpEvents->AddEventHandler(static_cast<cISndEventHandler*>(this));
    if (cKWFrameWork* frameWork = KWFrameWork())
    {
        frameWork->AddIdleService(static_cast<cIKWSystemService*>(this));
        frameWork->AddTickService(static_cast<cIKWSystemService*>(this));
    }
    return true;
}

void cPXRadio::SetLanguageManager(cIKWLanguageManager* manager)
{
    // Null is accepted: GetLanguageFolder then fails and leaves its result empty.
    mpLanguages = cKWRefPtr<cIKWLanguageManager>(manager);
}

bool cPXRadio::Shutdown()
{
    // Stations found before or without the start hold references too.
    RemoveAllStations(true);
    if (mpPlayer)
    {
        // The player is stopped directly, since an event might not come back once the handler is
        // being removed.
        if (mpPlayer->IsPlaying())
            mpPlayer->Stop();
        mpPlayer.Reset();
    }
    if (cKWFrameWork* frameWork = KWFrameWork())
    {
        frameWork->RemoveIdleService(static_cast<cIKWSystemService*>(this));
        frameWork->RemoveTickService(static_cast<cIKWSystemService*>(this));
    }
    // Looked up again: at the program's end the service may have gone before the radio.
    cKWRefPtr<cISndEventService> events;
    if (mbListening && KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, events))
        events->RemoveEventHandler(static_cast<cISndEventHandler*>(this));
    // From here _Send drops what it is given. mbOn is not cleared, so a later Init starts the
    // radio again.
    mbListening = false;
    mpEvents = nullptr;
    mpLanguages.Reset();
    mbInitialised = false;
    return true;
}

bool cPXRadio::OnIdle(Uint32)
{
    Update();
    return true;
}

bool cPXRadio::Update()
{
    cIPXRadioStation* station = _Current();
    if (!mbOn || !station)
        return false;
    // The answer sets mbPlaying and mbFading. It has to be asked for even while fading, or the end
    // of the fade would not be noticed.
    _Send(kPXRadioEventPoll);
    if (!mbPaused && !mbFading)
    {
        // A finished fade is followed by one stop, sent before the station gets its turn. While
        // paused, or while the fade runs, both wait.
        if (mbStopAfterFade)
        {
            mbStopAfterFade = false;
            _Send(kPXRadioEventStop);
        }
        station->Update();
    }
    return false;
}

// Stations

bool cPXRadio::ScanStations()
{
    const cPXString stations = RadioSubFolder(mFolder, "Stations");
    cPXDirectoryIterator folders(stations, cPXString("*"));
    std::vector<cPXString> names;
    // The old stations are dropped only after folders have been found, so a missing or empty
    // folder leaves them as they were.
    if (!folders.FindNext(names, 0) || names.empty())
        return false;
    RemoveAllStations(true);
    cIKWCOM* com = KWGetCOM();
    bool made = false;
    for (const cPXString& name : names)
    {
        const cPXString folder(RadioJoin(stations, name) + "/");
        cPXDirectoryIterator identity(folder, cPXString("*.id"));
        cPXString first;
        // A folder counts as a station only if it holds an ".id" file.
        if (!identity.FindNextFile(first) || !com)
            continue;
        cIPXRadioStation* station = nullptr;
        if (!com->GetClassObject(kPXRadioStationClassID, kPXRadioStationIID,
                                 reinterpret_cast<void**>(&station)) ||
            !station)
            continue;
        // On success the list takes over the reference from GetClassObject; on failure it must be
        // given back here.
        if (!AddStation(station))
        {
            station->Release();
            continue;
        }
        made = true;
        station->SetOrderMode((mOrderFlags & 1) ? 1 : 0);
        if (auto* own = dynamic_cast<cPXRadioStation*>(station))
        {
            const cPXString dj = RadioSubFolder(folder, "DJ");
            // Commercials come from the radio's own folder and are shared, while the other three
            // lie in the station's. Music has no language folder. Each path ends in '/' whether or
            // not a language part was added.
            const cPXString commercials = RadioSubFolder(mFolder, "Commercials");
            const cPXString jingles = RadioSubFolder(folder, "Jingle");
            const cPXString categories[cPXRadioStation::kCategoryCount] = {
                RadioSubFolder(folder, "Music"),
                cPXString(std::string(dj.ToChar()) + _LanguageFolder(dj).ToChar()),
                cPXString(std::string(commercials.ToChar()) +
                          _LanguageFolder(commercials).ToChar()),
                cPXString(std::string(jingles.ToChar()) + _LanguageFolder(jingles).ToChar())};
            own->SetFolders(folder, categories);
            own->ReadIdentity();
        }
    }
    // A rescan may find fewer stations than before; an index past the end goes back to the first.
    if (mCurrent >= mStations.size())
        mCurrent = 0;
    return made;
}

bool cPXRadio::GetLanguageFolder(Uint32 which, cIKWString& out)
{
    out.FromChar("");
    // The result is either empty or a name ending in '/', so callers can append it to a folder
    // without testing it.
    if (!mpLanguages || !mpLanguages->GetLanguageFolder(out, which == 0 ? 0 : 1) ||
        out.Strlen() == 0)
    {
        out.FromChar("");
        return false;
    }
    out.Append("/", 1);
    return true;
}

cPXString cPXRadio::_LanguageFolder(const cPXString& base)
{
    cPXString name;
    GetLanguageFolder(0, name);
    if (name.Strlen() != 0)
    {
        // The folder as the disk spells it.
        std::string bare = name.ToChar();
        // The trailing '/' is taken off for the lookup on disk and put back afterwards; the name
        // is not empty here, so there is one to take.
        bare.pop_back();
        name = cPXString(std::string(PXRadioFindEntry(base, cPXString(bare)).ToChar()) + "/");
    }
    // Language 1 is used without looking for files. Others need audio in their folder; otherwise
    // the folder of language 1 is given if the fallback flag is on, or else an empty name, which
    // means base itself.
    const bool defaultLanguage = mpLanguages && mpLanguages->GetCurrentLanguage() == 1;
    if (defaultLanguage || HasAudioFiles(cPXString(RadioJoin(base, name))))
        return name;
    cPXString fallback;
    if (mbEnableFallback)
        GetLanguageFolder(1, fallback);
    return fallback;
}

bool cPXRadio::HasAudioFiles(const cIKWString& folder)
{
    // One match of one pattern is enough, and a playlist counts as audio.
    for (const char* pattern : kRadioAudioPatterns)
    {
        const cPXString where(folder);
        cPXDirectoryIterator files(where, cPXString(pattern));
        cPXString name;
        if (files.FindNextFile(name))
            return true;
    }
    return false;
}

cIPXRadioStation* cPXRadio::_Current()
{
    // The index can lie past the end after a removal, so callers must expect null.
    return mCurrent < mStations.size() ? mStations[mCurrent] : nullptr;
}

bool cPXRadio::GetCurrentStationCode(char (&out)[4])
{
    cIPXRadioStation* station = _Current();
    if (!station)
        return false;
    station->GetCode(out);
    return true;
}

bool cPXRadio::GetCurrentStationIndex(Uint32& out)
{
    if (mStations.empty())
        return false;
    out = mCurrent;
    return true;
}

cIPXRadioStation* cPXRadio::FindStation(const char (&code)[4])
{
    for (cIPXRadioStation* station : mStations)
    {
        char own[4];
        station->GetCode(own);
        if (std::memcmp(own, code, 4) == 0)
            return station;
    }
    return nullptr;
}

cIPXRadioStation* cPXRadio::GetStation(Uint32 index)
{
    return index < mStations.size() ? mStations[index] : nullptr;
}

bool cPXRadio::AddStation(cIPXRadioStation* station)
{
    // Refusing duplicates matters because a station listed twice would be released twice. The list
    // adds no reference of its own: it keeps the caller's, which stays with the caller when this
    // returns false.
    if (!station || std::find(mStations.begin(), mStations.end(), station) != mStations.end())
        return false;
    station->SetOwner(this);
    station->Init();
    mStations.push_back(station);
    // The first station to arrive while the radio is on gets its turn at once.
    if (mStations.size() == 1 && mbOn)
        Update();
    return true;
}

bool cPXRadio::RemoveStationByCode(const char (&code)[4], bool release)
{
    cIPXRadioStation* station = FindStation(code);
    return station && RemoveStation(station, release);
}

bool cPXRadio::RemoveStation(cIPXRadioStation* station, bool release)
{
    const auto found = std::find(mStations.begin(), mStations.end(), station);
    if (found == mStations.end())
        return false;
    // Taken out before the release, so the list never holds a pointer to a deleted station.
    // mCurrent stays, and may then name the station that moved into the gap.
    mStations.erase(found);
    if (release)
        station->Release();
    return true;
}

void cPXRadio::RemoveAllStations(bool release)
{
    std::vector<cIPXRadioStation*> stations;
    // The list is emptied first, so a call back into the radio during a release finds no stations.
    stations.swap(mStations);
    if (release)
        for (cIPXRadioStation* station : stations)
            station->Release();
}

bool cPXRadio::SetCurrentStation(Uint32 index)
{
    if (index == mCurrent)
        return true;
    // The old station is told before mCurrent changes, while _Current still finds it.
    if (cIPXRadioStation* leaving = _Current())
        leaving->OnLeave();
    // A stop now would cut off a running fade; in that case Update sends it when the fade is over.
    if (!mbFading)
        _Send(kPXRadioEventStop);
    if (!mStations.empty())
    {
        // With two stations an index of 5 selects 1. While the radio is off the choice is only
        // remembered, and SetRadioOn starts it later.
        mCurrent = std::min<Uint32>(index, Uint32(mStations.size()) - 1);
        if (mbOn)
            mStations[mCurrent]->Start();
    }
    return true;
}

bool cPXRadio::PlayStation(const char (&code)[4], const Uint32* fade)
{
    if (fade)
    {
        // Set here and not only by the poll, so that SetCurrentStation below already sees the fade
        // and holds back its stop. The next poll replaces it with the player's own state.
        mbFading = true;
        _Send(kPXRadioEventFade, fade[0], fade[1]);
    }
    if (mStations.empty())
        ScanStations();
    for (Uint32 index = 0; index < mStations.size(); ++index)
        if (mStations[index] == FindStation(code))
            return SetCurrentStation(index);
    return false;
}

// On, off and volume

bool cPXRadio::SetRadioOn(bool on)
{
    if (on)
    {
        if (mbOn)
            return true;
        // Set before the scan and even without a player or station, so that the wish is kept for
        // Init to act on.
        mbOn = true;
        if (mStations.empty())
            ScanStations();
        if (cIPXRadioStation* station = _Current(); station && mpPlayer)
        {
            station->Start();
            station->Update();
            mpPlayer->SetVolume(mVolume);
        }
    }
    else if (mbOn)
    {
        mbOn = false;
        if (mpPlayer)
            _Send(kPXRadioEventStop);
    }
    return true;
}

bool cPXRadio::SetVolume(Uint32 volume)
{
    volume = std::min<Uint32>(volume, 1024);
    // Two levels are kept: the chosen one, and mVolume, which the player is given and which a mute
    // brings to 0. A request for 5000 is held to 1024.
    mChosenVolume = volume;
    // While muted the level stays 0: the chosen one returns with the last unmute.
    if (mMuteCount != 0)
        return true;
    mVolume = volume;
    if (mpPlayer)
        _Send(kPXRadioEventVolume, volume);
    return true;
}

void cPXRadio::Mute(bool push)
{
    if (push)
    {
        // Mutes nest, and only the first and the last send anything. With 700 chosen, two pushes
        // send one 0, the first pop sends nothing and the second sends 700. A pop without a push
        // is ignored, so the count cannot wrap below 0.
        if (++mMuteCount == 1 && mVolume > 0 && mpPlayer)
            _Send(kPXRadioEventVolume, 0);
        return;
    }
    if (mMuteCount == 0)
        return;
    if (--mMuteCount == 0 && mChosenVolume > 0 && mpPlayer)
        _Send(kPXRadioEventVolume, mChosenVolume);
}

bool cPXRadio::GetEnableFlag(Uint32 index)
{
    // Index 2 has no flag: it reads as false here, and SetEnableFlag ignores it.
    switch (index)
    {
        case 0:
            return mbEnableDJ;
        case 1:
            return mbEnableCommercials;
        case 3:
            return mbEnableFallback;
        default:
            return false;
    }
}

void cPXRadio::SetEnableFlag(bool value, Uint32 index)
{
    if (index == 0)
        mbEnableDJ = value;
    else if (index == 1)
        mbEnableCommercials = value;
    else if (index == 3)
        mbEnableFallback = value;
}

bool cPXRadio::GetFolder(cIKWString& out)
{
    out.Assign(mFolder);
    return true;
}

void cPXRadio::SetFolder(const cIKWString& folder)
{
    mFolder = folder;
}

void cPXRadio::SetSettings(const cPXRadioSettings& settings)
{
    mbEnableDJ = settings.words[3] != 0;
    mbEnableCommercials = settings.words[4] != 0;
    mbEnableFallback = settings.words[6] != 0;
    // Stored only; ScanStations passes the lowest bit on when it makes stations, so those already
    // listed are not changed here.
    mOrderFlags = settings.words[7];
    // Volume and station come before the switch, so that turning the radio on starts the right
    // station at the right level.
    SetVolume(settings.words[0]);
    SetCurrentStation(settings.words[2]);
    SetRadioOn(settings.words[1] != 0);
}

void cPXRadio::GetSettings(cPXRadioSettings& out)
{
    out.words[0] = mVolume;
    out.words[1] = mbOn ? 1 : 0;
    out.words[2] = mCurrent;
    out.words[3] = mbEnableDJ ? 1 : 0;
    out.words[4] = mbEnableCommercials ? 1 : 0;
    out.words[6] = mbEnableFallback ? 1 : 0;
    out.words[7] = mOrderFlags;
}

// Playing

bool cPXRadio::PlayFile(const cIKWString& path)
{
    if (!PXFileExists(cPXString(PXToSystemPath(path.ToChar()))))
        return false;
    // The event carries a string object of its own, so the caller's path need not outlive this
    // call. It keeps the path as given, and _StartFile converts it for the system.
    cKWRefPtr<cPXString> object(cPXString::Create());
    object->Assign(path);
    if (mpEvents)
        mpEvents->SendEventWithObject(kPXRadioEventPlayFile,
                                      static_cast<cIKWString*>(object.get()));
    return true;
}

void cPXRadio::StartMusic(bool force)
{
    _Send(kPXRadioEventStartMusic, force ? 1 : 0);
}

void cPXRadio::Stop()
{
    // mbOn stays set, so Update goes on giving the station its turn.
    _Send(kPXRadioEventStop);
}

bool cPXRadio::GetCurrentTrack(cIKWString& out)
{
    // Returns true even when nothing plays, with out untouched. mbPlaying is as fresh as the last
    // poll.
    if (mbPlaying)
        out.Assign(mCurrentTrack);
    return true;
}

void cPXRadio::_Send(Uint32 eventId, Uint32 word, Uint32 second)
{
    if (mpEvents)
        mpEvents->SendEventData(eventId, word, second, 0, 0);
}

void cPXRadio::_StartFile(const cIKWString& path)
{
    // The caller must have checked mpPlayer. The old sound is stopped and its data source taken
    // off before the new file is set.
    mpPlayer->Stop();
    cKWRefPtr<cISndSourceAttach> attach;
    if (mpPlayer->QueryInterface(kSndSourceAttachIID, attach.AsPPVoid()))
        attach->SetDataSource(nullptr, kSndStreamWhenLarge);
    const cPXString file(PXToSystemPath(path.ToChar()));
    mpPlayer->SetFile(file, kSndStreamAlways);
    // Starting at mVolume means that a track begun while muted starts at 0.
    mpPlayer->Play(mVolume, false, kSndPlayRestart);
    mCurrentTrack = path;
}

bool cPXRadio::HandleEvent(cISndEventMessage* event)
{
    if (!event)
        return false;
    cIKWMessage* message = event->GetMessage();
    // A missing message reads as zeros. Word 1 is the first value given to _Send and word 2 the
    // second.
    const auto word = [message](Uint32 index) { return message ? message->GetData(index) : 0; };
    switch (event->GetEventID())
    {
        case kPXRadioEventPlayFile:
        {
            cKWRefPtr<cIKWString> path;
            cIKWUnknown* object = message ? message->GetObject(1) : nullptr;
            if (!object || !object->QueryInterface(kKWStringIID, path.AsPPVoid()))
                return false;
            if (mpPlayer)
                _StartFile(*path);
            return true;
        }
        case kPXRadioEventStop:
            if (mpPlayer)
                mpPlayer->Stop();
            return true;
        case kPXRadioEventStartMusic:
        {
            // Unless forced, music that is already playing is left alone and the event counts as
            // not handled.
            if (!mpPlayer || (word(1) == 0 && mpPlayer->IsPlaying()))
                return false;
            mpPlayer->Stop();
            // Only the radio's own station class can play a category; with any other the player
            // just stays stopped.
            if (auto* station = dynamic_cast<cPXRadioStation*>(_Current()))
            {
                station->ClearPause();
                station->PlayCategory(cPXRadioStation::kMusic);
            }
            return true;
        }
        case kPXRadioEventFade:
            // Nothing playing means nothing to fade, so no stop is left pending either.
            if (mpPlayer && mpPlayer->IsPlaying())
            {
                mpPlayer->Fade(mpPlayer->GetVolume(), word(1), word(2), true);
                mbStopAfterFade = true;
            }
            return true;
        case kPXRadioEventVolume:
            mVolume = word(1);
            // During a fade the level is only stored, since setting it would disturb the fade; the
            // next file starts with it.
            if (mpPlayer && !mbFading)
                mpPlayer->SetVolume(mVolume);
            return true;
        case kPXRadioEventPoll:
            if (mpPlayer)
            {
                // These two flags are what Update and GetCurrentTrack go by. Without a player they
                // keep their last values.
                mbPlaying = mpPlayer->IsPlaying();
                mbFading = mpPlayer->IsFading();
            }
            return true;
        default:
            return false;
    }
}
