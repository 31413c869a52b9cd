#pragma once

#include "render/features/cIVYRFeatureRegistry.h"

#include <set>

class cPXIniFile;

// The packs' key: type 0, this group, instances from the first one up.
constexpr Uint32 kVYRFeaturePackGroup = 0x8a5971c5;
constexpr Uint32 kVYRFeaturePackFirstInstance = 0x2b563701;
constexpr Uint32 kVYRFeaturePackCount = 32;

// The application's registry of content packs. What the packs say is read once per run and
// shared by every registry object, until the application's shutdown callbacks clear it.
class cVYRFeatureRegistry final : public cIVYRFeatureRegistry
{
public:
    cVYRFeatureRegistry() = default;
    cVYRFeatureRegistry(const cVYRFeatureRegistry&) = delete;
    cVYRFeatureRegistry& operator=(const cVYRFeatureRegistry&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return static_cast<Uint32>(++mRefCount); }
    // The release that finds the count at 1 or below shuts the registry down and destroys it.
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool IsFeatureEnabled(Uint32 feature) const override;
    bool HasFeaturePack(Uint32 pack) const override;
    Uint32 GetHighestFeaturePack() const override;

    // Reads the packs unless they were read since the last clearing.
    static void LoadFeatures();
    // The application's shutdown callback: forgets what the packs said.
    static void ClearFeatures(void* context);

private:
    ~cVYRFeatureRegistry() = default;

    bool mbLoaded = false;
    Sint32 mRefCount = 0;
};

// The "Features" section of one pack: a value of "off", in any case, switches its feature off,
// any other value on.
void VYRApplyFeaturePack(cPXIniFile& pack, std::set<Uint32>& enabled);
