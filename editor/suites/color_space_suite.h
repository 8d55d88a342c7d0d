// The colour space suite: 8-bit pixels of any of the editor's colour spaces converted to monitor
// RGB (sRGB) for display. Grey and RGB are shown as they are, HSL and HSB by their standard
// formulas, Lab through LittleCMS from its D50 Lab space, and CMYK through LittleCMS from the
// target document's own CMYK profile when it carries one, else from a generic profile of
// process inks on white paper.
#pragma once

#include <cstdint>
#include <vector>

#include "host/api/mx_suites.h"

namespace maridex::editor {

// The pixel counts of the conversions that plug-ins asked for, kept for tests.
struct ColorConversionLog {
    static constexpr std::size_t limit = 4096;   // counts kept; calls are counted beyond it
    std::int64_t calls = 0;
    std::vector<std::uint32_t> counts;
};

// Converts `count` 4-byte pixels as MxColorSpaceSuite1 describes. `cmykProfile` is an ICC profile
// for CMYK pixels; empty, or not a usable CMYK profile, takes the generic one. Answers 0, or
// mxBadParameters for an unknown space or null pointers with a non-zero count.
std::int32_t convertToMonitorRGB(std::int16_t space, const std::uint8_t* source, std::uint8_t* destination,
                                 std::uint32_t count, const std::vector<std::uint8_t>& cmykProfile = {});

// The suite's procedure table; conversions are logged in the active host services.
const MxColorSpaceSuite1& colorSpaceSuite();

}  // namespace maridex::editor
