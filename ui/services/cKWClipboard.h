#pragma once

#include "ui/services/cIKWClipboardService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"

#include <map>
#include <memory>

class cKWClipboardViewer;

// A clipboard: at most one data object per format. Clipboard 0 mirrors the window system's
// clipboard for text while it runs. Every operation holds the clipboard's lock; notifications
// and the write to the window system are made without it.
class cKWClipboard final : public cIKWClipboard
{
public:
    cKWClipboard();
    cKWClipboard(const cKWClipboard&) = delete;
    cKWClipboard& operator=(const cKWClipboard&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // The last reference shuts the clipboard down.
    Uint32 Release() override;
    bool Init() override;
    bool Shutdown() override;
    Uint32 GetID() override;
    void SetID(Uint32 id) override;
    bool AreNotificationsEnabled() override;
    void EnableNotifications(bool enable) override;
    Uint32 GetChangeCount() override;
    bool HasFormat(Uint32 format) override;
    Uint32 EnumFormats(Uint32* formats, Uint32& count) override;
    bool GetDataAs(Uint32 format, Uint32 iid, void** out) override;
    cIKWClipboardData* GetData(Uint32 format) override;
    bool SetData(cIKWClipboardData* data, bool clearFirst) override;
    bool ClearFormat(Uint32 format) override;
    bool Reserved17(Uint32, Uint32, Uint32) override { return false; }
    bool GetText(cIKWString& out) override;
    bool Reserved19(Uint32, Uint32, Uint32, Uint32) override { return false; }
    bool SetText(const cIKWString& text, bool clearFirst) override;

private:
    ~cKWClipboard();

    // Under the lock: removes the format (or all) and counts the change; true when anything
    // went. The notification's detail is left in detail.
    bool _Clear(Uint32 format);
    void _UpdateViewer();
    // Outside the lock.
    void _Post(Uint32 detail);
    void _Send(Uint32 detail);

    cPXCriticalSection mLock;
    bool mbInitialized = false;
    bool mbNotify = false;
    Uint32 mRefCount = 0;
    Uint32 mId = kKWClipboardNone;
    Uint32 mUpdateDepth = 0;
    Uint32 mChangeCount = 0;
    std::unique_ptr<cKWClipboardViewer> mpViewer;
    std::map<Uint32, cKWRefPtr<cIKWClipboardData>> mContents;
};
