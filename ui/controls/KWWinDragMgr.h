#pragma once

#include "framework/cKWSystemService.h"
#include "ui/controls/cIKWWinDragMgr.h"
#include "ui/window/KWWin.h"
#include "ui/window/cIKWWinMsgFilter.h"

#include <memory>
#include <vector>

// The drag-and-drop manager: one object that is the drag window (it shows the drag image under
// the cursor and holds the capture while a drag runs), a system service and a message filter on
// the windows registered as drag sources. One reference count serves all its parts.
class KWWinDragMgr : public KWWin
{
public:
    static constexpr Sint32 kBeginDistance = 3;
    static constexpr Sint32 kNoImageSize = 16;

    // As its system service, with a count of 0.
    static cIKWUnknown* Create();
    KWWinDragMgr();
    KWWinDragMgr(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpR(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseWheel(Sint32 x, Sint32 y, Uint32 flags, Sint32 delta) override;
    bool OnCaptureChanged(cIKWWin* oldCapture, cIKWWin* newCapture) override;

    cIKWWinDragMgr* GetDragInterface() { return &mDragPart; }
    cIKWWinMsgFilter* GetFilterInterface() { return &mFilterPart; }
    cIKWSystemService* GetServiceInterface() { return &mServicePart; }

    bool StartDrag(const KWWinDragRecord* record, bool pending);
    bool CancelDrag();
    bool Drop();
    bool IsDragging() const { return mRecord && mRecord->kind != 0; }
    KWWinDragRecord* GetDragRecord() { return mRecord.get(); }
    bool EnableDragSourceByID(Uint32 windowID, cIKWWin* root, bool on);
    bool EnableDragSource(cIKWWin* window, bool on);
    bool FilterWinMsg(cIKWWin* window, const KWWinMsg& msg);
    bool IsDragSource(cIKWWin* window) const;

protected:
    ~KWWinDragMgr() override;

private:
    class cDragPart final : public cIKWWinDragMgr
    {
    public:
        explicit cDragPart(KWWinDragMgr& manager) : m(manager) {}
        bool QueryInterface(Uint32 iid, void** out) override { return m.QueryInterface(iid, out); }
        Uint32 AddRef() override { return m.AddRef(); }
        Uint32 Release() override { return m.Release(); }
        bool Init() override { return m.Init(); }
        bool Shutdown() override { return m.Shutdown(); }
        bool StartDrag(const KWWinDragRecord* record, bool pending) override
        {
            return m.StartDrag(record, pending);
        }
        bool CancelDrag() override { return m.CancelDrag(); }
        bool Drop() override { return m.Drop(); }
        bool IsDragging() override { return m.IsDragging(); }
        KWWinDragRecord* GetDragRecord() override { return m.GetDragRecord(); }
        void SetDragRecord(const KWWinDragRecord& record) override
        {
            if (m.mRecord)
                *m.mRecord = record;
        }
        void InitDragRecord(KWWinDragRecord* record, Uint32 kind, const cKWVariant& data,
                            cIKWWin* source, Uint32 button, Sint32 hotX, Sint32 hotY,
                            cIKWBitmap* image, cIKWBitmap* altImage) override;
        bool EnableDragSourceByID(Uint32 windowID, cIKWWin* root, bool on) override
        {
            return m.EnableDragSourceByID(windowID, root, on);
        }
        bool EnableDragSource(cIKWWin* window, bool on) override
        {
            return m.EnableDragSource(window, on);
        }

    private:
        KWWinDragMgr& m;
    };

    class cFilterPart final : public cIKWWinMsgFilter
    {
    public:
        explicit cFilterPart(KWWinDragMgr& manager) : m(manager) {}
        bool QueryInterface(Uint32 iid, void** out) override { return m.QueryInterface(iid, out); }
        Uint32 AddRef() override { return m.AddRef(); }
        Uint32 Release() override { return m.Release(); }
        bool FilterWinMsg(cIKWWin* window, const KWWinMsg& msg) override
        {
            return m.FilterWinMsg(window, msg);
        }

    private:
        KWWinDragMgr& m;
    };

    class cServicePart final : public cKWSystemService
    {
    public:
        explicit cServicePart(KWWinDragMgr& manager)
            : cKWSystemService(kKWWinDragMgrSysServiceID, kKWWinDragMgrPriority,
                               kKWWinDragMgrPriority),
              m(manager)
        {
        }
        bool QueryInterface(Uint32 iid, void** out) override { return m.QueryInterface(iid, out); }
        Uint32 AddRef() override { return m.AddRef(); }
        Uint32 Release() override { return m.Release(); }
        bool Init() override { return m.Init(); }
        bool Shutdown() override { return m.Shutdown(); }

    private:
        KWWinDragMgr& m;
    };

    void _SetUp();
    // To the target, then the source, each only while the window manager knows it.
    void _Send(Uint32 type);
    void _ShowDragWindow();
    void _CaptureImage();
    void _FindTarget();
    void _TestTargets(cIKWWin* parent, Sint32 cursorX, Sint32 cursorY);

    Uint8 mInitialised = 0;
    Uint8 mSavedSourcePixelBuffer = 0;
    std::unique_ptr<KWWinDragRecord> mRecord;
    std::vector<cKWRefPtr<cIKWWin>> mDragSources;
    cDragPart mDragPart{*this};
    cFilterPart mFilterPart{*this};
    cServicePart mServicePart{*this};
};
