#pragma once

#include "ui/services/cIKWClipboardService.h"
#include "util/cKWRefPtr.h"

#include <atomic>

// A data object of a clipboard: a format and the object that carries the data.
class cKWClipboardData final : public cIKWClipboardData
{
public:
    cKWClipboardData(Uint32 format, cIKWUnknown* payload);
    cKWClipboardData(const cKWClipboardData&) = delete;
    cKWClipboardData& operator=(const cKWClipboardData&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    Uint32 GetFormat() override { return mFormat; }
    bool QueryPayload(Uint32 iid, void** out) override;
    cIKWUnknown* GetPayload() override { return mpPayload.get(); }

private:
    ~cKWClipboardData() = default;

    // Data objects cross threads with the clipboards that hold them.
    std::atomic<Uint32> mRefCount{0};
    Uint32 mFormat;
    cKWRefPtr<cIKWUnknown> mpPayload;
};
