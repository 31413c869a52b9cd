#pragma once

#include "framework/cIKWMessage.h"
#include "framework/cKWOwnerThreadBias.h"
#include "util/cKWRefPtr.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <typeinfo>

// The framework's message record. Its storage comes from the message pool, which has a lock of
// its own so that any thread may make messages. It starts with a count of 0 and empty fields; a
// kind of message may derive from it to add fields or to take its storage elsewhere. Most
// messages never leave the thread that made them: that thread counts without locked
// instructions until another thread first counts the message, which makes every count locked.
class cKWMessage : public cIKWMessage
{
public:
    static constexpr Uint32 kDataWords = 4;
    static constexpr Uint32 kObjectSlots = 3;

    cKWMessage() = default;
    explicit cKWMessage(Uint32 type);
    ~cKWMessage() override;
    cKWMessage(const cKWMessage&) = delete;
    cKWMessage& operator=(const cKWMessage&) = delete;

    // Through the message pool; the plain form throws std::bad_alloc when the pool is exhausted.
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, std::size_t bytes) noexcept;

    // Answers the base id and both message ids.
    bool QueryInterface(Uint32 iid, void** out) override;
    // The owner's counts are the common case: they call nothing, and everything else is a call
    // away.
    Uint32 AddRef() override
    {
        const Uint32 count = AddRefOnOwner();
        return count ? count : _AddRefShared();
    }
    Uint32 Release() override
    {
        if (mCounting.BeginTurnIfOwner()) [[likely]]
        {
            const Uint32 previous = mRefCount.load(std::memory_order_relaxed);
            if (previous > 1) [[likely]]
            {
                mRefCount.store(previous - 1, std::memory_order_relaxed);
                mCounting.EndOwnerTurn();
                return previous - 1;
            }
            mCounting.EndOwnerTurn();
            return _Destroy();
        }
        return _ReleaseShared();
    }
    // AddRef on the making thread's own path, which calls nothing: the new count, or 0 when the
    // count must take the locked path.
    Uint32 AddRefOnOwner()
    {
        if (!mCounting.BeginTurnIfOwner()) [[unlikely]]
            return 0;
        const Uint32 count = mRefCount.load(std::memory_order_relaxed) + 1;
        mRefCount.store(count, std::memory_order_relaxed);
        mCounting.EndOwnerTurn();
        return count;
    }

    bool Create(Uint32 iid, void** out) override;

    // The fields are the record's own: kinds add fields of their own instead. A message made and
    // filled where its kind is known fills them without a virtual call.
    Uint32 GetType() const final { return mType; }
    void SetType(Uint32 type) final
    {
        mType = type;
        mFlags |= kFlagType;
    }
    bool IsSameType(const cIKWMessage& other) const override;
    bool TypeLess(const cIKWMessage& other) const override;
    bool HasType() const final { return (mFlags & kFlagType) != 0; }

    bool HasData(Uint32 word) const final;
    Uint32 GetData(Uint32 word) const final;
    void* GetDataPointer(Uint32 word) const final;
    void SetData(Uint32 word, Uint32 value) final
    {
        if (!_IsWord(word))
            return;
        mData[word - 1] = value;
        mFlags |= kFlagData1 << (word - 1);
    }
    void SetDataPointer(Uint32 word, const void* pointer) final
    {
        if (!_IsWord(word))
            return;
        mData[word - 1] = reinterpret_cast<std::uintptr_t>(pointer);
        mFlags |= kFlagData1 << (word - 1);
    }

    bool HasObject(Uint32 slot) const final;
    cIKWUnknown* GetObject(Uint32 slot) const final;
    bool GetObject(Uint32 slot, Uint32 iid, void** out) const final;
    void SetObject(Uint32 slot, cIKWUnknown* object) final;

private:
    friend cKWRefPtr<cKWMessage> KWCreateMessage(Uint32 type);

    static bool _IsWord(Uint32 word) { return word >= 1 && word <= kDataWords; }
    static bool _IsSlot(Uint32 slot) { return slot >= 1 && slot <= kObjectSlots; }
    // The locked counts: another thread's first count makes every later count locked.
    Uint32 _AddRefShared();
    Uint32 _ReleaseShared();
    void _CountShared();
    Uint32 _Destroy();

    enum : Uint32
    {
        kFlagType = 1u << 0,
        kFlagData1 = 1u << 1,
        kFlagObject1 = 1u << 6,
    };

    std::atomic<Uint32> mRefCount{0};
    cKWOwnerThreadBias mCounting;
    Uint32 mFlags = 0;
    Uint32 mType = 0;
    std::uintptr_t mData[kDataWords] = {};
    cIKWUnknown* mObjects[kObjectSlots] = {};
};

// The message as the record itself, not a kind derived from it, so that code handling many
// messages reaches the record's members inline; null for any other kind. A copy of the record's
// type information in another module also answers null, which costs only the call.
inline cKWMessage* KWAsPlainMessage(cIKWMessage* message)
{
    // Most messages are plain records: their paths come first.
    return __builtin_expect(&typeid(*message) == &typeid(cKWMessage), 1)
               ? static_cast<cKWMessage*>(message)
               : nullptr;
}

// A block of the message pool: blocks of exactly a message's size are pooled, other sizes come
// from the program allocator. Null when no memory can be had.
void* KWMessageAlloc(std::size_t bytes);
void KWMessageFree(void* block, std::size_t bytes);

// A new message of that type, held by the returned pointer; empty when no memory can be had.
cKWRefPtr<cKWMessage> KWCreateMessage(Uint32 type);
