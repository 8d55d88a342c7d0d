// Choosing coefficients by focal length: fixed lenses, exact entries, interpolation between the
// two neighbours, and the three focal lengths a zoom lens refuses.

#include "profiles/zoom_interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace maridex {
namespace {

// Distinct values in every field, so that a mixed-up field shows.
LensProfileEntry entryAt(double focalLength, double base)
{
    // The members are filled by position, so xc gets base + 0.1 and fish_r gets base + 0.8. The
    // offsets table in OnlyTheTwoNeighboursTakePart repeats this order and must change with it.
    return LensProfileEntry{focalLength, base + 0.1, base + 0.2, base + 0.3, base + 0.4,
                            base + 0.5, base + 0.6, base + 0.7, base + 0.8};
}

// Entries go in through insertEntry in the order given, which need not be ascending: one test
// passes 70, 24, 35 and still expects the right neighbours.
LensProfile profileWith(std::initializer_list<LensProfileEntry> entries)
{
    LensProfile profile{};
    profile.model = profileModelDistortion;
    profile.unit = profileUnitHalfLongestSide;
    for (const LensProfileEntry& entry : entries) insertEntry(profile, entry);
    return profile;
}

// Compares the eight coefficients exactly, without rounding tolerance. The focal length is left
// out, because a single entry at 0 is also expected to answer for 50. A wrong result ends this
// helper, not the calling test.
void expectValues(const ProfileSelection& selection, const LensProfileEntry& expected)
{
    ASSERT_EQ(selection.result, selectionValues);
    EXPECT_EQ(selection.values.xc, expected.xc);
    EXPECT_EQ(selection.values.yc, expected.yc);
    EXPECT_EQ(selection.values.k1, expected.k1);
    EXPECT_EQ(selection.values.k2, expected.k2);
    EXPECT_EQ(selection.values.k3, expected.k3);
    EXPECT_EQ(selection.values.p1, expected.p1);
    EXPECT_EQ(selection.values.p2, expected.p2);
    EXPECT_EQ(selection.values.fish_r, expected.fish_r);
}

TEST(ZoomInterpolation, ASingleEntryServesEveryFocalLength)
{
    const LensProfileEntry only = entryAt(0.0, -0.05);
    const LensProfile profile = profileWith({only});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, negative and NaN values are refused by a zoom profile but accepted here, so the
    // single-entry case has to be decided ahead of the range checks.
    for (double focalLength : {0.0, -3.0, 50.0, 1e9, nan}) {
        SCOPED_TRACE(focalLength);
        expectValues(interpolateProfile(profile, focalLength), only);
    }
}

TEST(ZoomInterpolation, EntryFocalLengthsGiveThatEntryExactly)
{
    const LensProfileEntry wide = entryAt(24.0, -0.031);
    const LensProfileEntry tele = entryAt(70.0, 0.017);
    const LensProfile profile = profileWith({wide, tele});
    expectValues(interpolateProfile(profile, 24.0), wide);
    expectValues(interpolateProfile(profile, 70.0), tele);

    // 47 is halfway between the entries: (47 - 24) / (70 - 24) = 23 / 46 = 0.5, so each
    // coefficient must be the plain mean of the two.
    LensProfileEntry mean{};
    mean.xc = (wide.xc + tele.xc) / 2;
    mean.yc = (wide.yc + tele.yc) / 2;
    mean.k1 = (wide.k1 + tele.k1) / 2;
    mean.k2 = (wide.k2 + tele.k2) / 2;
    mean.k3 = (wide.k3 + tele.k3) / 2;
    mean.p1 = (wide.p1 + tele.p1) / 2;
    mean.p2 = (wide.p2 + tele.p2) / 2;
    mean.fish_r = (wide.fish_r + tele.fish_r) / 2;
    const ProfileSelection middle = interpolateProfile(profile, 47.0);
    ASSERT_EQ(middle.result, selectionValues);
    // The result carries the requested focal length, not that of a neighbour.
    EXPECT_EQ(middle.values.focallength, 47.0);
    // Interpolated values may differ from the mean in the last bits, depending on the order of the
    // arithmetic, hence the tolerant comparison here and the exact one for entry hits.
    EXPECT_DOUBLE_EQ(middle.values.xc, mean.xc);
    EXPECT_DOUBLE_EQ(middle.values.yc, mean.yc);
    EXPECT_DOUBLE_EQ(middle.values.k1, mean.k1);
    EXPECT_DOUBLE_EQ(middle.values.k2, mean.k2);
    EXPECT_DOUBLE_EQ(middle.values.k3, mean.k3);
    EXPECT_DOUBLE_EQ(middle.values.p1, mean.p1);
    EXPECT_DOUBLE_EQ(middle.values.p2, mean.p2);
    EXPECT_DOUBLE_EQ(middle.values.fish_r, mean.fish_r);
}

TEST(ZoomInterpolation, OnlyTheTwoNeighboursTakePart)
{
    // The 24 entry is far off: any weight on it would show.
    const LensProfile profile = profileWith({entryAt(70.0, 1.0), entryAt(24.0, 100.0), entryAt(35.0, 2.0)});
    // (70 - 50) / (70 - 35) = 20 / 35. The nearer an entry is, the more it weighs, so the
    // numerator is the distance to the other neighbour.
    const double t = 20.0 / 35.0;  // weight of the 35 entry at 50
    const ProfileSelection selection = interpolateProfile(profile, 50.0);
    ASSERT_EQ(selection.result, selectionValues);
    const double offsets[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    const double got[] = {selection.values.xc, selection.values.yc, selection.values.k1, selection.values.k2,
                          selection.values.k3, selection.values.p1, selection.values.p2, selection.values.fish_r};
    for (int i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(got[i], (1 - t) * (1.0 + offsets[i]) + t * (2.0 + offsets[i])) << "field " << i;
    }
    // Neighbours of 30 are 24 and 35; here 24 does take part.
    const ProfileSelection lower = interpolateProfile(profile, 30.0);
    ASSERT_EQ(lower.result, selectionValues);
    // The weight of 35 is (30 - 24) / 11 and that of 24 is (35 - 30) / 11. The k1 values are 2.0 +
    // 0.3 and 100.0 + 0.3.
    EXPECT_DOUBLE_EQ(lower.values.k1, (6.0 / 11.0) * 2.3 + (5.0 / 11.0) * 100.3);
}

TEST(ZoomInterpolation, FocalLengthsOutsideTheZoomAreRefused)
{
    const LensProfile profile = profileWith({entryAt(24.0, 0.0), entryAt(35.0, 0.0), entryAt(70.0, 0.0)});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The limit is the end of the zoom range that was passed, or 0 when the focal length is not
    // positive.
    struct Case {
        double focalLength;
        ProfileSelectionResult result;
        double limit;
    };
    // 23.999 and 70.001 show that the ends have no tolerance. Infinity counts as above the range,
    // while NaN, for which every ordered comparison is false, must come out as not positive.
    const Case cases[] = {
        {20.0, selectionFocalLengthBelowRange, 24.0},
        {23.999, selectionFocalLengthBelowRange, 24.0},
        {85.0, selectionFocalLengthAboveRange, 70.0},
        {70.001, selectionFocalLengthAboveRange, 70.0},
        {infinity, selectionFocalLengthAboveRange, 70.0},
        {0.0, selectionFocalLengthNotPositive, 0.0},
        {-35.0, selectionFocalLengthNotPositive, 0.0},
        {nan, selectionFocalLengthNotPositive, 0.0},
    };
    for (const Case& c : cases) {
        const ProfileSelection selection = interpolateProfile(profile, c.focalLength);
        EXPECT_EQ(selection.result, c.result) << c.focalLength;
        EXPECT_EQ(selection.limit, c.limit) << c.focalLength;
    }
}

TEST(ZoomInterpolation, AZoomStartingAtZeroStillRefusesZero)
{
    // An entry sits exactly at 0, yet the positive check wins over the exact match. The
    // single-entry profile in the first test accepts the same 0.
    const LensProfile profile = profileWith({entryAt(0.0, 1.0), entryAt(50.0, 2.0)});
    EXPECT_EQ(interpolateProfile(profile, 0.0).result, selectionFocalLengthNotPositive);
    expectValues(interpolateProfile(profile, 50.0), entryAt(50.0, 2.0));
}

TEST(ZoomInterpolation, AProfileWithoutEntriesSaysSo)
{
    // 50 is a valid focal length, so the result can come only from the empty list.
    EXPECT_EQ(interpolateProfile(profileWith({}), 50.0).result, selectionNoEntries);
}

}  // namespace
}  // namespace maridex
