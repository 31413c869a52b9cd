#pragma once

#include "automata/managers/cVYRAutomataManager.h"
#include "util/cPXTimer.h"

#include <list>
#include <vector>

class cIVYRGroundAutomaton;
class cIVYRNetworkOccupant;
class cIVYRTrafficSimulator;
class cVYRPiecewiseLinearCurve;
class cVYRGroundAutomaton;
struct cVYRTrafficMapPiece;

// Automata of a group that should come to an object, retried every second.
struct cVYRSpawnRequest
{
    Uint32 group = 0;
    cKWRefPtr<cIVYROccupant> target;
    Uint32 count = 0;
    // 0: trips from nearby pieces to the object; else automata placed on nearby pieces.
    Uint8 mode = 0;
    Uint8 side = 0;
    Uint32 flags = 0;
    Float32 timerMs = 0.0f;
    Uint32 attempts = 0;
};

// A square of cells around an object in which no traffic is spawned.
struct cVYRWatchArea
{
    Sint32 centreX = 0;
    Sint32 centreZ = 0;
    Sint32 radius = 0;
    Sint32 inner[4] = {};
    Sint32 outer[4] = {};
    cKWRefPtr<cIVYROccupant> object;
    bool registered = false;
    // 0xFFFFFFFF for areas that only follow their object.
    Uint32 remainingMs = 0;

    // The rectangles from the centre and the radius.
    void Recompute();
};

// The manager base of the vehicle and pedestrian managers: traffic spawned by layers on the
// pieces in view within a work budget per tick, spawn requests, planned trips, watch areas and
// the turn weights its automata wander by.
class cVYRGroundAutomataManager : public cVYRAutomataManager
{
public:
    static constexpr Float32 kSpawnBudgetMs = 5.0f;
    static constexpr Uint32 kWatchUpdatePeriodMs = 500;
    static constexpr Uint32 kRequestAttempts = 5;

    struct sSpawnLayer
    {
        Uint32 layer = 0;
        Float32 accumulatedMs = 0.0f;
    };

    cVYRGroundAutomataManager();

    bool Init() override;
    bool Shutdown() override;
    bool SetUpAutomaton(cIVYRAutomaton* automaton, const cVYRAutomatonLocation& from,
                        const cVYRAutomatonLocation& to, Uint32 flags,
                        Uint32 minimumRoute) override;
    cIVYRAutomaton* CreateAutomatonFrom(Uint32 group, const cVYRAutomatonLocation& from,
                                        const cVYRAutomatonLocation& to, Uint32 flags,
                                        Uint32 minimumRoute, const Uint32 (&key)[3],
                                        Uint32 priority) override;
    bool IsAutomatonInView(cIVYRAutomaton* automaton) override;
    // A network piece going away repairs the automata on it.
    bool OnOccupantRemoved(cIVYROccupant* occupant) override;
    // A loaded manager finds its automata's paths again.
    bool OnPostCityInit() override;
    bool Update(Uint32 tickA, Float32 dt) override;
    bool Write(cIKWWriteStream& stream) override;
    // Versions 2 and 3; version 2 has no watch areas.
    bool Read(cIKWReadStream& stream) override;

    // The automata that followed the removed one follow its leader.
    bool RemoveAutomaton(cIVYRAutomaton* automaton, bool immediately) override;

    // The category an automaton is filed under: rail automata by the family of their groups,
    // monorail first; every other automaton the default category.
    virtual Uint32 GetCategory(cIVYRAutomaton* automaton) const;
    virtual Uint32 KindToCategory(Uint32 kind) const;
    virtual Uint32 KindToGroup(Uint32 kind) const;
    // False only onto a cell of the city whose record keeps automata on the network.
    virtual bool MayEnterCell(cIVYRAutomaton* automaton, Sint32 x, Sint32 z,
                              Uint32 direction) const;
    // The share of the spawn density left near attractions, at most one half; 1.0 without them.
    virtual Float32 GetDensityFactor(cIVYROccupant* occupant, Uint32 kind) const;
    // The record's turn table by the density factor and the scale, transposed for a negative
    // scale.
    void GetDensityMatrix(cIVYROccupant* occupant, const cVYRTrafficMapPiece& record, Float32 scale,
                          Float32 (&out)[4][4]) const;
    // The network the kind (1 to 4) spawns on in the record's piece, or -1.
    Sint32 FindNetworkType(const cVYRTrafficMapPiece& record, Uint32 kind) const;
    Uint32 GetDefaultCategory() const { return mDefaultCategory; }
    void SetDefaultCategory(Uint32 category) { mDefaultCategory = category; }
    void SetAttractionOn(bool on) { mAttractionOn = on; }

    // The transport type its automata use; the kinds tell it per automaton.
    virtual Uint32 GetTransportType(cIVYRGroundAutomaton*) const { return mDefaultTransportType; }
    void ReplaceAutomatonAhead(cIVYRAutomaton* automaton);
    bool QueueSpawnRequest(Uint32 group, cIVYROccupant* object, Uint32 count, Uint8 mode,
                           Uint8 side, Uint32 flags);
    cIVYRAutomaton* SpawnOnPiece(cIVYRNetworkOccupant* piece, Uint8 side, Uint32 group,
                                 Uint32 flags, Uint32 transportType);
    void BuildTurnWeights(cIVYRNetworkOccupant* piece, cVYRTrafficMapPiece* record, Uint32 layer,
                          Float32 factor, Float32 (&weights)[4][4]);
    // The kinds' layer tables: the transport type of a layer and the layer its automata get.
    virtual Uint32 GetLayerTransportType(Uint32) const { return mDefaultTransportType; }
    virtual Uint32 GetLayerAutomataLayer(Uint32 layer) const { return layer; }
    // The kinds' group of a spawn layer.
    virtual Uint32 GetLayerGroup(Uint32) const { return mDefaultGroup; }
    Float64 GetLayerWeight(Uint32 layer) const;
    void SpawnTick(Float32 dt);
    // The per-piece spawn of layers 1, 2, 3 and 7: for automaton classes 1 and 2, the piece's
    // running average of its automata is held to the target that the network type's curve gives
    // for the trips per trip rate, spawning by the kinds' turn weights or despawning at random.
    virtual void SpawnOnPieceByKind(cIVYRNetworkOccupant* piece, cVYRTrafficMapPiece* record,
                                    Sint32 x, Sint32 z, Float32 dt);
    // Bit 0 no spawning, bit 1 no despawning: the watch areas' membership of the cell.
    virtual Uint32 GetCellSpawnMode(Sint32 x, Sint32 z) const;
    virtual Float32 GetKindWeight(Uint32 kind) const;
    // The kind's tuning curve and float; none in the base.
    virtual const cVYRPiecewiseLinearCurve* GetKindTuning(Uint32) const { return nullptr; }
    virtual Float32 GetKindTuningFloat(Uint32) const { return 0.0f; }
    // An automaton of the kind on the piece's path from side row to side column.
    virtual void SpawnForOccupant(cIVYRNetworkOccupant* piece, cVYRTrafficMapPiece* record,
                                  Uint32 kind, Uint8 row, Uint8 column, Float32 entry);
    virtual void DespawnForOccupant(cVYRTrafficMapPiece* record, Uint32 automatonClass);
    // Whether the piece has a path of the class's transport type from side row to side column.
    bool HasSpawnPlace(cIVYRNetworkOccupant* piece, Uint32 automatonClass, Uint8 row,
                       Uint8 column) const;
    // Kind 2's weight factor and the target held while the player drives.
    Float32 mKindTwoFactor = 1.0f;
    Float32 mDriveTarget = 1.0f;
    void SpawnOnPieceWeighted(cIVYRNetworkOccupant* piece, cVYRTrafficMapPiece* record,
                              Uint32 layer, Sint32 x, Sint32 z, Float32 factor,
                              Float64 layerWeight);
    cIVYRAutomaton* SpawnOnPath(cIVYRNetworkOccupant* piece, cVYRTrafficMapPiece* record,
                                Uint32 layer, Float32 timeMs, Uint8 entry, Uint8 exit, Float32 rate,
                                Float32 weight);
    // Without the path's timer, but never near the automaton the camera follows.
    cIVYRAutomaton* SpawnOnPathAwayFromCamera(cIVYRNetworkOccupant* piece,
                                              cVYRTrafficMapPiece* record, Uint32 layer,
                                              Uint8 entry, Uint8 exit);
    // The kinds' values: whether entry side e spawns, a layer's cap, the weights' factor.
    virtual bool IsEntrySpawning(cIVYRNetworkOccupant*, Uint8) const { return false; }
    virtual Float32 GetLayerCap(Uint32) const { return 1.0f; }
    virtual Float32 GetTurnWeightFactor(cIVYRNetworkOccupant*, Uint32) const { return 1.0f; }
    virtual void FillPersistentTurnWeights(cIVYRNetworkOccupant*, Uint32, Float32 (&weights)[4][4])
    {
        for (auto& row : weights)
            for (Float32& w : row)
                w = 0.0f;
    }
    // Layer 8: automata at the crimes in view; false while the walk is unfinished.
    bool SpawnAtCrimes(Float32 factor);
    bool SpawnCrimeAutomaton(cIVYRNetworkOccupant* piece, cVYRTrafficMapPiece* record,
                             Float32 factor, Uint32 crimesAtCell, Uint32 value);
    // One of the piece's automata of the type that may go is drawn and faded out.
    void RemoveRandomAutomaton(cVYRTrafficMapPiece* record, Uint32 transportType);
    void ProcessSpawnRequests(Float32 dt);

    bool IsSpawnLayerInViewMode(Uint32 layer) const;
    bool PickTemplateForPiece(Uint32 group, cIVYRNetworkOccupant* piece,
                              cKWPersistResourceKey& key);
    void AddWatchArea(cIVYROccupant* object, Sint32 radius, Uint32 milliseconds);
    void AddFollowingWatchArea(cIVYRAutomaton* automaton, Sint32 radius);
    // Every area that watches the automaton's occupant.
    void RemoveWatchAreasOf(cIVYRAutomaton* automaton);
    // Bit 0 inside an inner rectangle, bit 1 inside an outer one.
    Uint32 GetWatchAreaMembership(Sint32 x, Sint32 z) const;
    bool GetLastWatchAreaCentre(Sint32& x, Sint32& z) const;
    void UpdateWatchAreas(Uint32 nowMs);
    // Every automaton on the piece ends its trip, and so does every one that roams its cells.
    void OnPieceRemoved(cIVYRNetworkOccupant* piece);
    void RebuildAfterLoad();

    // The kinds set these up.
    void SetDefaultTransportType(Uint32 type) { mDefaultTransportType = type; }
    void SetLayerOneClass(Uint32 trafficClass) { mLayerOneClass = trafficClass; }
    void AddSpawnLayer(Uint32 layer) { mSpawnLayers.push_back({layer, 0.0f}); }
    void UseTrafficSimulator(cIVYRTrafficSimulator* simulator);
    void UseTrafficMap(cIVYRTrafficNetworkMap* map);

    const std::list<cVYRWatchArea>& GetWatchAreas() const { return mWatchAreas; }
    const std::vector<cVYRSpawnRequest>& GetSpawnRequests() const { return mSpawnRequests; }
    const std::vector<sSpawnLayer>& GetSpawnLayers() const { return mSpawnLayers; }
    Uint32 GetCurrentLayer() const;
    Sint32 GetScanX() const { return mScanX; }
    Sint32 GetScanZ() const { return mScanZ; }
    // The work timer tests drive.
    cPXTimer& GetWorkTimer() { return mWorkTimer; }
    // The clock the watch areas run by, in milliseconds; tests replace it.
    Uint32 (*mClock)() = nullptr;

protected:
    ~cVYRGroundAutomataManager() override;

    cIVYRTrafficNetworkMap* _Map() const;
    // The scan dropped: no cursor, the layer's time 0.
    void _DropScan();
    bool _ScanCells(Uint32 layer, Float32 factor, Float64 layerWeight);
    cIVYRAutomaton* _SpawnOnPath(cIVYRNetworkOccupant* piece, Uint32 layer, Float32 timeMs,
                                 Uint8 entry, Uint8 exit, Float32 rate, bool awayFromCamera);
    bool _SourceCells(const cVYRAutomatonLocation& source, Sint32 (&cells)[4]) const;
    void _RemoveWatchArea(std::list<cVYRWatchArea>::iterator it);

    cKWRefPtr<cIVYRTrafficSimulator> mTrafficSimulator;
    Uint32 mDefaultCategory = 1;
    bool mAttractionOn = false;
    Uint32 mDefaultTransportType = 0;
    Uint32 mLayerOneClass = 0;
    std::vector<sSpawnLayer> mSpawnLayers;
    static constexpr size_t kNoLayer = static_cast<size_t>(-1);
    // An index into the spawn layers.
    size_t mCurrentLayer = kNoLayer;
    Sint32 mScanX = -1;
    Sint32 mScanZ = -1;
    std::vector<cVYRSpawnRequest> mSpawnRequests;
    std::list<cVYRWatchArea> mWatchAreas;
    cPXTimer mWorkTimer;
    Uint32 mNextWatchUpdate = 0;
    Uint32 mLastWatchUpdate = 0;
    // Where the crime walk goes on.
    size_t mCrimeCursor = 0;
};
