#pragma once

#include "framework/cIKWMessageTarget.h"
#include "networks/VYRConstructionCrew.h"
#include "networks/cIVYRRoadConstructionJob.h"

#include <vector>

class cIKWPropertyHolder;

// On each piece's own properties: the crew assignments still open on it.
constexpr Uint32 kVYRPropConstructionCount = 0xaa24ae57;
// Crew messages: object 2 the piece, word 1 the job, word 2 1 for a start, word 3 the piece's
// flag word. A start with no piece and word 2 0 says the crew has no next piece.
constexpr Uint32 kVYRMsgConstructionRoadCrewStart = 0x89f10866;
constexpr Uint32 kVYRMsgConstructionRoadCrewMove = 0xa9f10e45;
constexpr Uint32 kVYRSoundSystemServiceId = 0x23cecba0;
constexpr Uint32 kVYRSoundSystemIID = 0x106077d2;
// The band the job ticks in.
constexpr Uint32 kVYRRoadConstructionTickPriority = 0xc0;

// A run of cells of a laid path: indexes of its first and last cell; the kind is the tool's.
struct VYRConstructionSegment
{
    Uint32 first = 0;
    Uint32 last = 0;
    Uint32 kind = 0;
};

struct VYRConstructionCell
{
    Sint32 x = 0;
    Sint32 z = 0;
    bool operator==(const VYRConstructionCell&) const = default;
};

// The construction settings of a network type's tuning.
struct VYRConstructionSettings
{
    Float32 seconds = 1.5f;
    Float32 vehicleSpeed = 32.0f;
    Uint32 vehicleModelA = 0;
    Uint32 vehicleModelB = 0;
    Uint32 vehiclePathType = 1;
};

// Opens a piece: visible, opaque and usable.
void VYRFinishPiece(cIVYRNetworkOccupant* piece);
// Opens every piece of the list in order; release empties the list, dropping each reference
// once its piece is open.
void VYRFinishPieces(cVYRConstructionPieceList& pieces, bool release);

// The crews a drag of road shows: the laid pieces stay hidden and closed until a crew has spent
// its time on each. The network manager holds running jobs; the job drops itself when done.
class cVYRRoadConstructionJob : public cIVYRRoadConstructionJob, public cIKWMessageTarget
{
public:
    // Fewer segments than this are built at once.
    static constexpr Uint32 kMinCrewSegments = 5;

    cVYRRoadConstructionJob() = default;
    cVYRRoadConstructionJob(const cVYRRoadConstructionJob&) = delete;
    cVYRRoadConstructionJob& operator=(const cVYRRoadConstructionJob&) = delete;

    // Whether laying the type starts a job: never for Pipe, PowerLine and Subway.
    static bool IsBuiltByCrews(Uint32 type);
    // 2 for Highway, GroundHighway and Avenue, else 1.
    static Uint32 WidthCellsOf(Uint32 type);
    // The settings of a tuning exemplar's properties, with the defaults for what it lacks.
    static VYRConstructionSettings ReadSettings(const cIKWPropertyHolder* tuning);
    // Whether a crew has spent its time on a piece; twice the time while a vehicle drives.
    static bool IsPieceTimeUp(Uint32 elapsedMs, Uint32 timeMs, bool moving)
    {
        return static_cast<Uint64>(elapsedMs) >= static_cast<Uint64>(timeMs) * (moving ? 2 : 1);
    }

    // Answers only the message target's id.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // The last reference finishes the job first.
    Uint32 Release() override;
    bool DoMessage(cIKWMessage* message) override;

    bool Init(Uint32 widthCells, Float32 seconds, Float32 speed, Uint32 modelA, Uint32 modelB,
              Uint32 pathType);
    bool Finish() override;

    // The pieces laid for one stretch, with its segments and cells. Pieces on none of the cells
    // open at once and stay in the list; the others pass to the job with their references.
    void AddPath(cVYRConstructionPieceList& laidPieces,
                 const std::vector<VYRConstructionSegment>& pathSegments,
                 const std::vector<VYRConstructionCell>& pathCells);
    void Start();
    void OnAnimationTick(Uint32 elapsedMs);
    void OnOccupantRemoved(cIVYROccupant* occupant);

    // Posts a crew message while the job holds the sound service.
    void PostCrewMessage(Uint32 type, cIKWUnknown* object, Uint32 a, Uint32 b);

    bool IsStarted() const { return mbStarted; }
    bool IsOnTickList() const { return mbOnTickList; }
    Sint32 GetPieceTimeMs() const { return mPieceTimeMs; }
    Float32 GetVehicleSpeed() const { return mVehicleSpeed; }
    Uint32 GetWidthCells() const { return mWidthCells; }
    Uint32 GetVehicleModelA() const { return mVehicleModelA; }
    Uint32 GetVehicleModelB() const { return mVehicleModelB; }
    Uint32 GetVehiclePathType() const { return mVehiclePathType; }
    const cVYRConstructionPieceList& GetPieces() const { return mPieces; }
    const std::vector<VYRConstructionSegment>& GetSegments() const { return mSegments; }
    const std::vector<VYRConstructionCell>& GetCells() const { return mCells; }
    const std::vector<VYRConstructionCrew>& GetCrews() const { return mCrews; }

    // The open assignments of a piece: 0 when it has none.
    static Uint32 GetConstructionCount(cIVYRNetworkOccupant* piece);
    static void AddConstructionCount(cIVYRNetworkOccupant* piece, Sint32 delta);

private:
    ~cVYRRoadConstructionJob() = default;

    // Files the stretch's segments and their cells after the job's own.
    void _AddSegments(const std::vector<VYRConstructionSegment>& pathSegments,
                      const std::vector<VYRConstructionCell>& pathCells);
    // Moves to the job each first laid piece met on its cells, in their order.
    void _TakePiecesOnCells(cVYRConstructionPieceList& laidPieces);
    // The same for cells whose keys only rise or only fall while the job holds no piece.
    void _TakePiecesOnDistinctCells(cVYRConstructionPieceList& laidPieces);
    // Moves the piece on the cell from the job's pieces to the back of the crew's queue.
    bool _GiveCell(const VYRConstructionCell& cell, VYRConstructionCrew& crew);
    void _WalkTwoCrews(VYRConstructionCrew& first, VYRConstructionCrew& second);
    void _WalkDiagonal(VYRConstructionCrew& first, VYRConstructionCrew& second, Sint32 sx,
                       Sint32 sz);
    void _Unregister();

    Sint32 mPieceTimeMs = 0;
    Float32 mVehicleSpeed = 0;
    Uint32 mWidthCells = 1;
    Uint32 mRefCount = 0;
    bool mbStarted = false;
    bool mbOnTickList = false;
    cKWRefPtr<cIKWUnknown> mpSoundService;
    Uint32 mVehicleModelA = 0;
    Uint32 mVehicleModelB = 0;
    Uint32 mVehiclePathType = 1;
    cVYRConstructionPieceList mPieces;
    std::vector<VYRConstructionSegment> mSegments;
    // The cells a crew plans over mSegments, kept as segments are listed.
    Uint64 mSegmentCells = 0;
    std::vector<VYRConstructionCell> mCells;
    std::vector<VYRConstructionCrew> mCrews;
};
