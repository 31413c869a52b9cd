#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The launcher's text work, kept free of Qt so that the fuzzer and the tests reach it directly:
// placeholder expansion, the check that keeps a path inside the game's folder, and the writer of
// freedesktop shortcut files.

// What expansion looks up. Each is asked only when its placeholder is present.
struct sLauncherLookups
{
    // A value of the game's registry key (PATH, STARTMENULINK); empty when absent.
    std::function<std::string(std::string_view name)> gameValue;
    // A value of any registry key; empty when absent.
    std::function<std::string(std::string_view keyPath, std::string_view name)> registryValue;
    // A folder placeholder such as "{userdocs}"; empty when the folder is not found.
    std::function<std::string(std::string_view placeholder)> folder;
};

// Turns '\' into '/', then substitutes {app}, the folder placeholders, {group} and the short hive
// names, and last replaces the whole text by the value a "{reg:|key|name}" names.
std::string LauncherExpandPlaceholders(std::string_view text, const sLauncherLookups& lookups);

// The folder a folder placeholder stands for by the freedesktop base-directory and user-dirs
// conventions, without a trailing '/'; empty when it is not known or does not exist.
std::string LauncherStandardFolder(std::string_view placeholder);

// "" for member 1, else the member's number.
std::string LauncherNumberedSuffix(int member);

// A key path whose first part is HKLM, HKCU, HKCR, HKU or HKCC with that part written in full.
std::string LauncherLongHiveName(std::string_view keyPath);

// The path (relative ones against the working folder) with links followed and ".." folded, when
// it lies below the game folder; false when it does not, or when the game folder is empty,
// relative or the root.
bool LauncherResolveInside(std::string_view path, std::string_view gameFolder,
                           std::string_view workingFolder, std::string& resolved);

// The arguments of a command line split as a Windows program splits them.
std::vector<std::string> LauncherSplitArguments(std::string_view commandLine);

// One argument of a shortcut's Exec line: quoted, with '"', '`', '$' and '\' escaped and '%'
// doubled, and then escaped once more as the entry's string values are.
std::string LauncherExecArgument(std::string_view argument);

// The text of a shortcut file; false, with nothing composed, when a string holds a line end or
// another control character (it would add keys of its own).
bool LauncherComposeDesktopEntry(std::string_view linkPath, std::string_view description,
                                 std::string_view iconPath, std::string_view workingFolder,
                                 std::string_view targetPath, std::string_view arguments,
                                 std::string& out);

// Composes the shortcut and replaces the file in one step (written beside it, renamed over it).
bool LauncherWriteDesktopEntry(std::string_view linkPath, std::string_view description,
                               std::string_view iconPath, std::string_view workingFolder,
                               std::string_view targetPath, std::string_view arguments);
