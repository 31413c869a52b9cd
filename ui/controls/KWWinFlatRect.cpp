#include "ui/controls/KWWinFlatRect.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/window/KWWinMsg.h"

#include <algorithm>
#include <limits>

namespace
{

Sint32 FlatClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                   std::numeric_limits<Sint32>::max()));
}

Uint32 FlatRGB(Uint8 red, Uint8 green, Uint8 blue)
{
    return (Uint32(red) << 16) | (Uint32(green) << 8) | blue;
}

} // namespace

cIKWUnknown* KWWinFlatRect::Create()
{
    return static_cast<cIKWWin*>(new KWWinFlatRect());
}

KWWinFlatRect::KWWinFlatRect() = default;

KWWinFlatRect::KWWinFlatRect(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
}

KWWinFlatRect::~KWWinFlatRect()
{
    KWWin::Shutdown();
}

bool KWWinFlatRect::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinFlatRectIID)
        return KWWin::QueryInterface(iid, out);
    *out = static_cast<cIKWWinFlatRect*>(&mPart);
    AddRef();
    return true;
}

bool KWWinPassInputToParent(KWWin& window, const KWWinMsg& msg)
{
    cIKWWin* parent = window.GetParent();
    if (!parent)
        return false;
    KWWinMsg passed = msg;
    if (msg.type >= kKWWinMsgLButtonDown && msg.type <= kKWWinMsgMouseWheel)
    {
        // In the parent's coordinates.
        const Sint64 x = static_cast<Sint32>(static_cast<Uint32>(msg.word1));
        const Sint64 y = static_cast<Sint32>(static_cast<Uint32>(msg.word2));
        passed.word1 = static_cast<Uint32>(FlatClamp(x + window.GetLeft()));
        passed.word2 = static_cast<Uint32>(FlatClamp(y + window.GetTop()));
    }
    return parent->DoWinMsg(passed);
}

bool KWWinFlatRect::DoWinMsg(const KWWinMsg& msg)
{
    return KWWinPassInputToParent(*this, msg);
}

bool KWWinFlatRect::OnKeyDown(Uint32 key, Uint32 flags)
{
    cIKWWin* target = GetNotifyTarget();
    return target && target->DoWinMsg({kKWWinMsgKeyDown, key, flags, 0});
}

bool KWWinFlatRect::OnKeyUp(Uint32 key, Uint32 flags)
{
    cIKWWin* target = GetNotifyTarget();
    return target && target->DoWinMsg({kKWWinMsgKeyUp, key, flags, 0});
}

bool KWWinFlatRect::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return true;
    const KWRect& place = GetDrawRect();
    // The context's origin is the window's corner.
    const Sint32 r = FlatClamp(Sint64(place.right) - place.left);
    const Sint32 b = FlatClamp(Sint64(place.bottom) - place.top);
    if (!(mStyle & kKWWinFlatRectNoFill))
    {
        Uint32 fill = 0;
        GetFillColor(fill);
        context->SetColor(0xff000000 | fill);
        context->FillRect({0, 0, r, b});
    }
    if (r <= 0 || b <= 0)
        return true;
    // The bottom edge goes last and so holds the corners it shares.
    const struct
    {
        Uint8 bit;
        Uint32 edge;
        KWRect line;
    } edges[] = {
        {kKWWinFlatRectLeft, 0, {0, 0, 1, b}},
        {kKWWinFlatRectTop, 1, {0, 0, r, 1}},
        {kKWWinFlatRectRight, 2, {r - 1, 0, r, b}},
        {kKWWinFlatRectBottom, 3, {0, b - 1, r, b}},
    };
    for (const auto& e : edges)
        if (mStyle & e.bit)
        {
            context->SetColor(0xff000000 | mEdgeColors[e.edge]);
            context->FillRect(e.line);
        }
    return true;
}

// The flat-rectangle interface

void KWWinFlatRect::cFlatPart::SetAllEdgeColorsPixel(Uint32 pixel)
{
    Uint8 red = 0, green = 0, blue = 0;
    if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        system->SplitDisplayColor(pixel, red, green, blue);
    SetAllEdgeColors(red, green, blue);
}

void KWWinFlatRect::cFlatPart::SetAllEdgeColors(Uint8 red, Uint8 green, Uint8 blue)
{
    std::fill(mRect.mEdgeColors, mRect.mEdgeColors + 4, FlatRGB(red, green, blue));
}

void KWWinFlatRect::cFlatPart::SetEdgeColor(Uint32 edge, Uint8 red, Uint8 green, Uint8 blue)
{
    if (edge < 4)
        mRect.mEdgeColors[edge] = FlatRGB(red, green, blue);
}

void KWWinFlatRect::cFlatPart::GetEdgeColor(Uint32 edge, Uint8& red, Uint8& green, Uint8& blue)
{
    if (edge >= 4)
        return;
    red = static_cast<Uint8>(mRect.mEdgeColors[edge] >> 16);
    green = static_cast<Uint8>(mRect.mEdgeColors[edge] >> 8);
    blue = static_cast<Uint8>(mRect.mEdgeColors[edge]);
}

bool KWWinFlatRect::cFlatPart::SetStyle(Uint8 style)
{
    mRect.mStyle = style;
    if (!(style & (kKWWinFlatRectRaised | kKWWinFlatRectSunken)))
        return true;
    Uint32 light = 0xffffff;
    Uint32 dark = 0;
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
    {
        Uint8 red = 0, green = 0, blue = 0;
        builder->GetColorRGB(kKWSchemeColorFrameDark, red, green, blue);
        dark = FlatRGB(red, green, blue);
        red = green = blue = 0;
        builder->GetColorRGB(kKWSchemeColorFrameLight, red, green, blue);
        light = FlatRGB(red, green, blue);
    }
    const bool raised = (style & kKWWinFlatRectRaised) != 0;
    mRect.mEdgeColors[0] = mRect.mEdgeColors[1] = raised ? light : dark;
    mRect.mEdgeColors[2] = mRect.mEdgeColors[3] = raised ? dark : light;
    mRect.mStyle |= 0x0f;
    return true;
}

void KWWinFlatRect::cFlatPart::SetEdgeColorsPixel(Uint32 left, Uint32 top, Uint32 right,
                                                   Uint32 bottom)
{
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    if (!system)
        return;
    const Uint32 pixels[4] = {left, top, right, bottom};
    for (Uint32 edge = 0; edge < 4; ++edge)
    {
        Uint8 red = 0, green = 0, blue = 0;
        system->SplitDisplayColor(pixels[edge], red, green, blue);
        SetEdgeColor(edge, red, green, blue);
    }
}

void KWWinFlatRect::cFlatPart::GetEdgeColorsPixel(Uint32& left, Uint32& top, Uint32& right,
                                                   Uint32& bottom)
{
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    if (!system)
        return;
    Uint32* outs[4] = {&left, &top, &right, &bottom};
    for (Uint32 edge = 0; edge < 4; ++edge)
    {
        const Uint32 rgb = mRect.mEdgeColors[edge];
        *outs[edge] = system->MakeDisplayColor(static_cast<Uint8>(rgb >> 16),
                                               static_cast<Uint8>(rgb >> 8),
                                               static_cast<Uint8>(rgb));
    }
}

bool KWWinFlatRect::FitToRect(const KWRect& rect)
{
    if (mFitMode == 0)
        return true;
    KWRect area{};
    GetArea(area);
    switch (mFitMode)
    {
    case 3: area.right = rect.right; break;
    case 4: area.bottom = rect.bottom; break;
    case 5:
        area.left = rect.left;
        area.right = rect.right;
        break;
    case 1:
    case 2:
    case 6: break;
    default: return false;
    }
    area.bottom = std::max(area.bottom, area.top);
    area.right = std::max(area.right, area.left);
    SetArea(area.left, area.top, area.right, area.bottom);
    return true;
}

bool KWWinFlatRect::cFlatPart::SetFitMode(Uint8 mode)
{
    mRect.mFitMode = mode;
    return true;
}
