// Newton's method on F(q) = forward(q) - p with a forward-difference Jacobian. Lens mappings are
// close to the identity, so the point itself is a good start and a few steps reach the rounding
// level. Iterates where the Jacobian turns singular or flips orientation lie beyond a fold of the
// mapping, where no unique inverse exists, and end the search.
#include "demo/lens_inversion.h"

#include <cmath>
#include <limits>

namespace maridex::demo {

namespace {

constexpr int maximumSteps = 12;
constexpr double differenceStep = 1e-3;
constexpr double residualTolerance = 1e-7;

}  // namespace

void mapByInverse(double x, double y, double* sourceX, double* sourceY, const void* inverse) {
    const auto& mapping = *static_cast<const InverseMapping*>(inverse);
    double qx = x;
    double qy = y;
    *sourceX = std::numeric_limits<double>::quiet_NaN();
    *sourceY = std::numeric_limits<double>::quiet_NaN();
    for (int step = 0;; ++step) {
        double fx = 0.0;
        double fy = 0.0;
        mapping.forward(qx, qy, &fx, &fy, mapping.context);
        fx -= x;
        fy -= y;
        if (!std::isfinite(fx) || !std::isfinite(fy)) {
            return;
        }
        if (std::abs(fx) <= residualTolerance && std::abs(fy) <= residualTolerance) {
            *sourceX = qx;
            *sourceY = qy;
            return;
        }
        if (step == maximumSteps) {
            return;
        }
        double ax = 0.0;
        double ay = 0.0;
        double bx = 0.0;
        double by = 0.0;
        mapping.forward(qx + differenceStep, qy, &ax, &ay, mapping.context);
        mapping.forward(qx, qy + differenceStep, &bx, &by, mapping.context);
        const double jxx = (ax - x - fx) / differenceStep;
        const double jyx = (ay - y - fy) / differenceStep;
        const double jxy = (bx - x - fx) / differenceStep;
        const double jyy = (by - y - fy) / differenceStep;
        const double determinant = jxx * jyy - jxy * jyx;
        if (!(determinant > 0.0) || !std::isfinite(determinant)) {
            return;
        }
        qx -= (jyy * fx - jxy * fy) / determinant;
        qy -= (jxx * fy - jyx * fx) / determinant;
    }
}

}  // namespace maridex::demo
