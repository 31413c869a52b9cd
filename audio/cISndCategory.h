#pragma once

#include "util/cIKWUnknown.h"

class cISndSound;

constexpr Uint32 kSndCategoryIID = 0xfb1c0050;

// A named volume shared by a group of sounds. It answers the sound interface so that callers
// read and set its volume and name like any sound's; it never plays.
class cISndCategory : public cIKWUnknown
{
public:
    // A value already present is not added again.
    virtual void AddMember(Uint32 value) = 0;
    // No reference added.
    virtual cISndSound* GetSound() = 0;
    virtual ~cISndCategory() = default;

    // Operations of the category's interface that nobody calls; each does nothing and answers
    // a fixed value.
    virtual bool Unused6(Uint32, Uint32, Uint32) = 0;
    virtual bool Unused7(Uint32, Uint32) = 0;
    virtual Uint32 Unused8(Uint32) = 0;
    virtual bool Unused9(Uint32) = 0;
    virtual bool Unused10(Uint32, Uint32) = 0;
    virtual bool Unused11(Uint32, Uint32, Uint32, Uint32) = 0;
    virtual bool Unused12(Uint32) = 0;
    virtual bool Unused13(Uint32, Uint32, Uint32) = 0;
    virtual bool Unused14(Uint32, Uint32, Uint32) = 0;
    virtual void Unused15(Uint32) = 0;
    virtual Uint32 Unused16(Uint32) = 0;
    virtual void Unused17(Uint32, Uint32, Uint32) = 0;
    virtual void Unused18(Uint32, Uint32, Uint32) = 0;
    virtual bool Unused19(Uint32, Uint32, Uint32) = 0;
    virtual void Unused20(Uint32, Uint32, Uint32, Uint32, Uint32, Uint32) = 0;
    virtual bool Unused21(Uint32, Uint32, Uint32, Uint32, Uint32, Uint32) = 0;
    virtual void Unused22(Uint32) = 0;
    virtual void Unused23(Uint32) = 0;
    virtual bool Unused24(Uint32) = 0;
    virtual void Unused25(Uint32) = 0;
    virtual bool Unused26(Uint32) = 0;
    virtual bool Unused27(Uint32) = 0;
    virtual bool Unused28() = 0;
    virtual Uint32 Unused29() = 0;
};
