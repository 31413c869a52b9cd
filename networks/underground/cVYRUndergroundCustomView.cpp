#include "networks/underground/cVYRUndergroundCustomView.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "networks/cIVYRNetworkOccupant.h"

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
    if (const cIVYRCity* city = VYRGetCity())
        for (Sint32 x = 0; x < city->GetCellCountX(); ++x)
            for (Sint32 z = 0; z < city->GetCellCountZ(); ++z)
                _DimCell(x, z);
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->AddNotification(this, kVYRMessageInsertOccupant);
    return true;
}

void cVYRUndergroundCustomView::_DimCell(Sint32 x, Sint32 z)
{
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!occupants)
        return;
    cVYROccupantRefList found;
    const Sint32 cell[2] = {x, z};
    occupants->GetOccupantsInCellRect(found, cell, cell, nullptr, UINT_MAX);
    for (const cKWRefPtr<cIVYROccupant>& occupant : found)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        if (!KWQuery(occupant.get(), kVYRNetworkOccupantIID, piece.AsOutParam()) ||
            !IsSurfacePiece(*piece))
            continue;
        piece->SetFlags(kVYRNetworkFlagTranslucent);
        piece->SetTranslucency(true, kDimAlpha);
        _Dim(std::move(piece));
    }
    occupants->ReleaseOccupantList(found);
}

void cVYRUndergroundCustomView::_Dim(cKWRefPtr<cIVYRNetworkOccupant> piece)
{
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
