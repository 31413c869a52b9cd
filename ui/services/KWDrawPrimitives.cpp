#include "ui/services/KWDrawPrimitives.h"

#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cIKWBitmapTint.h"
#include "gfx/2d/cIKWContextBitmap.h"
#include "ui/window/KWWinDrawing.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <limits>

namespace
{

// Edges are worked out in 64 bits so that rectangles near the ends of the range do not wrap.
KWRect DrawPrimRect(Sint64 left, Sint64 top, Sint64 right, Sint64 bottom)
{
    constexpr Sint64 low = std::numeric_limits<Sint32>::min();
    constexpr Sint64 high = std::numeric_limits<Sint32>::max();
    return {static_cast<Sint32>(std::clamp(left, low, high)),
            static_cast<Sint32>(std::clamp(top, low, high)),
            static_cast<Sint32>(std::clamp(right, low, high)),
            static_cast<Sint32>(std::clamp(bottom, low, high))};
}

void DrawPrimSaveState(cIKW2DDrawContext* context)
{
    context->PushState();
    context->PushRenderState();
}

void DrawPrimRestoreState(cIKW2DDrawContext* context)
{
    context->PopRenderState();
    context->PopState();
}

// The destination rectangle cut to the image and the clip; false when nothing is left.
bool DrawPrimVisibleArea(cIKWBitmap* destination, const KWRect& area, const KWRect* clip,
                         KWRect& out)
{
    KWRect bounds;
    destination->GetBounds(bounds);
    out = {std::max(area.left, bounds.left), std::max(area.top, bounds.top),
           std::min(area.right, bounds.right), std::min(area.bottom, bounds.bottom)};
    if (clip)
        out = {std::max(out.left, clip->left), std::max(out.top, clip->top),
               std::min(out.right, clip->right), std::min(out.bottom, clip->bottom)};
    return out.left < out.right && out.top < out.bottom;
}

// Images with a draw context of their own are drawn through it; null for every other image.
cKWRefPtr<cIKWContextBitmap> DrawPrimContextOf(cIKWBitmap* destination)
{
    cKWRefPtr<cIKWContextBitmap> accelerated;
    if (!destination->QueryInterface(kKWContextBitmapIID, accelerated.AsPPVoid()))
        accelerated.Reset();
    return accelerated;
}

Uint32 DrawPrimConvert(cIKWBitmap* source, cIKWBitmap* destination, Uint32 value)
{
    Uint8 red = 0, green = 0, blue = 0, alpha = 0;
    source->SplitColorA(value, red, green, blue, alpha);
    return destination->MakeColorA(red, green, blue, alpha);
}

} // namespace

Uint32 AdjustColor(Uint8 red, Uint8 green, Uint8 blue, Sint32 delta)
{
    const auto shade = [delta](Uint8 channel)
    { return static_cast<Uint32>(std::clamp<Sint64>(Sint64(channel) + delta, 0, 255)); };
    return 0xff000000u | shade(red) << 16 | shade(green) << 8 | shade(blue);
}

void DrawThickFrame(cIKW2DDrawContext* context, const KWRect* rect, Uint32 color, Uint32 thickness)
{
    if (!context || !rect)
        return;
    const Sint64 l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
    const Sint64 w = thickness;
    DrawPrimSaveState(context);
    context->SetLineWidth(static_cast<float>(thickness));
    context->SetColor(color);
    context->FillRect(DrawPrimRect(l, t, r + 1, t + w));
    context->FillRect(DrawPrimRect(l, t + w, l + w, b - w + 1));
    context->FillRect(DrawPrimRect(r - w + 1, t + w, r + 1, b - w + 1));
    context->FillRect(DrawPrimRect(l, b - w + 1, r + 1, b + 1));
    DrawPrimRestoreState(context);
}

void DrawBevel(cIKW2DDrawContext* context, const KWRect* rect, Uint32 light, Uint32 dark)
{
    if (!context || !rect)
        return;
    const Sint64 l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
    context->SetColor(light);
    context->FillRect(DrawPrimRect(l, t, r, t + 1));
    context->FillRect(DrawPrimRect(l, t, l + 1, b));
    context->SetColor(dark);
    context->FillRect(DrawPrimRect(l + 1, b - 1, r, b));
    context->FillRect(DrawPrimRect(r - 1, t + 1, r, b));
}

void Draw3DBox(cIKW2DDrawContext* context, const KWRect* rect, Uint8 red, Uint8 green, Uint8 blue,
               bool raised)
{
    if (!context || !rect)
        return;
    const Sint32 delta = raised ? 56 : -56;
    context->SetColor(0xff000000u | Uint32(red) << 16 | Uint32(green) << 8 | blue);
    context->FillRect(*rect);
    DrawBevel(context, rect, AdjustColor(red, green, blue, delta),
              AdjustColor(red, green, blue, -delta));
}

void Draw3DBoxColor(cIKW2DDrawContext* context, const KWRect* rect, Uint32 color, bool raised)
{
    Draw3DBox(context, rect, static_cast<Uint8>(color >> 16), static_cast<Uint8>(color >> 8),
              static_cast<Uint8>(color), raised);
}

bool KWBlitBitmap(cIKWBitmap* destination, cIKWBitmap* source, const KWRect* sourceRect,
                  const KWRect* destRect, const KWRect* clip)
{
    if (!destination || !source || !sourceRect || !destRect)
        return false;
    if (const cKWRefPtr<cIKWContextBitmap> accelerated = DrawPrimContextOf(destination))
    {
        if (cIKW2DDrawContext* context = accelerated->BeginDraw())
        {
            context->PushState();
            if (clip)
                context->ClipToRectAbsolute(*clip);
            context->DrawBitmap(source, *sourceRect, *destRect);
            context->PopState();
        }
        accelerated->EndDraw();
        return true;
    }
    const Sint64 sourceWidth = Sint64(sourceRect->right) - sourceRect->left;
    const Sint64 sourceHeight = Sint64(sourceRect->bottom) - sourceRect->top;
    const Sint64 destWidth = Sint64(destRect->right) - destRect->left;
    const Sint64 destHeight = Sint64(destRect->bottom) - destRect->top;
    KWRect sourceBounds;
    source->GetBounds(sourceBounds);
    if (sourceWidth <= 0 || sourceHeight <= 0 || destWidth <= 0 || destHeight <= 0 ||
        sourceRect->left < sourceBounds.left || sourceRect->top < sourceBounds.top ||
        sourceRect->right > sourceBounds.right || sourceRect->bottom > sourceBounds.bottom)
        return false;
    // 16.16 steps in 64 bits: a source 65,536 pixels wide would overflow 32.
    const Uint64 stepX = (Uint64(sourceWidth) << 16) / Uint64(destWidth);
    const Uint64 stepY = (Uint64(sourceHeight) << 16) / Uint64(destHeight);
    KWRect visible;
    if (!DrawPrimVisibleArea(destination, *destRect, clip, visible))
        return true;
    // Every destination pixel samples the source at its centre; the offsets stay below the
    // destination's size, so the products stay below the source's size in 16.16.
    const Uint64 startX = (Uint64(sourceRect->left) << 16) + stepX / 2 +
                          Uint64(Sint64(visible.left) - destRect->left) * stepX;
    Uint64 sy = (Uint64(sourceRect->top) << 16) + stepY / 2 +
                Uint64(Sint64(visible.top) - destRect->top) * stepY;
    if (!source->Lock(kKWBitmapLockRenderSource))
        return true;
    for (Sint32 y = visible.top; y < visible.bottom; ++y, sy += stepY)
    {
        Uint64 sx = startX;
        for (Sint32 x = visible.left; x < visible.right; ++x, sx += stepX)
        {
            const Uint32 value =
                source->GetPixel(static_cast<Uint32>(sx >> 16), static_cast<Uint32>(sy >> 16));
            destination->SetPixel(static_cast<Uint32>(x), static_cast<Uint32>(y),
                                  DrawPrimConvert(source, destination, value));
        }
    }
    source->Unlock(kKWBitmapLockRenderSource);
    return true;
}

bool KWDrawTiled(cIKWBitmap* destination, cIKWBitmap* source, const KWRect* sourceRect,
                 const KWRect* destRect, Sint32 offsetX, Sint32 offsetY, const KWRect* clip)
{
    if (!destination || !source || !sourceRect || !destRect)
        return false;
    const Sint64 w = Sint64(sourceRect->right) - sourceRect->left;
    const Sint64 h = Sint64(sourceRect->bottom) - sourceRect->top;
    if (w == 1 && h == 1)
    {
        const Sint32 x = sourceRect->left, y = sourceRect->top;
        if (x < 0 || y < 0 || Uint32(x) >= source->GetWidth() || Uint32(y) >= source->GetHeight())
            return false;
        if (!source->IsColorKeyPixel(Uint32(x), Uint32(y)))
            destination->FillRect(
                DrawPrimConvert(source, destination, source->GetPixel(Uint32(x), Uint32(y))),
                destRect, clip);
        return true;
    }
    if (const cKWRefPtr<cIKWContextBitmap> accelerated = DrawPrimContextOf(destination))
    {
        if (cIKW2DDrawContext* context = accelerated->BeginDraw())
        {
            context->PushState();
            if (clip)
                context->ClipToRectAbsolute(*clip);
            context->DrawBitmapTiled(source, *sourceRect, *destRect, offsetX, offsetY);
            context->PopState();
        }
        accelerated->EndDraw();
        return true;
    }
    // An empty tile would never advance.
    if (w <= 0 || h <= 0)
        return false;
    Sint64 shiftX = offsetX % w, shiftY = offsetY % h;
    if (shiftX > 0)
        shiftX -= w;
    if (shiftY > 0)
        shiftY -= h;
    KWRect area;
    if (!DrawPrimVisibleArea(destination, *destRect, clip, area))
        return true;
    // The tile grid stays anchored at the destination's own corner however the area was cut.
    const Sint64 originX = destRect->left + shiftX, originY = destRect->top + shiftY;
    const Sint64 firstX = originX + (area.left - originX) / w * w;
    const Sint64 firstY = originY + (area.top - originY) / h * h;
    for (Sint64 ty = firstY; ty < area.bottom; ty += h)
        for (Sint64 tx = firstX; tx < area.right; tx += w)
        {
            const KWRect cut = DrawPrimRect(
                std::max<Sint64>(tx, area.left), std::max<Sint64>(ty, area.top),
                std::min<Sint64>(tx + w, area.right), std::min<Sint64>(ty + h, area.bottom));
            const KWRect from = DrawPrimRect(
                sourceRect->left + (cut.left - tx), sourceRect->top + (cut.top - ty),
                sourceRect->left + (cut.right - tx), sourceRect->top + (cut.bottom - ty));
            destination->Blit(source, &from, &cut, nullptr);
        }
    return true;
}

bool DrawNineCellFrame(cIKWBitmap* destination, cIKWBitmap* source, const KWRect* cell,
                       const KWRect* destRect, bool fillCentre)
{
    if (!destination || !source || !cell || !destRect)
        return false;
    const Sint64 w = Sint64(cell->right) - cell->left;
    const Sint64 h = Sint64(cell->bottom) - cell->top;
    if (w <= 0 || h <= 0)
        return true;
    const auto cellAt = [&](int column, int row)
    {
        const Sint64 x = cell->left + column * w, y = cell->top + row * h;
        return DrawPrimRect(x, y, x + w, y + h);
    };
    const Sint64 l = destRect->left, t = destRect->top, r = destRect->right, b = destRect->bottom;
    const Sint64 cornerX[2] = {l, r - w};
    const Sint64 cornerY[2] = {t, b - h};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
        {
            const KWRect from = cellAt(column * 2, row * 2);
            const KWRect to =
                DrawPrimRect(cornerX[column], cornerY[row], cornerX[column] + w, cornerY[row] + h);
            destination->Blit(source, &from, &to, nullptr);
        }
    const bool across = r - w > l + w;
    const bool down = b - h > t + h;
    const auto tile = [&](int column, int row, const KWRect& to)
    {
        const KWRect from = cellAt(column, row);
        KWDrawTiled(destination, source, &from, &to, 0, 0, nullptr);
    };
    if (across)
    {
        tile(1, 0, DrawPrimRect(l + w, t, r - w, t + h));
        tile(1, 2, DrawPrimRect(l + w, b - h, r - w, b));
    }
    if (down)
    {
        tile(0, 1, DrawPrimRect(l, t + h, l + w, b - h));
        tile(2, 1, DrawPrimRect(r - w, t + h, r, b - h));
    }
    if (fillCentre && across && down)
        tile(1, 1, DrawPrimRect(l + w, t + h, r - w, b - h));
    return true;
}

void DrawNineCellFrameOnContext(cIKW2DDrawContext* context, cIKWBitmap* source, const KWRect* cell,
                                const KWRect* destRect, bool fillCentre)
{
    if (!context || !source || !cell || !destRect)
        return;
    DrawPrimSaveState(context);
    Uint32 color = 0xffffffffu;
    cKWRefPtr<cIKWBitmapTint> tint;
    Uint8 red = 0, green = 0, blue = 0, alpha = 0;
    if (source->QueryInterface(kKWBitmapTintIID, tint.AsPPVoid()) && tint &&
        tint->GetTint(red, green, blue, alpha))
        color = Uint32(alpha) << 24 | Uint32(red) << 16 | Uint32(green) << 8 | blue;
    context->SetColor(color);
    KWDrawImageNineGrid(context, source, cell, destRect, fillCentre);
    DrawPrimRestoreState(context);
}

bool KWDrawRectOutline(cIKWBitmap* surface, const KWRect& rect, Uint32 color, Sint32 width)
{
    if (!surface || rect.right <= rect.left || rect.bottom <= rect.top)
        return false;
    // Drawn as one loop, each edge starting at the corner where the last one ended: every
    // corner is covered whether a surface's lines include their end point or not.
    const Sint32 l = rect.left, t = rect.top;
    const Sint32 r = rect.right - 1, b = rect.bottom - 1;
    return surface->DrawLine(l, t, r, t, color, width) &&
           surface->DrawLine(r, t, r, b, color, width) &&
           surface->DrawLine(r, b, l, b, color, width) &&
           surface->DrawLine(l, b, l, t, color, width);
}
