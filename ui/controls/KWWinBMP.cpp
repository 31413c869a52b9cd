/*
 * Draws one image in a window and turns mouse and key input into messages for other windows. The
 * image, its source rectangle and the flag word live in the window; the nested part only exposes
 * them as a second interface on the same reference count. OnDraw reads these fields afresh at each
 * draw, so setters just store and, where needed, invalidate. Mouse input can leave by two ways:
 * the handlers report to the notify target, and DoWinMsg may also hand the message to the parent.
 */
#include "ui/controls/KWWinBMP.h"

#include "framework/KWFrameWorkIDs.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/window/KWWinDrawing.h"
#include "ui/window/KWWinMsg.h"

#include <algorithm>
#include <limits>

namespace
{

// Coordinates are computed in 64 bits and narrowed here, so a sum past the 32-bit range stops at
// the limit instead of wrapping.
Sint32 BMPClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                   std::numeric_limits<Sint32>::max()));
}

} // namespace

cIKWUnknown* KWWinBMP::Create()
{
    return static_cast<cIKWWin*>(new KWWinBMP());
}

KWWinBMP::KWWinBMP() = default;

KWWinBMP::KWWinBMP(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context) {}

KWWinBMP::~KWWinBMP()
{
    Shutdown();
}

bool KWWinBMP::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWWinBMPIID)
    {
        *out = static_cast<cIKWWinBMP*>(&mPart);
        // The part has no count of its own, so the reference is taken on the window.
        AddRef();
        return true;
    }
    if (iid == kKWUnknownIID || iid == kKWWinIID || iid == kKWWinMsgTargetIID)
        return KWWin::QueryInterface(iid, out);
    return false;
}

bool KWWinBMP::cBMPPart::QueryInterface(Uint32 iid, void** out)
{
    // Asking the window keeps both interfaces answering alike.
    return mBitmap.QueryInterface(iid, out);
}

bool KWWinBMP::Init()
{
    if (IsInitialized())
        return true;
    // Replaces a rectangle stored before Init; an image set earlier still limits the new one.
    _ResetImageRect(GetWidth(), GetHeight());
    return KWWin::Init();
}

bool KWWinBMP::Shutdown()
{
    mpImage.Reset();
    return KWWin::Shutdown();
}

void KWWinBMP::_ResetImageRect(Sint64 width, Sint64 height)
{
    // Without an image the rectangle is the whole window. With one it is the smaller size each
    // way: a 100 by 40 window and a 64 by 64 image give 0, 0, 64, 40.
    if (mpImage)
    {
        width = std::min<Sint64>(width, mpImage->GetWidth());
        height = std::min<Sint64>(height, mpImage->GetHeight());
    }
    mImageRect = {0, 0, BMPClamp(width), BMPClamp(height)};
}

bool KWWinBMP::ContainsScreenPoint(Sint32 x, Sint32 y)
{
    return !(mBMPFlags & kKWWinBMPFlagMouseTransparent) && KWWin::ContainsScreenPoint(x, y);
}

// Drawing

bool KWWinBMP::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return true;
    // The context's origin is the window's corner.
    const KWRect& place = GetDrawRect();
    const KWRect r{0, 0, BMPClamp(Sint64(place.right) - place.left),
                   BMPClamp(Sint64(place.bottom) - place.top)};
    if (!(mBMPFlags & kKWWinBMPFlagTransparentBackground))
    {
        context->SetColor(GetFillColorWord());
        context->FillRect(r);
    }
    if (!mpImage)
        return true;
    // Either flag selects the stored rectangle; with neither, the whole image is the source.
    const KWRect src = (mBMPFlags & (kKWWinBMPFlagImageRect | kKWWinBMPFlagImageRectPlaced))
                           ? mImageRect
                           : *mpImage->GetBoundsRef();
    const Sint64 srcWidth = Sint64(src.right) - src.left;
    const Sint64 srcHeight = Sint64(src.bottom) - src.top;
    // A source too small for three cells each way is drawn as it is.
    if ((mBMPFlags & kKWWinBMPFlagEdgeImage) && srcWidth >= 3 && srcHeight >= 3)
    {
        // The top left cell fixes the grid: a 30 by 12 source at 0, 0 gives a corner of 10 by 4.
        const KWRect corner{src.left, src.top, BMPClamp(src.left + srcWidth / 3),
                            BMPClamp(src.top + srcHeight / 3)};
        KWDrawImageNineGrid(context, mpImage.get(), &corner, &r, true);
        return true;
    }
    Sint64 left = r.left;
    Sint64 top = r.top;
    // A placed part keeps its offset from the image: a source starting at 10, 20 is drawn at 10,
    // 20 instead of the window's corner.
    if (mBMPFlags & kKWWinBMPFlagImageRectPlaced)
    {
        left += src.left;
        top += src.top;
    }
    context->DrawBitmap(mpImage.get(), src,
                        {BMPClamp(left), BMPClamp(top), BMPClamp(left + srcWidth),
                         BMPClamp(top + srcHeight)});
    return true;
}

// Input

bool KWWinBMP::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWWinMsgKeyDown || msg.type == kKWWinMsgKeyUp)
        return KWWin::DoWinMsg(msg);
    // The base's answer is dropped here: whether the message counts as handled is up to the parent
    // below.
    if (msg.type == kKWWinMsgLButtonDown || msg.type == kKWWinMsgLButtonUp ||
        msg.type == kKWWinMsgMouseMove)
        KWWin::DoWinMsg(msg);
    cIKWWin* parent = GetParent();
    if (!(mBMPFlags & kKWWinBMPFlagNotify) || !parent)
        return false;
    KWWinMsg passed = msg;
    if (msg.type >= kKWWinMsgLButtonDown && msg.type <= kKWWinMsgMouseWheel)
    {
        // The cast through 32 bits brings back the sign: 0xfffffffb is read as -5, and in a window
        // whose left is 20 the parent gets 15.
        const Sint64 x = static_cast<Sint32>(static_cast<Uint32>(msg.word1));
        const Sint64 y = static_cast<Sint32>(static_cast<Uint32>(msg.word2));
        passed.word1 = static_cast<Uint32>(BMPClamp(x + GetLeft()));
        passed.word2 = static_cast<Uint32>(BMPClamp(y + GetTop()));
    }
    return parent->DoWinMsg(passed);
}

bool KWWinBMP::_Notify(Uint32 type, Sint32 x, Sint32 y)
{
    return SendWinMsgFields(GetNotifyTarget(), type, static_cast<Uint32>(x),
                            static_cast<Uint32>(y), GetID());
}

bool KWWinBMP::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    return _Notify(kKWMsgBitmapMouseDown, x, y);
}

bool KWWinBMP::OnMouseUpL(Sint32 x, Sint32 y, Uint32)
{
    return _Notify(kKWMsgBitmapMouseUp, x, y);
}

bool KWWinBMP::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    return _Notify(kKWMsgBitmapMouseMove, x, y);
}

bool KWWinBMP::OnKeyDown(Uint32 key, Uint32 flags)
{
    // Keys keep their plain message type and carry 0 in the last field, where the mouse reports
    // carry the window's id.
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
}

bool KWWinBMP::OnKeyUp(Uint32 key, Uint32 flags)
{
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyUp, key, flags, 0);
}

// The bitmap interface

void KWWinBMP::cBMPPart::SetImage(cIKWBitmap* image)
{
    // Setting the same image again keeps a rectangle chosen with SetImageRect and asks for no
    // redraw.
    if (image == mBitmap.mpImage.get())
        return;
    mBitmap.mpImage = image;
    mBitmap._ResetImageRect(mBitmap.GetWidth(), mBitmap.GetHeight());
    mBitmap.Invalidate();
}

bool KWWinBMP::cBMPPart::GetImage(Uint32 iid, void** out)
{
    return mBitmap.mpImage && mBitmap.mpImage->QueryInterface(iid, out);
}

void KWWinBMP::cBMPPart::SetAlpha(bool enabled, float alpha)
{
    mBitmap.mbAlphaEnabled = enabled;
    mBitmap.mAlpha = alpha;
    mBitmap.Invalidate();
}

void KWWinBMP::cBMPPart::GetAlpha(bool& enabled, float& alpha)
{
    enabled = mBitmap.mbAlphaEnabled;
    alpha = mBitmap.mAlpha;
}

void KWWinBMP::cBMPPart::SetImageRect(const KWRect& rect)
{
    KWRect stored = rect;
    // Trimming needs an image. Since SetImage resets the rectangle, set the image first and the
    // rectangle after it.
    if (cIKWBitmap* image = mBitmap.mpImage.get())
    {
        stored.left = std::max(stored.left, 0);
        stored.top = std::max(stored.top, 0);
        stored.right = BMPClamp(std::min<Sint64>(stored.right, image->GetWidth()));
        stored.bottom = BMPClamp(std::min<Sint64>(stored.bottom, image->GetHeight()));
    }
    mBitmap.mImageRect = stored;
}

void KWWinBMP::cBMPPart::SetFlag(Uint32 mask, bool on)
{
    mBitmap.mBMPFlags = on ? mBitmap.mBMPFlags | mask : mBitmap.mBMPFlags & ~mask;
}
