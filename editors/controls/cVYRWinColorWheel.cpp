/*
 * Draws and runs a colour picker made of a hue ring, a triangle inside it and a swatch of the
 * result. The angle on the ring gives the hue and the distance across it the opacity; the triangle
 * gives the saturation and the grey mixed in. The mouse handlers change these parts and
 * ComposeColor joins them into one 0xAARRGGBB word, while SetColor splits such a word up again.
 * ComputeGeometry has to run before either hit test, as both measure against the radii and the box
 * it sets. PickColor wraps the wheel in a modal dialog and answers its colour.
 */
#include "editors/controls/cVYRWinColorWheel.h"

#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/window/KWWinDrawing.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{

constexpr Uint32 kSwatchLock = 0x8001;
constexpr Uint32 kPixelLock = 0x8040;

// Rounds to the nearest step, so 0.5 gives 128, and clamps before the cast, as converting a value
// outside the byte's range would be undefined.
Uint8 _Channel(double value)
{
    return static_cast<Uint8>(std::clamp(value * 255.0 + 0.5, 0.0, 255.0));
}

void _PutPixel(cIKWBitmap* surface, Sint32 x, Sint32 y, Uint8 red, Uint8 green, Uint8 blue)
{
    // Negative coordinates are rejected first, since the casts would turn them into huge unsigned
    // ones.
    if (x < 0 || y < 0 || static_cast<Uint32>(x) >= surface->GetWidth() ||
        static_cast<Uint32>(y) >= surface->GetHeight())
        return;
    surface->SetPixel(static_cast<Uint32>(x), static_cast<Uint32>(y),
                      surface->MakeColor(red, green, blue));
}

} // namespace

void VYRDrawColorSwatch(cIKWBitmap* surface, const KWRect& rect, Uint32 colour)
{
    if (!surface)
        return;
    const Sint32 alpha = static_cast<Sint32>(colour >> 24);
    // Blends by alpha: 255 gives the channel itself and 0 the grey. Channel 255 at alpha 128 over
    // grey 224 gives 61088 / 255 = 239.
    auto over = [alpha](Sint32 channel, Sint32 grey)
    { return static_cast<Uint8>(((channel - grey) * alpha + grey * 255) / 255); };
    const Sint32 r = static_cast<Sint32>((colour >> 16) & 0xff);
    const Sint32 g = static_cast<Sint32>((colour >> 8) & 0xff);
    const Sint32 b = static_cast<Sint32>(colour & 0xff);
    if (!surface->Lock(kSwatchLock))
        return;
    const Uint32 light = surface->MakeColor(over(r, 224), over(g, 224), over(b, 224));
    const Uint32 dark = surface->MakeColor(over(r, 192), over(g, 192), over(b, 192));
    surface->FillRect(light, &rect, nullptr);
    // The light grey already covers the whole area, so only the dark squares are added. A step of
    // 4 flips bit 2 of x or y, which makes the squares alternate both ways, and min cuts the last
    // ones at the edge.
    for (Sint32 y = rect.top; y < rect.bottom; y += 4)
        for (Sint32 x = rect.left; x < rect.right; x += 4)
            if ((x ^ y) & 4)
            {
                const KWRect cell{x, y, std::min(x + 4, rect.right), std::min(y + 4, rect.bottom)};
                surface->FillRect(dark, &cell, nullptr);
            }
    surface->Unlock(kSwatchLock);
}

// The triangle is equilateral, points right and has its corners on the inner circle, hence 1.5 r
// wide and the square root of 3 times r high. A window of 300 by 202 gives centre (101, 101),
// radii 100 and 75, and a box from (63, 36) to (175, 165).
void cVYRWinColorWheel::ComputeGeometry()
{
    const Sint32 w = GetWidth();
    const Sint32 h = GetHeight();
    const Sint32 half = std::min(w, h) / 2;
    mCentreX = static_cast<float>(half);
    mCentreY = static_cast<float>(h * 0.5);
    mOuterRadius = static_cast<float>(half - 1);
    mInnerRadius = 0.75f * mOuterRadius;
    const float r = mInnerRadius;
    mTriangle.left = static_cast<Sint32>(std::floor(mCentreX - r / 2));
    mTriangle.top = static_cast<Sint32>(std::floor(mCentreY - r * 0.8660254f));
    mTriangle.right = mTriangle.left + static_cast<Sint32>(1.5f * r);
    mTriangle.bottom = mTriangle.top + static_cast<Sint32>(1.7320508f * r);
}

bool cVYRWinColorWheel::RingTest(Sint32 x, Sint32 y, bool forced, sHue& hue) const
{
    const double dx = x - mCentreX;
    const double dy = mCentreY - y;
    const double width = mOuterRadius - mInnerRadius;
    // q runs from 0 at the inner edge to 1 at the outer. A ring without width gives -1, which
    // counts as a miss and avoids dividing by zero. A miss that is not forced leaves hue
    // untouched; a forced one is clamped to the nearer edge.
    double q = width > 0 ? (std::sqrt(dx * dx + dy * dy) - mInnerRadius) / width : -1.0;
    if (q < 0.0 || q > 1.0)
    {
        if (!forced)
            return false;
        q = q < 0.0 ? 0.0 : 1.0;
    }
    hue.opacity = static_cast<float>(q);
    // The factor is 3 / pi, so h6 counts sixths of a turn from -3 to 3, and adding 6 before the
    // remainder brings negative sixths into 0 to 5. Straight up gives 1.5: case 1 with frac 0.5,
    // so red 0.5 and green 1. Straight down gives -1.5, whose floor -2 becomes case 4.
    const double h6 = std::atan2(dy, dx) * 0.95493042;
    const double f = std::floor(h6);
    const float frac = static_cast<float>(h6 - f);
    switch ((static_cast<Sint32>(f) + 6) % 6)
    {
        case 0:
            hue.red = 1, hue.green = frac, hue.blue = 0;
            break;
        case 1:
            hue.red = 1 - frac, hue.green = 1, hue.blue = 0;
            break;
        case 2:
            hue.red = 0, hue.green = 1, hue.blue = frac;
            break;
        case 3:
            hue.red = 0, hue.green = 1 - frac, hue.blue = 1;
            break;
        case 4:
            hue.red = frac, hue.green = 0, hue.blue = 1;
            break;
        default:
            hue.red = 1, hue.green = 0, hue.blue = 1 - frac;
            break;
    }
    return true;
}

bool cVYRWinColorWheel::TriangleTest(Sint32 x, Sint32 y, bool forced)
{
    const KWRect& box = mTriangle;
    if (!forced && (x < box.left || x >= box.right || y < box.top || y >= box.bottom))
        return false;
    // One less than the size, so that the last pixel inside the box maps to exactly 1.
    const double spanX = box.right - box.left - 1;
    const double spanY = box.bottom - box.top - 1;
    if (spanX <= 0 || spanY <= 0)
        return false;
    // u grows from the left side to the right corner and v from top to bottom. At a given u the
    // triangle reaches from v = u / 2 to 1 - u / 2, a height of 1 - u.
    const double u = (x - box.left) / spanX;
    const double v = (y - box.top) / spanY;
    if (!forced && !(u / 2 <= v && v <= 1 - u / 2))
        return false;
    mSaturation = static_cast<float>(std::clamp(u, 0.0, 1.0));
    // The grey is the place within that height, 0 at the top and 1 at the bottom. At the corner
    // the height is 0, so 0 is taken instead of dividing. A forced call clamps points outside the
    // triangle into the range.
    mGrey = u >= 1 ? 0.0f : static_cast<float>(std::clamp((v - u / 2) / (1 - u), 0.0, 1.0));
    return true;
}

Uint32 cVYRWinColorWheel::ComposeColor(const sHue& hue, float s, float t)
{
    // Mixes the pure hue with grey t by the saturation s. Full red with s and t at 0.5 and opacity
    // 1 gives 191 for red and 64 for the others, so 0xffbf4040.
    auto channel = [s, t](float c)
    { return static_cast<Uint32>(static_cast<Sint32>((s * c + (1 - s) * t) * 255 + 0.5f)) & 0xff; };
    const Uint32 alpha = static_cast<Uint32>(static_cast<Sint32>(hue.opacity * 255 + 0.5f)) & 0xff;
    return alpha << 24 | channel(hue.red) << 16 | channel(hue.green) << 8 | channel(hue.blue);
}

void cVYRWinColorWheel::SetColor(Uint32 colour)
{
    // Kept exactly as given and not composed anew, so rounding cannot change a colour that the
    // user never touches.
    mColour = colour;
    const float a = static_cast<float>(colour >> 24) / 255;
    const float r = static_cast<float>((colour >> 16) & 0xff) / 255;
    const float g = static_cast<float>((colour >> 8) & 0xff) / 255;
    const float b = static_cast<float>(colour & 0xff) / 255;
    mHue.opacity = a;
    const float high = std::max({r, g, b});
    const float low = std::min({r, g, b});
    mSaturation = high - low;
    // A grey has no hue; red stands in so that the ring and triangle have one to work with.
    if (mSaturation == 0)
    {
        mHue.red = 1, mHue.green = 0, mHue.blue = 0;
        mGrey = high;
    }
    else
    {
        mHue.red = (r - low) / mSaturation;
        mHue.green = (g - low) / mSaturation;
        mHue.blue = (b - low) / mSaturation;
        // The reverse of the mix in ComposeColor, where the lowest channel is (1 - s) * t. For
        // 0xffbf4040, s is 127 / 255 and the grey 64 / 128 = 0.5. At full saturation the divisor
        // would be 0.
        mGrey = mSaturation >= 1 ? 0.0f : low / (1 - mSaturation);
    }
    Invalidate();
}

bool cVYRWinColorWheel::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    // Measured again because the window may have changed size since it was last drawn.
    ComputeGeometry();
    if (RingTest(x, y, false, mHue))
        mbRingDrag = true;
    else if (TriangleTest(x, y, false))
        mbTriangleDrag = true;
    if (mbRingDrag || mbTriangleDrag)
    {
        mColour = ComposeColor(mHue, mSaturation, mGrey);
        Invalidate();
        // With the capture, moves outside the window still reach the drag, and OnMouseUpL gets to
        // end it.
        CaptureMouse();
    }
    return true;
}

bool cVYRWinColorWheel::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (!mbRingDrag && !mbTriangleDrag)
        return true;
    // The tests are forced during a drag, so a pointer that leaves the ring or triangle keeps
    // steering it from outside.
    if (mbRingDrag)
        RingTest(x, y, true, mHue);
    if (mbTriangleDrag)
        TriangleTest(x, y, true);
    mColour = ComposeColor(mHue, mSaturation, mGrey);
    Invalidate();
    return true;
}

bool cVYRWinColorWheel::OnMouseUpL(Sint32, Sint32, Uint32)
{
    mbRingDrag = false;
    mbTriangleDrag = false;
    if (HasMouseCapture())
        ReleaseMouseCapture();
    return true;
}

void cVYRWinColorWheel::DrawInto(cIKWBitmap* surface, Sint32 left, Sint32 top, Sint32 right)
{
    ComputeGeometry();
    if (!surface)
        return;
    // Geometry and tests use the wheel's own coordinates; left and top are added only when a pixel
    // is written. If the lock fails, the swatch is still tried.
    if (surface->Lock(kPixelLock))
    {
        const Sint32 first = static_cast<Sint32>(std::ceil(mCentreY - mOuterRadius));
        const Sint32 last = static_cast<Sint32>(std::ceil(mCentreY + mOuterRadius)) - 1;
        const Sint32 from = static_cast<Sint32>(std::floor(mCentreX - mOuterRadius));
        const Sint32 to = static_cast<Sint32>(std::ceil(mCentreX + mOuterRadius));
        for (Sint32 y = first; y <= last; ++y)
            for (Sint32 x = from; x <= to; ++x)
            {
                sHue hue;
                if (!RingTest(x, y, false, hue))
                    continue;
                const Sint32 sx = x + left;
                const Sint32 sy = y + top;
                // The same two greys and square size as in VYRDrawColorSwatch, so low opacity
                // looks alike in both.
                const double grey = ((sx ^ sy) & 4) ? 192.0 / 255 : 224.0 / 255;
                const double q = hue.opacity;
                _PutPixel(surface, sx, sy, _Channel(q * hue.red + (1 - q) * grey),
                          _Channel(q * hue.green + (1 - q) * grey),
                          _Channel(q * hue.blue + (1 - q) * grey));
            }
        const Sint32 w = mTriangle.right - mTriangle.left;
        const Sint32 h = mTriangle.bottom - mTriangle.top;
        for (Sint32 j = 0; j < h; ++j)
            for (Sint32 i = 0; i < w; ++i)
            {
                const double u = static_cast<double>(i) / w;
                const double v = static_cast<double>(j) / h;
                if (!(u / 2 < v && v < 1 - u / 2))
                    continue;
                // The divisor 1.001 - u cannot reach 0 near the right corner, where the column's
                // height shrinks to nothing.
                const double t = (v - u / 2) / (1.001 - u);
                auto channel = [u, t](float c) {
                    return static_cast<Uint8>(
                        std::clamp(255 * u * c + 255 * (1 - u) * t + 0.5, 0.0, 255.0));
                };
                _PutPixel(surface, mTriangle.left + i + left, mTriangle.top + j + top,
                          channel(mHue.red), channel(mHue.green), channel(mHue.blue));
            }
        // Released before the swatch, which takes a lock of its own.
        surface->Unlock(kPixelLock);
    }
    // The swatch starts 4 pixels past the ring's diameter. With an outer radius of 100 that is
    // left + 204; a window too narrow for it gets none.
    const KWRect swatch{left + static_cast<Sint32>(2 * mOuterRadius + 4), top, right,
                        top + GetHeight()};
    if (swatch.left < swatch.right)
        VYRDrawColorSwatch(surface, swatch, mColour);
}

bool cVYRWinColorWheel::OnDraw()
{
    const KWRect& area = GetDrawRect();
    // The wheel writes the surface's pixels itself at its place in the surface: the context's
    // origin, the same place, is lifted meanwhile, or the wheel would be drawn that far off
    // where its clicks land.
    const cKWFontDrawScope external(GetDrawContext());
    DrawInto(GetDrawSurface(), area.left, area.top, area.right);
    return true;
}

Uint32 PickColor(Uint32 colour)
{
    cIKWCOM* com = KWGetCOM();
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* root = manager ? manager->GetMainWindow() : nullptr;
    cKWRefPtr<cIKWWinGen> gen;
    // Whenever the dialog cannot be set up, the caller gets its own colour back unchanged.
    if (!com || !root || !com->GetClassObject(kKWWinGenCID, kKWWinGenIID, gen.AsPPVoid()) || !gen)
        return colour;
    cIKWWin* dialog = gen->GetWindow();
    const cKWRefPtr<cIKWWin> holdDialog(dialog);
    dialog->SetCaption(cPXString("Pick color"));
    KWRect area;
    root->GetArea(area);
    const Sint32 cx = (area.left + area.right) / 2;
    const Sint32 cy = (area.top + area.bottom) / 2;
    dialog->SetArea(cx - 200, cy - 140, cx + 199, cy + 139);
    // This reference keeps the wheel alive after the dialog is destroyed, which reading its colour
    // at the end depends on.
    const cKWRefPtr<cVYRWinColorWheel> wheel(new (std::nothrow) cVYRWinColorWheel);
    if (!wheel || !root->AddChild(dialog))
        return colour;
    KWRect client;
    gen->GetClientRect(client);
    wheel->SetAreaRect(client);
    wheel->SetID(kVYRColorWheelID);
    dialog->AddChild(wheel.get());
    dialog->SetFlag(kKWWinFlagPixelBuffer, true);
    dialog->SetFlag(kKWWinFlagPixelBufferTransparent, false);
    wheel->SetColor(colour);
    // The colour is read back however the dialog was closed, as the result of DoModal is not
    // looked at.
    manager->DoModal(dialog);
    manager->DestroyWindow(dialog);
    return wheel->GetColor();
}
