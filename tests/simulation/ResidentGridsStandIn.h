#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

// What a residential stand-in hands out for the three wealths: each grid with a reference, null
// where it has none.
template <typename tGrid, typename tInterface>
void VYRTestHandOutGrids(const cKWRefPtr<tGrid> (&grids)[3], tInterface** g1, tInterface** g2,
                         tInterface** g3)
{
    tInterface** outs[] = {g1, g2, g3};
    for (Uint32 w = 0; w < 3; ++w)
        if ((*outs[w] = grids[w].get()))
            (*outs[w])->AddRef();
}
