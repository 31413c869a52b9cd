#pragma once

// What the region needs of a city's save file without loading the city: opening it as a
// database segment with its save version judged, the regional-city and string records, copying a
// record into memory or into a file, the file's name and the city's identifier. No state is kept
// between calls, and no failure is shown or logged: every one is a false, null or -1 result.

#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <ctime>
#include <vector>

class cIKWDBSegment;
class cIKWDBSegmentSaveFile;
class cIKWString;
class cIVYRRegionalCity;
class cPXString;

// The regional city's record of a city save file.
inline const cKWPersistResourceKey kVYRRegionalCityRecordKey{0xca027edb, 0xca027ee1, 0};
// String records take any group and instance.
constexpr Uint32 kVYRStringRecordType = 0x2026960b;

// Null when the file cannot be opened (for writing a missing one is made) or, with checkVersion,
// when its save version is outside the accepted range.
cKWRefPtr<cIKWDBSegmentSaveFile> VYROpenSaveSegment(const cPXString& path, bool forWriting,
                                                    bool checkVersion);
// Closes and shuts down an open segment and drops the caller's reference; a segment that is not
// open is left as it is and answers false.
bool VYRCloseSegment(cKWRefPtr<cIKWDBSegmentSaveFile>& segment);

// On success out holds the city with a reference, already initialised.
bool VYRReadRegionalCityRecord(cIKWDBSegmentSaveFile* segment, cKWRefPtr<cIVYRRegionalCity>& out);
bool VYRWriteRegionalCityRecord(cIKWDBSegmentSaveFile* segment, cIVYRRegionalCity* city);
// Both want a save version in the accepted range; writing makes a missing file.
bool VYRReadRegionalCityFromFile(const cPXString& path, cKWRefPtr<cIVYRRegionalCity>& out);
// The same, saying on failure why.
bool VYRReadRegionalCityFromFile(const cPXString& path, cKWRefPtr<cIVYRRegionalCity>& out,
                                 eVYRCityFileFault& fault);
// The file's regional city read into a record the caller made, which is left uninitialised.
bool VYRReadRegionalCityFileInto(const cPXString& path, cIVYRRegionalCity* into);
// Whether, and if not why not, the file's regional city can be read.
eVYRCityFileFault VYRCheckCityFile(const cPXString& path);
bool VYRWriteRegionalCityToFile(const cPXString& path, cIVYRRegionalCity* city);
// The regional city of every readable ".vyr" file of the folder, each with its file path, added
// to out; they belong to no region and are shut down by whoever holds them.
void VYRReadCityFilesInFolder(const cIKWString& folder, cVYRRegionalCityList& out);

bool VYRReadStringRecord(cIKWDBSegment* segment, Uint32 group, Uint32 instance, cIKWString& out);
bool VYRWriteStringRecord(cIKWDBSegment* segment, Uint32 group, Uint32 instance,
                          const cIKWString& text);

// False for a missing record, one larger than maximum or one that reads short; out is then as
// it was.
bool VYRReadRecordToBuffer(cIKWDBSegment* segment, const cKWPersistResourceKey& key,
                           std::vector<Uint8>& out, Uint32 maximum);
// The record's bytes become the whole file: written beside it and renamed over it, so a failure
// leaves the file as it was and makes none. The bytes written, or -1.
Sint32 VYRWriteRecordToFile(cIKWDBSegment* segment, const cKWPersistResourceKey& key,
                            const cPXString& path);
// The same from the first segment of the resource manager that holds the key.
Sint32 VYRExportResourceToFile(const cKWPersistResourceKey& key, const cPXString& path);

// "City - " + name + ".vyr" cleaned as a file name, in the folder. A file already there that is
// not this city's own (a regional city of the id, or of id 0) is stepped over by inserting
// " (2)", " (3)", ... before the last "."; with id 0 every existing file is stepped over.
void VYRMakeCityFilePath(const cPXString& folder, const cPXString& cityName, Uint32 cityID,
                         cIKWString& out);
// The same in the current region's folder; false, with out as it was, without one.
bool VYRMakeCityFilePathInRegion(const cPXString& cityName, Uint32 cityID, cIKWString& out);

// A new city identifier from the clock and a fresh random generator; never 0 in practice.
Uint32 VYRNewCityID();
// The identifier for a calendar time and a random value: the seconds since the last day of
// January 2000 at local midnight (daylight saving asked for), as the C library converts local
// time, shifted left by four bits with the random value's low four bits below.
Uint32 VYRMakeCityID(std::time_t now, Uint32 randomValue);
