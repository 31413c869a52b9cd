#pragma once

#include "audio/radio/cIPXRadio.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/window/cKWWinGenHandlerBase.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <string>
#include <vector>

class cIKWWin;
class cVYRPreferences;
struct KWWinMsg;

// The audio options dialog's layout and controls.
// The button that opens the dialog, in the region screen and on the city's Options panel.
constexpr Uint32 kVYRAudioOptionsButtonID = 0xa98f4f88;
constexpr Uint32 kVYRAudioOptionsLayoutGroup = 0x96a006b0;
constexpr Uint32 kVYRAudioOptionsLayout = 0xca53f06e;
constexpr Uint32 kVYRAudioOptionsDialogID = 0xea53f5db;
constexpr Uint32 kVYRAudioMusicOnID = 0x8a550c50;
constexpr Uint32 kVYRAudioMusicVolumeID = 0x8a550c51;
constexpr Uint32 kVYRAudioEffectsOnID = 0x8a550c52;
constexpr Uint32 kVYRAudioEffectsVolumeID = 0x8a550c53;
constexpr Uint32 kVYRAudioTrackListID = 0x8a550c56;
constexpr Uint32 kVYRAudioPreviewID = 0x8a550c57;
constexpr Uint32 kVYRAudioStopID = 0x8a550c58;
constexpr Uint32 kVYRAudioOwnMusicID = 0x8a550c5a;
constexpr Uint32 kVYRAudioCancelID = 0xea5509e3;
constexpr Uint32 kVYRAudioAcceptID = 0xea5509e4;
// The tick box of track i of the region and of the mayor list.
constexpr Uint32 kVYRAudioRegionTrackBase = 0x2a5ba8a7;
constexpr Uint32 kVYRAudioMayorTrackBase = 0x3a5ba8a7;
constexpr Uint32 kVYRMusicTrackMax = 30;
// The text group of the tracks' file names and titles.
constexpr Uint32 kVYRMusicTrackTextGroup = 0x8a635d24;

// One of the game's two music lists: the region station's and the mayor station's tracks, each
// with its title and the preference flag that lets it play.
struct cVYRMusicTrackList
{
    struct sTrack
    {
        // The track's property index: its tick box, its flag and its row all go by it.
        Uint32 slot = 0;
        Uint32 controlId = 0;
        Uint32 fileTextId = 0;
        Uint32 titleTextId = 0;
        bool defaultEnabled = true;
        std::string file;
        std::string title;
    };
    Uint32 kind = 2;
    Uint32 captionTextId = 0;
    std::vector<sTrack> tracks;
    Uint32 exemplarInstance = 0;
    tPXRadioFilterList filterNames;
    cPXString folder;
};

// The audio options: effect and music switches and volumes that act at once, the game's music
// tracks with a tick box each that acts on accept, the player's own music, and a preview of the
// chosen track. Also the keeper of the two music lists, which become the stations' filters.
class cVYRAudioOptionsDialog final : public cKWWinGenHandlerBase
{
public:
    // The dialog's tuning: the volume ranges of music and effects and the station fade time.
    struct sTuning
    {
        Uint32 musicLow = 0;
        Uint32 effectsLow = 0;
        Uint32 musicHigh = 1024;
        Uint32 effectsHigh = 1024;
        Uint32 fadeMs = 4000;
    };

    cVYRAudioOptionsDialog() = default;
    cVYRAudioOptionsDialog(const cVYRAudioOptionsDialog&) = delete;
    cVYRAudioOptionsDialog& operator=(const cVYRAudioOptionsDialog&) = delete;

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;

    bool Open();
    bool Shutdown();
    bool RunModal();
    void Close();
    cIKWWin* GetWindow() const;
    static bool IsOpen();

    // What a message to the dialog does; true when it is consumed.
    bool FilterWinMsg(cIKWWin* source, const KWWinMsg& msg);

    // The process-wide parts.
    static void SetUpLists();
    static cVYRMusicTrackList& GetList(Uint32 index);
    static void ResetTrackFlags();
    static void PostStationFilters();
    static bool IsTrackEnabled(const std::string& path);
    static void ReadTuning();
    static sTuning& Tuning();
    static Uint32 VolumeFromSlider(Sint32 position, bool music);
    // The slider position that shows a stored volume; a volume below the low level makes the
    // saved copy 0.
    static Sint32 SliderFromVolume(Uint32 volume, bool music, Uint32* saved);
    // Applies the preferences' levels now: the effects master level and the music.
    static void ApplyVolumes();

private:
    // The dialog shuts down and lets go of its window.
    void _OnLastRelease() override;
    ~cVYRAudioOptionsDialog() override = default;

    struct sSaved
    {
        bool effectsOn = false;
        Uint32 effectsVolume = 0;
        Uint32 musicVolume = 0;
        Uint32 musicOn = 0;
        Uint8 mayor[kVYRMusicTrackMax] = {};
        Uint8 region[kVYRMusicTrackMax] = {};
        bool ownMusic = false;
    };

    void _Fill();
    void _Save();
    void _Restore();
    void _Action(Uint32 id, Uint32 value);
    void _EnablePreview(bool on);
    void _PostPaused();
    // The chosen row's list and track; false without one.
    bool _ChosenTrack(const cVYRMusicTrackList*& list, const cVYRMusicTrackList::sTrack*& track);

    cKWRefPtr<cIKWWinGen> mpDialog;
    cKWRefPtr<cIKWWinGrid> mpGrid;
    bool mbPreviewUsed = false;
    cVYRPreferences* mpPreferences = nullptr;
    sSaved mSaved;
};

// Opens the audio options over the screen and runs them until accept or cancel.
void VYRRunAudioOptionsDialog();
