#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRFeatureRegistryIID = 0x0b562673;

// Which optional content packs are installed and which numbered features they switch on.
class cIVYRFeatureRegistry : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool IsFeatureEnabled(Uint32 feature) const = 0;
    // Packs count from 1.
    virtual bool HasFeaturePack(Uint32 pack) const = 0;
    // 0 when no pack is installed.
    virtual Uint32 GetHighestFeaturePack() const = 0;
};
