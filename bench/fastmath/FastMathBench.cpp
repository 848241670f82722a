/*
 * Times the fast log2 and pow2 against std::log2 and std::exp2 over identical 1024-value inputs,
 * so the items per second of each pair compare directly.
 */
#include "engine/script/FastMath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> inputs(float from, float step) {
    std::vector<float> v(1024);
    for (size_t i = 0; i < v.size(); ++i) v[i] = from + step * static_cast<float>(i);
    return v;
}

// F is a template argument, a fixed function for each instantiation; one item is one call.
template <float (*F)(float)> void runOver(benchmark::State& state, const std::vector<float>& in) {
    for (auto _ : state) {
        for (float x : in) benchmark::DoNotOptimize(F(x));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

float libLog2(float x) {
    return std::log2(x);
}
float libExp2(float x) {
    return std::exp2(x);
}

void BM_FastMath_fastLog2(benchmark::State& s) {
    // Positive arguments only, from 0.001 to about 378.5.
    runOver<TESK::fastLog2>(s, inputs(0.001f, 0.37f));
}
void BM_FastMath_log2f(benchmark::State& s) {
    runOver<libLog2>(s, inputs(0.001f, 0.37f));
}
void BM_FastMath_fastPow2(benchmark::State& s) {
    // Arguments run from -20 to about 19.9.
    runOver<TESK::fastPow2>(s, inputs(-20.0f, 0.039f));
}
void BM_FastMath_exp2f(benchmark::State& s) {
    runOver<libExp2>(s, inputs(-20.0f, 0.039f));
}

BENCHMARK(BM_FastMath_fastLog2);
BENCHMARK(BM_FastMath_log2f);
BENCHMARK(BM_FastMath_fastPow2);
BENCHMARK(BM_FastMath_exp2f);

} // namespace
