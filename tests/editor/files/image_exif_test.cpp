// The EXIF tools behind TIFF files: a damaged EXIF block loses only its damaged parts on the way
// into a TIFF file, and the directories appended to a BigTIFF file are ones that libtiff reads.
#include "editor/files/image_formats.h"

#include "tests/support/image_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

namespace maridex::editor {
namespace {

using namespace test_support;

// Writes the lowest byte first, so it suits little-endian blocks only: 8 becomes 08 00 00 00. It
// overwrites in place, and all four bytes must lie within the block.
void store32(std::vector<std::uint8_t>& block, std::size_t at, std::uint32_t value)
{
    for (std::size_t index = 0; index < 4; ++index)
        block[at + index] = static_cast<std::uint8_t>(value >> (8 * index));
}

TEST(ExifInTiff, DamagedEntriesAndLoopsAreLeftOutAndTheRestKept)
{
    // A directory entry is 12 bytes: tag at 0, type at 2, count at 4, value or offset at 8. The
    // damage below goes to those fields, so each entry must be found first.
    std::vector<std::uint8_t> block = cameraExif(false);
    const auto focalLength = tiffEntryOffset(block, Directory::exif, 37386);
    const auto date = tiffEntryOffset(block, Directory::exif, 36867);
    const auto gpsPointer = tiffEntryOffset(block, Directory::image, 34853);
    ASSERT_TRUE(focalLength && date && gpsPointer);
    store32(block, *focalLength + 4, 0xFFFFFFFFu);  // more values than any block holds
    store32(block, *date + 8, 0xFFFFFF00u);         // value far past the end
    store32(block, *gpsPointer + 8, 8);             // the GPS directory is IFD0 again

    ScratchFolder folder;
    Document document = patternDocument(ImageMode::rgb, 8, 4, 4, 0);
    document.exif = block;
    std::string error;
    ASSERT_TRUE(writeImageFile(folder.file("damaged.tif"), document, error)) << error;
    Document read;
    ASSERT_TRUE(readImageFile(folder.file("damaged.tif"), read, error)) << error;
    const auto make = tiffValue(read.exif, Directory::image, 271);
    ASSERT_TRUE(make.has_value());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(make->data())), cameraMake);
    // The f-number stands in the same directory as the two damaged entries. It shows that a bad
    // entry costs only itself, not the directory around it.
    EXPECT_EQ(tiffRational(read.exif, Directory::exif, 33437), (std::pair<std::uint32_t, std::uint32_t>{28, 10}));
    EXPECT_FALSE(tiffValue(read.exif, Directory::exif, 37386).has_value());
    EXPECT_FALSE(tiffValue(read.exif, Directory::exif, 36867).has_value());
    // IFD0 copied as the GPS directory carries no pointers, so nothing can loop.
    EXPECT_FALSE(tiffValue(read.exif, Directory::gps, 34853).has_value());
    EXPECT_FALSE(tiffValue(read.exif, Directory::gps, 34665).has_value());

    // JPEG carries the block as it is.
    ASSERT_TRUE(writeImageFile(folder.file("damaged.jpg"), document, error)) << error;
    ASSERT_TRUE(readImageFile(folder.file("damaged.jpg"), read, error)) << error;
    EXPECT_EQ(read.exif, exifPayload(block));
}

// An orientation that libtiff cannot write (out of range, or given as text) is left out of a TIFF
// file rather than failing it.
TEST(ExifInTiff, AnOrientationLibtiffCannotTakeIsLeftOut)
{
    const struct {
        const char* name;
        std::uint16_t type;
        // An orientation runs from 1 to 8 and is a SHORT, type 3. The first case keeps the type
        // and breaks the range; the second has type 2, text, where '7' would be in range if it
        // were a number.
        std::uint32_t value;
    } cases[] = {{"out of range", 3, 0xFFFFu}, {"text", 2, '7'}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        std::vector<std::uint8_t> block = cameraExif(false);
        const auto orientation = tiffEntryOffset(block, Directory::image, 274);
        ASSERT_TRUE(orientation);
        block[*orientation + 2] = static_cast<std::uint8_t>(each.type);
        // The text counts its NUL, so "7" has a count of 2; the number is a single value. Both fit
        // in the four bytes of the entry itself. Stored low byte first, the text reads '7', NUL,
        // NUL, NUL.
        store32(block, *orientation + 4, each.type == 2 ? 2 : 1);
        store32(block, *orientation + 8, each.value);
        ScratchFolder folder;
        Document document = patternDocument(ImageMode::rgb, 8, 4, 4, 0);
        document.exif = block;
        std::string error;
        ASSERT_TRUE(writeImageFile(folder.file("turned.tif"), document, error)) << error;
        Document read;
        ASSERT_TRUE(readImageFile(folder.file("turned.tif"), read, error)) << error;
        EXPECT_FALSE(tiffValue(read.exif, Directory::image, 274).has_value());
        // The make is still there, so the block was not dropped as a whole.
        EXPECT_TRUE(tiffValue(read.exif, Directory::image, 271).has_value());
    }
}

TEST(ExifInTiff, DirectoriesAppendedToABigTiffFileAreReadable)
{
    const std::vector<std::uint8_t> block = cameraExif(false);
    detail::TiffExif exif;
    ASSERT_TRUE(detail::parseTiffExif(detail::ByteSource{block.data(), -1, block.size()}, exif));
    // With an empty list the checks further down would have no directory to read.
    ASSERT_FALSE(exif.exifTags.empty());
    ASSERT_FALSE(exif.gpsTags.empty());

    ScratchFolder folder;
    const std::string path = folder.file("big.tif");
    // In libtiff's mode string '8' asks for BigTIFF and 'l' for little-endian byte order.
    TIFF* tiff = TIFFOpen(path.c_str(), "w8l");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 1u);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_MAKE, cameraMake);
    // These zeros reserve the two pointer entries in the main directory, through which the
    // appended directories are found later. The value goes through a variable argument list, where
    // nothing converts it, so it must be 64 bits wide already; a plain 0 would be an int.
    TIFFSetField(tiff, TIFFTAG_EXIFIFD, std::uint64_t{0});
    TIFFSetField(tiff, TIFFTAG_GPSIFD, std::uint64_t{0});
    std::uint8_t pixel = 77;
    ASSERT_EQ(TIFFWriteScanline(tiff, &pixel, 0, 0), 1);
    ASSERT_TRUE(TIFFWriteDirectory(tiff));
    // Closing writes out and releases the file before it is opened again by descriptor.
    TIFFClose(tiff);

#ifdef O_BINARY
    // Where this flag exists, a file opened without it may have its line-end bytes translated,
    // which would corrupt binary data.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_BINARY);
#else
    const int descriptor = ::open(path.c_str(), O_RDWR);
#endif
    ASSERT_GE(descriptor, 0);
    std::string problem;
    EXPECT_TRUE(detail::appendExifDirectories(descriptor, exif, problem)) << problem;
    ::close(descriptor);

    tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    toff_t exifOffset = 0;
    toff_t gpsOffset = 0;
    char* date = nullptr;
    std::uint8_t* version = nullptr;
    EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_EXIFIFD, &exifOffset));
    EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_GPSIFD, &gpsOffset));
    EXPECT_TRUE(TIFFReadEXIFDirectory(tiff, exifOffset));
    // libtiff owns the text. It is compared here, before another directory is read, since that
    // frees the fields of this one. The && keeps a null pointer from reaching the string when the
    // tag is absent.
    EXPECT_TRUE(TIFFGetField(tiff, EXIFTAG_DATETIMEORIGINAL, &date) && std::string(date) == cameraDate);
    EXPECT_TRUE(TIFFReadGPSDirectory(tiff, gpsOffset));
    // Fatal, because the pointer is used next. The tag has a fixed count of four bytes, copied out
    // before the file is closed.
    ASSERT_TRUE(TIFFGetField(tiff, GPSTAG_VERSIONID, &version));
    EXPECT_EQ(std::vector<std::uint8_t>(version, version + 4), (std::vector<std::uint8_t>{2, 3, 0, 0}));
    TIFFClose(tiff);

    // The editor reads it back from the BigTIFF file into a classic block.
    Document read;
    std::string error;
    ASSERT_TRUE(readImageFile(path, read, error)) << error;
    EXPECT_EQ(read.sample(0, 0, 0), 77u);
    // 850/10 is a focal length of 85 mm. The rational must keep its own numerator and denominator,
    // so a reduced 85/1 would fail.
    EXPECT_EQ(tiffRational(read.exif, Directory::exif, 37386), (std::pair<std::uint32_t, std::uint32_t>{850, 10}));
    EXPECT_EQ(tiffValue(read.exif, Directory::gps, 0), (std::vector<std::uint8_t>{2, 3, 0, 0}));
}

} // namespace
} // namespace maridex::editor
