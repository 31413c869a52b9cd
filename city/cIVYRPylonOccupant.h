#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cIVYROccupant;

constexpr Uint32 kVYRPylonOccupantIID = 0xc9b6d7d6;
constexpr Uint32 kVYRPylonOccupantCID = 0x49b6d69b;

// Pylon states: 0 is drawn like 1 and never picked; any other is the frame of the strip shown.
constexpr Uint32 kVYRPylonStateInactive = 0;
// Pylon styles: which texture set the sign shows.
constexpr Uint32 kVYRPylonStyleComposite = 4;

// A marker sign standing on a point of the city, facing the camera at a constant size on
// screen, that can blink, carry a number and mark an occupant for its owner.
class cIVYRPylonOccupant : public cIKWUnknown
{
public:
    // The same object's occupant interface, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // A new state, style or kind redraws the sign and ends its blink.
    virtual void SetState(Uint32 state) = 0;
    virtual Uint32 GetState() const = 0;
    // The icon image of the composite style, by instance or, with instance 0, by file.
    virtual void SetIcon(Uint32 iconInstance, const cIKWString& iconPath) = 0;
    virtual void SetStyle(Uint32 style) = 0;
    virtual Uint32 GetStyle() const = 0;
    virtual void SetKind(Uint32 kind) = 0;
    virtual Uint32 GetKind() const = 0;
    // 0 prints no number.
    virtual void SetNumber(Uint16 number) = 0;
    virtual Uint16 GetNumber() const = 0;
    // Whether the city view treats the pylon as clickable; stored only.
    virtual void SetExcluded(bool excluded) = 0;
    virtual bool IsExcluded() const = 0;
    // Held references; the getters add none.
    virtual void SetTarget(cIVYROccupant* target) = 0;
    virtual cIVYROccupant* GetTarget() const = 0;
    virtual void SetOwner(cIKWUnknown* owner) = 0;
    virtual cIKWUnknown* GetOwner() const = 0;
};
