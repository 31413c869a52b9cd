#pragma once

// Objects for the serialisation records in tests, fuzzing and benchmarks: a node that is at
// once a cached resource and a referent, with a number, references to other nodes and an
// optional embedded node, and an object factory that makes nodes by class id and hands every
// other class to the resource database's registry.

#include "framework/cIKWCOM.h"
#include "framework/cIKWReadStream.h"
#include "framework/cKWReadStreamBase.h"
#include "framework/cKWWriteStreamBase.h"
#include "resdb/cIKWPersistReadRecord.h"
#include "resdb/cIKWPersistSerializableReferent.h"
#include "resdb/cIKWPersistSerializableResource.h"
#include "resdb/cIKWPersistWriteRecord.h"
#include "resdb/cKWPersistResourceBase.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

constexpr Uint32 kPersistNodeClass = 0x7e5a9001;
constexpr Uint32 kPersistOtherNodeClass = 0x7e5a9002;

class cPersistNode final : public cKWPersistResourceBase,
                           public cIKWPersistSerializableReferent,
                           public cIKWPersistSerializableResource
{
public:
    // More references than this in one body is damage.
    static constexpr Uint32 kMaxRefs = 1 << 20;

    explicit cPersistNode(Uint32 classId = kPersistNodeClass, const char* typeName = "Node")
    {
        cPXString* name = cPXString::Create();
        name->FromChar(typeName);
        info.typeName = name;
        info.classId = classId;
    }

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kKWPersistSerializableReferentIID || iid == kKWPersistSerializableIID)
            *out = static_cast<cIKWPersistSerializableReferent*>(this);
        else if (iid == kKWPersistSerializableResourceIID)
            *out = static_cast<cIKWPersistSerializableResource*>(this);
        else
            return cKWPersistResourceBase::QueryInterface(iid, out);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }

    bool Read(cIKWPersistReadRecord* record) override
    {
        value = record->ReadUint32("value");
        if (readExtra)
            readExtra(record);
        if (plain)
            return true;
        const Uint32 count = record->ReadUint32("count");
        refs.clear();
        if (count > kMaxRefs)
            return false;
        // A reference takes at least a byte: a failed stream ends the list.
        for (Uint32 i = 0; i < count && record->GetStream() && !record->GetStream()->IsFailed();
             ++i)
        {
            void* raw = nullptr;
            record->ReadObjectRef("ref", kKWPersistSerializableReferentIID, &raw);
            refs.emplace_back().Attach(static_cast<cIKWPersistSerializableReferent*>(raw));
        }
        void* raw = nullptr;
        record->ReadObject("child", kKWPersistSerializableReferentIID, &raw);
        child.Attach(static_cast<cIKWPersistSerializableReferent*>(raw));
        return true;
    }
    const cKWPersistTypeInfo* GetTypeInfo(cKWRefPtr<cIKWUnknown>& holder) override
    {
        holder = static_cast<cIKWPersistSerializableReferent*>(this);
        return &info;
    }
    bool Write(cIKWPersistWriteRecord* record) override
    {
        ++writes;
        record->WriteUint32("value", value);
        if (writeExtra)
            writeExtra(record);
        if (plain)
            return true;
        record->WriteUint32("count", static_cast<Uint32>(refs.size()));
        for (const auto& ref : refs)
            record->WriteReferentRef("ref", ref);
        record->WriteObject("child", child);
        return true;
    }
    cIKWPersistSerializableReferent* GetOwner() override { return owner ? owner : this; }
    cIKWPersistResource* GetKeyResource() override { return this; }
    cIKWPersistResource* GetPersistResource() override { return this; }
    void OnDependentWritten() override { ++notices; }
    Uint32 GetObjectID(cIKWPersistSerializableReferent*) override { return objectId; }

    // Breaks cycles so that the nodes can go.
    void Unlink()
    {
        refs.clear();
        child.Reset();
        readExtra = nullptr;
        writeExtra = nullptr;
    }
    cPersistNode* Ref(size_t index) const { return static_cast<cPersistNode*>(refs[index].get()); }
    cPersistNode* Child() const { return static_cast<cPersistNode*>(child.get()); }

    cKWPersistTypeInfo info;
    cIKWPersistSerializableReferent* owner = nullptr;
    Uint32 value = 0;
    // Only the value (and what the hooks add) is written.
    bool plain = false;
    // Run after the value is read or written.
    std::function<void(cIKWPersistReadRecord*)> readExtra;
    std::function<void(cIKWPersistWriteRecord*)> writeExtra;
    std::vector<cKWRefPtr<cIKWPersistSerializableReferent>> refs;
    cKWRefPtr<cIKWPersistSerializableReferent> child;
    Uint32 objectId = 0;
    int writes = 0;
    int notices = 0;

private:
    ~cPersistNode() override = default;
};

// Makes nodes (plain ones for kPersistOtherNodeClass) and remembers them until Forget; other
// classes come from the resource database's registry unless refused.
class cPersistNodeCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        *out = nullptr;
        if (classId != kPersistNodeClass && classId != kPersistOtherNodeClass)
            return !refuseRegistry && KWGetResDBCOMDirector()->GetClassObject(classId, iid, out);
        cKWRefPtr<cPersistNode> node(new cPersistNode(classId));
        node->plain = classId == kPersistOtherNodeClass;
        if (!node->QueryInterface(iid, out))
            return false;
        made.push_back(node);
        return true;
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

    void Forget()
    {
        for (const cKWRefPtr<cPersistNode>& node : made)
            node->Unlink();
        made.clear();
    }

    std::vector<cKWRefPtr<cPersistNode>> made;
    bool refuseRegistry = false;
};

// Streams over a byte vector, in the streams' own forms (texts with a 7-bit length).
class cPersistBytesWriteStream final : public cKWWriteStreamBase
{
public:
    explicit cPersistBytesWriteStream(bool leastFirst) { SetSwapBytes(leastFirst); }
    bool WriteBytes(const void* data, Uint32 size) override
    {
        const Uint8* from = static_cast<const Uint8*>(data);
        bytes.insert(bytes.end(), from, from + size);
        return true;
    }
    std::vector<Uint8> bytes;
};

class cPersistBytesReadStream final : public cKWReadStreamBase
{
public:
    cPersistBytesReadStream(std::vector<Uint8> data, bool leastFirst) : bytes(std::move(data))
    {
        SetSwapBytes(leastFirst);
    }
    bool ReadBytes(void* data, Uint32 size) override
    {
        if (mbFailed || size > bytes.size() - position)
        {
            mbFailed = true;
            return false;
        }
        std::memcpy(data, bytes.data() + position, size);
        position += size;
        return true;
    }
    bool Skip(Uint32 size) override
    {
        if (size > bytes.size() - position)
        {
            mbFailed = true;
            return false;
        }
        position += size;
        return true;
    }
    std::vector<Uint8> bytes;
    size_t position = 0;
};
