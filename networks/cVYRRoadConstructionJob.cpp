#include "networks/cVYRRoadConstructionJob.h"

#include "app/VYRAppMessages.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRAnimationTicks.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWProperty.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <queue>
#include <typeinfo>

namespace
{

constexpr Uint32 kRoadJobSecondsProperty = 0x4a270db0;
constexpr Uint32 kRoadJobSpeedProperty = 0x4a270e94;
constexpr Uint32 kRoadJobModelAProperty = 0x4a271248;
constexpr Uint32 kRoadJobModelBProperty = 0x4a27124f;
constexpr Uint32 kRoadJobPathTypeProperty = 0x4a275748;
constexpr Float32 kRoadJobSpeedScale = 0.000001f;
constexpr Uint32 kRoadJobMessages[] = {kVYRMessageRemoveOccupant, kVYRMessagePreCityShutdown};
constexpr Uint32 kRoadJobMicrosecondsPerMs = 1000;

inline VYRConstructionCell _RoadJobCellOf(cIVYRNetworkOccupant* piece)
{
    VYRConstructionCell cell;
    // Asked of every piece of a stretch, so a plain piece's is worked out here.
    if (typeid(*piece) == typeid(cVYRNetworkOccupant))
        static_cast<const cVYRNetworkOccupant*>(piece)->GetCornerCell(cell.x, cell.z);
    else
        piece->GetCell(cell.x, cell.z);
    return cell;
}

Sint32 _RoadJobDistance(const VYRConstructionCell& a, const VYRConstructionCell& b)
{
    return std::abs(a.x - b.x) + std::abs(a.z - b.z);
}

Sint32 _RoadJobSign(Sint32 value)
{
    return (value > 0) - (value < 0);
}

cVYRConstructionPieceList::iterator _RoadJobFindCell(cVYRConstructionPieceList& pieces,
                                                     const VYRConstructionCell& cell)
{
    return std::find_if(pieces.begin(), pieces.end(),
                        [&cell](const cKWRefPtr<cIVYRNetworkOccupant>& piece)
                        { return _RoadJobCellOf(piece.get()) == cell; });
}

Uint64 _RoadJobCellKey(const VYRConstructionCell& cell)
{
    return (static_cast<Uint64>(static_cast<Uint32>(cell.x)) << 32) | static_cast<Uint32>(cell.z);
}

// A segment by its kind and the cells it starts and ends on.
struct sRoadJobSegmentKey
{
    Uint32 kind;
    VYRConstructionCell first, last;
    bool operator==(const sRoadJobSegmentKey&) const = default;
};

// The segments of a job by kind and end cells: open addressed in one array made for all the
// segments it will hold, as the job only adds and asks.
class cRoadJobSegmentSet
{
public:
    explicit cRoadJobSegmentSet(size_t most)
    {
        size_t size = 16;
        while (size < 2 * most)
            size *= 2;
        mSlots.resize(size);
    }
    bool Contains(const sRoadJobSegmentKey& key) const { return mSlots[_Slot(key)].used; }
    void Insert(const sRoadJobSegmentKey& key) { mSlots[_Slot(key)] = {key, true}; }

private:
    struct sSlot
    {
        sRoadJobSegmentKey key{};
        bool used = false;
    };
    // The key's slot, or the free slot it would take.
    size_t _Slot(const sRoadJobSegmentKey& key) const
    {
        Uint64 h = key.kind;
        for (Sint32 v : {key.first.x, key.first.z, key.last.x, key.last.z})
            h = h * 0x100000001b3ull ^ static_cast<Uint32>(v);
        const size_t mask = mSlots.size() - 1;
        size_t slot = static_cast<size_t>((h * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (mSlots[slot].used && !(mSlots[slot].key == key))
            slot = (slot + 1) & mask;
        return slot;
    }
    std::vector<sSlot> mSlots;
};

// Pieces sorted by their cell, each cell's in list order, so that a long stretch is matched to
// its cells by a search each. Among the laid pieces a cell's first entry counts the pieces
// taken from it and, once the job holds one there that it did not hold before, names it.
struct sRoadJobLaidPiece
{
    Uint64 key;
    cVYRConstructionPieceList::iterator piece;
    Uint32 taken;
    bool held;
};

std::vector<sRoadJobLaidPiece> _RoadJobPieceIndex(cVYRConstructionPieceList& pieces)
{
    std::vector<sRoadJobLaidPiece> index;
    index.reserve(pieces.size());
    for (auto it = pieces.begin(); it != pieces.end(); ++it)
        index.push_back({_RoadJobCellKey(_RoadJobCellOf(it->get())), it, 0, false});
    std::stable_sort(index.begin(), index.end(),
                     [](const sRoadJobLaidPiece& a, const sRoadJobLaidPiece& b)
                     { return a.key < b.key; });
    return index;
}

// The first entry of the cell's pieces, or end. A stretch's cells mostly come in the order of
// their keys, so the search starts where the last one ended and widens until it holds the key.
std::vector<sRoadJobLaidPiece>::iterator _RoadJobFirstAt(std::vector<sRoadJobLaidPiece>& index,
                                                         Uint64 key, size_t& near)
{
    const size_t size = index.size();
    size_t low = std::min(near, size), high = low;
    for (size_t step = 1; low > 0 && index[low - 1].key >= key; step *= 2)
        low = low > step ? low - step : 0;
    for (size_t step = 1; high < size && index[high].key < key; step *= 2)
        high = std::min(size, high + step);
    const auto first =
        std::lower_bound(index.begin() + static_cast<std::ptrdiff_t>(low),
                         index.begin() + static_cast<std::ptrdiff_t>(high), key,
                         [](const sRoadJobLaidPiece& entry, Uint64 k) { return entry.key < k; });
    near = static_cast<size_t>(first - index.begin());
    return first != index.end() && first->key == key ? first : index.end();
}

// The cells a crew plans for a segment; a segment that runs backwards wraps around.
Uint32 _RoadJobCellsOf(const VYRConstructionSegment& segment)
{
    return static_cast<Uint32>(segment.last - segment.first + 1);
}

// Whether the keys of the cells only rise or only fall, so that no cell comes twice.
bool _RoadJobCellsRiseOrFall(const VYRConstructionCell* cells, size_t count)
{
    if (count < 2)
        return true;
    const bool rise = _RoadJobCellKey(cells[0]) < _RoadJobCellKey(cells[1]);
    Uint64 before = _RoadJobCellKey(cells[0]);
    for (size_t i = 1; i < count; ++i)
    {
        const Uint64 key = _RoadJobCellKey(cells[i]);
        if (rise ? before >= key : before <= key)
            return false;
        before = key;
    }
    return true;
}

// Whether the segments are the cells of the stretch one by one from its first, over cells whose
// keys only rise or only fall.
bool _RoadJobOneSegmentADistinctCell(const std::vector<VYRConstructionSegment>& segments,
                                     const std::vector<VYRConstructionCell>& cells)
{
    const size_t count = segments.size();
    if (count > cells.size())
        return false;
    if (count == 0)
        return true;
    if (segments[0].first != 0 || segments[0].last != 0)
        return false;
    if (count == 1)
        return true;
    // One walk checks both, as a first stretch has a segment for every cell.
    const bool rise = _RoadJobCellKey(cells[0]) < _RoadJobCellKey(cells[1]);
    Uint64 before = _RoadJobCellKey(cells[0]);
    for (size_t i = 1; i < count; ++i)
    {
        const Uint64 key = _RoadJobCellKey(cells[i]);
        if (segments[i].first != i || segments[i].last != i ||
            (rise ? before >= key : before <= key))
            return false;
        before = key;
    }
    return true;
}

// Inline into the walk over a job's pieces, which opens them by the hundred.
inline void _RoadJobOpen(cIVYRNetworkOccupant* piece)
{
    if (!piece)
        return;
    // A laid piece stays see-through until it opens; in the other view modes the networks are
    // shown see-through on purpose and stay so. Without a view the mode is a new view's, 1.
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    if (!view || view->GetViewLevelValue() == 1)
        piece->ClearFlags(kVYRNetworkFlagTranslucent);
    piece->AsOccupant()->SetFlagAndNotify(true, true);
    piece->SetFlags(kVYRNetworkFlagUsable);
}

// Reading and then setting through the generic helpers would find the same property twice;
// the one found is read and changed in place, or a new one is added holding the count. Inline
// into the walk that counts a crew's pieces by the hundred.
inline void _RoadJobAddCount(cIVYRNetworkOccupant* piece, Sint32 delta)
{
    cIKWPropertyHolder* holder = piece ? piece->AsOccupant()->GetPropertyHolder() : nullptr;
    if (!holder)
        return;
    cIKWProperty* property = holder->GetProperty(kVYRPropConstructionCount);
    if (!property)
    {
        // The set takes the new property's first reference; one it refuses is dropped.
        cIKWProperty* added = new (std::nothrow)
            cKWProperty(kVYRPropConstructionCount, static_cast<Uint32>(std::max(delta, 0)));
        if (added && !holder->AddProperty(added, false))
        {
            added->AddRef();
            added->Release();
        }
        return;
    }
    Uint32 count = 0;
    if (!property->GetPropertyValue()->GetUint32(count))
        count = 0;
    property->GetPropertyValue()->SetUint32(
        static_cast<Uint32>(std::max<Sint64>(static_cast<Sint64>(count) + delta, 0)));
}

} // namespace

void VYRFinishPiece(cIVYRNetworkOccupant* piece)
{
    _RoadJobOpen(piece);
}

void VYRFinishPieces(cVYRConstructionPieceList& pieces, bool release)
{
    if (!release)
    {
        for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : pieces)
            _RoadJobOpen(piece.get());
        return;
    }
    // One walk: each piece is opened, then its node leaves the list and drops the reference.
    while (!pieces.empty())
    {
        _RoadJobOpen(pieces.front().get());
        pieces.pop_front();
    }
}

bool cVYRRoadConstructionJob::IsBuiltByCrews(Uint32 type)
{
    return type < kVYRNetworkTypeCount && type != kVYRNetworkPipe && type != kVYRNetworkPowerLine &&
           type != kVYRNetworkSubway;
}

Uint32 cVYRRoadConstructionJob::WidthCellsOf(Uint32 type)
{
    return type == kVYRNetworkHighway || type == kVYRNetworkGroundHighway ||
                   type == kVYRNetworkAvenue
               ? 2
               : 1;
}

VYRConstructionSettings cVYRRoadConstructionJob::ReadSettings(const cIKWPropertyHolder* tuning)
{
    VYRConstructionSettings settings;
    if (!tuning)
        return settings;
    GetPropertyFloat32(tuning, kRoadJobSecondsProperty, settings.seconds);
    GetPropertyFloat32(tuning, kRoadJobSpeedProperty, settings.vehicleSpeed);
    GetPropertyUint32(tuning, kRoadJobModelAProperty, settings.vehicleModelA);
    GetPropertyUint32(tuning, kRoadJobModelBProperty, settings.vehicleModelB);
    GetPropertyUint32(tuning, kRoadJobPathTypeProperty, settings.vehiclePathType);
    return settings;
}

Uint32 cVYRRoadConstructionJob::GetConstructionCount(cIVYRNetworkOccupant* piece)
{
    Uint32 count = 0;
    if (piece)
        GetPropertyUint32(piece->AsOccupant()->GetPropertyHolder(), kVYRPropConstructionCount,
                          count);
    return count;
}

void cVYRRoadConstructionJob::AddConstructionCount(cIVYRNetworkOccupant* piece, Sint32 delta)
{
    _RoadJobAddCount(piece, delta);
}

bool cVYRRoadConstructionJob::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWMessageTargetIID)
        return false;
    *out = static_cast<cIKWMessageTarget*>(this);
    AddRef();
    return true;
}

Uint32 cVYRRoadConstructionJob::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    Finish();
    delete this;
    return 0;
}

bool cVYRRoadConstructionJob::DoMessage(cIKWMessage* message)
{
    // The manager's reference may be the last, and finishing drops it.
    const cKWRefPtr<cVYRRoadConstructionJob> keep(this);
    switch (message->GetType())
    {
        case kVYRMessagePreCityShutdown:
            Finish();
            break;
        case kVYRMessageAnimationTick:
            // The tick manager gives microseconds in word 2.
            OnAnimationTick(message->GetData(2) / kRoadJobMicrosecondsPerMs);
            break;
        case kVYRMessageRemoveOccupant:
            OnOccupantRemoved(static_cast<cIVYROccupant*>(message->GetDataPointer(1)));
            break;
        default:
            break;
    }
    return true;
}

bool cVYRRoadConstructionJob::Init(Uint32 widthCells, Float32 seconds, Float32 speed, Uint32 modelA,
                                   Uint32 modelB, Uint32 pathType)
{
    if (mbStarted)
        return true;
    if (cIVYRNetworkManager* networks = VYRGetNetworkManager())
        networks->AddConstructionJob(this);
    mWidthCells = widthCells;
    mPieceTimeMs = static_cast<Sint32>(seconds * 1000);
    mVehicleSpeed = speed * kRoadJobSpeedScale;
    mVehicleModelA = modelA;
    mVehicleModelB = modelB;
    mVehiclePathType = pathType;
    cKWRefPtr<cIKWUnknown> sound;
    KWGetSystemService(kVYRSoundSystemServiceId, kVYRSoundSystemIID, sound);
    mpSoundService = sound;
    mPieces.clear();
    mSegments.clear();
    mSegmentCells = 0;
    mCells.clear();
    mCrews.clear();
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (const Uint32 type : kRoadJobMessages)
            server->AddTarget(this, type);
    mbStarted = true;
    return true;
}

void cVYRRoadConstructionJob::_Unregister()
{
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (const Uint32 type : kRoadJobMessages)
            server->RemoveTarget(this, type);
    if (mbOnTickList)
    {
        VYRRemoveAnimationTickTarget(this, kVYRRoadConstructionTickPriority);
        mbOnTickList = false;
    }
}

bool cVYRRoadConstructionJob::Finish()
{
    if (!mbStarted)
        return true;
    // Dropped by the manager below, the job must outlive its own clean-up.
    const cKWRefPtr<cVYRRoadConstructionJob> keep(this);
    mbStarted = false;
    _Unregister();
    for (VYRConstructionCrew& crew : mCrews)
        crew.EndPiece(true);
    VYRFinishPieces(mPieces, true);
    mSegments.clear();
    mSegmentCells = 0;
    mCells.clear();
    mCrews.clear();
    mpSoundService = nullptr;
    if (cIVYRNetworkManager* networks = VYRGetNetworkManager())
        networks->RemoveConstructionJob(this);
    return true;
}

void cVYRRoadConstructionJob::PostCrewMessage(Uint32 type, cIKWUnknown* object, Uint32 a, Uint32 b)
{
    // Without the sound service there is nothing to post, and no server to look for.
    cIKWMessageServer* server = mpSoundService ? KWGetCachedMessageServer() : nullptr;
    if (!server)
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    message->SetObject2(object);
    message->SetDataPointer(1, static_cast<cIVYRRoadConstructionJob*>(this));
    message->SetData(2, a);
    message->SetData(3, b);
    server->Post(message, false);
}

void cVYRRoadConstructionJob::AddPath(cVYRConstructionPieceList& laidPieces,
                                      const std::vector<VYRConstructionSegment>& pathSegments,
                                      const std::vector<VYRConstructionCell>& pathCells)
{
    if (pathSegments.empty())
    {
        VYRFinishPieces(laidPieces, false);
        return;
    }
    // The first stretch of a job, one segment a cell over cells that never repeat, lists every
    // segment and takes each cell as it comes: no segment can match another.
    bool distinct = false;
    if (mSegments.empty() && mCells.empty() &&
        _RoadJobOneSegmentADistinctCell(pathSegments, pathCells))
    {
        // Copied as bytes: with their member defaults the cell and segment types are not
        // trivial, and copying them into new storage goes one by one.
        const size_t count = pathSegments.size();
        mCells.resize(count);
        std::copy_n(pathCells.begin(), count, mCells.begin());
        mSegments.resize(count);
        std::copy_n(pathSegments.begin(), count, mSegments.begin());
        // Each of them names one cell.
        mSegmentCells += count;
        distinct = true;
    }
    else
        _AddSegments(pathSegments, pathCells);
    // Over cells that never repeat, with no piece held yet, a cell takes one piece at most.
    if (mPieces.empty() && (distinct || _RoadJobCellsRiseOrFall(mCells.data(), mCells.size())))
        _TakePiecesOnDistinctCells(laidPieces);
    else
        _TakePiecesOnCells(laidPieces);
    VYRFinishPieces(laidPieces, false);
}

void cVYRRoadConstructionJob::_TakePiecesOnDistinctCells(cVYRConstructionPieceList& laidPieces)
{
    // Each cell takes the first piece laid on it; they move over in the order of the cells.
    const size_t count = mCells.size();
    const bool rising = count < 2 || _RoadJobCellKey(mCells[0]) < _RoadJobCellKey(mCells[1]);
    const auto before = [rising](const VYRConstructionCell& cell, Uint64 key)
    { return rising ? _RoadJobCellKey(cell) < key : _RoadJobCellKey(cell) > key; };
    // A cell's piece by node and by pointer: once every laid piece is taken, the pointers are
    // what the nodes hold in the order of the cells.
    struct sTaken
    {
        cVYRConstructionPieceList::iterator node;
        cIVYRNetworkOccupant* piece;
    };
    std::vector<sTaken> taken(count, {laidPieces.end(), nullptr});
    size_t last = 0, takenCount = 0, step = 1;
    for (auto it = laidPieces.begin(); it != laidPieces.end(); ++it)
    {
        const VYRConstructionCell cell = _RoadJobCellOf(it->get());
        // Pieces are mostly laid along the cells, one way or the other: the cell past the last
        // one found, in the way the pieces went, is tried first, then the one before it, and
        // only then a search.
        const auto on = [&](size_t at) { return at < count && mCells[at] == cell; };
        size_t at = last + step;
        if (!on(at))
        {
            at = last - step;
            if (on(at))
                step = 0 - step;
            else
                at = static_cast<size_t>(
                    std::lower_bound(mCells.begin(), mCells.end(), _RoadJobCellKey(cell), before) -
                    mCells.begin());
        }
        if (!on(at))
            continue;
        if (!taken[at].piece)
        {
            taken[at] = {it, it->get()};
            ++takenCount;
        }
        last = at;
    }
    if (takenCount < laidPieces.size())
    {
        for (const sTaken& piece : taken)
            if (piece.piece)
                mPieces.splice(mPieces.end(), laidPieces, piece.node);
        return;
    }
    // Every laid piece is taken: the references change places among the list's own nodes, in
    // the order of the cells, and the whole list moves over at once.
    auto node = laidPieces.begin();
    for (const sTaken& piece : taken)
        if (piece.piece)
        {
            node->Detach();
            (node++)->Attach(piece.piece);
        }
    mPieces.splice(mPieces.end(), laidPieces);
}

void cVYRRoadConstructionJob::_AddSegments(const std::vector<VYRConstructionSegment>& pathSegments,
                                           const std::vector<VYRConstructionCell>& pathCells)
{
    const Uint32 base = static_cast<Uint32>(mCells.size());
    const VYRConstructionSegment& s0 = pathSegments.front();
    const size_t count = pathCells.size();
    // The held segments by kind and end cells, each once the job holds both its cells (they
    // never change after); one whose cells are still to come waits, the nearest first.
    cRoadJobSegmentSet listedSegments(mSegments.size() + pathSegments.size());
    using tWaitingSegment = std::pair<Uint32, size_t>;
    std::priority_queue<tWaitingSegment, std::vector<tWaitingSegment>, std::greater<>> waiting;
    const auto list = [&](size_t index)
    {
        const VYRConstructionSegment& known = mSegments[index];
        const Uint32 top = std::max(known.first, known.last);
        if (top < mCells.size())
            listedSegments.Insert({known.kind, mCells[known.first], mCells[known.last]});
        else
            waiting.emplace(top, index);
    };
    for (size_t i = 0; i < mSegments.size(); ++i)
        list(i);
    mCells.reserve(mCells.size() + count);
    for (const VYRConstructionSegment& s : pathSegments)
    {
        // A segment naming cells the stretch does not have is dropped.
        if (s.first >= count || s.last >= count || s0.first >= count || s0.last >= count)
            continue;
        while (!waiting.empty() && waiting.top().first < mCells.size())
        {
            const size_t index = waiting.top().second;
            waiting.pop();
            list(index);
        }
        const VYRConstructionCell& first = pathCells[s.first];
        const VYRConstructionCell& last = pathCells[s.last];
        const bool listed = listedSegments.Contains({s.kind, first, last});
        const Sint32 dFirst = _RoadJobDistance(first, pathCells[s0.first]);
        const Sint32 dLast = _RoadJobDistance(last, pathCells[s0.last]);
        const Uint32 low = std::min(s.first, s.last), high = std::max(s.first, s.last);
        if (dLast < dFirst)
            for (Uint32 i = high + 1; i-- > low;)
                mCells.push_back(pathCells[i]);
        else
            for (Uint32 i = low; i <= high; ++i)
                mCells.push_back(pathCells[i]);
        if (!listed)
        {
            mSegments.push_back({s.first + base, s.last + base, s.kind});
            mSegmentCells += _RoadJobCellsOf(mSegments.back());
            list(mSegments.size() - 1);
        }
    }
}

void cVYRRoadConstructionJob::_TakePiecesOnCells(cVYRConstructionPieceList& laidPieces)
{
    // A replaced piece stands on the cell of the one it replaces, so the first held piece of
    // each cell stays first.
    std::vector<sRoadJobLaidPiece> laidAt = _RoadJobPieceIndex(laidPieces);
    std::vector<sRoadJobLaidPiece> heldAt = _RoadJobPieceIndex(mPieces);
    size_t nearLaid = 0, nearHeld = 0;
    for (const VYRConstructionCell& cell : mCells)
    {
        const Uint64 key = _RoadJobCellKey(cell);
        const auto first = _RoadJobFirstAt(laidAt, key, nearLaid);
        if (first == laidAt.end() || first + first->taken == laidAt.end() ||
            (first + first->taken)->key != key)
            continue;
        const cVYRConstructionPieceList::iterator laid = (first + first->taken)->piece;
        ++first->taken;
        const auto before = heldAt.empty() ? heldAt.end() : _RoadJobFirstAt(heldAt, key, nearHeld);
        if (before != heldAt.end() || first->held)
        {
            *(before != heldAt.end() ? before->piece : first->piece) = std::move(*laid);
            laidPieces.erase(laid);
        }
        else
        {
            // Moved as a node: nothing is allocated and the indexes' other entries stay valid.
            mPieces.splice(mPieces.end(), laidPieces, laid);
            first->piece = laid;
            first->held = true;
        }
    }
}

bool cVYRRoadConstructionJob::_GiveCell(const VYRConstructionCell& cell, VYRConstructionCrew& crew)
{
    const auto it = _RoadJobFindCell(mPieces, cell);
    if (it == mPieces.end())
        return false;
    AddConstructionCount(it->get(), 1);
    crew.queue.splice(crew.queue.end(), mPieces, it);
    return true;
}

void cVYRRoadConstructionJob::_WalkDiagonal(VYRConstructionCrew& first, VYRConstructionCrew& second,
                                            Sint32 sx, Sint32 sz)
{
    const VYRConstructionSegment& a = mSegments.front();
    const VYRConstructionSegment& b = mSegments.back();
    const Uint32 from = sx < 0 ? a.last : a.first;
    if (from >= mCells.size() || b.last >= mCells.size())
        return;
    VYRConstructionCell at[2] = {mCells[from], mCells[from]};
    const VYRConstructionCell end = mCells[b.last];
    VYRConstructionCrew* crews[2] = {&first, &second};
    // Crew 1 steps along x first, crew 2 along z first; each alternates.
    bool alongX[2] = {true, false};
    const auto step = [&](Uint32 k)
    {
        (alongX[k] ? at[k].x : at[k].z) += alongX[k] ? sx : sz;
        alongX[k] = !alongX[k];
    };
    while (!(at[0] == end || at[1] == end))
    {
        bool took[2] = {false, false};
        for (const VYRConstructionSegment& s : mSegments)
            for (Uint32 i = std::min(s.first, s.last);
                 i <= std::max(s.first, s.last) && i < mCells.size(); ++i)
                for (Uint32 k = 0; k < 2; ++k)
                    if (mCells[i] == at[k] && _GiveCell(at[k], *crews[k]))
                    {
                        took[k] = true;
                        step(k);
                    }
        if (!took[0] && !took[1])
            break;
        for (Uint32 k = 0; k < 2; ++k)
            if (!took[k])
                step(k);
    }
}

void cVYRRoadConstructionJob::_WalkTwoCrews(VYRConstructionCrew& first, VYRConstructionCrew& second)
{
    // Segment indexes past the cells they were given name no cell.
    const auto known = [this](Uint32 index) { return index < mCells.size(); };
    const Uint32 from = mSegments.front().first, to = mSegments.back().first;
    const bool both = known(from) && known(to);
    const Sint32 sx = both ? _RoadJobSign(mCells[to].x - mCells[from].x) : 0;
    const Sint32 sz = both ? _RoadJobSign(mCells[to].z - mCells[from].z) : 0;
    if (sx != 0 && sz != 0)
        _WalkDiagonal(first, second, sx, sz);
    else
        for (const VYRConstructionSegment& s : mSegments)
        {
            if (known(s.first))
                _GiveCell(mCells[s.first], first);
            if (known(s.last))
                _GiveCell(mCells[s.last], second);
        }
    first.plannedCount = static_cast<Sint32>(first.queue.size());
    second.plannedCount = static_cast<Sint32>(second.queue.size());
}

void cVYRRoadConstructionJob::Start()
{
    if (!mbStarted)
        return;
    const cKWRefPtr<cVYRRoadConstructionJob> keep(this);
    if (mSegments.size() < kMinCrewSegments)
    {
        VYRFinishPieces(mPieces, false);
        Finish();
        return;
    }
    if (mWidthCells == 2)
    {
        VYRConstructionCrew first(*this), second(*this);
        _WalkTwoCrews(first, second);
        mCrews.push_back(std::move(first));
        mCrews.push_back(std::move(second));
    }
    else
    {
        VYRConstructionCrew crew(*this);
        const Uint64 planned = std::min<Uint64>(mSegmentCells, mPieces.size());
        auto end = mPieces.begin();
        for (Uint64 i = 0; i < planned; ++i, ++end)
            _RoadJobAddCount(end->get(), 1);
        // The whole list moves in one step; a part is counted over once more.
        if (end == mPieces.end())
            crew.queue.splice(crew.queue.end(), mPieces);
        else
            crew.queue.splice(crew.queue.end(), mPieces, mPieces.begin(), end);
        crew.plannedCount = static_cast<Sint32>(planned);
        mCrews.push_back(std::move(crew));
    }
    for (VYRConstructionCrew& crew : mCrews)
        crew.StartCrew();
    if (!mbOnTickList)
    {
        // Without ticks no crew would ever finish: the pieces open now.
        if (!VYRAddAnimationTickTarget(this, kVYRRoadConstructionTickPriority))
        {
            Finish();
            return;
        }
        mbOnTickList = true;
    }
    VYRFinishPieces(mPieces, true);
    mSegments.clear();
    mSegmentCells = 0;
    mCells.clear();
    for (VYRConstructionCrew& crew : mCrews)
        crew.timer.Start();
}

void cVYRRoadConstructionJob::OnAnimationTick(Uint32 elapsedMs)
{
    if (!mbStarted)
        return;
    bool active = false;
    for (VYRConstructionCrew& crew : mCrews)
    {
        if (crew.plannedCount <= 0 || crew.timeMs == 0)
            continue;
        bool moving = false;
        for (VYRCrewVehicle* vehicle : {&crew.lead, &crew.second})
        {
            if (!vehicle->automaton || vehicle->arrived)
                continue;
            crew.AdvanceCrewVehicle(elapsedMs, *vehicle);
            moving = moving || !vehicle->arrived;
        }
        // A piece's count falls only when its time is up, and each queued piece was counted
        // when it was handed out: before that its count is above 0 and need not be read.
        const bool up = IsPieceTimeUp(crew.timer.GetElapsedTime(), crew.timeMs, moving);
        if (up)
            AddConstructionCount(crew.current.get(), -1);
        if (up && GetConstructionCount(crew.current.get()) == 0)
            active = crew.AdvanceCrew() || active;
        else
        {
            active = true;
            if (crew.lead.arrived && crew.lead.piece && crew.lead.piece == crew.current)
                crew.SendLeadVehicleOn();
        }
    }
    if (!active)
        Finish();
}

void cVYRRoadConstructionJob::OnOccupantRemoved(cIVYROccupant* occupant)
{
    if (!occupant)
        return;
    const cKWRefPtr<cVYRRoadConstructionJob> keep(this);
    const auto holds = [occupant](const cKWRefPtr<cIVYRNetworkOccupant>& piece)
    { return piece && piece->AsOccupant() == occupant; };
    for (VYRConstructionCrew& crew : mCrews)
    {
        auto it = std::find_if(crew.queue.begin(), crew.queue.end(), holds);
        if (it == crew.queue.end())
            continue;
        const cIVYRNetworkOccupant* piece = it->get();
        for (VYRCrewVehicle* vehicle : {&crew.lead, &crew.second})
            if (vehicle->piece.get() == piece)
                crew.RemoveVehicle(*vehicle);
        if (crew.current.get() == piece)
            crew.AdvanceCrew();
        // An ended crew has finished and released its whole queue.
        it = std::find_if(crew.queue.begin(), crew.queue.end(), holds);
        if (it != crew.queue.end())
            crew.queue.erase(it);
    }
    const auto it = std::find_if(mPieces.begin(), mPieces.end(), holds);
    if (it != mPieces.end())
        mPieces.erase(it);
}
