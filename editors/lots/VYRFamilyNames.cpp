/*
 * Fills three maps from family id to readable name, one for each section of an ini file.
 * LoadFamilyNames finds the file and passes it to ReadFamilyNames, whose section handlers all end
 * in _AddFamilyName, where the entry is trimmed and stored.
 */
#include "editors/lots/VYRFamilyNames.h"

#include "app/VYRServiceCache.h"
#include "util/PXNumbers.h"
#include "util/cPXIniFile.h"

tVYRFamilyNameTable PropFamilyNames;
tVYRFamilyNameTable BuildingFamilyNames;
tVYRFamilyNameTable FloraFamilyNames;
bool FamilyNamesLoaded = false;

namespace
{

void _AddFamilyName(tVYRFamilyNameTable& table, const cPXString& key, const cPXString& value)
{
    // The reader hands over a line without "=" as a key with an empty value; such lines, and
    // entries with an empty side, name nothing.
    cPXString id(key);
    cPXString name(value);
    id.Trim();
    name.Trim();
    if (id.IsEmpty() || name.IsEmpty())
        return;
    table[PXStrToUint32(id.c_str())] = name;
}

} // namespace

void AddPropFamilyName(const cPXString& key, const cPXString& value, void*)
{
    _AddFamilyName(PropFamilyNames, key, value);
}

void AddBuildingFamilyName(const cPXString& key, const cPXString& value, void*)
{
    _AddFamilyName(BuildingFamilyNames, key, value);
}

void AddFloraFamilyName(const cPXString& key, const cPXString& value, void*)
{
    _AddFamilyName(FloraFamilyNames, key, value);
}

// Neither reads nor sets FamilyNamesLoaded, and does not empty the tables, so a further file adds
// to or replaces the names already there.
void ReadFamilyNames(cPXIniFile& file)
{
    file.ForEachKeyInSection(cPXString("PropFamilies"), AddPropFamilyName, nullptr);
    file.ForEachKeyInSection(cPXString("BuildingFamilies"), AddBuildingFamilyName, nullptr);
    file.ForEachKeyInSection(cPXString("FloraFamilies"), AddFloraFamilyName, nullptr);
}

void LoadFamilyNames()
{
    if (FamilyNamesLoaded)
        return;
    FamilyNamesLoaded = true;
    cPXString path;
    VYRGetAppDataFolder(path);
    if (path.IsEmpty())
        return;
    // No separator is added, so the folder's path has to end with one.
    path.Append("Sys/FamilyNames.ini");
    cPXIniFile file(path);
    ReadFamilyNames(file);
}
