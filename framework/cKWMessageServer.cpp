#include "framework/cKWMessageServer.h"

#include "framework/cIKWMessage.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "platform/PXPlatformProcessBarrier.h"

#include <algorithm>

namespace
{

// How far ahead of its delivery a drain asks for a message's first line.
constexpr std::size_t kMessagesAhead = 24;

// A plain record's type is read inline, any other kind's through its interface.
Uint32 DeliveryTypeOf(cIKWMessage* message, const cKWMessage* plain)
{
    return plain ? plain->GetType() : message->GetType();
}

// Its address tells the threads apart.
thread_local const char tThreadMark = 0;

} // namespace

cKWMessageServer::cKWMessageServer()
    : cKWMessageServer(kKWMessageServerSysServiceID, kKWMessageServerPriority)
{
}

cKWMessageServer::cKWMessageServer(Uint32 serviceId, Sint32 priority)
    : cKWSystemService(serviceId, priority), mOwnedTable(new cTable), mTable(mOwnedTable.get()),
      mOwner(PXPlatformProcessBarrierAvailable() ? &tThreadMark : nullptr)
{
}

cKWMessageServer::~cKWMessageServer()
{
    // Targets let go of here may still call back into the server while it is whole.
    _ReleaseEverything();
}

bool cKWMessageServer::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWMessageServerIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIKWMessageServer*>(this);
    AddRef();
    return true;
}

// Service life

bool cKWMessageServer::Init()
{
    if (!mbListed)
        mbListed = _JoinFrameWorkList();
    return true;
}

bool cKWMessageServer::Shutdown()
{
    if (mbListed)
        _LeaveFrameWorkList();
    mbListed = false;
    _ReleaseEverything();
    return true;
}

bool cKWMessageServer::OnIdle(Uint32)
{
    ProcessQueue(0xffffffffu);
    return true;
}

bool cKWMessageServer::_JoinFrameWorkList()
{
    cKWFrameWork* frameWork = KWFrameWork();
    return frameWork && frameWork->AddIdleService(this);
}

void cKWMessageServer::_LeaveFrameWorkList()
{
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->RemoveIdleService(this);
}

void cKWMessageServer::_ReleaseEverything()
{
    std::vector<std::unique_ptr<const cTable>> released;
    std::vector<cPendingChange> pending;
    std::deque<cDeferred> deferred;
    {
        cPXCriticalSectionLock lock(mLock);
        pending.swap(mPendingChanges);
        mbChangesWaiting = false;
        for (auto& [type, list] : mRegistrations)
            for (cRegistration& registration : list)
                mOwnedTable->departed.push_back(std::move(registration));
        mRegistrations.clear();
        _Publish(std::make_unique<cTable>(), released);
    }
    {
        cPXCriticalSectionLock lock(mQueueLock);
        deferred.swap(mDeferred);
        mRecords.clear();
    }
    mQueue.Clear();
}

// Registrations

bool cKWMessageServer::AddTarget(cIKWMessageTarget* target, Uint32 type)
{
    return target && _Change(true, type, cRegistration{target, nullptr});
}

bool cKWMessageServer::RemoveTarget(cIKWMessageTarget* target, Uint32 type)
{
    return target && _Change(false, type, cRegistration{target, nullptr});
}

bool cKWMessageServer::_AddRecordTarget(cIKWWinMsgTarget* target, Uint32 type)
{
    return target && _Change(true, type, cRegistration{nullptr, target});
}

bool cKWMessageServer::_RemoveRecordTarget(cIKWWinMsgTarget* target, Uint32 type)
{
    return target && _Change(false, type, cRegistration{nullptr, target});
}

bool cKWMessageServer::_Change(bool add, Uint32 type, cRegistration registration)
{
    std::vector<std::unique_ptr<const cTable>> released;
    cPXCriticalSectionLock lock(mLock);
    mPendingChanges.push_back(cPendingChange{add, type, std::move(registration)});
    mbChangesWaiting = true;
    // A delivery that ends meanwhile may not have seen the flag: then they apply here.
    if (_NoDeliveryRuns())
        _ApplyWaitingChanges(released);
    return true;
}

void cKWMessageServer::_Apply(const cPendingChange& change)
{
    cRegistrations& list = mRegistrations[change.type];
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&change](const cRegistration& listed)
                                    { return listed.IsSame(change.registration); });
    if (change.add && found == list.end())
        list.push_back(change.registration);
    else if (!change.add && found != list.end())
    {
        mOwnedTable->departed.push_back(std::move(*found));
        list.erase(found);
    }
    if (list.empty())
        mRegistrations.erase(change.type);
}

void cKWMessageServer::_ApplyWaitingChanges(std::vector<std::unique_ptr<const cTable>>& released)
{
    mbChangesWaiting = false;
    if (mPendingChanges.empty())
    {
        _Publish(nullptr, released);
        return;
    }
    std::vector<cPendingChange> pending;
    pending.swap(mPendingChanges);
    for (const cPendingChange& change : pending)
        _Apply(change);
    auto table = std::make_unique<cTable>();
    table->Index(mRegistrations);
    _Publish(std::move(table), released);
}

void cKWMessageServer::_Publish(std::unique_ptr<cTable> table,
                                std::vector<std::unique_ptr<const cTable>>& released)
{
    if (table)
    {
        mTable = table.get();
        mRetiredTables.push_back(std::move(mOwnedTable));
        mOwnedTable = std::move(table);
    }
    // A delivery that began as the table changed may read the old ones: they go once none
    // runs, and the flag makes the end of the last delivery look for them. It also tells runs
    // under way to look their targets up again.
    if (mRetiredTables.empty())
        return;
    mbChangesWaiting = true;
    if (!_NoDeliveryRuns())
        return;
    for (auto& retired : mRetiredTables)
        released.push_back(std::move(retired));
    mRetiredTables.clear();
    mbChangesWaiting = !mPendingChanges.empty();
}

void cKWMessageServer::cTable::Index(const std::map<Uint32, cRegistrations>& registrations)
{
    const auto all = registrations.find(kKWMessageTypeAll);
    const cRegistrations* allList = all == registrations.end() ? nullptr : &all->second;
    auto records = [](const cRegistrations* list)
    {
        return list ? static_cast<std::size_t>(std::count_if(list->begin(), list->end(),
                                                             [](const cRegistration& listed)
                                                             { return !listed.target; }))
                    : 0;
    };
    // The lists get their whole room first: the views point into them as they fill.
    const std::size_t ownTypes = registrations.size() - (allList ? 1 : 0);
    const std::size_t allRecords = records(allList);
    std::size_t targetRoom = (allList ? allList->size() - allRecords : 0) * (ownTypes + 1);
    std::size_t recordRoom = allRecords * (ownTypes + 1);
    for (const auto& [type, list] : registrations)
    {
        if (type == kKWMessageTypeAll)
            continue;
        const std::size_t listRecords = records(&list);
        targetRoom += list.size() - listRecords;
        recordRoom += listRecords;
    }
    mTargets.reserve(targetRoom);
    mRecordTargets.reserve(recordRoom);
    auto collect = [this](std::initializer_list<const cRegistrations*> lists, cTargets& out)
    {
        const std::size_t first = mTargets.size();
        const std::size_t firstRecord = mRecordTargets.size();
        for (const cRegistrations* list : lists)
        {
            if (!list)
                continue;
            for (const cRegistration& registration : *list)
            {
                if (registration.target)
                    mTargets.push_back(registration.target.get());
                else
                    mRecordTargets.push_back(registration.recordTarget.get());
            }
        }
        out.targets = {mTargets.data() + first, mTargets.size() - first};
        out.recordTargets = {mRecordTargets.data() + firstRecord,
                             mRecordTargets.size() - firstRecord};
    };
    collect({allList}, allTypes);
    byType.reserve(ownTypes);
    for (const auto& [type, list] : registrations)
    {
        if (type == kKWMessageTypeAll)
            continue;
        cTargets& targets = byType.emplace_back();
        targets.type = type;
        collect({&list, allList}, targets);
    }
}

inline bool cKWMessageServer::_Enter()
{
    if (mOwner == &tThreadMark)
    {
        // Only this thread writes its depth; the process barrier of a change on another
        // thread stands in for the fence between this store and the table's load.
        mOwnerDepth.store(mOwnerDepth.load(std::memory_order_relaxed) + 1,
                          std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        return true;
    }
    ++mDeliveryDepth;
    return false;
}

inline void cKWMessageServer::_Leave(bool owner)
{
    // The lock is taken only when changes or old tables wait for the end of the outermost
    // delivery.
    if (owner)
    {
        const Uint32 depth = mOwnerDepth.load(std::memory_order_relaxed) - 1;
        mOwnerDepth.store(depth, std::memory_order_release);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (depth != 0 || !mbChangesWaiting.load(std::memory_order_relaxed))
            return;
    }
    else if (--mDeliveryDepth != 0 || !mbChangesWaiting)
        return;
    _ApplyAfterDelivery();
}

void cKWMessageServer::_ApplyAfterDelivery()
{
    std::vector<std::unique_ptr<const cTable>> released;
    cPXCriticalSectionLock lock(mLock);
    if (_NoDeliveryRuns())
        _ApplyWaitingChanges(released);
}

void cKWMessageServer::_ApplyBeforeDelivery()
{
    std::vector<std::unique_ptr<const cTable>> released;
    cPXCriticalSectionLock lock(mLock);
    // With deliveries under way the tables they read are kept by the publication.
    if (!mPendingChanges.empty() || _NoDeliveryRuns())
        _ApplyWaitingChanges(released);
}

bool cKWMessageServer::_NoDeliveryRuns() const
{
    if (mOwner && mOwner != &tThreadMark)
        PXPlatformProcessBarrier();
    return mDeliveryDepth == 0 && mOwnerDepth.load(std::memory_order_acquire) == 0;
}

// Delivery

void cKWMessageServer::cDelivery::Renew()
{
    mServer._Leave(mbOwner);
    // The table looked up may go now, and another may take its address.
    mpTable = nullptr;
    // Nested in another delivery the leave applied nothing.
    if (mServer.mbChangesWaiting.load(std::memory_order_relaxed))
        mServer._ApplyBeforeDelivery();
    mbOwner = mServer._Enter();
}

// The hot paths begin on a cache line, so that their speed does not hang on where the linker
// happens to put them.
[[gnu::aligned(64)]] void cKWMessageServer::_DeliverBatch(cDelivery& delivery,
                                                          cKWMessageQueue::cBatch& messages,
                                                          std::size_t& next)
{
    cIKWMessage* const* const slots = messages.Slots();
    cIKWMessage* const* const end = slots + messages.size();
    cIKWMessage* const* at = slots + next;
    // The messages before it have one kMessagesAhead on in the batch.
    cIKWMessage* const* const lastAhead =
        end - std::min<std::ptrdiff_t>(end - slots, static_cast<std::ptrdiff_t>(kMessagesAhead));
    // The batch is told once, at the end, which messages this run let go of.
    auto stop = [&](std::size_t released, std::size_t stopped)
    {
        messages.MarkReleased(released);
        next = stopped;
    };
    while (at != end)
    {
        // A run of one type, the common case, looks its targets up once: the table changes
        // only with changes waiting, and the run ends when they do.
        cIKWMessage* message = *at;
        cKWMessage* plain = KWAsPlainMessage(message);
        const Uint32 type = DeliveryTypeOf(message, plain);
        const auto targets = delivery.Targets(type).targets;
        cIKWMessageTarget* const* const first = targets.data();
        cIKWMessageTarget* const* const last = first + targets.size();
        for (;;)
        {
            // The messages were last touched as they were posted, likely long out of the
            // nearest cache.
            if (at < lastAhead) [[likely]]
                __builtin_prefetch(at[kMessagesAhead]);
            try
            {
                for (cIKWMessageTarget* const* target = first; target != last; ++target)
                    (*target)->DoMessage(message);
            }
            catch (...)
            {
                const auto stopped = static_cast<std::size_t>(at - slots);
                stop(stopped, stopped);
                throw;
            }
            // Let go while the message is still in the cache, not in a second pass.
            cKWMessageQueue::cBatch::LetGo(message, plain);
            ++at;
            if (delivery.ChangesWaiting()) [[unlikely]]
            {
                try
                {
                    delivery.Renew();
                }
                catch (...)
                {
                    // The message delivered last counts as the one under way.
                    const auto released = static_cast<std::size_t>(at - slots);
                    stop(released, released - 1);
                    throw;
                }
                break;
            }
            if (at == end)
                break;
            message = *at;
            // Every slot of the batch before its end holds a message.
            if (!message)
                __builtin_unreachable();
            plain = KWAsPlainMessage(message);
            if (DeliveryTypeOf(message, plain) != type) [[unlikely]]
                break;
        }
    }
    const auto stopped = static_cast<std::size_t>(at - slots);
    stop(stopped, stopped);
}

// On a cache line, as the drain.
[[gnu::aligned(64)]] bool cKWMessageServer::Send(cIKWMessage* message)
{
    if (!message)
        return false;
    if (mbChangesWaiting.load(std::memory_order_relaxed)) [[unlikely]]
        _ApplyBeforeDelivery();
    // A delivery of one message looks its targets up once: it reads the table after it began.
    const cDelivery delivery(*this);
    for (cIKWMessageTarget* target : mTable.load()->For(message->GetType()).targets)
        target->DoMessage(message);
    return true;
}

bool cKWMessageServer::_SendRecord(KWTickMessage* record)
{
    if (!record)
        return false;
    if (mbChangesWaiting.load(std::memory_order_relaxed))
        _ApplyBeforeDelivery();
    const cDelivery delivery(*this);
    for (cIKWWinMsgTarget* target : mTable.load()->For(record->type).recordTargets)
        target->DoMessage(record);
    return true;
}

// On a cache line, as the drain.
[[gnu::aligned(64)]] bool cKWMessageServer::Post(cIKWMessage* message, bool urgent)
{
    return urgent ? mQueue.PushFront(message) : mQueue.PushBack(message);
}

bool cKWMessageServer::_PostRecord(const KWTickMessage& record, bool urgent)
{
    cPXCriticalSectionLock lock(mQueueLock);
    if (urgent)
        mRecords.push_front(record);
    else
        mRecords.push_back(record);
    return true;
}

bool cKWMessageServer::PostToTarget(cIKWMessage* message, cIKWMessageTarget* target)
{
    if (!message || !target)
        return false;
    cPXCriticalSectionLock lock(mQueueLock);
    mDeferred.push_back(cDeferred{message, target});
    return true;
}

Uint32 cKWMessageServer::GetQueueLength() const
{
    cPXCriticalSectionLock lock(mQueueLock);
    return mQueue.GetCount() + static_cast<Uint32>(mDeferred.size() + mRecords.size());
}

Uint32 cKWMessageServer::ProcessQueue(Uint32 maxMessages)
{
    // Everything of this run is taken first, so that what the deliveries post waits.
    cKWMessageQueue::cBatch messages = mQueue.TakeFront(maxMessages);
    std::vector<KWTickMessage> records;
    std::vector<cDeferred> deferred;
    {
        cPXCriticalSectionLock lock(mQueueLock);
        Uint32 room = maxMessages - static_cast<Uint32>(messages.size());
        while (room > 0 && !mRecords.empty())
        {
            records.push_back(mRecords.front());
            mRecords.pop_front();
            --room;
        }
        while (room > 0 && !mDeferred.empty())
        {
            deferred.push_back(std::move(mDeferred.front()));
            mDeferred.pop_front();
            --room;
        }
    }
    // The delivery under way counts as done when it throws: what stands behind it is put back.
    std::size_t nextMessage = 0;
    std::size_t nextRecord = 0;
    std::size_t nextDeferred = 0;
    try
    {
        if (mbChangesWaiting.load(std::memory_order_relaxed))
            _ApplyBeforeDelivery();
        cDelivery delivery(*this);
        _DeliverBatch(delivery, messages, nextMessage);
        for (; nextRecord < records.size(); ++nextRecord)
            _SendRecord(&records[nextRecord]);
        for (; nextDeferred < deferred.size(); ++nextDeferred)
            deferred[nextDeferred].target->DoMessage(deferred[nextDeferred].message);
    }
    catch (...)
    {
        if (nextMessage < messages.size())
            ++nextMessage;
        else if (nextRecord < records.size())
            ++nextRecord;
        else
            ++nextDeferred;
        _Requeue(messages, nextMessage, records, nextRecord, deferred, nextDeferred);
        throw;
    }
    const auto delivered = static_cast<Uint32>(messages.size() + records.size() + deferred.size());
    mQueue.Recycle(messages);
    return delivered;
}

void cKWMessageServer::_Requeue(cKWMessageQueue::cBatch& messages, std::size_t firstMessage,
                                std::vector<KWTickMessage>& records, std::size_t firstRecord,
                                std::vector<cDeferred>& deferred, std::size_t firstDeferred)
{
    mQueue.ReturnFront(messages, firstMessage);
    cPXCriticalSectionLock lock(mQueueLock);
    if (firstRecord < records.size())
        mRecords.insert(mRecords.begin(), records.begin() + firstRecord, records.end());
    if (firstDeferred < deferred.size())
        mDeferred.insert(mDeferred.begin(),
                         std::make_move_iterator(deferred.begin() + firstDeferred),
                         std::make_move_iterator(deferred.end()));
}
