// The filter's parameter block and its descriptor: defaults, reading at start, recording at
// finish. The block lives in the editor's parameter handle; the descriptor keys are the filter's
// scripting interface, and five hidden string keys carry the addresses of the automation
// plug-in's buffers while it waits for the filter in the same process.
#pragma once

#include <cstdint>

#include "engine/lens_model.h"
#include "host/api/mx_filter.h"
#include "host/api/mx_events.h"

namespace maridex {


struct FilterParameters {
    std::int32_t interpolation;  // an InterpolationMethod id
    LensParameters lens;
    std::int32_t expandTop;
    std::int32_t expandBottom;
    std::int32_t expandLeft;
    std::int32_t expandRight;
    char* exifMake;             // 256-byte text buffer of the requester, or null
    char* exifModel;            // 256-byte text buffer of the requester, or null
    double* exifFocalLength;    // the requester's focal length, or null
    std::int32_t crosshair;     // non-zero: draw the crosshair on the corrected preview
    MxPreviewRequest* correctedPreview;
    MxPreviewRequest* uncorrectedPreview;
};

// Sets every field to its default: Bicubic, identity lens, no expansion, no requests.
void resetParameters(FilterParameters& parameters);

// Reads the descriptor handed in with the start selector, then consumes it. Leaves -1715 or the
// editor's code in *result on failure. When the descriptor was read without error,
// *showMenuMessage becomes whether the editor asked for the dialog; without a descriptor it is
// left as it was.
void readParameters(MxFilterRecord* record, FilterParameters& parameters, bool& showMenuMessage, std::int16_t* result);

// Records the published parameters into a new descriptor (finish selector).
void writeParameters(MxFilterRecord* record, const FilterParameters& parameters, std::int16_t* result);

// Interpolation and orientation codes, with the fallbacks of reading and writing.
std::int32_t interpolationFromCode(MxFourCC code);
MxFourCC interpolationCode(std::int32_t interpolation);
std::int32_t orientationFromCode(MxFourCC code);

}  // namespace maridex
