/*
 * Runs the in-game camera as a child window. VYRShowSnapshotFrame adds the frame to its parent and
 * calls Init, which sizes it, captures the mouse and takes the focus. Mouse moves recentre the
 * frame and keys change its size or quality, with _KeepInsideParent correcting the position
 * afterwards. A shot passes from _Shoot through DoWinMsg to _TakeSnapshot: the frame hides, posts
 * itself a message that counts its own deliveries, and reads the screen once the count is reached.
 * _TakeSnapshot then hands the pixels to the photo album dialog, which supplies the file path and
 * stores the picture.
 */
#include "gameui/pictures/cVYRWinSnapshotFrame.h"

#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "gameui/pictures/cVYRPhotoAlbumDialog.h"
#include "gameui/pictures/cVYRWinPictureView.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "resdb/cKWPixelFormat.h"
#include "resdb/cVYRLocalizedString.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/cIKWFontManager.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXFileSystem.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr Uint32 kSnapshotFontStyle = 0xcad46524;
constexpr Uint32 kSnapshotCursor = 17;
// Init appends these in array order, one line each, so the order here is the order of the help
// lines on screen.
constexpr Uint32 kSnapshotHelpTexts[3] = {0x2a56de25, 0xca56de46, 0x0a56de50};
constexpr Uint32 kSnapshotKeySpace = 0x20;
constexpr Uint32 kSnapshotKeyEscape = 0x1b;
constexpr Uint32 kSnapshotKeyEnter = 0x0d;
// Any of the low three flag bits held during a shot keeps the camera open afterwards; see _Shoot.
constexpr Uint32 kSnapshotModifierMask = 0x7;
constexpr Sint32 kSnapshotTextInset = 4;
// A full-size frame this close to the corner captures the whole screen.
constexpr Sint32 kSnapshotCornerSlack = 6;
} // namespace

cVYRWinSnapshotFrame::cVYRWinSnapshotFrame()
{
    SetFillColor(255, 255, 255);
}

cVYRWinSnapshotFrame::cVYRWinSnapshotFrame(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    SetFillColor(255, 255, 255);
}

cVYRWinSnapshotFrame::~cVYRWinSnapshotFrame()
{
    // KWWin::Shutdown runs from here only if the frame is still initialised, so an explicit
    // Shutdown before destruction is not repeated.
    Shutdown();
}

// Only the width decides which larger sizes are offered. The test is strict, so a preset as wide
// as the parent is left out and the parent's own size takes its place: 1024 by 768 gives 160, 320,
// 480, 640 and 800 wide, then 1024 by 768, six entries in all. The list is never empty, and Init
// relies on the last entry being the whole parent.
std::vector<cVYRWinSnapshotFrame::sPreset> cVYRWinSnapshotFrame::PresetsFor(Uint32 width,
                                                                           Uint32 height)
{
    std::vector<sPreset> presets{{160, 120}, {320, 240}, {480, 360}};
    static const sPreset kLarger[] = {{640, 480},   {800, 600},   {1024, 768}, {1280, 1024},
                                      {1600, 1200}, {1800, 1350}, {2048, 1536}};
    for (const sPreset& preset : kLarger)
        if (width > preset.width)
            presets.push_back(preset);
    presets.push_back({width, height});
    return presets;
}

bool cVYRWinSnapshotFrame::Init()
{
    if (mbInitialised)
        return true;
    SetID(kVYRSnapshotFrameID);
    SetFlag(kKWWinFlagPixelBuffer, false);
    // A font that is already set is kept. The builder's style comes first, and a plain 14 high
    // font is made only when the style cannot be had. With neither, OnDraw still draws the outline
    // but no text.
    if (!mpFont)
        if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
            mpFont = builder->GetFontStyle(kSnapshotFontStyle);
    if (!mpFont)
    {
        cKWRefPtr<cIKWFontManager> fonts;
        if (KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts))
            mpFont.Attach(fonts->CreateFont(cPXString("Arial MT"), 0, 14, 0, true));
    }
    // The parent must be set before Init, since its size fixes the largest preset and its
    // coordinates place the frame. 640 by 480 stands in when there is none.
    cIKWWin* parent = GetParent();
    const Uint32 width = parent ? Uint32(parent->GetWidth()) : 640;
    const Uint32 height = parent ? Uint32(parent->GetHeight()) : 480;
    if (mPresets.empty())
        mPresets = PresetsFor(width, height);
    if (mHelpText.IsEmpty())
        for (Uint32 text : kSnapshotHelpTexts)
        {
            mHelpText.Append(cVYRLocalizedString(kVYRPhotoAlbumTextGroup, text, false).c_str());
            mHelpText.Append('\n');
        }
    const sPreset& last = mPresets.back();
    Sint32 x = 0, y = 0;
    cIKWWinMgr* manager = GetWinMgr();
    if (manager)
        manager->GetCursorPosInWindow(parent, x, y);
    // The right and bottom edges are computed from the left and top plus the full size rather than
    // by adding half again, so an odd width loses no pixel: 1365 puts the left edge 682 before the
    // cursor and the right edge 683 after it.
    SetArea(x - Sint32(last.width / 2), y - Sint32(last.height / 2),
            x - Sint32(last.width / 2) + Sint32(last.width),
            y - Sint32(last.height / 2) + Sint32(last.height));
    _KeepInsideParent();
    if (cIKWCursorManager* cursors = manager ? manager->GetCursorManager() : nullptr)
        SetCursor(cursors->FindCursor(kSnapshotCursor), true);
    // Set ahead of the base call, so an Init reached again from inside KWWin::Init returns at
    // once.
    mbInitialised = true;
    const bool result = KWWin::Init();
    CaptureMouse();
    SetFocus();
    // Selects the last preset, the whole parent. The area already has that size; this call brings
    // mPresetIndex into line with it, so the next press of space wraps round to the smallest.
    _SelectSize(Uint32(mPresets.size() - 1));
    return result;
}

bool cVYRWinSnapshotFrame::Shutdown()
{
    if (!mbInitialised)
        return true;
    mpFont.Reset();
    mbInitialised = false;
    return KWWin::Shutdown();
}

// Resizes around the frame's present centre, so the outline grows or shrinks in place and is then
// pushed back inside the parent. An index past the end picks the last preset.
void cVYRWinSnapshotFrame::_SelectSize(Uint32 index)
{
    if (mPresets.empty())
        return;
    mPresetIndex = std::min<Uint32>(index, Uint32(mPresets.size() - 1));
    KWRect area;
    GetArea(area);
    // The edges are added in 64 bits so that their sum cannot overflow before it is halved.
    const Sint32 centreX = Sint32((Sint64(area.left) + area.right) / 2);
    const Sint32 centreY = Sint32((Sint64(area.top) + area.bottom) / 2);
    const sPreset& preset = mPresets[mPresetIndex];
    const Sint32 left = centreX - Sint32(preset.width / 2);
    const Sint32 top = centreY - Sint32(preset.height / 2);
    SetArea(left, top, left + Sint32(preset.width), top + Sint32(preset.height));
    _KeepInsideParent();
    Invalidate();
}

// Moves the frame without resizing it. In a parent 1024 wide, a frame from 900 to 1220 gets dx =
// 1024 - 1220 = -196 and ends up from 704 to 1024. The left and top edges are tested first, so an
// overhang there is the one that is corrected.
void cVYRWinSnapshotFrame::_KeepInsideParent()
{
    cIKWWin* parent = GetParent();
    if (!parent)
        return;
    KWRect area;
    GetArea(area);
    const Sint32 width = parent->GetWidth(), height = parent->GetHeight();
    const Sint32 dx = area.left < 0 ? -area.left : width < area.right ? width - area.right : 0;
    const Sint32 dy = area.top < 0 ? -area.top : height < area.bottom ? height - area.bottom : 0;
    MoveTo(area.left + dx, area.top + dy);
}

bool cVYRWinSnapshotFrame::_Close()
{
    // DestroyChild may drop the last other reference to the frame, and GetWinMgr is still called
    // on it afterwards, so this reference keeps it alive until the method returns.
    const cKWRefPtr<cVYRWinSnapshotFrame> self(this);
    if (HasMouseCapture())
        ReleaseMouseCapture();
    if (cIKWWin* parent = GetParent())
    {
        parent->DestroyChild(this);
        if (cIKWWinMgr* manager = GetWinMgr())
            manager->SetFocus(parent);
    }
    return true;
}

bool cVYRWinSnapshotFrame::_Shoot(Uint32 modifiers)
{
    // A hidden frame already has a capture under way, so a second click or Enter must not post
    // another one.
    if (!IsVisible())
        return true;
    Hide();
    // Word1 of the message: 1 when no modifier was held, which closes the camera after the
    // picture, 0 to bring it back for another shot. The modifiers are read now because the capture
    // happens several messages later.
    const Uint32 closeAfter = (modifiers & kSnapshotModifierMask) == 0 ? 1 : 0;
    PostWinMsgFields(this, kVYRSnapshotCaptureMsg, closeAfter, 0, 0);
    KWPlayUISound(kVYRSnapshotShutterSound);
    return true;
}

bool cVYRWinSnapshotFrame::OnKeyDown(Uint32 key, Uint32 flags)
{
    // Space steps to the next size and wraps to the first. Digits set the picture quality in tens:
    // '0' is 48, so (48 * 5 - 235) * 2 = 10, and '9' is 57, which gives 100. Every key returns
    // true, including those that do nothing here.
    if (key == kSnapshotKeySpace)
        _SelectSize(mPresets.empty() || mPresetIndex + 1 >= mPresets.size() ? 0 : mPresetIndex + 1);
    else if (key == kSnapshotKeyEscape)
        _Close();
    else if (key == kSnapshotKeyEnter)
        _Shoot(flags);
    else if (key >= '0' && key <= '9')
        mQuality = Uint32(std::clamp<Sint32>((Sint32(key) * 5 - 235) * 2, 10, 100));
    return true;
}

bool cVYRWinSnapshotFrame::OnMouseDownL(Sint32, Sint32, Uint32 flags)
{
    return _Shoot(flags);
}

bool cVYRWinSnapshotFrame::OnMouseDownR(Sint32, Sint32, Uint32)
{
    return _Close();
}

bool cVYRWinSnapshotFrame::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    cIKWWin* parent = GetParent();
    if (!parent)
        return true;
    // The point arrives in the frame's own coordinates while MoveTo works in the parent's, so it
    // is converted before the frame is centred on it.
    MapPointToWindow(parent, x, y);
    MoveTo(x - GetWidth() / 2, y - GetHeight() / 2);
    _KeepInsideParent();
    return true;
}

bool cVYRWinSnapshotFrame::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type != kVYRSnapshotCaptureMsg)
        return KWWin::DoWinMsg(msg);
    // A modal album dialog and _Close both run below, and either may lead to the frame being
    // released while this method is still on the stack.
    const cKWRefPtr<cVYRWinSnapshotFrame> self(this);
    // Word2 counts the deliveries so far. Counts 0, 1 and 2 post the message again with one more,
    // and count 3 goes on to the capture, so the screen is read on the fourth delivery. Word1 is
    // passed along unchanged.
    if (msg.word2 < kCaptureDelay)
    {
        PostWinMsgFields(this, kVYRSnapshotCaptureMsg, Uint32(msg.word1), Uint32(msg.word2) + 1,
                         0);
        return true;
    }
    if (msg.word1 != 0)
    {
        _TakeSnapshot(true);
        _Close();
    }
    else
    {
        _TakeSnapshot(false);
        Show();
    }
    return true;
}

// A frame as large as its parent that lies up to 5 pixels off the corner in either direction snaps
// to the origin, so a full-size shot has no strip missing. A smaller frame is taken exactly where
// it stands.
KWRect cVYRWinSnapshotFrame::CaptureArea()
{
    KWRect area;
    GetScreenArea(area);
    cIKWWin* parent = GetParent();
    if (parent && GetWidth() == parent->GetWidth() && GetHeight() == parent->GetHeight() &&
        std::abs(area.left) < kSnapshotCornerSlack && std::abs(area.top) < kSnapshotCornerSlack)
        area = {0, 0, parent->GetWidth(), parent->GetHeight()};
    return area;
}

bool cVYRWinSnapshotFrame::_TakeSnapshot(bool closeAfter)
{
    // Stays null if a service is missing or a step fails. The album is still opened in that case,
    // but nothing is stored and the result is false.
    cKWRefPtr<cIKWBitmap> image;
    cKWRefPtr<cIKWGraphicDriverHost> host;
    cIKWGDriver* driver = nullptr;
    if (KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicDriverHostIID, host))
        driver = host->GetDriver();
    cKWRefPtr<cIKWGDriverScreenCapture> capture;
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    if (driver && driver->QueryInterface(kKWGDriverScreenCaptureIID, capture.AsPPVoid()) &&
        capture && system && system->CreateBitmap(image.AsOutParam()) && image)
    {
        // The picture is made the frame's size: a driver left to make its own takes the whole
        // screen's.
        const KWRect area = CaptureArea();
        const Sint32 width = area.right - area.left, height = area.bottom - area.top;
        // A given picture comes back without a reference of its own, or null for none.
        if (width <= 0 || height <= 0 ||
            !image->Create(Uint32(width), Uint32(height),
                           cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) ||
            capture->CaptureScreen(area.left, area.top, width, height, image.get()) != image.get())
            image.Reset();
        // The captured alpha is not relied on: every pixel is made opaque before the image is
        // saved.
        if (image)
            VYRMakeImageOpaque(image.get());
    }
    cIKWWinMgr* manager = GetWinMgr();
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    cKWRefPtr<cVYRPhotoAlbumDialog> dialog;
    dialog.Attach(cVYRPhotoAlbumDialog::Open(true, closeAfter, main, nullptr));
    if (!dialog)
        return false;
    bool stored = false;
    cPXString path;
    if (dialog->_SelectCurrentCityAlbum(true) && dialog->_NewPicturePath(path))
    {
        cPXString error;
        // A path handed out by the album is either filled and registered or deleted again, so a
        // failed capture or save leaves no file behind at that path.
        if (image && VYRSaveImageFile(image.get(), 1, path, mQuality, error))
            stored = dialog->_AddPictureForCurrentCity(path);
        else
            PXDeleteFile(path);
    }
    // A hidden album cannot be used: the picture is stored and the camera stays out.
    if (closeAfter)
        dialog->RunModal();
    else
        dialog->CloseAlbumWindow(dialog->GetWindow(), kVYRPhotoAlbumResult);
    return stored;
}

bool cVYRWinSnapshotFrame::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    const KWRect r = GetDrawRect();
    const Sint32 width = Sint32(Sint64(r.right) - r.left);
    const Sint32 height = Sint32(Sint64(r.bottom) - r.top);
    // The fill colour with its alpha forced to full, used for both the outline and the text.
    const Uint32 color = 0xff000000 | GetFillColorWord();
    if (context && width > 0 && height > 0)
    {
        context->SetColor(color);
        // Four one-pixel bars rather than a filled rectangle, which leaves the game visible
        // through the frame. Right and bottom are exclusive, so the right bar runs from width - 1
        // to width.
        context->FillRect({0, 0, width, 1});
        context->FillRect({0, 0, 1, height});
        context->FillRect({width - 1, 0, width, height});
        context->FillRect({0, height - 1, width, height});
    }
    cIKWBitmap* surface = GetDrawSurface();
    if (!mpFont || !surface || mHelpText.IsEmpty())
        return true;
    // The font draws straight to the surface, so pending context drawing is flushed first and the
    // text is bracketed by BeginExternal and EndExternal. The latter must be reached whenever the
    // former was called.
    if (context)
    {
        context->Flush();
        context->BeginExternal();
    }
    mpFont->BeginDraw(surface);
    Sint32 y = r.top + kSnapshotTextInset;
    const Sint32 line = std::max<Sint32>(mpFont->GetLineHeight(), 1);
    size_t start = 0;
    const std::string& text = mHelpText.str();
    // Draws only whole lines that fit above the lower inset. With a height of 120 and lines of 14,
    // y starts at 4 and may go up to 102, which makes eight lines. The smaller presets therefore
    // show less of the help text.
    while (start < text.size() && y + line <= r.bottom - kSnapshotTextInset)
    {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string::npos ? text.size() : end;
        mpFont->DrawText(surface, r.left + kSnapshotTextInset, y, text.data() + start,
                         Uint32(stop - start), MapColorValue(color), 0x8000000, nullptr, nullptr);
        y += line;
        start = stop + 1;
    }
    mpFont->EndDraw(surface);
    if (context)
        context->EndExternal();
    return true;
}

bool VYRShowSnapshotFrame(cIKWWin* parent, Uint32 presetNumber)
{
    if (!parent)
        return true;
    // The fixed window ID limits a parent to one camera: a frame that exists is shown and raised
    // instead of a second one being made.
    if (cIKWWin* shown = parent->GetChildByID(kVYRSnapshotFrameID))
    {
        shown->Show();
        shown->BringToFront();
        return true;
    }
    cKWRefPtr<cVYRWinSnapshotFrame> frame(
        new cVYRWinSnapshotFrame(parent->GetWinMgr(), parent->GetWinMgrContext()));
    // Must come before Init, which reads the parent's size and the cursor position relative to it.
    parent->AddChild(frame.get());
    frame->Init();
    frame->BringToFront();
    // Preset numbers count from 1, so 1 picks 160 by 120 and a number beyond the list picks the
    // whole parent. 0 keeps the full size that Init chose.
    if (presetNumber != 0)
        frame->_SelectSize(presetNumber - 1);
    parent->DoWinMsg({kKWWinMsgModalBegin, 0, 0, 0});
    return true;
}

// ORs the alpha bits in and leaves the colour bits alone: 0x00336699 becomes 0xff336699, and a
// 4-4-4-4 pixel 0x1234 becomes 0xf234. A format with no case here is left unchanged and still
// returns true.
bool VYRMakeImageOpaque(cIKWBitmap* image)
{
    if (!image || !image->Lock(kKWBitmapLockRenderTarget))
        return false;
    cKWPixelFormat format;
    image->GetPixelFormat(format);
    auto* bits = static_cast<Uint8*>(image->GetBits());
    const Uint32 width = image->GetWidth(), height = image->GetHeight(), pitch = image->GetPitch();
    for (Uint32 y = 0; bits && y < height; ++y)
    {
        // The pitch is in bytes and may exceed the pixel width, so rows are found through it
        // before the cast to the pixel type.
        Uint8* row = bits + size_t(y) * pitch;
        if (format.code == kKWPixelFormat_A1R5G5B5 || format.code == kKWPixelFormat_A4R4G4B4)
        {
            const Uint16 alpha = format.code == kKWPixelFormat_A1R5G5B5 ? 0x8000 : 0xf000;
            auto* pixels = reinterpret_cast<Uint16*>(row);
            for (Uint32 x = 0; x < width; ++x)
                pixels[x] |= alpha;
        }
        else if (format.code == kKWPixelFormat_A8R8G8B8)
        {
            auto* pixels = reinterpret_cast<Uint32*>(row);
            for (Uint32 x = 0; x < width; ++x)
                pixels[x] |= 0xff000000;
        }
    }
    image->Unlock(kKWBitmapLockRenderTarget);
    return true;
}
