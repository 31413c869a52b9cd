/*
 * Compiles the 1555 span blitter's template members here, once for all includers.
 */
#include "gfx/blit/cKWSpanBlitter1555.h"

template class cKWColorSpanBlitter<sKWSpanLayout1555>;
