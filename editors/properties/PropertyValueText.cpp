/*
 * Turns a property's variant value into text for display. PropertyValueText looks up how the
 * property is to be shown and sends the value to a table of names, a key text, a formatter object
 * or VYRPlainValueText. The plain path goes by the variant's type and uses a configured printf
 * format if VYRIsFormatForType accepts it, otherwise a default. Lists go through _JoinElements,
 * which asks a callback for each element's text, and the paths that need more than the
 * configuration offers fall back to the plain text.
 */
#include "editors/properties/PropertyValueText.h"

#include "editors/properties/VYRKeyTexts.h"
#include "editors/properties/cIVYRPropertyValueText.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "framework/cIKWCOM.h"
#include "util/cIKWString.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Tells which argument printf gets for an element: an int, a double or a text. With kFormatNone no
// configured format is accepted.
enum eFormatKind
{
    kFormatNone,
    kFormatInteger,
    kFormatFloat,
    kFormatText,
};

// The mask drops the list bit, so 0x8006 is judged by its element type, Uint32. The string type is
// compared unmasked, since its whole value has to match.
eFormatKind _FormatKindOf(Uint16 type)
{
    switch (type & 0x7fff)
    {
        case cKWVariant::kTypeUint8:
        case cKWVariant::kTypeSint8:
        case cKWVariant::kTypeUint16:
        case cKWVariant::kTypeSint16:
        case cKWVariant::kTypeUint32:
        case cKWVariant::kTypeSint32:
        case cKWVariant::kTypeChar:
            return kFormatInteger;
        case cKWVariant::kTypeFloat32:
            return kFormatFloat;
        default:
            return type == cKWVariant::kTypeString ? kFormatText : kFormatNone;
    }
}

// Declared apart from its body to carry the attribute, which lets the compiler check literal
// formats: the format is parameter 1 and its arguments start at 2.
std::string _Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats twice: the first pass has no buffer and returns the length, the second writes into a
// string of that size. An error, which gives a negative length, yields an empty text.
std::string _Formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    // The extra 1 is for the terminator, which lands on the string's own closing zero.
    if (size > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

// The format is checked before any use, so a format from the file reads only its one element.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
#endif
// The value is passed through variable arguments unconverted, so its type has to match the
// format's conversion. Callers hand over an int, a double or a text.
template <typename tValue>
std::string _Apply(const char* format, tValue value)
{
    return _Formatted(format, value);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

const char* _DefaultFormat(Uint16 type)
{
    switch (type & 0x7fff)
    {
        case cKWVariant::kTypeUint8:
            return "0x%02X";
        case cKWVariant::kTypeUint16:
            return "0x%04X";
        case cKWVariant::kTypeUint32:
            return "0x%08X";
        case cKWVariant::kTypeSint8:
        case cKWVariant::kTypeSint16:
        case cKWVariant::kTypeSint32:
            return "%d";
        case cKWVariant::kTypeFloat32:
            return "%f";
        case cKWVariant::kTypeChar:
            return "%c";
        default:
            return nullptr;
    }
}

// An integer element as the int that printf takes for it.
int _IntegerAt(const cKWVariant& value, Uint32 index)
{
    // A list is read by index; a single value is read through its address and ignores the index.
    const bool array = value.IsArray();
    switch (value.GetType() & 0x7fff)
    {
        case cKWVariant::kTypeUint8:
            return array ? value.GetUint8Array()[index] : *value.GetUint8Address();
        case cKWVariant::kTypeSint8:
            return array ? value.GetSint8Array()[index] : *value.GetSint8Address();
        case cKWVariant::kTypeUint16:
            return array ? value.GetUint16Array()[index] : *value.GetUint16Address();
        case cKWVariant::kTypeSint16:
            return array ? value.GetSint16Array()[index] : *value.GetSint16Address();
        case cKWVariant::kTypeUint32:
            // The cast keeps the bits on their way through int: 0xFFFFFFFF becomes -1, and "%08X"
            // prints it as FFFFFFFF again.
            return static_cast<int>(array ? value.GetUint32Array()[index]
                                          : *value.GetUint32Address());
        case cKWVariant::kTypeSint32:
            return array ? value.GetSint32Array()[index] : *value.GetSint32Address();
        case cKWVariant::kTypeChar:
            return array ? value.GetCharArray()[index] : *value.GetCharAddress();
        default:
            return 0;
    }
}

// Each element's text, joined by ", ".
template <typename tText>
void _JoinElements(const cKWVariant& value, cIKWString& out, tText text)
{
    // A single value counts as a list of one. An empty list gives an empty text.
    const Uint32 count = value.IsArray() ? value.GetCount() : 1;
    std::string joined;
    for (Uint32 index = 0; index < count; ++index)
    {
        if (index > 0)
            joined += ", ";
        joined += text(index);
    }
    // The length is passed along because "%c" on a zero character puts a terminator inside the
    // text.
    out.FromChar(joined.c_str(), static_cast<Uint32>(joined.size()));
}

template <typename tNames, typename tElement>
void _NamesText(const cKWVariant& value, const tNames& names, cIKWString& out, tElement element)
{
    _JoinElements(value, out,
                  [&](Uint32 index) -> std::string
                  {
                      const auto found = names.find(element(index));
                      return found == names.end() ? "???" : found->second.ToChar();
                  });
}

// Asks the framework for an object of the given class that can write the text. False means there
// was no such object or it declined, and the caller then writes the plain text.
bool _FormatterText(Uint32 classId, Uint32 propertyId, const cKWVariant& value, cIKWString& out)
{
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    if (!com || !com->GetClassObject(classId, kVYRPropertyValueTextIID, &raw) || !raw)
        return false;
    cKWRefPtr<cIVYRPropertyValueText> formatter;
    // Attach takes over the reference that came with the object, so it is released on return.
    formatter.Attach(static_cast<cIVYRPropertyValueText*>(raw));
    return formatter->FormatValue(propertyId, value, out);
}

} // namespace

// True when the format has exactly one conversion and that conversion fits the type. For a Uint32,
// "0x%08X" passes, while "%s", "%d %d" and a text without any conversion fail. A "*" width fails
// as well, because it would read a second argument.
bool VYRIsFormatForType(const char* format, Uint16 type)
{
    const eFormatKind kind = _FormatKindOf(type);
    if (!format || kind == kFormatNone)
        return false;
    int conversions = 0;
    for (const char* at = format; *at; ++at)
    {
        if (*at != '%')
            continue;
        ++at;
        // "%%" prints a percent sign and takes no argument, so it is not counted.
        if (*at == '%')
            continue;
        // The test for the end is needed because strchr also finds the closing zero of its list.
        while (*at && std::strchr("-+ #0", *at))
            ++at;
        while (*at >= '0' && *at <= '9')
            ++at;
        if (*at == '.')
            for (++at; *at >= '0' && *at <= '9'; ++at)
            {
            }
        // No length modifiers: each element is passed as an int, a double or a text.
        const char conversion = *at;
        // A format that ends right after "%" has a zero here. It fits nothing, so the function
        // returns before the loop could step past the end.
        const bool fits =
            (kind == kFormatInteger && conversion && std::strchr("diouxXc", conversion)) ||
            (kind == kFormatFloat && conversion && std::strchr("fFeEgGaA", conversion)) ||
            (kind == kFormatText && conversion == 's');
        if (!fits || ++conversions > 1)
            return false;
    }
    // Without a conversion the value would not appear in the text at all.
    return conversions == 1;
}

// Writes the value by its type alone. The format may be null, and one that does not fit the type
// is passed over in favour of the default.
void VYRPlainValueText(const cKWVariant& value, const cPXString* format, cIKWString& out)
{
    const Uint16 type = value.GetType();
    const char* own =
        format && VYRIsFormatForType(format->ToChar(), type) ? format->ToChar() : nullptr;
    // Switches on the whole type, so a list has its own case beside the single value, such as
    // 0x8009 for Sint64. Integers and characters of up to 32 bits go on to the code below.
    switch (type)
    {
        case cKWVariant::kTypeBool:
        case 0x8001:
            return _JoinElements(value, out,
                                 [&](Uint32 index) -> std::string
                                 {
                                     // Read as bytes: a value from a file may hold any byte.
                                     const Uint8 on = value.IsArray()
                                                          ? static_cast<const Uint8*>(
                                                                value.GetArrayData())[index]
                                                          : *value.GetUint8Address();
                                     return on ? "True" : "False";
                                 });
        case cKWVariant::kTypeString:
        {
            cPXString text;
            value.GetString(text);
            // The formatted text is a separate string, complete before it replaces the one it was
            // made from.
            if (own)
                text = _Apply(own, text.ToChar()).c_str();
            out.Copy(text);
            return;
        }
        // No configured format applies here: _FormatKindOf does not know the 64-bit type, as its
        // elements would not fit the int that those formats read.
        case cKWVariant::kTypeSint64:
        case 0x8009:
            return _JoinElements(value, out,
                                 [&](Uint32 index) -> std::string
                                 {
                                     const Sint64 number = value.IsArray()
                                                               ? value.GetSint64Array()[index]
                                                               : *value.GetSint64Address();
                                     return _Formatted("%" PRId64, number);
                                 });
        case cKWVariant::kTypeFloat32:
        case 0x800A:
        {
            const char* used = own ? own : "%f";
            return _JoinElements(value, out,
                                 [&](Uint32 index) -> std::string
                                 {
                                     // Widened to double, which is what printf reads for a
                                     // floating-point conversion.
                                     const double number = value.IsArray()
                                                               ? value.GetFloat32Array()[index]
                                                               : *value.GetFloat32Address();
                                     return _Apply(used, number);
                                 });
        }
        case cKWVariant::kTypeObject:
        {
            // The address is as wide as a pointer, not 32 bits.
            const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(value.GetUnknown());
            // Two hexadecimal digits for each byte of the pointer, so 16 with 8-byte pointers. The
            // "*" reads an int, hence the cast.
            const std::string text = _Formatted("Unk. ptr: 0x%0*" PRIXPTR,
                                                static_cast<int>(sizeof(address) * 2), address);
            out.FromChar(text.c_str(), static_cast<Uint32>(text.size()));
            return;
        }
        default:
            break;
    }
    const char* fallback = _DefaultFormat(type);
    const bool isArrayOfOwnType = (type & 0x8000) != 0;
    if (!fallback || type == 0x800C ||
        (isArrayOfOwnType && !value.GetArrayData() && value.GetCount()))
    {
        out.FromChar("???");
        return;
    }
    // Either format suits the int from _IntegerAt: the configured one was checked against the
    // type, and the default was chosen by it.
    const char* used = own ? own : fallback;
    _JoinElements(value, out,
                  [&](Uint32 index) -> std::string
                  { return _Apply(used, _IntegerAt(value, index)); });
}

// Picks the way a property is shown. When the value's type does not suit that way, or the property
// is not known, the plain text is used, so a value still gets some text.
void PropertyValueText(Uint32 propertyId, const cKWVariant& value, cIKWString& out)
{
    const Uint16 type = value.GetType();
    // The string type is left out of the test, so an empty string is not reported as an empty
    // list.
    if ((type & 0x8000) && type != cKWVariant::kTypeString && value.GetCount() == 0)
    {
        out.FromChar("<empty list>");
        return;
    }
    const cVYRIngredPropertyInfo* info = VYRGetIngredConfig().FindProperty(propertyId);
    if (!info)
        return VYRPlainValueText(value, nullptr, out);
    switch (info->mDisplayKind)
    {
        case kVYRDisplayPlain:
            return VYRPlainValueText(value, nullptr, out);
        case kVYRDisplayFormat:
            return VYRPlainValueText(value, &info->mDisplayFormat, out);
        case kVYRDisplayUint8Names:
        {
            // Names are looked up for a byte or a list of bytes (0x8002). Any other type would be
            // read through the wrong accessor below, so it gets the plain text.
            if (type != cKWVariant::kTypeUint8 && type != 0x8002)
                return VYRPlainValueText(value, nullptr, out);
            cVYRIngredConfig::tUint8Names names;
            VYRGetIngredConfig().GetUint8ValueNames(propertyId, names);
            return _NamesText(value, names, out,
                              [&](Uint32 index) {
                                  return value.IsArray() ? value.GetUint8Array()[index]
                                                         : *value.GetUint8Address();
                              });
        }
        case kVYRDisplayUint32Names:
        {
            // The same rule for 32-bit values, where 0x8006 is the list.
            if (type != cKWVariant::kTypeUint32 && type != 0x8006)
                return VYRPlainValueText(value, nullptr, out);
            cVYRIngredConfig::tUint32Names names;
            VYRGetIngredConfig().GetUint32ValueNames(propertyId, names);
            return _NamesText(value, names, out,
                              [&](Uint32 index) {
                                  return value.IsArray() ? value.GetUint32Array()[index]
                                                         : *value.GetUint32Address();
                              });
        }
        case kVYRDisplayKeyName:
            return VYRResKeyFileNameText(out, value);
        case kVYRDisplayStringKey:
            return VYRStringResKeyText(out, value);
        case kVYRDisplayExemplarKey:
            return VYRExemplarResKeyText(out, value);
        default:
            // Any other display kind is itself the class id of a formatter object. If that yields
            // no text, the plain one is written.
            if (!_FormatterText(info->mDisplayKind, propertyId, value, out))
                VYRPlainValueText(value, nullptr, out);
            return;
    }
}
