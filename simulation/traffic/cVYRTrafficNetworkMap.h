#pragma once

#include "city/VYRViewMessages.h"
#include "city/cIVYRPropOccupant.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "util/cKWRefPtr.h"
#include "util/cPXMersenneTwister.h"

#include <unordered_map>

class cIKWMessage;
class cIVYROccupantFilter;
class cIKWPropertyHolder;
class cIVYROccupantManager;
class cIVYRZoneDeveloper;

constexpr Uint32 kVYRTrafficNetworkMapSerializableIID = 0xe4fda3d4;
constexpr Uint16 kVYRTrafficNetworkMapVersion = 7;
// The oldest record the map still reads.
constexpr Uint16 kVYRTrafficNetworkMapOldestVersion = 3;

// The messages the map lives on, beside the city's, the view's and the pieces' own.
constexpr Uint32 kMsgTrafficMapChanged = 0x69247dc7;

// How traffic arriving from one direction is controlled.
enum eVYRSignalControl : Uint32
{
    kVYRSignalUncontrolled,
    kVYRSignalStop,
    kVYRSignalLight,
    kVYRSignalCrossing,
};

struct cVYRTrafficSignalApproach
{
    Uint32 mode = kVYRSignalUncontrolled;
    // 1 lets traffic go, whatever the mode.
    Uint8 phase = 1;
    // Given once per green when little of it remains.
    Uint8 warned = 0;
    Float32 phaseOneTime = 0.0f;
    Float32 phaseZeroTime = 0.0f;
    // Seconds left of the current state.
    Float32 remaining = 0.0f;
};

// A light warns once when less than this remains of its green.
constexpr Float32 kVYRSignalAmberSeconds = 0.75f;

// Counts a light down by the elapsed seconds; true when it changed what it shows.
inline bool VYRCountDownSignal(cVYRTrafficSignalApproach& control, Float32 elapsed)
{
    if (control.mode != kVYRSignalLight)
        return false;
    control.remaining -= elapsed;
    if (control.remaining <= 0.0f)
    {
        control.phase = control.phase ? 0 : 1;
        control.warned = 0;
        control.remaining = control.phase ? control.phaseOneTime : control.phaseZeroTime;
        return true;
    }
    if (control.remaining >= kVYRSignalAmberSeconds || control.warned)
        return false;
    control.warned = 1;
    return true;
}

// A junction at which traffic is controlled, by direction of approach.
struct cVYRTrafficSignal
{
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    cVYRTrafficSignalApproach approach[4];
    Uint8 enabled = 0;
    // The props must show a changed state.
    Uint8 dirty = 0;
    // The traffic lights and barriers standing on the junction's cell.
    std::vector<cKWRefPtr<cIVYRPropOccupant>> waiting;
    // The automata on a rail crossing, first come first.
    std::vector<cKWRefPtr<cIKWUnknown>> queue;
};

// The signal periods and the traffic figures' shaping, in seconds unless noted.
struct sVYRSignalTuning
{
    Float32 stopTime = 0.0f;
    Float32 streetSignalTime = 0.0f;
    Float32 roadSignalTime = 0.0f;
    Float32 avenueSignalTime = 0.0f;
    // The random factor of the turn shares is drawn in [minimum, maximum).
    Float32 turnShareFactor[2] = {1.0f, 1.0f};
    Uint8 spreadDepth = 1;
    // The class and purpose bits of the lots whose traffic counts.
    Uint32 classMask = 0xffffffff;
    Uint32 purposeMask = 0xffffffff;

    // From the automata tuning's properties; each value keeps what it held while its property
    // is missing.
    void Read(const cIKWPropertyHolder* set);
};

// A clock that flips the signals of one network type between its two axes.
struct sVYRSignalClock
{
    Float32 elapsed = 0.0f;
    Uint8 axis = 1;
};

// What the map needs of the camera: the visible world rectangle (x1, z1, x2, z2), its position
// and its zoom level 0 to 4.
struct sVYRTrafficCameraView
{
    Float32 visibleRect[4] = {};
    Float32 position[3] = {};
    Uint32 zoom = 0;
};

// The city subsystem that keeps, for every city cell, the records of the transport network
// pieces on it, and answers the automata's questions about them. Records come from a
// class-wide pool; a cell's records are a list, the latest first.
class cVYRTrafficNetworkMap final : public cIVYRTrafficNetworkMap,
                                    public cIKWMessageTarget,
                                    public cIKWSerializableObject
{
public:
    // Ids 1 and the map's interface; the rest of the subsystem's interfaces come with traffic.
    cVYRTrafficNetworkMap();
    ~cVYRTrafficNetworkMap() override;
    cVYRTrafficNetworkMap(const cVYRTrafficNetworkMap&) = delete;
    cVYRTrafficNetworkMap& operator=(const cVYRTrafficNetworkMap&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Sizes the cell grid to the city's cells, keeping a loaded one that fits, and starts
    // listening.
    bool Init() override;
    bool Shutdown() override;

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Writes version 7; reads versions 3 to 7.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRTrafficNetworkMapCID; }

    void RefreshAllSignals() override { RebuildAllJunctions(); }
    Uint8 ShuffleDirections(const Float32 (&weights)[4], Uint8 (&order)[4]) override;
    cIVYRNetworkOccupant* FindOccupantAtPosition(const Float32* position, Uint32 typeMask,
                                                 bool searchPending) const override;
    cIVYRNetworkOccupant* FindOccupantAt(Sint32 x, Sint32 z, Uint32 typeMask,
                                         bool searchPending) const override;
    cIVYRNetworkOccupant* GetFirstOccupantAtPosition(const Float32* position) const override;
    cIVYRNetworkOccupant* GetOccupantInRange(Sint32 x, Sint32 z, Float32 low,
                                             Float32 high) const override;
    cIVYRNetworkOccupant* GetFirstOccupantAt(Sint32 x, Sint32 z) const override;
    cVYRTrafficMapPiece* FindPieceInRange(Sint32 x, Sint32 z, Float32 low,
                                          Float32 high) const override;
    cVYRTrafficMapPiece* GetCellPieces(Sint32 x, Sint32 z) const override
    {
        return mpGrid[(static_cast<size_t>(z) << mShift) + x];
    }
    cVYRTrafficMapPiece* GetCellPiecesChecked(Sint32 x, Sint32 z) const override
    {
        if (!mpGrid || x < 0 || z < 0 || x >= mWidth || z >= mHeight)
            return nullptr;
        return GetCellPieces(x, z);
    }
    cVYRTrafficMapPiece* GetNeighbourPiece(cIVYRNetworkOccupant* piece, Uint32 direction,
                                           bool check, Uint32 kind) const override;
    cVYRTrafficMapPiece* FindPiece(cIVYRNetworkOccupant* piece) const override;
    const Sint32* GetVisibleCellRect() const override { return mViewRect; }
    Float32 GetSurfaceHeight(Float32 x, Float32 z) const override;
    Float32* GetChannelValueA(cIVYRNetworkOccupant* piece, Uint32 channel, Uint32 key) override;
    Float32* GetPieceRecordValue(cIVYRNetworkOccupant* piece, Sint32 key) override;
    Uint32* GetChannelValueB(cIVYRNetworkOccupant* piece, Uint32 channel, Uint32 key) override;
    Uint16* GetPieceRecordCount(cIVYRNetworkOccupant* piece, Sint32 key) override;
    Uint16* GetChannelValueC(cIVYRNetworkOccupant* piece, Uint32 channel, Uint32 key) override;
    Uint16* GetChannelValueCByParts(cIVYRNetworkOccupant* piece, Uint32 channel, Uint32 high,
                                    Uint32 middle, Uint32 low) override;
    bool FindNetworkOccupantsNear(const Sint32 (&rect)[4], Sint32 margin, Uint32 typeMask,
                                  cVYRNetworkOccupantRefs& out, Sint32 exclude) override;
    bool FindNetworkOccupantsNearOccupant(cIVYROccupant* occupant, Sint32 margin, Uint32 typeMask,
                                          cVYRNetworkOccupantRefs& out, Sint32 exclude) override;
    Sint16 CountAutomataOnPiece(cIVYRNetworkOccupant* piece, Uint32 key) const override;
    bool CanOccupantConnect(cIVYRNetworkOccupant* piece, Uint32 a, Uint32 b,
                            Uint32 c) const override;
    bool CanCellConnect(Sint32 x, Sint32 z, Uint32 a, Uint32 b, Uint32 c) const override;
    bool AddAutomatonToPiece(cIKWUnknown* automaton, cIVYRNetworkOccupant* piece) override;
    bool RemoveAutomatonFromPiece(cIKWUnknown* automaton, cIVYRNetworkOccupant* piece,
                                  Uint32 key) override;
    // The signal clocks, the signals in view and a few groups past the signal cursor.
    void UpdateSignals(Float32 elapsedMilliseconds) override;
    Uint32 GetSignalState(cIVYRNetworkOccupant* piece, cIKWUnknown* automaton, Uint32 direction,
                          Float32* elapsed) const override;
    bool IsIntersection(cIVYRNetworkOccupant* piece) const override;
    const cVYRTrafficSignalTable* GetSignals() const override { return &mSignals; }
    void RefreshSignalWaiting(cIVYRNetworkOccupant* piece) override;
    void SwitchSignalsAt(cIVYROccupant* object) override;
    void AddWaitingAutomaton(cIKWUnknown* automaton, Sint32 x, Sint32 z) override;
    void RemoveWaitingAutomaton(cIKWUnknown* automaton, Sint32 x, Sint32 z) override;
    Uint32 GetDirectionEntry(cIVYRNetworkOccupant* piece, Uint32 direction) const override;
    Uint32 GetDirectionEntries(cIVYRNetworkOccupant* piece, Uint32 direction,
                               std::vector<Uint32>& out, Uint16& cursor) const override;
    bool StepDirectionEntries(cIVYRNetworkOccupant* piece) override;
    bool SnapToNetwork(Float32 (&position)[3], Uint32 typeMask) const override;
    bool KeepOnNetwork(Uint32 typeMask, Float32 (&position)[3],
                       const Float32 (&previous)[3]) const override;
    bool RecomputeVisibleRect() override;
    void AddPendingOccupant(cIVYRNetworkOccupant* piece) override;
    void AddNetworkOccupant(cIVYRNetworkOccupant* piece, bool fromPending) override;
    void RemoveNetworkOccupant(cIVYRNetworkOccupant* piece) override;
    void RebuildAfterLoad() override;
    void OnAnimationTick(Uint32 tick, Float32 elapsedMilliseconds) override;
    bool GetViewWorldRect(Float32 (&rect)[4]) const override;

    // The piece's entry, made when missing, linked to the piece's records.
    cVYRTrafficSignal& AddJunction(cIVYRNetworkOccupant* piece);
    void RebuildJunction(cIVYRNetworkOccupant* piece, cVYRTrafficSignal& entry);
    void RebuildAllJunctions();
    void TickSignals(cIVYRNetworkOccupant* piece, cVYRTrafficSignal& entry, Float32 elapsed);
    void CoordinateSignalGroup(cIVYRNetworkOccupant* seed, cVYRTrafficSignal& entry);
    void ApplySignalStates(cIVYRNetworkOccupant* piece, cVYRTrafficSignal& entry, bool rebuilt);
    void AttachSignalProps(cIVYRNetworkOccupant* piece, cVYRTrafficSignal& entry);
    void RefreshAllSignalProps();
    static void ClearJunctionEntry(cVYRTrafficSignal& entry);
    void RefreshRecordFlow(cIVYRNetworkOccupant* piece, cVYRTrafficMapPiece& record);
    // The green halves of a wave's cycle, from the volumes of the two axes.
    static void SplitSignalCycle(Float32 volumeEven, Float32 volumeOdd, Float32 cycle,
                                 Float32& greenEven, Float32& greenOdd);
    // Adds to the weight what the network ahead of the neighbour gives, weakening with depth.
    void PropagateWeight(cIVYRNetworkOccupant* neighbour, Uint32 direction, Uint32 depth,
                         Uint16& weight) const;
    // Spreads the volumes ahead, then draws the 16 turn shares.
    void RefreshTurnShares(cIVYRNetworkOccupant* piece, cVYRTrafficMapPiece& record);

    void SetSignalTuning(const sVYRSignalTuning& tuning) { mTuning = tuning; }
    const sVYRSignalTuning& GetSignalTuning() const { return mTuning; }
    // The city view's camera replaces it whenever the map reads the view.
    void SetCameraView(const sVYRTrafficCameraView& view)
    {
        mCamera = view;
        mbHasCamera = true;
    }
    const Sint32 (&GetViewRect() const)[4] { return mViewRect; }
    const sVYRSignalClock& GetRoadClock() const { return mRoadClock; }
    const sVYRSignalClock& GetAvenueClock() const { return mAvenueClock; }
    bool IsDirty() const { return mbDirty; }
    bool IsLoaded() const { return mbLoaded; }
    void GetPurgeCursor(Sint32& x, Sint32& z) const
    {
        x = mPurgeCursor[0];
        z = mPurgeCursor[1];
    }

    // The step of adding a piece's records for one cell: a new record, at the head of the
    // cell's list, holding a reference to the piece. False outside the grid.
    bool InsertCellRecord(Sint32 x, Sint32 z, cIVYRNetworkOccupant* piece);
    Sint32 GetWidth() const { return mWidth; }
    Sint32 GetHeight() const { return mHeight; }
    Uint8 GetShift() const { return mShift; }
    // Draws of ShuffleDirections.
    cPXMersenneTwister& GetRandom() { return mRandom; }

private:
    // The city view's visible bounds, eye and zoom, when a city view exists.
    void _ReadCamera();
    struct sDirectionList
    {
        std::vector<Uint32> values;
        Uint16 cursor = 0;
    };
    struct sDirectionLists
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        sDirectionList lists[4];
    };
    using cPendingPieces = std::vector<cKWRefPtr<cIVYRNetworkOccupant>>;

    static cIVYRNetworkOccupant* _FirstOfType(const cVYRTrafficMapPiece* records, Uint32 mask);
    cVYRTrafficSignal* _FindJunction(cIVYRNetworkOccupant* piece);
    // The piece's entry for its record on the cell; none for a cell outside the piece.
    cVYRTrafficSignal* _JunctionForCell(cIVYRNetworkOccupant* piece, Sint32 x, Sint32 z);
    // Read pieces may read their own records later: a loaded map links at its start.
    void _LinkJunctions();
    // The entries of the pieces in the four cells beside the piece, set up again.
    void _RebuildNeighbourJunctions(cIVYRNetworkOccupant* piece);
    // The piece's paths by the side they enter, for the trains; kept only when there are any.
    void _BuildDirectionLists(cIVYRNetworkOccupant* piece);
    // The lot at the cell, when built, marks the side's classes and gives its volume.
    bool _ReadLotFlow(const cIVYRZoneDeveloper& lots, Sint32 x, Sint32 z, Uint32 side,
                      cVYRTrafficMapPiece& record) const;
    // Each loaded tunnel end's lanes reach on into its pair's.
    void _LinkTunnels();
    void _SetupDirection(cIVYRNetworkOccupant* piece, cVYRTrafficSignal& entry, Uint32 direction);
    // Every direction opens or closes; the props follow a change.
    void _SetAllOpen(cIVYRNetworkOccupant* piece, cVYRTrafficSignal& entry, bool open);
    void _RebuildJunctionsAt(Sint32 x, Sint32 z);
    void _PurgeStep();
    // The vehicle or the pedestrian manager is running its automata.
    static bool _AutomataActive();
    bool _AllocateGrid(Sint32 width, Sint32 height);
    // The one row of a grid read before the city knew its size, laid out in the city's rows.
    bool _FitLoadedGrid(Sint32 width, Sint32 height);
    void _ClampViewRect();
    // Appended at the tail of the cell's list, taking the loaded record's contents.
    bool _AppendCellRecord(Sint32 x, Sint32 z, cIVYRNetworkOccupant* piece,
                           cVYRTrafficMapPiece&& loaded);
    static void _FreeRecord(cVYRTrafficMapPiece* record);
    static void _CellRectOf(cIVYRNetworkOccupant* piece, Sint32 (&rect)[4]);
    void _DropPending(cIVYRNetworkOccupant* piece, const Sint32 (&rect)[4]);
    void _OnOccupantMessage(cIKWMessage* message);
    void _RemoveCrossingVehicle(cIVYROccupant* vehicle);
    bool _ReadBody(cIKWReadStream& stream, Uint16 version);
    // Whether the first record of the cell holding the point has a piece of the mask.
    bool _CellHasType(Float32 x, Float32 z, Uint32 mask) const;
    void _FreeRecords();
    // Made with zero values when missing; null for a piece without a record.
    sVYRTrafficChannelRecord* _FindChannelRecord(cIVYRNetworkOccupant* piece, Uint32 channel,
                                                 Uint32 key);
    // Appended as {key, 0.0, 0} when missing; null for a piece without a record.
    sVYRTrafficPieceRecord* _FindDirectionCounter(cIVYRNetworkOccupant* piece, Sint32 key);

    bool mbInitialized = false;
    Uint32 mRefCount = 0;
    cVYRTrafficMapPiece** mpGrid = nullptr;
    Sint32 mWidth = 0;
    Sint32 mHeight = 0;
    Uint8 mShift = 0;
    std::unordered_map<cIVYRNetworkOccupant*, sDirectionLists> mDirectionLists;
    std::unordered_map<Uint32, cPendingPieces> mPending;
    cPXMersenneTwister mRandom;

    bool mbLoaded = false;
    // Read before the city knew its size: the grid is one row of the stored cells.
    bool mbUnfitted = false;
    cVYRTrafficSignalTable mSignals;
    bool mbSignalDisplayDirty = false;
    bool mbDirty = false;
    Sint32 mViewRect[4] = {};
    Float32 mLastCameraPosition[3] = {};
    sVYRTrafficCameraView mCamera;
    bool mbHasCamera = false;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cIVYROccupantFilter> mpTransportFilter;
    cKWRefPtr<cIVYROccupantFilter> mpPropFilter;
    bool mbScrolling = false;
    Sint32 mSignalCursor[2] = {-1, 0};
    sVYRSignalClock mRoadClock;
    sVYRSignalClock mAvenueClock;
    sVYRSignalTuning mTuning;
    Sint32 mPurgeCursor[2] = {-1, -1};
    Float32 mTickAccumulator = 0.0f;
};
