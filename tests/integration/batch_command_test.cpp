// maridex correct, replay and info over folders, run as users run them with both built plug-ins:
// the layout kept under an output folder, results beside their inputs, outputs that exist, a dry
// run, files corrected at once in worker processes against one at a time, a file that fails among
// good ones, and info's JSON Lines.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/image_files.h"
#include "tests/integration/run_program.h"

namespace maridex::editor {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

std::string fileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A path as a JSON string holds it: each backslash doubled.
std::string jsonText(const std::string& path)
{
    std::string text;
    for (const char c : path)
        text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return text;
}

class Folder {
public:
    Folder()
        : path_(fs::temp_directory_path() / ("maridex-batch-" + std::to_string(getpid()) + "-" + std::to_string(counter_++)))
    {
        fs::create_directories(path_ / "logs");
    }
    ~Folder() { fs::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // With the system's separators, as the editor names the files it lists.
    std::string operator/(const std::string& name) const { return (path_ / fs::path(name).make_preferred()).string(); }

    // Every file below `under` with its bytes, by its path relative to it.
    std::map<std::string, std::string> files(const std::string& under = "") const
    {
        std::map<std::string, std::string> found;
        const fs::path root = under.empty() ? path_ : path_ / under;
        if (!fs::exists(root))
            return found;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const fs::path relative = entry.path().lexically_relative(root);
            if (*relative.begin() == "logs" || !entry.is_regular_file())
                continue;
            found[relative.generic_string()] = fileBytes(entry.path());
        }
        return found;
    }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

Outcome runEditor(const Folder& folder, std::vector<std::string> arguments, bool quiet = true)
{
    arguments.insert(arguments.begin(), {MARIDEX_EDITOR});
    arguments.insert(arguments.end(), {"--plugins", MARIDEX_PLUGIN_FOLDER});
    if (quiet)
        arguments.push_back("--quiet");
    Outcome outcome;
    outcome.code = testing_support::runProgram({arguments, folder / "logs/stdout.txt", folder / "logs/stderr.txt", {}});
    outcome.out = testing_support::writtenText(folder / "logs/stdout.txt");
    outcome.err = testing_support::writtenText(folder / "logs/stderr.txt");
    return outcome;
}

// A chequered photo that differs with `seed`, written in the format of the name's extension.
void writePhoto(const std::string& path, std::uint32_t seed, std::vector<std::uint8_t> exif = {})
{
    fs::create_directories(fs::path(path).parent_path());
    Document document;
    std::string problem;
    ASSERT_TRUE(shapeDocument(document, ImageMode::rgb, 8, 120, 80, 0, problem)) << problem;
    for (std::int32_t y = 0; y < 80; ++y)
        for (std::int32_t x = 0; x < 120; ++x)
            for (std::int32_t c = 0; c < 3; ++c)
                document.setSample(x, y, c, ((x / 8 + y / 8 + c) % 2 == 0 ? 40u : 210u) ^ ((x * seed + y) & 7u));
    document.exif = std::move(exif);
    ASSERT_TRUE(writeImageFile(path, document, problem)) << problem;
}

const std::vector<std::string> lens = {"--k1", "-0.06", "--interp", "bilinear"};

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more = lens)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The photos of the scene: three levels, names in both cases, and what a folder must not give.
void writeTree(const Folder& folder)
{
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
    const Outcome batch = runEditor(folder, with({"correct", folder / "in", "--recursive", "--output-dir", folder / "out"}));
    ASSERT_EQ(batch.code, 0) << batch.err;
    const auto written = folder.files("out");
    std::vector<std::string> names;
    for (const auto& [name, bytes] : written)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.PNG", "b.png", "sub/c.jpg", "sub/deeper/d.tif"}));
    // Sorted by path, numbered, and the summary last.
    EXPECT_EQ(batch.out, "[1/4] " + (folder / "in/A.PNG") + " -> " + (folder / "out/A.PNG") + "\n" +
                             "[2/4] " + (folder / "in/b.png") + " -> " + (folder / "out/b.png") + "\n" +
                             "[3/4] " + (folder / "in/sub/c.jpg") + " -> " + (folder / "out/sub/c.jpg") + "\n" +
                             "[4/4] " + (folder / "in/sub/deeper/d.tif") + " -> " + (folder / "out/sub/deeper/d.tif") +
                             "\n4 done, 0 skipped, 0 failed\n");
    for (const char* name : {"A.PNG", "sub/c.jpg", "sub/deeper/d.tif"}) {
        const std::string single = folder / ("single" + fs::path(name).extension().string());
        fs::remove(single);
        ASSERT_EQ(runEditor(folder, with({"correct", folder / ("in/" + std::string(name)), "-o", single})).code, 0);
        EXPECT_EQ(written.at(name), fileBytes(single)) << name;
    }
    // Without --recursive only the folder's own files; -o OUTDIR is the same as --output-dir.
    const Outcome flat = runEditor(folder, with({"correct", folder / "in", "-o", folder / "flat"}));
    ASSERT_EQ(flat.code, 0) << flat.err;
    EXPECT_EQ(folder.files("flat").size(), 2u);
    EXPECT_EQ(folder.files("flat").at("b.png"), written.at("b.png"));
}

TEST(BatchCorrect, ASuffixWritesBesideEachInputAndLeavesEarlierResultsOutOfTheFolder)
{
    Folder folder;
    writeTree(folder);
    const Outcome first = runEditor(folder, with({"correct", folder / "in", "--recursive", "--suffix", "_corr"}));
    ASSERT_EQ(first.code, 0) << first.err;
    const auto files = folder.files("in");
    for (const char* name : {"A_corr.PNG", "b_corr.png", "sub/c_corr.jpg", "sub/deeper/d_corr.tif"})
        EXPECT_EQ(files.count(name), 1u) << name;
    EXPECT_EQ(files.size(), 10u);   // five photos, the notes and four results
    // A second run finds the results in place: each is skipped, not taken as a photo to correct.
    const Outcome second = runEditor(folder, with({"correct", folder / "in", "--recursive", "--suffix", "_corr"}));
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_NE(second.err.find("[2/4] " + (folder / "in/b.png") + ": skipped: " + (folder / "in/b_corr.png") +
                              " exists (--overwrite replaces it)"),
              std::string::npos)
        << second.err;
    EXPECT_NE(second.out.find("0 done, 4 skipped, 0 failed"), std::string::npos) << second.out;
    EXPECT_TRUE(folder.files("in") == files);
}

TEST(BatchCorrect, AnOutputThatExistsIsSkippedUnlessOverwriteAndADryRunWritesNothing)
{
    Folder folder;
    writePhoto(folder / "in/a.png", 1);
    writePhoto(folder / "in/b.png", 2);
    fs::create_directories(folder / "out");
    std::ofstream(folder / "out/a.png") << "the old result";
    const auto before = folder.files();

    const Outcome dry = runEditor(folder, with({"correct", folder / "in", "-o", folder / "out", "--dry-run"}));
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(dry.out, "[2/2] " + (folder / "in/b.png") + " -> " + (folder / "out/b.png") +
                           ": not written (dry run)\ndry run: 1 to write, 1 skipped, 0 failed; nothing was written\n");
    EXPECT_TRUE(folder.files() == before);
    // Not even the folder of a dry run is made.
    EXPECT_EQ(runEditor(folder, with({"correct", folder / "in", "-o", folder / "new/out", "--dry-run"})).code, 0);
    EXPECT_FALSE(fs::exists(folder / "new"));

    const Outcome kept = runEditor(folder, with({"correct", folder / "in", "-o", folder / "out"}));
    EXPECT_EQ(kept.code, 0) << kept.err;
    EXPECT_EQ(kept.err, "maridex: [1/2] " + (folder / "in/a.png") + ": skipped: " + (folder / "out/a.png") +
                            " exists (--overwrite replaces it)\n");
    EXPECT_EQ(fileBytes(folder / "out/a.png"), "the old result");
    const std::string corrected = fileBytes(folder / "out/b.png");
    EXPECT_FALSE(corrected.empty());

    const Outcome replaced = runEditor(folder, with({"correct", folder / "in", "-o", folder / "out", "--overwrite"}));
    EXPECT_EQ(replaced.code, 0) << replaced.err;
    EXPECT_NE(replaced.out.find("2 done, 0 skipped, 0 failed"), std::string::npos) << replaced.out;
    Document document;
    std::string problem;
    EXPECT_TRUE(readImageFile(folder / "out/a.png", document, problem)) << problem;
    EXPECT_EQ(fileBytes(folder / "out/b.png"), corrected);
}

TEST(BatchCorrect, SeveralJobsGiveTheBytesAndTheReportOfOneAndAFailingFileStopsNoOther)
{
    Folder folder;
    for (std::uint32_t index = 0; index < 7; ++index)
        writePhoto(folder / ("in/photo" + std::to_string(index) + (index % 2 == 0 ? ".png" : ".jpg")), index + 1);
    std::ofstream(folder / "in/photo3x.png", std::ios::binary) << "\x89PNG\r\n\x1a\n but nothing after";
    std::map<std::string, std::string> results[2];
    std::string reports[2];
    const char* jobs[] = {"1", "3"};
    for (int run = 0; run < 2; ++run) {
        const std::string out = "out" + std::string(jobs[run]);
        const Outcome batch = runEditor(folder, with({"correct", folder / "in", "-o", folder / out, "--jobs", jobs[run]}));
        EXPECT_EQ(batch.code, 1) << batch.err;
        EXPECT_NE(batch.err.find("[5/8] " + (folder / "in/photo3x.png") + ": failed: "), std::string::npos) << batch.err;
        EXPECT_NE(batch.out.find("7 done, 0 skipped, 1 failed\n"), std::string::npos) << batch.out;
        results[run] = folder.files(out);
        reports[run] = batch.out;
        for (std::size_t at = reports[run].find(out); at != std::string::npos; at = reports[run].find(out, at))
            reports[run].replace(at, out.size(), "OUT");
    }
    EXPECT_EQ(results[0].size(), 7u);
    EXPECT_TRUE(results[0] == results[1]);
    EXPECT_EQ(reports[0], reports[1]);
}

TEST(BatchCorrect, NoOutputMayBeAnInputOrAnotherOutput)
{
    Folder folder;
    writePhoto(folder / "in/a.png", 1);
    writePhoto(folder / "in/a_corr.png", 2);
    writePhoto(folder / "other/a.png", 3);
    const auto before = folder.files();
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
    const Outcome slip = runEditor(folder, with({"correct", folder / "in/a.png", folder / "other/a.png", "-o",
                                                 folder / "out.png"}));
    EXPECT_EQ(slip.code, 2);
    EXPECT_NE(slip.err.find("is named as an image file"), std::string::npos) << slip.err;
    for (const auto& c : cases) {
        const Outcome outcome = runEditor(folder, with(c.arguments));
        EXPECT_EQ(outcome.code, 1) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        // What may be written is: the other file's result.
        fs::remove_all(folder / "out");
        fs::remove(folder / "in/a_corr_corr.png");
        EXPECT_TRUE(folder.files() == before) << c.message;
    }
}

TEST(BatchReplay, ASavedStepOnAFolderGivesWhatCorrectGivesOnIt)
{
    Folder folder;
    writeTree(folder);
    ASSERT_EQ(runEditor(folder, with({"correct", folder / "in/b.png", "-o", folder / "step.png", "--save-action",
                                      folder / "step.json"}))
                  .code,
              0);
    const Outcome corrected = runEditor(folder, with({"correct", folder / "in", "--recursive", "-o", folder / "corrected"}));
    ASSERT_EQ(corrected.code, 0) << corrected.err;
    const Outcome replayed = runEditor(folder, {"replay", folder / "step.json", folder / "in", "--recursive",
                                                "--output-dir", folder / "replayed", "--jobs", "2"});
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_NE(replayed.out.find("4 done, 0 skipped, 0 failed"), std::string::npos) << replayed.out;
    EXPECT_EQ(folder.files("replayed").size(), 4u);
    EXPECT_TRUE(folder.files("replayed") == folder.files("corrected"));
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(value & 0xff);
    out.push_back((value >> 8) & 0xff);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// A little-endian TIFF structure with Make and Model only.
std::vector<std::uint8_t> cameraExif(const std::string& make, const std::string& model)
{
    std::vector<std::uint8_t> out = {'I', 'I', 42, 0};
    put32(out, 8);
    const std::uint32_t makeAt = 8 + 2 + 2 * 12 + 4;
    const std::uint32_t modelAt = makeAt + static_cast<std::uint32_t>(make.size() + 1);
    put16(out, 2);
    for (const auto& [tag, text, at] : {std::tuple{271, make, makeAt}, std::tuple{272, model, modelAt}}) {
        put16(out, static_cast<std::uint32_t>(tag));
        put16(out, 2);
        put32(out, static_cast<std::uint32_t>(text.size() + 1));
        put32(out, at);
    }
    put32(out, 0);
    for (const std::string& text : {make, model}) {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    return out;
}

TEST(BatchInfo, ManyFilesAndFoldersAreJsonLinesWithTheCameraNamesTrimmed)
{
    Folder folder;
    writePhoto(folder / "in/a.png", 1, cameraExif("ORVIK     ", "Studio 24  "));
    writePhoto(folder / "in/sub/b.jpg", 2);
    std::ofstream(folder / "broken.png", std::ios::binary) << "not an image";
    const Outcome outcome =
        runEditor(folder, {"info", folder / "broken.png", folder / "in", "--recursive", "--json"}, false);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find(folder / "broken.png"), std::string::npos) << outcome.err;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < outcome.out.size();) {
        const std::size_t end = outcome.out.find('\n', start);
        lines.push_back(outcome.out.substr(start, end - start));
        start = end == std::string::npos ? outcome.out.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), 2u) << outcome.out;
    EXPECT_EQ(lines[0].rfind("{\"file\": \"" + jsonText(folder / "in/a.png") + "\", \"width\": 120,", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("\"make\": \"ORVIK\", \"model\": \"Studio 24\","), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("{\"file\": \"" + jsonText(folder / "in/sub/b.jpg") + "\"", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("\"make\": null"), std::string::npos) << lines[1];
    for (const std::string& line : lines)
        EXPECT_EQ(line.back(), '}') << line;
}

}  // namespace
}  // namespace maridex::editor
