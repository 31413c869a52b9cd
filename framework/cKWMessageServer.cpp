#include "framework/cKWMessageServer.h"

#include "framework/cIKWMessage.h"
#include "framework/cKWFrameWork.h"

#include <algorithm>

cKWMessageServer::cKWMessageServer()
    : cKWMessageServer(kKWMessageServerSysServiceID, kKWMessageServerPriority)
{
}

cKWMessageServer::cKWMessageServer(Uint32 serviceId, Sint32 priority)
    : cKWSystemService(serviceId, priority)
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
    std::map<Uint32, cRegistrations> targets;
    std::vector<cPendingChange> pending;
    std::deque<cDeferred> deferred;
    {
        cPXCriticalSectionLock lock(mLock);
        targets.swap(mTargets);
        pending.swap(mPendingChanges);
        mbChangesWaiting = false;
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
    cRegistrations released;
    cPXCriticalSectionLock lock(mLock);
    cPendingChange change{add, type, std::move(registration)};
    if (mDeliveryDepth == 0)
    {
        // Earlier changes first, so that they keep their order.
        _ApplyWaitingChanges(released);
        _Apply(change, released);
        return true;
    }
    mPendingChanges.push_back(std::move(change));
    mbChangesWaiting = true;
    // The delivery may have ended meanwhile without seeing the flag: then apply them here.
    if (mDeliveryDepth == 0)
        _ApplyWaitingChanges(released);
    return true;
}

void cKWMessageServer::_Apply(const cPendingChange& change, cRegistrations& released)
{
    cRegistrations& list = mTargets[change.type];
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&change](const cRegistration& listed)
                                    { return listed.IsSame(change.registration); });
    if (change.add && found == list.end())
        list.push_back(change.registration);
    else if (!change.add && found != list.end())
    {
        released.push_back(std::move(*found));
        list.erase(found);
    }
    if (list.empty())
        mTargets.erase(change.type);
}

void cKWMessageServer::_ApplyWaitingChanges(cRegistrations& released)
{
    if (!mbChangesWaiting)
        return;
    std::vector<cPendingChange> pending;
    pending.swap(mPendingChanges);
    mbChangesWaiting = false;
    for (const cPendingChange& change : pending)
        _Apply(change, released);
}

void cKWMessageServer::_Collect(Uint32 type, bool records, cRegistrations& out) const
{
    const auto found = mTargets.find(type);
    if (found == mTargets.end())
        return;
    for (const cRegistration& registration : found->second)
    {
        if ((records ? registration.recordTarget.get() != nullptr
                     : registration.target.get() != nullptr))
            out.push_back(registration);
    }
}

// Each thread keeps the copies' storage of its finished deliveries, so that a delivery
// allocates nothing once the thread has run a few.
std::vector<cKWMessageServer::cRegistrations>& cKWMessageServer::cDelivery::_Spares()
{
    thread_local std::vector<cRegistrations> spares;
    return spares;
}

cKWMessageServer::cDelivery::cDelivery(cKWMessageServer& server, Uint32 type, bool records)
    : mServer(server)
{
    std::vector<cRegistrations>& spares = _Spares();
    if (!spares.empty())
    {
        mTargets.swap(spares.back());
        spares.pop_back();
    }
    cPXCriticalSectionLock lock(mServer.mLock);
    ++mServer.mDeliveryDepth;
    mServer._Collect(type, records, mTargets);
    if (type != kKWMessageTypeAll)
        mServer._Collect(kKWMessageTypeAll, records, mTargets);
}

cKWMessageServer::cDelivery::~cDelivery()
{
    // The lock is taken only when changes wait for the end of the outermost delivery.
    if (--mServer.mDeliveryDepth == 0 && mServer.mbChangesWaiting)
    {
        cRegistrations released;
        cPXCriticalSectionLock lock(mServer.mLock);
        if (mServer.mDeliveryDepth == 0)
            mServer._ApplyWaitingChanges(released);
    }
    mTargets.clear();
    _Spares().push_back(std::move(mTargets));
}

// Delivery

bool cKWMessageServer::Send(cIKWMessage* message)
{
    if (!message)
        return false;
    cKWRefPtr<cIKWMessage> held(message);
    cDelivery delivery(*this, message->GetType(), false);
    for (const cRegistration& registration : delivery.Targets())
        registration.target->DoMessage(message);
    return true;
}

bool cKWMessageServer::_SendRecord(KWTickMessage* record)
{
    if (!record)
        return false;
    cDelivery delivery(*this, record->type, true);
    for (const cRegistration& registration : delivery.Targets())
        registration.recordTarget->DoMessage(record);
    return true;
}

bool cKWMessageServer::Post(cIKWMessage* message, bool urgent)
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
        for (; nextMessage < messages.size(); ++nextMessage)
            Send(messages[nextMessage]);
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
    return static_cast<Uint32>(messages.size() + records.size() + deferred.size());
}

void cKWMessageServer::_Requeue(cKWMessageQueue::cBatch& messages, std::size_t firstMessage,
                                std::vector<KWTickMessage>& records, std::size_t firstRecord,
                                std::vector<cDeferred>& deferred, std::size_t firstDeferred)
{
    if (firstMessage < messages.size())
    {
        cKWMessageQueue::cBatch rest(std::make_move_iterator(messages.begin() + firstMessage),
                                     std::make_move_iterator(messages.end()));
        mQueue.ReturnFront(rest);
    }
    cPXCriticalSectionLock lock(mQueueLock);
    if (firstRecord < records.size())
        mRecords.insert(mRecords.begin(), records.begin() + firstRecord, records.end());
    if (firstDeferred < deferred.size())
        mDeferred.insert(mDeferred.begin(),
                         std::make_move_iterator(deferred.begin() + firstDeferred),
                         std::make_move_iterator(deferred.end()));
}
