// The editor's side of a filter run for benchmarks, reduced to handing out the requested
// rectangles of two whole interleaved images in place (no copies), with the editor's default
// tiles (1024 x 1024 out, 256 x 256 in), the 32-bit coordinates switched on and, as the editor
// does, areas that stay in place for the whole run. The record is
// the first member: advance state finds the host from the record.
#pragma once

#include <algorithm>
#include <cstdint>

#include "host/api/mx_filter.h"

namespace maridex::bench {

struct InterleavedImage {
    std::uint8_t* data;
    std::int32_t width;
    std::int32_t height;
    std::int32_t rowBytes;

    std::uint8_t* at(std::int32_t row, std::int32_t column, std::int32_t pixelBytes) const
    {
        return data + static_cast<std::ptrdiff_t>(row) * rowBytes + static_cast<std::ptrdiff_t>(column) * pixelBytes;
    }
};

struct InPlaceHost {
    MxFilterRecord record{};
    MxBigDocument bigDocument{};
    InterleavedImage source;
    InterleavedImage destination;
    std::int32_t planes;

    static constexpr std::int16_t outputTileSide = 1024;
    static constexpr std::int16_t inputTileSide = 256;

    InPlaceHost(InterleavedImage from, InterleavedImage to, std::int32_t planeCount, std::int32_t depth)
        : source(from), destination(to), planes(planeCount)
    {
        record.header = {sizeof record, MX_FILTER_RECORD_VERSION};
        record.imageSize = {static_cast<std::int16_t>(std::min(from.height, 32767)),
                            static_cast<std::int16_t>(std::min(from.width, 32767))};
        record.planes = static_cast<std::int16_t>(planeCount);
        record.depth = static_cast<std::int16_t>(depth);
        record.inTileWidth = inputTileSide;
        record.inTileHeight = inputTileSide;
        record.outTileWidth = outputTileSide;
        record.outTileHeight = outputTileSide;
        record.advanceState = advance;
        record.areasStayInPlace = 1;
        bigDocument.header = {sizeof bigDocument, MX_BIG_DOCUMENT_VERSION};
        bigDocument.pluginUsing32BitCoordinates = 1;
        bigDocument.imageSize32 = {from.height, from.width};
        bigDocument.filterRect32 = {0, 0, from.height, from.width};
        record.bigDocument = &bigDocument;
    }

    static std::int16_t MX_CALL advance(MxFilterRecord* r)
    {
        auto& self = *reinterpret_cast<InPlaceHost*>(r);
        const MxRect32 in = self.bigDocument.inRect32;
        const MxRect32 out = self.bigDocument.outRect32;
        if (r->inLoPlane != 0 || r->inHiPlane != self.planes - 1 || r->outLoPlane != 0 ||
            r->outHiPlane != self.planes - 1 || in.top < 0 || in.left < 0 || in.bottom > self.source.height ||
            in.right > self.source.width || out.top < 0 || out.left < 0 || out.bottom > self.destination.height ||
            out.right > self.destination.width)
            return -50;
        const std::int32_t pixelBytes = self.planes * r->depth / 8;
        r->inData = self.source.at(in.top, in.left, pixelBytes);
        r->inRowBytes = self.source.rowBytes;
        r->outData = self.destination.at(out.top, out.left, pixelBytes);
        r->outRowBytes = self.destination.rowBytes;
        return 0;
    }
};

}  // namespace maridex::bench
