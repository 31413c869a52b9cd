#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <map>
#include <string>
#include <vector>

class cPXIniFile;

// Display kinds of a property description besides formatter class ids.
constexpr Uint32 kVYRDisplayPlain = 0;
constexpr Uint32 kVYRDisplayFormat = 0x073b6fd3;
constexpr Uint32 kVYRDisplayUint8Names = 0x67c3501e;
constexpr Uint32 kVYRDisplayUint32Names = 0xa73a2f21;
constexpr Uint32 kVYRDisplayKeyName = 0x68727736;
constexpr Uint32 kVYRDisplayStringKey = 0xc73b723f;
constexpr Uint32 kVYRDisplayExemplarKey = 0xc77c3528;

// The input/output table editor, whose lists are not grown and shrunk value by value.
constexpr Uint32 kVYRInputOutputEditorCID = 0xe8dda013;

// One property's description from the editor configuration.
struct cVYRIngredPropertyInfo
{
    Uint32 mPropertyID = 0;
    Uint32 mType = 0;
    // 1 one value, above 1 a fixed array, 0 or below a list of variable length.
    Sint32 mCount = 0;
    Uint32 mFilterFlags = 0;
    cPXString mName;
    cPXString mDescription;
    Uint32 mEditorClassID = 0;
    Uint32 mDisplayKind = kVYRDisplayPlain;
    cPXString mDisplayFormat;
    Uint32 mValueMapID = 0;
    cKWVariant mDefaultValue;
};

// The resource key table editor's defaults for one property.
struct sVYRResKeyDefaults
{
    Uint32 displayPropertyId = 0;
    cKWPersistResourceKey key;
};

// A category of the resource browser: the resources of one type and group.
struct sVYRExemplarCategory
{
    cPXString name;
    Uint32 resourceType = 0;
    Uint32 group = 0;
    // The group from which the category's exemplars choose their parent cohorts.
    Uint32 cohortGroup = 0;
};

// The editors' configuration, read from "Sys/Ingred.ini" of the data folder once per run.
class cVYRIngredConfig
{
public:
    using tUint8Names = std::map<Uint8, cPXString>;
    using tUint32Names = std::map<Uint32, cPXString>;

    // Reads the file's sections into the tables and marks the configuration loaded.
    void Load(cPXIniFile& file);
    // Loads the file at the path unless a load already happened.
    void EnsureLoaded(const cPXString& path);
    bool IsLoaded() const { return mbLoaded; }

    Uint32 ParseNumberOrAlias(const cPXString& text) const;
    Uint32 ParseFlags(const cPXString& text) const;

    // Null when the property is not described.
    const cVYRIngredPropertyInfo* FindProperty(Uint32 propertyId) const;
    const std::map<Uint32, cVYRIngredPropertyInfo>& GetProperties() const { return mProperties; }
    // False when the exemplar type has no filter.
    bool GetExemplarFilter(Uint32 exemplarType, Uint32& mask) const;
    bool GetResKeyDefaults(Uint32 propertyId, sVYRResKeyDefaults& out) const;
    void SetResKeyDefaults(Uint32 propertyId, const sVYRResKeyDefaults& defaults);
    // The caller's map is left as it was when the property has no such map.
    bool GetUint8ValueNames(Uint32 propertyId, tUint8Names& out) const;
    bool GetUint32ValueNames(Uint32 propertyId, tUint32Names& out) const;

private:
    static void _ReadAlias(const cPXString& key, const cPXString& value, void* context);
    static void _ReadExemplarFilter(const cPXString& key, const cPXString& value, void* context);
    static void _ReadProperty(const cPXString& key, const cPXString& value, void* context);
    static void _ReadResKeyDefaults(const cPXString& key, const cPXString& value, void* context);
    void _ReadDisplay(cPXString& line, cVYRIngredPropertyInfo& info) const;
    void _ReadValueMaps(cPXIniFile& file);
    Uint32 _MapIdOf(Uint32 propertyId) const;

    std::map<std::string, Uint32> mAliases;
    std::map<Uint32, Uint32> mExemplarFilters;
    std::map<Uint32, cVYRIngredPropertyInfo> mProperties;
    std::map<Uint32, sVYRResKeyDefaults> mResKeyDefaults;
    std::map<Uint32, tUint8Names> mUint8Names;
    std::map<Uint32, tUint32Names> mUint32Names;
    bool mbLoaded = false;
};

// The process-wide configuration that the editors read.
cVYRIngredConfig& VYRGetIngredConfig();
// The configuration file's path: "Sys/Ingred.ini" in the data folder; empty without one.
cPXString VYRIngredConfigPath();
// Loads the process-wide configuration from the data folder once per run.
void LoadIngredConfig();
// Gives the exemplars' and cohorts' text form the names of "Sys/PropertyNames.ini" in the data
// folder, so that what the editors save keeps its properties' names.
void VYRUsePropertyNames();
Uint32 IngredParseNumberOrAlias(const cPXString& text);
Uint32 IngredParseFlags(const cPXString& text);
bool GetUint8ValueNames(Uint32 propertyId, cVYRIngredConfig::tUint8Names& out);
bool GetUint32ValueNames(Uint32 propertyId, cVYRIngredConfig::tUint32Names& out);
// The categories of the file's "ExemplarCategories" section, in file order.
std::vector<sVYRExemplarCategory> VYRReadExemplarCategories(cPXIniFile& file);
