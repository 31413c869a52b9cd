#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRTractDeveloper.h"
#include "simulation/frame/cVYRSimulatorRegistrations.h"
#include "simulation/tracts/VYRTractDevelopment.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class cIKWPropertyHolder;
class cIVYRBuildingDevelopmentSimulator;
class cIVYRCity;
class cIVYRLandValueSimulator;
class cIVYRLot;
class cIVYRLotConfiguration;
class cIVYRLotConfigurationFilter;
class cPXRandom;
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

    // The tract developer's generator, seeded from the clock at start: the scores' random term
    // and the building choice draw from it.
    static cPXRandom& GetRandom();
    // The counts of the last request's checks, by check and result code.
    const cVYRDevelopmentStatistics& GetStatistics() const { return mRequest.statistics; }
    // The capacity a candidate replaces, occupied and vacant, with the highest stage and wealth
    // of its lots; worked out once.
    void ComputeCandidateCapacities(sVYRTractCandidate& candidate) const;
    // The candidate's cell rectangle from its anchor, size and orientation; without an
    // orientation its lot's.
    static void ComputeCandidateRect(sVYRTractCandidate& candidate);

    // The log is kept while the building development simulator's flag D is set.
    bool IsLogging() const;
    // The last growth at the tract holding the cell, the latest over the types (the first
    // listed on equal dates); null when logging is off or none is kept. The log stays the
    // developer's, valid until the next request of its type at its tract.
    const sVYRTractRequestLog*
    FindLatestGrowthLog(Sint32 x, Sint32 z, std::unique_ptr<std::vector<Uint32>> types) const;
    // The type's last failure at the tract holding the cell; null as above.
    const sVYRTractRequestLog* FindFailureLog(Sint32 x, Sint32 z, Uint32 type) const;

private:
    struct sLogEntry
    {
        sVYRTractRequestLog lastGrowth;
        sVYRTractRequestLog lastFailure;
    };

    // Lots by anchor, configurations by id: sets walked in an order that stays the same.
    using cTractLots = std::map<std::pair<Sint32, Sint32>, cKWRefPtr<cIVYRLot>>;
    using cTractConfigurations = std::map<Uint32, cKWRefPtr<cIVYRLotConfiguration>>;

    // The working state of one development request.
    struct sRequest
    {
        cIVYRGrowthDeveloper* developer = nullptr;
        Sint32 x = 0;
        Sint32 z = 0;
        Sint32 maximumStage = 0;
        Uint32 purpose = 0;
        sVYRSiteDescription site;
        Sint32 existingCapacity = 0;
        Sint32 demand = 1;
        Sint32 capacityLimit = 0;
        Sint32 developedCapacity = 0;
        bool lenient = false;
        Sint32 lastLandValue = 0;
        Sint32 wantedCapacityLow = -1;
        Sint32 wantedCapacityHigh = -1;
        cIVYRLotConfiguration* chosenConfiguration = nullptr;
        Uint32 chosenBuilding = 0;
        Sint32 subdividedCapacity = 0;
        cTractLots tractLots;
        cTractConfigurations usableConfigurations;
        std::vector<sVYRTractCandidate*> candidates;
        std::map<cIVYRLot*, Sint32> lotCheckMemo;
        bool hasOpenLots = false;
        cVYRDevelopmentStatistics statistics = {};
    };

    // Counts the code in the check's row and answers it.
    Sint32 _Count(eVYRDevelopmentCheck check, Sint32 code);
    void _StartRequest(const sVYRDevelopmentRequest& request);
    void _StartPass(bool firstPass);
    void _CollectTractLots();
    void _ScoreCandidate(sVYRTractCandidate& candidate);
    // The searches and checks of a pass.
    Sint32 _LotAreaCode(cIVYRLot& lot) const;
    Sint32 _CheckLot(cIVYRLot& lot, bool full);
    Sint32 _SearchConfigurations();
    Sint32 _CheckConfiguration(cIVYRLotConfiguration& configuration);
    Sint32 _SearchBuildNew();
    Sint32 _CheckConfigurationCandidate(cIVYRLotConfiguration& configuration,
                                        sVYRTractCandidate& candidate, bool cornerRequired);
    // The services a configuration of the stage needs at the cell: power and water past the
    // resident developer's stages (none without one), fire and parks past the own.
    Sint32 _CheckUtilities(Sint32 stage, const cIVYRGrowthDeveloper* resident,
                           const cIVYRGrowthDeveloper& stages, Sint32 x, Sint32 z) const;
    Sint32 _SearchRefurbish();
    Sint32 _SearchAggregates();
    Sint32 _SearchSubdivisions();
    bool _ValidateAggregate(sVYRTractCandidate& candidate);
    void _CountSides(sVYRTractCandidate& candidate) const;
    bool _ZoneAllowsConfiguration(const cIVYRLotConfiguration& configuration, Sint32 x,
                                  Sint32 z) const;
    Sint32 _ZoneTypeAt(Sint32 x, Sint32 z) const;
    // 27 when the zone at the lot's anchor takes the configuration and its slope fits; else 6
    // or 10.
    Sint32 _FitsLot(const cIVYRLotConfiguration& configuration, const cIVYRLot& lot, Sint32 x,
                    Sint32 z) const;
    bool _CarriesStyle(const cIVYRLotConfiguration& configuration) const;
    // Choosing the configuration and building of a candidate, and building it.
    Sint32 _ChooseBuilding(sVYRTractCandidate& candidate);
    Sint32 _CheckBuilding(Uint32 buildingId);
    Uint32 _DrawStyleGroup(const sVYRTractCandidate& candidate);
    Sint32 _CarryOut(sVYRTractCandidate& candidate);
    // The aggregate's lots cleared and removed, and the new lot over its rectangle (null when
    // the lot map makes none).
    cKWRefPtr<cIVYRLot> _Merge(sVYRTractCandidate& candidate);
    // The old lot cleared and removed, and a lot per piece, built on while capacity is wanted.
    void _Subdivide(sVYRTractCandidate& candidate);
    // A farm goes up only with fields around it: the lots next to it that may be built on.
    Sint32 _CarryOutFarm(sVYRTractCandidate& candidate);
    void _Demolish(cIVYRLot& lot);
    void _ReleaseFilters();
    void _StartLog();
    void _AddAttempt(Sint32 outcome);
    void _FinishLog();
    const sLogEntry* _FindLogEntry(Sint32 x, Sint32 z, Uint32 type) const;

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
    sRequest mRequest;
    sVYRTractRequestLog mLog;
    std::map<Uint32, std::map<std::pair<Sint32, Sint32>, sLogEntry>> mLogs;
    std::map<std::pair<Uint32, Uint32>, cKWRefPtr<cIVYRLotConfigurationFilter>> mFilters;
};
