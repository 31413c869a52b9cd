#pragma once

#include "framework/cIKWSerializableObject.h"
#include "resdb/cIKWPersistObjectTable.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <memory_resource>
#include <utility>
#include <vector>

class cIKWDBTypedRecord;
class cKWDBPackedRecord;

// The object table of a save file. Saving writes each registered object once into the record
// of its class, each entry framed by its size and a checksum, until no object is left unwritten;
// loading creates every stored object by class id and lets it read its entry. Stored sizes and
// counts are checked against the record before they are used. While loading, each class record
// stays open, its entries are found and checked once, and each object reads its entry once however
// often it is referenced.
class cKWPersistObjectTable : public cIKWPersistObjectTable
{
public:
    // Entries are checked over at most this many bytes from their reference id.
    static constexpr Uint32 kMaxChecksumBytes = 250000;
    // A class claiming this many objects or more is damaged.
    static constexpr Uint32 kMaxClassObjects = 10000000;

    cKWPersistObjectTable();
    cKWPersistObjectTable(const cKWPersistObjectTable&) = delete;
    cKWPersistObjectTable& operator=(const cKWPersistObjectTable&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // The segment is borrowed: it owns the table and closes it before it goes.
    bool Open(cIKWDBSegmentSaveFile* segment, Uint32 mode) override;
    bool Close() override;
    Uint32 GetMode() const override { return mMode; }
    bool LoadAll() override;
    bool SaveAll() override;
    bool WriteObjectRef(cIKWWriteRecord* record, cIKWSerializableObject* object) override;
    bool ReadObjectRef(cIKWReadRecord* record, cIKWSerializableObject** out, bool loadNow) override;
    void ForEachObject(void (*callback)(cIKWSerializableObject* object, void* context),
                       void* context) override;

protected:
    virtual ~cKWPersistObjectTable();

private:
    // The objects of one class by reference id. While ids come in ascending order, as a save
    // hands them out and a load mostly meets them, they are appended to a list; the first id out
    // of order moves them all into a map, which holds them from then on.
    class cObjectList
    {
    public:
        explicit cObjectList(std::pmr::memory_resource* nodes) : mMap(nodes) {}
        // The object of the id; null when it has none.
        cIKWSerializableObject* Find(Uint32 id) const;
        // False, changing nothing, when the id has an object already.
        bool Insert(Uint32 id, cIKWSerializableObject* object);
        // Room for this many objects in all while their ids come in ascending order.
        void Reserve(std::size_t count)
        {
            if (mMap.empty())
                mList.reserve(count);
        }
        // The object of the lowest id above the id; false when there is none. The hint is where
        // the list looks first, and where it will look first for the id found.
        bool NextAbove(Uint32 id, std::size_t& hint, Uint32& nextId,
                       cIKWSerializableObject*& object) const;
        // Calls visit(object) in ascending id order.
        template <typename tVisit>
        void ForEach(tVisit visit) const
        {
            for (const auto& [id, object] : mList)
                visit(object.get());
            for (const auto& [id, object] : mMap)
                visit(object.get());
        }

    private:
        std::vector<std::pair<Uint32, cKWRefPtr<cIKWSerializableObject>>> mList;
        std::pmr::map<Uint32, cKWRefPtr<cIKWSerializableObject>> mMap;
    };
    struct cClassEntry
    {
        explicit cClassEntry(std::pmr::memory_resource* nodes) : objects(nodes) {}
        Uint32 expected = 0;
        Uint32 count = 0;
        cObjectList objects;
    };
    using cClassMap = std::map<Uint32, cClassEntry>;
    struct cEntryPlace
    {
        Uint32 id = 0;
        Uint32 position = 0;
        // The object's Read has begun; a reference reached again during it finds it begun.
        bool read = false;
    };
    // A class record opened for loading, with the places of its sound entries in stored order.
    struct cClassRecord
    {
        cKWRefPtr<cIKWReadRecord> record;
        bool indexed = false;
        // False when an entry was damaged or missing: the entries behind it are not known.
        bool intact = true;
        // An object of the class is reading from the record, so a nested read needs its own.
        bool busy = false;
        std::vector<cEntryPlace> entries;
        // (reference id, entry) in ascending order, so an id finds its first entry.
        std::vector<std::pair<Uint32, Uint32>> byId;
    };

    void _Register(Uint32 id, cIKWSerializableObject* object, Uint32 classId);
    bool _FindOrCreate(Uint32 id, Uint32 classId, cIKWSerializableObject** out);
    cClassEntry& _ClassEntry(Uint32 classId);
    // The class's entry; null when the class is not known.
    cClassEntry* _FindClass(Uint32 classId);
    void _ClearClasses();
    bool _ReadTableRecord();
    // The class record opened and indexed; null when the class has no record.
    cClassRecord* _ClassRecord(Uint32 classId, const char* operation);
    void _IndexEntries(cClassRecord& read, Uint32 classId, const char* operation);
    // The first entry of the id; null when the record holds none.
    static cEntryPlace* _FindEntry(cClassRecord& read, Uint32 id);
    // Reads every entry of the class not read yet; false when the record is damaged.
    bool _ReadClass(cClassRecord& read, Uint32 classId);
    // Lets the object read its entry unless it has begun already; false when its Read threw.
    bool _ReadEntry(cClassRecord& read, Uint32 classId, cEntryPlace& place,
                    cIKWSerializableObject& object, const char* operation);
    void _LoadNow(Uint32 id, cIKWSerializableObject* object, Uint32 classId);
    // Closes the class records that loading holds open; false when any close failed.
    bool _CloseClassReads();
    // Writes the objects of the class not written yet; false when its record failed.
    bool _WriteClass(Uint32 classId, cClassEntry& entry, Uint32& written, Sint32& good);
    // Closes the class records that a save holds open; false when any close failed.
    bool _CloseClassRecords();
    // The packed record is the typed record again when it is of the packed file's kinds, else
    // null: its bytes are then checked where they lie.
    bool _WriteEntry(cIKWWriteRecord& record, Uint32 id, cIKWSerializableObject& object,
                     cKWDBPackedRecord* packed);
    // The checksum of size bytes of the record from its position; false when unreadable. The
    // position is left anywhere. The packed record is as for _WriteEntry.
    bool _Checksum(cIKWDBTypedRecord& record, cKWDBPackedRecord* packed, Uint32 size, Uint32& out);
    Uint32 _IdOf(cIKWSerializableObject* object);
    // Doubles the id slots and files the objects met so far again.
    void _GrowIds();
    void _Reset();

    Uint32 mRefCount = 0;
    // The nodes of the object maps come from a buffer of the table's own: the maps only grow
    // until the table closes, which lets go of the nodes all at once. It outlives the maps.
    std::pmr::monotonic_buffer_resource mNodes;
    cClassMap mClasses;
    // The class found last, which the next reference mostly names again. Map nodes stay where
    // they are until the map is cleared, which forgets it.
    cClassEntry* mpLastClass = nullptr;
    Uint32 mLastClassId = 0;
    Uint32 mMode = kKWObjectTableClosed;
    Uint32 mTotal = 0;
    bool mbLoaded = false;
    // An object read during the load refused its data or threw.
    bool mbObjectRefused = false;
    bool mbSaved = false;
    cIKWDBSegmentSaveFile* mpSegment = nullptr;
    // Reference ids are handed out per save, since an address does not fit 32 bits. Each object
    // met has a slot, found from its address by open addressing over a power-of-two table kept at
    // most half full; an empty slot has no object. mLastId counts the objects met.
    std::vector<std::pair<cIKWSerializableObject*, Uint32>> mIdSlots;
    Uint32 mIdShift = 64;
    Uint32 mLastId = 0;
    std::vector<Uint8> mScratch;
    // While saving, each class record stays open across the passes: reopening it for every pass
    // would copy the record so far each time.
    std::map<Uint32, cKWRefPtr<cIKWWriteRecord>> mClassRecords;
    // While saving, the highest reference id written of each class. A registration hands out the
    // newest id, so a class's objects still to write are those above it, in ascending order.
    std::map<Uint32, Uint32> mWrittenUpTo;
    std::map<Uint32, cClassRecord> mClassReads;
};
