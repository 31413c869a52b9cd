#pragma once

// A stored object whose record the test writes by hand, under another class's id, so that a
// reader meets data the class itself would never write.

#include "framework/cIKWSerializableObject.h"
#include "framework/cIKWWriteStream.h"

#include <functional>
#include <utility>

class cHandMadeRecord : public cIKWSerializableObject
{
public:
    using cWriter = std::function<void(cIKWWriteStream&)>;

    cHandMadeRecord(Uint32 classId, cWriter write) : mClassId(classId), mWrite(std::move(write)) {}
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
        mWrite(stream);
        return true;
    }
    bool Read(cIKWReadStream&) override { return false; }
    Uint32 GetClassID() const override { return mClassId; }

private:
    Uint32 mClassId;
    cWriter mWrite;
    Uint32 mRefCount = 0;
};
