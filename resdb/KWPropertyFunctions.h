#pragma once

// Typed reads and writes of one property of any property set.
//
// A getter gives false, and leaves out untouched, when the set lacks the property (or the set
// is null) or the value cannot be converted; scalars convert between the numeric types, and
// anything else through the value's text. An array getter copies an array of its own type, and
// gives an empty vector for a scalar or an empty array; an array of another type is refused.
// A setter changes the property the set finds in place, an inherited one included, or adds a
// new one through AddProperty; it gives false only when memory runs out.

#include "resdb/cKWPersistResourceKey.h"

#include <vector>

class cIKWPropertyHolder;
class cIKWString;

bool GetPropertyBool(const cIKWPropertyHolder* set, Uint32 id, bool& out);
bool GetPropertyUint8(const cIKWPropertyHolder* set, Uint32 id, Uint8& out);
bool GetPropertyUint16(const cIKWPropertyHolder* set, Uint32 id, Uint16& out);
bool GetPropertySint16(const cIKWPropertyHolder* set, Uint32 id, Sint16& out);
bool GetPropertyUint32(const cIKWPropertyHolder* set, Uint32 id, Uint32& out);
bool GetPropertySint32(const cIKWPropertyHolder* set, Uint32 id, Sint32& out);
bool GetPropertySint64(const cIKWPropertyHolder* set, Uint32 id, Sint64& out);
bool GetPropertyFloat32(const cIKWPropertyHolder* set, Uint32 id, Float32& out);
bool GetPropertyFloat64(const cIKWPropertyHolder* set, Uint32 id, Float64& out);
bool GetPropertyString(const cIKWPropertyHolder* set, Uint32 id, cIKWString& out);
// Type, group and instance from the first three elements of a Uint32 array; false for any
// other value.
bool GetPropertyResourceKey(const cIKWPropertyHolder* set, Uint32 id, cKWPersistResourceKey& out);
// A number in its own stored type times 0.01: Uint8 to Sint32 and Sint64 to Float64; Bool,
// Uint64 and every other type give false.
bool GetPropertyAsFraction(const cIKWPropertyHolder* set, Uint32 id, Float32& out);
// Any numeric scalar, Uint8 to Float64, as a float.
bool GetPropertyAsFloat(const cIKWPropertyHolder* set, Uint32 id, Float32& out);

bool GetPropertyBoolArray(const cIKWPropertyHolder* set, Uint32 id, std::vector<bool>& out);
bool GetPropertyUint8Array(const cIKWPropertyHolder* set, Uint32 id, std::vector<Uint8>& out);
bool GetPropertySint32Array(const cIKWPropertyHolder* set, Uint32 id, std::vector<Sint32>& out);
bool GetPropertyUint32Array(const cIKWPropertyHolder* set, Uint32 id, std::vector<Uint32>& out);
bool GetPropertyFloat32Array(const cIKWPropertyHolder* set, Uint32 id, std::vector<Float32>& out);
bool GetPropertySint64Array(const cIKWPropertyHolder* set, Uint32 id, std::vector<Sint64>& out);

bool SetPropertyBool(cIKWPropertyHolder* set, Uint32 id, bool value);
bool SetPropertyUint8(cIKWPropertyHolder* set, Uint32 id, Uint8 value);
bool SetPropertySint32(cIKWPropertyHolder* set, Uint32 id, Sint32 value);
bool SetPropertyUint32(cIKWPropertyHolder* set, Uint32 id, Uint32 value);
bool SetPropertySint64(cIKWPropertyHolder* set, Uint32 id, Sint64 value);
bool SetPropertyFloat32(cIKWPropertyHolder* set, Uint32 id, Float32 value);
bool SetPropertyString(cIKWPropertyHolder* set, Uint32 id, const cIKWString& value);
bool SetPropertyUint8Array(cIKWPropertyHolder* set, Uint32 id, const std::vector<Uint8>& value);
bool SetPropertyUint32Array(cIKWPropertyHolder* set, Uint32 id, const std::vector<Uint32>& value);
bool SetPropertySint32Array(cIKWPropertyHolder* set, Uint32 id, const std::vector<Sint32>& value);
bool SetPropertyFloat32Array(cIKWPropertyHolder* set, Uint32 id, const std::vector<Float32>& value);
bool SetPropertySint64Array(cIKWPropertyHolder* set, Uint32 id, const std::vector<Sint64>& value);
