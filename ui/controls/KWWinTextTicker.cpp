/*
 * Scrolls queued messages leftwards across an off-screen surface that each paint copies to the
 * window. AddMessage and AddMessageWithCallback fill the waiting list, and _NextMessage moves the
 * front entry to the shown list and makes it current. Step then shifts the picture and draws the
 * current text at the right edge, while the shown entries carry the horizontal spans that mouse
 * clicks are tested against. A font must be set before messages are accepted, and nothing is drawn
 * until Init has created the surface.
 */
#include "ui/controls/KWWinTextTicker.h"

#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWTickMessageServer.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXText.h"
#include "util/cIKWString.h"

#include <algorithm>
#include <limits>

namespace
{

// The gap between one message's end and the next one's start, in pixels.
constexpr Sint32 kTickerGap = 20;
constexpr Uint32 kTickerCursor = 18;

// Positions are summed in 64 bits and pinned here, so 2147483647 + 20 stays 2147483647. Wrapped to
// a negative right edge, a message would count as scrolled out and be dropped.
Sint32 TickerClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

} // namespace

cIKWUnknown* KWWinTextTicker::Create()
{
    return static_cast<cIKWWin*>(new KWWinTextTicker());
}

KWWinTextTicker::KWWinTextTicker()
{
    _MakeSurface();
}

KWWinTextTicker::KWWinTextTicker(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    _MakeSurface();
}

// Makes only the bitmap object; Init gives it its size and pixels. Without a graphic system the
// pointer stays null and Init fails.
void KWWinTextTicker::_MakeSurface()
{
    if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        system->CreateBitmap(mSurface.AsOutParam());
}

KWWinTextTicker::~KWWinTextTicker()
{
    Shutdown();
}

bool KWWinTextTicker::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinTextTickerIID)
        return KWWin::QueryInterface(iid, out);
    if (!out)
        return false;
    *out = static_cast<cIKWWinTextTicker*>(&mPart);
    AddRef();
    return true;
}

// The height follows the font only here, so the font has to be set before this call to have that
// effect. A missing surface or an empty window size returns false before the base window is
// initialised.
bool KWWinTextTicker::Init()
{
    if (IsInitialized())
        return true;
    mRevealGap = 0;
    mStepTimer.Start();
    // Without a font the window keeps the height it was given.
    if (mFont)
        SetHeight(Sint32(std::min<Uint32>(mFont->GetCellHeight(0, 0), 0x7fffffff)));
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    if (!mSurface || width <= 0 || height <= 0 ||
        !mSurface->Create(Uint32(width), Uint32(height), cKWPixelFormat(kKWPixelFormat_Default16)))
        return false;
    // The key is set after Create because it has to be expressed in the surface's own pixel
    // format.
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        mSurface->SetColorKey(_SurfaceColor(builder->GetColor(kKWColorTransparent)));
    _FillSurface(MapFillColor(), {0, 0, width, height});
    mpCurrent = nullptr;
    mRevealed = 0;
    mEncoding = 8;
    cIKWWinMgr* manager = GetWinMgr();
    cIKWCursorManager* cursors = manager ? manager->GetCursorManager() : nullptr;
    SetCursor(cursors ? cursors->FindCursor(kTickerCursor) : nullptr, false);
    return KWWin::Init();
}

// Messages go first, because clearing them repaints the surface while it still exists. The bitmap
// object itself is kept, so a later Init can create its pixels again.
bool KWWinTextTicker::Shutdown()
{
    mPart.ClearMessages();
    mFont = nullptr;
    mCurrentFont = nullptr;
    if (mSurface)
        mSurface->Destroy();
    return KWWin::Shutdown();
}

// Display pixels and the 16-bit surface may be laid out differently, so the colour goes through
// its red, green and blue parts. The result is meant for this surface only.
Uint32 KWWinTextTicker::_SurfaceColor(Uint32 displayPixel)
{
    Uint8 red = 0, green = 0, blue = 0;
    if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        system->SplitDisplayColor(displayPixel, red, green, blue);
    return mSurface ? mSurface->MakeColor(red, green, blue) : 0;
}

void KWWinTextTicker::_FillSurface(Uint32 displayPixel, const KWRect& area)
{
    if (mSurface && mSurface->IsCreated() && area.left < area.right && area.top < area.bottom)
        mSurface->FillRect(_SurfaceColor(displayPixel), &area, nullptr);
}

Sint32 KWWinTextTicker::_TextWidth(const sMessage& message, cIKWFont* font)
{
    if (!font || !message.text)
        return 0;
    return TickerClamp(font->GetTextWidth(message.text->ToChar(), message.text->Strlen()));
}

// Drawing and stepping

bool KWWinTextTicker::OnDraw()
{
    // The elapsed time must exceed the frequency: with 50, a paint after 50 ms takes no step and
    // one after 51 ms does. A late paint still takes a single step, so lost time is not caught up.
    if (mStepTimer.GetElapsedTime() > mFrequency)
    {
        Step();
        mStepTimer.Start();
    }
    cIKW2DDrawContext* context = GetDrawContext();
    if (context && mSurface && mSurface->IsCreated())
    {
        KWRect whole{};
        mSurface->GetBounds(whole);
        context->DrawBitmap(mSurface.get(), whole, whole);
    }
    // Painted again on the next frame, which takes the next step.
    Invalidate();
    return true;
}

// The gap and the spans of the shown messages move by the same speed as the pixels, which keeps
// click areas and the drawing position in line with the picture.
void KWWinTextTicker::Step()
{
    if (!mSurface || !mSurface->IsCreated())
        return;
    const Sint32 width = Sint32(mSurface->GetWidth());
    const Sint32 height = Sint32(mSurface->GetHeight());
    // A script's speed is kept inside the picture, so the scroll never copies a turned-over area.
    const Sint32 speed = Sint32(std::clamp<Uint32>(mSpeed, 1, Uint32(width)));
    // The key is lifted while the surface is copied onto itself. Otherwise pixels in the key
    // colour would be skipped, and old letters would remain where background should have covered
    // them.
    Uint32 key = 0;
    const bool keyed = mSurface->GetColorKey(key);
    if (keyed)
        mSurface->ClearColorKey();
    // With width 200 and speed 2, columns 2 to 199 move to 0 to 197, and columns 198 and 199 are
    // filled afresh. At a speed equal to the width nothing is left to copy.
    const KWRect from{speed, 0, width, height};
    const KWRect to{0, 0, width - speed, height};
    if (speed < width)
        mSurface->Blit(mSurface.get(), &from, &to, nullptr);
    if (keyed)
        mSurface->SetColorKey(key);
    _FillSurface(MapFillColor(), {width - speed, 0, width, height});
    mRevealGap = TickerClamp(Sint64(mRevealGap) + speed);

    for (auto it = mShown.begin(); it != mShown.end();)
    {
        sMessage& message = **it;
        message.left = TickerClamp(Sint64(message.left) - speed);
        message.right = TickerClamp(Sint64(message.right) - speed);
        if (message.right >= 0)
        {
            ++it;
            continue;
        }
        // The replacement is chosen before the erase, so the current pointer never refers to a
        // destroyed message. Appending to the list leaves the iterator valid.
        if (&message == mpCurrent)
        {
            _NextMessage();
            // Chosen again to repeat: it starts over at the right edge and stays.
            if (mpCurrent == &message)
            {
                ++it;
                continue;
            }
        }
        it = mShown.erase(it);
    }
    if (mShown.empty())
        _NextMessage();
    // A fully revealed text, or one that is null or empty, hands over here; the next message
    // starts moving in with the following step.
    if (!mpCurrent || !mpCurrent->text || mRevealed >= mpCurrent->text->Strlen())
    {
        _NextMessage();
        return;
    }
    // The gap is the distance from the right edge back to where the next character starts. At 0 or
    // below, that start is still outside the picture and no text is drawn.
    const Sint32 x = TickerClamp(Sint64(width) - mRevealGap);
    // A background in the key colour draws no box.
    const Uint32 back = _SurfaceColor(mCurrentBackColor);
    Uint32 surfaceKey = 0;
    if (!mSurface->GetColorKey(surfaceKey) || surfaceKey != back)
        mSurface->FillRect(back, x, 0, width, height, nullptr);
    if (mCurrentFlags & kKWTickerUnderline)
        mSurface->DrawLine(x, height - 1, width, height - 1, _SurfaceColor(mCurrentTextColor), 1);
    if (mRevealGap <= 0 || !mCurrentFont)
        return;
    const cIKWString& text = *mpCurrent->text;
    const Uint8* at = reinterpret_cast<const Uint8*>(text.ToChar()) + mRevealed;
    const Uint32 left = text.Strlen() - mRevealed;
    // At least one byte and at most the remaining ones are taken, so the text always moves on and
    // a cut-off multi-byte character is not read past its end.
    const Uint32 bytes = std::max<Uint32>(1, PXCharByteLength(at, left, Sint32(mEncoding)));
    const Uint32 length = std::min(bytes, left);
    mCurrentFont->BeginDraw(mSurface.get());
    mCurrentFont->DrawText(mSurface.get(), x, 0, at, length, mCurrentTextColor, mCurrentBackColor,
                           nullptr, nullptr);
    mCurrentFont->EndDraw(mSurface.get());
    const Sint32 advance = mFont ? mFont->GetCharAdvance(at, length) : 0;
    // A character is redrawn each step until it fits. With speed 2 and an advance of 7, it is
    // drawn at gaps 2, 4, 6 and 8; then 8 - 7 leaves 1, and the next character starts directly
    // behind it.
    if (advance <= mRevealGap)
    {
        mRevealed += length;
        mRevealGap -= advance;
    }
}

void KWWinTextTicker::_StartNextWaiting()
{
    if (mWaiting.empty())
        return;
    std::unique_ptr<sMessage> message = std::move(mWaiting.front());
    mWaiting.pop_front();
    _StartMessage(std::move(message));
}

// Takes over the message. Moving the owning pointer leaves the message at the same address, so
// pointers to it hold for as long as it is in the shown list.
void KWWinTextTicker::_StartMessage(std::unique_ptr<sMessage> message)
{
    message->left = TickerClamp(Sint64(GetWidth()) + kTickerGap);
    message->right = TickerClamp(Sint64(message->left) + _TextWidth(*message, mFont.get()));
    if (!mCurrentFont)
    {
        mCurrentFont = message->font;
        mCurrentFlags = message->flags;
        mCurrentTextColor = message->textColor;
        mCurrentBackColor = message->backColor;
    }
    mShown.push_back(std::move(message));
}

// Waiting messages are taken in the order they were added. With none waiting and none shown, the
// current message becomes null and later steps only scroll the background.
void KWWinTextTicker::_NextMessage()
{
    _StartNextWaiting();
    if (mShown.empty())
    {
        mpCurrent = nullptr;
        mRevealed = 0;
        return;
    }
    // With nothing waiting the newest message comes round again.
    mpCurrent = mShown.back().get();
    mCurrentFont = mpCurrent->font;
    mCurrentFlags = mpCurrent->flags;
    mCurrentTextColor = mpCurrent->textColor;
    mCurrentBackColor = mpCurrent->backColor;
    mRevealed = 0;
    mpCurrent->left = TickerClamp(Sint64(GetWidth()) + kTickerGap);
    mpCurrent->right =
        TickerClamp(Sint64(mpCurrent->left) + _TextWidth(*mpCurrent, mCurrentFont.get()));
    // Matches the span set above, which starts the same distance beyond the right edge. At speed 2
    // the gap reaches 0 after 10 steps, and the 11th draws the first two columns.
    mRevealGap = -kTickerGap;
}

// Input

bool KWWinTextTicker::OnKeyDown(Uint32 key, Uint32 flags)
{
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
}

bool KWWinTextTicker::OnKeyUp(Uint32 key, Uint32 flags)
{
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyUp, key, flags, 0);
}

// Only x decides, with the left edge included and the right one excluded. The click counts as
// handled even when it hits no message.
bool KWWinTextTicker::OnMouseDownL(Sint32 x, Sint32, Uint32)
{
    auto found =
        std::find_if(mShown.begin(), mShown.end(),
                     [x](const auto& message) { return message->left <= x && x < message->right; });
    if (found == mShown.end())
        return true;
    const sMessage& message = **found;
    if (message.callback)
        message.callback(message.id, message.context);
    // A type of 0 means there is nothing to post.
    if (message.notification.type != 0)
        if (cIKWTickMessageServer* server = KWGetCachedTickMessageServer())
            server->Post(message.notification, false);
    return true;
}

// The ticker interface

Uint32 KWWinTextTicker::_Queue(std::unique_ptr<sMessage> message)
{
    // Ids start at 1, so 0 tells the caller that the message was refused and discarded for want of
    // a font.
    if (!mFont)
        return 0;
    message->id = ++mLastID;
    // The font is fixed at queueing time; a later SetFont does not change the one this message is
    // drawn in.
    message->font = mFont;
    const Uint32 id = message->id;
    mWaiting.push_back(std::move(message));
    return id;
}

Uint32 KWWinTextTicker::cTickerPart::AddMessage(cIKWString* text, Uint32 textColor,
                                                Uint32 backColor, Uint32 flags,
                                                const KWTickMessage* notification)
{
    auto message = std::make_unique<KWWinTextTicker::sMessage>();
    message->text = text;
    message->textColor = textColor;
    message->backColor = backColor;
    message->flags = flags;
    if (notification)
        message->notification = *notification;
    return mTicker._Queue(std::move(message));
}

Uint32 KWWinTextTicker::cTickerPart::AddMessageWithCallback(cIKWString* text, Uint32 textColor,
                                                            Uint32 backColor, Uint32 flags,
                                                            tKWTickerCallback callback,
                                                            Uint32 context)
{
    auto message = std::make_unique<KWWinTextTicker::sMessage>();
    message->text = text;
    message->textColor = textColor;
    message->backColor = backColor;
    message->flags = flags;
    message->callback = callback;
    message->context = context;
    return mTicker._Queue(std::move(message));
}

// Reaches waiting messages only. One that has already started scrolling gives false and stays in
// the picture.
bool KWWinTextTicker::cTickerPart::RemoveMessage(Uint32 id)
{
    auto found = std::find_if(mTicker.mWaiting.begin(), mTicker.mWaiting.end(),
                              [id](const auto& message) { return message->id == id; });
    if (found == mTicker.mWaiting.end())
        return false;
    mTicker.mWaiting.erase(found);
    return true;
}

bool KWWinTextTicker::cTickerPart::ClearMessages()
{
    mTicker.mWaiting.clear();
    mTicker.mShown.clear();
    // This pointer refers into the shown list just emptied, so it must be reset along with it.
    mTicker.mpCurrent = nullptr;
    mTicker.mRevealed = 0;
    if (mTicker.mSurface && mTicker.mSurface->IsCreated())
    {
        KWRect whole{};
        mTicker.mSurface->GetBounds(whole);
        mTicker._FillSurface(mTicker.MapFillColor(), whole);
    }
    return true;
}

bool KWWinTextTicker::cTickerPart::SetFont(cIKWFont* font)
{
    mTicker.mFont = font;
    return true;
}
