// `maridex correct` through the automation plug-in's real main dialog, run as users run it with
// both built plug-ins: a zoom profile loaded for the photograph's EXIF focal length (interpolated
// between two entries, refused outside them), --focal overriding it, the preview picture saved,
// the dialog's messages and a script's failures ending the command with nothing written.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "editor/actions/action_files.h"
#include "editor/files/document.h"
#include "editor/files/image_files.h"
#include "platform/platform.h"
#include "tests/support/documents.h"
#include "tests/support/editor_run.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tiff_blocks.h"


namespace maridex::editor {
namespace {

using test_support::fileText;
using test_support::ScratchFolder;

// Files other than the inputs that the test wrote and the settings. The folder is also the
// settings home, so that the remembered profile stays in it.
std::vector<std::string> writtenFiles(const ScratchFolder& folder, const std::vector<std::string>& inputs)
{
    std::vector<std::string> names;
    for (const std::string& name : folder.names())
        if (name != "config" && std::find(inputs.begin(), inputs.end(), name) == inputs.end())
            names.push_back(name);
    return names;
}

using test_support::EditorRun;

// The built plug-ins, standard output dropped, and the folder as the settings home.
EditorRun runEditor(const ScratchFolder& folder, std::vector<std::string> arguments)
{
    return test_support::runEditor(MARIDEX_EDITOR, folder, std::move(arguments),
                                   {.plugins = MARIDEX_PLUGIN_FOLDER,
                                    .quiet = true,
                                    .catchOutput = false,
                                    .variables = {{"XDG_CONFIG_HOME", folder / "config"}}});
}

// The APP1 payload of a camera that wrote only its focal length: IFD0 pointing to an Exif
// directory with FocalLength as a rational of tenths of a millimetre.
std::vector<std::uint8_t> focalLengthExif(std::uint32_t tenthsOfMillimetre)
{
    return test_support::exifPayload(
        test_support::tiffBlock(false, {}, {test_support::rational(37386, tenthsOfMillimetre, 10, false)}));
}

// A smooth JPEG photograph, with the focal length in its EXIF data unless it is 0.
void writePhoto(const std::string& path, std::int32_t width, std::int32_t height, std::uint32_t focalTenths)
{
    const auto sample = [](auto x, auto y, auto c) { return 40 + (x + 2 * y + 50 * c) % 160; };
    Document document = test_support::filledDocument(ImageMode::rgb, 8, width, height, sample);
    std::string problem;
    if (focalTenths != 0)
        document.exif = focalLengthExif(focalTenths);
    ASSERT_TRUE(writeImageFile(path, document, problem)) << problem;
}

struct ZoomEntry {
    double focalLength;
    double k1;
    double k2;
};

constexpr ZoomEntry zoomEntries[] = {{24.0, -0.08, 0.012}, {35.0, -0.03, 0.004}, {70.0, 0.02, -0.002}};

void writeZoomProfile(const std::string& path)
{
    std::ofstream file(path, std::ios::binary);
    file << "# MRD lens profile\nlens: test zoom 24-70\nunit: halflongestside\n";
    for (const ZoomEntry& entry : zoomEntries)
        file << "\nfocallength: " << entry.focalLength << "\nk1: " << entry.k1 << "\nk2: " << entry.k2 << "\n";
}

// k1 between the two neighbours of `focalLength`, weighted as the profile's reader weights them.
double interpolatedK1(double focalLength)
{
    for (std::size_t index = 0; index + 1 < std::size(zoomEntries); ++index) {
        const ZoomEntry& lower = zoomEntries[index];
        const ZoomEntry& upper = zoomEntries[index + 1];
        if (focalLength >= lower.focalLength && focalLength <= upper.focalLength) {
            const double t = (upper.focalLength - focalLength) / (upper.focalLength - lower.focalLength);
            return (1.0 - t) * upper.k1 + t * lower.k1;
        }
    }
    ADD_FAILURE() << focalLength << " is outside the profile";
    return 0.0;
}

// The dialog shows coefficients with "%g" and takes its fields back when "Execute" is pressed,
// so a value arrives with the six digits that the field showed.
double asShown(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return std::strtod(text, nullptr);
}

double recordedK1(const std::string& actionPath)
{
    ActionStep step;
    std::string error;
    EXPECT_TRUE(readActionFile(actionPath, step, error)) << error;
    const DescriptorItem* item = findItem(step.descriptor, MX_FOURCC('p', 'a', 'K', '1'));
    EXPECT_NE(item, nullptr);
    return item != nullptr ? item->number : 0.0;
}

#ifdef _WIN32
// On Windows the editor remembers the profile in the current user's registry, which the runs of
// every test share: the value there before the test is put back after it (these tests run one at
// a time), and each test starts without one.
class RememberedProfile {
public:
    RememberedProfile() : before_(platform::readSetting(key)) { forget(); }
    ~RememberedProfile()
    {
        if (before_)
            platform::writeSetting(key, *before_);
        else
            forget();
    }
    RememberedProfile(const RememberedProfile&) = delete;
    RememberedProfile& operator=(const RememberedProfile&) = delete;

private:
    static constexpr const char* key = "Software\\Orvik\\Maridex\\LastFile";
    static void forget() { RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Orvik\\Maridex\\LastFile"); }
    std::optional<std::string> before_;
};
#endif

class DialogCorrect : public ::testing::Test {
protected:
    void SetUp() override { writeZoomProfile(profile); }

#ifdef _WIN32
    RememberedProfile remembered;
#endif
    ScratchFolder folder;
    const std::string profile = folder / "zoom.mrd";
    const std::string output = folder / "out.jpg";
    const std::string action = folder / "step.json";
};

TEST_F(DialogCorrect, TheProfileIsLoadedForTheFocalLengthOfTheExifDataOrOfFocal)
{
    const struct {
        std::uint32_t exifTenths;   // 0: no EXIF data
        const char* focal;          // nullptr: not given
        double focalLength;         // what the coefficients are loaded for
    } cases[] = {
        {300, nullptr, 30.0},  // between 24 and 35
        {500, nullptr, 50.0},  // between 35 and 70 only
        {350, nullptr, 35.0},  // on an entry
        {850, "30", 30.0},     // --focal wins over an EXIF focal length outside the profile
        {0, "60", 60.0},       // and stands in for a missing one
    };
    for (const auto& c : cases) {
        const std::string input = folder / "photo.jpg";
        writePhoto(input, 240, 160, c.exifTenths);
        std::vector<std::string> arguments = {"correct", input, "-o", output, "--profile", profile,
                                              "--save-action", action};
        if (c.focal != nullptr)
            arguments.insert(arguments.end(), {"--focal", c.focal});
        const EditorRun outcome = runEditor(folder, arguments);
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(recordedK1(action), asShown(interpolatedK1(c.focalLength))) << c.focalLength;
        Document corrected;
        std::string error;
        EXPECT_TRUE(readImageFile(output, corrected, error)) << error;
        std::filesystem::remove(output);
    }
    // The profile chosen is remembered for the next run: in the registry on Windows.
#ifdef _WIN32
    EXPECT_EQ(platform::readSetting("Software\\Orvik\\Maridex\\LastFile").value_or(""), profile);
#else
    EXPECT_NE(fileText(folder / "config/orvik-maridex/settings").find(profile), std::string::npos);
#endif
}

TEST_F(DialogCorrect, TheDialogsMessagesArePrintedWithTheirCaptionAndNothingIsWritten)
{
    const std::string input = folder / "photo.jpg";
    const struct {
        std::uint32_t exifTenths;
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {850, {"--profile", profile}, "Orvik Maridex: Loading zoom lens: focal length is larger than 70\n"},
        {200, {"--profile", profile}, "Orvik Maridex: Loading zoom lens: focal length is smaller than 24\n"},
        {0, {"--profile", profile}, "Orvik Maridex: Loading zoom lens: focal length is zero or smaller\n"},
        {350, {"--profile", profile, "--focal", "71"}, "focal length is larger than 70\n"},
        {350, {"--profile", folder / "missing.mrd"}, "Orvik Maridex: Could not open file: "},
        // A custom canvas with no width left: "Execute" is refused and the dialog stays open.
        {350, {"--profile", profile, "--expand", "custom", "--expand-left", "-200", "--expand-right", "-40"},
         "Orvik Maridex: Negative or zero canvas size w=0 h=160\n"},
    };
    for (const auto& c : cases) {
        writePhoto(input, 240, 160, c.exifTenths);
        std::vector<std::string> arguments = {"correct", input, "-o", output, "--save-action", action,
                                              "--preview", folder / "preview.png"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const EditorRun outcome = runEditor(folder, arguments);
        EXPECT_EQ(outcome.code, 1) << c.message;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("nothing was written"), std::string::npos) << outcome.err;
        EXPECT_EQ(writtenFiles(folder, {"photo.jpg", "zoom.mrd"}), std::vector<std::string>{}) << c.message;
    }
}

TEST_F(DialogCorrect, ThePreviewIsTheCorrectedPictureTheDialogShows)
{
    const std::string input = folder / "photo.jpg";
    writePhoto(input, 240, 120, 300);
    const std::string plain = folder / "plain.png";
    const std::string crossed = folder / "crossed.png";
    const EditorRun first = runEditor(folder, {"correct", input, "-o", output, "--profile", profile, "--expand",
                                               "none", "--preview", plain});
    ASSERT_EQ(first.code, 0) << first.err;
    const EditorRun second = runEditor(folder, {"correct", input, "-o", folder / "out2.jpg", "--profile", profile,
                                                "--expand", "none", "--preview", crossed, "--crosshair"});
    ASSERT_EQ(second.code, 0) << second.err;

    Document withoutCross;
    Document withCross;
    std::string error;
    ASSERT_TRUE(readImageFile(plain, withoutCross, error)) << error;
    ASSERT_TRUE(readImageFile(crossed, withCross, error)) << error;
#ifdef _WIN32
    // The preview area's size in pixels follows the dialog font; the picture keeps its shape.
    EXPECT_GT(withoutCross.width, 200);
    EXPECT_LE(std::abs(withoutCross.width - 2 * withoutCross.height), 2);
#else
    // The largest picture of the document's shape that leaves 8 pixels free on every side of the
    // 412 x 351 preview area.
    EXPECT_EQ(withoutCross.width, 396);
    EXPECT_EQ(withoutCross.height, 198);
#endif
    EXPECT_EQ(withCross.width, withoutCross.width);
    EXPECT_EQ(withCross.height, withoutCross.height);
    // No grey margin: the picture itself, whose middle shows the photograph's colours.
    const std::int32_t middleX = withoutCross.width / 4;
    const std::int32_t middleY = withoutCross.height / 4;
    EXPECT_FALSE(withoutCross.sample(middleX, middleY, 0) == withoutCross.sample(middleX, middleY, 1) &&
                 withoutCross.sample(middleX, middleY, 1) == withoutCross.sample(middleX, middleY, 2));
    EXPECT_NE(withoutCross.pixels, withCross.pixels) << "the crosshair is in the picture";
}

TEST_F(DialogCorrect, AScriptRunsAfterTheOptionsAndItsFailuresNameTheirLine)
{
    const std::string input = folder / "photo.jpg";
    writePhoto(input, 240, 160, 300);
    const std::string script = folder / "check.txt";

    // The fields as the profile filled them, then a change of the script's own.
    std::ofstream(script) << "# after Load Parameters\n"
                             "expect \"Load Parameters\" enabled\n"
                             "expect \"Focal length\" = 30\n"
                             "set K2 0.001\n"
                             "click \"Fit outer\"\n";
    EditorRun outcome = runEditor(folder, {"correct", input, "-o", output, "--profile", profile, "--dialog-script",
                                           script, "--save-action", action});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    ActionStep step;
    std::string error;
    ASSERT_TRUE(readActionFile(action, step, error)) << error;
    EXPECT_EQ(findItem(step.descriptor, MX_FOURCC('p', 'a', 'K', '2'))->number, 0.001);
    EXPECT_EQ(findItem(step.descriptor, MX_FOURCC('e', 'x', 'p', 'M'))->enumValue, MX_FOURCC('e', 'x', 'o', 'u'));
    std::filesystem::remove(output);
    std::filesystem::remove(action);

    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"\nexpect K1 = 0.5\n", "check.txt:2: expected \"K1\" to read \"0.5\", it reads \""},
        {"click L\n", "check.txt:1: the label \"L\" names the controls 1026 and 1038; name one by its id"},
        {"set 1004 5\n", "check.txt:1: cannot type into 1004: it is disabled"},
        {"click Execute\nwait 10\n", "check.txt:2: the dialog had already ended"},
        {"click Cancel\n", "the correction was cancelled"},
        {"set K1 0.1\nclik Execute\n", "check.txt:2: unknown action 'clik'"},
    };
    for (const auto& c : cases) {
        std::ofstream(script) << c.script;
        outcome = runEditor(folder, {"correct", input, "-o", output, "--profile", profile, "--dialog-script", script,
                                     "--save-action", action});
        EXPECT_NE(outcome.code, 0) << c.script;
        EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
        EXPECT_EQ(writtenFiles(folder, {"photo.jpg", "zoom.mrd", "check.txt"}), std::vector<std::string>{}) << c.script;
    }
}

TEST_F(DialogCorrect, OptionsAreTypedOverWhatTheProfileLoaded)
{
    const std::string input = folder / "photo.jpg";
    writePhoto(input, 240, 160, 300);
    const EditorRun outcome = runEditor(
        folder, {"correct", input, "-o", output, "--profile", profile, "--k1", "-0.02", "--p2", "0.0005", "--scale",
                 "1.25", "--expand", "custom", "--expand-left", "10", "--expand-bottom", "-4", "--size-limit", "5000",
                 "--interp", "lanczos8", "--save-action", action});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    ActionStep step;
    std::string error;
    ASSERT_TRUE(readActionFile(action, step, error)) << error;
    const auto item = [&](const char (&key)[5]) {
        const DescriptorItem* found = findItem(step.descriptor, MX_FOURCC(key[0], key[1], key[2], key[3]));
        EXPECT_NE(found, nullptr) << key;
        return found != nullptr ? *found : DescriptorItem{};
    };
    EXPECT_EQ(item("paK1").number, -0.02);
    EXPECT_EQ(item("paK2").number, asShown((6.0 / 11.0) * 0.004 + (5.0 / 11.0) * 0.012)) << "from the profile";
    EXPECT_EQ(item("paP2").number, 0.0005);
    EXPECT_EQ(item("scaF").number, 1.25);
    EXPECT_EQ(item("expM").enumValue, MX_FOURCC('e', 'x', 'c', 'u'));
    EXPECT_EQ(item("caLe").integer, 10);
    EXPECT_EQ(item("caBo").integer, -4);
    EXPECT_EQ(item("caTo").integer, 0);
    EXPECT_EQ(item("caRi").integer, 0);
    EXPECT_EQ(item("sizL").integer, 5000);
    EXPECT_EQ(item("intM").enumValue, MX_FOURCC('l', 'a', '0', '8'));
    Document corrected;
    ASSERT_TRUE(readImageFile(output, corrected, error)) << error;
    EXPECT_EQ(corrected.width, 250);
    EXPECT_EQ(corrected.height, 156);
}

TEST_F(DialogCorrect, ALimitBelowThePhotographIsAppliedWithAWarning)
{
    const std::string input = folder / "photo.jpg";
    writePhoto(input, 240, 160, 300);
    const EditorRun outcome = runEditor(folder, {"correct", input, "-o", output, "--profile", profile, "--k1", "-0.1",
                                                 "--expand", "outer", "--size-limit", "200"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("warning: the size limit 200 is smaller than the photograph (240 x 160); the fitted "
                               "canvas is cut to it"),
              std::string::npos)
        << outcome.err;
    Document corrected;
    std::string error;
    ASSERT_TRUE(readImageFile(output, corrected, error)) << error;
    EXPECT_EQ(corrected.width, 200);
}

TEST_F(DialogCorrect, WithoutProfileCorrectKeepsItsSilentPath)
{
    const std::string input = folder / "photo.jpg";
    writePhoto(input, 240, 160, 850);
    const EditorRun outcome = runEditor(folder, {"correct", input, "-o", output, "--k1", "-0.05", "--save-action",
                                                 action});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(recordedK1(action), -0.05);
#ifdef _WIN32
    EXPECT_FALSE(platform::readSetting("Software\\Orvik\\Maridex\\LastFile")) << "no dialog ran, nothing was remembered";
#else
    EXPECT_FALSE(std::filesystem::exists(folder / "config")) << "no dialog ran, nothing was remembered";
#endif
}

}  // namespace
}  // namespace maridex::editor
