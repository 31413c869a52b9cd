#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWin;

constexpr Uint32 kKWWinBtnCID = 0x22ecfc47;
constexpr Uint32 kKWWinBtnIID = 0x00008810;

// Button flags.
constexpr Uint32 kKWWinBtnFlagToggle = 0x1;
constexpr Uint32 kKWWinBtnFlagTriggerOnDown = 0x2;
constexpr Uint32 kKWWinBtnFlagShowCaption = 0x4;
constexpr Uint32 kKWWinBtnFlagNoFill = 0x10;
constexpr Uint32 kKWWinBtnFlagAutoSize = 0x20;
constexpr Uint32 kKWWinBtnFlagWrapCaption = 0x40;
constexpr Uint32 kKWWinBtnFlagShiftCaption = 0x80;
constexpr Uint32 kKWWinBtnFlagTips = 0x100;
constexpr Uint32 kKWWinBtnFlagNoTipDelay = 0x200;
constexpr Uint32 kKWWinBtnFlagNoTipTimeOut = 0x400;
// The right button toggles and clicks, and the left one never clicks on the way down.
constexpr Uint32 kKWWinBtnFlagRightClicks = 0x800;
constexpr Uint32 kKWWinBtnFlagPressed = 0x1000;
constexpr Uint32 kKWWinBtnFlagHilited = 0x2000;
constexpr Uint32 kKWWinBtnFlagSpaceHeld = 0x4000;
// Changing it only redraws the button.
constexpr Uint32 kKWWinBtnFlagRedraw = 0x01000000;

// A caption colour slot never set.
constexpr Uint32 kKWWinBtnColorUnset = 0x08000000;

// Notification codes, posted to the notify target as message 3 with the button's id in word 2
// and the value in word 3.
constexpr Uint32 kKWWinBtnMsgClicked = 0x287259f6;
constexpr Uint32 kKWWinBtnMsgRightClicked = 0x287259f0;
constexpr Uint32 kKWWinBtnMsgCheckChanged = 0x287259f7;
constexpr Uint32 kKWWinBtnMsgPressChanged = 0x287259f8;
constexpr Uint32 kKWWinBtnMsgHiliteChanged = 0x287259f9;
// The blink timer's message to the button itself.
constexpr Uint32 kKWWinBtnMsgBlinkTick = 0xc7ec278e;

// Sound events.
constexpr Uint32 kKWWinBtnSoundPress = 0;
constexpr Uint32 kKWWinBtnSoundRelease = 1;
constexpr Uint32 kKWWinBtnSoundClick = 2;

// Button styles: how the image is cut into state frames.
constexpr Uint32 kKWWinBtnStyleUnset = 0;
constexpr Uint32 kKWWinBtnStyleLabel = 1;
constexpr Uint32 kKWWinBtnStyleStandard = 2;
constexpr Uint32 kKWWinBtnStyleToggle = 3;
constexpr Uint32 kKWWinBtnStyleRadioCheck = 4;

// The button control's own interface, in its slot order. GetID, SetID, GetCaption and SetCaption
// are the window's own.
class cIKWWinBtn : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // True when any bit of the mask is set.
    virtual bool GetBtnFlag(Uint32 mask) = 0;
    virtual bool SetBtnFlag(Uint32 mask, bool on) = 0;
    virtual bool Check() = 0;
    virtual bool Uncheck() = 0;
    virtual bool IsChecked() = 0;
    virtual bool SetChecked(bool on) = 0;
    // The same as IsChecked.
    virtual bool GetToggleState() = 0;
    virtual Uint32 GetStyle() = 0;
    // The image's frames are taken from the rectangle, or from the whole image without one;
    // false for style 0 or above 4.
    virtual bool SetStyle(Uint32 style, cIKWBitmap* image, const KWRect* rect) = 0;
    // Cuts the held image again for the style, from the strip the present frames span.
    virtual bool SetStyleKeepImage(Uint32 style) = 0;
    virtual Sint32 GetFrameWidth() = 0;
    virtual Sint32 GetFrameHeight() = 0;
    // The first frame of the image, as SetStyle cut it.
    virtual bool GetFrameRect(KWRect& rect) = 0;
    virtual bool SetImage(cIKWBitmap* image) = 0;
    // Without a reference; null while there is none.
    virtual bool GetImage(cIKWBitmap*& image) = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    // The window builder's font under the id; 0 stands for the default font.
    virtual bool SetFontID(Uint32 id) = 0;
    // False while no font id is set.
    virtual bool GetFontID(Uint32& id) = 0;
    // Caption colour slots 0 to 5: normal, hilited and disabled text, each followed by its
    // background. The RGB forms take and give 0x00RRGGBB, the others display colour values.
    virtual bool SetColorRGB(Uint32 index, Uint32 rgb) = 0;
    virtual bool SetColor(Uint32 index, Uint32 native) = 0;
    // False for a slot never set.
    virtual bool GetColorRGB(Uint32 index, Uint32& rgb) = 0;
    virtual bool GetColor(Uint32 index, Uint32& native) = 0;
    virtual bool ResetColor(Uint32 index) = 0;
    // 0 centre, 1 left, 2 right.
    virtual bool SetAlign(Uint32 align) = 0;
    virtual bool GetAlign(Uint32& align) = 0;
    // Each kept as its low byte.
    virtual bool SetGutters(Uint32 left, Uint32 top, Uint32 right, Uint32 bottom) = 0;
    virtual bool SetGuttersSymmetric(Uint32 x, Uint32 y) = 0;
    virtual bool GetGutters(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) = 0;
    // The left and top gutters.
    virtual bool GetGuttersSymmetric(Uint32& x, Uint32& y) = 0;
    virtual bool AutoSize() = 0;
    virtual bool GetSizeHints(KWRect& hints) = 0;
    virtual bool SetTipText(const cIKWString& text) = 0;
    virtual bool GetTipText(cIKWString& out) = 0;
    virtual bool ClearTipText() = 0;
    virtual bool SetTipFlags(Uint32 flags) = 0;
    virtual bool GetTipFlags(Uint32& out) = 0;
    // Each kept as a signed 16-bit number.
    virtual bool SetTipOffsets(Sint32 x, Sint32 y) = 0;
    virtual bool GetTipOffsets(Sint32& x, Sint32& y) = 0;
    // Tip colours 0 to 2.
    virtual bool SetTipColor(Uint32 index, Uint8 red, Uint8 green, Uint8 blue) = 0;
    virtual bool GetTipColor(Uint32 index, Uint8& red, Uint8& green, Uint8& blue) = 0;
    // A count of -1 blinks until stopped.
    virtual void Blink(Sint32 count, Uint32 periodMs) = 0;
    // Event 0 press, 1 release, 2 click; sound 0 plays nothing.
    virtual bool SetSound(Uint32 event, Uint32 soundId) = 0;
    virtual Uint32 GetSound(Uint32 event) = 0;
    virtual void SetID(Uint32 id) = 0;
    virtual Uint32 GetID() = 0;
    virtual void SetCaption(const cIKWString& text) = 0;
    virtual cIKWString& GetCaption() = 0;
};
