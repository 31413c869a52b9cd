#pragma once

#include "util/KWRect.h"
#include "util/PXTypes.h"

#include <map>
#include <vector>

class cIVYRTextureManager;
struct cVYRTexture;

// One vertex of the view's render copy of the ground or the water, as the driver's vertex format
// 11 lays it out.
struct sTRNRenderVertex
{
    Float32 x, y, z;
    Uint8 blue, green, red, alpha;
    Float32 u, v;
    Float32 u2, v2;
};
static_assert(sizeof(sTRNRenderVertex) == 32);
constexpr Uint32 kTRNRenderVertexFormat = 11;

// A levelled cell's corners (x, z), (x, z + 1), (x + 1, z + 1), (x + 1, z).
struct sTRNLevelledQuad
{
    sTRNRenderVertex corners[4];
};

struct sTRNLevelledEntry
{
    Sint32 x;
    Float32 altitude;
};

// A vertex of the strata walls at the map edges, as the driver's vertex format 10 lays it out.
struct sTRNEdgeVertex
{
    Float32 x, y, z;
    Uint8 blue, green, red, alpha;
    Float32 u, v;
};
static_assert(sizeof(sTRNEdgeVertex) == 24);
constexpr Uint32 kTRNEdgeVertexFormat = 10;

// A vertex of the water walls, as the driver's vertex format 1 lays it out.
struct sTRNWallVertex
{
    Float32 x, y, z;
    Uint8 blue, green, red, alpha;
};
static_assert(sizeof(sTRNWallVertex) == 16);
constexpr Uint32 kTRNWallVertexFormat = 1;

// One map edge: how it walks the vertex grid and its walls, each a top row of count vertices
// followed by the bottom row. Side 0 is z = cellsZ, 1 x = cellsX, 2 z = 0, 3 x = 0.
struct sTRNEdgeSide
{
    Uint32 first = 0;
    Sint32 step = 0;
    Uint32 count = 0;
    Float32 startX = 0.0f, startZ = 0.0f;
    Float32 stepX = 0.0f, stepZ = 0.0f;
    std::vector<sTRNEdgeVertex> layers[3];
    std::vector<sTRNWallVertex> water;
};

// A run of wall quads [first, end) along an edge.
struct sTRNWallRun
{
    Uint32 first;
    Uint32 end;
};

// The visible columns of one view volume, per vertex row.
struct sTRNVolumeColumns
{
    std::vector<Sint32> colFirst;
    std::vector<Sint32> colEnd;
    std::vector<Uint8> groundVisible;
    std::vector<Uint8> waterVisible;
};

// An 8-bit or 32-bit image as the image reader hands it over; a pixel off the image is 0.
struct sTRNImage
{
    Uint32 width = 0;
    Uint32 height = 0;
    std::vector<Uint32> pixels;

    bool IsLoaded() const { return width > 0 && height > 0; }
    Uint32 GetPixel(Uint32 x, Uint32 y) const
    {
        return x < width && y < height ? pixels[static_cast<size_t>(y) * width + x] : 0;
    }
};

// Inclusive vertex columns [x0, x1] of a row of cells where a ground texture shows.
struct sTRNColumnSpan
{
    Sint32 x0;
    Sint32 x1;
};

// One ground texture id of a row of cells with its spans, ordered by x0.
struct sTRNTextureSpans
{
    Uint16 textureId;
    std::vector<sTRNColumnSpan> spans;
};

// The cells [x0, x1) of row z that one texture layer draws with the texture id.
struct sTRNTextureDraw
{
    Uint16 textureId;
    Sint32 z;
    Sint32 x0;
    Sint32 x1;
};

// The view's tuning exemplar.
struct sTRNViewTuning
{
    static constexpr Uint32 kExemplarGroup = 0x88cd66e9;
    static constexpr Uint32 kExemplarInstance = 1;

    // Already multiplied by 0.01.
    Float32 textureScale = 0.0017578125f * 0.01f;
    Float32 fullDepth = 10.0f;
    Uint8 baseAlpha = 32;
    Float32 depthScale = 0.72f;
    bool drawWater = true;
    bool drawGroundLayers = true;
    Float32 tint[3] = {};
    Float32 strataThickness[2] = {};
    Float32 edgeShade = 0.7f;
};

// What the graphics settings report of the driver.
// The application gives no graphics settings for the driver to fill, so the smallest driver (one
// texture unit, no hardware vertex buffers) is assumed.
struct sTRNGraphicsSettings
{
    bool forceOpaque = false;
    bool hardwareVertexBuffers = false;
    bool alternativeCombine = false;
    bool multitexture = false;
};

// The render data that every terrain view shares: the grid sizes and the mesh buffers of the last
// terrain given to a view, the grid flag, the tunables and the loaded images and textures.
struct sTRNViewData
{
    bool loaded = false;

    Uint32 cellsX = 0;
    Uint32 cellsZ = 0;
    Uint32 vertexCountX = 0;
    Uint32 vertexCountZ = 0;
    Uint32 vertexCount = 0;
    Float32 worldSizeX = 0.0f;
    Float32 worldSizeZ = 0.0f;

    std::vector<sTRNRenderVertex> ground;
    std::vector<sTRNRenderVertex> water;
    // cellsZ rows of 6 cellsX row-relative indices.
    std::vector<Uint16> rowTriangles;
    std::vector<Uint16> rowQuadsDiagonalA;
    std::vector<Uint16> rowQuadsDiagonalB;
    std::vector<Uint16> quadIndices;
    std::vector<std::vector<sTRNLevelledQuad>> levelledQuads;
    std::vector<std::vector<sTRNLevelledEntry>> levelledEntries;
    // cellsZ rows of vertexCountX counters.
    std::vector<Uint16> levelledStart;
    // 0 the primary view volume, 1 the secondary.
    sTRNVolumeColumns volumes[2];
    Uint32 textureZoom = 5;
    Uint32 textureRotation = 4;

    bool gridDisplayed = false;
    Uint32 textureSet = 1;
    Uint32 zoom = 5;
    Uint32 rotation = 4;

    // The ground textures of each zoom, indexed by texture-map index; null until looked up.
    std::vector<cVYRTexture*> groundTextures[5];
    bool texturesLoaded[5] = {};
    // Per texture set, the texture-map indices it uses, and the size of the texture map.
    std::map<Uint32, std::vector<Uint32>> textureSetIndices;
    Uint32 textureMapSize = 0;
    cIVYRTextureManager* textures = nullptr;
    // The water surface's texture of each zoom; null where the manager has none.
    cVYRTexture* waterTextures[5] = {};
    // Per row of cells the ids in ascending order, and the rows to rebuild before use.
    std::vector<std::vector<sTRNTextureSpans>> textureRows;
    std::vector<bool> dirtyTextureRows;

    sTRNEdgeSide sides[4];
    // The strata thickness of layers 0 and 1 along an edge, per position.
    Float32 strataProfiles[2][257] = {};

    sTRNViewTuning tuning;
    sTRNGraphicsSettings graphics;
    sTRNImage waterGradient;
    sTRNImage edgeColour;
    sTRNImage waterShading;
};

sTRNViewData& TRNGetViewData();

// A float as an integer within [low, high]; NaN gives low.
inline Sint32 TRNClampToInt(Float32 value, Sint32 low, Sint32 high)
{
    if (!(value > static_cast<Float32>(low)))
        return low;
    if (!(value < static_cast<Float32>(high)))
        return high;
    return static_cast<Sint32>(value);
}
// Sizes every mesh buffer for the grid; nothing when the size is unchanged.
void TRNSetGridSize(Uint32 cellsX, Uint32 cellsZ);
void TRNFreeMeshBuffers();
// The edge walk tables and walls of the grid size.
void TRNSetEdgeGrid();
// The application's clean-up of the shared data; the next view's Init loads it again.
void TRNReleaseViewData();

// Over four 16-bit corner indices (x, z), (x + 1, z), (x, z + 1), (x + 1, z + 1).
constexpr Uint16 kTRNCellDiagonalA[6] = {0, 2, 3, 0, 3, 1};
constexpr Uint16 kTRNCellDiagonalB[6] = {0, 2, 1, 1, 2, 3};

// A strata thickness profile from its 8-bit image: (sample(i, 0) - 127) / 2 + base; zero
// without the image.
void TRNBuildStrataProfile(const sTRNImage& image, Float32 base, Float32 (&out)[257]);
// The picture of the resource read through the application's image IO in 32-bit words; an empty
// image when it cannot be read.
sTRNImage TRNLoadImage(Uint32 type, Uint32 group, Uint32 instance);

// The grid fades in between 2 m and 4 m above the water surface.
Uint8 TRNGridAlpha(Float32 groundY, Float32 waterY);

// The user preference of the ground's grid.
// The user preferences keep no showTerrainGrid byte; this stands in for it.
Uint8& TRNShowTerrainGridPreference();
