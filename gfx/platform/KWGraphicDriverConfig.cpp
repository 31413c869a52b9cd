/*
 * Reads the text of driver configuration lines: KWSplitDriverLine cuts a line into library and
 * class id, and KWDriverLibraryFile turns the library into a file name to load.
 */
#include "gfx/platform/KWGraphicDriverConfig.h"

#include <cctype>
#include <charconv>
#include <system_error>

bool KWParseDriverClassID(std::string_view text, Uint32& out)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    const auto isDigit = [&text](size_t i)
    { return i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); };
    // The prefix is skipped only when a digit follows it, because from_chars does not accept one
    // in base 16; "0x" alone therefore reads as 0.
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        isDigit(at + 2))
        at += 2;
    if (!isDigit(at))
        return false;
    Uint32 value = 0;
    const std::from_chars_result read =
        std::from_chars(text.data() + at, text.data() + text.size(), value, 16);
    // Nine significant digits, as in "123456789", overflow and fail here, leaving out unchanged.
    if (read.ec != std::errc())
        return false;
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
    // Without a comma the whole line is tried as the id.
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
    // Strictly longer, so a bare ".dll" keeps its name while "Driver.DLL" becomes "Driver.so".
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
