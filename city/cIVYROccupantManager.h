#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "resdb/VYRStreamHelpers.h"
#include "util/KWRect.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIVYROccupant;
class cIVYROccupantFilter;

constexpr Uint32 kVYROccupantManagerCID = 0x098f964d;
constexpr Uint32 kVYROccupantManagerIID = 0xc6bb8334;

// Called for each occupant of an enumeration, outside the manager's lock; false stops it.
using VYROccupantCallback = bool (*)(cIVYROccupant* occupant, void* context);

// The city's spatial index of occupants: a fixed grid of 192 x 192 square sectors of 64 world
// units over -4096 .. 8192 on both axes, the city starting at sector 64. Queries return false
// while the manager is not initialised; list queries hand out one reference per occupant,
// which ReleaseOccupantList drops. Cell and sector corners are (x, z) pairs, box corners
// (x, y, z); null filters accept everything, and the of-type variants take an occupant type
// instead (type 0 meaning no filter where noted).
class cIVYROccupantManager : public cIVYRCitySubsystem
{
public:
    // A new manager learns the city's size in world units before anything else; refused once
    // initialised.
    virtual bool SetSize(Float32 sizeX, Float32 sizeZ) = 0;
    virtual void GetSectorSize(Float32& x, Float32& z) const = 0;
    virtual void GetSectorCount(Sint32& x, Sint32& z) const = 0;
    virtual void GetCitySectorCount(Sint32& x, Sint32& z) const = 0;
    virtual void GetCitySectorRange(Sint32& x0, Sint32& z0, Sint32& x1, Sint32& z1) const = 0;
    virtual void SectorToCitySector(Sint32 x, Sint32 z, Sint32& ox, Sint32& oz) const = 0;
    virtual void CitySectorToSector(Sint32 x, Sint32 z, Sint32& ox, Sint32& oz) const = 0;
    virtual void SectorToCell(Sint32 x, Sint32 z, Sint32& ox, Sint32& oz) const = 0;
    virtual void CellToSector(Sint32 x, Sint32 z, Sint32& ox, Sint32& oz) const = 0;
    virtual void SectorToWorld(Sint32 x, Sint32 z, Float32& ox, Float32& oz) const = 0;
    // Not clamped to the grid.
    virtual void WorldToSector(Float32 x, Float32 z, Sint32& ox, Sint32& oz) const = 0;
    virtual void CitySectorToWorld(Sint32 x, Sint32 z, Float32& ox, Float32& oz) const = 0;
    virtual void WorldToCitySector(Float32 x, Float32 z, Sint32& ox, Sint32& oz) const = 0;
    virtual void CellToWorld(Sint32 x, Sint32 z, Float32& ox, Float32& oz) const = 0;
    virtual void WorldToCell(Float32 x, Float32 z, Sint32& ox, Sint32& oz) const = 0;

    // Files the occupant (after its Init) and announces it with the data.
    virtual bool InsertOccupant(cIVYROccupant* occupant, Uint32 data) = 0;
    // Unfiles it and announces it; shutDown also shuts it down, filed or not.
    virtual bool RemoveOccupant(cIVYROccupant* occupant, bool shutDown, Uint32 data) = 0;
    virtual bool RemoveOccupants(cIVYROccupantFilter* filter, bool shutDown, Uint32 data) = 0;
    virtual bool RemoveOccupantsOfType(Uint32 type, bool shutDown, Uint32 data) = 0;
    // Refiles an occupant whose bounding box changed.
    virtual bool MoveOccupant(cIVYROccupant* occupant, bool notify) = 0;
    virtual bool IsSectorEmpty(Sint32 x, Sint32 z) = 0;
    // Up to 8 (x, z) pairs around the sector, inside the grid.
    virtual Uint32 GetNeighbourSectors(Sint32 x, Sint32 z, Sint32 (&pairs)[16],
                                       Uint32& count) const = 0;
    // Looks in the occupant's home sector, and with searchAll in every sector; a sector found
    // by the search is written out.
    virtual bool ContainsOccupant(cIVYROccupant* occupant, bool searchAll, Sint32* outX,
                                  Sint32* outZ) = 0;

    virtual bool GetOccupantAtPoint(cIVYROccupant** out, Float32 x, Float32 z,
                                    cIVYROccupantFilter* filter) = 0;
    virtual bool GetOccupantAtPointOfType(cIVYROccupant** out, Float32 x, Float32 z,
                                          Uint32 type) = 0;
    virtual bool GetOccupantInSector(cIVYROccupant** out, Sint32 x, Sint32 z,
                                     cIVYROccupantFilter* filter) = 0;
    virtual bool GetOccupantInSectorOfType(cIVYROccupant** out, Sint32 x, Sint32 z,
                                           Uint32 type) = 0;
    virtual bool GetOccupantInCell(cIVYROccupant** out, Sint32 x, Sint32 z,
                                   cIVYROccupantFilter* filter) = 0;
    virtual bool GetOccupantInCellOfType(cIVYROccupant** out, Sint32 x, Sint32 z, Uint32 type) = 0;
    virtual bool GetOccupantInCellRect(cIVYROccupant** out, const Sint32* minimum,
                                       const Sint32* maximum, cIVYROccupantFilter* filter) = 0;
    virtual bool GetOccupantInCellRectOfType(cIVYROccupant** out, const Sint32* minimum,
                                             const Sint32* maximum, Uint32 type) = 0;
    // What GetOccupantInCellRectOfType finds, without a reference: the manager's own keeps the
    // occupant alive while it stays filed, so that a caller that files and removes nothing
    // while it reads the occupant need not count one. Null when there is none.
    virtual cIVYROccupant* FindOccupantInCellRectOfType(const Sint32* minimum,
                                                        const Sint32* maximum, Uint32 type) = 0;

    // The occupants whose boxes overlap the box strictly; null corners span the city's area at
    // every height.
    virtual bool GetOccupants(cVYROccupantRefList& list, const Float32* minimum,
                              const Float32* maximum, cIVYROccupantFilter* filter,
                              Uint32 maxCount) = 0;
    virtual bool GetOccupantsInBoxOfType(cVYROccupantRefList& list, const Float32* minimum,
                                         const Float32* maximum, Uint32 type, Uint32 maxCount) = 0;
    // Null corners are the city's sectors.
    virtual bool GetOccupantsInBuckets(cVYROccupantRefList& list, const Sint32* minimum,
                                       const Sint32* maximum, cIVYROccupantFilter* filter,
                                       Uint32 maxCount) = 0;
    virtual bool GetOccupantsInSectorsOfType(cVYROccupantRefList& list, const Sint32* minimum,
                                             const Sint32* maximum, Uint32 type,
                                             Uint32 maxCount) = 0;
    virtual bool GetOccupantsInCellRect(cVYROccupantRefList& list, const Sint32* minimum,
                                        const Sint32* maximum, cIVYROccupantFilter* filter,
                                        Uint32 maxCount) = 0;
    virtual bool GetOccupantsInCellRectOfType(cVYROccupantRefList& list, const Sint32* minimum,
                                              const Sint32* maximum, Uint32 type,
                                              Uint32 maxCount) = 0;
    // Both corners are required.
    virtual bool EnumerateOccupants(VYROccupantCallback callback, void* context,
                                    const Float32* minimum, const Float32* maximum,
                                    cIVYROccupantFilter* filter) = 0;
    virtual bool ForEachOccupantInBoxOfType(VYROccupantCallback callback, void* context,
                                            const Float32* minimum, const Float32* maximum,
                                            Uint32 type) = 0;
    // Sector corners of three values, x first and z third; null corners are the city's sectors.
    virtual bool EnumerateOccupantsInBuckets(VYROccupantCallback callback, void* context,
                                             const Sint32* minimum, const Sint32* maximum,
                                             cIVYROccupantFilter* filter) = 0;
    virtual bool ForEachOccupantInSectorsOfType(VYROccupantCallback callback, void* context,
                                                const Sint32* minimum, const Sint32* maximum,
                                                Uint32 type) = 0;
    virtual bool ForEachOccupantInCellRectOfType(VYROccupantCallback callback, void* context,
                                                 const Sint32* minimum, const Sint32* maximum,
                                                 Uint32 type) = 0;
    virtual bool ForEachOccupantInCellRect(VYROccupantCallback callback, void* context,
                                           const Sint32* minimum, const Sint32* maximum,
                                           cIVYROccupantFilter* filter) = 0;
    virtual void ReleaseOccupantList(cVYROccupantRefList& list) = 0;

    // For each cell rectangle, what GetOccupantsInCellRect lists for it without a filter and in
    // its order, found in one walk over the sectors: rectangle i's occupants are those from
    // starts[i] up to starts[i + 1].
    virtual bool GetOccupantsInCellRects(std::vector<cKWRefPtr<cIVYROccupant>>& occupants,
                                         std::vector<Uint32>& starts,
                                         const std::vector<KWRect>& rects) = 0;
};
