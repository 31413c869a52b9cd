/*
 * Runs drag and drop between windows, being at once the window that shows the dragged image, the
 * holder of the mouse capture and a message filter on registered source windows. A left press in a
 * source arms a pending record; the next move captures the mouse, and once the cursor has gone far
 * enough OnMouseMove begins the drag, follows the cursor and looks for a target. The target and
 * the source are told of each stage by messages that carry the shared record. A receiver may end
 * the drag while handling one, so OnMouseMove tests the state again before going on.
 */
#include "ui/controls/KWWinDragMgr.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/cIKWCOM.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <algorithm>
#include <cstdlib>

namespace
{

constexpr Uint32 kDragEscapeKey = 27;
// The drag window is drawn blended over whatever lies below it.
constexpr Uint32 kDragWindowFlags =
    kKWWinFlagPixelBufferErase | kKWWinFlagPixelBufferTransparent | kKWWinFlagAlphaBlend;

// Carries the search through EnumChildren's context pointer. The point is compared with screen
// areas; source and dragWindow are left out along with their children.
struct sDragTargetSearch
{
    cIKWWin* source;
    cIKWWin* dragWindow;
    Sint32 x;
    Sint32 y;
    cIKWWin* found;
};

bool DragTargetTest(cIKWWin*, Uint32, void* child, void* context);

void DragTestChildren(cIKWWin* parent, sDragTargetSearch& search)
{
    parent->EnumChildren(kKWWinIID, &DragTargetTest, &search);
}

// A passing child replaces an earlier one and its own children are tried in turn, so the last
// passing window in child order at the deepest level wins.
bool DragTargetTest(cIKWWin*, Uint32, void* child, void* context)
{
    auto* window = static_cast<cIKWWin*>(child);
    auto& search = *static_cast<sDragTargetSearch*>(context);
    if (window == search.source || window == search.dragWindow)
        return true;
    // A window that fails here hides its whole subtree, since its children are not tried.
    if (!window->GetFlag(kKWWinFlagVisible) || !window->GetFlag(kKWWinFlagAcceptFocus) ||
        window->GetFlag(kKWWinFlagIgnoreMouse))
        return true;
    KWRect area;
    window->GetScreenArea(area);
    if (search.x < area.left || search.x >= area.right || search.y < area.top ||
        search.y >= area.bottom)
        return true;
    search.found = window;
    DragTestChildren(window, search);
    return true;
}

} // namespace

cIKWUnknown* KWWinDragMgr::Create()
{
    auto* manager = new KWWinDragMgr();
    return static_cast<cIKWSystemService*>(manager->GetServiceInterface());
}

KWWinDragMgr::KWWinDragMgr()
{
    _SetUp();
}

KWWinDragMgr::KWWinDragMgr(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context)
{
    _SetUp();
}

void KWWinDragMgr::_SetUp()
{
    SetArea(0, 0, kNoImageSize, kNoImageSize);
}

KWWinDragMgr::~KWWinDragMgr()
{
    mDragSources.clear();
}

bool KWWinDragMgr::QueryInterface(Uint32 iid, void** out)
{
    switch (iid)
    {
        case kKWWinIID:
            *out = static_cast<cIKWWin*>(this);
            break;
        case kKWSystemServiceIID:
            *out = static_cast<cIKWSystemService*>(&mServicePart);
            break;
        case kKWWinDragMgrIID:
            *out = static_cast<cIKWWinDragMgr*>(&mDragPart);
            break;
        case kKWWinMsgFilterIID:
            *out = static_cast<cIKWWinMsgFilter*>(&mFilterPart);
            break;
        default:
            return false;
    }
    AddRef();
    return true;
}

// Life cycle

bool KWWinDragMgr::Init()
{
    if (!mInitialised)
    {
        mInitialised = 1;
        if (!mRecord)
            mRecord = std::make_unique<KWWinDragRecord>();
    }
    SetFlag(kDragWindowFlags, true);
    return KWWin::Init();
}

bool KWWinDragMgr::Shutdown()
{
    if (!mInitialised)
        return false;
    mInitialised = 0;
    mRecord.reset();
    // The filters stay in the windows' lists; with the manager stopped they arm nothing.
    mDragSources.clear();
    return KWWin::Shutdown();
}

// Drags

void KWWinDragMgr::cDragPart::InitDragRecord(KWWinDragRecord* record, Uint32 kind,
                                             const cKWVariant& data, cIKWWin* source, Uint32 button,
                                             Sint32 hotX, Sint32 hotY, cIKWBitmap* image,
                                             cIKWBitmap* altImage)
{
    if (!record)
        return;
    // Fills a caller's record for StartDrag. The hot point is in the source's coordinates, a null
    // image leads to a snapshot of the source later, and StartDrag ignores a record of kind 0.
    record->kind = kind;
    record->data.Assign(data);
    record->source = source;
    record->button = button;
    record->hotX = hotX;
    record->hotY = hotY;
    record->image = image;
    record->altImage = altImage;
    record->target.Reset();
    record->cursorX = 0;
    record->cursorY = 0;
    record->imageChoice = 0;
    record->pending = 0;
}

bool KWWinDragMgr::StartDrag(const KWWinDragRecord* record, bool pending)
{
    if (!mInitialised)
        return false;
    // The old drag is cancelled before the record is overwritten, so its windows get the cancel
    // with their own data. A null record or a kind of 0 stops at that and still returns true.
    CancelDrag();
    if (record && record->kind != 0 && mRecord)
    {
        *mRecord = *record;
        mRecord->pending = pending ? 1 : 0;
        if (!pending)
            _ShowDragWindow();
    }
    return true;
}

bool KWWinDragMgr::CancelDrag()
{
    if (!mInitialised)
        return false;
    if (IsDragging())
    {
        // A drag that never began ends silently.
        if (!mRecord->pending)
            _Send(kKWWinDragMsgCancel);
        mRecord->Reset();
    }
    // Capture goes after the reset, because losing it can lead to OnCaptureChanged, which would
    // cancel a drag that still ran and send the message twice.
    if (HasMouseCapture())
        ReleaseMouseCapture();
    return true;
}

bool KWWinDragMgr::Drop()
{
    if (!mInitialised)
        return false;
    if (mRecord)
    {
        // The record is reset only after delivery, as the message points to it. The capture and
        // the drag window are left to the next OnMouseMove and OnDraw.
        _Send(kKWWinDragMsgDrop);
        mRecord->Reset();
    }
    return true;
}

void KWWinDragMgr::_Send(Uint32 type)
{
    if (!mRecord)
        return;
    // The record may be reset by a receiver; the windows are held for the whole delivery.
    const cKWRefPtr<cIKWWin> target = mRecord->target;
    const cKWRefPtr<cIKWWin> source = mRecord->source;
    // The message holds a pointer to the record itself, meant for use during delivery. Coordinates
    // pass through Uint32, so -5 arrives as 0xfffffffb with no sign bits above it on a 64-bit
    // build.
    const KWWinMsg msg{type, reinterpret_cast<std::uintptr_t>(mRecord.get()),
                       static_cast<std::uintptr_t>(static_cast<Uint32>(mRecord->cursorX)),
                       static_cast<std::uintptr_t>(static_cast<Uint32>(mRecord->cursorY))};
    for (cIKWWin* window : {target.get(), source.get()})
    {
        // Asked again for each window, as the first receiver may have destroyed the second. The
        // target comes first; the source is told even without a target.
        cIKWWinMgr* manager = GetWinMgr();
        if (window && manager && manager->IsWindow(window))
            window->DoWinMsg(msg);
    }
}

void KWWinDragMgr::_ShowDragWindow()
{
    cIKWWinMgr* manager = GetWinMgr();
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    if (!main || GetParent() == main)
        return;
    // Maps the press point from the source into the main window and puts the drag window's corner
    // there; OnMouseMove then shifts it by the hot point. With the source at (100, 50) and a hot
    // point of (5, 8) it starts at (105, 58).
    Sint32 x = mRecord->hotX, y = mRecord->hotY;
    if (cIKWWin* source = mRecord->source.get())
        source->MapPointToWindow(main, x, y);
    MoveTo(x, y);
    if (cIKWBitmap* image = mRecord->image.get())
        SetSize(Sint32(std::min<Uint32>(image->GetWidth(), 0x7fffffff)),
                Sint32(std::min<Uint32>(image->GetHeight(), 0x7fffffff)));
    else
        SetSize(kNoImageSize, kNoImageSize);
    main->AddChild(this);
}

void KWWinDragMgr::_CaptureImage()
{
    cIKWWin* source = mRecord->source.get();
    cIKWBitmap* buffer = source ? source->GetPixelBuffer() : nullptr;
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWBitmap> image;
    // Copies the source's pixel buffer into a new bitmap with alpha. If a step of this condition
    // fails the record gets no snapshot, and the next move tries again.
    if (buffer && com && com->GetClassObject(kKWBitmapCID, kKWBitmapIID, image.AsPPVoid()) &&
        image->Create(buffer->GetWidth(), buffer->GetHeight(),
                      cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
    {
        image->Clear(0, nullptr);
        KWRect whole;
        buffer->GetBounds(whole);
        if (buffer->Lock(kKWBitmapLockRenderSource))
        {
            if (image->Lock(kKWBitmapLockWrite))
            {
                image->Blit(buffer, &whole, &whole, nullptr);
                image->Unlock(kKWBitmapLockWrite);
            }
            buffer->Unlock(kKWBitmapLockRenderSource);
        }
        mRecord->image = image;
        mRecord->altImage = image;
        SetSize(Sint32(std::min<Uint32>(image->GetWidth(), 0x7fffffff)),
                Sint32(std::min<Uint32>(image->GetHeight(), 0x7fffffff)));
    }
    // Runs on failure too, so that a buffer switched on at the start of the drag is not left on.
    if (source)
        source->SetFlag(kKWWinFlagPixelBuffer, mSavedSourcePixelBuffer != 0);
}

void KWWinDragMgr::_FindTarget()
{
    cIKWWinMgr* manager = GetWinMgr();
    sDragTargetSearch search{mRecord->source.get(), this, 0, 0, nullptr};
    if (manager)
        manager->GetCursorPos(search.x, search.y);
    // Climbs from the source's parent and stops at the first ancestor with a hit below it, so near
    // windows win over distant ones. Without a source there is no target.
    for (cIKWWin* w = search.source ? search.source->GetParent() : nullptr; w && !search.found;
         w = w->GetParent())
        DragTestChildren(w, search);
    mRecord->target = search.found;
}

// Input of the drag window

bool KWWinDragMgr::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (!IsDragging())
    {
        // Also lets go of a capture still held after a drop.
        CancelDrag();
        return true;
    }
    KWWinDragRecord& record = *mRecord;
    if (record.pending && record.source)
    {
        // The drag begins once the cursor, taken into the source, is more than 3 pixels away
        // from the press point.
        Sint32 sx = x, sy = y;
        MapPointToWindow(record.source.get(), sx, sy);
        // Both distances must stay within the limit: from a press at (10, 10), a cursor at (13, 7)
        // keeps waiting and one at (14, 10) begins. Sint64 keeps the subtraction from overflowing.
        if (std::abs(Sint64(sx) - record.hotX) <= kBeginDistance &&
            std::abs(Sint64(sy) - record.hotY) <= kBeginDistance)
            return true;
        // Cleared before the begin message, so that a cancel from within it is announced and not
        // silent.
        record.pending = 0;
        _Send(kKWWinDragMsgBegin);
        if (!IsDragging())
            return true;
        // The snapshot reads the source's pixel buffer, so it is switched on here, and the former
        // setting is remembered for _CaptureImage to restore.
        mSavedSourcePixelBuffer = record.source->GetFlag(kKWWinFlagPixelBuffer) ? 1 : 0;
        record.source->SetFlag(kKWWinFlagPixelBuffer, true);
        _ShowDragWindow();
        SetFocus();
        return true;
    }
    if (record.pending)
        record.pending = 0;

    if (!record.image || !record.altImage)
        _CaptureImage();
    // Local coordinates change as the window moves, so the hot point is the fixed reference: a hot
    // point of (5, 8) and a cursor at (9, 8) move the window by (4, 0), which brings the hot point
    // under the cursor.
    const Sint64 dx = Sint64(x) - record.hotX, dy = Sint64(y) - record.hotY;
    if (dx != 0 || dy != 0)
        MoveBy(Sint32(std::clamp<Sint64>(dx, -0x7fffffff, 0x7fffffff)),
               Sint32(std::clamp<Sint64>(dy, -0x7fffffff, 0x7fffffff)));
    record.cursorX = x;
    record.cursorY = y;
    const cKWRefPtr<cIKWWin> old = record.target;
    record.target.Reset();
    _FindTarget();
    const cKWRefPtr<cIKWWin> now = record.target;
    if (old && old != now)
    {
        // The leave goes to the old target while the record names it.
        record.target = old;
        _Send(kKWWinDragMsgLeave);
        if (!IsDragging())
            return true;
        record.target = now;
    }
    if (now && now != old)
    {
        _Send(kKWWinDragMsgEnter);
        if (!IsDragging())
            return true;
    }
    if (record.source)
        _Send(kKWWinDragMsgOver);
    return true;
}

bool KWWinDragMgr::OnKeyDown(Uint32 key, Uint32)
{
    if (key == kDragEscapeKey && IsDragging())
        CancelDrag();
    return true;
}

bool KWWinDragMgr::OnMouseDownL(Sint32, Sint32, Uint32)
{
    if (IsDragging())
        CancelDrag();
    return true;
}

bool KWWinDragMgr::OnMouseDownR(Sint32, Sint32, Uint32)
{
    if (IsDragging())
        CancelDrag();
    return true;
}

bool KWWinDragMgr::OnMouseUpL(Sint32, Sint32, Uint32)
{
    // Only the button that started the drag ends it; a drag still pending was just a click and is
    // cancelled silently.
    if (IsDragging() && mRecord->button == kKWWinDragButtonLeft)
    {
        if (mRecord->pending)
            CancelDrag();
        else
            Drop();
    }
    return true;
}

bool KWWinDragMgr::OnMouseUpR(Sint32, Sint32, Uint32)
{
    if (IsDragging() && mRecord->button == kKWWinDragButtonRight)
    {
        if (mRecord->pending)
            CancelDrag();
        else
            Drop();
    }
    return true;
}

bool KWWinDragMgr::OnMouseWheel(Sint32, Sint32, Uint32, Sint32)
{
    return false;
}

bool KWWinDragMgr::OnCaptureChanged(cIKWWin*, cIKWWin* newCapture)
{
    if (newCapture != static_cast<cIKWWin*>(this) && IsDragging())
        CancelDrag();
    return true;
}

bool KWWinDragMgr::OnDraw()
{
    if (!IsDragging())
    {
        // The drag window leaves its parent here, at the first draw after the drag has ended, not
        // in Drop or CancelDrag.
        if (cIKWWin* parent = GetParent())
            parent->RemoveChild(this);
        return true;
    }
    cIKWBitmap* image = mRecord->imageChoice == 1 ? mRecord->altImage.get() : mRecord->image.get();
    cIKW2DDrawContext* context = GetDrawContext();
    if (image && context)
    {
        KWRect bounds;
        image->GetBounds(bounds);
        context->DrawBitmap(image, bounds, bounds);
    }
    return true;
}

// Drag sources

bool KWWinDragMgr::IsDragSource(cIKWWin* window) const
{
    return std::any_of(mDragSources.begin(), mDragSources.end(),
                       [&](const cKWRefPtr<cIKWWin>& held) { return held.get() == window; });
}

bool KWWinDragMgr::EnableDragSourceByID(Uint32 windowID, cIKWWin* root, bool on)
{
    if (!root)
    {
        cIKWWinMgr* manager = GetWinMgr();
        root = manager ? manager->GetMainWindow() : nullptr;
    }
    cIKWWin* window = root ? root->FindWindowByID(windowID) : nullptr;
    if (!window)
        return false;
    return EnableDragSource(window, on);
}

bool KWWinDragMgr::EnableDragSource(cIKWWin* window, bool on)
{
    if (!window)
        return true;
    const auto found =
        std::find_if(mDragSources.begin(), mDragSources.end(),
                     [&](const cKWRefPtr<cIKWWin>& held) { return held.get() == window; });
    if (on)
    {
        // Turning on returns whether the window was registered already, so a first registration
        // gives false; turning off returns true. The early return also keeps the filter from being
        // added twice.
        if (found != mDragSources.end())
            return true;
        window->AddMsgFilter(&mFilterPart);
        mDragSources.emplace_back(window);
        return false;
    }
    if (found != mDragSources.end())
    {
        // The filter goes first, because the erased entry may hold the last reference to the
        // window.
        window->RemoveMsgFilter(&mFilterPart);
        mDragSources.erase(found);
    }
    return true;
}

bool KWWinDragMgr::FilterWinMsg(cIKWWin* window, const KWWinMsg& msg)
{
    if (!IsDragSource(window))
        return false;
    switch (msg.type)
    {
        case kKWWinMsgKeyDown:
            if (IsDragging())
                CancelDrag();
            break;
        case kKWWinMsgLButtonDown:
        {
            KWWinDragRecord record;
            const cKWVariant data(static_cast<cIKWUnknown*>(window));
            // The low 16 bits of each word are read as a signed coordinate: 0xfffe becomes -2.
            mDragPart.InitDragRecord(&record, kKWWinDragKindWindow, data, window,
                                     kKWWinDragButtonLeft,
                                     Sint32(Sint16(Uint16(msg.word1 & 0xffff))),
                                     Sint32(Sint16(Uint16(msg.word2 & 0xffff))), nullptr, nullptr);
            StartDrag(&record, true);
            break;
        }
        case kKWWinMsgLButtonUp:
            CancelDrag();
            break;
        case kKWWinMsgMouseMove:
            // Capture waits for the first move, so a plain click stays with the source; from then
            // on moves reach OnMouseMove directly.
            if (IsDragging())
                CaptureMouse();
            break;
        default:
            break;
    }
    return false;
}
