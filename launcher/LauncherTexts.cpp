/*
 * Turns the launcher's Windows-style texts into their Linux counterparts: placeholders into
 * folders, short hive names into long ones, and command lines into desktop entries. Expansion
 * reaches the registry and the user's folders only through the lookups it is given, so it can run
 * without either. Paths that come out of it are plain text; LauncherResolveInside is the separate
 * step that ties one to the game folder. For shortcuts, the entry is composed in memory by
 * splitting the arguments and quoting each again, and only a complete text is handed to the file
 * replacement. Failures show as empty text or false.
 */
#include "launcher/LauncherTexts.h"

#include "platform/PXPlatformFileReplace.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace
{

void _ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // An empty search text would match at every position and the loop would not end.
    if (from.empty())
        return;
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos)
    {
        text.replace(at, from.size(), to);
        // Continuing behind the inserted text keeps a value that contains its own placeholder from
        // being expanded again and again.
        at += to.size();
    }
}

void _Substitute(std::string& text, std::string_view placeholder, const std::string& value)
{
    if (text.find(placeholder) != std::string::npos)
        _ReplaceAll(text, placeholder, value);
}

std::string _WithoutTrailingSlash(std::string folder)
{
    // The size test keeps "/" itself from shrinking to nothing.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// An environment variable that holds an absolute path, else empty.
std::string _AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string _Home()
{
    return _AbsoluteEnv("HOME");
}

std::string _ConfigHome()
{
    // XDG_CONFIG_HOME counts only when absolute; otherwise the folder is derived from HOME, and
    // without a usable HOME it is empty.
    const std::string config = _AbsoluteEnv("XDG_CONFIG_HOME");
    const std::string home = _Home();
    return !config.empty() ? config : home.empty() ? std::string() : home + "/.config";
}

std::string _DataHome()
{
    const std::string data = _AbsoluteEnv("XDG_DATA_HOME");
    const std::string home = _Home();
    return !data.empty() ? data : home.empty() ? std::string() : home + "/.local/share";
}

// A folder of "user-dirs.dirs" (XDG_DESKTOP_DIR="$HOME/Desktop"), else the fallback below HOME.
std::string _UserDir(std::string_view variable, std::string_view fallback)
{
    const std::string home = _Home();
    const std::string config = _ConfigHome();
    if (!config.empty())
    {
        std::ifstream file(config + "/user-dirs.dirs");
        std::string line;
        while (std::getline(file, line))
        {
            // The first comparison must stay in front: it proves the line is at least as long as
            // the variable name, without which the second could throw for a start beyond the end.
            // Comments, blank lines and other variables fail here too.
            if (line.compare(0, variable.size(), variable) != 0 ||
                line.compare(variable.size(), 2, "=\"") != 0 || line.back() != '"')
                continue;
            std::string value = line.substr(variable.size() + 2);
            value.pop_back();
            // With HOME "/home/user", the value "$HOME/Desk" becomes "/home/user/Desk".
            if (value.compare(0, 5, "$HOME") == 0)
            {
                if (home.empty())
                    return {};
                value = home + value.substr(5);
            }
            // The first matching line decides. A value that is not absolute gives empty text and
            // does not lead to the fallback.
            return value.empty() || value[0] != '/' ? std::string() : value;
        }
    }
    return home.empty() ? std::string() : home + "/" + std::string(fallback);
}

// A line break inside a value would start a new line, and so a new key, in the desktop entry.
// Reading bytes as unsigned keeps UTF-8 bytes from 0x80 up from looking negative and being taken
// for control characters.
bool _IsControl(std::string_view text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

// A string value of a desktop entry: '\' is the escape character there.
std::string _EntryString(std::string_view text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

// Converts separators first, since the hive replacements below look for "HKLM/" with a forward
// slash. Placeholders are then replaced one kind after another, so inserted text is still searched
// for the kinds that follow. A lookup is called only when its placeholder occurs, and one that is
// not set counts as empty text.
std::string LauncherExpandPlaceholders(std::string_view source, const sLauncherLookups& lookups)
{
    std::string text(source);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    auto folder = [&](std::string_view placeholder)
    {
        if (text.find(placeholder) != std::string::npos)
            _Substitute(text, placeholder, lookups.folder ? lookups.folder(placeholder) : "");
    };
    if (text.find("{app}") != std::string::npos)
        _Substitute(text, "{app}", lookups.gameValue ? lookups.gameValue("PATH") : "");
    folder("{commondesktop}");
    folder("{localappdata}");
    folder("{commonappdata}");
    folder("{userappdata}");
    folder("{commonprograms}");
    folder("{userdocs}");
    if (text.find("{group}") != std::string::npos)
    {
        std::string link = lookups.gameValue ? lookups.gameValue("STARTMENULINK") : "";
        link += ".desktop";
        for (char& c : link)
            if (c == '\\')
                c = '/';
        // {group} is the folder part of the menu link: "Games\Demo\Demo" gives "Games/Demo". A
        // link without a folder is inserted whole, extension included.
        const size_t slash = link.rfind('/');
        _Substitute(text, "{group}", slash == std::string::npos ? link : link.substr(0, slash));
    }
    _ReplaceAll(text, "HKLM/", "HKEY_LOCAL_MACHINE/");
    _ReplaceAll(text, "HKCU/", "HKEY_CURRENT_USER/");
    _ReplaceAll(text, "HKCR/", "HKEY_CLASSES_ROOT/");
    _ReplaceAll(text, "HKU/", "HKEY_USERS/");
    _ReplaceAll(text, "HKCC/", "HKEY_CURRENT_CONFIG/");
    if (text.find("{reg:") != std::string::npos)
    {
        // The registry value replaces the entire text, not just the placeholder. In
        // "{reg:x|HKLM\Soft\Demo|Path}/bin" the key is "HKEY_LOCAL_MACHINE/Soft/Demo" and the name
        // "Path"; "x" and "/bin" play no part. With fewer than two bars the result is empty.
        const size_t first = text.find('|');
        const size_t second = first == std::string::npos ? first : text.find('|', first + 1);
        if (second == std::string::npos)
            return {};
        const std::string key = text.substr(first + 1, second - first - 1);
        // The name ends at its closing brace: what follows the placeholder is dropped.
        std::string name = text.substr(second + 1);
        name = name.substr(0, name.find('}'));
        return lookups.registryValue ? lookups.registryValue(LauncherLongHiveName(key), name) : "";
    }
    return text;
}

// Gives a folder only if it exists at the time of the call, and empty text for an unknown
// placeholder.
std::string LauncherStandardFolder(std::string_view placeholder)
{
    std::string folder;
    if (placeholder == "{commondesktop}")
        folder = _UserDir("XDG_DESKTOP_DIR", "Desktop");
    else if (placeholder == "{userdocs}")
        folder = _UserDir("XDG_DOCUMENTS_DIR", "Documents");
    else if (placeholder == "{localappdata}")
        folder = _DataHome();
    else if (placeholder == "{userappdata}")
        folder = _ConfigHome();
    else if (placeholder == "{commonappdata}")
    {
        const char* dirs = std::getenv("XDG_DATA_DIRS");
        const std::string list = dirs && dirs[0] ? dirs : "/usr/local/share:/usr/share";
        // Only the first entry counts: "/opt/share:/usr/share" gives "/opt/share". An empty or
        // relative first entry gives no folder, even if a later one would do.
        folder = list.substr(0, list.find(':'));
        if (folder.empty() || folder[0] != '/')
            folder.clear();
    }
    else if (placeholder == "{commonprograms}")
    {
        folder = _DataHome();
        if (!folder.empty())
            folder += "/applications";
    }
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return {};
    return _WithoutTrailingSlash(folder);
}

// The first member of a family has no number: 1 gives "", 2 gives "2".
std::string LauncherNumberedSuffix(int member)
{
    return member == 1 ? std::string() : std::to_string(member);
}

// The whole part before the first separator must equal a short name, with exact case:
// "HKCU\Software" becomes "HKEY_CURRENT_USER\Software", while "HKCUX\Software" and names already
// long come back unchanged. The separator is kept as written.
std::string LauncherLongHiveName(std::string_view keyPath)
{
    static constexpr std::string_view kHives[][2] = {{"HKLM", "HKEY_LOCAL_MACHINE"},
                                                     {"HKCU", "HKEY_CURRENT_USER"},
                                                     {"HKCR", "HKEY_CLASSES_ROOT"},
                                                     {"HKU", "HKEY_USERS"},
                                                     {"HKCC", "HKEY_CURRENT_CONFIG"}};
    const size_t end = keyPath.find_first_of("/\\");
    const std::string_view root = keyPath.substr(0, end);
    for (const auto& hive : kHives)
        if (root == hive[0])
            return std::string(hive[1]) +
                   std::string(end == std::string_view::npos ? "" : keyPath.substr(end));
    return std::string(keyPath);
}

// On success resolved holds the absolute path with links and ".." worked out, and callers should
// use that; on failure it is empty. It is cleared before path is read, so path must not be a view
// of the same string.
bool LauncherResolveInside(std::string_view path, std::string_view gameFolder,
                           std::string_view workingFolder, std::string& resolved)
{
    namespace fs = std::filesystem;
    resolved.clear();
    if (gameFolder.empty() || gameFolder[0] != '/' || path.empty())
        return false;
    std::error_code error;
    const fs::path root = fs::weakly_canonical(fs::path(gameFolder), error);
    if (error || root == root.root_path())
        return false;
    fs::path full(path);
    if (full.is_relative())
    {
        if (workingFolder.empty() || workingFolder[0] != '/')
            return false;
        full = fs::path(workingFolder) / full;
    }
    // weakly_canonical follows links in the part that exists and normalizes the rest, so a file
    // yet to be created can be checked as well.
    const fs::path real = fs::weakly_canonical(full, error);
    if (error)
        return false;
    // Below the root, never the root itself, compared by whole folder names.
    auto item = real.begin();
    // For the root "/games/demo", the path "/games/demo/../demo2/a" resolves to "/games/demo2/a"
    // and fails at "demo2", although the text starts alike.
    for (auto part = root.begin(); part != root.end(); ++part, ++item)
        if (item == real.end() || *item != *part)
            return false;
    // A trailing slash shows up as an empty last item, which still means the root itself.
    if (item == real.end() || item->empty())
        return false;
    resolved = real.string();
    return true;
}

// Follows the Windows command-line rules, so quotes group blanks and backslashes are special only
// before a quote: -p "a b" c\d gives -p, a b and c\d. A pair of quotes standing alone gives an
// empty argument, and an unclosed quote runs to the end.
std::vector<std::string> LauncherSplitArguments(std::string_view line)
{
    std::vector<std::string> arguments;
    size_t at = 0;
    while (true)
    {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at >= line.size())
            break;
        std::string argument;
        bool quoted = false;
        while (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t')))
        {
            if (line[at] == '\\')
            {
                size_t slashes = 0;
                while (at < line.size() && line[at] == '\\')
                    ++slashes, ++at;
                if (at < line.size() && line[at] == '"')
                {
                    // 2n backslashes and a quote: n backslashes, the quote delimits; 2n + 1:
                    // n backslashes and a literal quote.
                    argument.append(slashes / 2, '\\');
                    // After an even count the quote is left unread, and the next round treats it
                    // as a delimiter.
                    if (slashes % 2)
                    {
                        argument += '"';
                        ++at;
                    }
                }
                else
                    argument.append(slashes, '\\');
                continue;
            }
            if (line[at] == '"')
            {
                // Inside quotes, a doubled quote is one literal quote and the quoted part goes on.
                if (quoted && at + 1 < line.size() && line[at + 1] == '"')
                {
                    argument += '"';
                    at += 2;
                    continue;
                }
                quoted = !quoted;
                ++at;
                continue;
            }
            argument += line[at++];
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

// Two layers of escaping apply, quoting for Exec first and the entry's string escape second. A "$"
// becomes "\$" and then "\\$"; a single backslash ends up as four. "%" is doubled because it
// starts a field code in Exec.
std::string LauncherExecArgument(std::string_view argument)
{
    std::string quoted = "\"";
    for (char c : argument)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return _EntryString(quoted);
}

// Any control character, a tab included, refuses the entry and leaves out empty. The shown name
// comes from the link's file name, so "/menu/Launch Demo.desktop" is called "Launch Demo"; the
// description goes to Comment.
bool LauncherComposeDesktopEntry(std::string_view linkPath, std::string_view description,
                                 std::string_view iconPath, std::string_view workingFolder,
                                 std::string_view targetPath, std::string_view arguments,
                                 std::string& out)
{
    out.clear();
    for (std::string_view text :
         {linkPath, description, iconPath, workingFolder, targetPath, arguments})
        if (_IsControl(text))
            return false;
    std::string name(linkPath.substr(linkPath.rfind('/') + 1));
    constexpr std::string_view kExtension = ".desktop";
    if (name.size() >= kExtension.size() &&
        name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) == 0)
        name.resize(name.size() - kExtension.size());
    std::string exec = LauncherExecArgument(targetPath);
    for (const std::string& argument : LauncherSplitArguments(arguments))
    {
        exec += ' ';
        exec += LauncherExecArgument(argument);
    }
    out = "[Desktop Entry]\nType=Application\nName=" + _EntryString(name) +
          "\nComment=" + _EntryString(description) + "\nIcon=" + _EntryString(iconPath) +
          "\nPath=" + _EntryString(workingFolder) + "\nExec=" + exec + "\n";
    return true;
}

// Refused texts return false before the file is touched; otherwise the result is that of the
// replacement.
bool LauncherWriteDesktopEntry(std::string_view linkPath, std::string_view description,
                               std::string_view iconPath, std::string_view workingFolder,
                               std::string_view targetPath, std::string_view arguments)
{
    std::string text;
    if (!LauncherComposeDesktopEntry(linkPath, description, iconPath, workingFolder, targetPath,
                                     arguments, text))
        return false;
    const std::string path(linkPath);
    return PXPlatformReplaceFileContents(path.c_str(), text.data(), text.size());
}
