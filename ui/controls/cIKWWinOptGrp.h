#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWin;
class cIKWWinBtn;

constexpr Uint32 kKWWinOptGrpCID = 0xa1336cc1;
constexpr Uint32 kKWWinOptGrpIID = 0xa1336cc0;

// Group flags.
constexpr Uint32 kKWWinOptGrpFlagMainCaption = 0x1;
constexpr Uint32 kKWWinOptGrpFlagItemCaptions = 0x2;
constexpr Uint32 kKWWinOptGrpFlagDrawFill = 0x4;
constexpr Uint32 kKWWinOptGrpFlagOutline = 0x8;

// What the group sends its notify target when an option is selected.
constexpr Uint32 kKWWinOptGrpSelectionNotification = 0x88710f1c;

// The option group control's own interface: radio-style option buttons, each a child button
// whose window id is the option's id. Declared with the operations called so far, in its slot
// order; the control itself comes with the controls.
class cIKWWinOptGrp : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // True when any bit of the mask is set.
    virtual bool GetFlag(Uint32 mask) = 0;
    virtual void SetFlag(Uint32 mask, bool on) = 0;
    // Each kept as its low byte.
    virtual void SetGutters(Uint32 x, Uint32 y) = 0;
    virtual bool GetGutters(Uint32& x, Uint32& y) = 0;
    virtual void SetLabelFont(cIKWFont* font) = 0;
    virtual void SetButtonFont(cIKWFont* font) = 0;
    // 0 label normal, 1 label disabled, 2 button normal, 3 button hilited, 4 button disabled,
    // as display colour values.
    virtual void SetColor(Uint32 index, Uint32 color) = 0;
    // False for another index and for a colour never set.
    virtual bool GetColor(Uint32 index, Uint32& color) = 0;
    // The id of the selected option.
    virtual Uint32 GetSelection() = 0;
    // False when no option has the id.
    virtual bool SetSelection(Uint32 id) = 0;
    // False for id 0 and for an id a child has; the number has no effect.
    virtual bool AddOption(Uint32 id, const cIKWString& caption, Uint32 number, cIKWBitmap* image,
                           const KWRect& rect) = 0;
    // False when no child has the id.
    virtual bool MoveOption(Uint32 id, Sint32 x, Sint32 y) = 0;
    virtual bool SizeOption(Uint32 id, Sint32 width, Sint32 height) = 0;
    // With a reference; false when no child has the id.
    virtual bool GetOptionButton(Uint32 id, cIKWWinBtn** out) = 0;
    virtual void SetBackImage(cIKWBitmap* image) = 0;
    virtual void SetOutlineColors(Uint32 first, Uint32 second, Uint32 third, Uint32 fourth) = 0;
    virtual bool GetOutlineColors(Uint32& first, Uint32& second, Uint32& third, Uint32& fourth) = 0;
    // Sizes the window to its content.
    virtual void AutoFit() = 0;
    // Type 0 automatic, any other manual; a size below 1 is kept as 1.
    virtual void SetAutoFill(Uint32 type, Sint32 size) = 0;
    virtual bool GetAutoFill(Uint32& type, Sint32& size) = 0;
};
