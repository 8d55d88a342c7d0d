// The plumb-line fit on its own: the corner rows and columns of 13 chessboard photographs of
// 640 x 480 (9 x 6 inner corners each, the size of a typical calibration set), placed through a
// known lens with 0.05 px of noise, fitted with k1, k2 and the centre, and with p1 and p2 too.
// Finding the corners is OpenCV's and not timed here.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "editor/calibrate/plumb_line_fit.h"
#include "engine/lens_model.h"

namespace {

using maridex::editor::CalibrationPhoto;
using maridex::editor::ImagePoint;
using maridex::editor::LensEstimate;
using maridex::editor::ObservedLine;

std::vector<CalibrationPhoto> boards()
{
    const LensEstimate lens{0.08, 0.01, 0, 0.001, -0.001, 0.02, -0.01};
    const maridex::LensParameters parameters = maridex::editor::photoLensParameters(lens, 640, 480);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<CalibrationPhoto> photos;
    for (int shot = 0; shot < 13; ++shot) {
        const double angle = 0.3 * std::sin(shot * 1.7);
        const double square = 38.0 + 6.0 * std::cos(shot * 0.9);
        const double cx = 319.5 + 90.0 * std::sin(shot * 2.3);
        const double cy = 239.5 + 60.0 * std::cos(shot * 1.3);
        std::vector<std::vector<ImagePoint>> grid(6, std::vector<ImagePoint>(9));
        for (int r = 0; r < 6; ++r) {
            for (int c = 0; c < 9; ++c) {
                const double u = (c - 4.0) * square;
                const double v = (r - 2.5) * square;
                double x = 0.0;
                double y = 0.0;
                maridex::mapCorrectedToSource(cx + u * std::cos(angle) - v * std::sin(angle),
                                              cy + u * std::sin(angle) + v * std::cos(angle), &x, &y, &parameters);
                grid[r][c] = {x + noise(random), y + noise(random)};
            }
        }
        CalibrationPhoto photo{"board", 640, 480, {}};
        for (int r = 0; r < 6; ++r)
            photo.lines.push_back(grid[r]);
        for (int c = 0; c < 9; ++c) {
            ObservedLine column;
            for (int r = 0; r < 6; ++r)
                column.push_back(grid[r][c]);
            photo.lines.push_back(column);
        }
        photos.push_back(photo);
    }
    return photos;
}

void fit(benchmark::State& state)
{
    const std::vector<CalibrationPhoto> photos = boards();
    maridex::editor::PlumbLineOptions options;
    options.fitTangential = state.range(0) != 0;
    double rms = 0.0;
    for (auto _ : state) {
        const maridex::editor::PlumbLineFit result = maridex::editor::fitPlumbLine(photos, options);
        rms = result.found ? result.after.rms : -1.0;
        if (!result.found) state.SkipWithError(result.problem.c_str());
        benchmark::DoNotOptimize(rms);
    }
    state.counters["after_rms_px"] = rms;
}

BENCHMARK(fit)->ArgName("tangential")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
