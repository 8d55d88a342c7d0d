// The parser over every file of the shared EXIF samples, whole as a block (JPEG streams and TIFF
// files, broken ones among them): every kept value lies inside the block. The sanitizer build
// runs this too.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exif/exif_parser.h"
#include "tests/support/files.h"

#ifndef MARIDEX_SHARED_DATA_DIR
// Walks the sample folder and its subfolders, loads one file at a time into memory, parses it,
// checks first the parser's own range and then its two tag lists, and frees the parser before the
// next file. The block has to outlive the parser, because base points into it.
#define MARIDEX_SHARED_DATA_DIR ""
#endif

namespace maridex {
namespace {

TEST(ExifParserSharedSamples, KeepOnlyValuesInsideTheBlock)
{
    const std::filesystem::path folder = std::filesystem::path(MARIDEX_SHARED_DATA_DIR) / "exif";
    std::error_code status;
    if (std::string(MARIDEX_SHARED_DATA_DIR).empty() || !std::filesystem::is_directory(folder, status))
        GTEST_SKIP() << "no shared EXIF samples at " << folder;
    int images = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || extension == ".txt" || extension == ".md" || extension == ".tsv")
            continue;
        SCOPED_TRACE(entry.path().string());
        const std::vector<std::uint8_t> block = test_support::fileBytes(entry.path());
        ExifParser* parser = createExifParser(block.data(), static_cast<std::int32_t>(block.size()), nullptr);
        ASSERT_NE(parser, nullptr);
        EXPECT_GE(parser->base, block.data());
        EXPECT_LE(static_cast<std::size_t>(parser->base - block.data()) + static_cast<std::size_t>(parser->size),
                  block.size());
        for (const ExifTag* list : {parser->mainTags, parser->exifTags}) {
            for (const ExifTag* tag = list; tag != nullptr; tag = tag->next) {
                if (tag->valueOffset != 0) {
                    EXPECT_LE(std::uint64_t{tag->valueOffset} + tag->byteLength,
                              static_cast<std::uint64_t>(parser->size));
                }
            }
        }
        freeExifParser(parser);
        ++images;
    }
    EXPECT_GT(images, 0);
}

}  // namespace
}  // namespace maridex
