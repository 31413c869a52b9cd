#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWin;
class cIKWWinPieMenu;

constexpr Uint32 kKWWinPieMenuCID = 0x86cb8b28;
constexpr Uint32 kKWWinPieMenuIID = 0x1aad4a4a;

// Codes of the notifications ({notify, code, data, 0}) the menu sends its notify target.
constexpr Uint32 kKWWinPieMsgMouseMove = 0x1aad67d4;
constexpr Uint32 kKWWinPieMsgHighlight = 0x1aad67d5;
constexpr Uint32 kKWWinPieMsgChosen = 0x1aad67d6;
// Data 0x1b when Escape cancelled.
constexpr Uint32 kKWWinPieMsgCancelled = 0x1aad67d7;
constexpr Uint32 kKWWinPieMsgChar = 0x1aad67d8;
constexpr Uint32 kKWWinPieMsgKey = 0x1aad67d9;

// One entry of the menu. An item with a child is shown by the child's window (found through
// its window interface) instead of drawn text; its rectangle is in the menu's coordinates.
struct sKWPieMenuItem
{
    cPXString text;
    cKWRefPtr<cIKWUnknown> child;
    Uint8 enabled = 1;
    Float32 angle = 0;
    Sint32 x = 0;
    Sint32 y = 0;
    Sint32 width = 0;
    Sint32 height = 0;
};

// Optional measuring and drawing hooks of a menu; rectangles are {left, top, right, bottom}.
class cIKWWinPieMenuRenderer : public cIKWUnknown
{
public:
    // True supplies the item's box.
    virtual bool MeasureItem(cIKWWinPieMenu* menu, Sint32 index, const sKWPieMenuItem* item,
                             KWRect* out) = 0;
    virtual bool MeasureCaption(cIKWWinPieMenu* menu, const cIKWString* caption, KWRect* out) = 0;
    // True replaces the menu's own drawing of the item.
    virtual bool DrawItem(cIKWWinPieMenu* menu, Sint32 index, const cIKWString* caption, Sint32 x,
                          Sint32 y, Sint32 width, Sint32 height, Uint32 textColor,
                          Uint32 background) = 0;
    // May change the text offset, (3, 3) by default.
    virtual void GetItemTextOffset(cIKWWinPieMenu* menu, Sint32 index, const sKWPieMenuItem* item,
                                   Sint32* dx, Sint32* dy) = 0;
    virtual void AfterItem(cIKWWinPieMenu* menu, Sint32 index, const cIKWString* caption, Sint32 x,
                           Sint32 y, Sint32 width, Sint32 height, Uint32 textColor,
                           Uint32 background) = 0;
    virtual bool DrawCaption(cIKWWinPieMenu* menu, const cIKWString* caption, Sint32 x, Sint32 y,
                             Sint32 width, Sint32 height, Uint32 color, Uint32 background) = 0;
    virtual void GetCaptionTextOffset(cIKWWinPieMenu* menu, const void* unused, Sint32* dx,
                                      Sint32* dy) = 0;
    virtual void AfterCaption(cIKWWinPieMenu* menu, const cIKWString* caption, Sint32 x, Sint32 y,
                              Sint32 width, Sint32 height, Uint32 color, Uint32 background) = 0;
};

// A radial pop-up menu: up to eight items around a hub in the compass directions, further ones
// stacked above and below, the item under the pointer found by direction and distance. It runs
// as a modal loop of the window manager (TrackPopup) or opens alone and reports by notification.
// Objects go in and out without a reference unless said.
class cIKWWinPieMenu : public cIKWUnknown
{
public:
    virtual cIKWWin* GetWindow() = 0;
    virtual Float32 GetPi() = 0;
    virtual void ClearItems() = 0;
    virtual bool AddItem(const char* text, cIKWUnknown* child) = 0;
    virtual bool SetHighlight(Sint32 index, bool commit) = 0;
    virtual Sint32 GetHighlight() = 0;
    virtual bool Arrange() = 0;
    // Arranges and places the menu with its centre on the popup point.
    virtual bool Rearrange() = 0;
    virtual Uint32 GetItemCount() = 0;
    // In the menu's coordinates; -1 for none.
    virtual Sint32 HitTest(Sint32 x, Sint32 y) = 0;
    virtual void EnableItem(Sint32 index, bool enabled) = 0;
    virtual Float32 GetLastDistance() = 0;
    virtual Float32 GetLastAngle() = 0;
    virtual Sint32 GetDeadZoneRadius() = 0;
    virtual void SetDeadZoneRadius(Sint32 radius) = 0;
    virtual Sint32 GetHighlightIndex() = 0;
    virtual Uint32 GetMaxRadius() = 0;
    virtual void SetMaxRadius(Uint32 radius) = 0;
    virtual Uint32 GetCloseWhenOutside() = 0;
    virtual void SetCloseWhenOutside(Uint32 close) = 0;
    virtual bool IsShown() = 0;
    virtual Sint32 GetWindowLeft() = 0;
    virtual Sint32 GetWindowTop() = 0;
    virtual Sint32 GetPopupX() = 0;
    virtual Sint32 GetPopupY() = 0;
    virtual Sint32 GetCentreX() = 0;
    virtual Sint32 GetCentreY() = 0;
    virtual Sint32 GetHighlightCentreX() = 0;
    virtual Sint32 GetHighlightCentreY() = 0;
    virtual void SetCaption(const cIKWString& caption) = 0;
    virtual bool GetCaption(cIKWString& out) = 0;
    virtual void SetHubImage(cIKWBitmap* image) = 0;
    virtual void SetFont(cIKWFont* font) = 0;
    virtual cIKWFont* GetFont() = 0;
    virtual void SetNormalColor(Uint8 red, Uint8 green, Uint8 blue) = 0;
    virtual void SetNormalPixel(Uint32 pixel) = 0;
    virtual void SetHighlightColor(Uint8 red, Uint8 green, Uint8 blue) = 0;
    virtual void SetHighlightPixel(Uint32 pixel) = 0;
    virtual void SetCaptionColor(Uint8 red, Uint8 green, Uint8 blue) = 0;
    virtual void SetCaptionPixel(Uint32 pixel) = 0;
    // Eighths of a turn clockwise from straight up.
    virtual void SetRotation(Uint32 eighths) = 0;
    virtual void SetHubMargin(Sint32 pixels) = 0;
    // 0 commits a click-mode choice on the release instead of the press.
    virtual void SetCommitOnPress(Uint32 onPress) = 0;
    virtual void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) = 0;
    // Open, RunModal and CloseIfNeeded: the chosen index, or -1.
    virtual Sint32 TrackPopup(Sint32 x, Sint32 y, bool clickMode, Sint32 closeMode) = 0;
    virtual void Open(Sint32 x, Sint32 y, bool clickMode, Sint32 closeMode) = 0;
    virtual Sint32 RunModal() = 0;
    virtual void CloseIfNeeded() = 0;
    virtual void Popup(Sint32 x, Sint32 y, bool clickMode, Sint32 closeMode) = 0;
    virtual void Close() = 0;
    virtual void SetItemDistances(Sint32 axis, Sint32 diagonal) = 0;
    virtual void Finish(Sint32 result) = 0;
    virtual void FinishWithHighlight() = 0;
    // Kept with a reference.
    virtual bool SetItemRenderer(cIKWWinPieMenuRenderer* renderer) = 0;
};
