// Expands arbitrary settings text, checks it as a path of the game folder and writes it into a
// shortcut's text: expansion must not fail, a resolved path must lie below the game folder, and a
// shortcut holds exactly its own keys, one a line.
#include "launcher/LauncherTexts.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string text = input.substr(0, cut);
    const std::string other = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    sLauncherLookups lookups;
    lookups.gameValue = [&](std::string_view name) {
        return name == "PATH" ? other : std::string("/menu/") + other;
    };
    lookups.registryValue = [&](std::string_view key, std::string_view name) {
        return std::string(key) + "=" + std::string(name);
    };
    lookups.folder = [&](std::string_view placeholder) { return std::string(placeholder.substr(1)); };
    const std::string expanded = LauncherExpandPlaceholders(text, lookups);

    const std::string game = "/nonexistent-game-folder";
    std::string resolved;
    if (LauncherResolveInside(expanded, game, "/nonexistent-game-folder/Apps", resolved) &&
        resolved.compare(0, game.size() + 1, game + "/") != 0)
        std::abort();

    std::string entry;
    if (LauncherComposeDesktopEntry("/m/" + other + ".desktop", expanded, text, other, expanded,
                                    text, entry))
    {
        size_t lines = 0;
        for (char c : entry)
            lines += c == '\n';
        if (lines != 7 || entry.find('\r') != std::string::npos)
            std::abort();
    }
    // Each argument stays one quoted argument.
    for (const std::string& argument : LauncherSplitArguments(text))
    {
        const std::string quoted = LauncherExecArgument(argument);
        if (argument.size() > text.size() || quoted.size() < 2 || quoted.front() != '"' ||
            quoted.back() != '"')
            std::abort();
    }
    return 0;
}
