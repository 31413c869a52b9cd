#pragma once

#include "gameui/cIVYRCustomView.h"
#include "render/cIVYRRenderLayer.h"
#include "render/context/cVYRDrawStateBits.h"
#include "util/PXTypes.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <vector>

constexpr Uint32 kVYRNetworkLayoutCustomViewCID = 0x4b8ea424;

// One corner of the flat layout: world position and colour 0xAARRGGBB.
struct VYRLayoutVertex
{
    Float32 x = 0, y = 0, z = 0;
    Uint32 colour = 0;
};

// The layout as the city view draws it, over everything else of the frame: its vertices as
// coloured triangles, blended over the terrain.
class cVYRNetworkLayoutDrawable final : public cKWRefCountOf<cIVYRRenderLayer>
{
public:
    // Whole triangles to a batch.
    static constexpr Uint32 kBatchVertices = 384;

    cVYRNetworkLayoutDrawable();

    // Ids 1 and kVYRRenderLayerIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool Draw(cVYRDrawContext& context) override;
    // The layout is not picked.
    bool Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3]) override
    {
        return false;
    }

    std::vector<VYRLayoutVertex> vertices;
    cVYRDrawStateBits drawState;
};

// A point of a route strip.
struct VYRRoutePoint
{
    Float32 x = 0, y = 0, z = 0;
    bool operator==(const VYRRoutePoint&) const = default;
};

// The layout of the city's transport networks drawn flat over the terrain: each network in the
// colour of its class, the cells between tinted by their zone. The layout is a snapshot taken
// when the map opens.
class cVYRNetworkLayoutCustomView : public cIVYRCustomView
{
public:
    static constexpr Uint32 kColourCount = 14;
    static constexpr Sint32 kSideGridCells = 256;
    static constexpr Uint32 kColourGroup = 0x690f693f;
    static constexpr Uint32 kColourInstance = 0x0b9ec13d;
    static constexpr Uint32 kColourProperty = 0xab9ec143;

    cVYRNetworkLayoutCustomView();
    cVYRNetworkLayoutCustomView(const cVYRNetworkLayoutCustomView&) = delete;
    cVYRNetworkLayoutCustomView& operator=(const cVYRNetworkLayoutCustomView&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Builds the layout when it has none and hands its drawable to the city view.
    bool Init() override;
    // Takes the drawable out of the city view and drops the layout and its colours.
    bool Shutdown() override;
    void Update() override {}

    // The colour table at its defaults, then the override exemplar's first values.
    void LoadColours();
    // The side grid of the city's network pieces, spread, and the vertex list made from it, in
    // the layout drawable (made when there is none).
    void BuildLayout();

    bool IsShown() const { return mbShown; }
    const Uint32* GetColours() const { return mColours; }
    // Empty without a layout drawable.
    const std::vector<VYRLayoutVertex>& GetVertices() const;
    // Null until shown and after Shutdown.
    cVYRNetworkLayoutDrawable* GetLayoutDrawable() const { return mpLayoutDrawable.get(); }
    // The entry of a side of a cell (class in the low byte, source cell x and z above); 0
    // outside the grid.
    Uint32 GetSideEntry(Sint32 x, Sint32 z, Uint32 side) const;

    // One pass of route smoothing: the first point, the midpoints of the cubic curves through
    // every second run of four points, the last point.
    static std::vector<VYRRoutePoint> SmoothRoute(const std::vector<VYRRoutePoint>& points);

private:
    void _FillSides(class cIVYRNetworkOccupant& piece);
    void _Spread();
    void _AddCellVertices(Sint32 x, Sint32 z);

    Uint32 mRefCount = 0;
    bool mbShown = false;
    bool mbColoursLoaded = false;
    Uint32 mColours[kColourCount] = {};
    std::vector<Uint32> mSides;
    std::vector<Uint8> mHasPiece;
    cKWRefPtr<cVYRNetworkLayoutDrawable> mpLayoutDrawable;
};
