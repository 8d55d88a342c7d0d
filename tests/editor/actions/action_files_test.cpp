// Action files: a step written and read back unchanged, the strict JSON underneath, and
// malformed files refused with the line and the reason.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "editor/actions/action_files.h"
#include "editor/host/json_text.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace maridex::editor {
namespace {

// Checks action files from both ends: a step goes out through writeActionFile or actionFileText,
// comes back through readActionFile or parseActionFile, and is compared with what went in. One
// sample step, filled with values that text easily loses, serves the round trips on disk. A table
// of bad texts drives the refusals, which parseActionFile reports as a line and a reason, while
// readActionFile folds them into one string that starts with the path. The last test goes below
// the action format to parseJson and jsonQuoted.
ActionStep sampleStep()
{
    ActionStep step;
    step.event = MX_FOURCC('M', 'd', 'x', 'A');
    Descriptor& d = step.descriptor;
    // Neither -0.1 nor 1/3 has an exact binary form, so the writer must put out enough digits (up
    // to 17) for the reader to arrive at the same double. A writer that stopped at six digits
    // would turn 1/3 into 0.333333 and fail the comparison.
    d.items.push_back(floatItem(MX_FOURCC('p', 'a', 'K', '1'), -0.1));
    d.items.push_back(floatItem(MX_FOURCC('p', 'a', 'K', '2'), 1.0 / 3.0));
    // Negative zero keeps its sign only if the text carries the minus; a plain 0 would still
    // compare equal, which is why expectSameItems looks at the sign bit too.
    d.items.push_back(floatItem(MX_FOURCC('p', 'a', 'K', '3'), -0.0));
    // The smallest positive double, a subnormal: rounding on the way out or in would make it 0 or
    // double it.
    d.items.push_back(floatItem(MX_FOURCC('c', 'a', 'P', 'S'), 5e-324));
    // The lowest 32-bit integer, written as a subtraction because 2147483648 does not fit an int
    // and the minus sign is applied after the literal is typed. With the next item it covers both
    // ends of the range.
    d.items.push_back(integerItem(MX_FOURCC('c', 'a', 'T', 'o'), -2147483647 - 1));
    d.items.push_back(integerItem(MX_FOURCC('s', 'i', 'z', 'L'), 2147483647));
    d.items.push_back(unitFloatItem(MX_FOURCC('W', 'd', 't', 'h'), MX_FOURCC('#', 'R', 'l', 't'), 864.0));
    d.items.push_back(enumeratedItem(MX_FOURCC('V', 'r', 't', 'c'), MX_FOURCC('V', 'r', 't', 'L'),
                                     MX_FOURCC('T', 'o', 'p', ' ')));
    // Mixes characters that JSON must escape (quote, backslash, tab, newline, control 0x01) with a
    // two-byte UTF-8 letter. The blank after \x01 also ends that hex escape, which would otherwise
    // run on into any hex digit that followed.
    d.items.push_back(textItem(MX_FOURCC('n', 'a', 'm', 'e'), "quote \" backslash \\ tab \t nl \n \x01 \xC3\xA9"));
    // A key is four arbitrary bytes, and this one holds a quote, a backslash and a brace. It
    // becomes a member name in the file, so names need the same escaping as values.
    d.items.push_back(enumeratedItem(MX_FOURCC('q', '"', '\\', '}'), MX_FOURCC('a', 'b', 'c', 'd'),
                                     MX_FOURCC('e', 'f', 'g', 'h')));
    return step;
}

// Compares by position, so a change of order fails as well as a change of value. Beyond key and
// type it looks only at the fields that belong to the item's type. The size check must come first,
// since the loop indexes both lists with one counter; if it fails, it ends this helper but not the
// calling test.
void expectSameItems(const Descriptor& read, const Descriptor& written)
{
    ASSERT_EQ(read.items.size(), written.items.size());
    for (std::size_t i = 0; i < read.items.size(); ++i) {
        const DescriptorItem& a = read.items[i];
        const DescriptorItem& b = written.items[i];
        EXPECT_EQ(a.key, b.key) << i;
        EXPECT_EQ(a.type, b.type) << i;
        if (a.type == MX_TYPE_INTEGER) {
            EXPECT_EQ(a.integer, b.integer) << i;
        }
        if (a.type == MX_TYPE_FLOAT || a.type == MX_TYPE_UNIT_FLOAT) {
            // Exact equality, with no tolerance: the file must give back the same double, not a
            // near one.
            EXPECT_EQ(a.number, b.number) << i;
            // -0.0 == 0.0 is true, so the line above cannot see a lost sign.
            EXPECT_EQ(std::signbit(a.number), std::signbit(b.number)) << i;
        }
        if (a.type == MX_TYPE_UNIT_FLOAT) {
            EXPECT_EQ(a.unit, b.unit) << i;
        }
        if (a.type == MX_TYPE_ENUMERATED) {
            EXPECT_EQ(a.enumType, b.enumType) << i;
            EXPECT_EQ(a.enumValue, b.enumValue) << i;
        }
        if (a.type == MX_TYPE_TEXT) {
            EXPECT_EQ(a.text, b.text) << i;
        }
    }
}

TEST(ActionFiles, EveryTypeSurvivesAFileUnchangedAndInOrder)
{
    const ActionStep step = sampleStep();
    const test_support::ScratchFolder folder;
    const std::string path = folder / "round-trip.json";
    std::string error;
    // Fatal on failure, as there would be nothing to read back.
    ASSERT_TRUE(writeActionFile(path, step, error)) << error;
    ActionStep read;
    ASSERT_TRUE(readActionFile(path, read, error)) << error;
    EXPECT_EQ(read.event, step.event);
    expectSameItems(read.descriptor, step.descriptor);
}

TEST(ActionFiles, ASecondWriteReplacesTheFileUnderAUtf8Name)
{
    const test_support::ScratchFolder scratch;
    const std::filesystem::path& folder = scratch.path();
    // The folder is taken as UTF-8 bytes and not through string(), whose encoding depends on the
    // platform. The action file functions are thus handed a UTF-8 path everywhere, with accented
    // letters and a dash in the file name.
    const std::u8string base = folder.u8string();
    const std::string path = std::string(base.begin(), base.end()) + "/\xC3\xA9t\xC3\xA9 \xE2\x80\x93 lens.json";
    ActionStep first = sampleStep();
    ActionStep second = sampleStep();
    // The two steps differ in their event alone, so the event read back tells which write the file
    // holds.
    second.event = MX_FOURCC('O', 't', 'h', 'r');
    std::string error;
    ASSERT_TRUE(writeActionFile(path, first, error)) << error;
    ASSERT_TRUE(writeActionFile(path, second, error)) << error;
    ActionStep read;
    EXPECT_TRUE(readActionFile(path, read, error)) << error;
    EXPECT_EQ(read.event, second.event);
    // A default-constructed directory_iterator is the end, so the distance counts the folder's
    // entries. One entry means the target alone; a leftover temporary would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left";
}

#ifndef _WIN32
// The temporary is created exclusively under a name of its own: a link planted where a
// predictable temporary would go is never written through.
TEST(ActionFiles, ALinkPlantedBesideTheTargetIsNotWrittenThrough)
{
    const test_support::ScratchFolder scratch;
    const std::filesystem::path& folder = scratch.path();
    const std::string victim = (folder / "victim.txt").string();
    const std::string path = (folder / "step.json").string();
    // The stream is a temporary object, so it is flushed and closed at the end of this statement,
    // and the victim holds its text before the link to it is made.
    std::ofstream(victim, std::ios::binary) << "precious";
    // The link's name is the target plus ".tmp" and the process id, the name that a writer using
    // its pid for the temporary would open. Writing through it would overwrite the victim.
    std::filesystem::create_symlink(victim, path + ".tmp" + std::to_string(static_cast<long>(getpid())));
    std::string error;
    ASSERT_TRUE(writeActionFile(path, sampleStep(), error)) << error;
    EXPECT_EQ(test_support::fileText(victim), "precious");
    // If the link itself had been moved onto the target, the step could still be read through it;
    // this check tells the two apart.
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    ActionStep read;
    EXPECT_TRUE(readActionFile(path, read, error)) << error;
}
#endif

// The writer drops the 'prCo' item without an error, whereas the reader refuses a file that
// contains one (the AddressKey row below). Two items go in and one comes back.
TEST(ActionFiles, AddressKeysAreNeverWritten)
{
    ActionStep step;
    step.event = MX_FOURCC('M', 'd', 'x', 'F');
    step.descriptor.items.push_back(textItem(MX_FOURCC('p', 'r', 'C', 'o'), "0x1234"));
    step.descriptor.items.push_back(floatItem(MX_FOURCC('p', 'a', 'K', '1'), 0.5));
    std::string text;
    std::string error;
    ASSERT_TRUE(actionFileText(step, text, error)) << error;
    // Looks at the text itself, so the test does not rely on the reader to notice the key.
    EXPECT_EQ(text.find("prCo"), std::string::npos);
    ActionStep read;
    ActionFileError problem;
    ASSERT_TRUE(parseActionFile(text, read, problem)) << problem.reason;
    ASSERT_EQ(read.descriptor.items.size(), 1u);
}

// Each assignment replaces the whole item list, so a refusal can come only from the single item
// just set. NaN and infinity have no JSON number.
TEST(ActionFiles, WriterRefusesWhatJsonCannotHold)
{
    ActionStep step;
    step.event = MX_FOURCC('M', 'd', 'x', 'A');
    std::string text;
    std::string error;
    step.descriptor.items = {floatItem(MX_FOURCC('p', 'a', 'K', '1'), std::numeric_limits<double>::quiet_NaN())};
    EXPECT_FALSE(actionFileText(step, text, error));
    step.descriptor.items = {floatItem(MX_FOURCC('p', 'a', 'K', '1'), std::numeric_limits<double>::infinity())};
    EXPECT_FALSE(actionFileText(step, text, error));
    // A key with a control character is refused, although JSON could escape it.
    step.descriptor.items = {integerItem(MX_FOURCC('\n', 'a', 'b', 'c'), 1)};
    EXPECT_FALSE(actionFileText(step, text, error));
    // 0xC3 opens a two-byte UTF-8 sequence, and the second byte is absent.
    step.descriptor.items = {textItem(MX_FOURCC('t', 'e', 'x', 't'), "\xC3")};
    EXPECT_FALSE(actionFileText(step, text, error));
}

// One row of the table: the text to parse and the refusal expected for it. The name becomes part
// of the test's name, so it has to be unique and made of letters, digits or underscores.
struct Malformed {
    const char* name;
    const char* text;
    std::int64_t line;
    const char* reason;   // a part of the reason
};

class MalformedActionFiles : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedActionFiles, AreRefusedWithLineAndReason)
{
    const Malformed& c = GetParam();
    ActionStep step;
    ActionFileError error;
    EXPECT_FALSE(parseActionFile(c.text, step, error));
    EXPECT_EQ(error.line, c.line) << error.reason;
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
    // A refused text must leave the step without items, so a caller cannot pick up half a
    // descriptor.
    EXPECT_TRUE(step.descriptor.items.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Editor, MalformedActionFiles,
    ::testing::Values(
        Malformed{"Empty", "", 1, "ends where a value"},
        Malformed{"NotAnObject", "[1]", 1, "one object"},
        Malformed{"TrailingComma", "{\"event\": \"MdxA\",\n \"descriptor\": {},\n}", 3, "member name"},
        Malformed{"TextAfterTheValue", "{\"event\": \"MdxA\", \"descriptor\": {}}\nx", 2, "follows the end"},
        Malformed{"Comment", "// step\n{}", 1, "unexpected character"},
        Malformed{"UnclosedString", "{\"event\": \"MdxA", 1, "not closed"},
        Malformed{"RawNewlineInString", "{\"event\": \"Md\nxA\"}", 1, "control character"},
        Malformed{"BadEscape", "{\"event\": \"\\q\"}", 1, "unknown escape"},
        Malformed{"LoneSurrogate", "{\"event\": \"\\ud800x\"}", 1, "surrogate"},
        Malformed{"BadUtf8", "{\"event\": \"\xC0\xAF\"}", 1, "UTF-8"},
        Malformed{"LeadingZero", "{\"n\": 01}", 1, "start with 0"},
        Malformed{"BareDot", "{\"n\": 1.}", 1, "after its decimal point"},
        Malformed{"NumberOutOfRange", "{\"n\": 1e999}", 1, "out of range"},
        Malformed{"DuplicateMember", "{\"event\": \"MdxA\",\n\"event\": \"MdxF\"}", 2, "twice"},
        Malformed{"TooDeep", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", 1,
                  "nested"},
        Malformed{"NoEvent", "{\"descriptor\": {}}", 1, "no \"event\""},
        Malformed{"UnknownMember", "{\"event\": \"MdxA\", \"descriptor\": {},\n \"extra\": 1}", 2, "unknown member"},
        Malformed{"LongEventCode", "{\"event\": \"MdxAA\", \"descriptor\": {}}", 1, "four characters"},
        Malformed{"DescriptorNotAnObject", "{\"event\": \"MdxA\",\n\"descriptor\": []}", 2, "an object"},
        Malformed{"BadKey", "{\"event\": \"MdxA\", \"descriptor\": {\n\"pa\": {\"type\": \"float\", \"value\": 1}}}", 2,
                  "descriptor key"},
        Malformed{"UnknownType",
                  "{\"event\": \"MdxA\", \"descriptor\": {\n\"paK1\": {\"type\": \"double\", \"value\": 1}}}", 2,
                  "integer, float, unitFloat, enumerated or string"},
        Malformed{"FractionalInteger",
                  "{\"event\": \"MdxA\", \"descriptor\": {\n\"caTo\": {\"type\": \"integer\",\n\"value\": 1.5}}}", 3,
                  "whole number"},
        Malformed{"IntegerOutOfRange",
                  "{\"event\": \"MdxA\", \"descriptor\": {\"caTo\": {\"type\": \"integer\", \"value\": 2147483648}}}",
                  1, "whole number"},
        Malformed{"FloatAsString",
                  "{\"event\": \"MdxA\", \"descriptor\": {\"paK1\": {\"type\": \"float\", \"value\": \"1\"}}}", 1,
                  "must be a number"},
        Malformed{"UnitMissing",
                  "{\"event\": \"MdxA\", \"descriptor\": {\"Wdth\": {\"type\": \"unitFloat\", \"value\": 1}}}", 1,
                  "no \"unit\""},
        Malformed{"EnumeratedExtraMember",
                  "{\"event\": \"MdxA\", \"descriptor\": {\"intM\": {\"type\": \"enumerated\", \"enumType\": "
                  "\"intT\", \"value\": \"biCu\", \"unit\": \"#Pxl\"}}}",
                  1, "unknown member \"unit\""},
        Malformed{"AddressKey",
                  "{\"event\": \"MdxF\", \"descriptor\": {\n\n\"prCo\": {\"type\": \"string\", \"value\": "
                  "\"0x7fff0000\"}}}",
                  3, "memory address"}),
    [](const ::testing::TestParamInfo<Malformed>& testCase) { return std::string(testCase.param.name); });

// Takes one path through three failures: bad content, too large, absent. Content errors begin with
// path, line and a blank, while an absent file has no line to give.
TEST(ActionFiles, ReadErrorsNameTheFileAndLine)
{
    const test_support::ScratchFolder folder;
    const std::string path = folder / "malformed-line.json";
    {
        std::ofstream file(path);
        file << "{\n  \"event\": \"MdxA\",\n  \"descriptor\": {\n    \"caTo\": {\"type\": \"integer\", \"value\": "
                "true}\n  }\n}\n";
    }
    ActionStep step;
    std::string error;
    EXPECT_FALSE(readActionFile(path, step, error));
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the prefix.
    EXPECT_EQ(error.rfind(path + ":4: ", 0), 0u) << error;
    std::filesystem::resize_file(path, actionFileSizeLimit + 1);
    EXPECT_FALSE(readActionFile(path, step, error));
    EXPECT_NE(error.find("at most"), std::string::npos) << error;
    std::filesystem::remove(path);
    EXPECT_FALSE(readActionFile(path, step, error));
    EXPECT_EQ(error.rfind(path + ": cannot be read", 0), 0u) << error;
}

TEST(Json, EscapesAndSurrogatePairsDecode)
{
    JsonValue value;
    JsonError error;
    // A raw string literal, so the backslashes reach the parser instead of being taken by the C++
    // compiler.
    ASSERT_TRUE(parseJson(R"(["\u00e9\ud83d\ude00\/\b\f\r", -0.5e+2, true, false, null, {}])", value, error))
        << error.reason;
    ASSERT_EQ(value.elements.size(), 6u);
    // The pair d83d, de00 joins into one code point: 0x10000 + 0x3d * 0x400 + 0x200 = 0x1f600,
    // four bytes in UTF-8. Decoding each half alone would give two invalid sequences.
    EXPECT_EQ(value.elements[0].text, "\xC3\xA9\xF0\x9F\x98\x80/\b\f\r");
    EXPECT_EQ(value.elements[1].number, -50.0);
    // The value is whole, yet the number was spelled with a point and an exponent, and so does not
    // count as integral.
    EXPECT_FALSE(value.elements[1].integral);
    EXPECT_TRUE(value.elements[2].boolean);
    EXPECT_EQ(value.elements[4].kind, JsonValue::Kind::null);
    // JSON demands an escape for 0x1f but not for 0x7f; the writer escapes both.
    EXPECT_EQ(jsonQuoted("a\"\\\x1f\x7f"), "\"a\\\"\\\\\\u001f\\u007f\"");
}

}  // namespace
}  // namespace maridex::editor
