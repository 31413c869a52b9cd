#pragma once

#include "framework/cIKWMessageTarget.h"
#include "render/cIVYRRenderLayer.h"

// A render layer that follows messages and counts its own references; it is destroyed at its
// last release and picks nothing.
class cTRNLayerTarget : public cIVYRRenderLayer, public cIKWMessageTarget
{
public:
    cTRNLayerTarget() = default;
    cTRNLayerTarget(const cTRNLayerTarget&) = delete;
    cTRNLayerTarget& operator=(const cTRNLayerTarget&) = delete;

    // The render layer for its own id and the unknown id, the message target for its id.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3]) override
    {
        return false;
    }

protected:
    virtual ~cTRNLayerTarget() = default;

private:
    Uint32 mRefCount = 0;
};
