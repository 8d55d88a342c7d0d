// Resampling kernels and the table through which callers pick one.
//
// A kernel fills a destination region from a source region: for every destination pixel it asks
// the mapping for a source position, weighs a square footprint of source samples around it and
// writes the clamped, rounded sum into every plane. Pixels whose position lies outside the source
// region get 0 in every plane. Kernels know nothing of tiles or threads; they allocate nothing and
// are re-entrant, so several threads may run one kernel on disjoint destination bands at once.
#pragma once

#include <cstdint>
#include <span>

namespace maridex {

// A rectangle of interleaved samples with its place in the document. Plane p of the pixel in
// column i, row j lies at byte offset j * rowBytes + i * pixelBytes + p * (bytes per sample) from
// `data`; sample (i, j) stands at document position (originX + i, originY + j).
struct PixelRegion {
    std::uint8_t* data;
    double originX;
    double originY;
    std::int32_t width;
    std::int32_t height;
    std::int32_t rowBytes;
    std::int32_t pixelBytes;
    std::int32_t planes;
    std::int32_t maxValue;  // 255 for 8-bit images, 32768 for 16-bit images
};

// Receives the document position of a destination pixel centre and answers the source position
// it is taken from. Called concurrently from several threads; must have no side effects.
using MapFunction = void (*)(double x, double y, double* sourceX, double* sourceY, const void* context);

// Returns 0 when it ran, 1 when it refused (planes or maxValue differ between the regions, or the
// phase pattern is given fewer than 2 planes) and wrote nothing.
using ResamplerKernel = std::int32_t (*)(const PixelRegion* source, const PixelRegion* destination,
                                         MapFunction map, const void* context);

enum InterpolationMethod : std::int32_t {
    interpolationBilinear = 0,
    interpolationBicubic = 1,
    interpolationLanczos6 = 3,
    interpolationLanczos8 = 4,
    interpolationLanczos12 = 5,
    interpolationPhasePattern = 6,
};

// One row of the kernel table.
struct ResamplerEntry {
    std::int32_t method;  // an InterpolationMethod id
    ResamplerKernel kernel;
    std::int32_t taps;  // footprint size per axis
    std::int32_t bytesPerSample;
};

// The 18 kernels, ordered by method id and, within a method, by sample size 1, 2, 4.
std::span<const ResamplerEntry> resamplerTable();

// The first entry whose method and sample size both match, or null.
const ResamplerEntry* findResampler(std::int32_t method, std::int32_t bytesPerSample);

// Lanczos weights for 3, 4 or 6 lobes: entry i holds L(i / 128) rounded to ten decimals, for i up
// to 128 * lobes, and one more entry holds 0. Empty for any other lobe count.
std::span<const double> lanczosTable(int lobes);

namespace detail {

// How the kernels run; every path gives the same bytes. The widest one the processor has is
// chosen at start; tests step down to compare the paths.
enum KernelPath : std::int32_t {
    kernelPathPlain = 0,  // planes summed one after the other
    kernelPathLanes = 1,  // three or four planes summed in vector lanes, baseline instructions
    kernelPathAvx2 = 2,   // the lanes path built for AVX2
};

KernelPath widestKernelPath();
KernelPath kernelPath();

// Selects `path`, or the widest one available when `path` is wider. Not for use while kernels run.
void setKernelPath(KernelPath path);

}  // namespace detail

}  // namespace maridex
