#pragma once

#include "city/cVYRFloraType.h"
#include "city/cVYROccupantFilter.h"
#include "city/cVYRRandomCellIterator.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

#include <functional>
#include <map>
#include <unordered_set>
#include <vector>

class cIKWDBSegment;
class cIKWExemplar;
class cIKWMessage;
class cIVYRFloraOccupant;
class cIVYROccupantManager;
class cIVYRSimulator;
class cIVYRWeatherSimulator;
class cITRNTerrain;
class cIVYRZoneDeveloper;
class cKWPersistResourceKey;

constexpr Uint32 kVYRMessageFloraTypesUpdated = 0x87a6277f;
constexpr Uint32 kVYRCommandPlaceFlora = 0xab99a64b;

// The occupants that keep flora away: buildings, props, landfill, other flora and the surface
// networks that cover the ground.
class cVYRFloraBlockingFilter final : public cVYROccupantFilter
{
public:
    static constexpr Uint32 kSurfaceNetworkFlags = 0x1f4f;
    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
};

// The city's trees and plants: the program-wide registry of plant types read from exemplars,
// and the month-by-month life of the plants standing in the city.
class cVYRFloraSimulator final
    : public cVYRSimulatorFrame<cIVYRFloraSimulator, kVYRFloraSimulatorIID>
{
public:
    static constexpr Uint16 kVersion = 2;
    static constexpr Uint32 kFloraExemplarKind = 15;
    static constexpr Uint32 kTuningInstance = 0x1a2fdb6a;
    static constexpr Uint32 kCheatCode = 0x095bdc9c;
    static constexpr Uint32 kBurntTypeID = 0x29cff3cb;
    static constexpr Uint32 kPreviewProperty = 0x029244db;
    // No limit on an occupant query's list.
    static constexpr Uint32 kAllOccupants = 0xffffffff;
    static constexpr Uint8 kFlagNoAutoChoice = 1;
    static constexpr Uint8 kFlagKeptWhileDormant = 2;
    static constexpr Uint8 kFlagCounterpart = 4;

    cVYRFloraSimulator();
    ~cVYRFloraSimulator() override;

    static cIKWUnknown* Create();

    // Types.
    bool AddFloraType(const cKWPersistResourceKey* key, cIKWExemplar* exemplar);
    bool AddFloraTypeRecord(cVYRFloraType* record);
    cVYRFloraType* GetFloraType(Uint32 typeId) const override;
    void GetFloraTypeIDs(std::vector<Uint32>& out) const override;
    Uint32 GetFloraTypeIDArray(Uint32* out, Uint32& count) const;
    void GetFloraFamilyIDs(std::vector<Uint32>& out) const override;
    bool IsFlora(Uint32 id) const override;
    bool IsFloraOrFamily(Uint32 id) const override;
    bool GetFloraRadius(Uint32 floraId, Float32& radius) const override;
    void GetFloraForId(Uint32 familyId, std::vector<Uint32>& out) const override;
    Sint64 GetFloraDemolitionCost(cIVYROccupant* flora) const override;
    // A null predicate takes every type.
    Uint32 CollectFloraTypes(std::unordered_set<Uint32>& out,
                             const std::function<bool(Uint32)>& accept) const;
    // The length of the family's list, which may name one type twice.
    Uint32 GetFloraFamilyMembers(Uint32 familyId, std::unordered_set<Uint32>& out) const;
    // Reads every flora exemplar of the resources, then tells who follows the types.
    void LoadFloraTypes();
    // The application's cleanup: the types go, the families stay.
    static bool UnloadFloraTypes(void* context);
    static bool AreFloraTypesLoaded();

    // Placement.
    // 0 to 15 by the height above the sea, or with below by the depth under it.
    Sint32 GetAltitudeBand(Float32 x, Float32 z, bool below) const;
    // 0.0 to 1.0; 0.0 for an unregistered type.
    Float32 GetSuitability(Uint32 typeId, Float32 x, Float32 z) const;
    // The type that suits the place best, 0 when none suits it at all.
    Uint32 ChooseFloraType(Float32 x, Float32 z, Float32& suitability) const;
    bool CanPlaceFlora(Uint32 typeId, Float32 x, Float32 z, cIVYROccupant* ignore);
    // True when the chance fell on planting, whether or not the flora then stood.
    bool TryPlantFlora(Uint32 typeId, Float32 x, Float32 z);
    // Type 0 chooses the type; a position y of 0 or below is moved onto the ground. Without
    // force, flora of one chain nearby merges with the new one into the chain's next type.
    cIVYROccupant* PlaceFlora(Uint32 typeId, Float32 (&position)[3], bool force) override;
    bool InsertFloraOccupant(cIVYROccupant* occupant);
    bool RemoveFloraOccupant(cIVYROccupant* occupant, Uint32 ignored) override;
    bool RemoveFloraInCellRect(const Sint32 (&rect)[4]) override;
    bool RemoveFloraInBox(const Float32 (&minimum)[3], const Float32 (&maximum)[3], Uint32 ignored);
    // The type that a and b merge into when one leads to the other along its chain, else 0.
    Uint32 IsChainNeighbour(Uint32 a, Uint32 b) const;

    // Life cycle.
    void RunMonthlyPass();
    void UpdateFloraOccupant(cIVYRFloraOccupant* flora);
    static Sint32 GetAgeStage(const cVYRFloraType& type, Float32 age);
    bool BurnFlora(cIVYROccupant* occupant) override;
    void AdvanceBurntRemoval();
    void RemoveBurntFlora(Uint32 count);
    void SetSimulationOn(bool on);
    void OnTerrainChanged(const Sint32 (&rect)[4]) override;
    void AdjustFloraHeight(cIVYROccupant* occupant, cIVYRFloraOccupant* flora);

    // The flora of a city brought in through a segment, and the city's flora written into one:
    // a count record, then a record per flora.
    void ImportFlora(cIKWDBSegment* segment);
    bool ExportFlora(cIKWDBSegment* segment);

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Version 2 only; nothing changes on a refused record.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRFloraSimulatorCID; }

    // The cheat's text, its first word the code word.
    void DoCheat(const char* text);

    bool IsSimulationOn() const { return mbSimulationOn; }
    bool IsPropagationActive() const { return mbPropagationActive; }
    bool IsPropagationForced() const { return mbPropagationForced; }
    bool IsPreserve() const { return mbPreserve; }
    Uint32 GetCurrentDay() const { return mCurrentDay; }
    Uint32 GetPassPeriod() const { return mPassPeriod; }
    Uint32 GetBlocksPerMonth() const { return mBlocksPerMonth; }
    Uint32 GetRandomPlantingsPerMonth() const { return mRandomPlantingsPerMonth; }
    Float32 GetBandScale() const { return mBandScale; }
    Float32 GetRemovalClockStep() const { return mRemovalClockStep; }
    Float32 GetRemovalsPerStep() const { return mRemovalsPerStep; }
    Float32 GetRemovalClock() const { return mRemovalClock; }
    Float32 GetRemovalCredit() const { return mRemovalCredit; }
    cVYRRandomCellIterator& GetBlockIterator() { return mBlocks; }
    cPXRandom& GetRandom() { return mRandom; }
    cVYROccupantRefList& GetBurntQueue() { return mBurnt; }

private:
    void _OnInit() override;
    void _OnShutdown() override;
    void _ReadTuning();
    void _OnOccupantInserted(cIVYROccupant* occupant);
    // Removes each listed flora and empties the list; false when a removal failed.
    bool _RemoveListedFlora(cVYROccupantRefList& flora);
    void _OnOccupantRemoved(cIVYROccupant* occupant);
    void _OnPlaceFloraCommand(cIKWMessage& message);
    void _OnTerrainHeightsChanged(cIKWMessage& message);
    void _Blast(Uint32 clusters, Uint32 attempts, Uint32 radius);
    // The height the flora stands on at the point.
    Float32 _GetGroundHeight(Float32 x, Float32 z, bool& onLot) const;
    Float32 _GetSeaLevel() const;
    Sint32 _GetWeatherBand(Float32 x, Float32 z) const;
    Uint32 _GetToday() const;
    // The occupant's flora interface, or null when it is none.
    static cKWRefPtr<cIVYRFloraOccupant> _FloraOf(cIVYROccupant* occupant);
    void _ComputeBlocksPerMonth();
    static void _ClearFloraTypes(bool families);
    // The shared type table, in ascending type id.
    static const std::map<Uint32, cVYRFloraType*>& _GetFloraTypeTable();
    static void _EnsureDefaultFloraType();
    static void _MarkFloraTypesLoaded();

    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cIVYRWeatherSimulator> mpWeather;
    cKWRefPtr<cITRNTerrain> mpTerrain;
    cKWRefPtr<cIVYRZoneDeveloper> mpLotManager;
    cKWRefPtr<cIVYRSimulator> mpDriver;
    cKWRefPtr<cVYRFloraBlockingFilter> mpBlocking;
    bool mbSimulationOn = true;
    bool mbPropagationActive = true;
    bool mbPropagationForced = false;
    bool mbPreserve = false;
    Float32 mCityWidth = 1;
    Float32 mCityDepth = 1;
    Sint32 mCellsX = 1;
    Sint32 mCellsZ = 1;
    Uint32 mCurrentDay = 0;
    Uint32 mPassPeriod = 6;
    Uint32 mBlocksPerMonth = 1;
    Uint32 mRandomPlantingsPerMonth = 5;
    Uint8 mIteratorKept = 0;
    cVYRRandomCellIterator mBlocks;
    cPXRandom mRandom;
    Float32 mBandScale = 0.08f;
    cVYROccupantRefList mBurnt;
    Float32 mRemovalClock = 0;
    Float32 mRemovalCredit = 0;
    Float32 mRemovalClockStep = 1;
    Float32 mRemovalsPerStep = 4;
};
