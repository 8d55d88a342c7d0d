// The resampling kernels: one template per method, instantiated per sample type, so that the tap
// count, the first tap and the sample loads are constants in the inner loops.
//
// Every kernel shares one frame: map each destination pixel, test the position against the
// source region, compute the weights once, then for every plane sum the footprint separably
// (each row's weighted sum, then the weighted sum of the rows) in double precision. Footprints
// wholly inside the region are read by stepping pointers; only those near the border go through
// the clamped index tables. Both paths read the same samples in the same order.

#include "engine/resampling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace maridex {

namespace {

using Offset = std::ptrdiff_t;

constexpr int lanczosSteps = 128;  // table entries per unit of distance
constexpr int maximumTaps = 12;

template <class Sample>
inline double loadSample(const std::uint8_t* at)
{
    Sample value;
    std::memcpy(&value, at, sizeof value);
    return static_cast<double>(value);
}

template <class Sample>
inline void storeSample(std::uint8_t* at, Sample value)
{
    std::memcpy(at, &value, sizeof value);
}

// Clamps to 0..limit and rounds by adding 0.5 and truncating. A NaN sum becomes 0.
template <class Sample>
inline Sample roundSample(double sum, double limit)
{
    if (!(sum >= 0.0))
        sum = 0.0;
    else if (sum > limit)
        sum = limit;
    return static_cast<Sample>(sum + 0.5);
}

// The largest value a kernel may store: the region's maxValue, kept inside what the sample type
// holds so that a malformed region cannot make the conversion overflow.
template <class Sample>
inline double sampleLimit(std::int32_t maxValue)
{
    const double typeMaximum = static_cast<double>(std::numeric_limits<Sample>::max());
    if (maxValue < 0)
        return 0.0;
    return maxValue > typeMaximum ? typeMaximum : static_cast<double>(maxValue);
}

std::vector<double> buildLanczosTable(int lobes)
{
    constexpr double pi = 3.14159265358979323846;
    const auto sinc = [](double x) { return x == 0.0 ? 1.0 : std::sin(pi * x) / (pi * x); };
    std::vector<double> table(static_cast<std::size_t>(lanczosSteps * lobes + 2), 0.0);
    for (int i = 0; i <= lanczosSteps * lobes; ++i) {
        const double x = i / static_cast<double>(lanczosSteps);
        const double value = sinc(x) * sinc(x / lobes);
        // Adding 0 turns the -0 of the zero crossings into +0.
        table[static_cast<std::size_t>(i)] = std::round(value * 1e10) / 1e10 + 0.0;
    }
    return table;
}

struct LanczosTables {
    std::vector<double> lobes3 = buildLanczosTable(3);
    std::vector<double> lobes4 = buildLanczosTable(4);
    std::vector<double> lobes6 = buildLanczosTable(6);
};

const LanczosTables& lanczosTables()
{
    static const LanczosTables tables;
    return tables;
}

struct BilinearWeights {
    static constexpr int taps = 2;
    static constexpr int firstTap = 0;

    void compute(double f, double* w) const
    {
        w[0] = 1.0 - f;
        w[1] = f;
    }
};

// Cubic convolution with a = -0.75.
struct BicubicWeights {
    static constexpr int taps = 4;
    static constexpr int firstTap = -1;

    static double inner(double d) { return (1.25 * d - 2.25) * d * d + 1.0; }
    static double outer(double d) { return ((-0.75 * d + 3.75) * d - 6.0) * d + 3.0; }

    void compute(double f, double* w) const
    {
        w[0] = outer(1.0 + f);
        w[1] = inner(f);
        w[2] = inner(1.0 - f);
        w[3] = outer(2.0 - f);
    }
};

// Reads the 1/128-step table at each tap's absolute distance, interpolating linearly; the
// fraction is the same for every tap.
template <int Lobes>
struct LanczosWeights {
    static constexpr int taps = 2 * Lobes;
    static constexpr int firstTap = -(Lobes - 1);
    const double* table = lanczosTable(Lobes).data();

    void compute(double f, double* w) const
    {
        const double t = -(f + Lobes - 1) * lanczosSteps;
        const double start = std::floor(t);
        const double u = t - start;
        int n = static_cast<int>(start);
        for (int k = 0; k < taps; ++k) {
            w[k] = (1.0 - u) * table[std::abs(n)] + u * table[std::abs(n + 1)];
            n += lanczosSteps;
        }
    }
};

inline bool positionInside(double sx, double sy, const PixelRegion& source)
{
    return sx >= -0.5 && sy >= -0.5 && sx <= source.width - 0.5 && sy <= source.height - 0.5;
}

inline void zeroPixel(std::uint8_t* pixel, std::int32_t planes, std::size_t sampleBytes)
{
    std::memset(pixel, 0, static_cast<std::size_t>(planes) * sampleBytes);
}

inline bool regionsMatch(const PixelRegion& source, const PixelRegion& destination)
{
    return source.planes == destination.planes && source.maxValue == destination.maxValue;
}

// Sums one footprint for every plane, the columns of each row first and then the rows, each
// plane in its own accumulator so that its order of summation is that of a single-plane sum.
// `Planes` is the plane count, or 0 for a count known only at run time. `rowAt(r)` and
// `columnAt(c)` give byte offsets of footprint row r and column c from `base`; `store(p, sum)`
// receives each plane's sum.
template <int Planes, class Sample, int n, class RowAt, class ColumnAt, class Store>
inline void footprintSums(const std::uint8_t* base, std::int32_t planes, const double* wx, const double* wy,
                          RowAt rowAt, ColumnAt columnAt, Store store)
{
    constexpr int fixedPlanes = Planes > 0 ? Planes : 1;
    if constexpr (Planes > 0) {
        double sums[fixedPlanes] = {};
        for (int r = 0; r < n; ++r) {
            const std::uint8_t* row = base + rowAt(r);
            double rowSums[fixedPlanes] = {};
            for (int c = 0; c < n; ++c) {
                const std::uint8_t* at = row + columnAt(c);
                for (int p = 0; p < Planes; ++p)
                    rowSums[p] += wx[c] * loadSample<Sample>(at + p * Offset{sizeof(Sample)});
            }
            for (int p = 0; p < Planes; ++p)
                sums[p] += wy[r] * rowSums[p];
        }
        for (int p = 0; p < Planes; ++p)
            store(p, sums[p]);
    } else {
        for (std::int32_t p = 0; p < planes; ++p) {
            const std::uint8_t* plane = base + p * Offset{sizeof(Sample)};
            double sum = 0.0;
            for (int r = 0; r < n; ++r) {
                const std::uint8_t* row = plane + rowAt(r);
                double rowSum = 0.0;
                for (int c = 0; c < n; ++c)
                    rowSum += wx[c] * loadSample<Sample>(row + columnAt(c));
                sum += wy[r] * rowSum;
            }
            store(p, sum);
        }
    }
}

template <class Weights, class Sample, int Planes>
void resampleRows(const PixelRegion& source, const PixelRegion& destination, MapFunction map, const void* context)
{
    constexpr int n = Weights::taps;
    static_assert(n <= maximumTaps);
    const Weights weights{};
    const double limit = sampleLimit<Sample>(destination.maxValue);
    const std::int32_t planes = Planes > 0 ? Planes : destination.planes;
    const Offset sourceRowBytes = source.rowBytes;
    const Offset sourcePixelBytes = source.pixelBytes;

    double wx[n];
    double wy[n];
    Offset columnOffsets[n];
    Offset rowOffsets[n];

    for (std::int32_t j = 0; j < destination.height; ++j) {
        std::uint8_t* pixel = destination.data + static_cast<Offset>(j) * destination.rowBytes;
        for (std::int32_t k = 0; k < destination.width; ++k, pixel += destination.pixelBytes) {
            double mappedX = 0.0;
            double mappedY = 0.0;
            map(k + destination.originX, j + destination.originY, &mappedX, &mappedY, context);
            const double sx = mappedX - source.originX;
            const double sy = mappedY - source.originY;
            if (!positionInside(sx, sy, source)) {
                zeroPixel(pixel, planes, sizeof(Sample));
                continue;
            }

            const double floorX = std::floor(sx);
            const double floorY = std::floor(sy);
            weights.compute(sx - floorX, wx);
            weights.compute(sy - floorY, wy);
            const int ix0 = static_cast<int>(floorX) + Weights::firstTap;
            const int iy0 = static_cast<int>(floorY) + Weights::firstTap;
            const auto store = [pixel, limit](std::int32_t p, double sum) {
                storeSample(pixel + p * Offset{sizeof(Sample)}, roundSample<Sample>(sum, limit));
            };

            if (ix0 >= 0 && iy0 >= 0 && ix0 + n <= source.width && iy0 + n <= source.height) {
                // Wholly inside: step through the footprint without clamping.
                const std::uint8_t* corner = source.data + iy0 * sourceRowBytes + ix0 * sourcePixelBytes;
                footprintSums<Planes, Sample, n>(
                    corner, planes, wx, wy, [sourceRowBytes](int r) { return r * sourceRowBytes; },
                    [sourcePixelBytes](int c) { return c * sourcePixelBytes; }, store);
            } else {
                // Near the border: taps outside the region read the nearest border pixel.
                for (int t = 0; t < n; ++t) {
                    columnOffsets[t] = std::max(0, std::min(source.width - 1, ix0 + t)) * sourcePixelBytes;
                    rowOffsets[t] = std::max(0, std::min(source.height - 1, iy0 + t)) * sourceRowBytes;
                }
                footprintSums<Planes, Sample, n>(
                    source.data, planes, wx, wy, [&rowOffsets](int r) { return rowOffsets[r]; },
                    [&columnOffsets](int c) { return columnOffsets[c]; }, store);
            }
        }
    }
}

template <class Weights, class Sample>
std::int32_t resample(const PixelRegion* sourceRegion, const PixelRegion* destinationRegion,
                      MapFunction map, const void* context)
{
    const PixelRegion& source = *sourceRegion;
    const PixelRegion& destination = *destinationRegion;
    if (!regionsMatch(source, destination))
        return 1;
    switch (destination.planes) {
    case 1: resampleRows<Weights, Sample, 1>(source, destination, map, context); break;
    case 3: resampleRows<Weights, Sample, 3>(source, destination, map, context); break;
    case 4: resampleRows<Weights, Sample, 4>(source, destination, map, context); break;
    default: resampleRows<Weights, Sample, 0>(source, destination, map, context); break;
    }
    return 0;
}

// Draws where the mapping falls between source pixel centres: plane 0 for the horizontal phase,
// plane 1 for the vertical one, 0 on a centre and maxValue halfway between. Reads no samples.
template <class Sample>
std::int32_t phasePattern(const PixelRegion* sourceRegion, const PixelRegion* destinationRegion,
                          MapFunction map, const void* context)
{
    const PixelRegion& source = *sourceRegion;
    const PixelRegion& destination = *destinationRegion;
    if (!regionsMatch(source, destination) || destination.planes < 2)
        return 1;

    const double limit = sampleLimit<Sample>(destination.maxValue);
    for (std::int32_t j = 0; j < destination.height; ++j) {
        std::uint8_t* pixel = destination.data + static_cast<Offset>(j) * destination.rowBytes;
        for (std::int32_t k = 0; k < destination.width; ++k, pixel += destination.pixelBytes) {
            double mappedX = 0.0;
            double mappedY = 0.0;
            map(k + destination.originX, j + destination.originY, &mappedX, &mappedY, context);
            const double sx = mappedX - source.originX;
            const double sy = mappedY - source.originY;
            zeroPixel(pixel, destination.planes, sizeof(Sample));
            if (!positionInside(sx, sy, source))
                continue;
            const double fx = sx - std::floor(sx);
            const double fy = sy - std::floor(sy);
            storeSample(pixel, static_cast<Sample>((1.0 - std::fabs(2.0 * fx - 1.0)) * limit + 0.5));
            storeSample(pixel + sizeof(Sample),
                        static_cast<Sample>((1.0 - std::fabs(2.0 * fy - 1.0)) * limit + 0.5));
        }
    }
    return 0;
}

constexpr ResamplerEntry kernelTable[] = {
    {interpolationBilinear, resample<BilinearWeights, std::uint8_t>, 2, 1},
    {interpolationBilinear, resample<BilinearWeights, std::uint16_t>, 2, 2},
    {interpolationBilinear, resample<BilinearWeights, std::uint32_t>, 2, 4},
    {interpolationBicubic, resample<BicubicWeights, std::uint8_t>, 4, 1},
    {interpolationBicubic, resample<BicubicWeights, std::uint16_t>, 4, 2},
    {interpolationBicubic, resample<BicubicWeights, std::uint32_t>, 4, 4},
    {interpolationLanczos6, resample<LanczosWeights<3>, std::uint8_t>, 6, 1},
    {interpolationLanczos6, resample<LanczosWeights<3>, std::uint16_t>, 6, 2},
    {interpolationLanczos6, resample<LanczosWeights<3>, std::uint32_t>, 6, 4},
    {interpolationLanczos8, resample<LanczosWeights<4>, std::uint8_t>, 8, 1},
    {interpolationLanczos8, resample<LanczosWeights<4>, std::uint16_t>, 8, 2},
    {interpolationLanczos8, resample<LanczosWeights<4>, std::uint32_t>, 8, 4},
    {interpolationLanczos12, resample<LanczosWeights<6>, std::uint8_t>, 12, 1},
    {interpolationLanczos12, resample<LanczosWeights<6>, std::uint16_t>, 12, 2},
    {interpolationLanczos12, resample<LanczosWeights<6>, std::uint32_t>, 12, 4},
    {interpolationPhasePattern, phasePattern<std::uint8_t>, 1, 1},
    {interpolationPhasePattern, phasePattern<std::uint16_t>, 1, 2},
    {interpolationPhasePattern, phasePattern<std::uint32_t>, 1, 4},
};

}  // namespace

std::span<const ResamplerEntry> resamplerTable()
{
    return kernelTable;
}

const ResamplerEntry* findResampler(std::int32_t method, std::int32_t bytesPerSample)
{
    for (const ResamplerEntry& entry : kernelTable) {
        if (entry.method == method && entry.bytesPerSample == bytesPerSample)
            return &entry;
    }
    return nullptr;
}

std::span<const double> lanczosTable(int lobes)
{
    const LanczosTables& tables = lanczosTables();
    switch (lobes) {
    case 3: return tables.lobes3;
    case 4: return tables.lobes4;
    case 6: return tables.lobes6;
    default: return {};
    }
}

}  // namespace maridex
