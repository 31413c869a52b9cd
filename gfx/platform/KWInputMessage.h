#pragma once

#include "framework/KWFrameWorkIDs.h"
#include "framework/cIKWMessage.h"
#include "gfx/platform/cKWInputMessagePool.h"
#include "util/cKWRefPtr.h"

#include <new>

// What the canvas, mouse and keyboard messages share: a count, the type, the code, the common
// message operations, and storage from the kind's own block pool (tDerived::Pool()). They carry
// no data words or objects of the framework's general message: their words are their own.
template <typename tInterface, typename tDerived, Uint32 kOwnIID>
class cKWInputMessage : public tInterface
{
public:
    static void* operator new(std::size_t)
    {
        void* block = tDerived::Pool().Take();
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    static void* operator new(std::size_t, const std::nothrow_t&) noexcept
    {
        return tDerived::Pool().Take();
    }
    static void operator delete(void* block) noexcept { tDerived::Pool().Give(block); }

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kKWMessageAltIID && iid != kOwnIID)
            return false;
        *out = static_cast<tInterface*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override
    {
        if (mRefCount > 1)
            return --mRefCount;
        delete static_cast<tDerived*>(this);
        return 0;
    }
    // A new message of the same kind with its initial values, in the asked interface.
    bool Create(Uint32 iid, void** out) override
    {
        // Held across the query, so that a refused interface destroys the new message.
        const cKWRefPtr<tDerived> made(new (std::nothrow) tDerived);
        return made && made->QueryInterface(iid, out);
    }
    Uint32 GetType() const override { return mType; }
    void SetType(Uint32 type) override { mType = type; }
    bool IsSameType(const cIKWMessage& other) const override { return mType == other.GetType(); }
    bool TypeLess(const cIKWMessage& other) const override { return mType < other.GetType(); }
    bool HasType() const override { return true; }
    bool HasData(Uint32) const override { return false; }
    Uint32 GetData(Uint32) const override { return 0; }
    void* GetDataPointer(Uint32) const override { return nullptr; }
    void SetData(Uint32, Uint32) override {}
    void SetDataPointer(Uint32, const void*) override {}
    bool HasObject(Uint32) const override { return false; }
    cIKWUnknown* GetObject(Uint32) const override { return nullptr; }
    bool GetObject(Uint32, Uint32, void**) const override { return false; }
    void SetObject(Uint32, cIKWUnknown*) override {}

    Uint32 GetCode() const override { return static_cast<Uint32>(mCode); }

protected:
    explicit cKWInputMessage(Uint32 type) : mType(type) {}
    ~cKWInputMessage() override = default;

    Uint32 mRefCount = 0;
    Uint32 mType;
    Sint32 mCode = -1;
};
