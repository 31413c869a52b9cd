/*
 * Reads the editors' property descriptions from an ini file into lookup maps and answers queries
 * from them. Load takes the sections in a fixed order: aliases come first, since flags, editor
 * classes and display kinds are resolved through them, and value maps come last, since the
 * properties decide which of them to read. The section readers are callbacks that get the object
 * or table to fill through a void pointer. One process-wide instance backs the parse and lookup
 * functions near the end; these don't load it themselves, so LoadIngredConfig has to run before
 * them.
 */
#include "editors/properties/cVYRIngredConfig.h"

#include "editors/properties/VYRValueParsing.h"
#include "framework/KWSystemServices.h"
#include "resdb/cIKWCohort.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWExemplarFactoryBase.h"
#include "resdb/cKWPropertyNameDictionary.h"
#include "util/PXNumbers.h"
#include "util/cPXIniFile.h"

#include <algorithm>
#include <cctype>

namespace
{

// Carries the real callback and its context through the ini file's single context pointer, so that
// _SkipEmpty can stand between the two.
struct sIngredEntries
{
    cPXIniFile::tEntryCallback read;
    void* context;
};

// The file's readers see only entries with both a key and a value.
void _SkipEmpty(const cPXString& key, const cPXString& value, void* context)
{
    const auto* entries = static_cast<const sIngredEntries*>(context);
    if (!key.IsEmpty() && !value.IsEmpty())
        entries->read(key, value, entries->context);
}

bool _ForEachEntry(cPXIniFile& file, const char* section, cPXIniFile::tEntryCallback read,
                   void* context)
{
    // The pair lives in this stack frame, so this relies on ForEachEntry making its calls before
    // it returns.
    sIngredEntries entries{read, context};
    return file.ForEachEntry(cPXString(section), _SkipEmpty, &entries);
}

bool _BeginsWithDigit(const cPXString& text)
{
    // The cast matters: isdigit is undefined for a negative char, which a byte above 127 can be.
    return std::isdigit(static_cast<unsigned char>(text.ToChar()[0])) != 0;
}

bool _IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// Text that begins with a digit is parsed as a number; other text is looked up as an alias by
// exact spelling. An unknown alias gives 0, the same as an alias defined as 0. The text isn't
// trimmed here, so a blank in front of a number sends it to the alias lookup.
Uint32 cVYRIngredConfig::ParseNumberOrAlias(const cPXString& text) const
{
    if (_BeginsWithDigit(text))
        return PXStrToUint32(text.ToChar());
    const auto found = mAliases.find(text.ToChar());
    return found == mAliases.end() ? 0 : found->second;
}

// ORs together the values of the words. With the aliases A = 1 and B = 4, "A B 8" gives 1 | 4 | 8
// = 13. An unknown word adds no bits.
Uint32 cVYRIngredConfig::ParseFlags(const cPXString& text) const
{
    // Words are separated by blanks; a tab before a word is skipped but ends no word.
    Uint32 flags = 0;
    const std::string line = text.ToChar();
    size_t at = 0;
    while (at < line.size())
    {
        while (at < line.size() && _IsBlank(line[at]))
            ++at;
        // find gives npos after the last space; min turns that into the line's end, so the last
        // word is cut there.
        const size_t end = std::min(line.find(' ', at), line.size());
        // Trailing blanks leave both positions at the line's end, and no empty word is parsed.
        if (end > at)
            flags |= ParseNumberOrAlias(cPXString(line.substr(at, end - at).c_str()));
        at = end;
    }
    return flags;
}

// The name is trimmed because lookups compare it exactly. A name that comes again takes the later
// value.
void cVYRIngredConfig::_ReadAlias(const cPXString& key, const cPXString& value, void* context)
{
    cPXString name(key);
    name.Trim();
    static_cast<cVYRIngredConfig*>(context)->mAliases[name.ToChar()] =
        PXStrToUint32(value.ToChar());
}

// The value's words may be aliases, so the alias table must be filled before this runs.
void cVYRIngredConfig::_ReadExemplarFilter(const cPXString& key, const cPXString& value,
                                           void* context)
{
    auto* config = static_cast<cVYRIngredConfig*>(context);
    config->mExemplarFilters[PXStrToUint32(key.ToChar())] = config->ParseFlags(value);
}

// Tries four forms in turn: quoted text is a format, a leading digit means the display kind
// itself, an alias names a kind that uses the property's own value map, and an alias with an id
// uses another map. If none fits, info keeps what the caller set: the plain kind and the
// property's own id.
void cVYRIngredConfig::_ReadDisplay(cPXString& line, cVYRIngredPropertyInfo& info) const
{
    line.TrimLeft();
    if (!line.IsEmpty() && line.ToChar()[0] == '"')
    {
        info.mDisplayFormat = VYRReadCsvField(line);
        info.mDisplayKind = kVYRDisplayFormat;
        return;
    }
    const cPXString token = line.ExtractToken(",");
    if (token.IsEmpty())
        return;
    if (_BeginsWithDigit(token))
    {
        info.mDisplayKind = PXStrToUint32(token.ToChar());
        return;
    }
    // The whole token is tried first, so an alias that contains an underscore itself isn't split.
    const auto alias = mAliases.find(token.ToChar());
    if (alias != mAliases.end())
    {
        info.mDisplayKind = alias->second;
        info.mValueMapID = info.mPropertyID;
        return;
    }
    // A shared value map: the alias, "_" and the map's id.
    const Sint32 underscore = token.Find('_');
    // The result is signed: at 0 or below there is no text in front of an underscore that could be
    // an alias.
    if (underscore <= 0)
        return;
    const auto shared = mAliases.find(token.Left(static_cast<Uint32>(underscore)).ToChar());
    if (shared == mAliases.end())
        return;
    // For "Names_25" the underscore is at 5, so Left(5) gave the alias "Names" and Mid(6) gives
    // the map id 25.
    info.mDisplayKind = shared->second;
    info.mValueMapID = PXStrToUint32(token.Mid(static_cast<Uint32>(underscore) + 1).ToChar());
}

// Takes an entry apart from the front. The reads consume the line, so their order is the field
// order of the file: type, count, default, filter flags, name, description, editor class, display.
// The default's text is set aside and converted at the end, once type and count have been checked.
void cVYRIngredConfig::_ReadProperty(const cPXString& key, const cPXString& value, void* context)
{
    auto* config = static_cast<cVYRIngredConfig*>(context);
    cVYRIngredPropertyInfo info;
    info.mPropertyID = PXStrToUint32(key.ToChar());
    info.mValueMapID = info.mPropertyID;
    cPXString line(value);
    info.mType = VYRParsePropertyTypeName(line.ExtractToken(","));
    // The cast makes a parsed 0xFFFFFFFF a count of -1, which stands for a list of variable
    // length.
    info.mCount = static_cast<Sint32>(PXStrToUint32(line.ExtractToken(",").ToChar()));
    const cPXString defaultText = VYRReadCsvField(line);
    info.mFilterFlags = config->ParseFlags(line.ExtractToken(","));
    info.mName = VYRReadCsvField(line);
    info.mDescription = VYRReadCsvField(line);
    line.TrimLeft();
    info.mEditorClassID = config->ParseNumberOrAlias(line.ExtractToken(","));
    config->_ReadDisplay(line, info);

    // An entry whose type came out as 0, or a string with a count other than 1, is dropped, and
    // FindProperty won't find it.
    if (info.mType == 0 || (info.mType == cKWVariant::kTypeString && info.mCount != 1))
        return;
    // With a count of 0 the default text is ignored: the value becomes a Uint32 array of one zero,
    // whatever mType says.
    if (info.mCount == 0)
    {
        const Uint32 zero = 0;
        info.mDefaultValue.SetUint32Array(&zero, 1);
    }
    else if (!VYRSetVariantFromText(info.mDefaultValue, static_cast<Uint16>(info.mType),
                                    info.mCount, defaultText))
        return;
    // Stored after the checks, so a rejected entry leaves the table as it was. A repeated id
    // replaces the earlier description.
    config->mProperties[info.mPropertyID] = info;
}

void cVYRIngredConfig::_ReadResKeyDefaults(const cPXString& key, const cPXString& value,
                                           void* context)
{
    VYRReadResKeyDefaultsEntry(key, value, *static_cast<cVYRIngredConfig*>(context));
}

// Reads just the value maps that some property's display kind asks for, so mProperties must be
// complete. The maps are filed under mValueMapID, not under the property's id.
void cVYRIngredConfig::_ReadValueMaps(cPXIniFile& file)
{
    mUint8Names.clear();
    mUint32Names.clear();
    for (const auto& [id, info] : mProperties)
    {
        cPXString section;
        // Several properties can share one map id; the count test keeps a map that is already
        // there from being read again.
        if (info.mDisplayKind == kVYRDisplayUint8Names && !mUint8Names.count(info.mValueMapID))
        {
            section.Sprintf("Uint8ValueMap_0x%08X", info.mValueMapID);
            // Tested before operator[] creates an entry, so a missing section leaves no empty map
            // and GetUint8ValueNames can return false.
            if (!file.HasSection(section))
                continue;
            tUint8Names& names = mUint8Names[info.mValueMapID];
            _ForEachEntry(
                file, section.ToChar(),
                [](const cPXString& key, const cPXString& value, void* context)
                {
                    // A number beyond a byte names 0.
                    const Uint32 number = PXStrToUint32(key.ToChar());
                    // VYRReadCsvField takes its text by changeable reference, hence the copy of
                    // the const value.
                    cPXString text(value);
                    (*static_cast<tUint8Names*>(context))[number > 255 ? 0 : number] =
                        VYRReadCsvField(text);
                },
                &names);
        }
        else if (info.mDisplayKind == kVYRDisplayUint32Names &&
                 !mUint32Names.count(info.mValueMapID))
        {
            section.Sprintf("Uint32ValueMap_0x%08X", info.mValueMapID);
            if (!file.HasSection(section))
                continue;
            tUint32Names& names = mUint32Names[info.mValueMapID];
            _ForEachEntry(
                file, section.ToChar(),
                [](const cPXString& key, const cPXString& value, void* context)
                {
                    cPXString text(value);
                    (*static_cast<tUint32Names*>(context))[PXStrToUint32(key.ToChar())] =
                        VYRReadCsvField(text);
                },
                &names);
        }
    }
}

// Doesn't look at mbLoaded, so a direct call reads everything anew. Pointers got from FindProperty
// before that are no longer valid.
void cVYRIngredConfig::Load(cPXIniFile& file)
{
    // The filters and the key table defaults are overwritten by key, not emptied.
    mProperties.clear();
    mAliases.clear();
    _ForEachEntry(file, "Aliases", _ReadAlias, this);
    _ForEachEntry(file, "ExemplarFilters", _ReadExemplarFilter, this);
    _ForEachEntry(file, "Properties", _ReadProperty, this);
    _ForEachEntry(file, "ResKeyTableEditorDefaults", _ReadResKeyDefaults, this);
    _ReadValueMaps(file);
    mbLoaded = true;
}

// The first call decides. Even with an empty path Load runs and sets mbLoaded, so a later call
// with another path does nothing.
void cVYRIngredConfig::EnsureLoaded(const cPXString& path)
{
    if (mbLoaded)
        return;
    cPXIniFile file;
    if (!path.IsEmpty())
        file.SetPath(path);
    Load(file);
    file.Close();
}

// The pointer leads into mProperties and holds until the next Load.
const cVYRIngredPropertyInfo* cVYRIngredConfig::FindProperty(Uint32 propertyId) const
{
    const auto found = mProperties.find(propertyId);
    return found == mProperties.end() ? nullptr : &found->second;
}

bool cVYRIngredConfig::GetExemplarFilter(Uint32 exemplarType, Uint32& mask) const
{
    const auto found = mExemplarFilters.find(exemplarType);
    if (found == mExemplarFilters.end())
        return false;
    mask = found->second;
    return true;
}

bool cVYRIngredConfig::GetResKeyDefaults(Uint32 propertyId, sVYRResKeyDefaults& out) const
{
    const auto found = mResKeyDefaults.find(propertyId);
    if (found == mResKeyDefaults.end())
        return false;
    out = found->second;
    return true;
}

// Load doesn't empty this table, so a value set here stays until the same id is written again.
void cVYRIngredConfig::SetResKeyDefaults(Uint32 propertyId, const sVYRResKeyDefaults& defaults)
{
    mResKeyDefaults[propertyId] = defaults;
}

// A property without a description falls back to its own id, which can still hit a map that
// another property brought in under that id.
Uint32 cVYRIngredConfig::_MapIdOf(Uint32 propertyId) const
{
    const cVYRIngredPropertyInfo* info = FindProperty(propertyId);
    return info ? info->mValueMapID : propertyId;
}

// Copies the whole map. A property 5 whose mValueMapID is 9 gets the names filed under 9.
bool cVYRIngredConfig::GetUint8ValueNames(Uint32 propertyId, tUint8Names& out) const
{
    const auto found = mUint8Names.find(_MapIdOf(propertyId));
    if (found == mUint8Names.end())
        return false;
    out = found->second;
    return true;
}

bool cVYRIngredConfig::GetUint32ValueNames(Uint32 propertyId, tUint32Names& out) const
{
    const auto found = mUint32Names.find(_MapIdOf(propertyId));
    if (found == mUint32Names.end())
        return false;
    out = found->second;
    return true;
}

// Built on the first call, with empty tables and not yet loaded.
cVYRIngredConfig& VYRGetIngredConfig()
{
    static cVYRIngredConfig config;
    return config;
}

cPXString VYRIngredConfigPath()
{
    cPXString folder;
    if (!KWCopyFileSystemPath7(folder) || folder.IsEmpty())
        return cPXString();
    // No separator is added, so the folder has to end with one.
    folder.Append("Sys/Ingred.ini");
    return folder;
}

// Exemplars and cohorts have separate dictionaries, and both get the same file. A dictionary that
// already has this path is left alone, so repeated calls don't read the file again. Without a data
// folder neither is touched.
void VYRUsePropertyNames()
{
    cPXString path;
    if (!KWCopyFileSystemPath7(path) || path.IsEmpty())
        return;
    path.Append("Sys/PropertyNames.ini");
    for (cKWPropertyNameDictionary* names :
         {&cKWExemplarFactoryBase<cIKWExemplar>::GetPropertyNameDictionary(),
          &cKWExemplarFactoryBase<cIKWCohort>::GetPropertyNameDictionary()})
        if (!names->GetPath().IsEqual(path.ToChar()))
        {
            // Read at once: a factory reads its kind's list only on its first lookup.
            names->SetPath(path);
            names->Load();
        }
}

void LoadIngredConfig()
{
    VYRGetIngredConfig().EnsureLoaded(VYRIngredConfigPath());
}

// Before a load the alias table is empty: numbers still parse, but an alias gives 0.
Uint32 IngredParseNumberOrAlias(const cPXString& text)
{
    return VYRGetIngredConfig().ParseNumberOrAlias(text);
}

Uint32 IngredParseFlags(const cPXString& text)
{
    return VYRGetIngredConfig().ParseFlags(text);
}

bool GetUint8ValueNames(Uint32 propertyId, cVYRIngredConfig::tUint8Names& out)
{
    return VYRGetIngredConfig().GetUint8ValueNames(propertyId, out);
}

bool GetUint32ValueNames(Uint32 propertyId, cVYRIngredConfig::tUint32Names& out)
{
    return VYRGetIngredConfig().GetUint32ValueNames(propertyId, out);
}

// Turns an entry of two comma-separated groups into one or two categories. A value of "16, 32"
// under the key "Foo" gives "Foo" for exemplars in group 16 with cohort group 32, then "Foo
// Cohort" for the cohorts in group 32.
std::vector<sVYRExemplarCategory> VYRReadExemplarCategories(cPXIniFile& file)
{
    std::vector<sVYRExemplarCategory> categories;
    _ForEachEntry(
        file, "ExemplarCategories",
        [](const cPXString& key, const cPXString& value, void* context)
        {
            auto* out = static_cast<std::vector<sVYRExemplarCategory>*>(context);
            cPXString rest(value);
            rest.TrimLeft();
            cPXString first;
            // Without a comma the whole value is the first group, and rest is emptied so that it
            // isn't taken for the second group as well.
            if (!rest.ExtractToken(first, ","))
            {
                first = rest;
                rest = cPXString();
            }
            rest.TrimLeft();
            cPXString second;
            if (!rest.ExtractToken(second, ","))
                second = rest;
            second.TrimRight();
            const Uint32 group = PXStrToUint32(first.ToChar());
            const Uint32 cohortGroup = PXStrToUint32(second.ToChar());
            out->push_back({key, kKWExemplarType, group, cohortGroup});
            // A cohort group of 0 means there is none, and no cohort category is added.
            if (cohortGroup != 0)
            {
                cPXString cohorts(key);
                cohorts.Append(" Cohort");
                out->push_back({cohorts, kKWCohortType, cohortGroup, cohortGroup});
            }
        },
        &categories);
    return categories;
}
