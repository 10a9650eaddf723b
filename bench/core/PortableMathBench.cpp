// The portable float functions against the C library's, over the same inputs in the same
// run: each iteration maps 1024 game-sized arguments and sums the results.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "core/PortableMath.h"
#include "core/Rng.h"

namespace {

using namespace Orvex;

// Pairs of benchmarks, one calling the C library and one calling Core, run through the same Map
// loop over one shared table of inputs. In builds that table from a fixed seed the first time it
// is asked for, and Map fetches it before its timed loop starts. Within a pair the arguments and
// the loop are the same, so a difference in time comes from the function under test.
constexpr int N = 1024;

/// Angles as the world makes them (a few turns either way), ratios for atan2, rates for exp.
struct Inputs {
    std::array<float, N> angle, y, x, rate, base, power;
    Inputs() {
        Core::Rng r(42);
        for (int i = 0; i < N; ++i) {
            angle[i] = r.Range(-20.0f, 20.0f);
            y[i] = r.Range(-50.0f, 50.0f);
            x[i] = r.Range(-50.0f, 50.0f);
            // Never positive, so the results of exp run from about 0.000006 at -12 up to 1 and
            // their sum cannot overflow.
            rate[i] = r.Range(-12.0f, 0.0f);
            // A positive base keeps pow real for the fractional powers below; the smallest result
            // is about 0.8^3 = 0.512.
            base[i] = r.Range(0.8f, 1.0f);
            power[i] = r.Range(0.0f, 3.0f);
        }
    }
};

const Inputs& In() {
    static const Inputs in;
    return in;
}

// The callable's type is a template parameter, so each lambda can be inlined into the loop, with
// no indirect call added to every item.
template <typename F>
void Map(benchmark::State& state, F f) {
    const Inputs& in = In();
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < N; ++i) sum += f(in, i);
        // Without a use of the sum the compiler could drop the calls being measured.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * N);
}

void LibrarySin(benchmark::State& s) { Map(s, [](const Inputs& in, int i) { return std::sin(in.angle[i]); }); }
void PortableSin(benchmark::State& s) { Map(s, [](const Inputs& in, int i) { return Core::Sin(in.angle[i]); }); }
void LibraryCos(benchmark::State& s) { Map(s, [](const Inputs& in, int i) { return std::cos(in.angle[i]); }); }
void PortableCos(benchmark::State& s) { Map(s, [](const Inputs& in, int i) { return Core::Cos(in.angle[i]); }); }
// One item here is the sine and the cosine of one angle: two library calls, against a single
// SinCos in the portable twin.
void LibrarySinCos(benchmark::State& s) {
    Map(s, [](const Inputs& in, int i) { return std::sin(in.angle[i]) + 2 * std::cos(in.angle[i]); });
}
void PortableSinCos(benchmark::State& s) {
    Map(s, [](const Inputs& in, int i) {
        const Core::SineCosine sc = Core::SinCos(in.angle[i]);
        return sc.Sin + 2 * sc.Cos;
    });
}
void LibraryAtan2(benchmark::State& s) { Map(s, [](const Inputs& in, int i) { return std::atan2(in.y[i], in.x[i]); }); }
void PortableAtan2(benchmark::State& s) { Map(s, [](const Inputs& in, int i) { return Core::Atan2(in.y[i], in.x[i]); }); }
void LibraryExp(benchmark::State& s) { Map(s, [](const Inputs& in, int i) { return std::exp(in.rate[i]); }); }
void PortableExp(benchmark::State& s) { Map(s, [](const Inputs& in, int i) { return Core::Exp(in.rate[i]); }); }
void LibraryPow(benchmark::State& s) { Map(s, [](const Inputs& in, int i) { return std::pow(in.base[i], in.power[i]); }); }
void PortablePow(benchmark::State& s) { Map(s, [](const Inputs& in, int i) { return Core::Pow(in.base[i], in.power[i]); }); }

BENCHMARK(LibrarySin);
BENCHMARK(PortableSin);
BENCHMARK(LibraryCos);
BENCHMARK(PortableCos);
BENCHMARK(LibrarySinCos);
BENCHMARK(PortableSinCos);
BENCHMARK(LibraryAtan2);
BENCHMARK(PortableAtan2);
BENCHMARK(LibraryExp);
BENCHMARK(PortableExp);
BENCHMARK(LibraryPow);
BENCHMARK(PortablePow);

} // namespace
