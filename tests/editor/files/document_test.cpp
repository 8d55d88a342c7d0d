// The document record: the 16-bit range conversion and the shape checks made before allocating.
#include "editor/files/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace maridex::editor {
namespace {

TEST(SixteenBitRange, EveryDocumentValueSurvivesTheFileAndBack)
{
    for (std::uint32_t value = 0; value <= 32768; ++value)
        ASSERT_EQ(fileSampleToDocument(documentSampleToFile(static_cast<std::uint16_t>(value))), value) << value;
    EXPECT_EQ(documentSampleToFile(32768), 65535);
    EXPECT_EQ(documentSampleToFile(40000), 65535);
}

TEST(SixteenBitRange, FileValuesRoundToTheNearestDocumentValue)
{
    for (std::uint32_t value = 0; value <= 65535; ++value) {
        const std::uint16_t document = fileSampleToDocument(static_cast<std::uint16_t>(value));
        const double exact = value * 32768.0 / 65535.0;
        ASSERT_LE(std::abs(document - exact), 0.5) << value;
        // The way back lands on the value itself or, where two file values share a document
        // value, on its neighbour.
        ASSERT_LE(std::abs(static_cast<int>(documentSampleToFile(document)) - static_cast<int>(value)), 1) << value;
    }
}

TEST(DocumentShape, RefusesSizesBeforeAnyAllocationWithoutOverflow)
{
    const std::string limit = sizeof(void*) > 4 ? "more than the 4096 MiB" : "more than the 2047 MiB";
    EXPECT_NE(shapeProblem(ImageMode::rgb, 16, 2000000, 2000000, 0, 1).find(limit), std::string::npos);
    EXPECT_NE(shapeProblem(ImageMode::grey, 8, 2000001, 1, 0, 0).find("pixels on a side"), std::string::npos);
    EXPECT_NE(shapeProblem(ImageMode::grey, 8, 0, 5, 0, 0).find("no pixels"), std::string::npos);
    EXPECT_NE(shapeProblem(ImageMode::grey, 32, 5, 5, 0, 0).find("32-bit"), std::string::npos);
    EXPECT_NE(shapeProblem(ImageMode::indexed, 8, 5, 5, 0, 0).find("not supported"), std::string::npos);
    EXPECT_NE(shapeProblem(ImageMode::rgb, 8, 5, 5, 4, 0).find("3 colour channels"), std::string::npos);
    EXPECT_NE(shapeProblem(ImageMode::multichannel, 8, 5, 5, 0, 0).find("channels"), std::string::npos);
    EXPECT_NE(shapeProblem(ImageMode::grey, 8, 5, 5, 0, 64).find("channels"), std::string::npos);
    // Exactly the limit is allowed: 65536 x 16384 RGBA at 8 bits is 4 GiB, which a 32-bit process
    // cannot hold in one buffer; there the limit is just under 2 GiB.
    if (sizeof(void*) > 4) {
        EXPECT_EQ(shapeProblem(ImageMode::rgb, 8, 65536, 16384, 0, 1), "");
        EXPECT_NE(shapeProblem(ImageMode::rgb, 8, 65536, 16385, 0, 1), "");
    } else {
        EXPECT_NE(shapeProblem(ImageMode::rgb, 8, 65536, 16384, 0, 1).find(limit), std::string::npos);
        EXPECT_EQ(shapeProblem(ImageMode::rgb, 8, 65536, 8191, 0, 1), "");
        EXPECT_NE(shapeProblem(ImageMode::rgb, 8, 65536, 8192, 0, 1), "");
    }
}

TEST(DocumentShape, TargetsColourChannelsAndSizesTheBuffer)
{
    Document document;
    std::string problem;
    ASSERT_TRUE(shapeDocument(document, ImageMode::cmyk, 16, 7, 3, 2, problem)) << problem;
    EXPECT_EQ(document.colourChannels, 4);
    EXPECT_EQ(document.planes(), 6);
    EXPECT_EQ(document.rowBytes(), 7u * 6u * 2u);
    EXPECT_EQ(document.pixels.size(), document.rowBytes() * 3);
    EXPECT_EQ(document.targeted, (std::vector<bool>{true, true, true, true, false, false}));
    document.setSample(6, 2, 5, 32768);
    EXPECT_EQ(document.sample(6, 2, 5), 32768u);
    EXPECT_EQ(document.pixels.size() - document.sampleOffset(6, 2, 5), 2u);
    EXPECT_EQ(documentProblem(document), "");

    ASSERT_TRUE(shapeDocument(document, ImageMode::multichannel, 8, 2, 2, 0, problem, 5)) << problem;
    EXPECT_EQ(document.colourChannels, 5);
    document.pixels.pop_back();
    EXPECT_NE(documentProblem(document), "");
}

// Large buffers have their pages made present on several threads before they are zeroed; a
// document reshaped in its own buffer, or populated over what it holds, reads back as zeros and
// as what was there, to the last byte.
TEST(DocumentShape, LargePixelsAreZeroedAndPopulatingChangesNoByte)
{
    Document document;
    std::string problem;
    ASSERT_TRUE(shapeDocument(document, ImageMode::rgb, 16, 3001, 1999, 0, problem)) << problem;
    ASSERT_EQ(document.pixels.size(), std::size_t{3001} * 1999 * 6);
    EXPECT_EQ(std::count(document.pixels.begin(), document.pixels.end(), 0),
              static_cast<std::ptrdiff_t>(document.pixels.size()));

    for (std::size_t at = 0; at < document.pixels.size(); ++at)
        document.pixels[at] = static_cast<std::uint8_t>(at * 7 + at / 4099);
    const std::vector<std::uint8_t> written = document.pixels;
    populatePages(document.pixels.data() + 1, document.pixels.size() - 2);
    EXPECT_TRUE(document.pixels == written);

    // Smaller than the buffer it has, then larger: zeros either way.
    ASSERT_TRUE(shapeDocument(document, ImageMode::grey, 8, 5000, 4000, 0, problem)) << problem;
    EXPECT_EQ(std::count(document.pixels.begin(), document.pixels.end(), 0), 5000 * 4000);
    document.pixels.back() = 1;
    ASSERT_TRUE(shapeDocument(document, ImageMode::rgb, 8, 5000, 4000, 1, problem)) << problem;
    EXPECT_EQ(std::count(document.pixels.begin(), document.pixels.end(), 0), 5000 * 4000 * 4);
}

// Released at once in stripes, or on a thread of its own: the vector is left empty and can be
// used again (a stripe that reached the allocator's heading before the buffer would break the free).
TEST(DocumentShape, ReleasedPixelsLeaveTheDocumentEmpty)
{
    for (const bool atOnce : {true, false})
        for (const std::size_t bytes : {std::size_t{100}, (std::size_t{40} << 20) + 3}) {
            std::vector<std::uint8_t> pixels(bytes, 3);
            if (atOnce) {
                releasePixels(pixels);
            } else {
                const PixelsRelease release(pixels);
                EXPECT_TRUE(pixels.empty()) << bytes;
            }
            EXPECT_TRUE(pixels.empty()) << bytes;
            EXPECT_EQ(pixels.capacity(), 0u) << bytes;
            pixels.assign(16, 1);
            EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 1), 16);
        }
}

} // namespace
} // namespace maridex::editor
