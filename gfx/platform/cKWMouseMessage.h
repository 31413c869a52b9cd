/*
 * A mouse message that keeps the point as two plain numbers: Set copies them, so the caller's
 * point need not outlive the call, and GetPoint puts them together again.
 */
#pragma once

#include "gfx/platform/KWInputMessage.h"
#include "gfx/platform/cIKWMouseMessage.h"

class cKWMouseMessage final
    : public cKWInputMessage<cIKWMouseMessage, cKWMouseMessage, kKWIIDMouseMessage>
{
public:
    cKWMouseMessage() : cKWInputMessage(kMouseMessageType) {}

    static cKWInputMessagePool& Pool();

    void Set(Uint32 code, const KWPoint* point, Uint32 flags, Sint32 delta) override;
    /* The pointer is written without a test, so it must not be null. */
    void GetPoint(KWPoint* out) const override { *out = {mX, mY}; }
    Sint32 GetDelta() const override { return mDelta; }
    Uint32 GetFlags() const override { return mFlags; }

private:
    Sint32 mX = 0;
    Sint32 mY = 0;
    Sint32 mDelta = 0;
    Uint32 mFlags = 0;
};
