#pragma once

#include "app/VYRRecordFields.h"
#include "app/cVYRGraphicOptions.h"
#include "util/PXTypes.h"
#include "util/cPXString.h"

#include <array>

// The player's preferences: one record of fixed size that the settings file keeps whole. It is
// held as the stored bytes, so that fields the game does not use yet survive a save unchanged;
// the accessors read and write the fields whose places are known, multi-byte fields
// little-endian. The first 32-bit field is the record's version.
class cVYRPreferences
{
public:
    static constexpr Uint32 kSize = 5940;
    static constexpr Uint32 kVersion = 21;
    static constexpr Uint32 kTutorialIdCount = 256;

    // Zeros but for the version, the default graphic options and the audio defaults (effect
    // sounds on at full level, music on, the defaults pending), the tips window's check button,
    // and the play and view settings' defaults that are not zero.
    cVYRPreferences();

    const Uint8* GetBytes() const { return mBytes.data(); }
    // Takes a stored record of kSize bytes; false, and nothing taken, when it is of another
    // version. A record stored before it held the audio settings keeps the audio defaults, so
    // that it does not start the game silent; one stored before it held the tips and clock
    // settings keeps theirs, so that the tips still show; one stored before it held the play and
    // view settings keeps their defaults, the play options on among them.
    bool SetBytes(const Uint8* stored);

    bool GetEffectSoundsOn() const { return mBytes[kEffectSoundsAt] != 0; }
    void SetEffectSoundsOn(bool on) { mBytes[kEffectSoundsAt] = on ? 1 : 0; }

    // The audio settings; levels have 1024 as unity. Game audio reads them without linking the
    // application, so they are read here in place.
    static constexpr Uint32 kTrackFlagCount = 30;
    Uint32 GetEffectSoundLevel() const { return VYRGetUint32LE(&mBytes[kEffectLevelAt]); }
    void SetEffectSoundLevel(Uint32 level) { VYRSetUint32LE(&mBytes[kEffectLevelAt], level); }
    Uint32 GetMusicLevel() const { return VYRGetUint32LE(&mBytes[kMusicLevelAt]); }
    void SetMusicLevel(Uint32 level) { VYRSetUint32LE(&mBytes[kMusicLevelAt], level); }
    Uint32 GetMusicOn() const { return VYRGetUint32LE(&mBytes[kMusicOnAt]); }
    void SetMusicOn(Uint32 on) { VYRSetUint32LE(&mBytes[kMusicOnAt], on); }
    // Bit 0: the audio defaults were applied.
    Uint32 GetAudioFlags() const { return VYRGetUint32LE(&mBytes[kAudioFlagsAt]); }
    void SetAudioFlags(Uint32 flags) { VYRSetUint32LE(&mBytes[kAudioFlagsAt], flags); }
    // Set until the first audio start has applied the audio defaults.
    bool GetAudioDefaultsPending() const { return mBytes[kAudioDefaultsPendingAt] != 0; }
    void SetAudioDefaultsPending(bool on) { mBytes[kAudioDefaultsPendingAt] = on ? 1 : 0; }
    // The mayor's and the region's music track rows, a byte per track.
    Uint8* GetMayorTrackFlags() { return &mBytes[kMayorTracksAt]; }
    const Uint8* GetMayorTrackFlags() const { return &mBytes[kMayorTracksAt]; }
    Uint8* GetRegionTrackFlags() { return &mBytes[kRegionTracksAt]; }
    const Uint8* GetRegionTrackFlags() const { return &mBytes[kRegionTracksAt]; }
    bool GetOwnMusic() const { return mBytes[kOwnMusicAt] != 0; }
    void SetOwnMusic(bool on) { mBytes[kOwnMusicAt] = on ? 1 : 0; }

    // The tips window's check button and the instance of the tip it showed last, and whether
    // the city screen opens the clock at its start.
    bool GetTipsCheckButton() const { return mBytes[kTipsCheckAt] != 0; }
    void SetTipsCheckButton(bool on) { mBytes[kTipsCheckAt] = on ? 1 : 0; }
    Uint32 GetLastTipInstance() const { return VYRGetUint32LE(&mBytes[kLastTipAt]); }
    void SetLastTipInstance(Uint32 instance) { VYRSetUint32LE(&mBytes[kLastTipAt], instance); }
    bool GetClockShown() const { return mBytes[kClockShownAt] != 0; }
    void SetClockShown(bool on) { mBytes[kClockShownAt] = on ? 1 : 0; }

    cVYRGraphicOptions GetGraphicOptions() const;
    // The stored graphic options block itself, cVYRGraphicOptions::kSize bytes, for readers
    // outside the application that take its bytes by their offsets.
    const Uint8* GetGraphicBlock() const { return &mBytes[kGraphicOptionsAt]; }
    void SetGraphicOptions(const cVYRGraphicOptions& options);

    // The tutorials that are done; 0 marks a free entry. Indices past the array read as 0 and
    // are not written.
    Uint32 GetTutorialId(Uint32 index) const;
    bool SetTutorialId(Uint32 index, Uint32 id);

    // Copy the installation media's data to the hard disk in the background.
    bool GetBackgroundCopy() const { return mBytes[kBackgroundCopyAt] != 0; }
    void SetBackgroundCopy(bool on) { mBytes[kBackgroundCopyAt] = on ? 1 : 0; }

    // How many lot objects the city shows: 1 low, 2 medium, 3 high; other values are refused,
    // and a stored one reads as 3.
    Uint8 GetCityDetail() const;
    bool SetCityDetail(Uint8 detail);

    // The region the region screen showed last, a text of up to kRegionNameSize bytes ended by
    // its first NUL or by its end, and the difficulty level new regional cities start with.
    static constexpr Uint32 kRegionNameSize = 64;
    std::array<char, kRegionNameSize> GetRegionName() const;
    // Cut to kRegionNameSize bytes.
    void SetRegionName(const char* name, Uint32 length);
    Sint32 GetNewCityDifficulty() const
    {
        return static_cast<Sint32>(VYRGetUint32LE(&mBytes[kNewCityDifficultyAt]));
    }
    void SetNewCityDifficulty(Sint32 level)
    {
        VYRSetUint32LE(&mBytes[kNewCityDifficultyAt], static_cast<Uint32>(level));
    }
    // The region screen's: expanded tool tips, the drift layer shown, and where its view was
    // (1/256 picture pixel; 0x80000000 in both for none).
    bool GetExpandedToolTips() const { return mBytes[kExpandedToolTipsAt] != 0; }
    void SetExpandedToolTips(bool on) { mBytes[kExpandedToolTipsAt] = on ? 1 : 0; }
    bool GetDriftLayerVisible() const { return mBytes[kDriftLayerAt] != 0; }
    void SetDriftLayerVisible(bool on) { mBytes[kDriftLayerAt] = on ? 1 : 0; }
    void GetRegionViewPosition(Sint32& x, Sint32& y) const
    {
        x = static_cast<Sint32>(VYRGetUint32LE(&mBytes[kRegionViewAt]));
        y = static_cast<Sint32>(VYRGetUint32LE(&mBytes[kRegionViewAt + 4]));
    }
    void SetRegionViewPosition(Sint32 x, Sint32 y)
    {
        VYRSetUint32LE(&mBytes[kRegionViewAt], static_cast<Uint32>(x));
        VYRSetUint32LE(&mBytes[kRegionViewAt + 4], static_cast<Uint32>(y));
    }
    // The region view's city borders, its information mode (0 or 1) and its icon mode, as stored.
    bool GetRegionBorders() const { return mBytes[kRegionBordersAt] != 0; }
    void SetRegionBorders(bool on) { mBytes[kRegionBordersAt] = on ? 1 : 0; }
    Uint8 GetRegionInfoMode() const { return mBytes[kRegionInfoModeAt]; }
    void SetRegionInfoMode(Uint8 mode) { mBytes[kRegionInfoModeAt] = mode; }
    Uint8 GetRegionIconMode() const { return mBytes[kRegionIconModeAt]; }
    void SetRegionIconMode(Uint8 mode) { mBytes[kRegionIconModeAt] = mode; }
    // The city view's closest zoom level and scrolling by the pointer at the window's edge, and
    // the second play option, which the city view's input reads.
    bool GetClosestZoom() const { return mBytes[kClosestZoomAt] != 0; }
    void SetClosestZoom(bool on) { mBytes[kClosestZoomAt] = on ? 1 : 0; }
    bool GetEdgeScrolling() const { return mBytes[kEdgeScrollingAt] != 0; }
    void SetEdgeScrolling(bool on) { mBytes[kEdgeScrollingAt] = on ? 1 : 0; }
    bool GetOption2() const { return mBytes[kOption2At] != 0; }
    void SetOption2(bool on) { mBytes[kOption2At] = on ? 1 : 0; }
    // The play options' other switches, stored, all on in new preferences: disasters (1), the
    // terrain engine's (3: while it is on, a city whose edges do not match its neighbours' asks
    // whether to blend them) and the advice pop-up (4).
    bool GetOption1() const { return mBytes[kOption1At] != 0; }
    void SetOption1(bool on) { mBytes[kOption1At] = on ? 1 : 0; }
    bool GetOption3() const { return mBytes[kCheckRegionEdgesAt] != 0; }
    void SetOption3(bool on) { mBytes[kCheckRegionEdgesAt] = on ? 1 : 0; }
    bool GetOption4() const { return mBytes[kOption4At] != 0; }
    void SetOption4(bool on) { mBytes[kOption4At] = on ? 1 : 0; }
    // The names and the choice last given when a city was founded; the naming dialog starts
    // from them. Kept for the run only: the record has no room left for two names of up to 511
    // characters.
    const cPXString& GetCityNameText() const { return mCityNameText; }
    void SetCityNameText(const cIKWString& name) { mCityNameText.Copy(name); }
    const cPXString& GetMayorNameText() const { return mMayorNameText; }
    void SetMayorNameText(const cIKWString& name) { mMayorNameText.Copy(name); }
    Uint32 GetEstablishChoice() const { return mEstablishChoice; }
    void SetEstablishChoice(Uint32 choice) { mEstablishChoice = choice; }

    // The numbered values of the model loader: its tuning level and the model detail level.
    // Other numbers read as 0 and are not written; readers bound the values themselves.
    static constexpr Uint32 kValueModelLoaderTuning = 0x15;
    static constexpr Uint32 kValueModelDetail = 0x16;
    Sint32 GetValue(Uint32 id) const;
    bool SetValue(Uint32 id, Sint32 value);

    // The 24-hour clock's lighting mode: 0 day and night, 1 day only, 2 night only. A stored
    // value above 2 reads as 0; one above 2 is refused.
    Uint8 GetLightingMode() const;
    bool SetLightingMode(Uint8 mode);

    // Whether the automata follow the simulation's speed and pause; on in new preferences.
    bool GetAutomataTiedToSimulation() const { return mBytes[kAutomataTiedAt] != 0; }
    void SetAutomataTiedToSimulation(bool on) { mBytes[kAutomataTiedAt] = on ? 1 : 0; }

    // The situations the player has completed, as ids; 0 marks a free place. Adding takes the
    // first free place, and adds nothing for 0, an id already there or a full list.
    static constexpr Uint32 kCompletedSituationCount = 64;
    Uint32 GetCompletedSituation(Uint32 index) const;
    bool AddCompletedSituation(Uint32 id);
    void ClearCompletedSituations();

private:
    static constexpr Uint32 kEffectSoundsAt = 4;
    static constexpr Uint32 kGraphicOptionsAt = 3852;
    static constexpr Uint32 kTutorialIdsAt = 3892;
    // The play settings take bytes after the tutorials that nothing else uses.
    static constexpr Uint32 kCompletedSituationsAt = kTutorialIdsAt + 4 * kTutorialIdCount;
    static constexpr Uint32 kModelLoaderTuningAt =
        kCompletedSituationsAt + 4 * kCompletedSituationCount;
    static constexpr Uint32 kModelDetailAt = kModelLoaderTuningAt + 4;
    static constexpr Uint32 kLightingModeAt = kModelDetailAt + 4;
    static constexpr Uint32 kAutomataTiedAt = kLightingModeAt + 1;
    static constexpr Uint32 kCheckRegionEdgesAt = kAutomataTiedAt + 1;
    static constexpr Uint32 kOption1At = kCheckRegionEdgesAt + 1;
    static constexpr Uint32 kOption2At = kOption1At + 1;
    static constexpr Uint32 kOption4At = kOption2At + 1;
    static constexpr Uint32 kExpandedToolTipsAt = kOption4At + 1;
    static constexpr Uint32 kClosestZoomAt = kExpandedToolTipsAt + 1;
    static constexpr Uint32 kEdgeScrollingAt = kClosestZoomAt + 1;
    static constexpr Uint32 kDriftLayerAt = kEdgeScrollingAt + 1;
    static constexpr Uint32 kRegionBordersAt = kDriftLayerAt + 1;
    static constexpr Uint32 kRegionInfoModeAt = kRegionBordersAt + 1;
    static constexpr Uint32 kRegionIconModeAt = kRegionInfoModeAt + 1;
    static constexpr Uint32 kCityDetailAt = kRegionIconModeAt + 1;
    static constexpr Uint32 kBackgroundCopyAt = kCityDetailAt + 1;
    static constexpr Uint32 kNewCityDifficultyAt = kBackgroundCopyAt + 1;
    static constexpr Uint32 kRegionViewAt = kNewCityDifficultyAt + 4;
    static constexpr Uint32 kRegionNameAt = kRegionViewAt + 8;
    // 1 in every record made since the play settings have their bytes.
    static constexpr Uint32 kPlayKeptAt = kRegionNameAt + kRegionNameSize;
    // No known place holds the audio settings: they take bytes that nothing else uses.
    static constexpr Uint32 kEffectLevelAt = 5800;
    static constexpr Uint32 kMusicLevelAt = 5804;
    static constexpr Uint32 kMusicOnAt = 5808;
    static constexpr Uint32 kAudioFlagsAt = 5812;
    static constexpr Uint32 kAudioDefaultsPendingAt = 5816;
    static constexpr Uint32 kMayorTracksAt = 5817;
    static constexpr Uint32 kRegionTracksAt = kMayorTracksAt + kTrackFlagCount;
    static constexpr Uint32 kOwnMusicAt = kRegionTracksAt + kTrackFlagCount;
    // 1 in every record made since the audio settings have their bytes.
    static constexpr Uint32 kAudioKeptAt = kOwnMusicAt + 1;
    // The tips and clock settings take the bytes after the audio settings, which nothing used.
    static constexpr Uint32 kTipsCheckAt = kAudioKeptAt + 1;
    static constexpr Uint32 kLastTipAt = kTipsCheckAt + 1;
    static constexpr Uint32 kClockShownAt = kLastTipAt + 4;
    // 1 in every record made since the tips and clock settings have their bytes.
    static constexpr Uint32 kTipsKeptAt = kClockShownAt + 1;

    void _SetAudioDefaults();
    void _SetTipsDefaults();
    void _SetPlayDefaults();

    std::array<Uint8, kSize> mBytes{};
    cPXString mCityNameText;
    cPXString mMayorNameText;
    Uint32 mEstablishChoice = 0;
};
