// maridex correct with a profile or the lens database per photo, and maridex lens, run as users
// run them with both built plug-ins: a batch of zoom shots against single runs, photos without a
// focal length or a match among others, and the lens found for the shared camera samples.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/image_files.h"
#include "tests/integration/run_program.h"

#ifndef MARIDEX_SHARED_DATA_DIR
// Lets the file build without the shared samples; the tests that need them check for the empty
// string and skip themselves.
#define MARIDEX_SHARED_DATA_DIR ""
#endif

namespace maridex::editor {
namespace {

// What one run of the editor left behind. The code stays -1 until a run has set it, so an unused
// Outcome does not look like success.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, the same as an empty file. Two missing files
// would therefore compare equal, which is why callers check that one side is not empty before they
// compare.
std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A scratch directory that lives as long as the object and is removed with its contents by the
// destructor. Copying is deleted because two owners would remove the same directory, the first
// while the second still uses it.
class Folder {
public:
    // The process id keeps test programs running at the same time apart, and the counter keeps
    // folders within one process apart.
    Folder()
        : path_(std::filesystem::temp_directory_path() /
                ("maridex-lens-" + std::to_string(getpid()) + "-" + std::to_string(counter_++)))
    {
        std::filesystem::create_directories(path_);
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // Returns a string, not a path, so that the result can go straight into an argument list or be
    // joined into an expected message.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

// Runs the editor with its path put before the arguments and waits for its texts. The two output
// files have the same names in each run, so both are read into the Outcome before returning; a
// later run in the same folder cannot change an earlier result. Passing false for withPlugins
// leaves out --quiet as well as the plug-in folder.
Outcome runEditor(const Folder& folder, std::vector<std::string> arguments, bool withPlugins = true)
{
    arguments.insert(arguments.begin(), {MARIDEX_EDITOR});
    if (withPlugins)
        arguments.insert(arguments.end(), {"--plugins", MARIDEX_PLUGIN_FOLDER, "--quiet"});
    const std::string outPath = folder / "stdout.txt";
    const std::string errPath = folder / "stderr.txt";
    Outcome outcome;
    // An empty library, whatever the user running the tests has.
    outcome.code = testing_support::runProgram({arguments, outPath, errPath, {{"MARIDEX_PROFILES", folder / "none"}}});
    outcome.out = testing_support::writtenText(outPath);
    outcome.err = testing_support::writtenText(errPath);
    return outcome;
}

// Low byte first, whatever the byte order of the machine. Bits above the lowest 16 are dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(value & 0xff);
    out.push_back((value >> 8) & 0xff);
}

// The low half goes first, so 0x12345678 becomes 78 56 34 12.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// A little-endian TIFF structure with Make and Model, and in its Exif directory FocalLength
// (tenths of a millimetre) unless it is 0 and LensModel unless it is empty.
std::vector<std::uint8_t> exifBlock(const std::string& make, const std::string& model, std::uint32_t focalTenths,
                                    const std::string& lens)
{
    std::vector<std::uint8_t> out = {'I', 'I', 42, 0};
    put32(out, 8);
    // A directory is a 2-byte count, 12 bytes per entry and a 4-byte offset of the next directory,
    // here 2 + 36 + 4 = 42. The offsets are worked out before anything is appended, so the order
    // of the writes below must match them exactly.
    const std::uint32_t ifd0Size = 2 + 3 * 12 + 4;
    const std::uint32_t makeAt = 8 + ifd0Size;
    const std::uint32_t modelAt = makeAt + static_cast<std::uint32_t>(make.size() + 1);
    // Rounds up to an even offset, where TIFF wants a directory to begin. "Testa" and "Body 1" end
    // at 50 + 6 + 7 = 63, which becomes 64; "Orvik" and "Studio 24" end at 66, which stays.
    const std::uint32_t exifAt = (modelAt + static_cast<std::uint32_t>(model.size() + 1) + 1) & ~1u;
    put16(out, 3);
    // Appends one 12-byte entry. TIFF wants the entries of a directory in ascending order of tag,
    // so the calls must keep their order. Strings are counted with their closing zero. TIFF keeps
    // values of up to four bytes inside the entry, while this code writes an offset for each
    // string, so make, model and a given lens need at least four characters.
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        put16(out, tag);
        put16(out, type);
        put32(out, count);
        put32(out, value);
    };
    entry(271, 2, static_cast<std::uint32_t>(make.size() + 1), makeAt);
    entry(272, 2, static_cast<std::uint32_t>(model.size() + 1), modelAt);
    entry(34665, 4, 1, exifAt);
    // Zero as the next offset ends the chain of directories.
    put32(out, 0);
    out.insert(out.end(), make.begin(), make.end());
    out.push_back(0);
    out.insert(out.end(), model.begin(), model.end());
    out.push_back(0);
    // Fills the gap left by the rounding, at most one byte, so that the Exif directory starts
    // where its entry points.
    while (out.size() < exifAt)
        out.push_back(0);
    const std::uint16_t entries = static_cast<std::uint16_t>((focalTenths != 0 ? 1 : 0) + (lens.empty() ? 0 : 1));
    // The values follow the directory, whose size depends on how many entries it has. With exifAt
    // at 66, a focal length alone puts them at 66 + 2 + 12 + 4 = 84; with a lens as well they
    // start at 96.
    const std::uint32_t dataAt = exifAt + 2 + 12u * entries + 4;
    put16(out, entries);
    if (focalTenths != 0)
        entry(37386, 5, 1, dataAt);
    // The lens name comes after the eight bytes of the focal length fraction when there is one,
    // and otherwise takes its place.
    if (!lens.empty())
        entry(42036, 2, static_cast<std::uint32_t>(lens.size() + 1), dataAt + (focalTenths != 0 ? 8 : 0));
    put32(out, 0);
    // The fraction is tenths over ten: 350 is stored as 350/10, which the editor reports as 35 mm.
    if (focalTenths != 0) {
        put32(out, focalTenths);
        put32(out, 10);
    }
    out.insert(out.end(), lens.begin(), lens.end());
    if (!lens.empty())
        out.push_back(0);
    return out;
}

// Writes a 300 by 200 photo with the given Exif data. A failed ASSERT_TRUE in here returns from
// this helper alone; the calling test is marked as failed but goes on.
void writePhoto(const std::string& path, std::uint32_t focalTenths, std::uint32_t seed,
                const std::string& make = "Orvik", const std::string& model = "Studio 24", const std::string& lens = "")
{
    Document document;
    std::string problem;
    ASSERT_TRUE(shapeDocument(document, ImageMode::rgb, 8, 300, 200, 0, problem)) << problem;
    // A checkerboard of 10-pixel squares, shifted by one square from channel to channel, gives
    // edges that a correction moves visibly. The seed changes just the lowest three bits, so
    // samples stay within 24 to 31 or 216 to 223 while photos with different seeds differ.
    for (std::int32_t y = 0; y < 200; ++y)
        for (std::int32_t x = 0; x < 300; ++x)
            for (std::int32_t c = 0; c < 3; ++c)
                document.setSample(x, y, c, ((x / 10 + y / 10 + c) % 2 == 0 ? 30u : 220u) ^ ((x * seed + y) & 7u));
    document.exif = exifBlock(make, model, focalTenths, lens);
    ASSERT_TRUE(writeImageFile(path, document, problem)) << problem;
}

// Three sets of coefficients for one zoom, in ascending focal length. A set lists just some of the
// coefficients, and the camera keys are what the lens command matches against a photo's make and
// model.
constexpr const char* zoomProfile = R"(# MRD
lens: Orvik 24-70
#@ camera-maker: Orvik
#@ camera-model: Studio 24
focallength: 24
k1: -0.08
k2: 0.01
focallength: 50
k1: 0.02
focallength: 70
k1: 0.05
k3: -0.004
)";

// Corrects five photos in one call and holds each written result to a run of its own. Focal
// lengths are given in tenths: 240 and 700 hit the first and last set, 350 falls between two, 0
// leaves the entry out and 1000 lies beyond the last set.
TEST(CorrectBatch, EachPhotoGetsItsOwnFocalLengthAndMatchesItsSingleRun)
{
    Folder folder;
    std::ofstream(folder / "zoom.mrd") << zoomProfile;
    writePhoto(folder / "wide.png", 240, 1);
    writePhoto(folder / "middle.png", 350, 2);
    writePhoto(folder / "long.png", 700, 3);
    writePhoto(folder / "unknown.png", 0, 4);
    writePhoto(folder / "beyond.png", 1000, 5);

    // The two photos to be skipped stand between the good ones, so a skip that ended the batch or
    // passed its state on to the next photo would show.
    const Outcome batch = runEditor(folder, {"correct", folder / "wide.png", folder / "unknown.png", folder / "middle.png",
                                             folder / "beyond.png", folder / "long.png", "--profile", folder / "zoom.mrd",
                                             "-o", folder / "batch/", "--interp", "bilinear"});
    // The photos without focal length or beyond the profile are reported and the others go on.
    EXPECT_EQ(batch.code, 1);
    EXPECT_NE(batch.err.find("unknown.png: skipped: given with --profile; the photo has no focal length"),
              std::string::npos)
        << batch.err;
    EXPECT_NE(batch.err.find("beyond.png: skipped: given with --profile; the focal length 100 mm is above the "
                             "profile's last, 70 mm"),
              std::string::npos)
        << batch.err;
    // Nothing failed, yet the exit code above is 1: skipped photos are enough for that.
    EXPECT_NE(batch.out.find("3 done, 2 skipped, 0 failed"), std::string::npos) << batch.out;
    EXPECT_NE(batch.out.find("middle.png: " + (folder / "zoom.mrd") + ", Orvik 24-70 at 35 mm"), std::string::npos)
        << batch.out;
    EXPECT_FALSE(std::filesystem::exists(folder / "batch/unknown.png"));

    // The set at 35 mm lies between 24 and 50: t = 15/26 of the 24 mm set.
    const double t = 15.0 / 26.0;
    const struct {
        const char* name;
        std::vector<std::string> coefficients;
    } singles[] = {
        {"wide.png", {"--k1", "-0.08", "--k2", "0.01"}},
        {"middle.png", {"--k1", std::to_string((1 - t) * 0.02 + t * -0.08), "--k2", std::to_string(t * 0.01)}},
        {"long.png", {"--k1", "0.05", "--k3", "-0.004"}},
    };
    std::vector<std::string> outputs;
    // Corrects each photo alone with the same profile and interpolation as the batch, into a
    // separate folder under the same file name, and compares the encoded files byte for byte.
    for (const auto& single : singles) {
        const Outcome one = runEditor(folder, {"correct", folder / single.name, "--profile", folder / "zoom.mrd", "-o",
                                               folder / "single/", "--interp", "bilinear"});
        ASSERT_EQ(one.code, 0) << one.err;
        const std::string batchBytes = fileBytes(folder / ("batch/" + std::string(single.name)));
        // Without this, a result missing from both folders would pass the comparison as two empty
        // strings.
        ASSERT_FALSE(batchBytes.empty()) << single.name;
        EXPECT_EQ(batchBytes, fileBytes(folder / ("single/" + std::string(single.name)))) << single.name;
        outputs.push_back(batchBytes);
        // The wide and long photos sit exactly on a set, 24 and 70 mm. The middle one needs a
        // mixture of two sets and is held to its single run alone.
        if (single.name != std::string("middle.png")) {
            // The exact sets give what correct gives with those coefficients typed in.
            std::vector<std::string> typed = {"correct", folder / single.name, "-o", folder / "typed.png", "--interp",
                                              "bilinear"};
            typed.insert(typed.end(), single.coefficients.begin(), single.coefficients.end());
            ASSERT_EQ(runEditor(folder, typed).code, 0);
            EXPECT_EQ(batchBytes, fileBytes(folder / "typed.png")) << single.name;
        }
    }
    EXPECT_NE(outputs[0], outputs[1]);
    EXPECT_NE(outputs[1], outputs[2]);
}

// The first photo is at 500 tenths, exactly the 50 mm set, so its coefficients must appear as the
// profile has them. The second has no focal length and makes the exit code 1.
TEST(CorrectBatch, JsonSummaryNamesProfileAndFocalLengthOfEachFile)
{
    Folder folder;
    std::ofstream(folder / "zoom.mrd") << zoomProfile;
    writePhoto(folder / "a.png", 500, 1);
    writePhoto(folder / "b.png", 0, 2);
    const Outcome batch = runEditor(folder, {"correct", folder / "a.png", folder / "b.png", "--profile",
                                             folder / "zoom.mrd", "-o", folder / "out", "--json"});
    EXPECT_EQ(batch.code, 1);
    EXPECT_NE(batch.out.find("\"status\": \"corrected\""), std::string::npos) << batch.out;
    // The comma belongs to the search: without it 50 would also match 500 or 50.5.
    EXPECT_NE(batch.out.find("\"focalLength\": 50,"), std::string::npos) << batch.out;
    EXPECT_NE(batch.out.find("\"k1\": 0.02,"), std::string::npos) << batch.out;
    EXPECT_NE(batch.out.find("\"status\": \"skipped\""), std::string::npos) << batch.out;
    EXPECT_NE(batch.out.find("\"corrected\": 1, \"skipped\": 1, \"failed\": 0}"), std::string::npos) << batch.out;
}

// The photos named here are not written by the test, so each message has to be about the options
// or the profile and not about a photo that cannot be read.
TEST(CorrectBatch, RefusesCoefficientOptionsAndAMissingSource)
{
    Folder folder;
    std::ofstream(folder / "zoom.mrd") << zoomProfile;
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"correct", "a.png", "b.png", "--profile", folder / "zoom.mrd", "-o", folder / "out", "--k1", "0.1"},
         "come from the profile"},
        {{"correct", "a.png", "--auto-lens", "--profile", folder / "zoom.mrd", "-o", folder / "out"},
         "exclude each other"},
        {{"correct", "a.png", "b.png", "--profile", folder / "missing.mrd", "-o", folder / "out"},
         "cannot read the profile"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runEditor(folder, c.arguments);
        EXPECT_NE(outcome.code, 0);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
}

// Three photos take three ways through the search: one is matched by camera, one by lens, and one
// by neither, which sends it on to the database and makes the exit code 1.
TEST(LensCommand, TheLibraryNamesTheCameraAndTheDatabaseAPhotoWithoutProfile)
{
    Folder folder;
    // An output stream does not create folders, so this comes before the profiles are written.
    std::filesystem::create_directories(folder / "library");
    std::ofstream(folder / "library/zoom.mrd") << zoomProfile;
    writePhoto(folder / "studio.png", 350, 1);
    writePhoto(folder / "other.png", 350, 1, "Nobody", "Camera 1");
    // A profile that names the lens comes before one that names the camera, also one earlier by name.
    std::ofstream(folder / "library/z-prime.mrd") << "# MRD\nlens: Orvik 35 prime\n#@ lens-model:  ORVIK 35MM F/2 \n"
                                                     "focallength: 35\nk1: -0.03\n";
    // The profile's key is in capitals with extra spaces around it and the photo's lens name is
    // not, so the match must disregard both.
    writePhoto(folder / "prime.png", 350, 1, "Orvik", "Studio 24", "Orvik 35mm f/2");
    const Outcome outcome = runEditor(folder, {"lens", folder / "studio.png", folder / "other.png", folder / "prime.png",
                                               "--profiles", folder / "library", "--database", folder / "library"},
                                      false);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.out.find("its camera keys name \"Orvik Studio 24\"; the profile's sets for 35 mm"),
              std::string::npos)
        << outcome.out;
    // The expected text runs over several lines, which ties the profile and the reason for it to
    // this photo and not to another in the same output.
    EXPECT_NE(outcome.out.find("prime.png: camera \"Orvik Studio 24\", lens \"Orvik 35mm f/2\", focal length 35 mm\n  " +
                               (folder / "library/z-prime.mrd") + ": Orvik 35 prime\n  its lens-model key names"),
              std::string::npos)
        << outcome.out;
    // The prime profile gives no k2, and it is reported as 0.
    EXPECT_NE(outcome.out.find("k1 -0.03, k2 0,"), std::string::npos) << outcome.out;
    // The library folder holds no database files: said for the photo that needs one.
    EXPECT_NE(outcome.out.find("no correction: no profile in " + (folder / "library") +
                               " names the lens or the camera \"Nobody Camera 1\"; the lens database folder"),
              std::string::npos)
        << outcome.out;
}

// Needs the shared samples and an installed lens database, and skips without them. The first
// sample finds its lens; the second has a mount without a single lens of its own, which makes the
// exit code 1.
TEST(LensCommand, SharedSamplesFindTheirFixedLensesInTheInstalledDatabase)
{
    const std::filesystem::path samples = std::filesystem::path(MARIDEX_SHARED_DATA_DIR) / "exif" / "jpeg";
    // The empty string is checked too, because the path would then be the relative exif/jpeg and
    // could exist in the working directory by chance.
    if (std::string(MARIDEX_SHARED_DATA_DIR).empty() || !std::filesystem::is_directory(samples) ||
        !std::filesystem::is_directory("/usr/share/lensfun/version_1"))
        GTEST_SKIP() << "no shared data or no installed lens database";
    Folder folder;
    const Outcome outcome = runEditor(folder, {"lens", (samples / "Panasonic_DMC-FZ30.jpg").string(),
                                               (samples / "Canon_40D.jpg").string(), "--json"},
                                      false);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.out.find("\"lens\": \"Leica DMC-FZ30 & compatibles (Standard)\""), std::string::npos)
        << outcome.out;
    // No comma follows here, so further digits after 14.1 are accepted.
    EXPECT_NE(outcome.out.find("\"focalLength\": 14.1"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("\"cropFactor\": 4.73"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("the camera's mount Canon EF-S has no single lens in the lens database"),
              std::string::npos)
        << outcome.out;
}

// The number after "key": in a JSON text, as written.
std::string jsonNumber(const std::string& json, const std::string& key)
{
    const std::size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return std::string();
    // Skips the key, its two quotes, the colon and the space: for k1 that is 2 + 4 = 6 characters.
    // The first match in the text is taken. The number stays text so that it can be typed into
    // another run without rounding.
    const std::size_t start = at + key.size() + 4;
    return json.substr(start, json.find_first_of(",}", start) - start);
}

// Takes the coefficients that the batch reports and gives them to a plain correct of the same
// photo; equal files show that the reported numbers are those applied.
TEST(CorrectBatch, AutoLensCorrectsASampleWithItsDatabaseCoefficientsAndSkipsAnUnknownLens)
{
    const std::filesystem::path samples = std::filesystem::path(MARIDEX_SHARED_DATA_DIR) / "exif" / "jpeg";
    if (std::string(MARIDEX_SHARED_DATA_DIR).empty() || !std::filesystem::is_directory(samples) ||
        !std::filesystem::is_directory("/usr/share/lensfun/version_1"))
        GTEST_SKIP() << "no shared data or no installed lens database";
    Folder folder;
    const std::string fz30 = (samples / "Panasonic_DMC-FZ30.jpg").string();
    const Outcome batch = runEditor(folder, {"correct", fz30, (samples / "Canon_40D.jpg").string(), "--auto-lens",
                                             "-o", folder / "out", "--json"});
    EXPECT_EQ(batch.code, 1);
    EXPECT_NE(batch.out.find("\"corrected\": 1, \"skipped\": 1, \"failed\": 0}"), std::string::npos) << batch.out;
    // The same coefficients typed into a single correct give the same bytes.
    const std::string k1 = jsonNumber(batch.out, "k1");
    const std::string k2 = jsonNumber(batch.out, "k2");
    const std::string k3 = jsonNumber(batch.out, "k3");
    // A key that is not found gives an empty string, which would otherwise go to the next run as
    // an argument.
    ASSERT_FALSE(k1.empty() || k2.empty() || k3.empty()) << batch.out;
    // With k1 at 0 the comparison below would say little about the correction.
    EXPECT_NE(k1, "0");
    const Outcome single =
        runEditor(folder, {"correct", fz30, "-o", folder / "typed.jpg", "--k1", k1, "--k2", k2, "--k3", k3});
    ASSERT_EQ(single.code, 0) << single.err;
    const std::string corrected = fileBytes(folder / "out/Panasonic_DMC-FZ30.jpg");
    EXPECT_FALSE(corrected.empty());
    EXPECT_EQ(corrected, fileBytes(folder / "typed.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder / "out/Canon_40D.jpg"));
}

// A zoom with an exact entry at each end and a fitted one between, and a lens whose strong even
// term no fit of ours follows within half a pixel on a large photograph.
constexpr const char* databaseXml = R"(<lensdatabase version="1">
<lens><maker>Testa</maker><model>Zoom 10-20</model><mount>testMount</mount><cropfactor>1.5</cropfactor>
<calibration>
<distortion model="poly3" focal="10" k1="-0.02"/>
<distortion model="ptlens" focal="15" a="0.004" b="-0.01" c="0.001"/>
<distortion model="poly5" focal="20" k1="0.01" k2="-0.001"/>
</calibration></lens>
<lens><maker>Testa</maker><model>Wide 14</model><mount>testMount</mount><cropfactor>1</cropfactor>
<calibration><distortion model="ptlens" focal="14" a="0" b="0" c="0.08"/></calibration></lens>
</lensdatabase>
)";

// The number after `label` in `text`, or -1.
double numberAfter(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    // Reading stops at the first character that cannot belong to the number, so a unit may follow.
    // The -1 makes a missing label fail the checks for a value above 0.
    return at == std::string::npos ? -1.0 : std::strtod(text.c_str() + at + label.size(), nullptr);
}

// Three imports: one that succeeds, one refused for its residual and one for a lens that is not
// there. The first types maker and lens in small letters, so the search must disregard case; the
// other two give the lens without a maker.
TEST(ProfileImport, WritesAReadableZoomProfileOrNamesTheMissingLens)
{
    Folder folder;
    std::filesystem::create_directories(folder / "db");
    std::ofstream(folder / "db/test.xml") << databaseXml;
    const Outcome outcome = runEditor(folder, {"profile", "import", "--maker", "testa", "--lens", "zoom 10-20", "-o",
                                               folder / "zoom.mrd", "--database", folder / "db"},
                                      false);
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("10 mm: poly3, exact"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("20 mm: poly5, exact"), std::string::npos) << outcome.out;
    // A fitted entry must report a residual above 0, unlike the exact ones, and stay within the
    // half pixel beyond which the import refuses.
    const double residual = numberAfter(outcome.out, "15 mm: ptlens, fitted, largest residual ");
    EXPECT_GT(residual, 0.0) << outcome.out;
    EXPECT_LE(residual, 0.5) << outcome.out;
    const std::string text = fileBytes(folder / "zoom.mrd");
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // text begins with the header.
    EXPECT_EQ(text.rfind("# MRD", 0), 0u);
    // The name is maker and model joined, spelled as in the database and not as typed.
    EXPECT_NE(text.find("lens: Testa Zoom 10-20\n"), std::string::npos) << text;
    EXPECT_NE(text.find("focallength: 15\nk1: "), std::string::npos) << text;
    EXPECT_NE(text.find("focallength: 20\nk1: "), std::string::npos) << text;

    // An entry beyond half a pixel fails the import with its figure, and nothing is written.
    const Outcome refused = runEditor(folder, {"profile", "import", "--lens", "Wide 14", "--size", "6000x4000", "-o",
                                               folder / "wide.mrd", "--database", folder / "db"},
                                      false);
    EXPECT_EQ(refused.code, 1);
    // The number is read from inside the message's parenthesis. It is in pixels, so it depends on
    // the image size given with --size.
    EXPECT_GT(numberAfter(refused.err, "more than 0.5 px at 14 mm ("), 0.5) << refused.err;
    EXPECT_NE(refused.err.find("nothing was written"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "wide.mrd"));

    const Outcome missing = runEditor(folder, {"profile", "import", "--lens", "Zoom 99", "-o", folder / "none.mrd",
                                               "--database", folder / "db"},
                                      false);
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("the lens \"Zoom 99\" is not in the lens database in " + (folder / "db")),
              std::string::npos)
        << missing.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "none.mrd"));
}

// The first photo is at 150 tenths, the 15 mm entry, which is the fitted one of the zoom's three.
// The second names a lens that neither a profile nor the database has, which makes the exit code
// 1.
TEST(LensCommand, ADatabaseLensNamedByThePhotoIsFittedWithItsResidualAndAnUnknownLensIsNamed)
{
    Folder folder;
    std::filesystem::create_directories(folder / "db");
    std::ofstream(folder / "db/test.xml") << databaseXml;
    writePhoto(folder / "zoom.png", 150, 1, "Testa", "Body 1", "Zoom 10-20");
    writePhoto(folder / "other.png", 500, 2, "Testa", "Body 1", "Nobody 50mm F1.8");
    const Outcome text = runEditor(folder, {"lens", folder / "zoom.png", folder / "other.png", "--database", folder / "db"},
                                   false);
    EXPECT_EQ(text.code, 1);
    EXPECT_NE(text.out.find("zoom.png: camera \"Testa Body 1\", lens \"Zoom 10-20\", focal length 15 mm\n"
                            "  lens database: Testa Zoom 10-20\n  found by the photo's lens model"),
              std::string::npos)
        << text.out;
    const double residual = numberAfter(text.out, "; fitted, largest residual ");
    EXPECT_GT(residual, 0.0) << text.out;
    EXPECT_LE(residual, 0.5) << text.out;
    EXPECT_NE(text.out.find("other.png: camera \"Testa Body 1\", lens \"Nobody 50mm F1.8\", focal length 50 mm\n"
                            "  no correction: no profile in "),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("the lens \"Nobody 50mm F1.8\" is not in the lens database"), std::string::npos)
        << text.out;

    // The figure in --json is the one the text rounds.
    const Outcome json =
        runEditor(folder, {"lens", folder / "zoom.png", "--database", folder / "db", "--json"}, false);
    // Asked for alone, the photo with a known lens gives 0; the 1 above came from the other photo.
    EXPECT_EQ(json.code, 0) << json.err;
    const double exactResidual = numberAfter(json.out, "\"residualPixels\": ");
    // The text shows a rounded figure, so the two may differ by one percent of it: 0.002 for a
    // residual of 0.2.
    EXPECT_NEAR(exactResidual, residual, residual * 0.01) << json.out;
}

}  // namespace
}  // namespace maridex::editor
