/*
 * Drives the message server through its two paths: Send delivers at once, while Post and
 * PostToTarget queue a message until ProcessQueue or a framework pass drains it. Test targets
 * write their names, the message types and the first data words down, so each test compares exact
 * delivery orders. Many tests change registrations, nest sends, stop the server or throw from
 * inside a handler, because the server must then keep both its target lists and its references
 * right. The last tests cover the server as a service and the global helpers that find it through
 * the current framework.
 */
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "tests/framework/MessageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kTypeA = 0x7e572001;
constexpr Uint32 kTypeB = 0x7e572002;
// A target registered under 0 receives messages of every type, after the targets registered for
// the type itself.
constexpr Uint32 kAllTypes = 0;
// The largest limit ProcessQueue can take, so a run is bounded only by what was queued when it
// began.
constexpr Uint32 kEverything = 0xffffffffu;

cKWRefPtr<cIKWMessage> _Message(Uint32 type, Uint32 word = 0)
{
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    message->SetData1(word);
    return cKWRefPtr<cIKWMessage>(message.get());
}

class MessageServer : public ::testing::Test
{
protected:
    // Returns an object that nobody holds yet. The caller either wraps it in a reference or hands
    // it to the server, and in the second case the server's references alone decide when deaths
    // goes up.
    cTestTarget* NewTarget(const char* name)
    {
        auto* target = new cTestTarget(name, &deaths);
        target->log = &log;
        return target;
    }
    // New targets of those names, each registered for its type.
    std::vector<cKWRefPtr<cTestTarget>>
    Registered(std::initializer_list<std::pair<const char*, Uint32>> registrations)
    {
        // The returned references keep the targets alive whatever the server does, so a test can
        // set handlers on them and look at them after a removal or a stop.
        std::vector<cKWRefPtr<cTestTarget>> targets;
        for (const auto& [name, type] : registrations)
        {
            targets.emplace_back(NewTarget(name));
            EXPECT_TRUE(server->AddTarget(targets.back(), type));
        }
        return targets;
    }

    cKWRefPtr<cKWMessageServer> server{new cKWMessageServer()};
    std::vector<std::string> log;
    int deaths = 0;
};

} // namespace

TEST_F(MessageServer, SendReachesTheTypeThenTheAllTypeTargetsInRegistrationOrder)
{
    cKWRefPtr<cTestTarget> first(NewTarget("first"));
    cKWRefPtr<cTestTarget> second(NewTarget("second"));
    cKWRefPtr<cTestTarget> everything(NewTarget("all"));
    cKWRefPtr<cTestTarget> other(NewTarget("other"));
    // Registered before the others but expected last in the log: the all-type targets come after
    // those of the exact type, whatever the order of registration between the two groups.
    ASSERT_TRUE(server->AddTarget(everything, kAllTypes));
    ASSERT_TRUE(server->AddTarget(first, kTypeA));
    ASSERT_TRUE(server->AddTarget(second, kTypeA));
    ASSERT_TRUE(server->AddTarget(first, kTypeA)) << "a second registration is accepted...";
    ASSERT_TRUE(server->AddTarget(other, kTypeB));

    EXPECT_TRUE(server->Send(_Message(kTypeA)));
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "all"})) << "...but delivers once";

    log.clear();
    // For type 0 the exact list and the all-type list are the same one.
    EXPECT_TRUE(server->MessageSend(_Message(kAllTypes)));
    EXPECT_EQ(log, (std::vector<std::string>{"all"})) << "type 0 is not collected twice";

    EXPECT_FALSE(server->Send(nullptr));
    EXPECT_FALSE(server->AddTarget(nullptr, kTypeA));
    EXPECT_FALSE(server->RemoveTarget(nullptr, kTypeA));
}

// Each change of type would expose a target list wrongly kept from the send before. After kTypeB,
// for example, the unheard type must reach only "all" and not "other" again.
TEST_F(MessageServer, SendsOfChangingTypesEachReachTheirOwnTargets)
{
    constexpr Uint32 kUnheard = 0x7e572003;
    const auto targets = Registered({{"first", kTypeA}, {"other", kTypeB}, {"all", kAllTypes}});

    // Repeats and changes of type in turn, types no one asked for among them.
    const struct
    {
        Uint32 type;
        std::vector<std::string> reached;
    } kSends[] = {
        {kTypeA, {"first", "all"}}, {kTypeA, {"first", "all"}}, {kTypeB, {"other", "all"}},
        {kUnheard, {"all"}},        {kTypeA, {"first", "all"}}, {kAllTypes, {"all"}},
        {kUnheard, {"all"}},        {kTypeB, {"other", "all"}},
    };
    for (const auto& send : kSends)
    {
        log.clear();
        EXPECT_TRUE(server->Send(_Message(send.type)));
        EXPECT_EQ(log, send.reached) << std::hex << send.type;
    }

    // A changed table answers from its own registrations.
    cKWRefPtr<cTestTarget> second(NewTarget("second"));
    ASSERT_TRUE(server->AddTarget(second, kTypeB));
    log.clear();
    EXPECT_TRUE(server->Send(_Message(kTypeB)));
    EXPECT_EQ(log, (std::vector<std::string>{"other", "second", "all"}));
}

// One run drains messages of more types than a run keeps looked up, in turn and repeated, to
// their own targets in queue order; a registration a target makes during the run reaches the
// run's later messages of that type.
TEST_F(MessageServer, ARunOfInterleavedTypesReachesEachTypesOwnTargets)
{
    constexpr Uint32 kTypes = 6;
    constexpr Uint32 kUnheard = 0x7e572100;
    std::vector<cKWRefPtr<cTestTarget>> targets;
    for (Uint32 t = 0; t < kTypes; ++t)
    {
        targets.emplace_back(NewTarget(std::to_string(t).c_str()));
        // Types run on from kTypeA, so t = 1 is the same type as kTypeB.
        ASSERT_TRUE(server->AddTarget(targets.back(), kTypeA + t));
    }
    cKWRefPtr<cTestTarget> everything(NewTarget("all"));
    ASSERT_TRUE(server->AddTarget(everything, kAllTypes));
    cKWRefPtr<cTestTarget> late(NewTarget("late"));
    // The message of word 100 adds a second target of type 1.
    targets[1]->onMessage = [&](cIKWMessage* message)
    {
        if (message->GetData1() == 100)
            server->AddTarget(late, kTypeA + 1);
    };

    // Each entry is added to kTypeA to give the message type, except 9, which stands for a type
    // without a target of its own. Entry 3 has type 1 and carries word 100, which triggers the
    // extra registration.
    const Uint32 order[] = {0, 1, 2, 1, 3, 0, 1, 4, 5, 0, 5, 1, 9, 2, 3, 4, 9, 0, 0, 3, 1};
    std::vector<std::string> expected;
    bool added = false;
    for (Uint32 i = 0; i < std::size(order); ++i)
    {
        const Uint32 t = order[i];
        const bool adds = i == 3;
        server->Post(t == 9 ? _Message(kUnheard, i) : _Message(kTypeA + t, adds ? 100 : i), false);
        if (t != 9)
            expected.push_back(std::to_string(t));
        // Tested before added is updated, because the message that makes the registration does not
        // reach the new target itself. Type 1 sits at entries 1, 3, 6, 11 and 20, so "late" is
        // expected at 6, 11 and 20.
        if (t == 1 && added)
            expected.push_back("late");
        added = added || adds;
        expected.push_back("all");
    }
    // Messages of the unheard type count as processed too, so the result is the full 21.
    EXPECT_EQ(server->ProcessQueue(kEverything), std::size(order));
    EXPECT_EQ(log, expected);
}

// A run of one type looks its targets up once, yet each of its messages reaches the targets
// of its own moment: a change a target makes during the first message reaches the second.
TEST_F(MessageServer, ARunOfOneTypeSeesChangesMadeBetweenItsMessages)
{
    struct sCase
    {
        const char* name;
        std::function<void(cTestTarget& changer, cTestTarget& other, cTestTarget& late)> change;
        std::vector<std::string> expected;
    };
    // Each case changes something during message 1 of 3. That message still reaches the two
    // targets it began with, and the expected names after those belong to messages 2 and 3. An
    // added target therefore appears twice, while a removal or a stop leaves both later messages
    // without receivers.
    const sCase cases[] = {
        {"a target added",
         [&](cTestTarget&, cTestTarget&, cTestTarget& late) { server->AddTarget(&late, kTypeA); },
         {"changer", "other", "changer", "other", "late", "changer", "other", "late"}},
        {"targets removed",
         [&](cTestTarget& changer, cTestTarget& other, cTestTarget&)
         {
             server->RemoveTarget(&other, kTypeA);
             server->RemoveTarget(&changer, kTypeA);
         },
         {"changer", "other"}},
        {"the server stopped",
         [&](cTestTarget&, cTestTarget&, cTestTarget&) { server->Shutdown(); },
         {"changer", "other"}},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        server = new cKWMessageServer();
        log.clear();
        cKWRefPtr<cTestTarget> changer(NewTarget("changer"));
        cKWRefPtr<cTestTarget> other(NewTarget("other"));
        cKWRefPtr<cTestTarget> late(NewTarget("late"));
        server->AddTarget(changer, kTypeA);
        server->AddTarget(other, kTypeA);
        // The references are captured by reference. A copy of changer stored in its own handler
        // would form a cycle and keep the target alive for good.
        changer->onMessage = [&](cIKWMessage* message)
        {
            // Restricts the change to the first message, so that the later two only show its
            // effect.
            if (message->GetData1() == 1)
                test.change(*changer, *other, *late);
        };
        for (Uint32 word = 1; word <= 3; ++word)
            server->Post(_Message(kTypeA, word), false);
        // The count covers messages taken from the queue, whether or not anyone received them, so
        // it stays 3 even after the removal and the stop.
        EXPECT_EQ(server->ProcessQueue(kEverything), 3u);
        EXPECT_EQ(log, test.expected);
        server->Shutdown();
    }
}

// A run nested in a delivery may stop the server: the run around it, which keeps the targets
// of its type between messages, must reach no one with the messages after it.
TEST_F(MessageServer, ARunSeesTheServerStoppedByARunNestedInIt)
{
    const auto targets = Registered({{"poster", kTypeA}, {"other", kTypeA}, {"stopper", kTypeB}});
    targets[0]->onMessage = [&](cIKWMessage* message)
    {
        // Without this guard, words 2 and 3 would also post and start a nested run if they ever
        // reached this target, blurring what the log shows.
        if (message->GetData1() != 1)
            return;
        server->Post(_Message(kTypeB), false);
        // Exactly one message, because words 2 and 3 already belong to the outer run and cannot be
        // taken by the nested one.
        EXPECT_EQ(server->ProcessQueue(kEverything), 1u);
    };
    targets[2]->onMessage = [&](cIKWMessage*) { server->Shutdown(); };
    for (Uint32 word = 1; word <= 3; ++word)
        server->Post(_Message(kTypeA, word), false);
    // Words 2 and 3 are still counted although the stop left them nobody to reach.
    EXPECT_EQ(server->ProcessQueue(kEverything), 3u);
    EXPECT_EQ(log, (std::vector<std::string>{"poster", "stopper", "other"}))
        << "the message under way still reaches the targets it began with";
    EXPECT_EQ(server->GetQueueLength(), 0u);
}

TEST_F(MessageServer, RemovingEndsOneRegistrationAndReleasesTheTarget)
{
    cTestTarget* target = NewTarget("t");
    server->AddTarget(target, kTypeA);
    server->AddTarget(target, kTypeB);
    EXPECT_EQ(target->GetRefCount(), 2u) << "each registration holds a reference";
    EXPECT_TRUE(server->RemoveTarget(target, kTypeA));
    // The type was already removed one line earlier, so this call has nothing to do and still
    // reports success. The kTypeB registration is untouched.
    EXPECT_TRUE(server->RemoveNotification(target, kTypeA)) << "a missing one changes nothing";
    server->Send(_Message(kTypeA));
    server->Send(_Message(kTypeB));
    EXPECT_EQ(target->types, std::vector<Uint32>{kTypeB});
    server->RemoveTarget(target, kTypeB);
    // The test never held a reference, so dropping the second registration destroyed the target.
    // From here on only the counter may be read, not the pointer.
    EXPECT_EQ(deaths, 1);
}

TEST_F(MessageServer, RegistrationsMadeDuringADeliveryTakeEffectAfterIt)
{
    cKWRefPtr<cTestTarget> adder(NewTarget("adder"));
    cKWRefPtr<cTestTarget> late(NewTarget("late"));
    cKWRefPtr<cTestTarget> leaver(NewTarget("leaver"));
    adder->onMessage = [&](cIKWMessage*)
    {
        // Both changes wait until the delivery is over: leaver is still reached by this message,
        // and late hears only the next one.
        server->AddTarget(late, kTypeA);
        server->RemoveTarget(leaver, kTypeA);
    };
    server->AddTarget(adder, kTypeA);
    server->AddTarget(leaver, kTypeA);

    server->Send(_Message(kTypeA));
    EXPECT_EQ(log, (std::vector<std::string>{"adder", "leaver"}));

    // Cleared so that the second send shows the settled registrations instead of making the same
    // changes again.
    adder->onMessage = nullptr;
    log.clear();
    server->Send(_Message(kTypeA));
    EXPECT_EQ(log, (std::vector<std::string>{"adder", "late"}));
}

TEST_F(MessageServer, ATargetThatRemovesItselfAndOthersDuringADeliveryIsSafe)
{
    // The server holds the only references: removal during the delivery would free them at
    // once if the delivery did not hold its own.
    cTestTarget* self = NewTarget("self");
    cTestTarget* victim = NewTarget("victim");
    self->onMessage = [&](cIKWMessage*)
    {
        server->RemoveTarget(self, kTypeA);
        server->RemoveTarget(victim, kTypeA);
        // Both registrations are gone, yet the handler of self is still running inside that
        // object, so the delivery's own reference must outlast the call.
        EXPECT_EQ(deaths, 0);
    };
    server->AddTarget(self, kTypeA);
    server->AddTarget(victim, kTypeA);
    server->Send(_Message(kTypeA));
    EXPECT_EQ(log, (std::vector<std::string>{"self", "victim"}));
    EXPECT_EQ(deaths, 2) << "both go once the delivery is over";
    server->Send(_Message(kTypeA));
    EXPECT_EQ(log.size(), 2u);
}

// A server stopped by one of the targets of a delivery lets the delivery reach the rest of the
// targets it began with, and lets go of every target once it ends.
TEST_F(MessageServer, AServerStoppedDuringADeliveryFinishesItAndThenLetsGo)
{
    cTestTarget* stopper = NewTarget("stopper");
    cTestTarget* second = NewTarget("second");
    cTestTarget* everything = NewTarget("all");
    stopper->onMessage = [&](cIKWMessage*)
    {
        server->Shutdown();
        // The stop has dropped the registrations, but two targets are still to be reached, so none
        // of the three may die before the delivery returns.
        EXPECT_EQ(deaths, 0);
    };
    server->AddTarget(stopper, kTypeA);
    server->AddTarget(second, kTypeA);
    server->AddTarget(everything, kAllTypes);
    server->Send(_Message(kTypeA));
    EXPECT_EQ(log, (std::vector<std::string>{"stopper", "second", "all"}));
    EXPECT_EQ(deaths, 3);
    log.clear();
    // A send after the stop finds no registrations. The three pointers are dead by now, and the
    // test touches only the log and the counter.
    server->Send(_Message(kTypeA));
    EXPECT_TRUE(log.empty());
}

// A handler that starts something which registers targets and then sends or drains (a city
// opened from a command) must reach those targets at once, not after its own delivery ends;
// the outer delivery still reaches the targets it began with, removed ones included.
TEST_F(MessageServer, NestedSendsAndRunsReachTheRegistrationsMadeBeforeThem)
{
    cKWRefPtr<cTestTarget> outer(NewTarget("outer"));
    cKWRefPtr<cTestTarget> inner(NewTarget("inner"));
    cKWRefPtr<cTestTarget> added(NewTarget("added"));
    // The server holds the only reference.
    cTestTarget* leaver = NewTarget("leaver");
    outer->onMessage = [&](cIKWMessage*)
    {
        server->AddTarget(added, kTypeB);
        server->RemoveTarget(inner, kTypeB);
        server->RemoveTarget(leaver, kTypeA);
        // The changes above are still waiting for the outer delivery to end. This send has to see
        // them all the same: it reaches added and no longer inner.
        server->Send(_Message(kTypeB, 1));
        server->Post(_Message(kTypeB, 2), false);
        // The run drains word 2 at once, which gives "added" its second place in the log before
        // the outer delivery moves on to leaver.
        EXPECT_EQ(server->ProcessQueue(kEverything), 1u);
        EXPECT_EQ(deaths, 0) << "the outer delivery still holds what was removed";
    };
    server->AddTarget(outer, kTypeA);
    server->AddTarget(leaver, kTypeA);
    server->AddTarget(inner, kTypeB);
    server->Send(_Message(kTypeA));
    // In turn these are the outer handler, the nested send, the nested run, and then the removed
    // target, which the outer delivery had already collected.
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "added", "added", "leaver"}));
    EXPECT_EQ(added->words, (std::vector<Uint32>{1, 2}));
    EXPECT_EQ(deaths, 1) << "the removed target goes once the outer delivery is over";
    outer->onMessage = nullptr;
    log.clear();
    server->Send(_Message(kTypeA));
    server->Send(_Message(kTypeB));
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "added"}));
}

TEST_F(MessageServer, AThrowingTargetLeavesNoReferenceBehind)
{
    cTestTarget* thrower = NewTarget("thrower");
    cTestTarget* after = NewTarget("after");
    cTestTarget* added = NewTarget("added");
    thrower->onMessage = [&](cIKWMessage*)
    {
        // Waiting when the exception leaves the handler. The server must still apply it while the
        // stack unwinds, or the registration would be lost or applied at some later, unrelated
        // moment.
        server->AddTarget(added, kTypeA);
        throw std::runtime_error("target failed");
    };
    server->AddTarget(thrower, kTypeA);
    server->AddTarget(after, kTypeA);
    EXPECT_THROW(server->Send(_Message(kTypeA)), std::runtime_error);
    EXPECT_EQ(after->types.size(), 0u) << "the rest of the delivery is lost";
    // One reference each means only the registration is left: the delivery gave back its own holds
    // on the thrower and on the target it never reached.
    EXPECT_EQ(thrower->GetRefCount(), 1u);
    EXPECT_EQ(after->GetRefCount(), 1u);
    EXPECT_EQ(added->GetRefCount(), 1u) << "the waiting registration was applied";
    thrower->onMessage = nullptr;
    // The fixture's reference is the last one to the server, so this destroys it together with its
    // registrations, and the three targets go with them.
    server.Reset();
    EXPECT_EQ(deaths, 3);
}

TEST_F(MessageServer, PostQueuesUrgentFirstAndARunDrainsWhatWasQueuedWhenItBegan)
{
    cKWRefPtr<cTestTarget> target(NewTarget("t"));
    server->AddTarget(target, kTypeA);
    server->Post(_Message(kTypeA, 1), false);
    server->Post(_Message(kTypeA, 2), false);
    // The urgent flag puts the message in front of those already waiting, so words 1, 2 and 3 are
    // delivered as 3, 1, 2.
    server->MessagePost(_Message(kTypeA, 3), true);
    EXPECT_FALSE(server->Post(nullptr, false));
    EXPECT_EQ(server->GetQueueLength(), 3u);
    EXPECT_TRUE(target->words.empty()) << "nothing is delivered while posting";

    int reposts = 0;
    target->onMessage = [&](cIKWMessage*)
    {
        // Only the first delivery posts; otherwise each of the three messages would add two more.
        if (reposts++ == 0)
        {
            server->Post(_Message(kTypeA, 4), false);
            // Urgent puts this ahead of word 4 but not into the current run, which still ends
            // after its three messages.
            server->Post(_Message(kTypeA, 5), true);
        }
    };
    EXPECT_EQ(server->ProcessQueue(kEverything), 3u);
    EXPECT_EQ(target->words, (std::vector<Uint32>{3, 1, 2}));
    EXPECT_EQ(server->GetQueueLength(), 2u) << "messages posted during the run wait";

    // A limit of 1 takes just the front message, word 5. A limit of 0 then takes nothing, and word
    // 4 stays for the last run.
    EXPECT_EQ(server->ProcessQueue(1), 1u);
    EXPECT_EQ(target->words.back(), 5u);
    EXPECT_EQ(server->ProcessQueue(0), 0u);
    EXPECT_EQ(server->ProcessQueue(kEverything), 1u);
    EXPECT_EQ(target->words.back(), 4u);
    EXPECT_EQ(server->GetQueueLength(), 0u);
}

// A drain reads and lets go of a plain record inline, and of any other kind through its own
// interface.
TEST_F(MessageServer, ARunReachesAndLetsGoOfEveryKindOfMessage)
{
    cKWRefPtr<cTestTarget> target(NewTarget("t"));
    server->AddTarget(target, kTypeA);
    // Counts its own references, which shows whether the server goes through the interface for a
    // message that is not the plain kind.
    cKWRefPtr<cSelfCountingMessage> own = cSelfCountingMessage::Make(kTypeA, 2);
    cKWRefPtr<cIKWMessage> plain = _Message(kTypeA, 1);
    server->Post(plain, false);
    server->Post(own, false);
    server->Post(plain, false);
    // Posted last but urgent, so its word 2 comes first in the order 2, 1, 2, 1.
    server->Post(own, true);
    EXPECT_EQ(server->ProcessQueue(kEverything), 4u);
    EXPECT_EQ(target->words, (std::vector<Uint32>{2, 1, 2, 1}));
    // Posted twice, so it must be held twice and released twice. A mismatch would mean a leak or a
    // release too many.
    EXPECT_EQ(own->adds, 2);
    EXPECT_EQ(own->releases, 2);
    // AddRef returns the new count, so 2 means one reference from the test and one from this
    // probe, which the next line gives back.
    EXPECT_EQ(plain->AddRef(), 2u) << "only the test holds it";
    plain->Release();
}

TEST_F(MessageServer, PostToTargetReachesThatTargetAloneOnceAndReleasesThePair)
{
    cTestTarget* alone = NewTarget("alone");
    cKWRefPtr<cTestTarget> registered(NewTarget("registered"));
    server->AddTarget(registered, kTypeA);
    // Declared outside the inner block because the message lives on in the queue after that block
    // ends and writes to this counter when it dies.
    int messageDeaths = 0;
    {
        struct cCountedMessage : cKWMessage
        {
            explicit cCountedMessage(int* deaths) : cKWMessage(kTypeA), deaths(deaths) {}
            ~cCountedMessage() override { ++*deaths; }
            int* deaths;
        };
        cKWRefPtr<cIKWMessage> message(new cCountedMessage(&messageDeaths));
        // Keeps the target alive until both pairs are queued. When the block ends, this reference
        // and the one to the message go, leaving the queued pairs as the only holders.
        cKWRefPtr<cTestTarget> hold(alone);
        EXPECT_TRUE(server->PostToTarget(message, alone));
        // Queues a second pair just as PostToTarget does: both are delivered by the same run.
        EXPECT_TRUE(server->MessagePostDelayed(message, alone));
        EXPECT_FALSE(server->PostToTarget(nullptr, alone));
        EXPECT_FALSE(server->PostToTarget(message, nullptr));
    }
    EXPECT_EQ(deaths, 0) << "the pairs hold both";
    EXPECT_EQ(server->GetQueueLength(), 2u);
    EXPECT_EQ(server->ProcessQueue(kEverything), 2u);
    // The registered target is listening for the same type but is passed over, since a message
    // posted to one target ignores the registrations.
    EXPECT_EQ(log, (std::vector<std::string>{"alone", "alone"}));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(messageDeaths, 1);
    EXPECT_EQ(server->ProcessQueue(kEverything), 0u);
}

TEST_F(MessageServer, AThrowingTargetKeepsTheRestOfTheRunForTheNext)
{
    cKWRefPtr<cTestTarget> target(NewTarget("t"));
    cKWRefPtr<cTestTarget> alone(NewTarget("alone"));
    server->AddTarget(target, kTypeA);
    target->onMessage = [&](cIKWMessage* message)
    {
        // Fails on the second of four queued entries, so the run has both finished work behind it
        // and waiting work ahead of it.
        if (message->GetData1() == 2)
            throw std::runtime_error("target failed");
    };
    for (Uint32 word = 1; word <= 3; ++word)
        server->Post(_Message(kTypeA, word), false);
    server->PostToTarget(_Message(kTypeB), alone);
    EXPECT_THROW(server->ProcessQueue(kEverything), std::runtime_error);
    // Word 3 and the message for the single target remain. The message that threw counts as
    // delivered and is not tried again.
    EXPECT_EQ(server->GetQueueLength(), 2u);
    target->onMessage = nullptr;
    EXPECT_EQ(server->ProcessQueue(kEverything), 2u);
    // Word 2 appears once: the target notes the word before it calls the handler that throws.
    EXPECT_EQ(target->words, (std::vector<Uint32>{1, 2, 3}));
    EXPECT_EQ(alone->types, std::vector<Uint32>{kTypeB});
}

TEST(MessageServerService, DrainsOnEveryPassAndLetsGoOfEverythingWhenItStops)
{
    int deaths = 0;
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    auto* server = new cKWMessageServer();
    ASSERT_TRUE(frameWork.AddSystemService(server));
    // The cast picks the messaging interface inside the object, so that pointers of the same type
    // are compared.
    EXPECT_EQ(KWGetCachedMessageServer(), static_cast<cIKWMessageServer*>(server));
    cKWRefPtr<cIKWMessageServer> found;
    EXPECT_TRUE(GetMessageServer(found));
    EXPECT_EQ(found.get(), static_cast<cIKWMessageServer*>(server));
    found.Reset();
    EXPECT_EQ(server->GetServicePriority(), kKWMessageServerPriority);

    ASSERT_TRUE(server->Init());
    // Only the registration holds this target, so its death after Shutdown shows that stopping the
    // server releases what it holds.
    auto* target = new cTestTarget("t", &deaths);
    server->AddTarget(target, kTypeA);
    server->Post(_Message(kTypeA), false);
    // The test never calls ProcessQueue here: one framework pass is enough for the server to drain
    // its queue.
    frameWork.Tick();
    EXPECT_EQ(target->types.size(), 1u) << "the per-frame run drains the queue";

    // Left in the queue on purpose, so that Shutdown has a waiting message to drop as well as a
    // registration.
    server->Post(_Message(kTypeA), false);
    server->Shutdown();
    EXPECT_EQ(deaths, 1) << "stopping drops the registrations";
    EXPECT_EQ(server->GetQueueLength(), 0u);
    // Another pass after the stop has to go by quietly, with nothing queued and nobody registered.
    frameWork.Tick();
    KWSetFrameWork(nullptr);
}

TEST(MessageServerService, IsCreatedByClassIdAndAnswersItsInterfaces)
{
    void* out = nullptr;
    ASSERT_TRUE(KWGetCOMDirector()->GetClassObject(kKWMessageServerCID, kKWSystemServiceIID, &out));
    cKWRefPtr<cIKWSystemService> service;
    // Attach takes over the reference that GetClassObject handed out, so the server is released
    // when service goes out of scope.
    service.Attach(static_cast<cIKWSystemService*>(out));
    EXPECT_EQ(service->GetServiceID(), kKWMessageServerSysServiceID);
    void* server = nullptr;
    ASSERT_TRUE(service->QueryInterface(kKWMessageServerIID, &server));
    // QueryInterface added a reference of its own. It is given back at once, since only the answer
    // matters here.
    static_cast<cIKWMessageServer*>(server)->Release();
    EXPECT_FALSE(service->QueryInterface(kKWTickMessageServerIID, &server));
}

TEST(MessageHelpers, NotificationTablesAndGameMessagesGoToTheDefaultServer)
{
    const Uint32 ids[] = {kTypeA, kTypeB};
    cKWRefPtr<cTestTarget> target(new cTestTarget("t"));
    // Needs a process without a current framework, which is why a test that sets one should clear
    // it before it returns.
    EXPECT_FALSE(KWAddNotifications(ids, target)) << "no server";
    EXPECT_FALSE(SendGameMessage(kTypeA));
    EXPECT_FALSE(SendGameMessageNow(kTypeA));

    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cKWMessageServer> server(new cKWMessageServer());
    frameWork.AddSystemService(server);

    EXPECT_TRUE(KWAddNotifications(ids, target));
    // The first number arrives as the message's first data word, and the target object as its
    // second object, as the handler below checks.
    EXPECT_TRUE(SendGameMessageNow(kTypeA, 1, 2, 3, 4, target));
    ASSERT_EQ(target->types, std::vector<Uint32>{kTypeA}) << "sent at once";
    EXPECT_TRUE(SendGameMessage(kTypeB, 9));
    EXPECT_EQ(target->types.size(), 1u) << "posted";
    server->ProcessQueue(kEverything);
    // Word 1 came from the immediate message and word 9 from the posted one, which was not
    // delivered until this run.
    EXPECT_EQ(target->words, (std::vector<Uint32>{1, 9}));

    // Shows that the handler ran at all; the checks inside it would otherwise pass unnoticed if
    // nothing were delivered. The stored pointer is compared with null and never followed.
    cIKWMessage* seen = nullptr;
    target->onMessage = [&](cIKWMessage* message)
    {
        seen = message;
        EXPECT_EQ(message->GetObject2(), static_cast<cIKWUnknown*>(target.get()));
        EXPECT_EQ(message->GetData4(), 4u);
    };
    SendGameMessageNow(kTypeA, 1, 2, 3, 4, target);
    EXPECT_NE(seen, nullptr);
    target->onMessage = nullptr;

    // A count of 1 covers only the first ID, so kTypeA is removed and kTypeB stays registered.
    EXPECT_TRUE(KWRemoveNotifications(target, server, ids, 1));
    SendGameMessageNow(kTypeA);
    SendGameMessageNow(kTypeB);
    EXPECT_EQ(target->types.back(), kTypeB);
    // The four are A and B from the first round, A from the handler check, and B from just now.
    // The last kTypeA message reached nobody.
    EXPECT_EQ(target->types.size(), 4u);
    // Succeeds with a null server, and although kTypeA was already removed: a missing registration
    // is no error.
    EXPECT_TRUE(KWRemoveNotifications(ids, target, nullptr));
    // A missing ID table is refused even though the count claims two entries.
    EXPECT_FALSE(KWAddNotifications(target, server, nullptr, 2));
    server->Shutdown();
    KWSetFrameWork(nullptr);
}

TEST_F(MessageServer, ChangesDuringADeliveryApplyInTheOrderMade)
{
    cKWRefPtr<cTestTarget> sender(NewTarget("sender"));
    cKWRefPtr<cTestTarget> flip(NewTarget("flip"));
    cKWRefPtr<cTestTarget> flop(NewTarget("flop"));
    server->AddTarget(sender, kTypeA);
    server->AddTarget(flop, kTypeB);
    sender->onMessage = [&](cIKWMessage*)
    {
        // The two pairs end in opposite states: flip is added and then removed, flop is removed
        // and then added back. Applying all additions first would lose flop, and applying all
        // removals first would leave flip registered, so the server has to replay the changes one
        // by one in the order made.
        server->AddTarget(flip, kTypeB);
        server->RemoveTarget(flip, kTypeB);
        server->RemoveTarget(flop, kTypeB);
        server->AddTarget(flop, kTypeB);
    };
    server->Send(_Message(kTypeA));
    sender->onMessage = nullptr;
    log.clear();
    server->Send(_Message(kTypeB));
    EXPECT_EQ(log, (std::vector<std::string>{"flop"}));
    // Only the test's own reference is left, so the cancelled registration kept none.
    EXPECT_EQ(flip->GetRefCount(), 1u);
}
