#pragma once

#include "util/PXTypes.h"
#include "util/cPXString.h"

#include <map>

class cIKWString;
class cIVYRLot;
class cIVYROccupant;
class cIVYRTrafficSimulator;
class cVYRGrowthDeveloper;
struct sVYRTractRequestLog;

// Notes about a lot by priority, the lowest first; equal priorities keep the order they came in.
using tVYRLotNotes = std::multimap<Sint32, cPXString>;

// The wealth (1-3) of the lot's building type, or of its occupants when it has none.
Uint32 GetLotWealth(cIVYRLot* lot);
// The growth developer that stands for the lot, not referenced; null when none does.
cVYRGrowthDeveloper* GetLotDeveloperRecord(cIVYRLot* lot);
// Every note that applies to the lot.
void CollectLotNotes(cIVYRLot* lot, tVYRLotNotes& notes);
// The first three notes, each on a line of its own.
void AppendFirstLotNotes(const tVYRLotNotes& notes, cIKWString& body);
// The notes of the occupant's lot.
void AppendLotNotes(cIVYROccupant* occupant, cIKWString& body);

// The developer figures the debug hover shows, in English.
void AppendBuildingUtilityText(cIVYROccupant* occupant, cIKWString& text);
void AppendCellQueryText(Sint32 zoneType, const Float32 (&position)[3], cIKWString& text);
// The traffic of a network cell by network class and travel mode.
void AppendCellTrafficText(const cIVYRTrafficSimulator& traffic, Sint32 x, Sint32 z,
                           cIKWString& text);
void AppendOccupancyShareText(Sint32 x, Sint32 z, cIKWString& text);
void AppendDemandText(Sint32 x, Sint32 z, cIKWString& text);
// The short name of a developer type; empty for an unknown one.
const char* VYRDeveloperTypeName(Uint32 type);
// The name of a zone type; "Unknown" outside 0 to 15.
const char* VYRZoneTypeName(Sint32 zoneType);

class cIKWWriteStream;

// Points the report text at the stream while it lives; the report has one sink at a time.
class cVYRQueryTextSink
{
public:
    explicit cVYRQueryTextSink(cIKWWriteStream& stream);
    ~cVYRQueryTextSink();
    cVYRQueryTextSink(const cVYRQueryTextSink&) = delete;
    cVYRQueryTextSink& operator=(const cVYRQueryTextSink&) = delete;

private:
    cIKWWriteStream* mpPrevious;
};

// Formats a piece of the cell report, cut at 511 characters, into the report being written;
// dropped while no report is written.
void QueryDumpPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "-> <neighbour> " for a connection of the type at the cell beyond the city's edge; the
// neighbour unknown, "PellNation".
void WriteNeighbourConnection(Sint32 x, Sint32 z, Uint32 connectionType);
// Writes the report of the cell into "Query.txt" in the current directory, replacing the last.
void WriteCellQueryReport(Sint32 x, Sint32 z);
// The desirability equation of the developer type at the cell, into the report being written.
void WriteDesirabilityBreakdown(Sint32 x, Sint32 z, Uint32 developerType);
// The text of a development result; a code past the results leaves the text as it was.
void GetDevelopmentResultText(Uint32 code, cPXString& text);
// The tract developer's report, into the report being written: its figures, the counts of each
// check's results and its build attempts. Nothing for no report.
void DumpDevelopmentResultTable(const sVYRTractRequestLog& report);
void DumpDevelopmentReport(const sVYRTractRequestLog* report);
