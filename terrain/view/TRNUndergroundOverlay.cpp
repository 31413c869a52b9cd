/*
 * Decides how the underground view tints each cell for the water service: whether it is drawn, in
 * which colour, and whether as a whole or as one triangle. The colours and the switch for unserved
 * cells are read from a tuning exemplar, with defaults for what it lacks. The cell function keeps
 * no state, so the caller passes that switch in with each cell.
 */
#include "terrain/view/TRNUndergroundOverlay.h"

#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cKWRefPtr.h"

#include <vector>

namespace
{

// The tuning's colours, each red, green, blue, alpha, in the order of the colour table.
constexpr Uint32 kUndergroundColourProperties[4] = {0x497f42a4, 0xe97f42b0, 0xa97f42ce, 0x097f4c4e};
constexpr Uint32 kUndergroundShowUnservedProperty = 0x297f42b7;
// The colour of served + 2 * occupied.
constexpr Uint32 kUndergroundColourOf[4] = {3, 2, 0, 1};
constexpr Uint8 kUndergroundWatered = 0x01;
constexpr Uint8 kUndergroundUser = 0x02;
constexpr Uint8 kUndergroundPipe = 0x08;

} // namespace

void TRNReadUndergroundColours(sTRNUndergroundColours& out)
{
    // Start from the defaults, so a missing exemplar, or a property that is missing or too short,
    // leaves valid colours.
    out = {};
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(cKWPersistResourceKey(kKWExemplarType,
                                                      sTRNUndergroundColours::kExemplarGroup,
                                                      sTRNUndergroundColours::kExemplarInstance),
                                kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    const cIKWPropertyHolder* properties = exemplar->GetPropertySet();
    std::vector<Uint8> rgba;
    for (Uint32 i = 0; i < 4; ++i)
        if (GetPropertyUint8Array(properties, kUndergroundColourProperties[i], rgba) &&
            rgba.size() >= 4)
        {
            // The property holds red first and the table blue first, so the two swap places.
            out.colours[i][0] = rgba[2];
            out.colours[i][1] = rgba[1];
            out.colours[i][2] = rgba[0];
            out.colours[i][3] = rgba[3];
        }
    bool shown = true;
    if (GetPropertyBool(properties, kUndergroundShowUnservedProperty, shown))
        out.showUnservedCells = shown;
}

sTRNUndergroundCell TRNUndergroundCell(Uint8 status, bool split, const sTRNUndergroundPiece& below,
                                       bool building, bool showUnservedCells)
{
    sTRNUndergroundCell cell;
    cell.diagonal = split;
    bool halfA = false, halfB = false;
    if (status & kUndergroundPipe)
    {
        // A pipe bit with neither a pipe nor a connection below leaves both halves unset, and the
        // cell is treated like one without a pipe.
        if (below.pipe)
        {
            cell.diagonal = below.diagonal;
            halfA = below.halfA;
            halfB = below.halfB;
        }
        else if (below.connection)
        {
            halfA = halfB = true;
            cell.diagonal = false;
        }
        // The piece below shows the whole cell itself.
        if (halfA && halfB)
            return {};
    }
    bool served = false, occupied = false;
    // The piece below covers one triangle. A building here counts as served only with both the
    // watered and the user bit, so status 0x09 under a building gives colour 0, but colour 2
    // without one.
    if (halfA != halfB)
    {
        occupied = building;
        served = occupied ? (status & (kUndergroundWatered | kUndergroundUser)) ==
                                (kUndergroundWatered | kUndergroundUser)
                          : (status & kUndergroundWatered) != 0;
        if (!occupied && !served && !showUnservedCells)
            return {};
    }
    else
    {
        // Status 0x03 is served and occupied, 1 + 2 = 3, which gives colour 1.
        served = (status & kUndergroundWatered) != 0;
        occupied = (status & kUndergroundUser) != 0;
        // The switch hides just the cells that are neither served nor occupied; an unserved user
        // is still drawn.
        if (!served && !occupied && !showUnservedCells)
            return {};
    }
    cell.drawn = true;
    cell.colour = kUndergroundColourOf[(served ? 1 : 0) + (occupied ? 2 : 0)];
    // The overlay fills the triangle that the piece leaves open: the second when half A is
    // covered, the first when half B is.
    cell.secondOnly = halfA;
    cell.firstOnly = !halfA && halfB;
    return cell;
}
