// The resampling kernels: one template per method, instantiated per sample type, so that the tap
// count, the first tap and the sample loads are constants in the inner loops.
//
// Every kernel shares one frame: map a span of destination pixels (through the row mapping when
// the mapping is the lens model), test each position against the source region, compute the
// weights once, then for every plane sum the footprint separably (each row's weighted sum, then
// the weighted sum of the rows) in double precision. Footprints wholly inside the region are read
// by stepping pointers; only those near the border go through the clamped index tables. Both
// paths read the same samples in the same order.
//
// Three builds of each kernel give the same bytes: the plain one sums the planes one after the
// other; the lanes one sums three or four planes in the lanes of a vector, each lane with the
// scalar order of operations; the AVX2 one does that with AVX2 instructions and also takes four
// destination pixels at once in lanes where it pays (pixel_lanes_avx2.h). The widest build the
// processor has is chosen at start.

#include "engine/resampling.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "engine/kernel_scratch.h"
#include "engine/lens_rows.h"
#include "engine/sample_lanes.h"

// Vectors of doubles pass between the inline helpers of this file only, never across a library
// boundary, so the note that their calling convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
#if MARIDEX_HAVE_AVX2_KERNELS
#include "engine/pixel_lanes_avx2.h"
#endif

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

// The table read at signed distances: entry centre + i holds table[|i|], so that a tap's two
// neighbouring entries lie side by side on either side of 0.
std::vector<double> mirrorLanczosTable(const std::vector<double>& table)
{
    const auto centre = static_cast<std::ptrdiff_t>(table.size() - 1);
    std::vector<double> mirrored(static_cast<std::size_t>(2 * centre + 1));
    for (std::ptrdiff_t i = -centre; i <= centre; ++i)
        mirrored[static_cast<std::size_t>(centre + i)] = table[static_cast<std::size_t>(i < 0 ? -i : i)];
    return mirrored;
}

// Storage that starts on a cache line: the tap-major rows of eight taps then never straddle two.
template <class T>
struct LineAligned {
    using value_type = T;
    static constexpr std::align_val_t alignment{64};
    LineAligned() = default;
    template <class U>
    LineAligned(const LineAligned<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), alignment)); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, alignment); }
    template <class U>
    bool operator==(const LineAligned<U>&) const { return true; }
};

using TapMajorTable = std::vector<double, LineAligned<double>>;

// The mirrored table regrouped by tap: row s holds the entries s, s + 128, s + 256, ... that a
// footprint whose first tap reads entry s weighs its taps with, side by side for vector loads.
// Rows run over every first entry a fraction in [0, 1) can give, and one more for the entry after.
template <int Lobes>
TapMajorTable tapMajorLanczosTable(const std::vector<double>& mirrored)
{
    constexpr int taps = 2 * Lobes;
    constexpr int rows = lanczosSteps + 2;
    const double* atSignedDistance = mirrored.data() + lanczosSteps * Lobes + 1;
    TapMajorTable table(static_cast<std::size_t>(rows * taps));
    for (int row = 0; row < rows; ++row)
        for (int k = 0; k < taps; ++k)
            table[static_cast<std::size_t>(row * taps + k)] = atSignedDistance[row - lanczosSteps * Lobes + lanczosSteps * k];
    return table;
}

struct LanczosTables {
    std::vector<double> lobes3 = buildLanczosTable(3);
    std::vector<double> lobes4 = buildLanczosTable(4);
    std::vector<double> lobes6 = buildLanczosTable(6);
    TapMajorTable byTap3 = tapMajorLanczosTable<3>(mirrorLanczosTable(lobes3));
    TapMajorTable byTap4 = tapMajorLanczosTable<4>(mirrorLanczosTable(lobes4));
    TapMajorTable byTap6 = tapMajorLanczosTable<6>(mirrorLanczosTable(lobes6));
};

const LanczosTables& lanczosTables()
{
    static const LanczosTables tables;
    return tables;
}

// floor for a value well within 32 bits, such as a position inside a region. Gives what
// std::floor gives, a zero's sign included, without a library call on processors that have no
// rounding instruction; code built for one (`Rounding`) uses the instruction.
template <bool Rounding = false>
inline double floorInside(double v)
{
    if constexpr (Rounding)
        return __builtin_floor(v);
    const double truncated = static_cast<double>(static_cast<std::int32_t>(v));
    return truncated > v ? truncated - 1.0 : truncated < v ? truncated : v;
}

// Each weight set also computes four fractions at once for the AVX2 lanes, by the same formulas.
#if MARIDEX_HAVE_AVX2_KERNELS
#define MARIDEX_AVX2 __attribute__((target("avx2")))
#endif

// floorInside lane by lane.
using Int4 = std::int32_t __attribute__((vector_size(16)));

#if MARIDEX_HAVE_AVX2_KERNELS
// By reference: a caller built without AVX, as unoptimised builds leave the kernels' lambdas,
// passes vectors by value in another way.
MARIDEX_AVX2 inline void floorLanesAvx2(const Double4& v, Double4& floors)
{
    floors = static_cast<Double4>(_mm256_floor_pd(static_cast<__m256d>(v)));
}
#endif

template <bool Rounding = false>
inline Double4 floorInsideLanes(Double4 v)
{
#if MARIDEX_HAVE_AVX2_KERNELS
    if constexpr (Rounding) {
        Double4 floors;
        floorLanesAvx2(v, floors);
        return floors;
    }
#endif
    const Double4 truncated = __builtin_convertvector(__builtin_convertvector(v, Int4), Double4);
    return truncated > v ? truncated - 1.0 : truncated < v ? truncated : v;
}

struct BilinearWeights {
    static constexpr int taps = 2;
    static constexpr int firstTap = 0;
    static constexpr bool fourPixels = true;

    template <class Value>
    static void weightsOf(const Value& f, Value* w)
    {
        w[0] = 1.0 - f;
        w[1] = f;
    }

    template <bool Rounding = false>
    void compute(double f, double* w) const { weightsOf(f, w); }

#if MARIDEX_HAVE_AVX2_KERNELS
    MARIDEX_AVX2 void computeFour(__m256d f, __m256d* w) const
    {
        Double4 lanes[taps];
        weightsOf(static_cast<Double4>(f), lanes);
        for (int k = 0; k < taps; ++k)
            w[k] = static_cast<__m256d>(lanes[k]);
    }
#endif
};

// Cubic convolution with a = -0.75.
struct BicubicWeights {
    static constexpr int taps = 4;
    static constexpr int firstTap = -1;

    static constexpr bool fourPixels = true;

    template <class Value>
    static Value inner(const Value& d) { return (1.25 * d - 2.25) * d * d + 1.0; }
    template <class Value>
    static Value outer(const Value& d) { return ((-0.75 * d + 3.75) * d - 6.0) * d + 3.0; }

    template <class Value>
    static void weightsOf(const Value& f, Value* w)
    {
        w[0] = outer<Value>(1.0 + f);
        w[1] = inner<Value>(f);
        w[2] = inner<Value>(1.0 - f);
        w[3] = outer<Value>(2.0 - f);
    }

    template <bool Rounding = false>
    void compute(double f, double* w) const { weightsOf(f, w); }

#if MARIDEX_HAVE_AVX2_KERNELS
    MARIDEX_AVX2 void computeFour(__m256d f, __m256d* w) const
    {
        Double4 lanes[taps];
        weightsOf(static_cast<Double4>(f), lanes);
        for (int k = 0; k < taps; ++k)
            w[k] = static_cast<__m256d>(lanes[k]);
    }
#endif
};

// Reads the 1/128-step table at each tap's absolute distance, interpolating linearly; the
// fraction is the same for every tap, so the taps are weighed side by side in vector lanes.
template <int Lobes>
struct LanczosWeights {
    static constexpr int taps = 2 * Lobes;
    static constexpr int firstTap = -(Lobes - 1);
    // Row s of `byTap` holds the taps' entries when the first tap reads entry s - 128 Lobes.
    const double* byTap = byTapTable();

    static const double* byTapTable()
    {
        const LanczosTables& tables = lanczosTables();
        return Lobes == 3 ? tables.byTap3.data() : Lobes == 4 ? tables.byTap4.data() : tables.byTap6.data();
    }

    // Blends table row `below` and the one after it with the fraction's u and v = 1 - u.
    static void weighRows(const double* below, double u, double v, double* w)
    {
        using Double2 = double __attribute__((vector_size(16)));
        const double* above = below + taps;
        int k = 0;
        for (; k + 4 <= taps; k += 4) {
            Double4 a;
            Double4 b;
            std::memcpy(&a, below + k, sizeof a);
            std::memcpy(&b, above + k, sizeof b);
            const Double4 weight = v * a + u * b;
            std::memcpy(w + k, &weight, sizeof weight);
        }
        if constexpr (taps % 4 != 0) {
            Double2 a;
            Double2 b;
            std::memcpy(&a, below + k, sizeof a);
            std::memcpy(&b, above + k, sizeof b);
            const Double2 weight = v * a + u * b;
            std::memcpy(w + k, &weight, sizeof weight);
        }
    }

    template <bool Rounding = false>
    void compute(double f, double* w) const
    {
        const double t = -(f + Lobes - 1) * lanczosSteps;
        const double start = floorInside<Rounding>(t);
        const double u = t - start;
        weighRows(byTap + (static_cast<int>(start) + lanczosSteps * Lobes) * taps, u, 1.0 - u, w);
    }

    // Where compute reads the table for four fractions: the offset of lane l's first table row
    // (in entries from byTap), u and v into rows[l], u[l] and v[l], for weighRows.
    template <bool Rounding = false>
    static void tableRowsLanes(Double4 f, std::int32_t* rows, double* u, double* v)
    {
        const Double4 t = -(f + Lobes - 1) * lanczosSteps;
        const Double4 start = floorInsideLanes<Rounding>(t);
        const Double4 fraction = t - start;
        const Double4 complement = 1.0 - fraction;
        const Int4 entries = (__builtin_convertvector(start, Int4) + lanczosSteps * Lobes) * taps;
        std::memcpy(rows, &entries, sizeof entries);
        std::memcpy(u, &fraction, sizeof fraction);
        std::memcpy(v, &complement, sizeof complement);
    }

    // Four pixels in lanes would read each tap separately; summing a pixel's planes in lanes is
    // faster for footprints this large.
    static constexpr bool fourPixels = false;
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

// Source positions of one span of a destination row, from the lens set-up computed once per call
// when the mapping is the lens model, otherwise from the caller's mapping pixel by pixel.
class RowPositions {
public:
    static constexpr std::int32_t spanPixels = 256;

    RowPositions(MapFunction map, const void* context)
        : map_(map), context_(context), lens_(map == mapCorrectedToSource)
    {
        if (lens_)
            mapping_ = prepareLensRowMapping(*static_cast<const LensParameters*>(context));
    }

    // With the lens model nobody sees the order in which positions are mapped, so a kernel may
    // take all rows of one span before the next span and reuse the span's column terms.
    bool spansOutermost() const { return lens_; }

    void mapSpan(std::int32_t firstColumn, double originX, double y, std::int32_t count)
    {
        if (lens_) {
            if (firstColumn != columnsFirst_ || count != columnsCount_ || originX != columnsOrigin_) {
                lensColumnTerms(mapping_, firstColumn, originX, count, columnTerms_);
                columnsFirst_ = firstColumn;
                columnsCount_ = count;
                columnsOrigin_ = originX;
                columnsRadial_ = mapping_.radialOnly && columnTermsBounded(columnTerms_, count);
                if (columnsRadial_)
                    for (std::int32_t i = 0; i < count; i += 4)
                        for (int l = 0; l < 4; ++l)
                            columnSquares_[i + l] = columnTerms_[i + l] * columnTerms_[i + l];
            }
            if (columnsRadial_ && std::fabs((y - mapping_.my) / mapping_.u / mapping_.scale - mapping_.cy) < 0x1p500) {
                if (mapping_.noK3)
                    mapRadialRowFromColumns<true>(mapping_, columnTerms_, columnSquares_, y, count, x_, y_);
                else
                    mapRadialRowFromColumns<false>(mapping_, columnTerms_, columnSquares_, y, count, x_, y_);
                return;
            }
            mapLensRowFromColumns(mapping_, columnTerms_, y, count, x_, y_);
            return;
        }
        for (std::int32_t i = 0; i < count; ++i)
            map_(firstColumn + i + originX, y, &x_[i], &y_[i], context_);
    }

    double x(std::int32_t i) const { return x_[i]; }
    double y(std::int32_t i) const { return y_[i]; }
    const double* xs() const { return x_; }
    const double* ys() const { return y_; }

private:
    MapFunction map_;
    const void* context_;
    bool lens_;
    LensRowMapping mapping_{};
    std::int32_t columnsFirst_ = -1;
    std::int32_t columnsCount_ = -1;
    double columnsOrigin_ = 0.0;
    bool columnsRadial_ = false;
    double columnTerms_[spanPixels];
    double columnSquares_[spanPixels];
    double x_[spanPixels] = {};
    double y_[spanPixels] = {};
};

// The samples of the source rows that a span's footprints read, converted to doubles once, four
// lanes per pixel as a lane load gives them, instead of once for every footprint that reads them.
// Rows sit in a ring of `slots`, each written twice (slot and slot + slots), so that the n rows of
// any footprint lie one stride apart. All rows share one window of columns, moved when a row of
// pixels needs columns outside it.
//
// The kernels that convert rows take spans of convertedSpanPixels columns, so that the ring's
// rows (2 x slots of a little more than a span, 32 bytes a pixel) stay in a core's second-level
// cache: spans as wide as the positions' spill them to the shared cache, which costs little on
// one core and several percent once every core does so.
constexpr std::int32_t convertedSpanPixels = 128;
static_assert(convertedSpanPixels % 4 == 0 && convertedSpanPixels <= RowPositions::spanPixels);

template <class Sample, class Lanes>
class ConvertedRows {
public:
    static constexpr std::int32_t slots = 32;
    static constexpr std::int32_t prefetchRows = 4;
    static constexpr std::int32_t capacity = convertedSpanPixels + convertedSpanPixels / 2 + maximumTaps;

    // Room for the rows, in bytes.
    static constexpr std::size_t bytes = sizeof(Double4) * 2 * slots * capacity;

    explicit ConvertedRows(Double4* lanes) : lanes_(lanes) {}

    // Makes rows top..bottom hold columns [left, right); false when that does not fit the ring.
    bool prepare(const PixelRegion& source, std::int32_t planes, Offset laneLoadLimit, std::int32_t top,
                 std::int32_t bottom, std::int32_t left, std::int32_t right)
    {
        if (bottom - top + 1 > slots || right - left > capacity)
            return false;
        if (left < origin_ || right > origin_ + capacity) {
            origin_ = std::max(0, left - (capacity - (right - left)) / 2);
            for (Slot& slot : slots_)
                slot.row = -1;
        }
        for (std::int32_t row = top; row <= bottom; ++row) {
            Slot& slot = slots_[row & (slots - 1)];
            if (slot.row != row) {
                slot.row = row;
                slot.left = slot.right = left;
            }
            if (left < slot.left) {
                convert(source, planes, laneLoadLimit, row, left, slot.left);
                slot.left = left;
            }
            if (right > slot.right) {
                convert(source, planes, laneLoadLimit, row, slot.right, right);
                slot.right = right;
            }
        }
        return true;
    }

    const std::uint8_t* corner(std::int32_t row, std::int32_t column) const
    {
        return reinterpret_cast<const std::uint8_t*>(lanes_ + (row & (slots - 1)) * Offset{capacity} +
                                                     (column - origin_));
    }

    static constexpr Offset rowBytes = Offset{capacity} * Offset{sizeof(Double4)};

private:
    struct Slot {
        std::int32_t row = -1;
        std::int32_t left = 0;
        std::int32_t right = 0;
    };

    void convert(const PixelRegion& source, std::int32_t planes, Offset laneLoadLimit, std::int32_t row,
                 std::int32_t from, std::int32_t to)
    {
        Double4* first = lanes_ + (row & (slots - 1)) * Offset{capacity} - origin_;
        Double4* second = first + slots * Offset{capacity};
        Offset at = row * Offset{source.rowBytes} + from * Offset{source.pixelBytes};
        // The same columns a few rows down, which the rows of pixels after this one convert next.
        const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(source.data) + static_cast<std::uintptr_t>(at) +
                                     std::uintptr_t{prefetchRows} * static_cast<std::uintptr_t>(source.rowBytes);
        const std::uintptr_t end = ahead + static_cast<std::uintptr_t>((to - from) * Offset{source.pixelBytes});
        for (std::uintptr_t line = ahead & ~std::uintptr_t{63}; line < end; line += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(line));
        for (std::int32_t x = from; x < to; ++x, at += source.pixelBytes) {
            Double4 values = {0.0, 0.0, 0.0, 0.0};
            if (at <= laneLoadLimit) {
                Lanes::template load<Sample>(source.data + at, values);
            } else {
                for (std::int32_t p = 0; p < planes; ++p)
                    values[p] = loadSample<Sample>(source.data + at + p * Offset{sizeof(Sample)});
            }
            first[x] = values;
            second[x] = values;
        }
    }

    Double4* lanes_;
    Slot slots_[slots];
    std::int32_t origin_ = -capacity;
};

// What a span's pixels need before their footprints are summed: where each footprint starts,
// whether it lies wholly inside the source, and its weights.
template <int n>
struct SpanFootprints {
    enum Kind : std::uint8_t { outside, nearBorder, inside };
    std::int32_t ix0[RowPositions::spanPixels];
    std::int32_t iy0[RowPositions::spanPixels];
    Kind kind[RowPositions::spanPixels];
    double wx[RowPositions::spanPixels][n];
    double wy[RowPositions::spanPixels][n];
    // The table rows and fractions of the weights, worked out for four pixels at a time before
    // the weights are read one pixel at a time.
    std::int32_t rowX[RowPositions::spanPixels];
    std::int32_t rowY[RowPositions::spanPixels];
    double ux[RowPositions::spanPixels];
    double vx[RowPositions::spanPixels];
    double uy[RowPositions::spanPixels];
    double vy[RowPositions::spanPixels];
};

// Lane loads of samples already converted by ConvertedRows.
struct ConvertedLanes {
    template <class Sample>
    static void load(const std::uint8_t* at, Double4& values) { std::memcpy(&values, at, sizeof values); }
};

// Calls spanOf(row, firstColumn, count) for every span of `spanWidth` columns (at most
// RowPositions::spanPixels) of every row: rows outermost when the mapping's calls must come in row
// order, spans outermost otherwise.
template <class SpanOf>
inline void forEachSpan(const RowPositions& positions, std::int32_t width, std::int32_t height, std::int32_t spanWidth,
                        SpanOf spanOf)
{
    const auto countFrom = [width, spanWidth](std::int32_t first) { return std::min(spanWidth, width - first); };
    if (positions.spansOutermost()) {
        for (std::int32_t first = 0; first < width; first += spanWidth)
            for (std::int32_t j = 0; j < height; ++j)
                spanOf(j, first, countFrom(first));
    } else {
        for (std::int32_t j = 0; j < height; ++j)
            for (std::int32_t first = 0; first < width; first += spanWidth)
                spanOf(j, first, countFrom(first));
    }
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

// roundSample lane by lane: not >= 0 (NaN included) gives 0, above the limit the limit, then
// adding 0.5 and truncating; the first `Planes` lanes are stored.
template <int Planes, class Sample>
inline void storeLaneSums(std::uint8_t* pixel, Double4 sums, double limit)
{
    sums = sums >= 0.0 ? sums : 0.0;
    sums = sums > limit ? limit : sums;
    const Int4 rounded = __builtin_convertvector(sums + 0.5, Int4);
    for (int p = 0; p < Planes; ++p)
        storeSample(pixel + p * Offset{sizeof(Sample)}, static_cast<Sample>(rounded[p]));
}

// Keeps the additions of one tap for every row of a block ahead of the next tap's in the code,
// as the loops give them, where the compiler would otherwise emit one row's whole chain after
// another and leave the processor's queues full of additions that wait on each other. An empty
// statement that takes and gives back each sum: no instruction and no change to any value.
// Only the AVX2 build asks for it, and the statement needs AVX registers.
#if MARIDEX_HAVE_AVX2_KERNELS
template <int k>
MARIDEX_AVX2 inline void holdSumsAvx2(Double4 (&sums)[k])
{
    for (int b = 0; b < k; ++b)
        asm volatile("" : "+x"(sums[b]));
}
#endif

template <bool InOrder, int k>
inline void issueInOrder([[maybe_unused]] Double4 (&sums)[k])
{
#if MARIDEX_HAVE_AVX2_KERNELS
    if constexpr (InOrder)
        holdSumsAvx2(sums);
#endif
}

// Row blocks for the lane sums: the accumulators of one block stay in registers, and the rows of
// a block are summed side by side, so that one row's additions do not wait for another's.
template <int n>
inline constexpr int laneRowBlock = n % 4 == 0 ? 4 : n % 3 == 0 ? 3 : 2;

// The same sums for three or four planes with one plane per vector lane: every lane does the
// scalar sum's operations in the scalar order. With three planes the fourth lane reads the sample
// after the pixel and is dropped.
template <class Lanes, int Planes, class Sample, int n, bool InOrder = false, class RowAt, class ColumnAt>
inline void footprintSumsInLanes(const std::uint8_t* base, const double* wx, const double* wy, RowAt rowAt,
                                 ColumnAt columnAt, std::uint8_t* pixel, double limit)
{
    constexpr int block = laneRowBlock<n>;
    Double4 sums = {0.0, 0.0, 0.0, 0.0};
    for (int r0 = 0; r0 < n; r0 += block) {
        const std::uint8_t* rows[block];
        Double4 rowSums[block];
        for (int b = 0; b < block; ++b) {
            rows[b] = base + rowAt(r0 + b);
            rowSums[b] = Double4{0.0, 0.0, 0.0, 0.0};
        }
#pragma GCC unroll 16
        for (int c = 0; c < n; ++c) {
            const Offset column = columnAt(c);
            for (int b = 0; b < block; ++b) {
                Double4 samples;
                Lanes::template load<Sample>(rows[b] + column, samples);
                rowSums[b] += wx[c] * samples;
            }
            issueInOrder<InOrder>(rowSums);
        }
        for (int b = 0; b < block; ++b)
            sums += wy[r0 + b] * rowSums[b];
    }
    storeLaneSums<Planes, Sample>(pixel, sums, limit);
}

// Two neighbouring destination pixels whose footprints start on the same source row, the second
// `Step` (0 or 1) columns right of the first: each source sample is loaded and converted once and
// weighed for both. Each pixel keeps its own accumulators, added to in its own tap order.
template <class Lanes, int Planes, class Sample, int n, int Step, bool InOrder = false>
inline void pairFootprintSumsInLanes(const std::uint8_t* corner, Offset rowBytes, Offset pixelBytes,
                                     const double* wxFirst, const double* wyFirst, const double* wxSecond,
                                     const double* wySecond, std::uint8_t* firstPixel, std::uint8_t* secondPixel,
                                     double limit)
{
    constexpr int block = laneRowBlock<n>;
    Double4 first = {0.0, 0.0, 0.0, 0.0};
    Double4 second = {0.0, 0.0, 0.0, 0.0};
    for (int r0 = 0; r0 < n; r0 += block) {
        Double4 firstRows[block];
        Double4 secondRows[block];
        for (int b = 0; b < block; ++b) {
            firstRows[b] = Double4{0.0, 0.0, 0.0, 0.0};
            secondRows[b] = Double4{0.0, 0.0, 0.0, 0.0};
        }
#pragma GCC unroll 16
        for (int c = 0; c < n + Step; ++c) {
            for (int b = 0; b < block; ++b) {
                Double4 samples;
                Lanes::template load<Sample>(corner + (r0 + b) * rowBytes + c * pixelBytes, samples);
                if (c < n)
                    firstRows[b] += wxFirst[c] * samples;
                if (c >= Step)
                    secondRows[b] += wxSecond[c - Step] * samples;
            }
            issueInOrder<InOrder>(firstRows);
            issueInOrder<InOrder>(secondRows);
        }
        for (int b = 0; b < block; ++b) {
            first += wyFirst[r0 + b] * firstRows[b];
            second += wySecond[r0 + b] * secondRows[b];
        }
    }
    storeLaneSums<Planes, Sample>(firstPixel, first, limit);
    storeLaneSums<Planes, Sample>(secondPixel, second, limit);
}

// The plain path: planes summed one after the other.
struct PlainSums {};

// `Lanes` is PlainSums or the vector loads with which three or four planes are summed in lanes.
// `FourPixels` tries groups of four destination pixels in AVX2 lanes first.
// `Rounding`: built for a processor with a rounding instruction.
template <class Weights, class Sample, int Planes, class Lanes, bool FourPixels = false, bool Rounding = false>
inline void resampleRows(const PixelRegion& source, const PixelRegion& destination, MapFunction map, const void* context)
{
    constexpr int n = Weights::taps;
    static_assert(n <= maximumTaps);
    constexpr bool inLanes = !std::is_same_v<Lanes, PlainSums>;
    static_assert(!inLanes || Planes == 3 || Planes == 4);
    const Weights weights{};
    const double limit = sampleLimit<Sample>(destination.maxValue);
    const std::int32_t planes = Planes > 0 ? Planes : destination.planes;
    const Offset sourceRowBytes = source.rowBytes;
    const Offset sourcePixelBytes = source.pixelBytes;

    // A lane load reads four samples from a pixel's first one. It may start at byte offsets up to
    // `laneLoadLimit`: the region ends with the last pixel's last plane.
    const Offset regionEnd = (source.height - Offset{1}) * sourceRowBytes + (source.width - Offset{1}) * sourcePixelBytes +
                             planes * Offset{sizeof(Sample)};
    const Offset laneLoadLimit = regionEnd - 4 * Offset{sizeof(Sample)};
    const bool lanesUsable = inLanes && sourceRowBytes >= 0 && sourcePixelBytes >= planes * Offset{sizeof(Sample)};

    double wx[n];
    double wy[n];
    Offset columnOffsets[n];
    Offset rowOffsets[n];
    RowPositions positions(map, context);

#if MARIDEX_HAVE_AVX2_KERNELS
    PixelLaneRegion laneRegion{};
    const bool fourPixelsUsable =
        FourPixels && pixelLaneRegionOf<n>(source.data, source.originX, source.originY, source.width, source.height,
                                           source.rowBytes, source.pixelBytes, planes * std::int32_t{sizeof(Sample)},
                                           laneRegion);
    FourPixelSetUp setUps[FourPixels ? RowPositions::spanPixels / 4 : 1];
#endif

    // Near the border: taps outside the region read the nearest border pixel.
    const auto sumNearBorder = [&](int ix0, int iy0, const double* wxAt, const double* wyAt, std::uint8_t* pixel) {
        for (int t = 0; t < n; ++t) {
            columnOffsets[t] = std::max(0, std::min(source.width - 1, ix0 + t)) * sourcePixelBytes;
            rowOffsets[t] = std::max(0, std::min(source.height - 1, iy0 + t)) * sourceRowBytes;
        }
        const auto rowAt = [&rowOffsets](int r) { return rowOffsets[r]; };
        const auto columnAt = [&columnOffsets](int c) { return columnOffsets[c]; };
        if constexpr (inLanes) {
            if (lanesUsable && rowOffsets[n - 1] + columnOffsets[n - 1] <= laneLoadLimit) {
                footprintSumsInLanes<Lanes, Planes, Sample, n>(source.data, wxAt, wyAt, rowAt, columnAt, pixel, limit);
                return;
            }
        }
        const auto store = [pixel, limit](std::int32_t p, double sum) {
            storeSample(pixel + p * Offset{sizeof(Sample)}, roundSample<Sample>(sum, limit));
        };
        footprintSums<Planes, Sample, n>(source.data, planes, wxAt, wyAt, rowAt, columnAt, store);
    };

    // Footprints this large read each source sample often enough to convert it once per span; the
    // weights and corners of a whole span are worked out before any footprint is summed.
    constexpr bool convertRows = inLanes && n >= 6;
    using Converted = ConvertedRows<Sample, Lanes>;
    using SetUps = SpanFootprints<n>;
    static_assert(Converted::bytes % alignof(SetUps) == 0);
    std::optional<KernelScratch> scratch;
    std::optional<Converted> convertedRows;
    SetUps* spanSetUps = nullptr;
    if (convertRows && lanesUsable && positions.spansOutermost()) {
        scratch.emplace(Converted::bytes + sizeof(SetUps));
        // Without the memory the footprints are read from the source.
        if (void* block = scratch->data()) {
            convertedRows.emplace(static_cast<Double4*>(block));
            spanSetUps = new (static_cast<std::byte*>(block) + Converted::bytes) SetUps;
        }
    }

    const std::int32_t spanWidth = convertedRows ? convertedSpanPixels : RowPositions::spanPixels;
    forEachSpan(positions, destination.width, destination.height, spanWidth, [&](std::int32_t j, std::int32_t first, std::int32_t count) {
        const double y = j + destination.originY;
        positions.mapSpan(first, destination.originX, y, count);
        std::uint8_t* pixel = destination.data + static_cast<Offset>(j) * destination.rowBytes +
                              static_cast<Offset>(first) * destination.pixelBytes;
        if constexpr (convertRows) {
            if (convertedRows) {
                SetUps& setUp = *spanSetUps;
                // Four pixels at a time; the lanes after the span's last pixel are left out.
                const double originX = source.originX;
                const double originY = source.originY;
                const double lastX = source.width - 0.5;
                const double lastY = source.height - 0.5;
                const std::int32_t width = source.width;
                const std::int32_t height = source.height;
                Int4 tops = Int4{} + height;
                Int4 bottoms = Int4{} - 1;
                Int4 lefts = Int4{} + width;
                Int4 rights = Int4{} - 1;
                for (std::int32_t i = 0; i < count; i += 4) {
                    Double4 sx;
                    Double4 sy;
                    std::memcpy(&sx, positions.xs() + i, sizeof sx);
                    std::memcpy(&sy, positions.ys() + i, sizeof sy);
                    sx -= originX;
                    sy -= originY;
                    using Long4 = std::int64_t __attribute__((vector_size(32)));
                    const Long4 inRegion = (sx >= -0.5) & (sy >= -0.5) & (sx <= lastX) & (sy <= lastY);
                    // Positions outside stand in as 0 so that every lane converts to an integer.
                    sx = inRegion ? sx : 0.0;
                    sy = inRegion ? sy : 0.0;
                    const Double4 floorX = floorInsideLanes<Rounding>(sx);
                    const Double4 floorY = floorInsideLanes<Rounding>(sy);
                    Weights::template tableRowsLanes<Rounding>(sx - floorX, setUp.rowX + i, setUp.ux + i, setUp.vx + i);
                    Weights::template tableRowsLanes<Rounding>(sy - floorY, setUp.rowY + i, setUp.uy + i, setUp.vy + i);
                    const Int4 ix0 = __builtin_convertvector(floorX, Int4) + Weights::firstTap;
                    const Int4 iy0 = __builtin_convertvector(floorY, Int4) + Weights::firstTap;
                    const Int4 inside = __builtin_convertvector(inRegion, Int4) & (ix0 >= 0) & (iy0 >= 0) &
                                        (ix0 + n <= width) & (iy0 + n <= height);
                    std::memcpy(setUp.ix0 + i, &ix0, sizeof ix0);
                    std::memcpy(setUp.iy0 + i, &iy0, sizeof iy0);
                    const Int4 lanes = Int4{0, 1, 2, 3} + i;
                    const Int4 counted = inside & (lanes < count);
                    for (int l = 0; l < 4; ++l)
                        setUp.kind[i + l] = inside[l] ? SetUps::inside : inRegion[l] ? SetUps::nearBorder : SetUps::outside;
                    tops = counted ? (iy0 < tops ? iy0 : tops) : tops;
                    bottoms = counted ? (iy0 > bottoms ? iy0 : bottoms) : bottoms;
                    lefts = counted ? (ix0 < lefts ? ix0 : lefts) : lefts;
                    rights = counted ? (ix0 > rights ? ix0 : rights) : rights;
                }
                for (std::int32_t i = 0; i < count; ++i) {
                    Weights::weighRows(weights.byTap + setUp.rowX[i], setUp.ux[i], setUp.vx[i], setUp.wx[i]);
                    Weights::weighRows(weights.byTap + setUp.rowY[i], setUp.uy[i], setUp.vy[i], setUp.wy[i]);
                }
                std::int32_t top = height;
                std::int32_t bottom = -1;
                std::int32_t left = width;
                std::int32_t right = -1;
                for (int l = 0; l < 4; ++l) {
                    top = std::min(top, tops[l]);
                    bottom = std::max(bottom, bottoms[l]);
                    left = std::min(left, lefts[l]);
                    right = std::max(right, rights[l]);
                }
                const bool converted = top <= bottom && convertedRows->prepare(source, planes, laneLoadLimit, top,
                                                                               bottom + n - 1, left, right + n);
                for (std::int32_t i = 0; i < count; ++i, pixel += destination.pixelBytes) {
                    const int ix0 = setUp.ix0[i];
                    const int iy0 = setUp.iy0[i];
                    switch (setUp.kind[i]) {
                    case SetUps::outside:
                        zeroPixel(pixel, planes, sizeof(Sample));
                        continue;
                    case SetUps::nearBorder:
                        sumNearBorder(ix0, iy0, setUp.wx[i], setUp.wy[i], pixel);
                        continue;
                    default:
                        break;
                    }
                    const Offset cornerOffset = iy0 * sourceRowBytes + ix0 * sourcePixelBytes;
                    const Offset lastLoad = cornerOffset + (n - 1) * sourceRowBytes + (n - 1) * sourcePixelBytes;
                    const std::uint8_t* corner = source.data + cornerOffset;
                    if (!converted && lastLoad > laneLoadLimit) {
                        const auto store = [pixel, limit](std::int32_t p, double sum) {
                            storeSample(pixel + p * Offset{sizeof(Sample)}, roundSample<Sample>(sum, limit));
                        };
                        footprintSums<Planes, Sample, n>(
                            corner, planes, setUp.wx[i], setUp.wy[i], [sourceRowBytes](int r) { return r * sourceRowBytes; },
                            [sourcePixelBytes](int c) { return c * sourcePixelBytes; }, store);
                        continue;
                    }
                    // The next pixel too, when its footprint starts on the same row, at the same
                    // column or the one after.
                    const int step = i + 1 < count && setUp.kind[i + 1] == SetUps::inside && setUp.iy0[i + 1] == iy0
                                         ? setUp.ix0[i + 1] - ix0
                                         : -1;
                    const bool paired = (step == 0 || step == 1) &&
                                        (converted || lastLoad + step * sourcePixelBytes <= laneLoadLimit);
                    // Only the AVX2 build (Rounding) keeps the sums in tap order (issueInOrder).
                    const auto sum = [&]<class Loads>(const std::uint8_t* at, Offset rowStep, Offset pixelStep) {
                        if (paired && step == 0)
                            pairFootprintSumsInLanes<Loads, Planes, Sample, n, 0, Rounding>(
                                at, rowStep, pixelStep, setUp.wx[i], setUp.wy[i], setUp.wx[i + 1], setUp.wy[i + 1],
                                pixel, pixel + destination.pixelBytes, limit);
                        else if (paired)
                            pairFootprintSumsInLanes<Loads, Planes, Sample, n, 1, Rounding>(
                                at, rowStep, pixelStep, setUp.wx[i], setUp.wy[i], setUp.wx[i + 1], setUp.wy[i + 1],
                                pixel, pixel + destination.pixelBytes, limit);
                        else
                            footprintSumsInLanes<Loads, Planes, Sample, n, Rounding>(
                                at, setUp.wx[i], setUp.wy[i], [rowStep](int r) { return r * rowStep; },
                                [pixelStep](int c) { return c * pixelStep; }, pixel, limit);
                    };
                    if (converted) {
                        sum.template operator()<ConvertedLanes>(convertedRows->corner(iy0, ix0), Converted::rowBytes,
                                                                Offset{sizeof(Double4)});
                    } else {
                        // The line below the footprint, which the next row of pixels reads.
                        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(corner) +
                                                                         std::uintptr_t{n} * static_cast<std::uintptr_t>(sourceRowBytes)));
                        sum.template operator()<Lanes>(corner, sourceRowBytes, sourcePixelBytes);
                    }
                    if (paired) {
                        ++i;
                        pixel += destination.pixelBytes;
                    }
                }
                return;
            }
        }
        // After a group that could not run in lanes, its pixels run one by one up to here.
        std::int32_t singlesEnd = 0;
#if MARIDEX_HAVE_AVX2_KERNELS
        // The groups that start at multiples of 4 are set up first, all at once.
        if constexpr (FourPixels) {
            if (fourPixelsUsable)
                for (std::int32_t g = 0; 4 * g + 4 <= count; ++g)
                    setUpFourPixels<Weights>(laneRegion, positions.xs() + 4 * g, positions.ys() + 4 * g, setUps[g]);
        }
#endif
        for (std::int32_t i = 0; i < count; ++i, pixel += destination.pixelBytes) {
#if MARIDEX_HAVE_AVX2_KERNELS
            if constexpr (FourPixels) {
                if (fourPixelsUsable && i >= singlesEnd && i + 4 <= count) {
                    bool done;
                    if (i % 4 == 0) {
                        done = setUps[i / 4].inside;
                        if (done)
                            sumFourPixels<Weights, Sample, Planes>(weights, laneRegion, setUps[i / 4], pixel,
                                                                   destination.pixelBytes, limit);
                    } else {
                        done = resampleFourPixels<Weights, Sample, Planes>(weights, laneRegion, positions.xs() + i,
                                                                           positions.ys() + i, pixel,
                                                                           destination.pixelBytes, limit);
                    }
                    if (done) {
                        i += 3;
                        pixel += 3 * static_cast<Offset>(destination.pixelBytes);
                        continue;
                    }
                    singlesEnd = i + 4;
                }
            }
#endif
            const double sx = positions.x(i) - source.originX;
            const double sy = positions.y(i) - source.originY;
            if (!positionInside(sx, sy, source)) {
                zeroPixel(pixel, planes, sizeof(Sample));
                continue;
            }

            const double floorX = floorInside<Rounding>(sx);
            const double floorY = floorInside<Rounding>(sy);
            weights.template compute<Rounding>(sx - floorX, wx);
            weights.template compute<Rounding>(sy - floorY, wy);
            const int ix0 = static_cast<int>(floorX) + Weights::firstTap;
            const int iy0 = static_cast<int>(floorY) + Weights::firstTap;
            const auto store = [pixel, limit](std::int32_t p, double sum) {
                storeSample(pixel + p * Offset{sizeof(Sample)}, roundSample<Sample>(sum, limit));
            };

            if (ix0 >= 0 && iy0 >= 0 && ix0 + n <= source.width && iy0 + n <= source.height) {
                // Wholly inside: step through the footprint without clamping.
                const Offset cornerOffset = iy0 * sourceRowBytes + ix0 * sourcePixelBytes;
                const std::uint8_t* corner = source.data + cornerOffset;
                const auto rowAt = [sourceRowBytes](int r) { return r * sourceRowBytes; };
                const auto columnAt = [sourcePixelBytes](int c) { return c * sourcePixelBytes; };
                if constexpr (inLanes) {
                    // The line below the footprint, which the next row of pixels reads.
                    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(corner) +
                                                                     std::uintptr_t{n} * static_cast<std::uintptr_t>(sourceRowBytes)));
                    const Offset lastLoad = cornerOffset + (n - 1) * sourceRowBytes + (n - 1) * sourcePixelBytes;
                    if (lanesUsable && lastLoad <= laneLoadLimit) {
                        if (i + 1 < count) {
                            // The next pixel too, when its footprint starts on the same row, at the
                            // same column or the one after.
                            const double nextX = positions.x(i + 1) - source.originX;
                            const double nextY = positions.y(i + 1) - source.originY;
                            if (positionInside(nextX, nextY, source)) {
                                const double nextFloorX = floorInside<Rounding>(nextX);
                                const double nextFloorY = floorInside<Rounding>(nextY);
                                const int step = static_cast<int>(nextFloorX) + Weights::firstTap - ix0;
                                if (static_cast<int>(nextFloorY) + Weights::firstTap == iy0 && (step == 0 || step == 1) &&
                                    ix0 + step + n <= source.width && lastLoad + step * sourcePixelBytes <= laneLoadLimit) {
                                    double nextWx[n];
                                    double nextWy[n];
                                    weights.template compute<Rounding>(nextX - nextFloorX, nextWx);
                                    weights.template compute<Rounding>(nextY - nextFloorY, nextWy);
                                    std::uint8_t* nextPixel = pixel + destination.pixelBytes;
                                    if (step == 0)
                                        pairFootprintSumsInLanes<Lanes, Planes, Sample, n, 0>(
                                            corner, sourceRowBytes, sourcePixelBytes, wx, wy, nextWx, nextWy, pixel,
                                            nextPixel, limit);
                                    else
                                        pairFootprintSumsInLanes<Lanes, Planes, Sample, n, 1>(
                                            corner, sourceRowBytes, sourcePixelBytes, wx, wy, nextWx, nextWy, pixel,
                                            nextPixel, limit);
                                    ++i;
                                    pixel = nextPixel;
                                    continue;
                                }
                            }
                        }
                        footprintSumsInLanes<Lanes, Planes, Sample, n>(corner, wx, wy, rowAt, columnAt, pixel, limit);
                        continue;
                    }
                }
                footprintSums<Planes, Sample, n>(corner, planes, wx, wy, rowAt, columnAt, store);
            } else {
                sumNearBorder(ix0, iy0, wx, wy, pixel);
            }
        }
    });
}

#if MARIDEX_HAVE_AVX2_KERNELS
// The same kernels built for AVX2: vector lanes of four doubles, the rounding instruction for
// floor. No multiply-add is formed (contraction stays off), so the bytes are the plain ones.
template <class Weights, class Sample, int Planes, class Lanes>
__attribute__((target("avx2"), flatten)) void resampleRowsAvx2(const PixelRegion& source, const PixelRegion& destination,
                                                               MapFunction map, const void* context)
{
    constexpr bool fourPixels = (Planes == 1 || Planes == 3 || Planes == 4) && Weights::fourPixels;
    resampleRows<Weights, Sample, Planes, Lanes, fourPixels, true>(source, destination, map, context);
}
#endif

std::atomic<std::int32_t>& activeKernelPath()
{
    static std::atomic<std::int32_t> path{detail::widestKernelPath()};
    return path;
}

template <class Weights, class Sample, int Planes>
void resampleOnPath(const PixelRegion& source, const PixelRegion& destination, MapFunction map, const void* context)
{
    constexpr bool lanes = Planes == 3 || Planes == 4;
    switch (activeKernelPath().load(std::memory_order_relaxed)) {
#if MARIDEX_HAVE_AVX2_KERNELS
    case detail::kernelPathAvx2:
        if constexpr (lanes)
            resampleRowsAvx2<Weights, Sample, Planes, Avx2Lanes>(source, destination, map, context);
        else
            resampleRowsAvx2<Weights, Sample, Planes, PlainSums>(source, destination, map, context);
        return;
#endif
    case detail::kernelPathLanes:
        if constexpr (lanes) {
            resampleRows<Weights, Sample, Planes, BaselineLanes>(source, destination, map, context);
            return;
        }
        [[fallthrough]];
    default:
        resampleRows<Weights, Sample, Planes, PlainSums>(source, destination, map, context);
        return;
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
    case 1: resampleOnPath<Weights, Sample, 1>(source, destination, map, context); break;
    case 3: resampleOnPath<Weights, Sample, 3>(source, destination, map, context); break;
    case 4: resampleOnPath<Weights, Sample, 4>(source, destination, map, context); break;
    default: resampleOnPath<Weights, Sample, 0>(source, destination, map, context); break;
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
    RowPositions positions(map, context);
    forEachSpan(positions, destination.width, destination.height, RowPositions::spanPixels, [&](std::int32_t j, std::int32_t first, std::int32_t count) {
        const double y = j + destination.originY;
        positions.mapSpan(first, destination.originX, y, count);
        std::uint8_t* pixel = destination.data + static_cast<Offset>(j) * destination.rowBytes +
                              static_cast<Offset>(first) * destination.pixelBytes;
        for (std::int32_t i = 0; i < count; ++i, pixel += destination.pixelBytes) {
            const double sx = positions.x(i) - source.originX;
            const double sy = positions.y(i) - source.originY;
            zeroPixel(pixel, destination.planes, sizeof(Sample));
            if (!positionInside(sx, sy, source))
                continue;
            const double fx = sx - floorInside(sx);
            const double fy = sy - floorInside(sy);
            storeSample(pixel, static_cast<Sample>((1.0 - std::fabs(2.0 * fx - 1.0)) * limit + 0.5));
            storeSample(pixel + sizeof(Sample),
                        static_cast<Sample>((1.0 - std::fabs(2.0 * fy - 1.0)) * limit + 0.5));
        }
    });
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

namespace detail {

KernelPath widestKernelPath()
{
#if MARIDEX_HAVE_AVX2_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return kernelPathAvx2;
#endif
    return kernelPathLanes;
}

KernelPath kernelPath()
{
    return static_cast<KernelPath>(activeKernelPath().load());
}

void setKernelPath(KernelPath path)
{
    activeKernelPath().store(std::min(path, widestKernelPath()));
}

}  // namespace detail

}  // namespace maridex
