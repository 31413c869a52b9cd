/*
 * Turns the text of entities and attributes into characters, colours and numbers. An entity name
 * is first mapped to a one-byte code and then converted to UTF-8, and a length goes through the
 * same clamped number reader as a plain number. Text that is not understood gives a fixed answer
 * or leaves the caller's value alone.
 */
#include "web/html/HTMLValues.h"

#include "util/PXNumbers.h"
#include "util/PXText.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace
{
// The position is the data: entry i stands for code 160 + i, so the order must not change.
// "Agrave" is entry 32 and gives 192.
constexpr const char* kLatin1EntityNames[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};
static_assert(sizeof(kLatin1EntityNames) / sizeof(kLatin1EntityNames[0]) == 96);

// Built once and never changed, so documents on any thread share it.
const std::map<std::string, Uint8, std::less<>>& EntityTable()
{
    // The transparent std::less<> lets find() take a string_view without building a string.
    static const std::map<std::string, Uint8, std::less<>> table = []
    {
        std::map<std::string, Uint8, std::less<>> entries{
            {"quot", 34}, {"amp", 38}, {"lt", 60}, {"gt", 62}};
        Uint32 code = 160;
        // The 96 names take the codes 160 to 255, so the last one still fits a Uint8.
        for (const char* name : kLatin1EntityNames)
            entries.emplace(name, static_cast<Uint8>(code++));
        return entries;
    }();
    return table;
}

struct HTMLColourName
{
    const char* name;
    const char* value;
};

constexpr HTMLColourName kHTMLColourNames[] = {
    {"BLACK", "#000000"},  {"SILVER", "#C0C0C0"}, {"GRAY", "#808080"},   {"WHITE", "#FFFFFF"},
    {"MAROON", "#800000"}, {"RED", "#FF0000"},    {"PURPLE", "#800080"}, {"FUCHSIA", "#FF00FF"},
    {"GREEN", "#008000"},  {"LIME", "#00FF00"},   {"OLIVE", "#808000"},  {"YELLOW", "#FFFF00"},
    {"NAVY", "#000080"},   {"BLUE", "#0000FF"},   {"TEAL", "#008080"},   {"AQUA", "#00FFFF"},
};
} // namespace

// The name comes without '&' and ';'. "eacute" gives code 233, which becomes the two bytes C3 A9.
std::string DecodeHtmlEntity(std::string_view name)
{
    const auto& table = EntityTable();
    const auto found = table.find(name);
    if (found == table.end())
        return "?";
    return DecodeLatin1(found->second);
}

std::string DecodeLatin1(Uint32 code)
{
    const char byte = static_cast<char>(code & 0xFF);
    cPXString out;
    // 28591 is the code page number of ISO 8859-1.
    PXTextToUTF8(&byte, 1, 28591, out);
    return out.str();
}

// "red" becomes "RED", then "#FF0000", then "FF0000", and the result is 0xFFFF0000.
void LookupHtmlColour(std::string_view text, Uint32& colour)
{
    std::string value(text);
    if (!value.empty() && value[0] != '#')
        for (char& c : value)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const HTMLColourName& named : kHTMLColourNames)
        if (value == named.name)
        {
            value = named.value;
            break;
        }
    if (!value.empty() && value[0] == '#')
        value.erase(0, 1);
    // The short form "#FFF" ends here and changes nothing.
    if (value.size() != 6)
        return;
    // std::stoul would accept a sign, leading spaces or "0x" and throws when it finds no number;
    // checking each digit first rules all of that out.
    for (const char c : value)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return;
    colour = kHTMLColourPreset | static_cast<Uint32>(std::stoul(value, nullptr, 16));
}

Sint32 ReadHtmlNumber(std::string_view text)
{
    const Uint32 number = PXStrToUint32(std::string(text).c_str());
    // Clamped while still unsigned, so a huge number becomes 32767 and not a negative value.
    return static_cast<Sint32>(std::min(number, kHTMLMaxAttributeNumber));
}

// "50%" gives per cent and 50, "120" gives pixels and 120. A percentage above 100 is kept.
void ParseHtmlLength(std::string_view text, HTMLLength& out)
{
    if (!text.empty() && text.back() == '%')
    {
        out.kind = kHTMLLength_Percent;
        text.remove_suffix(1);
    }
    else
        out.kind = kHTMLLength_Pixels;
    out.value = ReadHtmlNumber(text);
}
