/*
 * Declares the composition window, a text edit whose IME interface is a nested object sharing the
 * window's state. That cPart forwards most calls to the text edit and adds its own handling for
 * colours, flags, text and cursor. _Layout and _ApplyColors derive position and appearance from
 * the focused control, and run at Init, on certain messages and when asked for through the
 * interface.
 */
#pragma once

#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/ime/KWWinIMEPart.h"
#include "ui/ime/cIKWWinIMEComposition.h"
#include "util/cKWRefPtr.h"

#include <vector>

// A single-line, read-only text edit that shows the composition at the caret of the control that
// had the focus when it opened, in that control's font and colours, with the conversion target
// doubly underlined. Typed characters go on to that control.
class KWWinIMEComposition final : public KWWinTextEdit
{
public:
    static cIKWUnknown* Create();
    KWWinIMEComposition();
    KWWinIMEComposition(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;

    IKWWinIMEComposition* GetComposition() { return &mPart; }
    // One composition attribute per composed character.
    const std::vector<Uint8>& GetAttributes() const { return mAttributes; }
    // The mask keeps the index within the four entries, so a value of 5 reads entry 1.
    Uint32 GetUnderlineColor(Uint32 attribute) const { return mUnderline[attribute & 3]; }

private:
    // Private, so nobody outside can delete the window or create one on the stack.
    ~KWWinIMEComposition() override;

    // The composition's interface, one reference count with the window.
    class cPart final : public cKWWinIMEPartOf<IKWWinIMEComposition, KWWinIMEComposition>
    {
    public:
        using cKWWinIMEPartOf::cKWWinIMEPartOf;
        // Here and below, naming KWWinTextEdit calls the base class's version directly, without
        // virtual dispatch.
        cIKWFont* GetFontStyle() override { return mWindow.KWWinTextEdit::GetFontStyle(); }
        void SetFontStyle(cIKWFont* font) override;
        bool GetColorNative(Uint32 index, Uint32& native) override;
        bool SetColorNative(Uint32 index, Uint32 native) override;
        bool GetCaretColorNative(Uint32& native) override
        {
            return mWindow.KWWinTextEdit::GetCaretColorNative(native);
        }
        bool SetCaretColorNative(Uint32 native) override
        {
            mWindow.KWWinTextEdit::SetCaretColorNative(native);
            return true;
        }
        bool GetCaretPeriod(Uint32& ms) override { return mWindow.KWWinTextEdit::GetCaretPeriod(ms); }
        bool SetCaretPeriod(Uint32 ms) override { return mWindow.KWWinTextEdit::SetCaretPeriod(ms); }
        void GetOutline(bool& on, Uint32& native) override
        {
            mWindow.KWWinTextEdit::GetOutline(on, native);
        }
        void SetOutline(bool on, Uint32 native) override
        {
            mWindow.KWWinTextEdit::SetOutline(on, native);
        }
        Sint32 GetGutterX() override { return mWindow.KWWinTextEdit::GetGutterX(); }
        void SetGutterX(Sint32 gutter) override { mWindow.KWWinTextEdit::SetGutterX(gutter); }
        Sint32 GetGutterY() override { return mWindow.KWWinTextEdit::GetGutterY(); }
        void SetGutterY(Sint32 gutter) override { mWindow.KWWinTextEdit::SetGutterY(gutter); }
        bool AutoFit() override { return mWindow.KWWinTextEdit::AutoFit(); }
        void CopyText(char* dest, Uint32& count) override;
        void GetText(cIKWString& out) override { mWindow.KWWinTextEdit::GetText(out); }
        const char* GetTextData() override { return mWindow.KWWinTextEdit::GetTextData(); }
        Uint32 GetTextLength() override { return mWindow.KWWinTextEdit::GetTextLength(); }
        void AddFlags(Uint32 mask) override;
        void SetFlags(Uint32 flags) override;
        void RemoveFlags(Uint32 mask) override;
        // One matching bit is enough: flags 1 with mask 3 give true.
        bool HasFlags(Uint32 mask) override { return (mWindow.mWindowFlags & mask) != 0; }
        Uint32 GetFlags() override { return mWindow.mWindowFlags; }
        // Lets a caller reposition the window after the source control's caret or size has
        // changed.
        void Layout() override { mWindow._Layout(); }
        void ApplyColors() override { mWindow._ApplyColors(); }
        void SetCompositionText(const KWIMECompositionState* state) override;
        void SetCompositionCursor(const KWIMECompositionState* state) override;
    };

    void _Layout();
    void _ApplyColors();
    // False until a composition message has brought the Korean language value, so Init itself
    // normally runs with the non-Korean look.
    bool _IsKorean() const { return mLanguage == kKWIMELanguageKorean; }
    void _Register(bool add);

    cPart mPart{*this};
    // Set at the end of Init and cleared first in Shutdown, so that the focus is handed back once.
    bool mbStarted = false;
    // The interface's own flags, kept apart from the text edit's; a change of bit 0 is passed on
    // as the outline flag.
    Uint32 mWindowFlags = 0;
    // Mirrors the native colours set through cPart::SetColorNative, one entry per colour index.
    Uint32 mColorCopies[8] = {};
    cKWRefPtr<cIKWWin> mpFocus;
    // The focused control's text edit interface, or null if it has none. It belongs to the same
    // control as mpFocus, and Shutdown releases both.
    cKWRefPtr<cIKWWinTextEdit> mpSource;
    Uint32 mLanguage = 0;
    // Filled by SetCompositionText and walked by OnDraw in step with the text's characters; it
    // keeps its old content when a message brings no attributes.
    std::vector<Uint8> mAttributes;
    // Native colours by attribute; _ApplyColors replaces all four during Init, before the window
    // subscribes to messages.
    Uint32 mUnderline[4] = {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff};
};

// The byte offset reached after count UTF-8 characters of text, never past its end.
Uint32 KWIMEUTF8Offset(const char* text, Uint32 length, Uint32 count);
