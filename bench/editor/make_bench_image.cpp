// Writes a photograph-like input for the benchmarks: the editor's test chart with mild noise, as
// an 8-bit or 16-bit RGB file in the format the extension names.
//
//   maridex-make-bench-image OUT WIDTH HEIGHT 8|16

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "editor/files/document.h"
#include "editor/files/image_files.h"
#include "editor/measure/test_chart.h"

int main(int argc, char** argv)
{
    using namespace maridex::editor;
    const int width = argc == 5 ? std::atoi(argv[2]) : 0;
    const int height = argc == 5 ? std::atoi(argv[3]) : 0;
    const int depth = argc == 5 ? std::atoi(argv[4]) : 0;
    if (width < 1 || height < 1 || (depth != 8 && depth != 16)) {
        std::fprintf(stderr, "usage: maridex-make-bench-image OUT WIDTH HEIGHT 8|16\n");
        return 2;
    }

    std::string problem;
    Document chart;
    if (!renderTestChart(chart, width, height, problem)) {
        std::fprintf(stderr, "maridex-make-bench-image: %s\n", problem.c_str());
        return 1;
    }
    Document image;
    if (!shapeDocument(image, ImageMode::rgb, depth, width, height, 0, problem)) {
        std::fprintf(stderr, "maridex-make-bench-image: %s\n", problem.c_str());
        return 1;
    }
    // Noise of about 1 % of the range, drawn once per sample.
    std::mt19937 generator(20261224u);
    const int top = depth == 16 ? 32768 : 255;
    std::uniform_int_distribution<int> noise(-top / 80, top / 80);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int value = static_cast<int>(chart.sample(x, y, c)) * top / 255 + noise(generator);
                image.setSample(x, y, c, static_cast<std::uint32_t>(std::clamp(value, 0, top)));
            }
    if (!writeImageFile(argv[1], image, problem)) {
        std::fprintf(stderr, "maridex-make-bench-image: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
