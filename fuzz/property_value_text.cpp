// Shows fuzzed property values against a fuzzed editors' configuration: the input is the
// configuration text, a zero byte, then values, each a type (two bytes), an element count (one
// byte), the index of a described property (one byte) and the elements' bytes.
#include "editors/properties/PropertyValueText.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "util/cKWVariant.h"
#include "util/cPXIniFile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* end = data + size;
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    // Without a zero byte there is no boundary between configuration and values, so the input is
    // dropped. An empty input ends here too.
    if (!split)
        return 0;
    cPXIniFile file;
    const std::string text(reinterpret_cast<const char*>(data), static_cast<size_t>(split - data));
    if (!file.SetText(cPXString(text)))
        return 0;
    // PropertyValueText is not handed a configuration, so the text is loaded into the shared
    // object that VYRGetIngredConfig returns.
    cVYRIngredConfig& config = VYRGetIngredConfig();
    config.Load(file);
    std::vector<Uint32> ids;
    for (const auto& [id, info] : config.GetProperties())
        ids.push_back(id);

    // Each pass needs a whole four-byte header, and a shorter tail is ignored. The body moves the
    // position by at least those four bytes, which guarantees that the loop ends.
    for (const uint8_t* at = split + 1; end - at >= 4;)
    {
        // The low byte comes first: 0x03 0x80 gives 0x8003, whose top bit selects the array branch
        // below.
        const Uint16 type = static_cast<Uint16>(at[0] | (at[1] << 8));
        const Uint32 count = at[2];
        // The byte wraps around the list, so with 3 described properties a 7 picks index 1. With
        // none described it serves as the id itself, which also avoids a division by zero.
        const Uint32 id = ids.empty() ? at[3] : ids[at[3] % ids.size()];
        at += 4;
        cKWVariant value;
        const Uint32 element = cKWVariant::GetElementSize(type);
        const size_t left = static_cast<size_t>(end - at);
        if (type == cKWVariant::kTypeString)
        {
            // The length is cut to what remains: a count of 200 with 50 bytes left takes 50.
            const size_t length = count < left ? count : left;
            value.SetString(reinterpret_cast<const char*>(at), static_cast<Uint32>(length));
            at += length;
        }
        else if ((type & 0x8000) && element > 0)
        {
            // Only whole elements are taken: 10 bytes left and 4-byte elements allow 2, and the
            // last 2 bytes stay for the next pass.
            const size_t fits = left / element;
            const Uint32 elements = static_cast<Uint32>(count < fits ? count : fits);
            // A refused array is not shown and its bytes are not skipped, so the next header is
            // read from where its elements began.
            if (!value.SetArray(type, at, elements) && elements > 0)
                continue;
            at += static_cast<size_t>(elements) * element;
        }
        else if (element > 0 && element <= 8 && left >= element && type != cKWVariant::kTypeObject)
        {
            // Starting from zero keeps the bytes that a narrow element does not fill defined. The
            // branch admits at most 8 bytes, so the copy cannot overrun this variable.
            Uint64 bits = 0;
            std::memcpy(&bits, at, element);
            at += element;
            switch (type)
            {
                case cKWVariant::kTypeBool:
                    // Only the lowest bit decides, so 2 gives false and 3 gives true.
                    value.SetBool(bits & 1);
                    break;
                case cKWVariant::kTypeUint8:
                    value.SetUint8(static_cast<Uint8>(bits));
                    break;
                case cKWVariant::kTypeSint8:
                    value.SetSint8(static_cast<Sint8>(bits));
                    break;
                case cKWVariant::kTypeUint16:
                    value.SetUint16(static_cast<Uint16>(bits));
                    break;
                case cKWVariant::kTypeSint16:
                    value.SetSint16(static_cast<Sint16>(bits));
                    break;
                case cKWVariant::kTypeUint32:
                    value.SetUint32(static_cast<Uint32>(bits));
                    break;
                case cKWVariant::kTypeSint32:
                    value.SetSint32(static_cast<Sint32>(bits));
                    break;
                case cKWVariant::kTypeUint64:
                    value.SetUint64(bits);
                    break;
                case cKWVariant::kTypeSint64:
                    value.SetSint64(static_cast<Sint64>(bits));
                    break;
                case cKWVariant::kTypeFloat32:
                {
                    Float32 number;
                    // The bit pattern is copied, not converted: 0x3F800000 becomes 1.0, where a
                    // cast would give 1065353216. NaN and infinities can therefore reach the
                    // formatter.
                    std::memcpy(&number, &bits, sizeof(number));
                    value.SetFloat32(number);
                    break;
                }
                case cKWVariant::kTypeFloat64:
                {
                    Float64 number;
                    std::memcpy(&number, &bits, sizeof(number));
                    value.SetFloat64(number);
                    break;
                }
                case cKWVariant::kTypeChar:
                    value.SetChar(static_cast<char>(bits));
                    break;
                default:
                    // A type without a case still uses up its bytes, but the value stays unset.
                    break;
            }
        }
        // This is also reached with a variant that was never set, when the type is unknown or too
        // few bytes remain, so the formatter must accept one.
        cPXString shown;
        PropertyValueText(id, value, shown);
    }
    return 0;
}
