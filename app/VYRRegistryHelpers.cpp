/*
 * Reads and writes settings by registry-style path, and translates the installed language between
 * its registry value and the game's own number. _SplitPath checks a path and cuts it into the
 * store's key and the value name. Numbers are read as text first and then parsed, and the language
 * lookup builds on that number. The store is opened at its default path for each access, so
 * nothing is cached here, and an empty default path counts as failure.
 */
#include "app/VYRRegistryHelpers.h"

#include "platform/cPXRegistryStore.h"
#include "util/PXFileSystem.h"
#include "util/PXLanguages.h"
#include "util/cPXString.h"

#include <charconv>
#include <string>
#include <string_view>

namespace
{

constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                      "HKEY_LOCAL_MACHINE", "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

// The game's language number of each registry value from 1 on.
constexpr Uint32 kLanguageOfRegistryValue[] = {1,  3,  4,  5,  6,  9,  11, 7, 8,  35, 26,
                                               12, 27, 15, 20, 13, 17, 18, 2, 16, 19, 10};

// Looked at first; the path below counts when this one yields no number.
constexpr const char* kEditionLanguagePath =
    "HKEY_LOCAL_MACHINE\\Software\\Kelvor\\Varnholt 4 Gildane\\1.0\\Language";
constexpr const char* kGameLanguagePath =
    "HKEY_LOCAL_MACHINE\\Software\\Kelvor\\Varnholt 4\\1.0\\Language";

constexpr size_t kMaxStringBytes = 1024;
constexpr Uint32 kEnglishLanguage = 1;

// The store's key (root and key path) and the value name of a registry path.
bool _SplitPath(const char* path, std::string& key, std::string& valueName)
{
    if (!path)
        return false;
    const std::string_view text(path);
    const size_t first = text.find('\\');
    const size_t last = text.rfind('\\');
    // At least two backslashes are needed, so HKEY_USERS\Name is refused. HKEY_USERS\A\B\Name
    // splits into the key HKEY_USERS\A\B, root included, and the value name Name.
    if (first == std::string_view::npos || last == first)
        return false;
    const std::string_view root = text.substr(0, first);
    bool known = false;
    for (const char* name : kRootNames)
        known = known || root == name;
    if (!known)
        return false;
    // Assigned after the checks, so a refused path leaves both strings alone. A path that ends in
    // a backslash passes with an empty value name.
    key.assign(text.substr(0, last));
    valueName.assign(text.substr(last + 1));
    return true;
}

} // namespace

bool VYRReadRegistryPath(const char* path, cIKWString& out)
{
    std::string key, valueName;
    if (!_SplitPath(path, key, valueName))
        return false;
    const std::string storePath = cPXRegistryStore::GetDefaultPath();
    if (storePath.empty())
        return false;
    cPXRegistryStore::sValue value;
    if (!cPXRegistryStore(storePath).ReadValue(key, valueName, value))
        return false;
    if (value.type == cPXRegistryStore::eType::kNumber)
    {
        cPXString text;
        text.Sprintf("%u", value.number);
        out.Copy(text);
        return true;
    }
    // The extra byte is the terminating zero: 1023 bytes of text pass and 1024 are refused.
    if (value.text.size() + 1 > kMaxStringBytes)
        return false;
    out.FromChar(value.text.c_str(), static_cast<Uint32>(value.text.size()));
    return true;
}

bool VYRReadRegistryNumber(const char* path, Uint32& out)
{
    cPXString text;
    if (!VYRReadRegistryPath(path, text))
        return false;
    // Parsed into a local so that out keeps its value on failure. Parsing stops at the first
    // character that is no digit: "12abc" gives 12, while an empty text, " 12", "-1" and
    // 4294967296, which overflows 32 bits, fail.
    Uint32 number = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number, 10);
    if (result.ec != std::errc() || result.ptr == text.data())
        return false;
    out = number;
    return true;
}

// The length is not checked here, whereas VYRReadRegistryPath refuses text longer than 1023 bytes.
bool VYRWriteRegistryPath(const char* path, const cIKWString& value)
{
    std::string key, valueName;
    if (!_SplitPath(path, key, valueName))
        return false;
    const std::string storePath = cPXRegistryStore::GetDefaultPath();
    return !storePath.empty() &&
           cPXRegistryStore(storePath).WriteString(
               key, valueName, std::string_view(value.ToChar(), value.Strlen()));
}

bool VYRReadRegistryLanguage(Uint32& language, Uint32& second)
{
    language = 0;
    second = 0;
    Uint32 value = 0;
    // A number at the first path ends the search even when the table has no language for it; the
    // second path is then not read.
    if (!VYRReadRegistryNumber(kEditionLanguagePath, value) &&
        !VYRReadRegistryNumber(kGameLanguagePath, value))
        return false;
    constexpr Uint32 kValues = sizeof kLanguageOfRegistryValue / sizeof kLanguageOfRegistryValue[0];
    // Registry values count from 1 and the table from 0: value 2 takes entry 1, language 3. The
    // table has 22 entries, so 0 and 23 give 0.
    language = value >= 1 && value <= kValues ? kLanguageOfRegistryValue[value - 1] : 0;
    return true;
}

// Searches the table that VYRReadRegistryLanguage indexes: language 9 stands at index 5, so the
// answer is 6. An entry's position is its registry value, so inserting or reordering entries
// changes both directions.
Uint32 VYRRegistryValueOfLanguage(Uint32 language)
{
    constexpr Uint32 kValues = sizeof kLanguageOfRegistryValue / sizeof kLanguageOfRegistryValue[0];
    for (Uint32 value = 1; value <= kValues; ++value)
        if (kLanguageOfRegistryValue[value - 1] == language)
            return value;
    return 0;
}

Uint32 VYRLanguageWithFolder(Uint32 language, const cPXString& dataFolder)
{
    // A language number unknown to PXFindLanguage counts as having no folder. Append adds no
    // separator, so one of the two strings has to bring it.
    const auto hasFolder = [&dataFolder](Uint32 which)
    {
        const sPXLanguageInfo* info = PXFindLanguage(which);
        cPXString folder(dataFolder);
        if (info)
            folder.Append(info->folderName);
        return info && PXDirectoryExists(folder);
    };
    // Without even English the data is not there: the start fails all the same, and says so in
    // the player's language.
    return hasFolder(language) || !hasFolder(kEnglishLanguage) ? language : kEnglishLanguage;
}
