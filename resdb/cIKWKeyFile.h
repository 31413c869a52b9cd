#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

class cIKWDBTypedRecord;
class cIKWString;

constexpr Uint32 kKWKeyFileIID = 0xa2ace662;
constexpr Uint32 kKWKeyFileFactoryCID = 0x02ae197f;
// The magics as 32-bit values whose bytes, least significant first, spell the letters.
constexpr Uint32 kKWKeyFileTextMagic = 0x31544b54;   // "TKT1"
constexpr Uint32 kKWKeyFileBinaryMagic = 0x31424b54; // "TKB1"

// The entry types of a key file; element access exists for the first eight only.
enum eKWKeyFileType : Uint16
{
    kKWKeyFileUint8 = 1,
    kKWKeyFileUint16 = 2,
    kKWKeyFileUint32 = 3,
    kKWKeyFileSint32 = 4,
    kKWKeyFileFloat32 = 5,
    kKWKeyFileSint64 = 6,
    kKWKeyFileString = 7,
    kKWKeyFileKey = 8,
    kKWKeyFileSint8 = 9,
    kKWKeyFileSint16 = 10,
    kKWKeyFileUint64 = 11,
    kKWKeyFileFloat64 = 12,
};

// The address of a key-file entry: its id, value type and value count. Equal when all three are.
struct cKWKeyFileTag
{
    Uint32 id = 0;
    Uint16 type = 0;
    Uint16 count = 0;

    bool operator==(const cKWKeyFileTag& other) const = default;
};

// A small tagged table of typed value arrays stored as one record, in a binary or a text form.
// Each entry is reached by its exact tag; a getter or setter answers false for a missing entry,
// an index at or beyond the count, or a type without that access.
class cIKWKeyFile : public cIKWUnknown
{
public:
    // Reads the magic from the record, then as LoadWithMagic.
    virtual bool Load(cIKWDBTypedRecord* record) = 0;
    // Once per key file; a damaged file leaves it empty.
    virtual bool LoadWithMagic(cIKWDBTypedRecord* record, Uint32 magic) = 0;
    // An empty key file of that form, to be written into the record.
    virtual bool BeginText(cIKWDBTypedRecord* record) = 0;
    virtual bool BeginBinary(cIKWDBTypedRecord* record) = 0;
    virtual bool GetRecordKey(cKWPersistResourceKey& out) const = 0;
    virtual Uint32 GetMagic() const = 0;
    virtual bool IsText() const = 0;
    virtual bool HasEntry(const cKWKeyFileTag& tag) const = 0;
    virtual bool SetName(const cKWKeyFileTag& tag, const cIKWString& name) = 0;

    virtual bool GetUint8(const cKWKeyFileTag& tag, Uint8& out, Uint32 index) const = 0;
    virtual bool GetSint8(const cKWKeyFileTag& tag, Sint8& out, Uint32 index) const = 0;
    virtual bool GetUint16(const cKWKeyFileTag& tag, Uint16& out, Uint32 index) const = 0;
    virtual bool GetSint16(const cKWKeyFileTag& tag, Sint16& out, Uint32 index) const = 0;
    virtual bool GetUint32(const cKWKeyFileTag& tag, Uint32& out, Uint32 index) const = 0;
    virtual bool GetSint32(const cKWKeyFileTag& tag, Sint32& out, Uint32 index) const = 0;
    virtual bool GetUint64(const cKWKeyFileTag& tag, Uint64& out, Uint32 index) const = 0;
    virtual bool GetSint64(const cKWKeyFileTag& tag, Sint64& out, Uint32 index) const = 0;
    virtual bool GetFloat32(const cKWKeyFileTag& tag, Float32& out, Uint32 index) const = 0;
    virtual bool GetFloat64(const cKWKeyFileTag& tag, Float64& out, Uint32 index) const = 0;
    virtual bool GetString(const cKWKeyFileTag& tag, cIKWString& out, Uint32 index) const = 0;
    virtual bool GetKey(const cKWKeyFileTag& tag, cKWPersistResourceKey& out,
                        Uint32 index) const = 0;

    // The entry of the tag is created (replacing one of another type or count under the id)
    // when missing; a set that fails changes nothing.
    virtual bool SetUint8(const cKWKeyFileTag& tag, Uint8 value, Uint32 index) = 0;
    virtual bool SetSint8(const cKWKeyFileTag& tag, Sint8 value, Uint32 index) = 0;
    virtual bool SetUint16(const cKWKeyFileTag& tag, Uint16 value, Uint32 index) = 0;
    virtual bool SetSint16(const cKWKeyFileTag& tag, Sint16 value, Uint32 index) = 0;
    virtual bool SetUint32(const cKWKeyFileTag& tag, Uint32 value, Uint32 index) = 0;
    virtual bool SetSint32(const cKWKeyFileTag& tag, Sint32 value, Uint32 index) = 0;
    virtual bool SetUint64(const cKWKeyFileTag& tag, Uint64 value, Uint32 index) = 0;
    virtual bool SetSint64(const cKWKeyFileTag& tag, Sint64 value, Uint32 index) = 0;
    virtual bool SetFloat32(const cKWKeyFileTag& tag, Float32 value, Uint32 index) = 0;
    virtual bool SetFloat64(const cKWKeyFileTag& tag, Float64 value, Uint32 index) = 0;
    virtual bool SetString(const cKWKeyFileTag& tag, const cIKWString& value, Uint32 index) = 0;
    virtual bool SetKey(const cKWKeyFileTag& tag, const cKWPersistResourceKey& value,
                        Uint32 index) = 0;
};
