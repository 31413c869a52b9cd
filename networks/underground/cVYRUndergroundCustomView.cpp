/*
 * Keeps the city's surface networks translucent for as long as an underground map is shown. Init
 * walks the occupants already in the city and then subscribes to insert messages, so pieces reach
 * _Dim either from the walk through _DimFound or later through DoMessage. Both routes filter with
 * IsSurfacePiece and set the translucent flag before calling _Dim. Shutdown ends the subscription
 * and resets the flag on the pieces listed in mDimmed.
 */
#include "networks/underground/cVYRUndergroundCustomView.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYROccupantManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "networks/cIVYRNetworkOccupant.h"

// The object has two interface bases, so each cast must name the one that was asked for; the
// unknown interface is answered through the custom view. On an unsupported id, out is left
// untouched and no reference is added.
bool cVYRUndergroundCustomView::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYRCustomViewIID)
        *out = static_cast<cIVYRCustomView*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

// The count starts at zero, and the last release deletes the view without lowering the count
// first.
Uint32 cVYRUndergroundCustomView::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cVYRUndergroundCustomView::IsSurfacePiece(const cIVYRNetworkOccupant& piece)
{
    return piece.HasAnyFlag(kSurfaceTypes) && !piece.HasAnyFlag(kVYRNetworkFlagKeepTriangles);
}

bool cVYRUndergroundCustomView::Init()
{
    // One walk over the city's sectors finds what a walk over its cells one by one would. The
    // dimming only posts its changes, so the city's own manager need not count each occupant.
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (auto* manager = dynamic_cast<cVYROccupantManager*>(occupants))
        manager->EnumerateOccupantsInBucketsUncounted(&cVYRUndergroundCustomView::_DimFound, this,
                                                      nullptr, nullptr, nullptr);
    else if (occupants)
        occupants->EnumerateOccupantsInBuckets(&cVYRUndergroundCustomView::_DimFound, this, nullptr,
                                               nullptr, nullptr);
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->AddNotification(this, kVYRMessageInsertOccupant);
    return true;
}

bool cVYRUndergroundCustomView::_DimFound(cIVYROccupant* occupant, void* context)
{
    // The context is the view that Init passed to the walk. Occupants that are not network pieces
    // fail the query and are passed over.
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    if (KWQuery(occupant, kVYRNetworkOccupantIID, piece.AsOutParam()) && IsSurfacePiece(*piece))
    {
        piece->SetFlags(kVYRNetworkFlagTranslucent);
        piece->SetTranslucency(true, kDimAlpha);
        static_cast<cVYRUndergroundCustomView*>(context)->_Dim(std::move(piece));
    }
    return true;
}

void cVYRUndergroundCustomView::_Dim(cKWRefPtr<cIVYRNetworkOccupant> piece)
{
    // The message has to go out before the move below, which leaves piece empty.
    piece->AsOccupant()->PostOccupantMessage(kVYRMessageChangeOccupant, 0);
    mDimmed.push_back(std::move(piece));
}

bool cVYRUndergroundCustomView::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kVYRMessageInsertOccupant)
        return true;
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    cIVYROccupant* occupant = message->GetDataAs<cIVYROccupant>(1);
    if (occupant && KWQuery(occupant, kVYRNetworkOccupantIID, piece.AsOutParam()) &&
        IsSurfacePiece(*piece))
    {
        // Arriving pieces stay at the plain translucent alpha.
        piece->SetFlags(kVYRNetworkFlagTranslucent);
        _Dim(std::move(piece));
    }
    return true;
}

bool cVYRUndergroundCustomView::Shutdown()
{
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->RemoveNotification(this, kVYRMessageInsertOccupant);
    // The list holds references, so a piece taken out of the city while the map was open can still
    // be reached here.
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : mDimmed)
    {
        if (piece->HasAnyFlag(kVYRNetworkFlagUsable))
            piece->ClearFlags(kVYRNetworkFlagTranslucent);
        else
            piece->SetFlags(kVYRNetworkFlagTranslucent);
    }
    mDimmed.clear();
    return true;
}
