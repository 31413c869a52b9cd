/*
 * Tows a chain of trailers behind a vehicle, on the road and off it. The vehicle's own update
 * moves the lead first; then at most one missing trailer is created at the spawn point, and the
 * trailers are placed from front to back, each hitched to the rear of the one before it. On the
 * road they retrace the lead's current path and its trail history, while off the road they are
 * pulled from hitch to hitch. The trailer list stays in towing order, and its length is the index
 * of the next template to create. Saving keeps trailers, templates and spawn place, so a
 * half-built chain can go on growing after loading.
 */
#include "automata/ground/cVYRTrailerVehicle.h"
#include "automata/VYRAutomataRecordCounts.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/ground/VYRVehicleChain.h"
#include "automata/ground/VYRVehicleVectors.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "automata/script/cVYROccupantGroup.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "util/VYRSegments.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kTrailerFlagHeld = 0x10000000;
// Read accepts this number and no other, so a change to the record's layout needs a new value
// here.
constexpr Uint16 kTrailerRecordVersion = 2;
// An object reference is at least its 32-bit id.
constexpr Uint32 kTrailerRefBytes = 4;

void TrailerPointOf(const cVYRPathPoint& p, Float32 (&out)[3])
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// The hitch of the vehicle in front: half its length behind its centre.
void TrailerHitchOf(const cIVYRAutomaton& front, Float32 (&out)[3])
{
    // GetRadius serves as half the length: a centre at x = 10, heading along +x with radius 4,
    // gives a hitch at x = 6.
    Float32 position[3];
    Float32 heading[3];
    front.GetPosition(position);
    front.GetDirection(heading);
    const Float32 half = front.GetRadius();
    for (int i = 0; i < 3; ++i)
        out[i] = position[i] - heading[i] * half;
}

} // namespace

cVYRTrailerVehicle::cVYRTrailerVehicle(Uint32 unused, const cKWPersistResourceKey& model)
    : cVYRVehicle(unused, model)
{
}

cVYRTrailerVehicle::~cVYRTrailerVehicle() = default;

cIKWUnknown* cVYRTrailerVehicle::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRTrailerVehicle());
}

bool cVYRTrailerVehicle::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The pointer handed out is the cIVYRAutomaton base, not the derived class, so the receiver
    // must treat it as that type. It carries a reference the receiver has to release.
    if (iid == kVYRTrailerVehicleCID)
    {
        *out = static_cast<cIVYRAutomaton*>(this);
        AddRef();
        return true;
    }
    return cVYRVehicle::QueryInterface(iid, out);
}

bool cVYRTrailerVehicle::Init()
{
    SetFlag(kTrailerFlagHeld, true);
    return cVYRVehicle::Init();
}

bool cVYRTrailerVehicle::Shutdown()
{
    const bool ok = cVYRVehicle::Shutdown();
    mSpawnSegment.Reset();
    // Trailers are dismissed while the list still holds its references; clearing it first would
    // leave nothing to call.
    for (const cKWRefPtr<cVYRVehicle>& trailer : mTrailers)
        trailer->Dismiss(false);
    mTrailers.clear();
    return ok;
}

void cVYRTrailerVehicle::GetRearPoint(Float32 (&point)[3]) const
{
    if (mTrailers.empty())
    {
        cVYRVehicle::GetRearPoint(point);
        return;
    }
    mTrailers.back()->GetRearPoint(point);
}

cVYRVehicle* cVYRTrailerVehicle::_ChainEnd()
{
    // Until the first trailer is attached the lead is its own chain end. The pointer is borrowed,
    // without a reference of its own.
    return mTrailers.empty() ? static_cast<cVYRVehicle*>(this) : mTrailers.back().get();
}

bool cVYRTrailerVehicle::Update(Uint32 context, Float32 dt)
{
    const bool result = cVYRVehicle::Update(context, dt);
    // The spawn place comes before the attaching step, which measures its gap from that point and
    // creates the trailer there. The trailers move last, so a newly attached one is placed in the
    // same tick.
    VYRTakeSpawnPlace(*_ChainEnd(), mSpawnPoint, mSpawnSegment, mSpawnLane);
    if (mTrailers.size() < mTrailerTemplates.size())
        AttachNextTrailer();
    if (TestFlag(kVYRGroundFlagIgnorePaths))
        UpdateTrailersFree(dt);
    else
        UpdateTrailersOnRoad(dt);
    return result;
}

bool cVYRTrailerVehicle::CanCollideWith(cIVYRAutomaton* other)
{
    // Both sides are compared as cIVYRAutomaton pointers, so they refer to the same base. The lead
    // is thereby kept from colliding with what it tows.
    for (const cKWRefPtr<cVYRVehicle>& trailer : mTrailers)
        if (static_cast<cIVYRAutomaton*>(trailer.get()) == other)
            return false;
    return cVYRVehicle::CanCollideWith(other);
}

void cVYRTrailerVehicle::SetPath(cIVYRNetworkOccupant* piece, Uint32 key,
                                 const cVYRPathRecord* path, bool keepPosition)
{
    // UpdateTrailersOnRoad walks this history backwards from its newest entry. If too little is
    // kept for the length of the chain, the rearmost trailers find no road and stop being moved.
    TrimTrailHistory(mTrailHistory, GetTrailKeep());
    cVYRVehicle::SetPath(piece, key, path, keepPosition);
}

void cVYRTrailerVehicle::ApplyTemplate(const cVYROccupantGroup* scriptTemplate)
{
    cVYRVehicle::ApplyTemplate(scriptTemplate);
    if (!scriptTemplate)
        return;
    for (const Uint32 id : scriptTemplate->mTrailerIds)
        AddTrailerTemplate(id);
}

// Returning false is no lasting failure: the list stays as it was, so the next Update tries the
// same template again.
bool cVYRTrailerVehicle::AttachNextTrailer()
{
    cVYRVehicle* last = _ChainEnd();
    const Float32 half = last->GetRadius();
    const Float32* point = last->GetPathPoint();
    if (point[0] < 0.0f || point[1] < 0.0f || point[2] < 0.0f)
        return false;
    // The chain end must be its own full length away from the spawn point before another trailer
    // appears there. With a radius of 4 the gap has to reach 8.
    if (VYRVectorDistance(point, mSpawnPoint) < 2.0f * half)
        return false;
    cVYRGroundAutomataManager* manager = GetManager();
    // The size test also guards the template index below, since the number of trailers attached so
    // far selects the template.
    if (!manager || mTrailerTemplates.empty() || mTrailers.size() >= mTrailerTemplates.size())
        return false;
    cIVYRAutomaton* made =
        manager->CreateAndAddAutomaton(mTrailerTemplates[mTrailers.size()], mSpawnPoint, mFlags,
                                       cKWPersistResourceKey{}, nullptr, GetPriority(), nullptr);
    if (!made)
        return false;
    cKWRefPtr<cVYRVehicle> trailer(dynamic_cast<cVYRVehicle*>(made));
    if (!trailer)
    {
        // Only a vehicle can be towed; the manager lets the stranger go again.
        made->Dismiss(true);
        return false;
    }
    // Coupling uses the old chain end, so it comes before the push that makes the new trailer the
    // end.
    VYRCoupleAtSpawn(*trailer, *last, mSpawnPoint, mSpawnSegment.get(), mSpawnLane);
    mTrailers.push_back(trailer);
    return true;
}

// Finds the foot of the point on the segment as seen from above, then takes the height from the
// segment. For start (0,0,0), end (10,2,0) and point (4,5,3), the crossing is at x = 4, z = 0, t
// is 0.4 and the height 0.8. A segment without length gives false and leaves the output untouched.
bool cVYRTrailerVehicle::ProjectOntoSegment(const Float32 (&point)[3], const Float32 (&start)[3],
                                            const Float32 (&end)[3], Float32 (&out)[3])
{
    if (std::fabs(start[0] - end[0]) <= 0.0001f && std::fabs(start[1] - end[1]) <= 0.0001f &&
        std::fabs(start[2] - end[2]) <= 0.0001f)
        return false;
    Float32 u[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    VYRVectorNormalise(u);
    // These two ends span a line through the point at right angles to the segment in the ground
    // plane, reaching up to 100 units to either side. A point farther off than that finds no
    // crossing.
    const Float32 acrossFrom[2] = {point[0] + 100.0f * u[2], point[2] - 100.0f * u[0]};
    const Float32 acrossTo[2] = {point[0] - 100.0f * u[2], point[2] + 100.0f * u[0]};
    const Float32 alongFrom[2] = {start[0], start[2]};
    const Float32 alongTo[2] = {end[0], end[2]};
    Float32 hit[2];
    if (!VYRIntersectSegments2D(acrossFrom, acrossTo, alongFrom, alongTo, hit))
        return false;
    const Float32 whole = std::hypot(end[0] - start[0], end[2] - start[2]);
    const Float32 part = std::hypot(hit[0] - start[0], hit[1] - start[2]);
    // A vertical segment has no ground length, so t falls back to 0 instead of dividing by almost
    // nothing.
    const Float32 t = whole <= 0.00001f ? 0.0f : part / whole;
    out[0] = hit[0];
    out[1] = start[1] + (end[1] - start[1]) * t;
    out[2] = hit[1];
    return true;
}

void cVYRTrailerVehicle::UpdateTrailersOnRoad(Float32 dt)
{
    const cVYRPathRecord* points = mCurrentPath;
    if (!points || points->points.empty())
        return;
    // The cursor, the newer point and the history position carry over from one trailer to the
    // next. Each hitch lies farther back, so the search resumes on the segment where the last one
    // ended.
    Sint32 cursor = static_cast<Sint32>(mSegmentIndex);
    Float32 newer[3] = {mPathPoint[0], mPathPoint[1], mPathPoint[2]};
    cIVYRNetworkOccupant* segment = mPiece.get();
    Uint32 lane = mPathKey;
    auto history = mTrailHistory.rbegin();
    cIVYRAutomaton* front = this;
    for (const cKWRefPtr<cVYRVehicle>& trailer : mTrailers)
    {
        VYRFadeWithLead(*this, *trailer, dt);
        Float32 hitch[3];
        TrailerHitchOf(*front, hitch);
        Float32 older[3];
        Float32 foot[3];
        for (;;)
        {
            // The cursor can lie outside the path: too high at the start, or -1 after a path with
            // a single point. It then only steps on, and the newer point stays as it was.
            const bool inside = cursor >= 0 && cursor < static_cast<Sint32>(points->points.size());
            if (inside)
            {
                TrailerPointOf(points->points[static_cast<size_t>(cursor)], older);
                if (ProjectOntoSegment(hitch, older, newer, foot))
                    break;
            }
            if (cursor > 0)
            {
                --cursor;
                if (inside)
                    std::copy(older, older + 3, newer);
                continue;
            }
            // On to the next older segment of the trail; the rest wait for the next tick when
            // the trail runs out.
            if (history == mTrailHistory.rend() || !history->segment)
                return;
            cIVYRPathInfo* info = history->segment->GetPathInfo();
            const cVYRPathRecord* next = info ? info->FindPath(history->lane, nullptr) : nullptr;
            if (!next || next->points.empty())
                return;
            if (inside)
                std::copy(older, older + 3, newer);
            points = next;
            // The newer point is still the first point of the path just left, so starting at the
            // last but one point makes a segment that spans the joint. A path of five points
            // starts at index 3.
            cursor = static_cast<Sint32>(next->points.size()) - 2;
            segment = history->segment.get();
            lane = history->lane;
            ++history;
        }
        trailer->SetPathPoint(foot);
        trailer->SetPath(segment, lane, points, true);
        Float32 direction[3] = {newer[0] - older[0], newer[1] - older[1], newer[2] - older[2]};
        VYRVectorNormalise(direction);
        // A trailer without a smoothed heading yet takes the road's own.
        const Float32* previous =
            IsUnset(trailer->GetPathHeading()) ? direction : trailer->GetPathHeading();
        Float32 heading[3];
        // Averaging with the previous heading closes half the remaining turn per tick. From
        // (0,0,1) towards a road along (1,0,0) the x part goes 0.5, then 0.75.
        for (int i = 0; i < 3; ++i)
            heading[i] = (direction[i] + previous[i]) * 0.5f;
        Float32 position[3];
        for (int i = 0; i < 3; ++i)
            position[i] = foot[i] - heading[i] * GetRadius() * 0.5f;
        trailer->MoveTo(position, heading);
        trailer->SetPathHeading(heading);
        front = trailer.get();
    }
}

void cVYRTrailerVehicle::UpdateTrailersFree(Float32 dt)
{
    const auto* driven = static_cast<const cVYRAutomatonControlledState*>(FindState(kVYRStateControlled));
    cIVYRTrafficNetworkMap* map = _Map();
    cIVYRAutomaton* front = this;
    for (const cKWRefPtr<cVYRVehicle>& trailer : mTrailers)
    {
        VYRFadeWithLead(*this, *trailer, dt);
        Float32 hitch[3];
        TrailerHitchOf(*front, hitch);
        const Float32 half = trailer->GetRadius();
        Float32 heading[3];
        trailer->GetDirection(heading);
        Float32 position[3];
        trailer->GetPosition(position);
        Float32 rear[3];
        for (int i = 0; i < 3; ++i)
            rear[i] = position[i] - heading[i] * half;
        // A throttle below 0: the player reverses the lead.
        if (driven && driven->mThrottle[0] < 0.0f)
        {
            // In reverse the trailer is lined up straight behind the lead's direction, its rear a
            // full trailer length from the hitch. Without a map the rear keeps its height.
            rear[0] = hitch[0] - 2.0f * half * mDirection[0];
            rear[2] = hitch[2] - 2.0f * half * mDirection[2];
            rear[1] = map ? map->GetSurfaceHeight(rear[0], rear[2]) : rear[1];
        }
        else
        {
            // Going forward, the rear moves by the lead's measured speed along the mean of the
            // pull and the trailer's heading, so it swings in gradually. A rear lying on the hitch
            // gives no direction, and the heading stands in.
            Float32 pull[3] = {hitch[0] - rear[0], hitch[1] - rear[1], hitch[2] - rear[2]};
            if (!VYRVectorNormalise(pull))
                std::copy(heading, heading + 3, pull);
            for (int i = 0; i < 3; ++i)
                rear[i] += (pull[i] + heading[i]) * 0.5f * GetMeasuredSpeed();
        }
        Float32 towed[3] = {hitch[0] - rear[0], hitch[1] - rear[1], hitch[2] - rear[2]};
        if (!VYRVectorNormalise(towed))
            std::copy(heading, heading + 3, towed);
        // The centre is set half a length behind the hitch, whatever the rear did, so the coupling
        // cannot stretch. With the hitch at x = 10, half 3 and a pull along +x, it is at x = 7.
        for (int i = 0; i < 3; ++i)
            position[i] = hitch[i] - towed[i] * half;
        trailer->MoveTo(position, towed);
        trailer->SetPathPoint(hitch);
        trailer->SetPathHeading(towed);
        front = trailer.get();
    }
}

bool cVYRTrailerVehicle::Write(cIKWWriteStream& stream)
{
    // Read takes the fields in exactly this order: version, vehicle record, trailers, templates,
    // spawn place.
    stream.WriteUint16(kTrailerRecordVersion);
    if (!cVYRVehicle::Write(stream))
        return false;
    stream.WriteUint32(static_cast<Uint32>(mTrailers.size()));
    for (const cKWRefPtr<cVYRVehicle>& trailer : mTrailers)
        VYRWriteObjectRef(stream, static_cast<cIVYRAutomaton*>(trailer.get()));
    stream.WriteUint32(static_cast<Uint32>(mTrailerTemplates.size()));
    for (const Uint32 id : mTrailerTemplates)
        stream.WriteUint32(id);
    VYRWriteSpawnPlace(stream, mSpawnPoint, mSpawnSegment.get(), mSpawnLane);
    return !stream.IsFailed();
}

bool cVYRTrailerVehicle::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kTrailerRecordVersion)
        return false;
    if (!cVYRVehicle::Read(stream))
        return false;
    Uint32 count = 0;
    std::vector<cKWRefPtr<cIVYRAutomaton>> read;
    // All references are read into a local list first, so a failure up to here leaves the present
    // trailers alone. Later failures leave the object partly loaded.
    if (!stream.ReadUint32(&count) ||
        !VYRAutomataCountFits(stream, count, kTrailerRefBytes, "cVYRTrailerVehicle::Read",
                              "trailers") ||
        !VYRAutomataReadRefs<cIVYRAutomaton>(stream, kVYRVehicleCID, count, read))
        return false;
    mTrailers.clear();
    // References that are not vehicles are dropped. The list then falls short of the templates,
    // and Update attaches new trailers to fill it.
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : read)
        if (auto* trailer = dynamic_cast<cVYRVehicle*>(automaton.get()))
            mTrailers.emplace_back(trailer);
    if (!stream.ReadUint32(&count) ||
        !VYRAutomataCountFits(stream, count, 4, "cVYRTrailerVehicle::Read", "trailer templates"))
        return false;
    mTrailerTemplates.clear();
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 id = 0;
        if (!stream.ReadUint32(&id))
            return false;
        // Zero ids are skipped, so fewer templates than the stored count may remain.
        if (id != 0)
            mTrailerTemplates.push_back(id);
    }
    // Never more trailers than templates: the surplus at the back goes.
    while (mTrailers.size() > mTrailerTemplates.size())
    {
        // With three trailers and two templates, the third is dismissed before its reference goes.
        mTrailers.back()->Dismiss(false);
        mTrailers.pop_back();
    }
    return VYRReadSpawnPlace(stream, mSpawnPoint, mSpawnSegment, mSpawnLane);
}
