// Cost of the canvas fit, which the dialog runs on every parameter change, and of the radial
// inverse that dominates it. The lenses are a barrel lens whose fold circle cuts the image (so
// the fit also walks the circle), a pincushion lens without a fold, and one with every radial
// term and a fisheye radius.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/lens_model.h"
#include "geometry/canvas_fit.h"
#include "geometry/inverse_mapping.h"

namespace {

using namespace maridex;

LensParameters benchLens(std::int64_t which)
{
    LensParameters parameters = defaultLensParameters();
    parameters.width = 6000;
    parameters.height = 4000;
    switch (which) {
    case 0: parameters.k1 = -0.25; break;
    case 1: parameters.k1 = 0.1; break;
    default:
        parameters.k1 = -0.05;
        parameters.k2 = 0.01;
        parameters.k3 = -0.001;
        parameters.fisheyeRadius = 1.6;
        break;
    }
    return parameters;
}

void fitRectangles(benchmark::State& state)
{
    const LensParameters lens = benchLens(state.range(0));
    FitRectangle inner{};
    FitRectangle outer{};
    for (auto _ : state) {
        computeFitRectangles(lens, inner, outer);
        benchmark::DoNotOptimize(inner);
        benchmark::DoNotOptimize(outer);
    }
}
BENCHMARK(fitRectangles)->ArgName("lens")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void radialInverse(benchmark::State& state)
{
    const LensParameters lens = benchLens(state.range(0));
    double rho = 0.0;
    for (auto _ : state) {
        rho = rho < 1.0 ? rho + 0.001 : 0.001;
        benchmark::DoNotOptimize(inverseRadial(lens, rho));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(radialInverse)->ArgName("lens")->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
