// Calibration on real chessboard photographs: the thirteen left-camera shots that Debian's
// opencv-doc package ships (9 x 6 inner corners, 640 x 480). The fitted profile must straighten
// their corner rows, and its radial mapping must agree with that of OpenCV's own camera
// calibration on the same corners. Skipped when the package is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>

#include "editor/cli/calibrate_command.h"
#include "editor/files/image_files.h"
#include "editor/calibrate/plumb_line_fit.h"
#include "geometry/inverse_mapping.h"

namespace maridex::editor {
namespace {

const char* const photographFolder = "/usr/share/doc/opencv-doc/examples/data";

TEST(CalibrationPhotographs, StraightenTheRowsAndAgreeWithTheCameraCalibration)
{
    std::vector<std::string> paths;
    for (int n = 1; n <= 14; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "left%02d.jpg", n);
        const std::filesystem::path path = std::filesystem::path(photographFolder) / name;
        if (std::filesystem::exists(path))
            paths.push_back(path.string());
    }
    if (paths.size() < 10)
        GTEST_SKIP() << "the chessboard photographs of opencv-doc are not installed in " << photographFolder;

    CalibrationOptions options;
    options.pattern = CalibrationPattern::chessboard;
    options.columns = 9;
    options.rows = 6;
    options.fit.fitTangential = true;
    std::vector<CalibratedPhoto> photos;
    for (const std::string& path : paths) {
        Document document;
        std::string error;
        ASSERT_TRUE(readImageFile(path, document, error)) << error;
        photos.push_back(findPhotoLines(path, document, std::nullopt, options));
        ASSERT_EQ(photos.back().problem, "") << path;
    }
    CalibrationResult result;
    std::string error;
    ASSERT_TRUE(calibratePhotos(photos, options, result, error)) << error;
    ASSERT_TRUE(result.accepted()) << calibrationReportText(result);
    const PlumbLineFit& fit = result.fits.front().fit;
    EXPECT_LE(fit.after.rms, 0.3) << calibrationReportText(result);
    EXPECT_GT(fit.before.rms, 3 * fit.after.rms);

    // OpenCV's calibration of the same corners with k1 and k2. Ours also fits p1 and p2: straight
    // lines tell a shifted lens centre from tangential terms only weakly, and without them the
    // fit moves the centre instead, which bends its radial mapping near the frame's corners, far
    // from every board (about 2.7 px there; 1.9 px against OpenCV's own fit with p1 and p2).
    std::vector<std::vector<cv::Point3f>> board;
    std::vector<std::vector<cv::Point2f>> corners;
    for (const CalibratedPhoto& photo : photos) {
        std::vector<cv::Point3f> object;
        std::vector<cv::Point2f> image;
        for (int r = 0; r < options.rows; ++r) {
            for (int c = 0; c < options.columns; ++c) {
                object.emplace_back(static_cast<float>(c), static_cast<float>(r), 0.0f);
                const ImagePoint p = photo.lines[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                image.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
            }
        }
        board.push_back(object);
        corners.push_back(image);
    }
    const std::int32_t width = photos.front().width;
    const std::int32_t height = photos.front().height;
    cv::Mat camera;
    cv::Mat distortion;
    std::vector<cv::Mat> rotations;
    std::vector<cv::Mat> translations;
    cv::calibrateCamera(board, corners, cv::Size(width, height), camera, distortion, rotations, translations,
                        cv::CALIB_ZERO_TANGENT_DIST | cv::CALIB_FIX_K3);

    // The two radial mappings: how far from its lens centre each puts a source point that lies
    // at a distance rho from that centre, for every distance that the frame holds. Ours is in
    // units of half the longer side, OpenCV's in focal lengths; the corrected pictures may also
    // differ in scale, so OpenCV's radii are aligned to ours by a least-squares factor.
    const double unit = (width - 1) / 2.0;
    const double focal = 0.5 * (camera.at<double>(0, 0) + camera.at<double>(1, 1));
    LensParameters oursRadial = defaultLensParameters();
    oursRadial.k1 = fit.lens.k1;
    oursRadial.k2 = fit.lens.k2;
    LensParameters theirsRadial = defaultLensParameters();
    theirsRadial.k1 = distortion.at<double>(0);
    theirsRadial.k2 = distortion.at<double>(1);
    double reach = 0.0;
    const double centreX = unit + fit.lens.xc * unit;
    const double centreY = (height - 1) / 2.0 + fit.lens.yc * unit;
    for (const double x : {0.0, width - 1.0})
        for (const double y : {0.0, height - 1.0})
            reach = std::max(reach, std::hypot(x - centreX, y - centreY));
    std::vector<double> mine;
    std::vector<double> theirs;
    for (int step = 1; step <= 200; ++step) {
        const double rho = reach * step / 200.0;
        mine.push_back(unit * inverseRadial(oursRadial, rho / unit));
        theirs.push_back(focal * inverseRadial(theirsRadial, rho / focal));
        ASSERT_TRUE(std::isfinite(mine.back()) && std::isfinite(theirs.back())) << rho;
    }
    double product = 0.0;
    double square = 0.0;
    for (std::size_t k = 0; k < mine.size(); ++k) {
        product += mine[k] * theirs[k];
        square += theirs[k] * theirs[k];
    }
    const double scale = product / square;
    double largest = 0.0;
    for (std::size_t k = 0; k < mine.size(); ++k)
        largest = std::max(largest, std::abs(mine[k] - scale * theirs[k]));
    EXPECT_LE(largest, 1.0) << "OpenCV k1 " << theirsRadial.k1 << " k2 " << theirsRadial.k2 << " focal length "
                            << focal << " px; ours k1 " << fit.lens.k1 << " k2 " << fit.lens.k2 << "; scale "
                            << scale;
}

}  // namespace
}  // namespace maridex::editor
