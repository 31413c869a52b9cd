#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class KWWin;
class cVYRButtonMenuItem;
class IVYRWinCommonWindow;

constexpr Uint32 kVYRWinButtonMenuIID = 0x49d98264;
// Sent by the flash timer to the menu itself.
constexpr Uint32 kVYRWinMsgButtonMenuFlash = 0xaa5187a4;
// Sent by the frame's arrows: word 1 is -1 or +1.
constexpr Uint32 kVYRWinMsgScrollStep = 0xca35e4ba;
// First word of the command message a click sends: then the item's command and id.
constexpr Uint32 kVYRWinMsgButtonMenuChoice = 0x49d993d4;

// A vertical menu of image buttons that scrolls, shows a balloon for the hovered button and
// tells its notify target which one was clicked.
class IVYRWinButtonMenu : public cIKWUnknown
{
public:
    virtual KWWin* GetWindow() = 0;
    virtual void AddItem(cVYRButtonMenuItem* item) = 0;
    virtual bool RemoveItem(cVYRButtonMenuItem* item) = 0;
    virtual cVYRButtonMenuItem* FindItem(Uint32 id) = 0;
    virtual cVYRButtonMenuItem* GetHoverItem() = 0;
    virtual cVYRButtonMenuItem* GetSelectedItem() = 0;
    virtual Uint32 GetSelectedID() = 0;
    virtual void SelectByID(Uint32 id) = 0;
    virtual void RemoveAll() = 0;
    virtual void SetItemMetrics(Sint32 width, Sint32 height, Sint32 spacing) = 0;
    virtual void GetSizeForRows(KWPoint& out, Uint32 rows) = 0;
    virtual Uint32 GetCount() = 0;
    virtual void SetFont(Uint32 styleId) = 0;
    virtual void ScrollTo(Sint32 row) = 0;
    virtual Sint32 GetScrollPos() = 0;
    virtual bool SetOthersEnabled(Uint32 id, bool enabled) = 0;
    virtual bool GetItemAnchor(Uint32 id, Sint32& x, Sint32& y) = 0;
    virtual bool EnsureVisible(Uint32 id) = 0;
    virtual bool FlashItem(Uint32 id, Uint32 steps, Uint32 periodMs) = 0;
    virtual void SetTooltip(IVYRWinCommonWindow* tooltip) = 0;

protected:
    virtual ~IVYRWinButtonMenu() = default;
};
