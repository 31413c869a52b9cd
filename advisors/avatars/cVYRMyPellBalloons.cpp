#include "advisors/avatars/cVYRMyPell.h"

#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRAdviceSubject.h"

namespace
{
constexpr Uint32 kBalloonAllFlags = kBalloonQueued | kBalloonShowing | kBalloonDone;
constexpr Uint32 kBalloonAnyFlag = 0xffff;
// A queue is never cleared by more than this many pops, whatever its balloons answer.
constexpr Uint32 kBalloonClearLimit = 1000;
} // namespace

void cVYRMyPell::_LoadBalloons()
{
    mBalloons.clear();
    mBalloonQueue1.clear();
    mBalloonQueue2.clear();
    mBalloonEvents.clear();
    const std::vector<sEntry>& entries = GetEntries();
    std::map<Uint32, Uint32> balloonOf;
    for (Uint32 i = 0; i < entries.size(); ++i)
    {
        cKWRefPtr<cIVYRMyPellBalloonAdvice> balloon;
        if (!entries[i].advice ||
            !entries[i].advice->QueryInterface(kVYRMyPellBalloonAdviceIID, balloon.AsPPVoid()))
            continue;
        balloonOf[i] = static_cast<Uint32>(mBalloons.size());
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
        it = events.erase(it);
    }
}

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
    mBalloons[queue.front()].dueDay = GetToday() + balloon->GetAdvice()->GetFrequency();
    balloon->SetBalloonFlags(kBalloonAllFlags, false);
    queue.pop_front();
    return true;
}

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
            balloon->GetAdvice()->SetSubject(subject.get());
            balloon->GetAdvice()->SetFlags(kAdviceFlagTextDirty, true);
            if (!queued)
                Enqueue(1, index);
        }
    }
    return cVYRAdvisor::ProcessEvents();
}
