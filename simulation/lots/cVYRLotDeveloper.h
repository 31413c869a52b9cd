#pragma once

#include "city/cVYRLinearCurve.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "render/camera/VYRCameraMessages.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/frame/cVYRSimulatorRegistrations.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

#include <deque>
#include <map>
#include <vector>

class cIKWPropertyHolder;
class cITRNTerrain;
class cIVYRBuildingDevelopmentSimulator;
class cIVYRCity;
class cIVYRDemolition;
class cIVYRFloraSimulator;
class cIVYRLotListIterator;
class cIVYROccupantFilter;
class cIVYROccupantManager;
class cIVYRPlumbingSimulator;
class cIVYRPowerSimulator;
class cIVYRPropManager;
class cIVYRTrafficSimulator;
class cIVYRZoneDeveloper;
struct cVYRLotBaseTextureCell;
struct cVYRZurTimeSliceTuning;

constexpr Uint32 kVYRLotDeveloperKindID = 0x6818e5c9;
constexpr Uint16 kVYRLotDeveloperVersion = 1;
// The lot's current problem code, and the code an indicator prop carries.
constexpr Uint32 kVYRLotProblemCodeProperty = 0xc999c45e;
constexpr Uint32 kVYRLotIndicatorCodeProperty = 0x48e95539;
// Problem codes and the props that show them.
constexpr Uint32 kVYRLotProblemNoPower = 4;
constexpr Uint32 kVYRLotProblemNoWater = 5;
constexpr Uint32 kVYRLotProblemNoRoad = 6;
constexpr Uint32 kVYRLotProblemCommute = 7;
constexpr Uint32 kVYRLotIndicatorNoPower = 0x0fd10000;
constexpr Uint32 kVYRLotIndicatorNoWater = 0x1c430000;
constexpr Uint32 kVYRLotIndicatorNoRoad = 0x107a0000;
constexpr Uint32 kVYRLotIndicatorCommute = 0x1c440000;
// The review's counters of consecutive failing reviews, kept on the lot.
constexpr Uint32 kVYRLotNoPowerCounterProperty = 0xe999b11f;
constexpr Uint32 kVYRLotNoWaterCounterProperty = 0x8999b20b;
constexpr Uint32 kVYRLotTransportCounterProperty = 0x8999b10b;
constexpr Uint32 kVYRLotDesirabilityCounterProperty = 0xc999e206;
// Why a lot was abandoned.
constexpr Uint32 kVYRVacancyLowDesirability = 1;
constexpr Uint32 kVYRVacancyNoPower = 2;
constexpr Uint32 kVYRVacancyNoWater = 3;
constexpr Uint32 kVYRVacancyTerribleCommute = 4;
// The results of the power test.
constexpr Uint32 kVYRLotUnpoweredTooLong = 0;
constexpr Uint32 kVYRLotUnpoweredInGrace = 1;
constexpr Uint32 kVYRLotPowered = 2;

// Mixed into the clock time that seeds the lot developers' generator.
constexpr Uint32 kVYRLotDeveloperSeedConstant = 0x6c09c0f4;

// The city subsystem that carries every lot through its life: it builds a chosen building on a
// lot (through a construction site or at once) and takes buildings off again, reviews every lot
// once in 28 days and abandons what lacks power, water, transport or desirability, answers
// height questions for lots and shapes the ground under them (levelling, foundations, retaining
// walls), paints their base textures, marks their problems with indicator props and groups lots
// without road access into business units. It keeps the city's buildings in a list for their
// lights.
class cVYRLotDeveloper final : public cIVYRLotDeveloper,
                               public cIKWMessageTarget,
                               public cIKWSerializableObject
{
public:
    // What the tuning exemplar sets; the defaults stand for what it lacks.
    struct sTuning
    {
        Uint16 conditionDelay = 90;
        Float32 desirabilityThreshold = 0.2f;
        Float32 lowOccupancyThreshold = 0.4f;
        Float32 highOccupancyThreshold = 0.6f;
        Float32 flatnessTolerance = 1.0f;
        Float32 slopeLimit = 1.0f;
        Uint32 lotFoundationId = 0x890b7312;
        Uint32 buildingFoundationId = 0x890b7312;
        bool levelUnderBuildings = true;
        bool levelWholeLots = true;
        Float32 minimumLevellingStep = 0.0f;
        Float32 maximumHeightRange = 0.0f;
        Uint32 lightsElapsedTime = 200;
        Uint32 lightsBatchSize = 8;
        cVYRPiecewiseLinearCurve slopeCurve;
    };
    // A generic texture: the edge pattern's texture, turned and mirrored.
    struct sBaseTexture
    {
        Uint32 texture = 0;
        Uint8 rotation = 0;
        Uint8 mirror = 0;
    };

    cVYRLotDeveloper();
    ~cVYRLotDeveloper() override;
    cVYRLotDeveloper(const cVYRLotDeveloper&) = delete;
    cVYRLotDeveloper& operator=(const cVYRLotDeveloper&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    // False, and uninitialised, without the city, one of its subsystems, the terrain, the
    // traffic simulator, the driver or the message server.
    bool Init() override;
    bool Shutdown() override;
    Uint32 GetKindId() const override { return kVYRLotDeveloperKindID; }

    // Construction and clearing. DevelopLot is false only when the building could not be
    // placed; a lot that was to get a construction site then goes back to what it was.
    bool DevelopLot(cIVYRLot* lot, cIVYRLotConfiguration* configuration, Uint32 buildingId,
                    bool withConstruction) override;
    // A configuration's building object that lists families gives a building of them.
    bool DevelopLotWithFamilies(cIVYRLot* lot, cIVYRLotConfiguration* configuration,
                                Uint32 buildingId, bool withConstruction) override;
    void AbandonLot(cIVYRLot* lot, Uint32 reason) override;
    void CompleteConstruction(cIVYRLot* lot, Uint32 demandId) override;
    void RebuildLot(cIVYRLot* lot, Uint32 buildingId) override;
    // The lot's building comes down and the given one is built in its place, as a rebuild.
    void ReplaceBuilding(cIVYRLot* lot, Uint32 buildingId) override { RebuildLot(lot, buildingId); }
    void ClearProblemIndicator(cIVYRLot* lot) override;
    void ClearLot(cIVYRLot* lot) override;
    void DestroyLot(cIVYRLot* lot) override;
    // Nothing for a lot being destructed or destroyed.
    void WreckLot(cIVYRLot* lot, bool burnt) override;
    cIVYROccupant* CreateLotConfigurationProp(cIVYRLot* lot, Uint32 index, Uint32 propId) override;
    bool FindOccupantOnLot(cIVYRLot* lot, Uint32 value, cIVYROccupant** out) override;
    bool GetLotObjectOccupant(cIVYRLot* lot, Uint32 index, cIVYROccupant** out) override;

    // Terrain shaping.
    Float32 GetVertexHeight(Sint32 x, Sint32 z, bool includeWater) override;
    Float32 GetExtremeHeightInArea(const Float32 (&area)[4], bool wantMinimum,
                                   bool includeWater) override;
    Float32 GetExtremeHeight(const KWRect& rect, bool wantMinimum, bool includeWater) override;
    Float32 GetAverageHeight(const KWRect& rect, bool includeWater) override;
    Uint32 LevelVertices(const KWRect& rect, Float32 height, bool skipWater, bool force,
                         cIVYRLot* lot) override;
    Uint32 FlattenRect(const KWRect& rect, Float32 height, bool perVertex, cIVYRLot* lot) override;
    bool FlattenRectIfModest(const KWRect& rect, Float32 maximumRange, bool includeWater,
                             bool perVertex, Float32 rangeLimit, cIVYRLot* lot) override;
    void GetOccupantRect(cIVYROccupant* occupant, KWRect& out) override;
    // No rect is special to this developer, nor, with it, any lot.
    bool IsRectSpecial(const KWRect&) override { return false; }
    bool IsLotSpecial(cIVYRLot* lot) override;
    bool IsRectFlat(const KWRect& rect, bool includeWater) override;
    bool IsLotFlat(cIVYRLot* lot, bool includeWater) override;
    Float32 GetHeightRange(const KWRect& rect, bool includeWater) override;
    Float32 GetLotHeightRange(cIVYRLot* lot, bool includeWater) override;
    Float32 GetSlope(const KWRect& rect, bool includeWater) override;
    Float32 GetLotSlope(cIVYRLot* lot, bool includeWater) override;
    Float32 GetOccupantSlope(cIVYROccupant* occupant, bool includeWater) override;
    Sint32 GetSlopeCost(const KWRect& rect) override;
    Sint64 EstimateSiteCost(const Sint32 (&rect)[4]) override;

    // Business units.
    void RemoveFromBusinessUnit(cIVYRLot* lot) override;
    void ReviewBusinessUnit(cKWRefPtr<cIVYRBusinessUnit>& unit) override;
    void RefreshBusinessUnit(cIVYRBusinessUnit* unit) override;
    bool FindBusinessUnitPartner(const KWRect& rect, Uint32 purpose) override;
    bool RefitLot(cIVYRLot* lot, Uint32 reason) override;

    cIVYRBuildingOccupant* GetBuildingOnLot(cIVYRLot* lot) override;
    void GetLotObjectPosition(cIVYRLot* lot, cIVYRLotConfiguration* configuration,
                              const cVYRLotObject& object, Float32 (&position)[3],
                              Sint32& orientation) override;
    void GetBuildingPlacement(cIVYRLot* lot, Float32 (&position)[3], Sint32& orientation) override;

    // Base textures.
    bool GetLotBaseTexture(cIVYRLot* lot, cIVYRLotBaseTextureOccupant** out, bool create) override;
    void LookUpBaseTexture(const Uint8 (&codes)[4], Uint32& texture, Uint8& rotation,
                           Uint8& mirror) override;
    // An empty lot whose zone changed is painted in its zone's overlay colour.
    void OnLotRemoved(cIVYRLot* lot) override;
    void OnLotZoneChanged(cIVYRLot* lot) override;
    // No setting turns this on: only lots still below stage 2 are redeveloped after a re-zone.
    bool RedevelopsRezonedLots() const override { return false; }
    void BuildGenericBaseTexture(cIVYRLot* lot) override;
    void UpdateBaseTextures(cIVYRLot* lot, cIVYRLotConfiguration* configuration) override;
    void RefreshBaseTexture(cIVYRLot* lot, bool changed) override;
    bool AreGenericBaseTextures() const override { return mbGenericBaseTextures; }
    void SetGenericBaseTextures(bool on) override;

    // Foundations and fitting.
    cIVYRFoundationOccupant* GetFoundationUnder(cIVYROccupant* occupant) override;
    cIVYRFoundationOccupant* GetFoundationAtCell(Uint32 kind, Sint32 x, Sint32 z) override;
    cIVYRFoundationOccupant* GetFoundationAtPoint(Uint32 kind, Float32 x, Float32 z) override;
    cIVYRFoundationOccupant* GetLotFoundation(cIVYRLot* lot) override;
    bool RemoveFoundationAtPoint(Uint32 kind, Float32 x, Float32 z) override;
    bool RemoveLotFoundationAt(Sint32 x, Sint32 z) override;
    bool FitLotToTerrain(cIVYRLot* lot, cIVYRLotConfiguration* configuration, bool refit,
                         bool level, bool walls) override;
    bool FitLotOnFoundation(cIVYRLot* lot, Uint32 foundationId, bool refit, bool level,
                            bool walls) override;
    bool IsOccupantTooSteep(cIVYROccupant* occupant) override;
    bool IsAreaTooSteep(const Float32 (&a)[3], const Float32 (&b)[3]) override;
    bool AddBuildingFoundation(cIVYRBuildingOccupant* building,
                               cIVYRLotConfiguration* configuration) override;
    bool AddFoundationOccupant(cIVYRBuildingOccupant* building, Uint32 foundationId) override;
    bool RemoveFoundationUnder(cIVYROccupant* occupant) override;
    void RefitFoundation(cIVYRLot* lot) override;
    void UpdateRetainingWalls(cIVYRLot* lot) override;

    bool DoMessage(cIKWMessage* message) override;

    // Version 1: the terrain's sizes, the building list, its cursor, the walk mode and the
    // default lights state.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRLotDeveloperCID; }

    // Problem indicators.
    void ShowProblem(cIVYRLot* lot, Uint32 indicatorPropId, Uint32 code);
    bool RemoveIndicators(cIVYRLot* lot, Uint32 code);
    // Code 0 clears whatever code the lot shows.
    void ClearProblem(cIVYRLot* lot, Uint32 code);

    // A farm or a factory without road access joins a neighbour of its purpose.
    void JoinNeighbourUnit(cIVYRLot* lot);

    // The daily review: a day's share of the lots; false when the share did not fit in the
    // time slice or the sweep ran out of lots first, so that the day is delivered again.
    bool ReviewStep();
    // The next day's review starts a new sweep at the first lot, as in a city read from its
    // file: the record keeps no place in the sweep.
    void RestartReviewSweep();
    void ReviewLot(cIVYRLot* lot);
    // (lot, anchor x, anchor z): 2 powered, 1 unpowered within grace, 0 unpowered too long.
    Uint32 CheckPower(cIVYRLot* lot, Sint32 x, Sint32 z);
    // Each true while the lot may go on.
    bool CheckWater(cIVYRLot* lot, Sint32 x, Sint32 z);
    bool CheckTransport(cIVYRLot* lot, Uint32 purpose, Sint32 x, Sint32 z);
    bool CheckDesirability(cIVYRLot* lot, Sint32 x, Sint32 z);
    // How far the building has run down, from the lot's state, wealth and occupancy.
    Uint8 ComputeCondition(cIVYRLot* lot, Sint32 x, Sint32 z);
    // The power of every lot in the rectangle, asked again at once.
    void RefreshPower(const KWRect& rect);
    // The review's adaptive check rate, shared by every review of the program.
    static cVYRZurTimeSliceTuning& GetReviewTuning();

    // The reading of a tuning exemplar (null keeps the defaults).
    static void ReadTuning(const cIKWPropertyHolder* exemplar, sTuning& tuning);
    const sTuning& GetTuning() const { return mTuning; }
    // The generic texture table, by edge pattern.
    const std::map<Uint16, sBaseTexture>& GetBaseTextureTable() const { return mBaseTextures; }
    // The generator of every random choice; tests seed it.
    // The lot developers' generator, one for the program, seeded from the clock at start.
    static cPXRandom& GetRandom();
    bool IsInitialised() const { return mbInitialised; }
    bool HasPositiveDemand() const { return mbPositiveDemand; }
    bool GetBusinessUnitReviewFlag() const { return mbBusinessUnitReview; }
    Uint32 GetReviewStartDay() const { return mReviewStartDay; }
    Uint32 GetSweepState() const { return mSweepState; }
    bool IsVacantLotReview() const { return mbVacantLotReview; }
    const std::deque<cKWRefPtr<cIVYRBuildingOccupant>>& GetBuildings() const { return mBuildings; }
    size_t GetBuildingCursor() const { return mBuildingCursor; }
    Uint32 GetWalkMode() const { return mWalkMode; }
    Uint32 GetLightsElapsedTime() const { return mLightsElapsedTime; }

    // Building lights. The clock fixed at the time a day or night message announces switches
    // every building at once; otherwise a walk over the shuffled buildings switches a batch a
    // step.
    void OnDayNightChange(Uint32 dayBegins);
    void SwitchAllLights(bool night);
    // The walk's step for the milliseconds since the last one.
    void StepLights(Uint32 elapsed);
    // The building's night look, and that of the night-lit props of its lot.
    void SetVisualState(cIVYRBuildingOccupant* building, bool night);
    Uint32 GetLightsBatchSize() const { return mLightsBatchSize; }
    void SetLightsBatchSize(Uint32 size) { mLightsBatchSize = size; }
    Sint32 GetVertexCountX() const { return mVertexCountX; }
    Float32 GetTerrainWidth() const { return mTerrainWidth; }
    Float32 GetTerrainDepth() const { return mTerrainDepth; }

private:
    // Whether every subsystem Init asks for could be taken.
    bool _TakeSubsystems();
    void _ReleaseSubsystems();
    void _ReadTuningExemplar();
    void _FillBaseTextureTable();
    void _OnTrafficMapChanged();
    void _OnOccupantMessage(cIKWMessage& message);
    void _OnLotMessage(cIKWMessage& message);
    void _RefreshAccessAround(const KWRect& cells);
    void _RegisterBuilding(cIVYROccupant* occupant);
    void _UnregisterBuilding(cIVYROccupant* occupant);

    // The vertex rectangle of a rect, clipped to the terrain; false when nothing is left.
    bool _ClipVertices(const KWRect& rect, KWRect& vertices) const;
    Float32 _WaterSurface(Sint32 x, Sint32 z) const;
    static KWRect _LotRect(cIVYRLot* lot);
    Float32 _NeighbourPlatformHeight(cIVYRLot* lot);
    void _RefitNeighbourFoundations(cIVYRLot* lot);
    void _UpdateNeighbourWalls(cIVYRLot* lot);
    void _ClearFoundationFlags(cIVYRLot* lot);
    void _RefitLotOccupants(cIVYRLot* lot);

    Uint32 _ChooseConfigurationTexture(cIVYRLot* lot, const std::vector<Uint32>& ids);
    void _SetLotTextures(cIVYRLot* lot, const std::vector<cVYRLotBaseTextureCell>& cells);
    void _RemoveBaseTextureOccupants(cIVYRLot* lot);
    void _SendNotification(cIVYRLot* lot, Uint32 value);
    // The purpose of the lot's building, its configuration's building when it has none.
    Uint32 _BuildingPurpose(cIVYRLot* lot) const;

    // The lot's world extent (x0, z0, x1, z1).
    static void _LotWorldExtent(cIVYRLot* lot, Float32 (&extent)[4]);

    // Construction and clearing.
    bool _BuildOnLot(cIVYRLot* lot, cIVYRLotConfiguration* configuration, Uint32 buildingId,
                     bool withConstruction);
    // The building at the lot's placement; null when it could not be placed.
    cIVYRBuildingOccupant* _PlaceLotBuilding(cIVYRLot* lot, Uint32 buildingId);
    void _FitBuildingSlope(cIVYRBuildingOccupant* building, cIVYRLotConfiguration* configuration,
                           bool waterAware, cIVYRLot* lot);
    void _RemoveBuildings(cIVYRLot* lot, Uint8 newState, bool withFoundations, Uint32 flags);
    void _ClearVegetation(cIVYRLot* lot);
    void _RemoveLotNetworkPieces(cIVYRLot* lot);
    void _ScatterRubble(const Float32 (&minimum)[3], const Float32 (&maximum)[3], bool burnt);
    void _AddConfigurationObjects(cIVYRLot* lot);
    cIVYROccupant* _PlaceConfigurationProp(cIVYRLot* lot, cIVYRLotConfiguration* configuration,
                                           const cVYRLotObject& object, Uint32 propId);
    void _ClearProblemCode(cIVYRLot* lot);
    // Walls and foundation off, and the lot back to an empty one.
    void _ResetLot(cIVYRLot* lot);

    // The review.
    void _ReviewUnits(cIVYRLot* lot);
    void _ReplaceLot(cIVYRLot* lot);
    // The cell whose power counts for the lot: its building's centre, else its anchor.
    void _PowerCell(cIVYRLot* lot, cIVYRBuildingOccupant* building, Sint32& x, Sint32& z) const;
    // Stores a change of the lot's power, moving its condition between 0 and 1.
    void _StorePower(cIVYRLot* lot, bool powered);
    void _DiscardLotIterator();

    Uint32 mRefCount = 0;
    bool mbInitialised = false;
    cVYRSimulatorRegistrations mRegistrations;
    bool mbTickTarget = false;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
    cKWRefPtr<cIVYRBuildingDevelopmentSimulator> mpDevelopment;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYRDemolition> mpDemolition;
    cKWRefPtr<cIVYRZoneDeveloper> mpLotManager;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cIVYRPlumbingSimulator> mpPlumbing;
    cKWRefPtr<cIVYRPropManager> mpPropManager;
    cKWRefPtr<cIVYRPowerSimulator> mpPower;
    cKWRefPtr<cIVYRFloraSimulator> mpFlora;
    cKWRefPtr<cITRNTerrain> mpTerrain;
    cKWRefPtr<cIVYRTrafficSimulator> mpTraffic;
    Sint32 mVertexCountX = 0;
    Float32 mTerrainWidth = 0.0f;
    Float32 mTerrainDepth = 0.0f;
    Uint32 mCitySizeZ = 0;
    Uint32 mCitySizeX = 0;
    cKWRefPtr<cIVYROccupantFilter> mpFloraFilter;
    bool mbGenericBaseTextures = false;
    bool mbBusinessUnitReview = true;
    bool mbPositiveDemand = false;
    Uint32 mReviewStartDay = 0;
    // The review sweep: 0 or 3 ready for the next, 1 running.
    Uint32 mSweepState = 3;
    cIVYRLotListIterator* mpLotIterator = nullptr;
    Sint32 mLotsReviewedToday = 0;
    bool mbSweepUnitReview = false;
    bool mbVacantLotReview = false;
    std::deque<cKWRefPtr<cIVYRBuildingOccupant>> mBuildings;
    size_t mBuildingCursor = 0;
    Uint32 mWalkMode = 0;
    Uint32 mLightsBatchSize = 8;
    Uint32 mLightsElapsedTime = 200;
    bool mbDefaultLightsState = false;
    sTuning mTuning;
    std::map<Uint16, sBaseTexture> mBaseTextures;
};
