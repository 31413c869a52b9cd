/*
 * Reads the sound engine's ini file and turns its sections into calls on the engine, event
 * service, data-source manager and resource manager. Apply runs the steps in a fixed order, and
 * each step reads its section through ReadNumbered or ConfigCollectLines and splits the values
 * with the Config helpers. Packed segments come before loose ones, because they fill
 * mSkippedGroups, which ReadDatabaseSegments consults. A service that isn't running leaves out the
 * steps that need it, and Apply still returns true. The data directory is read at construction, so
 * the event service should be up by then.
 */
#include "audio/engine/cSndEngineConfig.h"

#include "audio/cISndCreator.h"
#include "audio/cISndDataSourceCreator.h"
#include "audio/cISndDataSourceManager.h"
#include "audio/cISndEngine.h"
#include "audio/cISndEventService.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cIKWDBSegmentPackedFile.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/PXFileSystem.h"
#include "util/PXNumbers.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr char kConfigSection[] = "Config";
constexpr char kDataDirectoryPlaceholder[] = "%DataDirectory%";
// The last argument of a segment's Init: packed files are opened apart, loose folders by Init.
constexpr Uint32 kConfigPackedInitFlags = 0;
constexpr Uint32 kConfigLooseInitFlags = 1;

// Some callers pass a whole entry such as "5;Skip;a.dat", so the conversion has to stop at the
// first character that isn't part of the number.
Uint32 ConfigNumber(const std::string& text)
{
    return PXStrToUint32(text.c_str());
}

// Takes the text before the first separator out of text, the separator with it. Without a
// separator the piece is empty and the text stays whole.
std::string ConfigSplit(std::string& text, char separator)
{
    // With ";" the text "a;b;c" returns "a" and leaves "b;c".
    const std::size_t at = text.find(separator);
    if (at == std::string::npos)
        return std::string();
    std::string piece = text.substr(0, at);
    text.erase(0, at + 1);
    return piece;
}

// A list separated by ",": each piece in order until an empty one, then whatever text is left,
// as one last element, even when it is empty.
template <class tVisit>
void ConfigForEachListItem(std::string text, tVisit visit)
{
    // "1,2,3" visits 1, 2 and 3. "1,,3,4" visits 1, stops at the empty piece and then visits "3,4"
    // as one element.
    for (std::string piece; !(piece = ConfigSplit(text, ',')).empty();)
        visit(piece);
    visit(text);
}

std::string ConfigTrim(const std::string& text)
{
    // Text made up of blanks has no first character to keep and gives an empty string.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// context must be a std::map<Uint32, std::string>. If two keys give the same number, the later
// value replaces the earlier one.
void ConfigCollectNumbered(const cPXString& key, const cPXString& value, void* context)
{
    (*static_cast<std::map<Uint32, std::string>*>(context))[PXStrToUint32(key.ToChar())] =
        value.ToChar();
}

using tConfigLines = std::vector<std::pair<std::string, std::string>>;

// context must be a tConfigLines. Unlike the numbered form, it keeps repeated keys, the order in
// which the entries arrive, and keys that are names.
void ConfigCollectLines(const cPXString& key, const cPXString& value, void* context)
{
    static_cast<tConfigLines*>(context)->emplace_back(key.ToChar(), value.ToChar());
}

// The services an apply uses, each missing one leaving out the steps that need it.
struct sConfigServices
{
    sConfigServices()
    {
        KWGetSystemService(kSndDataSourceManagerServiceID, kSndDataSourceManagerIID, manager);
        KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, events);
        KWGetSystemService(kSndEngineServiceID, kSndEngineIID, engine);
        GetResourceManagerService(resources);
        com = KWGetCOM();
    }
    cKWRefPtr<cISndDataSourceManager> manager;
    cKWRefPtr<cISndEventService> events;
    cKWRefPtr<cISndEngine> engine;
    cKWRefPtr<cIKWPersistResourceManager> resources;
    // A plain pointer with no reference of its own, unlike the other four.
    cIKWCOM* com = nullptr;
};
} // namespace

cSndEngineConfig::cSndEngineConfig()
{
    ReadDataDirectory();
}

cSndEngineConfig::cSndEngineConfig(cIPXFile* file) : cPXIniFile(file)
{
    ReadDataDirectory();
}

cSndEngineConfig::~cSndEngineConfig() = default;

cIKWUnknown* cSndEngineConfig::Create()
{
    return static_cast<cISndEngineConfig*>(new cSndEngineConfig());
}

// Without the event service or a directory, mDataDirectory keeps the value it had.
void cSndEngineConfig::ReadDataDirectory()
{
    cKWRefPtr<cISndEventService> events;
    if (KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, events))
        if (const cIKWString* directory = events->GetDataDirectory())
            mDataDirectory = cPXString(*directory);
}

// Shared by all config objects and kept between applies, so sections named by an earlier ini file
// are looked up again in a later one.
std::map<Uint32, std::string>& cSndEngineConfig::CreatorSections()
{
    static std::map<Uint32, std::string> sections;
    return sections;
}

bool cSndEngineConfig::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kSndEngineConfigIID))
        return false;
    *out = static_cast<cISndEngineConfig*>(this);
    AddRef();
    return true;
}

Uint32 cSndEngineConfig::AddRef()
{
    return ++mRefCount;
}

Uint32 cSndEngineConfig::Release()
{
    // A count of 0 or 1 ends the object, so a release without a prior AddRef deletes it too.
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cSndEngineConfig::EnumerateSection(const cIKWString& section,
                                        cISndEngineConfig::tEntryCallback callback, void* context)
{
    return ForEachEntry(cPXString(section), callback, context);
}

bool cSndEngineConfig::SetPath(const cIKWString& path)
{
    cPXIniFile::SetPath(cPXString(path));
    return true;
}

bool cSndEngineConfig::GetValue(const cIKWString& section, const cIKWString& key, cIKWString& out)
{
    return cPXIniFile::GetValue(cPXString(section), cPXString(key), out);
}

// The map sorts by number, so callers see the entries in ascending key order, whatever their order
// in the file.
cSndEngineConfig::tNumbered cSndEngineConfig::ReadNumbered(const char* section)
{
    tNumbered entries;
    ForEachEntry(cPXString(section), ConfigCollectNumbered, &entries);
    return entries;
}

// With the data directory "/data", the text " %DataDirectory%\Audio\x.dat" becomes
// "/data/Audio/x.dat". Trimming comes first because the placeholder is recognised just at the very
// start.
std::string cSndEngineConfig::MakePath(const std::string& text) const
{
    std::string path = ConfigTrim(text);
    // The - 1 leaves out the terminating null that sizeof counts.
    if (path.compare(0, sizeof kDataDirectoryPlaceholder - 1, kDataDirectoryPlaceholder) == 0)
        path.replace(0, sizeof kDataDirectoryPlaceholder - 1, mDataDirectory.ToChar());
    // The file was written for Windows; opening the named files stays the segments' work.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool cSndEngineConfig::Apply()
{
    // Keep ApplyPackedSegments ahead of ReadDatabaseSegments: otherwise the groups that a packed
    // file replaces would still be opened as loose folders.
    ApplyPlayerClasses();
    ApplyFileExtensions();
    ApplyPackedSegments();
    ReadDatabaseSegments();
    ApplyTrackData();
    ApplyTypeGroups();
    ApplyDataSourceCreators();
    ApplySoundCreators();
    ApplyResourceFactories();
    return true;
}

void cSndEngineConfig::ApplyPlayerClasses()
{
    cKWRefPtr<cISndDataSourceManager> manager;
    if (!KWGetSystemService(kSndDataSourceManagerServiceID, kSndDataSourceManagerIID, manager))
        return;
    cPXString value;
    // A key that isn't in the file leaves the manager's setting unchanged. Setting A takes the 2D
    // player class and setting B the 3D one.
    if (cPXIniFile::GetValue(kConfigSection, "DefaultSndDataSourcePlayer2DClassId", value))
        manager->SetSettingA(PXStrToUint32(value.ToChar()));
    if (cPXIniFile::GetValue(kConfigSection, "DefaultSndDataSourcePlayer3DClassId", value))
        manager->SetSettingB(PXStrToUint32(value.ToChar()));
}

void cSndEngineConfig::ApplyFileExtensions()
{
    cKWRefPtr<cISndEventService> events;
    if (!KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, events))
        return;
    for (auto& [number, value] : ReadNumbered("SndFileDefaultDataSourceClassIds"))
    {
        std::string extension = value;
        // "12,wav" gives class 12 and leaves "wav" as the extension. Without a comma the whole
        // value is taken as the extension.
        const std::string classText = ConfigSplit(extension, ',');
        events->SetDataSourceClassForExtension(cPXString(extension), ConfigNumber(classText));
    }
}

void cSndEngineConfig::ApplyPackedSegments()
{
    const sConfigServices services;
    for (const auto& [group, value] : ReadNumbered("PackedDbSegments"))
    {
        std::string rest = value;
        // "5;Skip;a.dat" drops the class number 5, takes "Skip" as the section and leaves "a.dat"
        // as the path. With "5;a.dat" the second split finds no separator, so the section is empty
        // and the path is still "a.dat".
        ConfigSplit(rest, ';');
        const std::string section = ConfigSplit(rest, ';');
        if (value.find(';') == std::string::npos)
            // Without a ";" there is neither a section nor a path.
            rest.clear();
        const cPXString path(MakePath(rest));
        // An absent packed file skips the whole entry, its section included, so the groups listed
        // there aren't suppressed and keep their loose folders.
        if (!PXFileExists(path) || !services.com)
            continue;
        cKWRefPtr<cIKWDBSegmentPackedFile> packed;
        cKWRefPtr<cIKWDBSegment> segment;
        if (!services.com->GetClassObject(ConfigNumber(value), kKWDBSegmentPackedFileIID,
                                          packed.AsPPVoid()) ||
            !packed || !packed->QueryInterface(kKWDBSegmentIID, segment.AsPPVoid()))
            continue;
        // The group is the entry's key. Init passes group and path, and Open is a separate step
        // for packed files.
        segment->Init(group, &path, kConfigPackedInitFlags);
        segment->Open(true, false);
        if (services.engine)
            services.engine->SetSegment(group, segment.get());
        if (services.resources)
            services.resources->AddSegment(segment.get());
        if (section.empty())
            continue;
        tConfigLines lines;
        ForEachEntry(cPXString(section), ConfigCollectLines, &lines);
        // Just the keys matter here: each is the number of a group that ReadDatabaseSegments must
        // leave out.
        for (const auto& line : lines)
            mSkippedGroups.insert(ConfigNumber(line.first));
    }
}

// Works in three passes over the groups: make the directory segments, give them their type rules,
// then initialise them. Init opens a loose folder, so the name modes and rules have to be in place
// first. The later passes fetch the segments back from the engine by group, which is why the first
// pass stores them there.
bool cSndEngineConfig::ReadDatabaseSegments()
{
    cPXString allow;
    // Just the exact text "true" turns it on; without the key the flag keeps its earlier value.
    if (cPXIniFile::GetValue(kConfigSection, "AllowTextAsKey", allow))
        mbAllowTextAsKey = std::string(allow.ToChar()) == "true";
    const sConfigServices services;
    if (!services.engine)
        return true;
    const tNumbered segments = ReadNumbered("DBSegments");
    const tNumbered directories = ReadNumbered("DBSegmentDirectoryFiles");
    const auto skipped = [this](Uint32 group) { return mSkippedGroups.count(group) != 0; };

    for (const auto& [group, value] : segments)
    {
        if (skipped(group) || !services.com)
            continue;
        cKWRefPtr<cIKWDBSegmentDirectoryFiles> directory;
        if (!services.com->GetClassObject(ConfigNumber(value), kKWDBSegmentDirectoryFilesIID,
                                          directory.AsPPVoid()) ||
            !directory)
            continue;
        directory->SetHexNameMode(true, true);
        directory->SetNameHashMode(mbAllowTextAsKey);
        services.engine->SetSegment(group, directory->GetDBSegment());
    }

    for (const auto& [group, value] : directories)
    {
        if (skipped(group))
            continue;
        cKWRefPtr<cIKWDBSegmentDirectoryFiles> directory;
        if (!services.engine->GetSegment(group, kKWDBSegmentDirectoryFilesIID,
                                         directory.AsPPVoid()) ||
            !directory)
            continue;
        // For group 4, "16:wav,17:mp3" adds the rule "wav" for type 16 and "mp3" for type 17, and
        // ties both types to group 4. The group = group capture is there because before C++20 a
        // lambda can't capture a structured binding directly.
        ConfigForEachListItem(value,
                              [&, group = group](std::string pair)
                              {
                                  // The split removes the type and the colon from pair, so it has
                                  // to run before pair is passed on as the rule text.
                                  const Uint32 type = ConfigNumber(ConfigSplit(pair, ':'));
                                  directory->AddTypeRule(type, cPXString(pair));
                                  services.engine->AddTypeGroup(type, group);
                              });
    }

    for (const auto& [group, value] : segments)
    {
        if (skipped(group))
            continue;
        std::string rest = value;
        ConfigSplit(rest, ';');
        const cPXString path(MakePath(rest));
        cKWRefPtr<cIKWDBSegment> segment;
        // A group with no segment, or whose Init fails, isn't offered to the resource manager; the
        // remaining groups still are.
        if (!services.engine->GetSegment(group, kKWDBSegmentIID, segment.AsPPVoid()) || !segment ||
            !segment->Init(group, &path, kConfigLooseInitFlags))
            continue;
        // Loose segments go to the back, whereas packed ones are added with AddSegment.
        if (services.resources)
            services.resources->AddSegmentToBack(segment.get());
    }
    return true;
}

void cSndEngineConfig::ApplyTrackData()
{
    cKWRefPtr<cISndEngine> engine;
    if (!KWGetSystemService(kSndEngineServiceID, kSndEngineIID, engine))
        return;
    // The entry's number sets just the loading order; it isn't passed to the engine.
    for (const auto& [number, value] : ReadNumbered("TrackDataBlocks"))
        engine->LoadTrackData(cPXString(MakeTrackDataPath(value)));
}

// Unlike MakePath, this puts the data directory in front of every text, without trimming or a
// placeholder. It adds no separator either: "/data/" and "Tracks\a.dat" give "/data/Tracks/a.dat",
// so one of the two has to supply the slash.
std::string cSndEngineConfig::MakeTrackDataPath(const std::string& text) const
{
    std::string path = std::string(mDataDirectory.ToChar()) + text;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void cSndEngineConfig::ApplyTypeGroups()
{
    cKWRefPtr<cISndEngine> engine;
    if (!KWGetSystemService(kSndEngineServiceID, kSndEngineIID, engine))
        return;
    // The key is the type and the value lists its groups: 7 with "1,2" adds type 7 to groups 1 and
    // 2. These come on top of the pairs that ReadDatabaseSegments added.
    for (const auto& [type, value] : ReadNumbered("HitManTypeGroups"))
        ConfigForEachListItem(value, [&, type = type](const std::string& group)
                              { engine->AddTypeGroup(type, ConfigNumber(group)); });
}

void cSndEngineConfig::ApplyDataSourceCreators()
{
    const sConfigServices services;
    tConfigLines lines;
    ForEachEntry(cPXString("SndDataSourceCreators"), ConfigCollectLines, &lines);
    for (const auto& [section, value] : lines)
    {
        std::string typeText = value;
        // The key names a settings section and the value holds class and type: "20,3" makes a
        // creator of class 20 and registers it under key 3.
        const Uint32 classId = ConfigNumber(ConfigSplit(typeText, ','));
        const Uint32 type = ConfigNumber(typeText);
        cKWRefPtr<cIKWUnknown> creator;
        if (services.com &&
            services.com->GetClassObject(classId, kSndDataSourceCreatorIID, creator.AsPPVoid()) &&
            creator && services.manager)
            services.manager->AddDataSourceCreator(creator.get(), type);
        // Recorded even when the creator couldn't be made, because the loop below finds creators
        // by type in the manager and may meet one registered elsewhere.
        CreatorSections()[type] = section;
    }
    if (!services.manager)
        return;
    // Runs after the loop above so that the creators are registered before their settings are
    // looked up. A type without a creator has its settings ignored.
    for (const auto& [type, section] : CreatorSections())
    {
        tConfigLines settings;
        ForEachEntry(cPXString(section), ConfigCollectLines, &settings);
        for (const auto& [key, group] : settings)
        {
            cKWRefPtr<cISndDataSourceCreator> creator;
            if (services.manager->GetDataSourceCreator(type, kSndDataSourceCreatorIID,
                                                       creator.AsPPVoid()) &&
                creator)
                creator->AddGroup(ConfigNumber(key), cPXString(group));
        }
    }
}

void cSndEngineConfig::ApplySoundCreators()
{
    const sConfigServices services;
    if (!services.com)
        return;
    // Here the key is the class id. The map yields ascending ids and AddSoundCreator puts each at
    // the front, so of these creators the one with the highest class id is asked first.
    for (const auto& [classId, value] : ReadNumbered("SndCreators"))
    {
        std::string rest = value;
        std::string section = ConfigSplit(rest, ',');
        // A value without a comma is the section name as a whole; with "Music,1" the split has
        // already returned "Music".
        if (section.empty())
            section = rest;
        cKWRefPtr<cIKWUnknown> creator;
        if (!services.com->GetClassObject(classId, kSndCreatorIID, creator.AsPPVoid()) ||
            !creator || !services.manager)
            continue;
        services.manager->AddSoundCreator(creator.get());
        cKWRefPtr<cISndCreatorConfig> config;
        // Settings are optional: a creator that doesn't offer the config interface stays
        // registered and just gets none.
        if (section.empty() || !creator->QueryInterface(kSndCreatorConfigIID, config.AsPPVoid()) ||
            !config)
            continue;
        tConfigLines settings;
        ForEachEntry(cPXString(section), ConfigCollectLines, &settings);
        for (const auto& [key, setting] : settings)
            config->AddSetting(ConfigNumber(key), cPXString(setting), 0, 0);
    }
}

void cSndEngineConfig::ApplyResourceFactories()
{
    cKWPersistResourceManagerPtr resources;
    if (!resources)
        return;
    // The key is the resource type and the value the factory's class id, so the two swap places in
    // the call.
    for (const auto& [type, value] : ReadNumbered("ResourceFactories"))
        resources->RegisterFactory(ConfigNumber(value), type, nullptr);
}
