/*
 * Pairs the shared input message base with the canvas message's type and interface ids, adding the
 * code setter.
 */
#pragma once

#include "gfx/platform/KWInputMessage.h"
#include "gfx/platform/cIKWCanvasMessage.h"

class cKWCanvasMessage final
    : public cKWInputMessage<cIKWCanvasMessage, cKWCanvasMessage, kKWIIDCanvasMessage>
{
public:
    cKWCanvasMessage() : cKWInputMessage(kCanvasMessageType) {}

    static cKWInputMessagePool& Pool();

    void SetCode(Uint32 code) override { mCode = static_cast<Sint32>(code); }
};
