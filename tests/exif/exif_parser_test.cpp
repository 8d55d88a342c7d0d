// The directory parser on small blocks built here: finding the header, the directories, the
// values in both byte orders, and the log of what went wrong.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "exif/exif_parser.h"
#include "tests/support/tiff_blocks.h"

namespace maridex {
namespace {

using test_support::ascii;
using test_support::Bytes;
using test_support::concatenate;
using test_support::exifPayload;
using test_support::Field;
using test_support::pointing;
using test_support::put16;
using test_support::put32;
using test_support::rational;
using test_support::segment;
using test_support::tiffBlock;

// Lets the smart pointer hand the parser back through freeExifParser instead of delete, so the
// release stays paired with createExifParser even when a failed ASSERT leaves a test early.
struct ParserDeleter {
    void operator()(ExifParser* parser) const { freeExifParser(parser); }
};
using Parsed = std::unique_ptr<ExifParser, ParserDeleter>;

// The caller keeps the block alive while it uses the result, because several tests compare
// parser->base with addresses inside that same block. Null filters mean that no tag is filtered
// out.
Parsed parse(const Bytes& block, const std::uint16_t* const* filters = nullptr)
{
    return Parsed(createExifParser(block.data(), static_cast<std::int32_t>(block.size()), filters));
}

// Flattens the linked list in list order, which is newest first, so index 0 is the tag that was
// read last. The pointers still belong to the parser and end with it.
std::vector<const ExifTag*> list(const ExifTag* head)
{
    std::vector<const ExifTag*> tags;
    for (; head != nullptr; head = head->next)
        tags.push_back(head);
    return tags;
}

// The counter goes on past the number of slots, so the loop is bounded by both. After a wrap the
// texts come in slot order, which is no longer the order in which they were logged.
std::vector<std::string> log(const char (&slots)[exifLogSlots][exifMessageBytes], std::int32_t count)
{
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < count && i < exifLogSlots; ++i)
        texts.emplace_back(slots[i]);
    return texts;
}

// Returns the first match from the head. With duplicates that is the one that stands last in the
// directory, since newer tags are put in front.
const ExifTag* find(const ExifTag* head, std::uint16_t tag)
{
    for (; head != nullptr; head = head->next)
        if (head->tag == tag)
            return head;
    return nullptr;
}

// Builds the expected text at run time, because the message holds real memory addresses that
// differ between runs. Offset 100000 with length 2 gives the range base+100000 to base+100002,
// followed by the bounds of the whole structure.
std::string boundsWarning(const ExifParser& parser, std::uint64_t offset, std::uint64_t length)
{
    // The %llx conversions need unsigned long long arguments, so the address is widened once here
    // and the sums below stay in that type.
    const auto base = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(parser.base));
    char text[exifMessageBytes];
    std::snprintf(text, sizeof text, "Accessing non valid memory %llx - %llx (%llx - %llx)", base + offset,
                  base + offset + length, base, base + static_cast<unsigned long long>(parser.size));
    return text;
}

const Bytes cameraTiff = tiffBlock(false, {ascii(271, "Canon"), ascii(272, "Canon EOS 40D")});

TEST(ExifParserLocate, ByteScanFindsTheHeaderAfterTheExifPrefix)
{
    const Bytes block = exifPayload(cameraTiff);
    const Parsed parser = parse(block);
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->errorCount, 0);
    // The structure starts after the six bytes of the Exif prefix, and the offsets stored in
    // directories count from there, not from the start of the block.
    EXPECT_EQ(parser->base, block.data() + 6);
    EXPECT_EQ(parser->size, static_cast<std::int32_t>(block.size() - 6));
    EXPECT_EQ(parser->fileOrder, exifOrderLittle);
    ASSERT_NE(find(parser->mainTags, 271), nullptr);
    EXPECT_STREQ(tagText(find(parser->mainTags, 271)), "Canon");
}

TEST(ExifParserLocate, JpegScanPassesOverAnXmpApp1ToTheExifSegment)
{
    // The XMP packet holds a TIFF header of its own, which a byte scan would take first.
    Bytes xmp{'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'x', 'm', 'p', 0, 'M', 'M', 0, 42, 0, 0, 0, 8};
    // An ordinary APP0 comes first, so the scan has to step over a segment by its length before it
    // meets any APP1.
    const Bytes app0 = segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    const Bytes xmpSegment = segment(0xE1, xmp);
    const Bytes exifSegment = segment(0xE1, exifPayload(cameraTiff));
    const Bytes block = concatenate({{0xFF, 0xD8}, app0, xmpSegment, exifSegment, segment(0xDB, Bytes(65, 1)), {0xFF, 0xD9}});
    const Parsed parser = parse(block);
    // Adds up the start marker (2), the two earlier segments, the marker and length of the EXIF
    // segment (4) and its prefix (6). With payloads of 14 and 22 bytes that is 2 + 18 + 26 + 4 + 6
    // = 56, whereas the header inside the XMP packet lies at 38.
    const std::size_t tiffAt = 2 + app0.size() + xmpSegment.size() + 4 + 6;
    EXPECT_EQ(parser->errorCount, 0);
    EXPECT_EQ(parser->base, block.data() + tiffAt);
    // A structure found through its segment ends with that segment, so the table and the end
    // marker behind it are outside the readable range.
    EXPECT_EQ(parser->size, static_cast<std::int32_t>(cameraTiff.size()));
    EXPECT_STREQ(tagText(find(parser->mainTags, 272)), "Canon EOS 40D");
}

TEST(ExifParserLocate, QuantisationTableEndsTheJpegScanAndTheByteScanSearchesFromTheStart)
{
    const Bytes exifSegment = segment(0xE1, exifPayload(cameraTiff));
    // Placed before the EXIF segment on purpose: the JPEG scan gives up at this marker and so does
    // not reach the APP1 behind it.
    const Bytes dqt = segment(0xDB, Bytes(65, 1));
    const Bytes block = concatenate({{0xFF, 0xD8}, dqt, exifSegment, {0xFF, 0xD9}});
    const Parsed parser = parse(block);
    // The 65 table bytes make a segment of 69, so the header lies at 2 + 69 + 4 + 6 = 81.
    const std::size_t tiffAt = 2 + dqt.size() + 4 + 6;
    EXPECT_EQ(parser->errorCount, 0);
    EXPECT_EQ(parser->base, block.data() + tiffAt);
    // Found by the byte scan, the structure runs to the end of the block, not of the segment.
    EXPECT_EQ(parser->size, static_cast<std::int32_t>(block.size() - tiffAt));
    EXPECT_STREQ(tagText(find(parser->mainTags, 271)), "Canon");
}

// One malformed input with the complete list of errors it must log, in order. The name becomes
// part of the test's name, so it has to be unique and made of letters and digits.
struct BrokenBlock {
    const char* name;
    Bytes block;
    std::vector<std::string> errors;
};

class ExifParserBrokenBlocks : public ::testing::TestWithParam<BrokenBlock> {};

TEST_P(ExifParserBrokenBlocks, LogTheirErrorsAndKeepNothing)
{
    const Parsed parser = parse(GetParam().block);
    // A block that cannot be parsed still yields a parser object, since the object is what carries
    // the errors. Failure shows in errorCount, not in a null pointer.
    ASSERT_NE(parser, nullptr);
    // Compares the whole list, so an additional or reordered message fails as well as a missing
    // one.
    EXPECT_EQ(log(parser->errors, parser->errorCount), GetParam().errors);
    EXPECT_EQ(parser->mainTags, nullptr);
    EXPECT_EQ(parser->exifTags, nullptr);
}

// Makes a little-endian header whose IFD0 starts at offset 8 and claims the given number of
// entries, with room for exactly one. A count of 2 needs the block to reach 8 + 2 + 24 = 34 bytes,
// but it ends at 22.
Bytes withCount(std::uint16_t entries)
{
    Bytes block{'I', 'I', 42, 0, 8, 0, 0, 0};
    put16(block, entries, false);
    block.resize(block.size() + 12, 0);
    return block;
}

// Two paths show in the messages. Once an APP1 with the Exif prefix is found, a bad header inside
// it is final and the byte scan is not tried. If the JPEG scan itself fails, the byte scan runs
// and reports that no start was found. The IFD0 offset 0xFFFFFFF0 would be -16 as a signed number
// and must not pass as a place before the block.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ExifParserBrokenBlocks,
    ::testing::Values(
        BrokenBlock{"ThreeBytes", {'I', 'I', 42}, {"Not enough space for TIFF endian header"}},
        BrokenBlock{"Empty", {}, {"Not enough space for TIFF endian header"}},
        BrokenBlock{"NoHeader", Bytes(64, 'x'), {"Could not find start of TIFF file"}},
        // A header in the last three bytes has no room for itself and is not taken.
        BrokenBlock{"HeaderAtTheVeryEnd", {'x', 'x', 'x', 'I', 'I', 42}, {"Could not find start of TIFF file"}},
        BrokenBlock{"NoIfd0Offset", {'M', 'M', 0, 42, 0, 0}, {"Not enough space for TIFF IFD0 offset"}},
        BrokenBlock{"Ifd0OffsetPastTheEnd", {'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0xFF},
                    {"Faulty address to beginning of IFD", "Problems parse TIFF main directory"}},
        BrokenBlock{"EntriesPastTheEnd", withCount(2),
                    {"Faulty address at end of IFD", "Problems parse TIFF main directory"}},
        BrokenBlock{"ExifSegmentWithoutTiffHeader",
                    concatenate({{0xFF, 0xD8}, segment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0, 0, 0, 0})}),
                    {"Unknown tiff endian"}},
        BrokenBlock{"ExifSegmentTooShortForAHeader",
                    concatenate({{0xFF, 0xD8}, segment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'I', 'I'})}),
                    {"Not enough space for TIFF endian header"}},
        // A segment length running past the block fails the JPEG scan; nothing else holds a header.
        BrokenBlock{"SegmentLongerThanTheBlock", {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f', 0, 0},
                    {"Could not find start of TIFF file"}}),
    [](const ::testing::TestParamInfo<BrokenBlock>& param) { return std::string(param.param.name); });

// A directory with zero entries is valid. Null lists alone therefore do not tell an empty file
// from a broken one; the error count does.
TEST(ExifParserDirectories, EmptyIfd0SucceedsWithNothingKept)
{
    const Parsed parser = parse(tiffBlock(true, {}));
    EXPECT_EQ(parser->errorCount, 0);
    EXPECT_EQ(parser->warningCount, 0);
    EXPECT_EQ(parser->mainTags, nullptr);
    EXPECT_EQ(parser->exifTags, nullptr);
}

// Tags are linked in at the head, so the list runs backwards through the directory and a repeated
// tag does not replace the earlier one. A search from the head meets "Second" before "First".
TEST(ExifParserDirectories, DuplicateTagsAreBothKeptNewestFirst)
{
    const Parsed parser = parse(tiffBlock(false, {ascii(271, "First"), ascii(272, "Model"), ascii(271, "Second")}));
    const std::vector<const ExifTag*> tags = list(parser->mainTags);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_STREQ(tagText(tags[0]), "Second");
    EXPECT_STREQ(tagText(tags[1]), "Model");
    EXPECT_STREQ(tagText(tags[2]), "First");
}

TEST(ExifParserDirectories, FiltersKeepOnlyTheirTagsAndTheExifPointerIsFollowedAnyway)
{
    const Bytes block = tiffBlock(false, {ascii(271, "Make"), ascii(305, "Software"), ascii(272, "Model")},
                                  {rational(37386, 35, 1, false), rational(33434, 1, 250, false)});
    // A filter is a list of tag numbers ended by 0. Without the terminator the parser could not
    // tell where the list stops.
    constexpr std::uint16_t main[] = {271, 0};
    constexpr std::uint16_t exif[] = {37386, 0};
    // The first list applies to IFD0 and the second to the EXIF directory; swapping them would
    // drop the tags wanted here.
    const std::uint16_t* const filters[2] = {main, exif};
    const Parsed parser = parse(block, filters);
    // Tag 34665, the EXIF pointer, is not in the filter and so is not kept, yet the EXIF list
    // below is filled. Following the pointer does not depend on keeping it.
    ASSERT_EQ(list(parser->mainTags).size(), 1u);
    EXPECT_STREQ(tagText(parser->mainTags), "Make");
    ASSERT_EQ(list(parser->exifTags).size(), 1u);
    EXPECT_EQ(parser->exifTags->tag, 37386);

    // Without filters every tag is kept, the EXIF pointer among them.
    const Parsed everything = parse(block);
    // Three given fields plus the pointer that the block builder adds when there are EXIF fields.
    EXPECT_EQ(list(everything->mainTags).size(), 4u);
    EXPECT_EQ(list(everything->exifTags).size(), 2u);
}

// Failure of the second directory is milder than failure of the first: the faulty address counts
// as an error, but the closing message is a warning and the tags already read from IFD0 remain.
TEST(ExifParserDirectories, ExifPointerPastTheEndKeepsIfd0AndFailsTheExifDirectory)
{
    const Bytes block = tiffBlock(false, {ascii(271, "Canon"), pointing(34665, 4, 1, 100000, false)});
    const Parsed parser = parse(block);
    EXPECT_EQ(parser->errorCount, 1);
    EXPECT_STREQ(parser->errors[0], "Faulty address to beginning of IFD");
    ASSERT_EQ(parser->warningCount, 2);
    // The length is 2 because the first thing read at a directory's address is its 16-bit entry
    // count.
    EXPECT_EQ(parser->warnings[0], boundsWarning(*parser, 100000, 2));
    EXPECT_STREQ(parser->warnings[1], "Problems parsing EXIF directory");
    EXPECT_STREQ(tagText(find(parser->mainTags, 271)), "Canon");
    EXPECT_EQ(parser->exifTags, nullptr);
}

// Offset 8 is where IFD0 begins, so following this pointer would parse the same directories again,
// round and round. Inside the EXIF directory the pointer is kept as an ordinary tag.
TEST(ExifParserDirectories, ExifDirectoryDoesNotFollowFurtherPointers)
{
    // An EXIF pointer inside the EXIF directory pointing back at IFD0 is not followed.
    const Parsed parser = parse(tiffBlock(false, {ascii(271, "Canon")}, {pointing(34665, 4, 1, 8, false)}));
    EXPECT_EQ(parser->errorCount, 0);
    EXPECT_EQ(list(parser->mainTags).size(), 2u);
    EXPECT_EQ(list(parser->exifTags).size(), 1u);
}

// The terminating NUL counts towards the length: "Abc" is 4 bytes and fits the entry's value
// field, while "Abcd" is 5 and has to go to the data area.
TEST(ExifParserValues, AsciiOfFourBytesLiesInTheEntryAndOfFiveBytesAtItsOffset)
{
    const Bytes block = tiffBlock(false, {ascii(271, "Abc"), ascii(272, "Abcd")});
    const Parsed parser = parse(block);
    const ExifTag* four = find(parser->mainTags, 271);
    const ExifTag* five = find(parser->mainTags, 272);
    ASSERT_NE(four, nullptr);
    ASSERT_NE(five, nullptr);
    // Zero marks a value held in the entry itself. It cannot be confused with a real offset, since
    // the TIFF header occupies the start of the structure.
    EXPECT_EQ(four->valueOffset, 0u);
    EXPECT_EQ(four->byteLength, 4u);
    EXPECT_STREQ(tagText(four), "Abc");
    EXPECT_NE(five->valueOffset, 0u);
    EXPECT_EQ(std::memcmp(block.data() + five->valueOffset, "Abcd", 5), 0);
    EXPECT_STREQ(tagText(five), "Abcd");
}

TEST(ExifParserValues, CountZeroGivesAnEmptyValue)
{
    const Parsed parser = parse(tiffBlock(false, {Field{271, 2, 0, {}}, Field{37386, 5, 0, {}}}));
    ASSERT_EQ(list(parser->mainTags).size(), 2u);
    // A value that no field holds, used to show that a failed tagNumber leaves its output alone.
    double number = -1.0;
    for (const ExifTag* tag : list(parser->mainTags)) {
        EXPECT_EQ(tag->byteLength, 0u);
        EXPECT_EQ(tagText(tag), nullptr);
        // With a count of 0, even index 0 is out of range, whatever the type.
        EXPECT_FALSE(tagNumber(tag, 0, &number));
    }
    EXPECT_EQ(number, -1.0);
}

// Text needs both type 2 and a NUL as its last byte. The first field has the type without the NUL,
// the second the NUL without the type, so neither may reach a caller as a C string.
TEST(ExifParserValues, TextWithoutTerminatingNulOrOfAnotherTypeIsNoText)
{
    const Parsed parser = parse(tiffBlock(false, {Field{271, 2, 5, {'C', 'a', 'n', 'o', 'n'}},
                                                  Field{272, 7, 4, {'A', 'b', 'c', 0}}}));
    EXPECT_EQ(tagText(find(parser->mainTags, 271)), nullptr);
    EXPECT_EQ(tagText(find(parser->mainTags, 272)), nullptr);
}

TEST(ExifParserValues, ModelRunningPastTheEndIsSkippedWithTheBoundsWarning)
{
    Bytes block = tiffBlock(false, {ascii(271, "Canon"), ascii(272, "Canon EOS 40D")});
    block.resize(block.size() - 4);   // cut the end off the Model text in the data area
    const Parsed parser = parse(block);
    ASSERT_EQ(parser->warningCount, 2);
    EXPECT_EQ(std::string(parser->warnings[0]).rfind("Accessing non valid memory ", 0), 0u);
    // The tag number is printed in hexadecimal: 0x110 is 272. A value out of bounds logs two
    // warnings, the range first and then the skipped tag, and parsing goes on with the next entry.
    EXPECT_STREQ(parser->warnings[1], "Faulty data address - Skipping tag 110");
    EXPECT_EQ(parser->errorCount, 0);
    EXPECT_EQ(find(parser->mainTags, 272), nullptr);
    EXPECT_STREQ(tagText(find(parser->mainTags, 271)), "Canon");
}

// The sizes are chosen to wrap in 32 bits: 8 + 0xFFFFFFFF becomes 7, and 0x40000000 doubles of 8
// bytes become 0. Either result would look as if it fitted the block, so the check has to work on
// wider numbers.
TEST(ExifParserValues, HugeCountsAndOffsetsAreSkippedNotRead)
{
    const Parsed parser = parse(tiffBlock(false, {pointing(271, 2, 0xFFFFFFFFu, 8, false),
                                                  pointing(272, 12, 0x40000000u, 0xFFFFFFF0u, false),
                                                  pointing(273, 99, 1, 0, false)}));
    EXPECT_EQ(parser->errorCount, 0);
    EXPECT_EQ(parser->mainTags, nullptr);
    // Two warnings for each of the two bad ranges and one for type 99, which is refused before any
    // address is checked.
    ASSERT_EQ(parser->warningCount, 5);
    EXPECT_STREQ(parser->warnings[1], "Faulty data address - Skipping tag 10f");
    EXPECT_STREQ(parser->warnings[3], "Faulty data address - Skipping tag 110");
    EXPECT_STREQ(parser->warnings[4], "Skipping faulty tag <111>");
}

// Eleven entries, tags 0x100 to 0x10A, have a type the parser does not accept, and each logs one
// warning. The log has ten slots and is used as a ring, so the last warning overwrites the one for
// 0x100 in slot 0.
TEST(ExifParserLog, EleventhWarningTakesTheFirstSlot)
{
    std::vector<Field> fields;
    for (std::uint16_t tag = 0x100; tag < 0x10B; ++tag)
        fields.push_back(Field{tag, 13, 1, {0, 0, 0, 0}});
    const Parsed parser = parse(tiffBlock(false, fields));
    // The count is the number of warnings ever logged, not the number still stored. Code that
    // walks the slots has to cap it.
    EXPECT_EQ(parser->warningCount, 11);
    EXPECT_STREQ(parser->warnings[0], "Skipping faulty tag <10a>");
    EXPECT_STREQ(parser->warnings[1], "Skipping faulty tag <101>");
    // The newest message is worked out from the count. Taking the last slot of the array would
    // give the one for 0x109.
    EXPECT_STREQ(lastExifWarning(parser.get()), "Skipping faulty tag <10a>");
    EXPECT_EQ(lastExifError(parser.get()), nullptr);
}

// One value of each numeric type, written in either byte order, read back as a double.
struct NumberCase {
    const char* name;
    std::uint16_t type;
    Bytes little;   // the value's bytes in little-endian order, unit by unit
    // The size of the piece whose bytes are swapped as one. For rationals it is 4, not 8, because
    // numerator and denominator are swapped separately and keep their places.
    std::uint32_t unitBytes;
    // Each expected value is exact in binary, so the test can compare with equality instead of a
    // tolerance.
    double expected;
};

// Reverses the bytes within each unit but not the units themselves. The short 34 12 becomes 12 34,
// and the rational 50/1 becomes 00 00 00 32, 00 00 00 01.
Bytes inOrder(const NumberCase& number, bool big)
{
    Bytes out = number.little;
    if (big)
        for (std::size_t unit = 0; unit < out.size(); unit += number.unitBytes)
            std::reverse(out.begin() + static_cast<std::ptrdiff_t>(unit),
                         out.begin() + static_cast<std::ptrdiff_t>(unit + number.unitBytes));
    return out;
}

// Copies the bytes in the machine's own order. The table takes them as little-endian, so the
// floating-point cases presume a little-endian machine.
Bytes doubleBytes(double value)
{
    Bytes out(8);
    std::memcpy(out.data(), &value, 8);
    return out;
}

Bytes floatBytes(float value)
{
    Bytes out(4);
    std::memcpy(out.data(), &value, 4);
    return out;
}

class ExifParserNumbers : public ::testing::TestWithParam<std::tuple<NumberCase, bool>> {};

TEST_P(ExifParserNumbers, ReadInEitherByteOrder)
{
    const auto& [number, big] = GetParam();
    const Bytes value = inOrder(number, big);
    // The count is in values, not units, and a rational takes two units: 8 bytes / 4 / 2 = 1,
    // while a short gives 2 / 2 / 1 = 1.
    const std::uint32_t count = static_cast<std::uint32_t>(value.size() / number.unitBytes) /
                                (number.type == 5 || number.type == 10 ? 2 : 1);
    const Parsed parser = parse(tiffBlock(big, {Field{37386, number.type, count, value}}));
    ASSERT_EQ(parser->errorCount, 0);
    ASSERT_NE(parser->mainTags, nullptr);
    double read = 0.0;
    ASSERT_TRUE(tagNumber(parser->mainTags, 0, &read));
    EXPECT_EQ(read, number.expected);
    // The count is also the first index past the end, which must be refused.
    EXPECT_FALSE(tagNumber(parser->mainTags, count, &read));
}

// Eleven values in two byte orders make 22 tests. Several values have the top bit set, so that
// reading with the wrong signedness shows: 0x80000000 must be 2147483648 as a long, and 0xFE must
// be -2 as a signed byte.
INSTANTIATE_TEST_SUITE_P(
    Types, ExifParserNumbers,
    ::testing::Combine(
        ::testing::Values(NumberCase{"Byte", 1, {200}, 1, 200.0}, NumberCase{"SignedByte", 6, {0xFE}, 1, -2.0},
                          NumberCase{"Short", 3, {0x34, 0x12}, 2, 4660.0},
                          NumberCase{"SignedShort", 8, {0xFE, 0xFF}, 2, -2.0},
                          NumberCase{"Long", 4, {0x00, 0x00, 0x00, 0x80}, 4, 2147483648.0},
                          NumberCase{"SignedLong", 9, {0xF6, 0xFF, 0xFF, 0xFF}, 4, -10.0},
                          NumberCase{"Rational", 5, {50, 0, 0, 0, 1, 0, 0, 0}, 4, 50.0},
                          NumberCase{"RationalTenths", 5, {240, 0, 0, 0, 10, 0, 0, 0}, 4, 24.0},
                          NumberCase{"SignedRational", 10, {0xFD, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}, 4, -1.5},
                          NumberCase{"Float", 11, floatBytes(0.25f), 4, 0.25},
                          NumberCase{"Double", 12, doubleBytes(-3.125), 8, -3.125}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<NumberCase, bool>>& param) {
        return std::string(std::get<0>(param.param).name) + (std::get<1>(param.param) ? "BigEndian" : "LittleEndian");
    });

// Stored values are already converted, so code that reads tag->value directly must not swap again.
// The file holds 00 00 00 32 for the numerator, and the copy here is simply 50.
TEST(ExifParserValues, BigEndianRationalFiftyOverOneReadsFiftyWithUnitsInMachineOrder)
{
    const Parsed parser = parse(tiffBlock(true, {}, {rational(37386, 50, 1, true)}));
    ASSERT_NE(parser->exifTags, nullptr);
    std::uint32_t units[2];
    std::memcpy(units, parser->exifTags->value, sizeof units);
    EXPECT_EQ(units[0], 50u);
    EXPECT_EQ(units[1], 1u);
    double value = 0.0;
    ASSERT_TRUE(tagNumber(parser->exifTags, 0, &value));
    EXPECT_EQ(value, 50.0);
}

// A zero denominator is not an error for tagNumber: it returns true with infinity for 5/0 and NaN
// for 0/0. Callers that need a finite number have to test for it themselves.
TEST(ExifParserValues, ZeroDenominatorFollowsIeeeDivision)
{
    const Parsed parser = parse(tiffBlock(false, {rational(37386, 5, 0, false), rational(37377, 0, 0, false)}));
    double value = 0.0;
    ASSERT_TRUE(tagNumber(find(parser->mainTags, 37386), 0, &value));
    EXPECT_EQ(value, std::numeric_limits<double>::infinity());
    ASSERT_TRUE(tagNumber(find(parser->mainTags, 37377), 0, &value));
    EXPECT_TRUE(std::isnan(value));
}

// Digits in a text are not parsed, and a byte of type 7 has no numeric meaning even though it
// would fit a number. The output stays untouched in both cases.
TEST(ExifParserValues, TextAndUndefinedHaveNoNumber)
{
    const Parsed parser = parse(tiffBlock(false, {ascii(271, "35"), Field{272, 7, 1, {35}}}));
    double value = -1.0;
    EXPECT_FALSE(tagNumber(find(parser->mainTags, 271), 0, &value));
    EXPECT_FALSE(tagNumber(find(parser->mainTags, 272), 0, &value));
    EXPECT_EQ(value, -1.0);
}

}  // namespace
}  // namespace maridex
