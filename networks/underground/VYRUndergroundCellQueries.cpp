/*
 * Finds an underground piece, a connection or a building among the occupants of one city cell. The
 * three public queries share one walk and differ in the test they pass it, which returns the
 * pointer to hand out or null to skip the occupant, and in whether the result carries a reference.
 * The walk runs through the whole list, so a later match replaces an earlier one.
 */
#include "networks/underground/VYRUndergroundCellQueries.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "networks/underground/cVYRUndergroundConnectionOccupant.h"

#include <climits>

namespace
{

// Walks the occupants of the cell; the last one that the test keeps wins.
template <typename tOut, typename tTest>
bool _UndergroundFindAtCell(Sint32 x, Sint32 z, tOut** out, bool counted, tTest test)
{
    if (!out)
        return false;
    // A counted out must hold null or a reference of its own on entry, since what it points to is
    // released here; an uncounted one is just overwritten.
    if (counted && *out)
        (*out)->Release();
    *out = nullptr;
    cIVYROccupantManager* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!occupants)
        return false;
    cVYROccupantRefList list;
    // One cell serves as both corners of the rectangle: x 5, z 9 asks for {5, 9} to {5, 9}.
    const Sint32 cell[2] = {x, z};
    if (!occupants->GetOccupantsInCellRect(list, cell, cell, nullptr, UINT_MAX))
        return false;
    for (const cKWRefPtr<cIVYROccupant>& occupant : list)
    {
        tOut* found = test(occupant.get());
        if (!found)
            continue;
        // The replaced find gives back its reference, so the caller ends up owning exactly one,
        // however many occupants matched.
        if (counted)
        {
            if (*out)
                (*out)->Release();
            found->AddRef();
        }
        *out = found;
    }
    occupants->ReleaseOccupantList(list);
    return *out != nullptr;
}

} // namespace

bool FindUndergroundOccupantAtCell(Sint32 x, Sint32 z, cIVYROccupant** out, Uint32 classId)
{
    return _UndergroundFindAtCell(x, z, out, true,
                                  [classId](cIVYROccupant* occupant) -> cIVYROccupant*
                                  {
                                      cKWRefPtr<cIKWUnknown> match;
                                      return KWQuery(occupant, classId, match.AsOutParam())
                                                 ? occupant
                                                 : nullptr;
                                  });
}

bool FindUndergroundConnectionAtCell(Sint32 x, Sint32 z, cVYRUndergroundConnectionOccupant** out,
                                     Uint32 pieceClassId)
{
    return _UndergroundFindAtCell(
        x, z, out, true,
        [pieceClassId](cIVYROccupant* occupant) -> cVYRUndergroundConnectionOccupant*
        {
            cKWRefPtr<cVYRUndergroundConnectionOccupant> connection;
            if (!KWQuery(occupant, kVYRUndergroundConnectionOccupantCID, connection.AsOutParam()) ||
                connection->GetPieceClassID() != pieceClassId)
                return nullptr;
            // The local reference ends with this return; the occupant list keeps the object alive
            // until the walk has added its own.
            return connection.get();
        });
}

bool FindBuildingAtCell(Sint32 x, Sint32 z, cIVYROccupant** out)
{
    return _UndergroundFindAtCell(
        x, z, out, false,
        [](cIVYROccupant* occupant) -> cIVYROccupant*
        { return occupant->GetOccupantType() == kVYROccupantTypeBuilding ? occupant : nullptr; });
}
