#pragma once

#include "city/cIVYROccupantFilter.h"
#include "framework/cIKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "util/cKWRefPtr.h"

// A filter of a view filter change: the city view puts the old filter in object slot 1 and
// the new one in slot 2 (its data words point at its own references, which a message sent by a
// script could fake, so they are never followed). Null when the slot is empty, which accepts
// every occupant.
inline cKWRefPtr<cIVYROccupantFilter> VYRViewFilterOfMessage(const cIKWMessage* message,
                                                             Uint32 slot = 2)
{
    cKWRefPtr<cIVYROccupantFilter> filter;
    if (message)
        message->GetObject(slot, kVYROccupantFilterIID, filter.AsPPVoid());
    return filter;
}

// The city view's current filter, with a reference; null without a view or a filter.
inline cKWRefPtr<cIVYROccupantFilter> VYRGetCurrentViewFilter()
{
    cKWRefPtr<cIVYROccupantFilter> filter;
    if (const cIVYRView3DWin* view = VYRGetCachedView3DWin())
        view->GetViewFilter(filter);
    return filter;
}

// Whether the filter lets the occupant be shown; no filter shows everything.
inline bool VYRViewFilterShows(cIVYROccupantFilter* filter, cIVYROccupant* occupant)
{
    return !filter || !occupant || filter->IsOccupantIncluded(occupant);
}
