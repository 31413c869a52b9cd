/*
 * Holds the settings as raw bytes in mBytes and reads or writes single fields by their offsets.
 * The constructor fills a new record group by group, while SetBytes replaces it with a stored one
 * and runs a group's defaults again where that group's kept byte is 0. The defaults set the kept
 * byte to 1, so the group's values are taken as they stand the next time the record is loaded.
 */
#include "app/cVYRPreferences.h"

#include "app/VYRRecordFields.h"

#include <algorithm>

cVYRPreferences::cVYRPreferences()
{
    // Stops the build when fields would overlap or leave the record. The graphic options have 3892
    // - 3852 = 40 bytes of room, the tutorials end at 4916, where the completed situations begin,
    // and the last play byte, 5271, lies below the audio settings at 5800.
    static_assert(kGraphicOptionsAt + cVYRGraphicOptions::kSize <= kTutorialIdsAt &&
                  kTutorialIdsAt + 4 * kTutorialIdCount <= kCompletedSituationsAt &&
                  kPlayKeptAt < kEffectLevelAt && kAudioKeptAt < kTipsCheckAt &&
                  kTipsKeptAt < kSize);
    VYRSetUint32LE(mBytes.data(), kVersion);
    SetGraphicOptions(cVYRGraphicOptions());
    _SetAudioDefaults();
    _SetTipsDefaults();
    _SetPlayDefaults();
}

// Writes the zero and false values too, because SetBytes also runs this over a stored record,
// whose bytes at these places need not be zero.
void cVYRPreferences::_SetPlayDefaults()
{
    ClearCompletedSituations();
    SetValue(kValueModelLoaderTuning, 0);
    SetValue(kValueModelDetail, 0);
    SetLightingMode(0);
    SetAutomataTiedToSimulation(true);
    SetOption1(true);
    SetOption2(true);
    SetOption3(true);
    SetOption4(true);
    SetExpandedToolTips(true);
    SetClosestZoom(true);
    SetEdgeScrolling(true);
    SetDriftLayerVisible(true);
    SetRegionBorders(false);
    SetRegionInfoMode(0);
    SetRegionIconMode(0);
    SetCityDetail(3);
    SetBackgroundCopy(false);
    SetNewCityDifficulty(0);
    SetRegionViewPosition(static_cast<Sint32>(0x80000000u), static_cast<Sint32>(0x80000000u));
    SetRegionName(nullptr, 0);
    mBytes[kPlayKeptAt] = 1;
}

void cVYRPreferences::_SetAudioDefaults()
{
    SetEffectSoundsOn(true);
    SetEffectSoundLevel(1024);
    SetMusicLevel(1024);
    SetMusicOn(1);
    SetAudioFlags(0);
    SetAudioDefaultsPending(true);
    mBytes[kAudioKeptAt] = 1;
}

void cVYRPreferences::_SetTipsDefaults()
{
    SetTipsCheckButton(true);
    SetLastTipInstance(0);
    SetClockShown(false);
    mBytes[kTipsKeptAt] = 1;
}

// The record is copied before the group defaults run, since they write into mBytes and a later
// copy would undo them. The city and mayor names and the establish choice lie outside the record
// and stay as they are.
bool cVYRPreferences::SetBytes(const Uint8* stored)
{
    if (VYRGetUint32LE(stored) != kVersion)
        return false;
    std::copy_n(stored, kSize, mBytes.begin());
    if (mBytes[kAudioKeptAt] == 0)
        _SetAudioDefaults();
    if (mBytes[kTipsKeptAt] == 0)
        _SetTipsDefaults();
    if (mBytes[kPlayKeptAt] == 0)
        _SetPlayDefaults();
    return true;
}

Sint32 cVYRPreferences::GetValue(Uint32 id) const
{
    switch (id)
    {
        case kValueModelLoaderTuning:
            return static_cast<Sint32>(VYRGetUint32LE(&mBytes[kModelLoaderTuningAt]));
        case kValueModelDetail:
            return static_cast<Sint32>(VYRGetUint32LE(&mBytes[kModelDetailAt]));
        default:
            return 0;
    }
}

bool cVYRPreferences::SetValue(Uint32 id, Sint32 value)
{
    switch (id)
    {
        case kValueModelLoaderTuning:
            VYRSetUint32LE(&mBytes[kModelLoaderTuningAt], static_cast<Uint32>(value));
            return true;
        case kValueModelDetail:
            VYRSetUint32LE(&mBytes[kModelDetailAt], static_cast<Uint32>(value));
            return true;
        default:
            return false;
    }
}

// The range is checked on reading as well as in SetLightingMode, because SetBytes takes the stored
// byte unchecked.
Uint8 cVYRPreferences::GetLightingMode() const
{
    const Uint8 mode = mBytes[kLightingModeAt];
    return mode <= 2 ? mode : 0;
}

bool cVYRPreferences::SetLightingMode(Uint8 mode)
{
    if (mode > 2)
        return false;
    mBytes[kLightingModeAt] = mode;
    return true;
}

Uint32 cVYRPreferences::GetCompletedSituation(Uint32 index) const
{
    return index < kCompletedSituationCount
               ? VYRGetUint32LE(&mBytes[kCompletedSituationsAt + 4 * index])
               : 0;
}

bool cVYRPreferences::AddCompletedSituation(Uint32 id)
{
    if (id == 0)
        return false;
    // The count itself, one past the last index, means that no free place was found.
    Uint32 free = kCompletedSituationCount;
    // The search goes on behind the first free place, as the id may stand there: in a list 5, 0,
    // 7, adding 7 notes place 1 as free and is then refused at place 2.
    for (Uint32 index = 0; index < kCompletedSituationCount; ++index)
    {
        const Uint32 held = GetCompletedSituation(index);
        if (held == id)
            return false;
        if (held == 0 && free == kCompletedSituationCount)
            free = index;
    }
    if (free == kCompletedSituationCount)
        return false;
    VYRSetUint32LE(&mBytes[kCompletedSituationsAt + 4 * free], id);
    return true;
}

void cVYRPreferences::ClearCompletedSituations()
{
    std::fill_n(&mBytes[kCompletedSituationsAt], 4 * kCompletedSituationCount, Uint8{0});
}

cVYRGraphicOptions cVYRPreferences::GetGraphicOptions() const
{
    return cVYRGraphicOptions(&mBytes[kGraphicOptionsAt]);
}

void cVYRPreferences::SetGraphicOptions(const cVYRGraphicOptions& options)
{
    options.CopyTo(&mBytes[kGraphicOptionsAt]);
}

Uint32 cVYRPreferences::GetTutorialId(Uint32 index) const
{
    return index < kTutorialIdCount ? VYRGetUint32LE(&mBytes[kTutorialIdsAt + 4 * index]) : 0;
}

bool cVYRPreferences::SetTutorialId(Uint32 index, Uint32 id)
{
    if (index >= kTutorialIdCount)
        return false;
    VYRSetUint32LE(&mBytes[kTutorialIdsAt + 4 * index], id);
    return true;
}

Uint8 cVYRPreferences::GetCityDetail() const
{
    const Uint8 detail = mBytes[kCityDetailAt];
    return detail >= 1 && detail <= 3 ? detail : 3;
}

bool cVYRPreferences::SetCityDetail(Uint8 detail)
{
    if (detail < 1 || detail > 3)
        return false;
    mBytes[kCityDetailAt] = detail;
    return true;
}

std::array<char, cVYRPreferences::kRegionNameSize> cVYRPreferences::GetRegionName() const
{
    std::array<char, kRegionNameSize> name{};
    std::copy_n(&mBytes[kRegionNameAt], kRegionNameSize, reinterpret_cast<Uint8*>(name.data()));
    return name;
}

void cVYRPreferences::SetRegionName(const char* name, Uint32 length)
{
    // The whole field is cleared first, so that a shorter name leaves no tail of a longer one. A
    // name of 64 bytes or more fills the field and has no NUL.
    std::fill_n(&mBytes[kRegionNameAt], kRegionNameSize, Uint8{0});
    if (name)
        std::copy_n(reinterpret_cast<const Uint8*>(name), std::min(length, kRegionNameSize),
                    &mBytes[kRegionNameAt]);
}
