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
    double insideRight;   // width - 0.5
    double insideBottom;  // height - 0.5
    std::int32_t width;
    std::int32_t height;
    std::int32_t rowBytes;
    std::int32_t pixelBytes;
    // The largest byte offset of a footprint's top-left pixel from which every 4-byte load of
    // the footprint stays inside the region.
    std::int32_t cornerLimit;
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
    region = {data, originX, originY, width - 0.5, height - 0.5, width, height, rowBytes, pixelBytes,
              static_cast<std::int32_t>(limit < INT32_MIN ? INT32_MIN : limit)};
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

template <class Sample, int Planes, int... p>
__attribute__((target("avx2"))) inline void accumulatePlanes(const __m128i* words, __m256d weight, __m256d* rowSums,
                                                              std::integer_sequence<int, p...>)
{
    ((rowSums[p] = _mm256_add_pd(rowSums[p], _mm256_mul_pd(weight, planeOfWords<Sample, p>(words)))), ...);
}

// Tries the four pixels whose source positions are sourceX[0..3], sourceY[0..3]. Returns false,
// having written nothing, unless every lane's footprint lies wholly inside the region.
template <class Weights, class Sample, int Planes>
__attribute__((target("avx2"))) inline bool resampleFourPixels(const Weights& weights, const PixelLaneRegion& region,
                                                               const double* sourceX, const double* sourceY,
                                                               std::uint8_t* pixel, std::ptrdiff_t pixelBytes,
                                                               double limit)
{
    constexpr int n = Weights::taps;
    constexpr int wordsPerPixel = (Planes * static_cast<int>(sizeof(Sample)) + 3) / 4;

    const __m256d sx = _mm256_sub_pd(_mm256_loadu_pd(sourceX), _mm256_set1_pd(region.originX));
    const __m256d sy = _mm256_sub_pd(_mm256_loadu_pd(sourceY), _mm256_set1_pd(region.originY));
    const __m256d inside = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(sx, _mm256_set1_pd(-0.5), _CMP_GE_OQ), _mm256_cmp_pd(sy, _mm256_set1_pd(-0.5), _CMP_GE_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(sx, _mm256_set1_pd(region.insideRight), _CMP_LE_OQ),
                      _mm256_cmp_pd(sy, _mm256_set1_pd(region.insideBottom), _CMP_LE_OQ)));
    if (_mm256_movemask_pd(inside) != 0xF)
        return false;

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
    if (!_mm_testz_si128(_mm_or_si128(outside, beyond), _mm_set1_epi32(-1)))
        return false;

    __m256d wx[n];
    __m256d wy[n];
    weights.computeFour(_mm256_sub_pd(sx, floorX), wx);
    weights.computeFour(_mm256_sub_pd(sy, floorY), wy);

    alignas(16) std::int32_t corners[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(corners), corner);
    __m256d sums[Planes];
    for (int p = 0; p < Planes; ++p)
        sums[p] = _mm256_setzero_pd();
    for (int r = 0; r < n; ++r) {
        __m256d rowSums[Planes];
        for (int p = 0; p < Planes; ++p)
            rowSums[p] = _mm256_setzero_pd();
        for (int c = 0; c < n; ++c) {
            __m128i words[wordsPerPixel];
            for (int w = 0; w < wordsPerPixel; ++w) {
                const std::ptrdiff_t offset = std::ptrdiff_t{r} * region.rowBytes + std::ptrdiff_t{c} * region.pixelBytes + 4 * w;
                std::int32_t lane[4];
                for (int l = 0; l < 4; ++l)
                    std::memcpy(&lane[l], region.data + corners[l] + offset, 4);
                words[w] = _mm_setr_epi32(lane[0], lane[1], lane[2], lane[3]);
            }
            accumulatePlanes<Sample, Planes>(words, wx[c], rowSums, std::make_integer_sequence<int, Planes>{});
        }
        for (int p = 0; p < Planes; ++p)
            sums[p] = _mm256_add_pd(sums[p], _mm256_mul_pd(wy[r], rowSums[p]));
    }

    // Clamped as the scalar kernel does: not >= 0 (NaN included) gives 0, above the limit the
    // limit; then 0.5 added and the sum truncated.
    alignas(16) std::int32_t rounded[Planes][4];
    for (int p = 0; p < Planes; ++p) {
        __m256d sum = _mm256_and_pd(sums[p], _mm256_cmp_pd(sums[p], _mm256_setzero_pd(), _CMP_GE_OQ));
        sum = _mm256_blendv_pd(sum, _mm256_set1_pd(limit), _mm256_cmp_pd(sum, _mm256_set1_pd(limit), _CMP_GT_OQ));
        _mm_store_si128(reinterpret_cast<__m128i*>(rounded[p]), _mm256_cvttpd_epi32(_mm256_add_pd(sum, _mm256_set1_pd(0.5))));
    }
    for (int l = 0; l < 4; ++l, pixel += pixelBytes)
        for (int p = 0; p < Planes; ++p) {
            const auto value = static_cast<Sample>(rounded[p][l]);
            std::memcpy(pixel + p * std::ptrdiff_t{sizeof(Sample)}, &value, sizeof value);
        }
    return true;
}

}  // namespace maridex
