/*
 * Puts a registry of exemplars, cohorts and queries through registration, segment scans, cohort
 * changes and query refreshes. The fixture sets up a framework, a message server and a fresh
 * registry for each test, with a log listening beside the registry for three message types. Tests
 * store binary records in the services' segment or build resources by hand, then register them
 * directly or by a scan message. Send hands its message over at once, while messages that the
 * registry and the resources raise wait in the queue until Delivered runs it. Results are read
 * back as instance numbers, in list order.
 */
#include "editors/properties/cVYRExemplarRegistry.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "tests/resdb/ExemplarFixture.h"
#include "util/cKWUnknownList.h"
#include "util/cKWVariant.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

// Records the messages that reach it.
class cRegistryMessageLog : public cKWRefCountOf<cIKWMessageTarget>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    bool DoMessage(cIKWMessage* message) override
    {
        seen.push_back({message->GetType(), message->GetData(1), message->GetData(2)});
        return true;
    }
    struct sSeen
    {
        Uint32 type;
        Uint32 group;
        Uint32 instance;
        // Lets EXPECT_EQ compare whole vectors of deliveries and std::count find one message among
        // others.
        bool operator==(const sSeen&) const = default;
    };
    std::vector<sSeen> seen;
};

class cRegistryFilter : public cKWRefCountOf<cIVYRExemplarQueryFilter>
{
public:
    // Made on the heap: the registry may keep it past the test's own scope.
    cRegistryFilter(Uint32 id, bool kept, bool live) : mID(id), mbKept(kept), mbLive(live)
    {
        mbHeap = true;
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 GetID() const override { return mID; }
    bool Matches(cIKWExemplar* exemplar) override
    {
        cKWPersistResourceKey key;
        exemplar->GetKey(key);
        // An empty match accepts every exemplar, which is what All relies on. Only the key is
        // handed over, so a test selects by type, group or instance and not by property.
        return !match || match(key);
    }
    bool IsKept() const override { return mbKept; }
    bool IsLive() const override { return mbLive; }

    std::function<bool(const cKWPersistResourceKey&)> match;

private:
    Uint32 mID;
    bool mbKept;
    bool mbLive;
};

cBytes _Value(Uint32 id, Uint32 value)
{
    return ValueProperty(id, 3, U32(value));
}

// Keeps the order of the list, so the comparisons below also check order. A null list gives an
// empty vector. Each element must answer to kKWExemplarIID, since its key is read straight away.
std::vector<Uint32> _Instances(cIKWUnknownList* list)
{
    std::vector<Uint32> instances;
    for (Uint32 index = 0; list && index < list->GetCount(); ++index)
    {
        cKWRefPtr<cIKWExemplar> exemplar;
        list->GetAt(index)->QueryInterface(kKWExemplarIID, exemplar.AsPPVoid());
        cKWPersistResourceKey key;
        exemplar->GetKey(key);
        instances.push_back(key.instance);
    }
    return instances;
}

class ExemplarRegistry : public ::testing::Test
{
protected:
    // The order matters: the framework is made global and holds the message server before the
    // registry is created and initialised. The log takes the registry notice and both change
    // messages, so a test that expects an empty delivery rules out all three.
    ExemplarRegistry() : services(frameWork)
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        messages->Init();
        for (Uint32 type : {kVYRMessageExemplarRegistryChanged, kKWMessageCohortChanged,
                            kKWMessageExemplarChanged})
            messages->AddTarget(&log, type);
        registry.Attach(static_cast<cVYRExemplarRegistry*>(
            static_cast<cIKWSystemService*>(cVYRExemplarRegistry::Create())));
        // Gives the smart pointer a reference of its own, which Reset gives up in the destructor.
        registry->AddRef();
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return from the function
        // and cannot be used in a constructor or destructor.
        EXPECT_TRUE(registry->Init());
    }
    // Takes things down in reverse: the registry shuts down while the message server and the
    // global framework pointer are still in place, and that pointer is cleared last.
    ~ExemplarRegistry() override
    {
        EXPECT_TRUE(registry->Shutdown());
        registry.Reset();
        messages->Shutdown();
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
    }

    // Hands the message to the registry through the message server, as a sender would.
    void Send(Uint32 type, Uint32 data1, Uint32 data2)
    {
        // Data 1 and 2 are the same slots the log reads as group and instance. For a scan message
        // they carry the segment's number and whether to give notice.
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetData(1, data1);
        message->SetData(2, data2);
        messages->Send(message);
    }
    std::vector<cRegistryMessageLog::sSeen> Delivered()
    {
        // Send may already have put its own message in the log, so that is dropped first and only
        // what the queue delivers is returned. That is why the cohort message sent by hand for
        // instance 9 below does not show up in its expected list.
        log.seen.clear();
        messages->ProcessQueue(100);
        return log.seen;
    }
    std::vector<Uint32> All()
    {
        // Id 0 and not kept, so the registry stores nothing and All can be called repeatedly. A
        // kept filter would be refused the second time, its id being taken.
        cKWRefPtr<cRegistryFilter> all(new cRegistryFilter(0, false, false));
        cKWRefPtr<cIKWUnknownList> list;
        EXPECT_TRUE(registry->RunQuery(all, list.AsOutParam()));
        return _Instances(list);
    }

    // Members are built in this order and destroyed in reverse. The framework must come before the
    // services, which are constructed with it.
    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cExemplarServices services;
    cRegistryMessageLog log;
    cKWRefPtr<cVYRExemplarRegistry> registry;
};

// The notice carries no key: both data values are 0, so a receiver learns that something changed
// but not what.
constexpr cRegistryMessageLog::sSeen kRegistryChanged{kVYRMessageExemplarRegistryChanged, 0, 0};

} // namespace

TEST_F(ExemplarRegistry, RefusesASecondResourceOfAKnownKey)
{
    services.segment->Put(ExemplarKey(1), BinaryRecord("EQZB1###", {}, 1, {_Value(1, 1)}));
    auto exemplar = services.GetExemplar(ExemplarKey(1));
    ASSERT_TRUE(exemplar);
    EXPECT_TRUE(registry->RegisterExemplar(exemplar, false));
    EXPECT_FALSE(registry->RegisterExemplar(exemplar, false));
    cKWRefPtr<cKWExemplar> reloaded(new cKWExemplar);
    reloaded->SetKey(ExemplarKey(1));
    // Asks for a notice, yet the empty delivery at the end shows that a refused registration
    // raises none. The key decides, not the object: this is a different object from the one
    // registered.
    EXPECT_FALSE(registry->RegisterExemplar(reloaded, true));
    EXPECT_EQ(All(), std::vector<Uint32>{1});
    // Only the first object is in the list: the other's key goes, but the call fails.
    EXPECT_FALSE(registry->UnregisterExemplar(reloaded, false));
    // The key went with the call above, so even the object that was registered is now refused.
    EXPECT_FALSE(registry->UnregisterExemplar(exemplar, false));
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(ExemplarRegistry, ASegmentScanNotifiesOnlyWhenItAddedExemplars)
{
    services.segment->Put(CohortKey(1), BinaryRecord("CQZB1###", {}, 1, {_Value(1, 1)}));
    services.segment->Put(CohortKey(2), BinaryRecord("CQZB1###", CohortKey(1), 0, {}));
    cKWRefPtr<cRegistryFilter> live(new cRegistryFilter(7, true, true));
    ASSERT_TRUE(registry->AddQuery(live));

    // Asks for a notice, but the scan finds two cohorts and no exemplar, so none is given.
    Send(kVYRMessageRegistryScanSegment, 1, 1);
    EXPECT_TRUE(Delivered().empty());
    // Refused because the scan has already registered this cohort, which proves that the quiet
    // scan did its work.
    EXPECT_FALSE(registry->RegisterCohort(services.GetCohort(CohortKey(2))));

    services.segment->Put(ExemplarKey(3), BinaryRecord("EQZB1###", CohortKey(2), 0, {}));
    // Neither an exemplar nor a cohort by type. The scan has to pass over it, and All then lists
    // instance 3 alone.
    services.segment->Put({0x12345678, 1, 4}, cBytes{1, 2, 3});
    // This time an exemplar is added, but data 2 is 0, so the registry stays silent.
    Send(kVYRMessageRegistryScanSegment, 1, 0);
    EXPECT_TRUE(Delivered().empty());
    EXPECT_EQ(All(), std::vector<Uint32>{3});
    // The kept query was not run without the notice.
    cKWRefPtr<cIKWUnknownList> stored;
    ASSERT_TRUE(registry->GetQueryResult(7, stored.AsOutParam()));
    EXPECT_EQ(stored->GetCount(), 0u);

    services.segment->Put(ExemplarKey(5), BinaryRecord("EQZB1###", {}, 0, {}));
    Send(kVYRMessageRegistryScanSegment, 1, 1);
    EXPECT_EQ(Delivered(), std::vector<cRegistryMessageLog::sSeen>{kRegistryChanged});
    // The list fetched before the scan is refilled in place, so its holder sees the new result
    // without asking again. Instance 3 comes in with 5, and appears once although the segment was
    // scanned repeatedly.
    EXPECT_EQ(_Instances(stored), (std::vector<Uint32>{3, 5}));
    // The services have no segment 99, so there is nothing to scan and the call fails.
    EXPECT_FALSE(registry->RegisterSegment(99, true));
}

TEST_F(ExemplarRegistry, UnregisteringACohortHandsItsChildrenToItsParent)
{
    // Builds the chain 1, 2, 3 with exemplar 4 also under 2. Removing 2 must therefore move one
    // cohort and one exemplar up to 1.
    cKWRefPtr<cKWCohort> top(new cKWCohort), middle(new cKWCohort), child(new cKWCohort);
    top->SetKey(CohortKey(1));
    middle->SetKey(CohortKey(2));
    child->SetKey(CohortKey(3));
    middle->SetParentCohort(top, false);
    child->SetParentCohort(middle, false);
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
    exemplar->SetKey(ExemplarKey(4));
    exemplar->SetParentCohort(middle, false);
    for (cIKWCohort* cohort : {top.get(), middle.get(), child.get()})
        ASSERT_TRUE(registry->RegisterCohort(cohort));
    ASSERT_TRUE(registry->RegisterExemplar(exemplar, false));

    EXPECT_TRUE(registry->UnregisterCohort(middle, true));
    EXPECT_EQ(child->GetParentCohort(), top.get());
    EXPECT_EQ(exemplar->GetParentCohort(), top.get());
    EXPECT_FALSE(registry->UnregisterCohort(middle, true));
    // Without a parent of its own, its children lose theirs.
    EXPECT_TRUE(registry->UnregisterCohort(top, false));
    EXPECT_EQ(child->GetParentCohort(), nullptr);
    EXPECT_EQ(exemplar->GetParentCohort(), nullptr);
    const auto seen = Delivered();
    // Counted and not compared as a list, because the log also takes the change messages. Of the
    // three calls, the first gives the notice, the second is refused and the third did not ask for
    // one.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), kRegistryChanged), 1);
}

TEST_F(ExemplarRegistry, ACohortChangeSpreadsOneLevelPerDelivery)
{
    // An id that none of the records holds, so finding it further down proves that it was
    // inherited.
    constexpr Uint32 kAdded = 0x77;
    services.segment->Put(CohortKey(1), BinaryRecord("CQZB1###", {}, 0, {}));
    services.segment->Put(CohortKey(2), BinaryRecord("CQZB1###", CohortKey(1), 0, {}));
    services.segment->Put(ExemplarKey(3), BinaryRecord("EQZB1###", CohortKey(2), 0, {}));
    // A cohort of another type but the same group and instance as the top one.
    services.segment->Put({kKWExemplarType, 0x200, 9}, BinaryRecord("EQZB1###", {}, 0, {}));
    // Shares group 0x200 and instance 9 with the exemplar record above and differs in type alone.
    // Exemplar 10 is its child.
    services.segment->Put(CohortKey(9), BinaryRecord("CQZB1###", {}, 0, {}));
    services.segment->Put(ExemplarKey(10), BinaryRecord("EQZB1###", CohortKey(9), 0, {}));
    Send(kVYRMessageRegistryScanSegment, 1, 0);
    auto top = services.GetCohort(CohortKey(1));
    auto middle = services.GetCohort(CohortKey(2));
    auto exemplar = services.GetExemplar(ExemplarKey(3));
    auto other = services.GetExemplar(ExemplarKey(10));
    // Empties the queue of whatever loading and scanning left, so the lists below start from
    // nothing.
    Delivered();

    const cKWVariant five(Uint32{5});
    ASSERT_TRUE(top->GetPropertySet()->AddPropertyValue(kAdded, &five, true));
    // The change reaches the children by message and not by the call itself. Three deliveries
    // follow: cohort 1 refreshes cohort 2, cohort 2 refreshes exemplar 3, and last the exemplar
    // reports its own change.
    EXPECT_FALSE(middle->GetPropertySet()->HasProperty(kAdded));
    // The top cohort's own message reaches the registry, which refreshes the middle one; the
    // middle one's message waits for the next delivery.
    EXPECT_EQ(Delivered(),
              (std::vector<cRegistryMessageLog::sSeen>{{kKWMessageCohortChanged, 0x200, 1}}));
    EXPECT_TRUE(middle->GetPropertySet()->HasProperty(kAdded));
    EXPECT_FALSE(exemplar->GetPropertySet()->HasProperty(kAdded));
    EXPECT_EQ(Delivered(),
              (std::vector<cRegistryMessageLog::sSeen>{{kKWMessageCohortChanged, 0x200, 2}}));
    Uint32 value = 0;
    EXPECT_TRUE(GetPropertyUint32(exemplar->GetPropertySet(), kAdded, value));
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(Delivered(),
              (std::vector<cRegistryMessageLog::sSeen>{{kKWMessageExemplarChanged, 0x100, 3}}));

    // The type is not compared: group and instance name the parent.
    Send(kKWMessageCohortChanged, 0x200, 9);
    EXPECT_EQ(Delivered(),
              (std::vector<cRegistryMessageLog::sSeen>{{kKWMessageExemplarChanged, 0x100, 10}}));
}

TEST_F(ExemplarRegistry, QueriesAreKeptByIdAndLiveOnesFollowTheRegistry)
{
    for (Uint32 instance : {1u, 2u, 3u})
        services.segment->Put(ExemplarKey(instance), BinaryRecord("EQZB1###", {}, 0, {}));
    const auto odd = [](const cKWPersistResourceKey& key) { return key.instance % 2 == 1; };
    cKWRefPtr<cRegistryFilter> noId(new cRegistryFilter(0, true, true));
    cKWRefPtr<cRegistryFilter> notKept(new cRegistryFilter(4, false, true));
    cKWRefPtr<cRegistryFilter> live(new cRegistryFilter(5, true, true));
    cKWRefPtr<cRegistryFilter> stored(new cRegistryFilter(6, true, false));
    for (cRegistryFilter* filter : {noId.get(), notKept.get(), live.get(), stored.get()})
        filter->match = odd;

    // Id 0 is refused, and so is a filter that is not kept: AddQuery takes only queries that can
    // be found again by id.
    EXPECT_FALSE(registry->AddQuery(noId));
    EXPECT_FALSE(registry->AddQuery(notKept));
    ASSERT_TRUE(registry->AddQuery(live));
    EXPECT_FALSE(registry->AddQuery(live));
    registry->RegisterExemplar(services.GetExemplar(ExemplarKey(1)), false);
    registry->RegisterExemplar(services.GetExemplar(ExemplarKey(2)), false);

    cKWRefPtr<cIKWUnknownList> liveResult;
    ASSERT_TRUE(registry->GetQueryResult(5, liveResult.AsOutParam()));
    // Both exemplars were registered without a notice, so even the live query has not run yet.
    EXPECT_EQ(liveResult->GetCount(), 0u);
    // No query can have id 0, since AddQuery refuses it; here it refreshes the live query. Of
    // instances 1 and 2 only the odd one passes.
    EXPECT_TRUE(registry->RefreshQuery(0));
    EXPECT_EQ(_Instances(liveResult), std::vector<Uint32>{1});

    // Kept but not live: stored with an empty list, the answer filled directly.
    cKWRefPtr<cIKWUnknownList> answer;
    ASSERT_TRUE(registry->RunQuery(stored, answer.AsOutParam()));
    EXPECT_EQ(_Instances(answer), std::vector<Uint32>{1});
    cKWRefPtr<cIKWUnknownList> storedResult;
    ASSERT_TRUE(registry->GetQueryResult(6, storedResult.AsOutParam()));
    EXPECT_EQ(storedResult->GetCount(), 0u);
    // The first run stored the filter under id 6, so a second run with it is refused as a
    // duplicate.
    EXPECT_FALSE(registry->RunQuery(stored, answer.AsOutParam()));

    // With a notice asked for, the live list follows within the call, before any queue is run. The
    // stored query keeps its old list until it is refreshed by id.
    registry->RegisterExemplar(services.GetExemplar(ExemplarKey(3)), true);
    EXPECT_EQ(_Instances(liveResult), (std::vector<Uint32>{1, 3}));
    EXPECT_EQ(storedResult->GetCount(), 0u);
    EXPECT_TRUE(registry->RefreshQuery(6));
    EXPECT_EQ(_Instances(storedResult), (std::vector<Uint32>{1, 3}));
    EXPECT_FALSE(registry->RefreshQuery(8));
    EXPECT_TRUE(registry->RemoveQuery(5));
    EXPECT_FALSE(registry->RemoveQuery(5));
    EXPECT_FALSE(registry->GetQueryResult(5, liveResult.AsOutParam()));
    EXPECT_FALSE(registry->RunQuery(nullptr, answer.AsOutParam()));
}
