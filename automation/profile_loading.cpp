// Loading a lens profile into the parameter block. A profile with a number that is not finite,
// or in millimetres without its pixel size and pixel counts, is refused before anything changes.
// Otherwise nothing changes unless a set of coefficients was chosen for the focal length; then
// the unit data, the reference width, the coefficients, the profile centre and the effective
// centre are all replaced.

#include "automation/profile_loading.h"

#include "automation/automation_messages.h"
#include "profiles/lens_profile.h"
#include "profiles/zoom_interpolation.h"

namespace maridex::automation {

void loadLensProfile(AutomationParameters& parameters, const char* pathUtf8, double focalLength)
{
    LensProfile* profile = readLensProfile(pathUtf8);
    if (profile == nullptr) {
        automationMessages.show("Could not open file: %s", pathUtf8 != nullptr ? pathUtf8 : "");
        return;
    }
    if (profile->nonFiniteLine != 0) {
        automationMessages.show("%s, line %lld: the value of %s is not a finite number; nothing was loaded", pathUtf8,
                                static_cast<long long>(profile->nonFiniteLine), profile->nonFiniteKey.c_str());
        releaseLensProfile(profile);
        return;
    }
    if (profile->entries.empty()) {
        automationMessages.show("No focal lengths defined");
        releaseLensProfile(profile);
        return;
    }
    // Millimetre values read as half-longest-side units would give almost no correction.
    if (profile->unit == profileUnitMillimetre &&
        !(profile->xresolution > 0 && profile->yresolution > 0 && profile->pixelsize > 0.0)) {
        automationMessages.show("Faulty resolution: xres=%d yres=%d psize=%g. A profile in mm needs xresolution, "
                                "yresolution and pixelsize above 0; nothing was loaded",
                                static_cast<int>(profile->xresolution), static_cast<int>(profile->yresolution),
                                profile->pixelsize);
        releaseLensProfile(profile);
        return;
    }

    // The set is chosen first: a refused focal length leaves every parameter as it was.
    const ProfileSelection selection = interpolateProfile(*profile, focalLength);
    const bool millimetres = profile->unit == profileUnitMillimetre;
    const std::int32_t resolutionX = profile->xresolution;
    const std::int32_t resolutionY = profile->yresolution;
    const double pixelSize = profile->pixelsize;
    releaseLensProfile(profile);
    switch (selection.result) {
    case selectionValues:
        break;
    case selectionNoEntries:
        automationMessages.show("No focal lengths defined");
        return;
    case selectionFocalLengthNotPositive:
        automationMessages.show("Loading zoom lens: focal length is zero or smaller");
        return;
    case selectionFocalLengthBelowRange:
        automationMessages.show("Loading zoom lens: focal length is smaller than %g", selection.limit);
        return;
    case selectionFocalLengthAboveRange:
        automationMessages.show("Loading zoom lens: focal length is larger than %g", selection.limit);
        return;
    }

    parameters.unitResolutionX = millimetres ? resolutionX : 0;
    parameters.unitResolutionY = millimetres ? resolutionY : 0;
    parameters.unitPixelSize = millimetres ? pixelSize : 0.0;
    updateReferenceWidth(parameters);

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
