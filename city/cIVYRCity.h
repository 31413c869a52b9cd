#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

class cIKWDBSegmentSaveFile;
class cIKWString;

constexpr Uint32 kVYRCityCID = 0x8990c372;
constexpr Uint32 kVYRCityIID = 0x66ba4db5;

// Messages about the city. Data word 1 and object 2 are the city.
constexpr Uint32 kVYRMessageCityNameChanged = 0x0ab99380;
constexpr Uint32 kVYRMessageMayorNameChanged = 0x0ab99381;
constexpr Uint32 kVYRMessageCityEstablished = 0x26d31ec4;
constexpr Uint32 kVYRMessageCityObliterated = 0x26d31ec5;
// Sent before a save: data word 1 the segment being written, 3 the path of the existing save
// file, 4 whether to keep that file's region images.
constexpr Uint32 kVYRMessagePreSave = 0x26c63343;

// The city's subsystems, in the order the city creates them. The lot manager is the zone
// developer seen through its second interface; the city detail manager has no accessor.
enum eVYRCitySubsystem : Uint32
{
    kVYRSubsystemSimulator,
    kVYRSubsystemTerrain,
    kVYRSubsystemSurfaceWater,
    kVYRSubsystemEffectsManager,
    kVYRSubsystemOccupantManager,
    kVYRSubsystemZoneDeveloper,
    kVYRSubsystemLotDeveloper,
    kVYRSubsystemTractDeveloper,
    kVYRSubsystemLandfillDeveloper,
    kVYRSubsystemAirportDeveloper,
    kVYRSubsystemSeaportDeveloper,
    kVYRSubsystemParkManager,
    kVYRSubsystemLotManager,
    kVYRSubsystemZoneManager,
    kVYRSubsystemLotConfigurationManager,
    kVYRSubsystemPropDeveloper,
    kVYRSubsystemNetworkLotManager,
    kVYRSubsystemCityDetailManager,
    kVYRSubsystem24HourClock,
    kVYRSubsystemPropManager,
    kVYRSubsystemNetworkManager,
    kVYRSubsystemDispatchManager,
    kVYRSubsystemAuraSimulator,
    kVYRSubsystemBudgetSimulator,
    kVYRSubsystemBuildingDevelopmentSimulator,
    kVYRSubsystemCommercialSimulator,
    kVYRSubsystemCrimeSimulator,
    kVYRSubsystemDemandSimulator,
    kVYRSubsystemFireProtectionSimulator,
    kVYRSubsystemFlammabilitySimulator,
    kVYRSubsystemFloraSimulator,
    kVYRSubsystemIndustrialSimulator,
    kVYRSubsystemLandValueSimulator,
    kVYRSubsystemNeighborsSimulator,
    kVYRSubsystemOrdinanceSimulator,
    kVYRSubsystemPlumbingSimulator,
    kVYRSubsystemPoliceSimulator,
    kVYRSubsystemPollutionSimulator,
    kVYRSubsystemPowerSimulator,
    kVYRSubsystemResidentialSimulator,
    kVYRSubsystemTrafficSimulator,
    kVYRSubsystemWeatherSimulator,
    kVYRSubsystemMyPellAgentSimulator,
    kVYRSubsystemCivicBuildingSimulator,
    kVYRSubsystemDisasterLayer,
    kVYRSubsystemDemolition,
    kVYRSubsystemHistoryWarehouse,
    kVYRSubsystemTrafficNetworkMap,
    kVYRSubsystemVehicleManager,
    kVYRSubsystemPedestrianManager,
    kVYRSubsystemAircraftManager,
    kVYRSubsystemWatercraftManager,
    kVYRSubsystemAutomataScriptSystem,
    kVYRSubsystemAutomataControllerManager,
    kVYRSubsystemCitySituationManager,
    kVYRSubsystemAdvisorSystem,
    kVYRSubsystemTutorialSystem,
    kVYRCitySubsystemCount,
};

// The one open city: its identity, its cell grid and its subsystems. Accessors hand out
// pointers without a reference; a subsystem is null while it is missing, and answers in the
// interface of its own id, whose header callers include to cast to it.
class cIVYRCity : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;

    // Identity
    virtual Uint32 GetCityID() const = 0;
    virtual void SetCityID(Uint32 id) = 0;
    // 1 on the first call.
    virtual Uint32 AllocateSerialNumber() = 0;
    virtual bool GetFoundingLanguage(Uint32& language, Uint32& country) const = 0;
    virtual bool GetCurrentLanguage(Uint32& language, Uint32& country) const = 0;
    virtual void GetSaveFilePath(cIKWString& out) const = 0;
    virtual void SetSaveFilePath(const cIKWString& path) = 0;
    // At most 128 bytes, cut on a character boundary; a change is posted.
    virtual void GetCityName(cIKWString& out) const = 0;
    virtual void SetCityName(const cIKWString& name) = 0;
    virtual bool IsCityNameChosen() const = 0;
    virtual void SetCityNameChosen(bool chosen) = 0;
    virtual void GetMayorName(cIKWString& out) const = 0;
    virtual void SetMayorName(const cIKWString& name) = 0;
    // At most 256 bytes; no message.
    virtual void GetCityText(cIKWString& out) const = 0;
    virtual void SetCityText(const cIKWString& text) = 0;
    // The Julian day of the simulation date when the city was last initialised.
    virtual Uint32 GetOpeningDay() const = 0;
    virtual void SetOpeningDay(Uint32 day) = 0;
    virtual bool IsEstablished() const = 0;
    // A change is sent at once as kVYRMessageCityEstablished or kVYRMessageCityObliterated.
    virtual void SetEstablished(bool established) = 0;
    // Hands the save-file segment to the subsystems that write what a city rebuilt after its
    // obliteration starts from; true.
    virtual bool WriteRebuildData(cIKWDBSegmentSaveFile* segment) = 0;
    // 0, 1 or 2: an index into per-level tuning tables.
    virtual Uint32 GetDifficultyLevel() const = 0;
    virtual void SetDifficultyLevel(Uint32 level) = 0;
    virtual void GetLocation(Float32& longitude, Float32& latitude) const = 0;
    // Longitude clamped to [-180, 180], latitude to [-90, 90].
    virtual void SetLocation(Float32 longitude, Float32 latitude) = 0;
    virtual Float32 GetLocationExtra() const = 0;
    virtual void SetLocationExtra(Float32 value) = 0;
    // 1 north of the equator, else 2.
    virtual Uint32 GetHemisphere() const = 0;

    // Subsystems
    virtual cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const = 0;
    cIVYRCitySubsystem* GetSimulator() const { return GetSubsystem(kVYRSubsystemSimulator); }
    cIVYRCitySubsystem* GetTerrain() const { return GetSubsystem(kVYRSubsystemTerrain); }
    cIVYRCitySubsystem* GetSurfaceWater() const { return GetSubsystem(kVYRSubsystemSurfaceWater); }
    cIVYRCitySubsystem* GetEffectsManager() const
    {
        return GetSubsystem(kVYRSubsystemEffectsManager);
    }
    cIVYRCitySubsystem* GetOccupantManager() const
    {
        return GetSubsystem(kVYRSubsystemOccupantManager);
    }
    cIVYRCitySubsystem* GetZoneDeveloper() const
    {
        return GetSubsystem(kVYRSubsystemZoneDeveloper);
    }
    cIVYRCitySubsystem* GetLotDeveloper() const { return GetSubsystem(kVYRSubsystemLotDeveloper); }
    cIVYRCitySubsystem* GetTractDeveloper() const
    {
        return GetSubsystem(kVYRSubsystemTractDeveloper);
    }
    cIVYRCitySubsystem* GetLandfillDeveloper() const
    {
        return GetSubsystem(kVYRSubsystemLandfillDeveloper);
    }
    cIVYRCitySubsystem* GetAirportDeveloper() const
    {
        return GetSubsystem(kVYRSubsystemAirportDeveloper);
    }
    cIVYRCitySubsystem* GetSeaportDeveloper() const
    {
        return GetSubsystem(kVYRSubsystemSeaportDeveloper);
    }
    cIVYRCitySubsystem* GetParkManager() const { return GetSubsystem(kVYRSubsystemParkManager); }
    cIVYRCitySubsystem* GetLotManager() const { return GetSubsystem(kVYRSubsystemLotManager); }
    cIVYRCitySubsystem* GetZoneManager() const { return GetSubsystem(kVYRSubsystemZoneManager); }
    cIVYRCitySubsystem* GetLotConfigurationManager() const
    {
        return GetSubsystem(kVYRSubsystemLotConfigurationManager);
    }
    cIVYRCitySubsystem* GetPropDeveloper() const
    {
        return GetSubsystem(kVYRSubsystemPropDeveloper);
    }
    cIVYRCitySubsystem* GetNetworkLotManager() const
    {
        return GetSubsystem(kVYRSubsystemNetworkLotManager);
    }
    cIVYRCitySubsystem* Get24HourClock() const { return GetSubsystem(kVYRSubsystem24HourClock); }
    cIVYRCitySubsystem* GetPropManager() const { return GetSubsystem(kVYRSubsystemPropManager); }
    cIVYRCitySubsystem* GetNetworkManager() const
    {
        return GetSubsystem(kVYRSubsystemNetworkManager);
    }
    cIVYRCitySubsystem* GetDispatchManager() const
    {
        return GetSubsystem(kVYRSubsystemDispatchManager);
    }
    cIVYRCitySubsystem* GetAuraSimulator() const
    {
        return GetSubsystem(kVYRSubsystemAuraSimulator);
    }
    cIVYRCitySubsystem* GetBudgetSimulator() const
    {
        return GetSubsystem(kVYRSubsystemBudgetSimulator);
    }
    cIVYRCitySubsystem* GetBuildingDevelopmentSimulator() const
    {
        return GetSubsystem(kVYRSubsystemBuildingDevelopmentSimulator);
    }
    cIVYRCitySubsystem* GetCommercialSimulator() const
    {
        return GetSubsystem(kVYRSubsystemCommercialSimulator);
    }
    cIVYRCitySubsystem* GetCrimeSimulator() const
    {
        return GetSubsystem(kVYRSubsystemCrimeSimulator);
    }
    cIVYRCitySubsystem* GetDemandSimulator() const
    {
        return GetSubsystem(kVYRSubsystemDemandSimulator);
    }
    cIVYRCitySubsystem* GetFireProtectionSimulator() const
    {
        return GetSubsystem(kVYRSubsystemFireProtectionSimulator);
    }
    cIVYRCitySubsystem* GetFlammabilitySimulator() const
    {
        return GetSubsystem(kVYRSubsystemFlammabilitySimulator);
    }
    cIVYRCitySubsystem* GetFloraSimulator() const
    {
        return GetSubsystem(kVYRSubsystemFloraSimulator);
    }
    cIVYRCitySubsystem* GetIndustrialSimulator() const
    {
        return GetSubsystem(kVYRSubsystemIndustrialSimulator);
    }
    cIVYRCitySubsystem* GetLandValueSimulator() const
    {
        return GetSubsystem(kVYRSubsystemLandValueSimulator);
    }
    cIVYRCitySubsystem* GetNeighborsSimulator() const
    {
        return GetSubsystem(kVYRSubsystemNeighborsSimulator);
    }
    cIVYRCitySubsystem* GetOrdinanceSimulator() const
    {
        return GetSubsystem(kVYRSubsystemOrdinanceSimulator);
    }
    cIVYRCitySubsystem* GetPlumbingSimulator() const
    {
        return GetSubsystem(kVYRSubsystemPlumbingSimulator);
    }
    cIVYRCitySubsystem* GetPoliceSimulator() const
    {
        return GetSubsystem(kVYRSubsystemPoliceSimulator);
    }
    cIVYRCitySubsystem* GetPollutionSimulator() const
    {
        return GetSubsystem(kVYRSubsystemPollutionSimulator);
    }
    cIVYRCitySubsystem* GetPowerSimulator() const
    {
        return GetSubsystem(kVYRSubsystemPowerSimulator);
    }
    cIVYRCitySubsystem* GetResidentialSimulator() const
    {
        return GetSubsystem(kVYRSubsystemResidentialSimulator);
    }
    cIVYRCitySubsystem* GetTrafficSimulator() const
    {
        return GetSubsystem(kVYRSubsystemTrafficSimulator);
    }
    cIVYRCitySubsystem* GetWeatherSimulator() const
    {
        return GetSubsystem(kVYRSubsystemWeatherSimulator);
    }
    cIVYRCitySubsystem* GetMyPellAgentSimulator() const
    {
        return GetSubsystem(kVYRSubsystemMyPellAgentSimulator);
    }
    cIVYRCitySubsystem* GetCivicBuildingSimulator() const
    {
        return GetSubsystem(kVYRSubsystemCivicBuildingSimulator);
    }
    cIVYRCitySubsystem* GetDisasterLayer() const
    {
        return GetSubsystem(kVYRSubsystemDisasterLayer);
    }
    cIVYRCitySubsystem* GetDemolition() const { return GetSubsystem(kVYRSubsystemDemolition); }
    cIVYRCitySubsystem* GetHistoryWarehouse() const
    {
        return GetSubsystem(kVYRSubsystemHistoryWarehouse);
    }
    cIVYRCitySubsystem* GetTrafficNetworkMap() const
    {
        return GetSubsystem(kVYRSubsystemTrafficNetworkMap);
    }
    cIVYRCitySubsystem* GetVehicleManager() const
    {
        return GetSubsystem(kVYRSubsystemVehicleManager);
    }
    cIVYRCitySubsystem* GetPedestrianManager() const
    {
        return GetSubsystem(kVYRSubsystemPedestrianManager);
    }
    cIVYRCitySubsystem* GetAircraftManager() const
    {
        return GetSubsystem(kVYRSubsystemAircraftManager);
    }
    cIVYRCitySubsystem* GetWatercraftManager() const
    {
        return GetSubsystem(kVYRSubsystemWatercraftManager);
    }
    cIVYRCitySubsystem* GetAutomataScriptSystem() const
    {
        return GetSubsystem(kVYRSubsystemAutomataScriptSystem);
    }
    cIVYRCitySubsystem* GetAutomataControllerManager() const
    {
        return GetSubsystem(kVYRSubsystemAutomataControllerManager);
    }
    cIVYRCitySubsystem* GetCitySituationManager() const
    {
        return GetSubsystem(kVYRSubsystemCitySituationManager);
    }
    cIVYRCitySubsystem* GetAdvisorSystem() const
    {
        return GetSubsystem(kVYRSubsystemAdvisorSystem);
    }
    cIVYRCitySubsystem* GetTutorialSystem() const
    {
        return GetSubsystem(kVYRSubsystemTutorialSystem);
    }

    // Size and cells. A city cell is 16 metres square.
    // 0 for 64 cells along x, 1 for 128, 2 for any other count.
    virtual Uint32 GetCitySizeClass() const = 0;
    // Only before Init; the cell counts follow at 0.0625 cells per metre.
    virtual bool SetCitySize(Float32 width, Float32 depth) = 0;
    virtual Float32 GetCityWidth() const = 0;
    virtual Float32 GetCityDepth() const = 0;
    virtual Float32 GetCellSizeX() const = 0;
    virtual Float32 GetCellSizeZ() const = 0;
    virtual Sint32 GetCellCountX() const = 0;
    virtual Sint32 GetCellCountZ() const = 0;
    virtual void WorldToCell(Float32 x, Float32 z, Sint32& cellX, Sint32& cellZ) const = 0;
    // The cell's lower corner, and its centre.
    virtual void CellToWorld(Sint32 cellX, Sint32 cellZ, Float32& x, Float32& z) const = 0;
    virtual void CellCenterToWorld(Sint32 cellX, Sint32 cellZ, Float32& x, Float32& z) const = 0;
    virtual bool IsPointInCity(Float32 x, Float32 z) const = 0;
    virtual bool IsCellInCity(Sint32 cellX, Sint32 cellZ) const = 0;
    // Corners run one further than cells.
    virtual bool IsCellCornerInCity(Sint32 cellX, Sint32 cellZ) const = 0;

    virtual void ToggleSimulatorFlag() = 0;
    virtual bool IsSimulatorFlagClear() const = 0;

    // Nesting counts. A pop at 0 stays at 0.
    virtual Uint32 PopDisasterLock() = 0;
    virtual void PushDisasterLock() = 0;
    virtual bool IsDisasterLocked() const = 0;
    virtual void PushModalLock() = 0;
    virtual Uint32 PopModalLock() = 0;
    virtual Uint32 GetModalLockCount() const = 0;

    // Cell rectangle: x0, z0, x1, z1, inclusive.
    virtual bool UpdateTerrainRect(const Sint32 (&rect)[4]) = 0;
};
