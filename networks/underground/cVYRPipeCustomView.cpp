/*
 * Makes the underground custom view for pipes by passing the pipe class id to the base view.
 */
#include "networks/underground/cVYRPipeCustomView.h"

#include "networks/underground/cVYRPipeOccupant.h"

cVYRPipeCustomView::cVYRPipeCustomView() : cVYRUndergroundCustomView(kVYRPipeOccupantCID) {}

cIKWUnknown* cVYRPipeCustomView::Create()
{
    return static_cast<cIVYRCustomView*>(new cVYRPipeCustomView());
}
