#include "audio/cISndUpdatable.h"
#include "audio/engine/cSndEventService.h"
#include "framework/cKWCallbackServer.h"
#include "framework/cKWFrameWork.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{
// Collects the elapsed times it is stepped with on the timer thread.
class cSndTimerClient : public cKWRefCountOf<cISndUpdatable>
{
public:
    cSndTimerClient() { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndUpdatableIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndUpdatable*>(this);
        AddRef();
        return true;
    }
    bool Update(Uint32 elapsedMs) override
    {
        std::lock_guard guard(mLock);
        mSteps.push_back(elapsedMs);
        mChanged.notify_all();
        return true;
    }
    bool WaitFor(std::size_t count)
    {
        std::unique_lock guard(mLock);
        return mChanged.wait_for(guard, std::chrono::seconds(10),
                                 [&] { return mSteps.size() >= count; });
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<Uint32> mSteps;
};
} // namespace

// The service started by a running framework steps its fast clients from the callback server's
// timer thread, with the timer server at the setting the service asks for.
TEST(SndEventTimer, TheStartedServiceStepsItsClientsFromTheTimerThread)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    ASSERT_TRUE(frameWork.AddSystemService(new cKWCallbackServer()));
    cKWRefPtr<cSndEventService> service(new cSndEventService());
    ASSERT_TRUE(frameWork.AddSystemService(static_cast<cIKWSystemService*>(service.get())));
    ASSERT_TRUE(frameWork.Init(nullptr));
    EXPECT_TRUE(service->IsSoundEnabled());
    EXPECT_EQ(service->GetUpdateTimerSetting(), 4u);

    cKWRefPtr<cSndTimerClient> client(new cSndTimerClient());
    service->AddUpdateClient(client.get(), 20);
    EXPECT_TRUE(client->WaitFor(3));

    frameWork.Shutdown();
    EXPECT_FALSE(service->IsSoundEnabled());
    KWSetFrameWork(nullptr);
}
