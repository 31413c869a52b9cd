#pragma once

#include "resdb/cIKWKeyFile.h"
#include "util/cPXString.h"

#include <vector>

class cKWKeyFileBinaryStream;

// One entry of a key file: its tag, a name kept for the text form, and count values of the
// tag's type, zero (or empty) when made.
class cKWKeyFileEntry
{
public:
    // A type code from 1 to 12 and a count above 0.
    static bool IsValidTag(const cKWKeyFileTag& tag);
    // Whether values of the type are reached through the access of that type code.
    static bool HasAccess(Uint16 type, Uint16 access) { return type == access && type <= 8; }

    explicit cKWKeyFileEntry(const cKWKeyFileTag& tag);

    const cKWKeyFileTag& GetTag() const { return mTag; }
    const cPXString& GetName() const { return mName; }
    void SetName(const cIKWString& name) { mName = name; }

    bool ReadValues(cKWKeyFileBinaryStream& stream);
    bool WriteValues(cKWKeyFileBinaryStream& stream) const;

    // Numbers travel as the bits of their own width (floats as their IEEE bits); the index is
    // below the count and the type offers the access, as the key file checks.
    Uint64 GetBits(Uint32 index) const { return mNumbers[index]; }
    void SetBits(Uint32 index, Uint64 bits) { mNumbers[index] = bits; }
    const cPXString& GetString(Uint32 index) const { return mStrings[index]; }
    void SetString(Uint32 index, const cIKWString& value) { mStrings[index] = value; }
    const cKWPersistResourceKey& GetKey(Uint32 index) const { return mKeys[index]; }
    void SetKey(Uint32 index, const cKWPersistResourceKey& value) { mKeys[index] = value; }

private:
    bool _ReadValue(cKWKeyFileBinaryStream& stream, Uint32 index);
    bool _WriteValue(cKWKeyFileBinaryStream& stream, Uint32 index) const;

    cKWKeyFileTag mTag;
    cPXString mName;
    std::vector<Uint64> mNumbers;
    std::vector<cPXString> mStrings;
    std::vector<cKWPersistResourceKey> mKeys;
};
