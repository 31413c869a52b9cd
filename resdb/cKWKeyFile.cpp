/*
 * Keeps tagged entries of numbers, strings and keys and moves them between memory and a typed
 * record in a text or binary form. An object is started by a load or by one of the Begin calls and
 * stays bound to its record until _Drop resets it. Setters change mEntries alone; the record
 * receives nothing until Write or the destructor. The typed accessors go through _Element and
 * _SettableElement, which check index and type before an entry is touched.
 */
#include "resdb/cKWKeyFile.h"

#include "framework/KWLog.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cKWKeyFileBinaryStream.h"
#include "resdb/cKWKeyFileTextStream.h"

#include <bit>
#include <memory>
#include <type_traits>

namespace
{

// Loading stops at id 1 whatever the type and count beside it, so that id cannot serve an ordinary
// entry.
constexpr cKWKeyFileTag kEndTag{1, kKWKeyFileUint32, 1};

std::unique_ptr<cKWKeyFileBinaryStream> _Stream(cIKWDBTypedRecord& record, bool text)
{
    if (text)
        return std::make_unique<cKWKeyFileTextStream>(record);
    return std::make_unique<cKWKeyFileBinaryStream>(record);
}

} // namespace

cKWKeyFile::~cKWKeyFile()
{
    // Writes a begun file that was not written yet; Write clears the flag through _Drop, so
    // nothing is written twice. The result is lost here, so a caller who needs it calls Write
    // itself.
    if (mbWriteOnRelease)
        Write();
}

bool cKWKeyFile::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWKeyFileIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWKeyFile*>(this);
    AddRef();
    return true;
}

Uint32 cKWKeyFile::Release()
{
    // The last reference deletes without lowering the count; a count of 0 would delete too.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

// Loading

bool cKWKeyFile::Load(cIKWDBTypedRecord* record)
{
    // The magic number is consumed here; LoadWithMagic serves a caller who has read it already and
    // expects the record to stand just after it.
    Uint32 magic = 0;
    return record && record->ReadUint32(&magic) && LoadWithMagic(record, magic);
}

bool cKWKeyFile::LoadWithMagic(cIKWDBTypedRecord* record, Uint32 magic)
{
    // A started object refuses and keeps its contents. A load that fails past this point ends in
    // _Drop, so the object can be used again.
    if (mbStarted || !record)
        return false;
    mpRecord = record;
    mbWriteOnRelease = false;
    mMagic = magic;
    if (magic != kKWKeyFileTextMagic && magic != kKWKeyFileBinaryMagic)
    {
        _Drop();
        return false;
    }
    mbText = magic == kKWKeyFileTextMagic;
    const std::unique_ptr<cKWKeyFileBinaryStream> stream = _Stream(*record, mbText);
    if (!_ReadEntries(*stream))
    {
        _Drop();
        return false;
    }
    mbStarted = true;
    return true;
}

bool cKWKeyFile::_ReadEntries(cKWKeyFileBinaryStream& stream)
{
    while (true)
    {
        cKWKeyFileTag tag;
        if (!stream.ReadTag(tag))
            return false;
        if (tag.id == kEndTag.id)
            return true;
        // A count the bytes left cannot hold is damage, refused before its values are made.
        if (!stream.CanHold(tag.type, tag.count) || !_CreateEntry(tag))
        {
            // A repeated tag also lands here, since _CreateEntry refuses one that exists already;
            // the same id with another type or count replaces the earlier entry instead.
            KWLogError("Error: cKWKeyFile::LoadWithMagic : bad entry tag %u/%u/%u (%08x)\n", tag.id,
                       tag.type, tag.count, mMagic);
            return false;
        }
        if (!mEntries.at(tag.id).ReadValues(stream))
            return false;
    }
}

bool cKWKeyFile::BeginText(cIKWDBTypedRecord* record)
{
    return _Begin(record, kKWKeyFileTextMagic);
}

bool cKWKeyFile::BeginBinary(cIKWDBTypedRecord* record)
{
    return _Begin(record, kKWKeyFileBinaryMagic);
}

bool cKWKeyFile::_Begin(cIKWDBTypedRecord* record, Uint32 magic)
{
    if (mbStarted || !record)
        return false;
    mMagic = magic;
    mbStarted = true;
    mbWriteOnRelease = true;
    mbText = magic == kKWKeyFileTextMagic;
    mpRecord = record;
    return true;
}

bool cKWKeyFile::GetRecordKey(cKWPersistResourceKey& out) const
{
    if (!mpRecord || !mpRecord->GetRecord())
        return false;
    mpRecord->GetRecord()->GetKey(out);
    return true;
}

// Writing

bool cKWKeyFile::Write()
{
    // True requires a begun file. On a loaded one this writes nothing, returns false and still
    // drops the entries and the record. They are dropped after a failed write too, so it cannot be
    // tried a second time.
    const bool written = mpRecord && mbWriteOnRelease && _WriteEntries();
    _Drop();
    return written;
}

bool cKWKeyFile::_WriteEntries()
{
    // The magic number goes first, as Load needs it to choose the stream, and the end tag with its
    // single value 0 closes the list.
    if (!mpRecord->WriteUint32(mMagic))
        return false;
    const std::unique_ptr<cKWKeyFileBinaryStream> stream = _Stream(*mpRecord, mbText);
    for (const auto& [id, entry] : mEntries)
    {
        if (!stream->WriteTag(entry.GetName(), entry.GetTag()) || !entry.WriteValues(*stream))
            return false;
    }
    return stream->WriteTag(cPXString("TK_TKR_End"), kEndTag) && stream->WriteUint32(0);
}

void cKWKeyFile::_Drop()
{
    mpRecord.Reset();
    mEntries.clear();
    mMagic = 0;
    mbStarted = false;
    mbText = false;
    mbWriteOnRelease = false;
}

// Entries

const cKWKeyFileEntry* cKWKeyFile::_Find(const cKWKeyFileTag& tag) const
{
    // The whole tag must match, not just the id: an entry stored with count 2 is not found by a
    // tag that says 3.
    const auto found = mEntries.find(tag.id);
    return found != mEntries.end() && found->second.GetTag() == tag ? &found->second : nullptr;
}

bool cKWKeyFile::_CreateEntry(const cKWKeyFileTag& tag)
{
    if (!cKWKeyFileEntry::IsValidTag(tag) || _Find(tag))
        return false;
    // An entry of the same id but another type or count is thrown away with its values. Without
    // the erase, emplace would keep the old one.
    mEntries.erase(tag.id);
    mEntries.emplace(tag.id, cKWKeyFileEntry(tag));
    return true;
}

cKWKeyFileEntry* cKWKeyFile::_Obtain(const cKWKeyFileTag& tag)
{
    if (!_Find(tag) && !_CreateEntry(tag))
        return nullptr;
    return &mEntries.at(tag.id);
}

bool cKWKeyFile::SetName(const cKWKeyFileTag& tag, const cIKWString& name)
{
    // Makes no entry, so values have to be set before the name.
    if (!_Find(tag))
        return false;
    mEntries.at(tag.id).SetName(name);
    return true;
}

const cKWKeyFileEntry* cKWKeyFile::_Element(const cKWKeyFileTag& tag, Uint16 access,
                                            Uint32 index) const
{
    // Testing the index against the tag's count is enough, because _Find then demands an entry
    // whose tag is equal. With count 2 the indexes 0 and 1 pass.
    if (index >= tag.count || !cKWKeyFileEntry::HasAccess(tag.type, access))
        return nullptr;
    return _Find(tag);
}

cKWKeyFileEntry* cKWKeyFile::_SettableElement(const cKWKeyFileTag& tag, Uint16 access, Uint32 index)
{
    // Checked before the entry is made, so that a set that cannot succeed changes nothing.
    if (index >= tag.count || !cKWKeyFileEntry::HasAccess(tag.type, access))
        return nullptr;
    return _Obtain(tag);
}

template <typename T>
bool cKWKeyFile::_GetNumber(const cKWKeyFileTag& tag, Uint16 access, T& out, Uint32 index) const
{
    const cKWKeyFileEntry* entry = _Element(tag, access, index);
    if (!entry)
        return false;
    // Values arrive as 64 raw bits. Floats are reinterpreted, 0x3f800000 giving 1.0f, and integers
    // are cut to their width, so bits ending in 0xfe give Sint8 -2. On failure out is untouched.
    const Uint64 bits = entry->GetBits(index);
    if constexpr (std::is_same_v<T, Float32>)
        out = std::bit_cast<Float32>(static_cast<Uint32>(bits));
    else if constexpr (std::is_same_v<T, Float64>)
        out = std::bit_cast<Float64>(bits);
    else
        out = static_cast<T>(bits);
    return true;
}

template <typename T>
bool cKWKeyFile::_SetNumber(const cKWKeyFileTag& tag, Uint16 access, T value, Uint32 index)
{
    cKWKeyFileEntry* entry = _SettableElement(tag, access, index);
    if (!entry)
        return false;
    // The reverse of _GetNumber: a float passes on its bit pattern and a signed integer widens
    // with its sign, so Sint8 -2 becomes 0xfffffffffffffffe.
    if constexpr (std::is_same_v<T, Float32>)
        entry->SetBits(index, std::bit_cast<Uint32>(value));
    else if constexpr (std::is_same_v<T, Float64>)
        entry->SetBits(index, std::bit_cast<Uint64>(value));
    else
        entry->SetBits(index, static_cast<Uint64>(value));
    return true;
}

bool cKWKeyFile::GetUint8(const cKWKeyFileTag& tag, Uint8& out, Uint32 index) const
{
    return _GetNumber(tag, kKWKeyFileUint8, out, index);
}

bool cKWKeyFile::GetSint8(const cKWKeyFileTag& tag, Sint8& out, Uint32 index) const
{
    // Both 8-bit getters ask for the Uint8 access, and the 16-bit pair shares Uint16 likewise.
    return _GetNumber(tag, kKWKeyFileUint8, out, index);
}

bool cKWKeyFile::GetUint16(const cKWKeyFileTag& tag, Uint16& out, Uint32 index) const
{
    return _GetNumber(tag, kKWKeyFileUint16, out, index);
}

bool cKWKeyFile::GetSint16(const cKWKeyFileTag& tag, Sint16& out, Uint32 index) const
{
    return _GetNumber(tag, kKWKeyFileUint16, out, index);
}

bool cKWKeyFile::GetUint32(const cKWKeyFileTag& tag, Uint32& out, Uint32 index) const
{
    return _GetNumber(tag, kKWKeyFileUint32, out, index);
}

bool cKWKeyFile::GetSint32(const cKWKeyFileTag& tag, Sint32& out, Uint32 index) const
{
    // The 32-bit pair differs from its neighbours: signed and unsigned ask for separate accesses,
    // and HasAccess decides which tag types answer to which.
    return _GetNumber(tag, kKWKeyFileSint32, out, index);
}

bool cKWKeyFile::GetUint64(const cKWKeyFileTag& tag, Uint64& out, Uint32 index) const
{
    // Both 64-bit getters go by the Sint64 access; the bits are the same and the cast to T gives
    // the sign.
    return _GetNumber(tag, kKWKeyFileSint64, out, index);
}

bool cKWKeyFile::GetSint64(const cKWKeyFileTag& tag, Sint64& out, Uint32 index) const
{
    return _GetNumber(tag, kKWKeyFileSint64, out, index);
}

bool cKWKeyFile::GetFloat32(const cKWKeyFileTag& tag, Float32& out, Uint32 index) const
{
    return _GetNumber(tag, kKWKeyFileFloat32, out, index);
}

bool cKWKeyFile::GetFloat64(const cKWKeyFileTag& tag, Float64& out, Uint32 index) const
{
    return _GetNumber(tag, kKWKeyFileFloat64, out, index);
}

bool cKWKeyFile::GetString(const cKWKeyFileTag& tag, cIKWString& out, Uint32 index) const
{
    const cKWKeyFileEntry* entry = _Element(tag, kKWKeyFileString, index);
    if (!entry)
        return false;
    out.Copy(entry->GetString(index));
    return true;
}

bool cKWKeyFile::GetKey(const cKWKeyFileTag& tag, cKWPersistResourceKey& out, Uint32 index) const
{
    const cKWKeyFileEntry* entry = _Element(tag, kKWKeyFileKey, index);
    if (!entry)
        return false;
    out = entry->GetKey(index);
    return true;
}

bool cKWKeyFile::SetUint8(const cKWKeyFileTag& tag, Uint8 value, Uint32 index)
{
    return _SetNumber(tag, kKWKeyFileUint8, value, index);
}

bool cKWKeyFile::SetSint8(const cKWKeyFileTag& tag, Sint8 value, Uint32 index)
{
    return _SetNumber(tag, kKWKeyFileUint8, value, index);
}

bool cKWKeyFile::SetUint16(const cKWKeyFileTag& tag, Uint16 value, Uint32 index)
{
    return _SetNumber(tag, kKWKeyFileUint16, value, index);
}

bool cKWKeyFile::SetSint16(const cKWKeyFileTag& tag, Sint16 value, Uint32 index)
{
    return _SetNumber(tag, kKWKeyFileUint16, value, index);
}

bool cKWKeyFile::SetUint32(const cKWKeyFileTag& tag, Uint32 value, Uint32 index)
{
    return _SetNumber(tag, kKWKeyFileUint32, value, index);
}

bool cKWKeyFile::SetSint32(const cKWKeyFileTag& tag, Sint32 value, Uint32 index)
{
    return _SetNumber(tag, kKWKeyFileSint32, value, index);
}

bool cKWKeyFile::SetUint64(const cKWKeyFileTag& tag, Uint64 value, Uint32 index)
{
    return _SetNumber(tag, kKWKeyFileSint64, value, index);
}

bool cKWKeyFile::SetSint64(const cKWKeyFileTag& tag, Sint64 value, Uint32 index)
{
    return _SetNumber(tag, kKWKeyFileSint64, value, index);
}

bool cKWKeyFile::SetFloat32(const cKWKeyFileTag& tag, Float32 value, Uint32 index)
{
    return _SetNumber(tag, kKWKeyFileFloat32, value, index);
}

bool cKWKeyFile::SetFloat64(const cKWKeyFileTag& tag, Float64 value, Uint32 index)
{
    return _SetNumber(tag, kKWKeyFileFloat64, value, index);
}

bool cKWKeyFile::SetString(const cKWKeyFileTag& tag, const cIKWString& value, Uint32 index)
{
    // As with the numbers, this may create the entry, or replace one of the same id whose type or
    // count differs.
    cKWKeyFileEntry* entry = _SettableElement(tag, kKWKeyFileString, index);
    if (!entry)
        return false;
    entry->SetString(index, value);
    return true;
}

bool cKWKeyFile::SetKey(const cKWKeyFileTag& tag, const cKWPersistResourceKey& value, Uint32 index)
{
    cKWKeyFileEntry* entry = _SettableElement(tag, kKWKeyFileKey, index);
    if (!entry)
        return false;
    entry->SetKey(index, value);
    return true;
}
