/*
 * Paints window frames, bevels and nine-cell images as plain fills and bitmap draws on a 2D
 * context, and prepares the surface and the text for fonts that write to it themselves. The
 * drawing functions keep no state between calls and return without drawing when a pointer is null
 * or the area is empty. Edges are added up in 64 bits and clamped on the way into a rectangle, so
 * extreme coordinates cannot wrap round. The bevel box is built on the 3D frame, and the font
 * scope changes the context's origin for as long as it lives.
 */
#include "ui/window/KWWinDrawing.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/fonts/cIKWFont.h"
#include "util/KWRect.h"
#include "util/cPXString.h"

#include <algorithm>
#include <limits>

namespace
{

// Saturates instead of wrapping: a sum of 0x7fffffff + 5 comes back as 0x7fffffff.
Sint32 NineGridClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                   std::numeric_limits<Sint32>::max()));
}

KWRect NineGridRect(Sint64 left, Sint64 top, Sint64 right, Sint64 bottom)
{
    return {NineGridClamp(left), NineGridClamp(top), NineGridClamp(right), NineGridClamp(bottom)};
}

} // namespace

void KWDrawImageNineGrid(cIKW2DDrawContext* context, cIKWBitmap* image, const KWRect* cornerCell,
                         const KWRect* dest, bool fillCentre)
{
    if (!context || !image || !cornerCell || !dest)
        return;
    // Widened before subtracting, since two extreme 32-bit edges can be further apart than a
    // Sint32 holds.
    const Sint64 w = Sint64(cornerCell->right) - cornerCell->left;
    const Sint64 h = Sint64(cornerCell->bottom) - cornerCell->top;
    if (w <= 0 || h <= 0)
        return;
    // Source columns and rows of the three cells, and the destination's.
    const Sint64 sx[4] = {cornerCell->left, cornerCell->left + w, cornerCell->left + 2 * w,
                          cornerCell->left + 3 * w};
    const Sint64 sy[4] = {cornerCell->top, cornerCell->top + h, cornerCell->top + 2 * h,
                          cornerCell->top + 3 * h};
    // For a cell 8 wide and a dest from 0 to 100 the columns split at 0, 8, 92 and 100. For a dest
    // only 10 wide they come out as 0, 8, 2 and 10: the middle column is empty and the two corner
    // columns overlap.
    const Sint64 dx[4] = {dest->left, Sint64(dest->left) + w, Sint64(dest->right) - w, dest->right};
    const Sint64 dy[4] = {dest->top, Sint64(dest->top) + h, Sint64(dest->bottom) - h,
                          dest->bottom};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            if (row == 1 && column == 1 && !fillCentre)
                continue;
            const KWRect source = NineGridRect(sx[column], sy[row], sx[column + 1], sy[row + 1]);
            const KWRect target = NineGridRect(dx[column], dy[row], dx[column + 1], dy[row + 1]);
            // Drops the inverted middle cells of a dest narrower or lower than two cells, such as
            // 8 to 2 above.
            if (target.right <= target.left || target.bottom <= target.top)
                continue;
            const bool corner = row != 1 && column != 1;
            if (corner)
                context->DrawBitmap(image, source,
                                    NineGridRect(target.left, target.top, Sint64(target.left) + w,
                                                 Sint64(target.top) + h));
            else
                context->DrawBitmapTiled(image, source, target, 0, 0);
        }
}

void KWDrawFrameRect(cIKW2DDrawContext* context, const KWRect* rect, Uint32 color, Uint32 width)
{
    if (!context || !rect || width == 0)
        return;
    const Sint64 left = rect->left;
    const Sint64 top = rect->top;
    const Sint64 right = rect->right;
    const Sint64 bottom = rect->bottom;
    if (right <= left || bottom <= top)
        return;
    const Sint64 w = width;
    context->SetColor(color);
    // The limits against the opposite edge keep a thick outline inside rect: a width of 20 on a
    // rect 10 high gives strips of 10, which simply fill it.
    context->FillRect(NineGridRect(left, top, right, std::min(top + w, bottom)));
    context->FillRect(NineGridRect(left, std::max(bottom - w, top), right, bottom));
    context->FillRect(NineGridRect(left, top, std::min(left + w, right), bottom));
    context->FillRect(NineGridRect(std::max(right - w, left), top, right, bottom));
}

namespace
{

// Each channel moved by 56 levels, held inside 0..255.
Uint32 BevelShade(Uint32 color, Sint32 step)
{
    // The result is opaque whatever the top byte of the input holds, as the loop reads the lower
    // 24 bits alone. With a step of 0x38 a channel of 0xf0 stops at 255, and with -0x38 a channel
    // of 0x20 stops at 0.
    Uint32 shaded = 0xff000000;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const Sint32 channel = std::clamp<Sint32>(Sint32((color >> shift) & 0xff) + step, 0, 255);
        shaded |= Uint32(channel) << shift;
    }
    return shaded;
}

} // namespace

void KWDrawBevelBox(cIKW2DDrawContext* context, const KWRect* rect, Uint32 color, bool raised,
                    Uint32)
{
    if (!context || !rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return;
    const Uint32 light = BevelShade(color, 0x38);
    const Uint32 dark = BevelShade(color, -0x38);
    context->SetColor(0xff000000 | color);
    context->FillRect(*rect);
    // A sunken box is the same frame with the two shades swapped. The frame must come after the
    // fill, which covers the whole rect.
    KWDrawFrame3D(context, rect, raised ? light : dark, raised ? dark : light);
}

void KWDrawFrame3D(cIKW2DDrawContext* context, const KWRect* rect, Uint32 light, Uint32 dark)
{
    if (!context || !rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return;
    const Sint64 left = rect->left;
    const Sint64 top = rect->top;
    const Sint64 right = rect->right;
    const Sint64 bottom = rect->bottom;
    // The light strips are drawn last and win where strips cross, so the top-right and bottom-left
    // pixels are light and just the bottom-right corner stays dark.
    context->SetColor(dark);
    context->FillRect(NineGridRect(left, bottom - 1, right, bottom));
    context->FillRect(NineGridRect(right - 1, top, right, bottom));
    context->SetColor(light);
    context->FillRect(NineGridRect(left, top, right, top + 1));
    context->FillRect(NineGridRect(left, top, left + 1, bottom));
}

cKWFontDrawScope::cKWFontDrawScope(cIKW2DDrawContext* context) : mpContext(context)
{
    if (!mpContext)
        return;
    // Earlier drawing has to reach the surface before the font writes, and under the origin it was
    // issued with, so the flush precedes the change of origin.
    mpContext->Flush();
    KWPoint origin{};
    mpContext->GetOrigin(origin);
    mOriginX = origin.x;
    mOriginY = origin.y;
    mpContext->SetOrigin({0, 0});
    mpContext->BeginExternal();
}

// Undoes the constructor in reverse: the context takes its pixels back first and then gets the
// saved origin again. A scope made on a null context does nothing at either end.
cKWFontDrawScope::~cKWFontDrawScope()
{
    if (!mpContext)
        return;
    mpContext->EndExternal();
    mpContext->SetOrigin({float(mOriginX), float(mOriginY)});
}

bool KWWinCutToOneLine(cIKWFont& font, cIKWString& text, const KWRect& box)
{
    // With a line height of 16, a box 30 high counts as one line, while one 32 high has room for
    // two and keeps its text. A font that reports no height leaves the text alone.
    const Sint64 lineHeight = font.GetLineHeight();
    if (lineHeight <= 0 || Sint64(box.bottom) - box.top >= 2 * lineHeight ||
        Sint64(font.GetTextWidth(text.ToChar(), text.Strlen())) <= Sint64(box.right) - box.left)
        return false;
    // The plain dots serve when there is no builder or it has no such text.
    cPXString suffix("...");
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        if (const cIKWString* given = builder->GetText(kKWWinTruncationSuffixText))
            suffix.Copy(*given);
    font.EllipsizeText(text, suffix, box, false);
    return true;
}
