/*
 * Runs the modal audio options dialog and keeps the region and mayor music track lists that it
 * shows. Open loads the layout, snapshots the preferences and fills the controls; RunModal blocks
 * until Close takes the window down. Control messages pass from HandleMsg through FilterWinMsg to
 * _Action, which writes straight into the application's preferences and posts messages to the
 * radio. Cancel therefore has to copy the snapshot back, while Accept saves what is already there.
 * The lists, the volume tuning and the open flag are shared by all instances.
 */
#include "audio/radio/cVYRAudioOptionsDialog.h"

#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "app/cVYRSuspendScope.h"
#include "audio/cISndEventService.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWFileSystemService.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cVYRLocalizedString.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXFileSystem.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXDirectoryIterator.h"

#include <algorithm>
#include <cctype>

namespace
{
constexpr Uint32 kAudioTuningGroup = 0xca25875d;
constexpr Uint32 kAudioTuningInstance = 0x6a359c5d;
// The first of a run of properties: the track in slot i is read from this number plus i.
constexpr Uint32 kTrackProperty = 0x8a5e7b50;
constexpr Uint32 kEscapeKey = 0x1b;
constexpr Uint32 kAudioPreferencesChanged = 0x231bbf91;
constexpr const char* kOwnMusicPatterns[] = {"*.mp3", "*.wav", "*.xa", "*.m3u", "*.pls", "*.lnk"};

// State for the whole run, outside the dialog objects, because the static methods use the lists
// without a dialog.
bool sListsSetUp = false;
bool sAudioDialogOpen = false;
cVYRMusicTrackList sMusicLists[2];

cIVYRApp* AudioApp()
{
    cIKWUnknown* application = KWGetApplication();
    cIVYRApp* app = nullptr;
    if (!application || !KWQuery(application, kVYRAppIID, &app))
        return nullptr;
    // The main routine owns the application for the whole run.
    app->Release();
    return app;
}

// Null when there is no application, so callers test it.
cVYRPreferences* AudioPreferences()
{
    cIVYRApp* app = AudioApp();
    return app ? app->GetPreferences() : nullptr;
}

// Points into the preferences' own storage, so a write through it changes the preferences at once.
// List 0 is the region, the other one the mayor.
Uint8* TrackFlags(cVYRPreferences& preferences, Uint32 list)
{
    return list == 0 ? preferences.GetRegionTrackFlags() : preferences.GetMayorTrackFlags();
}

// Words fill the data from index 1 upwards. A pointer goes into index 2 after them, so a caller
// that passes one puts a placeholder 0 there: {1, 0, 1} ends up as 1, the pointer, 1. Without a
// message server the request is dropped.
void PostAudioMessage(Uint32 type, std::initializer_list<Uint32> words,
                      const void* pointer = nullptr, cIKWUnknown* object = nullptr)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    Uint32 index = 1;
    for (Uint32 word : words)
        message->SetData(index++, word);
    if (pointer)
        message->SetDataPointer(2, pointer);
    if (object)
        message->SetObject(1, object);
    server->Post(message.get(), false);
}

// The data folder's station music folder of a list: "Res/Music/Radio/Stations/<name>/Music/".
cPXString MusicFolder(const char* station)
{
    cKWRefPtr<cIKWFileSystemService> files;
    // Stays empty without the file system service, and the path then begins with the radio
    // folder's name.
    cPXString data;
    if (KWGetSystemService(kKWFileSystemServiceID, kKWFileSystemServiceIID, files))
        files->GetDataDirectory(data);
    return cPXString(std::string(data.ToChar()) + kPXRadioFolderName + "Stations/" + station +
                     "/Music/");
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A path's last component.
std::string FileNameOf(const std::string& path)
{
    // Accepts both separators, so "Music\a.mp3" and "Music/a.mp3" both give "a.mp3". A path ending
    // in a separator gives an empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool TrackFileExists(const cVYRMusicTrackList& list, const cVYRMusicTrackList::sTrack& track)
{
    // Without the first test an empty name would ask about the folder itself.
    return !track.file.empty() &&
           PXFileExists(cPXString(std::string(list.folder.ToChar()) + track.file));
}

// Gives a null pointer when there is no window to search, so callers test the result before using
// it.
cKWRefPtr<cIKWWinBtn> AudioButton(cIKWWin* window, Uint32 id)
{
    cKWRefPtr<cIKWWinBtn> button;
    if (window)
        window->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid());
    return button;
}

cKWRefPtr<cIKWWinSlider> AudioSlider(cIKWWin* window, Uint32 id)
{
    cKWRefPtr<cIKWWinSlider> slider;
    if (window)
        window->FindWindowByIDAs(id, kKWWinSliderIID, slider.AsPPVoid());
    return slider;
}
} // namespace

// ---- The music lists

cVYRMusicTrackList& cVYRAudioOptionsDialog::GetList(Uint32 index)
{
    // Index 0 is the region list and anything else the mayor list, so no index runs past the
    // array.
    return sMusicLists[index == 0 ? 0 : 1];
}

void cVYRAudioOptionsDialog::SetUpLists()
{
    if (sListsSetUp)
        return;
    // The position in this table is the list index used everywhere else: 0 selects the region's
    // flags in TrackFlags and 1 the mayor's. Swapping the rows would attach the flags to the wrong
    // tracks.
    const struct
    {
        Uint32 caption;
        Uint32 instance;
        Uint32 base;
        const char* station;
    } kinds[2] = {{0xaa5fc8d5, 0x2a5e5854, kVYRAudioRegionTrackBase, "Region"},
                  {0x2a5fc8dd, 0x2a5e5855, kVYRAudioMayorTrackBase, "Mayor"}};
    cKWPersistResourceManagerPtr resources;
    for (Uint32 index = 0; index < 2; ++index)
    {
        cVYRMusicTrackList& list = sMusicLists[index];
        // Starts from a blank list, so a repeated read does not add the tracks twice.
        list = cVYRMusicTrackList();
        list.kind = index;
        list.captionTextId = kinds[index].caption;
        list.exemplarInstance = kinds[index].instance;
        list.folder = MusicFolder(kinds[index].station);
        cKWRefPtr<cIKWExemplar> exemplar;
        // A list without its exemplar keeps its kind and folder but has no tracks; the other list
        // is still read.
        if (!resources ||
            !resources->GetResource(
                cKWPersistResourceKey(kKWExemplarType, kAudioTuningGroup, list.exemplarInstance),
                kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
            continue;
        const cIKWPropertyHolder* set = exemplar->GetPropertySet();
        for (Uint32 i = 0; i < kVYRMusicTrackMax; ++i)
        {
            std::vector<Uint32> values;
            // The values are the title's text id, the file's text id and optionally whether the
            // track starts enabled. The first two are required; without the third the track counts
            // as enabled.
            if (!GetPropertyUint32Array(set, kTrackProperty + i, values) || values.size() < 2)
                continue;
            cVYRMusicTrackList::sTrack track;
            // Flags go by the property index everywhere, so a gap among the properties leaves
            // every later track its own flag.
            track.slot = i;
            // The slot is added to the list's base, and _Action subtracts the base again to find
            // the flag.
            track.controlId = kinds[index].base + i;
            track.fileTextId = values[1];
            track.titleTextId = values[0];
            track.defaultEnabled = values.size() < 3 || values[2] != 0;
            track.file = cVYRLocalizedString(kVYRMusicTrackTextGroup, values[1], "").ToChar();
            track.title = cVYRLocalizedString(kVYRMusicTrackTextGroup, values[0], "").ToChar();
            list.tracks.push_back(track);
        }
    }
    // Lists that found no tracks (no resources yet) are read again next time.
    sListsSetUp = !sMusicLists[0].tracks.empty() || !sMusicLists[1].tracks.empty();
}

// Writes the defaults into the preferences without saving them or telling the radio. Slots that
// have no track keep their flags.
void cVYRAudioOptionsDialog::ResetTrackFlags()
{
    cVYRPreferences* preferences = AudioPreferences();
    if (!preferences)
        return;
    SetUpLists();
    for (Uint32 index = 0; index < 2; ++index)
    {
        Uint8* flags = TrackFlags(*preferences, index);
        const auto& tracks = sMusicLists[index].tracks;
        for (const auto& track : tracks)
            flags[track.slot] = track.defaultEnabled ? 1 : 0;
    }
}

// Rebuilds the name lists from the flags and posts one message per station. With own music off a
// list holds the enabled tracks, with it on the disabled ones: if A is on and B is off, that gives
// A or B respectively. Files unknown to the lists can then be let through, since just the unwanted
// names are listed.
void cVYRAudioOptionsDialog::PostStationFilters()
{
    SetUpLists();
    cVYRPreferences* preferences = AudioPreferences();
    const bool own = preferences && preferences->GetOwnMusic();
    for (Uint32 index = 0; index < 2; ++index)
    {
        cVYRMusicTrackList& list = sMusicLists[index];
        // Refilled in place: a message posted earlier that still carries this pointer would see
        // the new names.
        list.filterNames.clear();
        const Uint8* flags = preferences ? TrackFlags(*preferences, index) : nullptr;
        for (const auto& track : list.tracks)
            if (flags && (flags[track.slot] != 0) != own)
                list.filterNames.push_back(track.file);
        // The lists live for the whole run, so the message may carry the pointer.
        PostAudioMessage(kMessageRadioSetStationFilter, {index == 0 ? 1u : 0u, 0, own ? 1u : 0u},
                         &list.filterNames);
    }
}

// Compares the bare file name without regard to case or folder. The region list is searched first,
// so a name found in both goes by the region's flag. A file in neither list counts as enabled,
// while a listed one without preferences counts as disabled.
bool cVYRAudioOptionsDialog::IsTrackEnabled(const std::string& path)
{
    SetUpLists();
    const cVYRPreferences* preferences = AudioPreferences();
    const std::string name = Lower(FileNameOf(path));
    for (Uint32 index = 0; index < 2; ++index)
    {
        for (const auto& track : sMusicLists[index].tracks)
            if (Lower(track.file) == name)
                return preferences &&
                       (index == 0 ? preferences->GetRegionTrackFlags()
                                   : preferences->GetMayorTrackFlags())[track.slot] != 0;
    }
    return true;
}

// ---- Volumes

cVYRAudioOptionsDialog::sTuning& cVYRAudioOptionsDialog::Tuning()
{
    // Created on first use and shared from then on, so the conversions work with the type's
    // initial values until ReadTuning has run.
    static sTuning tuning;
    return tuning;
}

void cVYRAudioOptionsDialog::ReadTuning()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    // Without the exemplar the tuning keeps the values it had.
    if (!resources ||
        !resources->GetResource(
            cKWPersistResourceKey(kKWExemplarType, kAudioTuningGroup, kAudioTuningInstance),
            kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    sTuning& tuning = Tuning();
    GetPropertyUint32(set, 0x4a7cb3ba, tuning.musicLow);
    GetPropertyUint32(set, 0x4a7cb3bb, tuning.effectsLow);
    GetPropertyUint32(set, 0x4a7cb3bc, tuning.musicHigh);
    GetPropertyUint32(set, 0x4a7cb3bd, tuning.effectsHigh);
    GetPropertyUint32(set, 0x4a7cb3bf, tuning.fadeMs);
}

// Maps the slider's 0 to 1000 linearly onto the tuned range. With low 200 and high 1000, position
// 500 gives 200 + 800 * 0.5 = 600. Positions outside the slider's range are held to its ends.
Uint32 cVYRAudioOptionsDialog::VolumeFromSlider(Sint32 position, bool music)
{
    const sTuning& tuning = Tuning();
    const Sint64 low = music ? tuning.musicLow : tuning.effectsLow;
    // Raised to at least low, because std::clamp requires ordered bounds. A reversed range shrinks
    // to one value and so yields 0.
    const Sint64 high = std::max<Sint64>(low, music ? tuning.musicHigh : tuning.effectsHigh);
    Sint64 volume = low;
    if (position >= 1000)
        volume = high;
    else if (position > 0)
        volume = std::clamp<Sint64>(low + Sint64(Float32(high - low) * Float32(position) * 0.001f),
                                    low, high);
    // The bottom of the slider means silence.
    return volume > low ? Uint32(volume) : 0;
}

// The way back from a stored volume to the slider: with low 200 and high 1000, volume 600 gives
// 400 / 800 * 1000 = 500. The volume is first held to the tuned range.
Sint32 cVYRAudioOptionsDialog::SliderFromVolume(Uint32 volume, bool music, Uint32* saved)
{
    const sTuning& tuning = Tuning();
    const Uint32 low = music ? tuning.musicLow : tuning.effectsLow;
    const Uint32 high = music ? tuning.musicHigh : tuning.effectsHigh;
    if (volume > high)
        volume = high;
    // A stored volume below the range shows as the slider's bottom. The snapshot becomes 0 to
    // match, so Cancel writes silence back and not the old small value.
    if (volume < low)
    {
        volume = low;
        if (saved)
            *saved = 0;
    }
    // An empty range shows the bottom: there is nothing to divide.
    if (volume <= low || high <= low)
        return 0;
    if (volume >= 1000)
        return 1000;
    return Sint32(Float64(volume - low) / Float64(high - low) * 1000.0);
}

// Sends out what the preferences hold, so they must be changed before this is called. Switching
// effects off sends level 0 but leaves the stored level, which comes back when they are switched
// on. Music sends its switch and its level side by side.
void cVYRAudioOptionsDialog::ApplyVolumes()
{
    const cVYRPreferences* preferences = AudioPreferences();
    if (!preferences)
        return;
    cKWRefPtr<cISndEventService> events;
    if (KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, events))
        events->SendEventData(
            kSndEventSetMasterVolume,
            preferences->GetEffectSoundsOn() ? preferences->GetEffectSoundLevel() : 0, 0, 0, 0);
    PostAudioMessage(kMessageRadioEnable,
                     {preferences->GetMusicOn() != 0 ? 1u : 0u, preferences->GetMusicLevel()});
}

// ---- The dialog

bool cVYRAudioOptionsDialog::IsOpen()
{
    return sAudioDialogOpen;
}

// Null before a successful Open and again after Close.
cIKWWin* cVYRAudioOptionsDialog::GetWindow() const
{
    return mpDialog ? mpDialog->GetWindow() : nullptr;
}

bool cVYRAudioOptionsDialog::Shutdown()
{
    mpPreferences = nullptr;
    mpGrid.Reset();
    return true;
}

bool cVYRAudioOptionsDialog::Open()
{
    SetUpLists();
    // Another dialog may be the open one, so true does not promise that this object has a window;
    // the caller checks GetWindow as well.
    if (sAudioDialogOpen)
        return true;
    ReadTuning();
    mpDialog.Reset();
    if (!LoadWindowFromLayout(
            cKWPersistResourceKey(0, kVYRAudioOptionsLayoutGroup, kVYRAudioOptionsLayout), nullptr,
            kVYRAudioOptionsDialogID, kKWWinGenIID, mpDialog.AsPPVoid()) ||
        !mpDialog || !mpDialog->GetWindow())
    {
        // Drops a half-loaded result so that GetWindow gives null after a failure.
        mpDialog.Reset();
        return false;
    }
    if (!mpPreferences)
        mpPreferences = AudioPreferences();
    _Fill();
    // Attached after _Fill, so messages sent while the controls are being set do not reach _Action
    // as though the user had made the change.
    mpDialog->SetMsgHandler(this);
    return true;
}

// Copies the flags themselves and not the pointers to them, since the ticks change the
// preferences' arrays in place.
void cVYRAudioOptionsDialog::_Save()
{
    if (!mpPreferences)
        return;
    mSaved.effectsOn = mpPreferences->GetEffectSoundsOn();
    mSaved.effectsVolume = mpPreferences->GetEffectSoundLevel();
    mSaved.musicVolume = mpPreferences->GetMusicLevel();
    mSaved.musicOn = mpPreferences->GetMusicOn();
    std::copy_n(mpPreferences->GetMayorTrackFlags(), kVYRMusicTrackMax, mSaved.mayor);
    std::copy_n(mpPreferences->GetRegionTrackFlags(), kVYRMusicTrackMax, mSaved.region);
    mSaved.ownMusic = mpPreferences->GetOwnMusic();
}

// Puts back the values alone; the caller then has to run ApplyVolumes for the sound to follow.
void cVYRAudioOptionsDialog::_Restore()
{
    if (!mpPreferences)
        return;
    mpPreferences->SetEffectSoundsOn(mSaved.effectsOn);
    mpPreferences->SetEffectSoundLevel(mSaved.effectsVolume);
    mpPreferences->SetMusicLevel(mSaved.musicVolume);
    mpPreferences->SetMusicOn(mSaved.musicOn);
    std::copy_n(mSaved.mayor, kVYRMusicTrackMax, mpPreferences->GetMayorTrackFlags());
    std::copy_n(mSaved.region, kVYRMusicTrackMax, mpPreferences->GetRegionTrackFlags());
    mpPreferences->SetOwnMusic(mSaved.ownMusic);
}

void cVYRAudioOptionsDialog::_Fill()
{
    cIKWWin* window = GetWindow();
    sAudioDialogOpen = true;
    // Must come before the sliders are set, because SliderFromVolume may correct the saved
    // volumes.
    _Save();
    // Nothing is selected yet, so there is nothing to preview.
    _EnablePreview(false);
    // The controls report to the dialog's window, which is one of the two sources FilterWinMsg
    // accepts. A control that the layout lacks is skipped.
    for (Uint32 id : {kVYRAudioMusicOnID, kVYRAudioMusicVolumeID, kVYRAudioEffectsOnID,
                      kVYRAudioEffectsVolumeID, kVYRAudioTrackListID, kVYRAudioPreviewID,
                      kVYRAudioStopID, kVYRAudioOwnMusicID, kVYRAudioCancelID, kVYRAudioAcceptID})
        if (cIKWWin* control = window->FindWindowByID(id))
            control->SetNotifyTarget(window);
    if (!mpPreferences)
        return;

    if (const cKWRefPtr<cIKWWinBtn> box = AudioButton(window, kVYRAudioMusicOnID))
        box->SetChecked(mpPreferences->GetMusicOn() != 0);
    if (const cKWRefPtr<cIKWWinBtn> box = AudioButton(window, kVYRAudioEffectsOnID))
        box->SetChecked(mpPreferences->GetEffectSoundsOn());
    if (const cKWRefPtr<cIKWWinBtn> box = AudioButton(window, kVYRAudioOwnMusicID))
    {
        box->SetChecked(mpPreferences->GetOwnMusic());
        // Only worth offering when a music folder holds a file that is none of its tracks.
        bool own = false;
        for (const cVYRMusicTrackList& list : sMusicLists)
            for (const char* pattern : kOwnMusicPatterns)
            {
                cPXDirectoryIterator files(list.folder, cPXString(pattern));
                std::vector<cPXString> names;
                files.ListFiles(names);
                for (const cPXString& name : names)
                {
                    const std::string lower = Lower(name.ToChar());
                    // One file that matches no track of its own list is enough, and names are
                    // compared in lower case. A folder holding just the listed tracks leaves the
                    // box disabled.
                    own = own || std::none_of(list.tracks.begin(), list.tracks.end(),
                                              [&](const auto& track)
                                              { return Lower(track.file) == lower; });
                }
            }
        box->GetWindow()->SetFlag(kKWWinFlagEnabled, own);
    }
    const struct
    {
        Uint32 id;
        bool music;
        Uint32 volume;
        // Where SliderFromVolume writes 0 when the stored volume lies below the tuned range.
        Uint32* saved;
    } sliders[] = {
        {kVYRAudioMusicVolumeID, true, mpPreferences->GetMusicLevel(), &mSaved.musicVolume},
        {kVYRAudioEffectsVolumeID, false, mpPreferences->GetEffectSoundLevel(),
         &mSaved.effectsVolume},
    };
    for (const auto& s : sliders)
        if (const cKWRefPtr<cIKWWinSlider> slider = AudioSlider(window, s.id))
        {
            // The range must stay 0 to 1000, since both volume conversions are built on it.
            slider->SetMinValue(0);
            slider->SetMaxValue(1000);
            slider->SetValue(SliderFromVolume(s.volume, s.music, s.saved));
        }

    cIKWWin* listWindow = window->FindWindowByID(kVYRAudioTrackListID);
    // Without the grid the dialog still works, but shows no tracks, and _ChosenTrack finds none.
    if (!listWindow || !listWindow->QueryInterface(kKWWinGridIID, mpGrid.AsPPVoid()))
        return;
    mpGrid->ConfigureAsList(1, 1, true);
    // One row a track, as wide as the list.
    mpGrid->SetDefaultColWidth(listWindow->GetWidth() - 24);
    mpGrid->SetDefaultRowHeight(26);
    // A row's tick box clicks as the dialog's own buttons do, whose layout gives their sound.
    const cKWRefPtr<cIKWWinBtn> accept = AudioButton(window, kVYRAudioAcceptID);
    const Uint32 click = accept ? accept->GetSound(kKWWinBtnSoundPress) : 0;
    // Runs on across both lists, so the mayor's rows follow the region's.
    Sint32 row = 0;
    for (Uint32 index = 0; index < 2; ++index)
    {
        const cVYRMusicTrackList& list = sMusicLists[index];
        const Uint8* flags = TrackFlags(*mpPreferences, index);
        for (std::size_t i = 0; i < list.tracks.size(); ++i, ++row)
        {
            const cVYRMusicTrackList::sTrack& track = list.tracks[i];
            cKWRefPtr<KWWinBtn> box(new KWWinBtn());
            box->SetID(track.controlId);
            box->SetStyleKeepImage(kKWWinBtnStyleRadioCheck);
            box->SetSound(kKWWinBtnSoundPress, click);
            box->SetCaption(cPXString(track.title));
            box->SetArea(0, 0, listWindow->GetWidth() - 24, 24);
            box->SetBtnFlag(kKWWinBtnFlagToggle, flags[track.slot] != 0);
            // A track whose file is missing keeps its row and its tick, but the tick cannot be
            // changed.
            box->SetFlag(kKWWinFlagEnabled, TrackFileExists(list, track));
            box->SetNotifyTarget(window);
            mpGrid->SetCellWindow(0, row, box.get(), true, false, 0);
            // Packs the list index above the low byte and the position in the list into it: the
            // mayor's track at position 3 becomes 0x103. The position is not the slot, which can
            // be larger after a gap. _ChosenTrack unpacks this.
            mpGrid->SetRowData(row, (index << 8) | Uint32(i));
        }
    }
}

void cVYRAudioOptionsDialog::_EnablePreview(bool on)
{
    if (cIKWWin* window = GetWindow())
        if (cIKWWin* preview = window->FindWindowByID(kVYRAudioPreviewID))
            preview->SetFlag(kKWWinFlagEnabled, on);
}

// Turns the selected row into a list and a track. The two outputs are set together on success and
// left alone on failure; they point into the shared lists and are not copies.
bool cVYRAudioOptionsDialog::_ChosenTrack(const cVYRMusicTrackList*& list,
                                          const cVYRMusicTrackList::sTrack*& track)
{
    Sint32 col = 0, row = 0;
    if (!mpGrid || !mpGrid->GetFirstSelected(col, row) || row < 0)
        return false;
    const Uint32 data = mpGrid->GetRowData(row);
    // The mask keeps the index at 0 or 1, and the position is checked against the list's size
    // before use.
    const cVYRMusicTrackList& chosen = sMusicLists[(data >> 8) & 1];
    const Uint32 i = data & 0xff;
    if (i >= chosen.tracks.size())
        return false;
    list = &chosen;
    track = &chosen.tracks[i];
    return true;
}

// Posts the pause once however often Preview or Stop is pressed. The flag also tells Close that a
// matching message with 0 is due.
void cVYRAudioOptionsDialog::_PostPaused()
{
    if (mbPreviewUsed)
        return;
    mbPreviewUsed = true;
    PostAudioMessage(kMessageRadioSetPaused, {1});
}

// Blocks in DoModal until the dialog ends. Without a window manager it goes straight to Close,
// which also clears the open flag.
bool cVYRAudioOptionsDialog::RunModal()
{
    cIKWWin* window = GetWindow();
    cIKWWinMgr* manager = window ? window->GetWinMgr() : nullptr;
    if (manager)
    {
        // Counted, so the object that had the focus stays valid while the dialog runs.
        const cKWRefPtr<cIKWWin> focus(manager->GetFocus());
        // Lasts to the end of this block, so it covers the modal loop and the return of the focus.
        const cVYRSuspendScope suspend(false, false, true, true);
        // Close destroys the window from within the modal loop, and EndModalWindow still needs the
        // pointer afterwards.
        const cKWRefPtr<cIKWWin> held(window);
        cIVYRApp* app = AudioApp();
        if (app)
            app->BeginModalWindow(window, true);
        manager->SetFocus(window);
        manager->DoModal(window);
        if (app)
            app->EndModalWindow(window);
        // The earlier window may have been destroyed in the meantime, so the manager is asked
        // before it gets the focus back.
        if (focus && manager->IsWindow(focus.get()))
            manager->SetFocus(focus.get());
    }
    // Usually the second call, after Cancel or Accept. It then finds no window and no pause to
    // undo, and is needed for a loop that ended in another way.
    Close();
    return true;
}

void cVYRAudioOptionsDialog::Close()
{
    // Keeps this object alive to the end of the method, even if taking the window down drops the
    // other references to it.
    const cKWRefPtr<cVYRAudioOptionsDialog> self(this);
    if (mbPreviewUsed)
    {
        mbPreviewUsed = false;
        PostAudioMessage(kMessageRadioSetPaused, {0});
    }
    if (cIKWWin* window = GetWindow())
        if (cIKWWinMgr* manager = window->GetWinMgr())
        {
            // The modal loop is ended while the window still exists; destroying it comes
            // afterwards.
            if (window->GetFlag(kKWWinFlagModal))
                manager->EndModal(window, 1);
            // Detached before the destruction, so messages sent while the window goes do not come
            // back to this handler.
            mpDialog->SetMsgHandler(nullptr);
            manager->DestroyWindow(window);
        }
    mpGrid.Reset();
    mpDialog.Reset();
    sAudioDialogOpen = false;
}

bool cVYRAudioOptionsDialog::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    return window && msg && FilterWinMsg(window->GetWindow(), *msg);
}

// Takes messages from the dialog's window and the track grid and turns them into a control id and
// a value for _Action. Escape acts as Cancel, and a changed selection as an action of the track
// list.
bool cVYRAudioOptionsDialog::FilterWinMsg(cIKWWin* source, const KWWinMsg& msg)
{
    cIKWWin* window = GetWindow();
    if (!source || !window || (source != window && (!mpGrid || source != mpGrid->GetWin())))
        return false;
    if (msg.type == kKWWinMsgKeyDown && msg.word1 == kEscapeKey)
    {
        _Action(kVYRAudioCancelID, 0);
        return false;
    }
    if (msg.type == kKWWinGridNotifySelChange)
    {
        _Action(kVYRAudioTrackListID, 0);
        return false;
    }
    if (msg.type != kKWWinMsgNotify)
        return false;
    const auto code = Uint32(msg.word1);
    const auto id = Uint32(msg.word2);
    const auto value = Uint32(msg.word3);
    // These four act on a click, the tick boxes on a changed check. Keeping the two apart means
    // that a button's check message or a box's click causes no second action.
    const bool button = id == kVYRAudioPreviewID || id == kVYRAudioStopID ||
                        id == kVYRAudioCancelID || id == kVYRAudioAcceptID;
    if (code == kKWWinBtnMsgCheckChanged && !button)
        _Action(id, value);
    else if (code == kKWWinBtnMsgClicked && button)
        _Action(id, 0);
    else if (code == kKWSliderChanged)
        if (const cKWRefPtr<cIKWWinSlider> slider = AudioSlider(window, id))
            _Action(id, Uint32(slider->GetValue()));
    return true;
}

// Changes take effect while the dialog is open: the preference is written first and ApplyVolumes
// then reads it. Cancel and Accept call Close last, because it takes away the window and the grid.
void cVYRAudioOptionsDialog::_Action(Uint32 id, Uint32 value)
{
    cIVYRApp* app = AudioApp();
    switch (id)
    {
        case kVYRAudioMusicOnID:
            if (mpPreferences)
                mpPreferences->SetMusicOn(value != 0 ? 1 : 0);
            ApplyVolumes();
            PostStationFilters();
            return;
        case kVYRAudioMusicVolumeID:
            if (mpPreferences)
                mpPreferences->SetMusicLevel(VolumeFromSlider(Sint32(value), true));
            ApplyVolumes();
            return;
        case kVYRAudioEffectsOnID:
            if (mpPreferences)
                mpPreferences->SetEffectSoundsOn(value != 0);
            ApplyVolumes();
            return;
        case kVYRAudioEffectsVolumeID:
            if (mpPreferences)
                mpPreferences->SetEffectSoundLevel(VolumeFromSlider(Sint32(value), false));
            ApplyVolumes();
            return;
        case kVYRAudioTrackListID:
        {
            // Disabled first, so a missing selection or a missing file leaves the button off.
            _EnablePreview(false);
            const cVYRMusicTrackList* list = nullptr;
            const cVYRMusicTrackList::sTrack* track = nullptr;
            if (_ChosenTrack(list, track) && TrackFileExists(*list, *track))
                _EnablePreview(true);
            return;
        }
        case kVYRAudioPreviewID:
        {
            const cVYRMusicTrackList* list = nullptr;
            const cVYRMusicTrackList::sTrack* track = nullptr;
            if (!_ChosenTrack(list, track))
                return;
            // The pause is posted before the file, so the radio hears of it ahead of the preview.
            _PostPaused();
            // The path travels as the message's object, which takes a counted string from Create
            // and not a local value.
            cKWRefPtr<cPXString> path(cPXString::Create());
            path->FromChar((std::string(list->folder.ToChar()) + track->file).c_str());
            PostAudioMessage(kMessageRadioPlayFile, {}, nullptr,
                             static_cast<cIKWString*>(path.get()));
            return;
        }
        case kVYRAudioStopID:
            // Stop alone also counts as preview use, so Close will post the end of the pause.
            _PostPaused();
            PostAudioMessage(kMessageRadioStop, {});
            return;
        case kVYRAudioOwnMusicID:
            // Stores the choice without telling the stations; their filters follow with Accept or
            // with the music switch.
            if (mpPreferences)
                mpPreferences->SetOwnMusic(value != 0);
            return;
        case kVYRAudioCancelID:
            // The old values go back before ApplyVolumes, which would otherwise send the changed
            // ones again.
            _Restore();
            ApplyVolumes();
            PostAudioMessage(kAudioPreferencesChanged, {});
            Close();
            return;
        case kVYRAudioAcceptID:
        {
            if (app)
                app->SavePreferences();
            // The ticks have so far changed just the flags; this turns them into the stations' new
            // filters.
            PostStationFilters();
            cKWRefPtr<cIPXRadio> radio;
            cPXString track;
            // Stops the current track if it has just been unticked. A file outside both lists
            // counts as enabled and plays on.
            if (KWGetSystemService(kPXRadioDefaultServiceId, kPXRadioIID, radio) &&
                radio->GetCurrentTrack(track) && track.Strlen() != 0 &&
                !IsTrackEnabled(track.ToChar()))
                PostAudioMessage(kMessageRadioStop, {});
            PostAudioMessage(kAudioPreferencesChanged, {});
            Close();
            return;
        }
        default:
            break;
    }
    // What remains are the tick boxes of the rows. The id minus the list's base is the track's
    // slot, so base + 7 sets flag 7. The two id ranges must not overlap, as the region's is tested
    // first.
    if (mpPreferences && id >= kVYRAudioRegionTrackBase &&
        id < kVYRAudioRegionTrackBase + kVYRMusicTrackMax)
        mpPreferences->GetRegionTrackFlags()[id - kVYRAudioRegionTrackBase] = value != 0;
    else if (mpPreferences && id >= kVYRAudioMayorTrackBase &&
             id < kVYRAudioMayorTrackBase + kVYRMusicTrackMax)
        mpPreferences->GetMayorTrackFlags()[id - kVYRAudioMayorTrackBase] = value != 0;
}

void VYRRunAudioOptionsDialog()
{
    // The counted pointer keeps the dialog alive through the modal run and frees it on return.
    const cKWRefPtr<cVYRAudioOptionsDialog> dialog(new cVYRAudioOptionsDialog());
    // With a dialog already open, Open returns true but this one has no window, so nothing runs.
    if (dialog->Open() && dialog->GetWindow())
        dialog->RunModal();
}

void cVYRAudioOptionsDialog::_OnLastRelease()
{
    // Drops the preferences and the grid first; the dialog that contains the grid goes last.
    Shutdown();
    mpDialog.Reset();
}
