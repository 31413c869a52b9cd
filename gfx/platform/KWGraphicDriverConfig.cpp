#include "gfx/platform/KWGraphicDriverConfig.h"

#include <cctype>

namespace
{

int _DriverConfigHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool KWParseDriverClassID(std::string_view text, Uint32& out)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at + 2 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        _DriverConfigHexDigit(text[at + 2]) >= 0)
        at += 2;
    if (at == text.size() || _DriverConfigHexDigit(text[at]) < 0)
        return false;
    Uint32 value = 0;
    for (; at < text.size(); ++at)
    {
        const int digit = _DriverConfigHexDigit(text[at]);
        if (digit < 0)
            break;
        // The digit would push a set bit out of the top nibble.
        if (value > 0x0fffffffu)
            return false;
        value = (value << 4) | static_cast<Uint32>(digit);
    }
    out = value;
    return true;
}

KWDriverLine KWSplitDriverLine(std::string_view value)
{
    KWDriverLine line;
    std::string_view idText = value;
    const size_t comma = value.find(',');
    if (comma != std::string_view::npos)
    {
        line.library = std::string(value.substr(0, comma));
        idText = value.substr(comma + 1);
    }
    if (!KWParseDriverClassID(idText, line.classId))
        line.classId = 0;
    return line;
}

std::string KWDriverLibraryFile(std::string_view library)
{
    // Settings files may carry either separator; neither may lead out of the folder.
    if (library.empty() || library.find_first_of("/\\") != std::string_view::npos ||
        library == "." || library == "..")
        return {};
    std::string file(library);
    constexpr std::string_view kWindowsSuffix = ".dll";
    if (file.size() > kWindowsSuffix.size())
    {
        std::string suffix = file.substr(file.size() - kWindowsSuffix.size());
        for (char& c : suffix)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (suffix == kWindowsSuffix)
            file.replace(file.size() - kWindowsSuffix.size(), kWindowsSuffix.size(), ".so");
    }
    return file;
}
