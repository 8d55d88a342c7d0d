// The tiled driver. Rectangles and sizes go through the 32-bit fields of the big-document record
// when the plug-in has switched them on, otherwise through the 16-bit ones.

#include "engine/correction_driver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/kernel_scratch.h"
#include "engine/lens_rows.h"
#include "engine/source_coverage.h"
#include "host/filter_document.h"
#include "host/records.h"

namespace maridex {

namespace {

MxRect16 toRect16(const TileRect& rect)
{
    // Values outside 16 bits are clamped, not wrapped: 40000 becomes 32767 instead of a negative
    // coordinate.
    const auto narrow = [](std::int32_t value) {
        return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, INT16_MIN, INT16_MAX));
    };
    return {narrow(rect.top), narrow(rect.left), narrow(rect.bottom), narrow(rect.right)};
}

void setInputRect(MxFilterRecord* record, const TileRect& rect)
{
    // Just one set of fields is written, chosen by the same test that documentSize uses, so sizes
    // and rectangles stay in the same coordinate form.
    if (using32BitCoordinates(record))
        record->bigDocument->inRect32 = {rect.top, rect.left, rect.bottom, rect.right};
    else
        record->inRect = toRect16(rect);
}

void setOutputRect(MxFilterRecord* record, const TileRect& rect)
{
    if (using32BitCoordinates(record))
        record->bigDocument->outRect32 = {rect.top, rect.left, rect.bottom, rect.right};
    else
        record->outRect = toRect16(rect);
}

std::int32_t floorToInt32(double value)
{
    // Floor, unlike a plain cast, takes -0.25 to -1 rather than 0. The range test comes before the
    // cast because converting NaN or an out-of-range double to an integer is undefined.
    const double floored = std::floor(value);
    // Not finite or out of range counts as the smallest value.
    if (!(floored >= -2147483648.0 && floored <= 2147483647.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(floored);
}

std::int32_t bytesPerPixel(const MxFilterRecord* record)
{
    // All planes of a pixel lie together: 3 planes at depth 16 give 6 bytes.
    return record->planes * record->depth / 8;
}

std::int32_t maxValueFor(const MxFilterRecord* record)
{
    // Full scale for 16-bit samples is 32768, not 65535.
    return record->depth == 16 ? 32768 : 255;
}

// Whether the editor's answer to advance state can be read as regions of this size.
bool deliveredAreaUsable(const void* data, std::int32_t rowBytes, std::int64_t width, std::int32_t pixelBytes)
{
    // The stride must be positive and hold a full row: 100 pixels of 6 bytes need at least 600.
    return data != nullptr && rowBytes > 0 && rowBytes >= width * pixelBytes;
}

}  // namespace

TileRect sourceRectForTile(const CorrectionRun& run, const TileRect& tile)
{
    const LensParameters& lens = *run.lens;
    std::int32_t minX = std::numeric_limits<std::int32_t>::max();
    std::int32_t minY = std::numeric_limits<std::int32_t>::max();
    std::int32_t maxX = std::numeric_limits<std::int32_t>::min();
    std::int32_t maxY = std::numeric_limits<std::int32_t>::min();
    const auto includeMapped = [&](double sourceX, double sourceY) {
        const std::int32_t x = floorToInt32(sourceX);
        const std::int32_t y = floorToInt32(sourceY);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    // Only the border: the lens model does not fold, so its image encloses the interior's. It
    // goes through the row mapping, which gives the per-point mapping's bits.
    const LensRowMapping rows = prepareLensRowMapping(lens);
    constexpr std::int32_t span = 256;
    double sourceX[span];
    double sourceY[span];
    for (const std::int32_t row : {tile.top, tile.bottom - 1}) {
        for (std::int32_t first = tile.left; first < tile.right; first += span) {
            const std::int32_t count = std::min(span, tile.right - first);
            mapLensRow(rows, first, -static_cast<double>(run.expandLeft), static_cast<double>(row) - run.expandTop, count,
                       sourceX, sourceY);
            for (std::int32_t i = 0; i < count; ++i)
                includeMapped(sourceX[i], sourceY[i]);
        }
    }
    // The first and last columns side by side, a row at a time.
    double firstTerms[4];
    double lastTerms[4];
    lensColumnTerms(rows, tile.left, -static_cast<double>(run.expandLeft), 1, firstTerms);
    lensColumnTerms(rows, tile.right - 1, -static_cast<double>(run.expandLeft), 1, lastTerms);
    const double sides[4] = {firstTerms[0], lastTerms[0], lastTerms[0], lastTerms[0]};
    for (std::int32_t row = tile.top + 1; row < tile.bottom - 1; ++row) {
        mapLensRowFromColumns(rows, sides, static_cast<double>(row) - run.expandTop, 2, sourceX, sourceY);
        includeMapped(sourceX[0], sourceY[0]);
        includeMapped(sourceX[1], sourceY[1]);
    }

    // Widen by the footprint in 64 bits: a non-finite position sits at the 32-bit minimum. A
    // single-tap kernel still needs the column and row after the floor of its position.
    const std::int64_t half = std::max<std::int64_t>((*run.resampler)->taps / 2, 1);
    std::int64_t left = static_cast<std::int64_t>(minX) - half + 1;
    std::int64_t top = static_cast<std::int64_t>(minY) - half + 1;
    std::int64_t right = static_cast<std::int64_t>(maxX) + half + 1;
    std::int64_t bottom = static_cast<std::int64_t>(maxY) + half + 1;

    const std::int64_t inputTileWidth = run.record->inTileWidth;
    const std::int64_t inputTileHeight = run.record->inTileHeight;
    if (inputTileWidth > 0) {
        left = (left / inputTileWidth) * inputTileWidth;
        right = ((right + inputTileWidth - 1) / inputTileWidth) * inputTileWidth;
    }
    if (inputTileHeight > 0) {
        top = (top / inputTileHeight) * inputTileHeight;
        bottom = ((bottom + inputTileHeight - 1) / inputTileHeight) * inputTileHeight;
    }
    left = std::clamp<std::int64_t>(left, 0, lens.width);
    right = std::clamp<std::int64_t>(right, 0, lens.width);
    top = std::clamp<std::int64_t>(top, 0, lens.height);
    bottom = std::clamp<std::int64_t>(bottom, 0, lens.height);

    // A single column or row of source is enough for the kernels; none is not.
    if (left >= right || top >= bottom)
        return emptySourceRect;
    return {static_cast<std::int32_t>(top), static_cast<std::int32_t>(left), static_cast<std::int32_t>(bottom),
            static_cast<std::int32_t>(right)};
}

void zeroTile(CorrectionRun& run, const TileRect& tile)
{
    MxFilterRecord* record = run.record;
    setOutputRect(record, tile);
    // One plane is requested at a time, so a row holds a single sample per pixel.
    const std::size_t rowLength = static_cast<std::size_t>(tile.right - tile.left) * static_cast<std::size_t>(record->depth / 8);
    for (std::int16_t plane = 0; plane < record->planes; ++plane) {
        record->outLoPlane = plane;
        record->outHiPlane = plane;
        const std::int16_t code = record->advanceState(record);
        if (code != 0) {
            *run.result = code;
            return;
        }
        // Checked again for each plane, since each advanceState call may deliver a different
        // buffer or stride.
        if (!deliveredAreaUsable(record->outData, record->outRowBytes, tile.right - tile.left, record->depth / 8)) {
            *run.result = mxBadParameters;
            return;
        }
        auto* row = static_cast<std::uint8_t*>(record->outData);
        for (std::int32_t j = tile.top; j < tile.bottom; ++j, row += record->outRowBytes)
            std::memset(row, 0, rowLength);
    }
}

namespace {

// The next tile's source rectangle, found while the workers resample the current one.
struct NextSource {
    const CorrectionRun* run;
    TileRect tile;
    TileRect source;
    bool found;
};

void findNextSource(void* argument)
{
    auto* next = static_cast<NextSource*>(argument);
    next->source = sourceRectForTile(*next->run, next->tile);
    next->found = true;
}

// The regions of one tile, as delivered by the editor.
struct DeliveredTile {
    PixelRegion source;
    PixelRegion destination;
};

// Asks the editor for a tile and its source rectangle, all planes at once; false with the
// editor's code (or -30100 for unusable areas) in the result word.
bool deliverTile(CorrectionRun& run, const TileRect& tile, const TileRect& source, DeliveredTile& delivered)
{
    MxFilterRecord* record = run.record;
    setInputRect(record, source);
    setOutputRect(record, tile);
    record->inLoPlane = 0;
    record->inHiPlane = static_cast<std::int16_t>(record->planes - 1);
    record->outLoPlane = 0;
    record->outHiPlane = static_cast<std::int16_t>(record->planes - 1);
    const std::int16_t code = record->advanceState(record);
    if (code != 0) {
        *run.result = code;
        return false;
    }

    const std::int32_t pixelBytes = bytesPerPixel(record);
    if (!deliveredAreaUsable(record->inData, record->inRowBytes, source.right - source.left, pixelBytes) ||
        !deliveredAreaUsable(record->outData, record->outRowBytes, tile.right - tile.left, pixelBytes)) {
        *run.result = mxBadParameters;
        return false;
    }

    delivered.source = {static_cast<std::uint8_t*>(const_cast<void*>(record->inData)),
                        static_cast<double>(source.left),
                        static_cast<double>(source.top),
                        source.right - source.left,
                        source.bottom - source.top,
                        record->inRowBytes,
                        pixelBytes,
                        record->planes,
                        maxValueFor(record)};
    delivered.destination = {static_cast<std::uint8_t*>(record->outData),
                             static_cast<double>(tile.left) - run.expandLeft,
                             static_cast<double>(tile.top) - run.expandTop,
                             tile.right - tile.left,
                             tile.bottom - tile.top,
                             record->outRowBytes,
                             pixelBytes,
                             record->planes,
                             maxValueFor(record)};
    return true;
}

bool isEmptySource(const TileRect& source)
{
    return source.top == emptySourceRect.top && source.left == emptySourceRect.left;
}

// One tile from its source rectangle; with a pool, `next` (if any) is found on this thread
// while the bands run, and this thread then works on the bands as well.
void processTileFrom(CorrectionRun& run, const TileRect& tile, const TileRect& source, WorkerPool* pool,
                     std::int32_t workers, NextSource* next)
{
    if (isEmptySource(source)) {
        zeroTile(run, tile);
        return;
    }
    DeliveredTile delivered{};
    if (!deliverTile(run, tile, source, delivered))
        return;
    const ResamplerEntry* entry = *run.resampler;
    const std::int32_t bandRows = rowsPerJob(tile.bottom - tile.top, workers);
    if (pool && next) {
        runBandsAlongside(pool, bandRows, &delivered.source, &delivered.destination, entry, mapCorrectedToSource,
                          run.lens, findNextSource, next);
    } else if (pool) {
        runBands(pool, bandRows, &delivered.source, &delivered.destination, entry, mapCorrectedToSource, run.lens);
    } else {
        entry->kernel(&delivered.source, &delivered.destination, mapCorrectedToSource, run.lens);
    }
}

TileRect tileAt(std::int64_t index, std::int64_t tileColumns, std::int32_t tileWidth, std::int32_t tileHeight,
                std::int64_t outputWidth, std::int64_t outputHeight)
{
    const std::int32_t top = static_cast<std::int32_t>((index / tileColumns) * tileHeight);
    const std::int32_t left = static_cast<std::int32_t>((index % tileColumns) * tileWidth);
    return {top, left, static_cast<std::int32_t>(std::min<std::int64_t>(top + std::int64_t{tileHeight}, outputHeight)),
            static_cast<std::int32_t>(std::min<std::int64_t>(left + std::int64_t{tileWidth}, outputWidth))};
}

struct TileGrid {
    std::int64_t columns;
    std::int32_t tileWidth;
    std::int32_t tileHeight;
    std::int64_t outputWidth;
    std::int64_t outputHeight;
    std::int32_t total;

    TileRect at(std::int32_t index) const
    {
        return tileAt(index, columns, tileWidth, tileHeight, outputWidth, outputHeight);
    }
};

bool areasStayInPlace(const MxFilterRecord* record)
{
    return recordCovers(record, offsetof(MxFilterRecord, areasStayInPlace) + sizeof record->areasStayInPlace) &&
           record->areasStayInPlace != 0;
}

// Progress for `done` tiles and the cancel test; false when the user cancelled.
bool reportTileDone(CorrectionRun& run, std::int32_t done, std::int32_t total)
{
    MxFilterRecord* record = run.record;
    if (record->updateProgress)
        record->updateProgress(record, done, total);
    if (record->abortProc && record->abortProc(record)) {
        *run.result = mxUserCancelled;
        return false;
    }
    return true;
}

// Tiles asked for beyond the oldest unfinished one when the editor's areas stay in place.
constexpr std::int32_t tilesAhead = 2;

// Each tile's bands end before the next tile is asked for.
void runTileByTile(CorrectionRun& run, const TileGrid& grid, WorkerPool* pool, std::int32_t workers)
{
    TileRect tile = grid.at(0);
    TileRect source = sourceRectForTile(run, tile);
    for (std::int32_t done = 0; done < grid.total;) {
        NextSource next{&run, {}, emptySourceRect, false};
        const bool hasNext = done + 1 < grid.total;
        if (hasNext)
            next.tile = grid.at(done + 1);
        processTileFrom(run, tile, source, pool, workers, hasNext ? &next : nullptr);
        if (*run.result != 0)
            return;
        ++done;
        if (!reportTileDone(run, done, grid.total))
            return;
        if (hasNext) {
            tile = next.tile;
            source = next.found ? next.source : sourceRectForTile(run, tile);
        }
    }
}

// With areas that stay in place: tiles are asked for and their bands queued while the bands of
// the ones before still run, up to tilesAhead beyond the oldest unfinished one, so that the
// workers go from one tile to the next without waiting for the editor, nor for a band of an
// earlier tile that a preempted worker holds. Tiles count as done in their order, with progress
// and the cancel test, once their bands are finished; a cancel or a failure lets the bands
// already queued finish first.
void runOverlapped(CorrectionRun& run, const TileGrid& grid, WorkerPool* pool, std::int32_t workers)
{
    const ResamplerEntry* entry = *run.resampler;
    constexpr std::int32_t slots = tilesAhead + 1;
    QueuedBands* inFlight[slots] = {};  // tile i's bands at i % slots; null when it ran here
    std::int32_t asked = 0;              // tiles asked for
    std::int32_t done = 0;
    bool failed = false;
    TileRect tile = grid.at(0);
    TileRect source = sourceRectForTile(run, tile);
    std::int64_t pixelsLeft = grid.outputWidth * grid.outputHeight;  // in the tiles not yet queued
    const auto awaitInFlight = [&] {
        for (; done < asked; ++done) {
            awaitBands(pool, inFlight[done % slots]);
            inFlight[done % slots] = nullptr;
        }
    };
    for (;;) {
        while (!failed && asked < grid.total && asked - done <= tilesAhead) {
            QueuedBands* queued = nullptr;
            if (isEmptySource(source)) {
                zeroTile(run, tile);
            } else {
                DeliveredTile delivered{};
                if (deliverTile(run, tile, source, delivered)) {
                    const std::int32_t bandRows =
                        rowsPerQueuedJob(tile.bottom - tile.top, tile.right - tile.left, workers, pixelsLeft);
                    queued = queueBands(pool, bandRows, &delivered.source, &delivered.destination, entry,
                                        mapCorrectedToSource, run.lens);
                    if (!queued)
                        entry->kernel(&delivered.source, &delivered.destination, mapCorrectedToSource, run.lens);
                }
            }
            inFlight[asked % slots] = queued;
            pixelsLeft -= std::int64_t{tile.bottom - tile.top} * (tile.right - tile.left);
            ++asked;
            failed = *run.result != 0;
            if (!failed && asked < grid.total) {
                tile = grid.at(asked);
                source = sourceRectForTile(run, tile);
            }
        }
        // Nothing more to queue: the workers end as they run out of bands, not at destroyPool.
        if (failed || asked == grid.total)
            closePool(pool);
        // A tile that failed is never done; the ones before it are.
        if (done == (failed ? asked - 1 : asked))
            return;
        awaitBands(pool, inFlight[done % slots]);
        inFlight[done % slots] = nullptr;
        if (!reportTileDone(run, ++done, grid.total)) {
            closePool(pool);
            awaitInFlight();
            return;
        }
    }
}

}  // namespace

void processTile(CorrectionRun& run, const TileRect& tile, WorkerPool* pool, std::int32_t workers)
{
    processTileFrom(run, tile, sourceRectForTile(run, tile), pool, workers, nullptr);
}

std::int32_t rowsPerJob(std::int32_t tileRows, std::int32_t workers)
{
    return std::max(tileRows / (std::max(workers, 1) * 8), 1);
}

std::int32_t rowsPerQueuedJob(std::int32_t tileRows, std::int32_t tileColumns, std::int32_t workers,
                              std::int64_t pixelsLeft)
{
    const std::int32_t threads = std::max(workers, 1);
    const std::int32_t oneEach = std::max(tileRows / threads, 1);
    const std::int64_t eighthLeft = pixelsLeft / (std::int64_t{threads} * 8 * std::max(tileColumns, 1));
    const auto guided = static_cast<std::int32_t>(std::min<std::int64_t>(eighthLeft, maximumQueuedBandRows));
    return std::max(rowsPerJob(tileRows, workers), std::min(guided, oneEach));
}

void runCorrection(CorrectionRun& run)
{
    MxFilterRecord* record = run.record;
    const std::int32_t tileWidth = record->outTileWidth;
    const std::int32_t tileHeight = record->outTileHeight;
    if (tileWidth <= 0 || tileHeight <= 0) {
        *run.result = mxBadParameters;
        return;
    }
    *run.resampler = findResampler(run.interpolation, record->depth / 8);
    if (!*run.resampler || record->planes < 1 || !record->advanceState) {
        *run.result = mxBadParameters;
        return;
    }
    // The bands that run on this thread reuse one block of scratch memory.
    const ScratchScope scratch;

    // Source and output sizes in 64 bits, so that extreme expansions cannot wrap.
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    documentSize(record, columns, rows);
    const std::int64_t horizontal = static_cast<std::int64_t>(run.expandLeft) + run.expandRight;
    const std::int64_t vertical = static_cast<std::int64_t>(run.expandTop) + run.expandBottom;
    const std::int64_t width = columns - std::max<std::int64_t>(horizontal, 0);
    const std::int64_t height = rows - std::max<std::int64_t>(vertical, 0);
    const std::int64_t outputWidth = horizontal + width;
    const std::int64_t outputHeight = vertical + height;
    if (width < 1 || height < 1 || outputWidth < 1 || outputHeight < 1) {
        *run.result = mxBadParameters;
        return;
    }
    run.lens->width = static_cast<std::int32_t>(width);
    run.lens->height = static_cast<std::int32_t>(height);
    // Parameters that take nothing from the source would write an image of zeros.
    if (!correctionReachesSource(*run.lens, -std::int64_t{run.expandLeft}, -std::int64_t{run.expandTop}, outputWidth,
                                 outputHeight)) {
        run.reachesNoSource = true;
        *run.result = mxBadParameters;
        return;
    }

    // Every tile is written whole, plane by plane for a zero tile, and never read.
    if (recordCovers(record, offsetof(MxFilterRecord, pluginWritesWholeAreas) + sizeof record->pluginWritesWholeAreas))
        record->pluginWritesWholeAreas = 1;

    const std::int64_t tileRows = (outputHeight + tileHeight - 1) / tileHeight;
    const std::int64_t tileColumns = (outputWidth + tileWidth - 1) / tileWidth;
    if (tileRows * tileColumns > std::numeric_limits<std::int32_t>::max()) {
        *run.result = mxBadParameters;
        return;
    }
    const std::int32_t total = static_cast<std::int32_t>(tileRows * tileColumns);

    // The calling thread resamples too, so the pool has one thread fewer than the workers.
    const std::int32_t workers = run.processorCount < 2 ? 1 : run.processorCount;
    WorkerPool* pool = workers >= 2 ? createPool(workers - 1, 1) : nullptr;
    const TileGrid grid{tileColumns, tileWidth, tileHeight, outputWidth, outputHeight, total};
    if (pool && areasStayInPlace(record))
        runOverlapped(run, grid, pool, workers);
    else
        runTileByTile(run, grid, pool, workers);
    destroyPool(pool);
}

}  // namespace maridex
