// Loading a lens profile into the parameter block. The unit data come first and stay even when
// the zoom lens then refuses the focal length; the coefficients, the profile centre and the
// effective centre change only when a set was chosen.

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
    if (profile->entries.empty()) {
        showMessage("No focal lengths defined");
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
