/*
 * Presents one object under two interfaces: the window, and an inner part that answers as a
 * button. The part sends QueryInterface, AddRef and Release back to the window, so both share one
 * identity and one reference count. A caller reaches the part by asking the window for
 * kKWWinBtnIID, and what it passes to Blink ends up in a list that a test reads from the window.
 */
#pragma once

// A plain window that answers the button interface, for the tests of callers that enable,
// disable and blink buttons in window trees: its blinks are kept, its other button operations
// do nothing.

#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWin.h"
#include "util/KWRect.h"

#include <utility>
#include <vector>

class cBlinkButton : public KWWin
{
public:
    // The part receives *this while the window is still being built; it only stores the reference
    // and calls nothing through it yet.
    cBlinkButton(cIKWWinMgr* manager, Uint32 id) : KWWin(manager, nullptr), mPart(*this)
    {
        SetID(id);
    }

    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Only the button interface is answered here. Its pointer must be that of the part, since
        // the caller will use the untyped result as a cIKWWinBtn.
        if (iid != kKWWinBtnIID)
            return KWWin::QueryInterface(iid, out);
        *out = static_cast<cIKWWinBtn*>(&mPart);
        // The caller owns the reference it is given. It is counted on the window, which is also
        // where the part's Release takes it off.
        AddRef();
        return true;
    }

    // Count and period of every blink asked for, in order.
    std::vector<std::pair<Sint32, Uint32>> blinks;

private:
    // Being a member, the part lives exactly as long as its window and is not deleted on its own.
    class cPart final : public cIKWWinBtn
    {
    public:
        explicit cPart(cBlinkButton& button) : mButton(button) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            // Going through the window lets a caller get from the button back to the window, and
            // gives the same part when it asks for the button again.
            return mButton.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mButton.AddRef(); }
        Uint32 Release() override { return mButton.Release(); }
        cIKWWin* GetWindow() override { return &mButton; }
        // Flags read as off whatever was set before, because the setters store nothing and return
        // false.
        bool GetBtnFlag(Uint32) override { return false; }
        bool SetBtnFlag(Uint32, bool) override { return false; }
        bool Check() override { return false; }
        bool Uncheck() override { return false; }
        bool IsChecked() override { return false; }
        bool SetChecked(bool) override { return false; }
        bool GetToggleState() override { return false; }
        // The style stays unset, even after a SetStyle call.
        Uint32 GetStyle() override { return kKWWinBtnStyleUnset; }
        bool SetStyle(Uint32, cIKWBitmap*, const KWRect*) override { return false; }
        bool SetStyleKeepImage(Uint32) override { return false; }
        Sint32 GetFrameWidth() override { return 0; }
        Sint32 GetFrameHeight() override { return 0; }
        // Getters with an output argument return false and leave it untouched, so a caller that
        // ignores the result goes on with its own earlier value.
        bool GetFrameRect(KWRect&) override { return false; }
        bool SetImage(cIKWBitmap*) override { return false; }
        bool GetImage(cIKWBitmap*&) override { return false; }
        bool SetFont(cIKWFont*) override { return false; }
        bool SetFontID(Uint32) override { return false; }
        bool GetFontID(Uint32&) override { return false; }
        bool SetColorRGB(Uint32, Uint32) override { return false; }
        bool SetColor(Uint32, Uint32) override { return false; }
        bool GetColorRGB(Uint32, Uint32&) override { return false; }
        bool GetColor(Uint32, Uint32&) override { return false; }
        bool ResetColor(Uint32) override { return false; }
        bool SetAlign(Uint32) override { return false; }
        bool GetAlign(Uint32&) override { return false; }
        bool SetGutters(Uint32, Uint32, Uint32, Uint32) override { return false; }
        bool SetGuttersSymmetric(Uint32, Uint32) override { return false; }
        bool GetGutters(Uint32&, Uint32&, Uint32&, Uint32&) override { return false; }
        bool GetGuttersSymmetric(Uint32&, Uint32&) override { return false; }
        bool AutoSize() override { return false; }
        bool GetSizeHints(KWRect&) override { return false; }
        bool SetTipText(const cIKWString&) override { return false; }
        bool GetTipText(cIKWString&) override { return false; }
        bool ClearTipText() override { return false; }
        bool SetTipFlags(Uint32) override { return false; }
        bool GetTipFlags(Uint32&) override { return false; }
        bool SetTipOffsets(Sint32, Sint32) override { return false; }
        bool GetTipOffsets(Sint32&, Sint32&) override { return false; }
        bool SetTipColor(Uint32, Uint8, Uint8, Uint8) override { return false; }
        bool GetTipColor(Uint32, Uint8&, Uint8&, Uint8&) override { return false; }
        void Blink(Sint32 count, Uint32 periodMs) override
        {
            // Nothing is timed or filtered: a count of 0, which stops a real button's blinking, is
            // listed like any other.
            mButton.blinks.emplace_back(count, periodMs);
        }
        bool SetSound(Uint32, Uint32) override { return false; }
        Uint32 GetSound(Uint32) override { return 0; }
        // Id and caption are the exception to the inert operations. They are the window's own, so
        // both interfaces agree on them.
        void SetID(Uint32 id) override { mButton.SetID(id); }
        Uint32 GetID() override { return mButton.GetID(); }
        void SetCaption(const cIKWString& text) override { mButton.SetCaption(text); }
        cIKWString& GetCaption() override { return mButton.GetCaption(); }

    private:
        // A plain reference, not a counted one: a count held by its own member would keep the
        // window alive for good.
        cBlinkButton& mButton;
    };
    cPart mPart;
};
