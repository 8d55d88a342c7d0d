// A small stand-in for the editor's side of the filter record, enough to drive the correction
// driver: a document of interleaved samples, advance state that serves any rectangle and plane
// range by copying (so a plane subset arrives as its own contiguous buffer), progress, abort.
// After deliverInPlace() it hands out all-plane areas in place, as the editor does, and says so;
// then, to a plug-in that says it writes whole areas, every output area arrives filled with 0xEE,
// so that a sample the plug-in leaves unwritten shows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "host/api/mx_filter.h"

namespace maridex::testing {

// The plug-in writes rectangles and plane ranges into the record and calls advanceState. Each
// advance first commits the area lent by the call before, then lends the next one. A copied area
// therefore reaches output only at the following advance or at an explicit flushOutput(), so a
// test that reads output after the last area needs one of the two.
struct FakeFilterHost {
    MxFilterRecord record{};  // first member: the callbacks find the host from the record
    MxBigDocument bigDocument{};
    int width = 0;
    int height = 0;
    int planes = 0;
    // Whole bytes per sample, from depth / 8: depth 8 gives 1, 16 gives 2, 32 gives 4.
    int bytesPerSample = 1;
    std::vector<std::uint8_t> source;  // never changed
    std::vector<std::uint8_t> output;  // starts as a copy of the source

    std::vector<std::uint8_t> inputBuffer;
    std::vector<std::uint8_t> outputBuffer;
    // The area last lent by copying, with an inclusive plane range. The initial range 0 to -1
    // counts zero planes, so the first flush has nothing to write.
    MxRect32 pendingOutput{};
    int pendingLoPlane = 0;
    int pendingHiPlane = -1;

    std::vector<std::pair<std::int32_t, std::int32_t>> progress;
    int abortFromCall = 0;  // abort test answers true from this call on; 0 never
    int abortCalls = 0;
    int advanceCalls = 0;
    int failAdvanceCall = 0;  // this advance state call fails with -36; 0 never
    // One entry for each advance that got past the failure check, in call order.
    std::vector<MxRect32> inputRects;
    bool inPlace = false;

    // Leaves source zeroed and output empty. Fill source, then call startOutput(), before the
    // first advance, because advance indexes into output.
    FakeFilterHost(int documentWidth, int documentHeight, int planeCount, int depth, bool offerBigDocument)
        : width(documentWidth), height(documentHeight), planes(planeCount), bytesPerSample(depth / 8)
    {
        source.resize(static_cast<std::size_t>(width) * height * planes * bytesPerSample);
        record.header = {sizeof record, MX_FILTER_RECORD_VERSION};
        // These fields hold at most 32767 per side; the big document, when offered, carries the
        // same size in 32 bits.
        record.imageSize = {static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
        record.planes = static_cast<std::int16_t>(planes);
        record.depth = static_cast<std::int16_t>(depth);
        record.inTileWidth = 64;
        record.inTileHeight = 64;
        record.outTileWidth = 256;
        record.outTileHeight = 256;
        record.advanceState = advance;
        record.updateProgress = [](MxFilterRecord* r, std::int32_t done, std::int32_t total) {
            host(r).progress.emplace_back(done, total);
        };
        record.abortProc = [](MxFilterRecord* r) -> std::uint8_t {
            FakeFilterHost& self = host(r);
            ++self.abortCalls;
            // With abortFromCall = 3, calls 1 and 2 answer 0, and call 3 and every later one
            // answer 1.
            return self.abortFromCall != 0 && self.abortCalls >= self.abortFromCall;
        };
        if (offerBigDocument) {
            bigDocument.header = {sizeof bigDocument, MX_BIG_DOCUMENT_VERSION};
            bigDocument.imageSize32 = {height, width};
            // Set from the start, so the rectangles are read from the 32-bit fields for as long as
            // the flag stays set.
            bigDocument.pluginUsing32BitCoordinates = 1;
            record.bigDocument = &bigDocument;
        }
    }

    // A copy's record.bigDocument would still point into the host it was copied from.
    FakeFilterHost(const FakeFilterHost&) = delete;
    FakeFilterHost& operator=(const FakeFilterHost&) = delete;

    // Needs record at offset zero: a virtual function or a base class with data would shift it
    // just as a member placed before it would.
    static FakeFilterHost& host(MxFilterRecord* r) { return *reinterpret_cast<FakeFilterHost*>(r); }

    void deliverInPlace()
    {
        inPlace = true;
        record.areasStayInPlace = 1;
    }

    // Byte position of one sample in source or output. With width 10, 3 planes and 2 bytes, (x 2,
    // y 1, plane 1) is ((10 + 2) * 3 + 1) * 2 = 74. Nothing is clamped, so the position must lie
    // inside the document.
    std::size_t offset(int x, int y, int plane) const
    {
        return ((static_cast<std::size_t>(y) * width + x) * planes + plane) * bytesPerSample;
    }

    void startOutput() { output = source; }

    // Widens the 16-bit rectangle when the 32-bit one is not in use, so the rest of the host
    // handles one type. Bottom and right are exclusive.
    MxRect32 inputRect() const
    {
        if (record.bigDocument && bigDocument.pluginUsing32BitCoordinates)
            return bigDocument.inRect32;
        return {record.inRect.top, record.inRect.left, record.inRect.bottom, record.inRect.right};
    }

    MxRect32 outputRect() const
    {
        if (record.bigDocument && bigDocument.pluginUsing32BitCoordinates)
            return bigDocument.outRect32;
        return {record.outRect.top, record.outRect.left, record.outRect.bottom, record.outRect.right};
    }

    // Copies the lent buffer back into its own rectangle and planes and leaves the other planes of
    // those pixels as they were.
    void flushOutput()
    {
        const int count = pendingHiPlane - pendingLoPlane + 1;
        if (count <= 0)
            return;
        // Rows in the buffer are packed. For a rectangle 4 wide with 2 planes a row is 8 samples,
        // so the second plane of the second pixel in the second row is sample 8 + 2 + 1 = 11.
        const int rowSamples = (pendingOutput.right - pendingOutput.left) * count;
        for (int y = pendingOutput.top; y < pendingOutput.bottom; ++y)
            for (int x = pendingOutput.left; x < pendingOutput.right; ++x)
                for (int p = 0; p < count; ++p)
                    std::memcpy(&output[offset(x, y, pendingLoPlane + p)],
                                &outputBuffer[((static_cast<std::size_t>(y - pendingOutput.top) * rowSamples) +
                                               (x - pendingOutput.left) * count + p) * bytesPerSample],
                                bytesPerSample);
        // Any low plane from 0 up now gives a count of zero or less, so a second flush writes
        // nothing.
        pendingHiPlane = -1;
    }

    static std::int16_t advance(MxFilterRecord* r)
    {
        FakeFilterHost& self = host(r);
        // Comes before the failure check, so even a failing call commits the area finished before
        // it.
        self.flushOutput();
        if (++self.advanceCalls == self.failAdvanceCall)
            return -36;

        const MxRect32 in = self.inputRect();
        self.inputRects.push_back(in);
        const int all = self.planes - 1;
        // A plane subset is not contiguous in the interleaved document, so it takes the copying
        // path even in in-place mode. Nothing becomes pending here: the plug-in writes straight
        // into output.
        if (self.inPlace && r->inLoPlane == 0 && r->inHiPlane == all && r->outLoPlane == 0 && r->outHiPlane == all) {
            const MxRect32 out = self.outputRect();
            // The stride is a full document row, not the rectangle's width, so the plug-in has to
            // step by the row bytes it is given.
            const int rowBytes = self.width * self.planes * self.bytesPerSample;
            r->inData = &self.source[self.offset(in.left, in.top, 0)];
            r->inRowBytes = rowBytes;
            r->outData = &self.output[self.offset(out.left, out.top, 0)];
            r->outRowBytes = rowBytes;
            // Filled row by row within the rectangle, because the samples beside it may belong to
            // areas already written. Source is separate memory, so the input survives the fill.
            if (r->pluginWritesWholeAreas)
                for (int y = out.top; y < out.bottom; ++y)
                    std::memset(&self.output[self.offset(out.left, y, 0)], 0xEE,
                                static_cast<std::size_t>(out.right - out.left) * self.planes * self.bytesPerSample);
            return 0;
        }
        const int inCount = r->inHiPlane - r->inLoPlane + 1;
        const int inWidth = in.right - in.left;
        // An empty or inverted rectangle counts as zero samples, and the extra byte keeps the
        // buffer from being empty. Reassigning may move the memory, so pointers from an earlier
        // advance must not be used after this.
        self.inputBuffer.assign(static_cast<std::size_t>(std::max(inWidth, 0)) * std::max(in.bottom - in.top, 0) *
                                        std::max(inCount, 0) * self.bytesPerSample + 1, 0);
        for (int y = in.top; y < in.bottom; ++y)
            for (int x = in.left; x < in.right; ++x)
                for (int p = 0; p < inCount; ++p)
                    std::memcpy(&self.inputBuffer[((static_cast<std::size_t>(y - in.top) * inWidth + (x - in.left)) * inCount + p) *
                                                  self.bytesPerSample],
                                &self.source[self.offset(x, y, r->inLoPlane + p)], self.bytesPerSample);
        r->inData = self.inputBuffer.data();
        r->inRowBytes = inWidth * inCount * self.bytesPerSample;

        const MxRect32 out = self.outputRect();
        const int outCount = r->outHiPlane - r->outLoPlane + 1;
        const int outWidth = out.right - out.left;
        self.outputBuffer.assign(static_cast<std::size_t>(outWidth) * (out.bottom - out.top) * outCount * self.bytesPerSample + 1,
                                 0xEE);
        // The area arrives with the document's current samples, so whatever the plug-in leaves
        // alone is flushed back unchanged.
        for (int y = out.top; y < out.bottom; ++y)
            for (int x = out.left; x < out.right; ++x)
                for (int p = 0; p < outCount; ++p)
                    std::memcpy(&self.outputBuffer[((static_cast<std::size_t>(y - out.top) * outWidth + (x - out.left)) * outCount + p) *
                                                   self.bytesPerSample],
                                &self.output[self.offset(x, y, r->outLoPlane + p)], self.bytesPerSample);
        // Replaces those samples once the plug-in has promised to write whole areas, so a gap
        // shows in plane-subset passes too.
        if (self.inPlace && r->pluginWritesWholeAreas)
            std::fill(self.outputBuffer.begin(), self.outputBuffer.end(), std::uint8_t{0xEE});
        r->outData = self.outputBuffer.data();
        r->outRowBytes = outWidth * outCount * self.bytesPerSample;
        // Kept apart from the record, because by the next advance the plug-in has overwritten the
        // record with its new request.
        self.pendingOutput = out;
        self.pendingLoPlane = r->outLoPlane;
        self.pendingHiPlane = r->outHiPlane;
        return 0;
    }
};

}  // namespace maridex::testing
