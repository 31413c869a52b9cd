#pragma once

#include "ui/controls/cIKWWinFlatRect.h"
#include "ui/window/KWWin.h"

// Hands a record on to the window's parent, a mouse record with its point moved into the
// parent's coordinates; false without a parent. Decorative windows take no input of their own.
bool KWWinPassInputToParent(KWWin& window, const KWWinMsg& msg);

// A decorative window: a filled rectangle with one-pixel edges in four colours of their own,
// raised and sunken presets from the window builder's scheme, and a fit mode by which a frame
// keeps it along its edges. Its input goes on to its parent.
class KWWinFlatRect : public KWWin
{
public:
    // As its window, with a count of 0.
    static cIKWUnknown* Create();
    KWWinFlatRect();
    KWWinFlatRect(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnDraw() override;

    cIKWWinFlatRect* GetFlatRectInterface() { return &mPart; }

protected:
    ~KWWinFlatRect() override;
    // The frame-layout slot of the interface; windows built on the rectangle lay out their own.
    virtual bool FitToRect(const KWRect& rect);

private:
    class cFlatPart final : public cIKWWinFlatRect
    {
    public:
        explicit cFlatPart(KWWinFlatRect& rect) : mRect(rect) {}
        bool QueryInterface(Uint32 iid, void** out) override { return mRect.QueryInterface(iid, out); }
        Uint32 AddRef() override { return mRect.AddRef(); }
        Uint32 Release() override { return mRect.Release(); }

        cIKWWin* GetWindow() override { return &mRect; }
        void SetFillColorPixel(Uint32 pixel) override { mRect.SetFillColorNative(pixel); }
        void SetFillColor(Uint8 red, Uint8 green, Uint8 blue) override
        {
            mRect.KWWin::SetFillColor(red, green, blue);
        }
        Uint32 GetFillColorPixel() override { return mRect.MapFillColor(); }
        void GetFillColorRGB(Uint8& red, Uint8& green, Uint8& blue) override
        {
            mRect.KWWin::GetFillColorRGB(red, green, blue);
        }
        void SetAllEdgeColorsPixel(Uint32 pixel) override;
        void SetAllEdgeColors(Uint8 red, Uint8 green, Uint8 blue) override;
        void SetEdgeColor(Uint32 edge, Uint8 red, Uint8 green, Uint8 blue) override;
        void GetEdgeColor(Uint32 edge, Uint8& red, Uint8& green, Uint8& blue) override;
        bool SetStyle(Uint8 style) override;
        Uint32 GetStyle() override { return mRect.mStyle; }
        bool HasStyle(Uint32 mask) override { return (mRect.mStyle & mask) != 0; }
        void SetEdgeColorsPixel(Uint32 left, Uint32 top, Uint32 right, Uint32 bottom) override;
        void GetEdgeColorsPixel(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) override;
        bool FitToRect(const KWRect& rect) override { return mRect.FitToRect(rect); }
        bool SetFitMode(Uint8 mode) override;
        Uint32 GetFitMode() override { return mRect.mFitMode; }

    private:
        KWWinFlatRect& mRect;
    };

    Uint8 mFitMode = 0;
    Uint8 mStyle = 0;
    // 0x00RRGGBB: left, top, right, bottom.
    Uint32 mEdgeColors[4] = {};
    cFlatPart mPart{*this};
};
