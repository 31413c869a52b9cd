/*
 * Keeps the one block pool of the mouse messages and fills a message's fields.
 */
#include "gfx/platform/cKWMouseMessage.h"

cKWInputMessagePool& cKWMouseMessage::Pool()
{
    static cKWInputMessagePool pool(sizeof(cKWMouseMessage));
    return pool;
}

void cKWMouseMessage::Set(Uint32 code, const KWPoint* point, Uint32 flags, Sint32 delta)
{
    mCode = static_cast<Sint32>(code);
    // A null point is stored as 0, 0 and cannot be told from a real one there.
    mX = point ? point->x : 0;
    mY = point ? point->y : 0;
    mDelta = delta;
    mFlags = flags;
}
