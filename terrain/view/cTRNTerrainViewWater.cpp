/*
 * Builds and refreshes the vertices of the four map edges, with three ground layers and a water
 * wall on each, and the colours of the water surface. TRNSetEdgeGrid lays out positions and
 * texture coordinates, SetEdgeColumn then sets the layer heights and the foot of the water wall,
 * and UpdateWaterWalls raises the wall to the surface. Shading and wall runs are read from those
 * heights, so they come after them. In every edge array the first half is the upper row and the
 * second half the lower row, with position j above count + j.
 */
#include "terrain/view/cTRNTerrainView.h"

#include "terrain/cITRNSurfaceWater.h"
#include "terrain/engine/cTRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

// World units covered by one repeat of the lowest layer's texture, both along the edge and
// upwards.
constexpr Float32 kTRNStrataLayer2Repeat = 64.0f;

// Takes the pixel as red, green and blue from high to low and ignores the top byte: 0x336699 gives
// 51, 102 and 153.
void _SetColour(Uint32 pixel, Uint8& red, Uint8& green, Uint8& blue)
{
    red = static_cast<Uint8>((pixel >> 16) & 0xFF);
    green = static_cast<Uint8>((pixel >> 8) & 0xFF);
    blue = static_cast<Uint8>(pixel & 0xFF);
}

// A grey byte of a light colour, 1.0 giving 255.
Uint8 _GreyByte(const Float32 (&light)[3])
{
    // The weights add up to 1. Scaling by 256 makes 0.5 give 128, and the clamp brings full light
    // from 256 down to 255.
    const Float32 grey = 0.299f * light[0] + 0.587f * light[1] + 0.114f * light[2];
    return static_cast<Uint8>(TRNClampToInt(std::round(grey * 256.0f), 0, 255));
}

Float32 _Profile(const sTRNViewData& data, Uint32 layer, Uint32 j)
{
    // Positions past the end of the profile get no thickness, so the layer there has no height.
    return j < 257 ? data.strataProfiles[layer][j] : 0.0f;
}

} // namespace

void TRNBuildStrataProfile(const sTRNImage& image, Float32 base, Float32 (&out)[257])
{
    // The low byte of each pixel in the first row moves the thickness around base in half units:
    // 127 gives base itself and 147 gives base + 10. Without an image the thickness is 0, not
    // base.
    for (Uint32 i = 0; i < 257; ++i)
        out[i] = image.IsLoaded()
                     ? (static_cast<Float32>(image.GetPixel(i, 0) & 0xFF) - 127.0f) * 0.5f + base
                     : 0.0f;
}

void TRNSetEdgeGrid()
{
    sTRNViewData& data = TRNGetViewData();
    const Uint32 countX = data.vertexCountX, countZ = data.vertexCountZ;
    const Sint32 stride = static_cast<Sint32>(countX);
    // The sides form one closed walk round the map, each starting at the corner where the one
    // before ended. On 5 by 5 vertices they start at indices 20, 24, 4 and 0 with steps 1, -5, -1
    // and 5.
    const sTRNEdgeSide walks[4] = {
        {countX * data.cellsZ, 1, countX, 0.0f, data.worldSizeZ, 16.0f, 0.0f, {}, {}},
        {data.vertexCount - 1, -stride, countZ, data.worldSizeX, data.worldSizeZ, 0.0f, -16.0f,
         {}, {}},
        {data.cellsX, -1, countX, data.worldSizeX, 0.0f, -16.0f, 0.0f, {}, {}},
        {0, stride, countZ, 0.0f, 0.0f, 0.0f, 16.0f, {}, {}},
    };
    Uint8 red = 0, green = 0, blue = 0;
    _SetColour(data.edgeColour.GetPixel(0, 0), red, green, blue);
    for (Uint32 s = 0; s < 4; ++s)
    {
        sTRNEdgeSide& side = data.sides[s];
        // Replaces the whole side, heights included, so each column has to be set again after this
        // function.
        side = walks[s];
        const Uint32 count = side.count;
        for (Uint32 layer = 0; layer < 3; ++layer)
        {
            const Float32 repeat =
                layer < 2 ? data.tuning.strataThickness[layer] : kTRNStrataLayer2Repeat;
            side.layers[layer].assign(2 * count, sTRNEdgeVertex{});
            for (Uint32 j = 0; j < 2 * count; ++j)
            {
                sTRNEdgeVertex& vertex = side.layers[layer][j];
                const Float32 position = static_cast<Float32>(j % count);
                vertex.x = side.startX + position * side.stepX;
                vertex.z = side.startZ + position * side.stepZ;
                // The texture follows the world coordinate rather than the position in the walk,
                // so opposite sides use the same scale and origin.
                const Float32 along = s % 2 == 0 ? vertex.x : vertex.z;
                // A thickness of the tuning that is not positive leaves the texture unstretched.
                vertex.u = repeat > 0.0f ? along / repeat : 0.0f;
                // The two upper layers stretch one texture from top to bottom. The lowest starts
                // with 0 throughout, and SetEdgeColumn later sets its upper row from the height.
                vertex.v = layer < 2 && j >= count ? 1.0f : 0.0f;
                vertex.red = red;
                vertex.green = green;
                vertex.blue = blue;
                vertex.alpha = 255;
            }
        }
        side.water.assign(2 * count, sTRNWallVertex{});
        for (Uint32 j = 0; j < 2 * count; ++j)
        {
            sTRNWallVertex& vertex = side.water[j];
            const Float32 position = static_cast<Float32>(j % count);
            vertex = {side.startX + position * side.stepX, 0.0f,
                      side.startZ + position * side.stepZ, blue, green, red, 255};
        }
    }
}

void cTRNTerrainView::SetEdgeColumn(Uint32 side, Uint32 j, Float32 altitude, Float32 seaLevel)
{
    sTRNViewData& data = TRNGetViewData();
    sTRNEdgeSide& edge = data.sides[side & 3];
    if (j >= edge.count)
        return;
    const Uint32 count = edge.count;
    // The wall stands on the ground where that is below the sea and on sea level elsewhere:
    // altitude 240 with the sea at 250 gives 240, altitude 300 gives 250.
    edge.water[count + j].y = altitude <= seaLevel ? altitude : seaLevel;
    std::vector<sTRNEdgeVertex>(&layers)[3] = edge.layers;
    layers[0][j].y = altitude;
    // Each layer begins where the one above ends, and none goes below 0. Altitude 30 with
    // thicknesses 20 and 25 puts the boundaries at 10 and 0, which leaves the lowest layer without
    // height.
    layers[0][count + j].y = std::max(altitude - _Profile(data, 0, j), 0.0f);
    layers[1][j].y = layers[0][count + j].y;
    layers[1][count + j].y = std::max(layers[1][j].y - _Profile(data, 1, j), 0.0f);
    layers[2][j].y = layers[1][count + j].y;
    layers[2][j].v = layers[2][j].y / kTRNStrataLayer2Repeat;
}

void cTRNTerrainView::UpdateWaterWalls()
{
    sTRNViewData& data = TRNGetViewData();
    const Uint32 lastRow = data.waterGradient.height > 0 ? data.waterGradient.height - 1 : 0;
    for (sTRNEdgeSide& edge : data.sides)
        for (Uint32 j = 0; j < edge.count; ++j)
        {
            // The step is negative on two sides, so the index is worked out in signed 64 bits and
            // checked before it is used on the water array.
            const Sint64 index = static_cast<Sint64>(edge.first) + static_cast<Sint64>(j) * edge.step;
            if (index < 0 || static_cast<size_t>(index) >= data.water.size())
                continue;
            sTRNWallVertex& top = edge.water[j];
            top.y = data.water[static_cast<size_t>(index)].y;
            const Float32 height = top.y - edge.water[edge.count + j].y;
            // Without standing water the vertex keeps its earlier colour; its height has already
            // been updated, which is what the wall runs look at.
            if (height <= 0.0f)
                continue;
            // Depth selects the row of the gradient: a height of 10 with a scale of 2 reads row
            // 20, and deeper water stays on the last row.
            const Uint32 row = static_cast<Uint32>(TRNClampToInt(
                height * data.tuning.depthScale, 0, static_cast<Sint32>(lastRow)));
            _SetColour(data.waterGradient.GetPixel(0, row), top.red, top.green, top.blue);
        }
}

void cTRNTerrainView::UpdateEdgeShading(const Float32 (&light)[4][3])
{
    sTRNViewData& data = TRNGetViewData();
    for (Uint32 s = 0; s < 4; ++s)
    {
        sTRNEdgeSide& edge = data.sides[s];
        // The grey rises evenly from lo at height 0 to hi at height 70 and stays there. With lo
        // 60, hi is 120 and height 35 gives 90; with lo 200, the cap holds hi at 254.
        const Float32 lo = std::min(static_cast<Float32>(_GreyByte(light[s])) * data.tuning.edgeShade,
                                    254.0f);
        const Float32 hi = std::min(2.0f * lo, 254.0f);
        const Float32 k = (hi - lo) / 70.0f;
        const auto grey = [&](Float32 y)
        {
            return static_cast<Uint8>(y < 70.0f ? TRNClampToInt(k * y + lo, 0, 255)
                                                : TRNClampToInt(hi, 0, 255));
        };
        const auto paint = [](sTRNEdgeVertex& vertex, Uint8 value)
        { vertex.red = vertex.green = vertex.blue = value; };
        for (Uint32 j = 0; j < edge.count; ++j)
        {
            Uint8 tops[3];
            for (Uint32 layer = 0; layer < 3; ++layer)
            {
                tops[layer] = grey(edge.layers[layer][j].y);
                paint(edge.layers[layer][j], tops[layer]);
            }
            // The foot of a layer takes the shade of the next layer's top, which is at the same
            // height, so no step in brightness shows at the boundary. The lowest foot gets the
            // darkest value.
            paint(edge.layers[0][edge.count + j], tops[1]);
            paint(edge.layers[1][edge.count + j], tops[2]);
            paint(edge.layers[2][edge.count + j], static_cast<Uint8>(TRNClampToInt(lo, 0, 255)));
        }
    }
}

// Recolours only the pending rectangle and then marks it empty, so a second call does nothing
// until a new area is set. Depth chooses the base colour and the opacity; tint or image shading
// then alters the colour, never both.
void cTRNTerrainView::UpdateWaterColours()
{
    sTRNViewData& data = TRNGetViewData();
    const sTRNViewTuning& tuning = data.tuning;
    const bool tinted = mWaterTint > 0.0f;
    Float32 tint[3] = {1.0f, 1.0f, 1.0f};
    if (tinted)
        for (Uint32 c = 0; c < 3; ++c)
            tint[c] = 1.0f - (1.0f - tuning.tint[c]) * mWaterTint;
    const bool imageShading = mbWaterImageShading && !tinted && !data.graphics.forceOpaque;
    const sTRNImage& shading = data.waterShading;
    if (!shading.IsLoaded() || mbWaterColourRectEmpty)
        return;
    // Opacity rises from baseAlpha to 255 over fullDepth. With 105 and 50 the scale is 3, so a
    // depth of 20 gives 165. The test keeps a full depth of zero from being divided by.
    const Float32 alphaScale =
        tuning.fullDepth > 0.0f ? (255.0f - tuning.baseAlpha) / tuning.fullDepth : 1.0f;
    const Uint32 lastRow = data.waterGradient.height > 0 ? data.waterGradient.height - 1 : 0;
    KWRect rect = mWaterColourRect;
    const KWRect whole = _WholeMap();
    if (!KWIntersectRects(rect, whole))
    {
        mbWaterColourRectEmpty = true;
        return;
    }
    const Uint32 cellsX = data.cellsX, cellsZ = data.cellsZ;
    // Both limits are inclusive, so the rectangle of the whole map must end at the last vertex,
    // not one past it.
    for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        for (Sint32 x = rect.left; x <= rect.right; ++x)
        {
            const Uint32 ux = static_cast<Uint32>(x), uz = static_cast<Uint32>(z);
            const Uint32 index = data.vertexCountX * uz + ux;
            const Float32 d = mpWater ? mpWater->GetDepthByIndex(index) : 0.0f;
            const Sint32 row =
                TRNClampToInt(d * tuning.depthScale, 0, static_cast<Sint32>(lastRow));
            Uint8 rgb[3];
            _SetColour(data.waterGradient.GetPixel(0, static_cast<Uint32>(row)), rgb[0], rgb[1],
                       rgb[2]);
            Float32 value[3] = {static_cast<Float32>(rgb[0]), static_cast<Float32>(rgb[1]),
                                static_cast<Float32>(rgb[2])};
            if (tinted)
            {
                for (Uint32 c = 0; c < 3; ++c)
                    value[c] *= tint[c];
            }
            else if (imageShading)
            {
                // Turns the vertex with the view's rotation, so that the shading image keeps its
                // place relative to the viewer and not to the map.
                const Uint32 turned[4][2] = {
                    {ux, uz}, {uz, cellsZ - ux}, {cellsX - ux, cellsZ - uz}, {cellsX - uz, ux}};
                const Uint32(&p)[2] = turned[data.rotation & 3];
                // Multiplying before dividing keeps the fraction in whole numbers: vertex 32 of 65
                // on an image 256 wide gives 8160 / 65 = 125.
                const Uint32 column = std::min(p[0] * (shading.width - 1) / data.vertexCountX,
                                               shading.width - 1);
                const Uint32 line = std::min(p[1] * (shading.height - 1) / data.vertexCountZ,
                                             shading.height - 1);
                // Moves the colour towards white by the image's brightness: a byte of 51 gives t =
                // 0.2 and turns 100 into 131.
                const Float32 t = static_cast<Float32>(shading.GetPixel(column, line) & 0xFF) / 255.0f;
                for (Float32& c : value)
                    c = (1.0f - t) * c + t * 255.0f;
            }
            sTRNRenderVertex& vertex = data.water[index];
            vertex.red = static_cast<Uint8>(TRNClampToInt(value[0], 0, 255));
            vertex.green = static_cast<Uint8>(TRNClampToInt(value[1], 0, 255));
            vertex.blue = static_cast<Uint8>(TRNClampToInt(value[2], 0, 255));
            // Tested first, so with a full depth of zero even a dry vertex becomes opaque.
            if (d >= tuning.fullDepth)
                vertex.alpha = 255;
            else if (!(d > 0.0f))
                vertex.alpha = tuning.baseAlpha;
            else
                vertex.alpha = static_cast<Uint8>(
                    TRNClampToInt(std::round(d * alphaScale + tuning.baseAlpha), 0, 255));
            if (data.graphics.forceOpaque)
                vertex.alpha = 255;
        }
    mbWaterColourRectEmpty = true;
}

bool cTRNTerrainView::HasWaterWalls() const
{
    // Equality counts: ground exactly at sea level is enough for true.
    return mpTerrain && mpTerrain->GetMinAltitude() <= mpTerrain->GetSeaLevel();
}

// Joins neighbouring positions where the wall has height into runs with inclusive ends. Each run
// takes in one position beyond either end, so that the wall can taper off there: standing
// positions 5 to 8 give the run 4 to 9. Two runs may therefore share a position.
void cTRNTerrainView::CollectWallRuns(Uint32 side, Uint32 layer, std::vector<sTRNWallRun>& out) const
{
    out.clear();
    const sTRNEdgeSide& edge = TRNGetViewData().sides[side & 3];
    Uint32 from = 0, to = 0;
    if (!GetVisiblePositions(side, from, to))
        return;
    const Uint32 count = edge.count;
    const auto above = [&](Uint32 j)
    {
        // Layer 3 and above mean the water wall; the check also keeps them from indexing the three
        // ground layers.
        if (layer >= 3)
            return edge.water[j].y > edge.water[count + j].y;
        return edge.layers[layer][j].y > edge.layers[layer][count + j].y;
    };
    bool open = false;
    Uint32 start = 0;
    for (Uint32 j = from; j <= to; ++j)
    {
        const bool standing = above(j);
        if (!open && standing)
        {
            open = true;
            start = j > 0 ? j - 1 : 0;
        }
        else if (open && !standing)
        {
            out.push_back({start, j});
            open = false;
        }
    }
    // The wall still stands at the last visible position, so the run is closed one further on, but
    // not beyond the end of the side.
    if (open)
        out.push_back({start, std::min(to + 1, count - 1)});
}
