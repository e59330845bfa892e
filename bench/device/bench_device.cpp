// What the programs pay for the library: one getter call, a whole poll tick
// of getters, against a bare function call, and one refresh of the link
// (simulated module included) on the driven clock.
#include "kivo/kivolib.h"
#include "kivo/kivosim.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kRefreshMs = 400;

class SteadyModule : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        setenv("KIVO_DEVICE", "sim:steady", 1);
        kivoSimUseDrivenClock(true);
        kivoOpenDeviceHandler(kRefreshMs);
        kivoSimAdvance(kRefreshMs);
    }
    void TearDown(const benchmark::State&) override { kivoCloseDeviceHandler(); }
};

__attribute__((noinline)) double bareCall(double value) {
    benchmark::DoNotOptimize(value);
    return value;
}

void BM_BareCall(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bareCall(1.0));
}
BENCHMARK(BM_BareCall);

BENCHMARK_F(SteadyModule, GetterCall)(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(getKIVOVOut());
}

BENCHMARK_F(SteadyModule, PollTickGetters)(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(isKIVOConnected());
        benchmark::DoNotOptimize(getKIVOMode());
        for (double reading : {getKIVOVIn(), getKIVOIIn(), getKIVOVOut(), getKIVOIOut(), getKIVOTemperature(),
                               getKIVOVIgnition(), getKIVOPOut(), getKIVOVThump()}) {
            benchmark::DoNotOptimize(reading);
        }
        for (int i = 0; i < 10; ++i) benchmark::DoNotOptimize(getKIVOTimer(i));
        for (int i = 30; i >= 0; --i) benchmark::DoNotOptimize(getKIVODbgByte(i));
        benchmark::DoNotOptimize(getKIVOStateMachine());
        benchmark::DoNotOptimize(getKIVOInputFlags());
        benchmark::DoNotOptimize(getKIVOOutputFlags());
    }
}

BENCHMARK_F(SteadyModule, LinkRefresh)(benchmark::State& state) {
    for (auto _ : state) kivoSimAdvance(kRefreshMs);
}

}  // namespace

BENCHMARK_MAIN();
