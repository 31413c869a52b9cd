#pragma once

#include "framework/KWTickMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWWinMsgTarget.h"
#include "framework/cKWMessageQueue.h"
#include "framework/cKWSystemService.h"
#include "util/cPXCriticalSection.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <vector>

// The default message server, a system service that drains its queue on every per-frame run.
// Registrations hold a reference to their target until they are removed or the server stops.
// A delivery reads the table of targets without the server's lock and calls the targets
// outside it, so targets may register, remove themselves or others, send and post while they
// are called; such registration changes reach the deliveries that begin after them, also those
// nested in the delivery under way, while the tables older deliveries still read are kept until
// no delivery runs. A message sent is lent to the targets: the sender's reference keeps it
// alive.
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

    // What deliveries read without the lock: a change builds a new table from the server's
    // registrations, and one that deliveries may still read is let go of once none runs. The
    // targets it lists live as long as it does: the registrations hold them, and one taken out
    // while the table was the newest goes with the table.
    struct cTable
    {
        // A type's own targets, then type 0's: views into the table's two lists, so that a
        // table is a few blocks however many types it lists.
        struct cTargets
        {
            Uint32 type = 0;
            std::span<cIKWMessageTarget* const> targets;
            std::span<cIKWWinMsgTarget* const> recordTargets;
        };
        std::vector<cTargets> byType; // in the order of types
        cTargets allTypes;            // type 0's alone, for the types no one else asks for
        // The targets looked up last, which name their own type, and the type looked up last
        // that has none of its own, so that sends of one type skip the search. Any thread may
        // store them: each is on its own true of this table.
        mutable std::atomic<const cTargets*> lastTargets{&allTypes};
        mutable std::atomic<Uint32> lastWithoutOwn{kKWMessageTypeAll};

        const cTargets& For(Uint32 type) const
        {
            const cTargets* last = lastTargets.load(std::memory_order_relaxed);
            if (last->type == type)
                return *last;
            if (lastWithoutOwn.load(std::memory_order_relaxed) == type)
                return allTypes;
            const auto found = std::lower_bound(byType.begin(), byType.end(), type,
                                                [](const cTargets& targets, Uint32 wanted)
                                                { return targets.type < wanted; });
            if (found == byType.end() || found->type != type)
            {
                lastWithoutOwn.store(type, std::memory_order_relaxed);
                return allTypes;
            }
            lastTargets.store(&*found, std::memory_order_relaxed);
            return *found;
        }
        void Index(const std::map<Uint32, cRegistrations>& registrations);

        std::vector<cRegistration> departed;

    private:
        std::vector<cIKWMessageTarget*> mTargets;
        std::vector<cIKWWinMsgTarget*> mRecordTargets;
    };

    // One delivery: while it lasts, changes wait and the table it reads stays. On destruction,
    // also when a target throws, it ends and applies what waits.
    class cDelivery
    {
    public:
        explicit cDelivery(cKWMessageServer& server) : mServer(server), mbOwner(server._Enter()) {}
        ~cDelivery() { mServer._Leave(mbOwner); }
        cDelivery(const cDelivery&) = delete;
        cDelivery& operator=(const cDelivery&) = delete;
        // A run of messages of a few types, one after another, looks each type's targets up
        // once per table.
        const cTable::cTargets& Targets(Uint32 type) const
        {
            const cTable* table = mServer.mTable.load();
            if (table != mpTable)
            {
                mpTable = table;
                mKnown = 0;
                mNextSlot = 0;
            }
            for (Uint32 i = 0; i < mKnown; ++i)
                if (mTypes[i] == type)
                    return *mpTargets[i];
            const cTable::cTargets& targets = table->For(type);
            mTypes[mNextSlot] = type;
            mpTargets[mNextSlot] = &targets;
            mNextSlot = (mNextSlot + 1) % kKnownTypes;
            mKnown = std::min(mKnown + 1, kKnownTypes);
            return targets;
        }
        // Whether changes wait for the end of the message under way; the table changes only
        // with them.
        bool ChangesWaiting() const
        {
            return mServer.mbChangesWaiting.load(std::memory_order_relaxed);
        }
        // Lets the changes made meanwhile apply before the next message, as between sends; the
        // tables looked up before may be gone after it.
        void Renew();

    private:
        static constexpr Uint32 kKnownTypes = 4;

        cKWMessageServer& mServer;
        bool mbOwner;
        mutable const cTable* mpTable = nullptr;
        mutable Uint32 mKnown = 0;
        mutable Uint32 mNextSlot = 0;
        mutable Uint32 mTypes[kKnownTypes];
        mutable const cTable::cTargets* mpTargets[kKnownTypes];
    };

    // The framework list whose runs drain the queue.
    virtual bool _JoinFrameWorkList();
    virtual void _LeaveFrameWorkList();

private:
    bool _Change(bool add, Uint32 type, cRegistration registration);
    // Under the lock; a registration taken out goes with the newest table, which lists it.
    void _Apply(const cPendingChange& change);
    // Under the lock; what it takes off goes to released, to be let go of outside the lock.
    void _ApplyWaitingChanges(std::vector<std::unique_ptr<const cTable>>& released);
    void _Publish(std::unique_ptr<cTable> table,
                  std::vector<std::unique_ptr<const cTable>>& released);
    // A delivery begins and ends; true when it counts on the owner's own depth.
    bool _Enter();
    void _Leave(bool owner);
    void _ApplyAfterDelivery();
    // Before a delivery begins: the waiting registration changes apply, even while an outer
    // delivery runs, so that a target registered by a caller reaches the sends nested in it.
    void _ApplyBeforeDelivery();
    // Under the lock: whether no delivery runs on any thread.
    bool _NoDeliveryRuns() const;
    // Delivers the batch's messages from next, the first it holds, on, in order, letting each go
    // once delivered; next follows, also when a target throws.
    static void _DeliverBatch(cDelivery& delivery, cKWMessageQueue::cBatch& messages,
                              std::size_t& next);
    void _ReleaseEverything();
    // Puts back, in front, what a run took but did not deliver.
    void _Requeue(cKWMessageQueue::cBatch& messages, std::size_t firstMessage,
                  std::vector<KWTickMessage>& records, std::size_t firstRecord,
                  std::vector<cDeferred>& deferred, std::size_t firstDeferred);

    // The first lock guards the registrations, the owned table, the waiting changes and the
    // tables let go of.
    mutable cPXCriticalSection mLock;
    std::map<Uint32, cRegistrations> mRegistrations;
    std::unique_ptr<cTable> mOwnedTable;
    std::vector<cPendingChange> mPendingChanges;
    std::vector<std::unique_ptr<const cTable>> mRetiredTables;
    // The table and the delivery depths are sequentially consistent: a delivery raises a depth
    // before it reads the table, a change publishes its table before it reads the depths, so a
    // table some delivery has read is never let go of while it runs, and a change waiting for a
    // delivery that has just ended is never missed. The thread that made the server counts its
    // deliveries in a depth of its own without a locked instruction; a change on another thread
    // then orders that depth with the process barrier before it reads it.
    std::atomic<const cTable*> mTable;
    std::atomic<Uint32> mDeliveryDepth{0};
    std::atomic<Uint32> mOwnerDepth{0};
    // Null without the process barrier: then every thread counts in the shared depth.
    const void* const mOwner;
    std::atomic<bool> mbChangesWaiting{false};

    cKWMessageQueue mQueue;
    // Guards the deferred pairs and the records.
    mutable cPXCriticalSection mQueueLock;
    std::deque<cDeferred> mDeferred;
    std::deque<KWTickMessage> mRecords;
    bool mbListed = false;
};
