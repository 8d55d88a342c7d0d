// The lens model in double precision, step by step in the order that keeps both plug-ins and
// both targets bit-identical.

#include "engine/lens_model.h"

#include <cmath>

namespace maridex {

namespace {

// The row mapping in lens_rows.h repeats this literal; the two must stay equal for both to give
// the same bits.
constexpr double twoOverPi = 0.6366197723675814;

}  // namespace

LensParameters defaultLensParameters()
{
    LensParameters parameters{};
    parameters.scale = 1.0;
    parameters.widthInUnits = 2.0;
    parameters.orientation = orientationTopNormal;
    return parameters;
}

double cameraWidth(const LensParameters& parameters)
{
    const std::int32_t orientation = parameters.orientation;
    // The range test matters: -2 and 8 are even too, but must take the height.
    const bool widthAcross = orientation >= orientationTopNormal && orientation <= orientationBottomMirrored &&
                             orientation % 2 == 0;
    return widthAcross ? parameters.width : parameters.height;
}

void orientedCentre(const LensParameters& parameters, double& cx, double& cy)
{
    const double xc = parameters.xc;
    const double yc = parameters.yc;
    // Left and right orientations swap the axes: (0.1, 0.2) under orientationLeftNormal becomes
    // (0.2, -0.1).
    switch (parameters.orientation) {
    case orientationTopNormal: cx = xc; cy = yc; break;
    case orientationLeftNormal: cx = yc; cy = -xc; break;
    case orientationBottomNormal: cx = -xc; cy = -yc; break;
    case orientationRightNormal: cx = -yc; cy = xc; break;
    case orientationTopMirrored: cx = -xc; cy = yc; break;
    case orientationLeftMirrored: cx = -yc; cy = -xc; break;
    case orientationBottomMirrored: cx = xc; cy = -yc; break;
    case orientationRightMirrored: cx = yc; cy = xc; break;
    default: cx = 0.0; cy = 0.0; break;
    }
}

double fisheyeRadial(const LensParameters& parameters, double rho)
{
    // Written as a negation so that a NaN radius also leaves rho unchanged.
    if (!(parameters.fisheyeRadius > 0.0))
        return rho;
    // This a makes the result approach fisheyeRadius as rho grows, since atan tends to pi / 2.
    // With radius 1, a is about 0.637 and rho = 1 gives about 0.639.
    const double a = parameters.fisheyeRadius * twoOverPi;
    return a * std::atan(rho / a);
}

LensFrame lensFrame(const LensParameters& parameters)
{
    LensFrame frame{};
    // A camera width of 4001 pixels across 2 units gives u = 2000.
    frame.u = (cameraWidth(parameters) - 1.0) / parameters.widthInUnits;
    orientedCentre(parameters, frame.cx, frame.cy);
    imageCentre(parameters, frame.mx, frame.my);
    return frame;
}

void correctedLensCentre(const LensParameters& parameters, double& x, double& y)
{
    const LensFrame f = lensFrame(parameters);
    // Solves the mapping's X = 0 for x. With u = 2000, scale 2 and cx = 0.1 the centre lies 400
    // pixels right of the image centre here, and 200 in the source.
    x = f.mx + f.u * parameters.scale * f.cx;
    y = f.my + f.u * parameters.scale * f.cy;
}

void mapCorrectedToSource(double x, double y, double* sourceX, double* sourceY, const void* context)
{
    const LensParameters& p = *static_cast<const LensParameters*>(context);

    const LensFrame f = lensFrame(p);
    const double u = f.u;
    const double mx = f.mx;
    const double my = f.my;
    const double cx = f.cx;
    const double cy = f.cy;

    // Normalised, undistorted position relative to the lens centre.
    const double X = (x - mx) / u / p.scale - cx;
    // The two divisions stay separate: dividing once by u * scale could round differently from the
    // row mapping, which has to match bit for bit.
    const double Y = (y - my) / u / p.scale - cy;
    const double r2 = X * X + Y * Y;

    double Xd = X;
    double Yd = Y;
    // At the lens centre the position passes unchanged, so a coefficient that is not finite cannot
    // turn it into NaN.
    if (r2 != 0.0) {
        const double radial = radialFactor(radialCoefficients(p), r2);
        // The vertical line's cross term takes the horizontal result Xd, not X.
        Xd = X * radial + 2.0 * p.p2 * X * Y + p.p1 * (r2 + 2.0 * X * X);
        Yd = Y * radial + 2.0 * p.p1 * Xd * Y + p.p2 * (r2 + 2.0 * Y * Y);
    }

    // Without a fisheye radius the factor f(rho) / rho is 1 for every finite radius.
    if (p.fisheyeRadius > 0.0) {
        const double rho = std::sqrt(Xd * Xd + Yd * Yd);
        // Avoids 0 / 0 at the centre, where the remapping moves nothing.
        if (rho != 0.0) {
            const double factor = fisheyeRadial(p, rho) / rho;
            Xd *= factor;
            Yd *= factor;
        }
    }

    *sourceX = mx + u * (Xd + cx);
    *sourceY = my + u * (Yd + cy);
}

}  // namespace maridex
