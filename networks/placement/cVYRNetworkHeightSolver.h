#pragma once

#include "util/PXTypes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

// Gives every network point a height by interval propagation: constraints narrow the intervals of
// their partners, and when nothing moves the most constrained open point is fixed, until every
// point has a height or a contradiction is found. One solver serves a tool for every drag.
class cVYRNetworkHeightSolver
{
public:
    static constexpr Float32 kUnbounded = 3.4028235e38f;
    // Intervals that cross by no more than this snap to their low bound.
    static constexpr Float32 kTolerance = 0.01f;

    enum : Uint32
    {
        kPointKnown = 1,
        kPointHint = 2,
        kPointBand = 4,
        kPointGrouped = 8,
        kPointSloped = 16,
        kPointBent = 32,
        kPointFixed = 64,
    };

    cVYRNetworkHeightSolver();
    virtual ~cVYRNetworkHeightSolver();
    cVYRNetworkHeightSolver(const cVYRNetworkHeightSolver&) = delete;
    cVYRNetworkHeightSolver& operator=(const cVYRNetworkHeightSolver&) = delete;

    bool Reset();
    bool Begin(Float32 defaultLow, Float32 defaultHigh);
    void EnsurePoint(Uint32 id, Float32 preferred);
    bool SetRange(Uint32 id, Float32 low, Float32 high);
    bool AddFixedPoint(Uint32 id, Float32 height);
    void SetHint(Uint32 id, Float32 height);
    void SetBand(Uint32 id, Float32 low, Float32 high);
    void Join(Uint32 a, Uint32 b);
    void AddSlopeLimit(Uint32 a, Uint32 b, Float32 d);
    void AddBendLimit(Uint32 a, Uint32 b, Uint32 c, Float32 d);
    bool Solve();
    // As AddFixedPoint of each point and Solve, for a run of distinct ids, each fixed at a
    // height inside the bounds and small enough to be solved as it stands, on a solver that
    // holds no points yet; false, with nothing changed, for any other run.
    bool SolveFixedRun(std::span<const std::pair<Uint32, Float32>> points);
    // SolveFixedRun of the ids whose bits are set in the words first to last of marks, in
    // rising order, each at the height.
    bool SolveFixedMarks(const Uint64* marks, size_t first, size_t last, Float32 height);
    bool GetHeight(Uint32 id, Float32& out) const
    {
        if (mbResultsByMarks)
        {
            if (!_IsMarkedResult(id))
                return false;
            out = mMarksHeight;
            return true;
        }
        Uint32 at = kNoPosition;
        if (mbResultsById)
        {
            if (id - mResultsLowest < mResultsById.size())
                at = mResultsById[id - mResultsLowest];
        }
        else if (const Uint32* filed = mResultIndex.Find(id))
            at = *filed;
        if (at == kNoPosition)
            return false;
        out = mResults[at].second;
        return true;
    }
    // GetHeight of the four ids, each plus offset: true when all are found; out is left partly
    // written when one is not.
    bool GetHeights(const Uint32 (&ids)[4], Uint32 offset, Float32 (&out)[4]) const
    {
        if (mbResultsByMarks)
        {
            // Each id's bit, or none for an id outside the words.
            const Uint64* const marks = mResultMarks.data();
            const size_t size = mResultMarks.size();
            Uint64 all = 1;
            for (Uint32 c = 0; c < 4; ++c)
            {
                const Uint32 id = ids[c] + offset;
                const size_t word = id / 64 - mMarksFirstWord;
                all &= word < size ? marks[word] >> (id % 64) : 0;
            }
            if ((all & 1) == 0)
                return false;
            for (Uint32 c = 0; c < 4; ++c)
                out[c] = mMarksHeight;
            return true;
        }
        if (!mbResultsById)
        {
            for (Uint32 c = 0; c < 4; ++c)
                if (!GetHeight(ids[c] + offset, out[c]))
                    return false;
            return true;
        }
        const Uint32* const byId = mResultsById.data();
        const size_t size = mResultsById.size();
        const std::pair<Uint32, Float32>* const results = mResults.data();
        for (Uint32 c = 0; c < 4; ++c)
        {
            const Uint32 slot = ids[c] + offset - mResultsLowest;
            if (slot >= size || byId[slot] == kNoPosition)
                return false;
            out[c] = results[byId[slot]].second;
        }
        return true;
    }
    void FirstHeight();
    bool NextHeight(Uint32& id, Float32& height);

    bool IsActive() const { return mbActive; }
    bool IsOk() const { return mbOk; }
    Uint32 GetFailingPoint() const { return mFailingPoint; }
    // The point is open in the current run.
    bool HasPoint(Uint32 id) const { return _Find(id) != nullptr; }
    // Every point of the run is fixed at the one height, small enough for the run to be solved
    // as it stands (see Solve); a run without points qualifies too.
    bool IsLevelFixedRun() const;

private:
    // A point taken out of the run keeps its place among the points with this flag.
    static constexpr Uint32 kPointRemoved = 0x80000000u;
    // The point's width changed since the open heap last placed it.
    static constexpr Uint32 kPointMoved = 0x40000000u;
    static constexpr Uint32 kNoSlope = 0xffffffffu;
    static constexpr Uint32 kNoPosition = 0xffffffffu;
    // Above this a fixed height's tolerance falls below a float's step.
    static constexpr Float32 kLargestFixedHeight = 16384.0f;

    // What propagation reads of a point; the rest is in its detail at the same position.
    struct Point
    {
        Float32 low = 0.0f, high = 0.0f;
        Uint32 id = 0;
        Uint32 flags = 0;
    };
    struct PointDetail
    {
        Float32 hint = 0.0f, bandLow = 0.0f, bandHigh = 0.0f;
        Float32 preferred = 0.0f;
        Sint32 group = -1;
        // The point's slope pairs, newest first, chained through the pairs.
        Uint32 lastSlope = kNoSlope;
        Uint32 slopeCount = 0;
        // The point's place among the bend lists, once it is in a bend triple.
        Sint32 bends = -1;
    };
    struct PointBends
    {
        std::vector<Uint32> triples, sums, offsets;
    };
    // Positions by id, open addressed: a solver reused for every drag keeps its slots, where a
    // node map would allocate a node for each point of each drag.
    class IdIndex
    {
    public:
        // The position filed for id, or position filed now; second tells whether it was.
        std::pair<Uint32, bool> TryEmplace(Uint32 id, Uint32 position)
        {
            if (2 * (mCount + 1) > mSlots.size())
                _Grow();
            for (size_t slot = _Home(id);; slot = (slot + 1) & (mSlots.size() - 1))
            {
                Slot& entry = mSlots[slot];
                if (entry.position == kFree)
                {
                    entry = {id, position};
                    ++mCount;
                    return {position, true};
                }
                if (entry.id == id)
                    return {entry.position, false};
            }
        }
        const Uint32* Find(Uint32 id) const
        {
            if (mCount == 0)
                return nullptr;
            for (size_t slot = _Home(id);; slot = (slot + 1) & (mSlots.size() - 1))
            {
                const Slot& entry = mSlots[slot];
                if (entry.position == kFree)
                    return nullptr;
                if (entry.id == id)
                    return &entry.position;
            }
        }
        void Clear();

    private:
        static constexpr Uint32 kFree = 0xffffffffu;
        struct Slot
        {
            Uint32 id = 0;
            Uint32 position = kFree;
        };
        // Fibonacci hashing spreads the runs of neighbouring vertex ids over the table.
        size_t _Home(Uint32 id) const { return (id * 0x9E3779B1u) >> mShift; }
        void _Grow();
        // A power of two of slots; a hash keeps its top bits, 32 - mShift of them.
        std::vector<Slot> mSlots;
        size_t mCount = 0;
        Uint32 mShift = 32;
    };
    // pa and pb are the positions of a and b among the points; nextAtA and nextAtB chain each
    // end's pairs.
    struct SlopePair
    {
        Uint32 a, b;
        Float32 d;
        Uint32 pa, pb;
        Uint32 nextAtA, nextAtB;
    };
    // A slope pair seen from one end, listed with that end's other pairs: the other end's
    // position, the limit and the pair.
    struct SlopeLink
    {
        Uint32 partner;
        Float32 d;
        Uint32 pair;
    };
    // pa, pb and pc are the positions of a, b and c among the points.
    struct BendTriple
    {
        Uint32 a, b, c;
        Float32 d;
        bool alive;
        Uint32 pa, pb, pc;
    };
    // A sum pair bounds h(a) + h(b); an offset pair bounds h(a) - 2 h(b).
    struct BoundPair
    {
        Uint32 a, b;
        Float32 low, high;
        bool alive;
    };

    Point* _Find(Uint32 id) { return const_cast<Point*>(std::as_const(*this)._Find(id)); }
    const Point* _Find(Uint32 id) const
    {
        const Uint32* position = mPointIndex.Find(id);
        return position ? &mPoints[*position] : nullptr;
    }
    PointDetail& _Detail(const Point& p) { return mDetails[&p - mPoints.data()]; }
    Uint32 _Position(const Point& p) const { return static_cast<Uint32>(&p - mPoints.data()); }
    // Fixed at a height whose tolerance stays above a float's step.
    static bool _IsSmallFixed(const Point& p)
    {
        return p.low == p.high && std::fabs(p.low) < kLargestFixedHeight;
    }
    // The heights a fixed run may hold, inside the bounds and below the largest fixed height
    // either way, so that one test a side tells them.
    std::pair<Float32, Float32> _FixedRunRange() const
    {
        return {std::max(mDefaultLow, std::nextafter(-kLargestFixedHeight, 0.0f)),
                std::min(mDefaultHigh, std::nextafter(kLargestFixedHeight, 0.0f))};
    }
    Uint32 _Ensure(Uint32 id, Float32 preferred);
    void _FileResult(Uint32 id, Float32 height);
    bool _HasResults() const { return mbResultsByMarks || !mResults.empty(); }
    bool _IsMarkedResult(Uint32 id) const
    {
        // An id below the first word wraps past the words.
        const size_t word = id / 64 - mMarksFirstWord;
        return word < mResultMarks.size() && (mResultMarks[word] >> (id % 64) & 1) != 0;
    }
    // The marks' results as the results a rising run files, for another result to join them.
    void _UnfoldMarks();
    // Changed points as (id << 32) + position: sorted, they come in the order of their ids.
    using ChangedList = std::vector<Uint64>;
    bool _Narrow(Uint32 id, Float32 low, Float32 high, ChangedList& changed);
    bool _NarrowAt(Uint32 position, Float32 low, Float32 high, ChangedList& changed)
    {
        Point& point = mPoints[position];
        // A bound that came out as NaN leaves the side as it was.
        const Float32 newLow = std::max(point.low, low);
        const Float32 newHigh = std::min(point.high, high);
        if ((point.flags & kPointRemoved) || (newLow == point.low && newHigh == point.high))
            return true;
        return _Store(position, newLow, newHigh, changed);
    }
    bool _Store(Uint32 position, Float32 low, Float32 high, ChangedList& changed);
    bool _PropagateValue(Point& p, Uint32 flags, ChangedList& changed);
    bool _PropagateInterval(Point& p, ChangedList& changed);
    bool _AddBoundPair(bool sum, Uint32 a, Uint32 b, Float32 low, Float32 high);
    // Solves a run whose points are all fixed and whose limits move none; false (and nothing
    // changed) for any other run.
    bool _SolveFixedPoints();
    // Reports count fixed points of distinct ids, lowest to highest, which pointAt(i) gives
    // as (id, height), as the picks of a fixed solve do: last in first out of the order of
    // their ids.
    template <typename tPointAt>
    void _ReportFixedRun(size_t count, Uint32 lowest, Uint32 highest, const tPointAt& pointAt);
    // SolveFixedRun of points whose ids rise from the first to the last, close enough for a
    // table by id, as the first results; false, with nothing changed, for any other run.
    template <typename tTaken>
    bool _SolveRisingRun(std::span<const std::pair<Uint32, Float32>> points, const tTaken& taken,
                         Float32 bound);
    // Files count points of rising ids lowest to highest, which pointAt(at, point) gives in
    // turn, as the first results by a table by id; false, with nothing changed, when they are
    // too spread for one, other results are there, or pointAt refuses one.
    template <typename tPointAt>
    bool _FileRisingRun(size_t count, Uint32 lowest, Uint32 highest, const tPointAt& pointAt);
    void _LinkSlopes();
    bool _Propagate();
    bool _PickNext(Uint32& position, Float32& height, bool& wasOpen);
    void _Remove(Point& p);
    void _ClearWork();
    void _NoteWidth(Point& p);
    Sint32 _NewGroup();
    Sint32 _NewBends();
    void _PlaceMovedPoints();
    void _SiftOpen(size_t slot, std::pair<Float32, Uint32> entry);
    void _PlaceOpen(size_t slot, std::pair<Float32, Uint32> entry);
    Uint32 _PopOpen();

    bool mbActive = false;
    bool mbOk = false;
    Float32 mDefaultLow = -kUnbounded;
    Float32 mDefaultHigh = kUnbounded;
    Uint32 mFailingPoint = 0;
    // Results keep the order they were reported in; the index finds them by id. Results that
    // one fixed run reported into none are found instead by a table by id less the lowest,
    // until another result comes.
    std::vector<std::pair<Uint32, Float32>> mResults;
    IdIndex mResultIndex;
    std::vector<Uint32> mResultsById;
    Uint32 mResultsLowest = 0;
    bool mbResultsById = false;
    size_t mResultCursor = 0;
    // Results that one run of marked ids reported into none are the words of the marks from
    // mMarksFirstWord on, every id at one height, until another result comes; the next height
    // reported is the highest marked id below word mMarksWord and the bits of it in mMarksBits.
    std::vector<Uint64> mResultMarks;
    size_t mMarksFirstWord = 0;
    Float32 mMarksHeight = 0.0f;
    size_t mMarksCount = 0;
    bool mbResultsByMarks = false;
    size_t mMarksWord = 0;
    Uint64 mMarksBits = 0;
    // Points in the order they were made: the scan order of a pick.
    std::vector<Point> mPoints;
    std::vector<PointDetail> mDetails;
    // Bend lists and groups past their used counts keep their memory for the next run.
    std::vector<PointBends> mBends;
    size_t mBendsUsed = 0;
    IdIndex mPointIndex;
    size_t mFirstAlive = 0;
    size_t mAliveCount = 0;
    // Joined points by their positions, which hold until the run's work is cleared.
    std::vector<std::vector<Uint32>> mGroups;
    size_t mGroupsUsed = 0;
    std::vector<Uint32> mGroupScratch;
    std::vector<SlopePair> mSlopes;
    // Made when a solve starts: each point's links from mSlopeLinkStart[position] to the next
    // point's start, and whether each pair still acts.
    std::vector<Uint32> mSlopeLinkStart;
    std::vector<SlopeLink> mSlopeLinks;
    std::vector<Uint8> mSlopeAlive;
    std::vector<Uint32> mSlopeLinkNext;
    // A triple is found among its middle point's bends, a bound pair among its first end's: at
    // most one live pair has a given pair of ends.
    std::vector<BendTriple> mTriples;
    std::vector<BoundPair> mSums;
    std::vector<BoundPair> mOffsets;
    // Points fixed by propagation as (position, height), reported last in first out.
    std::vector<std::pair<Uint32, Float32>> mWork;
    // The points a propagation step spreads from, and those it changes for the next step.
    ChangedList mWave;
    ChangedList mNextWave;
    // Point positions by id less the lowest id, for ordering a run of fixed points.
    std::vector<Uint32> mPositionsById;
    // A run of marked ids listed for SolveFixedRun.
    std::vector<std::pair<Uint32, Float32>> mMarkedPoints;
    // Changes nobody propagates: those of bounds set before a solve.
    ChangedList mUnpropagated;
    // A heap of (width, point position), one entry a point, and each point's slot in it
    // (-1: none); points removed meanwhile are skipped when popped.
    std::vector<std::pair<Float32, Uint32>> mOpenHeap;
    std::vector<Sint32> mOpenSlots;
    std::vector<Uint32> mMovedPoints;
};
