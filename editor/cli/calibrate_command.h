// `maridex calibrate`: a lens profile from photographs of straight lines.
//
//   maridex calibrate PHOTO... -o lens.mrd --pattern chessboard:COLSxROWS | --pattern grid | --lines
//                     [options]
//   maridex calibrate --check lens.mrd PHOTO... --pattern ... [options]
//
// Each photograph gives lines that are straight in the world: the rows and columns of a
// chessboard's inner corners, the dark lines of a grid chart such as the demonstration's, or the
// long straight edges of ordinary photographs (edge_lines.h), of which the fit leaves out those
// that no lens straightens. The
// photographs are grouped by the focal length their EXIF data gives (as the correction filter
// reads it), and one lens is fitted per focal length (plumb_line_fit.h); the profile holds one
// entry for each, in half-longest-side units, and is read back by the profile reader. A fit that
// leaves as much deviation as it removes is refused and nothing is written. --check corrects the
// photographs' lines with an existing profile, chosen for each photograph's focal length as the
// dialog's "Load Parameters" chooses it, and reports how straight they come out.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace maridex::editor {

// The command's entry, in every build.

// The command, given the arguments after "calibrate". Returns the exit code; errors go to
// standard error as one line.
int runCalibrateCommand(const std::vector<std::string>& arguments);

// The lines of the editor's help text for this command; on builds without the command they say so.
std::string calibrateHelpText();

}  // namespace maridex::editor

// The calibration itself, in builds that have its library.
#ifdef MARIDEX_HAVE_CALIBRATION

#include "editor/files/document.h"
#include "editor/calibrate/plumb_line_fit.h"
#include "profiles/lens_profile.h"

namespace maridex::editor {

enum class CalibrationPattern { none, chessboard, grid, lines };

struct CalibrationOptions {
    CalibrationPattern pattern = CalibrationPattern::none;
    std::int32_t columns = 0;    // chessboard: inner corners per row
    std::int32_t rows = 0;       // chessboard: inner corners per column
    PlumbLineOptions fit;
};

// With --lines, edges still bent by more than this after a fit are taken for edges that are not
// straight in the world, and left out.
inline constexpr double edgeRejectionRms = 0.5;   // pixels

// One photograph's lines, found by the pattern.
struct CalibratedPhoto {
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::optional<double> focalLength;   // millimetres
    std::vector<ObservedLine> lines;
    std::vector<std::string> lineNames;
    std::string problem;                 // why no lines were found; empty when they were
};

// One fit: the photographs at one focal length.
struct FocalLengthFit {
    double focalLength = 0.0;            // 0 when the photographs give none
    std::vector<std::size_t> photos;     // indices into CalibrationResult::photos
    PlumbLineFit fit;
    std::string refusal;                 // why the fit may not be written; empty when good
};

struct CalibrationResult {
    std::vector<CalibratedPhoto> photos;
    std::vector<FocalLengthFit> fits;    // ascending by focal length

    bool accepted() const;               // at least one fit and none refused
};

// The lines of one photograph by the pattern.
CalibratedPhoto findPhotoLines(const std::string& name, const Document& document, std::optional<double> focalLength,
                               const CalibrationOptions& options);

// Fits a lens per focal length to the photographs that gave lines. False with one line in
// `error` when none did, or photographs with and without a focal length are mixed; a refused fit
// is reported in the result, not as an error.
bool calibratePhotos(const std::vector<CalibratedPhoto>& photos, const CalibrationOptions& options,
                     CalibrationResult& result, std::string& error);

// The profile of an accepted result: one entry per focal length.
LensProfile calibratedProfile(const CalibrationResult& result, const std::string& camera, const std::string& lens);

// The report: per focal length the coefficients with their standard errors, per photograph and
// per line the deviations before and after in pixels.
std::string calibrationReportText(const CalibrationResult& result);

}  // namespace maridex::editor

#endif
