/*
 * Keeps the one block pool of the keyboard messages, made on first use, and fills a message's
 * fields.
 */
#include "gfx/platform/cKWKeyboardMessage.h"

cKWInputMessagePool& cKWKeyboardMessage::Pool()
{
    static cKWInputMessagePool pool(sizeof(cKWKeyboardMessage));
    return pool;
}

void cKWKeyboardMessage::Set(Uint32 code, Sint32 key, Uint32 flags, Uint32 count)
{
    mCode = static_cast<Sint32>(code);
    mKey = key;
    mFlags = flags;
    mCount = count;
}
