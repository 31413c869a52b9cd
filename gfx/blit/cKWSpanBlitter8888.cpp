/*
 * Compiles the 8888 span blitter's template members here, once for all includers.
 */
#include "gfx/blit/cKWSpanBlitter8888.h"

template class cKWColorSpanBlitter<sKWSpanLayout8888>;
