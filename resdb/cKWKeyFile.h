#pragma once

#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWKeyFile.h"
#include "resdb/cKWKeyFileEntry.h"
#include "util/cKWRefPtr.h"

#include <map>

class cKWKeyFileBinaryStream;

// A key file over one record: either loaded from it (and not written back) or begun empty and
// written into it, by Write or at the last release.
class cKWKeyFile final : public cIKWKeyFile
{
public:
    cKWKeyFile() = default;
    cKWKeyFile(const cKWKeyFile&) = delete;
    cKWKeyFile& operator=(const cKWKeyFile&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Load(cIKWDBTypedRecord* record) override;
    bool LoadWithMagic(cIKWDBTypedRecord* record, Uint32 magic) override;
    bool BeginText(cIKWDBTypedRecord* record) override;
    bool BeginBinary(cIKWDBTypedRecord* record) override;
    bool GetRecordKey(cKWPersistResourceKey& out) const override;
    Uint32 GetMagic() const override { return mbStarted ? mMagic : 0; }
    bool IsText() const override { return mbText; }
    bool HasEntry(const cKWKeyFileTag& tag) const override { return _Find(tag) != nullptr; }
    bool SetName(const cKWKeyFileTag& tag, const cIKWString& name) override;

    bool GetUint8(const cKWKeyFileTag& tag, Uint8& out, Uint32 index) const override;
    bool GetSint8(const cKWKeyFileTag& tag, Sint8& out, Uint32 index) const override;
    bool GetUint16(const cKWKeyFileTag& tag, Uint16& out, Uint32 index) const override;
    bool GetSint16(const cKWKeyFileTag& tag, Sint16& out, Uint32 index) const override;
    bool GetUint32(const cKWKeyFileTag& tag, Uint32& out, Uint32 index) const override;
    bool GetSint32(const cKWKeyFileTag& tag, Sint32& out, Uint32 index) const override;
    bool GetUint64(const cKWKeyFileTag& tag, Uint64& out, Uint32 index) const override;
    bool GetSint64(const cKWKeyFileTag& tag, Sint64& out, Uint32 index) const override;
    bool GetFloat32(const cKWKeyFileTag& tag, Float32& out, Uint32 index) const override;
    bool GetFloat64(const cKWKeyFileTag& tag, Float64& out, Uint32 index) const override;
    bool GetString(const cKWKeyFileTag& tag, cIKWString& out, Uint32 index) const override;
    bool GetKey(const cKWKeyFileTag& tag, cKWPersistResourceKey& out, Uint32 index) const override;

    bool SetUint8(const cKWKeyFileTag& tag, Uint8 value, Uint32 index) override;
    bool SetSint8(const cKWKeyFileTag& tag, Sint8 value, Uint32 index) override;
    bool SetUint16(const cKWKeyFileTag& tag, Uint16 value, Uint32 index) override;
    bool SetSint16(const cKWKeyFileTag& tag, Sint16 value, Uint32 index) override;
    bool SetUint32(const cKWKeyFileTag& tag, Uint32 value, Uint32 index) override;
    bool SetSint32(const cKWKeyFileTag& tag, Sint32 value, Uint32 index) override;
    bool SetUint64(const cKWKeyFileTag& tag, Uint64 value, Uint32 index) override;
    bool SetSint64(const cKWKeyFileTag& tag, Sint64 value, Uint32 index) override;
    bool SetFloat32(const cKWKeyFileTag& tag, Float32 value, Uint32 index) override;
    bool SetFloat64(const cKWKeyFileTag& tag, Float64 value, Uint32 index) override;
    bool SetString(const cKWKeyFileTag& tag, const cIKWString& value, Uint32 index) override;
    bool SetKey(const cKWKeyFileTag& tag, const cKWPersistResourceKey& value,
                Uint32 index) override;

    // Writes a begun key file into its record now and empties it; true when every byte was
    // written. Nothing is left to write at the release then.
    bool Write();

private:
    ~cKWKeyFile() override;

    // The entry with exactly this tag, or null.
    const cKWKeyFileEntry* _Find(const cKWKeyFileTag& tag) const;
    // The entry of the tag, replacing one of another type or count under its id; null for a
    // tag no entry can have.
    cKWKeyFileEntry* _Obtain(const cKWKeyFileTag& tag);
    bool _CreateEntry(const cKWKeyFileTag& tag);
    // The entry whose values the access reaches at the index, or null.
    const cKWKeyFileEntry* _Element(const cKWKeyFileTag& tag, Uint16 access, Uint32 index) const;
    cKWKeyFileEntry* _SettableElement(const cKWKeyFileTag& tag, Uint16 access, Uint32 index);
    template <typename T>
    bool _GetNumber(const cKWKeyFileTag& tag, Uint16 access, T& out, Uint32 index) const;
    template <typename T>
    bool _SetNumber(const cKWKeyFileTag& tag, Uint16 access, T value, Uint32 index);
    bool _Begin(cIKWDBTypedRecord* record, Uint32 magic);
    bool _ReadEntries(cKWKeyFileBinaryStream& stream);
    bool _WriteEntries();
    void _Drop();

    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWDBTypedRecord> mpRecord;
    Uint32 mMagic = 0;
    bool mbStarted = false;
    bool mbText = false;
    bool mbWriteOnRelease = false;
    std::map<Uint32, cKWKeyFileEntry> mEntries;
};
