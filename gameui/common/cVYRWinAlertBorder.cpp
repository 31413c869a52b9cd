/*
 * Draws one picture as a nine-cell frame over the whole window. SetBorderImage stores the picture,
 * keys out magenta and asks for a repaint; OnDraw then takes the tile size from TileOf and hands
 * picture, tile and window area to the frame drawing helper.
 */
#include "gameui/common/cVYRWinAlertBorder.h"

#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "render/VYRRenderApp.h"
#include "render/settings/cVYRRenderSettings.h"
#include "ui/services/KWDrawPrimitives.h"

cIKWUnknown* cVYRWinAlertBorder::Create()
{
    return static_cast<IVYRWinAlertBorder*>(new cVYRWinAlertBorder());
}

bool cVYRWinAlertBorder::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kKWUnknownIID || iid == kVYRWinAlertBorderIID)
    {
        *out = static_cast<IVYRWinAlertBorder*>(this);
        AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

void cVYRWinAlertBorder::SetBorderImage(cIKWBitmap* image)
{
    if (image != mpImage.get())
        mpImage = image;
    // The key is set again even when the same picture is handed in.
    if (mpImage)
        mpImage->SetColorKey(mpImage->MakeColor(255, 0, 255));
    Invalidate();
}

KWRect cVYRWinAlertBorder::TileOf(Uint32 width, Uint32 height)
{
    // Integer division drops the remainder: a 50 by 49 picture gives tiles of 16 by 16, and a side
    // of 2 gives 0, which OnDraw refuses.
    return {0, 0, static_cast<Sint32>(width / 3), static_cast<Sint32>(height / 3)};
}

bool cVYRWinAlertBorder::OnDraw()
{
    if (!mpImage)
        return true;
    cIVYRApp* app = VYRRenderApp();
    const cVYRRenderSettings* settings = app ? app->GetRenderSettings() : nullptr;
    // Without an app or settings the border is still drawn.
    if (settings && !settings->GetBool(cIVYRRenderSettings::kDisplayAlertBorders))
        return true;
    cIKW2DDrawContext* context = GetDrawContext();
    const KWRect tile = TileOf(mpImage->GetWidth(), mpImage->GetHeight());
    // A picture under 3 pixels on a side has no tiles to draw.
    if (!context || tile.right <= 0 || tile.bottom <= 0)
        return true;
    const KWRect area{0, 0, GetWidth(), GetHeight()};
    context->SetColor(0xffffffff);
    DrawNineCellFrameOnContext(context, mpImage, &tile, &area, false);
    return true;
}
