/*
 * Compiles the 565 span blitter's template members here, once for all includers.
 */
#include "gfx/blit/cKWSpanBlitter565.h"

template class cKWColorSpanBlitter<sKWSpanLayout565>;
