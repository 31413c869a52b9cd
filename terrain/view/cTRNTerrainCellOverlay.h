#pragma once

#include "render/cIVYRRenderLayer.h"
#include "resdb/cKWPersistResourceKey.h"
#include "terrain/cITRNCellOverlay.h"

#include <unordered_map>
#include <vector>

class cIVYRTextureManager;
class cTRNTerrain;

struct sTRNCellDecal
{
    cKWPersistResourceKey textureKey;
    Uint8 rotation = 0;
    Uint8 flip = 0;
    // The light scale while the decal draws is brightness / 255.
    Uint8 brightness = 0;
    Float32 colour[4] = {};
    // 0 keeps the draw state's combine mode.
    Uint32 mode = 0;
};

// A position and a colour, as the driver's vertex format 1 lays them out.
struct sTRNColourVertex
{
    Float32 x, y, z;
    Uint8 blue, green, red, alpha;
};

// A position, a colour and one texture coordinate pair of a decal corner, as the driver's vertex
// format 10 lays them out.
struct sTRNDecalCorner
{
    Float32 x, y, z;
    Uint8 blue, green, red, alpha;
    Float32 u, v;
};

// Marks single cells of the ground: a translucent colour per cell and textured decals laid on
// cells. The terrain view owns one and registers it as a render layer; marks lie on the water
// where there is water. Cells are keyed by the index of their first corner vertex.
class cTRNTerrainCellOverlay final : public cIVYRRenderLayer, public cITRNCellOverlay
{
public:
    cTRNTerrainCellOverlay() = default;
    cTRNTerrainCellOverlay(const cTRNTerrainCellOverlay&) = delete;
    cTRNTerrainCellOverlay& operator=(const cTRNTerrainCellOverlay&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Draw(cVYRDrawContext& context) override;
    bool Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3]) override
    {
        return false;
    }

    bool HidesControlOverlay() const override;
    bool SetCellDecalColour(const KWPoint& cell, const cKWPersistResourceKey& texture,
                            Uint8 rotation, bool flip, Uint32 rgba, Uint32 mode,
                            bool clearFirst) override;
    bool SetCellDecal(const KWPoint& cell, const cKWPersistResourceKey& texture, Uint8 rotation,
                      bool flip, Uint32 colourIndex, Uint8 brightness, bool clearFirst) override;
    bool SetCellColour(const KWPoint& cell, Uint32 colourIndex, bool clearFirst) override;
    bool SetRectColour(const KWRect& rect, Uint32 colourIndex, bool clearFirst) override;
    bool SetCellsColour(const std::vector<KWPoint>& cells, Uint32 colourIndex,
                        bool clearFirst) override;
    void RefreshOverlayStates() override;
    bool SetHighlightFlag(bool on) override;
    bool GetHighlightFlag() const { return mbHighlightFlag; }

    bool Init(cTRNTerrain* terrain);
    void Shutdown();

    Uint32 GetCellIndex(const KWPoint& cell) const;
    const std::unordered_map<Uint32, Uint32>& GetColours() const { return mColours; }
    const std::unordered_map<Uint32, sTRNCellDecal>& GetDecals() const { return mDecals; }
    // The four vertices of a coloured cell, corners (x, z), (x + 1, z), (x + 1, z + 1), (x, z + 1).
    void BuildColourCell(Uint32 cellIndex, Uint32 colourIndex, sTRNColourVertex (&out)[4]) const;
    // The four corners of a decal, (x, z), (x, z + 1), (x + 1, z + 1), (x + 1, z). A decal that
    // its colour tints (blended or modulated by it) carries the colour in its corners, when
    // tinted; any other is white, which leaves its texture as it is.
    void BuildDecalCell(Uint32 cellIndex, const sTRNCellDecal& decal, bool tinted,
                        sTRNDecalCorner (&out)[4]) const;
    // The six indices of a cell's two triangles over its four vertices.
    const Uint16 (&GetCellIndices(Uint32 cellIndex) const)[6];

private:
    void _Clear();
    bool _PutDecal(const KWPoint& cell, const cKWPersistResourceKey& texture, Uint8 rotation,
                   bool flip, Uint8 brightness, const Float32 (&colour)[4], Uint32 mode,
                   bool clearFirst);
    // The higher of the ground and the water at a corner vertex.
    Float32 _CornerAltitude(Uint32 ix, Uint32 iz) const;

    Uint32 mRefCount = 0;
    std::unordered_map<Uint32, sTRNCellDecal> mDecals;
    std::unordered_map<Uint32, Uint32> mColours;
    cTRNTerrain* mpTerrain = nullptr;
    Uint32 mCellsX = 0;
    Uint32 mCellsZ = 0;
    Uint32 mStride = 1;
    cIVYRTextureManager* mpTextures = nullptr;
    bool mbHighlightFlag = true;
};

// Colour index 0 to 4: red, green, blue, yellow, black.
constexpr Float32 kTRNOverlayColours[5][4] = {
    {1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.5f}, {1, 1, 0, 0.5f}, {0, 0, 0, 1.0f}};

// A colour component 0 to 1 as a byte: 1.0 gives 255.
Uint8 TRNColourByte(Float32 component);
