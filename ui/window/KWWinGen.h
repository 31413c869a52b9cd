#pragma once

#include "ui/window/KWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "util/cKWRefPtr.h"

#include <map>

class cIKWBitmap;
class cIKWCursor;
class cIKWWinGenHandler;
class KWWinGenTitleBar;

// Messages the generic window sends its handler.
constexpr Uint32 kKWWinGenMsgPreDraw = 0xa2bf8acd;
constexpr Uint32 kKWWinGenMsgDrawn = 0xa2bf8ace;
constexpr Uint32 kKWWinGenMsgDrawnLate = 0xa2bf8acf;
constexpr Uint32 kKWWinGenMsgShutdown = 0xa2bf8ad1;
constexpr Uint32 kKWWinGenMsgSizeQuery = 0xa2bf8ad2;
constexpr Uint32 kKWWinGenMsgLayout = 0xa2bf8ad3;
constexpr Uint32 kKWWinGenMsgHitTest = 0xa2bf8ad4;
constexpr Uint32 kKWWinGenMsgAttached = 0xa2bf8ad5;
constexpr Uint32 kKWWinGenMsgDetached = 0xa2bf8ad6;
// Also the notification that asks the window with the id in word 1 for its size pass.
constexpr Uint32 kKWWinGenMsgAttachedLate = 0xa2bf8ad8;

// The generic dialog and panel window: a framed window with a background, margins round its
// client area, moving by its title bar and resizing by its edges, Escape and Alt+F4 for closing,
// and a message handler through which game code gives it its behaviour.
class KWWinGen : public KWWin
{
public:
    // The window as its generic interface, with a count of 0.
    static cIKWUnknown* Create();
    KWWinGen();
    KWWinGen(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    bool ContainsScreenPoint(Sint32 x, Sint32 y) override;
    void SetCaption(const cIKWString& text) override;
    bool OnDraw() override;
    bool ContainsPoint(Sint32 x, Sint32 y) override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnNotification(Uint32 code, Uint32 senderId) override;
    // Kept as the window's own cursor, shown over the client area.
    void SetGenCursor(cIKWCursor* cursor, bool applyNow);
    virtual bool SetMsgHandler(cIKWWinGenHandler* handler);

    cIKWWinGen* GetGenInterface() { return &mPart; }

    // The client rect for a window of this size, and the window rect around a client rect.
    void ComputeClientRect(Sint32 width, Sint32 height, KWRect& out);
    void WindowRectFromClient(const KWRect& client, KWRect& out);
    // Asks the handler for size limits and tells it the layout; false without a handler.
    bool UpdateSize();
    void LayoutFrameChildren();
    // The frame zone under a window-local point: 0 none, 1 move, 2 to 9 the edges and corners.
    Uint32 HitTestFrame(Sint32 x, Sint32 y);
    // Ends the modal run with the id, or asks the parent to destroy the window.
    bool Close(Uint32 id);
    bool CreateSideBar();
    bool RemoveSideBar();
    Uint32 GetDragMode() const { return mDragMode; }
    Uint32 GetHoverMode() const { return mHoverMode; }
    void GetMinSize(Sint32& width, Sint32& height) const;

protected:
    ~KWWinGen() override;

private:
    class cGenPart final : public cIKWWinGen
    {
    public:
        explicit cGenPart(KWWinGen& gen) : mGen(gen) {}
        bool QueryInterface(Uint32 iid, void** out) override { return mGen.QueryInterface(iid, out); }
        Uint32 AddRef() override { return mGen.AddRef(); }
        Uint32 Release() override { return mGen.Release(); }

        cIKWWin* GetWindow() override { return &mGen; }
        Uint32 GetClassID() override { return kKWWinGenCID; }
        bool GetGenFlag(Uint32 mask) override { return (mGen.mGenFlags & mask) != 0; }
        bool SetGenFlag(Uint32 mask, bool on) override;
        bool SetMsgHandler(cIKWWinGenHandler* handler) override;
        cIKWWinGenHandler* GetMsgHandler() override { return mGen.mpHandler.get(); }
        bool QueryMsgHandler(Uint32 iid, void** out) override;
        bool GetClientRect(KWRect& out) override;
        bool SetClientRect(const KWRect& rect) override;
        bool SetImage(cIKWBitmap* image) override;
        bool SetImageAndBltType(Uint32 bltType, cIKWBitmap* image) override;
        bool GetImage(cIKWBitmap** out) override;
        bool GetImageAndBltType(Uint32& bltType, cIKWBitmap*& image) override;
        bool SetBltType(Uint32 bltType) override;
        bool GetBltType(Uint32& bltType) override;
        bool SetNamedObject(Uint32 key, cIKWUnknown* object) override;
        bool SetUserData(Uint32 value) override;
        bool SetUserDataAt(Uint32 index, Uint32 value) override;
        bool QueryNamedObject(Uint32 key, Uint32 iid, void** out) override;
        Uint32 GetUserData() override { return mGen.mUserData; }
        bool GetUserDataAt(Uint32 index, Uint32& out) override;
        bool RemoveNamedObject(Uint32 key) override;
        bool SetGuttersAlias(Uint8 x, Uint8 y) override { return SetGutters(x, y); }
        bool SetGutters(Uint8 x, Uint8 y) override;
        bool GetGutterRect(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) override;
        bool GetGutters(Uint32& x, Uint32& y) override;
        bool AddFlatRect(Uint32 id, Uint8 style, Uint8 edges, const KWRect& area) override;
        bool AddDivider(Uint32 id, Sint32 y) override;
        bool DestroyChildByID(Uint32 id) override;

    private:
        KWWinGen& mGen;
    };

    void _Construct();
    // Offers the message to HandleMsg, then HandleMsgFields; true when either took it.
    bool _SendHandler(Uint32 type, std::uintptr_t word1 = 0, std::uintptr_t word2 = 0,
                      std::uintptr_t word3 = 0);
    // The window size for a new size once the handler's limits apply to its client rect.
    void _ApplySizeLimits(Sint64& width, Sint64& height);
    bool _CreateTitleBar();
    void _RemoveTitleBar();
    void _SetZoneCursor(Uint32 zone);
    cIKWWinMsgTarget* _NotificationTarget();

    Uint32 mGenFlags = 0;
    Uint32 mDragMode = 0;
    Uint32 mHoverMode = 0;
    Sint32 mAnchorX = 0;
    Sint32 mAnchorY = 0;
    Sint32 mMinWidth = 0;
    Sint32 mMinHeight = 0;
    // The title bar's window, while there is one.
    cKWRefPtr<cIKWWin> mpTitleBar;
    KWWinGenTitleBar* mpTitle = nullptr;
    Uint32 mBltType = kKWWinGenBltEdge;
    cKWRefPtr<cIKWBitmap> mpImage;
    KWRect mClientRect{};
    cKWRefPtr<cIKWWinGenHandler> mpHandler;
    Uint32 mUserData = 0;
    Uint8 mGutterX = 4;
    Uint8 mGutterY = 4;
    cIKWCursor* mpOwnCursor = nullptr;
    std::map<Uint32, cKWRefPtr<cIKWUnknown>> mNamedObjects;
    cGenPart mPart{*this};
};
