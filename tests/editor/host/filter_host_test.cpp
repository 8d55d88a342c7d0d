// The filter protocol against a fake filter: an entry point in this file that the editor calls
// directly, whose behaviour for each selector a test sets. It keeps its two blocks in handles as
// a real filter does, so the bookkeeping at the end of a run has something to tell apart.

#include "editor/host/filter_host.h"
#include "tests/support/documents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace maridex::editor {
namespace {

// The event goes into the fake plug-in's description. The two keys label descriptor items and also
// serve as the further codes that putEnumerated takes.
constexpr MxFourCC event = MX_FOURCC('T', 'e', 's', 't');
constexpr MxFourCC keyA = MX_FOURCC('k', 'e', 'y', 'A');
constexpr MxFourCC keyB = MX_FOURCC('k', 'e', 'y', 'B');

using SelectorStep = std::function<std::int16_t(MxFilterRecord&)>;

// Tests fill in the steps as lambdas, which can capture locals and check the record while the call
// is running. An empty start or finish leaves the result as the caller set it.
struct FakeFilter {
    // When false, fakeEntry leaves the plug-in's 32-bit flag alone, and setRects falls back to the
    // 16-bit rectangles even if the larger fields are offered.
    bool use32BitCoordinates = true;
    SelectorStep start;
    SelectorStep continueStep;   // empty: answer empty rectangles
    SelectorStep finish;
    int aboutCalls = 0;
};

// The entry point is a plain function with no room for a context, so it finds the current test's
// filter here. The fixture sets the pointer and clears it again; fakeEntry follows it without a
// check, so it may be called only while a fixture exists.
FakeFilter* fake = nullptr;

// Two things must hold: the editor offered the 32-bit fields, and the plug-in said that it uses
// them.
bool using32Bit(const MxFilterRecord& record)
{
    return record.bigDocument != nullptr && record.bigDocument->pluginUsing32BitCoordinates;
}

// Plane bounds are inclusive, so 0 to 2 means three planes, while bottom and right are exclusive.
// The 16-bit branch narrows each coordinate, so its callers must stay within -32768 to 32767. Only
// the chosen set of rectangles is written; the other keeps its old contents.
void setRects(MxFilterRecord& record, MxRect32 input, MxRect32 output, int inLo, int inHi, int outLo, int outHi)
{
    if (using32Bit(record)) {
        record.bigDocument->inRect32 = input;
        record.bigDocument->outRect32 = output;
    } else {
        record.inRect = MxRect16{static_cast<std::int16_t>(input.top), static_cast<std::int16_t>(input.left),
                                 static_cast<std::int16_t>(input.bottom), static_cast<std::int16_t>(input.right)};
        record.outRect = MxRect16{static_cast<std::int16_t>(output.top), static_cast<std::int16_t>(output.left),
                                  static_cast<std::int16_t>(output.bottom), static_cast<std::int16_t>(output.right)};
    }
    record.inLoPlane = static_cast<std::int16_t>(inLo);
    record.inHiPlane = static_cast<std::int16_t>(inHi);
    record.outLoPlane = static_cast<std::int16_t>(outLo);
    record.outHiPlane = static_cast<std::int16_t>(outHi);
}

// Both sets of rectangles are emptied, so the request reads as empty whichever set the editor
// looks at. As the answer to a continue call, this is what ends the run.
void clearRects(MxFilterRecord& record)
{
    record.inRect = record.outRect = MxRect16{};
    if (record.bigDocument != nullptr)
        record.bigDocument->inRect32 = record.bigDocument->outRect32 = MxRect32{};
}

void MX_CALL fakeEntry(std::int16_t selector, void* pointer, std::intptr_t* data, std::int16_t* result)
{
    // About is handled before the cast, so its pointer is not read as a filter record and no
    // handles are allocated for it.
    if (selector == mxFilterSelectorAbout) {
        ++fake->aboutCalls;
        return;
    }
    auto& record = *static_cast<MxFilterRecord*>(pointer);
    // The flag is set before the step runs, because setRects asks for it to choose its fields.
    if (fake->use32BitCoordinates && record.bigDocument != nullptr)
        record.bigDocument->pluginUsing32BitCoordinates = 1;
    // The block is allocated only when its slot is empty, so it is made on the first call and
    // reused by later calls and later runs of the same plug-in.
    if (record.parameters == nullptr)
        record.parameters = record.handleProcs->newHandle(32);
    // The data slot is an integer that carries the second handle, so zero means not yet allocated.
    if (*data == 0)
        *data = reinterpret_cast<std::intptr_t>(record.handleProcs->newHandle(16));
    // Either failure ends the call before any step. If only the first allocation failed, the
    // second handle stays in its slot until releasePluginState.
    if (record.parameters == nullptr || *data == 0) {
        *result = mxOutOfMemory;
        return;
    }
    switch (selector) {
    case mxFilterSelectorStart:
        if (fake->start)
            *result = fake->start(record);
        break;
    case mxFilterSelectorContinue:
        if (fake->continueStep)
            *result = fake->continueStep(record);
        else
            clearRects(record);
        break;
    case mxFilterSelectorFinish:
        if (fake->finish)
            *result = fake->finish(record);
        break;
    // Prepare and parameters end up here: they have allocated the handles above and have nothing
    // more to do.
    default:
        break;
    }
}

// The values stay below 251, so they fit 8-bit samples and are the same at both depths. A step in
// x, y or channel changes the value by a different amount, which exposes swapped axes or planes:
// pattern(2, 1, 0) is 14 + 13 = 27, while pattern(1, 2, 0) is 33.
std::uint32_t pattern(std::int32_t x, std::int32_t y, std::int32_t channel)
{
    return static_cast<std::uint32_t>((x * 7 + y * 13 + channel * 29) % 251);
}

Document makeDocument(ImageMode mode, std::int32_t depth, std::int32_t width, std::int32_t height,
                      std::int32_t extraChannels = 0)
{
    return test_support::filledDocument(mode, depth, width, height, pattern, extraChannels);
}

// Each test sets the steps of filter and perhaps options, calls run, and reads report. The plug-in
// and the services live as long as the fixture, so a second run in the same test starts with the
// handles that the first one left in their slots.
class FilterHostTest : public ::testing::Test {
protected:
    FilterHostTest()
    {
        fake = &filter;
        initialiseHostServices(services);
    }
    ~FilterHostTest() override
    {
        // The plug-in's two blocks outlive a run by design and must be released before the check.
        // Whatever is still live after that was leaked, so a test that leaks on purpose has to
        // dispose of it itself.
        releasePluginState(services, plugin);
        EXPECT_TRUE(services.handles.live.empty()) << "handles outlived the plug-in";
        fake = nullptr;
    }

    // The same options and report serve each run: settings carry over to the next run until a test
    // resets them, while the report describes the latest run.
    std::int16_t run(Document& document)
    {
        return runFilter(services, plugin, document, options, report);
    }

    FakeFilter filter;
    HostServices services;
    LoadedPlugin plugin = makeFilterPlugin(fakeEntry, "Fake", event);
    FilterRunOptions options;
    FilterRunReport report;
};

// The start step consumes the descriptor handed in and the finish step records a new one, so both
// directions of the descriptor procedures are covered in one run.
TEST_F(FilterHostTest, SelectorsRunInOrderAndTheRecordedDescriptorComesBack)
{
    std::vector<MxFourCC> keysRead;
    double valueRead = 0;
    filter.start = [&](MxFilterRecord& record) -> std::int16_t {
        MxDescriptorParameters* parameters = record.descriptorParameters;
        MxReadToken token = parameters->readProcs->openRead(parameters->descriptor, nullptr);
        MxFourCC key = 0;
        // getKey moves to the next item and returns false after the last. The integer under keyB
        // is passed over without being read, which must not disturb the loop.
        while (parameters->readProcs->getKey(token, &key, nullptr, nullptr)) {
            keysRead.push_back(key);
            if (key == keyA)
                parameters->readProcs->getFloat(token, &valueRead);
        }
        parameters->readProcs->closeRead(token);
        // The plug-in takes the incoming descriptor over: it disposes of the handle and empties
        // the slot, which the finish step later fills with the new one.
        record.handleProcs->disposeHandle(parameters->descriptor);
        parameters->descriptor = nullptr;
        return 0;
    };
    filter.finish = [](MxFilterRecord& record) -> std::int16_t {
        MxDescriptorParameters* parameters = record.descriptorParameters;
        MxWriteToken token = parameters->writeProcs->openWrite();
        const double value = 1.5;
        // keyB is written before keyA, so the checks below show that the recorded items keep the
        // order of writing and are not sorted.
        parameters->writeProcs->putFloat(token, keyB, &value);
        parameters->writeProcs->putEnumerated(token, keyA, keyB, keyA);
        parameters->recordInfo = mxRecordDialogOptional;
        // closeWrite puts the finished descriptor into the slot, and its error code becomes the
        // result of the finish call.
        return parameters->writeProcs->closeWrite(token, &parameters->descriptor);
    };
    options.hasDescriptor = true;
    options.descriptor.items = {floatItem(keyA, -0.25), integerItem(keyB, 3)};

    Document document = makeDocument(ImageMode::rgb, 8, 4, 3);
    ASSERT_EQ(run(document), mxNoError) << report.message;
    // There is a single continue call because the fake has no continue step and answers the first
    // one with empty rectangles.
    EXPECT_EQ(report.selectors, (std::vector<std::int16_t>{mxFilterSelectorPrepare, mxFilterSelectorStart,
                                                           mxFilterSelectorContinue, mxFilterSelectorFinish}));
    EXPECT_EQ(keysRead, (std::vector<MxFourCC>{keyA, keyB}));
    EXPECT_EQ(valueRead, -0.25);
    ASSERT_TRUE(report.hasRecordedDescriptor);
    ASSERT_EQ(report.recordedDescriptor.items.size(), 2u);
    EXPECT_EQ(report.recordedDescriptor.items[0].key, keyB);
    EXPECT_EQ(report.recordedDescriptor.items[0].number, 1.5);
    EXPECT_EQ(report.recordedDescriptor.items[1].enumValue, keyA);
    EXPECT_EQ(report.leakedHandles, 0u);
    EXPECT_EQ(report.openTokens, 0u);

    // This second run reuses the plug-in's handles, which is why the live count below is still two
    // and not four.
    options.playInfo = mxDialogDisplay;
    ASSERT_EQ(run(document), mxNoError) << report.message;
    EXPECT_EQ(report.selectors.front(), mxFilterSelectorParameters) << "a dialog is wanted";
    EXPECT_EQ(services.handles.live.size(), 2u) << "only the parameter block and the data slot stay";
}

TEST_F(FilterHostTest, LeakedHandlesAndOpenTokensAreReported)
{
    // One handle and one write token are dropped without being stored anywhere, so each counter
    // must read exactly 1. The parameter block and the data handle are reachable from their slots
    // and do not count as leaks.
    filter.start = [](MxFilterRecord& record) -> std::int16_t {
        record.handleProcs->newHandle(100);
        record.descriptorParameters->writeProcs->openWrite();
        return 0;  // and the descriptor handed in is left in its slot, which the editor takes back
    };
    options.hasDescriptor = true;
    Document document = makeDocument(ImageMode::grey, 8, 2, 2);
    ASSERT_EQ(run(document), mxNoError);
    EXPECT_EQ(report.leakedHandles, 1u);
    EXPECT_EQ(report.openTokens, 1u);
    // The fixture's destructor expects no live handles, so the leaked one is disposed of here. The
    // plug-in's own two are skipped because releasePluginState still has to release them.
    for (MxHandle handle : liveHandles(services.handles))
        if (handle != plugin.parameters && handle != reinterpret_cast<MxHandle>(plugin.data))
            disposeHandle(services.handles, handle);
}

// Gives the byte offset of plane 0 of a pixel, to be added to the start of the pixel storage.
std::size_t offsetOf(const Document& document, std::int32_t x, std::int32_t y)
{
    return document.sampleOffset(x, y, 0);
}

TEST_F(FilterHostTest, AllPlanesArriveAsPointersIntoTheEditorsStorageAndTheSourceStaysAsItWas)
{
    Document document = makeDocument(ImageMode::rgb, 8, 8, 6);
    const Document original = document;
    // In the order top, left, bottom, right this is rows 1 to 3 and columns 2 to 5, so 3 rows of 4
    // pixels.
    const MxRect32 area{1, 2, 4, 6};
    filter.start = [&](MxFilterRecord& record) -> std::int16_t {
        setRects(record, area, area, 0, 2, 0, 2);
        EXPECT_EQ(record.advanceState(&record), 0);
        // With all planes requested no input copy is made: the pointer is the address of pixel (2,
        // 1) in the document itself, and the row step is that of the whole document rather than of
        // the area.
        EXPECT_EQ(record.inData, document.pixels.data() + offsetOf(document, 2, 1));
        EXPECT_EQ(record.inRowBytes, static_cast<std::int32_t>(document.rowBytes()));
        EXPECT_EQ(record.outRowBytes, static_cast<std::int32_t>(document.rowBytes()));
        auto* output = static_cast<std::uint8_t*>(record.outData);
        // Each row writes 4 pixels of 3 bytes and then moves on by outRowBytes. Treating the area
        // as tightly packed would hit the wrong pixels.
        for (int y = 0; y < 3; ++y)
            std::memset(output + y * record.outRowBytes, 0xFF, 4 * 3);
        // The same area is requested again after its output was overwritten. The input must still
        // show 27, the pattern's value at (2, 1), and not 0xFF, or a filter reading neighbouring
        // tiles would pick up its own results.
        EXPECT_EQ(record.advanceState(&record), 0);
        const auto* input = static_cast<const std::uint8_t*>(record.inData);
        EXPECT_EQ(input[0], pattern(2, 1, 0)) << "the output went elsewhere";
        return 0;
    };
    ASSERT_EQ(run(document), mxNoError) << report.message;
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
            for (std::int32_t c = 0; c < 3; ++c) {
                const bool inside = y >= 1 && y < 4 && x >= 2 && x < 6;
                EXPECT_EQ(document.sample(x, y, c), inside ? 0xFFu : original.sample(x, y, c)) << x << "," << y;
            }
}

TEST_F(FilterHostTest, APlaneSubsetIsCopiedOutAndItsOutputCopiedBack)
{
    // Three colour channels and one extra give planes 0 to 3, each sample taking two bytes.
    Document document = makeDocument(ImageMode::rgb, 16, 5, 4, 1);
    const Document original = document;
    filter.start = [&](MxFilterRecord& record) -> std::int16_t {
        // The input is plane 1 of rows 0 and 1, columns 1 to 3; the output is planes 2 and 3 of
        // rows 2 and 3, columns 0 and 1. A subset of planes cannot be a pointer into interleaved
        // storage, so both come as packed copies.
        setRects(record, MxRect32{0, 1, 2, 4}, MxRect32{2, 0, 4, 2}, 1, 1, 2, 3);
        EXPECT_EQ(record.advanceState(&record), 0);
        // Three columns of one plane at two bytes give 6 bytes a row, so index 4 below is one row
        // of 3 samples plus 1, which is pixel (2, 1).
        EXPECT_EQ(record.inRowBytes, 3 * 1 * 2);
        const auto* input = static_cast<const std::uint16_t*>(record.inData);
        EXPECT_EQ(input[0], pattern(1, 0, 1));
        EXPECT_EQ(input[4], pattern(2, 1, 1)) << "row 1, column 1 of the area";
        // Two columns of two planes at two bytes give 8 bytes a row. Index 1 is therefore the
        // second plane, 3, of pixel (0, 2).
        EXPECT_EQ(record.outRowBytes, 2 * 2 * 2);
        auto* output = static_cast<std::uint16_t*>(record.outData);
        EXPECT_EQ(output[1], pattern(0, 2, 3)) << "the copy starts with the output's values";
        // The area holds 2 rows x 2 columns x 2 planes = 8 samples, numbered in storage order so
        // that a misplaced one can be recognised.
        for (int i = 0; i < 8; ++i)
            output[i] = static_cast<std::uint16_t>(30000 + i);
        // The next delivery writes the copy back; this one asks for nothing.
        setRects(record, MxRect32{}, MxRect32{0, 0, 0, 0}, 0, 0, 0, 0);
        EXPECT_EQ(record.advanceState(&record), 0);
        EXPECT_EQ(record.inData, nullptr);
        EXPECT_EQ(record.outData, nullptr);
        return 0;
    };
    ASSERT_EQ(run(document), mxNoError) << report.message;
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 5; ++x)
            for (std::int32_t c = 0; c < 4; ++c) {
                const bool written = y >= 2 && x < 2 && c >= 2;
                // Undoes the numbering above: for x = 1, y = 3, c = 3 it gives (1 * 2 + 1) * 2 + 1
                // = 7, the last sample, so 30007.
                const std::uint32_t expected =
                    written ? 30000u + static_cast<std::uint32_t>(((y - 2) * 2 + x) * 2 + (c - 2))
                            : original.sample(x, y, c);
                EXPECT_EQ(document.sample(x, y, c), expected) << x << "," << y << " plane " << c;
            }
}

// A plug-in that writes whole areas gets no copy of the document: what it asks for comes back
// as it wrote it (only the planes asked for, never an untargeted colour channel; the extra
// channel follows the filter), everything else keeps the document's samples, and a failed run
// leaves the document as it was.
TEST_F(FilterHostTest, APluginThatWritesWholeAreasGetsOnlyItsAreasBack)
{
    const struct {
        const char* name;
        bool greenTargeted;
        bool fails;
    } cases[] = {{"all targeted", true, false}, {"green not targeted", false, false}, {"the run fails", false, true}};
    for (const auto& [name, greenTargeted, fails] : cases) {
        SCOPED_TRACE(name);
        Document document = makeDocument(ImageMode::rgb, 8, 6, 5, 1);
        // The extra channel is not targeted either, but unlike an untargeted colour channel its
        // output is still expected in the document.
        document.targeted = {true, greenTargeted, true, false};
        const Document original = document;
        filter.start = [&](MxFilterRecord& record) -> std::int16_t {
            record.pluginWritesWholeAreas = 1;
            // The output is rows 1 and 2, columns 1 to 3, with all four planes.
            setRects(record, MxRect32{0, 0, 5, 6}, MxRect32{1, 1, 3, 4}, 0, 3, 0, 3);
            EXPECT_EQ(record.advanceState(&record), 0);
            // The row step is a full document row of 6 pixels x 4 planes, although the area is
            // just 3 pixels wide.
            EXPECT_EQ(record.outRowBytes, 6 * 4);
            auto* output = static_cast<std::uint8_t*>(record.outData);
            for (int y = 0; y < 2; ++y)
                std::memset(output + y * record.outRowBytes, 200, 3 * 4);
            // Planes 0 and 1 of one more pixel, through a copy.
            setRects(record, MxRect32{0, 0, 5, 6}, MxRect32{4, 5, 5, 6}, 0, 3, 0, 1);
            EXPECT_EQ(record.advanceState(&record), 0);
            // One pixel with two planes was requested, so the copy holds 2 bytes: plane 0, then
            // plane 1.
            auto* copy = static_cast<std::uint8_t*>(record.outData);
            copy[0] = 100;
            copy[1] = 101;
            // The further call with empty rectangles hands in the pixel just written, before the
            // step returns its code.
            clearRects(record);
            EXPECT_EQ(record.advanceState(&record), 0);
            // The failure comes after all areas were delivered and written, so the run has to
            // discard finished output and not merely stop early.
            return fails ? mxOutOfMemory : 0;
        };
        ASSERT_EQ(run(document), fails ? mxOutOfMemory : mxNoError) << report.message;
        for (std::int32_t y = 0; y < 5; ++y)
            for (std::int32_t x = 0; x < 6; ++x)
                for (std::int32_t c = 0; c < 4; ++c) {
                    std::uint32_t expected = original.sample(x, y, c);
                    // Plane 1 is green. A failed run takes nothing, so the originals are expected
                    // everywhere.
                    const bool taken = !fails && (c != 1 || greenTargeted);
                    if (taken && y >= 1 && y < 3 && x >= 1 && x < 4)
                        expected = 200;
                    if (taken && y == 4 && x == 5 && c < 2)
                        expected = 100u + static_cast<std::uint32_t>(c);
                    EXPECT_EQ(document.sample(x, y, c), expected) << x << "," << y << " plane " << c;
                }
    }
}

// An output of several stripes is taken on several threads: bands of tiles that end inside a
// stripe, and rows that no area covered, must come out as on one.
TEST_F(FilterHostTest, AWholeAreasOutputOfManyStripesComesBackWhole)
{
    constexpr std::int32_t width = 4096;
    constexpr std::int32_t height = 4500;  // 18 MB: more than one stripe
    Document document = makeDocument(ImageMode::grey, 8, width, height);
    const Document original = document;
    const auto written = [](std::int32_t x, std::int32_t y) { return static_cast<std::uint8_t>((x * 3 + y * 5) % 256); };
    filter.start = [&](MxFilterRecord& record) -> std::int16_t {
        record.pluginWritesWholeAreas = 1;
        // The areas form 6 bands of 700 rows, which cover rows 0 to 4199; the last 300 rows are
        // left out on purpose. Across, the columns split into 1500, 1500 and 1096.
        for (std::int32_t top = 0; top < height - 300; top += 700) {
            const std::int32_t bottom = std::min(top + 700, height - 300);
            for (std::int32_t left = 0; left < width; left += 1500) {
                const std::int32_t right = std::min(left + 1500, width);
                // The input rectangle is empty, since the step computes its values from the
                // coordinates alone.
                setRects(record, MxRect32{}, MxRect32{top, left, bottom, right}, 0, 0, 0, 0);
                if (const std::int16_t code = record.advanceState(&record); code != 0)
                    return code;
                auto* output = static_cast<std::uint8_t*>(record.outData);
                for (std::int32_t y = top; y < bottom; ++y)
                    for (std::int32_t x = left; x < right; ++x)
                        output[(y - top) * record.outRowBytes + (x - left)] = written(x, y);
            }
        }
        // The last area is still outstanding here and the fake's continue step merely clears the
        // rectangles, so the run itself has to take that area over.
        return 0;
    };
    ASSERT_EQ(run(document), mxNoError) << report.message;
    // Mismatches are counted because an expectation for each of the 18 million samples would be
    // slow and could flood the output.
    std::int64_t wrong = 0;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            wrong += document.sample(x, y, 0) != (y < height - 300 ? written(x, y) : original.sample(x, y, 0));
    EXPECT_EQ(wrong, 0);
}

// Spare pixels given for the output: a plug-in that writes whole areas gets them, and when its
// areas of all planes cover the image and every channel is taken they become the document's pixels
// and the old pixels are left in the spare; otherwise (an area short of the image, of fewer
// planes, an untargeted colour channel, a plug-in that does not write whole areas) the areas go
// into the document as without a spare, and the spare is left empty.
TEST_F(FilterHostTest, SparePixelsBecomeTheDocumentOnlyWhenTheAreasCoverIt)
{
    const struct {
        const char* name;
        bool wholeAreas;
        std::int32_t right;      // of the areas' columns; the image is 7 wide
        bool planeLeftOut;       // the last area leaves out the extra plane
        bool greenTargeted;
        // When true, the spare must end up holding the old pixels; when false, it must end up
        // empty.
        bool swapped;
    } cases[] = {
        {"areas cover the image", true, 7, false, true, true},
        {"a column left out", true, 6, false, true, false},
        {"an area of fewer planes", true, 7, true, true, false},
        {"green not targeted", true, 7, false, false, false},
        {"copy for a plug-in that does not write whole areas", false, 7, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document document = makeDocument(ImageMode::rgb, 16, 7, 5, 1);
        document.targeted = {true, c.greenTargeted, true, false};
        const Document original = document;
        // The spare has the size of the document's pixels, so that it can take their place.
        std::vector<std::uint8_t> spare(document.pixels.size(), 0);
        // The options keep a pointer to a vector local to this iteration, so it is reset right
        // after the run, before the vector goes away.
        options.spareOutput = &spare;
        // The value encodes its own position: x = 6, y = 4, plane 3 gives 20643. It fits 16 bits
        // and lies above anything the pattern produces, so old and new samples cannot be confused.
        const auto written = [](std::int32_t x, std::int32_t y, std::int32_t plane) {
            return static_cast<std::uint16_t>(20000 + x * 100 + y * 10 + plane);
        };
        filter.start = [&](MxFilterRecord& record) -> std::int16_t {
            record.pluginWritesWholeAreas = c.wholeAreas ? 1 : 0;
            // Areas of 3 x 2 pixels, the last ones cut by the edges, asked for in rows.
            for (std::int32_t top = 0; top < 5; top += 2)
                for (std::int32_t left = 0; left < c.right; left += 3) {
                    const MxRect32 area{top, left, std::min(top + 2, 5), std::min(left + 3, c.right)};
                    // This is the corner tile: row 4 and, when the areas are 7 columns wide,
                    // column 6.
                    const bool last = area.bottom == 5 && area.right == c.right;
                    // Dropping plane 3 from the corner tile alone leaves a single sample of the
                    // image uncovered, which must already be enough to prevent the swap.
                    const std::int32_t hiPlane = c.planeLeftOut && last ? 2 : 3;
                    setRects(record, MxRect32{}, area, 0, 0, 0, hiPlane);
                    if (const std::int16_t code = record.advanceState(&record); code != 0)
                        return code;
                    // Pixels lie hiPlane + 1 samples apart, so the corner tile with three planes
                    // steps by 6 bytes where the others step by 8. memcpy stores the 16-bit value
                    // through a byte pointer.
                    for (std::int32_t y = area.top; y < area.bottom; ++y)
                        for (std::int32_t x = area.left; x < area.right; ++x)
                            for (std::int32_t plane = 0; plane <= hiPlane; ++plane) {
                                const auto value = written(x, y, plane);
                                std::memcpy(static_cast<std::uint8_t*>(record.outData) +
                                                (y - area.top) * record.outRowBytes +
                                                ((x - area.left) * (hiPlane + 1) + plane) * 2,
                                            &value, 2);
                            }
                }
            // Ends the last area by asking for empty rectangles, so that its output is handed in
            // before the step returns.
            clearRects(record);
            return record.advanceState(&record);
        };
        ASSERT_EQ(run(document), mxNoError) << report.message;
        options.spareOutput = nullptr;
        for (std::int32_t y = 0; y < 5; ++y)
            for (std::int32_t x = 0; x < 7; ++x)
                for (std::int32_t plane = 0; plane < 4; ++plane) {
                    // The exception is the one sample left out of the corner tile, plane 3 of
                    // pixel (6, 4), which keeps its original value.
                    const bool inArea = x < c.right && !(c.planeLeftOut && plane == 3 && y == 4 && x == 6);
                    const bool taken = plane != 1 || c.greenTargeted;
                    const std::uint32_t expected = inArea && taken ? written(x, y, plane) : original.sample(x, y, plane);
                    EXPECT_EQ(document.sample(x, y, plane), expected) << x << "," << y << " plane " << plane;
                }
        // The vectors are compared inside EXPECT_TRUE so that a failure does not print their
        // contents.
        if (c.swapped)
            EXPECT_TRUE(spare == original.pixels) << "the spare holds the replaced pixels";
        else
            EXPECT_TRUE(spare.empty());
    }
}

TEST_F(FilterHostTest, RectanglesAreClippedToTheImageAndBadOnesRefused)
{
    // The image is 6 wide and 4 high. {-5, -7, 9, 40} is cut to {0, 0, 4, 6}; {10, 0, 12, 6} has
    // both top and bottom brought to 4 and becomes an empty area, which is still a success.
    // Reversed edges are an error, and plane numbers matter only when the area is not empty.
    const struct {
        const char* name;
        MxRect32 input;
        int loPlane;
        int hiPlane;
        std::int16_t code;
        MxRect32 delivered;
    } cases[] = {
        {"inside", {1, 1, 3, 3}, 0, 2, 0, {1, 1, 3, 3}},
        {"reaching out on every side", {-5, -7, 9, 40}, 0, 2, 0, {0, 0, 4, 6}},
        {"wholly below", {10, 0, 12, 6}, 0, 2, 0, {4, 0, 4, 6}},
        {"bottom above top", {3, 0, 2, 6}, 0, 2, mxBadParameters, {}},
        {"right left of left", {0, 4, 2, 3}, 0, 2, mxBadParameters, {}},
        {"planes reversed", {0, 0, 2, 2}, 2, 1, mxBadParameters, {}},
        {"plane beyond the last", {0, 0, 2, 2}, 0, 3, mxBadParameters, {}},
        {"negative plane", {0, 0, 2, 2}, -1, 0, mxBadParameters, {}},
        {"empty area ignores planes", {2, 2, 2, 2}, 5, 9, 0, {2, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        // Each case runs through the 32-bit and the 16-bit fields, which must clip and refuse
        // alike.
        for (const bool wide : {true, false}) {
            filter.use32BitCoordinates = wide;
            Document document = makeDocument(ImageMode::rgb, 8, 6, 4);
            const std::uint8_t* source = document.pixels.data();
            // Starts at a value that no case expects, so a step that was not called cannot pass
            // for a success.
            std::int16_t code = 1;
            MxRect32 delivered{};
            const void* data = nullptr;
            filter.start = [&](MxFilterRecord& record) -> std::int16_t {
                setRects(record, c.input, MxRect32{}, c.loPlane, c.hiPlane, 0, 0);
                code = record.advanceState(&record);
                // The editor writes the clipped rectangle back into the fields it came from, so
                // the filter learns which area its pointer really covers.
                delivered = wide ? record.bigDocument->inRect32
                                 : MxRect32{record.inRect.top, record.inRect.left, record.inRect.bottom,
                                            record.inRect.right};
                data = record.inData;
                // The refused rectangle must not remain in the record when start returns. With it
                // cleared, the run as a whole succeeds even though advanceState gave an error.
                clearRects(record);
                return 0;
            };
            ASSERT_EQ(run(document), mxNoError);
            EXPECT_EQ(code, c.code) << c.name;
            if (c.code != 0)
                continue;
            EXPECT_EQ(delivered.top, c.delivered.top) << c.name;
            EXPECT_EQ(delivered.left, c.delivered.left) << c.name;
            EXPECT_EQ(delivered.bottom, c.delivered.bottom) << c.name;
            EXPECT_EQ(delivered.right, c.delivered.right) << c.name;
            const bool hasArea = c.delivered.bottom > c.delivered.top && c.delivered.right > c.delivered.left;
            // An empty area delivers a null pointer, so a filter must look at the clipped
            // rectangle before it reads.
            EXPECT_EQ(data != nullptr, hasArea) << c.name;
            if (hasArea) {
                EXPECT_EQ(data, source + offsetOf(document, c.delivered.left, c.delivered.top))
                    << c.name;
            }
        }
    }
}

TEST_F(FilterHostTest, CoordinatesGoThroughTheFieldsThePluginChose)
{
    // 40000 columns exceed the 32767 that a 16-bit coordinate can hold, so the area at the right
    // edge can be named only in the 32-bit fields.
    Document document = makeDocument(ImageMode::grey, 8, 40000, 2);
    MxPoint16 size16{};
    MxPoint32 size32{};
    bool offered = false;
    filter.start = [&](MxFilterRecord& record) -> std::int16_t {
        offered = record.bigDocument != nullptr;
        size16 = record.imageSize;
        if (offered)
            size32 = record.bigDocument->imageSize32;
        // The 16-bit fields hold nonsense that a 32-bit run must not read.
        record.outRect = MxRect16{5, 5, 1, 1};
        setRects(record, MxRect32{}, MxRect32{1, 39990, 2, 40000}, 0, 0, 0, 0);
        const std::int16_t code = record.advanceState(&record);
        // The area begins at column 39990, so index 9 is column 39999, the last one, in row 1.
        if (code == 0)
            static_cast<std::uint8_t*>(record.outData)[9] = 200;
        return code;
    };
    ASSERT_EQ(run(document), mxNoError) << report.message;
    EXPECT_TRUE(report.usedBigDocument);
    EXPECT_EQ(size16.h, 32767) << "the 16-bit size is capped";
    EXPECT_EQ(size32.h, 40000);
    EXPECT_EQ(document.sample(39999, 1, 0), 200u);

    // Without the 32-bit fields this width cannot be expressed. The run is refused before any
    // selector is called, so the list of selectors is empty instead of keeping the previous run's.
    options.offerBigDocument = false;
    const std::size_t callsBefore = report.selectors.size();
    EXPECT_EQ(run(document), mxBadDocumentSize);
    EXPECT_NE(report.message.find("32-bit coordinates"), std::string::npos) << report.message;
    EXPECT_TRUE(report.selectors.empty()) << callsBefore;

    // A small document without the 32-bit fields: everything through the 16-bit ones.
    Document small = makeDocument(ImageMode::grey, 8, 10, 3);
    filter.start = [&](MxFilterRecord& record) -> std::int16_t {
        offered = record.bigDocument != nullptr;
        // The area is row 2, columns 8 and 9, so index 1 is the sample at (9, 2).
        setRects(record, MxRect32{}, MxRect32{2, 8, 3, 10}, 0, 0, 0, 0);
        const std::int16_t code = record.advanceState(&record);
        if (code == 0)
            static_cast<std::uint8_t*>(record.outData)[1] = 201;
        return code;
    };
    ASSERT_EQ(run(small), mxNoError) << report.message;
    EXPECT_FALSE(offered);
    EXPECT_FALSE(report.usedBigDocument);
    EXPECT_EQ(small.sample(9, 2, 0), 201u);
}

// A filter that writes every tile and tests for abort after each, as the correction does.
std::int16_t writeTilesAndAskAbort(MxFilterRecord& record)
{
    // This expects a grey 8-bit document of 4 x 4 pixels: each tile is one row, and the memset
    // fills exactly its 4 bytes.
    for (std::int32_t row = 0; row < 4; ++row) {
        setRects(record, MxRect32{row, 0, row + 1, 4}, MxRect32{row, 0, row + 1, 4}, 0, 0, 0, 0);
        if (const std::int16_t code = record.advanceState(&record); code != 0)
            return code;
        std::memset(record.outData, 9, 4);
        // Progress is reported before the abort test, so a cancelled run has still reported the
        // row it stopped after.
        record.updateProgress(&record, row + 1, 4);
        if (record.abortProc(&record))
            return mxUserCancelled;
    }
    return 0;
}

// The number of abort tests shows how far each run got. A failure in the second advanceState
// leaves one test behind, from the first row; a failed allocation ends the call before the step,
// so there are none; an undisturbed run makes four, one for each row.
TEST_F(FilterHostTest, FaultsAndFailuresLeaveTheDocumentAsItWas)
{
    const struct {
        const char* name;
        std::vector<Fault> faults;
        bool cancelFlag;
        std::int16_t result;
        std::int64_t abortTests;
    } cases[] = {
        {"advance state fails", {{FaultKind::advanceState, 2}}, false, injectedAdvanceStateCode, 1},
        {"abort from the third test", {{FaultKind::abort, 3}}, false, mxUserCancelled, 3},
        {"Ctrl-C", {}, true, mxUserCancelled, 1},
        {"no handle for the parameter block", {{FaultKind::handleAllocation, 1}}, false, mxOutOfMemory, 0},
        {"nothing goes wrong", {}, false, mxNoError, 4},
    };
    for (const auto& c : cases) {
        Document document = makeDocument(ImageMode::grey, 8, 4, 4);
        const std::vector<std::uint8_t> before = document.pixels;
        // Releasing the blocks makes fakeEntry allocate them again in each case. With the previous
        // case's blocks still in place it would ask for no handle, and the allocation fault could
        // not strike there.
        releasePluginState(services, plugin);
        // The plan is replaced as a whole, so nothing of the previous case's faults remains.
        services.faults = FaultPlan{};
        services.faults.faults = c.faults;
        // The flag is already set before the run starts, yet one abort test is still expected: the
        // first row is written and then given up. The options point to this local, so the pointer
        // is cleared after the loop.
        const std::atomic<bool> cancel{c.cancelFlag};
        options.cancelRequested = &cancel;
        filter.start = writeTilesAndAskAbort;
        EXPECT_EQ(run(document), c.result) << c.name;
        EXPECT_EQ(report.abortTests, c.abortTests) << c.name;
        EXPECT_EQ(report.documentChanged, c.result == mxNoError) << c.name;
        if (c.result == mxNoError)
            EXPECT_EQ(document.pixels, std::vector<std::uint8_t>(16, 9)) << c.name;
        else
            EXPECT_EQ(document.pixels, before) << c.name;
        EXPECT_EQ(report.leakedHandles, 0u) << c.name;
    }
    options.cancelRequested = nullptr;
}

TEST_F(FilterHostTest, ProgressIsPassedOnAsReported)
{
    std::vector<std::pair<int, int>> seen;
    // The callback is a plain function pointer, so the lambda captures nothing and gets the vector
    // through the context pointer.
    options.progress = [](void* context, std::int32_t done, std::int32_t total) {
        static_cast<std::vector<std::pair<int, int>>*>(context)->emplace_back(done, total);
    };
    options.progressContext = &seen;
    filter.start = writeTilesAndAskAbort;
    Document document = makeDocument(ImageMode::grey, 8, 4, 4);
    ASSERT_EQ(run(document), mxNoError);
    // The report keeps its own list of the calls, which has to agree with what the callback saw.
    ASSERT_EQ(report.progress.size(), 4u);
    EXPECT_EQ(report.progress.back().done, 4);
    EXPECT_EQ(report.progress.back().total, 4);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

TEST_F(FilterHostTest, APluginThatNeverAnswersEmptyRectanglesIsStopped)
{
    // The step asks for the same pixel on each continue call, so the run would not end without a
    // limit.
    filter.continueStep = [](MxFilterRecord& record) -> std::int16_t {
        setRects(record, MxRect32{0, 0, 1, 1}, MxRect32{0, 0, 1, 1}, 0, 0, 0, 0);
        return 0;
    };
    options.continueLimit = 50;
    Document document = makeDocument(ImageMode::grey, 8, 2, 2);
    const std::vector<std::uint8_t> before = document.pixels;
    EXPECT_EQ(run(document), mxBadParameters);
    // The limit is exact: 50 calls are made, and then the run fails and leaves the document
    // untouched.
    EXPECT_EQ(report.continueCalls, 50);
    EXPECT_NE(report.message.find("continue calls"), std::string::npos) << report.message;
    EXPECT_EQ(document.pixels, before);
}

TEST_F(FilterHostTest, APluginIsRefusedBeforeAnyCallWhenNotEnabled)
{
    const struct {
        const char* name;
        bool hasExpression;
        const char* expression;
        // A bit mask in which the bit numbered by a mode's value allows that mode, so 1 <<
        // mxModeRGB allows RGB alone.
        std::uint32_t modes;
        ImageMode mode;
        std::int32_t depth;
        const char* message;
    } cases[] = {
        {"expression false", true, "PSHOP_ImageDepth == 16", 0, ImageMode::rgb, 8, "8-bit RGB (PSHOP_ImageMode RGBMode"},
        {"deep mode named", true, "PSHOP_ImageMode == LabMode", 0, ImageMode::lab, 16,
         "16-bit Lab (PSHOP_ImageMode Lab48Mode, PSHOP_ImageDepth 16)"},
        {"syntax error", true, "in (PSHOP_ImageMode,", 0, ImageMode::rgb, 8, "does not parse"},
        {"modes without Lab", false, "", 1u << mxModeRGB, ImageMode::lab, 8, "does not support 8-bit Lab"},
    };
    for (const auto& c : cases) {
        // Each case switches on one of the two restrictions, the expression or the mode mask, so
        // the message can come from that one only. The deep Lab case fails because at 16 bits the
        // expression sees Lab48Mode, and the message has to name that mode.
        plugin.resources.hasEnableExpression = c.hasExpression;
        plugin.resources.enableExpression = c.expression;
        plugin.resources.hasModes = !c.hasExpression;
        plugin.resources.modes = c.modes;
        Document document = makeDocument(c.mode, c.depth, 2, 2);
        EXPECT_EQ(run(document), mxBadParameters) << c.name;
        EXPECT_TRUE(report.selectors.empty()) << c.name;
        EXPECT_NE(report.message.find(c.message), std::string::npos) << c.name << ": " << report.message;
    }
    // Both earlier restrictions are switched off, so the size limit alone can refuse the document,
    // which is 4 wide where 3 is allowed.
    plugin.resources.hasEnableExpression = false;
    plugin.resources.hasModes = false;
    plugin.resources.hasMaximumSize = true;
    plugin.resources.maximumWidth = 3;
    plugin.resources.maximumHeight = 100;
    Document wide = makeDocument(ImageMode::rgb, 8, 4, 2);
    EXPECT_EQ(run(wide), mxBadParameters);
    EXPECT_NE(report.message.find("at most 3 x 100"), std::string::npos) << report.message;
}

TEST_F(FilterHostTest, TheDocumentIsDescribedChannelByChannel)
{
    Document document = makeDocument(ImageMode::rgb, 16, 3, 2, 1);
    document.targeted = {true, false, true, false};
    document.resolution = 300.0;
    std::vector<std::string> names;
    std::vector<int> targeted;
    std::vector<int> types;
    std::vector<const void*> ports;
    // The modes start at -1, so a step that was not called cannot pass unnoticed.
    std::int32_t mode = -1;
    std::int16_t recordMode = -1;
    std::int16_t planes = 0;
    double resolution = 0;
    filter.start = [&](MxFilterRecord& record) -> std::int16_t {
        mode = record.documentInfo->imageMode;
        recordMode = record.imageMode;
        planes = record.planes;
        resolution = record.documentInfo->resolution;
        // The composite's channels, then the others.
        for (const MxChannelDescription* list :
             {record.documentInfo->targetCompositeChannels, record.documentInfo->otherChannels}) {
            // The channels form a linked list that ends in null.
            for (const MxChannelDescription* channel = list; channel != nullptr; channel = channel->next) {
                names.emplace_back(channel->name);
                targeted.push_back(channel->targeted);
                types.push_back(channel->channelType);
                // The ports are kept as bare addresses and compared after the run, but not
                // followed there.
                ports.push_back(channel->port);
                EXPECT_EQ(channel->depth, 16);
                EXPECT_EQ(channel->bounds.right, 3);
            }
            // The bar marks the end of a list, so the single vector of names also shows which list
            // each channel was in.
            names.emplace_back("|");
        }
        return 0;
    };
    ASSERT_EQ(run(document), mxNoError);
    // At 16 bits both the document description and the record itself carry the deep mode, not
    // mxModeRGB.
    EXPECT_EQ(mode, mxModeRGB48);
    EXPECT_EQ(recordMode, mxModeRGB48);
    // The count includes the extra channel: three colours and one alpha.
    EXPECT_EQ(planes, 4);
    EXPECT_EQ(resolution, 300.0);
    EXPECT_EQ(names, (std::vector<std::string>{"Red", "Green", "Blue", "|", "Alpha 1", "|"}));
    EXPECT_EQ(targeted, (std::vector<int>{1, 0, 1, 0}));
    // Colour channels have type 0 and the alpha channel has type 1.
    EXPECT_EQ(types, (std::vector<int>{0, 0, 0, 1}));
    ASSERT_EQ(ports.size(), 4u);
    // Each pair is compared once, so two channels sharing a port would be found wherever they
    // stand in the lists.
    for (std::size_t i = 0; i < ports.size(); ++i) {
        EXPECT_NE(ports[i], nullptr);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(ports[i], ports[j]);
    }
}

// No handles may exist afterwards, because fakeEntry returns from the about selector before it
// allocates its blocks.
TEST_F(FilterHostTest, AboutCallsTheEntryWithTheAboutSelectorOnly)
{
    EXPECT_EQ(runAbout(services, plugin, nullptr), 0);
    EXPECT_EQ(filter.aboutCalls, 1);
    EXPECT_TRUE(services.handles.live.empty());
}

}  // namespace
}  // namespace maridex::editor
