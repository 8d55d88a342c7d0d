// The lens model as OpenCV's undistortion maps express it.
//
// Our mapping goes from a corrected pixel to its source position: X = (x - mx) / u / scale - cx,
// distort, then mx + u * (X' + cx). OpenCV's initUndistortRectifyMap does the same with a camera
// matrix for the source (focal length u, principal point at the lens centre in pixels) and a
// second one for the corrected image (focal length u * scale, the lens centre where the scale
// puts it). The radial terms carry over as they are. Tangential terms pair the other way round
// (our p1 goes with r^2 + 2x^2, OpenCV's p2 does), and our vertical cross term uses the corrected
// X', so they carry over only to first order; a fisheye radius has no counterpart.
#pragma once

#include <opencv2/core.hpp>

#include <string>

#include "engine/lens_model.h"

namespace maridex::bench {

struct OpenCvLens {
    cv::Matx33d camera;           // the source image
    cv::Matx33d correctedCamera;  // the corrected image
    cv::Matx<double, 1, 5> distortion;  // k1, k2, p1, p2, k3 in OpenCV's order
    bool exact = false;           // false when tangential terms are only approximated
};

// False with a reason when the lens has no OpenCV counterpart at all.
inline bool toOpenCvLens(const LensParameters& lens, OpenCvLens& out, std::string& why)
{
    if (lens.fisheyeRadius > 0.0) {
        why = "a fisheye radius has no OpenCV counterpart";
        return false;
    }
    if (!(lens.widthInUnits > 0.0) || !(lens.scale > 0.0) || lens.width < 2 || lens.height < 1) {
        why = "the lens has no finite unit length or scale";
        return false;
    }
    const double u = (cameraWidth(lens) - 1.0) / lens.widthInUnits;
    double mx = 0.0;
    double my = 0.0;
    imageCentre(lens, mx, my);
    double cx = 0.0;
    double cy = 0.0;
    orientedCentre(lens, cx, cy);
    const double f = u * lens.scale;
    out.camera = cv::Matx33d(u, 0.0, mx + u * cx, 0.0, u, my + u * cy, 0.0, 0.0, 1.0);
    out.correctedCamera = cv::Matx33d(f, 0.0, mx + f * cx, 0.0, f, my + f * cy, 0.0, 0.0, 1.0);
    out.distortion = cv::Matx<double, 1, 5>(lens.k1, lens.k2, lens.p2, lens.p1, lens.k3);
    out.exact = lens.p1 == 0.0 && lens.p2 == 0.0;
    return true;
}

}  // namespace maridex::bench
