/*
 * Compiles the 4444 span blitter's template members here, once for all includers.
 */
#include "gfx/blit/cKWSpanBlitter4444.h"

template class cKWColorSpanBlitter<sKWSpanLayout4444>;
