// `maridex correct` and `maridex replay` run as users run them, with both built plug-ins: the
// canvas each expand mode gives, a saved step replayed on other files byte for byte as correct
// writes them, a failing file among others, a malformed action file, and the command line's
// refusals.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/action_files.h"
#include "editor/command_line.h"
#include "editor/document.h"
#include "editor/image_files.h"
#include "tests/integration/run_program.h"


namespace maridex::editor {
namespace {

// Drives the built editor in child processes and judges it by exit code, captured text and the
// files it writes. A test that starts the program owns a Folder holding its inputs, its outputs
// and the two capture files, and runEditor adds the program path and the plug-in options to the
// arguments. The SavedStep and ReplayedSizeLimit fixtures save an action in SetUp, which their
// tests inspect, alter or replay against the result of a direct correct run. Option refusals are
// checked without a process, by calling parseCommandLine.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Reads in binary so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, so a caller comparing two files must first check that one is not empty.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Owns a directory for the life of the object and deletes it with its contents at the end. Copying
// is disabled because the first copy destroyed would remove the directory under the other.
class Folder {
public:
    // The process id keeps test programs running side by side apart, and the shared counter keeps
    // folders within one process apart: process 4711 gets maridex-correct-4711-0, then
    // maridex-correct-4711-1.
    Folder()
        : path_(std::filesystem::temp_directory_path() /
                ("maridex-correct-" + std::to_string(getpid()) + "-" + std::to_string(counter_++)))
    {
        std::filesystem::create_directories(path_);
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // Returns a string so that a path can go straight into an argument list or a message. The
    // slash binds tighter than plus, so folder / "bad.json" + reason joins the reason to the
    // finished path.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

// Runs the editor with the built plug-ins; standard output and error are captured.
Outcome runEditor(const Folder& folder, std::vector<std::string> arguments)
{
    // The program path goes first and the common options last, so the caller's list must not end
    // with an option that still waits for its value.
    arguments.insert(arguments.begin(), {MARIDEX_EDITOR});
    arguments.push_back("--plugins");
    arguments.push_back(MARIDEX_PLUGIN_FOLDER);
    arguments.push_back("--quiet");
    // Runs in the same folder share these two names, so the texts are copied into the outcome
    // before another run can replace them.
    const std::string outPath = folder / "stdout.txt";
    const std::string errPath = folder / "stderr.txt";
    Outcome outcome;
    outcome.code = testing_support::runProgram({arguments, outPath, errPath, {}});
    outcome.out = testing_support::writtenText(outPath);
    outcome.err = testing_support::writtenText(errPath);
    return outcome;
}

// Draws a checkerboard of 8-pixel squares at 40 and 210, with the middle channel inverted, and
// flips the low four bits by position and seed. With seed 1, the pixel at x 3, y 2 gets 40 ^ 5 =
// 45 in channel 0 and 210 ^ 5 = 215 in channel 1. Different seeds give different pictures of the
// same size.
void writePicture(const std::string& path, std::int32_t width, std::int32_t height, std::uint32_t seed)
{
    Document document;
    std::string problem;
    // A failed ASSERT leaves only this helper; the test is marked as failed but its caller carries
    // on.
    ASSERT_TRUE(shapeDocument(document, ImageMode::rgb, 8, width, height, 0, problem)) << problem;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (std::int32_t c = 0; c < 3; ++c)
                document.setSample(x, y, c, ((x / 8 + y / 8 + c) % 2 == 0 ? 40u : 210u) ^ ((x * seed + y) & 15u));
    ASSERT_TRUE(writeImageFile(path, document, problem)) << problem;
}

std::pair<std::int32_t, std::int32_t> pictureSize(const std::string& path)
{
    Document document;
    std::string error;
    // ASSERT needs a function returning void, so a failed read is recorded with EXPECT and
    // whatever size the document then holds is returned.
    EXPECT_TRUE(readImageFile(path, document, error)) << error;
    return {document.width, document.height};
}

struct SizeCase {
    const char* k1;
    // Needs at least two entries, because the failure messages print options[1].
    std::vector<std::string> options;
    std::int32_t width;
    std::int32_t height;   // 0: not checked
};

TEST(CorrectCommand, ExpandModesGiveTheFittedCanvas)
{
    Folder folder;
    // JPEG and Bilinear keep the seven whole-size runs quick; only the canvas is checked here.
    const std::string input = folder / "input.jpg";
    writePicture(input, 3000, 2000, 3);
    // A negative k1 needs a canvas larger than the photograph and a positive one a smaller canvas,
    // and outer is the larger fit for either sign. Custom amounts are added side by side: 3000 +
    // 10 = 3010, and 2000 - 20 = 1980, so a negative amount crops. The limit of 3500 stops a width
    // that would otherwise reach 4132.
    const SizeCase cases[] = {
        {"-0.1", {"--expand", "outer"}, 4132, 2754},
        {"-0.1", {"--expand", "inner"}, 3460, 2104},
        {"0.1", {"--expand", "inner"}, 2688, 1792},
        {"0.1", {"--expand", "outer"}, 2766, 1922},
        {"-0.1", {"--expand", "none"}, 3000, 2000},
        {"-0.1", {"--expand", "outer", "--size-limit", "3500"}, 3500, 0},
        {"-0.1", {"--expand", "custom", "--expand-left", "10", "--expand-bottom", "-20"}, 3010, 1980},
    };
    for (const SizeCase& c : cases) {
        const std::string output = folder / "output.jpg";
        std::vector<std::string> arguments = {"correct", input, "-o", output, "--k1", c.k1, "--interp", "bilinear"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome outcome = runEditor(folder, arguments);
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        const auto [width, height] = pictureSize(output);
        EXPECT_EQ(width, c.width) << c.k1 << " " << c.options[1];
        if (c.height != 0) {
            EXPECT_EQ(height, c.height) << c.k1 << " " << c.options[1];
        }
        // The cases share one output name, so without this a run that wrote nothing could pass on
        // the previous picture.
        std::filesystem::remove(output);
    }
}

// A corrected photograph keeps its XMP, IPTC and comment, states its new size in the EXIF data and
// the XMP packet, and is written at the source's JPEG quality and subsampling unless told.
TEST(CorrectCommand, TheOutputKeepsTheMetadataAndTheJpegEncoding)
{
    Folder folder;
    Document document;
    std::string problem;
    ASSERT_TRUE(shapeDocument(document, ImageMode::rgb, 8, 300, 200, 0, problem)) << problem;
    // Fills a grey ramp across each row, one value for the three channels of a pixel. The last
    // byte of the first row, index 899, is column 299 and gets 60 + 99 = 159.
    for (std::size_t index = 0; index < document.pixels.size(); ++index)
        document.pixels[index] = static_cast<std::uint8_t>(60 + (index / 3 % 300) / 3);
    // One attribute carries the old width and another the old height, which must change, while the
    // title must come through untouched.
    const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:Description tiff:ImageWidth=\"300\" "
                               "exif:PixelYDimension=\"200\" dc:title=\"Harbour\"/></x:xmpmeta>";
    document.metadata.xmp.assign(packet.begin(), packet.end());
    document.metadata.iptc = {0x1C, 0x02, 0x50, 0x00, 0x04, 'K', 'a', 'r', 'i'};
    document.metadata.comments = {"tripod"};
    WriteOptions saved;
    // These are the values the case without options expects to find again in the output.
    saved.jpegQuality = 83;
    saved.jpegSubsampling = JpegSubsampling::s420;
    ASSERT_TRUE(writeImageFile(folder / "photo.jpg", document, problem, saved)) << problem;

    // The cases cover encoding kept from the source, both settings overridden, a name whose
    // extension tells no format so that --format decides, and a change to TIFF. In the forced case
    // only the quality is given, so the subsampling still follows the source.
    const struct {
        const char* output;
        std::vector<std::string> options;
        std::int32_t quality;            // 0: not a JPEG
        // Expected for both luma factors: 2 with 4:2:0, where luma has twice the chroma resolution
        // in both directions, and 1 with 4:4:4.
        std::int32_t lumaSampling;
        const char* note;
    } cases[] = {
        {"kept.jpg", {}, 83, 2, ""},
        {"told.jpg", {"--quality", "95", "--subsampling", "444"}, 95, 1, ""},
        {"forced.out", {"--format", "jpeg", "--quality", "40"}, 40, 2, ""},
        {"kept.tif", {"--tiff-compression", "deflate"}, 0, 0, "has 1 comment that a TIFF file cannot hold; it is left out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> arguments = {"correct", folder / "photo.jpg", "-o", folder / c.output, "--k1", "-0.1",
                                              "--expand", "outer", "--interp", "bilinear"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome outcome = runEditor(folder, arguments);
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        // Standard error is compared whole, so an unexpected extra warning also fails the case.
        if (*c.note == '\0')
            EXPECT_EQ(outcome.err, "");
        else
            EXPECT_EQ(outcome.err, "maridex: '" + folder / "photo.jpg" + "' " + c.note + "\n");
        Document corrected;
        ASSERT_TRUE(readImageFile(folder / c.output, corrected, problem)) << problem;
        // The size checks below prove something only if the canvas has really grown; at 300 the
        // old packet would still match.
        EXPECT_GT(corrected.width, 300);
        const std::string xmp(corrected.metadata.xmp.begin(), corrected.metadata.xmp.end());
        EXPECT_NE(xmp.find("tiff:ImageWidth=\"" + std::to_string(corrected.width) + "\""), std::string::npos) << xmp;
        EXPECT_NE(xmp.find("exif:PixelYDimension=\"" + std::to_string(corrected.height) + "\""), std::string::npos);
        EXPECT_NE(xmp.find("dc:title=\"Harbour\""), std::string::npos);
        // The block read back may be longer than the one written, so only its leading bytes are
        // compared. The size test comes first to keep std::equal from reading past a shorter
        // block.
        EXPECT_EQ(corrected.metadata.iptc.size() >= document.metadata.iptc.size() &&
                      std::equal(document.metadata.iptc.begin(), document.metadata.iptc.end(),
                                 corrected.metadata.iptc.begin()),
                  true);
        if (c.quality == 0) {
            EXPECT_EQ(corrected.sourceFormat, FileFormat::tiff);
            EXPECT_EQ(corrected.encoding.tiffCompression, 8);  // Adobe Deflate
            // The remaining checks concern JPEG encoding and the comment, which the expected note
            // says a TIFF file cannot hold.
            continue;
        }
        EXPECT_EQ(corrected.sourceFormat, FileFormat::jpeg);
        EXPECT_EQ(corrected.metadata.comments, document.metadata.comments);
        // A JPEG file stores quantisation tables, not the quality number, so the value read back
        // may differ by up to 2.
        EXPECT_NEAR(corrected.encoding.jpegQuality, c.quality, 2);
        EXPECT_EQ(corrected.encoding.jpegLumaSampling[0], c.lumaSampling);
        EXPECT_EQ(corrected.encoding.jpegLumaSampling[1], c.lumaSampling);
    }
}

// GoogleTest builds a new fixture object for each test, so each starts with its own folder and a
// freshly saved step.
class SavedStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        writePicture(folder / "first.png", 600, 400, 1);
        writePicture(folder / "second.png", 600, 400, 2);
        writePicture(folder / "third.png", 600, 400, 5);
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the editor starts. The name promises a PNG but the content cannot be decoded.
        std::ofstream(folder / "broken.png") << "not a picture";
        // The step is recorded from the first picture alone; the others are replay inputs it has
        // not seen.
        const Outcome saved = runEditor(folder, withOptions({"correct", folder / "first.png", "-o", folder / "first-out.png",
                                                             "--save-action", folder / "step.json"}));
        ASSERT_EQ(saved.code, 0) << saved.err;
    }

    // The saving run and the direct runs take their options from this one list, so a difference in
    // the replayed bytes cannot come from different settings.
    static std::vector<std::string> withOptions(std::vector<std::string> arguments)
    {
        for (const char* option : {"--k1", "-0.08", "--k2", "0.01", "--p1", "0.002", "--xc", "0.03", "--interp",
                                   "lanczos6", "--expand", "outer", "--size-limit", "5000"})
            arguments.push_back(option);
        return arguments;
    }

    Folder folder;
};

TEST_F(SavedStep, HoldsTheTwentyRecordedKeys)
{
    ActionStep step;
    std::string error;
    ASSERT_TRUE(readActionFile(folder / "step.json", step, error)) << error;
    EXPECT_EQ(step.event, MX_FOURCC('M', 'd', 'x', 'A'));
    // --size-limit 5000 is the user's own limit, so it is recorded.
    ASSERT_EQ(step.descriptor.items.size(), 20u);
    EXPECT_EQ(step.descriptor.items.front().key, MX_FOURCC('p', 'a', 'K', '1'));
    // Exact equality is intended: the number must survive being written as text and read back
    // without loss.
    EXPECT_EQ(step.descriptor.items.front().number, -0.08);
    EXPECT_EQ(step.descriptor.items.back().key, MX_FOURCC('o', 'r', 'I', 'M'));
    // findItem gives null for an absent key, so presence is asserted before the item is used.
    ASSERT_NE(findItem(step.descriptor, MX_FOURCC('s', 'i', 'z', 'L')), nullptr);
    EXPECT_EQ(findItem(step.descriptor, MX_FOURCC('s', 'i', 'z', 'L'))->integer, 5000);
    const DescriptorItem* interpolation = findItem(step.descriptor, MX_FOURCC('i', 'n', 't', 'M'));
    ASSERT_NE(interpolation, nullptr);
    // This is the recorded form of --interp lanczos6 from withOptions.
    EXPECT_EQ(interpolation->enumValue, MX_FOURCC('l', 'a', '0', '6'));
}

TEST_F(SavedStep, ReplayGivesTheBytesThatCorrectWrites)
{
    for (const char* name : {"second", "third"}) {
        // The reference pictures are written beside the inputs under another name, while the
        // replay writes into its own folder and keeps the input names.
        const Outcome corrected = runEditor(
            folder, withOptions({"correct", folder / (std::string(name) + ".png"), "-o", folder / (std::string(name) + "-correct.png")}));
        ASSERT_EQ(corrected.code, 0) << corrected.err;
    }
    const Outcome replayed = runEditor(
        folder, {"replay", folder / "step.json", folder / "second.png", folder / "third.png", "-o", folder / "replayed"});
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    // The progress lines are expected even though runEditor passes --quiet.
    EXPECT_NE(replayed.out.find("[1/2] "), std::string::npos) << replayed.out;
    EXPECT_NE(replayed.out.find("[2/2] "), std::string::npos) << replayed.out;
    for (const char* name : {"second", "third"}) {
        const std::string replayedBytes = fileText(folder / ("replayed/" + std::string(name) + ".png"));
        // Two missing files would both read as empty strings and compare equal, so emptiness is
        // ruled out first.
        ASSERT_FALSE(replayedBytes.empty()) << name;
        // The comparison is made inside EXPECT_TRUE so that a failure does not print two whole
        // binary files.
        EXPECT_TRUE(replayedBytes == fileText(folder / (std::string(name) + "-correct.png"))) << name;
    }
}

TEST_F(SavedStep, ReplayWritesTheFormatItIsToldUnderThatExtension)
{
    const Outcome replayed = runEditor(folder, {"replay", folder / "step.json", folder / "second.png", "-o",
                                                folder / "replayed", "--format", "jpeg", "--quality", "70"});
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    // The input's extension gives way to the chosen format's, so second.png must come out as
    // second.jpg and not as JPEG data under the old name.
    EXPECT_FALSE(std::filesystem::exists(folder / "replayed/second.png"));
    Document written;
    std::string error;
    ASSERT_TRUE(readImageFile(folder / "replayed/second.jpg", written, error)) << error;
    EXPECT_EQ(written.sourceFormat, FileFormat::jpeg);
    EXPECT_NEAR(written.encoding.jpegQuality, 70, 2);
}

TEST_F(SavedStep, AFailingFileIsReportedAndTheOthersAreDone)
{
    const Outcome replayed =
        runEditor(folder, {"replay", folder / "step.json", folder / "second.png", folder / "broken.png",
                           folder / "missing.png", folder / "third.png", "-o", folder / "replayed"});
    // One failed input is enough for exit code 1, even though the other files were written.
    EXPECT_EQ(replayed.code, 1);
    // The number is the file's place in the argument list, so the broken file is 2 of 4 and the
    // missing one 3 of 4. Failures go to standard error, the closing count to standard output.
    EXPECT_NE(replayed.err.find("[2/4] " + folder / "broken.png" + ": failed: "), std::string::npos) << replayed.err;
    EXPECT_NE(replayed.err.find("[3/4] " + folder / "missing.png" + ": failed: "), std::string::npos) << replayed.err;
    EXPECT_NE(replayed.out.find("2 done, 0 skipped, 2 failed"), std::string::npos) << replayed.out;
    EXPECT_TRUE(std::filesystem::exists(folder / "replayed/second.png"));
    // This input comes after both failures, so its presence shows that the loop went on past them.
    EXPECT_TRUE(std::filesystem::exists(folder / "replayed/third.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "replayed/broken.png"));
}

TEST_F(SavedStep, AMalformedActionFileIsRefusedWithItsLine)
{
    // Malformed, then well-formed but not fitting the plug-in's terminology: a mistyped key and an
    // unknown enumerated value, which the plug-in would pass over.
    const struct {
        // The fault sits on the third line of each text. The expected reason begins with a colon
        // because the file's path is put in front of it, as in bad.json:3:.
        const char* text;
        const char* reason;
    } cases[] = {
        {"{\n  \"event\": \"MdxA\",\n  \"descriptor\": {\"caTo\": 5}\n}\n", ":3: "},
        {"{\"event\": \"MdxA\", \"descriptor\": {\n\"paK1\": {\"type\": \"float\", \"value\": -0.1},\n"
         "\"paKX\": {\"type\": \"float\", \"value\": -0.1}}}\n",
         ":3: the event 'MdxA' has no parameter 'paKX'"},
        {"{\"event\": \"MdxA\", \"descriptor\": {\n\n"
         "\"expM\": {\"type\": \"enumerated\", \"enumType\": \"expT\", \"value\": \"exut\"}}}\n",
         ":3: 'exut' is not a value of 'expM' (its values are exno, exin, exou, excu)"},
    };
    for (const auto& c : cases) {
        // Opening the stream truncates the file, so nothing of the previous case's text remains.
        std::ofstream(folder / "bad.json") << c.text;
        const Outcome replayed =
            runEditor(folder, {"replay", folder / "bad.json", folder / "second.png", "-o", folder / "replayed"});
        EXPECT_EQ(replayed.code, 1);
        EXPECT_NE(replayed.err.find(folder / "bad.json" + c.reason), std::string::npos) << replayed.err;
        // A refused action must stop the run before any picture is written.
        EXPECT_FALSE(std::filesystem::exists(folder / "replayed/second.png"));
    }
}

// A step saved on a small photograph and replayed on a wide one: the wide one gets the canvas a
// direct run gives it, however the step's size limit came about.
class ReplayedSizeLimit : public ::testing::Test {
protected:
    void SetUp() override
    {
        writePicture(folder / "small.jpg", 200, 100, 1);
        writePicture(wide, 3200, 200, 2);
        // The saving run and the direct run share these options and neither gives --size-limit, so
        // the two photographs differ only in the limit that follows from their own size.
        const std::vector<std::string> lens = {"--k1", "-0.1", "--expand", "outer", "--interp", "bilinear"};
        std::vector<std::string> save = {"correct", folder / "small.jpg", "-o", folder / "small-out.jpg",
                                         "--save-action", step};
        save.insert(save.end(), lens.begin(), lens.end());
        const Outcome saved = runEditor(folder, save);
        ASSERT_EQ(saved.code, 0) << saved.err;
        std::vector<std::string> direct = {"correct", wide, "-o", folder / "direct.jpg"};
        direct.insert(direct.end(), lens.begin(), lens.end());
        const Outcome corrected = runEditor(folder, direct);
        ASSERT_EQ(corrected.code, 0) << corrected.err;
        // The expected canvas is measured from a direct run instead of being written down as a
        // constant.
        directSize = pictureSize(folder / "direct.jpg");
        // The fitted canvas must be wider than the photograph, or a limit wrongly applied in the
        // tests could leave the width unchanged.
        ASSERT_GT(directSize.first, 3200);
    }

    // The saved step as an older editor wrote it, with the small photograph's own limit.
    std::string withRecordedLimit(std::int32_t limit)
    {
        ActionStep saved;
        std::string error;
        EXPECT_TRUE(readActionFile(step, saved, error)) << error;
        // The save gave no --size-limit, so the step holds no such item until this puts one in.
        putItem(saved.descriptor, integerItem(MX_FOURCC('s', 'i', 'z', 'L'), limit));
        // Calls share this file name, so a path returned earlier refers to the newest limit.
        // Finish with one limit before asking for the next; step.json itself is left alone.
        const std::string path = folder / "recorded-limit.json";
        EXPECT_TRUE(writeActionFile(path, saved, error)) << error;
        return path;
    }

    Outcome replay(const std::string& action, std::vector<std::string> options = {})
    {
        // A picture from an earlier replay in the same test would otherwise be taken for the
        // result of this one.
        std::filesystem::remove_all(folder / "replayed");
        std::vector<std::string> arguments = {"replay", action, wide, "-o", folder / "replayed"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return runEditor(folder, arguments);
    }

    // Members are initialised in the order they are declared, so folder has to stand before the
    // two paths built from it.
    Folder folder;
    const std::string wide = folder / "wide.jpg";
    const std::string step = folder / "step.json";
    std::pair<std::int32_t, std::int32_t> directSize;
};

TEST_F(ReplayedSizeLimit, ASavedStepGivesTheCanvasOfADirectRun)
{
    ActionStep saved;
    std::string error;
    ASSERT_TRUE(readActionFile(step, saved, error)) << error;
    // A limit the user did not give must stay out of the file, or replay would carry the small
    // photograph's limit over to the wide one.
    EXPECT_EQ(findItem(saved.descriptor, MX_FOURCC('s', 'i', 'z', 'L')), nullptr);

    // Giving no option and giving auto must both lead to the wide photograph's own limit, without
    // a warning.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--size-limit", "auto"}}) {
        const Outcome replayed = replay(step, options);
        ASSERT_EQ(replayed.code, 0) << replayed.err;
        EXPECT_EQ(replayed.err, "");
        EXPECT_EQ(pictureSize(folder / "replayed/wide.jpg"), directSize);
        EXPECT_TRUE(fileText(folder / "replayed/wide.jpg") == fileText(folder / "direct.jpg"));
    }
}

TEST_F(ReplayedSizeLimit, ARecordedLimitBelowThePhotographIsNotAppliedSilently)
{
    const std::string old = withRecordedLimit(3000);
    // The photograph is 3200 wide. A recorded 3000 is set aside with a warning, and auto sets it
    // aside silently. The same 3000 given on the command line is obeyed with a warning, since it
    // cuts below the photograph. A given 3300 is obeyed silently because the photograph still
    // fits, although the canvas is narrower than the fitted one.
    const struct {
        std::vector<std::string> options;
        std::int32_t width;
        std::string warning;  // empty: none
    } cases[] = {
        {{}, directSize.first,
         "[1/1] " + wide + ": warning: the recorded size limit 3000 is smaller than the photograph (3200 x 200), so "
         "the photograph's own limit is used; --size-limit 3000 applies it all the same"},
        {{"--size-limit", "auto"}, directSize.first, ""},
        {{"--size-limit", "3000"}, 3000,
         "[1/1] " + wide + ": warning: the size limit 3000 is smaller than the photograph (3200 x 200); the fitted "
         "canvas is cut to it"},
        {{"--size-limit", "3300"}, 3300, ""},
    };
    for (const auto& c : cases) {
        // The case without options has no second entry to name it by, so it gets a label of its
        // own.
        SCOPED_TRACE(c.options.empty() ? "as recorded" : c.options[1]);
        const Outcome replayed = replay(old, c.options);
        ASSERT_EQ(replayed.code, 0) << replayed.err;
        EXPECT_EQ(pictureSize(folder / "replayed/wide.jpg").first, c.width);
        // The text is compared whole, so a case with no warning requires empty standard error.
        EXPECT_EQ(replayed.err, c.warning.empty() ? std::string() : "maridex: " + c.warning + "\n");
    }
    // A recorded limit the photograph fits under is the step's own and stays.
    const Outcome limited = replay(withRecordedLimit(3300));
    ASSERT_EQ(limited.code, 0) << limited.err;
    // This differs from the recorded 3000 above: 3300 is not below 3200, so the recorded limit is
    // applied and no warning is due.
    EXPECT_EQ(pictureSize(folder / "replayed/wide.jpg").first, 3300);
    EXPECT_EQ(limited.err, "");
}

TEST_F(ReplayedSizeLimit, CorrectAppliesALimitBelowThePhotographWithAWarning)
{
    const Outcome corrected = runEditor(folder, {"correct", wide, "-o", folder / "limited.jpg", "--k1", "-0.1",
                                                 "--expand", "outer", "--size-limit", "3000"});
    ASSERT_EQ(corrected.code, 0) << corrected.err;
    EXPECT_EQ(pictureSize(folder / "limited.jpg").first, 3000);
    // A direct run has no numbered list of inputs, so the warning lacks the [1/1] and path that
    // replay puts before it.
    EXPECT_EQ(corrected.err, "maridex: warning: the size limit 3000 is smaller than the photograph (3200 x 200); the "
                             "fitted canvas is cut to it\n");
}

TEST(CorrectCommandLine, RefusesOptionsThatDoNotBelong)
{
    // The file names need not exist, since the arguments are only parsed. The list covers side
    // amounts without custom expansion, unknown or zero values, missing inputs or outputs, and
    // options given to the wrong command. For instance auto is a size limit for replay but not for
    // correct, and replay takes no lens values because they come from the step.
    const std::vector<std::vector<std::string>> refused = {
        {"correct", "in.png", "-o", "out.png", "--expand", "inner", "--expand-top", "5"},
        {"correct", "in.png", "-o", "out.png", "--orientation", "left-normal"},
        {"correct", "in.png", "-o", "out.png", "--expand", "sideways"},
        {"correct", "in.png", "-o", "out.png", "--size-limit", "0"},
        {"correct", "in.png", "-o", "out.png", "--channels", "red"},
        {"correct", "in.png"},
        {"filter", "in.png", "-o", "out.png", "--save-action", "step.json"},
        {"replay", "step.json", "-o", "out"},
        {"replay", "step.json", "in.png", "-o", "out", "--k1", "0.1"},
        {"replay", "step.json", "in.png", "-o", "out", "--size-limit", "0"},
        {"correct", "in.png", "-o", "out.png", "--size-limit", "auto"},
        {"filter", "in.png", "-o", "out.png", "--size-limit", "5000"},
    };
    for (const auto& arguments : refused) {
        CommandLine commandLine;
        std::string error;
        EXPECT_FALSE(parseCommandLine(arguments, commandLine, error)) << arguments[0] << " " << arguments.back();
        // A refusal must also leave a message the user can be shown.
        EXPECT_FALSE(error.empty());
    }
    CommandLine commandLine;
    std::string error;
    // The counterpart to the refusals: options that replay does accept. The first plain argument
    // becomes the action and the rest become inputs in the order given.
    ASSERT_TRUE(parseCommandLine({"replay", "step.json", "a.png", "b.png", "-o", "out", "--tile", "64x64",
                                  "--no-big-document", "--inject-fault", "advance:2"},
                                 commandLine, error))
        << error;
    EXPECT_EQ(commandLine.action, "step.json");
    EXPECT_EQ(commandLine.inputs, (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(commandLine.outputTile.width, 64);
    EXPECT_FALSE(commandLine.bigDocument);
    EXPECT_EQ(commandLine.faults.size(), 1u);
}

TEST(CorrectCommand, AnInjectedFaultFailsTheRunAndWritesNothing)
{
    Folder folder;
    writePicture(folder / "input.png", 300, 200, 1);
    const Outcome outcome = runEditor(folder, {"correct", folder / "input.png", "-o", folder / "output.png", "--k1",
                                               "-0.1", "--expand", "outer", "--inject-fault", "advance:1"});
    EXPECT_EQ(outcome.code, 1);
    // The message must name both plug-ins: the automation one that failed and the filter whose
    // selector gave the result. Searching for the joined text checks that the cause is passed up
    // from one to the other.
    EXPECT_NE(outcome.err.find("OrvikMaridexAutomate.8li failed: reading or writing the document's pixels failed "
                               "(an input/output error) (result -36); OrvikMaridexFilter.8bf's start selector answered that"),
              std::string::npos)
        << outcome.err;
    // The failure must not leave an output behind, whole or partial.
    EXPECT_FALSE(std::filesystem::exists(folder / "output.png"));
}

// Coefficients that send every pixel out of the photograph: refused with the filter's message,
// nothing written, whether the filter runs alone or inside the automation step.
TEST(CorrectCommand, ACorrectionThatTakesNoPixelFromThePhotographIsRefused)
{
    Folder folder;
    writePicture(folder / "input.png", 300, 200, 1);
    // Both extreme numbers fit in a double, so they pass as valid arguments and it is the filter
    // that refuses them. The first two reach the refusal through a huge k1, the third through a
    // tiny scale.
    const std::vector<std::vector<std::string>> commands = {
        {"filter", folder / "input.png", "-o", folder / "output.png", "--k1", "1e308"},
        {"correct", folder / "input.png", "-o", folder / "output.png", "--k1", "1e308"},
        {"correct", folder / "input.png", "-o", folder / "output.png", "--scale", "1e-300", "--expand", "none"},
    };
    for (const auto& command : commands) {
        const Outcome outcome = runEditor(folder, command);
        // Exit code 1 marks a failed run, unlike the 2 given for bad arguments. Entry 5 of each
        // command is the extreme value, which tells the cases apart in a failure message.
        EXPECT_EQ(outcome.code, 1) << command[0] << " " << command[5];
        EXPECT_NE(outcome.err.find("Orvik Maridex Filter: No pixel of the corrected image comes from the photograph"),
                  std::string::npos)
            << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "output.png"));
    }
}

}  // namespace
}  // namespace maridex::editor
