/*
 * Makes the shared underground view show the subway by passing the subway piece's class id to its
 * constructor.
 */
#include "networks/underground/cVYRSubwayCustomView.h"

#include "networks/underground/cVYRUndergroundOccupant.h"

cVYRSubwayCustomView::cVYRSubwayCustomView() : cVYRUndergroundCustomView(kVYRSubwayOccupantCID) {}

cIKWUnknown* cVYRSubwayCustomView::Create()
{
    return static_cast<cIVYRCustomView*>(new cVYRSubwayCustomView());
}
