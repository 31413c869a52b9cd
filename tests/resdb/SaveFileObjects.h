#pragma once

// Objects for save files in tests, fuzzing and benchmarks: a node with a number, a text and
// references to other nodes, in two classes, and an object factory that makes them by class id
// and remembers what it made.

#include "framework/cIKWCOM.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <string>
#include <vector>

constexpr Uint32 kTestNodeClass = 0x7e5a5001;
constexpr Uint32 kTestOtherNodeClass = 0x7e5a5002;
// Made by the factory, but refuses to be a stored object.
constexpr Uint32 kTestRefusingClass = 0x7e5a5003;

class cTestNode : public cIKWSerializableObject
{
public:
    explicit cTestNode(Uint32 classId = kTestNodeClass) : mClassID(classId) {}

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWSerializableObjectIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWSerializableObject*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override
    {
        if (mRefCount > 1)
            return --mRefCount;
        delete this;
        return 0;
    }

    bool Write(cIKWWriteStream& stream) override
    {
        ++writes;
        if (throwOnWrite)
            throw 1;
        void* raw = nullptr;
        if (!stream.QueryInterface(kKWWriteRecordIID, &raw))
            return false;
        cKWRefPtr<cIKWWriteRecord> record;
        record.Attach(static_cast<cIKWWriteRecord*>(raw));
        record->WriteUint32(value);
        record->WriteString(cPXString(name.c_str()));
        record->WriteUint32(static_cast<Uint32>(children.size()));
        for (const cKWRefPtr<cTestNode>& child : children)
            record->WriteObjectRef(child);
        return !failWrite && !record->IsFailed();
    }
    bool Read(cIKWReadStream& stream) override
    {
        void* raw = nullptr;
        if (!stream.QueryInterface(kKWReadRecordIID, &raw))
            return false;
        cKWRefPtr<cIKWReadRecord> record;
        record.Attach(static_cast<cIKWReadRecord*>(raw));
        cPXString text;
        Uint32 count = 0;
        record->ReadUint32(&value);
        record->ReadString(text);
        name = text.ToChar();
        children.clear();
        // Each reference takes at least four bytes, so a count beyond that is damage.
        if (!record->ReadUint32(&count) || count > kMaxChildren)
            return false;
        for (Uint32 i = 0; i < count; ++i)
        {
            cKWRefPtr<cIKWSerializableObject> child;
            if (!record->ReadObjectRef(child.AsOutParam(), loadNow))
                return false;
            if (loadNow && child && static_cast<cTestNode*>(child.get())->reads == 0)
                ++unreadChildren;
            children.push_back(static_cast<cTestNode*>(child.get()));
        }
        ++reads;
        return !record->IsFailed();
    }
    Uint32 GetClassID() const override { return mClassID; }

    static constexpr Uint32 kMaxChildren = 4096;

    Uint32 value = 0;
    std::string name;
    std::vector<cKWRefPtr<cTestNode>> children;
    int reads = 0;
    int writes = 0;
    // Children are loaded as their references are read; those not read by then are counted.
    bool loadNow = false;
    int unreadChildren = 0;
    bool failWrite = false;
    bool throwOnWrite = false;

private:
    ~cTestNode() override { children.clear(); }

    Uint32 mRefCount = 0;
    Uint32 mClassID;
};

// Makes nodes of both classes; every object made stays listed until Forget.
class cTestNodeCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        *out = nullptr;
        if (classId != kTestNodeClass && classId != kTestOtherNodeClass &&
            classId != kTestRefusingClass)
            return false;
        cKWRefPtr<cTestNode> node(new cTestNode(classId));
        if (classId == kTestRefusingClass || !node->QueryInterface(iid, out))
            return false;
        node->loadNow = loadNow;
        made.push_back(node);
        return true;
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

    // Breaks the cycles among the nodes made, so that they can go.
    void Forget()
    {
        for (const cKWRefPtr<cTestNode>& node : made)
            node->children.clear();
        made.clear();
    }

    std::vector<cKWRefPtr<cTestNode>> made;
    // Given to every node made.
    bool loadNow = false;
};
