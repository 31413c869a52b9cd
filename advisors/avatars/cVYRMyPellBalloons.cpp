/*
 * Keeps the avatar's balloon advices in two queues of indices into mBalloons and decides when each
 * may come up. Loading picks the balloons out of the advisor's entries and takes over their
 * events. After that a pending event puts a balloon into queue 1, while the scheduling pass puts
 * it into queue 2 when its trigger holds. Flags tie the steps together: queuing sets
 * kBalloonQueued, and retiring the front clears the flags and sets the next due day. The last part
 * turns happenings around the avatar into events that carry their distance.
 */
#include "advisors/avatars/cVYRMyPell.h"

#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "framework/cIKWCOM.h"

#include <cmath>

namespace
{
constexpr Uint32 kBalloonAllFlags = kBalloonQueued | kBalloonShowing | kBalloonDone;
constexpr Uint32 kBalloonAnyFlag = 0xffff;
// A queue is never cleared by more than this many pops, whatever its balloons answer.
constexpr Uint32 kBalloonClearLimit = 1000;
constexpr Uint32 kPellEventNearbyOccupant = 0xca4e8986;
constexpr Uint32 kPellEventValue1 = 0xea5e4e89;
constexpr Uint32 kPellEventValue2 = 0x6a5e598c;
constexpr Uint32 kPellEventValue3 = 0x0a5e8243;
constexpr Uint32 kPellDisasterKind1 = 0xca380b06;
constexpr Uint32 kPellDisasterKind2 = 0xc4c90997;
constexpr Uint32 kPellEventDisaster1 = 0x8ac11a9b;
constexpr Uint32 kPellEventDisaster2 = 0x2ac14492;
} // namespace

void cVYRMyPell::_LoadBalloons()
{
    // The queues and mBalloonEvents hold indices into mBalloons, so all of them are emptied
    // together before the list is rebuilt.
    mBalloons.clear();
    mBalloonQueue1.clear();
    mBalloonQueue2.clear();
    mBalloonEvents.clear();
    const std::vector<sEntry>& entries = GetEntries();
    // Entries that are no balloons are skipped, so positions differ: if only entries 2 and 3 are
    // balloons, this maps 2 to 0 and 3 to 1.
    std::map<Uint32, Uint32> balloonOf;
    for (Uint32 i = 0; i < entries.size(); ++i)
    {
        cKWRefPtr<cIVYRMyPellBalloonAdvice> balloon;
        if (!entries[i].advice ||
            !entries[i].advice->QueryInterface(kVYRMyPellBalloonAdviceIID, balloon.AsPPVoid()))
            continue;
        balloonOf[i] = static_cast<Uint32>(mBalloons.size());
        // The queues are empty now, and a balloon still marked as queued would be passed over by
        // ScheduleBalloons.
        balloon->SetBalloonFlags(kBalloonAllFlags, false);
        mBalloons.push_back({balloon, GetToday(), 0});
    }
    // Balloons answer events through the avatar's own pass, no longer through the advisor's.
    std::multimap<Sint32, Uint32>& events = EventIndexToChange();
    for (auto it = events.begin(); it != events.end();)
    {
        const auto found = balloonOf.find(it->second);
        if (found == balloonOf.end())
        {
            ++it;
            continue;
        }
        mBalloonEvents.emplace(it->first, found->second);
        // erase returns the following element, which is why only the other branch advances the
        // iterator.
        it = events.erase(it);
    }
}

// Does not look for duplicates itself: ScheduleBalloons and ProcessAdviceEvents test
// kBalloonQueued first, and that one flag stands for both queues.
void cVYRMyPell::Enqueue(Uint32 kind, Uint32 index)
{
    if (!mbBalloonQueueEnabled || index >= mBalloons.size())
        return;
    sBalloonEntry& entry = mBalloons[index];
    entry.queuedMark = mBalloonQueueMark;
    entry.dueDay = 0;
    entry.balloon->SetBalloonFlags(kBalloonQueued, true);
    _Queue(kind).push_back(index);
}

// False has three meanings: the queue is empty, the front had no balloon and was dropped, or the
// front carries none of the mask's flags and stays. Only true means that a balloon was retired.
bool cVYRMyPell::PopFront(Uint32 kind, Uint32 mask)
{
    std::list<Uint32>& queue = _Queue(kind);
    if (queue.empty())
        return false;
    cIVYRMyPellBalloonAdvice* balloon = _BalloonAt(queue.front());
    if (!balloon)
    {
        queue.pop_front();
        return false;
    }
    if (!balloon->TestBalloonFlags(mask))
        return false;
    // Retired on day 100 with a frequency of 30, the balloon is left alone by a normal scheduling
    // pass until day 130. The front index is needed here, so the pop comes last.
    mBalloons[queue.front()].dueDay = GetToday() + balloon->GetAdvice()->GetFrequency();
    balloon->SetBalloonFlags(kBalloonAllFlags, false);
    queue.pop_front();
    return true;
}

// Retires a front that is done, then drops fronts until one has a true trigger, since a condition
// may have changed while the balloon waited. The balloon returned stays in the queue, and no
// reference is added for the caller.
cIKWUnknown* cVYRMyPell::_NextQueued(Uint32 kind)
{
    PopFront(kind, kBalloonDone);
    std::list<Uint32>& queue = _Queue(kind);
    while (!queue.empty())
    {
        const cKWRefPtr<cIVYRMyPellBalloonAdvice> balloon = _BalloonAt(queue.front());
        if (balloon && !balloon->TestBalloonFlags(kBalloonDone) && balloon->IsTriggerTrue())
            return balloon.get();
        // A stale front goes even when it has no flag to retire it by.
        const size_t before = queue.size();
        // PopFront also returns false after dropping a front without a balloon, so the size tells
        // whether the front is still there; without that test the next balloon would be lost
        // unseen. Each turn removes exactly one entry, so the loop ends.
        if (!PopFront(kind, kBalloonAnyFlag) && queue.size() == before)
            queue.pop_front();
    }
    return nullptr;
}

cIKWUnknown* cVYRMyPell::_FrontBalloon(Uint32 kind)
{
    const std::list<Uint32>& queue = _Queue(kind);
    return queue.empty() ? nullptr : _BalloonAt(queue.front());
}

// Goes through PopFront instead of emptying the lists, because that also clears kBalloonQueued; a
// balloon left with that flag would not be scheduled again.
void cVYRMyPell::ClearQueues()
{
    for (const Uint32 kind : {1u, 2u})
        for (Uint32 n = 0; n < kBalloonClearLimit && PopFront(kind, kBalloonAnyFlag); ++n)
        {
        }
}

void cVYRMyPell::ScheduleBalloons(bool all)
{
    if (!mbBalloonQueueEnabled || mBalloons.empty())
        return;
    const Uint32 n = static_cast<Uint32>(mBalloons.size());
    // A normal pass looks at about a seventh of the list and at least at one balloon: 20 balloons
    // give 20 / 7 + 1 = 3.86, cut to 3. mBalloonCursor carries on where the last pass ended, and
    // balloons skipped below count as steps too.
    const Uint32 count =
        all ? n : static_cast<Uint32>(static_cast<Float32>(n) * (1.0f / 7.0f) + 1.0f);
    PublishScriptTable();
    const Sint32 today = GetToday();
    for (Uint32 step = 0; step < count; ++step, ++mBalloonCursor)
    {
        if (mBalloonCursor >= mBalloons.size())
            mBalloonCursor = 0;
        const cKWRefPtr<cIVYRMyPellBalloonAdvice> balloon = _BalloonAt(mBalloonCursor);
        if (!balloon)
            continue;
        cIVYRAdvice* advice = balloon->GetAdvice();
        // Asking for all lifts only the due day; balloons already queued and those meant for
        // events are still passed over.
        if (balloon->TestBalloonFlags(kBalloonQueued) || advice->HasFlags(kAdviceFlagEvent) ||
            (mBalloons[mBalloonCursor].dueDay > today && !all))
            continue;
        if (balloon->IsTriggerTrue())
            Enqueue(2, mBalloonCursor);
        else
            mBalloons[mBalloonCursor].dueDay = today + advice->GetFrequency();
    }
}

bool cVYRMyPell::ProcessAdviceEvents()
{
    for (const auto& [eventId, subject] : PendingEvents())
    {
        const auto [first, last] = mBalloonEvents.equal_range(static_cast<Sint32>(eventId));
        // The indices are copied so that no iterator into mBalloonEvents is held while triggers
        // run.
        std::vector<Uint32> indices;
        for (auto it = first; it != last; ++it)
            indices.push_back(it->second);
        for (const Uint32 index : indices)
        {
            const cKWRefPtr<cIVYRMyPellBalloonAdvice> balloon = _BalloonAt(index);
            if (!balloon)
                continue;
            const bool queued = balloon->TestBalloonFlags(kBalloonQueued);
            if (!balloon->IsTriggerTrue())
                continue;
            // A balloon already waiting gets the newer subject too, but keeps its place and is not
            // queued twice.
            balloon->GetAdvice()->SetSubject(subject.get());
            balloon->GetAdvice()->SetFlags(kAdviceFlagTextDirty, true);
            if (!queued)
                Enqueue(1, index);
        }
    }
    return cVYRAdvisor::ProcessEvents();
}

// ---- Advice events

Uint32 cVYRMyPell::_AvatarDistance(Float32 x, Float32 z) const
{
    // Height is left out and the root is truncated: offsets of 3 and 4 give 5, offsets of 1 and 1
    // give 1.
    const Float32 dx = x - mPosition[0];
    const Float32 dz = z - mPosition[2];
    return static_cast<Uint32>(std::sqrt(dx * dx + dz * dz));
}

// The distance travels as the subject's first value. When no subject can be made, the event is
// dropped and the caller is not told.
void cVYRMyPell::_RaiseSubjectEvent(Uint32 eventId, Uint32 distance, cIKWUnknown* object,
                                    const Float32* location)
{
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIVYRAdviceSubject> subject;
    if (!com ||
        !com->GetClassObject(kVYRAdviceSubjectCID, kVYRAdviceSubjectIID, subject.AsPPVoid()) ||
        !subject)
        return;
    subject->SetValue1(distance);
    if (object)
        subject->SetObject(object);
    if (location)
        subject->SetLocation(location[0], location[1]);
    QueueEvent(eventId, subject.get());
}

void cVYRMyPell::OnNearbyOccupant(cIVYROccupant* occupant)
{
    if (mState == kMyPellStateNone || !mpHome || !occupant)
        return;
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    occupant->GetPosition(position);
    _RaiseSubjectEvent(kPellEventNearbyOccupant, _AvatarDistance(position[0], position[2]),
                       occupant, nullptr);
}

void cVYRMyPell::OnValueEvent1(Sint32 x, Sint32 z)
{
    if (mState != kMyPellStateNone)
        _RaiseSubjectEvent(kPellEventValue1,
                           _AvatarDistance(static_cast<Float32>(x), static_cast<Float32>(z)),
                           nullptr, nullptr);
}

void cVYRMyPell::OnValueEvent2(Sint32 x, Sint32 z)
{
    if (mState != kMyPellStateNone)
        _RaiseSubjectEvent(kPellEventValue2,
                           _AvatarDistance(static_cast<Float32>(x), static_cast<Float32>(z)),
                           nullptr, nullptr);
}

void cVYRMyPell::OnValueEvent3(Sint32 x, Sint32 z)
{
    if (mState != kMyPellStateNone)
        _RaiseSubjectEvent(kPellEventValue3,
                           _AvatarDistance(static_cast<Float32>(x), static_cast<Float32>(z)),
                           nullptr, nullptr);
}

void cVYRMyPell::OnDisaster(Uint32 kind, Sint32 cellX, Sint32 cellZ)
{
    if (mState == kMyPellStateNone)
        return;
    Uint32 eventId = 0;
    if (kind == kPellDisasterKind1)
        eventId = kPellEventDisaster1;
    else if (kind == kPellDisasterKind2)
        eventId = kPellEventDisaster2;
    else
        return;
    Float32 x = 0.0f;
    Float32 z = 0.0f;
    if (const cIVYRCity* city = VYRGetCity())
        city->CellCenterToWorld(cellX, cellZ, x, z);
    // The subject's location stays in cells, while the distance is taken from the world
    // coordinates of the cell's centre.
    const Float32 cell[2] = {static_cast<Float32>(cellX), static_cast<Float32>(cellZ)};
    _RaiseSubjectEvent(eventId, _AvatarDistance(x, z), nullptr, cell);
}
