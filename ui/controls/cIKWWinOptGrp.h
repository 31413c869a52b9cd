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

// What the group posts its notify target when an option is selected: word 2 the group's id,
// word 3 the option's.
constexpr Uint32 kKWWinOptGrpSelectionNotification = 0x88710f1c;
// The window id of the group's title.
constexpr Uint32 kKWWinOptGrpTitleID = 0x02e3a3e5;

// Radio-style option buttons, each a child button whose window id is the option's id, under an
// optional title.
class cIKWWinOptGrp : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // True when any bit of the mask is set.
    virtual bool GetStyleFlag(Uint32 mask) = 0;
    virtual bool SetStyleFlag(Uint32 mask, bool on) = 0;
    // Each kept as its low byte.
    virtual bool SetGutters(Sint32 x, Sint32 y) = 0;
    virtual bool GetGutters(Uint32& x, Uint32& y) = 0;
    virtual bool SetLabelFontStyle(cIKWFont* font) = 0;
    virtual bool SetButtonFontStyle(cIKWFont* font) = 0;
    // 0 label normal, 1 label disabled, 2 button normal, 3 button hilited, 4 button disabled,
    // as display colour values; false for another index.
    virtual bool SetFontColor(Sint32 index, Uint32 color) = 0;
    // False for another index and for a colour never set.
    virtual bool GetFontColor(Sint32 index, Uint32& color) = 0;
    // The colour of the matching font style; false without that style.
    virtual bool ResetFontColorToFont(Sint32 index) = 0;
    // The id of the selected option, 0 for none.
    virtual Uint32 GetSelection() = 0;
    // False when no option has the id.
    virtual bool SetSelection(Uint32 id) = 0;
    // False for id 0, for an id a child has and without a button font style; the extra word has
    // no effect.
    virtual bool AddOption(Uint32 id, const cIKWString& caption, Uint32 extra, cIKWBitmap* image,
                           const KWRect* imageRect) = 0;
    // False when no child has the id.
    virtual bool RemoveOption(Uint32 id) = 0;
    virtual bool OptionMoveTo(Uint32 id, Sint32 x, Sint32 y) = 0;
    virtual bool OptionSetSize(Uint32 id, Sint32 width, Sint32 height) = 0;
    // With a reference; false when no child button has the id.
    virtual bool GetOption(Uint32 id, cIKWWinBtn*& out) = 0;
    virtual bool SetBackgroundImage(cIKWBitmap* image) = 0;
    virtual bool SetOutlineColors(Uint32 left, Uint32 top, Uint32 right, Uint32 bottom) = 0;
    virtual bool GetOutlineColors(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) = 0;
    // A word the group keeps for its owner.
    virtual bool SetTag(Uint32 tag) = 0;
    // Sizes the window to its content.
    virtual bool AutoFit() = 0;
    virtual bool PlaceholderA(Uint32) = 0;
    virtual bool PlaceholderB(Uint32) = 0;
    // Minimum width and height, then maximum width and height.
    virtual bool GetSizeLimits(KWRect& out) = 0;
    // Type 0 automatic, any other manual; a size below 1 is kept as 1.
    virtual bool SetAutoFill(Sint32 type, Sint32 size) = 0;
    virtual bool GetAutoFill(Sint32& type, Sint32& size) = 0;
};
