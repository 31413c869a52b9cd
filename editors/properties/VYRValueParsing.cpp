#include "editors/properties/VYRValueParsing.h"

#include "editors/properties/cVYRIngredConfig.h"
#include "util/PXNumbers.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace
{

struct sTypeName
{
    const char* name;
    Uint16 type;
};

constexpr sTypeName kTypeNames[] = {
    {"BOOL", cKWVariant::kTypeBool},       {"UINT8", cKWVariant::kTypeUint8},
    {"SINT8", cKWVariant::kTypeSint8},     {"UINT16", cKWVariant::kTypeUint16},
    {"SINT16", cKWVariant::kTypeSint16},   {"UINT32", cKWVariant::kTypeUint32},
    {"SINT32", cKWVariant::kTypeSint32},   {"SINT64", cKWVariant::kTypeSint64},
    {"FLOAT32", cKWVariant::kTypeFloat32}, {"STRING", cKWVariant::kTypeString},
};

// The C library's decimal rule, kept to 32 bits as the configuration's numbers are.
Sint32 _SignedFromText(const char* text)
{
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<Sint32>(static_cast<Uint32>(static_cast<unsigned long long>(value)));
}

bool _BoolFromText(cPXString text)
{
    text.MakeUpper();
    if (text.ToChar()[0] == 'T')
        return true;
    return PXStrToUint32(text.ToChar()) != 0;
}

bool _HasReader(Uint16 type)
{
    switch (type)
    {
        case cKWVariant::kTypeBool:
        case cKWVariant::kTypeUint8:
        case cKWVariant::kTypeSint8:
        case cKWVariant::kTypeUint16:
        case cKWVariant::kTypeSint16:
        case cKWVariant::kTypeUint32:
        case cKWVariant::kTypeSint32:
        case cKWVariant::kTypeSint64:
        case cKWVariant::kTypeFloat32:
            return true;
        default:
            return false;
    }
}

template <typename tElement>
void _SetElements(cKWVariant& variant, Uint16 type, const std::vector<cPXString>& texts,
                  tElement (*read)(const cPXString&))
{
    // Not a vector: its bool form keeps no array of bools.
    std::unique_ptr<tElement[]> elements(new tElement[texts.size()]);
    for (size_t index = 0; index < texts.size(); ++index)
        elements[index] = read(texts[index]);
    variant.SetArray(static_cast<Uint16>(0x8000 | type), elements.get(),
                     static_cast<Uint32>(texts.size()));
}

bool _ReadBool(const cPXString& text)
{
    return _BoolFromText(text);
}
Uint8 _ReadUint8(const cPXString& text)
{
    return static_cast<Uint8>(PXStrToUint32(text.ToChar()));
}
Uint16 _ReadUint16(const cPXString& text)
{
    return static_cast<Uint16>(PXStrToUint32(text.ToChar()));
}
Uint32 _ReadUint32(const cPXString& text)
{
    return PXStrToUint32(text.ToChar());
}
Sint8 _ReadSint8(const cPXString& text)
{
    return static_cast<Sint8>(static_cast<Uint8>(_SignedFromText(text.ToChar())));
}
Sint16 _ReadSint16(const cPXString& text)
{
    return static_cast<Sint16>(static_cast<Uint16>(_SignedFromText(text.ToChar())));
}
Sint32 _ReadSint32(const cPXString& text)
{
    return _SignedFromText(text.ToChar());
}
Sint64 _ReadSint64(const cPXString& text)
{
    return _SignedFromText(text.ToChar());
}
Float32 _ReadFloat32(const cPXString& text)
{
    return static_cast<Float32>(PXAtof(text.ToChar()));
}

// The elements of an array text: each but the last up to its first blank, the last the rest.
std::vector<cPXString> _SplitElements(cPXString text, Uint32 count)
{
    std::vector<cPXString> elements;
    elements.reserve(count);
    for (Uint32 index = 0; index + 1 < count; ++index)
    {
        text.TrimLeft();
        elements.push_back(text.ExtractToken(" "));
    }
    text.Trim();
    elements.push_back(text);
    return elements;
}

void _SetScalar(cKWVariant& variant, Uint16 type, const cPXString& text)
{
    switch (type)
    {
        case cKWVariant::kTypeBool:
            variant.SetBool(_ReadBool(text));
            break;
        case cKWVariant::kTypeUint8:
            variant.SetUint8(_ReadUint8(text));
            break;
        case cKWVariant::kTypeSint8:
            variant.SetSint8(_ReadSint8(text));
            break;
        case cKWVariant::kTypeUint16:
            variant.SetUint16(_ReadUint16(text));
            break;
        case cKWVariant::kTypeSint16:
            variant.SetSint16(_ReadSint16(text));
            break;
        case cKWVariant::kTypeUint32:
            variant.SetUint32(_ReadUint32(text));
            break;
        case cKWVariant::kTypeSint32:
            variant.SetSint32(_ReadSint32(text));
            break;
        case cKWVariant::kTypeSint64:
            variant.SetSint64(_ReadSint64(text));
            break;
        case cKWVariant::kTypeFloat32:
            variant.SetFloat32(_ReadFloat32(text));
            break;
        default:
            break;
    }
}

void _SetArray(cKWVariant& variant, Uint16 type, const std::vector<cPXString>& texts)
{
    switch (type)
    {
        case cKWVariant::kTypeBool:
            _SetElements(variant, type, texts, _ReadBool);
            break;
        case cKWVariant::kTypeUint8:
            _SetElements(variant, type, texts, _ReadUint8);
            break;
        case cKWVariant::kTypeSint8:
            _SetElements(variant, type, texts, _ReadSint8);
            break;
        case cKWVariant::kTypeUint16:
            _SetElements(variant, type, texts, _ReadUint16);
            break;
        case cKWVariant::kTypeSint16:
            _SetElements(variant, type, texts, _ReadSint16);
            break;
        case cKWVariant::kTypeUint32:
            _SetElements(variant, type, texts, _ReadUint32);
            break;
        case cKWVariant::kTypeSint32:
            _SetElements(variant, type, texts, _ReadSint32);
            break;
        case cKWVariant::kTypeSint64:
            _SetElements(variant, type, texts, _ReadSint64);
            break;
        case cKWVariant::kTypeFloat32:
            _SetElements(variant, type, texts, _ReadFloat32);
            break;
        default:
            break;
    }
}

} // namespace

Uint16 VYRParsePropertyTypeName(const cPXString& name)
{
    cPXString upper(name);
    upper.Trim();
    upper.MakeUpper();
    for (const sTypeName& entry : kTypeNames)
        if (upper.IsEqual(entry.name))
            return entry.type;
    return 0;
}

bool VYRSetVariantFromText(cKWVariant& variant, Uint16 type, Sint32 count, const cPXString& text)
{
    if (type == cKWVariant::kTypeString)
    {
        variant.SetString(text);
        return true;
    }
    cPXString trimmed(text);
    trimmed.TrimLeft();
    // The count comes from the file: the lowest int has no absolute value of its own.
    const Sint64 elements = count < 0 ? -static_cast<Sint64>(count) : count;
    if (trimmed.IsEmpty() || !_HasReader(type) || elements > kVYRMaxValueCount)
        return false;
    if (count == 1)
        _SetScalar(variant, type, trimmed);
    else
        _SetArray(variant, type, _SplitElements(trimmed, static_cast<Uint32>(elements)));
    return true;
}

cPXString VYRReadCsvField(cPXString& line)
{
    line.TrimLeft();
    if (line.IsEmpty())
        return cPXString();
    if (line.ToChar()[0] == '"')
    {
        line.Erase(0, 1);
        cPXString field;
        if (!line.ExtractToken(field, "\""))
            return cPXString();
        cPXString skipped;
        line.ExtractToken(skipped, ",");
        return field;
    }
    // No text before a comma: the field is the whole line, which stays.
    const Sint32 comma = line.Find(',');
    if (comma <= 0)
        return line;
    return line.ExtractToken(",");
}

void VYRReadResKeyDefaultsEntry(const cPXString& name, const cPXString& value)
{
    VYRReadResKeyDefaultsEntry(name, value, VYRGetIngredConfig());
}

void VYRReadResKeyDefaultsEntry(const cPXString& name, const cPXString& value,
                                cVYRIngredConfig& into)
{
    const Uint32 id = PXStrToUint32(name.ToChar());
    cPXString text(value);
    text.TrimLeft();
    if (text.IsEmpty())
        return;
    cKWVariant words;
    if (!VYRSetVariantFromText(words, cKWVariant::kTypeUint32, 4, text))
        return;
    const Uint32* w = words.GetUint32Array();
    // The file gives the key in the order of a key value: type, group, instance.
    into.SetResKeyDefaults(id, {w[0], {w[1], w[2], w[3]}});
}

bool VYRIsValueText(Uint16 type, const char* text)
{
    std::string_view word(text ? text : "");
    while (!word.empty() && (word.front() == ' ' || word.front() == '\t'))
        word.remove_prefix(1);
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t'))
        word.remove_suffix(1);
    const auto same = [&word](std::string_view other)
    {
        return word.size() == other.size() &&
               std::equal(word.begin(), word.end(), other.begin(),
                          [](char a, char b) { return (a | 0x20) == b; });
    };
    // A whole number that fits: a decimal one between lowest and highest, a hexadecimal one (a
    // bit pattern) up to bits.
    const auto whole = [&word](Sint64 lowest, Uint64 highest, Uint64 bits)
    {
        std::string_view digits = word;
        const bool negative = !digits.empty() && digits.front() == '-';
        if (negative || (!digits.empty() && digits.front() == '+'))
            digits.remove_prefix(1);
        int base = 10;
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] | 0x20) == 'x')
        {
            digits.remove_prefix(2);
            base = 16;
        }
        Uint64 magnitude = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            return false;
        if (negative)
            return base == 10 && magnitude <= Uint64(-(lowest + 1)) + 1;
        return magnitude <= (base == 16 ? bits : highest);
    };
    switch (type & ~cKWVariant::kTypeArray)
    {
        case cKWVariant::kTypeBool:
            return same("true") || same("false") ||
                   whole(std::numeric_limits<Sint64>::min(), std::numeric_limits<Uint64>::max(),
                         std::numeric_limits<Uint64>::max());
        case cKWVariant::kTypeUint8:
            return whole(std::numeric_limits<Sint8>::min(), 0xff, 0xff);
        case cKWVariant::kTypeSint8:
            return whole(std::numeric_limits<Sint8>::min(), 0x7f, 0xff);
        case cKWVariant::kTypeUint16:
            return whole(std::numeric_limits<Sint16>::min(), 0xffff, 0xffff);
        case cKWVariant::kTypeSint16:
            return whole(std::numeric_limits<Sint16>::min(), 0x7fff, 0xffff);
        case cKWVariant::kTypeUint32:
            return whole(std::numeric_limits<Sint32>::min(), 0xffffffff, 0xffffffff);
        case cKWVariant::kTypeSint32:
            return whole(std::numeric_limits<Sint32>::min(), 0x7fffffff, 0xffffffff);
        case cKWVariant::kTypeUint64:
        case cKWVariant::kTypeSint64:
            return whole(std::numeric_limits<Sint64>::min(), std::numeric_limits<Uint64>::max(),
                         std::numeric_limits<Uint64>::max());
        case cKWVariant::kTypeFloat32:
        {
            const std::string copy(word);
            char* end = nullptr;
            errno = 0;
            const double value = copy.empty() ? 0.0 : std::strtod(copy.c_str(), &end);
            return !copy.empty() && end == copy.c_str() + copy.size() && errno == 0 &&
                   std::isfinite(value) &&
                   std::fabs(value) <= double(std::numeric_limits<float>::max()) &&
                   copy.find_first_of("xXnNiI") == std::string::npos;
        }
        default:
            return true;
    }
}
