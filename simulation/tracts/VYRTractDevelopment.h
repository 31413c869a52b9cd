#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"
#include "util/cPXDate.h"

#include <array>
#include <memory>
#include <set>
#include <vector>

class cIVYRGrowthDeveloper;
class cIVYRLot;
class cIVYRLotConfiguration;

// The result codes of every development check; a greater code got further, and results that
// are combined keep the greatest.
enum eVYRDevelopmentResult : Sint32
{
    kVYRDevelopUnknownFailure = 0,
    kVYRDevelopNothingToReoccupy = 1,
    kVYRDevelopMonopolyPiece = 2,
    kVYRDevelopNoLot = 3,
    kVYRDevelopLotNotReady = 4,
    kVYRDevelopNoLotConfiguration = 5,
    kVYRDevelopWrongZone = 6,
    kVYRDevelopWrongPurpose = 7,
    kVYRDevelopWrongWealth = 8,
    kVYRDevelopWrongStyle = 9,
    kVYRDevelopTooSteep = 10,
    kVYRDevelopNoBuildingBigEnough = 11,
    kVYRDevelopStageTooSmall = 12,
    kVYRDevelopAllBuildingsTooBig = 13,
    kVYRDevelopStageTooBig = 14,
    kVYRDevelopDifferentPurpose = 15,
    kVYRDevelopDifferentWealth = 16,
    kVYRDevelopNotBiggerThanExisting = 17,
    kVYRDevelopHistorical = 18,
    kVYRDevelopJustBuilt = 19,
    kVYRDevelopNoConstructionResources = 20,
    kVYRDevelopPoorRoads = 21,
    kVYRDevelopWrongLandValue = 22,
    kVYRDevelopNoFireCoverage = 23,
    kVYRDevelopNoPark = 24,
    kVYRDevelopNoWater = 25,
    kVYRDevelopNoPower = 26,
    kVYRDevelopSuccess = 27,
};
constexpr Uint32 kVYRDevelopmentResultCount = 28;

// The checks whose results the statistics count, one row each.
enum eVYRDevelopmentCheck : Uint32
{
    kVYRCheckGrowth,
    kVYRCheckRefurbish,
    kVYRCheckConfigurationSearch,
    kVYRCheckBuildNew,
    kVYRCheckAggregate,
    kVYRCheckSubdivide,
    kVYRCheckBuild,
    kVYRCheckConfiguration,
    kVYRCheckLot,
    kVYRCheckAggregateValidation,
    kVYRCheckBuildingChoice,
    kVYRCheckConfigurationCandidate,
    kVYRCheckBuilding,
    kVYRDevelopmentCheckCount,
};

using cVYRDevelopmentStatistics =
    std::array<std::array<Uint32, kVYRDevelopmentResultCount>, kVYRDevelopmentCheckCount>;

// The kinds of development a candidate stands for.
enum eVYRTractCandidateKind : Sint32
{
    kVYRCandidateBlank = 0,
    kVYRCandidateRefurbish = 1,
    kVYRCandidateBuildNew = 2,
    kVYRCandidateAggregate = 3,
    kVYRCandidateSubdivide = 4,
};

// One possible development of a tract. Lots are borrowed from the lot map for the call.
struct sVYRTractCandidate
{
    Sint32 kind = kVYRCandidateBlank;
    cIVYRLot* lot = nullptr;
    Sint32 x = -1;
    Sint32 z = -1;
    Sint32 orientation = -1;
    Uint8 width = 0;
    Uint8 depth = 0;
    std::set<cIVYRLot*> lots;
    Sint32 existingCapacity = -1;
    Sint32 abandonedCapacity = -1;
    Sint32 maximumExistingStage = 0;
    Sint32 maximumExistingWealth = 0;
    Float32 score = -1.0f;
    // Minimum x, minimum z, maximum x, maximum z.
    std::array<Sint32, 4> rect = {-1, -1, -1, -1};
    Uint8 pieces = 0;
    // Per side: 0 below the minimum z, 1 beyond the maximum x, 2 beyond the maximum z, 3 below
    // the minimum x.
    std::array<Sint32, 4> streets = {};
    std::array<Sint32, 4> roads = {};
    std::array<Sint32, 4> avenues = {};
    std::array<Sint32, 4> rails = {};
    bool corner = false;
};

// The program's spare candidate records: taken blank, handed back in vectors.
class cVYRTractCandidatePool
{
public:
    static cVYRTractCandidatePool& Get();

    // A blank record; ten are made at once when none is spare.
    sVYRTractCandidate* Take();
    // Moves every record of the vector back and empties it.
    void Return(std::vector<sVYRTractCandidate*>& candidates);
    void Return(sVYRTractCandidate* candidate);
    // Destroys the spare records.
    void Clear() { mSpare.clear(); }
    size_t GetSpareCount() const { return mSpare.size(); }

private:
    std::vector<std::unique_ptr<sVYRTractCandidate>> mSpare;
};

// One pass of a development request as the query tool shows it.
struct sVYRTractBuildAttempt
{
    bool lenient = false;
    std::vector<cKWRefPtr<cIVYRLotConfiguration>> configurations;
    std::vector<sVYRTractCandidate> candidates;
    cKWRefPtr<cIVYRLotConfiguration> chosenConfiguration;
    Uint32 chosenBuilding = 0;
    Sint32 lastLandValue = 0;
    Sint32 wantedCapacityLow = -1;
    Sint32 wantedCapacityHigh = -1;
    Sint32 outcome = 0;
};

// What one development request found: the tract's figures when it began, its passes and the
// counts of its checks. The developer is borrowed.
struct sVYRTractRequestLog
{
    cPXDate date{0};
    cIVYRGrowthDeveloper* developer = nullptr;
    Sint32 x = 0;
    Sint32 z = 0;
    Sint32 population = 0;
    Sint32 reserved = 0;
    Sint32 existingCapacity = 0;
    Sint32 maximumCapacity = 0;
    Sint32 desirability = 0;
    Sint32 demand = 0;
    Sint32 constructionResources = 0;
    std::vector<sVYRTractBuildAttempt> attempts;
    cVYRDevelopmentStatistics statistics = {};
};
