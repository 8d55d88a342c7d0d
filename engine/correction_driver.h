// The tiled correction driver: turns one filter run into corrected pixels through the editor's
// filter record. It cuts the output area into the editor's suggested tiles, finds for each tile
// the source area its border maps to, has the editor deliver source and destination through
// advance state, and resamples the tile on the worker pool. All editor calls happen on the
// calling thread: between tiles, or, when the editor says its areas stay in place, while the
// workers still resample the tile before, so that they never wait for the editor.
//
// The source image occupies the document from (0, 0); document column and row (col, row) of the
// output are image position (col - expandLeft, row - expandTop) of the corrected image.
#pragma once

#include <cstdint>

#include "engine/lens_model.h"
#include "engine/resampling.h"
#include "engine/worker_pool.h"
#include "host/api/mx_filter.h"

namespace maridex {

struct CorrectionRun {
    MxFilterRecord* record;
    std::int16_t* result;
    std::int32_t interpolation;  // an InterpolationMethod id
    std::int32_t expandTop;
    std::int32_t expandBottom;
    std::int32_t expandLeft;
    std::int32_t expandRight;
    LensParameters* lens;               // width and height are set by the run
    const ResamplerEntry** resampler;   // receives the kernel chosen for the run
    std::int32_t processorCount;        // workers to start; below 2 runs on the calling thread
    bool reachesNoSource;               // set when no output pixel maps into the source: nothing ran
};

// Rectangles as the driver uses them, bottom and right exclusive; all -1 marks an empty one.
struct TileRect {
    std::int32_t top;
    std::int32_t left;
    std::int32_t bottom;
    std::int32_t right;
};

inline constexpr TileRect emptySourceRect{-1, -1, -1, -1};

// The whole run; leaves 0, the editor's code, -30100 or -128 (cancelled) in *run.result. Before
// any tile, parameters under which no output pixel maps into the source leave -30100 with
// reachesNoSource set.
void runCorrection(CorrectionRun& run);

// One tile; leaves the editor's code in *run.result on failure.
void processTile(CorrectionRun& run, const TileRect& tile, WorkerPool* pool, std::int32_t workers);

// The source rectangle a tile needs, or emptySourceRect.
TileRect sourceRectForTile(const CorrectionRun& run, const TileRect& tile);

// Rows per band when a tile of `tileRows` rows runs on `workers` threads: about 8 bands each,
// enough to even out the threads at the end of a tile without queueing a band per row or two.
std::int32_t rowsPerJob(std::int32_t tileRows, std::int32_t workers);

// Rows per band when tiles' bands are queued ahead (workers then go on to the next tile rather
// than wait at the end of this one), for a tile of tileRows x tileColumns queued when
// `pixelsLeft` output pixels, this tile's included, are still to be queued: an eighth of what
// each worker has left, up to maximumQueuedBandRows and to one band for every worker, and no
// fewer than rowsPerJob gives. A band pays for the rows above and below it that its footprints
// read (the large kernels convert them) and for the lens's column terms, so short bands cost
// more a row; the last tiles' short bands let the workers end together.
constexpr std::int32_t maximumQueuedBandRows = 64;
std::int32_t rowsPerQueuedJob(std::int32_t tileRows, std::int32_t tileColumns, std::int32_t workers,
                              std::int64_t pixelsLeft);

// Fills a tile with zeros, plane by plane.
void zeroTile(CorrectionRun& run, const TileRect& tile);

}  // namespace maridex
