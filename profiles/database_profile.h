// A lens profile made from the lens database: one coefficient set per distortion entry of one
// lens, converted for photographs of a given size and crop, as the text of a `.mrd` file in
// half-longest-side units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "profiles/lens_database.h"

namespace maridex {

// One converted entry.
struct DatabaseProfileEntry {
    double focal = 0.0;
    DatabaseModel model = DatabaseModel::poly3;
    ConvertedDistortion converted;
};

struct DatabaseProfile {
    const DatabaseLens* lens = nullptr;   // the calibration used
    ConversionFrame frame;
    std::vector<DatabaseProfileEntry> entries;   // ascending by focal length
};

// Converts every entry of `lens` for photographs in `frame` (its calibration fields are taken
// from the lens). False with `error` naming each refused entry and its residual when any is
// refused.
bool convertDatabaseLens(const DatabaseLens& lens, const ConversionFrame& photo, DatabaseProfile& profile,
                         std::string& error);

// The profile's text: "# MRD" first, the lens and its source in the header, the match keys
// (see docs/profile-format.md) as comments, then one set per entry with its residual.
std::string databaseProfileText(const DatabaseProfile& profile);

const char* databaseModelName(DatabaseModel model);

}  // namespace maridex
