// Camera facts read through the editor's real property suite and handles: what is written, what
// is shown and what the result word says, for well-formed and broken EXIF blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "editor/files/document.h"
#include "editor/host/host_services.h"
#include "editor/suites/property_suite.h"
#include "exif/camera_facts.h"
#include "tests/support/tiff_blocks.h"

namespace maridex {
namespace {

using editor::Document;
using editor::HostServices;
using test_support::ascii;
using test_support::Bytes;
using test_support::Field;
using test_support::pointing;
using test_support::rational;
using test_support::shortValue;
using test_support::tiffBlock;

// Messages shown during a call, in order. The callback takes only the text and no context pointer,
// so they are collected at file scope; Host::read clears the list before each request.
std::vector<std::string> shown;

void captureMessage(const char* text)
{
    shown.emplace_back(text);
}

// Written to the text destinations before a request. Finding it there afterwards means the field
// was left alone, as opposed to being set to an empty text.
constexpr const char* unsetText = "unset";
constexpr double unsetFocalLength = -1.0;

// Used both for what a request produced and for what a case expects. The defaults describe a
// request that wrote and showed nothing.
struct Facts {
    std::string make = unsetText;
    std::string model = unsetText;
    double focalLength = unsetFocalLength;
    std::vector<std::string> messages;
    std::int16_t result = 0;
};

// Focal lengths are compared exactly. That works for the cases here: 240 / 10 is exactly 24, and
// 470 / 100 rounds to the same double as the literal 4.7.
bool operator==(const Facts& a, const Facts& b)
{
    return a.make == b.make && a.model == b.model && a.focalLength == b.focalLength && a.messages == b.messages &&
           a.result == b.result;
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, in place of
// a dump of the object's bytes.
void PrintTo(const Facts& facts, std::ostream* out)
{
    *out << "make '" << facts.make << "', model '" << facts.model << "', focal length " << facts.focalLength
         << ", result " << facts.result << ", " << facts.messages.size() << " messages";
    for (const std::string& message : facts.messages)
        *out << " '" << message << "'";
}

// The record and the suite cache are given pointers into services, so a Host has to stay where it
// was built; a copy would still refer to the original's services.
struct Host {
    HostServices services;
    Document document;
    MxFilterRecord record{};
    SuiteCache suites;

    Host()
    {
        editor::initialiseHostServices(services);
        services.targetDocument = &document;
        record.handleProcs = &services.handleProcs;
        setBasicSuite(suites, &services.basicSuite);
    }

    // Runs the request with fresh destinations and checks that the host is left as it was.
    Facts read(bool withModel = true, bool withFocalLength = true)
    {
        char make[cameraTextCapacity];
        char model[cameraTextCapacity];
        std::strcpy(make, unsetText);
        std::strcpy(model, unsetText);
        double focalLength = unsetFocalLength;
        // Drops messages left by an earlier request, which would otherwise be counted for this
        // one.
        shown.clear();
        Facts facts;
        ExifParser* parser = nullptr;
        {
            // The services are active only within this block, so the suites are released before it
            // ends.
            editor::ActiveHostServices active(services);
            // A null pointer stands for a destination that is not wanted. The local variable then
            // keeps its unset value and is reported as such.
            readCameraFacts(&record, suites, {make, withModel ? model : nullptr, withFocalLength ? &focalLength : nullptr},
                            &parser, captureMessage, &facts.result);
            releaseSuites(suites);
        }
        // The parser passes to the caller, so it is freed here. After an invalid block the pointer
        // is null, and freeExifParser is called with that too.
        freeExifParser(parser);
        // Checked on each request, including those that fail, so a path that forgets the handle
        // shows up in whichever case takes it.
        EXPECT_TRUE(services.handles.live.empty()) << "the EXIF handle was not disposed of";
        EXPECT_EQ(editor::heldSuites(services.suites), 0);
        facts.make = make;
        facts.model = model;
        facts.focalLength = focalLength;
        facts.messages = shown;
        return facts;
    }
};

// No messages and a result of 0 are the defaults, so a case names them only where it expects
// something else.
Facts expect(std::string make, std::string model, double focalLength, std::vector<std::string> messages = {},
             std::int16_t result = 0)
{
    return Facts{std::move(make), std::move(model), focalLength, std::move(messages), result};
}

// The name becomes part of the test's name and may hold only letters, digits and underscores. Both
// parameterised tests use the same exif and expected values.
struct FactsCase {
    const char* name;
    Bytes exif;
    Facts expected;
};

class CameraFacts : public ::testing::TestWithParam<FactsCase> {};

TEST_P(CameraFacts, WrittenAndShownAsTheBlockHolds)
{
    Host host;
    host.document.exif = GetParam().exif;
    EXPECT_EQ(host.read(), GetParam().expected);
}

// The same facts whether the block comes as the file gave it or inside a JPEG stream.
TEST_P(CameraFacts, AlsoFromAJpegStream)
{
    Host host;
    // The payload form is what the stream's segment carries, and the suite wraps it because
    // exifAsJpegStream is set.
    host.document.exif = test_support::exifPayload(GetParam().exif);
    host.services.exifAsJpegStream = true;
    // exifPayload has been applied to the empty block as well. Clearing the result keeps that case
    // a document without EXIF.
    if (GetParam().exif.empty())
        host.document.exif.clear();
    EXPECT_EQ(host.read(), GetParam().expected);
}

// Declared ahead of the instantiation so that it is constructed before the cases use it. Of its
// 300 characters, 255 are expected to be kept.
const std::string longMake(300, 'M');

// Tags 271, 272 and 37386 carry make, model and focal length. A malformed make or model both shows
// its message and writes that text to the destination, while a malformed focal length shows the
// message and leaves the number alone. Texts are compared character by character. With duplicate
// tags the first make and model win, but focal lengths 10 and 20 give 20.
INSTANTIATE_TEST_SUITE_P(
    Blocks, CameraFacts,
    ::testing::Values(
        FactsCase{"NoExif", {}, expect(unsetText, unsetText, unsetFocalLength)},
        FactsCase{"WellFormed",
                  tiffBlock(false, {ascii(271, "Canon"), ascii(272, "Canon EOS 40D")}, {rational(37386, 240, 10, false)}),
                  expect("Canon", "Canon EOS 40D", 24.0)},
        FactsCase{"BigEndian",
                  tiffBlock(true, {ascii(271, "FUJIFILM"), ascii(272, "FinePix E500")}, {rational(37386, 470, 100, true)}),
                  expect("FUJIFILM", "FinePix E500", 4.7)},
        FactsCase{"ExifPointerOutsideTheBlock",
                  tiffBlock(false, {ascii(271, "Canon"), pointing(34665, 4, 1, 0x7FFFFFF0, false)}),
                  expect(unsetText, unsetText, unsetFocalLength, {"Invalid Exif data."})},
        FactsCase{"NoTiffHeader", Bytes(40, 'x'), expect(unsetText, unsetText, unsetFocalLength, {"Invalid Exif data."})},
        FactsCase{"LongMakeIsCut", tiffBlock(false, {ascii(271, longMake)}),
                  expect(longMake.substr(0, 255), unsetText, unsetFocalLength)},
        FactsCase{"MakeOfTypeUndefined", tiffBlock(false, {Field{271, 7, 6, {'C', 'a', 'n', 'o', 'n', 0}}}),
                  expect("Malformatted Make tag", unsetText, unsetFocalLength, {"Malformatted Make tag"})},
        FactsCase{"ModelWithoutNul", tiffBlock(false, {ascii(271, "Canon"), Field{272, 2, 6, {'E', 'O', 'S', '4', '0', 'D'}}}),
                  expect("Canon", "Malforatted Model tag.", unsetFocalLength, {"Malforatted Model tag."})},
        FactsCase{"FocalLengthOfTypeShort", tiffBlock(false, {}, {shortValue(37386, 35, false)}),
                  expect(unsetText, unsetText, 35.0)},
        FactsCase{"FocalLengthOfTypeAscii", tiffBlock(false, {}, {ascii(37386, "35")}),
                  expect(unsetText, unsetText, unsetFocalLength, {"Malforatted Focal Length tag."})},
        FactsCase{"FocalLengthWithoutValues", tiffBlock(false, {}, {Field{37386, 5, 0, {}}}),
                  expect(unsetText, unsetText, unsetFocalLength, {"Malforatted Focal Length tag."})},
        // A zero denominator gives no number: NaN for 0/0, infinity for 50/0.
        FactsCase{"FocalLengthZeroOverZero", tiffBlock(false, {}, {rational(37386, 0, 0, false)}),
                  expect(unsetText, unsetText, unsetFocalLength, {"Malforatted Focal Length tag."})},
        FactsCase{"FocalLengthOverZero", tiffBlock(true, {}, {rational(37386, 50, 0, true)}),
                  expect(unsetText, unsetText, unsetFocalLength, {"Malforatted Focal Length tag."})},
        // A parser warning only: the model is skipped, the rest written, nothing shown.
        FactsCase{"ModelPartlyOutsideTheBlock",
                  [] {
                      // The block is built whole and then shortened, so its directory still gives
                      // the model's full length while the last 3 bytes of the text are missing.
                      Bytes block = tiffBlock(false, {ascii(271, "Canon"), ascii(272, "Canon EOS 40D")},
                                              {shortValue(37386, 50, false)});
                      // The Model text is the last value of the data area: cut its end off.
                      block.resize(block.size() - 3);
                      return block;
                  }(),
                  expect("Canon", unsetText, 50.0)},
        FactsCase{"DuplicatesKeepTheFirstOfTheFile",
                  tiffBlock(false, {ascii(271, "First"), ascii(271, "Second"), ascii(272, "Model A"), ascii(272, "Model B")},
                            {rational(37386, 10, 1, false), rational(37386, 20, 1, false)}),
                  expect("First", "Model A", 20.0)}),
    [](const ::testing::TestParamInfo<FactsCase>& param) { return std::string(param.param.name); });

// The block holds all three facts but only make has a destination. The other two must be passed
// over without a message or an error result.
TEST(CameraFactsHost, NullDestinationsAreSkipped)
{
    Host host;
    host.document.exif = tiffBlock(false, {ascii(271, "Canon"), ascii(272, "EOS")}, {rational(37386, 35, 1, false)});
    EXPECT_EQ(host.read(false, false), expect("Canon", unsetText, unsetFocalLength));
}

// The result word is the only sign of this failure: nothing is written and nothing is shown.
// Host::read also checks that the handle was disposed of although it could not be locked.
TEST(CameraFactsHost, AHandleThatCannotBeLockedIsOutOfMemory)
{
    Host host;
    host.document.exif = tiffBlock(false, {ascii(271, "Canon")});
    host.services.faults.faults = {editor::Fault{editor::FaultKind::handleLock, 1}};
    EXPECT_EQ(host.read(), expect(unsetText, unsetText, unsetFocalLength, {}, mxOutOfMemory));
}

TEST(CameraFactsHost, AHostErrorOnThePropertyLeavesEverything)
{
    // A block too large for one JPEG segment cannot be handed out as a stream: the suite refuses.
    Host host;
    // A JPEG segment stores its length in 16 bits, so it can hold at most 65535; a make of 70000
    // characters does not fit.
    host.document.exif = tiffBlock(false, {ascii(271, std::string(70000, 'M'))});
    host.services.exifAsJpegStream = true;
    // This is the same outcome as for a document without EXIF: no message and a result of 0.
    EXPECT_EQ(host.read(), expect(unsetText, unsetText, unsetFocalLength));
}

TEST(CameraFactsHost, APropertySuiteThatCannotBeHadIsThrown)
{
    Host host;
    host.document.exif = tiffBlock(false, {ascii(271, "Canon")});
    // With the host's list of suites empty, acquiring the property suite fails. The failure
    // arrives as a HostCode exception and not through the result word.
    host.services.suites.suites.clear();
    char make[cameraTextCapacity] = "unset";
    ExifParser* parser = nullptr;
    std::int16_t result = 0;
    editor::ActiveHostServices active(host.services);
    try {
        readCameraFacts(&host.record, host.suites, {make, nullptr, nullptr}, &parser, captureMessage, &result);
        FAIL() << "no exception";
    } catch (const HostCode& code) {
        EXPECT_EQ(code.code, MX_CODE_SUITE_UNAVAILABLE);
    }
    // The exception must leave the destination, the parser pointer and the result as they were
    // before the call.
    EXPECT_STREQ(make, "unset");
    EXPECT_EQ(parser, nullptr);
    EXPECT_EQ(result, 0);
}

TEST(CameraFactsHost, TheParserIsFreedAfterAnInvalidBlockAndKeptOtherwise)
{
    Host host;
    char make[cameraTextCapacity] = "";
    std::int16_t result = 0;
    editor::ActiveHostServices active(host.services);
    ExifParser* parser = nullptr;
    // Sixteen bytes without a TIFF header are rejected. The parser made for them is freed inside
    // the call and the pointer is null again, ready for the second request.
    host.document.exif = Bytes(16, 'x');
    readCameraFacts(&host.record, host.suites, {make, nullptr, nullptr}, &parser, captureMessage, &result);
    EXPECT_EQ(parser, nullptr);

    host.document.exif = tiffBlock(false, {ascii(271, "Canon")});
    readCameraFacts(&host.record, host.suites, {make, nullptr, nullptr}, &parser, captureMessage, &result);
    // After a readable block the parser stays alive and belongs to the caller. It may be inspected
    // until freeExifParser is called.
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->errorCount, 0);
    freeExifParser(parser);
    // Releases what the two calls left in the suite cache, while the services are still active.
    releaseSuites(host.suites);
}

}  // namespace
}  // namespace maridex

namespace maridex::editor {
namespace {

// The property suite on its own: the document's size, the EXIF handle, and refusals.
TEST(PropertySuite, AnswersForTheTargetDocument)
{
    HostServices services;
    initialiseHostServices(services);
    // Filled from the acquired table and used for the rest of the test, after the suite has been
    // handed back, so the table has to outlive that hold.
    const MxPropertySuite1* suite = nullptr;
    {
        ActiveHostServices active(services);
        const void* table = nullptr;
        ASSERT_EQ(services.basicSuite.acquireSuite(MX_PROPERTY_SUITE_NAME, MX_PROPERTY_SUITE_VERSION, &table), 0);
        suite = static_cast<const MxPropertySuite1*>(table);
        services.basicSuite.releaseSuite(MX_PROPERTY_SUITE_NAME, MX_PROPERTY_SUITE_VERSION);
    }
    Document document;
    std::string problem;
    ASSERT_TRUE(shapeDocument(document, ImageMode::grey, 8, 640, 480, 0, problem)) << problem;
    // Six bytes of Exif prefix, then a little-endian TIFF header whose first directory is at
    // offset 8 and has no entries: 16 bytes in all.
    document.exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
    ActiveHostServices active(services);
    intptr_t simple = 0;
    MxHandle handle = nullptr;

    // The services are active but have no target document, so even a known key is refused.
    EXPECT_EQ(suite->getProperty(MX_PROPERTY_SIGNATURE, MX_PROPERTY_DOCUMENT_WIDTH, 0, &simple, &handle),
              propertyUnknown) << "no target document yet";
    services.targetDocument = &document;
    // Sizes come back through the simple value, so the handle pointer may be null.
    ASSERT_EQ(suite->getProperty(MX_PROPERTY_SIGNATURE, MX_PROPERTY_DOCUMENT_WIDTH, 0, &simple, nullptr), 0);
    EXPECT_EQ(simple, 640);
    ASSERT_EQ(suite->getProperty(MX_PROPERTY_SIGNATURE, MX_PROPERTY_DOCUMENT_HEIGHT, 0, &simple, nullptr), 0);
    EXPECT_EQ(simple, 480);
    // A known key under a foreign signature is refused, and so is an unknown key under the right
    // one. Both parts have to match.
    EXPECT_EQ(suite->getProperty(MX_FOURCC('x', 'x', 'x', 'x'), MX_PROPERTY_EXIF, 0, nullptr, &handle), propertyUnknown);
    EXPECT_EQ(suite->getProperty(MX_PROPERTY_SIGNATURE, MX_FOURCC('n', 'o', 'n', 'e'), 0, &simple, &handle),
              propertyUnknown);

    // The EXIF block as the file gave it, in a handle of its own for the caller to dispose of.
    ASSERT_EQ(suite->getProperty(MX_PROPERTY_SIGNATURE, MX_PROPERTY_EXIF, 0, nullptr, &handle), 0);
    ASSERT_NE(handle, nullptr);
    // The span looks into the handle's own memory, so the comparison has to come before
    // disposeHandle.
    const std::span<std::uint8_t> bytes = handleBytes(services.handles, handle);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), document.exif);
    disposeHandle(services.handles, handle);

    // As a JPEG stream: start of image, JFIF, the APP1 with the block, end of image.
    services.exifAsJpegStream = true;
    ASSERT_EQ(suite->getProperty(MX_PROPERTY_SIGNATURE, MX_PROPERTY_EXIF, 0, nullptr, &handle), 0);
    const std::span<std::uint8_t> stream = handleBytes(services.handles, handle);
    // With the 16-byte block this is 2 + 18 + 4 + 16 + 2 = 42 bytes.
    ASSERT_EQ(stream.size(), 2 + 18 + 4 + document.exif.size() + 2);
    EXPECT_EQ(stream[0], 0xFF);
    EXPECT_EQ(stream[1], 0xD8);
    // The APP1 marker follows the 2-byte start of image and the 18-byte JFIF segment, hence offset
    // 20.
    EXPECT_EQ(stream[20], 0xFF);
    EXPECT_EQ(stream[21], 0xE1);
    // The length is big-endian and counts its own two bytes but not the marker: 16 + 2 = 18. The
    // block itself begins after both, at offset 24.
    EXPECT_EQ((stream[22] << 8) | stream[23], static_cast<int>(document.exif.size() + 2));
    EXPECT_TRUE(std::equal(document.exif.begin(), document.exif.end(), stream.begin() + 24));
    EXPECT_EQ(stream[stream.size() - 1], 0xD9);
    disposeHandle(services.handles, handle);

    document.exif.clear();
    // A non-null value that is never used as a handle. If it is null after the call, the suite
    // must have written it.
    handle = reinterpret_cast<MxHandle>(&document);
    ASSERT_EQ(suite->getProperty(MX_PROPERTY_SIGNATURE, MX_PROPERTY_EXIF, 0, nullptr, &handle), 0);
    EXPECT_EQ(handle, nullptr) << "a document without EXIF answers with no handle";
    // Both handles from above were disposed of, and the request without EXIF must not have created
    // another.
    EXPECT_TRUE(services.handles.live.empty());
}

}  // namespace
}  // namespace maridex::editor
