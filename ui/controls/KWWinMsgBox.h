#pragma once

#include "ui/controls/KWWinDialog.h"
#include "ui/controls/cIKWWinMsgBox.h"

// The modal message box: a movable panel with an optional caption line, the message centred and
// wrapped, and a row of one to three coloured buttons. A clicked button, Enter or Escape ends the
// run with the button's id.
class KWWinMsgBox : public KWWinDialog, public cIKWWinMsgBox
{
public:
    // As its message box interface, with a count of 0.
    static cIKWUnknown* Create();
    KWWinMsgBox();
    KWWinMsgBox(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnChar(Uint8) override { return true; }
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32, Uint32) override { return true; }
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnNotification(Uint32 code, Uint32 argument) override;

    // The message box interface.
    cIKWWin* GetWindow() override { return this; }
    bool Setup(const cIKWString& text, Uint32 buttonSet) override;
    bool Setup(const cIKWString& text, const cIKWString& caption, Uint32 buttonSet) override;
    void SetCaptionColor(Uint8 red, Uint8 green, Uint8 blue) override;
    void SetCaptionColorPixel(Uint32 pixel) override { mCaptionColor = pixel; }
    cIKWWinBtn* GetFirstButton() override { return mFirstButton.get(); }
    cIKWWinBtn* GetLastButton() override { return mLastButton.get(); }
    cIKWWinText* GetCaptionText() override { return mCaptionText.get(); }
    cIKWWinText* GetMessageText() override { return mMessageText.get(); }

    // A button of the box's sets, parented; null for another id.
    cKWRefPtr<cIKWWinBtn> CreateButton(Uint32 id);

protected:
    ~KWWinMsgBox() override;

private:
    // A static text of the box showing the text, parented; null when it cannot be added.
    cKWRefPtr<cIKWWinText> _CreateText(const cIKWString& text);
    void _DropChildren();

    cPXString mText;
    Uint32 mButtonSet = 0;
    Uint32 mCaptionColor = 0;
    cKWRefPtr<cIKWWinBtn> mFirstButton;
    cKWRefPtr<cIKWWinBtn> mLastButton;
    cKWRefPtr<cIKWWinText> mCaptionText;
    cKWRefPtr<cIKWWinText> mMessageText;
    // Where the dragging press caught the box, in its own coordinates.
    Sint32 mDragX = 0;
    Sint32 mDragY = 0;
    Uint32 mFrameLight = 0xffffffff;
    Uint32 mFrameDark = 0xff808080;
};
