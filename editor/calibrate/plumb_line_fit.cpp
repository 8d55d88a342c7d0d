// The fit is Levenberg-Marquardt on the perpendicular distances of the corrected points from
// their lines. Each line's own least-squares line is eliminated inside the residual (it is
// recomputed for every lens tried), so the unknowns are only the lens's. The Jacobian is taken by
// central differences. The fit first finds k1 alone from the identity lens, then everything asked
// for from there, which keeps strong lenses from wandering off to a folding solution.
#include "editor/calibrate/plumb_line_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "editor/measure/linear_solve.h"
#include "geometry/inverse_mapping.h"

namespace maridex::editor {

namespace {

// The size of the fixed vectors and matrices. A fit with fewer unknowns uses their first entries,
// so a new unknown needs this raised along with the enum.
constexpr int maximumUnknowns = 7;
constexpr int newtonSteps = 60;
constexpr double newtonTolerance = 1e-10;  // pixels
constexpr double differenceStep = 1e-6;    // in coefficient units
constexpr int maximumIterations = 200;

// These name coefficients, not places in the vectors. With k3 left out and the tangential terms
// fitted, the unknowns are K1, K2, P1, P2, and entry 2 of a step belongs to p1.
enum Unknown { unknownK1, unknownK2, unknownK3, unknownP1, unknownP2, unknownXc, unknownYc };

// Returns a reference, so the same mapping steps a lens and files the standard errors, which are
// kept in a LensEstimate too. Anything not listed ends up as yc.
double& unknownOf(LensEstimate& lens, int which)
{
    switch (which) {
    case unknownK1: return lens.k1;
    case unknownK2: return lens.k2;
    case unknownK3: return lens.k3;
    case unknownP1: return lens.p1;
    case unknownP2: return lens.p2;
    case unknownXc: return lens.xc;
    default: return lens.yc;
    }
}

using Vector = std::array<double, maximumUnknowns>;
using Matrix = std::array<Vector, maximumUnknowns>;

// The line passes through the mean of its points, as a least-squares line of perpendicular
// distances does, so the mean and a unit normal describe it fully.
struct LineFrame {
    double meanX = 0.0;
    double meanY = 0.0;
    double normalX = 0.0;  // unit normal of the least-squares line
    double normalY = 1.0;
    double spread = 0.0;   // root of the summed squared distances from the mean
};

// Minimises perpendicular distances, so vertical lines need no special case. It divides by the
// number of points, so there must be at least one.
LineFrame leastSquaresLine(const std::vector<ImagePoint>& points)
{
    LineFrame frame;
    const double count = static_cast<double>(points.size());
    for (const ImagePoint& p : points) {
        frame.meanX += p.x;
        frame.meanY += p.y;
    }
    frame.meanX /= count;
    frame.meanY /= count;
    double xx = 0.0;
    double xy = 0.0;
    double yy = 0.0;
    for (const ImagePoint& p : points) {
        const double dx = p.x - frame.meanX;
        const double dy = p.y - frame.meanY;
        xx += dx * dx;
        xy += dx * dy;
        yy += dy * dy;
    }
    frame.spread = std::sqrt(xx + yy);
    // The direction of greatest spread. The points (0,0), (1,1), (2,2) give xx = yy = xy = 2, so
    // the angle is half of atan2(4, 0), 45 degrees, and the normal is (-0.71, 0.71).
    const double angle = 0.5 * std::atan2(2.0 * xy, xx - yy);  // of the line's direction
    frame.normalX = -std::sin(angle);
    frame.normalY = std::cos(angle);
    return frame;
}

void addDistance(Straightness& s, double& sumOfSquares, double distance)
{
    ++s.points;
    sumOfSquares += distance * distance;
    s.largest = std::max(s.largest, std::abs(distance));
}

// Called once after the last addDistance, as the root needs the complete sum. Without points the
// RMS is 0.
void finish(Straightness& s, double sumOfSquares)
{
    s.rms = s.points > 0 ? std::sqrt(sumOfSquares / s.points) : 0.0;
}

// A line as the fit uses it: where it came from and the direction its normal keeps, so that the
// signs of its residuals stay the same from one lens to the next.
struct FitLine {
    // An index into the photos, and the next one into that photo's lines. They stay valid as long
    // as the caller leaves both vectors alone.
    std::size_t photo;
    std::size_t line;
    double referenceNormalX;
    double referenceNormalY;
    // The spread of the points as photographed, the length that residuals scales back to.
    double sourceSpread;
};

struct Problem {
    // Not owned: the photos must outlive the problem.
    const std::vector<CalibrationPhoto>* photos;
    std::vector<FitLine> lines;
    std::vector<int> unknowns;  // Unknown values, in the order of the vectors
    // The points on all the lines together, which is also the number of residuals.
    std::size_t points = 0;
};

// Whether the lens keeps the frame's corners within half and twice their distance from the lens
// centre. Beyond that no real lens goes, but a fit could: a lens that shrinks the picture to a
// point makes every line straight.
bool keepsTheFrame(const LensInversion& inversion, const CalibrationPhoto& photo)
{
    const double right = photo.width - 1.0;
    const double bottom = photo.height - 1.0;
    // Corners are taken at pixel centres, from 0 to width - 1.
    for (const ImagePoint corner : {ImagePoint{0, 0}, ImagePoint{right, 0}, ImagePoint{0, bottom}, ImagePoint{right, bottom}}) {
        ImagePoint corrected;
        if (!inversion.corrected(corner, corrected))
            return false;
        const double source = std::hypot(corner.x - inversion.centreX, corner.y - inversion.centreY);
        const double moved = std::hypot(corrected.x - inversion.centreX, corrected.y - inversion.centreY);
        // A corner 3000 pixels from the centre must land between 1500 and 6000 pixels from it. The
        // negated test also refuses a position that is not a number.
        if (!(moved > 0.5 * source && moved < 2.0 * source))
            return false;
    }
    return true;
}

// The signed distances of the corrected points from their lines, line after line; false when a
// point cannot be corrected with this lens.
bool residuals(const Problem& problem, const LensEstimate& lens, std::vector<double>& values)
{
    values.clear();
    std::vector<ImagePoint> corrected;
    // Stands for no photo yet. The inversion is rebuilt only when the photo changes, which is once
    // per photo because makeProblem lists the lines photo by photo.
    std::size_t inversionOf = std::numeric_limits<std::size_t>::max();
    std::optional<LensInversion> inversion;
    for (const FitLine& line : problem.lines) {
        const CalibrationPhoto& photo = (*problem.photos)[line.photo];
        if (line.photo != inversionOf) {
            inversion.emplace(photoLensParameters(lens, photo.width, photo.height));
            inversionOf = line.photo;
            if (!keepsTheFrame(*inversion, photo))
                return false;
        }
        const ObservedLine& observed = photo.lines[line.line];
        corrected.resize(observed.size());
        for (std::size_t i = 0; i < observed.size(); ++i) {
            // On failure the values hold only part of the residuals, so callers must not use them.
            if (!inversion->corrected(observed[i], corrected[i]))
                return false;
        }
        LineFrame frame = leastSquaresLine(corrected);
        // A normal has two equally good signs. Were it to flip between two nearby lenses, the
        // central differences would subtract residuals of opposite sign and give a false slope.
        if (frame.normalX * line.referenceNormalX + frame.normalY * line.referenceNormalY < 0.0) {
            frame.normalX = -frame.normalX;
            frame.normalY = -frame.normalY;
        }
        // Distances are taken at the line's length as photographed: a lens that shrinks the
        // picture would otherwise look straighter for it.
        const double scale = line.sourceSpread / frame.spread;
        for (const ImagePoint& p : corrected)
            values.push_back(scale * ((p.x - frame.meanX) * frame.normalX + (p.y - frame.meanY) * frame.normalY));
    }
    return true;
}

double sumOfSquares(const std::vector<double>& values)
{
    double sum = 0.0;
    for (const double v : values)
        sum += v * v;
    return sum;
}

// Works on its own copy of the lens, so a step that turns out worse needs no undoing.
LensEstimate moved(const Problem& problem, LensEstimate lens, const Vector& step)
{
    for (std::size_t j = 0; j < problem.unknowns.size(); ++j)
        unknownOf(lens, problem.unknowns[j]) += step[j];
    return lens;
}

// The normal equations J^T J and J^T r at `lens`; false when a neighbouring lens cannot correct
// every point.
bool normalEquations(const Problem& problem, const LensEstimate& lens, const std::vector<double>& at, Matrix& matrix,
                     Vector& gradient)
{
    const int n = static_cast<int>(problem.unknowns.size());
    std::vector<std::vector<double>> columns(static_cast<std::size_t>(n));
    std::vector<double> plus;
    std::vector<double> minus;
    for (int j = 0; j < n; ++j) {
        LensEstimate up = lens;
        LensEstimate down = lens;
        unknownOf(up, problem.unknowns[static_cast<std::size_t>(j)]) += differenceStep;
        unknownOf(down, problem.unknowns[static_cast<std::size_t>(j)]) -= differenceStep;
        // Returns before the matrix and gradient are touched, so both keep their earlier contents.
        // Each unknown costs two full passes over the points, 14 for all seven.
        if (!residuals(problem, up, plus) || !residuals(problem, down, minus))
            return false;
        std::vector<double>& column = columns[static_cast<std::size_t>(j)];
        column.resize(at.size());
        // Entry i is the same point in both runs, since residuals goes through the lines and
        // points in a fixed order.
        for (std::size_t i = 0; i < at.size(); ++i)
            column[i] = (plus[i] - minus[i]) / (2.0 * differenceStep);
    }
    matrix = Matrix{};
    gradient = Vector{};
    for (int a = 0; a < n; ++a) {
        const std::vector<double>& ca = columns[static_cast<std::size_t>(a)];
        // The matrix is symmetric, so only one half is summed and then mirrored.
        for (int b = a; b < n; ++b) {
            const std::vector<double>& cb = columns[static_cast<std::size_t>(b)];
            double sum = 0.0;
            for (std::size_t i = 0; i < at.size(); ++i)
                sum += ca[i] * cb[i];
            matrix[a][b] = sum;
            matrix[b][a] = sum;
        }
        double sum = 0.0;
        for (std::size_t i = 0; i < at.size(); ++i)
            sum += ca[i] * at[i];
        gradient[a] = sum;
    }
    return true;
}

// Levenberg-Marquardt from `lens` over the problem's unknowns. Leaves the normal matrix at the
// result in `matrix`; false when not even the starting lens corrects every point.
bool minimise(const Problem& problem, LensEstimate& lens, Matrix& matrix, std::int32_t& iterations)
{
    const int n = static_cast<int>(problem.unknowns.size());
    std::vector<double> current;
    if (!residuals(problem, lens, current))
        return false;
    // From here on, lens, current and cost belong together and change together when a step is
    // accepted.
    double cost = sumOfSquares(current);
    double damping = 1e-3;
    Vector gradient{};
    // Whether matrix and gradient belong to the present lens. They are costly to build, and stay
    // right until a step is accepted.
    bool fresh = false;
    std::vector<double> trial;
    for (int iteration = 0; iteration < maximumIterations; ++iteration) {
        ++iterations;
        if (!fresh) {
            // A neighbour that cannot correct the points ends the search, but the lens itself
            // still can, so it stands as the result.
            if (!normalEquations(problem, lens, current, matrix, gradient))
                return true;
            fresh = true;
        }
        bool accepted = false;
        while (damping < 1e12) {
            Matrix damped = matrix;
            // Damping in proportion to each diagonal entry treats coefficients of very different
            // size alike. A zero entry gets 1 instead, which keeps the system solvable when an
            // unknown has no effect.
            for (int j = 0; j < n; ++j)
                damped[j][j] += damping * (matrix[j][j] > 0.0 ? matrix[j][j] : 1.0);
            Vector negative{};
            for (int j = 0; j < n; ++j)
                negative[j] = -gradient[j];
            Vector step{};
            if (!solveLinearSystem(damped, negative, n, step)) {
                damping *= 10.0;
                continue;
            }
            const LensEstimate candidate = moved(problem, lens, step);
            // A lens that cannot correct every point counts as a worse one: damping grows and the
            // next step is shorter. So once the starting lens works, each accepted one does too.
            if (residuals(problem, candidate, trial)) {
                const double trialCost = sumOfSquares(trial);
                if (trialCost < cost) {
                    const double gain = cost - trialCost;
                    lens = candidate;
                    current.swap(trial);
                    cost = trialCost;
                    // Success lets the next step be bolder, failure shortens it: 0.001 becomes
                    // about 0.00033 after an accepted step and 0.004 after a refused one.
                    damping = std::max(damping / 3.0, 1e-12);
                    fresh = false;
                    accepted = true;
                    // Stops when the gain is negligible beside the cost. The tiny constant covers
                    // a cost of zero.
                    if (gain <= 1e-12 * cost + 1e-30) {
                        // The standard errors are read from this matrix, so it is rebuilt at the
                        // lens just accepted.
                        normalEquations(problem, lens, current, matrix, gradient);
                        return true;
                    }
                    break;
                }
            }
            damping *= 4.0;
        }
        // No step, however short, improves the lens. The matrix was built for it and needs no
        // refresh.
        if (!accepted)
            return true;
    }
    normalEquations(problem, lens, current, matrix, gradient);
    return true;
}

// Collects the lines that take part in this round. The unknowns are left empty for the caller to
// set, and rejected must have one flag for each line of each photo.
Problem makeProblem(const std::vector<CalibrationPhoto>& photos, const std::vector<std::vector<bool>>& rejected)
{
    Problem problem;
    problem.photos = &photos;
    for (std::size_t p = 0; p < photos.size(); ++p) {
        for (std::size_t l = 0; l < photos[p].lines.size(); ++l) {
            const ObservedLine& line = photos[p].lines[l];
            if (line.size() < 3 || rejected[p][l])
                continue;
            // The normal of the line as photographed becomes the reference that fixes the signs,
            // before any lens is applied.
            const LineFrame frame = leastSquaresLine(line);
            problem.lines.push_back({p, l, frame.normalX, frame.normalY, frame.spread});
            problem.points += line.size();
        }
    }
    return problem;
}

}  // namespace

LensParameters photoLensParameters(const LensEstimate& lens, std::int32_t width, std::int32_t height)
{
    LensParameters parameters = defaultLensParameters();
    parameters.k1 = lens.k1;
    parameters.k2 = lens.k2;
    parameters.k3 = lens.k3;
    parameters.p1 = lens.p1;
    parameters.p2 = lens.p2;
    parameters.xc = lens.xc;
    parameters.yc = lens.yc;
    parameters.fisheyeRadius = lens.fisheyeRadius > 0.0 ? lens.fisheyeRadius : 0.0;
    parameters.widthInUnits = 2.0;
    // A photograph taller than wide counts as turned on its side; a square one counts as
    // landscape.
    parameters.orientation = height > width ? orientationLeftNormal : orientationTopNormal;
    parameters.width = width;
    parameters.height = height;
    return parameters;
}

// The limits and the centre depend on the lens alone, so they are worked out once here and shared
// by all the points corrected with it.
LensInversion::LensInversion(const LensParameters& lens) : parameters(lens)
{
    radiusLimits(parameters, sourceLimit, correctedLimit);
    correctedLensCentre(parameters, centreX, centreY);
}

bool LensInversion::corrected(ImagePoint source, ImagePoint& position) const
{
    // Positions at or beyond the limit are refused, and so is one that is not a number, because
    // the test is negated.
    if (!(std::hypot(source.x - centreX, source.y - centreY) < sourceLimit))
        return false;

    // Newton's method on mapCorrectedToSource(c) - s, from the source position itself and, should
    // that fail, from the radial inverse.
    const auto newton = [&](double x, double y) {
        // The derivatives are central differences over a hundredth of a pixel to each side, four
        // extra mappings for each step.
        constexpr double h = 0.01;
        for (int step = 0; step < newtonSteps; ++step) {
            double fx = 0.0;
            double fy = 0.0;
            mapCorrectedToSource(x, y, &fx, &fy, &parameters);
            fx -= source.x;
            fy -= source.y;
            double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0, cx = 0.0, cy = 0.0, dx = 0.0, dy = 0.0;
            mapCorrectedToSource(x + h, y, &ax, &ay, &parameters);
            mapCorrectedToSource(x - h, y, &bx, &by, &parameters);
            mapCorrectedToSource(x, y + h, &cx, &cy, &parameters);
            mapCorrectedToSource(x, y - h, &dx, &dy, &parameters);
            const double j11 = (ax - bx) / (2.0 * h);
            const double j21 = (ay - by) / (2.0 * h);
            const double j12 = (cx - dx) / (2.0 * h);
            const double j22 = (cy - dy) / (2.0 * h);
            const double determinant = j11 * j22 - j12 * j21;
            // Near a zero determinant the mapping is flat or folds over, and the step would be
            // unbounded.
            if (!(std::abs(determinant) > 1e-12))
                return false;
            // Solves the 2 x 2 system by Cramer's rule for the step that cancels the remaining
            // error.
            const double stepX = (j22 * fx - j12 * fy) / determinant;
            const double stepY = (j11 * fy - j21 * fx) / determinant;
            x -= stepX;
            y -= stepY;
            if (!std::isfinite(x) || !std::isfinite(y))
                return false;
            if (std::abs(stepX) < newtonTolerance && std::abs(stepY) < newtonTolerance) {
                position = {x, y};
                // A solution past the corrected limit lies on the far side of the fold and is
                // refused. The position has been written by then, so it means something only when
                // the result is true.
                return std::hypot(x - centreX, y - centreY) < correctedLimit;
            }
        }
        return false;
    };
    if (newton(source.x, source.y))
        return true;
    double startX = 0.0;
    double startY = 0.0;
    mapSourceToCorrected(source.x, source.y, parameters, startX, startY);
    return std::isfinite(startX) && std::isfinite(startY) && newton(startX, startY);
}

// For single points. It works out the limits anew on each call, so code with many points for one
// lens should keep a LensInversion instead.
bool correctedPosition(const LensParameters& parameters, ImagePoint source, ImagePoint& corrected)
{
    return LensInversion(parameters).corrected(source, corrected);
}

Straightness lineStraightness(const std::vector<ImagePoint>& points)
{
    Straightness s;
    // With fewer than three points all the numbers stay at their defaults, which must not be read
    // as a straight line; measure therefore checks the size itself.
    if (points.size() < 3)
        return s;
    const LineFrame frame = leastSquaresLine(points);
    double sum = 0.0;
    for (const ImagePoint& p : points)
        addDistance(s, sum, (p.x - frame.meanX) * frame.normalX + (p.y - frame.meanY) * frame.normalY);
    finish(s, sum);
    return s;
}

namespace {

// Straightness of every line with and without the lens, the totals over the lines not rejected.
bool measure(const std::vector<CalibrationPhoto>& photos, const LensEstimate& lens,
             const std::vector<std::vector<bool>>& rejected, std::vector<PhotoResult>& results, Straightness& before,
             Straightness& after, std::string& problem)
{
    results.assign(photos.size(), PhotoResult{});
    before = {};
    after = {};
    double beforeSum = 0.0;
    double afterSum = 0.0;
    std::vector<ImagePoint> corrected;
    for (std::size_t p = 0; p < photos.size(); ++p) {
        const CalibrationPhoto& photo = photos[p];
        const LensInversion inversion(photoLensParameters(lens, photo.width, photo.height));
        PhotoResult& result = results[p];
        double photoBefore = 0.0;
        double photoAfter = 0.0;
        for (std::size_t l = 0; l < photo.lines.size(); ++l) {
            const ObservedLine& line = photo.lines[l];
            LineResult lineResult;
            // Rejected lines are still measured, because fitPlumbLine needs their new straightness
            // to decide whether they come back. They only stay out of the totals.
            lineResult.rejected = rejected[p][l] || line.size() < 3;
            corrected.resize(line.size());
            for (std::size_t i = 0; i < line.size(); ++i) {
                // One point that cannot be corrected fails the whole measurement, even when it is
                // on a rejected line.
                if (!inversion.corrected(line[i], corrected[i])) {
                    problem = photo.name + ": the lens folds over inside the photograph";
                    return false;
                }
            }
            lineResult.before = lineStraightness(line);
            lineResult.after = lineStraightness(corrected);
            result.lines.push_back(lineResult);
            if (lineResult.rejected)
                continue;
            // Turns the RMS back into a sum of squares: 0.5 over 8 points gives 2. Lines of
            // different lengths can be added up that way, while averaging their RMS values would
            // give short lines too much weight.
            const double b = lineResult.before.rms * lineResult.before.rms * lineResult.before.points;
            const double a = lineResult.after.rms * lineResult.after.rms * lineResult.after.points;
            // Adds the line to its photo's totals and to those of all photos in one go.
            for (Straightness* s : {&result.before, &before}) {
                s->points += lineResult.before.points;
                s->largest = std::max(s->largest, lineResult.before.largest);
            }
            for (Straightness* s : {&result.after, &after}) {
                s->points += lineResult.after.points;
                s->largest = std::max(s->largest, lineResult.after.largest);
            }
            photoBefore += b;
            photoAfter += a;
        }
        beforeSum += photoBefore;
        afterSum += photoAfter;
        result.before.rms = result.before.points > 0 ? std::sqrt(photoBefore / result.before.points) : 0.0;
        result.after.rms = result.after.points > 0 ? std::sqrt(photoAfter / result.after.points) : 0.0;
    }
    before.rms = before.points > 0 ? std::sqrt(beforeSum / before.points) : 0.0;
    after.rms = after.points > 0 ? std::sqrt(afterSum / after.points) : 0.0;
    return true;
}

}  // namespace

PlumbLineFit fitPlumbLine(const std::vector<CalibrationPhoto>& photos, const PlumbLineOptions& options)
{
    PlumbLineFit fit;
    fit.options = options;
    // One flag for each line, in the shape of the photos. It carries over from round to round,
    // while the lens does not.
    std::vector<std::vector<bool>> rejected;
    for (const CalibrationPhoto& photo : photos)
        rejected.emplace_back(photo.lines.size(), false);

    // k1 and k2 are always fitted; the order here is the order of the entries in the vectors and
    // the matrix.
    std::vector<int> unknowns = {unknownK1, unknownK2};
    if (options.fitK3)
        unknowns.push_back(unknownK3);
    if (options.fitTangential) {
        unknowns.push_back(unknownP1);
        unknowns.push_back(unknownP2);
    }
    if (options.fitCentre) {
        unknowns.push_back(unknownXc);
        unknowns.push_back(unknownYc);
    }

    LensEstimate lens;
    Matrix matrix{};
    // Each round fits, measures and updates the rejected lines. The cap ends the loop should lines
    // keep going out and coming back.
    for (int round = 0; round < 10; ++round) {
        Problem problem = makeProblem(photos, rejected);
        // Each line uses up two unknowns of its own, its angle and its offset. With k1 and k2
        // alone, ten lines make 22, so 22 points are too few and 23 are enough.
        const std::size_t dimensions = unknowns.size() + 2 * problem.lines.size();
        if (problem.lines.empty()) {
            fit.problem = "no lines to fit: no photograph has a line of three points or more";
            return fit;
        }
        if (problem.points <= dimensions) {
            fit.problem = "too few points to fit: " + std::to_string(problem.points) + " points on " +
                          std::to_string(problem.lines.size()) + " lines";
            return fit;
        }
        // Every round starts afresh, so that lines left out no longer pull.
        lens = LensEstimate{};
        problem.unknowns = {unknownK1};
        // The result needs no check: when it is false the lens is unchanged, and the next call
        // fails on the same lens.
        minimise(problem, lens, matrix, fit.iterations);
        problem.unknowns = unknowns;
        if (!minimise(problem, lens, matrix, fit.iterations)) {
            fit.problem = "the fit left the lenses that can correct these photographs";
            return fit;
        }

        std::vector<double> values;
        residuals(problem, lens, values);
        // The squared error left per spare point. The check above keeps the divisor at 1 or more.
        const double variance = sumOfSquares(values) / static_cast<double>(problem.points - dimensions);
        const int n = static_cast<int>(unknowns.size());
        fit.standardError = {};
        for (int j = 0; j < n; ++j) {
            // Solving for a unit vector gives one column of the inverse normal matrix. Its
            // diagonal entry times the variance is the squared standard error of that unknown, and
            // max keeps rounding from putting a negative number under the root.
            Vector unit{};
            unit[j] = 1.0;
            Vector column{};
            if (solveLinearSystem(matrix, unit, n, column))
                unknownOf(fit.standardError, unknowns[static_cast<std::size_t>(j)]) =
                    std::sqrt(std::max(0.0, column[j] * variance));
        }

        if (!measure(photos, lens, rejected, fit.photos, fit.before, fit.after, fit.problem))
            return fit;
        // A limit of zero or less turns rejection off, and one round is enough.
        if (!(options.rejectAbove > 0.0))
            break;
        // The worst lines first, so that the lines they pulled off are not taken for outliers too.
        double worst = 0.0;
        for (const PhotoResult& photo : fit.photos) {
            for (const LineResult& line : photo.lines) {
                if (!line.rejected)
                    worst = std::max(worst, line.after.rms);
            }
        }
        // With a limit of 1 pixel and a worst line at 8, only lines above 4 go in this round. Once
        // the worst is at 1.5, the limit itself applies.
        const double limit = std::max(options.rejectAbove, 0.5 * worst);
        // A line left out while worse lines pulled the fit comes back once the lens straightens it.
        bool changed = false;
        for (std::size_t p = 0; p < photos.size(); ++p) {
            for (std::size_t l = 0; l < photos[p].lines.size(); ++l) {
                const LineResult& line = fit.photos[p].lines[l];
                if (photos[p].lines[l].size() < 3)
                    continue;
                // Lines go out above the round's limit but come back only at or below the limit
                // asked for.
                if (!line.rejected && line.after.rms > limit) {
                    rejected[p][l] = true;
                    changed = true;
                } else if (line.rejected && line.after.rms <= options.rejectAbove) {
                    rejected[p][l] = false;
                    changed = true;
                }
            }
        }
        // With the same lines the next round would give the same lens.
        if (!changed)
            break;
    }
    // The flags may have changed after the last measurement when the rounds ran out, so the
    // results are taken again with the final set.
    if (!measure(photos, lens, rejected, fit.photos, fit.before, fit.after, fit.problem))
        return fit;
    fit.lens = lens;
    fit.found = true;
    return fit;
}

// An empty text means the fit can be used. Otherwise it is the reason to show, either the fit's
// own problem or one of the two judgements below.
std::string fitRefusal(const PlumbLineFit& fit)
{
    if (!fit.found)
        return fit.problem;
    char text[200];
    const double removed = fit.before.rms - fit.after.rms;
    // Passes only if the fit removes more than it leaves, that is, more than half the deviation.
    // From 2.0 pixels down to 0.6 passes, down to 1.1 does not.
    if (fit.after.rms < removed) {
        // Straight lines through the middle alone, or too few of them, leave the lens undetermined:
        // a fit could then straighten them with almost any coefficients.
        const double centreError = std::max(fit.standardError.xc, fit.standardError.yc);
        // A k1 of 0.04 with a standard error above 0.02 is too uncertain to use. The centre's
        // error counts only when the centre was fitted.
        if (fit.standardError.k1 > 0.5 * std::abs(fit.lens.k1) || (fit.options.fitCentre && centreError > 0.1)) {
            std::snprintf(text, sizeof text,
                          "the lines do not determine the lens: k1 %.4g +- %.2g, centre +- %.2g; photograph lines "
                          "that run across the whole frame, near its edges too",
                          fit.lens.k1, fit.standardError.k1, centreError);
            return text;
        }
        return {};
    }
    std::snprintf(text, sizeof text,
                  "the fit leaves %.3f px RMS of the %.3f px RMS the lines deviate by: it removes no more "
                  "distortion than it leaves",
                  fit.after.rms, fit.before.rms);
    return text;
}

bool measureWithLens(const std::vector<CalibrationPhoto>& photos, const LensEstimate& lens,
                     std::vector<PhotoResult>& results, Straightness& before, Straightness& after,
                     std::string& problem)
{
    // Nothing is rejected here, so each line of three points or more goes into the totals,
    // including any that a fit had left out.
    std::vector<std::vector<bool>> rejected;
    for (const CalibrationPhoto& photo : photos)
        rejected.emplace_back(photo.lines.size(), false);
    return measure(photos, lens, rejected, results, before, after, problem);
}

}  // namespace maridex::editor
