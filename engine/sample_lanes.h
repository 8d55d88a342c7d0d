// Loads of four consecutive samples into the four lanes of a Double4, for the kernels that sum
// the planes of a pixel in vector lanes. Integer to double conversion is exact for every sample
// size, so each lane holds what the scalar load gives.
//
// BaselineLanes uses the instructions every supported processor has (SSE2 on x86, the
// compiler's generic vectors elsewhere); Avx2Lanes is only called from code built for AVX2.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "engine/lens_rows.h"

namespace maridex {

struct BaselineLanes {
    template <class Sample>
    static void load(const std::uint8_t* at, Double4& values)
    {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        __m128i words;
        if constexpr (sizeof(Sample) == 1) {
            std::int32_t bytes;
            std::memcpy(&bytes, at, sizeof bytes);
            words = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
        } else if constexpr (sizeof(Sample) == 2) {
            words = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), zero);
        } else {
            words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        }
        __m128d halves[2] = {_mm_cvtepi32_pd(words), _mm_cvtepi32_pd(_mm_shuffle_epi32(words, 0xEE))};
        if constexpr (sizeof(Sample) == 4) {
            // The conversion is signed: samples of 2^31 and above come out 2^32 too small.
            const __m128d wrap = _mm_set1_pd(4294967296.0);
            for (__m128d& half : halves)
                half = _mm_add_pd(half, _mm_and_pd(_mm_cmplt_pd(half, _mm_setzero_pd()), wrap));
        }
        std::memcpy(&values, halves, sizeof values);
#else
        using Samples = Sample __attribute__((vector_size(4 * sizeof(Sample))));
        Samples samples;
        std::memcpy(&samples, at, sizeof samples);
        values = __builtin_convertvector(samples, Double4);
#endif
    }
};

#if defined(__x86_64__) || defined(__i386__)
#define MARIDEX_HAVE_AVX2_KERNELS 1

struct Avx2Lanes {
    template <class Sample>
    __attribute__((target("avx2"))) static void load(const std::uint8_t* at, Double4& values)
    {
        __m128i words;
        if constexpr (sizeof(Sample) == 1) {
            std::int32_t bytes;
            std::memcpy(&bytes, at, sizeof bytes);
            words = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes));
        } else if constexpr (sizeof(Sample) == 2) {
            words = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
        } else {
            words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        }
        __m256d converted = _mm256_cvtepi32_pd(words);
        if constexpr (sizeof(Sample) == 4) {
            const __m256d negative = _mm256_cmp_pd(converted, _mm256_setzero_pd(), _CMP_LT_OQ);
            converted = _mm256_add_pd(converted, _mm256_and_pd(negative, _mm256_set1_pd(4294967296.0)));
        }
        std::memcpy(&values, &converted, sizeof values);
    }
};
#endif

}  // namespace maridex
