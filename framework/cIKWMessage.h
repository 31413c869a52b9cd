#pragma once

#include "framework/KWFrameWorkIDs.h"

// A message: a 32-bit type, four data words and three object slots, each marked present once
// set. A data word holds a 32-bit number or a pointer: a number reads back with its 32 bits, a
// pointer whole. Words are numbered 1 to 4 and slots 1 to 3; any other number reads as absent
// and takes nothing. Objects in the slots are referenced by the message; reading one adds no
// reference.
class cIKWMessage : public cIKWUnknown
{
public:
    // A new empty message of the same kind, in the asked interface.
    virtual bool Create(Uint32 iid, void** out) = 0;
    virtual Uint32 GetType() const = 0;
    virtual void SetType(Uint32 type) = 0;
    virtual bool IsSameType(const cIKWMessage& other) const = 0;
    virtual bool TypeLess(const cIKWMessage& other) const = 0;
    virtual bool HasType() const = 0;

    virtual bool HasData(Uint32 word) const = 0;
    virtual Uint32 GetData(Uint32 word) const = 0;
    virtual void* GetDataPointer(Uint32 word) const = 0;
    virtual void SetData(Uint32 word, Uint32 value) = 0;
    virtual void SetDataPointer(Uint32 word, const void* pointer) = 0;

    virtual bool HasObject(Uint32 slot) const = 0;
    virtual cIKWUnknown* GetObject(Uint32 slot) const = 0;
    // The slot's object queried for iid, with the reference of the query; false when the slot is
    // empty or the object refuses.
    virtual bool GetObject(Uint32 slot, Uint32 iid, void** out) const = 0;
    // Null empties the slot.
    virtual void SetObject(Uint32 slot, cIKWUnknown* object) = 0;

    template <typename T>
    T* GetDataAs(Uint32 word) const
    {
        return static_cast<T*>(GetDataPointer(word));
    }
    Uint32 GetData1() const { return GetData(1); }
    Uint32 GetData2() const { return GetData(2); }
    Uint32 GetData3() const { return GetData(3); }
    Uint32 GetData4() const { return GetData(4); }
    void SetData1(Uint32 value) { SetData(1, value); }
    void SetData2(Uint32 value) { SetData(2, value); }
    void SetData3(Uint32 value) { SetData(3, value); }
    void SetData4(Uint32 value) { SetData(4, value); }
    cIKWUnknown* GetObject1() const { return GetObject(1); }
    cIKWUnknown* GetObject2() const { return GetObject(2); }
    cIKWUnknown* GetObject3() const { return GetObject(3); }
    void SetObject1(cIKWUnknown* object) { SetObject(1, object); }
    void SetObject2(cIKWUnknown* object) { SetObject(2, object); }
    void SetObject3(cIKWUnknown* object) { SetObject(3, object); }
};
