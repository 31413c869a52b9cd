#include "resdb/cKWRecordCompressor.h"

#include "util/PXMemory.h"

#include "util/cIKWString.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace
{

constexpr Uint32 kSignature = 0x10FB;
constexpr Uint32 kSignatureWithExtra = 0x11FB;
constexpr Uint32 kHeaderSize = 9;
constexpr Uint32 kExtraHeaderSize = 3;
constexpr Uint32 kMaxRecordSize = 0x1000000;
constexpr Uint32 kPlainCopySize = 40000000;
constexpr Uint32 kFastModeSize = 250000;

constexpr Uint32 kMinMatchLength = 3;
constexpr Uint32 kMaxMatchLength = 1028;
constexpr Uint32 kMaxDistance = 131071;
constexpr Uint32 kMaxLiteralRun = 112;
// A stream byte yields at most this many output bytes: a 4-byte code copying the longest match.
constexpr Uint32 kMaxExpansion = kMaxMatchLength / 4;

// One chain link per position of the window; a link is reused once its position has left it.
constexpr Uint32 kLinkSlots = kMaxDistance + 1;
// Positions are stored plus this bias so that 0 means empty and is out of every window.
constexpr Uint32 kPositionBias = kLinkSlots;

struct cFreeDeleter
{
    void operator()(void* block) const { std::free(block); }
};
template <typename T>
using cHeapArray = std::unique_ptr<T[], cFreeDeleter>;

Uint32 _ReadUint24BE(const Uint8* p)
{
    return (Uint32(p[0]) << 16) | (Uint32(p[1]) << 8) | p[2];
}

Uint32 _ReadUint32BE(const Uint8* p)
{
    Uint32 word;
    std::memcpy(&word, p, 4);
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap32(word);
    else
        return word;
}

template <typename tWord>
tWord _Load(const Uint8* p)
{
    tWord word;
    std::memcpy(&word, p, sizeof(word));
    return word;
}

Uint32 _ReadUint32LE(const Uint8* p)
{
    return Uint32(p[0]) | (Uint32(p[1]) << 8) | (Uint32(p[2]) << 16) | (Uint32(p[3]) << 24);
}

// The size of the code that carries a match; a match is only worth taking when it is shorter.
Uint32 _CodeSize(Uint32 distance, Uint32 length)
{
    if (distance <= 1024 && length <= 10)
        return 2;
    if (distance <= 16384 && length <= 67)
        return 3;
    return 4;
}

// Common length of a and b from start, at most limit; b + limit stays inside the input.
Uint32 _CommonLength(const Uint8* a, const Uint8* b, Uint32 start, Uint32 limit)
{
    Uint32 length = start;
    while (length + 8 <= limit)
    {
        Uint64 x;
        Uint64 y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (x != y)
        {
            const Uint64 diff = x ^ y;
            if constexpr (std::endian::native == std::endian::little)
                return length + std::countr_zero(diff) / 8;
            else
                return length + std::countl_zero(diff) / 8;
        }
        length += 8;
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

struct cMatch
{
    Uint32 length = 0;
    Uint32 distance = 0;
};

// A thread keeps the table block of its last search, up to this many words: fresh pages cost a
// save more than the search of its smaller records does.
constexpr size_t kKeptTableWords = size_t(2) << 20;

struct cKWRecordTableBlock
{
    cHeapArray<Uint32> words;
    size_t count = 0;
};

cKWRecordTableBlock& _KeptTableBlock()
{
    thread_local cKWRecordTableBlock kept;
    return kept;
}

// The state of one search: the best match so far, starting from "no match" (length 2 at the
// cost of 2). Fed candidates nearest first, it keeps the one the format's search keeps: the
// nearest of those that gain most over their code.
class cBestMatch
{
public:
    // The shortest common length with which a candidate at this distance would replace the
    // best; it never falls as the distance grows.
    Uint32 Needed(Uint32 distance) const
    {
        return mNeeded[Uint32(distance > 1024) + Uint32(distance > 16384)];
    }

    void Consider(Uint32 distance, Uint32 length)
    {
        if (length < Needed(distance))
            return;
        mMatch = {length, distance};
        mGain = length - _CodeSize(distance, length);
        // A code's size, so what a length needs, depends only on which of these the distance
        // lies within.
        const Uint32 longer = length + 1;
        const Uint32 nearer = std::max(longer, mGain + 3);
        const Uint32 middle = std::max(longer, mGain + 4);
        const Uint32 farther = std::max(longer, mGain + 5);
        mNeeded[2] = farther;
        mNeeded[1] = middle <= 67 ? middle : std::max(farther, 68u);
        mNeeded[0] = nearer <= 10                  ? nearer
                     : std::max(middle, 11u) <= 67 ? std::max(middle, 11u)
                                                   : std::max(farther, 68u);
    }

    // Joins the result of a search over other candidates of the same position.
    void Take(const cBestMatch& other)
    {
        if (other.mGain > mGain ||
            (other.mGain == mGain && other.mGain &&
             (other.mMatch.distance < mMatch.distance ||
              (other.mMatch.distance == mMatch.distance && other.mMatch.length > mMatch.length))))
            *this = other;
    }

    cMatch Get() const { return mGain ? mMatch : cMatch{}; }
    Uint32 Gain() const { return mGain; }

private:
    cMatch mMatch{kMinMatchLength - 1, 0};
    Uint32 mGain = 0;
    // What Needed answers within 1024 bytes, within 16384 and beyond.
    Uint32 mNeeded[3] = {3, 4, 5};
};

// Finds the match the record format's greedy search takes: among the earlier positions inside
// the window, the nearest one whose match gains most over the size of its code. Positions are
// chained by a hash of their first bytes, newest first; a walk checks the bytes a candidate needs
// to win before it measures the match, and ends once no farther candidate could win. A 3-byte
// match gains only within 1024 bytes, so the chain of three bytes is walked no farther.
//
// When every position is entered, positions that begin with three equal bytes are kept apart,
// since they can only match each other and their chains would otherwise grow with every byte of
// a run. Such a position, t bytes b followed by a byte x, matches a candidate with u bytes b
// exactly min(t, u) bytes far unless u equals t; so apart from the nearest position of each
// longer earlier run, which the runs' records give, only candidates with the same t, b and x can
// win, and these share a chain.
//
// The two modes keep different chains and walk them differently; each has its own copy of the
// code, so that neither tests for the other's chains at every step.
template <bool kFast>
class cMatchFinder
{
public:
    cMatchFinder(const Uint8* input, Uint32 size) : mInput(input), mSize(size) {}

    ~cMatchFinder()
    {
        cKWRecordTableBlock& kept = _KeptTableBlock();
        if (mTables.words && mTables.count <= kKeptTableWords && mTables.count > kept.count)
        {
            kept.words = std::move(mTables.words);
            kept.count = mTables.count;
        }
    }

    // The tables share one block, which the thread's next search may reuse.
    bool Init()
    {
        mHashBits = std::clamp<Uint32>(std::bit_width(mSize), 10, kMaxHashBits);
        const size_t heads = size_t(1) << mHashBits;
        const size_t slots = std::min<size_t>(mSize, kLinkSlots);
        const size_t runHeads = kRuns ? kRunHashSize : 0;
        const size_t runs = kRuns ? mSize / 3 + 1 : 0;
        const size_t nearHeads = size_t(1) << std::min(mHashBits, kNearHashBits);
        const size_t nearSlots = std::min<size_t>(mSize, kNearSlots);
        // Without every position entered the long chain cannot be taken at an offset, so chains
        // of other keys stand in for it: one for candidates that must match less far, one for
        // those that must match a little further, where records of one layout repeat, and one
        // for long matches.
        const size_t chains = kRuns ? 1 : 4;
        // The long chain's heads sit beside their counts: entering a position touches one line
        // for both.
        const size_t headWords = nearHeads + (chains + 1) * heads + runHeads;
        const size_t words =
            headWords + nearSlots + (chains + kRuns) * slots + runs * (sizeof(cRun) / 4);
        static_assert(sizeof(cRun) % 4 == 0 && alignof(cRun) == 4);
        cKWRecordTableBlock& kept = _KeptTableBlock();
        if (kept.count >= words)
        {
            mTables.words = std::move(kept.words);
            mTables.count = std::exchange(kept.count, 0);
        }
        else
        {
            mTables.words.reset(static_cast<Uint32*>(std::malloc(words * sizeof(Uint32))));
            if (!mTables.words)
                return false;
            mTables.count = words;
        }
        Uint32* at = mTables.words.get();
        // Only the heads must start empty; a link is read only after it was written.
        std::memset(at, 0, headWords * sizeof(Uint32));
        mHead = at;
        mLong = reinterpret_cast<cLongHead*>(at += nearHeads);
        at += 2 * heads;
        if constexpr (kFast)
        {
            mMidHead = at;
            mWideHead = at += heads;
            mLongestHead = at += heads;
            at += heads;
        }
        mRunHead = at;
        mNext = at += runHeads;
        mLongNext = at += nearSlots;
        at += slots;
        if constexpr (kFast)
        {
            mMidNext = at;
            mWideNext = at += slots;
            mLongestNext = at += slots;
        }
        else
        {
            mRunNext = at;
            mRuns = reinterpret_cast<cRun*>(at + slots);
            mEvery = {.input = mInput,
                      .nearHeads = mHead,
                      .nearNext = mNext,
                      .longHeads = mLong,
                      .longNext = mLongNext,
                      .nearMask = Uint32(nearHeads - 1),
                      .longMask = Uint32(heads - 1)};
        }
        return true;
    }

    // Enters the positions from position on, which need three bytes left, up to the first
    // that has a match or up to end, and answers that match with position left at it, or no
    // match with position at end. Positions are entered in increasing order.
    cMatch FindFrom(Uint32& position, Uint32 end)
    {
        if constexpr (kRuns)
        {
            const cEvery every = mEvery;
            for (const Uint32 roomy = std::min(end, _RoomyEnd()); position < roomy; ++position)
                if (const cMatch match = _AddEvery<true, true>(every, position); match.length)
                    return match;
        }
        for (; position < end; ++position)
            if (const cMatch match = _Add<true>(position); match.length)
                return match;
        return {};
    }

    // Enters the positions from up to to, which need three bytes left, when every position is
    // entered.
    void Insert(Uint32 from, Uint32 to)
    {
        static_assert(kRuns);
        const cEvery every = mEvery;
        Uint32 position = from;
        for (const Uint32 roomy = std::min(to, _RoomyEnd()); position < roomy; ++position)
            _AddEvery<false, true>(every, position);
        for (; position < to; ++position)
            _Add<false>(position);
    }

private:
    // The long chain's head, the number of positions it has had, and which groups of the words
    // that share its hash they began with: most searched positions begin with a word no earlier
    // one did, and their walk is then skipped without reading an entry.
    struct cLongHead
    {
        Uint32 head;
        Uint32 entered; // the count below kGroupShift, a bit for each group above it

        Uint32 Count() const { return entered & ((1u << kGroupShift) - 1); }
    };
    // The count never reaches the group bits: no input has that many positions.
    static constexpr Uint32 kGroupShift = 24;
    static_assert(cKWRecordCompressor::kMaxUncompressedSize < 1u << kGroupShift);
    static constexpr Uint32 kGroupBits = 3;

    // The chains every position enters when all are, and their hashes: held in locals while
    // they are written through, since the compiler cannot tell that such writes leave the
    // finder's own fields alone.
    struct cEvery
    {
        const Uint8* input;
        Uint32* nearHeads;
        Uint32* nearNext;
        cLongHead* longHeads;
        Uint32* longNext;
        Uint32 nearMask;
        Uint32 longMask;

        Uint32 NearHash(Uint32 key) const { return _NearHashOf(key, nearMask); }
        static Uint32 Mixed(Uint32 word) { return word * 2654435761u; }
        Uint32 LongHashOf(Uint32 word) const
        {
            return (Mixed(word) >> (32 - kMaxHashBits)) & longMask;
        }
        // The bit of a word's group: the bits of its mix next to those of its hash.
        static Uint32 GroupOf(Uint32 word)
        {
            return 1u << (kGroupShift + ((Mixed(word) >> (32 - kMaxHashBits - kGroupBits)) &
                                         ((1u << kGroupBits) - 1)));
        }
        // Any function of the bytes will do, so they are read in the host's order.
        Uint32 LongHash(const Uint8* p) const
        {
            Uint32 word;
            std::memcpy(&word, p, 4);
            return LongHashOf(word);
        }

        // Put a position with these first three bytes, or with this hash of its first four,
        // at the root of its chain, and answer the root before.
        Uint32 EnterNear(Uint32 position, Uint32 key) const
        {
            Uint32& root = nearHeads[NearHash(key)];
            const Uint32 before = root;
            root = position + kPositionBias;
            nearNext[position % kNearSlots] = before;
            return before;
        }

        // The same for the long chain of a position that begins with word; answers no entry
        // when none entered before began with a word of its group, as then none begins with
        // word.
        Uint32 EnterLong(Uint32 position, Uint32 hash, Uint32 word) const
        {
            cLongHead& root = longHeads[hash];
            const Uint32 before = root.head;
            const Uint32 group = GroupOf(word);
            const bool seen = root.entered & group;
            root.head = position + kPositionBias;
            root.entered = (root.entered + 1) | group;
            longNext[position % kLinkSlots] = before;
            return seen ? before : 0;
        }
    };

    // A run of at least three equal bytes.
    struct cRun
    {
        Uint32 start;
        Uint32 end;
        Uint32 longer; // the latest earlier run of the same byte that is longer, plus 1; 0: none
    };
    // The links of a chain and the entry to start from; no links: no such chain.
    struct cChain
    {
        const Uint32* next = nullptr;
        Uint32 head = 0;
    };

    // The chains a search may go on in, each keyed by more bytes than the one before.
    struct cChains
    {
        cChain mid;
        cChain longer;
        cChain wide;
        cChain longest;
    };
    static constexpr Uint32 kRunHashSize = 1 << 12;
    // When every position is entered, the long chain holds them all: a bigger table keeps its
    // chains from filling with other keys.
    static constexpr Uint32 kMaxHashBits = kFast ? 16 : 17;
    // The short chain is walked only as far as a 3-byte match can gain, so when every position is
    // entered it keeps the links of fewer positions, in a table that stays in the nearest cache;
    // its heads outnumber the positions in reach eightfold, so that one seldom holds another key.
    // When only some are, its positions lie far apart.
    static constexpr Uint32 kNearHashBits = kFast ? 16 : 13;
    static constexpr Uint32 kNearReach = 1024;
    static constexpr Uint32 kNearSlots = kFast ? kLinkSlots : 2048;
    static_assert(kNearSlots > kNearReach + 1);
    static constexpr Uint32 kMidKey = 4;
    // When every position is entered, the long chain takes the mid chain's key too: it can be
    // walked at an offset as soon as a candidate must match one byte further.
    static constexpr Uint32 kLongKey = kFast ? 6 : 4;
    static constexpr Uint32 kWideKey = 8;
    static constexpr Uint32 kLongestKey = 16;

    // Empty entries and positions that have left the window both fail.
    static bool _InWindow(Uint32 self, Uint32 biased) { return self - biased <= kMaxDistance; }
    static Uint32 _Slot(Uint32 biased) { return (biased - kPositionBias) % kLinkSlots; }
    const Uint8* _Bytes(Uint32 biased) const { return mInput + (biased - kPositionBias); }

    template <bool kSearch>
    cMatch _Add(Uint32 position)
    {
        if constexpr (kRuns)
            return _AddEvery<kSearch, false>(mEvery, position);
        else
            return _AddFirst<kSearch>(position);
    }

    // Enters a position when only the first of each match is, and finds its match.
    template <bool kSearch>
    cMatch _AddFirst(Uint32 position)
    {
        _PrefetchHeads(position + kPrefetchAhead);
        const cHashes& ahead = mAhead[position % kAheadSlots];
        const bool known = ahead.position == position;
        Uint32& root = mHead[known ? ahead.shortHash : _ShortHash(position)];
        const Uint32 head = root;
        const Uint32 self = position + kPositionBias;
        root = self;
        mNext[position % kNearSlots] = head;
        cChains chains;
        if (mSize - position >= kMidKey)
            chains.mid =
                _Enter(mMidHead[known ? ahead.midHash : _MidHash(position)], mMidNext, self);
        if (mSize - position >= kLongKey)
            chains.longer =
                _Enter(mLong[known ? ahead.longHash : _LongHash(position)].head, mLongNext, self);
        if (mSize - position >= kWideKey)
            chains.wide = _Enter(mWideHead[_WideHash(position)], mWideNext, self);
        if (mSize - position >= kLongestKey)
            chains.longest = _Enter(mLongestHead[_LongestHash(position)], mLongestNext, self);
        cBestMatch best;
        if constexpr (kSearch)
            _Search(self, head, chains, best);
        return best.Get();
    }

    // Positions before this have room for the words read ahead of them.
    Uint32 _RoomyEnd() const
    {
        constexpr Uint32 kRoom = kPrefetchAhead + kLongKey;
        return mSize >= kRoom ? mSize - kRoom : 0;
    }

    // Enters a position when every position is entered, and finds its match: among the
    // candidates that match at least kLongKey bytes by a walk of the long chains, and else
    // the nearest that matches three. A 3-byte match gains only that near, and then only the
    // nearest can win, as anything that could beat it matches further and has been seen.
    // A roomy position has room for the words read ahead of it.
    template <bool kSearch, bool kRoomy>
    cMatch _AddEvery(const cEvery& every, Uint32 position)
    {
        const Uint8* p = every.input + position;
        const Uint32 left = mSize - position;
        // Each long head a position updates is a cache miss of its own: that of a later one
        // is fetched while this one is searched.
        if (kRoomy || left >= kPrefetchAhead + kLongKey)
            __builtin_prefetch(&every.longHeads[every.LongHash(p + kPrefetchAhead)], 1);
        const bool hasWord = kRoomy || left >= kLongKey;
        const Uint32 word = hasWord ? _Load<Uint32>(p) : 0;
        const Uint32 key = hasWord ? _ShortKeyOf(word, p) : _ShortKey(p);
        if (_IsRun(key)) [[unlikely]]
            return _AddRun<kSearch>(position);
        const Uint32 nearest = every.EnterNear(position, key);
        const Uint32 hash = hasWord ? every.LongHashOf(word) : 0;
        const Uint32 head = hasWord ? every.EnterLong(position, hash, word) : 0;
        if constexpr (!kSearch)
            return {};
        const Uint32 self = position + kPositionBias;
        // Entries of other keys that share the hash cannot match four bytes: the walk starts
        // at the first of this key, and without one the three-byte match is all there is.
        Uint32 entry = head;
        while (entry >= kPositionBias && _InWindow(self, entry) &&
               _Load<Uint32>(every.input + (entry - kPositionBias)) != word)
            entry = every.longNext[_Slot(entry)];
        if (entry >= kPositionBias && _InWindow(self, entry))
            return _SearchLong(position, entry, every.longHeads[hash].Count(), nearest);
        // No candidate matches four bytes, so the nearest that matches three wins.
        const Uint32 three = _NearestThree(every, self, nearest, key);
        if (!three)
            return {};
        cBestMatch best;
        best.Consider(self - three, kMinMatchLength);
        return best.Get();
    }

    // Finds the match of a position whose long chain has entries in the window, nearest the
    // root of its short chain before it was entered.
    [[gnu::noinline]] cMatch _SearchLong(Uint32 position, Uint32 head, Uint32 count,
                                         Uint32 nearest) const
    {
        const cEvery& every = mEvery;
        const Uint32 self = position + kPositionBias;
        cBestMatch best;
        _Walk(self, head, every.longNext, {0, count, head, 1}, best);
        if (best.Gain() > 1)
            return best.Get();
        const Uint8* p = every.input + position;
        if (const Uint32 entry = _NearestThree(every, self, nearest, _ShortKey(p)))
        {
            cBestMatch found;
            found.Consider(self - entry, _CommonLength(every.input + (entry - kPositionBias), p, 3,
                                                       _Limit(position)));
            best.Take(found);
        }
        return best.Get();
    }

    // The nearest position from the short chain's entry on that is near enough for a 3-byte
    // match and begins with the three bytes of key; 0: none. An earlier position has room
    // for a word, as this one has three bytes left.
    static Uint32 _NearestThree(const cEvery& every, Uint32 self, Uint32 entry, Uint32 key)
    {
        for (const Uint32 floor = std::max(kPositionBias, self - kNearReach); entry >= floor;
             entry = every.nearNext[(entry - kPositionBias) % kNearSlots])
        {
            const Uint8* previous = every.input + (entry - kPositionBias);
            if (_ShortKeyOf(_Load<Uint32>(previous), previous) == key)
                return entry;
        }
        return 0;
    }

    // The first three bytes at p, lowest first.
    static Uint32 _ShortKey(const Uint8* p)
    {
        return Uint32(p[0]) | (Uint32(p[1]) << 8) | (Uint32(p[2]) << 16);
    }

    // The same from the four bytes at p read as a word.
    static Uint32 _ShortKeyOf(Uint32 word, const Uint8* p)
    {
        return std::endian::native == std::endian::little ? word & 0xFFFFFF : _ShortKey(p);
    }

    static bool _IsRun(Uint32 key) { return ((key ^ (key >> 8)) & 0xFFFF) == 0; }

    // Positions mostly come one after another, and each head they update is a cache miss of its
    // own: those of a later position are fetched while this one is searched.
    static constexpr Uint32 kPrefetchAhead = 8;

    // The hashes worked out for the prefetch, kept for when the position is entered.
    struct cHashes
    {
        Uint32 position = ~0u;
        Uint32 shortHash;
        Uint32 midHash;
        Uint32 longHash;
    };
    static constexpr Uint32 kAheadSlots = 16;
    static_assert(kAheadSlots > kPrefetchAhead, "a position's hashes are kept until it is entered");

    void _PrefetchHeads(Uint32 position)
    {
        if (position >= mSize || mSize - position < kLongestKey)
            return;
        cHashes& ahead = mAhead[position % kAheadSlots];
        if constexpr (std::endian::native == std::endian::little)
        {
            // One load gives the keys of all three chains, as the single hashes read them.
            Uint64 word;
            std::memcpy(&word, mInput + position, 8);
            ahead = {position, _Hash32(Uint32(word) & 0xFFFFFF), _Hash32(Uint32(word)),
                     _Hash64(word & 0xFFFFFFFFFFFFull)};
        }
        else
            ahead = {position, _ShortHash(position), _MidHash(position), _LongHash(position)};
        __builtin_prefetch(&mHead[ahead.shortHash], 1);
        __builtin_prefetch(&mMidHead[ahead.midHash], 1);
        __builtin_prefetch(&mLong[ahead.longHash], 1);
        __builtin_prefetch(&mLongestHead[_LongestHash(position)], 1);
    }

    // Puts a position at the root of its chain and answers the chain as it was before.
    static cChain _Enter(Uint32& root, Uint32* next, Uint32 self)
    {
        const cChain before{next, root};
        root = self;
        next[_Slot(self)] = before.head;
        return before;
    }

    Uint32 _Hash32(Uint32 key) const { return (key * 2654435761u) >> (32 - mHashBits); }
    Uint32 _Hash64(Uint64 key) const
    {
        return Uint32((key * 0x9E3779B97F4A7C15ull) >> (64 - mHashBits));
    }

    static Uint32 _NearHashOf(Uint32 key, Uint32 mask)
    {
        return ((key * 2654435761u) >> (32 - kNearHashBits)) & mask;
    }

    Uint32 _ShortHash(Uint32 position) const { return _Hash32(_ShortKey(mInput + position)); }

    Uint32 _MidHash(Uint32 position) const
    {
        Uint32 key;
        std::memcpy(&key, mInput + position, 4);
        return _Hash32(key);
    }

    Uint32 _WideHash(Uint32 position) const
    {
        static_assert(kWideKey == 8);
        Uint64 key;
        std::memcpy(&key, mInput + position, 8);
        return Uint32((key * 0xC2B2AE3D27D4EB4Full) >> (64 - mHashBits));
    }

    Uint32 _LongestHash(Uint32 position) const
    {
        static_assert(kLongestKey == 16);
        Uint64 low;
        Uint64 high;
        std::memcpy(&low, mInput + position, 8);
        std::memcpy(&high, mInput + position + 8, 8);
        const Uint64 key = (low ^ (high * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull;
        return Uint32(key >> (64 - mHashBits));
    }

    Uint32 _LongHash(Uint32 position) const
    {
        // Any function of the bytes will do, so they are read in the host's order.
        static_assert(kLongKey == 6);
        Uint32 low;
        Uint16 high;
        std::memcpy(&low, mInput + position, 4);
        std::memcpy(&high, mInput + position + 4, 2);
        return _Hash64(low | (Uint64(high) << 32));
    }

    // The longest match a position can have.
    Uint32 _Limit(Uint32 position) const { return std::min(mSize - position, kMaxMatchLength); }

    // Walks the short chain from candidate. Once a winner needs kMidKey or more bytes, the walk
    // goes on in a chain whose entries share that many bytes, from where it has got to: what
    // that chain holds nearer is also in the chain walked so far and has been seen.
    void _Search(Uint32 self, Uint32 candidate, const cChains& chains, cBestMatch& best) const
    {
        const Uint8* current = _Bytes(self);
        const Uint32 limit = _Limit(self - kPositionBias);
        const Uint32* next = mNext;
        Uint32 slotMask = kNearSlots - 1;
        Uint32 entry = candidate;
        // The chain walked: 0 the short one, then those of chains in order.
        int level = 0;
        while (entry >= kPositionBias && _InWindow(self, entry))
        {
            candidate = entry;
            const Uint32 distance = self - candidate;
            const Uint32 needed = best.Needed(distance);
            if (needed > limit)
                break;
            int to = level;
            if (needed >= kLongestKey && chains.longest.next)
                to = 4;
            else if (needed >= kWideKey && chains.wide.next)
                to = std::max(level, 3);
            else if (needed >= kLongKey && chains.longer.next)
                to = std::max(level, 2);
            else if (needed >= kMidKey && chains.mid.next)
                to = std::max(level, 1);
            if (to != level)
            {
                const cChain& chain = to == 1   ? chains.mid
                                      : to == 2 ? chains.longer
                                      : to == 3 ? chains.wide
                                                : chains.longest;
                level = to;
                next = chain.next;
                slotMask = kLinkSlots - 1;
                entry = chain.head;
                while (entry >= kPositionBias && _InWindow(self, entry) && entry > candidate)
                    entry = next[_Slot(entry)];
                continue;
            }
            const Uint8* previous = _Bytes(candidate);
            // The next link and the bytes it leads to are fetched while this one is judged.
            const Uint32 following = next[(entry - kPositionBias) & slotMask];
            __builtin_prefetch(reinterpret_cast<const void*>(std::uintptr_t(mInput) + following -
                                                             kPositionBias + needed - 4));
            if (_SameBytes(previous, current, needed))
                best.Consider(distance, _CommonLength(previous, current, 0, limit));
            entry = following;
        }
    }

    static constexpr Uint32 kShortChain = 16;

    // The long chain walked at an offset into the match: the one with the fewest entries of
    // those looked at. Counts do not change during a search, and an offset once in reach stays
    // so (the bytes needed and the distance only grow), so each offset is looked at once.
    struct cOffsetChoice
    {
        Uint32 offset;
        Uint32 count;
        Uint32 head;
        Uint32 unseen; // the first offset not looked at
    };

    // Walks a chain from entry, candidates nearest first, for those that match at least
    // kLongKey bytes. Once a winner must match more, the walk goes on in the long chain of the
    // bytes at some offset k into the match, whichever is sparsest: a winner matches them too,
    // and its entry there, k bytes on, is entered as long as it lies before this position.
    // Entries minus k are the candidates, nearest first still; what the chain holds nearer is
    // also in the chain walked so far and has been seen.
    void _Walk(Uint32 self, Uint32 entry, const Uint32* next, cOffsetChoice choice,
               cBestMatch& best) const
    {
        const cEvery every = mEvery;
        const Uint32 position = self - kPositionBias;
        const Uint8* current = every.input + position;
        const Uint32 limit = _Limit(position);
        // Entries below floor are empty or lead to candidates that have left the window.
        const Uint32 oldest = std::max(kPositionBias, self - kMaxDistance);
        Uint32 offset = 0;
        Uint32 floor = oldest;
        while (entry >= floor)
        {
            const Uint32 candidate = entry - offset;
            const Uint32 distance = self - candidate;
            const Uint32 needed = std::max(best.Needed(distance), kLongKey);
            if (needed > limit)
                break;
            // Every candidate from here on matches the keys at the offsets up to reach,
            // entered before this position. A chain of a few entries is walked as it is.
            const Uint32 reach = std::min(needed - kLongKey, distance - 1);
            if (reach >= choice.unseen && choice.count > kShortChain &&
                _ChooseOffset(every, position, reach, choice))
            {
                next = every.longNext;
                offset = choice.offset;
                floor = oldest + offset;
                entry = choice.head;
                while (entry >= floor && entry - offset > candidate)
                    entry = next[_Slot(entry)];
                continue;
            }
            const Uint8* previous = every.input + (candidate - kPositionBias);
            // The next link and the bytes it leads to are fetched while this one is judged.
            const Uint32 following = next[_Slot(entry)];
            __builtin_prefetch(reinterpret_cast<const void*>(
                std::uintptr_t(every.input) + following - kPositionBias - offset + needed - 4));
            if (_SameBytes(previous, current, needed))
                best.Consider(distance, _CommonLength(previous, current, 0, limit));
            entry = following;
        }
    }

    // Looks at the offsets from choice.unseen up to most and answers whether a sparser chain
    // was found. The bytes there must not start a run, since runs stay out of the long chains.
    // Long stretches are looked at by both ends: a long match's start often lies inside a
    // stretch that repeats all over, its end where that stretch gives way.
    bool _ChooseOffset(const cEvery& every, Uint32 position, Uint32 most,
                       cOffsetChoice& choice) const
    {
        static constexpr Uint32 kEndOffsets = 32;
        most = std::min(most, mSize - kLongKey - position);
        const Uint32 from = choice.unseen;
        if (most < from)
            return false;
        choice.unseen = most + 1;
        const Uint32 low = std::min(most, from + kEndOffsets - 1);
        const Uint32 high = std::max(low + 1, most >= kEndOffsets ? most - kEndOffsets + 1 : 0);
        bool sparser = false;
        for (Uint32 k = from; k <= most; k = k == low ? high : k + 1)
        {
            const Uint8* p = every.input + position + k;
            if (p[0] == p[1] && p[1] == p[2])
                continue;
            const cLongHead& chain = every.longHeads[every.LongHash(p)];
            if (chain.Count() < choice.count)
            {
                choice = {k, chain.Count(), chain.head, choice.unseen};
                sparser = true;
            }
        }
        return sparser;
    }

    // Whether the candidate can match as far as needed, judged by the bytes most likely to
    // differ: the last four of that length (or the three of a hash collision).
    static bool _SameBytes(const Uint8* previous, const Uint8* current, Uint32 needed)
    {
        if (needed < 4)
            return previous[0] == current[0] && previous[1] == current[1] &&
                   previous[2] == current[2];
        Uint32 x;
        Uint32 y;
        std::memcpy(&x, previous + needed - 4, 4);
        std::memcpy(&y, current + needed - 4, 4);
        return x == y;
    }

    static Uint32 _RunKey(Uint8 byte, Uint32 length, Uint8 next)
    {
        const Uint32 key = byte | (length << 8) | (Uint32(next) << 19);
        return (key * 2654435761u) >> (32 - 12);
    }

    // Kept out of line: runs are rare, and inlined into the loops that enter every position
    // they would crowd the chains' pointers out of registers.
    template <bool kSearch>
    [[gnu::noinline]] cMatch _AddRun(Uint32 position)
    {
        const Uint8 byte = mInput[position];
        Uint32& latest = mLatestRun[byte];
        const bool inside = latest && position < mRuns[latest - 1].end;
        Uint32 end = inside ? mRuns[latest - 1].end : position + 3;
        while (end < mSize && mInput[end] == byte)
            ++end;
        cBestMatch best;
        if constexpr (kSearch)
            best = _SearchRun(position, end - position, inside);
        if (!inside)
        {
            // Runs that are not longer than the new one are hidden by it from later searches.
            Uint32 longer = latest;
            while (longer && mRuns[longer - 1].end - mRuns[longer - 1].start <= end - position)
                longer = mRuns[longer - 1].longer;
            mRuns[mRunCount] = {position, end, longer};
            latest = ++mRunCount;
        }
        const Uint32 length = end - position;
        if (length < kMaxMatchLength && end < mSize)
        {
            Uint32& root = mRunHead[_RunKey(byte, length, mInput[end])];
            mRunNext[position % kLinkSlots] = root;
            root = position + kPositionBias;
        }
        return best.Get();
    }

    // Searches a position with length bytes b ahead; inside a run the previous position has
    // one more.
    cBestMatch _SearchRun(Uint32 position, Uint32 length, bool inside) const
    {
        const Uint8 byte = mInput[position];
        const Uint32 limit = std::min(mSize - position, kMaxMatchLength);
        const Uint32 reach = std::min(length, limit);
        cBestMatch best;
        if (inside)
            best.Consider(1, reach);
        else
        {
            // The nearest position with at least l bytes b ahead, for each l, lies l bytes
            // before the end of the latest run that long.
            Uint32 from = kMinMatchLength;
            for (Uint32 run = mLatestRun[byte]; run && from <= reach; run = mRuns[run - 1].longer)
            {
                const cRun& r = mRuns[run - 1];
                for (const Uint32 last = std::min(reach, r.end - r.start); from <= last; ++from)
                {
                    const Uint32 distance = position - (r.end - from);
                    if (distance > kMaxDistance)
                        return best;
                    best.Consider(distance, from);
                }
            }
        }
        // Only candidates with as many bytes b and the same byte after them can match further;
        // once they must match well past the run, a long chain there may be sparser. A run
        // stays out of the long chains, so its own chain stands for offset 0.
        if (length < limit)
        {
            cBestMatch same;
            const Uint32 head = mRunHead[_RunKey(byte, length, mInput[position + length])];
            _Walk(position + kPositionBias, head, mRunNext, {0, ~0u, head, 1}, same);
            best.Take(same);
        }
        return best;
    }

    const Uint8* mInput;
    Uint32 mSize;
    static constexpr bool kRuns = !kFast;
    Uint32 mHashBits = 0;
    Uint32 mRunCount = 0;
    Uint32 mLatestRun[256] = {};
    cHashes mAhead[kAheadSlots];
    cKWRecordTableBlock mTables;
    Uint32* mHead = nullptr;
    Uint32* mMidHead = nullptr;
    cLongHead* mLong = nullptr;
    Uint32* mLongestHead = nullptr;
    Uint32* mRunHead = nullptr;
    Uint32* mNext = nullptr;
    Uint32* mRunNext = nullptr;
    Uint32* mMidNext = nullptr;
    Uint32* mLongNext = nullptr;
    Uint32* mLongestNext = nullptr;
    Uint32* mWideHead = nullptr;
    Uint32* mWideNext = nullptr;
    cRun* mRuns = nullptr;
    cEvery mEvery{};
};

// Writes codes into a block of fixed capacity and refuses any code that would not fit.
class cCodeWriter
{
public:
    cCodeWriter(Uint8* out, Uint32 capacity) : mStart(out), mOut(out), mEnd(out + capacity) {}

    bool Skip(Uint32 count)
    {
        if (_Room() < count)
            return false;
        mOut += count;
        return true;
    }

    // Full literal codes while more than three literals are pending.
    bool PutLiteralRuns(const Uint8*& literals, Uint32& pending)
    {
        while (pending > 3)
        {
            const Uint32 count = std::min(pending & ~3u, kMaxLiteralRun);
            if (_Room() < count + 1)
                return false;
            *mOut++ = Uint8(0xE0 + count / 4 - 1);
            std::memcpy(mOut, literals, count);
            mOut += count;
            literals += count;
            pending -= count;
        }
        return true;
    }

    // A match code carrying the at most three pending literals.
    bool PutMatch(Uint32 length, Uint32 distance, const Uint8* literals, Uint32 pending)
    {
        const Uint32 codeSize = _CodeSize(distance, length);
        if (_Room() < codeSize + pending)
            return false;
        const Uint32 o = distance - 1;
        switch (codeSize)
        {
            case 2:
                *mOut++ = Uint8(((o >> 8) << 5) | ((length - 3) << 2) | pending);
                *mOut++ = Uint8(o);
                break;
            case 3:
                *mOut++ = Uint8(0x80 | (length - 4));
                *mOut++ = Uint8((pending << 6) | (o >> 8));
                *mOut++ = Uint8(o);
                break;
            default:
                *mOut++ = Uint8(0xC0 | ((o >> 16) << 4) | (((length - 5) >> 8) << 2) | pending);
                *mOut++ = Uint8(o >> 8);
                *mOut++ = Uint8(o);
                *mOut++ = Uint8(length - 5);
                break;
        }
        return _PutBytes(literals, pending);
    }

    bool PutEnd(const Uint8* literals, Uint32 pending)
    {
        if (_Room() < 1)
            return false;
        *mOut++ = Uint8(0xFC + pending);
        return _PutBytes(literals, pending);
    }

    Uint32 Size() const { return Uint32(mOut - mStart); }

private:
    size_t _Room() const { return size_t(mEnd - mOut); }

    bool _PutBytes(const Uint8* bytes, Uint32 count)
    {
        if (_Room() < count)
            return false;
        // An empty source may come without a buffer.
        if (count)
            std::memcpy(mOut, bytes, count);
        mOut += count;
        return true;
    }

    Uint8* mStart;
    Uint8* mOut;
    Uint8* mEnd;
};

// The greedy walk over the input. Fails when the tables cannot be had or the output would not
// fit; the header's size fields are filled in by the caller.
template <bool kFast>
bool _EncodeInMode(const Uint8* in, Uint32 size, cCodeWriter& writer)
{
    cMatchFinder<kFast> finder(in, size);
    if (size >= kMinMatchLength && !finder.Init())
        return false;
    // The last two bytes are never searched.
    const Uint32 searched = size >= kMinMatchLength ? size - kMinMatchLength + 1 : 0;
    Uint32 position = 0;
    Uint32 pending = 0;
    while (position < searched)
    {
        const Uint32 from = position;
        const cMatch match = finder.FindFrom(position, searched);
        pending += position - from;
        if (match.length == 0)
            break;
        const Uint8* literals = in + position - pending;
        if (!writer.PutLiteralRuns(literals, pending) ||
            !writer.PutMatch(match.length, match.distance, literals, pending))
            return false;
        pending = 0;
        const Uint32 end = position + match.length;
        if constexpr (!kFast)
        {
            finder.Insert(position + 1, std::min(end, searched));
        }
        position = end;
    }
    pending += size - position;
    const Uint8* literals = in + size - pending;
    return writer.PutLiteralRuns(literals, pending) && writer.PutEnd(literals, pending);
}

bool _Encode(const Uint8* in, Uint32 size, bool fast, cCodeWriter& writer)
{
    return fast ? _EncodeInMode<true>(in, size, writer) : _EncodeInMode<false>(in, size, writer);
}

// Copies a back reference that the caller has bounded. Each byte comes from the output written
// so far, lowest first, so a distance below the length repeats the bytes just written.
void _CopyMatch(Uint8* out, Uint32 distance, Uint32 length, size_t room)
{
    const Uint8* from = out - distance;
    if (distance >= length)
        std::memcpy(out, from, length);
    else if (distance == 1)
        std::memset(out, *from, length);
    else if (distance >= 8 && room >= length + 8)
    {
        // Whole words; what spills past the end is overwritten by the next code.
        for (Uint32 i = 0; i < length; i += 8)
            std::memcpy(out + i, from + i, 8);
    }
    else
    {
        for (Uint32 i = 0; i < length; ++i)
            out[i] = from[i];
    }
}

// The fast path copies in whole 16-byte blocks, so it needs this much input past a code's start
// (a 4-byte code and 16 literal bytes, or a 1-byte code and 112) and this much output past a
// code's last byte.
constexpr size_t kFastInputMargin = 4 + kMaxLiteralRun;
constexpr size_t kBlock = 16;
constexpr size_t kFastOutputMargin = 2 * kBlock;

// The whole source is read before the target is written, so that it may be the target itself.
void _CopyBlock(Uint8* to, const Uint8* from)
{
    Uint8 block[kBlock];
    std::memcpy(block, from, kBlock);
    std::memcpy(to, block, kBlock);
}

// Copies a back reference in blocks that may write up to 31 bytes past its end. No block's
// source overlaps its target, but for a distance of 0, which copies the bytes onto themselves:
// short distances copy from a whole number of periods back.
void _CopyMatchInBlocks(Uint8* out, Uint32 distance, Uint32 length)
{
    const Uint8* from = out - distance;
    if (distance - 1 >= kBlock - 1)
    {
        // Two blocks cover most matches, so only longer ones loop.
        _CopyBlock(out, from);
        _CopyBlock(out + kBlock, from + kBlock);
        for (Uint32 i = 2 * kBlock; i < length; i += kBlock)
            _CopyBlock(out + i, from + i);
    }
    else if (distance >= 8)
    {
        for (Uint32 i = 0; i < length; i += 8)
            std::memcpy(out + i, from + i, 8);
    }
    else
    {
        // The first eight bytes one by one and as a word from a whole number of periods back,
        // the rest in words from the nearest whole number of periods at least eight back.
        static constexpr Uint8 kNearPeriods[8] = {0, 4, 4, 6, 4, 5, 6, 7};
        static constexpr Uint8 kFarPeriods[8] = {0, 8, 8, 9, 8, 10, 12, 14};
        for (Uint32 i = 0; i < 4; ++i)
            out[i] = from[i];
        std::memcpy(out + 4, out + 4 - kNearPeriods[distance], 4);
        const Uint32 back = kFarPeriods[distance];
        for (Uint32 i = 8; i < length; i += 8)
            std::memcpy(out + i, out + i - back, 8);
    }
}

// How a code's fields lie in its first four bytes read as one big-endian word w: what the first
// byte alone gives, and masks for what the later bytes add. A table of these by first byte
// decodes every code alike, with no branch on its kind: a literal code is a match of length 0 at
// distance 0, and the end codes reach back farther than any output.
struct cCodeShape
{
    Uint8 advance;     // code bytes and the literals the first byte gives
    Uint8 literalMask; // on w >> 22: the literals the second byte gives
    Uint8 lengthMask;  // on w: the length's low byte in the fourth byte
    Uint8 nearMask;    // on w >> 16: the distance's low byte in the second byte
    Uint16 literals;   // the literals the first byte gives
    Uint16 length;     // the length the first byte gives
    Uint32 distance;   // the distance the first byte gives
    Uint32 farMask;    // on w >> 8: the distance bits in the second and third bytes
};

constexpr cCodeShape _CodeShape(Uint32 b0)
{
    cCodeShape shape{};
    if (b0 < 0x80)
    {
        shape.literals = Uint16(b0 & 3);
        shape.length = Uint16(((b0 >> 2) & 7) + 3);
        shape.distance = ((b0 & 0x60) << 3) + 1;
        shape.nearMask = 0xFF;
        shape.advance = Uint8(2 + shape.literals);
    }
    else if (b0 < 0xC0)
    {
        shape.literalMask = 3;
        shape.length = Uint16((b0 & 0x3F) + 4);
        shape.distance = 1;
        shape.farMask = 0x3FFF;
        shape.advance = 3;
    }
    else if (b0 < 0xE0)
    {
        shape.literals = Uint16(b0 & 3);
        shape.length = Uint16(((b0 & 0x0C) << 6) + 5);
        shape.lengthMask = 0xFF;
        shape.distance = ((b0 & 0x10) << 12) + 1;
        shape.farMask = 0xFFFF;
        shape.advance = Uint8(4 + shape.literals);
    }
    else if (b0 < 0xFC)
    {
        shape.literals = Uint16(((b0 & 0x1F) + 1) * 4);
        shape.advance = Uint8(1 + shape.literals);
    }
    else
        shape.distance = ~0u;
    return shape;
}

struct cCodeShapes
{
    cCodeShape shapes[256];

    constexpr cCodeShapes() : shapes()
    {
        for (Uint32 b0 = 0; b0 < 256; ++b0)
            shapes[b0] = _CodeShape(b0);
    }
};

constexpr cCodeShapes kCodeShapes;

// Decodes codes while the input and the output have room for whole blocks around them, and
// leaves at the first code it cannot take whole: the checked path goes on from there, and
// judges that code itself.
void _DecodeFast(const Uint8*& in, const Uint8* inEnd, Uint8*& out, const Uint8* start,
                 const Uint8* end)
{
    if (size_t(inEnd - in) < kFastInputMargin)
        return;
    const Uint8* const inLast = inEnd - kFastInputMargin;
    while (in <= inLast)
    {
        const cCodeShape& shape = kCodeShapes.shapes[in[0]];
        const Uint32 w = _ReadUint32BE(in);
        const Uint32 secondLiterals = (w >> 22) & shape.literalMask;
        const Uint32 literals = shape.literals + secondLiterals;
        const Uint32 length = shape.length + (w & shape.lengthMask);
        const Uint32 distance =
            shape.distance + ((w >> 16) & shape.nearMask) + ((w >> 8) & shape.farMask);
        if (size_t(end - out) < literals + length + kFastOutputMargin ||
            distance > size_t(out - start) + literals)
            return;
        in += shape.advance + secondLiterals;
        const Uint8* from = in - literals;
        _CopyBlock(out, from);
        for (Uint32 i = kBlock; i < literals; i += kBlock)
            _CopyBlock(out + i, from + i);
        out += literals;
        _CopyMatchInBlocks(out, distance, length);
        out += length;
    }
}

// Runs the code stream into exactly size bytes of output. Every literal is bounded by the input
// left and the output left, every copy by the output left and the output already written. in is
// left after the last byte read.
bool _Decode(const Uint8*& in, const Uint8* inEnd, Uint8* out, Uint32 size)
{
    Uint8* const start = out;
    Uint8* const end = out + size;
    _DecodeFast(in, inEnd, out, start, end);
    for (;;)
    {
        if (in == inEnd)
            return false;
        const Uint32 b0 = *in++;
        const size_t left = size_t(inEnd - in);
        Uint32 literals;
        Uint32 length = 0;
        Uint32 distance = 0;
        if (b0 < 0x80)
        {
            if (left < 1)
                return false;
            const Uint32 b1 = in[0];
            in += 1;
            literals = b0 & 3;
            length = ((b0 >> 2) & 7) + 3;
            distance = ((b0 & 0x60) << 3) + b1 + 1;
        }
        else if (b0 < 0xC0)
        {
            if (left < 2)
                return false;
            const Uint32 b1 = in[0];
            const Uint32 b2 = in[1];
            in += 2;
            literals = b1 >> 6;
            length = (b0 & 0x3F) + 4;
            distance = ((b1 & 0x3F) << 8) + b2 + 1;
        }
        else if (b0 < 0xE0)
        {
            if (left < 3)
                return false;
            const Uint32 b1 = in[0];
            const Uint32 b2 = in[1];
            const Uint32 b3 = in[2];
            in += 3;
            literals = b0 & 3;
            length = ((b0 & 0x0C) << 6) + b3 + 5;
            distance = ((b0 & 0x10) << 12) + (b1 << 8) + b2 + 1;
        }
        else if (b0 < 0xFC)
            literals = ((b0 & 0x1F) + 1) * 4;
        else
            literals = b0 & 3;

        if (literals > size_t(inEnd - in) || literals > size_t(end - out))
            return false;
        std::memcpy(out, in, literals);
        out += literals;
        in += literals;
        if (b0 >= 0xFC)
            return out == end;
        if (length == 0)
            continue;
        if (distance > size_t(out - start) || length > size_t(end - out))
            return false;
        _CopyMatch(out, distance, length, size_t(end - out));
        out += length;
    }
}

Uint32 _HeaderSize(const Uint8* record)
{
    return (record[4] & 1) ? kHeaderSize + kExtraHeaderSize : kHeaderSize;
}

} // namespace

bool cKWRecordCompressor::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWRecordCompressorIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWRecordCompressor*>(this);
    AddRef();
    return true;
}

Uint32 cKWRecordCompressor::AddRef()
{
    return cKWRefCount::AddRef();
}

Uint32 cKWRecordCompressor::Release()
{
    return cKWRefCount::Release();
}

bool cKWRecordCompressor::Compress(const void* source, Uint32 sourceSize, void* destination,
                                   Uint32& destinationSize) const
{
    return Compress(source, sourceSize, destination, GetMaxCompressedSize(sourceSize),
                    destinationSize);
}

bool cKWRecordCompressor::Compress(const void* source, Uint32 sourceSize, void* destination,
                                   Uint32 capacity, Uint32& destinationSize) const
{
    destinationSize = 0;
    if (sourceSize > kMaxUncompressedSize || !destination || (!source && sourceSize))
        return false;
    Uint8* out = static_cast<Uint8*>(destination);
    cCodeWriter writer(out, capacity);
    if (!writer.Skip(kHeaderSize) ||
        !_Encode(static_cast<const Uint8*>(source), sourceSize, mbFastMode, writer))
        return false;
    const Uint32 size = writer.Size();
    out[0] = Uint8(size);
    out[1] = Uint8(size >> 8);
    out[2] = Uint8(size >> 16);
    out[3] = Uint8(size >> 24);
    out[4] = Uint8(kSignature >> 8);
    out[5] = Uint8(kSignature);
    out[6] = Uint8(sourceSize >> 16);
    out[7] = Uint8(sourceSize >> 8);
    out[8] = Uint8(sourceSize);
    destinationSize = size;
    return true;
}

bool cKWRecordCompressor::Decompress(const void* record, Uint32 recordSize, void* destination,
                                     Uint32& destinationSize) const
{
    destinationSize = 0;
    if (!IsValidRecord(record, recordSize))
        return false;
    const Uint8* in = static_cast<const Uint8*>(record);
    const Uint32 size = GetUncompressedSize(record);
    Uint8 none = 0;
    Uint8* out = size ? static_cast<Uint8*>(destination) : &none;
    const Uint8* codes = in + _HeaderSize(in);
    if (!out || !_Decode(codes, in + recordSize, out, size))
        return false;
    destinationSize = size;
    return true;
}

Uint32 cKWRecordCompressor::GetMaxCompressedSize(Uint32 size) const
{
    return size * 15 / 10 + 1024;
}

Uint32 cKWRecordCompressor::GetCompressedSize(const void* record) const
{
    return record ? _ReadUint32LE(static_cast<const Uint8*>(record)) : 0;
}

Uint32 cKWRecordCompressor::GetUncompressedSize(const void* record) const
{
    if (!record)
        return 0;
    const Uint8* in = static_cast<const Uint8*>(record);
    const Uint32 signature = (Uint32(in[4]) << 8) | in[5];
    return _ReadUint24BE(in + (signature == kSignature ? 6 : 9));
}

void cKWRecordCompressor::GetVersion(cIKWString& version) const
{
    version.FromChar("0.90");
}

bool cKWRecordCompressor::IsValidRecord(const void* record, Uint32 recordSize) const
{
    const Uint8* in = static_cast<const Uint8*>(record);
    if (!in || recordSize < kHeaderSize)
        return false;
    const Uint32 signature = (Uint32(in[4]) << 8) | in[5];
    if (signature != kSignature && signature != kSignatureWithExtra)
        return false;
    // The plain size, 24 bits wide, can never exceed the limit; the header must be whole.
    return recordSize >= _HeaderSize(in) && GetCompressedSize(record) <= kMaxRecordSize;
}

bool KWDecodeRecordCodes(const void* codes, size_t codeSize, void* destination, Uint32 size,
                         size_t* consumed)
{
    if (consumed)
        *consumed = 0;
    if (!codes || (!destination && size))
        return false;
    const Uint8* in = static_cast<const Uint8*>(codes);
    Uint8 none = 0;
    Uint8* out = size ? static_cast<Uint8*>(destination) : &none;
    if (!_Decode(in, in + codeSize, out, size))
        return false;
    if (consumed)
        *consumed = size_t(in - static_cast<const Uint8*>(codes));
    return true;
}

bool KWCompressRecord(const void* source, Uint32 sourceSize, void*& destination,
                      Uint32& destinationSize)
{
    if (!source && sourceSize)
        return false;
    if (sourceSize >= kPlainCopySize)
    {
        if (!destination)
        {
            destination = PXAlloc(sourceSize);
            if (!destination)
                return false;
        }
        else if (destinationSize < sourceSize)
        {
            destinationSize = 0;
            return false;
        }
        std::memcpy(destination, source, sourceSize);
        destinationSize = sourceSize;
        return true;
    }

    cKWRecordCompressor compressor;
    const bool allocated = !destination;
    if (allocated)
    {
        destinationSize = compressor.GetMaxCompressedSize(sourceSize);
        destination = PXAlloc(destinationSize);
        if (!destination)
            return false;
    }
    compressor.SetFastMode(sourceSize > kFastModeSize);
    Uint32 size = 0;
    if (!compressor.Compress(source, sourceSize, destination, destinationSize, size))
    {
        destinationSize = 0;
        if (allocated)
        {
            PXFree(destination);
            destination = nullptr;
        }
        return false;
    }
    destinationSize = size;
    return true;
}

bool KWGetDecompressedSize(const void* record, Uint32 recordSize, Uint32& size)
{
    cKWRecordCompressor compressor;
    if (!compressor.IsValidRecord(record, recordSize))
        return false;
    size = compressor.GetUncompressedSize(record);
    const Uint64 streamSize = recordSize - _HeaderSize(static_cast<const Uint8*>(record));
    return size <= streamSize * kMaxExpansion;
}

bool KWDecompressRecord(const void* record, Uint32 recordSize, void*& destination,
                        Uint32& destinationSize)
{
    // A record that cannot expand to the size it states is refused before anything is
    // allocated for it.
    Uint32 size = 0;
    if (!KWGetDecompressedSize(record, recordSize, size))
        return false;

    const bool allocated = !destination;
    if (allocated)
    {
        destinationSize = size;
        destination = PXAlloc(std::max<Uint32>(size, 1));
        if (!destination)
            return false;
    }
    if (destinationSize < size)
        return false;
    destinationSize = size;
    if (size == 0)
        return true;
    cKWRecordCompressor compressor;
    Uint32 decoded = 0;
    if (!compressor.Decompress(record, recordSize, destination, decoded))
    {
        destinationSize = 0;
        if (allocated)
        {
            PXFree(destination);
            destination = nullptr;
        }
        return false;
    }
    return true;
}
