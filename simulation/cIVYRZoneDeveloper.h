#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRLot.h"
#include "util/KWRect.h"

constexpr Uint32 kVYRZoneDeveloperIID = 0x681905bd;

// Walks the lot manager's lots in their list order; a lot removed meanwhile is stepped over.
class cIVYRLotListIterator
{
public:
    // The current lot, no reference added, and a step on; false at the end.
    virtual bool Next(cIVYRLot*& out) = 0;
    // Back to the first lot of the list.
    virtual void Rewind() {}
    // Unregisters the iterator from its list and frees it.
    virtual void Destroy() = 0;

protected:
    virtual ~cIVYRLotListIterator() = default;
};

// The zone developer's lot grid, as zones and the traffic network map ask it. Returned lots
// carry no reference; lots appended to a list do.
class cIVYRZoneDeveloper : public cIVYRCitySubsystem
{
public:
    // Null outside the city; with anchorOnly only a lot anchored at the cell.
    virtual cIVYRLot* GetLot(Sint32 x, Sint32 z, bool anchorOnly) const = 0;
    // Appends each lot of the rectangle once; answers the count appended.
    virtual Uint32 GetLotsInRect(cVYRLotRefList& list, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                                 bool anchorsOnly) const = 0;
    // The strip of cells just outside one side of an inclusive cell rectangle (side bit 1: row
    // z1 - 1, 2: column x2 + 1, 4: row z2 + 1, 8: column x1 - 1); false, with an empty strip,
    // when it would leave the city.
    virtual bool GetSideCellRect(const KWRect& cells, Uint32 side, KWRect& strip) const = 0;
    // The terrain vertices of one edge of an inclusive cell rectangle (side bits as above).
    virtual void GetSideVertexRect(const KWRect& cells, Uint32 side, KWRect& vertices) const
    {
        vertices = {cells.left, cells.top, cells.right + 1, cells.bottom + 1};
        if (side == 1)
            vertices.bottom = cells.top;
        else if (side == 2)
            vertices.left = cells.right + 1;
        else if (side == 4)
            vertices.top = cells.bottom + 1;
        else
            vertices.right = cells.left;
    }
    // Appends each lot around the lot's rectangle once, on the sides of the mask; answers the
    // count appended.
    virtual Uint32 CollectNeighbourLots(cIVYRLot* lot, cVYRLotRefList& list,
                                        Uint32 sideMask) const = 0;
    // (x, z, width, depth, orientation, out lot, ignore zone, ignore water): a new lot when
    // every cell is free; the out lot gets a reference, or null.
    virtual bool PlaceLot(Sint32, Sint32, Sint32, Sint32, Sint32, cIVYRLot** outLot, bool, bool)
    {
        *outLot = nullptr;
        return false;
    }
    virtual void RemoveLot(cIVYRLot*) {}
    // A developed lot drawn at random, no reference added; null when there is none.
    virtual cIVYRLot* GetRandomDevelopedLot() { return nullptr; }
    // Null when the lots cannot be walked; the caller destroys the iterator.
    virtual cIVYRLotListIterator* NewLotIterator() { return nullptr; }
    // How many lots the list holds.
    virtual Uint32 GetLotCount() const { return 0; }
    // The lot an occupant stands on, no reference added; null when none.
    virtual cIVYRLot* GetOccupantLot(cIVYROccupant*) const { return nullptr; }
};
