// `maridex calibrate` run as users run it: chessboard photographs in files with EXIF focal
// lengths, the profile it writes read back, --check of that profile, and the runs that must write
// nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "editor/files/image_files.h"
#include "editor/calibrate/plumb_line_fit.h"
#include "profiles/lens_profile.h"
#include "tests/support/distorted_chessboard.h"
#include "tests/support/image_test_support.h"
#include "tests/support/editor_run.h"

namespace maridex::editor {
namespace {

using test_support::EditorRun;

// Each run in this file goes through here, so they all load plug-ins from the same folder; options
// that are not named keep their defaults.
EditorRun runEditor(const test_support::ScratchFolder& folder, const std::vector<std::string>& arguments)
{
    return test_support::runEditor(MARIDEX_EDITOR, folder, arguments, {.plugins = MARIDEX_PLUGIN_FOLDER});
}

// Writes shots of a chessboard through `lens` as PNG files whose EXIF data gives the focal length.
std::vector<std::string> writeShots(const test_support::ScratchFolder& folder, const std::string& prefix,
                                    const LensEstimate& lens, std::uint32_t focalTenths)
{
    const LensParameters parameters = photoLensParameters(lens, 640, 480);
    // The first two numbers are the board size and must agree with the chessboard:9x6 pattern the
    // tests pass. Four shots per call are what the expected "4 photographs" for each focal length
    // counts.
    const test_support::ChessboardShot shots[] = {
        {9, 6, 56.0, 0.0, 0.0, 0.02, 8, 1.0, 1},
        {9, 6, 42.0, -80.0, 50.0, -0.15, 8, 1.0, 2},
        {9, 6, 42.0, 80.0, -50.0, 0.2, 8, 1.0, 3},
        {9, 6, 40.0, 90.0, 55.0, -0.1, 8, 1.0, 4},
    };
    std::vector<std::string> paths;
    for (const test_support::ChessboardShot& shot : shots) {
        Document document = test_support::distortedChessboard(parameters, shot);
        document.exif = test_support::cameraExif(false, focalTenths);
        // The seed makes the name unique within one call, as in wide1.png to wide4.png. Two calls
        // on the same folder need different prefixes, or the second overwrites the files of the
        // first.
        const std::string path = folder.file(prefix + std::to_string(shot.seed) + ".png");
        std::string error;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed write is only
        // recorded here and its path is still returned.
        EXPECT_TRUE(writeImageFile(path, document, error)) << error;
        paths.push_back(path);
    }
    return paths;
}

// The after-correction RMS printed on the photograph's line of the table.
double printedAfterRms(const std::string& output, const std::string& photo)
{
    // Reads the output line by line and takes the first line that parses as a name followed by
    // four numbers and whose name is the photograph's. Headings and prose fail the number
    // extraction and are passed over. The name is read as one word, so a file name with a blank in
    // it would not be found.
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        int points = 0;
        double beforeRms = 0.0, beforeLargest = 0.0, afterRms = -1.0;
        if (words >> name >> points >> beforeRms >> beforeLargest >> afterRms && name == photo)
            return afterRms;
    }
    // No RMS can be negative, so the caller's check for at least 0.0 turns a missing line into a
    // failure.
    return -1.0;
}

// Fits two simulated focal lengths in one run, reads the profile back, then lets --check measure
// the same photographs with it. The second half depends on the profile file written by the first.
TEST(CalibrateCommand, WritesAZoomProfileThatChecksStraight)
{
    test_support::ScratchFolder folder;
    // The two lenses start with 0.07 and -0.03, far further apart than the 0.005 allowed below, so
    // entries stored under the wrong focal length would fail.
    const LensEstimate wide{0.07, 0.008, 0, 0, 0, 0.01, -0.01};
    const LensEstimate tele{-0.03, 0.0, 0, 0, 0, 0.0, 0.0};
    // Focal lengths are given in tenths of a millimetre: 350 becomes the 35 mm and 500 the 50 mm
    // expected in the output and in the profile.
    std::vector<std::string> photos = writeShots(folder, "wide", wide, 350);
    const std::vector<std::string> telePhotos = writeShots(folder, "tele", tele, 500);
    photos.insert(photos.end(), telePhotos.begin(), telePhotos.end());
    const std::string profilePath = folder.file("lens.mrd");

    std::vector<std::string> arguments = {"calibrate"};
    arguments.insert(arguments.end(), photos.begin(), photos.end());
    // The entry that starts with the terminator marks where profilePath goes, which lets the rest
    // stay plain literals. The lens name holds a blank but travels as one argument.
    for (const char* more : {"-o", "", "--pattern", "chessboard:9x6", "--lens", "Zoom 35-50"})
        arguments.push_back(*more == '\0' ? profilePath : more);
    const EditorRun fit = runEditor(folder, arguments);
    ASSERT_EQ(fit.code, 0) << fit.out << fit.err;
    EXPECT_NE(fit.out.find("Focal length 35 mm: 4 photographs"), std::string::npos) << fit.out;
    EXPECT_NE(fit.out.find("Focal length 50 mm: 4 photographs"), std::string::npos) << fit.out;
    EXPECT_NE(fit.out.find("k1 "), std::string::npos);
    EXPECT_NE(fit.out.find("+-"), std::string::npos);
    EXPECT_NE(fit.out.find("row 6"), std::string::npos);
    EXPECT_NE(fit.out.find("column 9"), std::string::npos);

    // The strings and entries belong to the returned profile, so everything is compared before
    // releaseLensProfile is called.
    LensProfile* profile = readLensProfile(profilePath.c_str());
    ASSERT_NE(profile, nullptr);
    // No camera is named on the command line; the expected text is the EXIF make and model joined
    // by one blank.
    EXPECT_EQ(std::string(profile->camera), std::string(test_support::cameraMake) + " " + test_support::cameraModel);
    EXPECT_STREQ(profile->lens, "Zoom 35-50");
    ASSERT_EQ(profile->entries.size(), 2u);
    EXPECT_EQ(profile->entries[0].focallength, 35.0);
    // The focal length must match exactly because it comes from EXIF, while k1 is estimated from
    // rendered pixels and gets a tolerance.
    EXPECT_NEAR(profile->entries[0].k1, wide.k1, 0.005);
    EXPECT_EQ(profile->entries[1].focallength, 50.0);
    EXPECT_NEAR(profile->entries[1].k1, tele.k1, 0.005);
    releaseLensProfile(profile);

    // Each photograph corrected with the set for its own focal length.
    std::vector<std::string> check = {"calibrate", "--check", profilePath, "--pattern", "chessboard:9x6"};
    check.insert(check.end(), photos.begin(), photos.end());
    const EditorRun checked = runEditor(folder, check);
    ASSERT_EQ(checked.code, 0) << checked.out << checked.err;
    // Eight photographs of 9 x 6 = 54 corners give 432, and 864 is twice that, as when each corner
    // counts once in its row and once in its column.
    EXPECT_NE(checked.out.find("All photographs: 864 points"), std::string::npos) << checked.out;
    for (const std::string& photo : photos) {
        // The table is searched by bare file name, so the folder is stripped from the path first.
        const double after = printedAfterRms(checked.out, std::filesystem::path(photo).filename().string());
        EXPECT_GE(after, 0.0) << photo << "\n" << checked.out;
        EXPECT_LE(after, 0.1) << photo;
    }
}

// Separates runs that start and then fail, which exit with 1, from wrong command lines, which exit
// with 2. The profile path is shared by both groups and must still not exist at the end.
TEST(CalibrateCommand, RefusedAndFailedRunsWriteNothing)
{
    test_support::ScratchFolder folder;
    const std::string profilePath = folder.file("lens.mrd");
    // A default LensEstimate is used for these shots, and the run on them must be refused although
    // the pattern matches the board.
    const std::vector<std::string> straight = writeShots(folder, "straight", {}, 350);

    std::vector<std::string> arguments = {"calibrate", "-o", profilePath, "--pattern", "chessboard:9x6"};
    arguments.insert(arguments.end(), straight.begin(), straight.end());
    const EditorRun refused = runEditor(folder, arguments);
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("no profile written"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(profilePath));

    // The photograph shows a 9 x 6 board, so asking for 7 x 5 makes the search itself fail, not
    // the fit.
    const EditorRun notFound = runEditor(folder, {"calibrate", straight[0], "-o", profilePath, "--pattern",
                                                     "chessboard:7x5"});
    EXPECT_EQ(notFound.code, 1);
    EXPECT_NE(notFound.err.find("no chessboard of 7 x 5"), std::string::npos) << notFound.err;
    EXPECT_FALSE(std::filesystem::exists(profilePath));

    struct Usage {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Each row has one mistake, paired with a piece of the message it must produce. The --check
    // row names a profile that does not exist, so exit code 2 also shows that the options are
    // judged before the profile is missed. The last row gives an input photograph as the output.
    const Usage usages[] = {
        {{"calibrate", straight[0], "-o", profilePath}, "needs --pattern"},
        {{"calibrate", straight[0], "-o", profilePath, "--pattern", "chessboard:9"}, "COLSxROWS"},
        {{"calibrate", straight[0], "--pattern", "grid"}, "needs -o"},
        {{"calibrate", "--check", profilePath, "-o", profilePath, straight[0], "--pattern", "grid"}, "leave out -o"},
        {{"calibrate", straight[0], "-o", profilePath, "--pattern", "grid", "--focal", "-3"}, "--focal"},
        {{"calibrate", straight[0], straight[1], "-o", straight[1], "--pattern", "grid"}, "would overwrite the photograph"},
    };
    for (const Usage& usage : usages) {
        const EditorRun outcome = runEditor(folder, usage.arguments);
        EXPECT_EQ(outcome.code, 2) << usage.message;
        EXPECT_NE(outcome.err.find(usage.message), std::string::npos) << outcome.err;
    }
    EXPECT_FALSE(std::filesystem::exists(profilePath));
    Document photo;
    std::string error;
    // The last usage row aimed the profile at this photograph; had it been written there, the file
    // would no longer read as an image.
    EXPECT_TRUE(readImageFile(straight[1], photo, error)) << error;
}

}  // namespace
}  // namespace maridex::editor
