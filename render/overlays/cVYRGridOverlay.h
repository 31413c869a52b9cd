#pragma once

#include "render/cIVYRRenderLayer.h"
#include "render/context/cVYRDrawStateBits.h"
#include "util/cKWRefCount.h"

#include <vector>

// The cell sizes of a grid overlay and their reciprocals.
struct cVYRGridScale
{
    void Set(Float32 sizeX, Float32 sizeZ);

    Float32 sizeX = 16.0f;
    Float32 sizeZ = 16.0f;
    Float32 invX = 0.0625f;
    Float32 invZ = 0.0625f;
};

// Ground cells drawn as coloured quads lying on the terrain (or the water), for the placement
// tools' footprints and the data maps. Fill the cells and colours, EnsureBuilt, then Draw with
// the 3D view's context.
class cVYRGridOverlay final : public cKWRefCountOf<cIVYRRenderLayer>
{
public:
    struct sCell
    {
        Uint32 x;
        Uint32 z;
    };
    using tCells = std::vector<sCell>;

    cVYRGridOverlay() { mbHeap = true; }

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Draw(cVYRDrawContext& context) override;
    bool Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3]) override
    {
        return false;
    }

    // Selects the draw state that EnsureBuilt makes.
    void SetDrawFlag(bool on) { mbDrawFlag = on; }
    void SetOnWater(bool on) { mbOnWater = on; }
    void SetFollowNetworks(bool on) { mbFollowNetworks = on; }
    cVYRGridScale& GetCellScale() { return mScale; }
    // Red, green, blue, alpha in 0 to 1; one colour for every cell again.
    void SetColour(const Float32 (&rgba)[4]);
    // 0xAARRGGBB for the next cell in order.
    void AddColour(Uint32 colour) { mColours.push_back(colour); }
    void AddCell(Uint32 x, Uint32 z) { mCells.push_back({x, z}); }
    void ClearCells() { mCells.clear(); }
    // The list's cells in place of the overlay's.
    void SetCells(const tCells& cells);
    void AppendCells(const tCells& cells);
    const tCells& GetCells() const { return mCells; }
    void SetOutlineColour(const Float32 (&rgba)[4]);
    bool EnsureBuilt();
    void ReleaseCachedInterface();

    Uint32 GetColour() const { return mColour; }
    Uint32 GetOutlineColour() const { return mOutlineColour; }
    const std::vector<Uint32>& GetColours() const { return mColours; }
    const cVYRDrawStateBits& GetDrawState() const { return mDrawState; }
    bool IsBuilt() const { return mbBuilt; }

    // Vertices a batch holds before it is sent.
    static constexpr Uint32 kBatchVertices = 1024;

private:
    struct sVertex
    {
        Float32 x, y, z;
        Uint32 colour;
    };
    void _DrawCells(cVYRDrawContext& context, bool outline);
    void _Flush(cVYRDrawContext& context);

    bool mbBuilt = false;
    bool mbDrawFlag = true;
    bool mbOnWater = false;
    bool mbFollowNetworks = false;
    tCells mCells;
    cVYRGridScale mScale;
    Uint32 mColour = 0x80c000c0;
    std::vector<Uint32> mColours;
    cVYRDrawStateBits mDrawState{0, 0};
    bool mbOutlineEnabled = false;
    Uint32 mOutlineColour = 0;
    // One batch, kept so that drawing allocates nothing.
    sVertex mVertices[kBatchVertices];
    Uint16 mIndices[kBatchVertices / 4 * 6];
    Uint32 mVertexCount = 0;
    Uint32 mIndexCount = 0;
};

// Red, green, blue, alpha in 0 to 1 as 0xAARRGGBB.
Uint32 VYRPackOverlayColour(const Float32 (&rgba)[4]);
