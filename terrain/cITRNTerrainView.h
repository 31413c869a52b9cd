#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

#include <vector>

class cKWPersistResourceKey;
class cPXString;
class cVYRDrawContext;

constexpr Uint32 kTRNTerrainViewIID = 0x6771477d;

// Posted by the grid button; the view shows or hides the ground's grid.
constexpr Uint32 kVYRMessageToggleTerrainGridDisplay = 0x277a9364;
// Data word 2 holds the new water tint strength as a Float32's bits.
constexpr Uint32 kVYRMessageTerrainShadingChanged = 0xc9da96ea;

// The terrain view as the terrain and the tools reach it. Cells are {x, z} pairs; rectangles are
// inclusive. The overlay operations answer false while the view has no cell overlay.
//
// The order of the operations is the interface's own; new ones go at the end.
class cITRNTerrainView : public cIKWUnknown
{
public:
    virtual bool Pick(const Float32 (&origin)[3], const Float32 (&direction)[3], Uint32 reserved,
                      Float32 (&outHit)[3], bool includeWater) = 0;
    virtual bool SetCellDecalColour(const KWPoint& cell, const cKWPersistResourceKey& texture,
                                    Uint8 rotation, bool flip, Uint32 rgba, Uint32 mode,
                                    bool clearFirst) = 0;
    virtual bool SetCellDecal(const KWPoint& cell, const cKWPersistResourceKey& texture,
                              Uint8 rotation, bool flip, Uint32 colourIndex, Uint8 brightness,
                              bool clearFirst) = 0;
    virtual bool SetCellColour(const KWPoint& cell, Uint32 colourIndex, bool clearFirst) = 0;
    virtual bool SetRectColour(const KWRect& rect, Uint32 colourIndex, bool clearFirst) = 0;
    virtual bool SetCellsColour(const std::vector<KWPoint>& cells, Uint32 colourIndex,
                                bool clearFirst) = 0;
    virtual void RefreshOverlayStates() = 0;
    // Returns the previous value.
    virtual bool SetPickHighlight(bool on) = 0;
    virtual bool IsWaterImageShading() const = 0;
    virtual void SetWaterImageShading(bool on) = 0;
    // Null stands for the whole map.
    virtual void InvalidateLighting(const KWRect* rect) = 0;
    virtual void DrawCell(cVYRDrawContext& context, Uint32 x, Uint32 z) = 0;
    // corners: u, v of (x, z), (x + 1, z), (x, z + 1), (x + 1, z + 1); alpha 0 to 1.
    virtual void DrawCellWithCorners(cVYRDrawContext& context, Uint32 x, Uint32 z,
                                     const Float32 (&corners)[8], Float32 alpha, bool force) = 0;
    virtual void LevelCell(Sint32 x, Sint32 z, Float32 altitude) = 0;
    virtual void UnlevelCell(Sint32 x, Sint32 z) = 0;
    // Index 0 to 3; without a new reference.
    virtual cIKWUnknown* GetDecalList(Uint32 index) const = 0;
    // The first parameter is the command word and is removed.
    virtual bool RunCommand(std::vector<cPXString>& parameters) = 0;
    virtual bool IsGridDisplayed() const = 0;
    virtual void SetGridDisplayed(bool on) = 0;
};
