// Four neighbouring destination pixels at once, one per lane of an AVX2 vector of doubles, for
// footprints wholly inside the source region. Every lane does exactly what the scalar kernel does
// for its pixel (the same weights, the sums over the same samples in the same order, the same
// clamping and rounding), so the bytes are those of the scalar kernel.
//
// Only built on x86 and only called from code built for AVX2, after the processor was checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <immintrin.h>

#include "engine/lens_rows.h"

namespace maridex {

// What a group needs of the source region, computed once per kernel call.
struct PixelLaneRegion {
    const std::uint8_t* data;
    double originX;
    double originY;
    std::int32_t width;
    std::int32_t height;
    std::int32_t rowBytes;
    std::int32_t pixelBytes;
    // The largest byte offset of a footprint's top-left pixel from which every 4-byte load of
    // the footprint stays inside the region.
    std::int32_t cornerLimit;
    // The same for 8-byte loads, one from each footprint row's first pixel.
    std::int32_t rowLoadLimit;
};

// Whether a region can be read through 32-bit offsets and 4-byte loads at all, and its limits.
template <int n>
inline bool pixelLaneRegionOf(const std::uint8_t* data, double originX, double originY, std::int32_t width,
                              std::int32_t height, std::int32_t rowBytes, std::int32_t pixelBytes,
                              std::int32_t planeBytes, PixelLaneRegion& region)
{
    if (rowBytes <= 0 || pixelBytes < planeBytes || width < n || height < n)
        return false;
    const std::int64_t end = (height - std::int64_t{1}) * rowBytes + (width - std::int64_t{1}) * pixelBytes + planeBytes;
    if (end > INT32_MAX)
        return false;
    // The loads of one pixel's planes end at its last 4-byte word.
    const std::int64_t lastLoad = ((planeBytes + 3) / 4 - 1) * std::int64_t{4};
    const std::int64_t limit = end - 4 - lastLoad - (n - std::int64_t{1}) * rowBytes - (n - std::int64_t{1}) * pixelBytes;
    const std::int64_t rowLimit = end - 8 - (n - std::int64_t{1}) * rowBytes;
    region = {data, originX, originY, width, height, rowBytes, pixelBytes,
              static_cast<std::int32_t>(limit < INT32_MIN ? INT32_MIN : limit),
              static_cast<std::int32_t>(rowLimit < INT32_MIN ? INT32_MIN : rowLimit)};
    return true;
}

// Plane p of four pixels as doubles, from the 32-bit words that hold it.
template <class Sample, int p>
__attribute__((target("avx2"))) inline __m256d planeOfWords(const __m128i* words)
{
    // Byte p of each word moved to the bottom of its lane, the others cleared.
    if constexpr (sizeof(Sample) == 1) {
        const __m128i pick = _mm_setr_epi8(p, -1, -1, -1, 4 + p, -1, -1, -1, 8 + p, -1, -1, -1, 12 + p, -1, -1, -1);
        return _mm256_cvtepi32_pd(_mm_shuffle_epi8(words[0], pick));
    } else if constexpr (sizeof(Sample) == 2) {
        constexpr int b = 2 * (p % 2);
        const __m128i pick = _mm_setr_epi8(b, b + 1, -1, -1, 4 + b, 5 + b, -1, -1, 8 + b, 9 + b, -1, -1, 12 + b, 13 + b, -1, -1);
        return _mm256_cvtepi32_pd(_mm_shuffle_epi8(words[p / 2], pick));
    } else {
        const __m256d converted = _mm256_cvtepi32_pd(words[p]);
        const __m256d negative = _mm256_cmp_pd(converted, _mm256_setzero_pd(), _CMP_LT_OQ);
        return _mm256_add_pd(converted, _mm256_and_pd(negative, _mm256_set1_pd(4294967296.0)));
    }
}

// The first tap starts each sum with its product: 0 + x is x but for the sign of a zero, and a
// zero of either sign stays zero through the later sums and rounds to 0.
template <bool First, class Sample, int Planes, int... p>
__attribute__((target("avx2"))) inline void accumulatePlanes(const __m128i* words, __m256d weight, __m256d* rowSums,
                                                              std::integer_sequence<int, p...>)
{
    if constexpr (First)
        ((rowSums[p] = _mm256_mul_pd(weight, planeOfWords<Sample, p>(words))), ...);
    else
        ((rowSums[p] = _mm256_add_pd(rowSums[p], _mm256_mul_pd(weight, planeOfWords<Sample, p>(words)))), ...);
}

// Four pixels' rounded planes written as packed samples, pixel after pixel: byte l * Planes + p
// (in samples) of the result is lane l of plane p.
template <class Sample, int Planes>
__attribute__((target("avx2"))) inline void storePackedPixels(const __m128i* rounded, std::uint8_t* pixel)
{
    if constexpr (sizeof(Sample) == 1) {
        // Every lane is within 0..255, so the saturating packs keep the values.
        const __m128i low = _mm_packus_epi32(rounded[0], rounded[1]);
        const __m128i high = _mm_packus_epi32(rounded[2], Planes == 4 ? rounded[3] : rounded[2]);
        const __m128i bytes = _mm_packus_epi16(low, high);
        if constexpr (Planes == 3) {
            const __m128i order = _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
            const __m128i packed = _mm_shuffle_epi8(bytes, order);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel), packed);
            const std::int32_t tail = _mm_extract_epi32(packed, 2);
            std::memcpy(pixel + 8, &tail, 4);
        } else {
            const __m128i order = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), _mm_shuffle_epi8(bytes, order));
        }
    } else {
        // Words: `low` holds planes 0 and 1 of lanes 0..3, `high` planes 2 and 3.
        const __m128i low = _mm_packus_epi32(rounded[0], rounded[1]);
        const __m128i high = _mm_packus_epi32(rounded[2], Planes == 4 ? rounded[3] : rounded[2]);
        if constexpr (Planes == 3) {
            // Word k of the 12 goes to lane k / 3, plane k % 3: from low word 4p + l, high word l.
            const __m128i first = _mm_or_si128(
                _mm_shuffle_epi8(low, _mm_setr_epi8(0, 1, 8, 9, -1, -1, 2, 3, 10, 11, -1, -1, 4, 5, 12, 13)),
                _mm_shuffle_epi8(high, _mm_setr_epi8(-1, -1, -1, -1, 0, 1, -1, -1, -1, -1, 2, 3, -1, -1, -1, -1)));
            const __m128i second = _mm_or_si128(
                _mm_shuffle_epi8(low, _mm_setr_epi8(-1, -1, 6, 7, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
                _mm_shuffle_epi8(high, _mm_setr_epi8(4, 5, -1, -1, -1, -1, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), first);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel + 16), second);
        } else {
            // Interleave the planes' words: lanes 0 and 1, then lanes 2 and 3.
            const __m128i planes01 = _mm_shuffle_epi8(low, _mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
            const __m128i planes23 = _mm_shuffle_epi8(high, _mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), _mm_unpacklo_epi32(planes01, planes23));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel + 16), _mm_unpackhi_epi32(planes01, planes23));
        }
    }
}

// The 2x2 footprints of four 8-bit pixels with three or four packed planes: one 8-byte load per
// lane and row holds both taps, and a shuffle moves each sample into the low mantissa bits of
// 2^52, from which subtracting 2^52 leaves the sample as an exact double.
template <int Planes>
__attribute__((target("avx2"))) inline void pairRowSums(const std::uint8_t* data, const std::int32_t* corners,
                                                         std::ptrdiff_t rowBytes, const __m256d* wx, const __m256d* wy,
                                                         __m256d* sums)
{
    const __m256i exponent = _mm256_set1_epi64x(0x4330000000000000);
    const __m256d twoTo52 = _mm256_castsi256_pd(exponent);
    for (int r = 0; r < 2; ++r) {
        const std::uint8_t* row = data + r * rowBytes;
        std::int64_t q[4];
        for (int l = 0; l < 4; ++l)
            std::memcpy(&q[l], row + corners[l], 8);
        __m256i taps = _mm256_setr_epi64x(q[0], q[1], q[2], q[3]);
        if constexpr (Planes == 3)
            taps = _mm256_blend_epi16(taps, exponent, 0x88);  // bytes 6 and 7, unused, take the exponent
        __m256d rowSums[Planes];
        for (int c = 0; c < 2; ++c) {
            for (int p = 0; p < Planes; ++p) {
                const char o = static_cast<char>(c * Planes + p);
                const char e6 = Planes == 3 ? 6 : -1;
                const char e7 = Planes == 3 ? 7 : -1;
                const __m256i pick = _mm256_setr_epi8(o, -1, -1, -1, -1, -1, e6, e7, 8 + o, -1, -1, -1, -1, -1, e6 + 8 * (Planes == 3),
                                                      e7 + 8 * (Planes == 3), o, -1, -1, -1, -1, -1, e6, e7, 8 + o, -1, -1, -1, -1, -1,
                                                      e6 + 8 * (Planes == 3), e7 + 8 * (Planes == 3));
                __m256i bits = _mm256_shuffle_epi8(taps, pick);
                if constexpr (Planes == 4)
                    bits = _mm256_or_si256(bits, exponent);
                const __m256d value = _mm256_mul_pd(wx[c], _mm256_sub_pd(_mm256_castsi256_pd(bits), twoTo52));
                rowSums[p] = c == 0 ? value : _mm256_add_pd(rowSums[p], value);
            }
        }
        for (int p = 0; p < Planes; ++p)
            sums[p] = r == 0 ? _mm256_mul_pd(wy[r], rowSums[p]) : _mm256_add_pd(sums[p], _mm256_mul_pd(wy[r], rowSums[p]));
    }
}

// Where the footprints of four pixels lie: their fractions and their top-left pixels' offsets.
struct FourPixelSetUp {
    __m256d fx;
    __m256d fy;
    alignas(16) std::int32_t corners[4];
    bool inside;  // every lane's footprint lies wholly inside the region
};

// Sets up the four pixels whose source positions are sourceX[0..3], sourceY[0..3].
template <class Weights>
__attribute__((target("avx2"))) inline void setUpFourPixels(const PixelLaneRegion& region, const double* sourceX,
                                                            const double* sourceY, FourPixelSetUp& setUp)
{
    constexpr int n = Weights::taps;

    const __m256d sx = _mm256_sub_pd(_mm256_loadu_pd(sourceX), _mm256_set1_pd(region.originX));
    const __m256d sy = _mm256_sub_pd(_mm256_loadu_pd(sourceY), _mm256_set1_pd(region.originY));
    // The footprint test below also answers whether the position is inside: ix0 >= 0 means
    // sx >= -firstTap >= 0, and ix0 + n <= width means sx < width - n - firstTap + 1 <=
    // width - 1. A NaN or a position beyond 32 bits converts to INT_MIN, which fails it too
    // (INT_MIN + firstTap wraps above width - n when firstTap is negative).
    static_assert(Weights::firstTap <= 0 && n + Weights::firstTap >= 2);

    const __m256d floorX = _mm256_floor_pd(sx);
    const __m256d floorY = _mm256_floor_pd(sy);
    const __m128i ix0 = _mm_add_epi32(_mm256_cvttpd_epi32(floorX), _mm_set1_epi32(Weights::firstTap));
    const __m128i iy0 = _mm_add_epi32(_mm256_cvttpd_epi32(floorY), _mm_set1_epi32(Weights::firstTap));
    // Wholly inside: ix0 >= 0, iy0 >= 0, ix0 + n <= width, iy0 + n <= height in every lane.
    const __m128i outside = _mm_or_si128(
        _mm_or_si128(_mm_cmplt_epi32(ix0, _mm_setzero_si128()), _mm_cmplt_epi32(iy0, _mm_setzero_si128())),
        _mm_or_si128(_mm_cmpgt_epi32(ix0, _mm_set1_epi32(region.width - n)),
                     _mm_cmpgt_epi32(iy0, _mm_set1_epi32(region.height - n))));
    const __m128i corner = _mm_add_epi32(_mm_mullo_epi32(iy0, _mm_set1_epi32(region.rowBytes)),
                                         _mm_mullo_epi32(ix0, _mm_set1_epi32(region.pixelBytes)));
    const __m128i beyond = _mm_cmpgt_epi32(corner, _mm_set1_epi32(region.cornerLimit));
    setUp.inside = _mm_testz_si128(_mm_or_si128(outside, beyond), _mm_set1_epi32(-1));
    setUp.fx = _mm256_sub_pd(sx, floorX);
    setUp.fy = _mm256_sub_pd(sy, floorY);
    _mm_store_si128(reinterpret_cast<__m128i*>(setUp.corners), corner);
}

// Resamples four pixels set up with `inside` true.
template <class Weights, class Sample, int Planes>
__attribute__((target("avx2"))) inline void sumFourPixels(const Weights& weights, const PixelLaneRegion& region,
                                                          const FourPixelSetUp& setUp, std::uint8_t* pixel,
                                                          std::ptrdiff_t pixelBytes, double limit)
{
    constexpr int n = Weights::taps;
    constexpr int wordsPerPixel = (Planes * static_cast<int>(sizeof(Sample)) + 3) / 4;
    __m256d wx[n];
    __m256d wy[n];
    weights.computeFour(setUp.fx, wx);
    weights.computeFour(setUp.fy, wy);
    const std::int32_t* corners = setUp.corners;
    const __m128i corner = _mm_load_si128(reinterpret_cast<const __m128i*>(corners));
    // The row of pixels after this one reads about one source row further down, which the
    // processor does not foresee: it pays for footprints of two rows.
    if constexpr (n == 2) {
        const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(region.data) + static_cast<std::uint32_t>(corners[0]) +
                                     std::uintptr_t{n} * static_cast<std::uint32_t>(region.rowBytes);
        _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
    }
    __m256d sums[Planes] = {};
    bool summed = false;
    if constexpr (n == 2 && sizeof(Sample) == 1 && (Planes == 3 || Planes == 4)) {
        if (region.pixelBytes == Planes &&
            _mm_testz_si128(_mm_cmpgt_epi32(corner, _mm_set1_epi32(region.rowLoadLimit)), _mm_set1_epi32(-1))) {
            pairRowSums<Planes>(region.data, corners, region.rowBytes, wx, wy, sums);
            summed = true;
        }
    }
    for (int r = 0; r < n && !summed; ++r) {
        __m256d rowSums[Planes] = {};
        for (int c = 0; c < n; ++c) {
            __m128i words[wordsPerPixel];
            for (int w = 0; w < wordsPerPixel; ++w) {
                const std::ptrdiff_t offset = std::ptrdiff_t{r} * region.rowBytes + std::ptrdiff_t{c} * region.pixelBytes + 4 * w;
                std::int32_t lane[4];
                for (int l = 0; l < 4; ++l)
                    std::memcpy(&lane[l], region.data + corners[l] + offset, 4);
                words[w] = _mm_setr_epi32(lane[0], lane[1], lane[2], lane[3]);
            }
            if (c == 0)
                accumulatePlanes<true, Sample, Planes>(words, wx[c], rowSums, std::make_integer_sequence<int, Planes>{});
            else
                accumulatePlanes<false, Sample, Planes>(words, wx[c], rowSums, std::make_integer_sequence<int, Planes>{});
        }
        for (int p = 0; p < Planes; ++p)
            sums[p] = r == 0 ? _mm256_mul_pd(wy[r], rowSums[p]) : _mm256_add_pd(sums[p], _mm256_mul_pd(wy[r], rowSums[p]));
    }

    // Clamped as the scalar kernel does: not >= 0 (NaN included) gives 0, above the limit the
    // limit; then 0.5 added and the sum truncated. The maximum with 0 answers 0 for a NaN (its
    // second operand) and +0 for -0, which rounds the same; the minimum gives the limit on a tie.
    __m128i roundedPlanes[Planes];
    for (int p = 0; p < Planes; ++p) {
        const __m256d sum = _mm256_min_pd(_mm256_max_pd(sums[p], _mm256_setzero_pd()), _mm256_set1_pd(limit));
        roundedPlanes[p] = _mm256_cvttpd_epi32(_mm256_add_pd(sum, _mm256_set1_pd(0.5)));
    }
    if constexpr ((Planes == 3 || Planes == 4) && sizeof(Sample) <= 2) {
        if (pixelBytes == Planes * std::ptrdiff_t{sizeof(Sample)}) {
            storePackedPixels<Sample, Planes>(roundedPlanes, pixel);
            return;
        }
    }
    alignas(16) std::int32_t rounded[Planes][4];
    for (int p = 0; p < Planes; ++p)
        _mm_store_si128(reinterpret_cast<__m128i*>(rounded[p]), roundedPlanes[p]);
    for (int l = 0; l < 4; ++l, pixel += pixelBytes)
        for (int p = 0; p < Planes; ++p) {
            const auto value = static_cast<Sample>(rounded[p][l]);
            std::memcpy(pixel + p * std::ptrdiff_t{sizeof(Sample)}, &value, sizeof value);
        }
}

// Tries the four pixels whose source positions are sourceX[0..3], sourceY[0..3]. Returns false,
// having written nothing, unless every lane's footprint lies wholly inside the region.
template <class Weights, class Sample, int Planes>
__attribute__((target("avx2"))) inline bool resampleFourPixels(const Weights& weights, const PixelLaneRegion& region,
                                                               const double* sourceX, const double* sourceY,
                                                               std::uint8_t* pixel, std::ptrdiff_t pixelBytes,
                                                               double limit)
{
    FourPixelSetUp setUp;
    setUpFourPixels<Weights>(region, sourceX, sourceY, setUp);
    if (!setUp.inside)
        return false;
    sumFourPixels<Weights, Sample, Planes>(weights, region, setUp, pixel, pixelBytes, limit);
    return true;
}

}  // namespace maridex
