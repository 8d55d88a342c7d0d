// Loading a lens profile into the parameter block. A profile with a number that is not finite,
// or in millimetres without its pixel size and pixel counts, is refused before anything changes.
// Otherwise the unit data come first and stay even when the zoom lens then refuses the focal
// length; the coefficients, the profile centre and the effective centre change only when a set
// was chosen.

#include "automation/profile_loading.h"

#include "automation/automation_messages.h"
#include "profiles/lens_profile.h"
#include "profiles/zoom_interpolation.h"

namespace maridex::automation {

void loadLensProfile(AutomationParameters& parameters, const char* pathUtf8, double focalLength)
{
    LensProfile* profile = readLensProfile(pathUtf8);
    if (profile == nullptr) {
        showMessage("Could not open file: %s", pathUtf8 != nullptr ? pathUtf8 : "");
        return;
    }
    if (profile->nonFiniteLine != 0) {
        showMessage("%s, line %lld: the value of %s is not a finite number; nothing was loaded", pathUtf8,
                    static_cast<long long>(profile->nonFiniteLine), profile->nonFiniteKey.c_str());
        releaseLensProfile(profile);
        return;
    }
    if (profile->entries.empty()) {
        showMessage("No focal lengths defined");
        releaseLensProfile(profile);
        return;
    }
    // Millimetre values read as half-longest-side units would give almost no correction.
    if (profile->unit == profileUnitMillimetre &&
        !(profile->xresolution > 0 && profile->yresolution > 0 && profile->pixelsize > 0.0)) {
        showMessage("Faulty resolution: xres=%d yres=%d psize=%g. A profile in mm needs xresolution, yresolution "
                    "and pixelsize above 0; nothing was loaded",
                    static_cast<int>(profile->xresolution), static_cast<int>(profile->yresolution),
                    profile->pixelsize);
        releaseLensProfile(profile);
        return;
    }

    if (profile->unit == profileUnitMillimetre) {
        parameters.unitResolutionX = profile->xresolution;
        parameters.unitResolutionY = profile->yresolution;
        parameters.unitPixelSize = profile->pixelsize;
    } else {
        parameters.unitResolutionX = 0;
        parameters.unitResolutionY = 0;
        parameters.unitPixelSize = 0.0;
    }
    updateReferenceWidth(parameters);

    const ProfileSelection selection = interpolateProfile(*profile, focalLength);
    releaseLensProfile(profile);
    switch (selection.result) {
    case selectionValues:
        break;
    case selectionNoEntries:
        showMessage("No focal lengths defined");
        return;
    case selectionFocalLengthNotPositive:
        showMessage("Loading zoom lens: focal length is zero or smaller");
        return;
    case selectionFocalLengthBelowRange:
        showMessage("Loading zoom lens: focal length is smaller than %g", selection.limit);
        return;
    case selectionFocalLengthAboveRange:
        showMessage("Loading zoom lens: focal length is larger than %g", selection.limit);
        return;
    }

    const LensProfileEntry& values = selection.values;
    parameters.lens.k1 = values.k1;
    parameters.lens.k2 = values.k2;
    parameters.lens.k3 = values.k3;
    parameters.lens.p1 = values.p1;
    parameters.lens.p2 = values.p2;
    parameters.lens.fisheyeRadius = values.fish_r;
    parameters.profileCentreX = values.xc;
    parameters.profileCentreY = values.yc;
    updateEffectiveCentre(parameters);
}

}  // namespace maridex::automation
