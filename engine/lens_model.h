// The lens model: where a pixel of the corrected image comes from in the source image.
//
// Coordinates are image pixels: x to the right, y downwards, pixel centres on integers, the image
// centre at ((width - 1) / 2, (height - 1) / 2). Coefficients and the lens centre are given in the
// camera's own frame, in units of u = (Wc - 1) / widthInUnits pixels, where Wc is the image's
// extent along the camera's horizontal axis (which the orientation picks).
//
// The model is Brown-Conrady (radial k1, k2, k3 and tangential p1, p2 about the lens centre),
// followed by an optional fisheye-to-rectilinear remapping, with a rescaling in front. All
// functions are pure: any number of threads may map through one record at once.
//
// This module is linked into both plug-ins and must compute identically in both.
#pragma once

#include <cstdint>

namespace maridex {

// How the camera was held relative to the image as it lies in the document.
enum ImageOrientation : std::int32_t {
    orientationTopNormal = 0,
    orientationLeftNormal = 1,
    orientationBottomNormal = 2,
    orientationRightNormal = 3,
    orientationTopMirrored = 4,
    orientationLeftMirrored = 5,
    orientationBottomMirrored = 6,
    orientationRightMirrored = 7,
};

// One complete geometric description; the context of the mapping.
struct LensParameters {
    double scale;          // corrected positions are divided by it; above 1 magnifies
    double xc;             // lens centre offset from the image centre, camera frame, units
    double yc;             // likewise, positive downwards
    double k1;             // radial coefficient of r^2
    double k2;             // radial coefficient of r^4
    double k3;             // radial coefficient of r^6
    double p1;             // first tangential coefficient
    double p2;             // second tangential coefficient
    double fisheyeRadius;  // image circle radius in units; 0 switches the fisheye step off
    double widthInUnits;   // extent along the camera's horizontal axis in units
    std::int32_t orientation;  // an ImageOrientation value
    std::int32_t width;        // source image width in pixels, without canvas expansion
    std::int32_t height;       // source image height in pixels
};

// The values that a correction run starts from: identity mapping, width and height 0.
LensParameters defaultLensParameters();

// Camera width Wc: `width` for the even orientations, `height` for every other value.
double cameraWidth(const LensParameters& parameters);

// The lens centre (xc, yc) carried into image axes by the orientation; (0, 0) for values
// outside 0 to 7.
void orientedCentre(const LensParameters& parameters, double& cx, double& cy);

// The image centre ((width - 1) / 2, (height - 1) / 2), in doubles: width - 1 does not exist in
// 32 bits for the smallest width.
inline void imageCentre(const LensParameters& parameters, double& mx, double& my)
{
    mx = (parameters.width - 1.0) * 0.5;
    my = (parameters.height - 1.0) * 0.5;
}

// The frame every mapping of this model works in: the image centre (mx, my) in pixels, the unit
// u = (Wc - 1) / widthInUnits in pixels, and the lens centre (cx, cy) in image axes and units.
struct LensFrame {
    double mx;
    double my;
    double u;
    double cx;
    double cy;
};

LensFrame lensFrame(const LensParameters& parameters);

// The radial coefficients alone, for the radial part of the model and the fits made to it.
struct RadialCoefficients {
    double k1 = 0.0;
    double k2 = 0.0;
    double k3 = 0.0;
};

inline RadialCoefficients radialCoefficients(const LensParameters& parameters)
{
    return {parameters.k1, parameters.k2, parameters.k3};
}

// 1 + k1 r^2 + k2 r^4 + k3 r^6 for r2 = r^2, in the one order of operations every caller uses.
inline double radialFactor(const RadialCoefficients& c, double r2)
{
    return 1.0 + r2 * (c.k1 + r2 * (c.k2 + r2 * c.k3));
}

// The radial polynomial f(r) = r (1 + k1 r^2 + k2 r^4 + k3 r^6): the source radius, in units
// about the lens centre, of the corrected radius r when the model is radial only.
inline double radialPolynomial(const RadialCoefficients& c, double r)
{
    return r * radialFactor(c, r * r);
}

// The fisheye radial function: rho unchanged unless fisheyeRadius > 0, otherwise
// a * atan(rho / a) with a = fisheyeRadius * 2 / pi.
double fisheyeRadial(const LensParameters& parameters, double rho);

// Position of the lens centre in the corrected image, in image coordinates.
void correctedLensCentre(const LensParameters& parameters, double& x, double& y);

// Maps the corrected-image position (x, y) to the source position it is resampled from.
// `parameters` points to a LensParameters. Has the shape of MapFunction. A zero widthInUnits
// or scale gives positions that are not finite.
void mapCorrectedToSource(double x, double y, double* sourceX, double* sourceY, const void* parameters);

}  // namespace maridex
