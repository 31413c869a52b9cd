#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cIVYRAdvice;
class KWWin;

constexpr Uint32 kVYRWinAdviceListIID = 0xca1492a2;
constexpr Uint32 kVYRWinAdviceListClassID = 0xca1492ac;
// Posted when a row is opened or closed: word 1 the advisor's id, word 2 the advice's mood.
constexpr Uint32 kMsgAdviceClickedChanged = 0x426841a1;
// Sent when a row's close link is followed; object 2 is the advice the owners are to drop.
constexpr Uint32 kVYRMessageAdviseList_RemoveCommand = 0xca09fa6c;

// A list of advice rows (icon, title, the body while open, a close button) drawn as one HTML
// table. The owner fills it with ready-made fragments and asks it to rebuild; the list only
// opens and closes rows itself and tells the owners when a row is to go.
class IVYRWinAdviceList : public cIKWUnknown
{
public:
    // No reference added.
    virtual KWWin* GetWindow() = 0;
    // Appends a row and takes the background picture; the HTML is not rebuilt.
    virtual void AddItem(const cIKWString& openIcon, const cIKWString& closedIcon,
                         const cIKWString& body, const cIKWString& title, bool isOpen,
                         cIVYRAdvice* advice, const cIKWString& closeCell, bool noToggleLink,
                         Uint32 backgroundImage) = 0;
    virtual void Rebuild(bool keepScroll) = 0;
    // 0: the plain background colour.
    virtual void SetBackgroundImage(Uint32 instance) = 0;
    virtual void Clear() = 0;
    virtual void SetMargins(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) = 0;
    virtual void ScrollToAnchor(const cIKWString& name) = 0;
    virtual void HideVerticalScrollBar() = 0;
};
