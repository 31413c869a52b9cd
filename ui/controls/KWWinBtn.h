#pragma once

#include "framework/cKWCallbackClient.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWBitmap;
class cIKWFont;

// The one button window: a label, a push button, a toggle button or a check box, by its style,
// which decides how its image is cut into state frames. It reports clicks and its checked,
// pressed and hilite states to its notify target, plays its press, release and click sounds and
// asks the tooltip service for its tip.
class KWWinBtn : public KWWin
{
public:
    // As its window, with a count of 0.
    static cIKWUnknown* Create();
    KWWinBtn();
    KWWinBtn(cIKWWinMgr* manager, cKWKeyboardState* context);

    // kKWWinBtnIID gives the button interface; 1, kKWWinIID and kKWWinMsgTargetIID the window.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    Uint32 SetFlag(Uint32 mask, bool on) override;
    void SetCaption(const cIKWString& text) override;
    void SetPosKey(Uint32 key) override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpR(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;
    bool OnMouseEnter(cIKWWin* previous) override;
    bool OnMouseLeave(cIKWWin* next) override;

    cIKWWinBtn* GetBtnInterface() { return &mPart; }

    // The button's own operations, which its interface forwards to.
    bool GetBtnFlag(Uint32 mask) const { return (mBtnFlags & mask) != 0; }
    bool SetBtnFlag(Uint32 mask, bool on);
    Uint32 GetStyle() const { return mStyle; }
    bool SetStyle(Uint32 style, cIKWBitmap* image, const KWRect* rect);
    bool SetStyleKeepImage(Uint32 style);
    const KWRect& GetFrameRect() const { return mFrameRect; }
    bool SetImage(cIKWBitmap* image);
    cIKWBitmap* GetImage() const { return mpImage.get(); }
    bool SetFont(cIKWFont* font);
    bool SetFontID(Uint32 id);
    bool GetFontID(Uint32& id) const;
    // Slots 0 to 5; other indexes are refused.
    bool SetColor(Uint32 index, Uint32 native);
    bool SetColorRGB(Uint32 index, Uint32 rgb);
    bool GetColor(Uint32 index, Uint32& native) const;
    bool GetColorRGB(Uint32 index, Uint32& rgb);
    bool SetAlign(Uint32 align);
    Uint32 GetAlign() const { return mAlign; }
    bool SetGutters(Uint32 left, Uint32 top, Uint32 right, Uint32 bottom);
    void GetGutters(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) const;
    bool AutoSize();
    // Preferred width and height, then the largest; 0x7fffffff for no limit.
    bool GetSizeHints(KWRect& hints);
    bool SetTipText(const cIKWString& text);
    const cIKWString& GetTipText() const { return mTipText; }
    bool ClearTipText();
    bool SetTipFlags(Uint32 flags);
    Uint32 GetTipFlags() const { return mTipFlags; }
    bool SetTipOffsets(Sint32 x, Sint32 y);
    void GetTipOffsets(Sint32& x, Sint32& y) const;
    // Colours 0 to 2; other indexes are refused.
    bool SetTipColor(Uint32 index, Uint8 red, Uint8 green, Uint8 blue);
    bool GetTipColor(Uint32 index, Uint8& red, Uint8& green, Uint8& blue) const;
    // A count of -1 blinks until Blink is called again or the button shuts down.
    void Blink(Sint32 count, Uint32 periodMs);
    // Events 0 to 2; other events are refused (and read as silent).
    bool SetSound(Uint32 event, Uint32 soundId);
    Uint32 GetSound(Uint32 event) const;
    virtual bool NotifyClick();
    virtual bool NotifyRightClick();

    // Lays the image frame and the caption out for a window of this size.
    bool UpdateLayout(Sint32 width, Sint32 height);
    // Where the caption and the image are drawn, relative to the window's corner.
    Sint32 GetCaptionX() const { return mCaptionX; }
    Sint32 GetCaptionY() const { return mCaptionY; }
    Sint32 GetCaptionWidth() const { return mCaptionWidth; }
    Sint32 GetCaptionHeight() const { return mCaptionHeight; }
    Sint32 GetImageX() const { return mImageX; }
    Sint32 GetImageY() const { return mImageY; }
    // Left edge, inside the image, of the frame shown now.
    Sint32 GetFrameX() const { return mFrameX; }
    Uint32 GetTipID() const { return mTipID; }

protected:
    ~KWWinBtn() override;

private:
    class cBtnPart final : public cIKWWinBtn
    {
    public:
        explicit cBtnPart(KWWinBtn& btn) : mBtn(btn) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mBtn.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mBtn.AddRef(); }
        Uint32 Release() override { return mBtn.Release(); }

        cIKWWin* GetWindow() override { return &mBtn; }
        bool GetBtnFlag(Uint32 mask) override { return mBtn.GetBtnFlag(mask); }
        bool SetBtnFlag(Uint32 mask, bool on) override { return mBtn.SetBtnFlag(mask, on); }
        bool Check() override { return SetBtnFlag(kKWWinBtnFlagToggle, true); }
        bool Uncheck() override { return SetBtnFlag(kKWWinBtnFlagToggle, false); }
        bool IsChecked() override { return GetBtnFlag(kKWWinBtnFlagToggle); }
        bool SetChecked(bool on) override { return SetBtnFlag(kKWWinBtnFlagToggle, on); }
        bool GetToggleState() override { return IsChecked(); }
        Uint32 GetStyle() override { return mBtn.GetStyle(); }
        bool SetStyle(Uint32 style, cIKWBitmap* image, const KWRect* rect) override
        {
            return mBtn.SetStyle(style, image, rect);
        }
        bool SetStyleKeepImage(Uint32 style) override { return mBtn.SetStyleKeepImage(style); }
        Sint32 GetFrameWidth() override;
        Sint32 GetFrameHeight() override;
        bool GetFrameRect(KWRect& rect) override;
        bool SetImage(cIKWBitmap* image) override { return mBtn.SetImage(image); }
        bool GetImage(cIKWBitmap*& image) override;
        bool SetFont(cIKWFont* font) override { return mBtn.SetFont(font); }
        bool SetFontID(Uint32 id) override { return mBtn.SetFontID(id); }
        bool GetFontID(Uint32& id) override { return mBtn.GetFontID(id); }
        bool SetColorRGB(Uint32 index, Uint32 rgb) override { return mBtn.SetColorRGB(index, rgb); }
        bool SetColor(Uint32 index, Uint32 native) override { return mBtn.SetColor(index, native); }
        bool GetColorRGB(Uint32 index, Uint32& rgb) override
        {
            return mBtn.GetColorRGB(index, rgb);
        }
        bool GetColor(Uint32 index, Uint32& native) override
        {
            return mBtn.GetColor(index, native);
        }
        bool ResetColor(Uint32 index) override { return SetColor(index, kKWWinBtnColorUnset); }
        bool SetAlign(Uint32 align) override { return mBtn.SetAlign(align); }
        bool GetAlign(Uint32& align) override;
        bool SetGutters(Uint32 left, Uint32 top, Uint32 right, Uint32 bottom) override
        {
            return mBtn.SetGutters(left, top, right, bottom);
        }
        bool SetGuttersSymmetric(Uint32 x, Uint32 y) override { return SetGutters(x, y, x, y); }
        bool GetGutters(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) override;
        bool GetGuttersSymmetric(Uint32& x, Uint32& y) override;
        bool AutoSize() override { return mBtn.AutoSize(); }
        bool GetSizeHints(KWRect& hints) override { return mBtn.GetSizeHints(hints); }
        bool SetTipText(const cIKWString& text) override { return mBtn.SetTipText(text); }
        bool GetTipText(cIKWString& out) override;
        bool ClearTipText() override { return mBtn.ClearTipText(); }
        bool SetTipFlags(Uint32 flags) override { return mBtn.SetTipFlags(flags); }
        bool GetTipFlags(Uint32& out) override;
        bool SetTipOffsets(Sint32 x, Sint32 y) override { return mBtn.SetTipOffsets(x, y); }
        bool GetTipOffsets(Sint32& x, Sint32& y) override;
        bool SetTipColor(Uint32 index, Uint8 red, Uint8 green, Uint8 blue) override
        {
            return mBtn.SetTipColor(index, red, green, blue);
        }
        bool GetTipColor(Uint32 index, Uint8& red, Uint8& green, Uint8& blue) override
        {
            return mBtn.GetTipColor(index, red, green, blue);
        }
        void Blink(Sint32 count, Uint32 periodMs) override { mBtn.Blink(count, periodMs); }
        bool SetSound(Uint32 event, Uint32 soundId) override
        {
            return mBtn.SetSound(event, soundId);
        }
        Uint32 GetSound(Uint32 event) override { return mBtn.GetSound(event); }
        void SetID(Uint32 id) override { mBtn.SetID(id); }
        Uint32 GetID() override { return mBtn.GetID(); }
        void SetCaption(const cIKWString& text) override { mBtn.SetCaption(text); }
        cIKWString& GetCaption() override { return mBtn.GetCaption(); }

    private:
        KWWinBtn& mBtn;
    };

    void _Construct();
    void _MeasureCaption();
    void _PlaceCaption(const KWRect& box);
    // The frame of the image that the present state shows.
    Sint32 _StateFrame() const;
    void _DrawImage(const KWRect& local);
    void _DrawPlain(const KWRect& local);
    // A check box without a picture draws a box of its own, with a tick while it is checked,
    // at the side its picture would take; the caption stands beside it.
    bool _HasTickBox() const { return mStyle == kKWWinBtnStyleRadioCheck && !mpImage; }
    // A check box, or a switch without a picture, shows a tick while it is on.
    bool _HasTick() const
    {
        return !mpImage && (mStyle == kKWWinBtnStyleRadioCheck || mStyle == kKWWinBtnStyleToggle);
    }
    void _DrawTick(const KWRect& box, Uint32 ink);
    KWRect _TickBoxRect(Sint64 width, Sint64 height) const;
    void _DrawTickBox(const KWRect& local);
    void _DrawCaption();
    void _PlaySound(Uint32 event);
    // The click of a press: its sound, the checked flag flipped and the notification.
    void _Click();
    void _ClickBy(bool right);
    bool _Press(bool right);
    bool _Release(bool right, Sint32 x, Sint32 y);
    bool _ShowTip();
    bool _HideTip();
    static void _OnBlinkTimer(void* context);

    Uint32 mBtnFlags = 0x6a0;
    Sint16 mCaptionX = 0;
    Sint16 mCaptionY = 0;
    Sint16 mCaptionWidth = 0;
    Sint16 mCaptionHeight = 0;
    bool mCaptionFits = true;
    Uint32 mAlign = 0;
    Uint16 mWrapAlign = 1;
    Uint8 mGutters[4] = {};
    cKWRefPtr<cIKWFont> mpFont;
    Uint32 mFontID = 0;
    // The font came from the measuring fallback, not from SetFont.
    bool mFontForMeasuring = false;
    Uint32 mColors[6] = {kKWWinBtnColorUnset, kKWWinBtnColorUnset, kKWWinBtnColorUnset,
                         kKWWinBtnColorUnset, kKWWinBtnColorUnset, kKWWinBtnColorUnset};
    Uint32 mSounds[3] = {};
    Uint32 mStyle = kKWWinBtnStyleUnset;
    Uint32 mImageLayout = 0;
    KWRect mFrameRect{};
    Sint32 mFrameX = 0;
    Sint32 mImageX = 0;
    Sint32 mImageY = 0;
    cKWRefPtr<cIKWBitmap> mpImage;
    cPXString mTipText;
    Uint32 mTipID = 0;
    Uint32 mTipFlags = 0;
    Sint16 mTipOffsetX = 0;
    Sint16 mTipOffsetY = 0;
    Uint32 mTipColors[3] = {0x000000, 0xffffe0, 0x000000};
    Sint32 mBlinkCount = 0;
    cKWCallbackClient mBlinkTimer;
    cBtnPart mPart{*this};
};
