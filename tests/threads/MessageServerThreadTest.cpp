/*
 * Drives one message server, and the counts of its messages, from several threads at once and then
 * checks the tally. Receivers are counting targets that outlive their registrations. Posts carry a
 * number made of the poster and its sequence, so order can be checked per poster even though
 * posters interleave. Threads are joined before their results are compared, which is why the final
 * checks read plain fields without the lock. The last test needs no server and exercises the
 * owner-thread bias by itself.
 */
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "framework/cKWOwnerThreadBias.h"
#include "tests/framework/MessageTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

constexpr Uint32 kPostedType = 0x7e574001;
constexpr Uint32 kSentType = 0x7e574002;
constexpr Uint32 kThreads = 4;
// Also the radix of the posted word: thread 2's message 7 carries 2 * 500 + 7 = 1007, which
// divides back into 2 and 7.
constexpr Uint32 kPerThread = 500;

// Counts what it receives, from whichever thread delivers.
class cCountingTarget : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kKWMessageTargetIID)
            return false;
        *out = static_cast<cIKWMessageTarget*>(this);
        // The pointer handed out carries its own count, so the caller owes a Release.
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    // Reaching zero destroys nothing, because the tests own their targets. The count exists to
    // show at the end that each registration was paired with a release.
    Uint32 Release() override { return --mRefCount; }
    bool DoMessage(cIKWMessage* message) override
    {
        // Deliveries can overlap on several threads, and both the vector and the plain counter
        // need the lock. The order of posted is the order in which deliveries took it.
        std::lock_guard<std::mutex> lock(mMutex);
        if (message->GetType() == kPostedType)
            posted.push_back(message->GetData1());
        else
            ++sent;
        return true;
    }
    Uint32 GetRefCount() const { return mRefCount; }
    // For reading while deliveries may still run. Once the threads are joined the tests read sent
    // directly.
    Uint32 GetSent()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return sent;
    }

    std::mutex mMutex;
    std::vector<Uint32> posted;
    Uint32 sent = 0;

private:
    // Atomic because the counting calls do not take mMutex and may come from different threads at
    // once.
    std::atomic<Uint32> mRefCount{0};
};

} // namespace

TEST(MessageServerThreads, PostsAndRegistrationsFromOtherThreadsAreSafe)
{
    cKWFrameWork frameWork;
    // The worker threads reach the server through global helpers rather than a captured pointer,
    // so the framework and its server are in place before any thread starts.
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cKWMessageServer> server(new cKWMessageServer());
    ASSERT_TRUE(frameWork.AddSystemService(server));
    cCountingTarget receiver;
    server->AddTarget(&receiver, kPostedType);

    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (Uint32 thread = 0; thread < kThreads; ++thread)
    {
        // The index is captured by value, since the loop variable moves on while the thread runs.
        workers.emplace_back(
            [thread]
            {
                // As the file watcher does: the cached server, then a post.
                for (Uint32 i = 0; i < kPerThread; ++i)
                    EXPECT_TRUE(SendGameMessage(kPostedType, thread * kPerThread + i));
            });
    }
    // Others register and remove while the posts arrive and the main thread drains. A change
    // made while a delivery runs on another thread waits for its end, so a churner's own send can
    // miss it: each goes on until one of its sends has reached it.
    std::vector<cCountingTarget> churners(2);
    std::vector<std::thread> registrars;
    for (cCountingTarget& churner : churners)
    {
        registrars.emplace_back(
            [&]
            {
                // The body runs at least once, and the loop ends only when stop is set and a send
                // has been counted. Registering and removing in the same pass leaves no
                // registration behind at the exit.
                do
                {
                    KWGetCachedMessageServer()->AddTarget(&churner, kSentType);
                    KWGetCachedMessageServer()->Send(KWCreateMessage(kSentType).get());
                    KWGetCachedMessageServer()->RemoveTarget(&churner, kSentType);
                } while (!stop || churner.GetSent() == 0);
            });
    }

    const Uint32 total = kThreads * kPerThread;
    for (;;)
    {
        server->ProcessQueue(0xffffffffu);
        // Taken only after ProcessQueue returns, because DoMessage locks the same mutex during
        // delivery and std::mutex is not recursive. It is let go at the end of each pass.
        std::lock_guard<std::mutex> lock(receiver.mMutex);
        if (receiver.posted.size() == total)
            break;
    }
    for (std::thread& worker : workers)
        worker.join();
    // Set after the posting threads have ended, so registrations keep changing for as long as
    // posts can arrive.
    stop = true;
    for (std::thread& registrar : registrars)
        registrar.join();

    // Every message arrived once, and each thread's messages in the order it posted them.
    std::vector<Uint32> next(kThreads, 0);
    for (Uint32 word : receiver.posted)
    {
        const Uint32 thread = word / kPerThread;
        // The expected sequence number advances with each word, so a gap, a repeat or a swap
        // within one thread's messages fails here, while any interleaving between threads passes.
        EXPECT_EQ(word % kPerThread, next[thread]++);
    }
    for (const cCountingTarget& churner : churners)
    {
        // Only a lower bound holds: a churner may miss some of its own sends and may also receive
        // the other churner's.
        EXPECT_GE(churner.sent, 1u);
        EXPECT_EQ(churner.GetRefCount(), 0u) << "every registration was taken back";
    }
    // The receiver was never removed by hand, so its count can only reach zero if Shutdown gives
    // up the standing registration.
    server->Shutdown();
    EXPECT_EQ(receiver.GetRefCount(), 0u);
    // The framework is a local of this test, so the global pointer is cleared before it goes out
    // of scope.
    KWSetFrameWork(nullptr);
}

// Changing the target lists during delivery must not make a send skip a target that stays
// registered. What the churners themselves receive is left unchecked, as it depends on timing.
TEST(MessageServerThreads, SendsFromManyThreadsReachEveryStandingTargetWhileOthersChurn)
{
    cKWRefPtr<cKWMessageServer> server(new cKWMessageServer());
    cCountingTarget standing;
    server->AddTarget(&standing, kSentType);

    std::atomic<bool> stop{false};
    std::vector<cCountingTarget> churners(2);
    std::vector<std::thread> registrars;
    for (Uint32 i = 0; i < churners.size(); ++i)
    {
        // One changes the type's own list, the other the list every type reaches.
        registrars.emplace_back(
            [&, i, type = i == 0 ? kSentType : kKWMessageTypeAll]
            {
                do
                {
                    server->AddTarget(&churners[i], type);
                    server->RemoveTarget(&churners[i], type);
                } while (!stop);
            });
    }
    std::vector<std::thread> senders;
    for (Uint32 thread = 0; thread < kThreads; ++thread)
    {
        senders.emplace_back(
            [&]
            {
                // Each sender reuses one message of its own for all its sends, so the threads
                // contend for the target lists and not for a message's count.
                cKWRefPtr<cKWMessage> message = KWCreateMessage(kSentType);
                for (Uint32 i = 0; i < kPerThread; ++i)
                    EXPECT_TRUE(server->Send(message));
            });
    }
    // The thread that made the server delivers on a path of its own.
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kSentType);
    for (Uint32 i = 0; i < kPerThread; ++i)
        EXPECT_TRUE(server->Send(message));
    for (std::thread& sender : senders)
        sender.join();
    stop = true;
    for (std::thread& registrar : registrars)
        registrar.join();

    // Four senders and the main thread give (4 + 1) * 500 = 2500. Nothing here drains a queue, so
    // the total holds only if Send delivers by itself.
    EXPECT_EQ(standing.sent, (kThreads + 1) * kPerThread);
    for (const cCountingTarget& churner : churners)
        EXPECT_EQ(churner.GetRefCount(), 0u) << "every registration was taken back";
    server->Shutdown();
    EXPECT_EQ(standing.GetRefCount(), 0u);
}

TEST(MessageServerThreads, CountsOfTheMakingThreadAndOfOthersAtOnceAllHold)
{
    // Each round's message goes from the making thread's own counts to shared ones while that
    // thread counts.
    constexpr Uint32 kRounds = 100;
    constexpr Uint32 kCounts = 1000;
    for (Uint32 round = 0; round < kRounds; ++round)
    {
        // Declared before the message so that it outlives it, even when a failed assertion leaves
        // the round early.
        cCountingTarget watched;
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kPostedType);
        // The message holds this target, so the target's count falling back to zero later shows
        // that the message really was destroyed.
        message->SetObject(1, &watched);
        // Each pass takes and returns two references, one by direct calls and one through a smart
        // pointer, so its net effect is zero. The threads copy the closure but still share the one
        // message it refers to.
        auto count = [&]
        {
            for (Uint32 i = 0; i < kCounts; ++i)
            {
                message->AddRef();
                message->Release();
                const cKWRefPtr<cKWMessage> copy(message);
            }
        };
        std::vector<std::thread> others;
        for (Uint32 thread = 0; thread < kThreads; ++thread)
            others.emplace_back(count);
        count();
        for (std::thread& other : others)
            other.join();

        // With the threads joined only the local pointer holds the message, so its count is 1 and
        // AddRef must answer 2.
        ASSERT_EQ(message->AddRef(), 2u) << "no count was lost or doubled";
        EXPECT_EQ(message->Release(), 1u);
        message.Reset();
        ASSERT_EQ(watched.GetRefCount(), 0u) << "the message was destroyed";
    }
}

TEST(MessageServerThreads, AnotherThreadDrainsWhatTheMakingThreadAndOthersPostInOrder)
{
    // The making thread's posts and a third thread's, data below and above kMessages.
    constexpr Uint32 kMessages = 2000;
    cKWRefPtr<cKWMessageServer> server(new cKWMessageServer());
    cCountingTarget receiver;
    server->AddTarget(&receiver, kPostedType);
    // Posts kMessages consecutive numbers from first. The making thread covers 0 to 1999 and the
    // poster thread 2000 to 3999.
    auto post = [&](Uint32 first)
    {
        for (Uint32 i = first; i < first + kMessages; ++i)
        {
            cKWRefPtr<cKWMessage> message = KWCreateMessage(kPostedType);
            message->SetData1(i);
            EXPECT_TRUE(server->Post(message, false));
        }
    };

    std::thread drainer(
        [&]
        {
            for (;;)
            {
                server->ProcessQueue(0xffffffffu);
                std::lock_guard<std::mutex> lock(receiver.mMutex);
                // The drainer ends itself once all 4000 words are in. It may find the queue empty
                // many times before that.
                if (receiver.posted.size() == 2 * kMessages)
                    break;
            }
        });
    std::thread poster(post, kMessages);
    post(0);
    poster.join();
    drainer.join();

    ASSERT_EQ(receiver.posted.size(), 2 * kMessages);
    Uint32 next[2] = {0, kMessages};
    for (Uint32 word : receiver.posted)
    {
        // Guards the index below: a word of 4000 or more would reach past the two counters. A word
        // of 2005 belongs to counter 1, which starts at 2000.
        ASSERT_LT(word, 2 * kMessages);
        EXPECT_EQ(word, next[word / kMessages]++);
    }
    EXPECT_EQ(server->GetQueueLength(), 0u);
    server->Shutdown();
}

// Posts from the making thread and from others at once, of fresh plain records, of a kind that
// counts itself and of records the making thread shares with the others, while the making thread
// drains: each poster's messages arrive once and in its order, and every count balances.
TEST(MessageServerThreads, PostsFromSeveralThreadsMatchAPlainModel)
{
    // The making thread is poster 0 and the started threads are posters 1 to 4.
    constexpr Uint32 kPosters = kThreads + 1;
    constexpr Uint32 kPosts = 3000;
    constexpr Uint32 kShared = 8;
    cKWRefPtr<cKWMessageServer> server(new cKWMessageServer());
    cCountingTarget receiver;
    server->AddTarget(&receiver, kPostedType);
    server->AddTarget(&receiver, kSentType);
    std::vector<cKWRefPtr<cKWMessage>> shared;
    for (Uint32 i = 0; i < kShared; ++i)
    {
        shared.push_back(KWCreateMessage(kSentType));
        // These messages have the sent type, so the target adds them to sent and this word never
        // enters posted.
        shared.back()->SetData1(0xffffffffu);
    }
    // Its word lies far above the largest ordinary one, 5 * 3000 - 1 = 14999, so the check can
    // tell it apart.
    cKWRefPtr<cSelfCountingMessage> own = cSelfCountingMessage::Make(kPostedType, 0xfffffffeu);
    std::atomic<Uint32> done{0};
    // Poster p's own messages carry p * kPosts + its sequence number.
    auto post = [&](Uint32 poster)
    {
        for (Uint32 i = 0; i < kPosts; ++i)
        {
            cKWRefPtr<cKWMessage> message = KWCreateMessage(kPostedType);
            message->SetData1(poster * kPosts + i);
            EXPECT_TRUE(server->Post(message, false));
            // One shared message can be queued several times at once, by different posters.
            // Multiples of 7 alternate between even and odd, so both values of the last argument
            // are used.
            if (i % 7 == 0)
                server->Post(shared[(poster + i) % kShared], i % 2 == 0);
            if (i % 11 == 0)
                server->Post(own, false);
        }
        ++done;
    };
    std::vector<std::thread> posters;
    for (Uint32 poster = 1; poster < kPosters; ++poster)
        posters.emplace_back(post, poster);
    post(0);
    while (done != kPosters)
        server->ProcessQueue(0xffffffffu);
    for (std::thread& poster : posters)
        poster.join();
    // The final posts may land after the last drain above has finished but before done is read, so
    // a full count of posters does not mean an empty queue.
    while (server->GetQueueLength() != 0)
        server->ProcessQueue(0xffffffffu);

    std::vector<Uint32> next(kPosters, 0);
    Uint32 ownSeen = 0;
    for (Uint32 word : receiver.posted)
    {
        if (word == 0xfffffffeu)
        {
            ++ownSeen;
            continue;
        }
        ASSERT_LT(word, kPosters * kPosts);
        EXPECT_EQ(word % kPosts, next[word / kPosts]++) << "poster " << word / kPosts;
    }
    for (Uint32 poster = 0; poster < kPosters; ++poster)
        EXPECT_EQ(next[poster], kPosts);
    // Rounded up because i = 0 also posts: (3000 + 10) / 11 = 273 per poster, 1365 in all. The
    // shared posts work out likewise as 429 per poster, 2145 in all.
    const Uint32 ownPosts = kPosters * ((kPosts + 10) / 11);
    EXPECT_EQ(ownSeen, ownPosts);
    EXPECT_EQ(receiver.sent, kPosters * ((kPosts + 6) / 7)) << "every shared post arrived";
    // Each post must cost the message exactly one AddRef and one Release, however the threads
    // interleave.
    EXPECT_EQ(own->adds.load(), static_cast<int>(ownPosts));
    EXPECT_EQ(own->releases.load(), static_cast<int>(ownPosts));
    for (const cKWRefPtr<cKWMessage>& message : shared)
    {
        EXPECT_EQ(message->AddRef(), 2u) << "only the test holds it";
        message->Release();
    }
    server->Shutdown();
}

TEST(MessageServerThreads, OtherThreadsCloseTheMakingThreadsFastTurns)
{
    cKWOwnerThreadBias bias;
    ASSERT_TRUE(bias.IsOwner());
    // Whether a turn can begin at all is taken as found, and reopening must restore that same
    // answer. Only a turn that began is ended.
    const bool open = bias.BeginOwnerTurn();
    if (open)
        bias.EndOwnerTurn();
    std::thread([&] { EXPECT_FALSE(bias.IsOwner()); }).join();

    // Joining at once makes the other thread's call complete before the next check, so these steps
    // run strictly in order.
    std::thread([&] { bias.Close(); }).join();
    EXPECT_FALSE(bias.BeginOwnerTurn()) << "closed until reopened";
    std::thread([&] { bias.Reopen(); }).join();
    EXPECT_EQ(bias.BeginOwnerTurn(), open);
    if (open)
        bias.EndOwnerTurn();

    std::thread([&] { bias.CloseForGood(); }).join();
    EXPECT_TRUE(bias.IsClosedForGood());
    std::thread([&] { bias.Reopen(); }).join();
    EXPECT_FALSE(bias.BeginOwnerTurn()) << "closed for good";
}
