// The published lens database: its XML files read into cameras and lenses with their
// distortion entries, and the lens a photograph was taken with found in it.
//
// Of each <camera> the maker, model, mount and crop factor are kept; of each <lens> the maker,
// model, mounts, crop factor, aspect ratio and its <distortion> entries (other calibration data
// is skipped). Names are kept in their untranslated form (the element without a lang attribute).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "profiles/lens_conversion.h"

namespace maridex {

struct DatabaseCamera {
    std::string maker;
    std::string model;
    std::string mount;
    double cropFactor = 0.0;
};

struct DatabaseLens {
    std::string maker;
    std::string model;
    std::vector<std::string> mounts;
    double cropFactor = 0.0;       // of the calibration sensor
    double aspectRatio = 1.5;      // longer over shorter side; 3:2 when the database gives none
    std::vector<DatabaseDistortion> distortions;   // ascending by focal length
};

struct LensDatabase {
    std::vector<DatabaseCamera> cameras;
    std::vector<DatabaseLens> lenses;
};

// The folder the database is installed in on this system.
inline constexpr const char* defaultLensDatabaseFolder = "/usr/share/lensfun/version_1";

// Adds the cameras and lenses of one XML document of `size` bytes. False with `error` when the
// XML is malformed; what was read before the fault is dropped.
bool readLensDatabaseXml(const char* bytes, std::size_t size, LensDatabase& database, std::string& error);

// Reads every .xml file of `folder`, in name order. False with `error` naming the file on the
// first that cannot be read or parsed, or when the folder holds none.
bool readLensDatabaseFolder(const std::string& folder, LensDatabase& database, std::string& error);

// Names compare without regard to case, with runs of blanks taken as one.
bool sameDatabaseName(const std::string& left, const std::string& right);

// The lenses whose maker and model are these (maker may be empty: any maker), in database order.
std::vector<const DatabaseLens*> findDatabaseLenses(const LensDatabase& database, const std::string& maker,
                                                    const std::string& model);

// The camera of this maker and model, or null.
const DatabaseCamera* findDatabaseCamera(const LensDatabase& database, const std::string& maker,
                                         const std::string& model);

// Of several calibrations of one lens, the one whose calibration crop is nearest the photograph's
// (by ratio); null for an empty list.
const DatabaseLens* nearestCalibration(const std::vector<const DatabaseLens*>& lenses, double photoCrop);

}  // namespace maridex
