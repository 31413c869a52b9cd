// One step of a dynamic particle world of 2,000 moving bodies spread over 100 x 100 cells,
// against a straightforward loop over all pairs that runs the same bounds test, box test and
// impulse on the same bodies.
#include "bench/support/ThreadClock.h"
#include "effects/cVYRDynamicParticleWorld.h"
#include "util/cPXRandom.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

constexpr Uint32 kBodies = 2000;
constexpr Float32 kSide = 100 * 64.0f;
constexpr Float32 kStep = 1.0f / 30.0f;

std::vector<cVYRDynamicBody> BenchBodies()
{
    cPXRandom random(12345);
    std::vector<cVYRDynamicBody> bodies(kBodies);
    for (cVYRDynamicBody& body : bodies)
    {
        body.x = static_cast<Float32>(random.RangeDouble(0, kSide));
        body.y = static_cast<Float32>(random.RangeDouble(0, kSide));
        body.vx = static_cast<Float32>(random.RangeDouble(-20, 20));
        body.vy = static_cast<Float32>(random.RangeDouble(-20, 20));
        body.angle = static_cast<Float32>(random.RangeDouble(-3, 3));
        body.halfLength = static_cast<Float32>(random.RangeDouble(4, 12));
        body.halfWidth = static_cast<Float32>(random.RangeDouble(2, 8));
        body.halfHeight = 4;
        body.inverseMass = 1;
    }
    return bodies;
}

// The reference: the same integration without friction, then every pair.
void BenchAllPairsStep(std::vector<cVYRDynamicBody>& bodies, Float32 dt)
{
    for (cVYRDynamicBody& body : bodies)
    {
        body.x += dt * body.vx;
        body.y += dt * body.vy;
        body.angle += dt * body.spin;
        body.cosine = std::cos(body.angle);
        body.sine = std::sin(body.angle);
        body.boxX =
            std::fabs(body.cosine) * body.halfLength + std::fabs(body.sine) * body.halfWidth;
        body.boxY =
            std::fabs(body.sine) * body.halfLength + std::fabs(body.cosine) * body.halfWidth;
    }
    for (size_t i = 0; i < bodies.size(); ++i)
        for (size_t k = i + 1; k < bodies.size(); ++k)
        {
            cVYRDynamicBody& a = bodies[i];
            cVYRDynamicBody& b = bodies[k];
            if (std::fabs(b.x - a.x) > a.boxX + b.boxX || std::fabs(b.y - a.y) > a.boxY + b.boxY ||
                std::fabs(a.z - b.z) > a.halfHeight + b.halfHeight)
                continue;
            Float32 normal[2], point[2];
            if (cVYRDynamicParticleWorld::BoxTest(a, b, normal, point))
            {
                cVYRDynamicParticleWorld::ApplyImpulse(a, b, normal, point);
                ++a.contactCount;
                ++b.contactCount;
            }
        }
}

void BM_ParticleWorldStepVersusAllPairs(benchmark::State& state)
{
    const std::vector<cVYRDynamicBody> start = BenchBodies();
    cVYRDynamicParticleWorld world;
    for (const cVYRDynamicBody& body : start)
        world.AddBody(body, false);
    std::vector<cVYRDynamicBody> plain = start;
    double ours = 0, reference = 0;
    for (auto _ : state)
    {
        ours += ThreadSecondsOf([&] { world.Step(kStep); });
        reference += ThreadSecondsOf([&] { BenchAllPairsStep(plain, kStep); });
        benchmark::DoNotOptimize(plain.data());
    }
    state.counters["ours_ms"] = ours * 1e3 / static_cast<double>(state.iterations());
    state.counters["all_pairs_ms"] = reference * 1e3 / static_cast<double>(state.iterations());
    state.counters["speedup"] = reference / ours;
}

} // namespace

BENCHMARK(BM_ParticleWorldStepVersusAllPairs)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
