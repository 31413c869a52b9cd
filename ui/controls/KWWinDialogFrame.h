#pragma once

#include "ui/controls/cIKWWinDialogFrame.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

class cIKWFont;

// The base of the game's small dialogs: a panel drawn framed from the builder's frame image with
// a centred title, scaled from an image, or plainly filled; it can be dragged with the left
// button, makes its controls through the window builder and hands their notifications to the
// owner's callback. Game code makes it directly; it has no class id.
class KWWinDialogFrame : public KWWin
{
public:
    explicit KWWinDialogFrame(Uint32 drawMode);
    KWWinDialogFrame(Uint32 drawMode, cIKWWinMgr* manager, cKWKeyboardState* context);

    // kKWWinDialogFrameIID and 1 give the dialog interface, the window's ids the window.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnNotification(Uint32 code, Uint32 sender) override;

    cIKWWinDialogFrame* GetDialogInterface() { return &mPart; }

protected:
    ~KWWinDialogFrame() override;

private:
    class cDialogPart final : public cIKWWinDialogFrame
    {
    public:
        explicit cDialogPart(KWWinDialogFrame& dialog) : mDialog(dialog) {}
        bool QueryInterface(Uint32 iid, void** out) override;
        Uint32 AddRef() override { return mDialog.AddRef(); }
        Uint32 Release() override { return mDialog.Release(); }

        void SetFrameImage(cIKWBitmap* image) override { mDialog.mFrameImage = image; }
        cIKWWin* AddBitmap(const KWRect& area, cIKWBitmap* image) override;
        cIKWWin* AddListBox(const KWRect& area) override;
        cIKWWin* AddButton(const KWRect& area, const cIKWString& caption) override;
        cIKWWin* AddCombo(const KWRect& area, Uint32 editable) override;
        cIKWWin* AddLineInput(const KWRect& area) override;
        cIKWWin* AddSlider(const KWRect& area, Sint32 minimum, Sint32 maximum, Sint32 value,
                           Uint32 direction) override;
        cIKWWin* AddScrollbar(const KWRect& area, Sint32 minimum, Sint32 maximum, Sint32 value,
                              Uint32 direction) override;
        cIKWWin* AddSpinner(const KWRect& area, Sint32 minimum, Sint32 maximum,
                            Sint32 value) override;
        cIKWWin* AddText(const KWRect& area, const cIKWString& caption, Uint32 alignment,
                         bool transparent) override;
        cIKWWin* AddTextEdit(const KWRect& area, const cIKWString& text) override;
        cIKWWin* AddCheckButton(const KWRect& area, const cIKWString& caption) override;
        cIKWWin* AddOptionGroup(const KWRect& area, const cIKWString& caption) override;
        cIKWWin* AddLineGraph(const KWRect& area) override;
        cIKWWin* AddBarGraph(const KWRect& area) override;
        cIKWWin* AddXYGraph(const KWRect& area) override;
        void GetMargins(KWRect& out) override { out = mDialog.mMargins; }
        Uint32 GetDrawMode() override { return mDialog.mDrawMode; }
        void SetNotifyCallback(KWDialogNotifyCallback callback, void* context) override;

    private:
        KWWinDialogFrame& mDialog;
    };

    // Tags, places and adds the control's window, and drops the maker's reference to the
    // control; null when the control is missing or cannot be added.
    cIKWWin* _Adopt(cIKWUnknown* control, cIKWWin* window, const KWRect& area);
    // An id no child of the dialog has yet, never 0.
    Uint32 _NextTag();
    void _DrawTitle();

    cKWRefPtr<cIKWFont> mBodyFont;
    cKWRefPtr<cIKWFont> mTitleFont;
    cKWRefPtr<cIKWBitmap> mFrameImage;
    KWRect mMargins{0, 0, 0, 0};
    KWDialogNotifyCallback mpCallback = nullptr;
    void* mpCallbackContext = nullptr;
    Uint32 mDrawMode;
    Uint32 mNextTag = 1;
    Sint32 mAnchorX = 0;
    Sint32 mAnchorY = 0;
    cDialogPart mPart{*this};
};
