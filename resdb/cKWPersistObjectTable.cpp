/*
 * Saves a graph of reference-counted objects to a segment and rebuilds it, with one record per
 * class and a table record that lists the classes and their object counts. Writing a reference
 * stores an id and class id and registers the object; SaveAll then writes registered objects in
 * passes, since writing one may register more. LoadAll reads the table record first, then indexes
 * the class records and creates and reads the objects, while ReadObjectRef may create or read one
 * earlier through the same helpers. The class map, the per-class indexes and their read flags are
 * the state both routes share. Open must come first, and Close saves an unsaved table in write
 * mode before it resets everything.
 */
#include "resdb/cKWPersistObjectTable.h"

#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/KWImageBytes.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWDBPackedMemoryRecord.h"
#include "resdb/cKWDBPackedReadWriteRecord.h"
#include "util/PXCRC.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>

namespace
{

// Written first in the table record; a load refuses a record that begins with any other value.
constexpr Uint32 kTableVersion = 1;
// Entry size, checksum and reference id.
constexpr Uint32 kEntryHeader = 12;
// An entry has its size at 0, the checksum at 4, the id at 8 and the object's data from 12. The
// checksum starts at the id, so it covers neither itself nor the size.
constexpr Uint32 kChecksumOffset = 4;
constexpr Uint32 kIdOffset = 8;

// The size this thread's last table of ids reached, where the next one starts: a save meets about
// as many objects as the one before, and a table that starts there is never rehashed as it fills.
thread_local std::size_t tIdSlotsReached = 0;
// Both limits must be powers of two, because probing masks with size - 1 and _GrowIds derives the
// shift from the number of trailing zero bits.
constexpr std::size_t kFirstIdSlots = 64;
// Caps what one large save passes on: later tables on the thread start with at most 131072 slots
// and double from there if they need more.
constexpr std::size_t kMostStartingIdSlots = std::size_t(1) << 17;

cKWPersistResourceKey _TableKey()
{
    return {kSaveObjectTableType, kSaveObjectGroup, 0};
}

// The class id serves as the record type, so all objects of a class share one record.
cKWPersistResourceKey _ClassKey(Uint32 classId)
{
    return {classId, kSaveObjectGroup, 0};
}

// Prints the key that _ClassKey builds. What the last number means depends on the message: an
// object id, a size, a count, an entry index or a stored checksum.
void _LogEntryError(const char* operation, Uint32 classId, const char* what, Uint32 value)
{
    KWLogError("Error: cKWPersistObjectTable::%s : record %08x %08x %08x: %s (%08x)\n", operation,
               classId, kSaveObjectGroup, 0u, what, value);
}

// Closes and releases a record opened through the segment; false when the close failed.
bool _CloseRead(cIKWDBSegmentSaveFile& segment, cKWRefPtr<cIKWReadRecord>& record)
{
    const bool closed = segment.CloseReadRecord(record);
    // Released even when the close failed, because a null record is how _ClassRecord and
    // _CloseClassReads tell that it is no longer open.
    record.Reset();
    return closed;
}

bool _CloseWrite(cIKWDBSegmentSaveFile& segment, cKWRefPtr<cIKWWriteRecord>& record)
{
    const bool closed = segment.CloseWriteRecord(record);
    record.Reset();
    return closed;
}

// Where the next size bytes of the record lie when its kind holds them in memory; else null.
const Uint8* _InPlace(cKWDBPackedRecord* packed, Uint32 size)
{
    // The kind vouches for the static_cast below it. Callers take null as the sign to go through
    // the typed record's own reads instead.
    switch (packed ? packed->GetKind() : 0)
    {
        case kKWDBPackedRecordMemory:
            return static_cast<cKWDBPackedMemoryRecord*>(packed)->PeekBytes(size);
        case kKWDBPackedRecordReadWrite:
            return static_cast<cKWDBPackedReadWriteRecord*>(packed)->PeekBytes(size);
        default:
            return nullptr;
    }
}

// The first slot to look at for the object in a table of 2^(64 - shift) slots: the high bits of
// its address times a constant, so that addresses a fixed stride apart spread over the table.
std::size_t _IdSlot(const void* object, Uint32 shift)
{
    // With 64 slots the shift is 58, which leaves the top six bits, 0 to 63. A shift of 64 would
    // be undefined; mIdShift has that value only while there are no slots, and _IdOf makes some
    // before it asks.
    return static_cast<std::size_t>(
        (static_cast<Uint64>(reinterpret_cast<std::uintptr_t>(object)) * 0x9E3779B97F4A7C15ull) >>
        shift);
}

// Fills in the size and checksum of the entry of size bytes at the position where the record holds
// its written bytes in memory; false, touching nothing, where it does not.
bool _FrameInPlace(cKWDBPackedRecord* packed, Uint32 position, Uint32 size)
{
    if (!packed || packed->GetKind() != kKWDBPackedRecordReadWrite)
        return false;
    Uint8* entry = static_cast<cKWDBPackedReadWriteRecord*>(packed)->WrittenBytes(position, size);
    if (!entry)
        return false;
    KWPutLe32(entry, size);
    // An object that wrote 20 bytes has an entry of 32, and the checksum covers the 24 bytes from
    // the id to the end.
    KWPutLe32(entry + kChecksumOffset,
              PXCRC32(entry + kIdOffset,
                      std::min(size - kIdOffset, cKWPersistObjectTable::kMaxChecksumBytes)));
    return true;
}

} // namespace

cKWPersistObjectTable::cKWPersistObjectTable() = default;

cKWPersistObjectTable::~cKWPersistObjectTable()
{
    // In write mode this may still save through the borrowed segment, so the segment has to be
    // alive here or have closed the table before.
    Close();
}

bool cKWPersistObjectTable::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWPersistObjectTableIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWPersistObjectTable*>(this);
    AddRef();
    return true;
}

Uint32 cKWPersistObjectTable::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWPersistObjectTable::Release()
{
    // The last reference is not counted down before the delete. A pair of AddRef and Release made
    // while the destructor saves then takes the count from 1 to 2 and back, without a second
    // delete.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

// ---- The objects of a class

cIKWSerializableObject* cKWPersistObjectTable::cObjectList::Find(Uint32 id) const
{
    // Objects are in the list or in the map, not in both, so a map with anything in it answers
    // alone.
    if (!mMap.empty())
    {
        const auto found = mMap.find(id);
        return found != mMap.end() ? found->second.get() : nullptr;
    }
    // Mostly the id is past the last known.
    if (mList.empty() || id > mList.back().first)
        return nullptr;
    const auto found =
        std::lower_bound(mList.begin(), mList.end(), id,
                         [](const auto& entry, Uint32 key) { return entry.first < key; });
    return found != mList.end() && found->first == id ? found->second.get() : nullptr;
}

bool cKWPersistObjectTable::cObjectList::Insert(Uint32 id, cIKWSerializableObject* object)
{
    // With ids 3 and 7 in the list, 9 is appended, while 5 moves 3 and 7 into the map and joins
    // them there.
    if (mMap.empty() && (mList.empty() || id > mList.back().first))
    {
        mList.emplace_back(id, object);
        return true;
    }
    // Asked before anything moves, so that a duplicate id leaves the list as it was.
    if (Find(id))
        return false;
    // The list is ascending, so every entry belongs at the map's end and the hint saves the
    // search.
    for (auto& entry : mList)
        mMap.emplace_hint(mMap.end(), entry.first, std::move(entry.second));
    // ForEach goes through both containers, so entries left here would be visited as null objects.
    mList = {};
    mMap.emplace(id, object);
    return true;
}

bool cKWPersistObjectTable::cObjectList::NextAbove(Uint32 id, std::size_t& hint, Uint32& nextId,
                                                   cIKWSerializableObject*& object) const
{
    if (!mMap.empty())
    {
        const auto next = mMap.upper_bound(id);
        if (next == mMap.end())
            return false;
        nextId = next->first;
        object = next->second.get();
        return true;
    }
    // The hint is right when its entry is above the id and the one before it is not. For ids 1, 4,
    // 6 and id 4 that is index 2. A stale hint costs a binary search, not a wrong answer, and
    // callers may insert between calls because the walk goes by id.
    if (hint >= mList.size() || mList[hint].first <= id || (hint > 0 && mList[hint - 1].first > id))
        hint = static_cast<std::size_t>(std::upper_bound(mList.begin(), mList.end(), id,
                                                         [](Uint32 key, const auto& entry)
                                                         { return key < entry.first; }) -
                                        mList.begin());
    if (hint >= mList.size())
        return false;
    nextId = mList[hint].first;
    object = mList[hint].second.get();
    ++hint;
    return true;
}

// ---- Life cycle

bool cKWPersistObjectTable::Open(cIKWDBSegmentSaveFile* segment, Uint32 mode)
{
    // Opening again closes the table first, which may save it; if the segment is then refused, the
    // table stays closed. Asking for the closed mode returns false and leaves an open table as it
    // is.
    if (mpSegment && mode != kKWObjectTableClosed)
        Close();
    if (!segment || mode == kKWObjectTableClosed || !segment->GetDBSegment() ||
        !segment->GetDBSegment()->IsOpen())
        return false;
    mpSegment = segment;
    mMode = mode;
    return true;
}

bool cKWPersistObjectTable::Close()
{
    bool result = true;
    // The result tells whether this save worked. The reset below happens either way, so a failed
    // save cannot be repeated after Close.
    if (mMode == kKWObjectTableWrite && !mbSaved)
        result = SaveAll();
    _Reset();
    return result;
}

void cKWPersistObjectTable::ForEachObject(void (*callback)(cIKWSerializableObject* object,
                                                           void* context),
                                          void* context)
{
    // A callback may release objects of the table's, so it runs over references of its own.
    std::vector<cKWRefPtr<cIKWSerializableObject>> objects;
    // All references are gathered before the first callback, so objects registered by a callback
    // are not visited and the class map is not being walked when it changes.
    for (const auto& [classId, entry] : mClasses)
        entry.objects.ForEach(
            [&](cIKWSerializableObject* object)
            {
                if (object)
                    objects.emplace_back(object);
            });
    for (const cKWRefPtr<cIKWSerializableObject>& object : objects)
        callback(object.get(), context);
}

void cKWPersistObjectTable::_Reset()
{
    // Closing records needs the segment, so this comes before mpSegment is dropped.
    if (mpSegment)
        _CloseClassReads();
    mClassReads.clear();
    mWrittenUpTo.clear();
    // The maps must give up their nodes before mNodes is released at the end, or they would point
    // into freed memory.
    _ClearClasses();
    mMode = kKWObjectTableClosed;
    mTotal = 0;
    mbLoaded = false;
    mbSaved = false;
    mpSegment = nullptr;
    // A table that met no objects leaves the thread's remembered size alone.
    if (!mIdSlots.empty())
        tIdSlotsReached = std::min(mIdSlots.size(), kMostStartingIdSlots);
    mIdSlots = {};
    mIdShift = 64;
    mLastId = 0;
    mScratch = {};
    // The maps hold none of its memory now.
    mNodes.release();
}

// ---- References

Uint32 cKWPersistObjectTable::_IdOf(cIKWSerializableObject* object)
{
    // Growing before the search keeps at least half of the slots empty, so the probe below ends.
    // With 64 slots, 32 objects fit, and the next call doubles the table to 128.
    if (2 * (static_cast<Uint64>(mLastId) + 1) > mIdSlots.size())
        _GrowIds();
    const std::size_t mask = mIdSlots.size() - 1;
    for (std::size_t i = _IdSlot(object, mIdShift);; i = (i + 1) & mask)
    {
        auto& [met, id] = mIdSlots[i];
        if (met == object)
            return id;
        // Slots are not emptied while the table is open, so the first empty one proves that the
        // object was not met before.
        if (!met)
        {
            met = object;
            // Ids start at 1, since 0 stands for a null reference in the stream.
            id = ++mLastId;
            return id;
        }
    }
}

void cKWPersistObjectTable::_GrowIds()
{
    const std::size_t size =
        mIdSlots.empty() ? std::max(kFirstIdSlots, tIdSlotsReached) : 2 * mIdSlots.size();
    std::vector<std::pair<cIKWSerializableObject*, Uint32>> slots(size);
    // 128 slots have seven trailing zero bits, which gives a shift of 57.
    const Uint32 shift = 64 - static_cast<Uint32>(std::countr_zero(size));
    for (const auto& slot : mIdSlots)
        if (slot.first)
        {
            // The home slot depends on the shift, so each object is placed anew. Every object
            // occurs once, so looking for an empty slot is enough.
            std::size_t i = _IdSlot(slot.first, shift);
            while (slots[i].first)
                i = (i + 1) & (size - 1);
            slots[i] = slot;
        }
    mIdSlots = std::move(slots);
    mIdShift = shift;
}

// A null reference takes 4 bytes, an id of 0, and any other takes 8, id and class id;
// ReadObjectRef expects the same form. The object's data is not written here, which lets objects
// refer to each other in circles.
bool cKWPersistObjectTable::WriteObjectRef(cIKWWriteRecord* record, cIKWSerializableObject* object)
{
    if (!mpSegment || mMode == kKWObjectTableClosed || !record)
        return false;
    const Uint32 id = object ? _IdOf(object) : 0;
    record->WriteUint32(id);
    if (object)
    {
        const Uint32 classId = object->GetClassID();
        record->WriteUint32(classId);
        _Register(id, object, classId);
    }
    return !record->IsFailed();
}

void cKWPersistObjectTable::_Register(Uint32 id, cIKWSerializableObject* object, Uint32 classId)
{
    cClassEntry* known = _FindClass(classId);
    if (!known)
    {
        // A class record left from an earlier save would have the new entries appended to it.
        cIKWDBSegment* database = mpSegment->GetDBSegment();
        const cKWPersistResourceKey key = _ClassKey(classId);
        // Done when the class is first registered, before _WriteClass opens its record for the new
        // entries.
        if (database && database->DoesRecordExist(key))
            database->DeleteRecord(key);
        known = &mClasses.try_emplace(classId, &mNodes).first->second;
    }
    cClassEntry& entry = *known;
    // False means the object was referenced before; counting it again would make SaveAll wait for
    // an object that does not exist.
    if (!entry.objects.Insert(id, object))
        return;
    ++entry.count;
    ++mTotal;
}

bool cKWPersistObjectTable::ReadObjectRef(cIKWReadRecord* record, cIKWSerializableObject** out,
                                          bool loadNow)
{
    // Cleared ahead of the checks, so a refused call leaves null behind.
    if (out)
        *out = nullptr;
    if (!mpSegment || mMode == kKWObjectTableClosed || !record || !out)
        return false;
    Uint32 id = 0;
    record->ReadUint32(&id);
    if (id != 0)
    {
        Uint32 classId = 0;
        if (!record->ReadUint32(&classId))
            return false;
        if (!_FindOrCreate(id, classId, out))
            return false;
        // The outcome is not returned here: an object that refuses its data sets mbObjectRefused,
        // which makes LoadAll fail.
        if (loadNow)
            _LoadNow(id, *out, classId);
    }
    return !record->IsFailed();
}

bool cKWPersistObjectTable::_FindOrCreate(Uint32 id, Uint32 classId, cIKWSerializableObject** out)
{
    *out = nullptr;
    // Only classes listed in the table record are known, so a damaged class id is refused before
    // an object is created for it.
    cClassEntry* known = _FindClass(classId);
    if (!known)
    {
        _LogEntryError("ReadObjectRef", classId, "class not in the object table", id);
        return false;
    }
    cClassEntry& entry = *known;
    if (cIKWSerializableObject* found = entry.objects.Find(id))
    {
        *out = found;
        found->AddRef();
        return true;
    }
    cIKWCOM* com = KWGetCOM();
    void* created = nullptr;
    if (!com || !com->GetClassObject(classId, kKWSerializableObjectIID, &created) || !created)
    {
        _LogEntryError("ReadObjectRef", classId, "could not create an object of the class", id);
        return false;
    }
    cKWRefPtr<cIKWSerializableObject> made;
    made.Attach(static_cast<cIKWSerializableObject*>(created));
    // Filed before its data is read, so a reference back to it from within its own Read finds this
    // object and does not create a second one. The table keeps a reference of its own, and Detach
    // hands the creation's reference to the caller.
    entry.objects.Insert(id, made);
    ++entry.count;
    ++mTotal;
    *out = made.Detach();
    return true;
}

void cKWPersistObjectTable::_ClearClasses()
{
    mpLastClass = nullptr;
    mClasses.clear();
}

cKWPersistObjectTable::cClassEntry* cKWPersistObjectTable::_FindClass(Uint32 classId)
{
    if (mpLastClass && mLastClassId == classId)
        return mpLastClass;
    const auto found = mClasses.find(classId);
    // A miss is not remembered, so a class added later is found.
    if (found == mClasses.end())
        return nullptr;
    mLastClassId = classId;
    mpLastClass = &found->second;
    return mpLastClass;
}

// ---- Loading

cKWPersistObjectTable::cClassEntry& cKWPersistObjectTable::_ClassEntry(Uint32 classId)
{
    // Adds the class when it is unknown, unlike _FindClass, which references use so that an
    // unlisted class is refused.
    return mClasses.try_emplace(classId, &mNodes).first->second;
}

bool cKWPersistObjectTable::LoadAll()
{
    // One load per opening: mbLoaded is set below whatever the result, so a second call returns
    // false.
    if (mMode != kKWObjectTableRead || mbLoaded)
        return false;
    mbObjectRefused = false;
    bool result = _ReadTableRecord();
    if (result)
    {
        const Uint32 classCount = static_cast<Uint32>(mClasses.size());
        Uint32 index = 0;
        for (auto& [classId, entry] : mClasses)
        {
            if (cClassRecord* read = _ClassRecord(classId, "LoadAll"))
            {
                // The call stands before the old result, so one damaged class does not keep the
                // others from being read.
                result = _ReadClass(*read, classId) && result;
                result = _CloseRead(*mpSegment, read->record) && result;
                // The count is of objects made so far, whether from entries or by references. With
                // 5 listed, a reference to an id without an entry may make it 6, and two entries
                // with one id make it 4.
                if (entry.count != entry.expected)
                {
                    _LogEntryError("LoadAll", classId, "object count differs from the table",
                                   entry.count);
                    result = false;
                }
            }
            mpSegment->SetProgress(static_cast<Float32>(index) * 100.0f /
                                   static_cast<Float32>(classCount));
            ++index;
        }
        // Loading an object now may have opened a record again after its class was read.
        result = _CloseClassReads() && result && !mbObjectRefused;
    }
    mbLoaded = true;
    return result;
}

bool cKWPersistObjectTable::_ReadTableRecord()
{
    const cKWPersistResourceKey key = _TableKey();
    cKWRefPtr<cIKWReadRecord> record;
    if (!mpSegment->OpenReadRecord(&key, record.AsOutParam()))
    {
        KWLogError("Error: cKWPersistObjectTable::LoadAll : record %08x %08x %08x: no object "
                   "table (%08x)\n",
                   key.type, key.group, key.instance, 0u);
        return false;
    }
    Uint32 version = 0;
    Uint32 classCount = 0;
    Sint32 written = 0;
    record->ReadUint32(&version);
    record->ReadUint32(&classCount);
    record->ReadSint32(&written);
    bool ok = !record->IsFailed();
    if (ok && version != kTableVersion)
    {
        KWLogError("Error: cKWPersistObjectTable::LoadAll : record %08x %08x %08x: unknown "
                   "version (%08x)\n",
                   key.type, key.group, key.instance, version);
        ok = false;
    }
    // Each class takes 8 bytes, so a count beyond the record is damage, not a size to trust.
    cIKWDBTypedRecord* typed = record->GetTypedRecord();
    // With 40 bytes left, at most 5 classes are accepted. Dividing the remainder, and not
    // multiplying the count, keeps a huge count from overflowing.
    if (ok && (!typed || classCount > (typed->GetSize() - typed->GetPosition()) / 8))
    {
        KWLogError("Error: cKWPersistObjectTable::LoadAll : record %08x %08x %08x: class count "
                   "beyond the record (%08x)\n",
                   key.type, key.group, key.instance, classCount);
        ok = false;
    }
    for (Uint32 i = 0; ok && i < classCount; ++i)
    {
        Uint32 classId = 0;
        Uint32 count = 0;
        record->ReadUint32(&classId);
        ok = record->ReadUint32(&count);
        if (ok)
            _ClassEntry(classId).expected = count;
    }
    if (record->IsFailed())
    {
        KWLogError("Error: cKWPersistObjectTable::LoadAll : record %08x %08x %08x: truncated "
                   "(%08x)\n",
                   key.type, key.group, key.instance, classCount);
        ok = false;
    }
    ok = _CloseRead(*mpSegment, record) && ok;
    // Classes listed before the damage are dropped too, so later references to them are refused.
    if (!ok)
        _ClearClasses();
    return ok;
}

bool cKWPersistObjectTable::_Checksum(cIKWDBTypedRecord& record, cKWDBPackedRecord* packed,
                                      Uint32 size, Uint32& out)
{
    if (const Uint8* bytes = _InPlace(packed, size))
    {
        out = PXCRC32(bytes, size);
        return true;
    }
    try
    {
        // Both callers limit the size to kMaxChecksumBytes, so the buffer is never sized beyond
        // 250000 bytes. It is kept for the next entry.
        if (mScratch.size() < size)
            mScratch.resize(size);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    if (!record.ReadBytes(mScratch.data(), size))
        return false;
    out = PXCRC32(mScratch.data(), size);
    return true;
}

cKWPersistObjectTable::cClassRecord* cKWPersistObjectTable::_ClassRecord(Uint32 classId,
                                                                         const char* operation)
{
    // Map nodes stay put, so this reference holds while nested loads add other classes. If the
    // open fails, indexed stays false and a later call tries again.
    cClassRecord& read = mClassReads[classId];
    const cKWPersistResourceKey key = _ClassKey(classId);
    if (!read.record && !mpSegment->OpenReadRecord(&key, read.record.AsOutParam()))
        return nullptr;
    // The index and its read flags outlast the record: one that was closed and opened again is not
    // checked again, and its objects are not read twice.
    if (!read.indexed)
    {
        read.indexed = true;
        _IndexEntries(read, classId, operation);
        // The entries found, each within the record, are the objects the class will have.
        _ClassEntry(classId).objects.Reserve(read.entries.size());
        // A save writes its entries in ascending id order, so sorting is rarely needed.
        if (!std::is_sorted(read.byId.begin(), read.byId.end()))
            std::sort(read.byId.begin(), read.byId.end());
    }
    return &read;
}

void cKWPersistObjectTable::_IndexEntries(cClassRecord& read, Uint32 classId, const char* operation)
{
    const Uint32 expected = _ClassEntry(classId).expected;
    cIKWReadRecord& record = *read.record;
    cIKWDBTypedRecord* typed = record.GetTypedRecord();
    // Stays false on each early return below. The entries found up to then remain usable.
    read.intact = false;
    if (expected >= kMaxClassObjects)
    {
        _LogEntryError(operation, classId, "object count too large", expected);
        return;
    }
    if (!typed)
        return;
    cKWDBPackedRecord* packed = dynamic_cast<cKWDBPackedRecord*>(typed);
    // A record refuses a seek to its end, so the walk keeps its own place.
    const Uint32 recordSize = typed->GetSize();
    // The count comes from the file, so the record's size bounds the memory: 1000 objects claimed
    // in a record of 120 bytes reserve room for 10.
    read.entries.reserve(std::min(expected, recordSize / kEntryHeader));
    // Taken before the Seek(0) below, which moves the position to the start so that offsets into
    // the record and into its bytes in memory agree.
    Uint32 p = typed->GetPosition();
    // Where the record holds its bytes in memory, the walk reads them there.
    const Uint8* whole = typed->Seek(0) ? _InPlace(packed, recordSize) : nullptr;
    const auto readAt = [&](Uint32 at, Uint32& value)
    {
        if (whole)
        {
            value = KWGetLe32(whole + at);
            return true;
        }
        return typed->Seek(at) && record.ReadUint32(&value);
    };
    for (Uint32 n = 0; n < expected; ++n)
    {
        Uint32 size = 0;
        // The first test keeps the subtraction from wrapping, and the second leaves room for the
        // size field.
        if (p > recordSize || recordSize - p < 4 || !readAt(p, size))
        {
            _LogEntryError(operation, classId, "record ends before its entries", n);
            return;
        }
        // At least 12 bytes puts the checksum and id inside the entry and moves the walk forward.
        // With 20 bytes left, a size of 24 is refused.
        if (size < kEntryHeader || size > recordSize - p)
        {
            _LogEntryError(operation, classId, "entry size beyond the record", size);
            return;
        }
        Uint32 stored = 0;
        Uint32 computed = 0;
        readAt(p + kChecksumOffset, stored);
        const Uint32 covered = std::min(size - kIdOffset, kMaxChecksumBytes);
        if (whole)
            computed = PXCRC32(whole + p + kIdOffset, covered);
        if ((!whole &&
             !(typed->Seek(p + kIdOffset) && _Checksum(*typed, packed, covered, computed))) ||
            stored != computed)
        {
            _LogEntryError(operation, classId, "entry checksum mismatch", stored);
            return;
        }
        Uint32 id = 0;
        if (!readAt(p + kIdOffset, id))
            return;
        // The second number is the index into entries, which survives the sort of byId.
        read.byId.emplace_back(id, static_cast<Uint32>(read.entries.size()));
        read.entries.push_back({id, p});
        p += size;
    }
    read.intact = true;
}

cKWPersistObjectTable::cEntryPlace* cKWPersistObjectTable::_FindEntry(cClassRecord& read, Uint32 id)
{
    const auto& byId = read.byId;
    // A class's objects mostly have ids in one run, so the id's distance from the first is
    // mostly its place.
    const Uint64 guess = byId.empty() ? 0 : Uint64(id) - byId.front().first;
    // The entry before must have another id, or this would be a later duplicate and not the first.
    if (guess < byId.size() && byId[guess].first == id &&
        (guess == 0 || byId[guess - 1].first != id))
        return &read.entries[byId[guess].second];
    // Entry index 0 sorts before any other, so the search lands on the first entry of the id.
    const auto found = std::lower_bound(byId.begin(), byId.end(), std::pair(id, 0u));
    return found != byId.end() && found->first == id ? &read.entries[found->second] : nullptr;
}

bool cKWPersistObjectTable::_ReadClass(cClassRecord& read, Uint32 classId)
{
    for (const cEntryPlace& entry : read.entries)
    {
        // Of several entries with one id, the first is read and the rest are passed over. The
        // result is not null, since every entry is in byId too.
        cEntryPlace& first = *_FindEntry(read, entry.id);
        // An object whose entry was read has been made already.
        if (first.read)
            continue;
        cKWRefPtr<cIKWSerializableObject> object;
        // An object that cannot be created is skipped and shows up in the count that LoadAll
        // compares; one that refuses its data ends the class.
        if (_FindOrCreate(entry.id, classId, object.AsOutParam()) &&
            !_ReadEntry(read, classId, first, *object, "LoadAll"))
            return false;
    }
    return read.intact;
}

bool cKWPersistObjectTable::_ReadEntry(cClassRecord& read, Uint32 classId, cEntryPlace& place,
                                       cIKWSerializableObject& object, const char* operation)
{
    if (place.read)
        return true;
    // The packed file shares the open record's bytes with a second reader of it.
    const bool nested = read.busy;
    cKWRefPtr<cIKWReadRecord> reader = read.record;
    const cKWPersistResourceKey key = _ClassKey(classId);
    // Sharing the reader would move the position under the object that is still reading. If no
    // second reader opens, the entry stays unread, and _ReadClass can still read it when it gets
    // there.
    if (nested && !mpSegment->OpenReadRecord(&key, reader.AsOutParam()))
        return true;
    // Set before Read, so that when A loads B and B refers back to A, A is not read again.
    place.read = true;
    // Reading the id again leaves the position behind the header, even at the record's end.
    cIKWDBTypedRecord* typed = reader->GetTypedRecord();
    Uint32 id = 0;
    bool ok = true;
    if (typed && typed->Seek(place.position + kIdOffset) && reader->ReadUint32(&id))
    {
        read.busy = true;
        try
        {
            // An object that refuses its data leaves the city damaged: the load fails as for
            // an exception, also when a reference read it early.
            if (!object.Read(*reader))
            {
                _LogEntryError(operation, classId, "object refused its data", place.id);
                ok = false;
                mbObjectRefused = true;
            }
        }
        catch (...)
        {
            _LogEntryError(operation, classId, "object failed to read", place.id);
            ok = false;
            mbObjectRefused = true;
        }
        // Restores the outer state: after a nested read the outer object is still reading, so the
        // flag stays true.
        read.busy = nested;
    }
    // The shared record stays open for further entries; LoadAll closes it.
    if (nested)
        _CloseRead(*mpSegment, reader);
    return ok;
}

void cKWPersistObjectTable::_LoadNow(Uint32 id, cIKWSerializableObject* object, Uint32 classId)
{
    // An object read already needs no record opened again.
    const auto known = mClassReads.find(classId);
    cClassRecord* read = nullptr;
    cEntryPlace* place = nullptr;
    // Once a class is indexed, this answers without opening its record, also when the id has no
    // entry.
    if (known != mClassReads.end() && known->second.indexed)
    {
        read = &known->second;
        place = _FindEntry(*read, id);
        if (!place || place->read)
            return;
    }
    // Reached when the class was not indexed yet, or when its record was closed after its own
    // turn. LoadAll closes a record opened again here at its end.
    if (!read || !read->record)
    {
        read = _ClassRecord(classId, "ReadObjectRef");
        place = read ? _FindEntry(*read, id) : nullptr;
    }
    if (place)
        _ReadEntry(*read, classId, *place, *object, "ReadObjectRef");
}

bool cKWPersistObjectTable::_CloseClassReads()
{
    bool ok = true;
    for (auto& [classId, read] : mClassReads)
        if (read.record)
            ok = _CloseRead(*mpSegment, read.record) && ok;
    return ok;
}

// ---- Saving

bool cKWPersistObjectTable::SaveAll()
{
    // Nothing to do counts as success; with no object registered, not even a table record is
    // written.
    if (mMode != kKWObjectTableWrite || mbSaved || mClasses.empty())
        return true;
    mWrittenUpTo.clear();
    Uint32 written = 0;
    Sint32 good = 0;
    bool ok = true;
    // Writing raises mTotal as new objects are met. If object 1 refers to object 2 of a class with
    // a lower id, the first pass writes 1 and the second writes 2.
    while (ok && written != mTotal)
    {
        const Uint32 before = written;
        // Classes registered during the walk do not disturb the iterator of a std::map; those
        // behind it wait for the next pass.
        for (auto it = mClasses.begin(); ok && it != mClasses.end(); ++it)
            ok = _WriteClass(it->first, it->second, written, good);
        if (ok)
            mpSegment->SetProgress(static_cast<Float32>(written) * 100.0f /
                                   static_cast<Float32>(mTotal));
        // A pass that wrote nothing would repeat forever, so it ends the loop.
        if (written == before)
            break;
    }
    ok = _CloseClassRecords() && ok;
    if (!ok)
        return false;

    // The table record comes last because class and object counts are final only after the passes,
    // and a failed class record returns before it.
    const cKWPersistResourceKey key = _TableKey();
    cKWRefPtr<cIKWWriteRecord> record;
    if (!mpSegment->OpenWriteRecord(&key, record.AsOutParam(), true))
        return false;
    record->WriteUint32(kTableVersion);
    record->WriteUint32(static_cast<Uint32>(mClasses.size()));
    record->WriteSint32(good);
    for (const auto& [classId, entry] : mClasses)
    {
        record->WriteUint32(classId);
        record->WriteUint32(entry.count);
    }
    // Asked before the close, which releases the record.
    const bool failed = record->IsFailed();
    if (!_CloseWrite(*mpSegment, record) || failed)
        return false;
    mbSaved = true;
    return true;
}

bool cKWPersistObjectTable::_WriteClass(Uint32 classId, cClassEntry& entry, Uint32& written,
                                        Sint32& good)
{
    // Starts at 0, below the first id. The reference stays valid while other classes are added to
    // the map.
    Uint32& last = mWrittenUpTo[classId];
    std::size_t hint = 0;
    Uint32 id = 0;
    // The table holds every object it lists until it closes.
    cIKWSerializableObject* object = nullptr;
    if (!entry.objects.NextAbove(last, hint, id, object))
        return true;
    cKWRefPtr<cIKWWriteRecord>& record = mClassRecords[classId];
    const cKWPersistResourceKey key = _ClassKey(classId);
    if (!record && !mpSegment->OpenWriteRecord(&key, record.AsOutParam(), false))
    {
        _LogEntryError("SaveAll", classId, "could not open the class record", 0);
        return false;
    }
    cKWDBPackedRecord* packed = dynamic_cast<cKWDBPackedRecord*>(record->GetTypedRecord());
    // Objects that the writes register in this class join the end of the walk.
    do
    {
        // Moved on before the write, so an object that fails is not tried again in a later pass.
        last = id;
        if (_WriteEntry(*record, id, *object, packed))
            ++good;
        // Counts attempts, while good counts entries written whole; the loop in SaveAll depends on
        // attempts to reach mTotal.
        ++written;
        if (record->IsFailed())
        {
            _LogEntryError("SaveAll", classId, "could not write the class record", id);
            return false;
        }
    } while (entry.objects.NextAbove(last, hint, id, object));
    return true;
}

bool cKWPersistObjectTable::_CloseClassRecords()
{
    bool ok = true;
    for (auto& [classId, record] : mClassRecords)
    {
        if (record && !_CloseWrite(*mpSegment, record))
        {
            _LogEntryError("SaveAll", classId, "could not close the class record", 0);
            ok = false;
        }
    }
    mClassRecords.clear();
    return ok;
}

bool cKWPersistObjectTable::_WriteEntry(cIKWWriteRecord& record, Uint32 id,
                                        cIKWSerializableObject& object, cKWDBPackedRecord* packed)
{
    cIKWDBTypedRecord* typed = record.GetTypedRecord();
    if (!typed)
        return false;
    const Uint32 p = typed->GetPosition();
    if (packed)
    {
        // Size and checksum come once the object is written; a packed record stores integers
        // in this order, so the header goes in one write.
        Uint8 header[kEntryHeader] = {};
        KWPutLe32(header + kIdOffset, id);
        record.WriteBytes(header, kEntryHeader);
    }
    else
    {
        record.WriteUint32(0);
        record.WriteUint32(0);
        record.WriteUint32(id);
    }
    bool done = false;
    try
    {
        // May call WriteObjectRef and so register more objects, in this class or others, while
        // this entry is still open.
        done = object.Write(record);
    }
    catch (...)
    {
        done = false;
    }
    if (!done || record.IsFailed())
    {
        // The next entry overwrites what was begun, and none is left behind the last.
        typed->Seek(p);
        // Cut back to the entry's start, so the walk in _IndexEntries meets no half-written entry.
        typed->SetSize(p);
        return false;
    }
    // An entry begun at 100 with 20 bytes of data ends at 132: size 32 goes to 100, the checksum
    // of the 24 bytes from 108 goes to 104.
    const Uint32 end = typed->GetPosition();
    if (_FrameInPlace(packed, p, end - p))
        return !record.IsFailed();
    typed->Seek(p);
    record.WriteUint32(end - p);
    typed->Seek(p + kIdOffset);
    Uint32 checksum = 0;
    if (!_Checksum(*typed, packed, std::min(end - p - kIdOffset, kMaxChecksumBytes), checksum))
        checksum = 0;
    // The checksum leaves the position anywhere, so it is set again here.
    typed->Seek(p + kChecksumOffset);
    record.WriteUint32(checksum);
    // Back behind the entry, or the next one would overwrite this one's data.
    typed->Seek(end);
    return !record.IsFailed();
}
