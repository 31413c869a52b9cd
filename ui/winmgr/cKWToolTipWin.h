#pragma once

#include "ui/window/KWWin.h"
#include "ui/winmgr/KWToolTipRequest.h"
#include "ui/winmgr/cIKWToolTipManager.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"

class cIKWBitmap;
class cIKWFont;

// The tooltip window: its text is drawn once per showing into a private picture, which is
// copied whenever the tree is drawn. It takes no input: the mouse passes through it.
class cKWToolTipWin : public KWWin
{
public:
    static constexpr Uint32 kSurfaceWidth = 256;
    static constexpr Uint32 kSurfaceHeight = 64;

    cKWToolTipWin();
    cKWToolTipWin(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    bool ContainsScreenPoint(Sint32, Sint32) override { return false; }
    bool ContainsPoint(Sint32, Sint32) override { return false; }
    bool OnDraw() override;

    // Lays the caption out into the picture and places the window by the anchor; false, and
    // nothing changed, without a caption, a picture or a font.
    virtual bool Layout();
    virtual void MakeColor(Uint32& out, Uint32 rgb);

    cIKWToolTipWin* GetToolTipInterface() { return &mPart; }
    cIKWBitmap* GetSurface() { return mSurface.get(); }
    const KWRect& GetTextRect() const { return mTextRect; }

protected:
    ~cKWToolTipWin() override;

private:
    class cTipPart final : public cIKWToolTipWin
    {
    public:
        explicit cTipPart(cKWToolTipWin& window) : mWindow(window) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mWindow.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mWindow.AddRef(); }
        Uint32 Release() override { return mWindow.Release(); }

        cIKWWin* GetWindow() override { return &mWindow; }
        bool SetStyle(cIKWFont* font, Sint8 marginX, Sint8 marginY) override;
        bool SetContent(const KWToolTipRequest& request) override;

    private:
        cKWToolTipWin& mWindow;
    };

    void _FitCaption();
    void _Place(Sint32 width, Sint32 height);

    cKWRefPtr<cIKWFont> mFont;
    Sint8 mMarginX = 0;
    Sint8 mMarginY = 0;
    cKWRefPtr<cIKWBitmap> mSurface;
    KWRect mTextRect{};
    KWRect mAnchor{};
    Uint32 mTextColor = 0;
    Uint32 mBackColor = 0;
    Uint32 mBorderColor = 0;
    Uint32 mPlacement = kKWToolTipBelowCentred;
    cTipPart mPart{*this};
};
