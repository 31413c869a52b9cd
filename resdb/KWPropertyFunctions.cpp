/*
 * Typed access to single properties of a set, built on a few private templates that take the value
 * type as a parameter. Reads look the property up, then either let the variant convert a scalar or
 * copy array elements whose type code has to match. Writes share one path that receives the
 * assignment as a callable: a property the set already finds is altered where it is, otherwise a
 * new one gets its value first and is then added.
 */
#include "resdb/KWPropertyFunctions.h"

#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWProperty.h"
#include "util/cIKWString.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"

#include <new>

namespace
{

// Folds a null set and an absent property into one null result, so callers need a single test. No
// reference is taken, so the pointer is for use within the call only.
cKWVariant* _Value(const cIKWPropertyHolder* set, Uint32 id)
{
    cIKWProperty* property = set ? set->GetProperty(id) : nullptr;
    return property ? property->GetPropertyValue() : nullptr;
}

// The member pointer selects the conversion, and its parameter type has to agree with out.
template <typename T>
bool _Get(const cIKWPropertyHolder* set, Uint32 id, T& out, bool (cKWVariant::*get)(T&) const)
{
    const cKWVariant* value = _Value(set, id);
    // The conversion goes into a local, so a getter that fails halfway cannot disturb the caller's
    // variable.
    T converted{};
    if (!value || !(value->*get)(converted))
        return false;
    out = converted;
    return true;
}

// The elements of an array of the given type; a value without elements gives an empty vector.
template <typename T, typename tElement = T>
bool _GetArray(const cIKWPropertyHolder* set, Uint32 id, Uint16 arrayType, std::vector<T>& out)
{
    const cKWVariant* value = _Value(set, id);
    if (!value)
        return false;
    const Uint32 count = value->GetCount();
    // The type matters only when there are elements to copy. With a count of 0 any type passes and
    // out is emptied, which still counts as success.
    if (count > 0 && value->GetType() != arrayType)
        return false;
    // tElement is the type as stored, which may differ from T. The cast from untyped memory is
    // valid only because the type code was compared above, so arrayType and tElement must be kept
    // in step.
    const auto* data = static_cast<const tElement*>(value->GetArrayData());
    out.resize(count);
    for (Uint32 i = 0; i < count; ++i)
        out[i] = static_cast<T>(data[i]);
    // A vector that held more elements before the call may keep its old capacity after resize;
    // this asks for the surplus to be given back.
    out.shrink_to_fit();
    return true;
}

// Changes the property the set finds, or adds a new one holding the value.
template <typename tAssign>
bool _Set(cIKWPropertyHolder* set, Uint32 id, tAssign assign)
{
    if (!set)
        return false;
    // The assignment's result is returned as it is, and AddProperty is not called for a property
    // that is already there.
    if (cIKWProperty* property = set->GetProperty(id))
        return assign(*property->GetPropertyValue());
    // Running out of memory gives null here instead of an exception. The chain below assigns
    // before adding, so the set never receives a property whose assignment failed; such a property
    // is dropped with this pointer.
    cKWRefPtr<cIKWProperty> property(new (std::nothrow) cKWProperty(id));
    return property && assign(*property->GetPropertyValue()) && set->AddProperty(property, false);
}

// The elements travel as an untyped pointer and a 32-bit count, so arrayType must name exactly the
// element type T; the compiler cannot check that.
template <typename T>
bool _SetArray(cIKWPropertyHolder* set, Uint32 id, Uint16 arrayType, const std::vector<T>& value)
{
    return _Set(
        set, id,
        [&](cKWVariant& target)
        { return target.SetArray(arrayType, value.data(), static_cast<Uint32>(value.size())); });
}

} // namespace

// Scalar getters

bool GetPropertyBool(const cIKWPropertyHolder* set, Uint32 id, bool& out)
{
    return _Get(set, id, out, &cKWVariant::GetBool);
}

bool GetPropertyUint8(const cIKWPropertyHolder* set, Uint32 id, Uint8& out)
{
    return _Get(set, id, out, &cKWVariant::GetUint8);
}

bool GetPropertyUint16(const cIKWPropertyHolder* set, Uint32 id, Uint16& out)
{
    return _Get(set, id, out, &cKWVariant::GetUint16);
}

bool GetPropertySint16(const cIKWPropertyHolder* set, Uint32 id, Sint16& out)
{
    return _Get(set, id, out, &cKWVariant::GetSint16);
}

bool GetPropertyUint32(const cIKWPropertyHolder* set, Uint32 id, Uint32& out)
{
    return _Get(set, id, out, &cKWVariant::GetUint32);
}

bool GetPropertySint32(const cIKWPropertyHolder* set, Uint32 id, Sint32& out)
{
    return _Get(set, id, out, &cKWVariant::GetSint32);
}

bool GetPropertySint64(const cIKWPropertyHolder* set, Uint32 id, Sint64& out)
{
    return _Get(set, id, out, &cKWVariant::GetSint64);
}

bool GetPropertyFloat32(const cIKWPropertyHolder* set, Uint32 id, Float32& out)
{
    return _Get(set, id, out, &cKWVariant::GetFloat32);
}

bool GetPropertyFloat64(const cIKWPropertyHolder* set, Uint32 id, Float64& out)
{
    return _Get(set, id, out, &cKWVariant::GetFloat64);
}

bool GetPropertyString(const cIKWPropertyHolder* set, Uint32 id, cIKWString& out)
{
    const cKWVariant* value = _Value(set, id);
    // The variant writes straight into the caller's string, without the local copy that _Get uses
    // for scalars.
    return value && value->GetString(out);
}

bool GetPropertyResourceKey(const cIKWPropertyHolder* set, Uint32 id, cKWPersistResourceKey& out)
{
    const cKWVariant* value = _Value(set, id);
    // The whole type code is compared, so a Sint32 array is refused even with three elements.
    // Elements after the third are ignored.
    if (!value || value->GetType() != (cKWVariant::kTypeArray | cKWVariant::kTypeUint32) ||
        value->GetCount() < 3)
        return false;
    const Uint32* words = value->GetUint32Array();
    out.Set(words[0], words[1], words[2]);
    return true;
}

bool GetPropertyAsFraction(const cIKWPropertyHolder* set, Uint32 id, Float32& out)
{
    const cKWVariant* value = _Value(set, id);
    if (!value)
        return false;
    // Holds every 32-bit integer and every Float64 exactly, so those values are rounded only in
    // the final narrowing to Float32.
    long double number = 0;
    switch (value->GetType())
    {
        case cKWVariant::kTypeUint8:
            number = *value->GetUint8Address();
            break;
        case cKWVariant::kTypeSint8:
            number = *value->GetSint8Address();
            break;
        case cKWVariant::kTypeUint16:
            number = *value->GetUint16Address();
            break;
        case cKWVariant::kTypeSint16:
            number = *value->GetSint16Address();
            break;
        case cKWVariant::kTypeUint32:
            number = *value->GetUint32Address();
            break;
        case cKWVariant::kTypeSint32:
            number = *value->GetSint32Address();
            break;
        case cKWVariant::kTypeSint64:
            number = static_cast<long double>(*value->GetSint64Address());
            break;
        case cKWVariant::kTypeFloat32:
            number = *value->GetFloat32Address();
            break;
        case cKWVariant::kTypeFloat64:
            number = *value->GetFloat64Address();
            break;
        default:
            return false;
    }
    // The factor is the Float32 nearest to 0.01, slightly below it, widened before the
    // multiplication. A stored 25 gives 0.25 after rounding. A more exact constant would change
    // the last bit of some results.
    out = static_cast<Float32>(number * static_cast<long double>(0.01f));
    return true;
}

bool GetPropertyAsFloat(const cIKWPropertyHolder* set, Uint32 id, Float32& out)
{
    const cKWVariant* value = _Value(set, id);
    // Relies on the order of the type codes: the numeric scalars must stay between these two.
    // Testing the type first keeps text from being converted, which GetPropertyFloat32 leaves to
    // the variant.
    if (!value || value->GetType() < cKWVariant::kTypeUint8 ||
        value->GetType() > cKWVariant::kTypeFloat64)
        return false;
    return value->GetFloat32(out);
}

// Array getters

bool GetPropertyBoolArray(const cIKWPropertyHolder* set, Uint32 id, std::vector<bool>& out)
{
    // Stored flags are read as one byte each, and the cast to bool turns any nonzero byte into
    // true.
    return _GetArray<bool, Uint8>(set, id, cKWVariant::kTypeArray | cKWVariant::kTypeBool, out);
}

bool GetPropertyUint8Array(const cIKWPropertyHolder* set, Uint32 id, std::vector<Uint8>& out)
{
    return _GetArray(set, id, cKWVariant::kTypeArray | cKWVariant::kTypeUint8, out);
}

bool GetPropertySint32Array(const cIKWPropertyHolder* set, Uint32 id, std::vector<Sint32>& out)
{
    return _GetArray(set, id, cKWVariant::kTypeArray | cKWVariant::kTypeSint32, out);
}

bool GetPropertyUint32Array(const cIKWPropertyHolder* set, Uint32 id, std::vector<Uint32>& out)
{
    // Signed and unsigned arrays have different type codes, so a filled Sint32 array gives false
    // here although its elements have the same size.
    return _GetArray(set, id, cKWVariant::kTypeArray | cKWVariant::kTypeUint32, out);
}

bool GetPropertyFloat32Array(const cIKWPropertyHolder* set, Uint32 id, std::vector<Float32>& out)
{
    return _GetArray(set, id, cKWVariant::kTypeArray | cKWVariant::kTypeFloat32, out);
}

bool GetPropertySint64Array(const cIKWPropertyHolder* set, Uint32 id, std::vector<Sint64>& out)
{
    return _GetArray(set, id, cKWVariant::kTypeArray | cKWVariant::kTypeSint64, out);
}

// Setters

bool SetPropertyBool(cIKWPropertyHolder* set, Uint32 id, bool value)
{
    return _Set(set, id,
                [&](cKWVariant& target)
                {
                    target.SetBool(value);
                    // The scalar assignment reports no result, so false can come only from a null
                    // set, a failed allocation or a refused AddProperty.
                    return true;
                });
}

bool SetPropertyUint8(cIKWPropertyHolder* set, Uint32 id, Uint8 value)
{
    return _Set(set, id,
                [&](cKWVariant& target)
                {
                    target.SetUint8(value);
                    return true;
                });
}

bool SetPropertySint32(cIKWPropertyHolder* set, Uint32 id, Sint32 value)
{
    // Capturing value by reference works because _Set runs the callable before it returns and does
    // not keep it.
    return _Set(set, id,
                [&](cKWVariant& target)
                {
                    target.SetSint32(value);
                    return true;
                });
}

bool SetPropertyUint32(cIKWPropertyHolder* set, Uint32 id, Uint32 value)
{
    return _Set(set, id,
                [&](cKWVariant& target)
                {
                    target.SetUint32(value);
                    return true;
                });
}

bool SetPropertySint64(cIKWPropertyHolder* set, Uint32 id, Sint64 value)
{
    return _Set(set, id,
                [&](cKWVariant& target)
                {
                    target.SetSint64(value);
                    return true;
                });
}

bool SetPropertyFloat32(cIKWPropertyHolder* set, Uint32 id, Float32 value)
{
    return _Set(set, id,
                [&](cKWVariant& target)
                {
                    target.SetFloat32(value);
                    return true;
                });
}

bool SetPropertyString(cIKWPropertyHolder* set, Uint32 id, const cIKWString& value)
{
    return _Set(set, id,
                [&](cKWVariant& target)
                {
                    target.SetString(value);
                    // SetString's outcome is judged by the type it leaves behind. If that is not a
                    // string, the setter gives false and a new property is not added.
                    return target.GetType() == cKWVariant::kTypeString;
                });
}

bool SetPropertyUint8Array(cIKWPropertyHolder* set, Uint32 id, const std::vector<Uint8>& value)
{
    // An empty vector is passed on with a count of 0, and its data pointer may then be null.
    return _SetArray(set, id, cKWVariant::kTypeArray | cKWVariant::kTypeUint8, value);
}

bool SetPropertyUint32Array(cIKWPropertyHolder* set, Uint32 id, const std::vector<Uint32>& value)
{
    return _SetArray(set, id, cKWVariant::kTypeArray | cKWVariant::kTypeUint32, value);
}

bool SetPropertySint32Array(cIKWPropertyHolder* set, Uint32 id, const std::vector<Sint32>& value)
{
    return _SetArray(set, id, cKWVariant::kTypeArray | cKWVariant::kTypeSint32, value);
}

bool SetPropertyFloat32Array(cIKWPropertyHolder* set, Uint32 id, const std::vector<Float32>& value)
{
    return _SetArray(set, id, cKWVariant::kTypeArray | cKWVariant::kTypeFloat32, value);
}

bool SetPropertySint64Array(cIKWPropertyHolder* set, Uint32 id, const std::vector<Sint64>& value)
{
    // This type code has to equal the one in GetPropertySint64Array, or a filled array written
    // here could not be read back.
    return _SetArray(set, id, cKWVariant::kTypeArray | cKWVariant::kTypeSint64, value);
}
