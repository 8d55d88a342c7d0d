/*
 * Reduces a document to one luminance plane, looks for the board's inner corners in it, and hands
 * them back as the lines the plumb-line fit takes. The search runs on a rounded 8-bit copy, shrunk
 * when the photograph is large, while the refinement reads the unrounded values at full size, so
 * that plane has to live until the corners are final. An empty plane is how an unsupported
 * document is reported from one function to the other. The edge finder uses the same luminance.
 */
#include "editor/calibrate/chessboard_corners.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace maridex::editor {

namespace {

constexpr int searchSide = 1600;

}  // namespace

std::vector<float> documentLuminance(const Document& document)
{
    std::vector<float> values;
    const bool known = document.mode == ImageMode::grey || document.mode == ImageMode::rgb ||
                       document.mode == ImageMode::cmyk;
    if (!known || (document.depth != 8 && document.depth != 16) || !documentProblem(document).empty())
        return values;
    // A 16-bit sample counts as full at 32768, not 65535, so a grey sample of 16384 becomes 127.5.
    // Anything above full scale is clamped below.
    const double top = document.depth == 16 ? 32768.0 : 255.0;
    values.resize(static_cast<std::size_t>(document.width) * static_cast<std::size_t>(document.height));
    std::size_t index = 0;
    for (std::int32_t y = 0; y < document.height; ++y) {
        for (std::int32_t x = 0; x < document.width; ++x) {
            const auto at = [&](std::int32_t channel) { return document.sample(x, y, channel) / top; };
            double value = 0.0;
            if (document.mode == ImageMode::grey)
                value = at(0);
            else if (document.mode == ImageMode::rgb)
                value = 0.299 * at(0) + 0.587 * at(1) + 0.114 * at(2);
            else  // CMYK documents hold ink, 0 for none
                value = (1.0 - at(0)) * (1.0 - at(1)) * (1.0 - at(2)) * (1.0 - at(3));
            values[index++] = static_cast<float>(std::clamp(value, 0.0, 1.0) * 255.0);
        }
    }
    return values;
}

bool findChessboardLines(const Document& document, std::int32_t columns, std::int32_t rows,
                         std::vector<ObservedLine>& lines, std::string& problem)
{
    lines.clear();
    const std::vector<float> luminance = documentLuminance(document);
    if (luminance.empty()) {
        problem = "only grey, RGB and CMYK photographs of 8 or 16 bits can be searched for a chessboard";
        return false;
    }
    // OpenCV's chessboard search takes 8-bit images. The rounding cannot overflow, as the
    // luminance is already clamped to 0 to 255.
    cv::Mat grey(document.height, document.width, CV_8UC1);
    for (std::int32_t y = 0; y < document.height; ++y) {
        auto* row = grey.ptr<std::uint8_t>(y);
        const float* from = luminance.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(document.width);
        for (std::int32_t x = 0; x < document.width; ++x)
            row[x] = static_cast<std::uint8_t>(std::lround(from[x]));
    }
    // The board is looked for at no more than searchSide pixels a side, which is quick, and its
    // corners are then refined at full size.
    const cv::Size size(columns, rows);
    std::vector<cv::Point2f> corners;
    const int longest = std::max(document.width, document.height);
    // Rounded up, so the shrunk side never exceeds searchSide: 1600 pixels give 1, 1601 give 2 and
    // 4000 give 3, a search at about 1333 pixels.
    const int shrink = (longest + searchSide - 1) / searchSide;
    bool found = false;
    if (shrink > 1) {
        cv::Mat small;
        cv::resize(grey, small, cv::Size(), 1.0 / shrink, 1.0 / shrink, cv::INTER_AREA);
        found = cv::findChessboardCorners(small, size, corners, cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE);
        // Scales about pixel centres, not pixel corners. With a shrink of 3, small pixel 0 covers
        // pixels 0 to 2, whose centre is (0 + 0.5) * 3 - 0.5 = 1; a plain multiplication would be
        // off by one pixel.
        for (cv::Point2f& corner : corners)
            corner = (corner + cv::Point2f(0.5f, 0.5f)) * static_cast<float>(shrink) - cv::Point2f(0.5f, 0.5f);
    } else {
        found = cv::findChessboardCorners(grey, size, corners, cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE);
    }
    // The size is checked as well as the result because everything below indexes corners as a full
    // grid, row by row.
    if (!found || corners.size() != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {
        problem = "no chessboard of " + std::to_string(columns) + " x " + std::to_string(rows) + " inner corners found";
        return false;
    }
    // The refinement window stays inside the squares next to each corner.
    double spacing = std::numeric_limits<double>::infinity();
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c + 1 < columns; ++c) {
            const cv::Point2f a = corners[static_cast<std::size_t>(r * columns + c)];
            const cv::Point2f b = corners[static_cast<std::size_t>(r * columns + c + 1)];
            spacing = std::min(spacing, std::hypot(double{a.x - b.x}, double{a.y - b.y}));
        }
    }
    // The half width is 30% of the smallest gap between neighbours in a row: a gap of 20 pixels
    // gives 6, a window of 13 by 13. The cap grows with the shrink, since corners found in a
    // smaller image start farther from their true place.
    const int half = std::clamp(static_cast<int>(spacing * 0.3), 2, 11 * std::max(shrink, 1));
    // Refined on the luminance itself, not its 8-bit rounding.
    const cv::Mat fine(document.height, document.width, CV_32FC1, const_cast<float*>(luminance.data()));
    cv::cornerSubPix(fine, corners, cv::Size(half, half), cv::Size(-1, -1),
                     cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 100, 1e-4));

    const auto corner = [&](std::int32_t c, std::int32_t r) {
        const cv::Point2f p = corners[static_cast<std::size_t>(r * columns + c)];
        return ImagePoint{p.x, p.y};
    };
    // Each corner goes into two lines, one along its row and one along its column. A board of 9 x
    // 6 gives 6 lines of 9 points, then 9 lines of 6.
    for (std::int32_t r = 0; r < rows; ++r) {
        ObservedLine line;
        for (std::int32_t c = 0; c < columns; ++c)
            line.push_back(corner(c, r));
        lines.push_back(std::move(line));
    }
    for (std::int32_t c = 0; c < columns; ++c) {
        ObservedLine line;
        for (std::int32_t r = 0; r < rows; ++r)
            line.push_back(corner(c, r));
        lines.push_back(std::move(line));
    }
    return true;
}

}  // namespace maridex::editor
