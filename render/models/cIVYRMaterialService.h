#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
struct cVYRMaterial;
struct cVYRMaterialDescription;

constexpr Uint32 kVYRMaterialServiceID = 0x1ac0e11b;
constexpr Uint32 kVYRMaterialServiceIID = 0xfac0e21a;
constexpr Uint32 kVYRMaterialServiceCID = 0x9ac0e23d;
constexpr Sint32 kVYRMaterialServicePriority = 1249000;

// Makes the materials of models from their descriptions.
class cIVYRMaterialService : public cIKWUnknown
{
public:
    // A new material with one reference; never fails.
    virtual bool CreateMaterial(const cVYRMaterialDescription& description, cVYRMaterial*& out) = 0;
    // Slots 4, 6 and 7 answer false and do nothing.
    virtual bool Reserved4(Uint32 a, Uint32 b, Uint32 c) = 0;
    virtual void WriteReport(cIKWString& out) = 0;
    virtual bool Reserved6(Uint32 a, Uint32 b) = 0;
    virtual bool Reserved7(Uint32 a, Uint32 b) = 0;
};
