#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYROccupantAttachmentIID = 0xc6bb5efa;

// What an occupant carries along: drawables that follow it and ids of items on the terrain side.
// Items are held by reference; GetItems hands them out without one.
class cIVYROccupantAttachment : public cIKWUnknown
{
public:
    virtual Sint16 GetItemCount() const = 0;
    // Copies up to maximum items, the first one first, and stores the number copied.
    virtual Sint16 GetItems(cIKWUnknown** items, Sint16& maximum) const = 0;
    virtual bool AddItem(cIKWUnknown* item) = 0;
    // False when the item was not attached.
    virtual bool RemoveItem(cIKWUnknown* item) = 0;
    virtual void AddId(Uint32 id) = 0;
    virtual void SetActive(bool active) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsActive() const = 0;
    virtual bool IsVisible() const = 0;
    virtual void Clear() = 0;
    // The zoom mask (5 bits) and the rotation mask (4 bits); their owners give them meaning.
    virtual Uint32 GetField5() const = 0;
    virtual void SetField5(Uint32 value) = 0;
    virtual Uint32 GetField4() const = 0;
    virtual void SetField4(Uint32 value) = 0;
};
