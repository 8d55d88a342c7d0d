// Fitting the lens model to photographs of straight lines (the plumb-line criterion).
//
// A photograph shows points that lie on straight lines in the world: the rows and columns of a
// chessboard's corners, or the grid lines of a chart. The lens that took it bent those lines. The
// fit looks for the coefficients (k1, k2, optionally k3, p1, p2) and the lens centre with which the
// correction makes every line straight again: each observed source position s is taken back to
// the corrected position c with mapCorrectedToSource(c) = s, and the sum of the squared distances
// of the corrected points from their lines' own least-squares lines is made as small as it can
// be. No camera pose is needed.
//
// Coordinates are image pixels as in engine/lens_model.h. The coefficients and the centre are in
// the units that a profile in half-longest-side units gives them: each photograph is corrected
// with widthInUnits 2, scale 1 and the orientation that loading a profile picks for it (Top
// normal, or Left normal for a portrait photograph), so that the fitted lens is exactly the one
// that a correction with the written profile applies. Distances are reported in pixels of the
// corrected photograph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/lens_model.h"

namespace maridex::editor {

struct ImagePoint {
    double x = 0.0;
    double y = 0.0;
};

// Points that lie on one straight line in the world, in the order they were found.
using ObservedLine = std::vector<ImagePoint>;

struct CalibrationPhoto {
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<ObservedLine> lines;
};

// A lens in a profile's terms: camera frame, half-longest-side units.
struct LensEstimate {
    double k1 = 0.0;
    double k2 = 0.0;
    double k3 = 0.0;
    double p1 = 0.0;
    double p2 = 0.0;
    double xc = 0.0;
    double yc = 0.0;
    double fisheyeRadius = 0.0;  // never fitted; a profile's own when one is checked
};

struct PlumbLineOptions {
    bool fitK3 = false;
    bool fitTangential = false;
    bool fitCentre = true;
    // Lines whose corrected deviation stays above this many pixels RMS are left out and the fit is
    // repeated without them, the worst first; 0 keeps every line.
    double rejectAbove = 0.0;
};

struct Straightness {
    std::int32_t points = 0;
    double rms = 0.0;      // pixels
    double largest = 0.0;  // pixels
};

struct LineResult {
    Straightness before;   // as photographed
    Straightness after;    // corrected with the lens
    bool rejected = false; // left out of the fit
};

struct PhotoResult {
    Straightness before;
    Straightness after;
    std::vector<LineResult> lines;
};

struct PlumbLineFit {
    bool found = false;      // false with `problem` when no lens could be fitted
    std::string problem;
    PlumbLineOptions options;     // what was fitted
    LensEstimate lens;
    LensEstimate standardError;   // 0 for what was not fitted
    std::int32_t iterations = 0;
    Straightness before;          // over every line that took part
    Straightness after;
    std::vector<PhotoResult> photos;
};

// The lens parameters with which a photograph of that size is corrected by a profile holding
// `lens` in half-longest-side units.
LensParameters photoLensParameters(const LensEstimate& lens, std::int32_t width, std::int32_t height);

// The corrected position whose source position is `source`: mapCorrectedToSource inverted, the
// tangential terms included. False when the lens folds over before it reaches that point or no
// position is found.
bool correctedPosition(const LensParameters& parameters, ImagePoint source, ImagePoint& corrected);

// correctedPosition for many points of one photograph: the fold limits are found once.
struct LensInversion {
    explicit LensInversion(const LensParameters& lens);
    bool corrected(ImagePoint source, ImagePoint& position) const;

    LensParameters parameters;
    double sourceLimit = 0.0;     // pixels from the lens centre
    double correctedLimit = 0.0;
    double centreX = 0.0;         // the lens centre, where the source has it at scale 1
    double centreY = 0.0;
};

// How far the points lie from their least-squares line (perpendicular distances).
Straightness lineStraightness(const std::vector<ImagePoint>& points);

// The fit. Lines with fewer than three points are ignored.
PlumbLineFit fitPlumbLine(const std::vector<CalibrationPhoto>& photos, const PlumbLineOptions& options);

// Why a fit may not be written: empty when it is good, otherwise one line with the figures. A fit
// is refused when it leaves at least as much deviation as it removes, or when its k1 or centre is
// so uncertain that the lines do not determine the lens.
std::string fitRefusal(const PlumbLineFit& fit);

// The straightness of the photographs' lines before and after correction with a given lens.
// False with `problem` when the lens folds over inside a photograph.
bool measureWithLens(const std::vector<CalibrationPhoto>& photos, const LensEstimate& lens,
                     std::vector<PhotoResult>& results, Straightness& before, Straightness& after,
                     std::string& problem);

}  // namespace maridex::editor
