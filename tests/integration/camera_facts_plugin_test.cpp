// Camera facts through the built filter plug-in: played with the addresses of buffers in this
// process, as the automation plug-in plays it, and through `maridex info` run as users run it,
// on files written here and on the real camera files of the shared data folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/command_line.h"
#include "editor/filter_host.h"
#include "editor/image_files.h"
#include "editor/info_command.h"
#include "editor/plugin_loader.h"
#include "platform/platform.h"
#include "tests/exif/tiff_blocks.h"
#include "tests/integration/run_program.h"

#include <zlib.h>

#ifndef MARIDEX_SHARED_DATA_DIR
// Lets the file build without the shared samples; the test that needs them skips itself when the
// path is empty.
#define MARIDEX_SHARED_DATA_DIR ""
#endif


namespace maridex::editor {
namespace {

using testing::ascii;
using testing::Bytes;
using testing::exifPayload;
using testing::pointing;
using testing::rational;
using testing::tiffBlock;

// The message sink is a plain function and cannot capture a test object, so it collects into this
// variable. SetUp empties it, which keeps messages of one test out of the next.
std::vector<std::string> shownMessages;

void captureMessage(void*, void*, const char* caption, const char* text)
{
    // Caption and text are joined with a colon and a blank, the form in which the tests compare
    // them.
    shownMessages.push_back(std::string(caption) + ": " + text);
}

// Builds a 16 x 12 RGB document with 8 bits per channel. Its 192 pixels are also the number the
// --max-pixels checks rely on.
Document smallDocument()
{
    Document document;
    std::string problem;
    EXPECT_TRUE(shapeDocument(document, ImageMode::rgb, 8, 16, 12, 0, problem)) << problem;
    // The cast wraps the ramp at 256, so index 37 gives 259 and is stored as 3. The varied bytes
    // make a changed or shifted pixel visible in a comparison.
    for (std::size_t i = 0; i < document.pixels.size(); ++i)
        document.pixels[i] = static_cast<std::uint8_t>(i * 7);
    return document;
}

// Tags 271, 272 and 37386 are make, model and focal length; 240/10 gives the 24.0 the tests
// expect. Here and in the blocks below, the flag passed to rational or pointing is the same as
// that of the enclosing tiffBlock.
const Bytes canonExif = exifPayload(
    tiffBlock(false, {ascii(271, "Canon"), ascii(272, "Canon EOS 40D")}, {rational(37386, 240, 10, false)}));

// Loads the built plug-in into the test process and catches its messages. GoogleTest makes a new
// fixture object for each test, so injected faults and handle counts in services start afresh
// every time.
class CameraFactsPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(loadPlugin(MARIDEX_FILTER_PLUGIN, plugin, error)) << error;
        shownMessages.clear();
        // The earlier sink is kept so that TearDown can put it back for tests outside this
        // fixture.
        previousSink = platform::setMessageSink(captureMessage, nullptr);
    }

    void TearDown() override
    {
        platform::setMessageSink(previousSink, nullptr);
        // The order matters: the plug-in's state is released while the plug-in is still loaded,
        // and only then must the live handles be down to zero. Each test of this fixture is
        // therefore also a leak check, including the one that injects a failure.
        releasePluginState(services, plugin);
        EXPECT_EQ(services.handles.live.size(), 0u);
        unloadPlugin(plugin);
    }

    HostServices services;
    LoadedPlugin plugin{};
    platform::MessageSink previousSink = nullptr;
};

TEST_F(CameraFactsPlugin, ServedWithAnIdlePreviewRequestLeavesTheDocumentAlone)
{
    Document document = smallDocument();
    document.exif = canonExif;
    // The copy is taken before the plug-in runs, so the comparison at the end covers whatever the
    // play did to the pixels.
    const Document original = document;
    CameraInfo camera;
    std::string error;
    ASSERT_TRUE(readCameraInfo(services, plugin, document, camera, error)) << error;
    EXPECT_EQ(camera.make, "Canon");
    EXPECT_EQ(camera.model, "Canon EOS 40D");
    EXPECT_EQ(camera.focalLength, 24.0);
    EXPECT_TRUE(shownMessages.empty());
    EXPECT_EQ(document.pixels, original.pixels);
}

TEST_F(CameraFactsPlugin, WithoutExifNothingIsWrittenOrShown)
{
    Document document = smallDocument();
    CameraInfo camera;
    std::string error;
    // A document without EXIF is not an error: the call succeeds and the facts simply stay unset,
    // which differs from being set to empty text.
    ASSERT_TRUE(readCameraInfo(services, plugin, document, camera, error)) << error;
    EXPECT_FALSE(camera.make);
    EXPECT_FALSE(camera.model);
    EXPECT_FALSE(camera.focalLength);
    EXPECT_TRUE(shownMessages.empty());
}

TEST_F(CameraFactsPlugin, AnInvalidBlockIsShownWithTheFilterCaption)
{
    Document document = smallDocument();
    // Tag 34665 points to the Exif directory, here at offset 0x10000 = 65536, far past the end of
    // this small block. The make before it is readable, yet it must not be reported, so one bad
    // pointer discards the facts of the whole block.
    document.exif = tiffBlock(false, {ascii(271, "Canon"), pointing(34665, 4, 1, 0x10000, false)});
    CameraInfo camera;
    std::string error;
    ASSERT_TRUE(readCameraInfo(services, plugin, document, camera, error)) << error;
    EXPECT_FALSE(camera.make);
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0], "Orvik Maridex Filter: Invalid Exif data.");
}

TEST_F(CameraFactsPlugin, ALockFailureOfTheExifHandleEndsThePlayOutOfMemory)
{
    // Prepare and start each lock the parameter block and the data record first.
    Document document = smallDocument();
    document.exif = canonExif;
    // Prepare and start take two locks each, which makes four, so the fifth is the EXIF handle. If
    // either selector locks more or fewer handles, this number has to follow.
    services.faults.faults = {Fault{FaultKind::handleLock, 5}};
    CameraInfo camera;
    std::string error;
    EXPECT_FALSE(readCameraInfo(services, plugin, document, camera, error));
    // The text must carry the out-of-memory code -108, and the failure reaches the caller as
    // false, unlike an invalid block, which only shows a message.
    EXPECT_NE(error.find("-108"), std::string::npos) << error;
    // Shows that the injected fault was really reached, and only once; otherwise the test could
    // fail to exercise the EXIF handle unnoticed.
    EXPECT_EQ(services.handles.failedLocks, 1);
    EXPECT_TRUE(shownMessages.empty());
}

// Camera pointers without a preview request: the facts are written and the correction goes on.
TEST_F(CameraFactsPlugin, WithoutAPreviewRequestTheCorrectionFollows)
{
    Document document = smallDocument();
    document.exif = canonExif;
    // The start values tell a buffer that was never written from one that was given empty text or
    // zero.
    char make[256] = "unset";
    char model[256] = "unset";
    double focalLength = -1.0;
    FilterRunOptions options;
    options.hasDescriptor = true;
    options.descriptor = correctionDescriptor({});
    // The descriptor carries each address as text, and the plug-in writes through it directly.
    // This works only because it runs in this process, and the buffers must outlive the runFilter
    // call. A 64-bit address printed as 0x and 16 digits needs 19 characters with its terminator,
    // so 32 are enough.
    const auto address = [](const void* pointer) {
        char text[32];
        std::snprintf(text, sizeof text, "%p", pointer);
        return std::string(text);
    };
    // These items are added to an ordinary correction descriptor: exMa receives the make, exMo the
    // model and exFo the focal length as a double.
    putItem(options.descriptor, textItem(MX_FOURCC('e', 'x', 'M', 'a'), address(make)));
    putItem(options.descriptor, textItem(MX_FOURCC('e', 'x', 'M', 'o'), address(model)));
    putItem(options.descriptor, textItem(MX_FOURCC('e', 'x', 'F', 'o'), address(&focalLength)));
    FilterRunReport report;
    EXPECT_EQ(runFilter(services, plugin, document, options, report), mxNoError) << report.message;
    EXPECT_STREQ(make, "Canon");
    EXPECT_STREQ(model, "Canon EOS 40D");
    EXPECT_EQ(focalLength, 24.0);
    // This is the difference from a play with a preview request, where the pixels stay as they
    // were.
    EXPECT_TRUE(report.documentChanged);
    EXPECT_EQ(report.leakedHandles, 0u);
    EXPECT_EQ(report.heldSuites, 0);
}

// `maridex info` as a separate process, with its standard output and error captured.
struct EditorRun {
    // Starts at -1 so that a result nobody filled in cannot pass for a successful run.
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes of an image unchanged, which matters because the caller cuts the
    // result at an exact length.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

EditorRun runEditor(const std::vector<std::string>& arguments)
{
    // The process id separates test programs running at the same time, and the counter separates
    // runs within one, so no run reads the output of another.
    static int runs = 0;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("maridex-info-" + std::to_string(getpid()) + "-" + std::to_string(++runs));
    std::filesystem::create_directories(folder);
    const std::string outPath = (folder / "out").string();
    const std::string errPath = (folder / "err").string();
    std::vector<std::string> copies{MARIDEX_EDITOR};
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    // The plug-in folder goes after the caller's arguments, so even the bare "info" usage case is
    // run with --plugins behind it.
    copies.push_back("--plugins");
    copies.push_back(MARIDEX_PLUGIN_FOLDER);
    EditorRun run;
    run.exitCode = testing_support::runProgram({copies, outPath, errPath, {}});
    run.out = testing_support::writtenText(outPath);
    run.err = testing_support::writtenText(errPath);
    // The folder may go only after both output files have been read into run.
    std::filesystem::remove_all(folder);
    return run;
}

// The value of `key` in the one-line JSON object: a string (unescaped for \" and \\ only), a
// number or null as its text, or nothing when the key is missing.
std::optional<std::string> jsonValue(const std::string& json, const std::string& key)
{
    // The key must be followed by a colon and exactly one blank, so this depends on the spacing
    // info prints. The first match wins.
    const std::string marker = "\"" + key + "\": ";
    const std::size_t at = json.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    std::size_t i = at + marker.size();
    // Strings keep their surrounding quotes in the result, which keeps the text "null" apart from
    // a real null.
    if (json[i] != '"') {
        // A number or null ends at the next comma or closing brace: from "width": 16, the result
        // is 16.
        const std::size_t end = json.find_first_of(",}", i);
        return json.substr(i, end - i);
    }
    std::string text = "\"";
    for (++i; i < json.size() && json[i] != '"'; ++i) {
        // The backslash is dropped and the next character kept as it is, so an escaped quote comes
        // out right but \t would become the letter t. Values with such escapes have to be compared
        // in the raw output.
        if (json[i] == '\\')
            ++i;
        text += json[i];
    }
    return text + "\"";
}


// Returns the same folder on every call within one process, and files of earlier tests stay in it.
// Names must therefore not clash between tests, and none may create missing.jpg, which another
// test expects to be absent.
std::filesystem::path scratchFolder()
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("maridex-info-files-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(InfoCommand, ReportsTheDocumentAndItsCameraAsJsonAndText)
{
    Document document = smallDocument();
    document.resolution = 300.0;
    // The make holds a tab, quotes and a backslash to exercise the escaping, and 470/100 gives a
    // focal length of 4.7.
    document.exif = exifPayload(tiffBlock(true, {ascii(271, "Tab\there \"quoted\" \\ back"), ascii(272, "Model")},
                                          {rational(37386, 470, 100, true)}));
    const std::string path = (scratchFolder() / "camera.jpg").string();
    std::string error;
    ASSERT_TRUE(writeImageFile(path, document, error)) << error;

    // The facts must be the same whether the EXIF data is handed over as it is or with
    // --exif-as-jpeg.
    for (const bool jpegStream : {false, true}) {
        std::vector<std::string> arguments{"info", path, "--json"};
        if (jpegStream)
            arguments.push_back("--exif-as-jpeg");
        const EditorRun json = runEditor(arguments);
        ASSERT_EQ(json.exitCode, 0) << json.err;
        EXPECT_EQ(json.err, "");
        EXPECT_EQ(jsonValue(json.out, "width"), "16");
        EXPECT_EQ(jsonValue(json.out, "height"), "12");
        EXPECT_EQ(jsonValue(json.out, "mode"), "\"RGB\"");
        EXPECT_EQ(jsonValue(json.out, "depth"), "8");
        EXPECT_EQ(jsonValue(json.out, "channels"), "3");
        EXPECT_EQ(jsonValue(json.out, "resolution"), "300");
        // Compared in the raw output because jsonValue does not decode \t.
        EXPECT_NE(json.out.find("\"make\": \"Tab\\there \\\"quoted\\\" \\\\ back\""), std::string::npos) << json.out;
        EXPECT_EQ(jsonValue(json.out, "model"), "\"Model\"");
        EXPECT_EQ(jsonValue(json.out, "focalLength"), "4.7");
    }

    const EditorRun text = runEditor({"info", path});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("size: 16 x 12 pixels\n"), std::string::npos) << text.out;
    // In the text form the tab becomes a question mark, while quotes and the backslash appear
    // without escapes.
    EXPECT_NE(text.out.find("camera make: Tab?here \"quoted\" \\ back\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("focal length: 4.7 mm\n"), std::string::npos) << text.out;
}

TEST(InfoCommand, FactsThatAreMissingAreNullAndFilterMessagesCarryTheirCaption)
{
    Document document = smallDocument();
    // A valid block with a model and an exposure time of 1/250 but no make or focal length: both
    // must come out as null.
    document.exif = tiffBlock(false, {ascii(272, "Only a model"), rational(33434, 1, 250, false)});
    const std::string path = (scratchFolder() / "model-only.png").string();
    std::string error;
    ASSERT_TRUE(writeImageFile(path, document, error)) << error;
    EditorRun run = runEditor({"info", path, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(jsonValue(run.out, "make"), "null");
    EXPECT_EQ(jsonValue(run.out, "model"), "\"Only a model\"");
    EXPECT_EQ(jsonValue(run.out, "focalLength"), "null");

    // The focal length is stored as text where a rational is expected. The filter complains and
    // leaves that one fact out, but the make survives and the exit code stays 0, unlike the block
    // with a bad pointer.
    document.exif = tiffBlock(false, {ascii(271, "Canon")}, {ascii(37386, "35 mm")});
    ASSERT_TRUE(writeImageFile(path, document, error)) << error;
    run = runEditor({"info", path, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Standard error is compared whole, so it must hold this one captioned line and nothing else.
    EXPECT_EQ(run.err, "Orvik Maridex Filter: Malforatted Focal Length tag.\n");
    EXPECT_EQ(jsonValue(run.out, "make"), "\"Canon\"");
    EXPECT_EQ(jsonValue(run.out, "focalLength"), "null");
}

TEST(InfoCommand, BadInputIsOneLineOnStandardErrorAndFails)
{
    const std::filesystem::path folder = scratchFolder();
    std::ofstream(folder / "notes.txt") << "not an image\n";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        // Cases that leave this out expect a single line; the one with two unreadable files sets
        // it to 2.
        int lines = 1;
    };
    // Many files: one line for each that cannot be read.
    const Case cases[] = {{{"info", (folder / "missing.jpg").string()}, exitFailure},
                          {{"info", (folder / "notes.txt").string()}, exitFailure},
                          {{"info"}, exitUsage},
                          {{"info", "a.jpg", "b.jpg"}, exitFailure, 2}};
    for (const Case& entry : cases) {
        const EditorRun run = runEditor(entry.arguments);
        EXPECT_EQ(run.exitCode, entry.exitCode) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), entry.lines) << run.err;
        // rfind with position 0 can match only at the very start, so this asks whether the output
        // begins with the program's name.
        EXPECT_EQ(run.err.rfind("maridex: ", 0), 0u) << run.err;
    }
}

TEST(InfoCommand, ATruncatedFileStillHasItsExifReportedAndFails)
{
    Document document = smallDocument();
    document.exif = canonExif;
    const std::filesystem::path folder = scratchFolder();
    const std::string whole = (folder / "whole.jpg").string();
    std::string error;
    ASSERT_TRUE(writeImageFile(whole, document, error)) << error;
    std::string bytes = slurp(whole);
    // The extra 40 bytes leave room for the markers that come before the EXIF payload. Should the
    // writer put more in front of it, the cut would fall inside the EXIF data and the expected
    // facts would be lost.
    bytes.resize(canonExif.size() + 40);   // through the EXIF segment, but no image data
    std::ofstream(folder / "cut.jpg", std::ios::binary) << bytes;

    const EditorRun run = runEditor({"info", (folder / "cut.jpg").string(), "--json"});
    EXPECT_EQ(run.exitCode, exitFailure);
    EXPECT_NE(run.err.find("only its EXIF data is reported"), std::string::npos) << run.err;
    // The size is unknown because the image could not be read, so it is null beside a make that is
    // known, and the "problem" entry marks the failure.
    EXPECT_EQ(jsonValue(run.out, "width"), "null");
    EXPECT_EQ(jsonValue(run.out, "make"), "\"Canon\"");
    EXPECT_EQ(jsonValue(run.out, "focalLength"), "24");
    EXPECT_TRUE(jsonValue(run.out, "problem"));
}

// A PNG chunk with its length and CRC.
void appendChunk(std::string& png, const char* type, const std::string& data)
{
    // PNG stores its numbers with the highest byte first: 32768 is written as 00 00 80 00.
    const auto put32 = [&png](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<char>((value >> shift) & 0xFFu));
    };
    // The length counts the data alone, whereas the CRC further down covers the type and the data
    // but not the length.
    put32(static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    png += typed;
    put32(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// A 1-bit grey PNG of side x side black pixels, its rows deflated as they are made.
std::string blackPng(std::uint32_t side)
{
    std::string png = "\x89PNG\r\n\x1A\n";
    std::string header;
    // Writes side twice, once as the width and once as the height.
    for (int twice = 0; twice < 2; ++twice)
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<char>((side >> shift) & 0xFFu));
    // The explicit length of 5 is needed because the text contains zero bytes and would otherwise
    // end after the first. The values are bit depth 1, colour type 0 for grey, and zero for
    // compression, filter and interlace.
    header += std::string("\x01\x00\x00\x00\x00", 5);
    appendChunk(png, "IHDR", header);
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    // One filter byte comes before the packed pixels, rounded up to whole bytes: a side of 32768
    // gives 4096 + 1 = 4097. The same zero row is fed for every line, so the roughly 134 MB of raw
    // data never sit in memory.
    std::vector<Bytef> row((side + 7) / 8 + 1, 0);
    std::vector<Bytef> out(1 << 16);
    std::string data;
    // The loop runs one step past the last row; that step passes no input and only finishes the
    // stream.
    for (std::uint32_t y = 0; y <= side; ++y) {
        const bool last = y == side;
        stream.next_in = row.data();
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        int status = Z_OK;
        // A full output buffer may mean that more is waiting, so deflate is called again until it
        // leaves room. On the last step the loop also waits for Z_STREAM_END, without which the
        // stream would be incomplete.
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    appendChunk(png, "IDAT", data);
    appendChunk(png, "IEND", "");
    return png;
}

// info reads the header alone: an image above the pixel limit, or with damaged pixel data, is
// still described, while reading its pixels is refused with the limit named.
TEST(InfoCommand, DescribesAnImageWithoutDecodingItsPixels)
{
    const std::filesystem::path folder = scratchFolder();
    const std::string big = (folder / "big.png").string();
    // 32768 x 32768 is 1,073,741,824 pixels, just above the limit of 1,000,000,000, while the file
    // stays small because the rows are all zero.
    std::ofstream(big, std::ios::binary) << blackPng(32768);
    const EditorRun described = runEditor({"info", big, "--json"});
    EXPECT_EQ(described.exitCode, 0) << described.err;
    EXPECT_EQ(jsonValue(described.out, "width"), "32768");
    EXPECT_EQ(jsonValue(described.out, "height"), "32768");
    EXPECT_EQ(jsonValue(described.out, "mode"), "\"greyscale\"");
    const EditorRun filtered = runEditor({"filter", big, "-o", (folder / "out.png").string()});
    EXPECT_EQ(filtered.exitCode, exitFailure);
    EXPECT_NE(filtered.err.find("32768 x 32768 pixels is larger than the limit of 1000000000 pixels; --max-pixels "
                                "raises it"),
              std::string::npos)
        << filtered.err;

    // The pixel data's CRC broken: the header is whole.
    std::string damaged = blackPng(64);
    // The closing IEND chunk takes 12 bytes and the CRC of IDAT the 4 before it, so the byte 14
    // from the end is the third of that CRC. The header chunk is not touched.
    damaged[damaged.size() - 14] ^= 0x55;
    const std::string broken = (folder / "broken.png").string();
    std::ofstream(broken, std::ios::binary) << damaged;
    const EditorRun text = runEditor({"info", broken});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("size: 64 x 64 pixels\n"), std::string::npos) << text.out;
    // The same file must fail once its pixels are needed, which shows that the damage is real and
    // that info did not look at it.
    EXPECT_NE(runEditor({"filter", broken, "-o", (folder / "out.png").string()}).exitCode, 0);

    // The limit is the user's to set.
    const std::string small = (folder / "small.jpg").string();
    std::string error;
    ASSERT_TRUE(writeImageFile(small, smallDocument(), error)) << error;
    // The image has 16 x 12 = 192 pixels, so 191 refuses it and 192 below lets it through: the
    // limit itself is still allowed. Zero is rejected as a usage error instead.
    const EditorRun limited = runEditor({"filter", small, "-o", (folder / "out.png").string(), "--max-pixels", "191"});
    EXPECT_EQ(limited.exitCode, exitFailure);
    EXPECT_NE(limited.err.find("16 x 12 pixels is larger than the limit of 191 pixels"), std::string::npos)
        << limited.err;
    EXPECT_EQ(runEditor({"filter", small, "-o", (folder / "out.png").string(), "--max-pixels", "192"}).exitCode, 0);
    EXPECT_EQ(runEditor({"filter", small, "-o", (folder / "out.png").string(), "--max-pixels", "0"}).exitCode,
              exitUsage);
}

TEST(InfoCommand, JsonStringsAreEscapedAndAlwaysUtf8)
{
    EXPECT_EQ(jsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
    EXPECT_EQ(jsonString("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
    // Bytes that are not UTF-8 are taken as Latin-1.
    EXPECT_EQ(jsonString("caf\xE9"), "\"caf\\u00e9\"");
    // C3 opens a two-byte sequence, but nothing follows it, so it is taken as a single Latin-1
    // character.
    EXPECT_EQ(jsonString("\xC3"), "\"\\u00c3\"");
    // These three bytes would encode the surrogate U+D800, which UTF-8 does not permit, so each of
    // them is escaped separately.
    EXPECT_EQ(jsonString("\xED\xA0\x80"), "\"\\u00ed\\u00a0\\u0080\"");
}

// Every file of the shared EXIF samples: the make, model and focal length its manifest gives.
struct ManifestRow {
    std::string file;
    std::string make;
    std::string model;
    std::string focalLength;      // millimetres as the manifest prints them
    std::string focalLengthRaw;   // "RATIONAL n/d" where the tag holds one
};

std::vector<std::string> split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream stream(line);
    while (std::getline(stream, field, separator))
        fields.push_back(field);
    // getline yields no field after a final separator, so it is added here: "a", tab, "b", tab has
    // three fields, the last one empty. Without this, a row whose last column is empty would look
    // too short and be skipped.
    if (!line.empty() && line.back() == separator)
        fields.emplace_back();
    return fields;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// The focal length the filter computes: the quotient of the rational, or the manifest's number.
double expectedFocalLength(const ManifestRow& row)
{
    unsigned long numerator = 0;
    unsigned long denominator = 0;
    // Both numbers must be found for the quotient to be used. It gives the full precision, for
    // example 470/100, where the printed millimetres may be rounded.
    if (std::sscanf(row.focalLengthRaw.c_str(), "RATIONAL %lu/%lu", &numerator, &denominator) == 2)
        return static_cast<double>(numerator) / static_cast<double>(denominator);
    return std::strtod(row.focalLength.c_str(), nullptr);
}

TEST(InfoCommand, GivesTheCameraOfEverySharedSample)
{
    const std::filesystem::path folder = std::filesystem::path(MARIDEX_SHARED_DATA_DIR) / "exif";
    std::ifstream manifest(folder / "MANIFEST.tsv");
    // Without the samples the test counts as skipped, not as passed or failed.
    if (std::string(MARIDEX_SHARED_DATA_DIR).empty() || !manifest)
        GTEST_SKIP() << "no shared EXIF samples at " << folder;
    std::string line;
    std::getline(manifest, line);
    const std::vector<std::string> header = split(line, '\t');
    // Columns are found by their heading, so their order in the manifest may change. A heading
    // that is not there gives header.size(), which the assertion below catches for the raw focal
    // length.
    const auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    const std::size_t fileColumn = column("file");
    const std::size_t makeColumn = column("make");
    const std::size_t modelColumn = column("model");
    const std::size_t focalColumn = column("focal_length_mm");
    const std::size_t rawColumn = column("focal_length_raw");
    ASSERT_LT(rawColumn, header.size());
    int rows = 0;
    while (std::getline(manifest, line)) {
        const std::vector<std::string> fields = split(line, '\t');
        // Blank and short lines are passed over and do not count as rows.
        if (fields.size() <= rawColumn)
            continue;
        const ManifestRow row{fields[fileColumn], fields[makeColumn], fields[modelColumn], fields[focalColumn],
                              fields[rawColumn]};
        ++rows;
        // Adds the file name to each failure reported in this pass of the loop.
        SCOPED_TRACE(row.file);
        const EditorRun run = runEditor({"info", (folder / row.file).string(), "--json"});
        // Files whose pixels cannot be decoded fail but still report their EXIF data.
        ASSERT_TRUE(run.exitCode == 0 || (run.exitCode == 1 && jsonValue(run.out, "problem"))) << run.err;
        // The manifest leaves a missing fact empty, so a missing key and null are both turned into
        // empty text. Otherwise the quotes that jsonValue keeps are cut off before comparing.
        const auto textFact = [&](const char* key) -> std::string {
            const std::optional<std::string> value = jsonValue(run.out, key);
            if (!value || *value == "null")
                return {};
            // The manifest's reader drops trailing blanks; the filter keeps the text as stored.
            return trimmed(value->substr(1, value->size() - 2));
        };
        EXPECT_EQ(textFact("make"), row.make);
        EXPECT_EQ(textFact("model"), row.model);
        const std::optional<std::string> focal = jsonValue(run.out, "focalLength");
        // The key has to be present even when the focal length is unknown; in that case its value
        // must be null.
        ASSERT_TRUE(focal);
        if (row.focalLength.empty())
            EXPECT_EQ(*focal, "null");
        else
            EXPECT_EQ(std::strtod(focal->c_str(), nullptr), expectedFocalLength(row)) << *focal;
    }
    // A manifest with nothing but its heading line would otherwise pass without checking a single
    // file.
    EXPECT_GT(rows, 0);
}

}  // namespace
}  // namespace maridex::editor
