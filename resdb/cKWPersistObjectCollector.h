#pragma once

#include "framework/cIKWWriteStream.h"
#include "resdb/cIKWPersistObjectCollector.h"
#include "resdb/cIKWPersistSerializableReferent.h"
#include "util/cKWRefPtr.h"

#include <vector>

// The object collector of the serialisation writers. Identity is the referent's interface
// pointer.
class cKWPersistObjectCollector final : public cIKWPersistObjectCollector
{
public:
    cKWPersistObjectCollector() = default;
    cKWPersistObjectCollector(const cKWPersistObjectCollector&) = delete;
    cKWPersistObjectCollector& operator=(const cKWPersistObjectCollector&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Walks the resource's objects, breadth first, and keeps the stream afterwards.
    void WriteResource(cIKWPersistSerializableReferent* resource, cIKWWriteStream* stream) override;
    void WriteBool(const char*, bool) override {}
    void WriteSint8(const char*, Sint8) override {}
    void WriteUint8(const char*, Uint8) override {}
    void WriteSint16(const char*, Sint16) override {}
    void WriteUint16(const char*, Uint16) override {}
    void WriteSint32(const char*, Sint32) override {}
    void WriteUint32(const char*, Uint32) override {}
    void WriteFloat32(const char*, Float32) override {}
    void WriteFloat64(const char*, Float64) override {}
    void WriteBoolArray(const char*, const bool*, Uint32) override {}
    void WriteSint8Array(const char*, const Sint8*, Uint32) override {}
    void WriteUint8Array(const char*, const Uint8*, Uint32) override {}
    void WriteSint16Array(const char*, const Sint16*, Uint32) override {}
    void WriteUint16Array(const char*, const Uint16*, Uint32) override {}
    void WriteSint32Array(const char*, const Sint32*, Uint32) override {}
    void WriteUint32Array(const char*, const Uint32*, Uint32) override {}
    void WriteFloat32Array(const char*, const Float32*, Uint32) override {}
    void WriteFloat64Array(const char*, const Float64*, Uint32) override {}
    void WriteChars(const char*, const char*) override {}
    void WriteString(const char*, const cIKWString&) override {}
    // The references inside an embedded object count; the object itself takes no number.
    void WriteObject(const char* name, cIKWPersistSerializable* object) override;
    void WriteObjectRef(const char* name, cIKWUnknown* object) override;
    void WriteReferentRef(const char* name, cIKWPersistSerializableReferent* referent) override;
    void WriteTypeInfo(const cKWPersistTypeInfo&) override {}
    // Before the walk has finished, a stream shared by all collectors that drops every byte.
    cIKWWriteStream* GetStream() override;

    void Clear() override;
    cIKWPersistSerializableReferent* GetResource() override { return mpResource.get(); }
    Uint32 GetObjectCount() override { return mObjects.Size(); }
    cIKWPersistSerializableReferent* GetObject(Uint32 index) override
    {
        return mObjects.entries[index].get();
    }
    Uint32 FindObject(cIKWPersistSerializableReferent* referent) override
    {
        return mObjects.Find(referent);
    }
    Uint32 GetDependentCount() override { return mDependents.Size(); }
    cIKWPersistSerializableReferent* GetDependent(Uint32 index) override
    {
        return mDependents.entries[index].get();
    }
    Uint32 FindDependent(cIKWPersistSerializableReferent* resource) override
    {
        return mDependents.Find(resource);
    }

private:
    // Referents in order of first addition, with their positions by pointer in an open-addressed
    // table (a power of two in size, at most half full), so that adding allocates only as the
    // tables grow.
    struct sTable
    {
        void Add(cIKWPersistSerializableReferent* referent);
        Uint32 Find(cIKWPersistSerializableReferent* referent) const;
        Uint32 Size() const { return static_cast<Uint32>(entries.size()); }
        void Clear();

        // The slot holding the referent, else the free slot where it belongs.
        size_t Slot(const cIKWPersistSerializableReferent* referent) const;

        std::vector<cKWRefPtr<cIKWPersistSerializableReferent>> entries;
        // Positions plus one; 0 marks a free slot.
        std::vector<Uint32> slots;
    };

    ~cKWPersistObjectCollector() override = default;

    // True for a collected object other than the resource: only an object the resource owned
    // was collected, while the resource may name any owner.
    bool _IsCollectedObject(cIKWPersistSerializableReferent* referent) const;

    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWWriteStream> mpStream;
    cKWRefPtr<cIKWPersistSerializableReferent> mpResource;
    sTable mObjects;
    sTable mDependents;
    bool mbCollecting = false;
};
