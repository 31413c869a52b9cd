// The framework's hot paths against plain equivalents: an interface query with reference
// counting through cKWRefPtr, one framework tick over 100 services, a message sent to 1, 10 and
// 100 targets, and 10,000 messages posted and drained; the message references are plain loops
// of virtual calls over the same targets, made from another translation unit.

#include "bench/support/OpaqueDelivery.h"
#include "bench/support/ThreadClock.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "framework/cKWSystemService.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

constexpr Uint32 kBenchIID = 0x7e575001;
constexpr int kBatch = 1000;

// Both sides keep one core busy: the time either waits for a core stays out of the ratio.
using cClock = cThreadClock;

double _Seconds(cClock::time_point from, cClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

class cBenchObject : public cKWRefCount
{
public:
    // On a cache line: where the linker happens to put this small call moved the figure by
    // half, whatever the reference counts cost.
    [[gnu::aligned(64)]] bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kBenchIID)
            return cKWRefCount::QueryInterface(iid, out);
        *out = static_cast<cIKWUnknown*>(this);
        AddRef();
        return true;
    }
};

struct cSharedBase
{
    virtual ~cSharedBase() = default;
};
struct cSharedObject : cSharedBase
{
};

class cCountingService : public cKWSystemService
{
public:
    explicit cCountingService(Uint32 id) : cKWSystemService(id, 0) {}
    bool OnIdle(Uint32) override
    {
        ++calls;
        return true;
    }
    bool OnTick(Uint32) override
    {
        ++calls;
        return true;
    }
    Uint64 calls = 0;
};

// Query, hold, copy and drop; the reference casts and copies a std::shared_ptr.
void BM_QueryInterfaceRefPtr(benchmark::State& state)
{
    cKWRefPtr<cBenchObject> object(new cBenchObject());
    std::shared_ptr<cSharedBase> shared = std::make_shared<cSharedObject>();
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        const auto start = cClock::now();
        for (int i = 0; i < kBatch; ++i)
        {
            void* out = nullptr;
            object->QueryInterface(kBenchIID, &out);
            cKWRefPtr<cIKWUnknown> held;
            held.Attach(static_cast<cIKWUnknown*>(out));
            cKWRefPtr<cIKWUnknown> copy(held);
            benchmark::DoNotOptimize(copy.get());
        }
        const auto middle = cClock::now();
        for (int i = 0; i < kBatch; ++i)
        {
            std::shared_ptr<cSharedObject> held = std::dynamic_pointer_cast<cSharedObject>(shared);
            std::shared_ptr<cSharedObject> copy(held);
            benchmark::DoNotOptimize(copy.get());
        }
        const auto end = cClock::now();
        ours += _Seconds(start, middle);
        reference += _Seconds(middle, end);
        state.SetIterationTime(_Seconds(start, middle));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}
BENCHMARK(BM_QueryInterfaceRefPtr)->UseManualTime();

// One tick with 100 services on the per-frame list and on the tick list; the reference calls
// the same services from a plain vector.
void BM_FrameWorkTick100Services(benchmark::State& state)
{
    constexpr Uint32 kServices = 100;
    cKWFrameWork frameWork;
    std::vector<cKWRefPtr<cCountingService>> services;
    std::vector<cIKWSystemService*> plain;
    for (Uint32 id = 0; id < kServices; ++id)
    {
        services.emplace_back(new cCountingService(0x7e576000 + id));
        frameWork.AddIdleService(services.back());
        frameWork.AddTickService(services.back());
        plain.push_back(services.back());
    }
    double ours = 0;
    double reference = 0;
    Uint32 pass = 0;
    for (auto _ : state)
    {
        const auto start = cClock::now();
        for (int i = 0; i < kBatch / 10; ++i)
            frameWork.Tick();
        const auto middle = cClock::now();
        for (int i = 0; i < kBatch / 10; ++i)
        {
            for (cIKWSystemService* service : plain)
                service->OnIdle(pass);
            if (++pass % kKWDefaultTickPeriod == 0)
                for (cIKWSystemService* service : plain)
                    service->OnTick(pass);
        }
        const auto end = cClock::now();
        ours += _Seconds(start, middle);
        reference += _Seconds(middle, end);
        state.SetIterationTime(_Seconds(start, middle));
    }
    state.SetItemsProcessed(state.iterations() * (kBatch / 10));
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}
BENCHMARK(BM_FrameWorkTick100Services)->UseManualTime();

class cCountingTarget : public cKWRefCount, public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        return cKWRefCount::QueryInterface(iid, out);
    }
    Uint32 AddRef() override { return cKWRefCount::AddRef(); }
    Uint32 Release() override { return cKWRefCount::Release(); }
    bool DoMessage(cIKWMessage* message) override
    {
        words += message->GetData1();
        return true;
    }
    Uint64 words = 0;
};

constexpr Uint32 kBenchMessageType = 0x7e575002;

// One message sent to state.range(0) targets of its type.
void BM_MessageSend(benchmark::State& state)
{
    const auto targetCount = static_cast<Uint32>(state.range(0));
    cKWRefPtr<cKWMessageServer> server(new cKWMessageServer());
    std::vector<cKWRefPtr<cCountingTarget>> targets;
    std::vector<cIKWMessageTarget*> plain;
    for (Uint32 i = 0; i < targetCount; ++i)
    {
        targets.emplace_back(new cCountingTarget());
        server->AddTarget(targets.back(), kBenchMessageType);
        plain.push_back(targets.back());
    }
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kBenchMessageType);
    message->SetData1(1);
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        const auto start = cClock::now();
        for (int i = 0; i < kBatch; ++i)
            server->Send(message);
        const auto middle = cClock::now();
        for (int i = 0; i < kBatch; ++i)
            BenchDeliverToEach(plain.data(), plain.size(), message);
        const auto end = cClock::now();
        ours += _Seconds(start, middle);
        reference += _Seconds(middle, end);
        state.SetIterationTime(_Seconds(start, middle));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}
BENCHMARK(BM_MessageSend)->Arg(1)->Arg(10)->Arg(100)->UseManualTime();

// 10,000 messages posted and then drained by one run to a single target; the reference hands
// the same messages to the target in a loop.
void BM_MessagePostAndDrain10000(benchmark::State& state)
{
    constexpr int kMessages = 10000;
    cKWRefPtr<cKWMessageServer> server(new cKWMessageServer());
    cKWRefPtr<cCountingTarget> target(new cCountingTarget());
    server->AddTarget(target, kBenchMessageType);
    std::vector<cKWRefPtr<cKWMessage>> messages;
    std::vector<cIKWMessage*> plainMessages;
    for (int i = 0; i < kMessages; ++i)
    {
        messages.push_back(KWCreateMessage(kBenchMessageType));
        messages.back()->SetData1(static_cast<Uint32>(i));
        plainMessages.push_back(messages.back());
    }
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        const auto start = cClock::now();
        for (const auto& message : messages)
            server->Post(message, false);
        server->ProcessQueue(0xffffffffu);
        const auto middle = cClock::now();
        BenchDeliverEach(target, plainMessages.data(), plainMessages.size());
        const auto end = cClock::now();
        ours += _Seconds(start, middle);
        reference += _Seconds(middle, end);
        state.SetIterationTime(_Seconds(start, middle));
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}
BENCHMARK(BM_MessagePostAndDrain10000)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
