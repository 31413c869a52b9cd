#pragma once

#include "render/cIVYRRenderLayer.h"
#include "render/context/cVYRDrawStateBits.h"
#include "render/models/cIVYRModelDrawable.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIVYRNetworkOccupant;
struct cVYRPathRecord;
struct cVYRTexture;

// While the player drives, the traffic paths of the pieces in view lie on the ground as arrows,
// one per path leaving each piece edge, the selected one brighter; the cells under the mouse and
// last clicked are lit more than the rest.
class cVYRPathOverlay final : public cKWRefCountOf<cIVYRRenderLayer>
{
public:
    // Texture slots: the turn of the arrow, each normal and selected.
    enum eArrowTexture : Uint32
    {
        kArrowPositive = 0,
        kArrowPositiveSelected,
        kArrowNegative,
        kArrowNegativeSelected,
        kArrowStraight,
        kArrowStraightSelected,
        kArrowTextureCount
    };
    // Position and texture coordinates.
    struct sArrowVertex
    {
        Float32 x, y, z, u, v;
    };
    struct sArrow
    {
        Uint32 texture = kArrowStraight;
        Float32 brightness = 0.0f;
        sArrowVertex quad[4] = {};
    };
    struct sEdgeArrows
    {
        std::vector<sArrow> arrows;
        // The edge's first path exists: its model is drawn even when no arrow is.
        bool mbHasModel = false;
        // The second model marks the clicked cell.
        bool mbClickedModel = false;
        Float32 modelPosition[3] = {};
        Float32 modelDirection[3] = {};
        Float32 modelBrightness = 0.0f;
    };

    cVYRPathOverlay();
    ~cVYRPathOverlay() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Draw(cVYRDrawContext& context) override;
    bool Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3]) override
    {
        return false;
    }

    void Init();
    void ReleaseResources();
    bool IsInitialised() const { return mbInitialised; }
    // The arrow model of normal cells (0) and of the clicked cell (1); null when not loaded.
    cIVYRModelDrawable* GetArrowModel(Uint32 which) const
    {
        return which < 2 ? mpModels[which].get() : nullptr;
    }

    // The unit vector from the midpoint of entry edge to that of exit edge (0 to 3) of a cell;
    // zero where they are the same edge or either is not an edge.
    static const Float32* GetDirection(Uint32 entry, Uint32 exit);
    // Entry and exit edges of a traffic path id.
    static const Float32* GetPathDirection(Uint32 pathId);
    static bool IsRaisedPath(Uint32 pathId);
    // The arrow's slot by how the path turns; selected picks the pair's second.
    static Uint32 ChooseArrowTexture(const cVYRPathRecord& path, Uint32 pathId, bool selected);
    // 12 wide and 12 ahead, its back edge centred on the point; heightOffset lifts it off the
    // ground.
    static void BuildArrowQuad(const Float32 (&point)[3], Uint32 pathId, Float32 heightOffset,
                               sArrowVertex (&quad)[4]);
    // The normal and selected brightness of the cell.
    void GetBrightness(Sint32 x, Sint32 z, Float32 (&brightness)[2], bool& clicked) const;
    // The arrows of the paths leaving one edge of the piece, raising the height offset as
    // each is laid.
    sEdgeArrows BuildEdgeArrows(Sint32 x, Sint32 z, cIVYRNetworkOccupant* piece,
                                const std::vector<Uint32>& ids, Uint32 selected);

    Sint32 mHoveredCell[2] = {-1, -1};
    Sint32 mClickedCell[2] = {-1, -1};
    Float32 mHeightOffset = 0.1f;

private:
    void _DrawEdge(cVYRDrawContext& context, const sEdgeArrows& edge);

    bool mbInitialised = false;
    cVYRDrawStateBits mDrawState;
    cVYRTexture* mpTextures[kArrowTextureCount] = {};
    cKWRefPtr<cIVYRModelDrawable> mpModels[2];
};
