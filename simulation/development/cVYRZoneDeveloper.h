/*
 * Cuts a block into lots and streets by methods that share the state of a pass through members
 * instead of arguments. The current area, zone type, lot sizes, facings, side kinds and option
 * flags have to be set before a layout runs; SetPassState, SetLotSize and SetFacings can do that
 * directly. LayoutStripLots asks PlaceLot for each lot and, when that returns false, hands the
 * same rectangle to FillStrips. FillStrips and LayoutSmallLots both go through
 * PlaceLotFacingNetwork. Rectangles are in cells with inclusive edges.
 */
#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/cIVYRZoneDeveloperControl.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class cIKWMessageServer;
class cITRNTerrain;
class cIVYRBuildingDevelopmentSimulator;
class cIVYRCity;
class cIVYRLotDeveloper;
class cIVYRNetworkOccupant;
class cIVYRNetworkPlacementTool;
class cIVYROccupantManager;
class cIVYRTrafficSimulator;
class cIVYRZoneManager;
class cPXRectBitGrid;
struct cVYRLotObject;

// The city subsystem that turns painted zones into lots: it cuts an area into blocks and lots,
// lays automatic streets, keeps the grid and the list of the city's zoned lots, and answers which
// lot covers a cell. With commit off it only plans: lots and streets are recorded, not made.
class cVYRZoneDeveloper final : public cIVYRZoneDeveloperControl,
                                public cIVYRZoneDeveloper,
                                public cIKWMessageTarget,
                                public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 2;
    static constexpr Uint32 kCheatPlaceLotConfigurations = 0x8929e68e;
    static constexpr Uint32 kCheatPlaceBuildingTypes = 0x4ab569c9;

    // Where a planned lot's cell belongs: its lot's first cell and facing.
    struct sPlannedCell
    {
        Sint32 anchorX = 0;
        Sint32 anchorZ = 0;
        Sint32 orientation = 0;
    };
    using tCellMap = std::map<std::pair<Sint32, Sint32>, sPlannedCell>;
    // What LookupPreviewPiece returns for a code, and the value type of mPreviewPieces. A
    // default-made one has piece 0 and is neither turned nor flipped.
    struct sPreviewPiece
    {
        Uint32 piece = 0;
        Uint8 rotation = 0;
        Uint8 flip = 0;
    };
    // One cell of the planned layout as the terrain's decal layer is to draw it.
    struct sPreviewDecal
    {
        Sint32 x = 0;
        Sint32 z = 0;
        Uint32 type = 0;
        Uint32 group = 0;
        Uint32 instance = 0;
        Uint8 rotation = 0;
        Uint8 flip = 0;
        Uint32 colour = 0;
    };

    cVYRZoneDeveloper();
    ~cVYRZoneDeveloper() override;
    // Copying is barred because the reference count, the grid's lot references and the lists of
    // bare pointers belong to one object; a memberwise copy would repeat the pointers without
    // taking references.
    cVYRZoneDeveloper(const cVYRZoneDeveloper&) = delete;
    cVYRZoneDeveloper& operator=(const cVYRZoneDeveloper&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // The last release shuts the developer down before destroying it.
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;

    // ---- Zoning entry points
    void PreviewZone(const cPXRectBitGrid& area, Sint32 zoneType, const sVYRZoneCell* seedCell,
                     cPXRectBitGrid** outArea) override;
    void DevelopZone(const cPXRectBitGrid& area, Sint32 zoneType, bool removeStreets) override;
    void SetLayoutOptions(bool swapOrientation, bool autoStreets, bool singleLot) override;
    void GetLayoutOptions(bool& swapOrientation, bool& autoStreets, bool& singleLot) const
    {
        swapOrientation = mbSwapOrientation;
        autoStreets = mbAutoStreets;
        singleLot = mbSingleLot;
    }
    bool HasNetwork(Sint32 x, Sint32 z, Uint32 networkMask) override;
    bool CellHasWater(Sint32 x, Sint32 z) override;
    bool TerrainCellTest(Sint32 x, Sint32 z) override;

    // ---- Lot grid queries
    cIVYRLot* GetLotAtPosition(const Float32 (&position)[3]) const override;
    cIVYRLot* GetLot(Sint32 x, Sint32 z, bool anchorOnly) const override;
    Uint32 GetLotsInRect(cVYRLotRefList& list, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                         bool anchorsOnly) const override;
    Uint32 GetNeighbourLotsOfCell(Sint32 x, Sint32 z, Uint32 sides,
                                  cVYRLotRefList& list) const override;
    Uint32 GetNeighbourLots(cIVYRLot* lot, Uint32 sides, cVYRLotRefList& list) const override;
    Uint32 GetLotsAroundRect(const KWRect& rect, Uint32 sides, cVYRLotRefList& list) const override;
    void GetRectEdge(const KWRect& cells, Uint32 side, KWRect& vertices) const override;
    bool GetRectNeighbourStrip(const KWRect& cells, Uint32 side, KWRect& strip) const override;
    cIVYRLot* GetRandomLot() override;
    cIVYRLot* GetLotAtOccupant(cIVYROccupant* occupant) const override;
    cIVYRLotListIterator* NewLotIterator() override;
    // Answers from the stored counter, not from the size of mLots, so code that adds or drops a
    // lot has to keep the two in step.
    Uint32 GetLotCount() const override { return mLotCount; }
    Float32 GetVertexAltitude(Sint32 vx, Sint32 vz, const cIVYRLot* lotToIgnore,
                              bool* onLot) const override;
    Float32 GetAltitude(Float32 wx, Float32 wz, bool* onLot) const override;
    Float32 GetCellAltitude(Sint32 x, Sint32 z, bool* onLot) const override;
    Sint32 GetAreaStatus(Sint32 x, Sint32 z, Sint32 w, Sint32 d, bool ignoreZone, bool ignoreWater,
                         cIVYRLotConfiguration* configuration) override;
    Sint32 CheckLotConfigurationFit(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Sint32 orientation,
                                    cIVYRLotConfiguration* configuration) override;
    // w always runs along x and d along z, whatever the orientation: a lot 2 wide and 3 deep that
    // faces 1 or 3 is passed as w 3, d 2. A lot handed back through outLot carries a reference
    // that the caller releases. The layouts start their pointer at null and test it apart from the
    // result.
    bool PlaceLot(Sint32 x, Sint32 z, Sint32 w, Sint32 d, Sint32 orientation, cIVYRLot** outLot,
                  bool ignoreZone, bool ignoreWater) override;
    bool CreateLot(Sint32 x, Sint32 z, Sint32 w, Sint32 d, Sint32 orientation,
                   cIVYRLot** outLot) override;
    void RemoveLot(cIVYRLot* lot) override;
    void RemoveLotsInRect(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2) override;
    void GetVertexChangeLimits(Sint32 vx, Sint32 vz, Float32* up, Float32* down) const override;
    cIVYRZurGridUint16* GetZoneStatusGrid() const override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRZoneDeveloperCID; }

    // ---- Cell tests shared by the layouts and the streets
    bool IsCellZoneOK(Sint32 x, Sint32 z) const;
    bool IsCellTaken(Sint32 x, Sint32 z) const;
    Sint32 GetCellStatus(Sint32 x, Sint32 z, bool ignoreZone, bool ignoreWater);
    static bool MatchNibbleMask(Uint32 pattern, Uint32 value);
    // A lot object placed on a lot: the cell it stands on and the cells its footprint covers;
    // for a network object, its network type and its connection masks turned with the lot.
    struct sLotObjectCell
    {
        Sint32 x = 0;
        Sint32 z = 0;
        // Starts out empty: with inclusive edges, left 0 and right -1 give a width of -1 - 0 + 1 =
        // 0.
        KWRect cells{0, 0, -1, -1};
        Uint32 networkType = 0;
        Uint32 requiredMask = 0;
        Uint32 allowedMask = 0;
        // The object's facing in the city, 0..3.
        Uint32 facing = 0;
    };
    sLotObjectCell GetLotObjectCell(const KWRect& lot, const cVYRLotObject& object,
                                    Sint32 orientation) const;
    Sint32 CheckLotObjects(const KWRect& lot, Sint32 orientation,
                           cIVYRLotConfiguration* configuration);

    // ---- Lot size, streets and layouts
    bool PlaceLotFacingNetwork(Sint32 x, Sint32 z, Sint32 w, Sint32 d, std::vector<Sint32> order,
                               cIVYRLot** outLot);
    void ChooseLotSize(const cPXRectBitGrid& block);
    cIVYRNetworkOccupant* GetNetworkOccupantAt(Sint32 x, Sint32 z, Uint32 mask) const;
    bool PieceConnectsSide(Sint32 x, Sint32 z, Uint32 mask, Sint32 side, Uint32 networkType);
    static bool IsStreetLikePiece(cIVYRNetworkOccupant* piece);
    // Both end cells belong to the line. LayoutStripLots sets cellByCell when the line lies on the
    // first or last row or column of the block; LayoutSmallLots passes false.
    void DrawStreetLine(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, bool cellByCell);
    void AddStreetSegment(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32 mask);
    void ExtendDeadEndStreets(const cPXRectBitGrid& area, Uint32 networkType);
    void EdgeStreets(const cPXRectBitGrid& area, Uint32 networkType);
    void ConnectDeadEndStreets(cIVYRNetworkOccupant* piece);
    void BridgeRailCrossings(cIVYRNetworkOccupant* piece);
    // Moves on by the depth that each row gets, so mLotDepth and mMinLotDepth must be at least 1;
    // a depth of 0 would keep the row loop from ending.
    void LayoutStripLots();
    // The spacing counts the cells left between two streets, not the distance from street to
    // street: 3 puts a street on each fourth cell, except close to the edges of the block.
    void LayoutSmallLots(Sint32 spacing);
    // For zone types 7 to 9 the orientation is ignored and the rectangle is offered cell by cell.
    // For the others an orientation outside 0..3 places nothing and returns false.
    bool FillStrips(Sint32 x, Sint32 z, Sint32 w, Sint32 d, Sint32 orientation);

    // ---- The development pass
    void DevelopArea(const cPXRectBitGrid& area, cPXRectBitGrid** outArea);
    void ClearArea(const cPXRectBitGrid& area, bool removeStreets);
    void ClearPlanning();
    void ScoreAreaSides();
    std::unique_ptr<cPXRectBitGrid> MakeWorkingMask(const cPXRectBitGrid& area);
    // Takes the mask over, so the caller has to move its pointer in and go on with the returned
    // one.
    static std::unique_ptr<cPXRectBitGrid> CropMask(std::unique_ptr<cPXRectBitGrid> mask);
    static std::unique_ptr<cPXRectBitGrid> ExtractRegion(cPXRectBitGrid& mask, Sint32 localX,
                                                         Sint32 localZ);
    void SplitIntoBlocks(const cPXRectBitGrid& area,
                         std::vector<std::unique_ptr<cPXRectBitGrid>>& blocks);
    void AssignZonesAfterLayout(const cPXRectBitGrid& area);
    void DrawLayoutPreview(const cPXRectBitGrid& area);
    sPreviewPiece LookupPreviewPiece(Uint32 code) const;

    // What tests and the tools read of a pass.
    const tCellMap& GetPlannedCells() const { return mPlannedCells; }
    const tCellMap& GetFreedCells() const { return mFreedCells; }
    Sint32 GetLotWidth() const { return mLotWidth; }
    Sint32 GetLotDepth() const { return mLotDepth; }
    Sint32 GetMinLotDepth() const { return mMinLotDepth; }
    Sint32 GetMaxLotDepth() const { return mMaxLotDepth; }
    Sint32 GetStreetSpacing() const { return mStreetSpacing; }
    Sint32 GetFirstFacing() const { return mFirstFacing; }
    Sint32 GetSecondFacing() const { return mSecondFacing; }
    // Returns the array of four itself by reference, so the length stays part of the type and
    // later scores show through it.
    const Sint32 (&GetSideScores() const)[4] { return mSideScore; }
    Sint32 GetZoomLevel() const { return mZoomLevel; }
    size_t GetPreviewPieceCount() const { return mPreviewPieces.size(); }
    const std::vector<sPreviewDecal>& GetPreviewDecals() const { return mPreviewDecals; }
    // Gives access to the developer's own generator, so numbers drawn through it shift what the
    // developer draws next.
    cPXRandom& GetRandom() { return mRandom; }
    // Sets what a pass would: the zone type, the block, the commit flag and the facings.
    void SetPassState(Sint32 zoneType, cPXRectBitGrid* area, bool commit)
    {
        mCurrentZoneType = zoneType;
        // Only the pointer is stored: the caller keeps ownership and must keep the mask alive for
        // as long as a layout may read it. With null both layouts return at once.
        mpCurrentArea = area;
        mbCommit = commit;
    }
    // Stores the values as given. The strip layout treats a width below 1 as 1 but has no such
    // floor for the depths.
    void SetLotSize(Sint32 width, Sint32 depth, Sint32 minDepth, Sint32 maxDepth, Sint32 spacing)
    {
        mLotWidth = width;
        mLotDepth = depth;
        mMinLotDepth = minDepth;
        mMaxLotDepth = maxDepth;
        mStreetSpacing = spacing;
    }
    // The two facings must lie on different axes, for example first 3 and second 0, because the
    // strip layout takes the depth axis from the second and the facing of its rows from the first.
    // The kinds are indexed by side, 0..3.
    void SetFacings(Sint32 first, Sint32 second, const Sint32 (&kinds)[4], bool facingFlag)
    {
        mFirstFacing = first;
        mSecondFacing = second;
        // Built-in arrays cannot be assigned whole, hence the copy by element.
        for (int i = 0; i < 4; ++i)
            mSideKind[i] = kinds[i];
        mbFacingFlag = facingFlag;
    }

private:
    // Only pointers to this type are used here, so the declaration is enough and its definition
    // can stay out of the header.
    class cLotIterator;
    using tLotList = std::list<cIVYRLot*>;

    void _RegisterCheatCodes(bool add);
    void _ReleaseSubsystems();
    void _OnPostCityInit();
    void _OnInsertOccupant(cIKWMessage* message);
    void _DebugPlaceAllLotConfigurations();
    void _DebugPlaceAllBuildingTypes();
    void _PostDefer(Uint32 value);
    void _FillPreviewPieces();
    void _LinkLot(cIVYRLot* lot);
    void _UnlinkLot(cIVYRLot* lot);
    // Takes a plain function pointer, so a lambda with captures will not convert; a visitor can
    // only work on the lot it is given or on state reachable from elsewhere.
    void _ForEachAnchoredLot(void (*visit)(cIVYRLot*));
    void _DropMisplacedLots();
    bool _InCity(Sint32 x, Sint32 z) const
    {
        // The upper bounds are exclusive: with mCellsX 64, x 63 is inside and 64 is not. Both
        // sizes start at 0, so until they are set no cell counts as inside.
        return x >= 0 && z >= 0 && x < mCellsX && z < mCellsZ;
    }
    bool _InCurrentArea(Sint32 x, Sint32 z) const;
    bool _IsLevelled(const cIVYRLot* lot) const;
    void _WorldToCell(Float32 wx, Float32 wz, Sint32& x, Sint32& z) const;
    bool _HasOpenWaterBeyond(const KWRect& cells, Uint32 side) const;
    bool _NetworkObjectAllowsPiece(const KWRect& lot, Sint32 orientation,
                                   cIVYRLotConfiguration* configuration, Sint32 x, Sint32 z,
                                   cIVYRNetworkOccupant* piece) const;
    bool _NetworkObjectsBlocked(const KWRect& lot, Sint32 orientation,
                                cIVYRLotConfiguration* configuration) const;
    bool _PlannedPieceConnects(Sint32 x, Sint32 z, Uint32 networkSide);
    Sint32 _CountConnectedSides(Sint32 x, Sint32 z, Uint32 mask, Uint32 networkType, Sint32& side);
    bool _RunsAlongEdge(Sint32 x, Sint32 z, Uint32 sideA, Uint32 sideB);
    bool _TryStreetRun(Sint32 sx, Sint32 sz, Sint32 ex, Sint32 ez, Sint32 dx, Sint32 dz,
                       bool cellByCell);
    // Depends only on its arguments and the settings of the pass, so each strip of a block gets
    // the same row depths. The streets drawn with the first strip rely on this to fit the gaps in
    // the later ones.
    Sint32 _StripRowDepth(Sint32 remaining, bool facesA, bool farIsStreet) const;
    bool _FillStripUsable(Sint32 x, Sint32 z);
    void _ScoreSideCell(Sint32 x, Sint32 z, Sint32& score, Sint32& kind);
    void _PreviewCell(Sint32 x, Sint32 z, Uint32 code, Uint32 colour);

    bool mbInitialized = false;
    bool mbLoadedFromSave = false;
    // Starts at 0, not 1: a new object has no owner until the first AddRef, which returns 1.
    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
    cKWRefPtr<cIVYRBuildingDevelopmentSimulator> mpBuildingDevelopment;
    cKWRefPtr<cIVYRCity> mpCity;
    Sint32 mCellsX = 0;
    Sint32 mCellsZ = 0;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cITRNTerrain> mpTerrain;
    cKWRefPtr<cIVYRTrafficSimulator> mpTrafficSimulator;
    cKWRefPtr<cIVYRZoneManager> mpZoneManager;
    cKWRefPtr<cIVYRNetworkPlacementTool> mpDirtRoadTool;
    cKWRefPtr<cIVYRNetworkPlacementTool> mpStreetTool;
    cKWRefPtr<cIVYRNetworkPlacementTool> mpRoadTool;
    // Can be null; the strip layout checks it before flattening ground.
    cKWRefPtr<cIVYRLotDeveloper> mpLotDeveloper;
    // The lot of each cell by column; the grid holds one reference per distinct lot.
    std::vector<std::vector<cIVYRLot*>> mLotGrid;
    // The elements are bare pointers that hold no reference by themselves, so an entry has to go
    // before its lot is destroyed. The same holds for the iterators in mLotIterators.
    tLotList mLots;
    std::list<cLotIterator*> mLotIterators;
    Uint32 mLotCount = 0;
    cKWRefPtr<cIVYRZurGridUint16> mpStatusGrid;
    Sint32 mLotWidth = 2;
    // The depth the strip layout prefers; the minimum and maximum decide when the last cells
    // become one row or are shared. With these defaults and a street at both ends, 3 cells make
    // one row and 4 make two rows of 2.
    Sint32 mLotDepth = 2;
    Sint32 mMinLotDepth = 1;
    Sint32 mMaxLotDepth = 3;
    // Reached in whole strips: 6 cells take three strips of width 2, but two strips of width 4,
    // which cover 8 cells.
    Sint32 mStreetSpacing = 6;
    // Allows the strip layout to split a short block with a street near its middle.
    bool mbFacingFlag = false;
    // When off, FillStrips does not ask whether a cell's zone fits and the strip layout flattens
    // no ground.
    bool mbCommit = true;
    // Also enters the depth sums as one extra cell: at depth 2, a pair of rows needs 5 remaining
    // cells instead of 4 before the preferred depth is used.
    bool mbAutoStreets = true;
    bool mbSwapOrientation = false;
    bool mbSingleLot = false;
    Sint32 mCurrentZoneType = 0;
    cPXRectBitGrid* mpCurrentArea = nullptr;
    const sVYRZoneCell* mpSeedCell = nullptr;
    Sint32 mSideScore[4] = {};
    // Indexed by side. The strip layout looks for the value 1: on the first facing's side it makes
    // the first row face that way, and on the opposite side it lets the last row reach the edge.
    Sint32 mSideKind[4] = {};
    // Picks the axis along which strips follow each other and the end they start from: 0 and 3
    // start at the low coordinate, 1 and 2 at the high one.
    Sint32 mSecondFacing = 0;
    Sint32 mFirstFacing = 0;
    Sint32 mZoomLevel = 0;
    tCellMap mPlannedCells;
    tCellMap mFreedCells;
    std::map<Uint32, sPreviewPiece> mPreviewPieces;
    std::vector<sPreviewDecal> mPreviewDecals;
    bool mbCheatsRegistered = false;
    cPXRandom mRandom;
};
