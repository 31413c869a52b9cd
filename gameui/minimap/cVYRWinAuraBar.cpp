/*
 * Draws a value kept within 0 to 1 as a horizontal bar. SetImage and SetValue store what they are
 * given and invalidate the window, and OnDraw then either tiles one row of the picture over the
 * window or fills the left part with the fill colour.
 */
#include "gameui/minimap/cVYRWinAuraBar.h"

#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"

cIKWUnknown* cVYRWinAuraBar::Create()
{
    return static_cast<cIVYRWinAuraBar*>(new cVYRWinAuraBar());
}

bool cVYRWinAuraBar::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kKWUnknownIID || iid == kVYRWinAuraBarIID)
    {
        *out = static_cast<cIVYRWinAuraBar*>(this);
        AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

void cVYRWinAuraBar::SetImage(cIKWBitmap* image)
{
    if (image != mpImage.get())
        mpImage = image;
    Invalidate();
}

void cVYRWinAuraBar::SetValue(double value)
{
    // A value that is no number shows as empty.
    mValue = value > 1.0 ? 1.0 : (value >= 0.0 ? value : 0.0);
    Invalidate();
}

bool cVYRWinAuraBar::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return true;
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    if (mpImage)
    {
        const Sint32 imageWidth = static_cast<Sint32>(mpImage->GetWidth());
        const Sint32 imageHeight = static_cast<Sint32>(mpImage->GetHeight());
        if (imageWidth <= 0 || imageHeight <= 0)
            return true;
        // Negative when the picture is narrower than the window: 60 pixels in a window of 100 give
        // -20, and the tiling then starts with an offset of 20.
        const Sint32 srcX = (imageWidth - width) >> 1;
        // Rounds to the nearest row, with value 1 landing on the last one: for 11 rows, value 0.5
        // gives row 5 and value 1 row 10.
        const Sint32 row = static_cast<Sint32>((imageHeight - 1) * mValue + 0.5);
        // A picture narrower than the window is repeated from its centred place.
        const KWRect source = srcX >= 0 ? KWRect{srcX, row, srcX + width, row + 1}
                                        : KWRect{0, row, imageWidth, row + 1};
        context->DrawBitmapTiled(mpImage, source, {0, 0, width, height}, srcX >= 0 ? 0 : -srcX,
                                 0);
        return true;
    }
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    GetFillColorRGB(red, green, blue);
    context->SetColor(0xff000000u | (Uint32(red) << 16) | (Uint32(green) << 8) | blue);
    const Sint32 filled = static_cast<Sint32>(width * mValue + 0.5);
    if (filled > 0)
        context->FillRect({0, 0, filled, height});
    return true;
}
