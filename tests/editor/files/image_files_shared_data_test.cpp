// Real camera files from the shared data folder: JPEGs read with their size and EXIF block, the
// camera's EXIF tags carried on into TIFF and JPEG files, TIFF samples read or refused cleanly, and
// broken files read or refused with a message, never a crash. Skipped when the folder is absent.
#include "editor/files/image_files.h"

#include "tests/support/image_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#ifndef MARIDEX_SHARED_DATA_DIR
#define MARIDEX_SHARED_DATA_DIR ""
#endif

namespace maridex::editor {
namespace {

using namespace test_support;

const std::filesystem::path exifFolder = std::filesystem::path(MARIDEX_SHARED_DATA_DIR) / "exif";

using ManifestRow = std::map<std::string, std::string>;

// MANIFEST.tsv: a header line naming the columns, one file a line.
std::vector<ManifestRow> manifest()
{
    std::ifstream stream(exifFolder / "MANIFEST.tsv");
    std::vector<ManifestRow> rows;
    std::vector<std::string> columns;
    std::string line;
    while (std::getline(stream, line)) {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
            fields.push_back(cell);
        if (columns.empty()) {
            columns = fields;
            continue;
        }
        ManifestRow row;
        for (std::size_t index = 0; index < columns.size(); ++index)
            row[columns[index]] = index < fields.size() ? fields[index] : std::string();
        rows.push_back(row);
    }
    return rows;
}

std::vector<ManifestRow> rowsUnder(const std::string& folder)
{
    std::vector<ManifestRow> rows;
    for (const ManifestRow& row : manifest())
        if (row.at("file").rfind(folder + "/", 0) == 0)
            rows.push_back(row);
    return rows;
}

std::string text(const std::vector<std::uint8_t>& exif, std::uint16_t tag)
{
    const auto value = tiffValue(exif, Directory::image, tag);
    if (!value)
        return {};
    std::string result(value->begin(), value->end());
    result = result.substr(0, result.find('\0'));
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

// The manifest gives raw focal lengths as "RATIONAL 850/10".
std::optional<std::pair<std::uint32_t, std::uint32_t>> manifestRational(const std::string& raw)
{
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
    if (std::sscanf(raw.c_str(), "RATIONAL %u/%u", &numerator, &denominator) != 2)
        return std::nullopt;
    return std::pair{numerator, denominator};
}

class SharedCameraFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(exifFolder / "MANIFEST.tsv"))
            GTEST_SKIP() << "no shared camera files at " << exifFolder;
    }
};

TEST_F(SharedCameraFiles, JpegsReadWithTheirSizeAndExifBlock)
{
    const std::vector<ManifestRow> rows = rowsUnder("jpeg");
    ASSERT_FALSE(rows.empty());
    for (const ManifestRow& row : rows) {
        SCOPED_TRACE(row.at("file"));
        Document document;
        std::string error;
        ASSERT_TRUE(readImageFile((exifFolder / row.at("file")).string(), document, error)) << error;
        EXPECT_EQ(std::to_string(document.width) + "x" + std::to_string(document.height), row.at("image_size"));
        ASSERT_GE(document.exif.size(), 14u);
        EXPECT_EQ(std::memcmp(document.exif.data(), "Exif\0\0", 6), 0);
        EXPECT_EQ(text(document.exif, 271), row.at("make"));
        EXPECT_EQ(text(document.exif, 272), row.at("model"));
        if (row.at("file") == "jpeg/Canon_40D.jpg") {
            ASSERT_GE(document.icc.size(), 40u);
            EXPECT_EQ(std::memcmp(&document.icc[36], "acsp", 4), 0);
        }
    }
}

TEST_F(SharedCameraFiles, CameraExifCarriesOnIntoJpegAndTiffFiles)
{
    ScratchFolder folder;
    for (const ManifestRow& row : rowsUnder("jpeg")) {
        SCOPED_TRACE(row.at("file"));
        Document camera;
        std::string error;
        ASSERT_TRUE(readImageFile((exifFolder / row.at("file")).string(), camera, error)) << error;

        Document jpeg;
        ASSERT_TRUE(writeImageFile(folder.file("again.jpg"), camera, error)) << error;
        ASSERT_TRUE(readImageFile(folder.file("again.jpg"), jpeg, error)) << error;
        // The same block but for the thumbnail, which is left out; the maker note keeps its place.
        EXPECT_EQ(text(jpeg.exif, 271), row.at("make"));
        EXPECT_EQ(tiffValue(jpeg.exif, Directory::exif, 37500), tiffValue(camera.exif, Directory::exif, 37500));
        EXPECT_EQ(tiffEntryOffset(jpeg.exif, Directory::exif, 37500), tiffEntryOffset(camera.exif, Directory::exif, 37500));
        EXPECT_EQ(tiffValue(jpeg.exif, Directory::thumbnail, 0x0201), std::nullopt);
        EXPECT_LE(jpeg.exif.size(), camera.exif.size());
        EXPECT_EQ(jpeg.icc, camera.icc);

        Document tiff;
        ASSERT_TRUE(writeImageFile(folder.file("again.tif"), camera, error)) << error;
        ASSERT_TRUE(readImageFile(folder.file("again.tif"), tiff, error)) << error;
        EXPECT_EQ(tiff.icc, camera.icc);
        EXPECT_EQ(text(tiff.exif, 271), row.at("make"));
        EXPECT_EQ(text(tiff.exif, 272), row.at("model"));
        EXPECT_EQ(tiffRational(tiff.exif, Directory::exif, 37386), manifestRational(row.at("focal_length_raw")));
    }
}

// Every sample that reads is written in each format that can hold it, profile and all, and reads
// back the same (pixels too where the format is lossless).
TEST_F(SharedCameraFiles, EverySampleWritesToEachFormatThatHoldsIt)
{
    ScratchFolder folder;
    int written = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(exifFolder)) {
        if (!entry.is_regular_file())
            continue;
        const std::string path = entry.path().string();
        Document photograph;
        std::string error;
        if (!readImageFile(path, photograph, error))
            continue;
        for (const char* name : {"saved.png", "saved.jpg", "saved.tif"}) {
            SCOPED_TRACE(path + " as " + name);
            if (!checkWritable(folder.file(name), photograph, error))
                continue;
            ASSERT_TRUE(writeImageFile(folder.file(name), photograph, error)) << error;
            ++written;
            Document again;
            ASSERT_TRUE(readImageFile(folder.file(name), again, error)) << error;
            EXPECT_EQ(again.width, photograph.width);
            EXPECT_EQ(again.height, photograph.height);
            EXPECT_EQ(again.icc, photograph.icc);
            if (formatFromExtension(name) != FileFormat::jpeg) {
                EXPECT_TRUE(again.pixels == photograph.pixels);
            }
        }
    }
    EXPECT_GT(written, 60);
}

// An XMP packet with the numbers after its TIFF and EXIF size properties replaced.
std::string withSize(const std::vector<std::uint8_t>& packet, std::int32_t width, std::int32_t height)
{
    std::string text(packet.begin(), packet.end());
    const std::regex across(R"(((tiff:ImageWidth|exif:PixelXDimension)(>|\s*=\s*["']))[0-9]+)");
    const std::regex down(R"(((tiff:ImageLength|exif:PixelYDimension)(>|\s*=\s*["']))[0-9]+)");
    // A mark between the group and the number, since "$1" and a digit would name group 10 and up.
    const auto replace = [&](const std::regex& pattern, std::int32_t value) {
        text = std::regex_replace(text, pattern, "$1\x01");
        for (std::size_t at = 0; (at = text.find('\x01', at)) != std::string::npos;)
            text.replace(at, 1, std::to_string(value));
    };
    replace(across, width);
    replace(down, height);
    return text;
}

// The cameras' XMP, IPTC and comments reach JPEG and TIFF files, and a JPEG is written again at
// the camera's quality and subsampling.
TEST_F(SharedCameraFiles, MetadataAndJpegEncodingCarryOn)
{
    ScratchFolder folder;
    int withXmp = 0;
    int withIptc = 0;
    int withComments = 0;
    for (const ManifestRow& row : rowsUnder("jpeg")) {
        SCOPED_TRACE(row.at("file"));
        Document camera;
        std::string error;
        ASSERT_TRUE(readImageFile((exifFolder / row.at("file")).string(), camera, error)) << error;
        withXmp += camera.metadata.xmp.empty() ? 0 : 1;
        withIptc += camera.metadata.iptc.empty() ? 0 : 1;
        withComments += camera.metadata.comments.empty() ? 0 : 1;
        EXPECT_GE(camera.encoding.jpegQuality, 1);
        for (const char* name : {"again.jpg", "again.tif"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(writeImageFile(folder.file(name), camera, error)) << error;
            Document again;
            ASSERT_TRUE(readImageFile(folder.file(name), again, error)) << error;
            // The packet comes back as it was but for the size, which is the picture's own (these
            // samples were made smaller than the packets say).
            EXPECT_EQ(std::string(again.metadata.xmp.begin(), again.metadata.xmp.end()),
                      withSize(camera.metadata.xmp, camera.width, camera.height));
            EXPECT_EQ(again.metadata.iptc.size() >= camera.metadata.iptc.size() &&
                          std::equal(camera.metadata.iptc.begin(), camera.metadata.iptc.end(),
                                     again.metadata.iptc.begin()),
                      true);
            if (formatFromExtension(name) != FileFormat::jpeg)
                continue;
            EXPECT_EQ(again.metadata.extendedXmp, camera.metadata.extendedXmp);
            if (tiffNumber(camera.exif, Directory::exif, 0xA002).has_value()) {
                EXPECT_EQ(tiffNumber(again.exif, Directory::exif, 0xA002), std::optional<std::uint32_t>(camera.width));
                EXPECT_EQ(tiffNumber(again.exif, Directory::exif, 0xA003), std::optional<std::uint32_t>(camera.height));
            }
            EXPECT_EQ(again.metadata.comments, camera.metadata.comments);
            EXPECT_NEAR(again.encoding.jpegQuality, camera.encoding.jpegQuality, 2);
            EXPECT_EQ(again.encoding.jpegLumaSampling[0], camera.encoding.jpegLumaSampling[0]);
            EXPECT_EQ(again.encoding.jpegLumaSampling[1], camera.encoding.jpegLumaSampling[1]);
        }
    }
    // The samples that the folder's notes name: XMP in several, IPTC and comments in some.
    EXPECT_GE(withXmp, 5);
    EXPECT_GE(withIptc, 2);
    EXPECT_GE(withComments, 1);
}

TEST_F(SharedCameraFiles, TiffsReadWithTheirExifOrAreRefusedOnOneLine)
{
    int read = 0;
    for (const ManifestRow& row : rowsUnder("tiff")) {
        SCOPED_TRACE(row.at("file"));
        const std::string path = (exifFolder / row.at("file")).string();
        Document document;
        std::string error;
        if (!readImageFile(path, document, error)) {
            EXPECT_EQ(error.rfind("cannot read '" + path + "': ", 0), 0u) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos);
            continue;
        }
        ++read;
        EXPECT_EQ(std::to_string(document.width) + "x" + std::to_string(document.height), row.at("image_size"));
        ASSERT_GE(document.exif.size(), 8u);
        EXPECT_TRUE(tiffValue(document.exif, Directory::image, 34665).has_value());
        EXPECT_EQ(text(document.exif, 271), row.at("make"));
    }
    // The two small synthetic files are ordinary images.
    EXPECT_GE(read, 2);
}

TEST_F(SharedCameraFiles, MalformedFilesReadOrFailWithAMessage)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(exifFolder / "malformed")) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        ++files;
        Document document;
        std::string error;
        if (readImageFile(path, document, error)) {
            // Whatever EXIF a damaged file has must not trouble the writers either.
            EXPECT_EQ(documentProblem(document), "");
            ScratchFolder folder;
            EXPECT_TRUE(writeImageFile(folder.file("saved.tif"), document, error)) << error;
            EXPECT_TRUE(readImageFile(folder.file("saved.tif"), document, error)) << error;
        } else {
            EXPECT_EQ(error.rfind("cannot read '" + path + "': ", 0), 0u) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos);
        }
    }
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace maridex::editor
