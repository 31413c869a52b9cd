#pragma once

#include "audio/cISndEventMessage.h"
#include "framework/cIKWMessage.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

// A sound event: a message of type kSndEventMsgTypeStd whose second face carries the event id.
// Events are made by the thousand from any thread, so their storage comes from a pool of their
// own with its own lock. The second object slot is kept but not reported as present, and the
// third cannot be set: handlers see only data words and the first object.
class cSndEventMessage final : public cIKWMessage
{
public:
    cSndEventMessage();
    ~cSndEventMessage() override;
    cSndEventMessage(const cSndEventMessage&) = delete;
    cSndEventMessage& operator=(const cSndEventMessage&) = delete;

    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, std::size_t bytes) noexcept;

    // 0x5b523ba4 answers the event face, the message ids the message.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Create(Uint32 iid, void** out) override;
    Uint32 GetType() const override { return mType; }
    void SetType(Uint32 type) override { mType = type; }
    bool IsSameType(const cIKWMessage& other) const override;
    bool TypeLess(const cIKWMessage& other) const override;
    bool HasType() const override { return true; }

    bool HasData(Uint32 word) const override;
    Uint32 GetData(Uint32 word) const override;
    // The second form of the data words is not kept.
    void* GetDataPointer(Uint32) const override { return nullptr; }
    void SetData(Uint32 word, Uint32 value) override;
    void SetDataPointer(Uint32, const void*) override {}

    bool HasObject(Uint32 slot) const override;
    cIKWUnknown* GetObject(Uint32 slot) const override;
    bool GetObject(Uint32 slot, Uint32 iid, void** out) const override;
    void SetObject(Uint32 slot, cIKWUnknown* object) override;

    cISndEventMessage* GetEvent() { return &mEvent; }

private:
    class cEvent final : public cISndEventMessage
    {
    public:
        explicit cEvent(cSndEventMessage& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override;
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        bool HasEventID() override { return mOwner.mbEventIDSet; }
        Uint32 GetEventID() override { return mOwner.mEventID; }
        void SetEventID(Uint32 eventId) override
        {
            mOwner.mEventID = eventId;
            mOwner.mbEventIDSet = true;
        }
        cIKWMessage* GetMessage() override { return &mOwner; }

    private:
        cSndEventMessage& mOwner;
    };

    static constexpr Uint32 kDataWords = 4;

    std::atomic<Uint32> mRefCount{0};
    Uint32 mType = kSndEventMsgTypeStd;
    Uint32 mDataSet = 0;
    Uint32 mData[kDataWords] = {};
    cIKWUnknown* mObjects[2] = {};
    cEvent mEvent{*this};
    Uint32 mEventID = 0;
    bool mbEventIDSet = false;
};
