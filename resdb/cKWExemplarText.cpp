/*
 * Turns a cKWVariant into its "Type:count:{elements" text and back. Both directions take the type
 * names from kTypeNames and treat strings on a path of their own; numbers and Bools pass one by
 * one through _AppendElement when written and _ReadElement when read, both working on raw element
 * bytes. Writer and reader must be changed together: FormatFloat32 even calls _ReadFloat32 to find
 * out how many digits a number needs.
 */
#include "resdb/cKWExemplarText.h"

#include "util/PXFormat.h"
#include "util/PXNumbers.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

namespace
{

struct cTypeName
{
    const char* name;
    Uint16 type;
};

// The element types of the text form; a string is written and read apart from them.
constexpr cTypeName kTypeNames[] = {
    {"Bool", cKWVariant::kTypeBool},     {"Uint8", cKWVariant::kTypeUint8},
    {"Sint8", cKWVariant::kTypeSint8},   {"Uint16", cKWVariant::kTypeUint16},
    {"Sint16", cKWVariant::kTypeSint16}, {"Uint32", cKWVariant::kTypeUint32},
    {"Sint32", cKWVariant::kTypeSint32}, {"Uint64", cKWVariant::kTypeUint64},
    {"Sint64", cKWVariant::kTypeSint64}, {"Float32", cKWVariant::kTypeFloat32},
    {"String", cKWVariant::kTypeString},
};

// Null stands for a type without a text form. The array bit must be masked off first, since the
// table holds bare element types.
const char* _NameOf(Uint16 type)
{
    for (const cTypeName& entry : kTypeNames)
    {
        if (entry.type == type)
            return entry.name;
    }
    return nullptr;
}

bool _TypeOf(const std::string& name, Uint16& type)
{
    for (const cTypeName& entry : kTypeNames)
    {
        if (name == entry.name)
        {
            type = entry.type;
            return true;
        }
    }
    return false;
}

const char* _SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// Straight to the nearest Float32, as strtof reads it in the C locale: through a double the
// value would be rounded twice. Infinities and NaN read back as they are written.
Float32 _ReadFloat32(const char* text)
{
    // std::from_chars accepts neither leading white space nor a plus sign, so both are passed over
    // by hand.
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '+')
        ++text;
    const char* end = text + std::strlen(text);
    Float32 value = 0;
    const auto result = std::from_chars(text, end, value);
    // A number out of range leaves value at its initial 0, so PXAtof reads it instead. Text that
    // holds no number gives 0; a comma after the number just ends it.
    if (result.ec == std::errc::result_out_of_range)
        return static_cast<Float32>(PXAtof(text));
    return result.ec == std::errc() ? value : 0.0f;
}

int _DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// The text form's own number rule: hexadecimal after "0x" or "0X" or when a letter a-f comes
// before the first character that is no hex digit, else decimal; no sign and no blanks; reading
// stops at the first character that is not part of the number and wraps modulo 2^32.
Uint32 _ReadUint32(const char* text)
{
    bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex)
        text += 2;
    // Looks ahead for a letter without consuming anything: "12ab" is read as hexadecimal and gives
    // 4779, while "12,ab" gives 12 because the comma ends the search.
    for (const char* p = text; !hex && _DigitValue(*p) >= 0; ++p)
        hex = _DigitValue(*p) > 9;
    const Uint32 base = hex ? 16 : 10;
    Uint32 value = 0;
    for (int digit; (digit = _DigitValue(*text)) >= 0 && static_cast<Uint32>(digit) < base; ++text)
        value = value * base + static_cast<Uint32>(digit);
    return value;
}

// Compares bits, not values: 0 and -0 are equal under == but have to count as different here, or a
// lost sign would go unnoticed.
bool _SameFloat(Float32 a, Float32 b)
{
    return std::bit_cast<Uint32>(a) == std::bit_cast<Uint32>(b);
}

// std::to_chars gives the fewest digits that identify the value in its own type T, here without an
// exponent. It writes no terminating zero, so the string is built from the end pointer it returns.
template <typename T>
std::string _Shortest(T value)
{
    char digits[512];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    return std::string(digits, result.ptr);
}

// One element of the given type at p, stored in its own width.
void _ReadElement(const char* p, Uint16 type, void* slot)
{
    // Signed and unsigned types of one width share a case, as the bits to store are the same.
    switch (type)
    {
        case cKWVariant::kTypeBool:
        {
            p = _SkipBlanks(p);
            static constexpr char kTrue[] = "true";
            bool value = true;
            // Matches "true" in upper or lower case as a prefix; anything else, "1" included, is
            // false. The loop stops at the first mismatch, so a text that ends early is not read
            // past its terminator.
            for (size_t i = 0; i + 1 < sizeof kTrue && value; ++i)
                value = (p[i] | 0x20) == kTrue[i];
            *static_cast<Uint8*>(slot) = value ? 1 : 0;
            break;
        }
        case cKWVariant::kTypeUint8:
        case cKWVariant::kTypeSint8:
            *static_cast<Uint8*>(slot) = static_cast<Uint8>(_ReadUint32(p));
            break;
        case cKWVariant::kTypeUint16:
        case cKWVariant::kTypeSint16:
        {
            // Keeps the low 16 bits, which undoes the writer's sign extension: Sint16 -2 is
            // written as 0xfffffffe and comes back as 0xfffe.
            const Uint16 value = static_cast<Uint16>(_ReadUint32(p));
            std::memcpy(slot, &value, sizeof value);
            break;
        }
        case cKWVariant::kTypeUint32:
        case cKWVariant::kTypeSint32:
        {
            const Uint32 value = _ReadUint32(p);
            std::memcpy(slot, &value, sizeof value);
            break;
        }
        case cKWVariant::kTypeUint64:
        case cKWVariant::kTypeSint64:
        {
            const Uint64 value = PXHexToUint64(p);
            std::memcpy(slot, &value, sizeof value);
            break;
        }
        default:
        {
            const Float32 value = _ReadFloat32(p);
            std::memcpy(slot, &value, sizeof value);
            break;
        }
    }
}

void _SetScalar(cKWVariant& out, Uint16 type, const Uint8* slot)
{
    // The bytes go to the front of a zeroed Uint64, so on a little-endian machine a narrow element
    // arrives zero-extended and the casts below pick out its value. The element size must not
    // exceed 8 bytes.
    Uint64 bits = 0;
    std::memcpy(&bits, slot, cKWVariant::GetElementSize(type));
    switch (type)
    {
        case cKWVariant::kTypeBool:
            out.SetBool(bits != 0);
            break;
        case cKWVariant::kTypeUint8:
            out.SetUint8(static_cast<Uint8>(bits));
            break;
        case cKWVariant::kTypeSint8:
            out.SetSint8(static_cast<Sint8>(bits));
            break;
        case cKWVariant::kTypeUint16:
            out.SetUint16(static_cast<Uint16>(bits));
            break;
        case cKWVariant::kTypeSint16:
            out.SetSint16(static_cast<Sint16>(bits));
            break;
        case cKWVariant::kTypeUint32:
            out.SetUint32(static_cast<Uint32>(bits));
            break;
        case cKWVariant::kTypeSint32:
            out.SetSint32(static_cast<Sint32>(bits));
            break;
        case cKWVariant::kTypeUint64:
            out.SetUint64(bits);
            break;
        case cKWVariant::kTypeSint64:
            out.SetSint64(static_cast<Sint64>(bits));
            break;
        default:
            out.SetFloat32(std::bit_cast<Float32>(static_cast<Uint32>(bits)));
            break;
    }
}

// One element of type type at p in its text, followed by the separator.
bool _AppendElement(std::string& out, Uint16 type, const Uint8* p, bool last)
{
    Uint64 bits = 0;
    std::memcpy(&bits, p, cKWVariant::GetElementSize(type));
    const char* separator = last ? "" : ",";
    switch (type)
    {
        case cKWVariant::kTypeBool:
            PXFormat(out, "%s%s", bits ? "True" : "False", separator);
            return true;
        case cKWVariant::kTypeUint8:
            PXFormat(out, "0x%02x%s", static_cast<unsigned>(bits & 0xFF), separator);
            return true;
        case cKWVariant::kTypeSint8:
            // The cast to Sint8 widens with the sign, and %02x is a minimum width, so -2 becomes
            // 0xfffffffe rather than 0xfe; _ReadElement drops the upper bits again.
            PXFormat(out, "0x%02x%s", static_cast<unsigned>(static_cast<Sint8>(bits)), separator);
            return true;
        case cKWVariant::kTypeUint16:
            PXFormat(out, "0x%04x%s", static_cast<unsigned>(bits & 0xFFFF), separator);
            return true;
        case cKWVariant::kTypeSint16:
            PXFormat(out, "0x%04x%s", static_cast<unsigned>(static_cast<Sint16>(bits)), separator);
            return true;
        case cKWVariant::kTypeUint32:
        case cKWVariant::kTypeSint32:
            PXFormat(out, "0x%08x%s", static_cast<unsigned>(bits), separator);
            return true;
        case cKWVariant::kTypeUint64:
        case cKWVariant::kTypeSint64:
            // Only the last element carries the prefix.
            PXFormat(out, last ? "0x%08x%08x" : "%08x%08x,", static_cast<unsigned>(bits >> 32),
                     static_cast<unsigned>(bits));
            return true;
        default:
        {
            out +=
                cKWExemplarText::FormatFloat32(std::bit_cast<Float32>(static_cast<Uint32>(bits)));
            out += separator;
            return true;
        }
    }
}

} // namespace

std::string cKWExemplarText::FormatFloat32(Float32 value)
{
    std::string text;
    // The sign of a NaN is kept, as C99 writes it, so that it reads back with its sign.
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    PXFormat(text, "%f", value);
    if (std::isinf(value))
        return text;
    // Stops at the decimal point at the latest, so the zeros of a whole number stay: 100 goes from
    // "100.000000" to "100." and then to "100".
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    if (text.find_first_not_of("0.") == std::string::npos)
        text.assign(1, '0');
    // Six decimals lose small numbers and fine fractions; those get the digits they need.
    if (!_SameFloat(_ReadFloat32(text.c_str()), value))
        text = _Shortest(value);
    // For 1e-10 the "%f" text shrinks to "0", which reads back as 0, so _Shortest has written
    // "0.0000000001" by now. Should even those digits give another number, the longer ones of the
    // Float64 are used.
    if (!_SameFloat(_ReadFloat32(text.c_str()), value))
        text = _Shortest(static_cast<Float64>(value));
    return text;
}

bool cKWExemplarText::FormatValue(const cKWVariant& value, std::string& out)
{
    const Uint16 type = value.GetType();
    // Built aside and appended at the end, so that a refusal halfway leaves out as it was.
    std::string text;
    if (type == cKWVariant::kTypeString)
    {
        const char* chars = value.GetCharArray();
        const Uint32 count = value.GetCount();
        // ParseValue takes a string up to its first "}" and stops at a zero byte, and the form is
        // read by lines, so these characters could not come back.
        if (std::any_of(chars, chars + count,
                        [](char c) { return c == '}' || c == '\r' || c == '\n' || c == '\0'; }))
            return false;
        // The count is written as 0, not as the length, and ParseValue ignores it for strings.
        // Quotes inside are not escaped; reading takes one off at each end, so inner ones survive.
        text = "String:0:{\"";
        text.append(chars, count);
        text += '"';
        out += text;
        return true;
    }
    const Uint16 element = type & ~cKWVariant::kTypeArray;
    const char* name = _NameOf(element);
    if (!name)
        return false;
    if (!value.IsArray())
    {
        // Count 0 marks a single value: Uint32 42 becomes "Uint32:0:{0x0000002a". The closing
        // brace is left to the caller.
        PXFormat(text, "%s:0:{", name);
        if (!_AppendElement(text, type, value.GetUint8Address(), true))
            return false;
        out += text;
        return true;
    }
    const Uint32 count = value.GetCount();
    PXFormat(text, "%s:%d:{", name, static_cast<int>(count));
    const Uint8* data = static_cast<const Uint8*>(value.GetArrayData());
    const Uint32 size = cKWVariant::GetElementSize(type);
    for (Uint32 i = 0; i < count; ++i)
    {
        if (!_AppendElement(text, element, data + static_cast<size_t>(i) * size, i + 1 == count))
            return false;
    }
    out += text;
    return true;
}

bool cKWExemplarText::ParseValue(const std::string& text, cKWVariant& out, const char*& problem)
{
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos)
    {
        problem = "value without its type and count";
        return false;
    }
    Uint16 type = 0;
    if (!_TypeOf(text.substr(0, first), type))
    {
        problem = "unknown value type";
        return false;
    }
    const Uint32 count = PXStrToUint32(text.c_str() + first + 1);
    const char* rest = text.c_str() + second + 1;
    if (*rest != '{')
    {
        problem = "value without its opening brace";
        return false;
    }
    ++rest;

    if (type == cKWVariant::kTypeString)
    {
        const char* end = std::strchr(rest, '}');
        std::string chars(rest, end ? end : rest + std::strlen(rest));
        // Blanks go first and the quotes after them, so blanks within the quotes are kept. Either
        // quote may be missing; a lone one is gone after the first test, which is why emptiness is
        // tested again.
        const size_t begin = chars.find_first_not_of(" \t");
        chars = begin == std::string::npos
                    ? ""
                    : chars.substr(begin, chars.find_last_not_of(" \t") - begin + 1);
        if (!chars.empty() && chars.front() == '"')
            chars.erase(0, 1);
        if (!chars.empty() && chars.back() == '"')
            chars.pop_back();
        out.SetString(chars.data(), static_cast<Uint32>(chars.size()));
        return true;
    }
    if (count == 0)
    {
        Uint8 slot[8] = {};
        _ReadElement(rest, type, slot);
        _SetScalar(out, type, slot);
        return true;
    }
    // The text must hold every element before any room is made for them.
    if (static_cast<Uint64>(std::count(rest, rest + std::strlen(rest), ',')) + 1 < count)
    {
        // One comma makes room for two elements, so "Uint8:3:{1,2" is refused, 2 being less than
        // 3. A huge count in a short text is stopped here too; surplus elements are ignored.
        problem = "fewer array elements than its count";
        return false;
    }
    cKWVariant array;
    if (!array.SetArray(static_cast<Uint16>(cKWVariant::kTypeArray | type), nullptr, count))
    {
        problem = "no memory for the array";
        return false;
    }
    Uint8* data = static_cast<Uint8*>(array.GetArrayData());
    const Uint32 size = cKWVariant::GetElementSize(type);
    for (Uint32 i = 0; i < count; ++i)
    {
        // _ReadUint32 takes no leading blanks, so they are skipped here. An empty Uint32 between
        // two commas reads as 0.
        _ReadElement(_SkipBlanks(rest), type, data + static_cast<size_t>(i) * size);
        rest = std::strchr(rest, ',');
        if (rest)
            ++rest;
        else
            rest = "";
    }
    out.Assign(array);
    return true;
}
