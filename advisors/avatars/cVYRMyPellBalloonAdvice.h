#pragma once

#include "advisors/advice/cVYRAdvice.h"
#include "advisors/cIVYRMyPellBalloonAdvice.h"
#include "resdb/cKWNamedResourceKey.h"

#include <vector>

// An advice that an avatar says in a balloon. The advisor system never makes it active by
// itself: the avatar queues it and the balloon window shows it. Nothing of the balloon is saved.
class cVYRMyPellBalloonAdvice : public cVYRAdvice, public cIVYRMyPellBalloonAdvice
{
public:
    static constexpr Uint32 kIconGroup = 0xab7e5421;
    static constexpr Uint32 kLastIconField = 9;

    cVYRMyPellBalloonAdvice() = default;
    ~cVYRMyPellBalloonAdvice() override = default;

    // Count 0, for the class registry; the balloon interface, or null without memory.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYRAdvice::AddRef(); }
    Uint32 Release() override { return cVYRAdvice::Release(); }

    // The advice's own fields, then the balloon's; false when there is nothing to show.
    bool Load(Uint32 luaIndex) override;
    // Only while showing or active, never once done.
    bool EvaluateTrigger() override;
    Uint32 GetClassID() const override { return kVYRMyPellBalloonAdviceCID; }

    // ---- Balloon
    cIVYRAdvice* GetAdvice() override { return this; }
    cIVYRAdvice* GetAdviceRecord() override { return this; }
    cVYRLocalizedString* GetBalloonMessage() override { return &mBalloonMessage; }
    Uint32 GetReserved() const override { return mReserved; }
    Sint32 GetIconCount() const override { return static_cast<Sint32>(mIcons.size()); }
    cIKWUnknown* GetIcon(Sint32 index) const override;
    Uint32 GetIconInstance(Sint32 index) const override;
    Uint32 GetSound(bool male) const override { return male ? mMaleSound : mFemaleSound; }
    Sint32 GetSoundChance() const override { return mSoundChance; }
    bool IsTriggerTrue() override { return GetTrigger(); }
    void SetBalloonFlags(Uint32 mask, bool on) override;
    bool TestBalloonFlags(Uint32 mask) const override { return (mBalloonFlags & mask) != 0; }

private:
    bool _IsIndex(Sint32 index) const
    {
        return index >= 0 && index < static_cast<Sint32>(mIcons.size());
    }

    std::vector<cKWNamedResourceKey> mIcons;
    cVYRLocalizedString mBalloonMessage;
    Uint32 mReserved = 0;
    Uint32 mBalloonFlags = 0;
    Uint32 mMaleSound = 0;
    Uint32 mFemaleSound = 0;
    Sint32 mSoundChance = 0;
};
