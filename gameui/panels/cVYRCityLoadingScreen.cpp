/*
 * Composes the picture shown while a city is opened and puts it on the screen itself. Show
 * registers for the city set-up message, creates the surface and shuffles the tips. Each Update
 * chooses the text lines and calls _Draw, which outside the plain mode layers background, blended
 * city picture and text before _Present swaps the buffers. The city pictures are taken by
 * DoMessage or Update, whichever comes first, and mPicturesCity records the city they belong to.
 * Hide gives back what Show acquired and does nothing on an inactive screen, so a failing Show and
 * the destructor can both call it.
 */
#include "gameui/panels/cVYRCityLoadingScreen.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gfx/2d/cKWBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "region/VYRCityImages.h"
#include "resdb/cIKWBuffer.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cKWPixelFormat.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/services/KWDrawPrimitives.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace
{

// Show and Hide register and unregister with this type and DoMessage tests for it, so the three
// have to agree.
constexpr Uint32 kLoadingPreCityInit = 0x26d31ec0;
constexpr Uint32 kLoadingTipGroup = 0x4a5cb171;
constexpr Uint32 kLoadingFirstTip = 0x0a6deb35;
constexpr Uint32 kLoadingTipMs = 1000;
constexpr Uint32 kLoadingTipStyle = 0x0a9c7973;
constexpr Uint32 kLoadingStatusStyle = 0x4a9c7970;
constexpr Uint32 kLoadingPictureType = 0x856ddbac;
constexpr Uint32 kLoadingPictureGroup = 0x6a1eed2c;
constexpr Uint32 kLoadingBackground = 0x4a2805ff;
constexpr Uint32 kLoadingPlainTextGroup = 0x6a231eaa;
constexpr Uint32 kLoadingPlainText = 0xca81ff90;
// A picture lock that only reads.
constexpr Uint32 kLoadingReadLock = 0x40;

// Three rows for the size classes of variant 0, then three for variant 1. Each row holds the
// picture's instance first and its mask's second.
constexpr Uint32 kLoadingDefaultPictures[6][2] = {
    {0x6a231946, 0x6a231947}, {0xea23195d, 0xea23195e}, {0x0a2312d9, 0x0a2312d8},
    {0x6a6ca89e, 0x6a6ca89f}, {0x6a6ca6df, 0x6a6ca6de}, {0x0a6cab89, 0x0a6cab88},
};

// Inverse is 255 minus the coverage. With destination 200, coverage 55 and picture 30: 200 * 200 +
// 128 = 40128, shifted down to 156, and 186 with the picture. The sum stays within a byte as long
// as the picture's byte is no larger than its coverage; beyond that it wraps.
inline Uint32 _LoadingBlendChannel(Uint32 destination, Uint32 inverse, Uint32 picture)
{
    return (((destination * inverse + 128) >> 8) + picture) & 0xff;
}

// One row of the masked blend on 32-bit pixels, written so that the compiler can vectorise it:
// red and blue are scaled together in one word (each product stays inside its 16 bits), pixels
// without coverage are kept by a select rather than a branch. The result equals the per-channel
// rule bit for bit.
void _LoadingBlendRow(Uint32* __restrict destination, const Uint32* __restrict picture,
                      const Uint32* __restrict mask, Sint64 count, Uint32 alphaBits)
{
    // Each colour byte on its own: (d x (255 - a) + 0x80) >> 8 plus the picture's byte, modulo
    // 256. Every product fits 16 bits, so the loop runs on 16-bit lanes, eight pixels' bytes a
    // multiply, where the packed two-channel form needed 32-bit ones.
    for (Sint64 x = 0; x < count; ++x)
    {
        const Uint32 a = mask[x] & 0xff;
        const auto inverse = static_cast<Uint16>(255 - a);
        const Uint32 dst = destination[x];
        const Uint32 src = picture[x];
        // The top byte comes from the surface's format and takes no part in the blend; the loop
        // adds the three colour bytes below it.
        Uint32 out = alphaBits;
        for (Uint32 shift = 0; shift < 24; shift += 8)
        {
            // The largest value is 255 * 255 + 128 = 65153, below 65536, so the narrowing cast
            // loses nothing.
            const auto scaled =
                static_cast<Uint16>(static_cast<Uint16>((dst >> shift) & 0xff) * inverse + 0x80);
            out |= ((static_cast<Uint32>(scaled >> 8) + ((src >> shift) & 0xff)) & 0xff) << shift;
        }
        // Zero coverage needs the select: the formula alone would turn a destination byte of 200
        // into (200 * 255 + 128) >> 8 = 199, and would add the picture's byte as well.
        destination[x] = a == 0 ? dst : out;
    }
}

} // namespace

cVYRCityLoadingScreen::cVYRCityLoadingScreen(const KWRect& area, bool plainMode)
    : mArea(area), mTextArea(area), mPlainMode(plainMode)
{
    // The first text line starts 12 pixels below the upper edge of the area; the other three sides
    // are the area's own.
    mTextArea.top = area.top + 12;
}

cVYRCityLoadingScreen::~cVYRCityLoadingScreen()
{
    // A screen destroyed while still shown has to take itself off the message server, which would
    // otherwise be left with a target that is gone.
    Hide();
}

bool cVYRCityLoadingScreen::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kKWMessageTargetIID))
        return false;
    *out = static_cast<cIKWMessageTarget*>(this);
    // The pointer handed out carries its own reference, which the caller has to release.
    AddRef();
    return true;
}

Uint32 cVYRCityLoadingScreen::Release()
{
    // A count of 0 or 1 destroys the object, so a screen that was never referenced can also be
    // ended by one Release.
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

Uint64 cVYRCityLoadingScreen::_Milliseconds()
{
    // A steady clock does not run backwards, so the unsigned difference taken in Update cannot
    // wrap to a huge value when the system time is changed.
    return static_cast<Uint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void cVYRCityLoadingScreen::_ReadTips(std::vector<cPXString>& out)
{
    // The tips are numbered on from the first; the first gap ends them.
    for (Uint32 instance = kLoadingFirstTip;; ++instance)
    {
        cPXString tip;
        if (!VYRLoadLocalizedText(tip, kLoadingTipGroup, instance))
            break;
        out.push_back(std::move(tip));
    }
}

void cVYRCityLoadingScreen::GetDefaultPictureInstances(Uint32 variant, Uint32 sizeClass,
                                                       Uint32& picture, Uint32& mask)
{
    // Values out of range are clamped to the last entry. Variant 1 with size class 1 gives row 4;
    // variant 0 with size class 7 gives row 2.
    const Uint32 index = std::min<Uint32>(variant, 1) * 3 + std::min<Uint32>(sizeClass, 2);
    picture = kLoadingDefaultPictures[index][0];
    mask = kLoadingDefaultPictures[index][1];
}

void cVYRCityLoadingScreen::SetCityPictures(cIKWBitmap* picture, cIKWBitmap* mask)
{
    mCityPicture = picture;
    mCityPictureMask = mask;
}

bool cVYRCityLoadingScreen::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kLoadingPreCityInit)
        return false;
    // The city view hears the message first and updates the screen while it handles it: the
    // screen then took this city's pictures already.
    if (!mPicturesCity || mPicturesCity != VYRGetCity())
        _TakeCityPictures();
    return true;
}

void cVYRCityLoadingScreen::_TakeCityPictures()
{
    // The old pair goes first, so pictures of an earlier city cannot stay behind when a load below
    // fails.
    mCityPicture.Reset();
    mCityPictureMask.Reset();
    const cIVYRCity* city = VYRGetCity();
    // Recorded before the loading, whichever pair is found, so the same city is not loaded again
    // on each Update. Without a city it stays null and a later Update tries again.
    mPicturesCity = city;
    if (city)
    {
        cPXString name;
        city->GetCityName(name);
        if (_LoadCityPictures(name, mCityPicture, mCityPictureMask))
            return;
    }
    Uint32 picture = 0, mask = 0;
    // The data set has one picture variant.
    GetDefaultPictureInstances(0, city ? city->GetCitySizeClass() : 0, picture, mask);
    mCityPicture = _LoadPicture(picture);
    mCityPictureMask = _LoadPicture(mask);
}

bool cVYRCityLoadingScreen::_LoadCityPictures(const cIKWString& cityName,
                                              cKWRefPtr<cIKWBitmap>& picture,
                                              cKWRefPtr<cIKWBitmap>& mask)
{
    cIVYRApp* app = VYRGetCachedApp();
    return LoadCityPictures(cityName, app ? app->GetImageIO() : nullptr, picture, mask);
}

cKWRefPtr<cIKWFont> cVYRCityLoadingScreen::_GetTextStyle(Uint32 id)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    return cKWRefPtr<cIKWFont>(builder ? builder->GetFontStyle(id) : nullptr);
}

cKWRefPtr<cIKWBitmap> cVYRCityLoadingScreen::_LoadPicture(Uint32 instance)
{
    cKWRefPtr<cIKWBuffer> buffer;
    cKWRefPtr<cIKWBitmap> bitmap;
    const cKWPersistResourceKey key(kLoadingPictureType, kLoadingPictureGroup, instance);
    // The resource is fetched as a buffer, and the buffer is then asked for its bitmap. A failure
    // at either step leaves the bitmap null, which Show and _Draw test for.
    if (cKWPersistResourceManagerPtr resources;
        resources && resources->GetResource(key, kKWBufferIID, buffer.AsPPVoid(), 0, 0) && buffer)
        buffer->QueryBitmap(kKWBitmapIID, bitmap.AsPPVoid());
    return bitmap;
}

void cVYRCityLoadingScreen::_PrepareScreen()
{
    if (const cKWRefPtr<cIKWGraphicDriverHost> host = KWGetGraphicDriverHost())
        host->Set2DRenderState();
}

void cVYRCityLoadingScreen::_Present()
{
    const cKWRefPtr<cIKWGraphicDriverHost> host = KWGetGraphicDriverHost();
    if (!host || !mSurface)
        return;
    // The surface has its own origin at (0, 0); only here is it placed at the area's position on
    // the screen.
    host->DrawBitmap(mSurface.get(), nullptr, &mArea);
    if (cIKWGDriver* driver = host->GetDriver())
        driver->SwapBuffers();
}

void cVYRCityLoadingScreen::Show()
{
    // A second Show without a Hide between changes nothing: it neither registers twice nor
    // shuffles again.
    if (mActive)
        return;
    mActive = true;
    // Cities are told apart by address only, so the record is cleared at each showing; a new city
    // at the address of the last one would otherwise keep the old pictures.
    mPicturesCity = nullptr;
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->AddTarget(this, kLoadingPreCityInit);
    mTipFont = _GetTextStyle(kLoadingTipStyle);
    mStatusFont = _GetTextStyle(kLoadingStatusStyle);
    // Without both text styles the screen stays active but has no surface: Update still keeps the
    // status text, and _Draw returns before it draws.
    if (!mTipFont || !mStatusFont)
        return;
    mSurface = new cKWBitmap();
    const Sint32 width = mArea.right - mArea.left;
    const Sint32 height = mArea.bottom - mArea.top;
    if (width <= 0 || height <= 0 ||
        !mSurface->Create(static_cast<Uint32>(width), static_cast<Uint32>(height),
                          cKWPixelFormat(kKWPixelFormat_X8R8G8B8)))
    {
        // The screen is already active and registered here, so leaving early has to go through
        // Hide.
        Hide();
        return;
    }
    if (mPlainMode)
    {
        mLineColours[0] = mSurface->MakeColor(255, 0, 0);
        mBackgroundColour = mSurface->MakeColor(255, 255, 255);
    }
    else
    {
        mLineColours[0] = mSurface->MakeColor(255, 255, 255);
        mLineColours[1] = mSurface->MakeColor(138, 150, 190);
        mLineColours[2] = mSurface->MakeColor(118, 129, 163);
        mBackgroundColour = mSurface->MakeColor(187, 204, 204);
    }
    mBackgroundPicture = _LoadPicture(kLoadingBackground);
    if (!mBackgroundPicture)
    {
        Hide();
        return;
    }
    mTips.clear();
    _ReadTips(mTips);
    cPXRandom random(mShuffleSeed);
    // Each tip from the second on changes places with the one at the index drawn from Uniform(i +
    // 1). The result is used unchecked, so it has to be below the number of tips.
    for (size_t i = 1; i < mTips.size(); ++i)
        std::swap(mTips[i], mTips[random.Uniform(static_cast<Uint32>(i + 1))]);
    // The first tip is due at once.
    mTipShownAt = _Milliseconds() - kLoadingTipMs;
}

void cVYRCityLoadingScreen::Update(Uint32 value, const cIKWString& status)
{
    // A city being opened that the screen has no pictures of yet: the view updates the screen
    // before the city's set-up message reaches it.
    if (!mPicturesCity && VYRGetCity())
        _TakeCityPictures();
    const Uint64 now = _Milliseconds();
    // A tip shown at 5000 ms stays at 5999 and is replaced at 6000. An empty tip line is filled
    // without waiting. Tips are taken from the back of the shuffled list, so none comes twice in
    // one showing unless the list holds it twice; once the list is empty, the last one stays.
    if ((now - mTipShownAt >= kLoadingTipMs || mLines[1].Strlen() == 0) && !mTips.empty())
    {
        mTipShownAt = now;
        mLines[1] = mTips.back();
        mTips.pop_back();
    }
    // This comes after the choice of a tip, so a new status is drawn alone. The emptied line then
    // makes the next Update with another value bring a tip at once.
    if (value == 0)
    {
        mLines[0].Copy(status);
        mLines[1].Resize(0);
        mLines[2].Resize(0);
    }
    _Draw();
}

void cVYRCityLoadingScreen::Hide()
{
    if (!mActive)
        return;
    // Cleared before anything is released, so a Hide reached again from one of the calls below
    // returns at once.
    mActive = false;
    if (mSurface)
        mSurface->Destroy();
    mSurface.Reset();
    mTips.clear();
    mBackgroundPicture.Reset();
    mTipFont.Reset();
    mStatusFont.Reset();
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->RemoveTarget(this, kLoadingPreCityInit);
}

void cVYRCityLoadingScreen::_Draw()
{
    if (mPlainMode)
    {
        if (!mSurface || !mTipFont)
            return;
        mSurface->Lock(kKWBitmapLockWrite);
        mSurface->Clear(mBackgroundColour, nullptr);
        mSurface->Unlock(kKWBitmapLockWrite);
        cPXString text;
        VYRLoadLocalizedText(text, kLoadingPlainTextGroup, kLoadingPlainText);
        const cPXString saved = mLines[0];
        mLines[0] = text;
        // Passing one font for both roles keeps _DrawLines from starting it a second time.
        _DrawLines(*mTipFont, *mTipFont, 0, 1);
        mLines[0] = saved;
        _Present();
        return;
    }
    _PrepareScreen();
    // Until a picture pair has been taken nothing is composed or presented, and the screen keeps
    // what it showed before.
    if (!mSurface || !mCityPicture || !mCityPictureMask)
        return;
    mSurface->Lock(kKWBitmapLockWrite);
    mSurface->Clear(mBackgroundColour, nullptr);
    mSurface->Unlock(kKWBitmapLockWrite);
    if (mBackgroundPicture)
    {
        KWRect from, to;
        mBackgroundPicture->GetBounds(from);
        mSurface->GetBounds(to);
        KWBlitBitmap(mSurface.get(), mBackgroundPicture.get(), &from, &to, nullptr);
    }
    // For an area from (0, 0) to (800, 600) and a picture of 400 by 300 this gives left 200 and
    // top 120; the 60 pixels taken from the height lift the picture 30 above the middle.
    const Sint32 left = (mArea.right - static_cast<Sint32>(mCityPicture->GetWidth())) / 2;
    const Sint32 top = (mArea.bottom - 60 - static_cast<Sint32>(mCityPicture->GetHeight())) / 2;
    BlendPictureWithMask(*mSurface, *mCityPicture, *mCityPictureMask, left, top);
    if (mStatusFont && mTipFont)
        _DrawLines(*mStatusFont, *mTipFont, 0, 3);
    _Present();
}

void cVYRCityLoadingScreen::_DrawLines(cIKWFont& first, cIKWFont& rest, Uint32 firstLine,
                                       Uint32 lineCount)
{
    if (!rest.BeginDraw(mSurface.get()))
        return;
    // The lines are placed in the surface, whose corner is the area's.
    Sint32 y = mTextArea.top - mArea.top;
    // The second bound keeps k inside mLines and mLineColours whatever count is passed.
    for (Uint32 k = firstLine; k < firstLine + lineCount && k < 3; ++k)
    {
        cIKWFont& font = k == 0 ? first : rest;
        const cPXString& line = mLines[k];
        // The tip style's start stands for the drawing; a second style is started on its own.
        if (line.Strlen() != 0 && (&font == &rest || font.BeginDraw(mSurface.get())))
        {
            const Sint32 width = static_cast<Sint32>(font.GetTextWidth(line.ToChar(), line.Strlen()));
            // Centred in the text area. A line wider than the area gets a negative x and runs over
            // both edges equally.
            const Sint32 x = (mTextArea.right - mTextArea.left - width) / 2;
            font.DrawText(mSurface.get(), x, y, line.ToChar(), line.Strlen(), mLineColours[k],
                          mBackgroundColour, nullptr, nullptr);
            if (&font != &rest)
                font.EndDraw(mSurface.get());
        }
        // An empty line still takes its height, so the lines below it keep their place when the
        // text comes and goes.
        y += font.GetLineHeight() + 2;
    }
    rest.EndDraw(mSurface.get());
}

// Works in three steps: clip the rectangle, lock the three bitmaps, then blend by whole rows where
// the pixel layout allows it and pixel by pixel elsewhere. The three have to be different bitmaps,
// since the row blend treats its pointers as not overlapping.
void cVYRCityLoadingScreen::BlendPictureWithMask(cIKWBitmap& surface, cIKWBitmap& picture,
                                                 cIKWBitmap& mask, Sint32 left, Sint32 top)
{
    // The source is the part of the picture the mask covers too.
    const Sint64 sourceWidth = std::min(picture.GetWidth(), mask.GetWidth());
    const Sint64 sourceHeight = std::min(picture.GetHeight(), mask.GetHeight());
    Sint64 x0 = left, y0 = top;
    Sint64 x1 = x0 + sourceWidth, y1 = y0 + sourceHeight;
    Sint64 sx = 0, sy = 0;
    // What is cut off on the left or top is skipped in the source too. With left -10 and a source
    // 100 wide, x1 is 90, sx becomes 10 and x0 becomes 0: 90 columns, starting at source column
    // 10.
    if (x0 < 0)
    {
        sx = -x0;
        x0 = 0;
    }
    if (y0 < 0)
    {
        sy = -y0;
        y0 = 0;
    }
    x1 = std::min<Sint64>(x1, surface.GetWidth());
    y1 = std::min<Sint64>(y1, surface.GetHeight());
    // Returning before the first lock means a picture wholly outside the surface, or an empty one,
    // has nothing to unlock.
    if (x1 <= x0 || y1 <= y0)
        return;
    if (!surface.Lock(kKWBitmapLockWrite))
        return;
    // Each failing lock releases those taken before it, in reverse order.
    if (!picture.Lock(kLoadingReadLock))
    {
        surface.Unlock(kKWBitmapLockWrite);
        return;
    }
    if (!mask.Lock(kLoadingReadLock))
    {
        picture.Unlock(kLoadingReadLock);
        surface.Unlock(kKWBitmapLockWrite);
        return;
    }
    // A colour with three different bytes shows the surface's channel order. Only if it comes back
    // as 0x123456 in the low 24 bits can pixels be blended as plain words; with red and blue
    // exchanged it would read 0x563412.
    const Uint32 probe = surface.MakeColor(0x12, 0x34, 0x56);
    const bool direct = surface.GetBytesPerPixel() == 4 && picture.GetBytesPerPixel() == 4 &&
                        mask.GetBytesPerPixel() == 4 && (probe & 0xffffff) == 0x123456 &&
                        surface.GetBits() && picture.GetBits() && mask.GetBits();
    if (direct)
    {
        // The bits the surface sets above the colour of an opaque pixel; blended pixels get the
        // same.
        const Uint32 alphaBits = surface.MakeColor(0, 0, 0) & 0xff000000;
        auto* destinationBits = static_cast<Uint8*>(surface.GetBits());
        const auto* pictureBits = static_cast<const Uint8*>(picture.GetBits());
        const auto* maskBits = static_cast<const Uint8*>(mask.GetBits());
        for (Sint64 y = y0; y < y1; ++y)
        {
            // The pitch counts bytes, so the row is found on a byte pointer and the column is
            // added only after the cast to whole pixels.
            auto* d = reinterpret_cast<Uint32*>(destinationBits + y * surface.GetPitch()) + x0;
            const auto* p =
                reinterpret_cast<const Uint32*>(pictureBits + (sy + y - y0) * picture.GetPitch()) +
                sx;
            const auto* m =
                reinterpret_cast<const Uint32*>(maskBits + (sy + y - y0) * mask.GetPitch()) + sx;
            _LoadingBlendRow(d, p, m, x1 - x0, alphaBits);
        }
    }
    else
    {
        for (Sint64 y = y0; y < y1; ++y)
            for (Sint64 x = x0; x < x1; ++x)
            {
                // Surface position back to source position: column x0 reads source column sx, row
                // y0 reads source row sy.
                const auto px = static_cast<Uint32>(sx + x - x0);
                const auto py = static_cast<Uint32>(sy + y - y0);
                const Uint32 a = mask.GetPixel(px, py) & 0xff;
                if (a == 0)
                    continue;
                const Uint32 inverse = 255 - a;
                Uint8 r = 0, g = 0, b = 0;
                // Splitting and remaking the colour leaves the format to the surface. The picture
                // is still read as 8-bit red, green and blue from bit 16 down.
                surface.SplitColor(surface.GetPixel(static_cast<Uint32>(x), static_cast<Uint32>(y)),
                                   r, g, b);
                const Uint32 src = picture.GetPixel(px, py);
                surface.SetPixel(
                    static_cast<Uint32>(x), static_cast<Uint32>(y),
                    surface.MakeColor(
                        static_cast<Uint8>(_LoadingBlendChannel(r, inverse, (src >> 16) & 0xff)),
                        static_cast<Uint8>(_LoadingBlendChannel(g, inverse, (src >> 8) & 0xff)),
                        static_cast<Uint8>(_LoadingBlendChannel(b, inverse, src & 0xff))));
            }
    }
    mask.Unlock(kLoadingReadLock);
    picture.Unlock(kLoadingReadLock);
    surface.Unlock(kKWBitmapLockWrite);
}
