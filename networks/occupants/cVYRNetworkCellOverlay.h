#pragma once

#include "render/cIVYRRenderLayer.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawStateBits.h"

#include "networks/cIVYRNetworkOccupant.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <map>

class cIVYROccupantFilter;
class cVYRDrawContext;

// A coloured or textured quad over one cell, its vertices on the cell's corners.
struct VYRCellQuad
{
    // Each with the quad's colour.
    VYRNetworkVertex vertices[4] = {};
    // The cell corner each vertex sits on.
    Uint8 corners[4] = {};
    // Added to every vertex height.
    Float32 heightOffset = 0.0f;
};

// The arguments of the renderer's draw-state constructor, in its order: seven flags, then the
// fields, where -1 leaves a field out.
struct VYRDrawStateArgs
{
    Sint32 flags[7] = {};
    Sint32 fields[4] = {};
    Float32 bias = 0.0f;
    Sint32 lastFields[2] = {};
};

// Paints quads on cells, following the terrain: the placement tool shows its planned path with
// it, the power poles show cells. Quads are kept by cell key, x + (z << 16).
// It draws as a render hook of the city view.
class cVYRNetworkCellOverlay : public cKWRefCountOf<cIVYRRenderLayer>
{
public:
    struct sTexturedQuad
    {
        VYRCellQuad quad;
        cKWRefPtr<cVYRTexture> texture;
    };
    using tPlainQuads = std::multimap<Uint32, VYRCellQuad>;
    using tTexturedQuads = std::multimap<Uint32, sTexturedQuad>;

    // Plain pass 0 and 1, then textured pass 0 and 1.
    static constexpr Uint32 kDrawStateCount = 4;
    // Every network type but Pipe, PowerLine and Subway.
    static constexpr Uint32 kSurfaceNetworks = 0x1f4f;

    cVYRNetworkCellOverlay();
    cVYRNetworkCellOverlay(const cVYRNetworkCellOverlay&) = delete;
    cVYRNetworkCellOverlay& operator=(const cVYRNetworkCellOverlay&) = delete;
    ~cVYRNetworkCellOverlay() override;

    static Uint32 CellKey(Sint32 x, Sint32 z);

    // Once; the draw states and the surface filter are built only while a 3D view exists.
    bool Init();
    void Shutdown();

    // Min heights, by cell corner, may be null. Flat quads ignore the terrain.
    void AddPlainQuad(Sint32 x, Sint32 z, Uint32 colour, const Float32* minHeights,
                      Float32 heightOffset, bool flat);
    // A texture that does not load gives a plain quad instead. Rotation bit 0 turns the texture
    // a quarter, bit 1 a half; mirror flips it along u first.
    void AddTexturedQuad(Sint32 x, Sint32 z, Uint32 colour, const Float32* minHeights,
                         Uint32 textureId, Uint8 rotation, bool mirror, Float32 heightOffset,
                         bool flat);
    // Every quad of the cell in both maps, with its own offset.
    void UpdateCellHeights(Sint32 x, Sint32 z, const Float32* minHeights, bool flat);
    void RemoveCell(Sint32 x, Sint32 z);
    void Clear();

    bool Draw(cVYRDrawContext* context);

    // Ids 1 and kVYRRenderLayerIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool Draw(cVYRDrawContext& context) override { return Draw(&context); }
    // The quads are not picked.
    bool Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3]) override
    {
        return false;
    }

    bool IsInitialized() const { return mbInitialized; }
    const tPlainQuads& GetPlainQuads() const { return mPlainQuads; }
    const tTexturedQuads& GetTexturedQuads() const { return mTexturedQuads; }
    const VYRDrawStateArgs (&GetDrawStates() const)[kDrawStateCount] { return mDrawStates; }
    const Uint8 (&GetStageParams() const)[8] { return mStageParams; }
    // Null until a 3D view was there at Init, and after Shutdown.
    cIVYROccupantFilter* GetSurfaceFilter() const { return mSurfaceFilter; }

private:
    static VYRCellQuad _BuildQuad(Sint32 x, Sint32 z, Uint32 colour, const Float32* minHeights,
                                  Uint8 rotation, bool mirror, Float32 heightOffset, bool flat);
    static void _SetHeights(VYRCellQuad& quad, Sint32 x, Sint32 z, const Float32* minHeights,
                            bool flat);

    cKWRefPtr<cIVYROccupantFilter> mSurfaceFilter;
    tPlainQuads mPlainQuads;
    tTexturedQuads mTexturedQuads;
    VYRDrawStateArgs mDrawStates[kDrawStateCount] = {};
    cVYRDrawStateBits mStateBits[kDrawStateCount];
    Uint8 mStageParams[8] = {};
    bool mbInitialized = false;
};
