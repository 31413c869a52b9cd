#pragma once

#include "framework/cKWSystemService.h"
#include "ui/services/cIKWClipboardService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"

#include <functional>
#include <map>
#include <vector>

// The system service that keeps the program's clipboards by id, clipboard 0 mirroring the
// window system's clipboard. Clipboards are called without the service's lock held, so that
// their notifications never run under it.
class cKWClipboardService final : public cKWSystemService, public cIKWClipboardService
{
public:
    cKWClipboardService();
    // Shuts the service down.
    ~cKWClipboardService() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool Init() override;
    bool Shutdown() override;
    Uint32 GetClipboardCount() override;
    cIKWClipboard* GetClipboard(Uint32 id) override;
    Uint32 EnumClipboards(cIKWClipboard** clipboards, Uint32& count) override;
    bool AddClipboard(cIKWClipboard* clipboard) override;
    bool RemoveClipboard(Uint32 id) override;
    bool RemoveClipboardObject(cIKWClipboard* clipboard) override;
    bool HasFormat(Uint32 format, Uint32 id) override;
    Uint32 EnumFormats(Uint32* formats, Uint32& count, Uint32 id) override;
    Uint32 FindClipboardWithFormat(Uint32 format) override;
    bool GetDataAs(Uint32 format, Uint32 iid, void** out, Uint32 id) override;
    bool SetData(cIKWClipboardData* data, bool clearFirst, Uint32 id) override;
    bool ClearFormat(Uint32 format, Uint32 id) override;
    bool Reserved16(Uint32 a, Uint32 b, Uint32 c, Uint32 id) override;
    bool GetText(cIKWString& out, Uint32 id) override;
    bool Reserved18(Uint32 a, Uint32 b, Uint32 c, Uint32 id) override;
    bool SetText(const cIKWString& text, bool clearFirst, Uint32 id) override;

private:
    using Clipboards = std::vector<cKWRefPtr<cIKWClipboard>>;
    // The clipboards an id names, in id order: all of them for kKWClipboardAll and
    // kKWClipboardAny.
    Clipboards _Targets(Uint32 id);
    // The operation on the clipboards of id, with the id's rule for the answer.
    bool _Forward(Uint32 id, const std::function<bool(cIKWClipboard&)>& operation);
    bool _Remove(const Clipboards& removed);

    cPXCriticalSection mLock;
    bool mbInitialized = false;
    std::map<Uint32, cKWRefPtr<cIKWClipboard>> mClipboards;
};
