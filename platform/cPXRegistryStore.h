#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// The settings store that stands in for the registry: values named by a key path and a value
// name, each a string or a 32-bit number, kept in one text file that the game and the launcher
// share. Key paths use '\' (or '/') between their parts; key paths and value names compare
// without regard to ASCII case. Every write is a locked read-modify-write that replaces the file
// atomically, so a crash leaves the old file and two writers never lose each other's values.
//
// File form (UTF-8 lines): "[key path]" opens a key; '"name"="text"' is a string value and
// '"name"=dword:0000002a' a number; names and texts escape \\, \", \n, \r, \t and other control
// bytes as \xHH. Lines beginning with ';' and lines that do not parse are ignored.
class cPXRegistryStore
{
public:
    enum class eType
    {
        kString,
        kNumber,
    };
    struct sValue
    {
        eType type = eType::kString;
        std::string text;
        std::uint32_t number = 0;
    };

    explicit cPXRegistryStore(std::string filePath) : mPath(std::move(filePath)) {}

    // "<settings folder>/Varnholt 4/registry.txt", the settings folder being $XDG_CONFIG_HOME or
    // else ~/.config; empty when neither can be found.
    static std::string GetDefaultPath();
    const std::string& GetPath() const { return mPath; }

    bool ReadValue(std::string_view keyPath, std::string_view valueName, sValue& out) const;
    // A string value as it is, a number in decimal.
    bool ReadString(std::string_view keyPath, std::string_view valueName, std::string& out) const;
    // A number value only.
    bool ReadNumber(std::string_view keyPath, std::string_view valueName, std::uint32_t& out) const;

    // False when the key path is empty or holds control characters, or the file cannot be
    // written.
    bool WriteString(std::string_view keyPath, std::string_view valueName,
                     std::string_view text) const;
    bool WriteNumber(std::string_view keyPath, std::string_view valueName,
                     std::uint32_t number) const;

private:
    bool _Write(std::string_view keyPath, std::string_view valueName, const sValue& value) const;

    std::string mPath;
};
