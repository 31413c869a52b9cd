/*
 * Draws ids at random while holding back those drawn lately. mFresh holds the ids open to a draw
 * and mRecent the drawn ones, oldest first; Choose moves an id from the first to the second and
 * returns the oldest beyond mHistorySize. That size follows the number of ids until SetHistorySize
 * fixes it, as loading a list also does. Read takes three record layouts, one of them the layout
 * of Write, and cSndHitListResource adds a resource key and cloning.
 */
#include "audio/engine/cSndHitList.h"

#include "audio/cISndEngine.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "util/PXNumbers.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
Uint32 SndHitListWordAt(const std::vector<Uint8>& bytes, size_t offset)
{
    // The lowest byte comes first on any host: 05 01 00 00 gives 261. The caller must make sure
    // that four bytes follow offset. Each byte is widened before its shift so that a high top byte
    // does not land in an int's sign bit.
    return static_cast<Uint32>(bytes[offset]) | static_cast<Uint32>(bytes[offset + 1]) << 8 |
           static_cast<Uint32>(bytes[offset + 2]) << 16 |
           static_cast<Uint32>(bytes[offset + 3]) << 24;
}
} // namespace

cIKWUnknown* cSndHitList::Create()
{
    return static_cast<cISndHitList*>(new cSndHitList());
}

bool cSndHitList::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kSndHitListIID))
        return false;
    *out = static_cast<cISndHitList*>(this);
    AddRef();
    return true;
}

Uint32 cSndHitList::Release()
{
    Uint32 count = mRefCount.load();
    // A failed exchange reloads count, so the test runs again on the current value. The last
    // reference deletes the object without storing a zero.
    while (count > 1)
        if (mRefCount.compare_exchange_weak(count, count - 1))
            return count - 1;
    delete this;
    return 0;
}

void cSndHitList::FollowCount()
{
    // Half the ids, rounded down: five ids give 2, so two other draws come before an id can
    // return. A single id gives 0 and goes straight back to mFresh.
    if (!mbHistoryFixed)
        mHistorySize = static_cast<Sint32>((mFresh.size() + mRecent.size()) / 2);
}

bool cSndHitList::Add(Uint32 id)
{
    // Duplicates are kept, and an id added twice has two entries to be drawn from.
    mFresh.push_back(id);
    FollowCount();
    return true;
}

bool cSndHitList::Remove(Uint32 id)
{
    // Takes out each copy of the id, from both lists.
    mFresh.erase(std::remove(mFresh.begin(), mFresh.end(), id), mFresh.end());
    mRecent.erase(std::remove(mRecent.begin(), mRecent.end(), id), mRecent.end());
    FollowCount();
    return true;
}

bool cSndHitList::Clear()
{
    mFresh.clear();
    mRecent.clear();
    return true;
}

bool cSndHitList::SetHistorySize(Sint32 size)
{
    mHistorySize = size;
    // From here on, adding or removing ids no longer changes the size.
    mbHistoryFixed = true;
    return true;
}

Uint32 cSndHitList::Choose()
{
    if (mFresh.empty())
    {
        // Every id is recent: the oldest comes round again and becomes the newest.
        if (mRecent.empty())
            return 0;
        const Uint32 id = mRecent.front();
        mRecent.erase(mRecent.begin());
        mRecent.push_back(id);
        return id;
    }
    const Uint32 count = static_cast<Uint32>(mFresh.size());
    Uint32 index = 0;
    // Without an engine the index stays 0, and the draw simply takes the front of mFresh.
    if (cISndEngine* engine = KWGetCachedService<cISndEngine, kSndEngineServiceID, kSndEngineIID>())
        index = engine->RandomRange(count, 0);
    // Keeps the index inside mFresh whatever the engine returns.
    if (index >= count)
        index = 0;
    const Uint32 id = mFresh[index];
    mFresh.erase(mFresh.begin() + index);
    mRecent.push_back(id);
    // A loop, because several ids may be due after the history size was lowered: with size 1 and
    // four recent ids, three go back. The id just drawn sits at the end and is the last to leave.
    while (static_cast<Sint64>(mRecent.size()) > mHistorySize)
    {
        mFresh.push_back(mRecent.front());
        mRecent.erase(mRecent.begin());
    }
    return id;
}

Uint32* cSndHitList::At(Uint32 index)
{
    // Indexes run through mFresh and then mRecent: with three fresh and two recent ids, index 4 is
    // the second recent one and 5 gives null. The pointer is good only until either list changes,
    // and a draw also shifts the indexes.
    if (index < mFresh.size())
        return &mFresh[index];
    index -= static_cast<Uint32>(mFresh.size());
    return index < mRecent.size() ? &mRecent[index] : nullptr;
}

bool cSndHitList::GetAt(Uint32 index, Uint32* out)
{
    const Uint32* id = At(index);
    if (!id || !out)
        return false;
    *out = *id;
    return true;
}

bool cSndHitList::SetAt(Uint32 index, Uint32 id)
{
    Uint32* slot = At(index);
    if (!slot)
        return false;
    *slot = id;
    return true;
}

bool cSndHitList::RemoveAt(Uint32 index)
{
    if (index < mFresh.size())
    {
        mFresh.erase(mFresh.begin() + index);
        return true;
    }
    index -= static_cast<Uint32>(mFresh.size());
    if (index >= mRecent.size())
        return false;
    mRecent.erase(mRecent.begin() + index);
    return true;
}

bool cSndHitList::Read(cIKWReadStream* stream, Uint32, Uint32)
{
    cKWRefPtr<cIKWDBTypedRecord> record;
    if (!stream || !KWQuery(stream, kKWDBTypedRecordIID, record.AsOutParam()))
        return false;
    const Uint32 size = record->GetSize();
    // The first word is read before the layout is known, so four bytes are the least. The upper
    // bound limits the allocation below.
    if (size < 4 || size > kSndHitListMaxRecordBytes)
        return false;
    // One byte more than the record, zero, so that the text form ends in a terminator.
    std::vector<Uint8> bytes(static_cast<size_t>(size) + 1, 0);
    if (!record->ReadBytes(bytes.data(), size))
        return false;
    // Sizes compare in 64 bits: a count near 2^30 must not wrap round to the record's size.
    const Uint64 first = SndHitListWordAt(bytes, 0);
    // The record's size tells the layouts apart. Here the first word is the length in bytes of the
    // text that follows.
    if (size == first + 4)
        return ReadText(reinterpret_cast<const char*>(bytes.data()) + 4, size - 4);
    size_t start = 0;
    Uint64 count = 0;
    // A leading 1 may be a layout mark or a plain count, and the size settles it. Words 1, 7 make
    // 8 bytes, but seven marked ids would need 36, so this is a plain list holding id 7. Words 1,
    // 2, 5, 6 make 16 bytes and are a marked list of 5 and 6.
    if (first == 1 && size >= 8 && size == 4 * static_cast<Uint64>(SndHitListWordAt(bytes, 4)) + 8)
    {
        start = 8;
        count = SndHitListWordAt(bytes, 4);
    }
    else if (size == 4 * first + 4)
    {
        start = 4;
        count = first;
    }
    else
        return false;
    for (Uint64 i = 0; i < count; ++i)
        Add(SndHitListWordAt(bytes, start + 4 * i));
    // About a third of the ids are held back, and the size is now fixed: nine ids give 4.
    SetHistorySize(static_cast<Sint32>(mFresh.size() / 3 + 1));
    return true;
}

bool cSndHitList::ReadText(const char* text, Uint32 length)
{
    // Stops at a zero byte inside the given length, if there is one.
    const std::string all(text, strnlen(text, length));
    Uint64 added = 0;
    size_t at = 0;
    while (at <= all.size())
    {
        size_t comma = all.find(',', at);
        if (comma == std::string::npos)
            comma = all.size();
        const std::string item = all.substr(at, comma - at);
        at = comma + 1;
        const size_t dash = item.find('-');
        // Text "3-5,9" adds 3, 4, 5 and 9. A dash in first place does not make a range, and the
        // item is parsed whole as one number. A range that runs downwards, such as "5-3", adds
        // nothing.
        if (dash != std::string::npos && dash > 0)
        {
            const Uint64 low = PXStrToUint32(item.substr(0, dash).c_str());
            const Uint64 high = PXStrToUint32(item.c_str() + dash + 1);
            if (low <= high)
            {
                // A range ends at its upper bound, 0xffffffff included; one text adds a bounded
                // number of ids, so a few bytes cannot ask for billions.
                if (added + (high - low + 1) > kSndHitListMaxTextIds)
                    return false;
                // The counter has 64 bits because a 32-bit one would wrap to 0 after 0xffffffff
                // and the loop would never end.
                for (Uint64 id = low; id <= high; ++id)
                    Add(static_cast<Uint32>(id));
                added += high - low + 1;
            }
        }
        else
        {
            if (added + 1 > kSndHitListMaxTextIds)
                return false;
            Add(PXStrToUint32(item.c_str()));
            ++added;
        }
    }
    SetHistorySize(static_cast<Sint32>(mFresh.size() / 3 + 1));
    return true;
}

bool cSndHitList::Write(cIKWWriteStream* stream, Uint32, Uint32)
{
    if (!stream)
        return false;
    // The mark 1 and the count open the marked layout that Read knows. Neither the split into
    // fresh and recent nor the history size is stored, so on reading back the ids start out fresh.
    stream->WriteUint32(1);
    stream->WriteUint32(Count());
    for (Uint32 id : mFresh)
        stream->WriteUint32(id);
    for (Uint32 id : mRecent)
        stream->WriteUint32(id);
    return true;
}

void cSndHitList::CopyListFrom(const cSndHitList& other)
{
    mFresh = other.mFresh;
    mRecent = other.mRecent;
    mHistorySize = other.mHistorySize;
    // Copied too, so that the copy goes on following its count, or keeps a fixed size, just as the
    // source does.
    mbHistoryFixed = other.mbHistoryFixed;
}

cIKWUnknown* cSndHitListResource::Create()
{
    return static_cast<cISndHitList*>(new cSndHitListResource());
}

bool cSndHitListResource::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The resource interfaces are a different base with its own address, hence the separate cast.
    // The unknown interface is left to cSndHitList, so asking for it gives the same pointer each
    // time.
    if (iid == kSndResourceIID || iid == kKWPersistResourceIID)
    {
        *out = static_cast<cISndResource*>(this);
        AddRef();
        return true;
    }
    return cSndHitList::QueryInterface(iid, out);
}

cKWPersistResourceKey* cSndHitListResource::GetKey(cKWPersistResourceKey& out) const
{
    out = mKey;
    return &out;
}

bool cSndHitListResource::SetKey(const cKWPersistResourceKey& key)
{
    mKey = key;
    return true;
}

bool cSndHitListResource::SetType(Uint32 type)
{
    mKey.type = type;
    return true;
}

bool cSndHitListResource::SetGroup(Uint32 group)
{
    mKey.group = group;
    return true;
}

bool cSndHitListResource::SetInstance(Uint32 instance)
{
    mKey.instance = instance;
    return true;
}

bool cSndHitListResource::Clone(Uint32 iid, void** out)
{
    // The local reference holds the copy while QueryInterface takes one for the caller. If iid is
    // not answered, the copy is freed on return.
    cKWRefPtr<cSndHitListResource> copy(new cSndHitListResource());
    copy->mKey = mKey;
    copy->CopyListFrom(*this);
    return copy->QueryInterface(iid, out);
}
