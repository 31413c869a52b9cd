/*
 * Drives the tick message server, which delivers two kinds of traffic: plain KWTickMessage records
 * and reference-counted message objects, each kind reaching only targets of its own kind. Send
 * delivers before it returns, while Post queues until ProcessQueue or the framework's tick drains
 * the queue. Targets register under a type, and type 0 stands for every type and is served after
 * the type's own targets. The tests log the names or types their targets receive and compare the
 * whole sequence, so a missing, repeated or misplaced delivery fails.
 */
#include "framework/KWSystemServices.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWTickMessageServer.h"
#include "tests/framework/MessageTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr Uint32 kTypeA = 0x7e573001;
constexpr Uint32 kTypeB = 0x7e573002;
// Passed to ProcessQueue where a test expects the whole queue to be drained in one call.
constexpr Uint32 kEverything = 0xffffffffu;

} // namespace

TEST(TickMessageServer, RecordsReachRecordTargetsInOrderAndCarryTheirAnswersBack)
{
    cKWRefPtr<cKWTickMessageServer> server(new cKWTickMessageServer());
    cKWRefPtr<cTestRecordTarget> first(new cTestRecordTarget("first"));
    cKWRefPtr<cTestRecordTarget> second(new cTestRecordTarget("second"));
    cKWRefPtr<cTestRecordTarget> everything(new cTestRecordTarget("all"));
    cKWRefPtr<cTestTarget> messageTarget(new cTestTarget("message"));
    cIKWTickMessageServer* tick = server;
    // Registered first but under type 0, so it still hears the record after both type A targets.
    tick->AddTarget(everything, 0);
    tick->AddTarget(first, kTypeA);
    tick->AddNotification(second, kTypeA);
    // A repeated registration changes nothing: first is heard once below, and a single
    // RemoveTarget later takes it off entirely.
    tick->AddTarget(first, kTypeA);
    tick->AddTarget(messageTarget, kTypeA);

    std::vector<std::string> order;
    // The two callbacks show order as well as sharing: first sets data1 to 1 and second adds 1,
    // giving 2. In the opposite order the result would be 1.
    first->onRecord = [&](KWTickMessage* record)
    {
        order.push_back("first");
        record->data1 = 1;
    };
    second->onRecord = [&](KWTickMessage* record)
    {
        order.push_back("second");
        record->data1 += 1;
        record->data2 = reinterpret_cast<std::uintptr_t>(&order);
    };
    everything->onRecord = [&](KWTickMessage*) { order.push_back("all"); };

    KWTickMessage record{kTypeA, 0, 0, 0};
    EXPECT_TRUE(tick->Send(&record));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "all"}));
    EXPECT_EQ(record.data1, 2u) << "the sender reads what the receivers wrote";
    EXPECT_EQ(reinterpret_cast<std::vector<std::string>*>(record.data2), &order);
    EXPECT_TRUE(messageTarget->types.empty()) << "records go to record targets only";
    // The cast selects the record overload of Send, which answers false for null.
    EXPECT_FALSE(tick->Send(static_cast<KWTickMessage*>(nullptr)));

    cKWRefPtr<cKWMessage> message = KWCreateMessage(kTypeA);
    EXPECT_TRUE(tick->Send(message.get()));
    EXPECT_EQ(messageTarget->types, std::vector<Uint32>{kTypeA});
    EXPECT_EQ(order.size(), 3u) << "messages go to message targets only";

    // AddNotification and RemoveNotification work on the same lists as the target calls, so after
    // these two removals only the type 0 target is left.
    tick->RemoveTarget(first, kTypeA);
    tick->RemoveNotification(second, kTypeA);
    order.clear();
    tick->Send(&record);
    EXPECT_EQ(order, (std::vector<std::string>{"all"}));
}

TEST(TickMessageServer, PostedRecordsAreCopiesDeliveredWithTheQueue)
{
    cKWRefPtr<cKWTickMessageServer> server(new cKWTickMessageServer());
    cKWRefPtr<cTestRecordTarget> target(new cTestRecordTarget("t"));
    cKWRefPtr<cTestTarget> messageTarget(new cTestTarget("m"));
    cIKWTickMessageServer* tick = server;
    tick->AddTarget(target, kTypeA);
    tick->AddTarget(target, kTypeB);
    tick->AddTarget(messageTarget, kTypeA);

    KWTickMessage record{kTypeA, 5, 0, 0};
    EXPECT_TRUE(tick->Post(record, false));
    // Changing the record after each post shows that the queue took a copy: the deliveries below
    // still carry types A and B, and never the last type written here.
    record.type = kTypeB;
    // The true flag puts this record ahead of those already waiting, so B is delivered before the
    // A posted earlier.
    EXPECT_TRUE(tick->MessagePost(record, true));
    record.type = 0x7e573099;
    // The temporary pointer is gone at the end of this statement, so the queue must hold its own
    // reference to the message.
    tick->Post(KWCreateMessage(kTypeA).get(), false);
    EXPECT_EQ(tick->GetQueueLength(), 3u);
    EXPECT_TRUE(target->types.empty());

    std::vector<std::uintptr_t> words;
    target->onRecord = [&](KWTickMessage* seen) { words.push_back(seen->data1); };
    // The count covers both kinds, two records and one message.
    EXPECT_EQ(tick->ProcessQueue(kEverything), 3u);
    EXPECT_EQ(target->types, (std::vector<Uint32>{kTypeB, kTypeA}));
    EXPECT_EQ(words, (std::vector<std::uintptr_t>{5, 5}));
    EXPECT_EQ(messageTarget->types, std::vector<Uint32>{kTypeA});
}

TEST(TickMessageServer, DrainsOnTheTickListOnly)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    auto* server = new cKWTickMessageServer();
    ASSERT_TRUE(frameWork.AddSystemService(server));
    EXPECT_EQ(KWGetCachedTickMessageServer(), static_cast<cIKWTickMessageServer*>(server));
    cKWRefPtr<cIKWTickMessageServer> notification;
    EXPECT_TRUE(GetNotificationService(notification));
    EXPECT_EQ(notification.get(), static_cast<cIKWTickMessageServer*>(server));
    notification.Reset();
    // The server is initialised directly; the framework's own Init is not run in this test.
    ASSERT_TRUE(server->Init());

    cKWRefPtr<cTestTarget> target(new cTestTarget("t"));
    server->AddTarget(target, kTypeA);
    // Reaches the target although it is registered for type A only. It is posted before the type A
    // message and yet arrives after it, as the expected order below shows.
    server->PostToTarget(KWCreateMessage(kTypeB).get(), target);
    server->Post(KWCreateMessage(kTypeA).get(), false);
    // Runs one pass fewer than the tick period, so the queue must still be full. The single Tick
    // after the loop completes the period and drains it.
    for (Uint32 pass = 1; pass < kKWDefaultTickPeriod; ++pass)
        frameWork.Tick();
    EXPECT_TRUE(target->types.empty()) << "per-frame passes leave the queue alone";
    frameWork.Tick();
    EXPECT_EQ(target->types, (std::vector<Uint32>{kTypeA, kTypeB}));
    server->Shutdown();
    KWSetFrameWork(nullptr);
}

TEST(TickMessageServer, IsCreatedByClassIdAndAnswersBothServerIds)
{
    void* out = nullptr;
    ASSERT_TRUE(
        KWGetCOMDirector()->GetClassObject(kKWTickMessageServerCID, kKWTickMessageServerIID, &out));
    cKWRefPtr<cIKWTickMessageServer> tick;
    // The director hands the object out with a reference already counted. Attach takes that one
    // over, where an ordinary assignment would add another and leak the object.
    tick.Attach(static_cast<cIKWTickMessageServer*>(out));
    void* plain = nullptr;
    ASSERT_TRUE(tick->QueryInterface(kKWMessageServerIID, &plain));
    cKWRefPtr<cIKWMessageServer> server;
    server.Attach(static_cast<cIKWMessageServer*>(plain));
    cKWRefPtr<cTestTarget> target(new cTestTarget("t"));
    // Registers through the plain interface and sends through the tick interface, so delivery
    // proves that both lead to the same table.
    server->AddTarget(target, kTypeA);
    tick->Send(KWCreateMessage(kTypeA).get());
    EXPECT_EQ(target->types.size(), 1u) << "both interfaces share one set of registrations";

    void* service = nullptr;
    ASSERT_TRUE(tick->QueryInterface(kKWSystemServiceIID, &service));
    EXPECT_EQ(static_cast<cIKWSystemService*>(service)->GetServiceID(),
              kKWTickMessageServerSysServiceID);
    // This raw pointer came with a reference from QueryInterface and no cKWRefPtr owns it, so it
    // is released by hand.
    static_cast<cIKWSystemService*>(service)->Release();
}

TEST(TickMessageServer, ARecordTargetThatRemovesItselfAndOthersDuringADeliveryIsSafe)
{
    cKWRefPtr<cKWTickMessageServer> server(new cKWTickMessageServer());
    cIKWTickMessageServer* tick = server;
    int deaths = 0;
    // The server holds the only references.
    auto* self = new cTestRecordTarget("self", &deaths);
    auto* victim = new cTestRecordTarget("victim", &deaths);
    auto* all = new cTestRecordTarget("all", &deaths);
    self->onRecord = [&](KWTickMessage*)
    {
        // Removing self while its own callback runs must not destroy it yet, since that would also
        // destroy the lambda being executed. The delivery keeps all three targets alive until it
        // ends, hence no deaths at this point.
        tick->RemoveTarget(self, kTypeA);
        tick->RemoveTarget(victim, kTypeA);
        tick->RemoveTarget(all, 0);
        EXPECT_EQ(deaths, 0);
    };
    std::vector<std::string> heard;
    victim->onRecord = [&](KWTickMessage*) { heard.push_back("victim"); };
    all->onRecord = [&](KWTickMessage*) { heard.push_back("all"); };
    tick->AddTarget(self, kTypeA);
    tick->AddTarget(victim, kTypeA);
    tick->AddTarget(all, 0);
    tick->Post(KWTickMessage{kTypeA, 0, 0, 0}, false);
    EXPECT_EQ(tick->ProcessQueue(kEverything), 1u);
    // Targets removed during a delivery still receive that record; the removal counts from the
    // next one.
    EXPECT_EQ(heard, (std::vector<std::string>{"victim", "all"})) << "removed during the delivery";
    EXPECT_EQ(deaths, 3) << "every one goes once the delivery is over";
    KWTickMessage again{kTypeA, 0, 0, 0};
    // Send answers true even when no target is left to hear the record.
    EXPECT_TRUE(tick->Send(&again));
}

// Message and record targets of several types share the table's lists: each type reaches its
// own of the right kind, then type 0's, also after registrations come and go.
TEST(TickMessageServer, EachTypeReachesItsOwnTargetsOfEachKindThenTypeZeros)
{
    constexpr Uint32 kTypeC = 0x7e573003;
    // Nothing registers under this type, so only the type 0 targets should answer it.
    constexpr Uint32 kUnheard = 0x7e573004;
    cKWRefPtr<cKWTickMessageServer> server(new cKWTickMessageServer());
    cIKWTickMessageServer* tick = server;
    std::vector<std::string> log;
    // These two lists keep the targets alive and number them per kind in registration order, which
    // the removals below rely on: targets[1] is m0 and recordTargets[4] is rA2.
    std::vector<cKWRefPtr<cTestTarget>> targets;
    std::vector<cKWRefPtr<cTestRecordTarget>> recordTargets;
    // Interleaved kinds and types; type B has records only, type C messages only.
    const struct
    {
        const char* name;
        bool record;
        Uint32 type;
    } kRegistrations[] = {
        {"mA1", false, kTypeA}, {"r0", true, 0},        {"rB1", true, kTypeB},
        {"m0", false, 0},       {"rA1", true, kTypeA},  {"mC1", false, kTypeC},
        {"mA2", false, kTypeA}, {"rB2", true, kTypeB},  {"m0b", false, 0},
        {"rA2", true, kTypeA},  {"mC2", false, kTypeC}, {"r0b", true, 0},
    };
    for (const auto& entry : kRegistrations)
    {
        if (entry.record)
        {
            auto* target = new cTestRecordTarget(entry.name);
            // The name is copied into the callback, while the log is shared by reference so that
            // all targets write into one sequence.
            target->onRecord = [&log, name = std::string(entry.name)](KWTickMessage*)
            { log.push_back(name); };
            recordTargets.emplace_back(target);
            ASSERT_TRUE(tick->AddTarget(target, entry.type));
        }
        else
        {
            targets.emplace_back(new cTestTarget(entry.name));
            targets.back()->log = &log;
            ASSERT_TRUE(tick->AddTarget(targets.back().get(), entry.type));
        }
    }
    using cNames = std::vector<std::string>;
    // The names expected for each type, its own targets first and then type 0's, both in
    // registration order. Sending type 0 itself must reach its targets once, not once as the type
    // and again as the catch-all.
    const struct
    {
        Uint32 type;
        cNames messages;
        cNames records;
    } kFull[] = {
        {kTypeA, {"mA1", "mA2", "m0", "m0b"}, {"rA1", "rA2", "r0", "r0b"}},
        {kTypeB, {"m0", "m0b"}, {"rB1", "rB2", "r0", "r0b"}},
        {kTypeC, {"mC1", "mC2", "m0", "m0b"}, {"r0", "r0b"}},
        {kUnheard, {"m0", "m0b"}, {"r0", "r0b"}},
        {0, {"m0", "m0b"}, {"r0", "r0b"}},
    };
    // Sends a message and then a record of each type, clearing the log between them, so that a
    // target of the wrong kind would show up as an extra name.
    auto check = [&](const auto& cases, const char* when)
    {
        for (const auto& c : cases)
        {
            log.clear();
            EXPECT_TRUE(tick->Send(KWCreateMessage(c.type).get()));
            EXPECT_EQ(log, c.messages) << when << std::hex << " messages of " << c.type;
            log.clear();
            KWTickMessage record{c.type, 0, 0, 0};
            EXPECT_TRUE(tick->Send(&record));
            EXPECT_EQ(log, c.records) << when << std::hex << " records of " << c.type;
        }
    };
    check(kFull, "full");

    // Type 0 loses its first of each kind, type A its records, type C a message.
    tick->RemoveTarget(targets[1].get(), 0);
    // By their positions the removals take r0, rA1, rA2 and mC1, after m0 above. Type A is then
    // left without records of its own, and its records reach r0b alone.
    tick->RemoveTarget(recordTargets[0].get(), 0);
    tick->RemoveTarget(recordTargets[2].get(), kTypeA);
    tick->RemoveTarget(recordTargets[4].get(), kTypeA);
    tick->RemoveTarget(targets[2].get(), kTypeC);
    // The row type has no name, so decltype borrows it from kFull, which also fixes the table at
    // the same five rows.
    const decltype(kFull) kThinned = {
        {kTypeA, {"mA1", "mA2", "m0b"}, {"r0b"}},
        {kTypeB, {"m0b"}, {"rB1", "rB2", "r0b"}},
        {kTypeC, {"mC2", "m0b"}, {"r0b"}},
        {kUnheard, {"m0b"}, {"r0b"}},
        {0, {"m0b"}, {"r0b"}},
    };
    check(kThinned, "thinned");
}
