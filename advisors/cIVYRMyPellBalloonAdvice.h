#pragma once

#include "util/cIKWUnknown.h"

class cIVYRAdvice;
class cVYRLocalizedString;

constexpr Uint32 kVYRMyPellBalloonAdviceCID = 0x6b70efad;
constexpr Uint32 kVYRMyPellBalloonAdviceIID = 0x6b70e6d9;
// The advice records answer this id with themselves.
constexpr Uint32 kVYRMyPellBalloonAdviceSelfIID = 0x2b722c71;

enum : Uint32
{
    kBalloonQueued = 0x1,
    kBalloonShowing = 0x2,
    kBalloonDone = 0x4,
};

// A thought an avatar shows over its head: stacked icons, a text and a sound per gender. The
// avatar queues it and the balloon window shows and retires it through these flags.
class cIVYRMyPellBalloonAdvice : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIVYRAdvice* GetAdvice() = 0;
    virtual cIVYRAdvice* GetAdviceRecord() = 0;
    virtual cVYRLocalizedString* GetBalloonMessage() = 0;
    virtual Uint32 GetReserved() const = 0;
    virtual Sint32 GetIconCount() const = 0;
    // Without a reference; null out of range.
    virtual cIKWUnknown* GetIcon(Sint32 index) const = 0;
    // 0 out of range.
    virtual Uint32 GetIconInstance(Sint32 index) const = 0;
    virtual Uint32 GetSound(bool male) const = 0;
    virtual Sint32 GetSoundChance() const = 0;
    virtual bool IsTriggerTrue() = 0;
    virtual void SetBalloonFlags(Uint32 mask, bool on) = 0;
    // Any bit of the mask.
    virtual bool TestBalloonFlags(Uint32 mask) const = 0;
};
