#pragma once

#include "util/cKWRefCount.h"
#include "util/cKWVariant.h"

#include <map>

class cIKWString;

// The parameter set of a command: values under unsigned 32-bit keys, kept in key order. The
// arguments of a command sit at keys 0, 1, 2, ...; a command leaves its result code under
// kKWCommandResultKey. Keys are handed out as signed numbers, so -1 can end a walk over them.
class cKWCommandParameters : public cKWRefCount
{
public:
    static constexpr Sint32 kNoKey = -1;
    static constexpr Sint32 kAnyKey = -2;

    void Clear();
    // The set's empty value when the key is absent.
    const cKWVariant& GetValue(Uint32 key) const;
    // Null when the key is absent.
    const cKWVariant* FindValue(Uint32 key) const;
    void SetValue(Uint32 key, const cKWVariant& value);
    void SetResult(Sint32 code);
    // The result code as a signed number; false when none was set or it is no number.
    bool GetResult(Sint32& code) const;
    // The value at the key, as text, equals the text; with kAnyKey, any argument does. False
    // for a missing key.
    bool MatchesText(Sint32 key, const char* text, bool caseSensitive) const;
    Sint32 FirstKey() const;
    // The key after the given one, or kNoKey.
    Sint32 NextKey(Sint32 key) const;

    // The arguments: every value but the result code.
    Uint32 GetParameterCount() const;
    const cKWVariant& GetParameter(Uint32 index) const { return GetValue(index); }
    bool GetParameterString(Uint32 index, cIKWString& out) const;
    // At the key after the last argument.
    void AppendValue(const cKWVariant& value);
    void AppendString(const char* text, Uint32 length);
    // Removes the argument; the arguments behind it move down one key. False when absent.
    bool RemoveParameter(Uint32 index);

private:
    std::map<Uint32, cKWVariant> mValues;
};
