/*
 * Carries one language's section of the settings file over into the installed game. A reader takes
 * a snapshot of the section's key names, numbered keys are walked until the first gap, and paths
 * are checked against the game folder before files are touched. The registry wrapper builds a
 * store object for each access and caches nothing, so the order of the families matters: the
 * shortcut step reads the game's values after the registry family has written its own. An entry
 * that fails its checks is skipped without stopping those after it, and nothing is rolled back.
 */
#include "launcher/LauncherApply.h"

#include "platform/PXPlatformFileReplace.h"
#include "platform/PlatformFile.h"
#include "platform/cPXRegistryStore.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// The prefix ends in a backslash, so "Demo" gives a key ending in "\Games\Demo", while an empty id
// would leave the separator dangling; the loop strips it.
cLauncherRegistry::cLauncherRegistry(std::string storePath, std::string gameId)
    : mStorePath(std::move(storePath)), mGameKey(std::string(kGamesKey) + gameId)
{
    // No GameID: the games key itself.
    while (!mGameKey.empty() && mGameKey.back() == '\\')
        mGameKey.pop_back();
}

// The game key already starts with a long hive name, so the hive rewriting in WriteString leaves
// it unchanged. HasGame relies on the same fact and uses the key directly.
void cLauncherRegistry::WriteGame(std::string_view name, std::string_view text) const
{
    WriteString(mGameKey, name, text);
}

// An empty store path, a failed read and an empty value all come back as empty text. Use HasGame
// where a missing value must be told from an empty one.
std::string cLauncherRegistry::Read(std::string_view keyPath, std::string_view name) const
{
    std::string out;
    if (mStorePath.empty() ||
        !cPXRegistryStore(mStorePath).ReadString(LauncherLongHiveName(keyPath), name, out))
        return {};
    return out;
}

bool cLauncherRegistry::HasGame(std::string_view name) const
{
    std::string out;
    return !mStorePath.empty() && cPXRegistryStore(mStorePath).ReadString(mGameKey, name, out);
}

void cLauncherRegistry::WriteString(std::string_view keyPath, std::string_view name,
                                    std::string_view text) const
{
    if (!mStorePath.empty())
        cPXRegistryStore(mStorePath).WriteString(LauncherLongHiveName(keyPath), name, text);
}

void cLauncherRegistry::WriteNumber(std::string_view keyPath, std::string_view name,
                                    std::int32_t number) const
{
    // The cast keeps the 32 bits: -1 is handed over as 4294967295.
    if (!mStorePath.empty())
        cPXRegistryStore(mStorePath).WriteNumber(LauncherLongHiveName(keyPath), name,
                                                 static_cast<std::uint32_t>(number));
}

// The lambdas hold the registry by reference, so it must outlive the returned lookups. Each call
// reads again, which lets an expansion see values written since the lookups were made.
sLauncherLookups LauncherLookups(const cLauncherRegistry& registry)
{
    sLauncherLookups lookups;
    lookups.gameValue = [&registry](std::string_view name) { return registry.ReadGame(name); };
    lookups.registryValue = [&registry](std::string_view key, std::string_view name) {
        return registry.Read(key, name);
    };
    lookups.folder = [](std::string_view placeholder) {
        return LauncherStandardFolder(placeholder);
    };
    return lookups;
}

namespace
{

// Has decides whether a numbered entry exists, Get fetches its text. Get gives empty text for a
// missing key as well as an empty value, so loops must test Has. The settings object is only
// referenced and must outlive the reader.
struct sSectionReader
{
    cPXIniFile& settings;
    std::string section;
    // Taken once: presence compares these names with exact case.
    std::vector<std::string> keys;

    bool Has(const std::string& key) const
    {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }
    std::string Get(const std::string& key) const
    {
        cPXString value;
        if (section.empty() || !settings.GetValue(section.c_str(), key.c_str(), value))
            return {};
        return std::string(value.ToChar(), value.Strlen());
    }
};

void _CollectKey(const cPXString& key, const cPXString&, void* context)
{
    static_cast<std::vector<std::string>*>(context)->emplace_back(key.ToChar(), key.Strlen());
}

// An empty section name yields no keys, so every Has fails and the whole apply does nothing.
std::vector<std::string> _SectionKeys(cPXIniFile& settings, const std::string& section)
{
    std::vector<std::string> keys;
    if (!section.empty())
        settings.ForEachEntry(section.c_str(), &_CollectKey, &keys);
    return keys;
}

// On failure the empty result makes LauncherResolveInside refuse relative paths, while absolute
// ones still work.
std::string _WorkingFolder()
{
    std::error_code error;
    const fs::path folder = fs::current_path(error);
    return error ? std::string() : folder.string();
}

// QString::toInt with base 10: the whole text (blanks around it allowed) a signed 32-bit number.
std::int32_t _DecimalOrZero(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    // from_chars takes a minus sign but no plus, so the plus is stepped over here.
    if (begin < end && text[begin] == '+')
        ++begin;
    std::int32_t number = 0;
    const auto result = std::from_chars(text.data() + begin, text.data() + end, number, 10);
    // The parse must end exactly at the trimmed end: " 42 " gives 42, while "12x", an empty text
    // and the out-of-range "2147483648" give 0.
    return result.ec == std::errc() && result.ptr == text.data() + end && begin < end ? number : 0;
}

bool _ReadWhole(const std::string& path, std::string& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Replaces the target by a copy of the source: the copy is written beside the target and renamed
// over it, so a failed copy leaves the target as it was. A missing source keeps the target.
void _CopyOver(const std::string& source, const std::string& target)
{
    std::error_code error;
    if (source == target || !fs::is_regular_file(source, error))
        return;
    std::string bytes;
    if (!_ReadWhole(source, bytes))
        return;
    PXPlatformReplaceFileContents(target.c_str(), bytes.data(), bytes.size());
}

// The game folder, or empty when PATH is unusable: empty, relative or the root.
std::string _GameFolder(const cLauncherRegistry& registry)
{
    std::string folder = registry.ReadGame("PATH");
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    // Resolving a made-up child "x" reuses the checks of LauncherResolveInside on the folder
    // itself; the resolved path is thrown away. The folder is returned as stored, with forward
    // slashes, and not in canonical form.
    std::string probe;
    if (!LauncherResolveInside(folder + "/x", folder, "/", probe))
        return {};
    return folder;
}

bool _EndsWith(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string _ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string _Real(const std::string& path)
{
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    return error ? std::string() : real.string();
}

// Holds the canonical paths of the permitted folders. Allows compares a link's canonical parent
// with them as plain text, so a folder added without _Real might never match.
struct sShortcutPlaces
{
    std::vector<std::string> folders;

    // Only an existing shortcut file in one of the game's shortcut folders is rewritten.
    bool Allows(const std::string& link) const
    {
        std::error_code error;
        if (!_EndsWith(link, ".desktop") || !fs::is_regular_file(link, error))
            return false;
        // Only the direct parent counts: with "/menu/Demo" in the list, "/menu/Demo/a.desktop"
        // passes and "/menu/Demo/sub/a.desktop" does not.
        const std::string parent = _Real(_ParentOf(fs::absolute(link, error).string()));
        return !parent.empty() &&
               std::find(folders.begin(), folders.end(), parent) != folders.end();
    }
};

// Rewrites the main and additional shortcuts with each IconParam entry's arguments, then stores
// the launch values. The link names come from the registry and not from n, so a later IconParam
// works on the same files and its LAUNCHPARAM replaces the earlier one. Values of this family are
// read raw, without placeholder expansion.
void _ApplyShortcuts(const sSectionReader& reader, const cLauncherRegistry& registry,
                     const sLauncherLookups& lookups, const std::string& gameFolder,
                     const tLauncherShortcutWriter& writeShortcut)
{
    for (int n = 1; reader.Has("IconParam" + LauncherNumberedSuffix(n)); ++n)
    {
        const std::string arguments = reader.Get("IconParam" + LauncherNumberedSuffix(n));
        std::string menuLink = registry.ReadGame("STARTMENULINK");
        const std::string gameName = registry.ReadGame("GAMENAME");
        const std::string iconFile = registry.ReadGame("HARROWGAMEDLL");
        const std::string workingFolder = registry.ReadGame("WORKINGDIR");
        const std::string program = registry.ReadGame("EXE");
        const std::string path = registry.ReadGame("PATH");
        for (char& c : menuLink)
            if (c == '\\')
                c = '/';
        const std::string shortcut = menuLink + ".desktop";
        // Without a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
        const std::string name = shortcut.substr(shortcut.rfind('/') + 1);
        std::error_code error;
        std::string icon = workingFolder + "/" + iconFile;
        // The working folder is preferred for the icon; the one under PATH is the fallback and is
        // not checked for existence.
        if (!fs::exists(icon, error))
            icon = path + "/" + iconFile;

        sShortcutPlaces places;
        const std::string menuFolder = _ParentOf(shortcut);
        for (const std::string& folder :
             {menuFolder, LauncherExpandPlaceholders("{commondesktop}", lookups), gameFolder})
            if (!folder.empty())
                if (std::string real = _Real(folder); !real.empty())
                    places.folders.push_back(real);
        // Every shortcut goes through this one gate, so an unusable game folder or a link that
        // Allows refuses means no write.
        auto rewrite = [&](const std::string& link, const std::string& folder,
                           const std::string& target) {
            if (!gameFolder.empty() && places.Allows(link))
                writeShortcut(link, gameName, icon, folder, target, arguments);
        };
        rewrite(shortcut, workingFolder, program);
        rewrite(LauncherExpandPlaceholders("{commondesktop}/" + name, lookups), workingFolder,
                program);
        rewrite(LauncherExpandPlaceholders("{app}/Launch " + name, lookups), workingFolder,
                program);

        for (int k = 1; reader.Has("AdditionalIcon" + LauncherNumberedSuffix(k)); ++k)
        {
            const std::string suffix = LauncherNumberedSuffix(k);
            // An icon without a program is passed over, but numbering goes on: AdditionalIcon3 is
            // still reached when AdditionalExe2 is missing.
            if (!reader.Has("AdditionalExe" + suffix))
                continue;
            const std::string icon_name = reader.Get("AdditionalIcon" + suffix);
            // The name is joined to several folders below, so it has to stay a bare file name that
            // cannot step out of them.
            if (icon_name.find_first_of("/\\") != std::string::npos ||
                icon_name.find("..") != std::string::npos)
                continue;
            const std::string file = icon_name + ".desktop";
            std::string sub;
            if (reader.Has("AdditionalExeWorkingDir" + suffix))
                sub = reader.Get("AdditionalExeWorkingDir" + suffix) + "/";
            // With PATH "/games/demo", working dir "tools" and program "setup", the target is
            // "/games/demo/tools/setup" and the folder "/games/demo/tools/". Without a working dir
            // both sit directly under PATH.
            const std::string target = path + "/" + sub + reader.Get("AdditionalExe" + suffix);
            const std::string folder = path + "/" + sub;
            std::string inside;
            if (!LauncherResolveInside(target, gameFolder, "/", inside))
                continue;
            rewrite(menuFolder + "/" + file, folder, target);
            rewrite(LauncherExpandPlaceholders("{commondesktop}/" + file, lookups), folder,
                    target);
            rewrite(LauncherExpandPlaceholders("{app}/Launch " + file, lookups), folder, target);
        }
        // These values do not depend on the gate in rewrite: they are stored even when no shortcut
        // file was there to update.
        registry.WriteGame("LAUNCHPARAM", arguments);
        registry.WriteGame("LAUNCHCOMMAND", registry.ReadGame("EXE") + " " + arguments);
    }
}

} // namespace

void LauncherApplySection(cPXIniFile& settings, const std::string& section,
                          const cLauncherRegistry& registry, const sLauncherLookups& lookups,
                          const tLauncherShortcutWriter& writeShortcut)
{
    sSectionReader reader{settings, section, _SectionKeys(settings, section)};
    auto expanded = [&](const std::string& key) {
        return LauncherExpandPlaceholders(reader.Get(key), lookups);
    };
    // Computed before the registry family runs, so a RegPath entry that changes PATH does not move
    // this boundary during the call.
    const std::string gameFolder = _GameFolder(registry);
    auto inside = [&](const std::string& path, std::string& resolved) {
        return !gameFolder.empty() &&
               LauncherResolveInside(path, gameFolder, _WorkingFolder(), resolved);
    };

    // Families count RegPath, RegPath2, RegPath3 and so on, and end at the first missing number:
    // with RegPath and RegPath3 alone, only the first is applied. The companion keys share the
    // suffix and may be absent, which reads as empty text.
    for (int n = 1; reader.Has("RegPath" + LauncherNumberedSuffix(n)); ++n)
    {
        const std::string suffix = LauncherNumberedSuffix(n);
        const std::string key = expanded("RegPath" + suffix);
        const std::string name = expanded("ValueName" + suffix);
        const std::string type = expanded("ValueType" + suffix);
        const std::string value = expanded("Value" + suffix);
        // Types are matched with exact case. A missing type counts as String; anything else, even
        // "dword", stores the fixed text and drops the given value.
        if (type == "String" || type.empty())
            registry.WriteString(key, name, value);
        else if (type == "DWORD")
            registry.WriteNumber(key, name, _DecimalOrZero(value));
        else
            registry.WriteString(key, name, "@Invalid()");
    }

    for (int n = 1; reader.Has("IniPath" + LauncherNumberedSuffix(n)); ++n)
    {
        const std::string suffix = LauncherNumberedSuffix(n);
        std::string file;
        if (!inside(expanded("IniPath" + suffix), file))
            continue;
        std::string group = expanded("Section" + suffix);
        if (group.empty())
            group = "General";
        // Only the one key changes: every other byte of the game's file stays as it was.
        cPXIniFile ini(file.c_str());
        if (ini.SetValue(group.c_str(), expanded("Key" + suffix).c_str(),
                         expanded("Value" + suffix).c_str()))
            ini.Save();
    }

    for (int n = 1; reader.Has("LocalizedFileName" + LauncherNumberedSuffix(n)); ++n)
    {
        const std::string suffix = LauncherNumberedSuffix(n);
        std::string source, target;
        if (inside(expanded("LocalizedFileName" + suffix), source) &&
            inside(expanded("DestFileName" + suffix), target))
            _CopyOver(source, target);
    }

    // Swaps the active file between languages. Going from a section with RenameFile=text_fr.dat to
    // one with RenameFile=text_de.dat, and DestRenameFile=text.dat, text.dat first becomes
    // text_fr.dat, then text_de.dat becomes text.dat. LANGUAGE must therefore still name the
    // outgoing language here; recorded too early, it would give the active file the wrong name.
    for (int n = 1; reader.Has("RenameFile" + LauncherNumberedSuffix(n)); ++n)
    {
        const std::string suffix = LauncherNumberedSuffix(n);
        const std::string newName = expanded("RenameFile" + suffix);
        const std::string active = expanded("DestRenameFile" + suffix);
        // The old language's section is found without regard to case.
        const std::string old = registry.ReadGame("LANGUAGE");
        std::string oldName;
        if (!old.empty())
        {
            cPXString value;
            if (settings.GetValue(old.c_str(), ("RenameFile" + suffix).c_str(), value))
                oldName = LauncherExpandPlaceholders(
                    std::string(value.ToChar(), value.Strlen()), lookups);
        }
        std::string newPath, activePath, oldPath;
        std::error_code error;
        // An empty oldName, from no recorded language or no matching key in its section, fails the
        // inside check and skips the swap, as there is no name to park the active file under.
        // symlink_status lets a dangling link count as present.
        if (!inside(newName, newPath) || !inside(active, activePath) ||
            !inside(oldName, oldPath) || !fs::exists(fs::symlink_status(activePath, error)))
            continue;
        // The order frees the active name before the new file takes it. If the first rename fails,
        // the second is not tried and the active file stays in place.
        if (PlatformRenameNoReplace(activePath.c_str(), oldPath.c_str()))
            PlatformRenameNoReplace(newPath.c_str(), activePath.c_str());
    }

    for (int n = 1; reader.Has("LocalizedFolder" + LauncherNumberedSuffix(n)); ++n)
    {
        std::string source;
        if (!inside(expanded("LocalizedFolder" + LauncherNumberedSuffix(n)), source))
            continue;
        std::error_code error;
        // This changes the working folder of the whole process and is not undone. Relative paths
        // in later LocalizedFolder entries resolve against the game folder from here on.
        fs::current_path(gameFolder, error);
        // The whole list first: copies must not be listed again.
        std::vector<fs::path> files;
        for (fs::recursive_directory_iterator it(source, error), end; !error && it != end;
             it.increment(error))
        {
            // The link itself is examined, not what it points to, so symbolic links in the source
            // tree are left out.
            const fs::file_status status = it->symlink_status(error);
            if (!error && fs::is_regular_file(status))
                files.push_back(it->path());
        }
        for (const fs::path& file : files)
        {
            // The tree is laid over the game folder: with source "/games/demo/lang/fr", the file
            // "/games/demo/lang/fr/data/a.txt" goes to "/games/demo/data/a.txt".
            const fs::path relative = file.lexically_relative(source);
            const std::string target = gameFolder + "/" + relative.string();
            // The target's real folder must exist and lie in the game: no folder is made, and a
            // link out of the game is not followed.
            std::string folder;
            // The directory test is needed as well, because LauncherResolveInside also accepts
            // paths whose folders do not exist yet.
            if (!fs::is_directory(_ParentOf(target), error) ||
                !LauncherResolveInside(target, gameFolder, "/", folder))
                continue;
            _CopyOver(file.string(), folder);
        }
    }

    _ApplyShortcuts(reader, registry, lookups, gameFolder, writeShortcut);
}
