// XMP too large for one JPEG segment: the digest that names the extended part, the split of a
// packet into a main packet and an extended part and the join back, and the files: a TIFF's or a
// PNG's large packet through a JPEG file and back, byte for byte, and the segments the JPEG
// file holds as another reader would take them.
#include "editor/files/extended_xmp.h"
#include "editor/files/image_files.h"
#include "editor/files/md5.h"

#include "tests/support/image_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <tiffio.h>

namespace maridex::editor {
namespace {

using namespace test_support;
using detail::SplitXmp;
using Bytes = std::vector<std::uint8_t>;

// Copies all the bytes, a NUL included, with no terminator added. Packets, extensions and digest
// input pass between text and byte form through this and textOf, so an equality check on the
// result is a check byte for byte.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Md5, GivesTheReferenceDigests)
{
    // The messages are those of the MD5 suite in RFC 1321, with the digests in upper case, the
    // form in which md5Hex gives them and the note in the main packet carries them. The lengths
    // matter: the 62-byte message leaves no room in its 64-byte block for the padding byte and the
    // eight-byte length, so it needs a second block, and the 80-byte message fills more than one
    // block by itself.
    const std::pair<const char*, const char*> vectors[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& [message, digest] : vectors)
        EXPECT_EQ(detail::md5Hex(bytesOf(message)), digest) << '"' << message << '"';
}

// A packet of two descriptions, in pieces, so that the expected main packets and extensions are
// written out by leaving pieces out.
struct Pieces {
    // The head declares the prefix p on x:xmpmeta, outside the RDF. The extension has an x:xmpmeta
    // of its own, so the declaration has to be carried over for moved properties that use p, and
    // extensionHead expects it on rdf:RDF.
    std::string head = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" xmlns:p=\"urn:p\">"
                       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
    // The name of the first description is kept apart from its attributes because the note goes
    // exactly between the two.
    std::string firstName = "<rdf:Description";
    // dc:format is a property written as an attribute. It stays in the main packet when elements
    // move, and the description opened in the extension repeats only rdf:about and the namespace.
    std::string firstRest = " rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/jpeg\">";
    std::string title = "<dc:title>Harbour</dc:title>";
    // The leading blank belongs to this piece. It moves with the element, since a join that lost
    // it would not give the packet back byte for byte.
    std::string subject = " <dc:subject><rdf:Bag><rdf:li>fjord</rdf:li></rdf:Bag></dc:subject>";
    std::string firstClose = "</rdf:Description>\n";
    // The single quotes of rdf:about differ from the first description's on purpose: the extension
    // must repeat the attribute as it was written.
    std::string secondOpen = "<rdf:Description rdf:about='' xmlns:a=\"urn:a\">";
    // The '>' inside the comment does not end a tag. A scan that took it for one would lose the
    // bounds of this element.
    std::string count = "<a:count>1<!-- > --></a:count>";
    // With its tags this element is 9 + 150 + 10 = 169 bytes. The note with its namespace takes
    // 104, so moving this one property already makes the main packet 65 bytes shorter.
    std::string notes = "<a:notes>" + std::string(150, 'n') + "</a:notes>";
    std::string tail = "</rdf:Description>\n</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";

    std::string packet() const
    {
        return head + firstName + firstRest + title + subject + firstClose + secondOpen + count + notes + tail;
    }
};

// Gives the attributes with a leading blank, so the result can be inserted straight after an
// element name. It is 46 bytes of namespace declaration and 58 of the property, for a GUID of 32
// digits.
std::string note(const std::string& guid)
{
    return " xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" xmpNote:HasExtendedXMP=\"" + guid + "\"";
}

// Compared byte for byte, and the digest is taken over it too, so a change in the wrapper that
// splitXmp writes changes every expected GUID here as well.
const std::string extensionHead = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                  "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:p=\"urn:p\">";
const std::string extensionTail = "</rdf:RDF></x:xmpmeta>";

// The metadata a JPEG reader finds for a split: the main packet and the segments after the name.
Metadata readBack(const SplitXmp& split)
{
    Metadata metadata;
    metadata.xmp = bytesOf(split.main);
    // sizeof counts the terminating NUL, which is part of the name in the segment: 34 characters
    // and the NUL make 35 bytes to skip. What remains begins with the GUID.
    for (const Bytes& segment : detail::extendedXmpSegments(split))
        metadata.extendedXmp.emplace_back(segment.begin() + sizeof "http://ns.adobe.com/xmp/extension/", segment.end());
    return metadata;
}

TEST(ExtendedXmp, MovesTheLastPropertiesAsFewAsFitAndJoinsThemBack)
{
    const Pieces pieces;
    const std::string packet = pieces.packet();
    struct Case {
        const char* name;
        // The expected GUID is known only once the extension is put together, so the note is
        // inserted in the loop.
        std::string mainWithout;  // the main packet, the note left out
        std::string extensionBody;
    };
    const Case cases[] = {
        {"the last property",
         pieces.head + pieces.firstName + pieces.firstRest + pieces.title + pieces.subject + pieces.firstClose +
             pieces.secondOpen + pieces.count + pieces.tail,
         "<rdf:Description rdf:about='' xmlns:a=\"urn:a\">" + pieces.notes + "</rdf:Description>"},
        {"the second description's and the first's last, with the blank before it",
         pieces.head + pieces.firstName + pieces.firstRest + pieces.title + pieces.firstClose + pieces.secondOpen +
             pieces.tail,
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" + pieces.subject +
             "</rdf:Description><rdf:Description rdf:about='' xmlns:a=\"urn:a\">" + pieces.count + pieces.notes +
             "</rdf:Description>"},
    };
    // The digest is over the extension alone, and the main packet then names it, so the expected
    // values are built in that order: extension, GUID, main packet. The limit given to splitXmp is
    // the length of the expected main packet, which makes the choice of properties exact. In the
    // first case that is 65 bytes under the whole packet, and moving the notes alone reaches it.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string extension = extensionHead + item.extensionBody + extensionTail;
        const std::string guid = detail::md5Hex(bytesOf(extension));
        std::string main = item.mainWithout;
        main.insert(pieces.head.size() + pieces.firstName.size(), note(guid));
        // The main packet fits exactly; one byte less takes more.
        SplitXmp split;
        ASSERT_TRUE(detail::splitXmp(packet, main.size(), split));
        EXPECT_EQ(split.main, main);
        EXPECT_EQ(split.extension, extension);
        EXPECT_EQ(split.guid, guid);
        SplitXmp smaller;
        // One byte less room and the next property from the end has to move too: in the first case
        // the 30 bytes of a:count join the notes, in the second the title follows the subject.
        ASSERT_TRUE(detail::splitXmp(packet, main.size() - 1, smaller));
        EXPECT_LT(smaller.main.size(), main.size());

        Metadata metadata = readBack(split);
        detail::joinExtendedXmp(metadata, main.size());
        // The join has to undo everything the split did: take the note out, and put each moved
        // element back into its own description at its old place, blanks included.
        EXPECT_EQ(textOf(metadata.xmp), packet);
        EXPECT_TRUE(metadata.extendedXmp.empty());
    }
}

TEST(ExtendedXmp, ANamespaceOfTheNoteAlreadyDeclaredIsNotDeclaredAgain)
{
    Pieces pieces;
    // The declaration stands on the first description, the very element that receives the note. A
    // second one there would be a duplicate attribute, which XML does not allow.
    pieces.firstRest = " xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\"" + pieces.firstRest;
    const std::string packet = pieces.packet();
    SplitXmp split;
    // The note without its namespace is 58 bytes.
    const std::size_t limit = packet.size() - pieces.notes.size() + 58;
    ASSERT_TRUE(detail::splitXmp(packet, limit, split));
    EXPECT_EQ(split.main.size(), limit);
    // The first and the last occurrence are the same, so there is one declaration. The next check
    // finds that declaration, which rules out that both searches came back empty.
    EXPECT_EQ(split.main.find("xmlns:xmpNote"), split.main.rfind("xmlns:xmpNote"));
    // The note comes before the declaration of its prefix. That is valid, since the order of
    // attributes has no meaning in XML.
    EXPECT_NE(split.main.find("<rdf:Description xmpNote:HasExtendedXMP=\"" + split.guid + "\" xmlns:xmpNote="),
              std::string::npos);
    Metadata metadata = readBack(split);
    detail::joinExtendedXmp(metadata, limit);
    EXPECT_EQ(textOf(metadata.xmp), packet);
}

TEST(ExtendedXmp, IsNotMadeWhereItCannotServe)
{
    const Pieces pieces;
    const std::string packet = pieces.packet();
    // Only the length of this text is used, so the note may stand at its end. The four property
    // elements are gone while both descriptions remain, which is the least a main packet can
    // shrink to; the case below allows one byte less.
    std::string everythingMoved = pieces.head + pieces.firstName + pieces.firstRest + pieces.firstClose +
                                  pieces.secondOpen + pieces.tail + note(std::string(32, '0'));
    std::string unclosed = packet;
    // Without this end tag the end of the description meets an a:count that is still open.
    unclosed.erase(unclosed.find("</a:count>"), std::strlen("</a:count>"));
    std::string named = packet;
    named.insert(pieces.head.size() + pieces.firstName.size(), note(std::string(32, 'F')));
    const struct {
        const char* name;
        std::string packet;
        std::size_t limit;
    } cases[] = {
        {"it fits as it is", packet, packet.size()},
        {"it does not fit with every property moved", packet, everythingMoved.size() - 1},
        {"it is not well nested", unclosed, unclosed.size() - 1},
        {"it names an extension already", named, named.size() - 1},
        {"it has no RDF", "<x:xmpmeta>" + std::string(200, ' ') + "</x:xmpmeta>", 100},
        {"it declares a document type", "<!DOCTYPE x>" + packet, packet.size() - 1},
    };
    for (const auto& item : cases) {
        SplitXmp split;
        EXPECT_FALSE(detail::splitXmp(item.packet, item.limit, split)) << item.name;
    }
}

// A packet as large as image editors' with their history and thumbnails, over several
// descriptions.
std::string largePacket()
{
    std::string packet = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n <rdf:RDF "
                         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
    for (int description = 0; description < 3; ++description) {
        const std::string prefix = "ns" + std::to_string(description);
        packet += "  <rdf:Description rdf:about=\"\" xmlns:" + prefix + "=\"urn:" + prefix + "\" " + prefix +
                  ":Label=\"set " + std::to_string(description) + "\">\n";
        for (int property = 0; property < 40; ++property) {
            std::string value;
            // The step of 7 shares no factor with 26, so a value runs through all the letters, and
            // its start shifts with the property and the description. Property 2 of description 1
            // starts at (2 * 3 + 1) % 26 = 7, an 'H', and goes on with 14, an 'O'.
            for (int index = 0; index < 2000; ++index)
                value += static_cast<char>('A' + (index * 7 + property * 3 + description) % 26);
            packet += "   <" + prefix + ":P" + std::to_string(property) + ">" + value + "</" + prefix + ":P" +
                      std::to_string(property) + ">\n";
        }
        packet += "  </rdf:Description>\n";
    }
    // Three descriptions of 40 values of 2000 letters give 240000 bytes before any markup. The run
    // of blanks is padding ahead of the closing instruction, outside x:xmpmeta, and must come back
    // as well.
    return packet + " </rdf:RDF>\n</x:xmpmeta>\n" + std::string(2000, ' ') + "\n<?xpacket end=\"w\"?>";
}

const char extensionName[] = "http://ns.adobe.com/xmp/extension/";
// A segment's two-byte length counts itself, which leaves 65535 - 2 = 65533 bytes of data. The
// name takes 28 characters and its NUL, so a main packet may have 65504 bytes.
constexpr std::size_t jpegXmpRoom = 65533 - sizeof "http://ns.adobe.com/xap/1.0/";

std::uint32_t big32(const Bytes& bytes, std::size_t at)
{
    // Most significant byte first: 00 01 00 00 gives 65536. The bytes are widened to unsigned
    // before the shift, as a byte of 128 or more shifted by 24 would not fit a signed int. Four
    // bytes must be there from the given position.
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8) |
           bytes[at + 3];
}

TEST(ExtendedXmp, ChunksJoinInAnyOrderAndOnlyWhenWholeAndUnchanged)
{
    const std::string packet = largePacket();
    SplitXmp split;
    ASSERT_TRUE(detail::splitXmp(packet, jpegXmpRoom, split));
    const Metadata read = readBack(split);
    // Three chunks are needed so that the one taken out below is a middle one, with the first and
    // the last still present. At least 240000 - 65504 = 174496 bytes of values must move, and a
    // chunk holds at most 65533 - 35 - 40 = 65458.
    ASSERT_GE(read.extendedXmp.size(), 3u);

    Metadata reversed = read;
    // Only the offset that each chunk states can now put the chunks in order.
    std::reverse(reversed.extendedXmp.begin(), reversed.extendedXmp.end());
    detail::joinExtendedXmp(reversed, jpegXmpRoom);
    EXPECT_EQ(textOf(reversed.xmp), packet);

    Metadata missing = read;
    missing.extendedXmp.erase(missing.extendedXmp.begin() + 1);
    Metadata changed = read;
    // One bit is flipped in the last byte of the data. The GUID, the length and the offsets still
    // agree, so only the digest over the joined extension can show the change.
    changed.extendedXmp[1].back() ^= 1;
    Metadata foreign = read;
    // 'X' is no hexadecimal digit, so this GUID cannot equal the one in the note. The chunk at
    // offset 0 is thereby lost to the extension.
    foreign.extendedXmp[0][0] = 'X';  // a chunk of another GUID
    for (Metadata* kept : {&missing, &changed, &foreign}) {
        const Metadata before = *kept;
        detail::joinExtendedXmp(*kept, jpegXmpRoom);
        // A failed join must be all or nothing: the main packet keeps its note and the chunks stay
        // as they were, in the same order.
        EXPECT_EQ(kept->xmp, before.xmp);
        EXPECT_EQ(kept->extendedXmp, before.extendedXmp);
    }
}

// The XMP segments of a JPEG file: the main packet and the extended payloads after the name.
struct JpegXmp {
    std::string main;
    std::vector<Bytes> extended;
};

JpegXmp xmpSegmentsOf(const std::string& path)
{
    RawJpeg raw;
    // The function returns a value, so a fatal assertion cannot be used here. After a failed read
    // the result is simply empty, and the callers' checks fail in turn.
    EXPECT_TRUE(readRawJpeg(path, raw));
    JpegXmp found;
    const char mainName[] = "http://ns.adobe.com/xap/1.0/";
    for (const JpegSegment& segment : raw.segments) {
        const auto named = [&](const char* name, std::size_t size) {
            // EXIF blocks use the same APP1 marker, so the name decides. Its NUL is compared too,
            // and the size is tested first so that memcmp does not read past a short segment.
            return segment.marker == 0xE1 && segment.data.size() >= size && std::memcmp(segment.data.data(), name, size) == 0;
        };
        if (named(mainName, sizeof mainName))
            found.main.assign(segment.data.begin() + sizeof mainName, segment.data.end());
        else if (named(extensionName, sizeof extensionName))
            found.extended.emplace_back(segment.data.begin() + sizeof extensionName, segment.data.end());
    }
    return found;
}

class LargeXmpThroughJpeg : public ::testing::TestWithParam<FileFormat> {};

TEST_P(LargeXmpThroughJpeg, ComesBackByteForByte)
{
    const FileFormat format = GetParam();
    const std::string packet = largePacket();
    ScratchFolder folder;
    const std::string source = folder.file(format == FileFormat::tiff ? "source.tif" : "source.png");
    const Document pixels = patternDocument(ImageMode::rgb, 8, 5, 4, 0, true);
    if (format == FileFormat::tiff) {
        RawTiff layout;
        layout.width = 5;
        layout.height = 4;
        layout.samplesPerPixel = 3;
        layout.photometric = PHOTOMETRIC_RGB;
        layout.xmp = bytesOf(packet);
        ASSERT_TRUE(writeRawTiff(source, layout, pixels.pixels));
    } else {
        RawPng layout;
        layout.width = 5;
        layout.height = 4;
        layout.colourType = 2;
        layout.texts = {{"XML:com.adobe.xmp", packet, true}};
        ASSERT_TRUE(writeRawPng(source, layout, pixels.pixels));
    }
    Document document;
    std::string error;
    ASSERT_TRUE(readImageFile(source, document, error)) << error;
    EXPECT_EQ(metadataNote(source, document, FileFormat::jpeg), "");
    const std::string jpeg = folder.file("through.jpg");
    ASSERT_TRUE(writeImageFile(jpeg, document, error)) << error;

    // As another reader takes it: a main packet that fits and names the digest of the extension,
    // which the chunks give whole, each stating the full length and its offset.
    const JpegXmp written = xmpSegmentsOf(jpeg);
    ASSERT_FALSE(written.main.empty());
    EXPECT_LE(written.main.size(), jpegXmpRoom);
    ASSERT_GE(written.extended.size(), 2u);
    std::string extension;
    // Every chunk repeats the 32 digits. Those of the first are the reference for the others, for
    // the digest and for the note.
    const std::string guid(written.extended[0].begin(), written.extended[0].begin() + 32);
    for (const Bytes& chunk : written.extended) {
        ASSERT_GT(chunk.size(), 40u);
        EXPECT_LE(chunk.size() + sizeof extensionName, 65533u);
        EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 32), guid);
        // The chunk header is 32 bytes of GUID, four of full length and four of offset, then the
        // data from byte 40. The offset must equal what has been gathered so far, so the chunks
        // have to lie in the file in order, without gap or overlap.
        EXPECT_EQ(big32(chunk, 36), extension.size());
        extension.append(chunk.begin() + 40, chunk.end());
    }
    EXPECT_EQ(big32(written.extended[0], 32), extension.size());
    EXPECT_EQ(detail::md5Hex(bytesOf(extension)), guid);
    EXPECT_NE(written.main.find("xmpNote:HasExtendedXMP=\"" + guid + "\""), std::string::npos);
    EXPECT_EQ(extension.find("HasExtendedXMP"), std::string::npos);
    // Together the parts are longer than the source, because the extension has its own wrapper and
    // descriptions and the main packet has the note.
    EXPECT_EQ(written.main.size() + extension.size() > packet.size(), true);

    // JPEG to JPEG keeps the segments; to TIFF and PNG the packet is the source's.
    Document again;
    ASSERT_TRUE(readImageFile(jpeg, again, error)) << error;
    EXPECT_EQ(textOf(again.metadata.xmp), packet);
    EXPECT_TRUE(again.metadata.extendedXmp.empty());
    EXPECT_EQ(metadataNote(jpeg, again, FileFormat::tiff), "");
    const std::string jpegAgain = folder.file("again.jpg");
    const std::string tiff = folder.file("back.tif");
    const std::string png = folder.file("back.png");
    ASSERT_TRUE(writeImageFile(jpegAgain, again, error)) << error;
    ASSERT_TRUE(writeImageFile(tiff, again, error)) << error;
    ASSERT_TRUE(writeImageFile(png, again, error)) << error;
    const JpegXmp rewritten = xmpSegmentsOf(jpegAgain);
    // The document read back holds one joined packet and no chunks, so the writer has to split it
    // anew. The same packet and the same room must give the same split, down to the GUID.
    EXPECT_EQ(rewritten.main, written.main);
    EXPECT_EQ(rewritten.extended, written.extended);
    RawTiffMetadata tiffMetadata;
    ASSERT_TRUE(readRawTiffMetadata(tiff, tiffMetadata));
    EXPECT_EQ(textOf(tiffMetadata.xmp), packet);
    std::vector<RawPngText> texts;
    ASSERT_TRUE(readRawPngTexts(png, texts));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, packet);
}

INSTANTIATE_TEST_SUITE_P(FromTiffAndPng, LargeXmpThroughJpeg, ::testing::Values(FileFormat::tiff, FileFormat::png),
                         [](const ::testing::TestParamInfo<FileFormat>& item) {
                             // The names become part of the test names, which googletest wants
                             // unique and made of letters, digits and underscores.
                             return item.param == FileFormat::tiff ? std::string("Tiff") : std::string("Png");
                         });

// A packet whose bulk is one description's attribute cannot be split: it is named and left out.
TEST(ExtendedXmp, APacketThatCannotBeSplitIsNamedAndLeftOut)
{
    Document document = patternDocument(ImageMode::rgb, 8, 5, 4, 0, true);
    // The attribute alone is 70000 bytes against a room of 65504. Moving a:short, the one property
    // element, cannot bring the main packet under the limit.
    const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                               "rdf:about=\"\" xmlns:a=\"urn:a\" a:notes=\"" +
                               std::string(70000, 'n') + "\"><a:short>1</a:short></rdf:Description></rdf:RDF></x:xmpmeta>";
    document.metadata.xmp = bytesOf(packet);
    EXPECT_EQ(metadataNote("big.tif", document, FileFormat::jpeg),
              "'big.tif' has an XMP packet of " + std::to_string(packet.size()) +
                  " bytes that a JPEG file cannot hold; it is left out");
    ScratchFolder folder;
    std::string error;
    // Leaving the packet out is no error: the file is written, and the loss shows only in the note
    // checked above.
    ASSERT_TRUE(writeImageFile(folder.file("out.jpg"), document, error)) << error;
    const JpegXmp written = xmpSegmentsOf(folder.file("out.jpg"));
    EXPECT_TRUE(written.main.empty());
    EXPECT_TRUE(written.extended.empty());
}

} // namespace
} // namespace maridex::editor
