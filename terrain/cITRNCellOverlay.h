#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

#include <vector>

class cKWPersistResourceKey;

// The terrain's overlay of cells: translucent colours and textured decals laid on single cells,
// as tools, debugging aids and the city view's input controls use it. Cells are {x, z} pairs;
// every operation answers true.
class cITRNCellOverlay : public cIKWUnknown
{
public:
    // Whether the input controls keep their own cell outline hidden: the ground's grid shows.
    virtual bool HidesControlOverlay() const = 0;

    // A decal with a packed 0xRRGGBBLL word: colour from the top three bytes, brightness the low
    // one.
    virtual bool SetCellDecalColour(const KWPoint& cell, const cKWPersistResourceKey& texture,
                                    Uint8 rotation, bool flip, Uint32 rgba, Uint32 mode,
                                    bool clearFirst) = 0;
    // A decal coloured from the decal colour table.
    virtual bool SetCellDecal(const KWPoint& cell, const cKWPersistResourceKey& texture,
                              Uint8 rotation, bool flip, Uint32 colourIndex, Uint8 brightness,
                              bool clearFirst) = 0;
    // Colour indices 0 to 4: red, green, blue, yellow (translucent), black (opaque).
    virtual bool SetCellColour(const KWPoint& cell, Uint32 colourIndex, bool clearFirst) = 0;
    // Every cell of the inclusive cell rectangle.
    virtual bool SetRectColour(const KWRect& rect, Uint32 colourIndex, bool clearFirst) = 0;
    virtual bool SetCellsColour(const std::vector<KWPoint>& cells, Uint32 colourIndex,
                                bool clearFirst) = 0;
    // Empties the colours and decals.
    virtual void RefreshOverlayStates() = 0;
    // The flag the dragging tools switch off while they mark cells; answers the previous flag.
    virtual bool SetHighlightFlag(bool on) = 0;
};
