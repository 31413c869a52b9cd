#pragma once

#include "launcher/LauncherTexts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class cPXIniFile;

// The game's registry key and any other key, kept in the settings store the game reads. Short
// hive names are written in full; a number reads as its decimal text.
class cLauncherRegistry
{
public:
    // The store's key under which each game keeps its own key, named by its GameID.
    static constexpr const char* kGamesKey = "HKEY_LOCAL_MACHINE\\Software\\Kelvor\\Games\\";

    cLauncherRegistry(std::string storePath, std::string gameId);

    std::string ReadGame(std::string_view name) const { return Read(mGameKey, name); }
    // Whether the game's key holds the value at all, be it empty.
    bool HasGame(std::string_view name) const;
    void WriteGame(std::string_view name, std::string_view text) const;
    std::string Read(std::string_view keyPath, std::string_view name) const;
    void WriteString(std::string_view keyPath, std::string_view name, std::string_view text) const;
    void WriteNumber(std::string_view keyPath, std::string_view name, std::int32_t number) const;
    const std::string& GetGameKey() const { return mGameKey; }

private:
    std::string mStorePath;
    std::string mGameKey;
};

// Writes one shortcut: link path, description, icon, working folder, target and arguments.
using tLauncherShortcutWriter =
    std::function<void(const std::string&, const std::string&, const std::string&,
                       const std::string&, const std::string&, const std::string&)>;

// Works through the numbered key families of one language section of the settings file:
// registry values, ini values, file copies, file swaps, folder copies, then the shortcuts and
// launch values. Every path that reaches the file system must lie inside the game folder.
// Recording the language itself is the caller's last step.
void LauncherApplySection(cPXIniFile& settings, const std::string& section,
                          const cLauncherRegistry& registry, const sLauncherLookups& lookups,
                          const tLauncherShortcutWriter& writeShortcut);

// Lookups for expansion that read the registry and the user's folders.
sLauncherLookups LauncherLookups(const cLauncherRegistry& registry);
