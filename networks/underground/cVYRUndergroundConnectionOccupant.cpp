/*
 * Keeps and draws the place where a building meets a buried network: a shaft with a model at each
 * end, plus an open pit while no piece lies on the cell. InitConnection works out the cell, its
 * ground heights and the pit's quad from the position, then takes the piece on the cell or lays
 * segments towards neighbouring network cells. Later messages change the piece and the building
 * and mark the geometry stale, and the next DrawPass makes it again through RebuildGeometry. The
 * piece pointer decides the shape: with a piece the shaft ends at the piece's depth and the pit is
 * empty, without one it ends at a fixed depth. Write and Read save the state but not the style, so
 * a loaded connection still has to go through InitConnection before it can show a shaft.
 */
#include "networks/underground/cVYRUndergroundConnectionOccupant.h"

#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantManager.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gfx/driver/cIKWGDriver.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "networks/underground/VYRUndergroundCellQueries.h"
#include "networks/underground/VYRUndergroundResources.h"
#include "networks/underground/cVYRUndergroundOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/context/cVYRDrawContext.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/VYRGeometryHelpers.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/VYRStreamHelpers.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace
{

// _Listen walks this one list both to subscribe and to unsubscribe, so a type added here is also
// removed again. DoMessage needs a branch for it too.
constexpr Uint32 kConnectionMessages[] = {
    kVYRMessageInsertUndergroundOccupant,
    kVYRMessageRemoveUndergroundOccupant,
    kVYRMessageRemoveBuildingOccupant,
    kVYRMessageViewZRChange3,
};
// The neighbours a new connection joins, in the order it lays segments to them.
constexpr Sint32 kConnectionNeighbours[8][2] = {{-1, 0},  {0, -1}, {1, 0}, {0, 1},
                                                {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
// The pit's walls along the cell's edges, from corner to corner.
constexpr Uint32 kConnectionWallEdges[4][2] = {{1, 0}, {0, 3}, {3, 2}, {2, 1}};
// Corner order for a triangle strip: 1, 0, 2 and then 0, 2, 3 cover the whole quad. The plain
// order 0, 1, 2, 3 would make two overlapping triangles and leave part of the cell bare.
constexpr Uint32 kConnectionHighlightCorners[4] = {1, 0, 2, 3};
// World units of wall height for one run of the texture. A wall 15 deep ends at v = 15 / 16 =
// 0.9375.
constexpr Float32 kConnectionWallTextureSpan = 16.0f;
constexpr Uint8 kConnectionQuadAlpha = 0xff;
// The texture settings of the pit and the shaft, and the shaft's colours: 0 red, 1 white.
constexpr Uint32 kConnectionClampToEdge = 2;
// The shaft needs repeating because its texture coordinates go beyond 1, both in v along its depth
// and in u when that counts the points.
constexpr Uint32 kConnectionRepeat = 3;
constexpr Uint32 kConnectionLinear = 1;
constexpr Float32 kConnectionShaftColours[2][3] = {{0.8f, 0.23f, 0.23f}, {1.0f, 1.0f, 1.0f}};

struct sConnectionClassState
{
    Uint32 textureOffset = 0;
    // Base instance to texture, for the textures that follow the instance offset.
    std::map<Uint32, cVYRTexture*> textures;
};

// The state is made on first use and shared by all connections, whatever their class.
sConnectionClassState& _ConnectionClassState()
{
    static sConnectionClassState state;
    return state;
}

} // namespace

Uint32 cVYRUndergroundConnectionOccupant::GetTextureInstanceOffset()
{
    return _ConnectionClassState().textureOffset;
}

// The casts matter because the occupant and the message target are different bases with different
// addresses in the object. Identifiers not known here go to the two bases, and that path returns
// before the AddRef below.
bool cVYRUndergroundConnectionOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRUndergroundConnectionOccupantCID || iid == kVYRNetworkObjectIID)
        *out = static_cast<cIVYROccupant*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return cVYROccupant::QueryInterface(iid, out) || cVYRModelOwner::QueryInterface(iid, out);
    AddRef();
    return true;
}

// Calling this twice with the same value does nothing, so Init, InitConnection and Shutdown need
// not know of each other's calls. Without a server mbListening stays as it was, and a later call
// can still subscribe.
void cVYRUndergroundConnectionOccupant::_Listen(bool on)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server || mbListening == on)
        return;
    mbListening = on;
    for (const Uint32 type : kConnectionMessages)
        if (on)
            server->AddTarget(this, type);
        else
            server->RemoveTarget(this, type);
}

bool cVYRUndergroundConnectionOccupant::Init()
{
    if (!IsInitialized())
    {
        cVYROccupant::Init();
        _Listen(true);
    }
    return true;
}

bool cVYRUndergroundConnectionOccupant::InitConnection(Uint32 connectionClassId,
                                                       const cVYRConnectionStyle* style)
{
    // An object already initialised keeps its class, style and cell: the new arguments are ignored
    // and the call still reports success.
    if (IsInitialized())
        return true;
    cVYROccupant::Init();
    mConnectionClassId = connectionClassId;
    mpStyle = style;
    // Read has already restored the building of a loaded connection, so it is kept. On a new one a
    // building set before this call is dropped here, so SetBuilding has to come afterwards. The
    // piece is cleared again below in either case and looked up by cell.
    if (!mbLoaded)
    {
        mpPiece = nullptr;
        mpBuilding = nullptr;
    }
    cIVYRCity* city = VYRGetCity();
    // The cell comes from mPosition, so SetPosition or Read must have run before. Without a city
    // the cell stays as it was.
    if (city)
        city->WorldToCell(mPosition[0], mPosition[2], mCellX, mCellZ);
    // A first value only: _BuildShaft replaces the top height with the building's own when it
    // finds one, and then works out the bottom height again.
    mTopHeight = mPosition[1];
    mBottomHeight = mPosition[1] - kNetworkDepth;
    if (const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain))
    {
        // Same corner order as the quad below, so mGroundHeights[k] always belongs to
        // mCellQuad[k]. Cell (5, 7) reads the vertices (5, 7), (5, 8), (6, 8) and (6, 7).
        const Sint32 corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (Uint32 k = 0; k < 4; ++k)
            mGroundHeights[k] =
                terrain->GetVertexAltitude(static_cast<Uint32>(mCellX + corners[k][0]),
                                           static_cast<Uint32>(mCellZ + corners[k][1]));
    }
    Float32 x0 = 0, z0 = 0, sizeX = 16, sizeZ = 16;
    if (city)
    {
        city->CellToWorld(mCellX, mCellZ, x0, z0);
        sizeX = static_cast<Float32>(static_cast<Uint32>(city->GetCellSizeX()));
        sizeZ = static_cast<Float32>(static_cast<Uint32>(city->GetCellSizeZ()));
    }
    const Float32 quad[4][4] = {{x0, z0, 0, 0},
                                {x0, z0 + sizeZ, 0, 1},
                                {x0 + sizeX, z0 + sizeZ, 1, 1},
                                {x0 + sizeX, z0, 1, 0}};
    for (Uint32 k = 0; k < 4; ++k)
    {
        // The quad is the pit's floor and follows the slope of the ground: a corner with its
        // ground at 270 lies at 255.
        mCellQuad[k] =
            VYRMakeUndergroundVertex(quad[k][0], mGroundHeights[k] - kNetworkDepth, quad[k][1],
                                     quad[k][2], quad[k][3], kConnectionQuadAlpha);
    }
    for (auto* matrix : {&mModelMatrix, &mShaftMatrix})
        for (Uint32 row = 0; row < 4; ++row)
            for (Uint32 column = 0; column < 4; ++column)
                (*matrix)[row][column] = row == column ? 1.0f : 0.0f;
    // Index 1 is the white entry of the shaft colours; DrawPass takes the red one only for index
    // 0.
    mColourIndex = 1;
    mbGeometryDirty = true;
    mpPiece = nullptr;
    cKWRefPtr<cIVYROccupant> found;
    // A piece already on the cell is taken over as it is, and no segments are laid. The lookup
    // gives a plain occupant, so the piece's own interface has to be queried from it.
    if (FindUndergroundOccupantAtCell(mCellX, mCellZ, found.AsOutParam(), GetPieceClassID()))
    {
        KWQuery(found.get(), kVYRUndergroundOccupantIID, mpPiece.AsOutParam());
        InvalidatePiece();
    }
    else
    {
        // The loop does not stop at the first hit: every neighbour with network gets its own
        // segment, those across an edge before the diagonal ones. A loaded connection lays none,
        // as its segments belong to the saved city.
        for (const auto& offset : kConnectionNeighbours)
        {
            const Sint32 x = mCellX + offset[0], z = mCellZ + offset[1];
            if (_HasNetworkAt(x, z) && !mbLoaded)
                _LaySegment(x, z);
        }
        // A laid segment puts a piece on this cell.
        if (FindUndergroundOccupantAtCell(mCellX, mCellZ, found.AsOutParam(), GetPieceClassID()))
        {
            KWQuery(found.get(), kVYRUndergroundOccupantIID, mpPiece.AsOutParam());
            InvalidatePiece();
        }
    }
    ComputeBounds(mBoundsMin, mBoundsMax);
    // Listening starts only now, after the laying, so pieces inserted by the tool are picked up by
    // the lookup above and not through DoMessage.
    _Listen(true);
    return true;
}

bool cVYRUndergroundConnectionOccupant::_HasNetworkAt(Sint32 x, Sint32 z)
{
    cKWRefPtr<cIVYROccupant> piece;
    cKWRefPtr<cVYRUndergroundConnectionOccupant> connection;
    // Another connection counts as network even when no piece lies on its cell, so two connections
    // side by side get joined. The references taken by the lookups are dropped on return.
    return FindUndergroundOccupantAtCell(x, z, piece.AsOutParam(), GetPieceClassID()) ||
           FindUndergroundConnectionAtCell(x, z, connection.AsOutParam(), GetPieceClassID());
}

void cVYRUndergroundConnectionOccupant::_LaySegment(Sint32 x, Sint32 z)
{
    auto* networks = VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager);
    cKWRefPtr<cIVYRNetworkPlacementTool> tool(
        networks ? networks->GetNetworkTool(GetNetworkType(), false) : nullptr);
    // Without a network manager or a tool for this network nothing is laid. InitConnection still
    // succeeds, and the connection keeps its open pit.
    if (!tool)
        return;
    tool->Init();
    tool->PlaceBetween(mCellX, mCellZ, x, z, 0, nullptr, true, -1);
    tool->Shutdown();
}

bool cVYRUndergroundConnectionOccupant::Shutdown()
{
    // Leaving the renderer comes first, so that it no longer holds this drawable while the
    // textures, vertex lists and models it draws from are given up.
    _JoinRenderer(false);
    for (cVYRTexture** texture : {&mpWallTexture, &mpFloorTexture, &mpShaftTexture})
        VYRReleaseUndergroundTexture(*texture);
    for (VYRUndergroundVertexList& wall : mWalls)
        wall.clear();
    mFloor.clear();
    mHighlight.clear();
    mShaft.clear();
    VYRDropUndergroundModel(mpTopModel);
    VYRDropUndergroundModel(mpBottomModel);
    mpPiece = nullptr;
    mpBuilding = nullptr;
    if (IsInitialized())
        _Listen(false);
    return cVYROccupant::Shutdown();
}

void cVYRUndergroundConnectionOccupant::GetPosition(Float32 (&position)[3]) const
{
    std::copy(std::begin(mPosition), std::end(mPosition), position);
}

void cVYRUndergroundConnectionOccupant::SetPosition(Float32 x, Float32 y, Float32 z)
{
    mPosition[0] = x;
    mPosition[1] = y;
    mPosition[2] = z;
}

void cVYRUndergroundConnectionOccupant::ComputeBounds(Float32 (&minimum)[3],
                                                      Float32 (&maximum)[3]) const
{
    // The box starts as the position alone and grows by the four corners. In y the minimum takes
    // the pit's floor and the maximum the ground above it: with the position at 270 and ground
    // heights of 270, 272, 271 and 270 it runs from 255 to 272.
    GetPosition(minimum);
    GetPosition(maximum);
    for (Uint32 k = 0; k < 4; ++k)
    {
        const VYRNetworkVertex& corner = mCellQuad[k];
        const Float32 point[3] = {corner.x, corner.y, corner.z};
        for (Uint32 i = 0; i < 3; ++i)
        {
            minimum[i] = std::min(minimum[i], point[i]);
            maximum[i] = std::max(maximum[i], i == 1 ? mGroundHeights[k] : point[i]);
        }
    }
}

void cVYRUndergroundConnectionOccupant::GetBoundingBox(Float32 (&minimum)[3],
                                                       Float32 (&maximum)[3]) const
{
    ComputeBounds(minimum, maximum);
}

void cVYRUndergroundConnectionOccupant::PostOccupantMessage(Uint32 type, Uint32 data)
{
    cVYROccupant::PostOccupantMessage(type, data);
    if (type == kVYRMessageInsertOccupant)
        _JoinRenderer(true);
    else if (type == kVYRMessageRemoveOccupant)
        _JoinRenderer(false);
    VYRPostUndergroundTwin(this, type, data);
}

void cVYRUndergroundConnectionOccupant::_JoinRenderer(bool join)
{
    VYRJoinUndergroundRenderer(static_cast<cIVYRModelDrawable*>(this), join, mbInRenderer);
}

void cVYRUndergroundConnectionOccupant::GetWorldBounds(Float32 (&box)[6]) const
{
    // The shaft reaches below the pit, down to the network.
    Float32 minimum[3], maximum[3];
    ComputeBounds(minimum, maximum);
    // Only the heights of the shaft's points widen the box; x and z stay those of the cell and the
    // position. An empty shaft leaves the pit's bounds unchanged.
    for (const VYRNetworkVertex& point : mShaft)
    {
        minimum[1] = std::min(minimum[1], point.y);
        maximum[1] = std::max(maximum[1], point.y);
    }
    JoinBounds(minimum, maximum, box);
}

void cVYRUndergroundConnectionOccupant::_MarkGeometryChanged()
{
    // While the geometry is already stale the renderer has been told or the rebuild is under way,
    // so further calls do nothing. This also keeps the three build steps from asking for a redraw
    // when DrawPass itself started them.
    if (mbGeometryDirty)
        return;
    mbGeometryDirty = true;
    ComputeBounds(mBoundsMin, mBoundsMax);
    if (cIVYR3DRender* renderer = mbInRenderer ? VYRGetCurrent3DRender() : nullptr)
        renderer->ChangeRenderObject(static_cast<cIVYRModelDrawable*>(this),
                                     kVYRRenderChangeRedrawRegion);
}

void cVYRUndergroundConnectionOccupant::SetHighlight(Uint8 value, bool)
{
    mHighlight.clear();
    if (value != 0)
        for (const Uint32 k : kConnectionHighlightCorners)
        {
            // The quad's corners lie on the pit's floor, so each copy is lifted to ground level.
            // Its alpha of 0x64 is 100 of 255, about 39 per cent. RebuildGeometry does not touch
            // this list; it changes only here and in Read and Shutdown.
            VYRNetworkVertex vertex = mCellQuad[k];
            vertex.y = mGroundHeights[k];
            vertex.blue = 0xe8;
            vertex.green = 0x87;
            vertex.red = 0x7f;
            vertex.alpha = 0x64;
            mHighlight.push_back(vertex);
        }
    _MarkGeometryChanged();
}

void cVYRUndergroundConnectionOccupant::SetBuilding(cIVYROccupant* building)
{
    // This also covers null passed while there is no building: nothing is removed then. Null ends
    // the connection only when it takes a building away.
    if (building == mpBuilding.get())
        return;
    mpBuilding = building;
    if (building)
        return;
    if (auto* occupants =
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager))
        occupants->RemoveOccupant(this, true, 0);
}

void cVYRUndergroundConnectionOccupant::SetTextureInstanceOffset(const Uint32* record)
{
    sConnectionClassState& state = _ConnectionClassState();
    // The offset is stored before the loop because each texture is loaded again with it: base
    // instance 0x100 with an offset of 2 loads 0x102.
    state.textureOffset = record[5];
    for (auto& [instance, texture] : state.textures)
    {
        VYRReleaseUndergroundTexture(texture);
        texture = VYRLoadUndergroundTexture(kVYRUndergroundTubeTextureGroup,
                                            instance + state.textureOffset);
    }
}

void cVYRUndergroundConnectionOccupant::InvalidatePiece()
{
    if (mpPiece)
        mpPiece->MarkForRedraw(true);
}

void cVYRUndergroundConnectionOccupant::GetEndFlags(Uint8* end0, Uint8* end1, Uint8* end2) const
{
    *end0 = 0;
    *end1 = 1;
    *end2 = 1;
}

bool cVYRUndergroundConnectionOccupant::DoMessage(cIKWMessage* message)
{
    const Uint32 type = message->GetType();
    // Only the occupant messages carry an occupant here. The view message has an array of integers
    // in the same slot, so this pointer must not be used in its branch.
    auto* occupant = static_cast<cIVYROccupant*>(message->GetDataPointer(1));
    if (type == kVYRMessageRemoveBuildingOccupant)
    {
        // The test for a missing building is needed: without it a message with a null occupant
        // would match a null mpBuilding and take the connection down.
        if (!mpBuilding || occupant != mpBuilding.get())
            return true;
        // The messages of this connection must not end it while it finishes here.
        cKWRefPtr<cIVYROccupant> hold(this);
        mpBuilding = nullptr;
        if (auto* occupants =
                VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager))
            occupants->RemoveOccupant(this, false, 0);
        // The piece has to be told before Shutdown, which clears mpPiece.
        InvalidatePiece();
        Shutdown();
    }
    else if (type == kVYRMessageInsertUndergroundOccupant && occupant)
    {
        // A piece of this network landing on the cell becomes mpPiece, and the next rebuild then
        // leaves out the pit. When the message is about this connection itself, the piece it
        // already has builds its walls again instead.
        cKWRefPtr<cVYRUndergroundOccupant> piece;
        if (QueryLayerPiece(occupant, piece.AsOutParam()))
        {
            Sint32 x = 0, z = 0;
            piece->GetCell(x, z);
            if (x == mCellX && z == mCellZ)
            {
                mpPiece = piece;
                _MarkGeometryChanged();
            }
        }
        else if (occupant == static_cast<cIVYROccupant*>(this) && mpPiece)
            mpPiece->BuildWalls(true);
    }
    else if (type == kVYRMessageRemoveUndergroundOccupant && occupant)
    {
        cKWRefPtr<cVYRUndergroundOccupant> piece;
        if (QueryLayerPiece(occupant, piece.AsOutParam()) && piece.get() == mpPiece.get())
        {
            // With the piece gone the shaft goes back to the fixed depth, and the next rebuild
            // opens the pit again.
            mpPiece = nullptr;
            mbGeometryDirty = true;
            mBottomHeight = mPosition[1] - kNetworkDepth;
        }
    }
    else if (type == kVYRMessageViewZRChange3)
    {
        // The message brings the view's values before and after the change. Only a difference in
        // the second value leads to a rebuild, and a missing array is ignored.
        const auto* before = static_cast<const Sint32*>(message->GetDataPointer(1));
        const auto* after = static_cast<const Sint32*>(message->GetDataPointer(2));
        if (before && after && before[1] != after[1])
            RebuildGeometry();
    }
    return true;
}

void cVYRUndergroundConnectionOccupant::RebuildGeometry()
{
    // The shaft faces the camera by its heading; the models turn with the view by quarter turns.
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    // Zero unless the style asks to face the camera and there is a view, so other shafts keep the
    // template's direction.
    const Float32 heading = mpStyle && mpStyle->faceCamera && view ? view->yaw : 0.0f;
    const Float32 turn = VYRRotationToAngle(view ? view->rotation : 0);
    for (const auto& [matrix, angle] :
         {std::pair{&mShaftMatrix, -heading}, std::pair{&mModelMatrix, turn}})
    {
        // A turn about the vertical axis for column vectors, with the translation in the last
        // column. At 90 degrees c is 0 and s is 1, so the point (1, 0, 0) goes to (0, 0, -1). The
        // shaft gets the negative heading, which turns it the other way.
        const Float32 c = std::cos(angle), s = std::sin(angle);
        const Float32 rotation[4][4] = {{c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}, {0, 0, 0, 1}};
        std::copy(&rotation[0][0], &rotation[0][0] + 16, &(*matrix)[0][0]);
        (*matrix)[0][3] = mPosition[0];
        (*matrix)[1][3] = mTopHeight;
        (*matrix)[2][3] = mPosition[2];
    }
    _BuildShaft();
    _BuildWalls();
    _BuildFloor();
}

void cVYRUndergroundConnectionOccupant::_BuildShaft()
{
    mShaft.clear();
    VYRReleaseUndergroundTexture(mpShaftTexture);
    VYRDropUndergroundModel(mpTopModel);
    VYRDropUndergroundModel(mpBottomModel);
    // The style is not saved, so it is null on a loaded connection until InitConnection sets it.
    // Until then there is no shaft, model or texture, though the walls and floor are still built.
    if (!mpStyle)
        return;
    const cVYRConnectionStyle& style = *mpStyle;
    mpShaftTexture = VYRLoadUndergroundTexture(kVYRUndergroundTubeTextureGroup, style.shaftTexture);
    // A copy, because the template belongs to the style and the heights below differ from one
    // connection to the next.
    mShaft.assign(style.templatePoints, style.templatePoints + style.templateCount);
    cIVYROccupant* building = mpBuilding.get();
    if (!building)
        FindBuildingAtCell(mCellX, mCellZ, &building);
    if (building)
    {
        Float32 position[3];
        building->GetPosition(position);
        mTopHeight = position[1];
    }
    // RebuildGeometry filled this in before the building's height was known, so it has to be set
    // again before the points are transformed.
    mShaftMatrix[1][3] = mTopHeight;
    cIKWUnknown* owner = static_cast<cIVYROccupant*>(this);
    mpTopModel = VYRCreateUndergroundModel(style.topModel, owner);
    mpBottomModel = VYRCreateUndergroundModel(style.bottomModel, owner);
    // Heights are relative to the top, which the matrix adds later, so the upper points are at 0.
    // Both index lists hold indexCount entries, and each entry must be below templateCount.
    for (Uint32 i = 0; i < style.indexCount; ++i)
        mShaft[style.topIndices[i]].y = 0;
    if (mpPiece)
    {
        Uint32 shape = 0, reserved = 0;
        Float32 corners[4];
        mpPiece->GetTubeState(&shape, &reserved, corners, &mBottomHeight);
    }
    else
        mBottomHeight = mTopHeight - kNetworkDepth;
    // With the top at 270, the bottom at 255 and an extra depth of 2, the lower points get -17 and
    // end at 253 in the world.
    for (Uint32 i = 0; i < style.indexCount; ++i)
        mShaft[style.bottomIndices[i]].y = (mBottomHeight - mTopHeight) - style.extraDepth;
    Float32 low[2] = {0, 0}, high[2] = {0, 0};
    for (const VYRNetworkVertex& point : mShaft)
    {
        low[0] = std::min(low[0], point.x);
        high[0] = std::max(high[0], point.x);
        low[1] = std::min(low[1], point.z);
        high[1] = std::max(high[1], point.z);
    }
    // The wider of the two extents scales both texture coordinates, which keeps the texture's
    // proportions. It divides below, so the template must have some width in x or z.
    const Float32 size = std::max(high[0] - low[0], high[1] - low[1]);
    const Float32(&m)[4][4] = mShaftMatrix;
    for (Uint32 i = 0; i < mShaft.size(); ++i)
    {
        // The texture coordinates come from the untransformed point, so they do not shift as the
        // shaft turns. By index, points 0 and 1 get u = 0 and points 2 and 3 get u = 1. Otherwise,
        // with a size of 4, x from -2 to 2 gives u from 0 to 1, and a depth of 17 gives v = 4.25.
        const VYRNetworkVertex local = mShaft[i];
        const Float32 u =
            style.textureByIndex ? static_cast<Float32>(i / 2) : (local.x + size / 2) / size;
        const Float32 v = std::fabs(local.y) / size;
        Float32 world[3];
        for (Uint32 row = 0; row < 3; ++row)
            world[row] =
                m[row][0] * local.x + m[row][1] * local.y + m[row][2] * local.z + m[row][3];
        mShaft[i] = VYRMakeUndergroundVertex(world[0], world[1], world[2], u, v, 0xff);
    }
    VYRReleaseUndergroundTexture(mpWallTexture);
    VYRReleaseUndergroundTexture(mpFloorTexture);
    mpWallTexture =
        VYRLoadUndergroundTexture(kVYRUndergroundSurfaceTextureGroup, style.wallTexture);
    mpFloorTexture =
        VYRLoadUndergroundTexture(kVYRUndergroundSurfaceTextureGroup, style.floorTexture);
    // After a view message this asks the renderer for a redraw. During a draw the geometry is
    // still marked stale, and the call does nothing.
    _MarkGeometryChanged();
}

void cVYRUndergroundConnectionOccupant::_BuildWalls()
{
    for (VYRUndergroundVertexList& wall : mWalls)
        wall.clear();
    // The lists are empty now but mWallCount keeps its earlier value, which is why DrawPass also
    // tests each wall for being empty.
    if (mpPiece)
        return;
    mWallCount = 0;
    for (const auto& edge : kConnectionWallEdges)
    {
        const VYRNetworkVertex& from = mCellQuad[edge[0]];
        const VYRNetworkVertex& to = mCellQuad[edge[1]];
        // The texture's depth is taken at the first corner and used for both lower ones, since
        // each corner lies the same distance below its ground.
        const Float32 v = (mGroundHeights[edge[0]] - from.y) / kConnectionWallTextureSpan;
        mWalls[mWallCount++] = {
            VYRMakeUndergroundVertex(from.x, mGroundHeights[edge[0]], from.z, 0, 0, from.alpha),
            VYRMakeUndergroundVertex(from.x, from.y, from.z, 0, v, from.alpha),
            VYRMakeUndergroundVertex(to.x, to.y, to.z, 1, v, to.alpha),
            VYRMakeUndergroundVertex(to.x, mGroundHeights[edge[1]], to.z, 1, 0, to.alpha),
        };
    }
    _MarkGeometryChanged();
}

void cVYRUndergroundConnectionOccupant::_BuildFloor()
{
    mFloor.clear();
    if (!mpPiece)
        for (const VYRNetworkVertex& corner : mCellQuad)
            mFloor.push_back(VYRMakeUndergroundVertex(corner.x, corner.y, corner.z, corner.u,
                                                      corner.v, corner.alpha));
    _MarkGeometryChanged();
}

bool cVYRUndergroundConnectionOccupant::Draw(cVYRDrawContext& context, Uint32 highlight)
{
    // Only the underground view shows what lies below the ground, and it shows it through the
    // ground, as it does the pieces.
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (!terrain || !terrain->IsUndergroundView())
        return true;
    // The ground pass is only the first half: another draw is requested so that the shaft and the
    // models follow in a later pass. A highlight is complete after one pass.
    if (DrawPass(context.subPass, highlight != 0, &context) == kDrawGroundDone)
        context.RequestDrawAgain();
    return true;
}

Uint32 cVYRUndergroundConnectionOccupant::DrawPass(Uint32 passKind, bool highlight,
                                                   cVYRDrawContext* context)
{
    // The flag is cleared only at the end of the shaft pass, so geometry rebuilt in a highlight or
    // ground pass is made again by the next pass.
    if (mbGeometryDirty)
        RebuildGeometry();
    if (highlight)
    {
        if (context && !mHighlight.empty())
            VYRDrawUndergroundList(*context, 3, nullptr, kKWGDriverPrimitive_TriangleStrip,
                                   mHighlight, true);
        return kDrawDone;
    }
    if (passKind == 0)
    {
        if (context && mpFloorTexture && !mFloor.empty())
            VYRDrawUndergroundList(*context, 1, mpFloorTexture, kKWGDriverPrimitive_TriangleFan,
                                   mFloor, true, kConnectionClampToEdge, kConnectionLinear);
        if (context && mpWallTexture)
            for (Uint32 i = 0; i < mWallCount && i < kMaxWalls; ++i)
                if (!mWalls[i].empty())
                    VYRDrawUndergroundList(*context, 1, mpWallTexture,
                                           kKWGDriverPrimitive_TriangleFan, mWalls[i], true,
                                           kConnectionClampToEdge, kConnectionLinear);
        return kDrawGroundDone;
    }
    if (context)
    {
        context->OverrideAmbientColour(kConnectionShaftColours[mColourIndex == 0 ? 0 : 1]);
        if (mpShaftTexture && !mShaft.empty())
        {
            if (mpStyle && mpStyle->textureByIndex)
                _DrawShaftQuads(*context);
            else
                VYRDrawUndergroundList(*context, 1, mpShaftTexture,
                                       kKWGDriverPrimitive_TriangleStrip, mShaft, true,
                                       kConnectionRepeat, kConnectionLinear);
            context->RestoreAmbientColour();
        }
        _DrawModels(*context);
        context->RestoreAmbientColour();
    }
    mbGeometryDirty = false;
    return kDrawDone;
}

void cVYRUndergroundConnectionOccupant::_DrawShaftQuads(cVYRDrawContext& context)
{
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    const Uint32 count = static_cast<Uint32>(mShaft.size());
    // Each step moves on by two points, so neighbouring quads share an edge. Ten points give quads
    // starting at 0, 2, 4 and 6. With an odd count the last step has three points left and draws a
    // single triangle.
    for (Uint32 i = 0; i + 2 < count; i += 2)
    {
        const VYRNetworkVertex* quad = mShaft.data() + i;
        Float32 normal[3];
        VYRShaftQuadLight(quad, view, normal);
        // The vector has to be set before each draw, since each face has its own normal.
        context.SetScaledVector(normal);
        VYRDrawUndergroundPoints(context, 1, mpShaftTexture, kKWGDriverPrimitive_TriangleStrip,
                                 quad, std::min(4u, count - i), true, kConnectionRepeat,
                                 kConnectionLinear);
    }
}

void VYRShaftQuadLight(const VYRNetworkVertex* quad, const cVYRViewTransform* view,
                       Float32 (&out)[3])
{
    // Two edges from the first point give the normal; the fourth point is not read, so a last
    // group of three works as well. Without a view, the points (0, 0, 0), (0, -15, 0) and (4, 0,
    // 0) give (0, 0, 60), which becomes (0, 0, 1).
    const Vec3 a{quad[1].x - quad[0].x, quad[1].y - quad[0].y, quad[1].z - quad[0].z};
    const Vec3 b{quad[2].x - quad[0].x, quad[2].y - quad[0].y, quad[2].z - quad[0].z};
    Vec3 normal = VYRVecCross(a, b);
    // A direction turns with the view; it does not move with the eye.
    if (view)
        view->RotateToView(normal);
    const Float32 length = std::sqrt(VYRVecDot(normal, normal));
    // A face without area gives the zero vector instead of a division by zero.
    const Float32 scale = length > 0.0f ? 1.0f / length : 0.0f;
    out[0] = normal.x * scale;
    out[1] = normal.y * scale;
    out[2] = normal.z * scale;
}

void cVYRUndergroundConnectionOccupant::_DrawModels(cVYRDrawContext& context)
{
    const std::pair<cIVYRModelDrawable*, Float32> models[] = {{mpTopModel.get(), mTopHeight},
                                                              {mpBottomModel.get(), mBottomHeight}};
    for (const auto& [model, height] : models)
    {
        if (!model)
            continue;
        // Both models share one matrix. Its rotation comes from RebuildGeometry, and the position
        // is written before each draw because only the height differs between them.
        mModelMatrix[0][3] = mPosition[0];
        mModelMatrix[1][3] = height;
        mModelMatrix[2][3] = mPosition[2];
        context.ApplyMaterial(static_cast<cIVYROccupant*>(this), nullptr);
        VYRDrawUndergroundModel(context, *model, mModelMatrix, true);
        context.RestoreAmbientColour();
    }
}

bool cVYRUndergroundConnectionOccupant::Write(cIKWWriteStream& stream)
{
    // Read takes the fields in exactly this order, so a change here needs the same change there
    // and a new kVersion. The bottom height, the cell's quad and the matrices are left out because
    // InitConnection and RebuildGeometry work them out again.
    stream.WriteUint16(kVersion);
    cVYROccupant::Write(stream);
    stream.WriteUint32(mWallCount);
    // All four lists are written, even empty ones and whatever mWallCount says, because Read
    // expects a fixed number of lists.
    for (const VYRUndergroundVertexList& wall : mWalls)
        VYRWriteUndergroundVertices(stream, wall);
    for (const VYRUndergroundVertexList* list : {&mFloor, &mHighlight, &mShaft})
        VYRWriteUndergroundVertices(stream, *list);
    stream.WriteSint32(mCellX);
    stream.WriteSint32(mCellZ);
    for (const Float32 height : mGroundHeights)
        stream.WriteFloat32(height);
    stream.WriteFloat32(mTopHeight);
    stream.WriteSint32(mColourIndex);
    VYRWriteBool(stream, mbGeometryDirty);
    VYRWriteObjectRef(stream, mpPiece ? mpPiece->AsOccupant() : nullptr);
    VYRWriteObjectRef(stream, mpBuilding.get());
    stream.WriteUint32(mConnectionClassId);
    for (const Float32 value : mPosition)
        stream.WriteFloat32(value);
    return !stream.IsFailed();
}

bool cVYRUndergroundConnectionOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    if (version != kVersion)
    {
        KWLogError("Error: cVYRUndergroundConnectionOccupant::Read : Unknown record version "
                   "(%08x)\n",
                   version);
        return false;
    }
    if (!cVYROccupant::Read(stream))
        return false;
    Uint32 walls = 0;
    if (!stream.ReadUint32(&walls))
        return false;
    // mWalls has room for four lists, so a larger count means a damaged record and is refused
    // before it is stored.
    if (walls > kMaxWalls)
    {
        KWLogError("Error: cVYRUndergroundConnectionOccupant::Read : Wall count above 4 (%08x)\n",
                   walls);
        return false;
    }
    mWallCount = walls;
    // In the order Write puts them. The index in the log message tells which list failed: 0 to 3
    // are walls, 4 the floor, 5 the highlight and 6 the shaft.
    VYRUndergroundVertexList* lists[] = {&mWalls[0], &mWalls[1],  &mWalls[2], &mWalls[3],
                                         &mFloor,    &mHighlight, &mShaft};
    for (Uint32 i = 0; i < std::size(lists); ++i)
        if (!VYRReadUndergroundVertices(stream, *lists[i]))
        {
            KWLogError("Error: cVYRUndergroundConnectionOccupant::Read : Vertex list beyond the "
                       "record (%08x)\n",
                       i);
            return false;
        }
    // The plain values from here on are not checked one by one; a failure among them is caught by
    // the IsFailed test near the end.
    stream.ReadSint32(&mCellX);
    stream.ReadSint32(&mCellZ);
    for (Float32& height : mGroundHeights)
        stream.ReadFloat32(&height);
    stream.ReadFloat32(&mTopHeight);
    stream.ReadSint32(&mColourIndex);
    VYRReadBool(stream, mbGeometryDirty);
    cKWRefPtr<cIVYROccupant> piece;
    cKWRefPtr<cIVYROccupant> building;
    if (!VYRReadObjectRef(stream, kVYROccupantIID, piece.AsPPVoid(), false) ||
        !VYRReadObjectRef(stream, kVYROccupantIID, building.AsPPVoid(), false))
        return false;
    // Cleared first, so that a record without a piece does not leave an earlier one in place.
    mpPiece = nullptr;
    if (piece)
        KWQuery(piece.get(), kVYRUndergroundOccupantIID, mpPiece.AsOutParam());
    mpBuilding = building;
    stream.ReadUint32(&mConnectionClassId);
    for (Float32& value : mPosition)
        stream.ReadFloat32(&value);
    if (stream.IsFailed())
        return false;
    // This overrides the flag just read, so the first draw makes the geometry again for the
    // current view. mbLoaded then tells InitConnection to keep the building and lay no segments;
    // it is set only when the whole record was read.
    mbGeometryDirty = true;
    mbLoaded = true;
    return true;
}
