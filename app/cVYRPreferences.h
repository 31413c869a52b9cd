#pragma once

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

    // Zeros but for the version and the default graphic options.
    cVYRPreferences();

    const Uint8* GetBytes() const { return mBytes.data(); }
    // Takes a stored record of kSize bytes; false, and nothing taken, when it is of another
    // version.
    bool SetBytes(const Uint8* stored);

    bool GetEffectSoundsOn() const { return mBytes[kEffectSoundsAt] != 0; }
    void SetEffectSoundsOn(bool on) { mBytes[kEffectSoundsAt] = on ? 1 : 0; }

    cVYRGraphicOptions GetGraphicOptions() const;
    // The stored graphic options block itself, cVYRGraphicOptions::kSize bytes, for readers
    // outside the application that take its bytes by their offsets.
    const Uint8* GetGraphicBlock() const { return &mBytes[kGraphicOptionsAt]; }
    void SetGraphicOptions(const cVYRGraphicOptions& options);

    // The tutorials that are done; 0 marks a free entry. Indices past the array read as 0 and
    // are not written.
    Uint32 GetTutorialId(Uint32 index) const;
    bool SetTutorialId(Uint32 index, Uint32 id);

    // Copy the installation media's data to the hard disk in the background. Kept for the run
    // only: no place in the stored record is known for it.
    bool GetBackgroundCopy() const { return mbBackgroundCopy; }
    void SetBackgroundCopy(bool on) { mbBackgroundCopy = on; }

    // How many lot objects the city shows: 1 low, 2 medium, 3 high. Kept for the run only, like
    // the background copy; other values are refused.
    Uint8 GetCityDetail() const { return mCityDetail; }
    bool SetCityDetail(Uint8 detail);

    // The region the region screen showed last, a text of up to kRegionNameSize bytes ended by
    // its first NUL or by its end, and the difficulty level new regional cities start with. Kept
    // for the run only, like the background copy.
    static constexpr Uint32 kRegionNameSize = 64;
    const std::array<char, kRegionNameSize>& GetRegionName() const { return mRegionName; }
    // Cut to kRegionNameSize bytes.
    void SetRegionName(const char* name, Uint32 length);
    Sint32 GetNewCityDifficulty() const { return mNewCityDifficulty; }
    void SetNewCityDifficulty(Sint32 level) { mNewCityDifficulty = level; }
    // The region screen's: expanded tool tips, the drift layer shown, and where its view was
    // (1/256 picture pixel; 0x80000000 in both for none). Kept for the run only, like the
    // background copy.
    bool GetExpandedToolTips() const { return mbExpandedToolTips; }
    void SetExpandedToolTips(bool on) { mbExpandedToolTips = on; }
    bool GetDriftLayerVisible() const { return mbDriftLayerVisible; }
    void SetDriftLayerVisible(bool on) { mbDriftLayerVisible = on; }
    void GetRegionViewPosition(Sint32& x, Sint32& y) const { x = mRegionView[0]; y = mRegionView[1]; }
    void SetRegionViewPosition(Sint32 x, Sint32 y) { mRegionView[0] = x; mRegionView[1] = y; }
    // The region view's city borders, its information mode (0 or 1) and its icon mode, as stored.
    bool GetRegionBorders() const { return mbRegionBorders; }
    void SetRegionBorders(bool on) { mbRegionBorders = on; }
    Uint8 GetRegionInfoMode() const { return mRegionInfoMode; }
    void SetRegionInfoMode(Uint8 mode) { mRegionInfoMode = mode; }
    Uint8 GetRegionIconMode() const { return mRegionIconMode; }
    void SetRegionIconMode(Uint8 mode) { mRegionIconMode = mode; }
    // The city view's closest zoom level, scrolling by the pointer at the window's edge, and
    // the second city-view option. Kept for the run only, like the background copy.
    bool GetClosestZoom() const { return mbClosestZoom; }
    void SetClosestZoom(bool on) { mbClosestZoom = on; }
    bool GetEdgeScrolling() const { return mbEdgeScrolling; }
    void SetEdgeScrolling(bool on) { mbEdgeScrolling = on; }
    bool GetOption2() const { return mOption2; }
    void SetOption2(bool on) { mOption2 = on; }
    // The names and the choice last given when a city was founded; the naming dialog starts
    // from them.
    const cPXString& GetCityNameText() const { return mCityNameText; }
    void SetCityNameText(const cIKWString& name) { mCityNameText.Copy(name); }
    const cPXString& GetMayorNameText() const { return mMayorNameText; }
    void SetMayorNameText(const cIKWString& name) { mMayorNameText.Copy(name); }
    Uint32 GetEstablishChoice() const { return mEstablishChoice; }
    void SetEstablishChoice(Uint32 choice) { mEstablishChoice = choice; }

private:
    static constexpr Uint32 kEffectSoundsAt = 4;
    static constexpr Uint32 kGraphicOptionsAt = 3852;
    static constexpr Uint32 kTutorialIdsAt = 3892;

    std::array<Uint8, kSize> mBytes{};
    bool mbBackgroundCopy = false;
    Uint8 mCityDetail = 3;
    std::array<char, kRegionNameSize> mRegionName{};
    Sint32 mNewCityDifficulty = 0;
    bool mbExpandedToolTips = true;
    bool mbDriftLayerVisible = true;
    bool mbRegionBorders = false;
    Uint8 mRegionInfoMode = 0;
    Uint8 mRegionIconMode = 0;
    bool mbClosestZoom = true;
    bool mbEdgeScrolling = true;
    bool mOption2 = false;
    cPXString mCityNameText;
    cPXString mMayorNameText;
    Uint32 mEstablishChoice = 0;
    Sint32 mRegionView[2] = {static_cast<Sint32>(0x80000000u), static_cast<Sint32>(0x80000000u)};
};
