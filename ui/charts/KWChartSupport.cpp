/*
 * Puts text, markers, rectangles, outlines, ellipses, turned copies and shading onto bitmap
 * surfaces, and keeps no state between calls. Both text routines hold a scope that hands the
 * surface over to the font while it writes. The ellipse routines compute in double and 64 bits,
 * come back to int32 through KWChartTrunc and drop what misses the surface. The turned copy and
 * the shading lock two bitmaps before touching a pixel and release both on each path that got
 * them.
 */
#include "ui/charts/KWChartSupport.h"

#include "framework/KWSystemServices.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cIKWContextBitmap.h"
#include "ui/cIKWFontManager.h"
#include "ui/charts/cIKWWinChart.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/services/KWDrawPrimitives.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

// Text goes straight to the pixels: a surface drawn through a context has its pending drawing
// flushed first and is left to the font until the scope ends.
class cChartTextScope
{
public:
    // Looks for a draw context behind the surface. With a null surface, or one that offers no
    // context, mpContext stays null and both ends of the scope do nothing.
    explicit cChartTextScope(cIKWBitmap* surface)
    {
        cIKWContextBitmap* provider = nullptr;
        if (surface && KWQuery(surface, kKWContextBitmapIID, &provider))
        {
            mpContext = provider->GetDrawContext();
            // Only the provider's reference is given back. The context is held as a plain pointer,
            // so the surface has to outlive the scope.
            provider->Release();
        }
        if (mpContext)
        {
            // The flush comes before the hand-over, so that drawing queued earlier ends up under
            // the text and not over it.
            mpContext->Flush();
            mpContext->BeginExternal();
        }
    }
    ~cChartTextScope()
    {
        if (mpContext)
            mpContext->EndExternal();
    }
    // A copy would call EndExternal a second time for one BeginExternal.
    cChartTextScope(const cChartTextScope&) = delete;
    cChartTextScope& operator=(const cChartTextScope&) = delete;

private:
    cIKW2DDrawContext* mpContext = nullptr;
};

// Reads the font without a null test, so callers check the font first, as both text routines do.
Uint32 ChartTextColor(cIKWFont* font, Uint32 color)
{
    return color == kKWChartNoColor ? font->GetColor() : color;
}

} // namespace

Sint32 KWChartTrunc(double value)
{
    // NaN fails every comparison below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    // The value now fits in int32, so the cast is defined. It drops the fraction: 2.7 gives 2 and
    // -2.7 gives -2.
    return static_cast<Sint32>(value);
}

bool KWChartStepAdvances(float v, float step)
{
    // A float holds about seven digits: 16777216 + 1 rounds back to 16777216, so a loop stepping
    // by 1 from there would never end. A NaN step fails the first test.
    return step > 0.0f && v + step != v;
}

bool KWChartIsFinite(float value)
{
    return std::isfinite(value);
}

cIKWFont* KWChartCreateFont(const char* first, const char* second, Uint32 size)
{
    cKWRefPtr<cIKWFontManager> fonts;
    if (!KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts))
        return nullptr;
    // The second family is asked for only when the first gives null, and its own null is passed on
    // to the caller.
    cIKWFont* font = fonts->CreateFont(cPXString(first), 0, size, 0, true);
    if (!font)
        font = fonts->CreateFont(cPXString(second), 0, size, 0, true);
    return font;
}

Sint32 KWChartFontHeight(cIKWFont* font)
{
    return font ? font->GetLineHeight() : 0;
}

Sint32 KWChartTextWidth(cIKWFont* font, const cPXString& text)
{
    return font ? static_cast<Sint32>(font->GetTextWidth(text.ToChar(), text.Strlen())) : 0;
}

// Measures the one-character string and moves its top-left corner back by half the size. A glyph 9
// wide and 12 high centred on (50, 50) starts at (46, 44), since 9 / 2 is 4. Without a font both
// sizes are 0 and the text call returns at once.
void KWChartDrawMarker(cIKWFont* font, cIKWBitmap* surface, const KWPoint& centre, char marker,
                       Uint32 color)
{
    cPXString glyph;
    glyph.Sprintf("%c", marker);
    const Sint32 w = KWChartTextWidth(font, glyph);
    const Sint32 h = KWChartFontHeight(font);
    KWChartDrawTextAt(font, surface, centre.x - w / 2, centre.y - h / 2, glyph, color);
}

cIKWFont* KWChartCreateMarkerFont()
{
    return KWChartCreateFont("windings", "dingbats", 12);
}

void KWChartDrawText(cIKWFont* font, cIKWBitmap* surface, const KWRect& rect, const cPXString& text,
                     Sint32 align, Uint32 color)
{
    if (!font || !surface || text.IsEmpty())
        return;
    // The scope needs a name: an unnamed temporary would end on this line, before the text is
    // drawn. It comes after the checks, so that a call with nothing to draw does not flush the
    // context.
    const cChartTextScope scope(surface);
    font->DrawTextInRect(surface, &rect, text.ToChar(), text.Strlen(), static_cast<Uint32>(align),
                         ChartTextColor(font, color), kKWFontColorUnset, nullptr, nullptr);
}

void KWChartDrawTextAt(cIKWFont* font, cIKWBitmap* surface, Sint32 x, Sint32 y,
                       const cPXString& text, Uint32 color)
{
    if (!font || !surface || text.IsEmpty())
        return;
    const cChartTextScope scope(surface);
    font->DrawText(surface, x, y, text.ToChar(), text.Strlen(), ChartTextColor(font, color),
                   kKWFontColorUnset, nullptr, nullptr);
}

Uint32 KWChartPixel(cIKWBitmap* surface, Uint32 color)
{
    // At 32 bits the colour already is the pixel value. At other depths it is split into channels,
    // 0x00FF8000 becoming 255, 128 and 0, and the surface builds its own value from them.
    if (!surface || surface->GetBitsPerPixel() == 32)
        return color;
    return surface->MakeColor(Uint8(color >> 16), Uint8(color >> 8), Uint8(color));
}

bool KWChartFillOnSurface(cIKWBitmap* surface, Uint32 pixel, const KWRect& rect)
{
    if (!surface)
        return false;
    // Cut here: the surface's own clipping works in 32 bits and a client's rectangle may not.
    const KWRect cut{
        std::max(rect.left, 0), std::max(rect.top, 0),
        std::min<Sint32>(rect.right, Sint32(std::min<Uint32>(surface->GetWidth(), INT32_MAX))),
        std::min<Sint32>(rect.bottom, Sint32(std::min<Uint32>(surface->GetHeight(), INT32_MAX)))};
    // An empty or reversed rectangle ends here, as does one wholly off the surface. On an 8 by 8
    // surface {-5, 0, 10, 4} is cut to {0, 0, 8, 4}, while {9, 0, 12, 4} becomes {9, 0, 8, 4} and
    // is refused.
    if (cut.right <= cut.left || cut.bottom <= cut.top)
        return false;
    return surface->FillRect(pixel, &cut, nullptr);
}

void KWChartOutline(cIKWBitmap* surface, const KWRect& rect, Uint32 pixel, Sint32 width)
{
    if (!surface || width < 1)
        return;
    cIKWContextBitmap* provider = nullptr;
    if (KWQuery(surface, kKWContextBitmapIID, &provider))
    {
        cIKW2DDrawContext* context = provider->GetDrawContext();
        provider->Release();
        if (context)
        {
            // The context gets the value with its top byte set, while the bands below are filled
            // with the value as it stands.
            DrawThickFrame(context, &rect, 0xff000000 | pixel, Uint32(width));
            return;
        }
    }
    // The same four bands as the frame routine, on a surface without a context.
    const Sint64 l = rect.left, t = rect.top, r = rect.right, b = rect.bottom, w = width;
    // The edges are 64-bit because r + 1 or b + 1 would overflow for a rectangle reaching
    // INT32_MAX. KWChartTrunc then saturates them.
    const auto band = [&](Sint64 x0, Sint64 y0, Sint64 x1, Sint64 y1)
    {
        surface->FillRect(pixel, KWChartTrunc(double(x0)), KWChartTrunc(double(y0)),
                          KWChartTrunc(double(x1)), KWChartTrunc(double(y1)), nullptr);
    };
    // The + 1 turns the inclusive right and bottom into exclusive ones. The side bands run between
    // the top and bottom bands, so the corners are not filled twice. For {0, 0, 9, 9} and width 2
    // the bands are (0,0)-(10,2), (0,2)-(2,8), (8,2)-(10,8) and (0,8)-(10,10).
    band(l, t, r + 1, t + w);
    band(l, t + w, l + w, b - w + 1);
    band(r - w + 1, t + w, r + 1, b - w + 1);
    band(l, b - w + 1, r + 1, b + 1);
}

// Walks the source and computes where each pixel lands, so a quarter turn yields a box as wide as
// the source is high.
bool KWChartRotatedCopy(cIKWBitmap* source, cIKWBitmap* target, Sint32 x, Sint32 y, Sint32 angle)
{
    if (!source || !target)
        return false;
    const Uint32 bits = source->GetBitsPerPixel();
    // Pixel values are carried over unconverted, which is why both depths must agree.
    if ((bits != 8 && bits != 16 && bits != 32) || target->GetBitsPerPixel() != bits)
        return false;
    if (!source->Lock(kKWChartLockPixels))
        return false;
    if (!target->Lock(kKWChartLockPixels))
    {
        // The source is already locked here and must not stay so when the target refuses.
        source->Unlock(kKWChartLockPixels);
        return false;
    }
    const Sint64 w = source->GetWidth(), h = source->GetHeight();
    const Sint64 tw = target->GetWidth(), th = target->GetHeight();
    // The % operator keeps the sign, so a full turn is added before the second one: -90 becomes
    // 270 and 450 becomes 90.
    const Sint32 turn = ((angle % 360) + 360) % 360;
    for (Sint64 sy = 0; sy < h; ++sy)
        for (Sint64 sx = 0; sx < w; ++sx)
        {
            if (source->IsColorKeyPixel(Uint32(sx), Uint32(sy)))
                continue;
            Sint64 dx = sx, dy = sy;
            if (turn == 90)
            {
                // In a source 3 wide and 2 high, the top-right pixel (2, 0) lands on (0, 0) and
                // the top-left one on (0, 2).
                dx = sy;
                dy = w - 1 - sx;
            }
            else if (turn == 180)
            {
                dx = w - 1 - sx;
                dy = h - 1 - sy;
            }
            else if (turn == 270)
            {
                // In the same 3 by 2 source the top-left pixel lands on (1, 0), the top-right
                // corner of the turned box.
                dx = h - 1 - sy;
                dy = sx;
            }
            dx += x;
            dy += y;
            // The copy is cut to the target, wherever the caller placed the box.
            if (dx < 0 || dy < 0 || dx >= tw || dy >= th)
                continue;
            target->SetPixel(Uint32(dx), Uint32(dy), source->GetPixel(Uint32(sx), Uint32(sy)));
        }
    target->Unlock(kKWChartLockPixels);
    source->Unlock(kKWChartLockPixels);
    return true;
}

// Reads one shade value for each target pixel it covers and rewrites that pixel's red, green and
// blue with it. The shade picture may have any depth its lock and pixel reads support, since only
// the target's depth is tested.
bool KWChartShade(cIKWBitmap* target, cIKWBitmap* shade, Sint32 x, Sint32 y)
{
    if (!target || !shade)
        return false;
    const Uint32 bits = target->GetBitsPerPixel();
    if (bits != 16 && bits != 32)
        return false;
    if (!target->Lock(kKWChartLockPixels))
        return false;
    if (!shade->Lock(kKWChartLockPixels))
    {
        target->Unlock(kKWChartLockPixels);
        return false;
    }
    const auto shaded = [](Sint32 c, Sint32 v)
    {
        // Scales towards black: a channel of 200 becomes 100 at shade 64 and 0 at shade 0.
        if (v < 125)
            return c * v / 128;
        if (v < 132)
            return c;
        // Moves the channel over part of its distance to 255: 100 becomes 104 at shade 132 (4 *
        // 155 / 128 is 4). At shade 255 a channel of 0 reaches 253, so the result always fits a
        // byte.
        return c + (v - 128) * (255 - c) / 128;
    };
    const Sint64 w = shade->GetWidth(), h = shade->GetHeight();
    const Sint64 tw = target->GetWidth(), th = target->GetHeight();
    const bool grey8 = shade->GetBitsPerPixel() == 8;
    for (Sint64 sy = 0; sy < h; ++sy)
        for (Sint64 sx = 0; sx < w; ++sx)
        {
            const Sint64 dx = sx + x, dy = sy + y;
            if (dx < 0 || dy < 0 || dx >= tw || dy >= th)
                continue;
            const Uint32 raw = shade->GetPixel(Uint32(sx), Uint32(sy));
            // The low byte is the shade of an 8-bit picture, and also the fallback when a deeper
            // pixel cannot be split.
            Sint32 v = Sint32(raw & 0xff);
            Uint8 sr = 0, sg = 0, sb = 0;
            // A picture deeper than 8 bits is read as grey through its red channel.
            if (!grey8 && shade->SplitColor(raw, sr, sg, sb))
                v = sr;
            Uint8 r = 0, g = 0, b = 0;
            const Uint32 pixel = target->GetPixel(Uint32(dx), Uint32(dy));
            if (!target->SplitColor(pixel, r, g, b))
                continue;
            target->SetPixel(
                Uint32(dx), Uint32(dy),
                target->MakeColor(Uint8(shaded(r, v)), Uint8(shaded(g, v)), Uint8(shaded(b, v))));
        }
    shade->Unlock(kKWChartLockPixels);
    target->Unlock(kKWChartLockPixels);
    return true;
}

namespace
{

struct sEllipse
{
    // The centre is a whole number held as double; the radii may end in .5.
    double cx, cy, rx, ry;
};

// Narrows the offsets from the centre to those that land on the surface's rows (or columns),
// so that an ellipse far larger than the surface costs no more than the surface.
void ChartRowsOnSurface(Uint32 size, double centre, Sint64& from, Sint64& to)
{
    // One spare row is kept at each end against rounding, so callers still test each position.
    // With size 100, centre 50 and offsets -1000 to 1000, -51 to 51 remain. An ellipse wholly
    // outside ends with from above to, and the caller's loop does not run.
    from = std::max<Sint64>(from, Sint64(std::floor(-centre)) - 1);
    to = std::min<Sint64>(to, Sint64(std::ceil(double(size) - centre)) + 1);
}

sEllipse EllipseOf(const KWRect& rect)
{
    // Summed in 64 bits, because two large edges could overflow 32. {0, 0, 11, 7} gives centre (5,
    // 3) and radii 5.5 and 3.5.
    const Sint64 cx = (Sint64(rect.left) + rect.right) / 2,
                 cy = (Sint64(rect.top) + rect.bottom) / 2;
    return {double(cx), double(cy), (double(rect.right) - rect.left) * 0.5,
            (double(rect.bottom) - rect.top) * 0.5};
}

} // namespace

// Fills one horizontal span per row, with the half width taken from the ellipse equation. In {0,
// 0, 11, 7} the middle row has half width 5 and covers columns 0 to 10; the last, 3 below it, has
// 2 and covers columns 3 to 7.
void KWChartFillEllipse(cIKWBitmap* surface, const KWRect& rect, Uint32 pixel)
{
    const sEllipse e = EllipseOf(rect);
    if (!surface || e.rx <= 0 || e.ry <= 0)
        return;
    const Sint32 reach = KWChartTrunc(e.ry);
    Sint64 from = -reach, to = reach;
    ChartRowsOnSurface(surface->GetHeight(), e.cy, from, to);
    for (Sint64 dy = from; dy <= to; ++dy)
    {
        // The test below keeps rounding at the tips from handing sqrt a negative number.
        const double f = 1.0 - (double(dy) / e.ry) * (double(dy) / e.ry);
        const Sint32 half = KWChartTrunc(e.rx * std::sqrt(f > 0 ? f : 0));
        const Sint32 row = KWChartTrunc(e.cy + dy);
        KWChartFillOnSurface(
            surface, pixel,
            {KWChartTrunc(e.cx - half), row, KWChartTrunc(e.cx + half + 1), row + 1});
    }
}

void KWChartEllipseOutline(cIKWBitmap* surface, const KWRect& rect, Uint32 pixel)
{
    const sEllipse e = EllipseOf(rect);
    if (!surface || e.rx <= 0 || e.ry <= 0)
        return;
    // Drops points off the surface, the spare rows and columns among them.
    const auto plot = [&](Sint64 px, Sint64 py)
    {
        if (px >= 0 && py >= 0 && px < Sint64(surface->GetWidth()) &&
            py < Sint64(surface->GetHeight()))
            surface->SetPixel(Uint32(px), Uint32(py), pixel);
    };
    // Stepping along both axes leaves no gap where the curve runs steep or flat.
    const Sint32 reachY = KWChartTrunc(e.ry);
    Sint64 fromY = -reachY, toY = reachY;
    ChartRowsOnSurface(surface->GetHeight(), e.cy, fromY, toY);
    for (Sint64 dy = fromY; dy <= toY; ++dy)
    {
        const double f = 1.0 - (double(dy) / e.ry) * (double(dy) / e.ry);
        const Sint64 half = KWChartTrunc(e.rx * std::sqrt(f > 0 ? f : 0));
        plot(Sint64(e.cx) - half, Sint64(e.cy) + dy);
        plot(Sint64(e.cx) + half, Sint64(e.cy) + dy);
    }
    const Sint32 reachX = KWChartTrunc(e.rx);
    Sint64 fromX = -reachX, toX = reachX;
    ChartRowsOnSurface(surface->GetWidth(), e.cx, fromX, toX);
    // In {0, 0, 11, 7} the row pass jumps from offset 4 on row 2 to offset 2 on row 3. This pass
    // plots offset 3 on row 2 and closes the gap.
    for (Sint64 dx = fromX; dx <= toX; ++dx)
    {
        const double f = 1.0 - (double(dx) / e.rx) * (double(dx) / e.rx);
        const Sint64 half = KWChartTrunc(e.ry * std::sqrt(f > 0 ? f : 0));
        plot(Sint64(e.cx) + dx, Sint64(e.cy) - half);
        plot(Sint64(e.cx) + dx, Sint64(e.cy) + half);
    }
}
