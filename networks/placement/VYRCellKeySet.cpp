/*
 * Keeps a hash set whose linked nodes form one walk, and a growing bitmap. The nodes of a bucket
 * lie together in the walk, and each bucket stores the node before its first. An insert looks for
 * the key, asks the growth policy, may relink all nodes, then puts the new one at the front of its
 * bucket; an erase hands its node to a free list that later inserts draw on. The bitmap lists each
 * word it turns from zero, so clearing visits only those.
 */
#include "networks/placement/VYRCellKeySet.h"

#include <algorithm>
#include <bit>

cVYRCellKeySet::cVYRCellKeySet(std::initializer_list<Uint32> keys)
{
    // As the standard set's constructor from a range: a bucket count for no hint, then each key.
    const size_t buckets = mPolicy._M_next_bkt(0);
    if (buckets > mBucketCount)
        _SetBucketCount(buckets);
    insert(keys.begin(), keys.end());
}

void cVYRCellKeySet::swap(cVYRCellKeySet& other) noexcept
{
    std::swap(mNodes, other.mNodes);
    std::swap(mFree, other.mFree);
    std::swap(mBuckets, other.mBuckets);
    std::swap(mHead, other.mHead);
    std::swap(mHeadBucket, other.mHeadBucket);
    std::swap(mSize, other.mSize);
    std::swap(mBucketCount, other.mBucketCount);
    std::swap(mMagic, other.mMagic);
    std::swap(mPolicy, other.mPolicy);
}

// These serve only the insertions below, which take them in.
inline void cVYRCellKeySet::_LinkAtBucketBegin(sNode* nodes, Uint32* buckets, Uint32& head,
                                               size_t& headBucket, size_t bucket, Uint32 node)
{
    // With 13 buckets, key 1 and then key 2 give the walk 2, 1. Key 14 falls in bucket 1, whose
    // stored node is that of 2, so it goes in after 2 and the walk is 2, 14, 1.
    const Uint32 before = buckets[bucket];
    if (before != kNone)
    {
        Uint32& link = before == kHead ? head : nodes[before].next;
        nodes[node].next = link;
        link = node;
        return;
    }
    // A new bucket leads the walk; the bucket of the former first node now starts after it.
    nodes[node].next = head;
    if (head != kNone)
        buckets[headBucket] = node;
    head = node;
    headBucket = bucket;
    buckets[bucket] = kHead;
}

inline void cVYRCellKeySet::_InsertBucketBegin(size_t bucket, Uint32 node)
{
    _LinkAtBucketBegin(mNodes.data(), mBuckets.data(), mHead, mHeadBucket, bucket, node);
}

inline Uint32 cVYRCellKeySet::_Link(size_t bucket, Uint32 key)
{
    // The policy answers "no" without a change while the count stays within its next resize.
    // The walk a rehash makes holds only linked nodes, so the new one may be made after it.
    if (mSize + 1 > mPolicy._M_next_resize)
    {
        const std::pair<bool, size_t> grow = mPolicy._M_need_rehash(mBucketCount, mSize, 1);
        if (grow.first)
        {
            _Rehash(grow.second);
            // The bucket passed in was worked out for the old bucket count.
            bucket = _Bucket(key);
        }
    }
    Uint32 node = mFree;
    if (node != kNone)
    {
        mFree = mNodes[node].next;
        mNodes[node].key = key;
    }
    else
    {
        node = static_cast<Uint32>(mNodes.size());
        mNodes.push_back({key, kNone});
    }
    _InsertBucketBegin(bucket, node);
    ++mSize;
    return node;
}

std::pair<cVYRCellKeySet::iterator, bool> cVYRCellKeySet::insert(Uint32 key)
{
    const size_t bucket = _Bucket(key);
    if (mSize > 0)
        if (const Uint32 before = _FindBefore(bucket, key); before != kNone)
            return {{this, _Next(before)}, false};
    return {{this, _Link(bucket, key)}, true};
}

void cVYRCellKeySet::InsertAbsent(Uint32 key)
{
    _Link(_Bucket(key), key);
}

void cVYRCellKeySet::InsertAbsent(const Uint32* keys, size_t count)
{
    mNodes.reserve(mNodes.size() + count);
    while (count > 0)
    {
        // Up to the policy's next resize a key is linked without asking it.
        const size_t room = mPolicy._M_next_resize > mSize ? mPolicy._M_next_resize - mSize : 0;
        // _LinkFresh can neither rehash nor reuse a freed node, and its bucket formula holds only
        // for a 32-bit bucket count, so each of these cases sends one key through _Link instead.
        if (room == 0 || mFree != kNone || mBucketCount > 0xffffffffu)
        {
            _Link(_Bucket(*keys), *keys);
            ++keys;
            --count;
            continue;
        }
        const size_t fresh = std::min(room, count);
        _LinkFresh(keys, fresh);
        keys += fresh;
        count -= fresh;
    }
}

void cVYRCellKeySet::_LinkFresh(const Uint32* keys, size_t count)
{
    // _Link and _InsertBucketBegin for each key, with the set's fields held in locals.
    const Uint32 first = static_cast<Uint32>(mNodes.size());
    mNodes.resize(first + count);
    sNode* const nodes = mNodes.data();
    Uint32* const buckets = mBuckets.data();
    const Uint64 magic = mMagic, bucketCount = mBucketCount;
    Uint32 head = mHead;
    size_t headBucket = mHeadBucket;
    for (size_t i = 0; i < count; ++i)
    {
        const Uint32 key = keys[i], node = first + static_cast<Uint32>(i);
        // The low 64 bits of magic * key hold the fraction of key / bucketCount, and multiplying
        // by bucketCount brings the remainder into the high half. Key 30 with 13 buckets has a
        // fraction of about 4/13, which gives bucket 4.
        const size_t bucket =
            static_cast<size_t>((static_cast<unsigned __int128>(magic * key) * bucketCount) >> 64);
        nodes[node].key = key;
        _LinkAtBucketBegin(nodes, buckets, head, headBucket, bucket, node);
    }
    mHead = head;
    mHeadBucket = headBucket;
    mSize += count;
}

// Works on a copy of the policy and leaves the set as it is. The double-length order is a work
// area: places spread from its middle, to the left or the right by the current direction.
bool cVYRCellKeySet::WalkOrderOfInsert(const Uint32* keys, size_t count,
                                       std::vector<Uint32>& order) const
{
    order.clear();
    if (mSize != 0 || mFree != kNone || count == 0 || count >= kHead || mBucketCount > 0xffffffffu)
        return false;
    // A key in an empty bucket leads the walk; a rehash files the keys it walks so, in turn,
    // and the walk turns round. The keys lie from front to back, or back to front once turned.
    // Keys closer together than the bucket count have buckets of their own.
    std::__detail::_Prime_rehash_policy policy = mPolicy;
    size_t buckets = mBucketCount, front = count, back = count;
    Uint32 low = keys[0], high = keys[0];
    bool turned = false;
    order.resize(2 * count);
    Uint32* const places = order.data();
    for (size_t i = 0; i < count;)
    {
        if (i + 1 > policy._M_next_resize)
            if (const std::pair<bool, size_t> grow = policy._M_need_rehash(buckets, i, 1);
                grow.first)
            {
                // Tested against the count the keys were filed under, before it changes. Distinct
                // keys with a spread of 12 have different remainders by 13; a spread of 13 could
                // put two in one bucket.
                if (high - low >= buckets)
                {
                    order.clear();
                    return false;
                }
                buckets = grow.second;
                // Three keys walk as 2, 1, 0; a rehash makes that 0, 1, 2, and the fourth leads:
                // 3, 0, 1, 2. In places this lies as 2, 1, 0, 3 and is reversed at the end.
                turned = !turned;
            }
        // Up to the policy's next resize the keys go in without asking it.
        const size_t stop = std::min(count, std::max<size_t>(i + 1, policy._M_next_resize));
        for (; i < stop; ++i)
        {
            low = std::min(low, keys[i]);
            high = std::max(high, keys[i]);
            places[turned ? back++ : --front] = static_cast<Uint32>(i);
        }
    }
    if (high - low >= buckets)
    {
        order.clear();
        return false;
    }
    if (turned)
        std::reverse(places + front, places + back);
    std::copy(places + front, places + back, places);
    order.resize(count);
    return true;
}

size_t cVYRCellKeySet::erase(Uint32 key)
{
    if (mSize == 0)
        return 0;
    const size_t bucket = _Bucket(key);
    const Uint32 before = _FindBefore(bucket, key);
    if (before == kNone)
        return 0;
    _Erase(bucket, before, _Next(before));
    return 1;
}

cVYRCellKeySet::iterator cVYRCellKeySet::erase(iterator at)
{
    // The iterator must name a linked node of this set. There are no back links, so the node
    // before it is found from its bucket's start.
    const size_t bucket = _Bucket(mNodes[at.mNode].key);
    Uint32 before = mBuckets[bucket];
    while (_Next(before) != at.mNode)
        before = _Next(before);
    return {this, _Erase(bucket, before, at.mNode)};
}

Uint32 cVYRCellKeySet::_Erase(size_t bucket, Uint32 before, Uint32 node)
{
    const Uint32 next = mNodes[node].next;
    if (before == mBuckets[bucket])
    {
        // The node led its bucket: the bucket empties unless the next node shares it.
        const size_t nextBucket = next != kNone ? _Bucket(mNodes[next].key) : 0;
        if (next == kNone || nextBucket != bucket)
        {
            // The next bucket began after this node and now begins where this one did, which is
            // kHead if the node led the whole walk.
            if (next != kNone)
                mBuckets[nextBucket] = mBuckets[bucket];
            if (mBuckets[bucket] == kHead)
            {
                mHead = next;
                mHeadBucket = nextBucket;
            }
            mBuckets[bucket] = kNone;
        }
    }
    else if (next != kNone)
    {
        const size_t nextBucket = _Bucket(mNodes[next].key);
        if (nextBucket != bucket)
            mBuckets[nextBucket] = before;
    }
    _SetNext(before, next);
    // From here next belongs to the free list, so a walk must go on from the returned node, not
    // from the erased one.
    mNodes[node].next = mFree;
    mFree = node;
    --mSize;
    return next;
}

void cVYRCellKeySet::clear()
{
    // The bucket count and policy stay, so keys inserted afterwards may walk in another order than
    // in a new set. mHeadBucket may stay stale, as it counts only while mHead names a node.
    mNodes.clear();
    mFree = kNone;
    std::fill(mBuckets.begin(), mBuckets.end(), kNone);
    mHead = kNone;
    mSize = 0;
}

void cVYRCellKeySet::reserve(size_t count)
{
    // As the standard set's rehash for the buckets of count keys.
    const std::__detail::_Prime_rehash_policy::_State saved = mPolicy._M_state();
    size_t buckets =
        std::max(mPolicy._M_bkt_for_elements(mSize + 1), mPolicy._M_bkt_for_elements(count));
    buckets = mPolicy._M_next_bkt(buckets);
    if (buckets != mBucketCount)
        _Rehash(buckets);
    else
        mPolicy._M_reset(saved);
}

// A hit may answer kHead, so callers test for kNone and reach the key's node through _Next. The
// first node of another bucket ends the search, as a bucket's nodes are contiguous.
Uint32 cVYRCellKeySet::_FindBefore(size_t bucket, Uint32 key) const
{
    Uint32 before = mBuckets[bucket];
    if (before == kNone)
        return kNone;
    for (Uint32 node = _Next(before);; node = mNodes[node].next)
    {
        if (mNodes[node].key == key)
            return before;
        const Uint32 next = mNodes[node].next;
        if (next == kNone || _Bucket(mNodes[next].key) != bucket)
            return kNone;
        before = node;
    }
}

// Relinks the nodes where they are, so iterators keep their keys. Each newly used bucket goes to
// the front: the walk 3, 2, 1 becomes 1, 2, 3 when no two keys share a bucket.
void cVYRCellKeySet::_Rehash(size_t buckets)
{
    _SetBucketCount(buckets);
    Uint32 node = mHead;
    mHead = kNone;
    size_t headBucket = 0;
    while (node != kNone)
    {
        const Uint32 next = mNodes[node].next;
        const size_t bucket = _Bucket(mNodes[node].key);
        if (mBuckets[bucket] == kNone)
        {
            mNodes[node].next = mHead;
            mHead = node;
            mBuckets[bucket] = kHead;
            if (mNodes[node].next != kNone)
                mBuckets[headBucket] = node;
            headBucket = bucket;
        }
        else
        {
            mNodes[node].next = _Next(mBuckets[bucket]);
            _SetNext(mBuckets[bucket], node);
        }
        node = next;
    }
    mHeadBucket = headBucket;
}

void cVYRCellKeySet::_SetBucketCount(size_t buckets)
{
    mBucketCount = buckets;
    mBuckets.assign(buckets, kNone);
    // This is 2^64 / buckets rounded up. For 4 buckets it is 2^62: key 7 leaves 3 * 2^62 in the
    // low 64 bits, and times 4 the high half is 3. For 1 bucket it wraps to 0, which still gives
    // bucket 0.
    mMagic = ~Uint64(0) / buckets + 1;
}

Uint64 cVYRIndexBits::_RunBits(size_t word, size_t first, size_t last)
{
    // For a run from 60 to 70, word 0 gets bits 60 to 63 and word 1 bits 0 to 6. Both shifts stay
    // below 64, where a shift would be undefined.
    const size_t low = word == first / 64 ? first % 64 : 0;
    const size_t high = word == last / 64 ? last % 64 : 63;
    return (~Uint64(0) >> (63 - high)) & (~Uint64(0) << low);
}

void cVYRIndexBits::_Grow(size_t word)
{
    mBits.resize(word + 1, 0);
}

void cVYRIndexBits::AddRun(size_t first, size_t last)
{
    if (mBits.size() <= last / 64)
        _Grow(last / 64);
    for (size_t word = first / 64; word <= last / 64; ++word)
    {
        // Clear resets only listed words, so a word is listed before its first bit goes in. One
        // emptied by Remove may be listed twice, which does no harm.
        if (mBits[word] == 0)
            mWords.push_back(word);
        mBits[word] |= _RunBits(word, first, last);
    }
}

void cVYRIndexBits::AddRunNoting(size_t first, size_t last, std::vector<Uint32>& added)
{
    if (last < first)
        return;
    if (mBits.size() <= last / 64)
        mBits.resize(last / 64 + 1, 0);
    for (size_t word = first / 64; word <= last / 64; ++word)
    {
        const Uint64 fresh = _RunBits(word, first, last) & ~mBits[word];
        if (fresh == 0)
            continue;
        if (mBits[word] == 0)
            mWords.push_back(word);
        mBits[word] |= fresh;
        // The word's new indices are written into room made for them at once; a run of them
        // without a gap is counted up from its first.
        const size_t at = added.size();
        const size_t count = static_cast<size_t>(std::popcount(fresh));
        added.resize(at + count);
        Uint32* out = added.data() + at;
        const Uint32 shift = static_cast<Uint32>(std::countr_zero(fresh));
        const Uint32 low = static_cast<Uint32>(word * 64 + shift);
        // Adding 1 to a solid block of low ones clears them: fresh 0b111000 gives run 0b111 and
        // the indices 3, 4, 5, while 0b101000 gives 0b101 and goes bit by bit. A full word wraps
        // to 0 and counts as solid.
        if (const Uint64 run = fresh >> shift; (run & (run + 1)) == 0)
            for (Uint32 i = 0; i < count; ++i)
                out[i] = low + i;
        else
            for (Uint64 bits = fresh; bits; bits &= bits - 1)
                *out++ = static_cast<Uint32>(word * 64 + std::countr_zero(bits));
    }
}

bool cVYRIndexBits::HasRun(size_t first, size_t last) const
{
    if (last < first || mBits.size() <= last / 64)
        return false;
    for (size_t word = first / 64; word <= last / 64; ++word)
    {
        const Uint64 run = _RunBits(word, first, last);
        if ((mBits[word] & run) != run)
            return false;
    }
    return true;
}

bool cVYRIndexBits::HasAllOf(const Uint64* bits, size_t first, size_t last) const
{
    // Here first and last are word numbers, not bit indices, and bits must reach to last. Words
    // past mBits count as zero.
    for (size_t word = first; word <= last; ++word)
        if (bits[word] & ~(word < mBits.size() ? mBits[word] : Uint64(0)))
            return false;
    return true;
}

void cVYRIndexBits::Clear()
{
    for (size_t word : mWords)
        mBits[word] = 0;
    mWords.clear();
}
