// Which lens correction a photograph gets: its camera and lens facts from its EXIF data, and the
// coefficients for its own focal length from a profile, from the profile library or from the
// published lens database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/cli/command_line.h"
#include "editor/files/document.h"
#include "profiles/lens_profile.h"

namespace maridex {
struct LensDatabase;
}

namespace maridex::editor {

struct PhotoFacts {
    std::string make;
    std::string model;
    std::string lensModel;     // EXIF LensModel, often absent on fixed-lens cameras
    double focalLength = 0.0;  // millimetres, 0 when unknown
    double focal35 = 0.0;      // the 35 mm equivalent, 0 when unknown
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The facts of a document as read from a file.
PhotoFacts photoFacts(const Document& document);

// The keys a library profile names its cameras and lenses with, on comment lines "#@ key: value"
// that the profile reader skips (docs/profile-format.md).
struct ProfileMatchKeys {
    std::vector<std::string> cameraMakers;
    std::vector<std::string> cameraModels;
    std::vector<std::string> lensModels;
};

ProfileMatchKeys profileMatchKeys(const std::string& text);

// The chosen coefficients. `options` holds k1..k3, p1, p2, the centre and the fisheye radius;
// the unit data go to the automation plug-in with the step.
struct LensChoice {
    bool found = false;
    std::string source;        // the profile's path, or "lens database"
    std::string lens;          // the lens's name as the source has it
    std::string reason;        // why this one, or why none fits
    double focalLength = 0.0;
    double cropFactor = 0.0;   // database conversions: the photograph's crop factor
    double residualPixels = 0.0;
    bool exact = true;
    CorrectionOptions options;
    std::int32_t unitResolutionX = 0;
    std::int32_t unitResolutionY = 0;
    double unitPixelSize = 0.0;
};

// The set of a profile for the photograph's focal length.
LensChoice choiceFromProfile(const LensProfile& profile, const std::string& path, const PhotoFacts& facts);

// A profile of the library folder whose keys name the photograph's lens model, or else its camera
// (maker and model); found false when none does. Unreadable files are passed over.
LensChoice choiceFromLibrary(const std::string& folder, const PhotoFacts& facts);

// The entry of the lens database for the photograph's lens (by its lens model, or for a
// fixed-lens camera by the camera's mount), interpolated for its focal length and converted.
LensChoice choiceFromDatabase(const LensDatabase& database, const PhotoFacts& facts);

// The library folder: the option, else $MARIDEX_PROFILES, else share/maridex/profiles beside the
// editor's bin/ folder.
std::string profileLibraryFolder(const std::string& option);

}  // namespace maridex::editor
