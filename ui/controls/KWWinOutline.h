#pragma once

#include "ui/controls/cIKWWinOutline.h"
#include "ui/window/KWWin.h"

#include <vector>

// A decorative frame, flat or bevelled and optionally filled, along the window's rectangle or
// along a polygon of points. Its input goes on to its parent, as the flat rectangle's does.
class KWWinOutline : public KWWin
{
public:
    // As its window, with a count of 0.
    static cIKWUnknown* Create();
    KWWinOutline();
    KWWinOutline(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    void SetFillColorNative(Uint32 pixel) override { KWWin::SetFillColorNative(pixel); }
    bool OnDraw() override;

    cIKWWinOutline* GetOutlineInterface() { return &mPart; }
    // The crossings of a window row, sorted; empty outside the rows the polygon spans inside the
    // window.
    std::vector<Sint32> GetRowCrossings(Sint32 row);

protected:
    ~KWWinOutline() override;

private:
    using sPoint = cIKWWinOutline::sPoint;

    class cOutlinePart final : public cIKWWinOutline
    {
    public:
        explicit cOutlinePart(KWWinOutline& outline) : mOutline(outline) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mOutline.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOutline.AddRef(); }
        Uint32 Release() override { return mOutline.Release(); }

        void SetStyle(Uint32 style) override { mOutline.mStyle = style; }
        Uint32 GetStyle() override { return mOutline.mStyle; }
        void SetColor(Sint32 which, Uint8 red, Uint8 green, Uint8 blue) override;
        void GetColor(Sint32 which, Uint8& red, Uint8& green, Uint8& blue) override;
        Uint32 GetFillPixel() override { return mOutline.MapFillColor(); }
        void SetFillPixel(Uint32 pixel) override { mOutline.SetFillColorNative(pixel); }
        void SetDarkPixel(Uint32 pixel) override { _SetPixel(1, pixel); }
        Uint32 GetDarkPixel() override { return _GetPixel(mOutline.mDarkColor); }
        Uint32 GetLightPixel() override { return _GetPixel(mOutline.mLightColor); }
        void SetLightPixel(Uint32 pixel) override { _SetPixel(2, pixel); }
        bool SetPoints(Sint32 count, const sPoint* points, bool sizeToFit, bool exact) override;
        void SizeToBounds(bool exact) override;
        void GetBounds(KWRect& out) override { out = mOutline.mBounds; }
        Sint32 GetPointCount() override;
        bool GetPoints(sPoint* out) override;
        cIKWWin* GetWindow() override { return &mOutline; }

    private:
        void _SetPixel(Sint32 which, Uint32 pixel);
        static Uint32 _GetPixel(Uint32 argb);

        KWWinOutline& mOutline;
    };

    void _TakeSchemeColors();
    // The rows the polygon spans inside the window, as [first, last]; false when there are none.
    bool _SpannedRows(Sint32& first, Sint32& last);
    // Found for each row as it is drawn or asked for, so that a tall window keeps nothing a row.
    std::vector<Sint32> _RowCrossings(Sint64 y) const;
    void _DrawPolygon(cIKW2DDrawContext* context);
    void _DrawRectangle(cIKW2DDrawContext* context, Sint32 width, Sint32 height);

    Uint32 mStyle = kKWWinOutlineFlat;
    // 0xFFRRGGBB.
    Uint32 mDarkColor = 0;
    Uint32 mLightColor = 0xffffffff;
    std::vector<sPoint> mPoints;
    KWRect mBounds{};
    cOutlinePart mPart{*this};
};
