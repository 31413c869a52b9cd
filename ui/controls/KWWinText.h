#pragma once

#include "ui/controls/cIKWWinText.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

class cIKWFont;

// The static text: a window that shows its caption in a font, in one of nine alignments inside
// its gutters, optionally wrapped, on an opaque background and framed, and that can size itself
// to its text. It never takes the focus; with the notify flag its mouse messages go to the
// parent.
class KWWinText : public KWWin
{
public:
    // As its window, with a count of 0.
    static cIKWUnknown* Create();
    KWWinText();
    KWWinText(cIKWWinMgr* manager, cKWKeyboardState* context);

    // kKWWinTextIID gives the text interface; 1, kKWWinIID and kKWWinMsgTargetIID the window.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    void SetCaption(const cIKWString& text) override;
    bool OnDraw() override;
    void SetFillColorNative(Uint32 pixel) override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;

    cIKWWinText* GetTextInterface() { return &mPart; }
    // Where the caption is drawn, in window coordinates.
    const KWRect& GetTextRect() const { return mTextRect; }
    // The caption's size as AutoFit takes it, at (0, 0).
    KWRect MeasureText(bool keepWidth, bool splitAtLineFeeds);

protected:
    ~KWWinText() override;

private:
    class cTextPart final : public cIKWWinText
    {
    public:
        explicit cTextPart(KWWinText& text) : mText(text) {}
        bool QueryInterface(Uint32 iid, void** out) override;
        Uint32 AddRef() override { return mText.AddRef(); }
        Uint32 Release() override { return mText.Release(); }

        cIKWWin* GetWindow() override { return &mText; }
        void SetCaption(const cIKWString& text) override { mText.SetCaption(text); }
        bool AutoFit(bool keepWidth, bool splitAtLineFeeds) override;
        bool GetFlag(Uint32 mask) override { return (mText.mTextFlags & mask) != 0; }
        bool SetFlag(Uint32 mask, bool on) override;
        bool SetColor(Uint32 index, Uint32 argb) override;
        void SetColorNative(Uint32 index, Uint32 native) override;
        void SetTextColorNative(Uint32 native) override { SetColorNative(0, native); }
        bool GetColor(Uint32 index, Uint32& argb) override;
        bool GetColorNative(Uint32 index, Uint32& native) override;
        bool GetTextColorNative(Uint32& native) override { return GetColorNative(0, native); }
        bool ResetColor(Uint32 index) override;
        bool ResetTextColor() override { return ResetColor(0); }
        void SetOpaque(bool on) override { SetFlag(kKWWinTextFlagOpaque, on); }
        bool IsOpaque() override { return GetFlag(kKWWinTextFlagOpaque); }
        void SetFontStyle(cIKWFont* font) override;
        bool SetFont(Uint32 fontId) override;
        bool GetFont(Uint32& fontId) override;
        bool SetAlignment(Uint32 alignment) override;
        bool GetAlignment(Uint32& alignment) override;
        void SetGutters(Sint8 x, Sint8 y) override;
        void GetGutters(Sint8& x, Sint8& y) override;
        void SetTextOffsets(Sint8 x, Sint8 y) override;
        void GetTextOffsets(Sint8& x, Sint8& y) override;
        void SetOutline(bool on, Uint32 color) override;
        void GetOutline(bool& on, Uint32& color) override;

    private:
        KWWinText& mText;
    };

protected:
    // Variants that draw the text their own way read the settings below.
    void _UpdateTextRect();
    // The builder's font for the id, 0 standing for the default; null without one.
    static cIKWFont* _BuilderFont(Uint32 fontId);

    cKWRefPtr<cIKWFont> mpFont;
    Uint32 mFontID = 0;
    Sint8 mGutterX = 2;
    Sint8 mGutterY = 2;
    Sint8 mTextOffsetX = 0;
    Sint8 mTextOffsetY = 0;
    KWRect mTextRect{0, 0, 8, 8};
    Uint32 mTextFlags = kKWWinTextFlagWrapped | kKWWinTextFlagOpaque;
    Uint32 mOutlineColor = 0;
    Uint32 mAlignment = 0;
    Uint32 mTextColor = kKWColorUnset;
    Uint32 mBackColor = kKWColorUnset;
    Uint32 mHorizontalAlign = 0;

private:
    cTextPart mPart{*this};
};
