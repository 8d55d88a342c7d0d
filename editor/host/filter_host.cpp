// One filter run: the session record that the advance-state, progress and abort procedures work
// on, the delivery of input and output areas, and the selector sequence with its bookkeeping.

#include "editor/host/filter_host.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "editor/suites/channel_ports_suite.h"
#include "editor/host/document_channels.h"
#include "editor/host/enable_expression.h"
#include "editor/host/plugin_resources.h"
#include "editor/host/procedure_guard.h"
#include "editor/host/result_messages.h"

namespace maridex::editor {

namespace {

// Runs a filter plug-in over a document through a record that both sides share. runFilter checks
// the request and builds a FilterSession; runSelectors then calls the plug-in stage by stage
// through callEntry, which refreshes the record and makes the session the thread's active one,
// where the callback procedures find it. The plug-in writes the areas it wants into the record and
// procAdvanceState answers with pointers to pixels. Input comes from the unchanged document while
// output gathers in a buffer of its own, so a failed run leaves the pixels alone; runFilter moves
// the output over only after finish succeeds.
struct PendingOutput {
    // Set while the plug-in holds a copy of some planes whose samples must still go back into the
    // output.
    bool active;
    MxRect32 rect;
    std::int32_t loPlane;
    std::int32_t hiPlane;
};

struct OutputArea {
    MxRect32 rect;
    std::int32_t loPlane;
    std::int32_t hiPlane;
};

// The output: made at the first output area that the plug-in asks for. A plug-in that writes
// whole areas (the record says so) gets the caller's spare pixels, or a buffer whose samples are
// undefined until it writes them, and at the end only the areas it asked for go into the
// document (the spare whole, when the areas cover all that is taken); any other gets a copy of
// the document's pixels, which replaces them at the end.
struct FilterSession {
    // The record and the descriptions point into this session and its vectors, so it must stay
    // where it was built for the whole run.
    HostServices& services;
    LoadedPlugin& plugin;
    // The same object that runFilter changes at the end; input areas can point straight into its
    // pixels, so these must not change during the run.
    const Document& source;
    const FilterRunOptions& options;
    FilterRunReport& report;
    // Null until an output area with pixels is first asked for; then it points into outputPixels
    // or writtenPixels.
    std::uint8_t* output = nullptr;           // the document's pixels as the plug-in writes them
    std::vector<std::uint8_t> outputPixels{};  // the copy, or the spare for a plug-in that writes whole areas
    std::unique_ptr<std::uint8_t[]> writtenPixels{};  // for one that does, without a spare
    bool wholeAreas = false;                   // the output is made for a plug-in that writes whole areas
    std::vector<OutputArea> outputAreas{};     // every output area asked for, when wholeAreas
    std::vector<std::uint8_t> inputCopy{};    // a subset of planes of the input area
    std::vector<std::uint8_t> outputCopy{};   // a subset of planes of the output area
    PendingOutput pending{};
    MxFilterRecord record{};
    MxBigDocument bigDocument{};
    MxDescriptorParameters descriptorParameters{};
    MxDocumentDescription description{};
    std::vector<MxChannelDescription> channels{};
    std::vector<std::string> channelNames{};
    std::vector<MxChannelPortRecord> ports{};
};

// One per thread: a procedure called on a thread without a running session finds null and refuses.
thread_local FilterSession* activeSession = nullptr;

// Restores the earlier session instead of null, so a run started from within another leaves the
// outer one active when it ends.
class ActiveSession {
public:
    explicit ActiveSession(FilterSession& session) : previous_(activeSession) { activeSession = &session; }
    ~ActiveSession() { activeSession = previous_; }
    ActiveSession(const ActiveSession&) = delete;
    ActiveSession& operator=(const ActiveSession&) = delete;

private:
    FilterSession* previous_;
};

template <class Record>
void setHeader(Record& record, std::uint32_t version)
{
    record.header.size = sizeof(Record);
    record.header.version = version;
}

// Caps the side where a bare cast would wrap, so a larger side shows as largest16BitSide.
std::int16_t narrowSide(std::int32_t side)
{
    return static_cast<std::int16_t>(std::min(side, largest16BitSide));
}

// The cast relies on ImageMode having the same numbers as the mxMode values. RGB at 16 bits then
// becomes mxModeRGB48.
std::int32_t recordImageMode(const Document& document)
{
    return expressionImageMode(static_cast<std::int32_t>(document.mode), document.depth);
}

// The plug-in opts in by setting the flag. The pointer is compared as well, because the plug-in
// can change the record, and the flag counts only while the record still offers the session's own
// structure.
bool usingBigDocument(const FilterSession& session)
{
    return session.record.bigDocument == &session.bigDocument && session.bigDocument.pluginUsing32BitCoordinates != 0;
}

MxRect32 widen(const MxRect16& rect)
{
    return MxRect32{rect.top, rect.left, rect.bottom, rect.right};
}

// Pass only rectangles clipped to a 16-bit addressableImage; their sides are capped, so the casts
// lose nothing.
MxRect16 narrow(const MxRect32& rect)
{
    return MxRect16{static_cast<std::int16_t>(rect.top), static_cast<std::int16_t>(rect.left),
                    static_cast<std::int16_t>(rect.bottom), static_cast<std::int16_t>(rect.right)};
}

// Tells "no request" from "no pixels": 5, 5, 5, 5 has no area, yet it still counts as a request
// and keeps the continue loop going.
bool isZero(const MxRect32& rect)
{
    return rect.top == 0 && rect.left == 0 && rect.bottom == 0 && rect.right == 0;
}

bool hasArea(const MxRect32& rect)
{
    return rect.bottom > rect.top && rect.right > rect.left;
}

// The image as the coordinates in use can address it.
MxRect32 addressableImage(const FilterSession& session)
{
    if (usingBigDocument(session))
        return MxRect32{0, 0, session.source.height, session.source.width};
    return MxRect32{0, 0, narrowSide(session.source.height), narrowSide(session.source.width)};
}

// Clamping each side into the image keeps bottom >= top and right >= left.
MxRect32 clipToImage(const MxRect32& rect, const MxRect32& image)
{
    const auto clampTo = [](std::int32_t value, std::int32_t low, std::int32_t high) {
        return std::clamp(value, low, high);
    };
    return MxRect32{clampTo(rect.top, image.top, image.bottom), clampTo(rect.left, image.left, image.right),
                    clampTo(rect.bottom, image.top, image.bottom), clampTo(rect.right, image.left, image.right)};
}

void requestedRects(const FilterSession& session, MxRect32& input, MxRect32& output)
{
    if (usingBigDocument(session)) {
        input = session.bigDocument.inRect32;
        output = session.bigDocument.outRect32;
    } else {
        input = widen(session.record.inRect);
        output = widen(session.record.outRect);
    }
}

// Writes the clipped areas back to the fields that requestedRects read, so the plug-in sees what
// it really got: on an image 100 wide, columns 90 to 120 come back as 90 to 100.
void storeRects(FilterSession& session, const MxRect32& input, const MxRect32& output)
{
    if (usingBigDocument(session)) {
        session.bigDocument.inRect32 = input;
        session.bigDocument.outRect32 = output;
    } else {
        session.record.inRect = narrow(input);
        session.record.outRect = narrow(output);
    }
}

// Moves a run of adjacent planes between interleaved buffers that may differ in their number of
// planes. Taking planes 1 and 2 of a 16-bit three-plane image into a two-plane copy, pixel 5 is
// read at byte (5 * 3 + 1) * 2 = 32 and written at (5 * 2 + 0) * 2 = 20, 4 bytes at once. The
// buffers must not overlap, because memcpy does not allow it.
void copyPlanes(const std::uint8_t* from, std::size_t fromRowBytes, std::int32_t fromPlanes, std::int32_t fromFirst,
                std::uint8_t* to, std::size_t toRowBytes, std::int32_t toPlanes, std::int32_t toFirst,
                std::int32_t planes, std::int32_t width, std::int32_t height, std::int32_t bytesPerSample)
{
    const std::size_t sampleBytes = static_cast<std::size_t>(bytesPerSample);
    const std::size_t run = static_cast<std::size_t>(planes) * sampleBytes;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* source = from + static_cast<std::size_t>(y) * fromRowBytes;
        std::uint8_t* target = to + static_cast<std::size_t>(y) * toRowBytes;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t pixel = static_cast<std::size_t>(x);
            std::memcpy(target + (pixel * toPlanes + toFirst) * sampleBytes,
                        source + (pixel * fromPlanes + fromFirst) * sampleBytes, run);
        }
    }
}

// Computed in size_t so that a large image does not overflow 32-bit arithmetic. Top 2 and left 10
// in 8-bit RGB give two rows plus 30 bytes.
std::size_t areaOffset(const Document& document, const MxRect32& rect)
{
    return static_cast<std::size_t>(rect.top) * document.rowBytes() +
           static_cast<std::size_t>(rect.left) * static_cast<std::size_t>(document.planes()) *
               static_cast<std::size_t>(document.bytesPerSample());
}

// Puts the plug-in's planes from outputCopy back among the others in the output. It has to run
// before outputCopy is reused and before the output is taken. The rectangle and planes are those
// saved at delivery, since the plug-in may have changed the record by now.
void flushPendingOutput(FilterSession& session)
{
    if (!session.pending.active)
        return;
    const Document& document = session.source;
    const PendingOutput& pending = session.pending;
    const std::int32_t planes = pending.hiPlane - pending.loPlane + 1;
    const std::int32_t width = pending.rect.right - pending.rect.left;
    const std::size_t copyRowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(planes) *
                                     static_cast<std::size_t>(document.bytesPerSample());
    copyPlanes(session.outputCopy.data(), copyRowBytes, planes, 0, session.output + areaOffset(document, pending.rect),
               document.rowBytes(), document.planes(), pending.loPlane, planes, width,
               pending.rect.bottom - pending.rect.top, document.bytesPerSample());
    session.pending.active = false;
}

struct Delivery {
    bool empty;
    bool copied;             // the planes asked for are in the copy buffer
    std::size_t offset;      // of the area in the document's buffer, when not copied
    std::int32_t rowBytes;
};

// Plans one area: in place in `pixels` for all planes, else a copy of the planes asked for.
std::int16_t deliverArea(const FilterSession& session, const MxRect32& rect, std::int32_t loPlane,
                         std::int32_t hiPlane, const std::uint8_t* pixels, std::vector<std::uint8_t>& copy,
                         Delivery& delivery)
{
    const Document& document = session.source;
    // Starts as empty, which is also the answer for an area without pixels. In that case the
    // pixels pointer is not used and may be null, as it is before an output exists.
    delivery = Delivery{true, false, 0, 0};
    if (!hasArea(rect))
        return mxNoError;
    delivery.empty = false;
    delivery.offset = areaOffset(document, rect);
    if (loPlane == 0 && hiPlane == document.planes() - 1) {
        delivery.rowBytes = static_cast<std::int32_t>(document.rowBytes());
        return mxNoError;
    }
    const std::int32_t planes = hiPlane - loPlane + 1;
    const std::int32_t width = rect.right - rect.left;
    const std::int32_t height = rect.bottom - rect.top;
    // The copy is packed: 100 columns of two 8-bit planes make rows of 200 bytes, whatever the
    // document's row length.
    const std::size_t copyRowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(planes) *
                                     static_cast<std::size_t>(document.bytesPerSample());
    try {
        copy.resize(copyRowBytes * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return mxOutOfMemory;
    }
    // Output copies are filled as well, so when the output began as a copy of the document,
    // samples that the plug-in leaves alone go back unchanged.
    copyPlanes(pixels + delivery.offset, document.rowBytes(), document.planes(), loPlane, copy.data(), copyRowBytes,
               planes, 0, planes, width, height, document.bytesPerSample());
    delivery.copied = true;
    delivery.rowBytes = static_cast<std::int32_t>(copyRowBytes);
    return mxNoError;
}

// The flag counts only when it lies wholly inside the size given in the header, because a record
// announced as shorter has no such field.
bool writesWholeAreas(const MxFilterRecord& record)
{
    return record.header.size >= offsetof(MxFilterRecord, pluginWritesWholeAreas) + sizeof record.pluginWritesWholeAreas &&
           record.pluginWritesWholeAreas != 0;
}

// Before an output area is delivered: the output made at the first one, and the area noted when
// the plug-in writes whole areas.
std::int16_t makeOutput(FilterSession& session, const MxRect32& rect, std::int32_t loPlane, std::int32_t hiPlane)
{
    try {
        // Decided once, at the first output area with pixels; if the plug-in changes its flag
        // later, this run keeps its choice.
        if (session.output == nullptr) {
            std::vector<std::uint8_t>* spare = session.options.spareOutput;
            session.wholeAreas = writesWholeAreas(session.record);
            if (session.wholeAreas && spare != nullptr && spare->size() == session.source.pixels.size()) {
                // Takes over the spare's memory without copying and leaves the caller's vector
                // empty. Only the whole take at the end of runFilter fills it again.
                session.outputPixels.swap(*spare);
                session.output = session.outputPixels.data();
            } else if (session.wholeAreas) {
                // Left uninitialised: its pages are first touched by the plug-in's own writes.
                session.writtenPixels.reset(new std::uint8_t[session.source.pixels.size()]);
                session.output = session.writtenPixels.get();
            } else {
                // Frees the spare before the copy is made, so that the two do not occupy memory
                // together.
                if (spare != nullptr)
                    std::vector<std::uint8_t>().swap(*spare);
                session.outputPixels = session.source.pixels;
                session.output = session.outputPixels.data();
            }
        }
        // Noted because samples outside these areas may be unwritten and must not reach the
        // document.
        if (session.wholeAreas)
            session.outputAreas.push_back(OutputArea{rect, loPlane, hiPlane});
    } catch (const std::bad_alloc&) {
        return mxOutOfMemory;
    }
    return mxNoError;
}

// Rows firstRow to endRow of the written areas into the document's pixels, planes that were
// asked for only, and of the colour channels only the targeted ones; then the output's pages of
// those rows go back to the system, which is cheaper spread over threads than in one free.
void takeWrittenRows(const FilterSession& session, Document& document, const std::vector<bool>& takes,
                     std::int32_t firstRow, std::int32_t endRow)
{
    const std::int32_t planes = document.planes();
    const std::size_t rowBytes = document.rowBytes();
    for (const OutputArea& area : session.outputAreas) {
        // Cutting each area to this stripe keeps threads on different stripes from writing the
        // same document row. Rows 100 to 300 in the stripe 0 to 200 leave 100 to 200.
        const std::int32_t top = std::max(area.rect.top, firstRow);
        const std::int32_t bottom = std::min(area.rect.bottom, endRow);
        if (top >= bottom)
            continue;
        const MxRect32 rows{top, area.rect.left, bottom, area.rect.right};
        const std::int32_t width = rows.right - rows.left;
        const std::size_t offset = areaOffset(document, rows);
        // Whole runs of pixels can be copied only if the area holds every plane and every plane is
        // taken; otherwise the planes go one at a time.
        bool allTaken = area.loPlane == 0 && area.hiPlane == planes - 1;
        for (std::int32_t plane = area.loPlane; plane <= area.hiPlane; ++plane)
            allTaken = allTaken && takes[static_cast<std::size_t>(plane)];
        if (allTaken) {
            const std::size_t runBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(planes) *
                                         static_cast<std::size_t>(document.bytesPerSample());
            for (std::int32_t y = 0; y < bottom - top; ++y) {
                const std::size_t at = offset + static_cast<std::size_t>(y) * rowBytes;
                std::memcpy(document.pixels.data() + at, session.output + at, runBytes);
            }
            continue;
        }
        for (std::int32_t plane = area.loPlane; plane <= area.hiPlane; ++plane)
            if (takes[static_cast<std::size_t>(plane)])
                copyPlanes(session.output + offset, rowBytes, planes, plane, document.pixels.data() + offset, rowBytes,
                           planes, plane, 1, width, bottom - top, document.bytesPerSample());
    }
#ifdef __linux__
    // Whole pages inside these rows only: the rows of the neighbouring stripes share the others.
    const std::size_t pageBytes = 4096;
    // The start is rounded up and the end down: addresses 5000 to 20000 give 8192 to 16384. A
    // range inside one page gives a last that is not above first and is skipped.
    const auto start = reinterpret_cast<std::uintptr_t>(session.output) + static_cast<std::size_t>(firstRow) * rowBytes;
    const auto end = reinterpret_cast<std::uintptr_t>(session.output) + static_cast<std::size_t>(endRow) * rowBytes;
    const std::uintptr_t first = (start + pageBytes - 1) / pageBytes * pageBytes;
    const std::uintptr_t last = end / pageBytes * pageBytes;
    // The contents of these pages are lost, so this must follow the copying of all areas, and the
    // output must not be read afterwards.
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#endif
}

// Outputs of a few megabytes and more are taken on several threads, each a stripe of rows.
void takeWrittenAreas(const FilterSession& session, Document& document)
{
    const std::int32_t planes = document.planes();
    // Extra channels stay true, and colour channels follow their flags. Without one flag per
    // plane, everything is taken.
    std::vector<bool> takes(static_cast<std::size_t>(planes), true);
    if (document.targeted.size() == takes.size())
        for (std::int32_t channel = 0; channel < document.colourChannels; ++channel)
            takes[static_cast<std::size_t>(channel)] = document.targeted[static_cast<std::size_t>(channel)];
    constexpr std::size_t bytesPerStripe = std::size_t{8} << 20;
    // A 4000 x 3000 image in 8-bit RGB has 36,000,000 bytes; divided by 8,388,608 that asks for 4
    // stripes. The caps below add the hardware threads, taken as 1 when unknown, and the height,
    // so that no stripe is without rows.
    const std::size_t wanted = std::max<std::size_t>(document.pixels.size() / bytesPerStripe, 1);
    const auto stripes = static_cast<std::int32_t>(
        std::min<std::size_t>({wanted, std::max(std::thread::hardware_concurrency(), 1u), 8u,
                               static_cast<std::size_t>(document.height)}));
    // Neighbouring stripes share a bound, so each row falls into exactly one: 3000 rows in 4
    // stripes end at 750, 1500, 2250 and 3000. The product is 64-bit because the height times the
    // stripe could exceed 32 bits.
    const auto stripeEnd = [&](std::int32_t stripe) {
        return static_cast<std::int32_t>(std::int64_t{document.height} * stripe / stripes);
    };
    std::vector<std::thread> helpers;
    std::int32_t stripe = 1;
    try {
        // Stripe 0 is left for this thread. The counter moves on only after a thread has started,
        // so after a failure it names the first stripe that has none.
        for (; stripe < stripes; ++stripe)
            helpers.emplace_back(takeWrittenRows, std::cref(session), std::ref(document), std::cref(takes),
                                 stripeEnd(stripe), stripeEnd(stripe + 1));
    } catch (const std::system_error&) {
        // No thread for the remaining stripes: this thread takes them with its own.
    }
    takeWrittenRows(session, document, takes, 0, stripeEnd(1));
    if (stripe < stripes)
        takeWrittenRows(session, document, takes, stripeEnd(stripe), document.height);
    // The helpers use locals of this function by reference, so they must end before it returns.
    for (std::thread& helper : helpers)
        helper.join();
}

// Whether the areas of all planes cover the image, and every plane goes into the document: then
// the output holds every sample that is taken.
bool outputTakenWhole(const FilterSession& session, const Document& document)
{
    const std::int32_t planes = document.planes();
    // A single colour channel that is kept back rules out taking the buffer whole, since its
    // samples must come from the old pixels.
    if (document.targeted.size() == static_cast<std::size_t>(planes))
        for (std::int32_t channel = 0; channel < document.colourChannels; ++channel)
            if (!document.targeted[static_cast<std::size_t>(channel)])
                return false;
    std::vector<const MxRect32*> whole;
    // The image's own edges are bounds too, so uncovered rows at the top or bottom form bands of
    // their own. One area over rows 10 to 50 of 60 gives bands from 0, 10 and 50, and the first
    // has no span at all.
    std::vector<std::int32_t> bounds{0, document.height};
    for (const OutputArea& area : session.outputAreas)
        if (area.loPlane == 0 && area.hiPlane == planes - 1 && hasArea(area.rect)) {
            whole.push_back(&area.rect);
            bounds.push_back(area.rect.top);
            bounds.push_back(area.rect.bottom);
        }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    // Between two bounds every area spans all rows or none; the spans of those rows must join up
    // from the left edge to the right.
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    for (std::size_t band = 0; band + 1 < bounds.size(); ++band) {
        const std::int32_t top = bounds[band];
        if (top < 0 || top >= document.height)
            continue;
        spans.clear();
        for (const MxRect32* rect : whole)
            if (rect->top <= top && rect->bottom > top)
                spans.emplace_back(rect->left, rect->right);
        std::sort(spans.begin(), spans.end());
        std::int32_t reached = 0;
        // Sorted by left edge, spans 0-60 and 50-100 reach 100. Spans 0-40 and 50-100 stop at 40,
        // and no later span can close the gap, as it starts no further left.
        for (const auto& [left, right] : spans) {
            if (left > reached)
                break;
            reached = std::max(reached, right);
        }
        if (reached < document.width)
            return false;
    }
    return true;
}

// Planes are not checked for an area without pixels, so a plug-in that wants no output may leave
// them unset.
bool validPlanes(const MxRect32& rect, std::int32_t loPlane, std::int32_t hiPlane, std::int32_t planes)
{
    return !hasArea(rect) || (loPlane >= 0 && loPlane <= hiPlane && hiPlane < planes);
}

// Called by the plug-in within its own calls and by runSelectors before continue. It completes the
// previous output area, then checks, clips and delivers the areas now in the record.
std::int16_t MX_CALL procAdvanceState(MxFilterRecord* record)
{
    FilterSession* session = activeSession;
    if (session == nullptr || record != &session->record)
        return mxBadParameters;
    ++session->report.advanceStateCalls;
    if (faultDue(session->services.faults, FaultKind::advanceState))
        return injectedAdvanceStateCode;
    // Must come before the new delivery, which reuses outputCopy and may read output samples that
    // the old area has just changed.
    flushPendingOutput(*session);
    // Cleared first, so that an error further down or an empty area leaves null instead of the
    // previous area's pointer.
    record->inData = nullptr;
    record->inRowBytes = 0;
    record->outData = nullptr;
    record->outRowBytes = 0;

    MxRect32 input{};
    MxRect32 output{};
    requestedRects(*session, input, output);
    // Tested before clipping, which could hide the error: top 500 and bottom 400 on 300 rows would
    // both become 300 and pass as an empty area.
    if (input.bottom < input.top || input.right < input.left || output.bottom < output.top ||
        output.right < output.left)
        return mxBadParameters;
    const MxRect32 image = addressableImage(*session);
    input = clipToImage(input, image);
    output = clipToImage(output, image);
    const std::int32_t planes = session->source.planes();
    if (!validPlanes(input, record->inLoPlane, record->inHiPlane, planes) ||
        !validPlanes(output, record->outLoPlane, record->outHiPlane, planes))
        return mxBadParameters;
    storeRects(*session, input, output);

    Delivery inputArea{};
    Delivery outputArea{};
    std::int16_t code = deliverArea(*session, input, record->inLoPlane, record->inHiPlane,
                                    session->source.pixels.data(), session->inputCopy, inputArea);
    // Without output pixels no buffer is made, so a plug-in that only reads costs no copy of the
    // document.
    if (code == mxNoError && hasArea(output))
        code = makeOutput(*session, output, record->outLoPlane, record->outHiPlane);
    if (code == mxNoError)
        code = deliverArea(*session, output, record->outLoPlane, record->outHiPlane, session->output,
                           session->outputCopy, outputArea);
    if (code != mxNoError)
        return code;
    // Pointers are set only after both deliveries succeed, and after the copy buffers have been
    // resized, which can move them.
    if (!inputArea.empty) {
        record->inData = inputArea.copied ? session->inputCopy.data() : session->source.pixels.data() + inputArea.offset;
        record->inRowBytes = inputArea.rowBytes;
    }
    if (!outputArea.empty) {
        record->outData = outputArea.copied ? session->outputCopy.data() : session->output + outputArea.offset;
        record->outRowBytes = outputArea.rowBytes;
    }
    // Only copied planes need writing back; for an area in place the plug-in writes into the
    // output itself.
    if (outputArea.copied)
        session->pending = PendingOutput{true, output, record->outLoPlane, record->outHiPlane};
    return mxNoError;
}

// After 1,048,576 reports no more are stored, which bounds the memory used, but the caller's
// callback still gets each one.
constexpr std::size_t progressReportLimit = 1u << 20;

void MX_CALL procUpdateProgress(MxFilterRecord* record, std::int32_t done, std::int32_t total)
{
    FilterSession* session = activeSession;
    if (session == nullptr || record != &session->record)
        return;
    if (session->report.progress.size() < progressReportLimit)
        guardedCall([&] { session->report.progress.push_back(ProgressReport{done, total}); });
    if (session->options.progress != nullptr)
        guardedCall([&] { session->options.progress(session->options.progressContext, done, total); });
}

// An unknown record is answered with 1 as well, so a plug-in that calls out of turn is told to
// stop. The call is counted before the cancel flag is read, so the numbering of faults does not
// depend on cancelling.
std::uint8_t MX_CALL procAbort(MxFilterRecord* record)
{
    FilterSession* session = activeSession;
    if (session == nullptr || record != &session->record)
        return 1;
    ++session->report.abortTests;
    if (faultDue(session->services.faults, FaultKind::abort))
        return 1;
    const std::atomic<bool>* cancel = session->options.cancelRequested;
    return cancel != nullptr && cancel->load() ? 1 : 0;
}

// The composite's channels form one list and every other channel a second, each linked in
// plane order; a multichannel document has no composite.
void describeDocument(FilterSession& session)
{
    const Document& document = session.source;
    const auto planes = static_cast<std::size_t>(document.planes());
    const auto compositeChannels =
        hasComposite(document.mode) ? static_cast<std::size_t>(document.colourChannels) : std::size_t{0};
    // Sized before the loop because the entries point to one another and to the names and ports;
    // growing these vectors later would leave the pointers dangling.
    session.channels.assign(planes, MxChannelDescription{});
    session.channelNames.assign(planes, std::string());
    session.ports.assign(planes, MxChannelPortRecord{});
    for (std::size_t index = 0; index < planes; ++index) {
        const auto channel = static_cast<std::int32_t>(index);
        const bool colour = channel < document.colourChannels;
        session.channelNames[index] = channelName(document, channel);
        session.ports[index].channel = channel;
        MxChannelDescription& description = session.channels[index];
        setHeader(description, MX_CHANNEL_DESCRIPTION_VERSION);
        description.depth = document.depth;
        description.bounds = MxRect32{0, 0, document.height, document.width};
        // Where no flag exists for this index, colour channels count as targeted and extra ones do
        // not.
        const bool targeted = index < document.targeted.size() ? document.targeted[index] : colour;
        description.targeted = targeted ? 1 : 0;
        description.shown = 1;
        description.channelType = colour ? 0 : 1;
        description.port = &session.ports[index];
        description.name = session.channelNames[index].c_str();
        // For RGB with one extra channel, the composite has 3 channels of 4 planes, so indices 2
        // and 3 end their lists: 0-1-2 and 3 alone. Without a composite the first test cannot
        // hold, and all channels form one list.
        const bool lastOfList = index + 1 == compositeChannels || index + 1 == planes;
        description.next = lastOfList ? nullptr : &session.channels[index + 1];
    }
    setHeader(session.description, MX_DOCUMENT_DESCRIPTION_VERSION);
    session.description.imageMode = recordImageMode(document);
    session.description.depth = document.depth;
    session.description.bounds = MxRect32{0, 0, document.height, document.width};
    session.description.resolution = document.resolution;
    session.description.targetCompositeChannels = compositeChannels > 0 ? &session.channels[0] : nullptr;
    session.description.otherChannels = planes > compositeChannels ? &session.channels[compositeChannels] : nullptr;
}

// Channels that are not targeted keep their samples: the filter is given every plane, and the
// colour channels the user did not select are put back from the source. Extra channels follow
// the filter, as a layer's transparency does.
void keepUntargetedChannels(const Document& source, std::vector<std::uint8_t>& output)
{
    if (source.targeted.size() != static_cast<std::size_t>(source.planes()))
        return;
    const std::size_t sampleBytes = static_cast<std::size_t>(source.bytesPerSample());
    const std::size_t pixelBytes = static_cast<std::size_t>(source.planes()) * sampleBytes;
    for (std::int32_t channel = 0; channel < source.colourChannels; ++channel) {
        if (source.targeted[static_cast<std::size_t>(channel)])
            continue;
        const std::size_t offset = static_cast<std::size_t>(channel) * sampleBytes;
        // Steps over the whole buffer pixel by pixel, which relies on rows without padding.
        // Channel 1 of 16-bit RGB lies at bytes 2, 8, 14 and so on.
        for (std::size_t at = offset; at < output.size(); at += pixelBytes)
            std::memcpy(&output[at], &source.pixels[at], sampleBytes);
    }
}

// Everything the editor sets in the record, written again before every call so that nothing a
// plug-in overwrote in one call carries into the next.
void refreshRecord(FilterSession& session)
{
    // The requested rectangles and planes and the plug-in's own flags are left alone here, since
    // they carry its wishes from one call to the next.
    const Document& document = session.source;
    MxFilterRecord& record = session.record;
    setHeader(record, MX_FILTER_RECORD_VERSION);
    // Announces a record that ends just before resultCode, so a plug-in that checks the size finds
    // no such field.
    if (!session.options.offerWideResultCode)
        record.header.size = static_cast<std::uint32_t>(offsetof(MxFilterRecord, resultCode));
    // Handed over before each call and read back after it in callEntry, so a handle that the
    // plug-in stores in one selector is there in the next, and in later runs.
    record.parameters = session.plugin.parameters;
    record.imageSize = MxPoint16{narrowSide(document.height), narrowSide(document.width)};
    record.planes = static_cast<std::int16_t>(document.planes());
    record.filterRect = MxRect16{0, 0, narrowSide(document.height), narrowSide(document.width)};
    record.depth = static_cast<std::int16_t>(document.depth);
    record.imageMode = static_cast<std::int16_t>(recordImageMode(document));
    record.inTileWidth = static_cast<std::int16_t>(session.options.inputTile.width);
    record.inTileHeight = static_cast<std::int16_t>(session.options.inputTile.height);
    record.outTileWidth = static_cast<std::int16_t>(session.options.outputTile.width);
    record.outTileHeight = static_cast<std::int16_t>(session.options.outputTile.height);
    record.platformData = session.options.platformData;
    record.basicSuite = &session.services.basicSuite;
    record.handleProcs = &session.services.handleProcs;
    record.documentInfo = &session.description;
    record.advanceState = procAdvanceState;
    record.updateProgress = procUpdateProgress;
    record.abortProc = procAbort;
    // All-plane areas point into the document and the output copy, which live for the whole run.
    record.areasStayInPlace = 1;

    MxDescriptorParameters& descriptor = session.descriptorParameters;
    setHeader(descriptor, MX_DESCRIPTOR_PARAMETERS_VERSION);
    descriptor.playInfo = session.options.playInfo;
    descriptor.readProcs = &session.services.readDescriptorProcs;
    descriptor.writeProcs = &session.services.writeDescriptorProcs;
    record.descriptorParameters = &descriptor;

    if (session.options.offerBigDocument) {
        setHeader(session.bigDocument, MX_BIG_DOCUMENT_VERSION);
        session.bigDocument.imageSize32 = MxPoint32{document.height, document.width};
        session.bigDocument.filterRect32 = MxRect32{0, 0, document.height, document.width};
        record.bigDocument = &session.bigDocument;
    } else {
        record.bigDocument = nullptr;
    }
}

std::int16_t callEntry(FilterSession& session, std::int16_t selector)
{
    refreshRecord(session);
    session.report.selectors.push_back(selector);
    std::int16_t result = 0;
    session.record.resultCode = 0;
    {
        ActiveHostServices services(session.services);
        ActiveSession active(session);
        session.plugin.filterEntry(selector, &session.record, &session.plugin.data, &result);
    }
    // The wide code counts only beside a failing result; callEntry zeroes it before the call, so
    // it cannot stem from an earlier selector.
    if (result != mxNoError && session.record.resultCode != 0)
        session.report.resultCode = session.record.resultCode;
    session.plugin.parameters = session.record.parameters;
    // Checked after every call, because the plug-in may switch to 32-bit coordinates in any of
    // them.
    if (usingBigDocument(session))
        session.report.usedBigDocument = true;
    return result;
}

bool rectsEmpty(const FilterSession& session)
{
    MxRect32 input{};
    MxRect32 output{};
    requestedRects(session, input, output);
    return isZero(input) && isZero(output);
}

std::string selectorName(std::int16_t selector)
{
    switch (selector) {
    case mxFilterSelectorParameters: return "parameters";
    case mxFilterSelectorPrepare: return "prepare";
    case mxFilterSelectorStart: return "start";
    case mxFilterSelectorContinue: return "continue";
    case mxFilterSelectorFinish: return "finish";
    default: return "selector " + std::to_string(selector);
    }
}

// The selectors from parameters to finish; the first non-zero result ends the sequence.
std::int16_t runSelectors(FilterSession& session)
{
    // Sets a message only if there is none yet, prefers the wide code to the 16-bit one, and
    // passes the result through, zero included.
    const auto failed = [&](std::int16_t selector, std::int16_t result) {
        if (result != mxNoError && session.report.message.empty())
            session.report.message =
                session.plugin.fileName + "'s " + selectorName(selector) + " selector answered that " +
                resultSentence(session.report.resultCode != 0 ? session.report.resultCode : result);
        return result;
    };
    std::int16_t result = mxNoError;
    // The parameters selector is called only when the dialog is to be shown; otherwise the run
    // begins at prepare with the parameters already held.
    if (session.options.playInfo == mxDialogDisplay) {
        result = callEntry(session, mxFilterSelectorParameters);
        if (result != mxNoError)
            return failed(mxFilterSelectorParameters, result);
    }
    result = callEntry(session, mxFilterSelectorPrepare);
    if (result != mxNoError)
        return failed(mxFilterSelectorPrepare, result);
    result = callEntry(session, mxFilterSelectorStart);
    if (result != mxNoError)
        return failed(mxFilterSelectorStart, result);
    // Continue is called at least once; before each call the areas asked for are delivered.
    do {
        // With a limit of 3 the third continue still runs, and a fourth is refused if areas are
        // still asked for. This ends the loop for a plug-in that does not zero its rectangles,
        // since the host does not clear them.
        if (session.report.continueCalls >= session.options.continueLimit) {
            session.report.message = "the plug-in still asked for areas after " +
                                     std::to_string(session.report.continueCalls) + " continue calls";
            return mxBadParameters;
        }
        if (!rectsEmpty(session)) {
            // callEntry's guards have ended by now, so the session is made active again;
            // procAdvanceState would refuse this direct call without it.
            ActiveHostServices services(session.services);
            ActiveSession active(session);
            result = procAdvanceState(&session.record);
            if (result != mxNoError) {
                session.report.message = "the areas the plug-in asked for could not be delivered: " +
                                         resultSentence(result);
                return result;
            }
        }
        ++session.report.continueCalls;
        result = callEntry(session, mxFilterSelectorContinue);
        if (result != mxNoError)
            return failed(mxFilterSelectorContinue, result);
    } while (!rectsEmpty(session));
    // No further advance follows the last continue, so its copied planes are written back here.
    flushPendingOutput(session);
    result = callEntry(session, mxFilterSelectorFinish);
    return failed(mxFilterSelectorFinish, result);
}

// Takes back whatever descriptor the plug-in left in the slot; after a successful finish it is the
// recorded one.
void collectDescriptor(FilterSession& session, bool keep)
{
    MxHandle left = session.descriptorParameters.descriptor;
    session.descriptorParameters.descriptor = nullptr;
    // The plug-in may have disposed of the handle itself; such a handle is neither read nor
    // disposed of again.
    if (left == nullptr || !isLiveHandle(session.services.handles, left))
        return;
    if (keep) {
        session.report.hasRecordedDescriptor =
            readDescriptorHandle(session.services.handles, left, session.report.recordedDescriptor);
        session.report.recordInfo = session.descriptorParameters.recordInfo;
    }
    // Done whether or not the contents were kept: after the run the host owns what the slot held.
    disposeHandle(session.services.handles, left);
}

// Gives the mode both as the document has it and as enable expressions see it, so 16-bit RGB is
// listed with RGB48Mode. A mode without such a name appears as its number.
std::string modeAndDepth(ImageMode mode, std::int32_t depth)
{
    const std::int32_t expressionMode = expressionImageMode(static_cast<std::int32_t>(mode), depth);
    const char* name = expressionModeName(expressionMode);
    return std::to_string(depth) + "-bit " + modeName(mode) + " (PSHOP_ImageMode " +
           (name != nullptr ? name : std::to_string(expressionMode)) + ", PSHOP_ImageDepth " + std::to_string(depth) +
           ")";
}

}  // namespace

// An enable expression decides alone; the mode bits are consulted only without one, and a plug-in
// with neither is accepted. The problem text is empty exactly when the answer is true.
bool pluginEnabledFor(const LoadedPlugin& plugin, ImageMode mode, std::int32_t depth, std::string& problem)
{
    problem.clear();
    const PluginResources& resources = plugin.resources;
    if (resources.hasEnableExpression) {
        const EnableResult result =
            evaluateEnableExpression(resources.enableExpression, EnableContext{static_cast<std::int32_t>(mode), depth});
        if (!result.valid) {
            problem = resources.name + " has an enable expression that does not parse: " + result.error;
            return false;
        }
        if (!result.enabled)
            problem = resources.name + " is not enabled for " + modeAndDepth(mode, depth) + " documents";
        return result.enabled;
    }
    // Mode 3 tests bit 1u << 3 = 8. The bound is checked first because shifting a 32-bit value by
    // 32 or more is undefined.
    const auto bit = static_cast<std::uint32_t>(mode);
    if (resources.hasModes && (bit >= 32 || (resources.modes & (1u << bit)) == 0)) {
        problem = resources.name + " does not support " + modeAndDepth(mode, depth) + " documents";
        return false;
    }
    return true;
}

// An empty string means that the document is accepted, which runFilter relies on. A document
// exactly at the maximum size passes.
std::string enableProblem(const LoadedPlugin& plugin, const Document& document)
{
    std::string problem;
    if (!pluginEnabledFor(plugin, document.mode, document.depth, problem))
        return problem;
    const PluginResources& resources = plugin.resources;
    if (resources.hasMaximumSize &&
        (document.width > resources.maximumWidth || document.height > resources.maximumHeight))
        return resources.name + " accepts documents of at most " + std::to_string(resources.maximumWidth) + " x " +
               std::to_string(resources.maximumHeight) + " pixels, not " + std::to_string(document.width) + " x " +
               std::to_string(document.height);
    return {};
}

// The order is check, set up, run, clean up, and only then change the document. The report is
// reset first, so nothing from an earlier run remains even after a refusal.
std::int16_t runFilter(HostServices& services, LoadedPlugin& plugin, Document& document,
                       const FilterRunOptions& options, FilterRunReport& report)
{
    report = FilterRunReport{};
    const auto refuse = [&](std::int16_t code, std::string message) {
        report.result = code;
        report.message = std::move(message);
        return code;
    };
    if (plugin.resources.kind != MX_KIND_FILTER || plugin.filterEntry == nullptr)
        return refuse(mxBadParameters, plugin.resources.name + " is not a filter");
    if (std::string problem = documentProblem(document); !problem.empty())
        return refuse(mxBadParameters, "the document cannot be filtered: " + problem);
    if (std::string problem = enableProblem(plugin, document); !problem.empty())
        return refuse(mxBadParameters, problem);
    // The capped 16-bit sides would describe only a part of such a document, so it is refused.
    if (!options.offerBigDocument && (document.width > largest16BitSide || document.height > largest16BitSide))
        return refuse(mxBadDocumentSize, "the document of " + std::to_string(document.width) + " x " +
                                             std::to_string(document.height) +
                                             " pixels needs 32-bit coordinates, which are switched off");
    const auto validTile = [](const TileSize& tile) {
        return tile.width >= 1 && tile.width <= largestTileSide && tile.height >= 1 && tile.height <= largestTileSide;
    };
    if (!validTile(options.outputTile) || !validTile(options.inputTile))
        return refuse(mxBadParameters, "tile sides must be 1 to " + std::to_string(largestTileSide) + " pixels");

    initialiseHostServices(services);
    // Remembered so that only handles made during this run can count as leaked.
    std::unordered_set<MxHandle> handlesBefore;
    for (MxHandle handle : liveHandles(services.handles))
        handlesBefore.insert(handle);
    const std::int64_t suitesBefore = heldSuites(services.suites);

    FilterSession session{services, plugin, document, options, report};
    try {
        describeDocument(session);
    } catch (const std::bad_alloc&) {
        return refuse(mxOutOfMemory, "not enough memory for the description of the document");
    }
    if (options.hasDescriptor) {
        session.descriptorParameters.descriptor = newDescriptorHandle(services.handles, options.descriptor);
        if (session.descriptorParameters.descriptor == nullptr)
            return refuse(mxOutOfMemory, "not enough memory for the descriptor");
    }

    // Put back after the selectors: the ports belong to the session, which ends with this
    // function, and an outer run may have set its own.
    const Document* previousTarget = services.targetDocument;
    const MxChannelPortRecord* previousPorts = services.channelPorts;
    const std::size_t previousPortCount = services.channelPortCount;
    services.targetDocument = &document;
    services.channelPorts = session.ports.data();
    services.channelPortCount = session.ports.size();
    const std::int16_t result = runSelectors(session);
    services.targetDocument = previousTarget;
    services.channelPorts = previousPorts;
    services.channelPortCount = previousPortCount;
    // Comes before the leak count, which would otherwise include a descriptor handle still in the
    // slot.
    collectDescriptor(session, result == mxNoError);
    // A failed run can leave a copied area waiting; it is dropped here.
    session.pending.active = false;

    report.openTokens = closeOpenTokens(services.descriptorTokens);
    report.heldSuites = heldSuites(services.suites) - suitesBefore;
    // The plug-in's data slot may hold a handle. That handle and the parameters stay for later
    // runs until releasePluginState, so they do not count as leaks.
    const auto slotHandle = reinterpret_cast<MxHandle>(plugin.data);
    for (MxHandle handle : liveHandles(services.handles))
        if (handlesBefore.count(handle) == 0 && handle != plugin.parameters && handle != slotHandle)
            ++report.leakedHandles;

    report.result = result;
    if (result == mxNoError) {
        // With whole areas and no writtenPixels, the output came from the spare, so spareOutput is
        // not null here. The first swap gives the document its new pixels and the second hands the
        // old ones to the caller as the next spare; no samples are copied.
        if (session.wholeAreas && session.writtenPixels == nullptr && outputTakenWhole(session, document)) {
            document.pixels.swap(session.outputPixels);
            options.spareOutput->swap(session.outputPixels);
        } else if (session.wholeAreas) {
            takeWrittenAreas(session, document);
        } else if (session.output != nullptr) {
            // Must precede the swap, while the document still holds the samples to put back.
            keepUntargetedChannels(document, session.outputPixels);
            document.pixels.swap(session.outputPixels);
        }
        report.documentChanged = true;
    }
    return result;
}

// An about call has no document, so no session is made and only the host services are active. A
// plug-in of another kind, or without its entry function, gets mxBadParameters.
std::int32_t runAbout(HostServices& services, LoadedPlugin& plugin, void* platformData)
{
    initialiseHostServices(services);
    ActiveHostServices active(services);
    if (plugin.resources.kind == MX_KIND_FILTER && plugin.filterEntry != nullptr) {
        MxAboutRecord about{};
        setHeader(about, MX_ABOUT_RECORD_VERSION);
        about.basicSuite = &services.basicSuite;
        about.platformData = platformData;
        std::int16_t result = 0;
        plugin.filterEntry(mxFilterSelectorAbout, &about, &plugin.data, &result);
        return result;
    }
    if (plugin.resources.kind == MX_KIND_AUTOMATION && plugin.automationEntry != nullptr) {
        MxAutomationMessage message{};
        setHeader(message, MX_AUTOMATION_MESSAGE_VERSION);
        message.self = reinterpret_cast<MxPluginRef>(&plugin);
        message.basicSuite = &services.basicSuite;
        message.platformData = platformData;
        return plugin.automationEntry(MX_AUTOMATION_CALLER_INTERFACE, MX_AUTOMATION_SELECTOR_ABOUT, &message);
    }
    return mxBadParameters;
}

void releasePluginState(HostServices& services, LoadedPlugin& plugin)
{
    const auto slotHandle = reinterpret_cast<MxHandle>(plugin.data);
    if (plugin.parameters != nullptr && isLiveHandle(services.handles, plugin.parameters))
        disposeHandle(services.handles, plugin.parameters);
    // Skips a slot equal to parameters, which has just been dealt with. The live check is needed
    // because the slot may hold something other than a handle.
    if (slotHandle != nullptr && slotHandle != plugin.parameters && isLiveHandle(services.handles, slotHandle))
        disposeHandle(services.handles, slotHandle);
    // Cleared last, since the tests above need both old values; the next run then starts without
    // stored state.
    plugin.parameters = nullptr;
    plugin.data = 0;
}

// Describes a filter from a function pointer without opening a file. The name "Blur" becomes
// "Blur.8bf", which runSelectors uses in its messages.
LoadedPlugin makeFilterPlugin(MxFilterEntry entry, const std::string& name, MxFourCC event, const std::string& category)
{
    LoadedPlugin plugin{};
    plugin.fileName = name + ".8bf";
    plugin.path = plugin.fileName;
    plugin.resources.kind = MX_KIND_FILTER;
    plugin.resources.name = name;
    plugin.resources.category = category;
    plugin.resources.entryPoint = MX_FILTER_ENTRY_NAME;
    plugin.resources.version = 4u << 16;
    plugin.resources.hasTerminologyReference = true;
    plugin.resources.terminologyReference.classId = event;
    plugin.resources.terminologyReference.eventId = event;
    plugin.resources.terminologyReference.resourceId = MX_RESOURCE_ID;
    plugin.filterEntry = entry;
    return plugin;
}

}  // namespace maridex::editor
