#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cIKWWin;
class cIKWWinBtn;
class cIKWWinText;

constexpr Uint32 kKWWinMsgBoxCID = 0x00000593;
constexpr Uint32 kKWWinMsgBoxIID = 0x0000057c;

// Every message box window carries this id.
constexpr Uint32 kKWWinMsgBoxWindowID = 0xa999b756;

// Button sets, left to right.
constexpr Uint32 kKWWinMsgBoxOK = 0;
constexpr Uint32 kKWWinMsgBoxOKCancel = 1;
constexpr Uint32 kKWWinMsgBoxRetryCancel = 2;
constexpr Uint32 kKWWinMsgBoxYesNo = 3;
constexpr Uint32 kKWWinMsgBoxYesNoCancel = 4;
constexpr Uint32 kKWWinMsgBoxAbortRetryIgnore = 5;

// The buttons' window ids, and what the modal run answers for each.
constexpr Uint32 kKWWinMsgBoxIDAbort = 0x53018146;
constexpr Uint32 kKWWinMsgBoxIDCancel = 0x53018147;
constexpr Uint32 kKWWinMsgBoxIDIgnore = 0x53018148;
constexpr Uint32 kKWWinMsgBoxIDNo = 0x53018149;
constexpr Uint32 kKWWinMsgBoxIDOK = 0x5301814a;
constexpr Uint32 kKWWinMsgBoxIDRetry = 0x5301814b;
constexpr Uint32 kKWWinMsgBoxIDYes = 0x5301814c;

// The modal message box, as the window manager runs it, in its slot order.
class cIKWWinMsgBox : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    virtual bool Setup(const cIKWString& text, Uint32 buttonSet) = 0;
    virtual bool Setup(const cIKWString& text, const cIKWString& caption, Uint32 buttonSet) = 0;
    virtual bool Shutdown() = 0;
    virtual void SetCaptionColor(Uint8 red, Uint8 green, Uint8 blue) = 0;
    virtual void SetCaptionColorPixel(Uint32 pixel) = 0;
    // All four without a reference; null before Init made them.
    virtual cIKWWinBtn* GetFirstButton() = 0;
    virtual cIKWWinBtn* GetLastButton() = 0;
    virtual cIKWWinText* GetCaptionText() = 0;
    virtual cIKWWinText* GetMessageText() = 0;
};
