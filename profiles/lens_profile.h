// Lens profiles: the `.mrd` text files that describe the distortion of one lens on one camera,
// as a few header lines and one coefficient set per focal length.
//
// A profile is read whole into a LensProfile and released again by its caller; nothing here
// writes profiles. Numbers are read with "." as the decimal point whatever the process's locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace maridex {

// The kind of coefficients a profile holds. Kept as read; no code treats them differently.
enum ProfileModel : std::int32_t {
    profileModelUnknown = 0,
    profileModelDistortion = 1,  // "distortion", the default
    profileModelCorrection = 2,  // "correction"
};

// The length unit of the centre and fisheye radius.
enum ProfileUnit : std::int32_t {
    profileUnitUnknown = 0,
    profileUnitHalfLongestSide = 1,  // "halflongestside", the default
    profileUnitMillimetre = 2,       // "mm": on the sensor, tied to pixels by pixelsize
    profileUnitPixel = 3,            // "pixel"
};

// One coefficient set, valid at one focal length.
struct LensProfileEntry {
    double focallength;  // millimetres; every stored entry has 0 or more
    double xc;           // lens centre
    double yc;
    double k1;
    double k2;
    double k3;
    double p1;
    double p2;
    double fish_r;       // fisheye radius; 0 is off
};

// Header texts keep at most this many bytes and are always terminated.
inline constexpr std::size_t profileTextLimit = 200;

struct LensProfile {
    char camera[profileTextLimit + 1];
    char lens[profileTextLimit + 1];
    char date[profileTextLimit + 1];
    char author[profileTextLimit + 1];
    std::int32_t model;       // a ProfileModel value
    std::int32_t unit;        // a ProfileUnit value
    double pixelsize;         // millimetres per sensor pixel when unit is mm
    std::int32_t xresolution; // sensor pixels along x
    std::int32_t yresolution; // sensor pixels along y
    std::vector<LensProfileEntry> entries;  // strictly ascending by focallength
    // The first line whose number is not finite ("nan", "inf", "1e400"), counted from 1 for the
    // magic line, and its key without the colon ("k1"); 0 and empty when every number is finite.
    // Such a profile is read to its end but must not be applied.
    std::int64_t nonFiniteLine = 0;
    std::string nonFiniteKey;
};

// Reads the profile at `pathUtf8`. Returns a new profile, or null when the file cannot be opened
// or read, is not a regular file (a FIFO is refused without waiting), or does not begin with
// "# MRD". The caller releases the result.
LensProfile* readLensProfile(const char* pathUtf8);

// Reads a profile from `size` bytes in memory, exactly as readLensProfile reads a file.
LensProfile* readLensProfileFromMemory(const char* bytes, std::size_t size);

// Frees a profile from readLensProfile and its entries; null is allowed.
void releaseLensProfile(LensProfile* profile);

enum InsertEntryResult : std::int32_t {
    entryAdded = 0,
    entryReplaced = 1,   // an entry at exactly that focal length was overwritten
    entryNoMemory = 2,   // nothing changed
};

// Puts a copy of `entry` into the profile's list at its place by focal length, which must be a
// number (not NaN).
InsertEntryResult insertEntry(LensProfile& profile, const LensProfileEntry& entry);

}  // namespace maridex
