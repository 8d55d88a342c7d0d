// The correction's parameters as the filter's descriptor carries them, and the descriptors built
// from them: the one that plays the filter's event from the command line, and the lens and canvas
// items that the automation plug-in's step shares with it.
#pragma once

#include <cstdint>

#include "editor/actions/descriptors.h"
#include "host/api/mx_events.h"

namespace maridex::editor {

struct CorrectionOptions {
    double k1 = 0.0;
    double k2 = 0.0;
    double k3 = 0.0;
    double p1 = 0.0;
    double p2 = 0.0;
    double centreX = 0.0;
    double centreY = 0.0;
    double fisheyeRadius = 0.0;
    double scale = 1.0;
    double widthInUnits = 2.0;
    MxFourCC interpolation = MX_INTERPOLATION_BICUBIC;
    MxFourCC orientation = MX_ORIENTATION_TOP_NORMAL;
    std::int32_t expandTop = 0;
    std::int32_t expandBottom = 0;
    std::int32_t expandLeft = 0;
    std::int32_t expandRight = 0;

    bool operator==(const CorrectionOptions&) const = default;
};

// The lens and canvas items that the filter's and the automation plug-in's descriptors share, in
// their order: k1, k2, k3, p1, p2, the centre, the fisheye radius, the scale and the four
// expansions.
void addLensItems(Descriptor& descriptor, const CorrectionOptions& options);

// The descriptor that plays the filter's event: every key of the filter's table with its type,
// the five address keys as null pointers written with "%p", the crosshair off.
Descriptor correctionDescriptor(const CorrectionOptions& options);

}  // namespace maridex::editor
