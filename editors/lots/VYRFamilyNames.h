#pragma once

#include "util/PXTypes.h"
#include "util/cPXString.h"

#include <unordered_map>

class cPXIniFile;

// Readable names of building, prop and flora families, read once per run from
// "Sys/FamilyNames.ini" of the data folder. A missing id is no error: the editors then fall back
// to listing the family's members.
using tVYRFamilyNameTable = std::unordered_map<Uint32, cPXString>;

extern tVYRFamilyNameTable PropFamilyNames;
extern tVYRFamilyNameTable BuildingFamilyNames;
extern tVYRFamilyNameTable FloraFamilyNames;
// Set before the first load is tried, so that a failed load is not retried during the run.
extern bool FamilyNamesLoaded;

// Fills the three tables from the data folder's file, once per run.
void LoadFamilyNames();
// The three sections of the file at the path, in file order, into the tables; a later entry
// of the same id replaces the earlier name.
void ReadFamilyNames(cPXIniFile& file);

// The entry handlers of the three sections; the context is unused.
void AddPropFamilyName(const cPXString& key, const cPXString& value, void* context);
void AddBuildingFamilyName(const cPXString& key, const cPXString& value, void* context);
void AddFloraFamilyName(const cPXString& key, const cPXString& value, void* context);
