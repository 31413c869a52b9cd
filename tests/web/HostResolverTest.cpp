/*
 * Checks host name resolution with the system's look-up replaced by a table, except in the last
 * test, which asks the system itself. A cScriptedLookup counts the look-ups and can block them, so
 * a test knows which requests are with workers before it queues or cancels more. An answer known
 * at once comes back from Resolve itself; a queued one arrives later as a message to a
 * cResolvedTarget on a worker's thread. The worker pool and the host cache are shared by the whole
 * process, so names that get stored are made fresh and a cScriptedLookup shuts the pool down when
 * it goes.
 */
#include "NetTestSupport.h"

#include "platform/PXSocketLayer.h"
#include "tests/util/FakeClock.h"
#include "util/cPXString.h"
#include "web/net/cPXHostResolver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace
{

// The system's look-up replaced by a table; names listed in "held" wait until released, so a
// test can keep workers busy.
class cScriptedLookup
{
public:
    cScriptedLookup() { PXSocketSetHostLookup(&cScriptedLookup::_Lookup, this); }
    // The order matters: workers blocked in _Lookup must be let go before the pool can wind down,
    // and the hook is cleared last because a look-up still running uses this object's mutex and
    // table.
    ~cScriptedLookup()
    {
        Release();
        ShutdownResolverPool(0xFFFFFFFFu);
        PXSocketSetHostLookup(nullptr, nullptr);
    }

    void Hold()
    {
        std::lock_guard lock(mMutex);
        mbHeld = true;
    }
    void Release()
    {
        {
            std::lock_guard lock(mMutex);
            mbHeld = false;
        }
        // All waiters are woken because several workers may be held at once, and WaitForStarted
        // shares this condition variable.
        mChanged.notify_all();
    }
    // Waits until that many look-ups have begun.
    bool WaitForStarted(int count)
    {
        std::unique_lock lock(mMutex);
        // The count never goes down, so look-ups already finished are included. After 20 seconds
        // the wait gives up with false instead of hanging the test.
        return mChanged.wait_for(lock, std::chrono::seconds(20), [&] { return mStarted >= count; });
    }
    int Started()
    {
        std::lock_guard lock(mMutex);
        return mStarted;
    }

    // Names are matched exactly, case included. Tests fill it without taking the lock, so entries
    // must be in place before a request that may read them on a worker.
    std::map<std::string, Uint32> table;

private:
    static bool _Lookup(const char* name, std::uint32_t* address, void* context)
    {
        auto* self = static_cast<cScriptedLookup*>(context);
        std::unique_lock lock(self->mMutex);
        // Counted before the wait below, so WaitForStarted also sees look-ups that are being held.
        ++self->mStarted;
        self->mChanged.notify_all();
        // Waiting gives up the mutex, which lets further workers enter and be held at the same
        // time.
        self->mChanged.wait(lock, [self] { return !self->mbHeld; });
        const auto it = self->table.find(name);
        if (it == self->table.end())
            return false;
        *address = it->second;
        return true;
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mbHeld = false;
    int mStarted = 0;
};

// Collects completion messages from the workers' threads.
class cResolvedTarget : public cCountedTarget<cIKWMessageTarget, kKWMessageTargetIID>
{
public:
    struct sResult
    {
        Uint32 id;
        Uint32 address;
        std::string host;
    };

    bool DoMessage(cIKWMessage* message) override
    {
        // Workers may deliver at the same moment while the test's thread reads the results, so
        // both sides take the lock.
        std::lock_guard lock(mMutex);
        EXPECT_EQ(message->GetType(), kPXHostResolvedMessage);
        // The message carries the id, the address and the host as items 1 to 3. The host is copied
        // into a std::string, so a result does not depend on the message afterwards.
        results.push_back(
            {message->GetData(1), message->GetData(2), message->GetDataAs<cPXString>(3)->ToChar()});
        mArrived.notify_all();
        return true;
    }
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(mMutex);
        return mArrived.wait_for(lock, std::chrono::seconds(20),
                                 [&] { return results.size() >= count; });
    }
    // Returns a copy in order of arrival, which the caller can walk without the lock while more
    // messages come in.
    std::vector<sResult> Results()
    {
        std::lock_guard lock(mMutex);
        return results;
    }

private:
    std::mutex mMutex;
    std::condition_variable mArrived;
    std::vector<sResult> results;
};

// The host cache lives as long as the process: each use of a test's names is new to it.
std::string _Fresh(const char* name)
{
    // One counter serves all prefixes: a first call may give "twice-1.test" and the next
    // "busy-2.test". Repeating a test in the same process therefore still gives new names.
    static int uses = 0;
    return name + std::string("-") + std::to_string(++uses) + ".test";
}

// Asks the cache directly, under the pool's lock, because Resolve would start a look-up for a
// missing name. The null entry means that only presence is asked for.
bool _Cached(const char* host)
{
    PXLockResolverPool();
    const bool found = PXLookupHostCache(host, nullptr);
    PXUnlockResolverPool();
    return found;
}

bool _Cached(const std::string& host)
{
    return _Cached(host.c_str());
}

} // namespace

TEST(HostResolver, DottedTextsAreAnsweredAtOnceWithAFreshId)
{
    cScriptedLookup lookup;
    const cKWRefPtr<cPXHostResolver> resolver(new cPXHostResolver());
    resolver->Init();
    Uint32 first = 0;
    Uint32 second = 0;
    Uint32 address = 0;
    EXPECT_EQ(resolver->Resolve("10.1.2.3", &first, nullptr, &address),
              cPXHostResolver::kResolveKnown);
    EXPECT_EQ(address, inet_addr("10.1.2.3"));
    // Bare numbers stand for Resolve's results in much of what follows: 1 is answered at once, 0
    // is failed and 2 is queued.
    EXPECT_EQ(resolver->Resolve(cPXString("10.1.2.3"), &second, nullptr, nullptr), 1u);
    EXPECT_EQ(second, first + 1);
    EXPECT_FALSE(_Cached("10.1.2.3")) << "dotted texts leave the cache alone";
    // This text reads as address 0, the value that also reports a failure, so it cannot count as
    // an answer.
    EXPECT_EQ(resolver->Resolve("0.0.0.0", nullptr, nullptr, &address),
              cPXHostResolver::kResolveFailed);
    EXPECT_EQ(lookup.Started(), 0);
}

TEST(HostResolver, CachesNamesWithoutRegardToCaseUntilTheyExpire)
{
    // Declared before the look-up and so destroyed after it: the pool is shut down while the fake
    // time is still in place.
    cFakeClock clock;
    clock.SetCalendarSeconds(1000000);
    cScriptedLookup lookup;
    const std::string name = _Fresh("Example.COM");
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only the mixed-case spelling is in the table, so the lower-case request below can succeed
    // from the cache alone.
    lookup.table[name] = inet_addr("192.0.2.7");
    const cKWRefPtr<cPXHostResolver> resolver(new cPXHostResolver());
    Uint32 address = 0;
    Uint32 id = 0;
    // Without a target there is nobody to send a message to, so the look-up is done before Resolve
    // returns.
    EXPECT_EQ(resolver->Resolve(name.c_str(), &id, nullptr, &address), 1u);
    EXPECT_EQ(address, inet_addr("192.0.2.7"));
    EXPECT_NE(id, 0u);
    EXPECT_EQ(lookup.Started(), 1);

    address = 0;
    EXPECT_EQ(resolver->Resolve(lower.c_str(), nullptr, nullptr, &address), 1u);
    EXPECT_EQ(address, inet_addr("192.0.2.7")) << "one entry for both spellings";
    EXPECT_EQ(lookup.Started(), 1);

    PXLockResolverPool();
    sPXHostCacheEntry entry;
    ASSERT_TRUE(PXLookupHostCache(lower.c_str(), &entry));
    PXUnlockResolverPool();
    EXPECT_EQ(entry.lifetime, kPXHostCacheDefaultLifetime);
    EXPECT_EQ(entry.storedTime, 1000000);

    // The end of a lifetime is exclusive. Stored at 1000000 with 1800 seconds, the entry is found
    // at 1001799 and gone at 1001800.
    clock.SetCalendarSeconds(1000000 + 1799);
    EXPECT_TRUE(_Cached(lower));
    clock.SetCalendarSeconds(1000000 + 1800);
    EXPECT_FALSE(_Cached(lower)) << "stored time + lifetime is no longer valid";
    EXPECT_FALSE(_Cached(lower)) << "the expired entry was erased";

    const std::string shortLived = _Fresh("Short");
    // Stored while the clock stands at 1001800 with a lifetime of 10, so it is last found at
    // 1001809.
    EXPECT_TRUE(PXAddToHostCache(shortLived.c_str(), 5, 10));
    clock.SetCalendarSeconds(1000000 + 1809);
    EXPECT_TRUE(_Cached(shortLived));
    clock.SetCalendarSeconds(1000000 + 1810);
    EXPECT_FALSE(_Cached(shortLived));

    // Set to a value other than 0 to show that a failed Resolve clears it.
    address = 1;
    EXPECT_EQ(resolver->Resolve("missing.test", &id, nullptr, &address), 0u);
    EXPECT_EQ(address, 0u);
}

TEST(HostResolver, QueuedRequestsEachGetTheirOwnMessage)
{
    cScriptedLookup lookup;
    const std::string twice = _Fresh("twice");
    lookup.table[twice] = inet_addr("192.0.2.9");
    const cKWRefPtr<cResolvedTarget> target(new cResolvedTarget());
    const cKWRefPtr<cPXHostResolver> resolver(new cPXHostResolver());
    resolver->Init();
    Uint32 ids[3] = {};
    // Without the hold, the first look-up could fill the cache before the second request for the
    // same name, which would then return 1 instead of 2.
    lookup.Hold();
    EXPECT_EQ(resolver->Resolve(twice.c_str(), &ids[0], target.get(), nullptr), 2u);
    EXPECT_EQ(resolver->Resolve(twice.c_str(), &ids[1], target.get(), nullptr), 2u);
    EXPECT_EQ(resolver->Resolve("nowhere.test", &ids[2], target.get(), nullptr), 2u);
    EXPECT_NE(ids[0], ids[1]);
    lookup.Release();
    ASSERT_TRUE(target->WaitFor(3));
    // Different workers may finish in any order, so results are found by id and not by position.
    std::map<Uint32, cResolvedTarget::sResult> byId;
    for (const auto& result : target->Results())
        byId[result.id] = result;
    EXPECT_EQ(byId[ids[0]].address, inet_addr("192.0.2.9"));
    EXPECT_EQ(byId[ids[1]].address, inet_addr("192.0.2.9"));
    EXPECT_EQ(byId[ids[1]].host, twice);
    EXPECT_EQ(byId[ids[2]].address, 0u) << "a name not found is reported as address 0";
    EXPECT_TRUE(_Cached(twice));
}

TEST(HostResolver, AtMostThreeWorkersAndCancelling)
{
    cScriptedLookup lookup;
    std::string names[5];
    for (std::string& name : names)
    {
        name = _Fresh("busy");
        lookup.table[name] = inet_addr("192.0.2.1");
    }
    const cKWRefPtr<cResolvedTarget> target(new cResolvedTarget());
    const cKWRefPtr<cPXHostResolver> resolver(new cPXHostResolver());
    lookup.Hold();
    Uint32 ids[5] = {};
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(resolver->Resolve(names[i].c_str(), &ids[i], target.get(), nullptr), 2u);
    // Until three look-ups have begun, it is not settled that requests 0 to 2 have left the queue,
    // and cancelling one of them could still succeed.
    ASSERT_TRUE(lookup.WaitForStarted(3));
    EXPECT_EQ(PXResolverWorkerCount(), kPXResolverWorkers);
    EXPECT_EQ(lookup.Started(), 3) << "the fourth request waits in the queue";

    // The three running ones are taken: cancelling them fails and they are still delivered.
    const int taken[] = {0, 1, 2};
    for (const int i : taken)
        EXPECT_FALSE(resolver->CancelRequest(ids[i]));
    // The last request is still queued, so it can be withdrawn once; the second try finds nothing.
    EXPECT_TRUE(resolver->CancelRequest(ids[4]));
    EXPECT_FALSE(resolver->CancelRequest(ids[4]));
    lookup.Release();
    ASSERT_TRUE(target->WaitFor(4));
    // A set hides duplicates, but with the final count of 4 it shows that each of the four ids was
    // reported once.
    std::set<Uint32> delivered;
    for (const auto& result : target->Results())
        delivered.insert(result.id);
    EXPECT_EQ(delivered, (std::set<Uint32>{ids[0], ids[1], ids[2], ids[3]}));

    // The result counts the requests withdrawn: one already delivered and one unknown id make 0.
    EXPECT_EQ(resolver->CancelRequests({ids[0], 999999}), 0u);
    EXPECT_LE(PXResolverWorkerCount(), kPXResolverWorkers);
    EXPECT_GE(ShutdownResolverPool(0xFFFFFFFFu), 1u);
    EXPECT_EQ(PXResolverWorkerCount(), 0u);
    // Checked after the shutdown, when no worker is left that could still deliver.
    EXPECT_EQ(target->Results().size(), 4u) << "the cancelled request never reports";
}

TEST(HostResolver, AnIdleWorkerTakesTheNextRequest)
{
    cScriptedLookup lookup;
    const std::string one = _Fresh("one");
    const std::string two = _Fresh("two");
    lookup.table[one] = 1;
    lookup.table[two] = 2;
    const cKWRefPtr<cResolvedTarget> target(new cResolvedTarget());
    const cKWRefPtr<cPXHostResolver> resolver(new cPXHostResolver());
    ASSERT_EQ(resolver->Resolve(one.c_str(), nullptr, target.get(), nullptr), 2u);
    ASSERT_TRUE(target->WaitFor(1));
    EXPECT_EQ(PXResolverWorkerCount(), 1u) << "the last worker stays, idle";
    ASSERT_EQ(resolver->Resolve(two.c_str(), nullptr, target.get(), nullptr), 2u);
    ASSERT_TRUE(target->WaitFor(2));
    // The second request was made only after the first message had arrived, so its result is at
    // index 1.
    EXPECT_EQ(target->Results()[1].address, 2u);
    // The idle one took it, or a second started while the first was still delivering.
    EXPECT_GE(ShutdownResolverPool(0xFFFFFFFFu), 1u);
    EXPECT_EQ(ShutdownResolverPool(0xFFFFFFFFu), 0u);
}

TEST(HostResolver, LocalhostOnTheSystemsOwnLookUp)
{
    const cKWRefPtr<cPXHostResolver> resolver(new cPXHostResolver());
    Uint32 address = 0;
    if (resolver->Resolve("localhost", nullptr, nullptr, &address) == 0)
        GTEST_SKIP() << "this machine does not resolve localhost";
    // Addresses are kept in network byte order, so on a little-endian machine the lowest byte is
    // the first part of 127.x.x.x.
    EXPECT_EQ(address & 0xff, 127u);
    // No cScriptedLookup is here to shut the pool down, so the test does it itself.
    ShutdownResolverPool(0xFFFFFFFFu);
}
