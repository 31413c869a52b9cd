/*
 * Holds a list of ids split over two vectors, together with the history settings that go with
 * them, behind a reference-counted interface. The derived class adds a database key and a second
 * interface, yet shares the list's counter and its stored form, so a caller may hold either face
 * of the same object. Copying is deleted; list contents pass between objects through CopyListFrom.
 */
#pragma once

#include "audio/cISndHitList.h"
#include "audio/cISndResource.h"
#include "resdb/cKWPersistResourceKey.h"

#include <atomic>
#include <vector>

// A stored list that claims more bytes than this, or a text whose ranges would add more ids
// than this, is refused: the record is outside input.
constexpr Uint32 kSndHitListMaxRecordBytes = 0x100000;
// That is 65536 ids. A range of a few characters can stand for millions of ids, so a limit on
// bytes alone would not bound the memory a text asks for.
constexpr Uint32 kSndHitListMaxTextIds = 0x10000;

class cSndHitList : public cISndHitList
{
public:
    cSndHitList() = default;
    cSndHitList(const cSndHitList&) = delete;
    cSndHitList& operator=(const cSndHitList&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Reserved1(Uint32) override { return false; }
    bool Add(Uint32 id) override;
    bool Remove(Uint32 id) override;
    bool Clear() override;
    bool SetHistorySize(Sint32 size) override;
    Uint32 Choose() override;
    // An id is counted in whichever vector holds it, so moving one from mFresh to mRecent leaves
    // the count unchanged.
    Uint32 Count() override { return static_cast<Uint32>(mFresh.size() + mRecent.size()); }
    bool Reserved2(Uint32, Uint32) override { return false; }
    bool GetAt(Uint32 index, Uint32* out) override;
    bool Reserved3(Uint32, Uint32) override { return false; }
    bool Reserved4(Uint32, Uint32) override { return false; }
    bool SetAt(Uint32 index, Uint32 id) override;
    bool Reserved5(Uint32, Uint32) override { return false; }
    bool RemoveAt(Uint32 index) override;
    Uint32 GetRefCount() const override { return mRefCount; }
    bool Read(cIKWReadStream* stream, Uint32 reserved1, Uint32 reserved2) override;
    bool Write(cIKWWriteStream* stream, Uint32 reserved1, Uint32 reserved2) override;

    Sint32 GetHistorySize() const { return mHistorySize; }
    bool IsHistoryFixed() const { return mbHistoryFixed; }

protected:
    // Virtual and protected: outside code can neither delete a plain list nor put one on the
    // stack.
    ~cSndHitList() override = default;
    void CopyListFrom(const cSndHitList& other);

private:
    void FollowCount();
    Uint32* At(Uint32 index);
    bool ReadText(const char* text, Uint32 length);

    // Starts at zero, so a new object has no owner until the first AddRef.
    std::atomic<Uint32> mRefCount{0};
    std::vector<Uint32> mFresh;
    // Oldest first.
    std::vector<Uint32> mRecent;
    Sint32 mHistorySize = 10;
    bool mbHistoryFixed = false;
};

// A hit list kept as a resource of the database, known by its key.
class cSndHitListResource final : public cSndHitList, public cISndResource
{
public:
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    // Both bases declare the counting calls; these overrides send them to one counter. The class
    // name in front is needed, since a plain AddRef() would call itself without end.
    Uint32 AddRef() override { return cSndHitList::AddRef(); }
    Uint32 Release() override { return cSndHitList::Release(); }

    cKWPersistResourceKey* GetKey(cKWPersistResourceKey& out) const override;
    bool SetKey(const cKWPersistResourceKey& key) override;
    Uint32 GetType() const override { return mKey.type; }
    Uint32 GetGroup() const override { return mKey.group; }
    Uint32 GetInstance() const override { return mKey.instance; }
    bool SetType(Uint32 type) override;
    bool SetGroup(Uint32 group) override;
    bool SetInstance(Uint32 instance) override;
    Uint32 GetRefCount() const override { return cSndHitList::GetRefCount(); }
    bool Read(cIKWReadStream* stream, Uint32 reserved1, Uint32 reserved2) override
    {
        return cSndHitList::Read(stream, reserved1, reserved2);
    }
    bool Write(cIKWWriteStream* stream, Uint32 reserved1, Uint32 reserved2) override
    {
        return cSndHitList::Write(stream, reserved1, reserved2);
    }
    bool Clone(Uint32 iid, void** out) override;

private:
    cKWPersistResourceKey mKey;
};
