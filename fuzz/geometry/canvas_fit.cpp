// Arbitrary lens parameters, canvas modes, limits and expansions through the canvas fit and the
// size check. Lens values reach the fit from profiles and recorded descriptors, so any double
// (infinite, NaN, huge) and any 32-bit size must pass without undefined behaviour. Aborts when a
// mode that does not fit changes the expansions it should keep, or when the size check
// contradicts the size it reports.
//
// Input: ten doubles (scale, xc, yc, k1, k2, k3, p1, p2, fisheyeRadius, widthInUnits), then nine
// 32-bit integers (orientation, width, height, mode, size limit, top, bottom, left, right), in
// the machine's byte order; a shorter input is padded with zeros.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "geometry/canvas_fit.h"

namespace {

void require(bool condition)
{
    if (!condition) std::abort();
}

constexpr std::size_t doubleCount = 10;
constexpr std::size_t integerCount = 9;
constexpr std::size_t inputSize = doubleCount * sizeof(double) + integerCount * sizeof(std::int32_t);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > inputSize) return 0;
    std::uint8_t bytes[inputSize] = {};
    if (size > 0) std::memcpy(bytes, data, size);

    double values[doubleCount];
    std::int32_t integers[integerCount];
    std::memcpy(values, bytes, sizeof values);
    std::memcpy(integers, bytes + sizeof values, sizeof integers);

    maridex::LensParameters lens{};
    lens.scale = values[0];
    lens.xc = values[1];
    lens.yc = values[2];
    lens.k1 = values[3];
    lens.k2 = values[4];
    lens.k3 = values[5];
    lens.p1 = values[6];
    lens.p2 = values[7];
    lens.fisheyeRadius = values[8];
    lens.widthInUnits = values[9];
    lens.orientation = integers[0];
    lens.width = integers[1];
    lens.height = integers[2];
    const std::int32_t mode = integers[3];
    const std::int32_t sizeLimit = integers[4];
    const maridex::CanvasExpansion typed{integers[5], integers[6], integers[7], integers[8]};

    maridex::CanvasExpansion expansion = typed;
    maridex::computeCanvasExpansion(lens, mode, sizeLimit, expansion);
    if (mode == maridex::canvasModeNone)
        require(expansion.top == 0 && expansion.bottom == 0 && expansion.left == 0 && expansion.right == 0);
    else if (mode != maridex::canvasModeFitInner && mode != maridex::canvasModeFitOuter)
        require(std::memcmp(&expansion, &typed, sizeof typed) == 0);

    const maridex::CanvasSizeCheck check = maridex::checkCanvasSize(lens.width, lens.height, expansion);
    const bool positive = check.width >= 1 && check.height >= 1;
    const bool withinMaximum = check.width <= maridex::maximumCanvasSide && check.height <= maridex::maximumCanvasSide;
    require((check.result == maridex::canvasSizeAcceptable) == (positive && withinMaximum));
    require(check.message.empty() == (check.result == maridex::canvasSizeAcceptable));
    return 0;
}
