#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "simulation/cIVYRTractDeveloper.h"
#include "simulation/frame/cVYRSimulatorRegistrations.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWPropertyHolder;
class cIVYRBuildingDevelopmentSimulator;
class cIVYRCity;
class cIVYRLandValueSimulator;
class cIVYRLotConfigurationManager;
class cIVYRLotDeveloper;
class cIVYRPlumbingSimulator;
class cIVYRPowerSimulator;
class cIVYRTrafficSimulator;
class cIVYRZoneDeveloper;
class cIVYRZoneManager;

constexpr Uint16 kVYRTractDeveloperVersion = 3;

// The city subsystem that turns the demand of one growth developer at one tract into buildings
// through the lot developer, empties and fills the buildings of a tract, and keeps the city's
// building styles: which styles may grow, and whether they grow at once or in turn, the active
// one moving on every few years.
class cVYRTractDeveloper final : public cIVYRTractDeveloper,
                                 public cIKWMessageTarget,
                                 public cIKWSerializableObject
{
public:
    // What the tuning exemplar sets.
    struct sTuning
    {
        Float32 demandOvershoot = 1.5f;
        Float32 refurbishShare[2] = {0.0f, 1.2f};
        Float32 existingCapacityWeight = 1.0f;
        Float32 abandonedCapacityWeight = 0.2f;
        Float32 aggregatePenalty = 10.0f;
        Float32 subdividePenalty = 5.0f;
        Float32 occupancyJitter = 0.2f;
        // A developer never tuned keeps 0.1 as the lower bound too.
        Float32 fullOccupancyGap[2] = {0.1f, 0.1f};
        bool allowWealthierTakeOver = true;
        std::vector<Uint32> defaultStyles;
    };

    cVYRTractDeveloper();
    ~cVYRTractDeveloper() override;
    cVYRTractDeveloper(const cVYRTractDeveloper&) = delete;
    cVYRTractDeveloper& operator=(const cVYRTractDeveloper&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    // False, and uninitialised, without the city, one of its subsystems, the driver or the
    // message server.
    bool Init() override;
    bool Shutdown() override;

    Sint32 DevelopTract(const sVYRDevelopmentRequest* request, std::vector<Sint32>* results,
                        bool* hasOpenLots) override;
    // Empties the old occupied buildings of the developer's purpose and wealth.
    Sint32 VacateTract(const sVYRDevelopmentRequest* request) override;
    // Fills the tract's buildings by its desirability, the same on every call.
    void DistributeTractOccupancy(const sVYRDevelopmentRequest* request) override;
    Uint32 GetActiveStyle() const override;
    std::vector<Uint32>* GetStyles() override { return &mActiveStyles; }
    void SetStyles(const std::vector<Uint32>& styles) override;
    bool GetUseAllStylesAtOnce() const override { return !mbRotateStyles; }
    void SetUseAllStylesAtOnce(bool all) override { mbRotateStyles = !all; }
    Sint32 GetYearsBetweenStyleChanges() const override { return mYearsBetweenStyleChanges; }
    void SetYearsBetweenStyleChanges(Sint32 years) override { mYearsBetweenStyleChanges = years; }

    bool DoMessage(cIKWMessage* message) override;

    // Version 3: the style index, the years since its change, the rotation, the styles and the
    // years between changes; versions 1 and 2 are read as well.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRTractDeveloperCID; }

    // The reading of a tuning exemplar: the defaults first, then what it holds. The years
    // between style changes are read only while they are 0.
    static void ReadTuning(const cIKWPropertyHolder* exemplar, sTuning& tuning,
                           Sint32& yearsBetweenStyleChanges);
    const sTuning& GetTuning() const { return mTuning; }
    bool IsInitialised() const { return mbInitialised; }
    Sint32 GetActiveStyleIndex() const { return mActiveStyleIndex; }
    Sint32 GetYearsSinceStyleChange() const { return mYearsSinceStyleChange; }

private:
    bool _TakeSubsystems();
    void _ReleaseSubsystems();
    void _ReadTuningExemplar();
    void _OnNewYear();

    Uint32 mRefCount = 0;
    bool mbInitialised = false;
    cVYRSimulatorRegistrations mRegistrations;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYRBuildingDevelopmentSimulator> mpDevelopment;
    cKWRefPtr<cIVYRLandValueSimulator> mpLandValue;
    cKWRefPtr<cIVYRLotConfigurationManager> mpConfigurations;
    cKWRefPtr<cIVYRLotDeveloper> mpLotDeveloper;
    cKWRefPtr<cIVYRZoneDeveloper> mpLotMap;
    cKWRefPtr<cIVYRPlumbingSimulator> mpPlumbing;
    cKWRefPtr<cIVYRPowerSimulator> mpPower;
    cKWRefPtr<cIVYRTrafficSimulator> mpTraffic;
    cKWRefPtr<cIVYRZoneManager> mpZoneManager;
    sTuning mTuning;
    Sint32 mYearsBetweenStyleChanges = 0;
    std::vector<Uint32> mActiveStyles;
    Sint32 mActiveStyleIndex = 0;
    Sint32 mYearsSinceStyleChange = 0;
    bool mbRotateStyles = true;
};
