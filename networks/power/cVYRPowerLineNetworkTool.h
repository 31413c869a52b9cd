#pragma once

#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "networks/power/cVYRPowerPoleOccupant.h"
#include "util/cKWRefPtr.h"

#include <functional>
#include <utility>
#include <vector>

class cIKWExemplar;
class cIVYRPowerLineOccupant;
class cPXIniFile;

// The power line's failures: a cell of zoned land, of a building, of a surface network piece.
constexpr Uint32 kVYRPowerLineFailZoned = 0xf0000011;
constexpr Uint32 kVYRPowerLineFailBuilding = 0xf0000012;
constexpr Uint32 kVYRPowerLineFailNetwork = 0xf0000013;
// The text shown for a drag that ends on zoned land.
constexpr Uint32 kVYRPowerLineZonedEndText = 0x8aadd2b5;

// The placement tool of power lines. Every cell of the dragged path is a run of its own; the
// tool picks the cells that get poles (the drag's ends, existing poles, at least one pole every
// maximum span, the last free cell before zoned land), reuses the poles already there, joins
// the lines it crosses, shows new poles highlighted as a preview and, once committed, links
// the poles and hangs wires over the cells between them.
class cVYRPowerLineNetworkTool : public cVYRNetworkPlacementTool
{
public:
    // The cell verdicts of the walk.
    static constexpr Uint32 kCellFree = 0;
    static constexpr Uint32 kCellZoned = 1;
    static constexpr Uint32 kCellBuilding = 2;
    static constexpr Uint32 kCellNetwork = 3;
    static constexpr Uint32 kPoleKinds = 16;

    struct sPoleRecord
    {
        Uint32 index = 0;
        Uint32 x = 0;
        Uint32 z = 0;
        Uint32 pathIndex = 0;
        cKWRefPtr<cVYRPowerPoleOccupant> pole;
        Uint8 isNew = 0;
        // One bit per span direction.
        Uint8 kindMask = 0;
        // (record index, span index); a negative span has no cells.
        std::vector<std::pair<Uint32, Sint32>> links;
        cKWRefPtr<cIVYRPowerPoleOccupant> crossingA;
        cKWRefPtr<cIVYRPowerPoleOccupant> crossingB;
        Uint8 joinA = 1;
        Uint8 joinB = 1;
    };
    struct sCrossing
    {
        cKWRefPtr<cIVYRPowerPoleOccupant> a;
        cKWRefPtr<cIVYRPowerPoleOccupant> b;
        Uint8 joinA = 1;
        Uint8 joinB = 1;
    };

    cVYRPowerLineNetworkTool();
    ~cVYRPowerLineNetworkTool() override;

    // Activates the tool: loads the pole kinds on the first activation of any power line tool,
    // then the tuning.
    bool Init() override;
    bool Shutdown() override;
    Uint32 EstimateCost() override;
    void GetFailureReasonString(Uint32 reason, cIKWString& out) override;
    // The drag's path: pole choice, preview and, for a commit, the real build.
    bool SolveOwnPath(bool allowDiagonal, bool allowExtension) override;
    // Takes the preview poles back out of the city.
    void RemovePreviewOccupants() override;
    // Removes the poles of the rectangle and the wires over it, giving the cut lines new end
    // poles outside it.
    void RemoveInRect(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1, bool real) override;

    // Runs the walk of the path's runs and builds the result: a preview, or for real; whether
    // it built for real.
    bool UpdatePath(bool commit);
    // Cuts the run count before the first cell that ends the line; sets the failure of each
    // cell that is not free.
    void CheckRuns(Uint32& runCount);
    // Marks the path while it is previewed: the cells of the usable runs that get no pole, and
    // every cell of the runs cut off.
    void DrawPathCells();
    // Whether the terrain hides the top of a pole on the path cell from the last pole's top.
    bool IsSightBlocked(Uint32 pathIndex) const;
    // Every cell of the path is a run of its own.
    void MakeRuns();
    Uint32 ClassifyCell(Uint32 x, Uint32 z);
    void GetPolePosition(Uint32 x, Uint32 z, Float32 (&position)[3]) const;

    // The pole kinds of the section "PowerPoles": kind mask = pole exemplar instance. A name
    // outside the table is skipped.
    static void ReadPoleKinds(cPXIniFile& rules);
    static Uint32 GetPoleKind(Uint32 mask) { return sPoleKinds[mask & (kPoleKinds - 1)]; }
    // Forgets the table, so that the next activation reads it again.
    static void ResetPoleKinds();

    const std::vector<sPoleRecord>& GetPoleRecords() const { return mPoleRecords; }
    const std::vector<std::vector<VYRPowerSpanCell>>& GetSpans() const { return mSpans; }
    Uint32 GetPoleCount() const { return mPoleCount; }
    Uint32 GetWireCellCount() const { return mWireCellCount; }
    Uint32 GetValidRunCount() const { return mValidRuns; }
    Uint32 GetMaximumSpan() const { return mMaximumSpan; }
    const std::vector<cKWRefPtr<cVYRPowerPoleOccupant>>& GetPreviewNewPoles() const
    {
        return mPreviewNewPoles;
    }
    const std::vector<cKWRefPtr<cVYRPowerPoleOccupant>>& GetPreviewOldPoles() const
    {
        return mPreviewOldPoles;
    }
    const std::vector<sCrossing>& GetPreviewCrossings() const { return mPreviewCrossings; }

private:
    bool _FindPoleAt(Uint32 x, Uint32 z, cKWRefPtr<cVYRPowerPoleOccupant>& out);
    bool _FindLineAt(Uint32 x, Uint32 z, cKWRefPtr<cIVYRPowerLineOccupant>& out);
    void _CellOccupants(Uint32 x, Uint32 z, cVYROccupantRefList& out);
    // Each occupant of the cell that answers the id, with the interface it gave.
    void _ForEachInCell(Uint32 x, Uint32 z, Uint32 iid,
                        const std::function<void(cIVYROccupant*, cIKWUnknown*)>& visit);
    // Routes the path between the two cells, which become the anchors.
    void _RouteBetween(const VYRNetworkCell& from, const VYRNetworkCell& to);
    // The connection into the neighbour of a line whose last cell is an edge cell it was dragged
    // towards, when the city has none there yet.
    void _PlanEdgeConnection();
    void _ChoosePoles();
    void _AddPoleRecord(Uint32 pathIndex, bool link, Sint32 span, sCrossing& crossing);
    void _LinkRecords(sPoleRecord& a, sPoleRecord& b, Sint32 span);
    void _DropLastRecord();
    void _PlacePole(sPoleRecord& record);
    void _BuildLines(bool first);
    void _RelinkAround(const Sint32 (&rect)[4], const std::vector<VYRNetworkCell>& cells,
                       Sint32 from, Sint32 to, Sint32 step, cIVYRPowerPoleOccupant* pole);
    cKWRefPtr<cIKWExemplar> _PoleExemplar(Uint32 mask) const;
    bool _CanAfford();
    void _ClearRecords();
    // Land of a zone type the line may not cross: every type but none, landfill and a plopped
    // building's lot.
    static bool _IsZonedAgainstLines(Sint32 zoneType);
    static void _LoadPoleKinds();

    static Uint32 sPoleKinds[kPoleKinds];
    static bool sbPoleKindsLoaded;

    Uint8 mActivated = 0;
    std::vector<sPoleRecord> mPoleRecords;
    std::vector<std::vector<VYRPowerSpanCell>> mSpans;
    Uint32 mWireCellCount = 0;
    Uint32 mPoleCount = 0;
    std::vector<cKWRefPtr<cVYRPowerPoleOccupant>> mPreviewNewPoles;
    std::vector<cKWRefPtr<cVYRPowerPoleOccupant>> mPreviewOldPoles;
    std::vector<sCrossing> mPreviewCrossings;
    Uint32 mMaximumSpan = 20;
    Float32 mPoleHeight = 7.0f;
    Uint32 mCostPerPole = 0;
    Float32 mCostPerWireCell = 0.0f;
    // The runs of the path, one a cell, and how many of them the walk may use.
    std::vector<VYRSegmentRecord> mRuns;
    // The path cells of the runs that CheckRuns cut off, and the reason it cut them, which the
    // walk over the runs left does not clear.
    std::vector<VYRNetworkCell> mCutCells;
    Uint32 mCutReason = 0;
    Uint32 mValidRuns = 0;
    bool mbRealMode = false;
};
