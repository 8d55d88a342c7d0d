// Choosing a profile's coefficient set by focal length.
//
// Between the neighbours lower and upper, with t = (upper.f - f) / (upper.f - lower.f), each value
// is (1 - t) * upper + t * lower: exactly an entry's own values at its focal length, and linear in
// the focal length between two entries.
#include "profiles/zoom_interpolation.h"

namespace maridex {

namespace {

ProfileSelection message(ProfileSelectionResult result, double limit)
{
    ProfileSelection selection{};
    selection.result = result;
    selection.limit = limit;
    return selection;
}

double blend(double upper, double lower, double t) { return (1.0 - t) * upper + t * lower; }

}  // namespace

ProfileSelection interpolateProfile(const LensProfile& profile, double focalLength)
{
    const auto& entries = profile.entries;
    if (entries.empty()) return message(selectionNoEntries, 0.0);
    if (entries.size() == 1) {
        ProfileSelection selection{};
        selection.result = selectionValues;
        selection.values = entries.front();
        return selection;
    }
    if (!(focalLength > 0.0)) return message(selectionFocalLengthNotPositive, 0.0);
    if (focalLength < entries.front().focallength) {
        return message(selectionFocalLengthBelowRange, entries.front().focallength);
    }
    std::size_t lower = 0;
    while (lower + 1 < entries.size() && entries[lower + 1].focallength < focalLength) ++lower;
    if (lower + 1 == entries.size()) {
        return message(selectionFocalLengthAboveRange, entries.back().focallength);
    }
    const LensProfileEntry& low = entries[lower];
    const LensProfileEntry& high = entries[lower + 1];
    double t = (high.focallength - focalLength) / (high.focallength - low.focallength);

    ProfileSelection selection{};
    selection.result = selectionValues;
    LensProfileEntry& values = selection.values;
    values.focallength = focalLength;
    values.xc = blend(high.xc, low.xc, t);
    values.yc = blend(high.yc, low.yc, t);
    values.k1 = blend(high.k1, low.k1, t);
    values.k2 = blend(high.k2, low.k2, t);
    values.k3 = blend(high.k3, low.k3, t);
    values.p1 = blend(high.p1, low.p1, t);
    values.p2 = blend(high.p2, low.p2, t);
    values.fish_r = blend(high.fish_r, low.fish_r, t);
    return selection;
}

}  // namespace maridex
