// maridex correct, replay and info over folders, run as users run them with both built plug-ins:
// the layout kept under an output folder, results beside their inputs, outputs that exist, a dry
// run, files corrected at once in worker processes against one at a time, a file that fails among
// good ones, and info's JSON Lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "editor/files/document.h"
#include "editor/files/image_files.h"
#include "tests/support/documents.h"
#include "tests/support/editor_run.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tiff_blocks.h"

namespace maridex::editor {
namespace {

namespace fs = std::filesystem;

using test_support::EditorRun;
using test_support::fileText;

// A path as a JSON string holds it: each backslash doubled.
std::string jsonText(const std::string& path)
{
    // Needed where an expected path is looked for inside info's output: a\b.png appears there as
    // a\\b.png. Paths with forward slashes pass through unchanged.
    std::string text;
    for (const char c : path)
        text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return text;
}

// A scratch folder whose files are named with the system's separators, as the editor names the
// files it lists.
class Folder : public test_support::ScratchFolder {
public:
    // Returns a string and not a path, so the result can be joined with + into expected messages
    // and passed on as an argument.
    std::string operator/(const std::string& name) const { return native(name); }
};

// The built plug-ins, quiet unless told.
EditorRun runEditor(const Folder& folder, std::vector<std::string> arguments, bool quiet = true)
{
    // Quiet is the default so that a test can compare the whole error text, as the skip test does.
    // The result carries the exit code and the two output streams.
    return test_support::runEditor(MARIDEX_EDITOR, folder, std::move(arguments),
                                   {.plugins = MARIDEX_PLUGIN_FOLDER, .quiet = quiet});
}

// A chequered photo that differs with `seed`, written in the format of the name's extension.
void writePhoto(const std::string& path, std::uint32_t seed, std::vector<std::uint8_t> exif = {})
{
    // Parent folders are made here, so callers can name a nested photo straight away.
    fs::create_directories(fs::path(path).parent_path());
    const auto sample = [seed](auto x, auto y, auto c) {
        // Squares of 8 pixels alternate between 40 and 210, shifted by one square from channel to
        // channel, and the seed alters only the lowest three bits. At x 9, y 0, channel 0 the
        // square is 210; seed 1 gives 210 ^ 1 = 211 and seed 2 gives 210 ^ 2 = 208. Photos with
        // different seeds therefore give different results, and a mixed-up output shows.
        return ((x / 8 + y / 8 + c) % 2 == 0 ? 40u : 210u) ^ ((x * seed + y) & 7u);
    };
    Document document = test_support::filledDocument(ImageMode::rgb, 8, 120, 80, sample);
    document.exif = std::move(exif);
    std::string problem;
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but carries
    // on.
    ASSERT_TRUE(writeImageFile(path, document, problem)) << problem;
}

// Passed to the correct and filter runs through with(). A replay takes its lens from the saved
// step instead, so its arguments are given without these.
const std::vector<std::string> lens = {"--k1", "-0.06", "--interp", "bilinear"};

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more = lens)
{
    // The arguments are taken by value, so the caller's list stays as it was and the lens options
    // land at the end.
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The photos of the scene: three levels, names in both cases, and what a folder must not give.
void writeTree(const Folder& folder)
{
    // A recursive run has to find four of these six files: the hidden photo and the text file are
    // left out. Without recursion only b.png and A.PNG remain.
    writePhoto(folder / "in/b.png", 1);
    writePhoto(folder / "in/A.PNG", 2);
    writePhoto(folder / "in/sub/c.jpg", 3);
    writePhoto(folder / "in/sub/deeper/d.tif", 4);
    writePhoto(folder / "in/.hidden.png", 5);
    std::ofstream(folder / "in/notes.txt") << "not a photo";
}

TEST(BatchCorrect, AFolderKeepsItsLayoutUnderTheOutputFolderAndEachResultIsASingleRunsBytes)
{
    Folder folder;
    writeTree(folder);
    const EditorRun batch = runEditor(folder, with({"correct", folder / "in", "--recursive", "--output-dir", folder / "out"}));
    ASSERT_EQ(batch.code, 0) << batch.err;
    const auto written = folder.files("out");
    std::vector<std::string> names;
    for (const auto& [name, bytes] : written)
        names.push_back(name);
    // The names are relative to the output folder and in byte order, which puts the capital A
    // before b. An exact list also shows that neither the hidden photo nor the notes got through.
    EXPECT_EQ(names, (std::vector<std::string>{"A.PNG", "b.png", "sub/c.jpg", "sub/deeper/d.tif"}));
    // Sorted by path, numbered, and the summary last.
    EXPECT_EQ(batch.out, "[1/4] " + (folder / "in/A.PNG") + " -> " + (folder / "out/A.PNG") + "\n" +
                             "[2/4] " + (folder / "in/b.png") + " -> " + (folder / "out/b.png") + "\n" +
                             "[3/4] " + (folder / "in/sub/c.jpg") + " -> " + (folder / "out/sub/c.jpg") + "\n" +
                             "[4/4] " + (folder / "in/sub/deeper/d.tif") + " -> " + (folder / "out/sub/deeper/d.tif") +
                             "\n4 done, 0 skipped, 0 failed\n");
    // One name for each of the three formats. The single run's output takes the same extension,
    // because the extension decides the format written and only equal formats can have equal
    // bytes.
    for (const char* name : {"A.PNG", "sub/c.jpg", "sub/deeper/d.tif"}) {
        const std::string single = folder / ("single" + fs::path(name).extension().string());
        fs::remove(single);
        ASSERT_EQ(runEditor(folder, with({"correct", folder / ("in/" + std::string(name)), "-o", single})).code, 0);
        EXPECT_EQ(written.at(name), fileText(single)) << name;
    }
    // Without --recursive only the folder's own files; -o OUTDIR is the same as --output-dir.
    const EditorRun flat = runEditor(folder, with({"correct", folder / "in", "-o", folder / "flat"}));
    ASSERT_EQ(flat.code, 0) << flat.err;
    // The two are A.PNG and b.png; the photos under sub are not reached.
    EXPECT_EQ(folder.files("flat").size(), 2u);
    EXPECT_EQ(folder.files("flat").at("b.png"), written.at("b.png"));
}

TEST(BatchCorrect, ASuffixWritesBesideEachInputAndLeavesEarlierResultsOutOfTheFolder)
{
    Folder folder;
    writeTree(folder);
    const EditorRun first = runEditor(folder, with({"correct", folder / "in", "--recursive", "--suffix", "_corr"}));
    ASSERT_EQ(first.code, 0) << first.err;
    const auto files = folder.files("in");
    // The suffix goes before the extension, whose case is kept: A.PNG becomes A_corr.PNG.
    for (const char* name : {"A_corr.PNG", "b_corr.png", "sub/c_corr.jpg", "sub/deeper/d_corr.tif"})
        EXPECT_EQ(files.count(name), 1u) << name;
    EXPECT_EQ(files.size(), 10u);   // five photos, the notes and four results
    // A second run finds the results in place: each is skipped, not taken as a photo to correct.
    const EditorRun second = runEditor(folder, with({"correct", folder / "in", "--recursive", "--suffix", "_corr"}));
    EXPECT_EQ(second.code, 0) << second.err;
    // The total is the point here: it stays at 4 although the folder now holds eight visible
    // photos, so earlier results were not counted as inputs.
    EXPECT_NE(second.err.find("[2/4] " + (folder / "in/b.png") + ": skipped: " + (folder / "in/b_corr.png") +
                              " exists (--overwrite replaces it)"),
              std::string::npos)
        << second.err;
    EXPECT_NE(second.out.find("0 done, 4 skipped, 0 failed"), std::string::npos) << second.out;
    // Names and bytes are both compared, so a skipped result that was written again with other
    // content would show.
    EXPECT_TRUE(folder.files("in") == files);
}

TEST(BatchCorrect, AnOutputThatExistsIsSkippedUnlessOverwriteAndADryRunWritesNothing)
{
    Folder folder;
    writePhoto(folder / "in/a.png", 1);
    writePhoto(folder / "in/b.png", 2);
    fs::create_directories(folder / "out");
    // Text that is no image, so it is plain later whether the file was kept or replaced.
    std::ofstream(folder / "out/a.png") << "the old result";
    const auto before = folder.files();

    const EditorRun dry = runEditor(folder, with({"correct", folder / "in", "-o", folder / "out", "--dry-run"}));
    EXPECT_EQ(dry.code, 0) << dry.err;
    // Only b.png is reported on this stream, yet it keeps its number 2 of 2, because the skipped
    // a.png is still counted.
    EXPECT_EQ(dry.out, "[2/2] " + (folder / "in/b.png") + " -> " + (folder / "out/b.png") +
                           ": not written (dry run)\ndry run: 1 to write, 1 skipped, 0 failed; nothing was written\n");
    EXPECT_TRUE(folder.files() == before);
    // Not even the folder of a dry run is made.
    EXPECT_EQ(runEditor(folder, with({"correct", folder / "in", "-o", folder / "new/out", "--dry-run"})).code, 0);
    EXPECT_FALSE(fs::exists(folder / "new"));

    const EditorRun kept = runEditor(folder, with({"correct", folder / "in", "-o", folder / "out"}));
    EXPECT_EQ(kept.code, 0) << kept.err;
    // Skips go to the error stream, and the whole text is compared, so nothing else may be said
    // there. The exit code is still 0: a skip is not a failure.
    EXPECT_EQ(kept.err, "maridex: [1/2] " + (folder / "in/a.png") + ": skipped: " + (folder / "out/a.png") +
                            " exists (--overwrite replaces it)\n");
    EXPECT_EQ(fileText(folder / "out/a.png"), "the old result");
    // Kept to compare with the overwriting run below, which has to produce the same bytes again.
    const std::string corrected = fileText(folder / "out/b.png");
    EXPECT_FALSE(corrected.empty());

    const EditorRun replaced = runEditor(folder, with({"correct", folder / "in", "-o", folder / "out", "--overwrite"}));
    EXPECT_EQ(replaced.code, 0) << replaced.err;
    EXPECT_NE(replaced.out.find("2 done, 0 skipped, 0 failed"), std::string::npos) << replaced.out;
    Document document;
    std::string problem;
    // The old text could not be read as an image, so a successful read proves that the file was
    // replaced.
    EXPECT_TRUE(readImageFile(folder / "out/a.png", document, problem)) << problem;
    EXPECT_EQ(fileText(folder / "out/b.png"), corrected);
}

TEST(BatchCorrect, SeveralJobsGiveTheBytesAndTheReportOfOneAndAFailingFileStopsNoOther)
{
    Folder folder;
    // Even numbers become PNG and odd ones JPEG, so the worker processes handle both formats in
    // one batch.
    for (std::uint32_t index = 0; index < 7; ++index)
        writePhoto(folder / ("in/photo" + std::to_string(index) + (index % 2 == 0 ? ".png" : ".jpg")), index + 1);
    // The PNG signature with no usable image behind it. By name it sorts after photo3.jpg, since
    // '.' comes before 'x', and before photo4.png, which makes it number 5 of 8 with good files on
    // both sides.
    std::ofstream(folder / "in/photo3x.png", std::ios::binary) << "\x89PNG\r\n\x1a\n but nothing after";
    std::map<std::string, std::string> results[2];
    std::string reports[2];
    const char* jobs[] = {"1", "3"};
    for (int run = 0; run < 2; ++run) {
        const std::string out = "out" + std::string(jobs[run]);
        const EditorRun batch = runEditor(folder, with({"correct", folder / "in", "-o", folder / out, "--jobs", jobs[run]}));
        // One failed file makes the exit code 1, though the other seven are written.
        EXPECT_EQ(batch.code, 1) << batch.err;
        EXPECT_NE(batch.err.find("[5/8] " + (folder / "in/photo3x.png") + ": failed: "), std::string::npos) << batch.err;
        EXPECT_NE(batch.out.find("7 done, 0 skipped, 1 failed\n"), std::string::npos) << batch.out;
        results[run] = folder.files(out);
        reports[run] = batch.out;
        // The two reports differ in their output folder, so out1 and out3 both become OUT before
        // they are compared. The search can go on from the same position, as the replacement does
        // not contain the name looked for.
        for (std::size_t at = reports[run].find(out); at != std::string::npos; at = reports[run].find(out, at))
            reports[run].replace(at, out.size(), "OUT");
    }
    EXPECT_EQ(results[0].size(), 7u);
    EXPECT_TRUE(results[0] == results[1]);
    // Workers may finish in another order, but the report has to keep the order of the inputs.
    EXPECT_EQ(reports[0], reports[1]);
}

TEST(BatchCorrect, NoOutputMayBeAnInputOrAnotherOutput)
{
    Folder folder;
    writePhoto(folder / "in/a.png", 1);
    writePhoto(folder / "in/a_corr.png", 2);
    writePhoto(folder / "other/a.png", 3);
    const auto before = folder.files();
    // The first case reaches the input folder by a detour through "..", so comparing path texts
    // would not notice it. In the second, a.png with the suffix lands on the other input,
    // a_corr.png. In the third, two inputs from different folders share the name a.png and would
    // meet in one output folder.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"correct", folder / "in", "-o", folder / "sub/../in"}, "is the same file as the input " + (folder / "in/a.png")},
        {{"correct", folder / "in/a.png", folder / "in/a_corr.png", "--suffix", "_corr"},
         (folder / "in/a_corr.png") + " is the same file as the input " + (folder / "in/a_corr.png")},
        {{"correct", folder / "in/a.png", folder / "other/a.png", "-o", folder / "in/../out"},
         "is also the output of " + (folder / "in/a.png")},
    };
    // A batch's output folder named as an image file is taken for a slip.
    const EditorRun slip = runEditor(folder, with({"correct", folder / "in/a.png", folder / "other/a.png", "-o",
                                                   folder / "out.png"}));
    // A wrong command line ends with 2, while a batch in which files were refused ends with 1.
    EXPECT_EQ(slip.code, 2);
    EXPECT_NE(slip.err.find("is named as an image file"), std::string::npos) << slip.err;
    for (const auto& c : cases) {
        const EditorRun outcome = runEditor(folder, with(c.arguments));
        EXPECT_EQ(outcome.code, 1) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        // What may be written is: the other file's result.
        fs::remove_all(folder / "out");
        // In the suffix case a_corr.png itself may be corrected, and its result is
        // a_corr_corr.png. Once such permitted results are gone, the tree must equal the one
        // before, which shows that no input was written over.
        fs::remove(folder / "in/a_corr_corr.png");
        EXPECT_TRUE(folder.files() == before) << c.message;
    }
}

// An output option that an output's format does not take is named once per run, however many
// files the run writes and however many jobs write them, and the run succeeds.
TEST(OutputOptions, OneThatAnOutputDoesNotTakeIsNamedOncePerRun)
{
    Folder folder;
    writePhoto(folder / "in/a.png", 1);
    writePhoto(folder / "in/b.png", 2);
    // Also writes step.json, which the replay case below needs, so a failure here ends the test.
    ASSERT_EQ(runEditor(folder, with({"correct", folder / "in/a.png", "-o", folder / "step.png", "--save-action",
                                      folder / "step.json"}))
                  .code,
              0);
    // With several outputs concerned, the first is named and the rest are counted: two PNG files
    // give one name and "1 other output".
    const std::string several = " and 1 other output are not JPEG files, so it is not used";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string named;
    } cases[] = {
        {"filter", with({"filter", folder / "in/a.png", "-o", folder / "filtered.png"}),
         "'" + (folder / "filtered.png") + "' is a PNG file, so it is not used"},
        {"correct", with({"correct", folder / "in/a.png", "-o", folder / "corrected.tif"}),
         "'" + (folder / "corrected.tif") + "' is a TIFF file, so it is not used"},
        {"correct over a folder", with({"correct", folder / "in", "-o", folder / "batch", "--jobs", "2"}),
         "'" + (folder / "batch/a.png") + "'" + several},
        {"replay", {"replay", folder / "step.json", folder / "in/a.png", folder / "in/b.png", "-o", folder / "replayed"},
         "'" + (folder / "replayed/a.png") + "'" + several},
    };
    const std::string line = "maridex: --quality applies to JPEG output; ";
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // Added to all the cases here; none of them writes a JPEG file, so the option has no use
        // in them.
        arguments.insert(arguments.end(), {"--quality", "80"});
        const EditorRun outcome = runEditor(folder, arguments);
        EXPECT_EQ(outcome.code, 0) << c.name << ": " << outcome.err;
        EXPECT_NE(outcome.err.find(line + c.named + "\n"), std::string::npos) << c.name << ": " << outcome.err;
        // The first and the last place found are the same only if the line occurs once. Were it
        // absent, both searches would also agree, so the expectation above is needed as well.
        EXPECT_EQ(outcome.err.find(line), outcome.err.rfind(line)) << c.name << ": " << outcome.err;
    }
}

TEST(BatchReplay, ASavedStepOnAFolderGivesWhatCorrectGivesOnIt)
{
    Folder folder;
    writeTree(folder);
    // The step is saved from b.png alone and then replayed on photos of other names and formats,
    // so it has to hold the lens and nothing tied to its first photo.
    ASSERT_EQ(runEditor(folder, with({"correct", folder / "in/b.png", "-o", folder / "step.png", "--save-action",
                                      folder / "step.json"}))
                  .code,
              0);
    const EditorRun corrected = runEditor(folder, with({"correct", folder / "in", "--recursive", "-o", folder / "corrected"}));
    ASSERT_EQ(corrected.code, 0) << corrected.err;
    const EditorRun replayed = runEditor(folder, {"replay", folder / "step.json", folder / "in", "--recursive",
                                                  "--output-dir", folder / "replayed", "--jobs", "2"});
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_NE(replayed.out.find("4 done, 0 skipped, 0 failed"), std::string::npos) << replayed.out;
    // Two empty folders would compare equal, so the count is checked before the contents.
    EXPECT_EQ(folder.files("replayed").size(), 4u);
    EXPECT_TRUE(folder.files("replayed") == folder.files("corrected"));
}

TEST(BatchInfo, ManyFilesAndFoldersAreJsonLinesWithTheCameraNamesTrimmed)
{
    Folder folder;
    // Tags 271 and 272 are TIFF's Make and Model. Both texts are padded with spaces at the end, as
    // cameras often do; the padding has to go, while the space inside "Studio 24" stays.
    writePhoto(folder / "in/a.png", 1, test_support::tiffBlock(false, {test_support::ascii(271, "ORVIK     "),
                                                                   test_support::ascii(272, "Studio 24  ")}));
    writePhoto(folder / "in/sub/b.jpg", 2);
    // Named first on the command line, so the two lines expected below also show that a bad file
    // does not stop the ones after it. It is reported on the error stream, gets no JSON line and
    // makes the exit code 1.
    std::ofstream(folder / "broken.png", std::ios::binary) << "not an image";
    const EditorRun outcome =
        runEditor(folder, {"info", folder / "broken.png", folder / "in", "--recursive", "--json"}, false);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find(folder / "broken.png"), std::string::npos) << outcome.err;
    std::vector<std::string> lines;
    // Splits at line ends without adding an empty line after the last one. If a final line had no
    // line end, substr would stop at the end of the text and start would move there, which ends
    // the loop.
    for (std::size_t start = 0; start < outcome.out.size();) {
        const std::size_t end = outcome.out.find('\n', start);
        lines.push_back(outcome.out.substr(start, end - start));
        start = end == std::string::npos ? outcome.out.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), 2u) << outcome.out;
    // Searching backwards from position 0 can match only at the start, so this tests how the line
    // begins.
    EXPECT_EQ(lines[0].rfind("{\"file\": \"" + jsonText(folder / "in/a.png") + "\", \"width\": 120,", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("\"make\": \"ORVIK\", \"model\": \"Studio 24\","), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("{\"file\": \"" + jsonText(folder / "in/sub/b.jpg") + "\"", 0), 0u) << lines[1];
    // A photo without camera facts gives null, not an empty string.
    EXPECT_NE(lines[1].find("\"make\": null"), std::string::npos) << lines[1];
    for (const std::string& line : lines)
        EXPECT_EQ(line.back(), '}') << line;
}

}  // namespace
}  // namespace maridex::editor
