// The coefficient set of a profile for one focal length: a fixed lens's only set, or a zoom
// lens's set interpolated linearly between the two entries around the focal length.
#pragma once

#include <cstdint>

#include "profiles/lens_profile.h"

namespace maridex {

enum ProfileSelectionResult : std::int32_t {
    selectionValues = 0,               // `values` holds the set
    selectionNoEntries = 1,            // the profile has no entries
    selectionFocalLengthNotPositive = 2,  // several entries and a focal length of 0 or less, or NaN
    selectionFocalLengthBelowRange = 3,   // below the first entry; `limit` is its focal length
    selectionFocalLengthAboveRange = 4,   // above the last entry; `limit` is its focal length
};

struct ProfileSelection {
    ProfileSelectionResult result;
    double limit;             // the focal length the message names, else 0
    LensProfileEntry values;  // with selectionValues: the eight values, focallength the one asked
                              // for (the entry's own for a single entry); otherwise zeros
};

// Pure: chooses or interpolates the set for `focalLength` in millimetres.
ProfileSelection interpolateProfile(const LensProfile& profile, double focalLength);

}  // namespace maridex
