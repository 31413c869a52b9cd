// The cell report's development reports: what the tract developer tried at a tract, with the
// candidates of each build attempt and a table of the results of every check.

#include "gameui/query/VYRQueryTexts.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLotConfiguration.h"
#include "gameui/query/VYRLotEvaluators.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/tracts/VYRTractDevelopment.h"

#include <algorithm>
#include <iterator>

namespace
{

// Indexed by the numeric value of the result code, so the order is part of the data: a text put in
// the wrong place mislabels both the outcome of a build attempt and a row of the table.
constexpr const char* kDevelopmentResultTexts[kVYRDevelopmentResultCount] = {
    "unknown failure",
    "nothing to reoccupy",
    "monopoly piece",
    "no lot",
    "lot not ready",
    "no lot configuration",
    "wrong zone",
    "wrong purpose",
    "wrong wealth",
    "wrong style",
    "too steep",
    "no building big enough",
    "stage too small",
    "all buildings too big",
    "stage too big",
    "resident has different purpose",
    "resident has different wealth",
    "not bigger than existing stage",
    "historical",
    "just built recently",
    "not enough construction resources",
    "poor roads",
    "wrong land value",
    "no fire coverage",
    "no park",
    "no water",
    "no power",
    "success",
};
constexpr const char* kDevelopmentMargin = "|   ";
constexpr const char* kDevelopmentCandidateKinds[] = {"", "Refurbish", "Build new", "Aggregate",
                                                      "Subdivide"};
// More candidates than this are cut short with an ellipsis line.
constexpr size_t kDevelopmentShownCandidates = 10;

} // namespace

// Leaves text as it was for a code beyond the table, so a caller that needs a defined result
// passes a fresh string, as DumpDevelopmentReport does. The index is unsigned, which leaves only
// the upper bound to test.
void GetDevelopmentResultText(Uint32 code, cPXString& text)
{
    if (code < std::size(kDevelopmentResultTexts))
        text.FromChar(kDevelopmentResultTexts[code]);
}

// Prints one row per result code and one column per entry of report.statistics. The headings are
// fixed text, so a change to the number or order of the statistics needs the same change here.
void DumpDevelopmentResultTable(const sVYRTractRequestLog& report)
{
    QueryDumpPrintf("%s\n", kDevelopmentMargin);
    QueryDumpPrintf("%s%33s _Grow_ _TOA__ _LPLC_ _LCLE_ _LCLA_ _LCLS_ _Bld__ _ILCS_ _ILS__ "
                    "_IAL__ __PB__ _ILCC_ _IBC__\n",
                    kDevelopmentMargin, "");
    for (Uint32 code = 0; code < kVYRDevelopmentResultCount; ++code)
    {
        // 33 is the length of the longest text, "not enough construction resources", which keeps
        // the columns lined up; a longer text would push its own row to the right.
        QueryDumpPrintf("%s%33s ", kDevelopmentMargin, kDevelopmentResultTexts[code]);
        for (const auto& column : report.statistics)
        {
            // Both branches print seven characters, as wide as a heading with its space, so a
            // count of 12 and the dot for zero end in the same column. A count of seven digits or
            // more widens its row.
            if (column[code] > 0)
                QueryDumpPrintf("%6u ", column[code]);
            else
                QueryDumpPrintf("     . ");
        }
        QueryDumpPrintf("\n");
    }
}

// Prints the tract's figures, then the table of results, then each build attempt in stored order;
// a null report prints nothing.
void DumpDevelopmentReport(const sVYRTractRequestLog* report)
{
    if (!report)
        return;
    cPXString date;
    report->date.Format(date);
    QueryDumpPrintf("|   Zur date %s\n", date.ToChar());
    const Uint32 type = report->developer ? report->developer->GetDeveloperId() : 0;
    QueryDumpPrintf("|   Developer type %s\n", VYRDeveloperTypeName(type));
    QueryDumpPrintf("|   Tract (%d, %d)\n", report->x, report->z);
    QueryDumpPrintf("|   Population:             %d\n", report->population);
    QueryDumpPrintf("|   Existing capacity:      %d\n", report->existingCapacity);
    QueryDumpPrintf("|   Maximum capacity:       %d\n", report->maximumCapacity);
    QueryDumpPrintf("|   Desirability:           %d\n", report->desirability);
    QueryDumpPrintf("|   Construction Resources: %d\n", report->constructionResources);
    DumpDevelopmentResultTable(*report);

    // May be null; the report still prints, with the chosen building's capacity left at 0.
    auto* buildings = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    for (const sVYRTractBuildAttempt& attempt : report->attempts)
    {
        QueryDumpPrintf("|   \n");
        QueryDumpPrintf("|   Build attempt (%s):\n", attempt.lenient ? "not fussy" : "fussy");
        QueryDumpPrintf("|     Lot sizes:");
        for (const cKWRefPtr<cIVYRLotConfiguration>& configuration : attempt.configurations)
        {
            // Zeroed for each configuration, so an empty reference prints as 0x0 and not as the
            // size before it.
            Uint32 sizeX = 0, sizeZ = 0;
            if (configuration)
                configuration->GetSize(sizeX, sizeZ);
            QueryDumpPrintf(" %ux%u", sizeX, sizeZ);
        }
        QueryDumpPrintf("\n");
        QueryDumpPrintf("|     Candidates (in order of preference):\n");
        // With 14 candidates the first 10 are printed and the ellipsis follows; with exactly 10
        // there is no ellipsis.
        const size_t shown = std::min(attempt.candidates.size(), kDevelopmentShownCandidates);
        for (size_t i = 0; i < shown; ++i)
        {
            const sVYRTractCandidate& candidate = attempt.candidates[i];
            // The kind is signed, so both ends are tested before it is used as an index.
            const char* kind =
                candidate.kind >= 0 &&
                        candidate.kind < static_cast<Sint32>(std::size(kDevelopmentCandidateKinds))
                    ? kDevelopmentCandidateKinds[candidate.kind]
                    : "";
            // A score past the 32 bits, or no number, stops at the edge or counts as 0.
            QueryDumpPrintf("|       %s (%d, %d) %dx%d, existing capacity %d (+ %d abandoned), "
                            "score:%d\n",
                            kind, candidate.x, candidate.z, candidate.width, candidate.depth,
                            candidate.existingCapacity, candidate.abandonedCapacity,
                            VYRTruncateSaturating(candidate.score));
        }
        if (attempt.candidates.size() > kDevelopmentShownCandidates)
            QueryDumpPrintf("|       ...\n");
        cPXString name("unknown building");
        Uint32 capacity = 0;
        if (attempt.chosenBuilding != 0)
        {
            name.FromChar("");
            if (buildings)
            {
                name.Copy(buildings->GetBuildingName(attempt.chosenBuilding));
                if (const sVYRBuildingRecord* record =
                        buildings->FindBuildingRecord(attempt.chosenBuilding))
                    capacity = record->ownCapacity;
            }
        }
        QueryDumpPrintf("|     Want building capacity [%d, %d]. Selected %s (capacity %u)\n",
                        attempt.wantedCapacityLow, attempt.wantedCapacityHigh, name.ToChar(),
                        capacity);
        cPXString outcome;
        // The cast turns a negative outcome into a very large number, which the range test in
        // GetDevelopmentResultText rejects, so such an outcome prints without a text.
        GetDevelopmentResultText(static_cast<Uint32>(attempt.outcome), outcome);
        QueryDumpPrintf("|     Outcome: %s\n", outcome.ToChar());
    }
}
