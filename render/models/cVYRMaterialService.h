#pragma once

#include "framework/cKWSystemService.h"
#include "render/models/cIVYRMaterialService.h"

// The material service: a system service with nothing to start or stop.
class cVYRMaterialService final : public cKWSystemService, public cIVYRMaterialService
{
public:
    cVYRMaterialService();

    // A new service with a count of 0 in its material interface; null when memory runs out.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool CreateMaterial(const cVYRMaterialDescription& description, cVYRMaterial*& out) override;
    bool Reserved4(Uint32, Uint32, Uint32) override { return false; }
    void WriteReport(cIKWString& out) override;
    bool Reserved6(Uint32, Uint32) override { return false; }
    bool Reserved7(Uint32, Uint32) override { return false; }

private:
    ~cVYRMaterialService() override = default;
};
