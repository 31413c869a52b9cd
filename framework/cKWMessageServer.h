#pragma once

#include "framework/KWTickMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWWinMsgTarget.h"
#include "framework/cKWMessageQueue.h"
#include "framework/cKWSystemService.h"

#include <atomic>
#include <deque>
#include <map>
#include <vector>

// The default message server, a system service that drains its queue on every per-frame run.
// Registrations hold a reference to their target until they are removed or the server stops.
// A delivery calls the targets outside the server's lock, over a copy of the registrations
// taken under it, so targets may register, remove themselves or others, send and post while
// they are called; such registration changes wait until no delivery runs.
class cKWMessageServer : public cKWSystemService, public cIKWMessageServer
{
public:
    cKWMessageServer();
    ~cKWMessageServer() override;
    cKWMessageServer(const cKWMessageServer&) = delete;
    cKWMessageServer& operator=(const cKWMessageServer&) = delete;

    // Answers the message server's id and the system service's ids.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    // Init joins the framework's per-frame list, Shutdown leaves it and lets go of every
    // registration and queued message.
    bool Init() override;
    bool Shutdown() override;
    bool OnIdle(Uint32 passCount) override;

    bool Send(cIKWMessage* message) override;
    bool Post(cIKWMessage* message, bool urgent) override;
    bool AddTarget(cIKWMessageTarget* target, Uint32 type) override;
    bool RemoveTarget(cIKWMessageTarget* target, Uint32 type) override;
    bool PostToTarget(cIKWMessage* message, cIKWMessageTarget* target) override;
    Uint32 ProcessQueue(Uint32 maxMessages) override;
    Uint32 GetQueueLength() const override;

protected:
    cKWMessageServer(Uint32 serviceId, Sint32 priority);

    // The tick server's plain records travel through the same registrations and queue.
    bool _SendRecord(KWTickMessage* record);
    bool _PostRecord(const KWTickMessage& record, bool urgent);
    bool _AddRecordTarget(cIKWWinMsgTarget* target, Uint32 type);
    bool _RemoveRecordTarget(cIKWWinMsgTarget* target, Uint32 type);

    // One registration: either a message target or a record target.
    struct cRegistration
    {
        cKWRefPtr<cIKWMessageTarget> target;
        cKWRefPtr<cIKWWinMsgTarget> recordTarget;
        bool IsSame(const cRegistration& other) const
        {
            return target == other.target && recordTarget == other.recordTarget;
        }
    };
    using cRegistrations = std::vector<cRegistration>;
    struct cPendingChange
    {
        bool add;
        Uint32 type;
        cRegistration registration;
    };
    struct cDeferred
    {
        cKWRefPtr<cIKWMessage> message;
        cKWRefPtr<cIKWMessageTarget> target;
    };

    // One delivery: it takes the copy of the registrations of a type and then of type 0 under
    // the lock, and on destruction, also when a target throws, ends the delivery.
    class cDelivery
    {
    public:
        cDelivery(cKWMessageServer& server, Uint32 type, bool records);
        ~cDelivery();
        cDelivery(const cDelivery&) = delete;
        cDelivery& operator=(const cDelivery&) = delete;
        const cRegistrations& Targets() const { return mTargets; }

    private:
        static std::vector<cRegistrations>& _Spares();

        cKWMessageServer& mServer;
        cRegistrations mTargets;
    };

    // The framework list whose runs drain the queue.
    virtual bool _JoinFrameWorkList();
    virtual void _LeaveFrameWorkList();

private:
    bool _Change(bool add, Uint32 type, cRegistration registration);
    // Under the lock; what leaves the lists goes to released, to be let go of outside it.
    void _Apply(const cPendingChange& change, cRegistrations& released);
    void _ApplyWaitingChanges(cRegistrations& released);
    void _Collect(Uint32 type, bool records, cRegistrations& out) const;
    void _ReleaseEverything();
    // Puts back, in front, what a run took but did not deliver.
    void _Requeue(cKWMessageQueue::cBatch& messages, std::size_t firstMessage,
                  std::vector<KWTickMessage>& records, std::size_t firstRecord,
                  std::vector<cDeferred>& deferred, std::size_t firstDeferred);

    // The first lock guards the registrations, the waiting changes and the delivery depth.
    mutable cPXCriticalSection mLock;
    std::map<Uint32, cRegistrations> mTargets;
    std::vector<cPendingChange> mPendingChanges;
    // Raised under the lock, lowered without it at the end of a delivery; both are sequentially
    // consistent so that a change waiting for a delivery that has just ended is never missed.
    std::atomic<Uint32> mDeliveryDepth{0};
    std::atomic<bool> mbChangesWaiting{false};

    cKWMessageQueue mQueue;
    // Guards the deferred pairs and the records.
    mutable cPXCriticalSection mQueueLock;
    std::deque<cDeferred> mDeferred;
    std::deque<KWTickMessage> mRecords;
    bool mbListed = false;
};
