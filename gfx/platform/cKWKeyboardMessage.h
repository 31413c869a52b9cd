/*
 * A key message that starts with only its type and zeroed fields and gets its content through Set,
 * so one object can be filled again.
 */
#pragma once

#include "gfx/platform/KWInputMessage.h"
#include "gfx/platform/cIKWKeyboardMessage.h"

class cKWKeyboardMessage final
    : public cKWInputMessage<cIKWKeyboardMessage, cKWKeyboardMessage, kKWIIDKeyboardMessage>
{
public:
    cKWKeyboardMessage() : cKWInputMessage(kKeyboardMessageType) {}

    /* Static, because a block is needed before there is a message to ask. */
    static cKWInputMessagePool& Pool();

    void Set(Uint32 code, Sint32 key, Uint32 flags, Uint32 count) override;
    Sint32 GetKey() const override { return mKey; }
    Uint32 GetFlags() const override { return mFlags; }
    Uint32 GetCount() const override { return mCount; }

private:
    Sint32 mKey = 0;
    Uint32 mFlags = 0;
    Uint32 mCount = 0;
};
