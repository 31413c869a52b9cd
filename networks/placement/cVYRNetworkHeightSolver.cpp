#include "networks/placement/cVYRNetworkHeightSolver.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
constexpr size_t kNetworkHeightSolverSlots = 256;
// Children of an open heap entry: narrowing moves points up far more often than picks pop.
constexpr size_t kNetworkHeightSolverFanOut = 4;

bool NetworkHeightSolverIsNegative(Uint32 id)
{
    return static_cast<Sint32>(id) < 0;
}

std::pair<Uint32, Uint32> NetworkHeightSolverEitherOrder(Uint32 a, Uint32 b)
{
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// Applies the crossing tolerance; false when the interval is empty beyond it.
bool NetworkHeightSolverSnap(Float32& low, Float32& high)
{
    if (high >= low)
        return true;
    if (low - high > cVYRNetworkHeightSolver::kTolerance)
        return false;
    high = low;
    return true;
}
} // namespace

cVYRNetworkHeightSolver::cVYRNetworkHeightSolver() = default;

cVYRNetworkHeightSolver::~cVYRNetworkHeightSolver()
{
    Reset();
}

bool cVYRNetworkHeightSolver::Reset()
{
    if (!mbActive)
        return true;
    _ClearWork();
    mResults.clear();
    mResultIndex.Clear();
    mbResultsById = false;
    mbResultsByMarks = false;
    mResultCursor = 0;
    mbActive = false;
    return true;
}

bool cVYRNetworkHeightSolver::Begin(Float32 defaultLow, Float32 defaultHigh)
{
    if (mbActive)
        return false;
    mDefaultLow = defaultLow;
    mDefaultHigh = defaultHigh;
    mbActive = true;
    mbOk = true;
    return true;
}

void cVYRNetworkHeightSolver::EnsurePoint(Uint32 id, Float32 preferred)
{
    _Ensure(id, preferred);
}

Uint32 cVYRNetworkHeightSolver::_Ensure(Uint32 id, Float32 preferred)
{
    const auto [position, made] = mPointIndex.TryEmplace(id, static_cast<Uint32>(mPoints.size()));
    if (!made)
        return position;
    mPoints.push_back({mDefaultLow, mDefaultHigh, id, kPointKnown});
    mDetails.emplace_back().preferred = preferred;
    ++mAliveCount;
    _NoteWidth(mPoints.back());
    return position;
}

bool cVYRNetworkHeightSolver::SetRange(Uint32 id, Float32 low, Float32 high)
{
    const Uint32* position = mPointIndex.Find(id);
    mUnpropagated.clear();
    return position && _NarrowAt(*position, low, high, mUnpropagated);
}

bool cVYRNetworkHeightSolver::AddFixedPoint(Uint32 id, Float32 height)
{
    const auto [position, made] = mPointIndex.TryEmplace(id, static_cast<Uint32>(mPoints.size()));
    if (!made)
    {
        mUnpropagated.clear();
        return _NarrowAt(position, height, height, mUnpropagated);
    }
    // A new point made as _Ensure makes it and narrowed to the height as _NarrowAt would, in
    // one step: it is noted moved once, and a change nobody propagates is not listed.
    Point point{mDefaultLow, mDefaultHigh, id, kPointKnown | kPointMoved};
    mDetails.emplace_back().preferred = height;
    ++mAliveCount;
    mMovedPoints.push_back(position);
    bool ok = true;
    const Float32 low = std::max(point.low, height), high = std::min(point.high, height);
    if (low != point.low || high != point.high)
    {
        point.low = low;
        point.high = high;
        ok = NetworkHeightSolverSnap(point.low, point.high);
        if (!ok)
            mFailingPoint = id;
    }
    mPoints.push_back(point);
    return ok;
}

void cVYRNetworkHeightSolver::SetHint(Uint32 id, Float32 height)
{
    if (Point* point = _Find(id))
    {
        point->flags |= kPointHint;
        _Detail(*point).hint = height;
    }
}

void cVYRNetworkHeightSolver::SetBand(Uint32 id, Float32 low, Float32 high)
{
    if (Point* point = _Find(id))
    {
        point->flags |= kPointBand;
        _Detail(*point).bandLow = low;
        _Detail(*point).bandHigh = high;
    }
}

void cVYRNetworkHeightSolver::Join(Uint32 a, Uint32 b)
{
    Point* first = _Find(a);
    Point* second = _Find(b);
    if (!first || !second || a == b)
        return;
    first->flags |= kPointGrouped;
    second->flags |= kPointGrouped;
    const auto pa = static_cast<Uint32>(first - mPoints.data());
    const auto pb = static_cast<Uint32>(second - mPoints.data());
    Sint32& firstGroup = mDetails[pa].group;
    Sint32& secondGroup = mDetails[pb].group;
    if (firstGroup < 0 && secondGroup < 0)
    {
        firstGroup = secondGroup = _NewGroup();
        mGroups[firstGroup].assign({pa, pb});
    }
    else if (firstGroup < 0 || secondGroup < 0)
    {
        const bool firstLoose = firstGroup < 0;
        const Sint32 group = firstLoose ? secondGroup : firstGroup;
        (firstLoose ? firstGroup : secondGroup) = group;
        mGroups[group].push_back(firstLoose ? pa : pb);
    }
    else if (firstGroup != secondGroup)
    {
        const Sint32 kept = firstGroup;
        std::vector<Uint32>& emptied = mGroups[secondGroup];
        for (Uint32 member : emptied)
        {
            mDetails[member].group = kept;
            mGroups[kept].push_back(member);
        }
        emptied.clear();
    }
}

void cVYRNetworkHeightSolver::AddSlopeLimit(Uint32 a, Uint32 b, Float32 d)
{
    Point* first = _Find(a);
    Point* second = _Find(b);
    if (a == b || !first || !second)
        return;
    first->flags |= kPointSloped;
    second->flags |= kPointSloped;
    const auto pa = static_cast<Uint32>(first - mPoints.data());
    const auto pb = static_cast<Uint32>(second - mPoints.data());
    PointDetail& da = mDetails[pa];
    PointDetail& db = mDetails[pb];
    // A pair named again keeps its place and the tighter limit; the end with fewer pairs is
    // searched for it.
    const bool fromA = da.slopeCount <= db.slopeCount;
    const Uint32 end = fromA ? pa : pb;
    const Uint32 other = fromA ? pb : pa;
    for (Uint32 index = (fromA ? da : db).lastSlope; index != kNoSlope;)
    {
        SlopePair& pair = mSlopes[index];
        const bool atA = pair.pa == end;
        if ((atA ? pair.pb : pair.pa) == other)
        {
            pair.d = std::min(pair.d, d);
            return;
        }
        index = atA ? pair.nextAtA : pair.nextAtB;
    }
    const auto index = static_cast<Uint32>(mSlopes.size());
    mSlopes.push_back({a, b, d, pa, pb, da.lastSlope, db.lastSlope});
    da.lastSlope = db.lastSlope = index;
    ++da.slopeCount;
    ++db.slopeCount;
}

void cVYRNetworkHeightSolver::AddBendLimit(Uint32 a, Uint32 b, Uint32 c, Float32 d)
{
    if (a == b || b == c || a == c)
        return;
    Point* points[3] = {_Find(a), _Find(b), _Find(c)};
    if (!points[0] || !points[1] || !points[2])
        return;
    const auto ends = NetworkHeightSolverEitherOrder(a, c);
    for (Point* point : points)
        point->flags |= kPointBent;
    if (const Sint32 middle = _Detail(*points[1]).bends; middle >= 0)
        for (const Uint32 index : mBends[middle].triples)
        {
            BendTriple& triple = mTriples[index];
            if (triple.b == b && NetworkHeightSolverEitherOrder(triple.a, triple.c) == ends)
            {
                triple.d = std::min(triple.d, d);
                return;
            }
        }
    const auto index = static_cast<Uint32>(mTriples.size());
    mTriples.push_back(
        {a, b, c, d, true, _Position(*points[0]), _Position(*points[1]), _Position(*points[2])});
    for (Point* point : points)
    {
        PointDetail& detail = _Detail(*point);
        if (detail.bends < 0)
            detail.bends = _NewBends();
        mBends[detail.bends].triples.push_back(index);
    }
}

bool cVYRNetworkHeightSolver::IsLevelFixedRun() const
{
    for (const Point& point : mPoints)
        if ((point.flags & kPointRemoved) || !_IsSmallFixed(point) ||
            point.low != mPoints.front().low)
            return false;
    return true;
}

bool cVYRNetworkHeightSolver::Solve()
{
    if (_SolveFixedPoints())
        return mbOk;
    _LinkSlopes();
    mWave.clear();
    for (size_t position = 0; position < mPoints.size(); ++position)
        mWave.push_back(Uint64(mPoints[position].id) << 32 | position);
    mbOk = _Propagate();
    while (mbOk && mAliveCount > 0)
    {
        Uint32 position = 0;
        Float32 height = 0.0f;
        bool wasOpen = false;
        mbOk = _PickNext(position, height, wasOpen);
        const Uint32 id = mbOk ? mPoints[position].id : 0;
        if (mbOk && wasOpen)
        {
            mWave.assign(1, Uint64(id) << 32 | position);
            mbOk = _Propagate();
        }
        if (!mbOk)
            break;
        _FileResult(id, height);
        _Remove(mPoints[position]);
    }
    _ClearWork();
    return mbOk;
}

template <typename tPointAt>
void cVYRNetworkHeightSolver::_ReportFixedRun(size_t count, Uint32 lowest, Uint32 highest,
                                              const tPointAt& pointAt)
{
    // The vertices of a drag's cells fill most of the ids between their lowest and highest, so
    // a table by id puts them in order; an id names one point.
    if (highest - lowest < 4 * count)
    {
        std::vector<Uint32>& byId = mPositionsById;
        byId.assign(highest - lowest + 1, kNoPosition);
        for (size_t at = 0; at < count; ++at)
            byId[pointAt(at).first - lowest] = static_cast<Uint32>(at);
        if (_HasResults())
        {
            for (size_t at = byId.size(); at-- > 0;)
                if (byId[at] != kNoPosition)
                    _FileResult(pointAt(byId[at]).first, pointAt(byId[at]).second);
            return;
        }
        // The first results: the table turns into their index, each id to its result.
        mResults.reserve(count);
        Uint32* const slots = byId.data();
        for (size_t at = byId.size(); at-- > 0;)
            if (const Uint32 position = slots[at]; position != kNoPosition)
            {
                slots[at] = static_cast<Uint32>(mResults.size());
                mResults.push_back(pointAt(position));
            }
        mResultsById.swap(byId);
        mResultsLowest = lowest;
        mbResultsById = true;
        return;
    }
    mWave.clear();
    for (size_t at = 0; at < count; ++at)
        mWave.push_back(Uint64(pointAt(at).first) << 32 | at);
    std::sort(mWave.begin(), mWave.end());
    for (auto entry = mWave.rbegin(); entry != mWave.rend(); ++entry)
    {
        const auto [id, height] = pointAt(static_cast<Uint32>(*entry));
        _FileResult(id, height);
    }
}

bool cVYRNetworkHeightSolver::SolveFixedRun(std::span<const std::pair<Uint32, Float32>> points)
{
    if (!mbActive || !mPoints.empty() || points.empty())
        return false;
    const std::pair<Float32, Float32> range = _FixedRunRange();
    const Float32 low = range.first, high = range.second;
    const auto taken = [low, high](Float32 height) { return height >= low && height <= high; };
    // Each point would be made at the bounds and narrowed to its height, which keeps the side
    // that does not move.
    const Float32 bound = mDefaultLow;
    if (_SolveRisingRun(points, taken, bound))
        return true;
    Uint32 lowest = 0xffffffffu, highest = 0;
    for (const auto& [id, height] : points)
    {
        if (!taken(height))
            return false;
        lowest = std::min(lowest, id);
        highest = std::max(highest, id);
    }
    _ReportFixedRun(points.size(), lowest, highest,
                    [bound, points](size_t at) {
                        return std::make_pair(points[at].first, std::max(bound, points[at].second));
                    });
    mbOk = true;
    return true;
}

template <typename tTaken>
bool cVYRNetworkHeightSolver::_SolveRisingRun(std::span<const std::pair<Uint32, Float32>> points,
                                              const tTaken& taken, Float32 bound)
{
    const Uint32 lowest = points.front().first, highest = points.back().first;
    return _FileRisingRun(points.size(), lowest, highest,
                          [&](size_t at, std::pair<Uint32, Float32>& point)
                          {
                              const auto [id, height] = points[at];
                              if (!taken(height) || (at > 0 && id <= points[at - 1].first) ||
                                  id > highest)
                                  return false;
                              point = {id, std::max(bound, height)};
                              return true;
                          });
}

template <typename tPointAt>
bool cVYRNetworkHeightSolver::_FileRisingRun(size_t count, Uint32 lowest, Uint32 highest,
                                             const tPointAt& pointAt)
{
    // Points whose ids rise from the first to the last are reported as _ReportFixedRun would
    // in one walk: filling the table by id, where it would make one, as the results are.
    if (highest < lowest || highest - lowest >= 4 * count || _HasResults())
        return false;
    std::vector<Uint32>& byId = mPositionsById;
    byId.assign(highest - lowest + 1, kNoPosition);
    mResults.resize(count);
    Uint32* const slots = byId.data();
    std::pair<Uint32, Float32>* const results = mResults.data();
    for (size_t at = 0; at < count; ++at)
    {
        const size_t filed = count - 1 - at;
        if (!pointAt(at, results[filed]))
        {
            mResults.clear();
            return false;
        }
        slots[results[filed].first - lowest] = static_cast<Uint32>(filed);
    }
    mResultsById.swap(byId);
    mResultsLowest = lowest;
    mbResultsById = true;
    mbOk = true;
    return true;
}

bool cVYRNetworkHeightSolver::SolveFixedMarks(const Uint64* marks, size_t first, size_t last,
                                              Float32 height)
{
    size_t count = 0;
    for (size_t word = first; word <= last; ++word)
        count += static_cast<size_t>(std::popcount(marks[word]));
    if (!mbActive || !mPoints.empty() || count == 0)
        return false;
    while (marks[first] == 0)
        ++first;
    while (marks[last] == 0)
        --last;
    const std::pair<Float32, Float32> range = _FixedRunRange();
    if (!(height >= range.first && height <= range.second))
        return false;
    if (!_HasResults())
    {
        // The first results: the marks answer for them as they stand, every id at the height
        // SolveFixedRun would file it at.
        mResultMarks.assign(marks + first, marks + last + 1);
        mMarksFirstWord = first;
        mMarksHeight = std::max(mDefaultLow, height);
        mMarksCount = count;
        mMarksWord = mResultMarks.size();
        mMarksBits = 0;
        mbResultsByMarks = true;
        mbOk = true;
        return true;
    }
    // After other results: listed for the general filing.
    std::vector<std::pair<Uint32, Float32>>& listed = mMarkedPoints;
    listed.clear();
    for (size_t word = first; word <= last; ++word)
        for (Uint64 bits = marks[word]; bits; bits &= bits - 1)
            listed.emplace_back(static_cast<Uint32>(64 * word + std::countr_zero(bits)), height);
    return SolveFixedRun(listed);
}

void cVYRNetworkHeightSolver::_UnfoldMarks()
{
    // Highest id first, as a rising run reports them; the first and last words hold a mark.
    mbResultsByMarks = false;
    const size_t words = mResultMarks.size();
    const Uint32 base = static_cast<Uint32>(64 * mMarksFirstWord);
    const Uint32 lowest = base + static_cast<Uint32>(std::countr_zero(mResultMarks.front()));
    const Uint32 highest =
        base + static_cast<Uint32>(64 * (words - 1) + 63 - std::countl_zero(mResultMarks.back()));
    mResults.clear();
    mResults.reserve(mMarksCount);
    for (size_t word = words; word-- > 0;)
        for (Uint64 bits = mResultMarks[word]; bits;)
        {
            const Uint32 bit = static_cast<Uint32>(63 - std::countl_zero(bits));
            bits &= ~(Uint64(1) << bit);
            mResults.emplace_back(base + static_cast<Uint32>(64 * word) + bit, mMarksHeight);
        }
    if (highest - lowest < 4 * mResults.size())
    {
        mResultsById.assign(highest - lowest + 1, kNoPosition);
        for (size_t at = 0; at < mResults.size(); ++at)
            mResultsById[mResults[at].first - lowest] = static_cast<Uint32>(at);
        mResultsLowest = lowest;
        mbResultsById = true;
        return;
    }
    for (size_t at = 0; at < mResults.size(); ++at)
        mResultIndex.TryEmplace(mResults[at].first, static_cast<Uint32>(at));
}

bool cVYRNetworkHeightSolver::_SolveFixedPoints()
{
    // Every point fixed and no limit able to move one: propagation would fix them all in the
    // order of their ids, changing nothing, and the picks would report them last in first out.
    // Anything else (an open point, a limit that narrows, a height large enough for the
    // tolerance to fall below a float's step) takes the full solve.
    if (mPoints.empty())
        return false;
    for (const Point& point : mPoints)
        if (!_IsSmallFixed(point))
            return false;
    // A narrowing of a point fixed at h to [low, high] changes nothing.
    const auto keeps = [](Float32 h, Float32 low, Float32 high)
    { return std::max(h, low) == h && std::min(h, high) == h; };
    for (size_t group = 0; group < mGroupsUsed; ++group)
        for (const Uint32 member : mGroups[group])
            if (mPoints[member].low != mPoints[mGroups[group].front()].low)
                return false;
    // Whichever end comes first narrows the other.
    for (const SlopePair& pair : mSlopes)
    {
        const Float32 a = mPoints[pair.pa].low, b = mPoints[pair.pb].low;
        if (!keeps(b, a - pair.d, a + pair.d) || !keeps(a, b - pair.d, b + pair.d))
            return false;
    }
    // A triple acts at its lowest id, making a bound pair of its other two points; the lower of
    // those narrows the other through it. Bound pairs of the same points merge, and a merged
    // pair narrows by the intersection of what each would, so each is looked at on its own.
    for (const BendTriple& triple : mTriples)
    {
        if (!std::isfinite(triple.d))
            return false;
        const Float32 a = mPoints[triple.pa].low, b = mPoints[triple.pb].low,
                      c = mPoints[triple.pc].low;
        const Float32 d = triple.d;
        bool kept = true;
        if (triple.b < triple.a && triple.b < triple.c)
        {
            const Float32 low = 2 * b - d, high = 2 * b + d;
            kept = triple.a < triple.c ? keeps(c, low - a, high - a) : keeps(a, low - c, high - c);
        }
        else
        {
            // The offset pair (other end, b) bounds h(other) - 2 h(b).
            const bool aFirst = triple.a < triple.c;
            const Float32 first = aFirst ? a : c, other = aFirst ? c : a;
            const Uint32 otherId = aFirst ? triple.c : triple.a;
            const Float32 low = -d - first, high = d - first;
            kept = triple.b < otherId ? keeps(other, 2 * b + low, 2 * b + high)
                                      : keeps(b, (other - high) / 2, (other - low) / 2);
        }
        if (!kept)
            return false;
    }
    Uint32 lowest = 0xffffffffu, highest = 0;
    for (const Point& point : mPoints)
    {
        lowest = std::min(lowest, point.id);
        highest = std::max(highest, point.id);
    }
    _ReportFixedRun(mPoints.size(), lowest, highest,
                    [this](size_t position)
                    { return std::make_pair(mPoints[position].id, mPoints[position].low); });
    mbOk = true;
    _ClearWork();
    return true;
}

void cVYRNetworkHeightSolver::_FileResult(Uint32 id, Float32 height)
{
    if (mbResultsByMarks)
        _UnfoldMarks();
    if (mbResultsById)
    {
        // Another result comes: the results so far go into the index.
        mbResultsById = false;
        for (size_t at = 0; at < mResults.size(); ++at)
            mResultIndex.TryEmplace(mResults[at].first, static_cast<Uint32>(at));
    }
    const auto [at, made] = mResultIndex.TryEmplace(id, static_cast<Uint32>(mResults.size()));
    if (made)
        mResults.emplace_back(id, height);
    else
        mResults[at].second = height;
}

void cVYRNetworkHeightSolver::FirstHeight()
{
    mResultCursor = 0;
    mMarksWord = mResultMarks.size();
    mMarksBits = 0;
}

bool cVYRNetworkHeightSolver::NextHeight(Uint32& id, Float32& height)
{
    if (mbResultsByMarks)
    {
        while (mMarksBits == 0)
        {
            if (mMarksWord == 0)
                return false;
            mMarksBits = mResultMarks[--mMarksWord];
        }
        const Uint32 bit = static_cast<Uint32>(63 - std::countl_zero(mMarksBits));
        mMarksBits &= ~(Uint64(1) << bit);
        id = static_cast<Uint32>(64 * (mMarksFirstWord + mMarksWord)) + bit;
        height = mMarksHeight;
        ++mResultCursor;
        return true;
    }
    if (mResultCursor >= mResults.size())
        return false;
    id = mResults[mResultCursor].first;
    height = mResults[mResultCursor].second;
    ++mResultCursor;
    return true;
}

bool cVYRNetworkHeightSolver::_Narrow(Uint32 id, Float32 low, Float32 high, ChangedList& changed)
{
    const Uint32* position = mPointIndex.Find(id);
    return !position || _NarrowAt(*position, low, high, changed);
}

bool cVYRNetworkHeightSolver::_Store(Uint32 position, Float32 low, Float32 high,
                                     ChangedList& changed)
{
    Point& point = mPoints[position];
    point.low = low;
    point.high = high;
    if (!NetworkHeightSolverSnap(point.low, point.high))
    {
        mFailingPoint = point.id;
        return false;
    }
    changed.push_back(Uint64(point.id) << 32 | position);
    _NoteWidth(point);
    return true;
}

bool cVYRNetworkHeightSolver::_PropagateValue(Point& p, Uint32 flags, ChangedList& changed)
{
    const Float32 v = p.low;
    PointDetail& detail = _Detail(p);
    if ((flags & kPointGrouped) && detail.group >= 0)
    {
        std::vector<Uint32>& members = mGroupScratch;
        members.swap(mGroups[detail.group]);
        mGroups[detail.group].clear();
        for (Uint32 member : members)
        {
            mPoints[member].flags &= ~kPointGrouped;
            mDetails[member].group = -1;
        }
        const auto own = static_cast<Uint32>(&p - mPoints.data());
        for (Uint32 member : members)
            if (member != own && !_NarrowAt(member, v, v, changed))
                return false;
    }
    if (flags & kPointSloped)
    {
        const size_t position = &p - mPoints.data();
        for (Uint32 k = mSlopeLinkStart[position]; k < mSlopeLinkStart[position + 1]; ++k)
        {
            const SlopeLink link = mSlopeLinks[k];
            if (!mSlopeAlive[link.pair])
                continue;
            if (!_NarrowAt(link.partner, v - link.d, v + link.d, changed))
                return false;
            mSlopeAlive[link.pair] = 0;
        }
    }
    if (!(flags & kPointBent))
        return true;
    PointBends& bends = mBends[detail.bends];
    for (Uint32 index : bends.triples)
    {
        BendTriple& triple = mTriples[index];
        if (!triple.alive)
            continue;
        triple.alive = false;
        const bool added =
            triple.b == p.id
                ? _AddBoundPair(true, triple.a, triple.c, 2 * v - triple.d, 2 * v + triple.d)
                : _AddBoundPair(false, triple.a == p.id ? triple.c : triple.a, triple.b,
                                -triple.d - v, triple.d - v);
        if (!added)
            return false;
    }
    for (size_t i = 0; i < bends.sums.size(); ++i)
    {
        BoundPair& pair = mSums[bends.sums[i]];
        const Uint32 other = pair.a == p.id ? pair.b : pair.a;
        if (!pair.alive || NetworkHeightSolverIsNegative(other))
            continue;
        if (!_Narrow(other, pair.low - v, pair.high - v, changed))
            return false;
        pair.alive = false;
    }
    for (size_t i = 0; i < bends.offsets.size(); ++i)
    {
        BoundPair& pair = mOffsets[bends.offsets[i]];
        if (!pair.alive)
            continue;
        const bool narrowed =
            pair.b == p.id ? _Narrow(pair.a, 2 * v + pair.low, 2 * v + pair.high, changed)
                           : _Narrow(pair.b, (v - pair.high) / 2, (v - pair.low) / 2, changed);
        if (!narrowed)
            return false;
        pair.alive = false;
    }
    return true;
}

bool cVYRNetworkHeightSolver::_PropagateInterval(Point& p, ChangedList& changed)
{
    const Float32 lo = p.low;
    const Float32 hi = p.high;
    if ((p.flags & kPointGrouped) && _Detail(p).group >= 0)
        for (Uint32 member : mGroups[_Detail(p).group])
            if (member != static_cast<Uint32>(&p - mPoints.data()) &&
                !_NarrowAt(member, lo, hi, changed))
                return false;
    if (p.flags & kPointSloped)
    {
        const size_t position = &p - mPoints.data();
        for (Uint32 k = mSlopeLinkStart[position]; k < mSlopeLinkStart[position + 1]; ++k)
        {
            const SlopeLink link = mSlopeLinks[k];
            if (mSlopeAlive[link.pair] &&
                !_NarrowAt(link.partner, lo - link.d, hi + link.d, changed))
                return false;
        }
    }
    if (!(p.flags & kPointBent))
        return true;
    const PointBends& bends = mBends[_Detail(p).bends];
    for (Uint32 index : bends.triples)
    {
        const BendTriple triple = mTriples[index];
        if (!triple.alive)
            continue;
        const bool added =
            triple.b == p.id
                ? _AddBoundPair(true, triple.a, triple.c, 2 * lo - triple.d, 2 * hi + triple.d)
                : _AddBoundPair(false, triple.a == p.id ? triple.c : triple.a, triple.b,
                                -triple.d - hi, triple.d - lo);
        if (!added)
            return false;
    }
    for (size_t i = 0; i < bends.sums.size(); ++i)
    {
        const BoundPair pair = mSums[bends.sums[i]];
        const Uint32 other = pair.a == p.id ? pair.b : pair.a;
        if (pair.alive && !NetworkHeightSolverIsNegative(other) &&
            !_Narrow(other, pair.low - hi, pair.high - lo, changed))
            return false;
    }
    for (size_t i = 0; i < bends.offsets.size(); ++i)
    {
        const BoundPair pair = mOffsets[bends.offsets[i]];
        if (!pair.alive)
            continue;
        const bool narrowed =
            pair.b == p.id ? _Narrow(pair.a, 2 * lo + pair.low, 2 * hi + pair.high, changed)
                           : _Narrow(pair.b, (lo - pair.high) / 2, (hi - pair.low) / 2, changed);
        if (!narrowed)
            return false;
    }
    return true;
}

bool cVYRNetworkHeightSolver::_AddBoundPair(bool sum, Uint32 a, Uint32 b, Float32 low, Float32 high)
{
    auto& pairs = sum ? mSums : mOffsets;
    const auto key = sum ? NetworkHeightSolverEitherOrder(a, b) : std::make_pair(a, b);
    // Both ends belong to a bend triple, so their lists are there already, and a live pair is
    // on the lists of both its ends.
    const Point* end = _Find(a);
    if (end)
    {
        const PointBends& bends = mBends[_Detail(*end).bends];
        for (const Uint32 at : sum ? bends.sums : bends.offsets)
        {
            BoundPair& pair = pairs[at];
            if (!pair.alive || (sum ? NetworkHeightSolverEitherOrder(pair.a, pair.b)
                                    : std::make_pair(pair.a, pair.b)) != key)
                continue;
            pair.low = std::max(pair.low, low);
            pair.high = std::min(pair.high, high);
            if (NetworkHeightSolverSnap(pair.low, pair.high))
                return true;
            mFailingPoint = a;
            return false;
        }
    }
    const auto at = static_cast<Uint32>(pairs.size());
    pairs.push_back({a, b, low, high, true});
    for (Uint32 id : {a, b})
        if (Point* point = _Find(id))
        {
            PointBends& bends = mBends[_Detail(*point).bends];
            (sum ? bends.sums : bends.offsets).push_back(at);
        }
    return true;
}

void cVYRNetworkHeightSolver::_LinkSlopes()
{
    // Only a point with a slope pair reads the links.
    if (mSlopes.empty())
        return;
    // Each end lists its pairs in the order they were made; an end with a negative id is never
    // narrowed, so it is left out of its partner's list.
    mSlopeLinkStart.assign(mPoints.size() + 1, 0);
    for (const SlopePair& pair : mSlopes)
    {
        mSlopeLinkStart[pair.pa + 1] += !NetworkHeightSolverIsNegative(pair.b);
        mSlopeLinkStart[pair.pb + 1] += !NetworkHeightSolverIsNegative(pair.a);
    }
    for (size_t position = 1; position < mSlopeLinkStart.size(); ++position)
        mSlopeLinkStart[position] += mSlopeLinkStart[position - 1];
    mSlopeLinks.resize(mSlopeLinkStart.back());
    std::vector<Uint32>& next = mSlopeLinkNext;
    next.assign(mSlopeLinkStart.begin(), mSlopeLinkStart.end() - 1);
    for (Uint32 index = 0; index < mSlopes.size(); ++index)
    {
        const SlopePair& pair = mSlopes[index];
        if (!NetworkHeightSolverIsNegative(pair.b))
            mSlopeLinks[next[pair.pa]++] = {pair.pb, pair.d, index};
        if (!NetworkHeightSolverIsNegative(pair.a))
            mSlopeLinks[next[pair.pb]++] = {pair.pa, pair.d, index};
    }
    mSlopeAlive.assign(mSlopes.size(), 1);
}

bool cVYRNetworkHeightSolver::_Propagate()
{
    ChangedList& ids = mWave;
    ChangedList& next = mNextWave;
    next.clear();
    while (!ids.empty())
    {
        if (ids.size() > 1)
        {
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        }
        for (const Uint64 entry : ids)
        {
            const Uint32 id = static_cast<Uint32>(entry >> 32);
            Point* point = &mPoints[static_cast<Uint32>(entry)];
            if (point->flags & kPointRemoved)
                return false;
            if (point->high < point->low)
            {
                mFailingPoint = id;
                return false;
            }
            if (point->low == point->high)
            {
                if (!_PropagateValue(*point, point->flags, next))
                    return false;
                if (!(point->flags & kPointFixed))
                {
                    point->flags |= kPointFixed;
                    mWork.emplace_back(static_cast<Uint32>(entry), point->low);
                }
            }
            else if (!_PropagateInterval(*point, next))
                return false;
        }
        ids.clear();
        ids.swap(next);
    }
    return true;
}

bool cVYRNetworkHeightSolver::_PickNext(Uint32& position, Float32& height, bool& wasOpen)
{
    if (!mWork.empty())
    {
        position = mWork.back().first;
        height = mWork.back().second;
        mWork.pop_back();
        wasOpen = false;
        return true;
    }
    Point* chosen = nullptr;
    _PlaceMovedPoints();
    while (!mOpenHeap.empty() && !chosen)
    {
        Point& point = mPoints[_PopOpen()];
        if (!(point.flags & kPointRemoved))
            chosen = &point;
    }
    if (chosen && chosen->high < chosen->low)
    {
        mFailingPoint = chosen->id;
        return false;
    }
    // Only points that still hold an unbounded interval remain: take the first one.
    while (!chosen && mFirstAlive < mPoints.size())
    {
        if (!(mPoints[mFirstAlive].flags & kPointRemoved))
            chosen = &mPoints[mFirstAlive];
        else
            ++mFirstAlive;
    }
    if (!chosen)
        return false;
    Float32 low = chosen->low;
    Float32 high = chosen->high;
    const PointDetail& detail = _Detail(*chosen);
    if ((chosen->flags & kPointHint) && detail.hint >= low && detail.hint <= high)
        height = detail.hint;
    else
    {
        if (chosen->flags & kPointBand)
        {
            Float32 bandLow = std::max(low, detail.bandLow);
            Float32 bandHigh = std::min(high, detail.bandHigh);
            if (NetworkHeightSolverSnap(bandLow, bandHigh))
            {
                low = bandLow;
                high = bandHigh;
            }
        }
        height = std::clamp(detail.preferred, low, high);
    }
    position = static_cast<Uint32>(chosen - mPoints.data());
    wasOpen = chosen->low != chosen->high;
    chosen->low = chosen->high = height;
    chosen->flags |= kPointFixed;
    return true;
}

void cVYRNetworkHeightSolver::_Remove(Point& p)
{
    // The point stays in the index until the solve ends: every narrowing passes it over.
    p.flags |= kPointRemoved;
    --mAliveCount;
}

void cVYRNetworkHeightSolver::_ClearWork()
{
    mPoints.clear();
    mDetails.clear();
    mPointIndex.Clear();
    mFirstAlive = 0;
    mAliveCount = 0;
    mBendsUsed = 0;
    mGroupsUsed = 0;
    mSlopes.clear();
    mSlopeLinkStart.clear();
    mSlopeLinks.clear();
    mSlopeAlive.clear();
    mTriples.clear();
    mSums.clear();
    mOffsets.clear();
    mWork.clear();
    mWave.clear();
    mNextWave.clear();
    mOpenHeap.clear();
    mOpenSlots.clear();
    mMovedPoints.clear();
}

Sint32 cVYRNetworkHeightSolver::_NewGroup()
{
    if (mGroupsUsed == mGroups.size())
        mGroups.emplace_back();
    mGroups[mGroupsUsed].clear();
    return static_cast<Sint32>(mGroupsUsed++);
}

Sint32 cVYRNetworkHeightSolver::_NewBends()
{
    if (mBendsUsed == mBends.size())
        mBends.emplace_back();
    PointBends& bends = mBends[mBendsUsed];
    bends.triples.clear();
    bends.sums.clear();
    bends.offsets.clear();
    return static_cast<Sint32>(mBendsUsed++);
}

void cVYRNetworkHeightSolver::IdIndex::Clear()
{
    if (mCount == 0)
        return;
    std::fill(mSlots.begin(), mSlots.end(), Slot{});
    mCount = 0;
}

void cVYRNetworkHeightSolver::IdIndex::_Grow()
{
    std::vector<Slot> old(std::max(kNetworkHeightSolverSlots, 2 * mSlots.size()));
    old.swap(mSlots);
    mShift = static_cast<Uint32>(32 - std::countr_zero(mSlots.size()));
    mCount = 0;
    for (const Slot& entry : old)
        if (entry.position != kFree)
            TryEmplace(entry.id, entry.position);
}

void cVYRNetworkHeightSolver::_NoteWidth(Point& p)
{
    // Points are placed in the heap only when a pick needs it: a point narrowed many times
    // between picks moves once, and with distinct positions the narrowest is the same.
    if (p.flags & kPointMoved)
        return;
    p.flags |= kPointMoved;
    mMovedPoints.push_back(static_cast<Uint32>(&p - mPoints.data()));
}

void cVYRNetworkHeightSolver::_PlaceMovedPoints()
{
    if (mOpenSlots.size() < mPoints.size())
        mOpenSlots.resize(mPoints.size(), -1);
    for (const Uint32 position : mMovedPoints)
    {
        Point& p = mPoints[position];
        p.flags &= ~kPointMoved;
        const Float32 width = p.high - p.low;
        if ((p.flags & kPointRemoved) || !(width < kUnbounded))
            continue;
        // Widths only shrink, so the point can only move up.
        Sint32& slot = mOpenSlots[position];
        if (slot < 0)
        {
            slot = static_cast<Sint32>(mOpenHeap.size());
            mOpenHeap.emplace_back();
        }
        _SiftOpen(static_cast<size_t>(slot), {width, position});
    }
    mMovedPoints.clear();
}

void cVYRNetworkHeightSolver::_SiftOpen(size_t slot, std::pair<Float32, Uint32> entry)
{
    while (slot > 0)
    {
        const size_t parent = (slot - 1) / kNetworkHeightSolverFanOut;
        if (!(entry < mOpenHeap[parent]))
            break;
        _PlaceOpen(slot, mOpenHeap[parent]);
        slot = parent;
    }
    _PlaceOpen(slot, entry);
}

void cVYRNetworkHeightSolver::_PlaceOpen(size_t slot, std::pair<Float32, Uint32> entry)
{
    mOpenHeap[slot] = entry;
    mOpenSlots[entry.second] = static_cast<Sint32>(slot);
}

Uint32 cVYRNetworkHeightSolver::_PopOpen()
{
    const Uint32 top = mOpenHeap.front().second;
    mOpenSlots[top] = -1;
    const std::pair<Float32, Uint32> last = mOpenHeap.back();
    mOpenHeap.pop_back();
    if (mOpenHeap.empty())
        return top;
    size_t slot = 0;
    for (;;)
    {
        const size_t first = kNetworkHeightSolverFanOut * slot + 1;
        if (first >= mOpenHeap.size())
            break;
        size_t child = first;
        const size_t end = std::min(first + kNetworkHeightSolverFanOut, mOpenHeap.size());
        for (size_t other = first + 1; other < end; ++other)
            if (mOpenHeap[other] < mOpenHeap[child])
                child = other;
        if (!(mOpenHeap[child] < last))
            break;
        _PlaceOpen(slot, mOpenHeap[child]);
        slot = child;
    }
    _PlaceOpen(slot, last);
    return top;
}
