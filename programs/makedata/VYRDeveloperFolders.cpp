/*
 * Turns the text of two ini files into a list of loose-file folders, and an instance number into
 * the file name used inside them. VYRReadDeveloperFolders yields pairs of group and folder, and
 * VYRBrowserFolders narrows such a list to the groups named in a second text. Both scan line by
 * line, skip blank lines and ';' comments, and take entries only while the wanted section is open.
 */
#include "programs/makedata/VYRDeveloperFolders.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace
{

// The segment class of a folder of loose files named by their instance.
constexpr const char* kLooseFolderClass = "a079ce1b";
constexpr const char* kDataDirectory = "%DataDirectory%";

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    // Without this return, a text of nothing but blanks would make substr throw, since npos is no
    // valid start.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

std::vector<sVYRDeveloperFolder> VYRReadDeveloperFolders(const std::string& resources)
{
    std::vector<sVYRDeveloperFolder> folders;
    std::istringstream in(resources);
    bool segments = false;
    for (std::string line; std::getline(in, line);)
    {
        line = Trimmed(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[')
        {
            // Any other header closes the section, and a second "[DBSegments]" opens it again.
            segments = line == "[DBSegments]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!segments || equals == std::string::npos)
            continue;
        const std::string key = Trimmed(line.substr(0, equals));
        const std::string value = Trimmed(line.substr(equals + 1));
        const size_t separator = value.find(';');
        if (separator == std::string::npos ||
            Trimmed(value.substr(0, separator)) != kLooseFolderClass)
            continue;
        std::string path = Trimmed(value.substr(separator + 1));
        // Calling rfind at position 0 tests for a prefix. One to eight hex digits keep stoul below
        // from throwing and its result within 32 bits; "0x1f" is refused because of its 'x'.
        if (path.rfind(kDataDirectory, 0) != 0 ||
            key.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || key.empty() ||
            key.size() > 8)
            continue;
        path = path.substr(std::char_traits<char>::length(kDataDirectory));
        std::replace(path.begin(), path.end(), '\\', '/');
        // Tested after the backslashes are turned, so one spelling covers both separators. An
        // empty path must be caught before front() reads it.
        if (path.empty() || path.find("..") != std::string::npos || path.front() == '/')
            continue;
        if (path.back() != '/')
            path += '/';
        folders.push_back({static_cast<Uint32>(std::stoul(key, nullptr, 16)), path});
    }
    return folders;
}

std::vector<sVYRDeveloperFolder> VYRBrowserFolders(const std::vector<sVYRDeveloperFolder>& folders,
                                                   const std::string& ingredients)
{
    std::vector<Uint32> groups;
    std::istringstream in(ingredients);
    bool categories = false;
    for (std::string line; std::getline(in, line);)
    {
        line = Trimmed(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[')
        {
            categories = line == "[ExemplarCategories]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!categories || equals == std::string::npos)
            continue;
        std::istringstream values(line.substr(equals + 1));
        for (std::string value; std::getline(values, value, ',');)
        {
            value = Trimmed(value);
            // Base 0 follows the prefix: "0x10" is 16 and "10" is 10, whereas the folder keys are
            // read as hex without one.
            if (!value.empty())
                groups.push_back(static_cast<Uint32>(std::stoul(value, nullptr, 0)));
        }
    }
    std::vector<sVYRDeveloperFolder> kept;
    // Looping over the folders keeps their order and gives a folder once even when its group is
    // listed twice.
    for (const sVYRDeveloperFolder& folder : folders)
        if (std::find(groups.begin(), groups.end(), folder.group) != groups.end())
            kept.push_back(folder);
    return kept;
}

std::string VYRDeveloperFileName(Uint32 instance)
{
    // Eight digits, ".txt" and the closing zero take 13 bytes; instance 0x1a2b gives
    // "00001a2b.txt".
    char name[16];
    std::snprintf(name, sizeof name, "%08x.txt", instance);
    return name;
}
