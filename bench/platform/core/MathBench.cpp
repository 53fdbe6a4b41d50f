/*
 * Times single calls into the core math code: noise, random integers, quaternion blending and
 * conversion, matrix inversion and curve look-up. Each benchmark prepares its inputs before the
 * timed loop and hands the result to DoNotOptimize, so that the compiler can't drop the call.
 */
#include <benchmark/benchmark.h>

#include "platform/core/AnimationCurve.h"
#include "platform/core/Mathf.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Random.h"

namespace core {
namespace {

void BM_PerlinNoise(benchmark::State& state) {
    float x = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Mathf::PerlinNoise(x, 0.37f));
        x += 0.013f;
    }
}
BENCHMARK(BM_PerlinNoise);

void BM_RandomRangeInt(benchmark::State& state) {
    Random random(1);
    for (auto _ : state) benchmark::DoNotOptimize(random.Range(0, 1000));
}
BENCHMARK(BM_RandomRangeInt);

void BM_QuaternionSlerp(benchmark::State& state) {
    Quaternion a = Quaternion::Euler(10, 20, 30);
    Quaternion b = Quaternion::Euler(-40, 170, 5);
    float t = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Quaternion::Slerp(a, b, t));
        // The test comes before the add, so t goes slightly past 1 before it starts again at 0.
        t = t > 1.0f ? 0.0f : t + 0.01f;
    }
}
BENCHMARK(BM_QuaternionSlerp);

void BM_EulerRoundTrip(benchmark::State& state) {
    Vector3 e{10, 20, 30};
    for (auto _ : state) {
        // Each pass takes the angles the last one returned, so rounding carries over from pass to
        // pass.
        e = Quaternion::Euler(e).eulerAngles();
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_EulerRoundTrip);

void BM_MatrixTrsInverse(benchmark::State& state) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {1, 2, 1});
    for (auto _ : state) benchmark::DoNotOptimize(m.inverse());
}
BENCHMARK(BM_MatrixTrsInverse);

void BM_CurveEvaluate(benchmark::State& state) {
    AnimationCurve curve;
    // Sixteen keys one unit apart, with values 0, 1, 2, 0, 1, 2 and so on.
    for (int i = 0; i < 16; ++i) curve.AddKey(static_cast<float>(i), static_cast<float>(i % 3));
    float t = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.Evaluate(t));
        t = t > 15.0f ? 0.0f : t + 0.07f;
    }
}
BENCHMARK(BM_CurveEvaluate);

}  // namespace
}  // namespace core
BENCHMARK_MAIN();
