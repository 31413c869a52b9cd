#include "app/cVYRPreferences.h"

#include "app/VYRRecordFields.h"

#include <algorithm>

cVYRPreferences::cVYRPreferences()
{
    static_assert(kGraphicOptionsAt + cVYRGraphicOptions::kSize <= kTutorialIdsAt &&
                  kTutorialIdsAt + 4 * kTutorialIdCount <= kEffectLevelAt &&
                  kAudioKeptAt < kTipsCheckAt && kTipsKeptAt < kSize);
    VYRSetUint32LE(mBytes.data(), kVersion);
    SetGraphicOptions(cVYRGraphicOptions());
    _SetAudioDefaults();
    _SetTipsDefaults();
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

bool cVYRPreferences::SetBytes(const Uint8* stored)
{
    if (VYRGetUint32LE(stored) != kVersion)
        return false;
    std::copy_n(stored, kSize, mBytes.begin());
    if (mBytes[kAudioKeptAt] == 0)
        _SetAudioDefaults();
    if (mBytes[kTipsKeptAt] == 0)
        _SetTipsDefaults();
    return true;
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

bool cVYRPreferences::SetCityDetail(Uint8 detail)
{
    if (detail < 1 || detail > 3)
        return false;
    mCityDetail = detail;
    return true;
}

void cVYRPreferences::SetRegionName(const char* name, Uint32 length)
{
    mRegionName.fill('\0');
    if (name)
        std::copy_n(name, std::min(length, kRegionNameSize), mRegionName.begin());
}
