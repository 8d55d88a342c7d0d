// The lens mapping for a row of destination pixels at once: the set-up of mapCorrectedToSource
// (camera width, unit length, image and lens centres, the row's own terms) done once, then the
// same steps for every position, lane by lane in vectors of four. Each position goes through
// exactly the operations of mapCorrectedToSource in the same order, so both give the same bits.
//
// The functions are inline so that a kernel built for a wider instruction set maps with it too.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/lens_model.h"

namespace maridex {

// Four doubles; built for the processor's widest enabled vectors, two SSE2 registers otherwise.
using Double4 = double __attribute__((vector_size(32)));

// The run-wide terms of the mapping.
struct LensRowMapping {
    double u;
    double mx;
    double my;
    double cx;
    double cy;
    double scale;
    double k1;
    double k2;
    double k3;
    double p1;
    double p2;
    double twoP1;  // 2 p1, as the per-point mapping's left-to-right product starts
    double twoP2;
    bool fisheye;
    double fisheyeA;  // fisheyeRadius * 2 / pi
    // No tangential terms and finite radial ones: see mapRadialRowFromColumns.
    bool radialOnly;
    bool noK3;  // k3 is zero and k2 is not
};

inline LensRowMapping prepareLensRowMapping(const LensParameters& p)
{
    const LensFrame frame = lensFrame(p);
    LensRowMapping m{};
    m.u = frame.u;
    m.mx = frame.mx;
    m.my = frame.my;
    m.cx = frame.cx;
    m.cy = frame.cy;
    m.scale = p.scale;
    m.k1 = p.k1;
    m.k2 = p.k2;
    m.k3 = p.k3;
    m.p1 = p.p1;
    m.p2 = p.p2;
    m.twoP1 = 2.0 * p.p1;
    m.twoP2 = 2.0 * p.p2;
    m.fisheye = p.fisheyeRadius > 0.0;
    m.fisheyeA = p.fisheyeRadius * 0.6366197723675814;
    m.radialOnly = p.p1 == 0.0 && p.p2 == 0.0 && std::isfinite(p.k1) && std::isfinite(p.k2) && std::isfinite(p.k3);
    m.noK3 = p.k3 == 0.0 && p.k2 != 0.0;
    return m;
}

// The normalised column term X of the positions (firstColumn + i + originX, y), which is the same
// on every row: X[i] for i from 0 to count - 1. X must hold count rounded up to a multiple of 4
// entries.
inline void lensColumnTerms(const LensRowMapping& m, std::int32_t firstColumn, double originX, std::int32_t count,
                            double* X)
{
    const Double4 lane = {0.0, 1.0, 2.0, 3.0};
    for (std::int32_t i = 0; i < count; i += 4) {
        // Column numbers are exact in doubles; the position adds the origin as the per-point
        // caller does.
        const Double4 x = (static_cast<double>(firstColumn + i) + lane) + originX;
        const Double4 columnTerm = (x - m.mx) / m.u / m.scale - m.cx;
        __builtin_memcpy(X + i, &columnTerm, sizeof columnTerm);
    }
}

// The frame that takes distorted normalised positions back to pixels, copied out of the
// mapping so that the stores of positions cannot alias it.
struct RowFrame {
    double mx;
    double my;
    double u;
    double cx;
    double cy;
    double fisheyeA;
    bool fisheye;
};

inline RowFrame rowFrameOf(const LensRowMapping& m) { return {m.mx, m.my, m.u, m.cx, m.cy, m.fisheyeA, m.fisheye}; }

// Four distorted normalised positions into sourceX[0..3] and sourceY[0..3], through the fisheye
// when there is one.
inline void storeDistortedLanes(const RowFrame& f, const Double4& Xd, const Double4& Yd, double* sourceX,
                                double* sourceY)
{
    if (!f.fisheye) {
        const Double4 outX = f.mx + f.u * (Xd + f.cx);
        const Double4 outY = f.my + f.u * (Yd + f.cy);
        __builtin_memcpy(sourceX, &outX, sizeof outX);
        __builtin_memcpy(sourceY, &outY, sizeof outY);
        return;
    }
    for (int l = 0; l < 4; ++l) {
        double xd = Xd[l];
        double yd = Yd[l];
        const double rho = std::sqrt(xd * xd + yd * yd);
        if (rho != 0.0) {
            const double factor = f.fisheyeA * std::atan(rho / f.fisheyeA) / rho;
            xd *= factor;
            yd *= factor;
        }
        sourceX[l] = f.mx + f.u * (xd + f.cx);
        sourceY[l] = f.my + f.u * (yd + f.cy);
    }
}

// Maps the positions whose column terms lensColumnTerms gave, on the row at y, into sourceX[i]
// and sourceY[i]. The arrays must hold count rounded up to a multiple of 4 entries.
inline void mapLensRowFromColumns(const LensRowMapping& m, const double* columnTerms, double y, std::int32_t count,
                                  double* sourceX, double* sourceY)
{
    const double Y = (y - m.my) / m.u / m.scale - m.cy;
    const double YY = Y * Y;
    const double twoYY = 2.0 * Y * Y;
    // The terms in locals: the stores below could alias `m`, which would make every round
    // reload them.
    const double k1 = m.k1;
    const double k2 = m.k2;
    const double k3 = m.k3;
    const double p1 = m.p1;
    const double p2 = m.p2;
    const double twoP1 = m.twoP1;
    const double twoP2 = m.twoP2;
    const RowFrame frame = rowFrameOf(m);
    for (std::int32_t i = 0; i < count; i += 4) {
        Double4 X;
        __builtin_memcpy(&X, columnTerms + i, sizeof X);
        const Double4 r2 = X * X + YY;
        // radialFactor of the lens model, lane by lane.
        const Double4 R = ((k3 * r2 + k2) * r2 + k1) * r2;
        const Double4 onePlusR = 1.0 + R;
        const Double4 distortedX = X * onePlusR + twoP2 * X * Y + p1 * (r2 + 2.0 * X * X);
        const Double4 distortedY = Y * onePlusR + twoP1 * distortedX * Y + p2 * (r2 + twoYY);
        const auto moved = r2 != 0.0;
        const Double4 Xd = moved ? distortedX : X;
        const Double4 Yd = moved ? distortedY : Y;
        storeDistortedLanes(frame, Xd, Yd, sourceX + i, sourceY + i);
    }
}

// Whether every column term is below 2^500 in magnitude (NaN is not), as
// mapRadialRowFromColumns needs of the columns.
inline bool columnTermsBounded(const double* X, std::int32_t count)
{
    bool bounded = true;
    for (std::int32_t i = 0; i < count; ++i)
        bounded &= std::fabs(X[i]) < 0x1p500;
    return bounded;
}

// mapLensRowFromColumns for a mapping with radialOnly set, on a row whose |Y| and every column's
// |X| are below 2^500, with `columnSquares` holding X[i] * X[i]. Gives the same output bytes
// through any kernel: X, Y, r2 and every tangential product are then finite, so the tangential
// terms are zeros, and adding a zero changes a sum at most in the sign of a zero, which no kernel
// sees (floor, fractions and the inside test treat both zeros alike, and a zero sum rounds to 0);
// a zero k3 times a finite r2 added to a non-zero k2 gives k2; and at r2 = 0 the factor is
// exactly 1, so the choice between moved and unmoved positions is moot. Where a product
// overflows, both mappings give a position that is not finite in at least one coordinate, which
// lies outside every region.
template <bool NoK3>
inline void mapRadialRowFromColumns(const LensRowMapping& m, const double* columnTerms, const double* columnSquares,
                                    double y, std::int32_t count, double* sourceX, double* sourceY)
{
    const double Y = (y - m.my) / m.u / m.scale - m.cy;
    const double YY = Y * Y;
    const double k1 = m.k1;
    const double k2 = m.k2;
    const double k3 = m.k3;
    const RowFrame frame = rowFrameOf(m);
    for (std::int32_t i = 0; i < count; i += 4) {
        Double4 X;
        Double4 XX;
        __builtin_memcpy(&X, columnTerms + i, sizeof X);
        __builtin_memcpy(&XX, columnSquares + i, sizeof XX);
        const Double4 r2 = XX + YY;
        Double4 R;
        if constexpr (NoK3)
            R = (k2 * r2 + k1) * r2;
        else
            R = ((k3 * r2 + k2) * r2 + k1) * r2;
        const Double4 onePlusR = 1.0 + R;
        const Double4 Xd = X * onePlusR;
        const Double4 Yd = Y * onePlusR;
        storeDistortedLanes(frame, Xd, Yd, sourceX + i, sourceY + i);
    }
}

// Maps the positions (firstColumn + i + originX, y) for i from 0 to count - 1 into sourceX[i]
// and sourceY[i]. Both arrays must hold count rounded up to a multiple of 4 entries; the
// entries past count receive positions of the columns after the row's end.
inline void mapLensRow(const LensRowMapping& m, std::int32_t firstColumn, double originX, double y,
                       std::int32_t count, double* sourceX, double* sourceY)
{
    double columnTerms[256];
    for (std::int32_t done = 0; done < count; done += 256) {
        const std::int32_t part = count - done < 256 ? count - done : 256;
        lensColumnTerms(m, firstColumn + done, originX, part, columnTerms);
        mapLensRowFromColumns(m, columnTerms, y, part, sourceX + done, sourceY + done);
    }
}

}  // namespace maridex
