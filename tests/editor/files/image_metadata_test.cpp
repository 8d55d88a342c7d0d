// Metadata and encoding carried from file to file: XMP (with JPEG's extended segments), IPTC and
// the other image resource blocks, comments and PNG texts between every pair of formats, the new
// size stated in the EXIF data and the XMP packet, the EXIF thumbnail left out, the note on what a
// format cannot hold; and the JPEG quality and subsampling, the TIFF and PNG compression and the
// forced format that the writers take from the source or the options.
//
// The source files are made straight through the codec libraries and the outputs are looked at
// the same way, so the editor's own reader is not the only judge of its writer.
#include "editor/files/image_files.h"

#include "tests/support/image_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include <tiffio.h>

namespace maridex::editor {
namespace {

using namespace test_support;

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The name is an array, not a pointer, because its users take sizeof of it. That counts the
// closing NUL, which belongs to the marker in the JPEG segment: 28 characters make 29 bytes.
// Turned into a const char*, sizeof would give the size of a pointer and both the writing and the
// matching would break.
const char xmpName[] = "http://ns.adobe.com/xap/1.0/";
const char extendedXmpName[] = "http://ns.adobe.com/xmp/extension/";
const char resourceHeading[] = "Photoshop 3.0";  // with its NUL

// An XMP packet as cameras and editors write it, its size stated both as attributes and as
// elements, with padding before the closing instruction.
std::string xmpPacket(std::uint32_t width, std::uint32_t height)
{
    // Each side appears twice in the packet, so a side that gains one digit makes the packet two
    // bytes longer. The attributes differ in quoting and in the spaces around the equals sign, so
    // a rewrite that expects one fixed spelling misses one of them.
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
           "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "tiff:ImageWidth=\"" + w + "\" tiff:ImageLength = '" + h + "'>"
           "<exif:PixelXDimension>" + w + "</exif:PixelXDimension>"
           "<exif:PixelYDimension>" + h + "</exif:PixelYDimension>"
           "<dc:subject><rdf:Bag><rdf:li>fjord</rdf:li><rdf:li>dawn</rdf:li></rdf:Bag></dc:subject>"
           "</rdf:Description></rdf:RDF></x:xmpmeta>\n" +
           std::string(120, ' ') + "\n<?xpacket end=\"w\"?>";
}

// IPTC-IIM datasets: caption, by-line and credit (an odd length in all).
Bytes iptcRecords()
{
    // Each dataset is a five-byte head followed by its text. The length is written as a zero high
    // byte and one low byte, so a text here must stay below 256 bytes.
    Bytes records;
    const auto dataset = [&](std::uint8_t number, const std::string& text) {
        records.insert(records.end(), {0x1C, 0x02, number, 0, static_cast<std::uint8_t>(text.size())});
        records.insert(records.end(), text.begin(), text.end());
    };
    dataset(120, "Fishing boats leaving the harbour at first light");
    dataset(80, "K. Solberg");
    dataset(110, "Orvik Press");
    return records;
}

// One image resource block with an empty name.
Bytes resourceBlock(std::uint16_t id, const Bytes& data)
{
    // The id is stored high byte first. The two zeros after it are the empty name: a length byte
    // of 0 and one byte that pads the name field to an even size.
    Bytes block = {'8', 'B', 'I', 'M', static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0, 0};
    // The length takes four bytes, high byte first, and counts the data without the padding byte
    // added below. A block with one data byte therefore states 1 and occupies 4 + 2 + 2 + 4 + 1 +
    // 1 = 14 bytes.
    for (int shift = 24; shift >= 0; shift -= 8)
        block.push_back(static_cast<std::uint8_t>(data.size() >> shift));
    block.insert(block.end(), data.begin(), data.end());
    if (data.size() % 2 != 0)
        block.push_back(0);
    return block;
}

// The blocks of a resource stream by id; an unreadable stream ends the map where it breaks.
std::map<std::uint16_t, Bytes> resourceBlocks(const Bytes& stream)
{
    // A map keeps one entry per id, so a repeated id leaves the data of its last block.
    std::map<std::uint16_t, Bytes> blocks;
    std::size_t at = 0;
    // Twelve bytes are the smallest block: signature 4, id 2, empty name 2 and length 4. The
    // subtraction is unsigned and relies on the position never passing the end of the stream,
    // which the last step of the loop keeps true.
    while (stream.size() - at >= 12 && std::memcmp(&stream[at], "8BIM", 4) == 0) {
        const auto id = static_cast<std::uint16_t>((stream[at + 4] << 8) | stream[at + 5]);
        // The name field is a length byte plus the name, rounded up to an even size: an empty name
        // gives 1 and then 2, a name of three characters gives 4 and stays 4.
        std::size_t name = std::size_t{stream[at + 6]} + 1;
        name += name % 2;
        const std::size_t lengthAt = at + 6 + name;
        if (stream.size() - lengthAt < 4)
            break;
        const std::size_t length = (std::size_t{stream[lengthAt]} << 24) | (std::size_t{stream[lengthAt + 1]} << 16) |
                                   (std::size_t{stream[lengthAt + 2]} << 8) | stream[lengthAt + 3];
        const std::size_t data = lengthAt + 4;
        if (length > stream.size() - data)
            break;
        blocks[id] = Bytes(stream.begin() + static_cast<std::ptrdiff_t>(data),
                           stream.begin() + static_cast<std::ptrdiff_t>(data + length));
        // Data of odd length is followed by a padding byte. If the stream ends without that byte,
        // the minimum stops the position at the end, where the loop condition would otherwise wrap
        // around to a huge remainder.
        at = std::min(data + length + length % 2, stream.size());
    }
    return blocks;
}

constexpr std::uint16_t resourceIptc = 0x0404;
constexpr std::uint16_t resourceCopyright = 0x040A;
// This block goes into the JPEG source and is expected in no output, since it would show the
// picture as it was before the correction.
constexpr std::uint16_t resourceThumbnail = 0x040C;

const std::string comment = "Ridge at dawn, tripod, no filter";
// The same bytes serve as the EXIF thumbnail and as the thumbnail resource. The EXIF test searches
// whole blocks for this exact run, so it has to stay long and unusual enough not to turn up there
// by chance.
const Bytes thumbnail = {0xFF, 0xD8, 0xFF, 0xDB, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xFF, 0xD9};
const Bytes extendedPart = bytesOf(std::string(32, 'A') + "\0\0\0\x10\0\0\0\0<x:xmpmeta>more</x:xmpmeta>");

constexpr std::uint32_t sourceWidth = 9;
constexpr std::uint32_t sourceHeight = 7;
// The corrected picture is larger, so every size grows by digits.
constexpr std::int32_t newWidth = 120;
constexpr std::int32_t newHeight = 90;

// The size of the name is passed in because the names hold NULs that a string length would stop
// at. "Exif\0\0" is passed with 6, which takes both written NULs and leaves out the one the
// compiler adds.
JpegSegment segment(int marker, const char* name, std::size_t nameSize, const Bytes& data)
{
    JpegSegment made{marker, Bytes(name, name + nameSize)};
    made.data.insert(made.data.end(), data.begin(), data.end());
    return made;
}

// The source files, each with what its format holds.
void writeSource(FileFormat format, const std::string& path)
{
    // The ASSERT macros below return from this function alone, and need it to return void. After a
    // failure the calling test still goes on, and stops at its own check when it reads the source.
    const Document pixels = patternDocument(ImageMode::rgb, 8, sourceWidth, sourceHeight, 0, true);
    const Bytes xmp = bytesOf(xmpPacket(sourceWidth, sourceHeight));
    const Bytes resources = [] {
        Bytes stream = resourceBlock(resourceCopyright, {1});
        const Bytes iptc = resourceBlock(resourceIptc, iptcRecords());
        const Bytes thumb = resourceBlock(resourceThumbnail, thumbnail);
        stream.insert(stream.end(), iptc.begin(), iptc.end());
        stream.insert(stream.end(), thumb.begin(), thumb.end());
        return stream;
    }();
    switch (format) {
    case FileFormat::jpeg: {
        RawRgbJpeg layout{sourceWidth, sourceHeight, 90, {2, 2}, {}};
        // The JPEG source is the richest of the three: it holds EXIF with a thumbnail, the main
        // and the extended XMP, the resource stream with IPTC inside it, and a comment.
        layout.segments = {
            segment(0xE1, "Exif\0\0", 6, sizedExif(false, sourceWidth, sourceHeight, thumbnail)),
            segment(0xE1, xmpName, sizeof xmpName, xmp),
            segment(0xE1, extendedXmpName, sizeof extendedXmpName, extendedPart),
            segment(0xED, resourceHeading, sizeof resourceHeading, resources),
            JpegSegment{0xFE, bytesOf(comment)},
        };
        ASSERT_TRUE(writeRawRgbJpeg(path, layout, pixels.pixels));
        break;
    }
    case FileFormat::tiff: {
        RawTiff layout;
        layout.width = sourceWidth;
        layout.height = sourceHeight;
        layout.samplesPerPixel = 3;
        layout.photometric = PHOTOMETRIC_RGB;
        layout.xmp = xmp;
        // In a TIFF the IPTC data has a place of its own beside the resource blocks. On the way to
        // a JPEG it has to move into the resource stream, and from a JPEG to a TIFF it may arrive
        // by either way, which carriedIn evens out.
        layout.iptc = iptcRecords();
        layout.resources = resourceBlock(resourceCopyright, {1});
        ASSERT_TRUE(writeRawTiff(path, layout, pixels.pixels));
        break;
    }
    default: {
        RawPng layout;
        layout.width = sourceWidth;
        layout.height = sourceHeight;
        layout.colourType = 2;  // RGB
        // The three texts take different ways out. The packet counts as XMP, the comment can
        // become a JPEG comment, and the author has no counterpart outside PNG, so the notes count
        // 1 text lost to JPEG and 2 lost to TIFF.
        layout.texts = {{"XML:com.adobe.xmp", xmpPacket(sourceWidth, sourceHeight), true},
                        {"Comment", comment, false},
                        {"Author", "K. Solberg", false}};
        ASSERT_TRUE(writeRawPng(path, layout, pixels.pixels));
        break;
    }
    }
}

// What an output file holds, found through the codec libraries.
struct Carried {
    std::string xmp;
    // The extended segments are counted and their content is not compared.
    std::size_t extendedXmpSegments = 0;
    Bytes iptc;
    std::map<std::uint16_t, Bytes> resources;  // besides IPTC
    std::vector<std::string> comments;
    std::map<std::string, std::string> texts;  // PNG texts besides the XMP packet and comments
};

// Brings the three formats to one form, so that the test can compare them with the same lines. It
// returns a value, which rules out the ASSERT macros: a failed read is recorded, and an empty or
// partial result goes back to the caller.
Carried carriedIn(FileFormat format, const std::string& path)
{
    Carried carried;
    if (format == FileFormat::jpeg) {
        RawJpeg raw;
        EXPECT_TRUE(readRawJpeg(path, raw));
        // The data of the resource segments is joined in file order and parsed after the loop,
        // because a block may begin in one segment and end in the next.
        Bytes stream;
        for (const JpegSegment& part : raw.segments) {
            // The size is checked before the comparison, so a segment shorter than the name is not
            // read past its end. The NUL is part of the comparison, so a longer name with the same
            // beginning does not match.
            const auto named = [&](const char* name, std::size_t size) {
                return part.data.size() >= size && std::memcmp(part.data.data(), name, size) == 0;
            };
            if (part.marker == 0xE1 && named(xmpName, sizeof xmpName))
                carried.xmp.assign(part.data.begin() + sizeof xmpName, part.data.end());
            else if (part.marker == 0xE1 && named(extendedXmpName, sizeof extendedXmpName))
                ++carried.extendedXmpSegments;
            else if (part.marker == 0xED && named(resourceHeading, sizeof resourceHeading))
                stream.insert(stream.end(), part.data.begin() + sizeof resourceHeading, part.data.end());
            else if (part.marker == 0xFE)
                carried.comments.emplace_back(part.data.begin(), part.data.end());
        }
        carried.resources = resourceBlocks(stream);
    } else if (format == FileFormat::tiff) {
        RawTiffMetadata raw;
        EXPECT_TRUE(readRawTiffMetadata(path, raw));
        carried.xmp.assign(raw.xmp.begin(), raw.xmp.end());
        carried.iptc = raw.iptc;
        // The resource data of a TIFF has no heading to strip, unlike the JPEG segments above, and
        // goes to the parser as it is.
        carried.resources = resourceBlocks(raw.resources);
    } else {
        std::vector<RawPngText> texts;
        EXPECT_TRUE(readRawPngTexts(path, texts));
        for (const RawPngText& text : texts) {
            if (text.key == "XML:com.adobe.xmp")
                carried.xmp = text.text;
            else if (text.key == "Comment")
                carried.comments.push_back(text.text);
            else
                carried.texts[text.key] = text.text;
        }
    }
    // For a JPEG this is the one way the IPTC data gets here. If a TIFF holds it in both places,
    // the resource block replaces what was taken from the tag. The entry is erased after its data
    // is copied, as erasing it ends the life of the iterator.
    if (const auto found = carried.resources.find(resourceIptc); found != carried.resources.end()) {
        carried.iptc = found->second;
        carried.resources.erase(found);
    }
    // TIFF pads the IPTC data to whole LONGs.
    while (carried.iptc.size() > iptcRecords().size() && carried.iptc.back() == 0)
        carried.iptc.pop_back();
    return carried;
}

struct CarryCase {
    const char* name;
    FileFormat source;
    FileFormat output;
    bool iptc;             // the output has the source's IPTC data
    bool comment;
    bool extendedXmp;
    bool copyright;        // the other image resource block
    // The test looks for this text inside the note, after the quoted source path, so a row may
    // give just the beginning of the sentence. An empty text is stricter: the note itself must
    // then be empty.
    const char* note;      // what the note names, or empty for no note
};

// A row's flags and its note have to agree: what the source holds is either flagged as carried or
// named as left out. JpegToPng, for example, flags the comment and names extended XMP, IPTC data
// and resource blocks. The dropped thumbnails are the exception and appear in no note.
const CarryCase carryCases[] = {
    {"JpegToJpeg", FileFormat::jpeg, FileFormat::jpeg, true, true, true, true, ""},
    {"TiffToTiff", FileFormat::tiff, FileFormat::tiff, true, false, false, true, ""},
    {"PngToPng", FileFormat::png, FileFormat::png, false, true, false, false, ""},
    {"JpegToTiff", FileFormat::jpeg, FileFormat::tiff, true, false, false, true,
     "has extended XMP and 1 comment that a TIFF file cannot hold; they are left out"},
    {"JpegToPng", FileFormat::jpeg, FileFormat::png, false, true, false, false,
     "has extended XMP, IPTC data and image resource blocks that a PNG file cannot hold; they are left out"},
    {"TiffToJpeg", FileFormat::tiff, FileFormat::jpeg, true, false, false, true, ""},
    {"TiffToPng", FileFormat::tiff, FileFormat::png, false, false, false, false,
     "has IPTC data and image resource blocks that a PNG file cannot hold"},
    {"PngToJpeg", FileFormat::png, FileFormat::jpeg, false, true, false, false,
     "has 1 PNG text that a JPEG file cannot hold; it is left out"},
    {"PngToTiff", FileFormat::png, FileFormat::tiff, false, false, false, false,
     "has 2 PNG texts that a TIFF file cannot hold; they are left out"},
};

const char* extensionOf(FileFormat format)
{
    return format == FileFormat::jpeg ? "jpg" : format == FileFormat::png ? "png" : "tif";
}

// The document as a correction leaves it: new pixels of a new size, everything else as read.
void correctInPlace(Document& document)
{
    // The mode and bit depth stay as read, so this fits documents that are 8-bit RGB already, as
    // those read from the sources here are. Metadata, EXIF and encoding still describe the old
    // picture, which leaves the new size for the writer to state.
    const Document corrected = patternDocument(ImageMode::rgb, 8, newWidth, newHeight, 0, true, 7);
    document.width = corrected.width;
    document.height = corrected.height;
    document.pixels = corrected.pixels;
}

class CarriedMetadata : public ::testing::TestWithParam<CarryCase> {};

TEST_P(CarriedMetadata, ReachesTheOutputWithTheNewSizeOrIsNamed)
{
    const CarryCase& trip = GetParam();
    ScratchFolder folder;
    const std::string source = folder.file(std::string("source.") + extensionOf(trip.source));
    // No format option is given to the writer in this test, so the extension decides what is
    // written.
    const std::string output = folder.file(std::string("output.") + extensionOf(trip.output));
    writeSource(trip.source, source);
    Document document;
    std::string error;
    ASSERT_TRUE(readImageFile(source, document, error)) << error;
    // A format can hold whatever was read from a file of its own kind, so there is nothing to
    // name.
    EXPECT_EQ(metadataNote(source, document, trip.source), "");
    const std::string note = metadataNote(source, document, trip.output);
    if (*trip.note == '\0')
        EXPECT_EQ(note, "");
    else
        EXPECT_NE(note.find(std::string("'") + source + "' " + trip.note), std::string::npos) << note;
    correctInPlace(document);
    ASSERT_TRUE(writeImageFile(output, document, error)) << error;

    const Carried carried = carriedIn(trip.output, output);
    // The packet states the new size, keeps everything else and, growing by six digits, takes
    // them from its padding.
    const std::string sourceXmp = xmpPacket(sourceWidth, sourceHeight);
    std::string expectedXmp = xmpPacket(newWidth, newHeight);
    // The width goes from 9 to 120 and the height from 7 to 90, each stated twice: 2 × 2 + 2 × 1 =
    // 6 more bytes.
    const std::size_t growth = expectedXmp.size() - sourceXmp.size();
    // The bytes taken out are the last six before the closing instruction, the newline and five of
    // the 120 spaces. That leaves 115 spaces and a packet exactly as long as the source's.
    expectedXmp.erase(expectedXmp.rfind("<?xpacket end") - growth, growth);
    EXPECT_EQ(carried.xmp, expectedXmp);
    EXPECT_EQ(carried.extendedXmpSegments, trip.extendedXmp ? 1u : 0u);
    EXPECT_EQ(carried.iptc, trip.iptc ? iptcRecords() : Bytes{});
    EXPECT_EQ(carried.comments, trip.comment ? std::vector<std::string>{comment} : std::vector<std::string>{});
    EXPECT_EQ(carried.resources.count(resourceCopyright), trip.copyright ? 1u : 0u);
    EXPECT_EQ(carried.resources.count(resourceThumbnail), 0u);
    // The author text can survive on this route alone. The comment and the packet were sorted out
    // of the map by carriedIn, so the author is all that may remain in it.
    if (trip.source == FileFormat::png && trip.output == FileFormat::png) {
        EXPECT_EQ(carried.texts, (std::map<std::string, std::string>{{"Author", "K. Solberg"}}));
    }

    // Read back, the document holds what was written.
    Document again;
    ASSERT_TRUE(readImageFile(output, again, error)) << error;
    // The writer must leave the packet readable to the editor's own reader too, byte for byte and
    // with the new size.
    EXPECT_EQ(std::string(again.metadata.xmp.begin(), again.metadata.xmp.end()), expectedXmp);
}

INSTANTIATE_TEST_SUITE_P(EveryFormatPair, CarriedMetadata, ::testing::ValuesIn(carryCases),
                         [](const ::testing::TestParamInfo<CarryCase>& item) { return item.param.name; });

// The EXIF data states the new size wherever it stated the old one, and the thumbnail is gone,
// in both byte orders and into each format that holds EXIF.
TEST(CarriedExif, StatesTheNewSizeAndDropsTheThumbnail)
{
    for (const bool bigEndian : {false, true}) {
        for (const FileFormat format : {FileFormat::jpeg, FileFormat::png, FileFormat::tiff}) {
            SCOPED_TRACE(std::string(extensionOf(format)) + (bigEndian ? " big-endian" : " little-endian"));
            ScratchFolder folder;
            const Document pixels = patternDocument(ImageMode::rgb, 8, sourceWidth, sourceHeight, 0, true);
            // The source is a JPEG in every round, since it takes the EXIF block as a plain
            // segment. Just the byte order of the block and the format of the output change.
            RawRgbJpeg layout{sourceWidth, sourceHeight, 90, {2, 2}, {}};
            const Bytes exif = sizedExif(bigEndian, sourceWidth, sourceHeight, thumbnail);
            layout.segments = {segment(0xE1, "Exif\0\0", 6, exif)};
            ASSERT_TRUE(writeRawRgbJpeg(folder.file("camera.jpg"), layout, pixels.pixels));
            Document document;
            std::string error;
            ASSERT_TRUE(readImageFile(folder.file("camera.jpg"), document, error)) << error;
            // Makes sure the thumbnail was there after reading. Without this, its absence from the
            // output would prove nothing.
            ASSERT_EQ(tiffValue(document.exif, Directory::thumbnail, 0x0201).has_value(), true);
            correctInPlace(document);
            const std::string output = folder.file(std::string("corrected.") + extensionOf(format));
            ASSERT_TRUE(writeImageFile(output, document, error)) << error;
            Document again;
            ASSERT_TRUE(readImageFile(output, again, error)) << error;
            EXPECT_EQ(tiffNumber(again.exif, Directory::exif, 0xA002), std::optional<std::uint32_t>(newWidth));
            EXPECT_EQ(tiffNumber(again.exif, Directory::exif, 0xA003), std::optional<std::uint32_t>(newHeight));
            EXPECT_EQ(tiffValue(again.exif, Directory::thumbnail, 0x0201), std::nullopt);
            // An entry that has nothing to do with the size must come through unchanged. EXIF
            // texts count their closing NUL as part of the value, so it is added to the expected
            // bytes.
            EXPECT_EQ(tiffValue(again.exif, Directory::image, 271).value_or(Bytes{}), bytesOf(std::string(cameraMake) + '\0'));
            if (format != FileFormat::tiff) {
                // The block as written, where IFD0 states the size too; the thumbnail's bytes that
                // ended it are cut off.
                EXPECT_EQ(tiffNumber(again.exif, Directory::image, 256), std::optional<std::uint32_t>(newWidth));
                EXPECT_EQ(tiffNumber(again.exif, Directory::image, 257), std::optional<std::uint32_t>(newHeight));
                // Taking out the directory entries would hide the thumbnail from a reader but
                // could leave its bytes in the block, so the raw bytes are searched as well.
                EXPECT_EQ(std::search(again.exif.begin(), again.exif.end(), thumbnail.begin(), thumbnail.end()),
                          again.exif.end());
            }
        }
    }
}

// A SHORT entry cannot state a side above 65535 and is left as it was; a LONG one takes it.
TEST(CarriedExif, AShortEntryKeepsASizeItCannotHold)
{
    // 70000 does not fit in 16 bits, whose highest value is 65535, while the height of 1 does. A
    // single row also keeps so wide a picture small.
    Document document = patternDocument(ImageMode::grey, 8, 70000, 1, 0, true);
    document.exif = sizedExif(true, 9, 7, {});
    ScratchFolder folder;
    std::string error;
    ASSERT_TRUE(writeImageFile(folder.file("wide.png"), document, error)) << error;
    Document again;
    ASSERT_TRUE(readImageFile(folder.file("wide.png"), again, error)) << error;
    EXPECT_EQ(tiffNumber(again.exif, Directory::image, 256), std::optional<std::uint32_t>(70000));
    EXPECT_EQ(tiffNumber(again.exif, Directory::image, 257), std::optional<std::uint32_t>(1));
    EXPECT_EQ(tiffNumber(again.exif, Directory::exif, 0xA002), std::optional<std::uint32_t>(70000));
}

// --- Encoding ---

Bytes smoothRgb(std::int32_t width, std::int32_t height)
{
    return patternDocument(ImageMode::rgb, 8, width, height, 0, true).pixels;
}

struct JpegCase {
    const char* name;
    int quality;                 // of the source; 0: the source is a PNG file
    int sampling[2];             // of the source
    // Options left at their defaults mean that the writer follows the source.
    WriteOptions options;
    int expectedQuality;
    int expectedSampling[2];
};

// A quality of 0 stands for "not given" and leaves the choice to the source: SubsamplingGiven444
// passes 0 with a source of quality 75 and expects 75.
WriteOptions jpegOptions(std::int32_t quality, JpegSubsampling subsampling)
{
    WriteOptions options;
    options.jpegQuality = quality;
    options.jpegSubsampling = subsampling;
    return options;
}

// Sampling pairs are the luma factors across and down: {1, 1} is 4:4:4, {2, 1} is 4:2:2 and {2, 2}
// is 4:2:0. Each option replaces its own setting and leaves the other to the source. A PNG has no
// subsampling to follow, so the quality decides: the default gives {1, 1} and 70 gives {2, 2}.
const JpegCase jpegCases[] = {
    {"Q98_420", 98, {2, 2}, {}, 98, {2, 2}},
    {"Q90_444", 90, {1, 1}, {}, 90, {1, 1}},
    {"Q75_422", 75, {2, 1}, {}, 75, {2, 1}},
    {"Q50_420", 50, {2, 2}, {}, 50, {2, 2}},
    {"Q12_444", 12, {1, 1}, {}, 12, {1, 1}},
    {"QualityGiven", 98, {2, 2}, jpegOptions(60, JpegSubsampling::source), 60, {2, 2}},
    {"SubsamplingGiven444", 75, {2, 2}, jpegOptions(0, JpegSubsampling::s444), 75, {1, 1}},
    {"SubsamplingGiven422", 98, {1, 1}, jpegOptions(0, JpegSubsampling::s422), 98, {2, 1}},
    {"BothGiven", 90, {1, 1}, jpegOptions(40, JpegSubsampling::s420), 40, {2, 2}},
    {"FromPng", 0, {0, 0}, {}, defaultJpegQuality, {1, 1}},
    {"FromPngAtLowQuality", 0, {0, 0}, jpegOptions(70, JpegSubsampling::source), 70, {2, 2}},
};

class JpegEncoding : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegEncoding, KeepsTheSourcesQualityAndSubsamplingUnlessTold)
{
    const JpegCase& trip = GetParam();
    ScratchFolder folder;
    std::string source = folder.file("source.png");
    std::string error;
    if (trip.quality != 0) {
        source = folder.file("source.jpg");
        const RawRgbJpeg layout{48, 32, trip.quality, {trip.sampling[0], trip.sampling[1]}, {}};
        ASSERT_TRUE(writeRawRgbJpeg(source, layout, smoothRgb(48, 32)));
    } else {
        ASSERT_TRUE(writeImageFile(source, patternDocument(ImageMode::rgb, 8, 48, 32, 0, true), error)) << error;
    }
    Document document;
    ASSERT_TRUE(readImageFile(source, document, error)) << error;
    if (trip.quality != 0) {
        // A JPEG file does not store its quality as a number, so the reader has to work it out
        // from the quantization tables. The check therefore allows a difference of two.
        EXPECT_NEAR(document.encoding.jpegQuality, trip.quality, 2);
    }
    ASSERT_TRUE(writeImageFile(folder.file("output.jpg"), document, error, trip.options)) << error;

    RawJpeg written;
    ASSERT_TRUE(readRawJpeg(folder.file("output.jpg"), written));
    EXPECT_EQ(written.lumaSampling[0], trip.expectedSampling[0]);
    EXPECT_EQ(written.lumaSampling[1], trip.expectedSampling[1]);
    Document again;
    ASSERT_TRUE(readImageFile(folder.file("output.jpg"), again, error)) << error;
    EXPECT_NEAR(again.encoding.jpegQuality, trip.expectedQuality, 2);
    // The tables are libjpeg's own for that quality, as a file saved at it has them.
    const RawRgbJpeg reference{8, 8, trip.expectedQuality, {1, 1}, {}};
    // The tables depend on the quality and not on the size or the sampling of the picture, so a
    // reference of 8 by 8 pixels is enough.
    ASSERT_TRUE(writeRawRgbJpeg(folder.file("reference.jpg"), reference, smoothRgb(8, 8)));
    RawJpeg expected;
    ASSERT_TRUE(readRawJpeg(folder.file("reference.jpg"), expected));
    // This comparison is exact, unlike the quality checks above: a quality one step off passes
    // those but fails here if it gives a different luma table.
    EXPECT_EQ(written.lumaTable, expected.lumaTable);
}

INSTANTIATE_TEST_SUITE_P(QualitiesAndSamplings, JpegEncoding, ::testing::ValuesIn(jpegCases),
                         [](const ::testing::TestParamInfo<JpegCase>& item) { return item.param.name; });

TEST(JpegEncoding, AQualityOutsideOneToHundredIsRefused)
{
    ScratchFolder folder;
    const Document document = patternDocument(ImageMode::rgb, 8, 4, 4, 0);
    // The values just outside the range on both sides. 0 is not among them, as it means that no
    // quality was given.
    for (const std::int32_t quality : {-1, 101}) {
        std::string error;
        EXPECT_FALSE(writeImageFile(folder.file("x.jpg"), document, error, jpegOptions(quality, JpegSubsampling::source)));
        EXPECT_NE(error.find("quality must be 1 to 100"), std::string::npos) << error;
    }
    // The refusal must come before anything is created, so the folder stays empty, without a
    // partly written file.
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

struct TiffCase {
    const char* name;
    std::uint16_t source;        // the source TIFF's compression; 0: the source is a JPEG file
    TiffCompression option;
    std::uint16_t expected;
};

// A source compressed with PackBits or read from a JPEG ends up as LZW, while none, LZW and
// Deflate are kept. A compression given in the options wins over the source's, even when it is
// none.
const TiffCase tiffCases[] = {
    {"NoneKept", COMPRESSION_NONE, TiffCompression::source, COMPRESSION_NONE},
    {"LzwKept", COMPRESSION_LZW, TiffCompression::source, COMPRESSION_LZW},
    {"DeflateKept", COMPRESSION_ADOBE_DEFLATE, TiffCompression::source, COMPRESSION_ADOBE_DEFLATE},
    {"PackBitsBecomesLzw", COMPRESSION_PACKBITS, TiffCompression::source, COMPRESSION_LZW},
    {"FromJpegLzw", 0, TiffCompression::source, COMPRESSION_LZW},
    {"ZstdGiven", COMPRESSION_NONE, TiffCompression::zstd, COMPRESSION_ZSTD},
    {"NoneGiven", COMPRESSION_LZW, TiffCompression::none, COMPRESSION_NONE},
    {"DeflateGiven", 0, TiffCompression::deflate, COMPRESSION_ADOBE_DEFLATE},
};

class TiffEncoding : public ::testing::TestWithParam<TiffCase> {};

TEST_P(TiffEncoding, KeepsTheSourcesCompressionUnlessTold)
{
    const TiffCase& trip = GetParam();
    ScratchFolder folder;
    const Document pixels = patternDocument(ImageMode::rgb, 8, 12, 10, 0);
    std::string source = folder.file("source.tif");
    if (trip.source != 0) {
        RawTiff layout;
        layout.width = 12;
        layout.height = 10;
        layout.samplesPerPixel = 3;
        layout.photometric = PHOTOMETRIC_RGB;
        layout.compression = trip.source;
        ASSERT_TRUE(writeRawTiff(source, layout, pixels.pixels));
    } else {
        source = folder.file("source.jpg");
        ASSERT_TRUE(writeRawRgbJpeg(source, RawRgbJpeg{12, 10, 90, {1, 1}, {}}, pixels.pixels));
    }
    Document document;
    std::string error;
    ASSERT_TRUE(readImageFile(source, document, error)) << error;
    WriteOptions options;
    options.tiffCompression = trip.option;
    // Whether a codec exists depends on how libtiff was built, so this is asked at run time.
    // Without the codec the case still checks the refusal and is then reported as skipped, which
    // also ends the test body here.
    if (TIFFIsCODECConfigured(trip.expected) == 0) {
        // A libtiff built without the codec (the Windows build has no zstd) refuses it by name.
        EXPECT_FALSE(writeImageFile(folder.file("output.tif"), document, error, options));
        EXPECT_NE(error.find("this build's libtiff cannot write"), std::string::npos) << error;
        GTEST_SKIP() << "libtiff has no codec " << trip.expected;
    }
    ASSERT_TRUE(writeImageFile(folder.file("output.tif"), document, error, options)) << error;
    RawTiff layout;
    Bytes samples;
    ASSERT_TRUE(readRawTiff(folder.file("output.tif"), layout, samples));
    EXPECT_EQ(layout.compression, trip.expected);
    // The output is compared with the document as read and not with the pattern, because a JPEG
    // source has already changed the pixels. The TIFF compressions used here are lossless, so the
    // match must be exact.
    EXPECT_EQ(samples, document.pixels);
}

INSTANTIATE_TEST_SUITE_P(SourcesAndOptions, TiffEncoding, ::testing::ValuesIn(tiffCases),
                         [](const ::testing::TestParamInfo<TiffCase>& item) { return item.param.name; });

TEST(PngEncoding, TheLevelChangesTheSizeAndNeverThePixels)
{
    ScratchFolder folder;
    const Document document = patternDocument(ImageMode::rgb, 16, 64, 48, 1, true);
    std::uintmax_t sizes[2] = {};
    for (const std::int32_t level : {0, 9}) {
        WriteOptions options;
        options.pngCompression = level;
        const std::string path = folder.file("level" + std::to_string(level) + ".png");
        std::string error;
        ASSERT_TRUE(writeImageFile(path, document, error, options)) << error;
        Document again;
        ASSERT_TRUE(readImageFile(path, again, error)) << error;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both pixel buffers.
        EXPECT_TRUE(again.pixels == document.pixels);
        sizes[level == 0 ? 0 : 1] = std::filesystem::file_size(path);
    }
    // Level 0 stores the data without compressing it. Asking for more than twice the size of level
    // 9 shows that the option reached the encoder, and this relies on a pattern that compresses
    // well.
    EXPECT_GT(sizes[0], 2 * sizes[1]);
    WriteOptions bad;
    // One above the highest level, to test the edge of the range.
    bad.pngCompression = 10;
    std::string error;
    EXPECT_FALSE(writeImageFile(folder.file("bad.png"), document, error, bad));
    EXPECT_NE(error.find("compression must be 0 to 9"), std::string::npos) << error;
}

TEST(ForcedFormat, WinsOverTheExtension)
{
    ScratchFolder folder;
    const Document document = patternDocument(ImageMode::rgb, 8, 6, 4, 0);
    const struct {
        const char* name;
        FileFormat format;
        // The first bytes the file must have. They show which format was really written, whatever
        // the name says.
        Bytes signature;
    } cases[] = {
        {"photo.jpg", FileFormat::png, {0x89, 'P', 'N', 'G'}},
        {"photo.png", FileFormat::tiff, {'I', 'I', 42, 0}},
        {"photo.tif", FileFormat::jpeg, {0xFF, 0xD8, 0xFF}},
        {"photo.raw", FileFormat::png, {0x89, 'P', 'N', 'G'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteOptions options;
        options.format = c.format;
        std::string error;
        // The format announced for a name and the format then written must agree, so both are
        // checked with the same options.
        EXPECT_EQ(outputFormat(folder.file(c.name), options), c.format);
        ASSERT_TRUE(writeImageFile(folder.file(c.name), document, error, options)) << error;
        const Bytes bytes = fileBytes(folder.file(c.name));
        // The length is asserted first because std::equal reads as many bytes as the signature has
        // and would run past the end of a shorter file.
        ASSERT_GE(bytes.size(), c.signature.size());
        EXPECT_TRUE(std::equal(c.signature.begin(), c.signature.end(), bytes.begin()));
    }
    // Without the option an unknown extension is refused.
    std::string error;
    // The loop could write this same name while the format was forced. Here the extension is all
    // there is to go by.
    EXPECT_FALSE(checkWritable(folder.file("photo.raw"), document, error));
}

TEST(ForcedFormat, NamesTakeTheFormatsExtension)
{
    // An extension that already fits the format is kept with its spelling and case, as in a.TIF
    // and a.jpeg. One that does not fit is replaced from the last dot on, so x.tar.jpg becomes
    // x.tar.png, and a name without one gets it added. With no format set the name stays as it is.
    const struct {
        const char* name;
        FileFormat format;
        const char* expected;
    } cases[] = {
        {"a.jpg", FileFormat::tiff, "a.tif"},     {"a.TIF", FileFormat::tiff, "a.TIF"},
        {"a.jpeg", FileFormat::jpeg, "a.jpeg"},   {"a.jpeg", FileFormat::none, "a.jpeg"},
        {"scan", FileFormat::png, "scan.png"},    {"x.tar.jpg", FileFormat::png, "x.tar.png"},
        {"b.tiff", FileFormat::jpeg, "b.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameForFormat(c.name, c.format), c.expected) << c.name;
}

} // namespace
} // namespace maridex::editor
