/*
 * Turns the text of an accelerator resource into a table from key value to message, and copies
 * that table into a window's accelerator. The factory makes an empty resource and later hands it a
 * record; Read gathers the record's bytes and passes them to PXParseKeyAccelerators, which cuts
 * them into lines. A line is split at its "=" into a key description and up to four hexadecimal
 * words. CopyTo then replays the finished table through AddBinding, so reading has to come first.
 * Parsing only adds entries and drops unreadable lines without a report.
 */
#include "ui/services/cPXWinKeyAcceleratorRes.h"

#include "resdb/cIKWDBTypedRecord.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"
#include "util/PXNumbers.h"
#include "util/cIKWString.h"
#include "util/cKWRefPtr.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// One word for each of type, data1, data2 and data3: further words on a line are ignored, and
// missing ones stay 0.
constexpr size_t kAcceleratorWords = 4;

struct sKeyName
{
    // Looked for anywhere in the token, and in lower case because the token has been lowered by
    // then. "backspace" gives 0x08, since "back" stands before "space" in the table.
    const char* name;
    Uint32 code;
};

// Tested in this order: a longer word resolves to the first name it contains.
constexpr sKeyName kContainedKeyNames[] = {
    {"numlock", 0x90}, {"capslock", 0x14}, {"scrolllock", 0x91}, {"back", 0x08},
    {"tab", 0x09},     {"return", 0x0D},   {"enter", 0x0D},      {"pause", 0x13},
    {"break", 0x03},   {"cancel", 0x03},   {"esc", 0x1B},        {"space", 0x20},
    {"pageup", 0x21},  {"pagedown", 0x22}, {"end", 0x23},        {"home", 0x24},
    {"left", 0x25},    {"up", 0x26},       {"right", 0x27},      {"down", 0x28},
    {"printscreen", 0x2C}, {"insert", 0x2D}, {"delete", 0x2E},   {"help", 0x2F},
};

// Keys named by the character or word a token begins with.
struct sKeyPrefix
{
    // Unused places are null, and the search steps over them.
    const char* prefixes[3];
    Uint32 code;
};

constexpr sKeyPrefix kKeyPrefixes[] = {
    {{"`", "~", nullptr}, 0xC0},          {{"-", "_", nullptr}, 0xBD},
    {{"=", "+", nullptr}, 0xBB},          {{"[", "{", nullptr}, 0xDB},
    {{"]", "}", nullptr}, 0xDD},          {{"\\", "|", nullptr}, 0xDC},
    {{";", ":", "semicolon"}, 0xBA},      {{"'", "\"", nullptr}, 0xDE},
    {{",", "<", nullptr}, 0xBC},          {{".", ">", nullptr}, 0xBE},
    {{"/", "?", nullptr}, 0xBF},
};

bool _IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool _IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view _Trim(std::string_view text)
{
    while (!text.empty() && _IsBlankOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && _IsBlankOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

// The leading decimal digits, modulo 2^32.
Uint32 _Decimal(std::string_view text)
{
    Uint32 value = 0;
    for (char c : text)
    {
        if (!_IsDigit(c))
            break;
        value = value * 10 + Uint32(c - '0');
    }
    return value;
}

// Pieces of the text between runs of blanks; tabs stay inside the pieces.
std::vector<std::string_view> _SplitAtBlanks(std::string_view text)
{
    // The pieces are views into the caller's text, so they last only as long as it does.
    std::vector<std::string_view> pieces;
    size_t at = 0;
    while (at < text.size())
    {
        while (at < text.size() && text[at] == ' ')
            ++at;
        const size_t start = at;
        while (at < text.size() && text[at] != ' ')
            ++at;
        if (at > start)
            pieces.push_back(text.substr(start, at - start));
    }
    return pieces;
}

// The key code a key-name token gives; false when it matches no name.
bool _KeyCodeOfName(std::string_view token, Uint32& code)
{
    if (token.empty())
        return false;
    // A lone letter or digit stands for its upper-case character code: "x" gives 0x58 and "7"
    // gives 0x37. This comes before the decimal test, which would turn "7" into code 7.
    if (token.size() == 1 && ((token[0] >= 'a' && token[0] <= 'z') || _IsDigit(token[0])))
    {
        code = Uint32(token[0] >= 'a' ? token[0] - 'a' + 'A' : token[0]);
        return true;
    }
    if (token.substr(0, 2) == "0x")
    {
        code = PXHexToUint32(std::string(token).c_str());
        return true;
    }
    // A number of two or more digits is the key code itself, so "13" gives 0x0D.
    if (token.find_first_not_of("0123456789") == std::string_view::npos)
    {
        code = _Decimal(token);
        return true;
    }
    for (const sKeyName& name : kContainedKeyNames)
        if (token.find(name.name) != std::string_view::npos)
        {
            code = name.code;
            return true;
        }
    for (const sKeyPrefix& prefix : kKeyPrefixes)
        for (const char* start : prefix.prefixes)
            if (start && token.substr(0, std::char_traits<char>::length(start)) == start)
            {
                code = prefix.code;
                return true;
            }
    // "f1" gives 0x6F + 1 = 0x70, and "f12" gives 0x7B.
    if (token[0] == 'f' && token.size() >= 2 && _IsDigit(token[1]))
    {
        code = 0x6F + _Decimal(_Trim(token.substr(1)));
        return true;
    }
    if (token.find("numpad") != std::string_view::npos)
    {
        // The token contains "numpad", so it has at least six characters and substr cannot throw.
        // "numpad7" leaves "7" and gives 0x67; "numpadenter" does not get this far, because
        // "enter" matched above.
        const std::string_view rest = _Trim(token.substr(6));
        if (rest.empty())
            return false;
        if (_IsDigit(rest[0]))
        {
            code = 0x60 + _Decimal(rest);
            return true;
        }
        constexpr sKeyName kPadKeys[] = {{"*", 0x6A}, {"+", 0x6B}, {"-", 0x6D}, {".", 0x6E},
                                         {"/", 0x6F}};
        for (const sKeyName& pad : kPadKeys)
            if (rest.find(pad.name) != std::string_view::npos)
            {
                code = pad.code;
                return true;
            }
    }
    return false;
}

// "Control x = 0x00001234 0x5" binds 0x58 with the control flag to type 0x1234 and data1 5, with
// data2 and data3 left at 0.
void _ParseAcceleratorLine(std::string_view line, tPXKeyAcceleratorTable& table)
{
    line = _Trim(line);
    // A line that starts with ";" is a comment, so a binding that begins with that key has to use
    // the word "semicolon".
    if (line.empty() || line[0] == ';' || line.substr(0, 2) == "//")
        return;
    const size_t hex = line.find("0x");
    const size_t equals = line.find('=');
    if (hex == std::string_view::npos || equals == std::string_view::npos)
        return;
    std::string_view keyPart = line.substr(0, equals);
    std::string_view valuePart = line.substr(equals + 1);
    // A second "=" before the numbers is the separator, so that the equals key itself can be
    // named: the blank before it goes with it.
    const size_t second = line.find('=', equals + 1);
    if (second != std::string_view::npos && second < hex)
    {
        // In "Control = = 0x10" the signs stand at 8 and 10: the key part becomes the first nine
        // characters, "Control =", and the value part " 0x10".
        keyPart = line.substr(0, second - 1);
        valuePart = line.substr(second + 1);
    }
    Uint32 key = 0;
    if (!PXParseKeyDescription(keyPart.data(), keyPart.size(), key))
        return;
    // Everything from the first quote on is cut off, so that a "0x" inside quoted text is not
    // taken for a word.
    valuePart = valuePart.substr(0, valuePart.find('"'));
    Uint32 words[kAcceleratorWords] = {};
    size_t filled = 0;
    // Tokens without "0x" are skipped and take up no word. The copy into a string supplies the
    // terminator that a view lacks.
    for (std::string_view token : _SplitAtBlanks(valuePart))
        if (filled < kAcceleratorWords && token.substr(0, 2) == "0x")
            words[filled++] = PXHexToUint32(std::string(token).c_str());
    KWTickMessage entry;
    entry.type = words[0];
    entry.data1 = words[1];
    entry.data2 = words[2];
    entry.data3 = words[3];
    table.emplace(key, entry);
}

} // namespace

// Modifier words set flags, the last word that names a key sets the code, and unknown words are
// passed over. "Control Shift x up" gives 0x58 with the control, shift and release flags.
bool PXParseKeyDescription(const char* text, size_t length, Uint32& key)
{
    bool haveCode = false;
    bool release = false;
    Uint32 code = 0;
    Uint32 flags = 0;
    for (std::string_view piece : _SplitAtBlanks(std::string_view(text, length)))
    {
        std::string token(_Trim(piece));
        for (char& c : token)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        // "up" and "down" are directions only after a key has been named. Before that they name
        // the arrow keys, so "up up" is the release of the up arrow.
        if (haveCode && (token == "down" || token == "up"))
        {
            release = token == "up";
            continue;
        }
        if (token == "control")
            flags |= kPXKeyControl;
        else if (token == "shift")
            flags |= kPXKeyShift;
        else if (token == "alt")
            flags |= kPXKeyAlt;
        else if (_KeyCodeOfName(token, code))
            haveCode = true;
    }
    // A modifier alone names its own key.
    if (!haveCode)
    {
        // Control is preferred, then shift, then alt. The chosen one loses its flag because it is
        // now the key, while the others keep theirs: "Control Shift" gives 0x11 with the shift
        // flag.
        if (flags & kPXKeyControl)
        {
            code = 0x11;
            flags &= ~kPXKeyControl;
        }
        else if (flags & kPXKeyShift)
        {
            code = 0x10;
            flags &= ~kPXKeyShift;
        }
        else if (flags & kPXKeyAlt)
        {
            code = 0x12;
            flags &= ~kPXKeyAlt;
        }
        else
            return false;
    }
    key = code | flags | (release ? kPXKeyRelease : 0);
    return true;
}

void PXParseKeyAccelerators(const char* text, size_t length, tPXKeyAcceleratorTable& table)
{
    size_t start = 0;
    // The loop goes one step past the text, so that a last line without a line end is parsed too;
    // text[length] itself is not read. The empty stretch between "\r" and "\n" is skipped below.
    for (size_t at = 0; at <= length; ++at)
    {
        if (at < length && text[at] != '\r' && text[at] != '\n')
            continue;
        if (at > start)
            _ParseAcceleratorLine(std::string_view(text + start, at - start), table);
        start = at + 1;
    }
}

bool cPXWinKeyAcceleratorRes::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kPXWinKeyAcceleratorResIID)
    {
        *out = static_cast<cIPXWinKeyAcceleratorRes*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResourceBase::QueryInterface(iid, out);
}

// The table stays as it is, so one cached resource can fill several accelerators. A null
// accelerator is accepted and also gives true.
bool cPXWinKeyAcceleratorRes::CopyTo(cIPXWinKeyAccelerator* accelerator)
{
    if (accelerator)
        for (const auto& [key, entry] : mTable)
            accelerator->AddBinding(key, entry);
    return true;
}

bool cPXWinKeyAcceleratorRes::Read(cIKWDBTypedRecord* record)
{
    if (!record)
        return true;
    std::string text;
    char byte = 0;
    // The length is not asked for: bytes are taken one at a time until the record gives no more. A
    // second Read adds to the table, and keys already there keep their first entry.
    while (record->ReadBytes(&byte, 1))
        text.push_back(byte);
    PXParseKeyAccelerators(text.data(), text.size(), mTable);
    return true;
}

bool cPXWinKeyAcceleratorRes::GetClassName(cIKWString& out)
{
    out.FromChar("cPXWinKeyAcceleratorRes");
    return true;
}

cIKWUnknown* cPXWinKeyAcceleratorResFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow)
                                                        cPXWinKeyAcceleratorResFactory);
}

bool cPXWinKeyAcceleratorResFactory::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (type != kPXWinKeyAcceleratorResType)
        return false;
    cPXWinKeyAcceleratorRes* created = new (std::nothrow) cPXWinKeyAcceleratorRes;
    if (!created)
        return false;
    // The creation hold goes when this returns, so a refused interface frees the resource.
    const cKWRefPtr<cPXWinKeyAcceleratorRes> resource = created;
    return static_cast<cIPXWinKeyAcceleratorRes*>(resource.get())->QueryInterface(iid, out);
}

bool cPXWinKeyAcceleratorResFactory::ReadResourceData(cIKWPersistResource* resource,
                                                      cIKWDBTypedRecord* record)
{
    cKWRefPtr<cIPXWinKeyAcceleratorRes> accelerators;
    void* raw = nullptr;
    if (!resource || !resource->QueryInterface(kPXWinKeyAcceleratorResIID, &raw))
        return false;
    // Attach takes over the reference that QueryInterface added, so it is dropped once when this
    // returns.
    accelerators.Attach(static_cast<cIPXWinKeyAcceleratorRes*>(raw));
    return accelerators->Read(record);
}

bool cPXWinKeyAcceleratorResFactory::WriteResourceData(cIKWPersistResource* resource,
                                                       cIKWDBTypedRecord* record)
{
    void* raw = nullptr;
    if (!resource || !resource->QueryInterface(kPXWinKeyAcceleratorResIID, &raw))
        return false;
    cKWRefPtr<cIPXWinKeyAcceleratorRes> accelerators;
    accelerators.Attach(static_cast<cIPXWinKeyAcceleratorRes*>(raw));
    return accelerators->Write(record);
}
