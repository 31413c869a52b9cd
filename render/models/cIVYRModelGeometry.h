#pragma once

#include "util/cIKWUnknown.h"

struct cVYRMaterial;
struct cVYRModelPart;

constexpr Uint32 kVYRModelGeometryIID = 0x26a68448;

// The draw list of a model instance: one part and one material per mesh. Indices are the
// caller's to keep below GetPartCount.
class cIVYRModelGeometry : public cIKWUnknown
{
public:
    virtual Uint32 GetPartCount() const = 0;
    virtual cVYRModelPart* GetPart(Uint32 index) = 0;
    virtual const cVYRModelPart* GetPart(Uint32 index) const = 0;
    virtual cVYRMaterial* GetMaterial(Uint32 index) = 0;
    virtual const cVYRMaterial* GetMaterial(Uint32 index) const = 0;
};
