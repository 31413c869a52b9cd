#pragma once

#include "framework/cIKWWinMsgTarget.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include "util/cKWVariant.h"

#include <map>
#include <vector>

class cIKWCursor;

// Objects the window attaches to itself while a fade runs: the start alpha (Uint8), the start
// time in milliseconds of the process clock (Uint32) and the duration (Sint32; negative for a
// fade-out, 0 when none runs). The last key marks a fade-out ghost.
constexpr Uint32 kKWWinFadeAlphaKey = 0xe6e998fb;
constexpr Uint32 kKWWinFadeStartKey = 0xe6e998fc;
constexpr Uint32 kKWWinFadeDurationKey = 0xe6e998fd;
constexpr Uint32 kKWWinFadeGhostKey = 0xe6e998fe;

// The window builder's colour that keys out the transparent pixels of pixel buffers.
constexpr Uint32 kKWColorTransparent = 0x08963f6c;

// Brackets of the surface for a pixel query, a fill and a plain copy.
constexpr Uint32 kKWWinLockPixelQuery = 0x800;
constexpr Uint32 kKWWinLockFill = 0x8001;
constexpr Uint32 kKWWinLockCopy = 0x8010;

// The base of every window: a reference-counted node of the window tree with an area, flags, a
// caption, a fill colour, attached objects and message filters. It registers with the window
// manager when it is made and leaves it when it is destroyed. Children are held front (hit
// first, drawn last) to back, one reference each; a walk over them keeps its list while the
// window writes to a copy, so that handlers may change the tree they are called from.
class KWWin : public cIKWWin
{
public:
    // With the program's window manager, when there is one.
    KWWin();
    // With the given manager (none: the window is not registered) and context.
    KWWin(cIKWWinMgr* manager, cKWKeyboardState* context);
    KWWin(const KWWin&) = delete;
    KWWin& operator=(const KWWin&) = delete;

    // Ids 1, kKWWinIID and kKWWinMsgTargetIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // Destroys the window when the count would fall below 1.
    Uint32 Release() override;

    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;

    cIKWWinMgr* GetWinMgr() override { return mpWinMgr; }
    bool SetWinMgr(cIKWWinMgr* manager) override;
    cKWKeyboardState* GetWinMgrContext() override { return mpWinMgrContext; }
    bool SetWinMgrContext(cKWKeyboardState* context) override;

    cIKWWin* GetRootWindow() override;
    cIKWWin* GetParent() override { return mpParent; }
    bool SetParent(cIKWWin* parent) override;
    Uint32 GetChildCount() override;
    bool AddChild(cIKWWin* child) override;
    bool RemoveChild(cIKWWin* child) override;
    bool DestroyWindow(cIKWWin* window) override;
    bool DestroyChild(cIKWWin* child) override;
    // Each child is handed over once, so that a manager that only records them during a
    // delivery does not keep the call going.
    bool DestroyAllChildren() override;
    bool HasChildWithID(Uint32 id) override;
    bool IsChild(cIKWWin* window) override;
    bool IsDescendantOf(cIKWWin* window) override;
    bool IsAncestorOf(cIKWWin* window) override;
    bool BringToFront() override;
    bool SendToBack() override;
    bool BringChildToFrontByID(Uint32 id) override;
    bool BringChildToFront(cIKWWin* child) override;
    bool SendChildToBack(cIKWWin* child) override;
    bool MoveChildForward(cIKWWin* child) override;
    bool MoveChildBackward(cIKWWin* child) override;
    bool MoveRelativeTo(cIKWWin* sibling, bool inFront) override;
    bool MoveChildRelativeTo(cIKWWin* child, cIKWWin* sibling, bool inFront) override;
    bool EnumChildren(Uint32 iid, KWWinEnumChildrenCallback callback, void* context) override;
    bool SortChildren(KWWinCompareCallback compare, void* context, bool sortAll) override;
    cIKWWin* GetChildByID(Uint32 id) override;
    cIKWWin* FindWindowByID(Uint32 id) override;
    bool GetChildByIDAs(Uint32 id, Uint32 iid, void** out) override;
    bool FindWindowByIDAs(Uint32 id, Uint32 iid, void** out) override;
    cIKWWin* WindowFromScreenPoint(Sint32 x, Sint32 y) override;
    cIKWWin* WindowFromPoint(Sint32 x, Sint32 y) override;
    cIKWWin* MouseWindowFromPoint(Sint32 x, Sint32 y) override;

    // Sizes, sums and edges are worked out in 64 bits and kept within 32, whatever a script gave.
    Sint32 GetWidth() override;
    Sint32 GetHeight() override;
    Sint32 GetLeft() override { return mArea.left; }
    Sint32 GetTop() override { return mArea.top; }
    Sint32 GetRight() override { return mArea.right; }
    Sint32 GetBottom() override { return mArea.bottom; }
    void GetArea(KWRect& out) override { out = mArea; }
    const KWRect* GetAreaRef() override { return &mArea; }
    void GetScreenArea(KWRect& out) override { out = mScreenArea; }
    const KWRect* GetScreenAreaRef() override { return &mScreenArea; }
    void SetWidth(Sint32 width) override;
    void SetHeight(Sint32 height) override;
    void SetSize(Sint32 width, Sint32 height) override;
    void SetAreaRect(const KWRect& area) override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    void MoveTo(Sint32 x, Sint32 y) override;
    void MoveBy(Sint32 dx, Sint32 dy) override;
    bool FitRectInside(KWRect& r, Sint32 margin) override;
    void ScreenToWindow(Sint32& x, Sint32& y) override;
    void WindowToScreen(Sint32& x, Sint32& y) override;
    bool MapPointToWindow(cIKWWin* other, Sint32& x, Sint32& y) override;
    bool ContainsScreenPoint(Sint32 x, Sint32 y) override;

    Uint32 GetID() override { return mID; }
    void SetID(Uint32 id) override { mID = id; }
    Uint32 GetSerialNumber() override { return mSerialNumber; }
    bool SetSerialNumber(Uint32 serial) override;
    bool GetFlag(Uint32 mask) override { return (mFlags & mask) != 0; }
    Uint32 SetFlag(Uint32 mask, bool on) override;
    void Show() override;
    void Hide() override;
    bool IsVisible() override { return GetFlag(kKWWinFlagVisible); }
    bool IsEnabled() override { return GetFlag(kKWWinFlagEnabled); }

    cIKWString& GetCaption() override { return mCaption; }
    void SetCaption(const cIKWString& text) override { mCaption.Copy(text); }

    cIPXWinKeyAccelerator* GetKeyAccelerator() override { return mKeyAccelerator.get(); }
    void SetKeyAccelerator(cIPXWinKeyAccelerator* accelerator) override;
    bool ProcessKeyAccelerator(const KWWinMsg& msg) override;

    Uint32 GetPosKey() override { return mPosKey; }
    void SetPosKey(Uint32 key) override { mPosKey = key; }
    bool HasPosKey(Sint32 x, Sint32 y) override { return MakePosKey(x, y) == mPosKey; }
    Uint32 MakePosKey(Sint32 x, Sint32 y) override;
    cIKWWin* GetChildByPosKey(Sint32 x, Sint32 y) override;

    bool RouteMouseMsg(KWWinMsg& msg) override;

    void SetNotifyTarget(cIKWWin* target) override { mpNotifyTarget = target; }
    cIKWWin* GetNotifyTarget() override { return mpNotifyTarget; }

    bool OnDraw() override { return true; }
    bool Redraw() override;
    void UpdateScreenArea() override;
    void MarkDirty() override { mDirty = 1; }
    void Invalidate() override;
    cIKW2DDrawContext* GetDrawContext() override { return mpDrawContext; }
    cIKWBitmap* GetDrawSurface() override { return mpDrawSurface; }
    void UpdateDrawSurface() override;
    void UpdateDrawSurfaceTree() override;
    void UpdateSurfaceRect() override;
    void UpdateSurfaceRectTree() override;
    const KWRect* GetSurfaceRectRef() override { return &mBufferRect; }
    // A buffer the 2D service refuses leaves the window drawing unbuffered.
    bool EnablePixelBuffer(bool on) override;
    cIKWBitmap* GetPixelBuffer() override { return mPixelBuffer.get(); }

    bool GetFillColor(Uint32& out) override;
    Uint32 MapFillColor() override;
    void GetFillColorRGB(Uint8& red, Uint8& green, Uint8& blue) override;
    bool SetFillColorPacked(Uint32 rgb) override;
    void SetFillColorNative(Uint32 pixel) override;
    void SetFillColor(Uint8 red, Uint8 green, Uint8 blue) override;
    Uint32 MapColor(Uint8 red, Uint8 green, Uint8 blue) override;
    void SetFadeTimes(Sint32 fadeInMs, Sint32 fadeOutMs) override;
    void GetFadeTimes(Sint32& fadeInMs, Sint32& fadeOutMs) override;
    void SetTransparentColor(Uint32 color) override { mTransparentColor = color; }
    void GetTransparentColor(Uint32& out) override { out = mTransparentColor; }

    bool GetAttachedObject(Uint32 key, cIKWUnknown** out) override;
    bool SetAttachedObject(Uint32 key, cIKWUnknown* object) override;
    bool EnumAttachedObjects(KWWinEnumAttachedCallback callback, void* context) override;

    bool AddMsgFilter(cIKWWinMsgFilter* filter) override;
    bool RemoveMsgFilter(cIKWWinMsgFilter* filter) override;

    void SetSizePt(const KWPoint& size) override { SetSize(size.x, size.y); }
    void CenterInRect(const KWRect& r) override;
    void CenterInRectRef(const KWRect* r) override;
    bool ContainsPoint(Sint32 x, Sint32 y) override;
    bool ContainsParentPoint(Sint32 x, Sint32 y) override;

    bool Draw() override;
    bool BlitPixelBuffer() override;
    void SetFillColorWord(Uint32 rgb) override { mFillColor = rgb; }
    Uint32 GetFillColorWord() override { return mFillColor; }
    Uint32 MapColorValue(Uint32 rgb) override;
    Uint32 UnmapColor(Uint32 pixel) override;

    bool OnChar(Uint8) override { return false; }
    bool OnKeyDown(Uint32, Uint32) override { return false; }
    bool OnKeyUp(Uint32, Uint32) override { return false; }
    // A hidden window passes the focus on to its notify target.
    bool OnFocusGained(cIKWWin* previous) override;
    bool OnFocusLost(cIKWWin*) override { return false; }
    bool OnMouseDownL(Sint32, Sint32, Uint32) override { return false; }
    bool OnMouseDownR(Sint32, Sint32, Uint32) override { return false; }
    bool OnMouseUpL(Sint32, Sint32, Uint32) override { return false; }
    bool OnMouseUpR(Sint32, Sint32, Uint32) override { return false; }
    bool OnMouseMove(Sint32, Sint32, Uint32) override { return false; }
    bool OnMouseWheel(Sint32, Sint32, Uint32, Sint32) override { return false; }
    bool OnCaptureChanged(cIKWWin*, cIKWWin*) override { return false; }
    bool OnMouseEnter(cIKWWin*) override { return false; }
    bool OnMouseLeave(cIKWWin*) override { return false; }
    bool OnNotification(Uint32, Uint32) override { return false; }

    bool SendWinMsgFields(cIKWWin* target, Uint32 type, Uint32 word1, Uint32 word2,
                          Uint32 word3) override;
    bool SendWinMsg(cIKWWin* target, const KWWinMsg& msg) override;
    bool PostWinMsgFields(cIKWWin* target, Uint32 type, Uint32 word1, Uint32 word2,
                          Uint32 word3) override;
    // False without a manager, which alone can deliver it.
    bool PostWinMsg(cIKWWin* target, const KWWinMsg& msg) override;

    bool IsPointTransparent(Sint32 x, Sint32 y) override;
    bool CreatePixelBuffer(Sint32 width, Sint32 height) override;

    bool PropagatePixelBuffers(bool on);
    bool ClearPixelBuffer();
    // The key is the window builder's colour for pixel-buffer transparency.
    bool SetPixelBufferColorKey(bool on);
    void StartFade(Uint8 startAlpha, Sint32 durationMs);
    void UpdateFadeAlpha();
    bool IsFading();

    bool IsInitialized() const { return (mFlags & kKWWinFlagInitialized) != 0; }
    // Where the window lies on the surface it draws on; the draw context's origin is its corner.
    const KWRect& GetDrawRect() const { return mDrawRect; }
    void SetInitializedFlag(bool on);
    void SetDragAnchor(Sint32 x, Sint32 y);
    void InvalidateParents();

    // Forwarded to the window manager.
    cIKWWin* SetFocus();
    cIKWWin* GetFocusWindow();
    bool CaptureMouse();
    bool HasMouseCapture();
    bool ReleaseMouseCapture();
    // The cursor shown while the mouse is over the window, without a reference; none shows the
    // cursor manager's default.
    void SetCursor(cIKWCursor* cursor, bool applyNow);
    cIKWCursor* GetCursor() const { return mpCursor; }
    void ApplyCursor();
    // Without a manager every window counts as live.
    bool IsWindow(cIKWWin* window);

protected:
    ~KWWin() override;

    // Sets the flag word without any side effect.
    void SetFlagsWord(Uint32 flags) { mFlags = flags; }
    Uint32 GetFlagsWord() const { return mFlags; }
    // Shares the buffer with this window, which keeps a reference of its own.
    void AdoptPixelBuffer(cIKWBitmap* buffer) { mPixelBuffer = buffer; }

private:
    // One list of children with the number of walks going over it.
    struct sChildList
    {
        std::vector<cIKWWin*> children;
        Uint32 walkers = 0;
    };

    // Holds the window's current list for the length of a walk.
    class cChildWalk
    {
    public:
        explicit cChildWalk(KWWin& window);
        ~cChildWalk();
        cChildWalk(const cChildWalk&) = delete;
        cChildWalk& operator=(const cChildWalk&) = delete;
        const std::vector<cIKWWin*>& Children() const { return mpList->children; }

    private:
        KWWin& mWindow;
        sChildList* mpList;
    };

    // The message-target role hands tick records on as window messages.
    class cMsgTarget final : public cIKWWinMsgTarget
    {
    public:
        explicit cMsgTarget(KWWin& window) : mWindow(window) {}
        bool QueryInterface(Uint32 iid, void** out) override;
        Uint32 AddRef() override { return mWindow.AddRef(); }
        Uint32 Release() override { return mWindow.Release(); }
        bool DoMessage(KWTickMessage* record) override;

    private:
        KWWin& mWindow;
    };

    void _Register();
    sChildList* _BeginChildIteration();
    void _EndChildIteration(sChildList* list);
    // The current list, copied first while walks are going over it.
    std::vector<cIKWWin*>& _GetChildListForWrite();
    // Offers the record to the filters in order; true when one consumed it.
    bool _CallFilters(const KWWinMsg& msg);
    // Passes the focus to the notify target when this window holds it.
    void _PassFocusOn();
    // Marks and queues the visible descendants drawn in passes of their own.
    void _QueueSeparatePasses(cIKWWin* window);
    void _QueueForPass(cIKWWin* window);
    // Left and top of the ancestors up to, not including, the first with its own buffer.
    void _OffsetToBuffer(Sint64& dx, Sint64& dy);
    bool _AncestorsVisible();
    void _SetFadeAlpha(Uint8 alpha);
    // The value attached under the key, when it is a variant.
    cKWRefPtr<cKWVariant> _FadeValue(Uint32 key);
    Sint32 _FadeDuration();
    static Sint32 _Clamped(Sint64 value);

    cIKWWinMgr* mpWinMgr = nullptr;
    cIKWCursor* mpCursor = nullptr;
    cKWKeyboardState* mpWinMgrContext = nullptr;
    Uint32 mRefCount = 0;
    Uint32 mID = 0;
    KWRect mScreenArea;
    KWRect mBufferRect;
    KWRect mDrawRect;
    sChildList* mpChildren;
    cIKWWin* mpParent = nullptr;
    cIKWWin* mpNotifyTarget = nullptr;
    cPXString mCaption;
    cKWRefPtr<cIKWBitmap> mPixelBuffer;
    cIKWBitmap* mpDrawSurface = nullptr;
    cIKW2DDrawContext* mpDrawContext = nullptr;
    Uint8 mDirty = 1;
    Uint8 mDrawsIntoBuffer = 0;
    cKWRefPtr<cIPXWinKeyAccelerator> mKeyAccelerator;
    std::map<Uint32, cKWRefPtr<cIKWUnknown>> mAttached;
    std::vector<cKWRefPtr<cIKWWinMsgFilter>> mFilters;
    std::vector<cKWRefPtr<cIKWWinMsgFilter>> mPendingFilterRemovals;
    Uint8 mFilterWalk = 0;
    Sint32 mFadeInMs = 500;
    Sint32 mFadeOutMs = 500;
    Uint32 mPosKey = 0;
    Sint32 mDragAnchorX = 0;
    Sint32 mDragAnchorY = 0;
    KWRect mArea;
    KWRect mBlitRect;
    Uint32 mFlags = kKWWinDefaultFlags;
    Uint32 mSerialNumber = 0;
    Uint32 mTransparentColor = 0xffffffff;
    Uint32 mFillColor = 0;
    cMsgTarget mMsgTarget{*this};
};
