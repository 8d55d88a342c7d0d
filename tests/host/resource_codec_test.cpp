// The resource encoding: the writer's bytes spelled out for a small list, round trips through the
// reader with nested lists and every padding length, and the reader's refusal of bytes whose
// counts or lengths do not fit.

#include "host/resource_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace maridex {
namespace {

// Pins down the byte format of nested property lists and what the reader accepts. A list is a
// count followed by its properties, each a key, an id, a length and data padded to four bytes, and
// a nested list is simply the data of one property. The writer tests compare bytes and read back
// what was written. The reader tests damage the output of smallResource, by cutting it short or
// replacing one word, and expect a refusal with an empty result.
constexpr MxFourCC keyKind = MX_FOURCC('k', 'i', 'n', 'd');
constexpr MxFourCC keyName = MX_FOURCC('n', 'a', 'm', 'e');
constexpr MxFourCC keyList = MX_FOURCC('h', 's', 't', 'm');
constexpr MxFourCC keyVersion = MX_FOURCC('v', 'e', 'r', 's');
constexpr MxFourCC keyBytes = MX_FOURCC('r', 'a', 'w', ' ');

// Several tests rely on the order and exact size of these properties: the byte table below, the
// indices top[0] to top[2] and the offsets of the corrupt words. A change here has to be carried
// through to each of them.
std::vector<std::uint8_t> smallResource()
{
    ResourceWriter writer;
    addFourCC(writer, keyKind, MX_FOURCC('8', 'B', 'F', 'M'));
    addText(writer, keyName, "abcde", 7);
    beginList(writer, keyList, -1);
    addValue(writer, keyVersion, 0x01020304u);
    endList(writer);
    return finishResource(writer);
}

TEST(ResourceWriter, WritesLittleEndianWordsAndPadsToFour)
{
    // A key is stored as a 32-bit number, low byte first, so 'kind' appears as d n i k, while text
    // keeps its order. The stored length leaves out the padding: 5 for "abcde", although it takes
    // 8 bytes. The list's length does include its own count word: 4 for the count, 12 for key, id
    // and length, 4 for the value, 20 in all.
    const std::vector<std::uint8_t> expected = {
        0x03, 0x00, 0x00, 0x00,                          // three properties
        'd', 'n', 'i', 'k', 0x00, 0x00, 0x00, 0x00,      // 'kind', id 0
        0x04, 0x00, 0x00, 0x00, 'M', 'F', 'B', '8',      // length 4, '8BFM'
        'e', 'm', 'a', 'n', 0x07, 0x00, 0x00, 0x00,      // 'name', id 7
        0x05, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'd',      // length 5, "abcde"
        'e', 0x00, 0x00, 0x00,                           // padding
        'm', 't', 's', 'h', 0xFF, 0xFF, 0xFF, 0xFF,      // 'hstm', id -1
        0x14, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // length 20, one property
        's', 'r', 'e', 'v', 0x00, 0x00, 0x00, 0x00,      // 'vers', id 0
        0x04, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01,  // length 4, 0x01020304
    };
    EXPECT_EQ(smallResource(), expected);
}

TEST(ResourceWriter, RoundTripsNestedListsTextsValuesAndBytes)
{
    ResourceWriter writer;
    // Lengths 0 to 5 need 0, 3, 2, 1, 0 and 3 bytes of padding, so each possible padding occurs.
    // The id repeats the length so that the reading side can tell the entries apart.
    for (std::size_t length = 0; length <= 5; ++length)
        addText(writer, keyName, std::string("hello").substr(0, length), static_cast<std::int32_t>(length));
    // Six texts come first, so this list is top[6] and the one left open is top[7].
    beginList(writer, keyList);
    const std::uint32_t pair[] = {2000000, 7};
    addValues(writer, keyVersion, pair);
    beginList(writer, keyList, 3);
    const std::uint8_t raw[] = {0x80, 0x00, 0x01};
    addBytes(writer, keyBytes, raw);
    endList(writer);
    beginList(writer, keyList, 4);  // stays empty
    endList(writer);
    endList(writer);
    beginList(writer, keyList, 5);  // left open: finishResource ends it
    addValue(writer, keyVersion, 0xFFFFFFFFu);
    const std::vector<std::uint8_t> bytes = finishResource(writer);
    ASSERT_EQ(bytes.size() % 4, 0u);

    std::vector<ResourceProperty> top;
    ASSERT_TRUE(readPropertyList(bytes, top));
    ASSERT_EQ(top.size(), 8u);
    for (std::size_t length = 0; length <= 5; ++length) {
        std::string_view text;
        EXPECT_EQ(top[length].key, keyName);
        EXPECT_EQ(top[length].id, static_cast<std::int32_t>(length));
        ASSERT_TRUE(readText(top[length], text));
        EXPECT_EQ(text, std::string("hello").substr(0, length));
    }

    std::vector<ResourceProperty> outer;
    ASSERT_TRUE(readNestedList(top[6], outer));
    ASSERT_EQ(outer.size(), 3u);
    std::vector<std::uint32_t> values;
    ASSERT_TRUE(readValues(outer[0], values));
    EXPECT_EQ(values, (std::vector<std::uint32_t>{2000000, 7}));

    std::vector<ResourceProperty> inner;
    ASSERT_TRUE(readNestedList(outer[1], inner));
    EXPECT_EQ(outer[1].id, 3);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].key, keyBytes);
    // Three bytes come back although four were stored, which shows that the padding is not handed
    // out as data.
    EXPECT_EQ(std::vector<std::uint8_t>(inner[0].data.begin(), inner[0].data.end()), (std::vector<std::uint8_t>{0x80, 0x00, 0x01}));

    // An empty list still has data, the count word 0, and reading it succeeds.
    std::vector<ResourceProperty> empty;
    ASSERT_TRUE(readNestedList(outer[2], empty));
    EXPECT_TRUE(empty.empty());

    std::vector<ResourceProperty> leftOpen;
    ASSERT_TRUE(readNestedList(top[7], leftOpen));
    std::uint32_t value = 0;
    ASSERT_EQ(leftOpen.size(), 1u);
    ASSERT_TRUE(readValue(leftOpen[0], value));
    EXPECT_EQ(value, 0xFFFFFFFFu);

    EXPECT_EQ(findProperty(top, keyList), &top[6]);
    // The 7 is a position to search from, not an id: top[7] carries id 5.
    EXPECT_EQ(findProperty(top, keyList, 7), &top[7]);
    EXPECT_EQ(findProperty(top, keyKind), nullptr);
}

TEST(ResourceWriter, TypedReadsRefuseTheWrongLength)
{
    const std::vector<std::uint8_t> bytes = smallResource();
    std::vector<ResourceProperty> top;
    ASSERT_TRUE(readPropertyList(bytes, top));
    std::uint32_t value = 0;
    std::vector<std::uint32_t> values;
    EXPECT_FALSE(readValue(top[1], value));   // five bytes of text
    // Five bytes are not a whole number of 32-bit words, so the read fails instead of returning
    // the first word alone.
    EXPECT_FALSE(readValues(top[1], values));
    EXPECT_TRUE(readFourCC(top[0], value));
    EXPECT_EQ(value, MX_FOURCC('8', 'B', 'F', 'M'));
}

TEST(ResourceReader, RefusesEveryTruncation)
{
    const std::vector<std::uint8_t> bytes = smallResource();
    std::vector<ResourceProperty> properties;
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        // A copy of exactly `length` bytes, so that the sanitizer sees any read beyond it.
        const std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(readPropertyList(truncated, properties)) << "length " << length;
        // Nothing partial is kept: the first 40 bytes hold two complete properties, but the count
        // promises three, so the result stays empty.
        EXPECT_TRUE(properties.empty());
    }
}

// The length 0xFFFFFFFD needs 3 bytes of padding, and in 32 bits the sum wraps to 0. No data bytes
// follow the header, so a wrapped sum would seem to fit exactly.
TEST(ResourceReader, RefusesALengthThatWrapsWithItsPadding)
{
    // One property, the last bytes of the list, whose length plus padding is 2^32.
    const std::vector<std::uint8_t> bytes = {
        0x01, 0x00, 0x00, 0x00, 'y', 'e', 'k', 'k', 0x00, 0x00, 0x00, 0x00, 0xFD, 0xFF, 0xFF, 0xFF,
    };
    std::vector<ResourceProperty> properties;
    EXPECT_FALSE(readPropertyList(bytes, properties));
}

struct CorruptWord {
    const char* what;
    std::size_t offset;  // of the word replaced in smallResource()
    std::uint32_t word;
    bool nested;         // the fault shows only when the nested list is read
};

class ResourceReaderCorrupt : public ::testing::TestWithParam<CorruptWord> {};

TEST_P(ResourceReaderCorrupt, RefusesCountsAndLengthsThatDoNotFit)
{
    const CorruptWord& corrupt = GetParam();
    std::vector<std::uint8_t> bytes = smallResource();
    // The word is written low byte first, as the format stores it: 21 becomes 15 00 00 00 in
    // hexadecimal.
    for (int index = 0; index < 4; ++index)
        bytes[corrupt.offset + index] = static_cast<std::uint8_t>(corrupt.word >> (8 * index));

    std::vector<ResourceProperty> top;
    const bool topRead = readPropertyList(bytes, top);
    // Reading the top level does not look inside nested lists. A wrong count or length in there
    // goes unnoticed until that list is opened, provided the list's own length still fits.
    if (!corrupt.nested) {
        EXPECT_FALSE(topRead);
        EXPECT_TRUE(top.empty());
        return;
    }
    // Has to stop the test on failure, since top[2] below exists only after a successful read.
    ASSERT_TRUE(topRead);
    std::vector<ResourceProperty> nested;
    EXPECT_FALSE(readNestedList(top[2], nested));
}

// Offsets in smallResource(): count 0, 'kind' length 12, 'name' length 28, 'hstm' length 48,
// nested count 52, 'vers' length 64.
const CorruptWord corruptWords[] = {
    {"countTooLarge", 0, 4, false},
    {"countHuge", 0, 0xFFFFFFFFu, false},
    {"countTooSmallLeavesBytesOver", 0, 2, false},
    {"lengthOneTooLong", 12, 5, false},
    {"lengthHuge", 12, 0xFFFFFFFFu, false},
    {"lengthWrapsWithPadding", 28, 0xFFFFFFFDu, false},
    {"paddedLengthPastTheEnd", 48, 21, false},
    {"nestedLengthShort", 48, 16, false},
    {"nestedCountTooLarge", 52, 2, true},
    {"nestedCountHuge", 52, 0x80000000u, true},
    {"nestedCountZeroLeavesBytesOver", 52, 0, true},
    {"innerLengthPastNestedEnd", 64, 8, true},
};

// Two rows show how the bounds work. A list length of 21 pads to 24 with only 20 bytes left, and a
// length of 16 leaves four bytes over after the last property. Both are refused at the top level,
// because the properties must use up the bytes exactly.
INSTANTIATE_TEST_SUITE_P(Table, ResourceReaderCorrupt, ::testing::ValuesIn(corruptWords),
                         [](const ::testing::TestParamInfo<CorruptWord>& corrupt) { return std::string(corrupt.param.what); });

}  // namespace
}  // namespace maridex
