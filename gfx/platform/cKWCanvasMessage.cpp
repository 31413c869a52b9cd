/*
 * Gives all canvas messages one shared pool, built on first use.
 */
#include "gfx/platform/cKWCanvasMessage.h"

cKWInputMessagePool& cKWCanvasMessage::Pool()
{
    static cKWInputMessagePool pool(sizeof(cKWCanvasMessage));
    return pool;
}
