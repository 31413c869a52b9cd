#include "networks/placement/cVYRNetworkHeightSolver.h"

#include <algorithm>

namespace
{
constexpr size_t kNetworkHeightSolverBuckets = 100;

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

cVYRNetworkHeightSolver::cVYRNetworkHeightSolver()
{
    mResultIndex.reserve(kNetworkHeightSolverBuckets);
    mPointIndex.reserve(kNetworkHeightSolverBuckets);
}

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
    mResultIndex.clear();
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
    if (mPointIndex.count(id))
        return;
    Point point;
    point.id = id;
    point.low = mDefaultLow;
    point.high = mDefaultHigh;
    point.preferred = preferred;
    point.flags = kPointKnown;
    mPointIndex.emplace(id, mPoints.size());
    mPoints.push_back(std::move(point));
    ++mAliveCount;
    _NoteWidth(mPoints.back());
}

bool cVYRNetworkHeightSolver::SetRange(Uint32 id, Float32 low, Float32 high)
{
    ChangedList changed;
    return _Find(id) && _Narrow(id, low, high, changed);
}

bool cVYRNetworkHeightSolver::AddFixedPoint(Uint32 id, Float32 height)
{
    EnsurePoint(id, height);
    return SetRange(id, height, height);
}

void cVYRNetworkHeightSolver::SetHint(Uint32 id, Float32 height)
{
    if (Point* point = _Find(id))
    {
        point->flags |= kPointHint;
        point->hint = height;
    }
}

void cVYRNetworkHeightSolver::SetBand(Uint32 id, Float32 low, Float32 high)
{
    if (Point* point = _Find(id))
    {
        point->flags |= kPointBand;
        point->bandLow = low;
        point->bandHigh = high;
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
    if (first->group < 0 && second->group < 0)
    {
        first->group = second->group = static_cast<Sint32>(mGroups.size());
        mGroups.push_back({a, b});
    }
    else if (first->group < 0 || second->group < 0)
    {
        Point* loose = first->group < 0 ? first : second;
        loose->group = first->group < 0 ? second->group : first->group;
        mGroups[loose->group].push_back(loose->id);
    }
    else if (first->group != second->group)
    {
        std::vector<Uint32> emptied;
        emptied.swap(mGroups[second->group]);
        for (Uint32 member : emptied)
        {
            _Find(member)->group = first->group;
            mGroups[first->group].push_back(member);
        }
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
    const auto key = NetworkHeightSolverEitherOrder(a, b);
    auto found = mSlopeIndex.find(key);
    if (found != mSlopeIndex.end())
    {
        mSlopes[found->second].d = std::min(mSlopes[found->second].d, d);
        return;
    }
    const auto index = static_cast<Uint32>(mSlopes.size());
    mSlopes.push_back({a, b, d, true, static_cast<Uint32>(first - mPoints.data()),
                       static_cast<Uint32>(second - mPoints.data())});
    mSlopeIndex.emplace(key, index);
    first->slopes.push_back(index);
    second->slopes.push_back(index);
}

void cVYRNetworkHeightSolver::AddBendLimit(Uint32 a, Uint32 b, Uint32 c, Float32 d)
{
    if (a == b || b == c || a == c)
        return;
    Point* points[3] = {_Find(a), _Find(b), _Find(c)};
    if (!points[0] || !points[1] || !points[2])
        return;
    const auto ends = NetworkHeightSolverEitherOrder(a, c);
    const auto key = std::make_tuple(b, ends.first, ends.second);
    for (Point* point : points)
        point->flags |= kPointBent;
    auto found = mTripleIndex.find(key);
    if (found != mTripleIndex.end())
    {
        mTriples[found->second].d = std::min(mTriples[found->second].d, d);
        return;
    }
    const auto index = static_cast<Uint32>(mTriples.size());
    mTriples.push_back({a, b, c, d, true});
    mTripleIndex.emplace(key, index);
    for (Point* point : points)
        point->triples.push_back(index);
}

bool cVYRNetworkHeightSolver::Solve()
{
    ChangedList all;
    all.reserve(mPointIndex.size());
    for (const auto& [id, position] : mPointIndex)
        all.push_back(Uint64(id) << 32 | position);
    mbOk = _Propagate(std::move(all));
    while (mbOk && mAliveCount > 0)
    {
        Uint32 id = 0;
        Float32 height = 0.0f;
        bool wasOpen = false;
        mbOk = _PickNext(id, height, wasOpen);
        if (mbOk && wasOpen)
            mbOk = _Propagate({Uint64(id) << 32 | mPointIndex.at(id)});
        if (!mbOk)
            break;
        auto found = mResultIndex.find(id);
        if (found != mResultIndex.end())
            mResults[found->second].second = height;
        else
        {
            mResultIndex.emplace(id, mResults.size());
            mResults.emplace_back(id, height);
        }
        _Remove(*_Find(id));
    }
    _ClearWork();
    return mbOk;
}

bool cVYRNetworkHeightSolver::GetHeight(Uint32 id, Float32& out) const
{
    auto found = mResultIndex.find(id);
    if (found == mResultIndex.end())
        return false;
    out = mResults[found->second].second;
    return true;
}

void cVYRNetworkHeightSolver::FirstHeight()
{
    mResultCursor = 0;
}

bool cVYRNetworkHeightSolver::NextHeight(Uint32& id, Float32& height)
{
    if (mResultCursor >= mResults.size())
        return false;
    id = mResults[mResultCursor].first;
    height = mResults[mResultCursor].second;
    ++mResultCursor;
    return true;
}

cVYRNetworkHeightSolver::Point* cVYRNetworkHeightSolver::_Find(Uint32 id)
{
    auto found = mPointIndex.find(id);
    return found == mPointIndex.end() ? nullptr : &mPoints[found->second];
}

const cVYRNetworkHeightSolver::Point* cVYRNetworkHeightSolver::_Find(Uint32 id) const
{
    auto found = mPointIndex.find(id);
    return found == mPointIndex.end() ? nullptr : &mPoints[found->second];
}

bool cVYRNetworkHeightSolver::_Narrow(Uint32 id, Float32 low, Float32 high, ChangedList& changed)
{
    auto found = mPointIndex.find(id);
    return found == mPointIndex.end() ||
           _NarrowAt(static_cast<Uint32>(found->second), low, high, changed);
}

bool cVYRNetworkHeightSolver::_NarrowAt(Uint32 position, Float32 low, Float32 high,
                                        ChangedList& changed)
{
    Point* point = &mPoints[position];
    if (!point->alive)
        return true;
    const Uint32 id = point->id;
    // A bound that came out as NaN leaves the side as it was.
    const Float32 newLow = std::max(point->low, low);
    const Float32 newHigh = std::min(point->high, high);
    if (newLow == point->low && newHigh == point->high)
        return true;
    point->low = newLow;
    point->high = newHigh;
    if (!NetworkHeightSolverSnap(point->low, point->high))
    {
        mFailingPoint = id;
        return false;
    }
    changed.push_back(Uint64(id) << 32 | position);
    _NoteWidth(*point);
    return true;
}

bool cVYRNetworkHeightSolver::_PropagateValue(Point& p, Uint32 flags, ChangedList& changed)
{
    const Float32 v = p.low;
    if ((flags & kPointGrouped) && p.group >= 0)
    {
        std::vector<Uint32> members;
        members.swap(mGroups[p.group]);
        for (Uint32 member : members)
            if (Point* point = _Find(member))
            {
                point->flags &= ~kPointGrouped;
                point->group = -1;
            }
        for (Uint32 member : members)
            if (member != p.id && !_Narrow(member, v, v, changed))
                return false;
    }
    if (flags & kPointSloped)
        for (Uint32 index : p.slopes)
        {
            SlopePair& pair = mSlopes[index];
            const bool first = pair.a == p.id;
            if (!pair.alive || NetworkHeightSolverIsNegative(first ? pair.b : pair.a))
                continue;
            if (!_NarrowAt(first ? pair.pb : pair.pa, v - pair.d, v + pair.d, changed))
                return false;
            pair.alive = false;
        }
    if (!(flags & kPointBent))
        return true;
    for (Uint32 index : p.triples)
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
    for (size_t i = 0; i < p.sums.size(); ++i)
    {
        BoundPair& pair = mSums[p.sums[i]];
        const Uint32 other = pair.a == p.id ? pair.b : pair.a;
        if (!pair.alive || NetworkHeightSolverIsNegative(other))
            continue;
        if (!_Narrow(other, pair.low - v, pair.high - v, changed))
            return false;
        pair.alive = false;
        mSumIndex.erase(NetworkHeightSolverEitherOrder(pair.a, pair.b));
    }
    for (size_t i = 0; i < p.offsets.size(); ++i)
    {
        BoundPair& pair = mOffsets[p.offsets[i]];
        if (!pair.alive)
            continue;
        const bool narrowed =
            pair.b == p.id ? _Narrow(pair.a, 2 * v + pair.low, 2 * v + pair.high, changed)
                           : _Narrow(pair.b, (v - pair.high) / 2, (v - pair.low) / 2, changed);
        if (!narrowed)
            return false;
        pair.alive = false;
        mOffsetIndex.erase({pair.a, pair.b});
    }
    return true;
}

bool cVYRNetworkHeightSolver::_PropagateInterval(Point& p, ChangedList& changed)
{
    const Float32 lo = p.low;
    const Float32 hi = p.high;
    if ((p.flags & kPointGrouped) && p.group >= 0)
        for (Uint32 member : mGroups[p.group])
            if (member != p.id && !_Narrow(member, lo, hi, changed))
                return false;
    if (p.flags & kPointSloped)
        for (Uint32 index : p.slopes)
        {
            const SlopePair& pair = mSlopes[index];
            const bool first = pair.a == p.id;
            if (pair.alive && !NetworkHeightSolverIsNegative(first ? pair.b : pair.a) &&
                !_NarrowAt(first ? pair.pb : pair.pa, lo - pair.d, hi + pair.d, changed))
                return false;
        }
    if (!(p.flags & kPointBent))
        return true;
    for (Uint32 index : p.triples)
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
    for (size_t i = 0; i < p.sums.size(); ++i)
    {
        const BoundPair pair = mSums[p.sums[i]];
        const Uint32 other = pair.a == p.id ? pair.b : pair.a;
        if (pair.alive && !NetworkHeightSolverIsNegative(other) &&
            !_Narrow(other, pair.low - hi, pair.high - lo, changed))
            return false;
    }
    for (size_t i = 0; i < p.offsets.size(); ++i)
    {
        const BoundPair pair = mOffsets[p.offsets[i]];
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
    auto& index = sum ? mSumIndex : mOffsetIndex;
    const auto key = sum ? NetworkHeightSolverEitherOrder(a, b) : std::make_pair(a, b);
    auto found = index.find(key);
    if (found != index.end())
    {
        BoundPair& pair = pairs[found->second];
        pair.low = std::max(pair.low, low);
        pair.high = std::min(pair.high, high);
        if (NetworkHeightSolverSnap(pair.low, pair.high))
            return true;
        mFailingPoint = a;
        return false;
    }
    const auto at = static_cast<Uint32>(pairs.size());
    pairs.push_back({a, b, low, high, true});
    index.emplace(key, at);
    for (Uint32 id : {a, b})
        if (Point* point = _Find(id))
            (sum ? point->sums : point->offsets).push_back(at);
    return true;
}

bool cVYRNetworkHeightSolver::_Propagate(ChangedList ids)
{
    ChangedList next;
    while (!ids.empty())
    {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (const Uint64 entry : ids)
        {
            const Uint32 id = static_cast<Uint32>(entry >> 32);
            Point* point = &mPoints[static_cast<Uint32>(entry)];
            if (!point->alive)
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
                    mWork.emplace_back(id, point->low);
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

bool cVYRNetworkHeightSolver::_PickNext(Uint32& id, Float32& height, bool& wasOpen)
{
    if (!mWork.empty())
    {
        id = mWork.back().first;
        height = mWork.back().second;
        mWork.pop_back();
        wasOpen = false;
        return true;
    }
    Point* chosen = nullptr;
    while (!mOpenHeap.empty() && !chosen)
    {
        Point& point = mPoints[_PopOpen()];
        if (point.alive)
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
        if (mPoints[mFirstAlive].alive)
            chosen = &mPoints[mFirstAlive];
        else
            ++mFirstAlive;
    }
    if (!chosen)
        return false;
    Float32 low = chosen->low;
    Float32 high = chosen->high;
    if ((chosen->flags & kPointHint) && chosen->hint >= low && chosen->hint <= high)
        height = chosen->hint;
    else
    {
        if (chosen->flags & kPointBand)
        {
            Float32 bandLow = std::max(low, chosen->bandLow);
            Float32 bandHigh = std::min(high, chosen->bandHigh);
            if (NetworkHeightSolverSnap(bandLow, bandHigh))
            {
                low = bandLow;
                high = bandHigh;
            }
        }
        height = std::clamp(chosen->preferred, low, high);
    }
    id = chosen->id;
    wasOpen = chosen->low != chosen->high;
    chosen->low = chosen->high = height;
    chosen->flags |= kPointFixed;
    return true;
}

void cVYRNetworkHeightSolver::_Remove(Point& p)
{
    p.alive = false;
    mPointIndex.erase(p.id);
    --mAliveCount;
}

void cVYRNetworkHeightSolver::_ClearWork()
{
    mPoints.clear();
    mPointIndex.clear();
    mFirstAlive = 0;
    mAliveCount = 0;
    mGroups.clear();
    mSlopes.clear();
    mSlopeIndex.clear();
    mTriples.clear();
    mTripleIndex.clear();
    mSums.clear();
    mSumIndex.clear();
    mOffsets.clear();
    mOffsetIndex.clear();
    mWork.clear();
    mOpenHeap.clear();
    mOpenSlots.clear();
}

void cVYRNetworkHeightSolver::_NoteWidth(Point& p)
{
    const Float32 width = p.high - p.low;
    if (!(width < kUnbounded))
        return;
    const auto position = static_cast<Uint32>(&p - mPoints.data());
    if (mOpenSlots.size() <= position)
        mOpenSlots.resize(mPoints.size(), -1);
    // Widths only shrink, so the point can only move up.
    Sint32& slot = mOpenSlots[position];
    if (slot < 0)
    {
        slot = static_cast<Sint32>(mOpenHeap.size());
        mOpenHeap.emplace_back();
    }
    _SiftOpen(static_cast<size_t>(slot), {width, position});
}

void cVYRNetworkHeightSolver::_SiftOpen(size_t slot, std::pair<Float32, Uint32> entry)
{
    while (slot > 0)
    {
        const size_t parent = (slot - 1) / 2;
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
        size_t child = 2 * slot + 1;
        if (child >= mOpenHeap.size())
            break;
        if (child + 1 < mOpenHeap.size() && mOpenHeap[child + 1] < mOpenHeap[child])
            ++child;
        if (!(mOpenHeap[child] < last))
            break;
        _PlaceOpen(slot, mOpenHeap[child]);
        slot = child;
    }
    _PlaceOpen(slot, last);
    return top;
}
