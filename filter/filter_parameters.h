// The filter's parameter block and its descriptor: defaults, reading at start, recording at
// finish. The block lives in the editor's parameter handle; the descriptor keys are the filter's
// scripting interface, and five hidden string keys carry the addresses of the automation
// plug-in's buffers while it waits for the filter in the same process.
#pragma once

#include <cstdint>

#include "engine/lens_model.h"
#include "host/api/mx_filter.h"

namespace maridex {

struct PreviewRequest;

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
    PreviewRequest* correctedPreview;
    PreviewRequest* uncorrectedPreview;
};

// Descriptor keys.
inline constexpr MxFourCC keyK1 = MX_FOURCC('p', 'a', 'K', '1');
inline constexpr MxFourCC keyK2 = MX_FOURCC('p', 'a', 'K', '2');
inline constexpr MxFourCC keyK3 = MX_FOURCC('p', 'a', 'K', '3');
inline constexpr MxFourCC keyP1 = MX_FOURCC('p', 'a', 'P', '1');
inline constexpr MxFourCC keyP2 = MX_FOURCC('p', 'a', 'P', '2');
inline constexpr MxFourCC keyCentreX = MX_FOURCC('p', 'a', 'X', 'C');
inline constexpr MxFourCC keyCentreY = MX_FOURCC('p', 'a', 'Y', 'C');
inline constexpr MxFourCC keyFisheyeRadius = MX_FOURCC('p', 'a', 'F', 'R');
inline constexpr MxFourCC keyScale = MX_FOURCC('s', 'c', 'a', 'F');
inline constexpr MxFourCC keyExpandTop = MX_FOURCC('c', 'a', 'T', 'o');
inline constexpr MxFourCC keyExpandBottom = MX_FOURCC('c', 'a', 'B', 'o');
inline constexpr MxFourCC keyExpandLeft = MX_FOURCC('c', 'a', 'L', 'e');
inline constexpr MxFourCC keyExpandRight = MX_FOURCC('c', 'a', 'R', 'i');
inline constexpr MxFourCC keyOrientation = MX_FOURCC('o', 'r', 'I', 'M');
inline constexpr MxFourCC keyInterpolation = MX_FOURCC('i', 'n', 't', 'M');
inline constexpr MxFourCC keyWidthInUnits = MX_FOURCC('c', 'a', 'W', 'i');
inline constexpr MxFourCC keyCrosshair = MX_FOURCC('x', 'H', 'a', 'r');
inline constexpr MxFourCC keyExifMake = MX_FOURCC('e', 'x', 'M', 'a');
inline constexpr MxFourCC keyExifModel = MX_FOURCC('e', 'x', 'M', 'o');
inline constexpr MxFourCC keyExifFocalLength = MX_FOURCC('e', 'x', 'F', 'o');
inline constexpr MxFourCC keyCorrectedPreview = MX_FOURCC('p', 'r', 'C', 'o');
inline constexpr MxFourCC keyUncorrectedPreview = MX_FOURCC('p', 'r', 'U', 'n');

inline constexpr MxFourCC typeInterpolation = MX_FOURCC('i', 'n', 't', 'T');
inline constexpr MxFourCC typeOrientation = MX_FOURCC('o', 'r', 'I', 'T');
inline constexpr MxFourCC filterEvent = MX_FOURCC('M', 'd', 'x', 'F');

// Enumerated values of typeInterpolation.
inline constexpr MxFourCC codeBilinear = MX_FOURCC('b', 'i', 'L', 'i');
inline constexpr MxFourCC codeBicubic = MX_FOURCC('b', 'i', 'C', 'u');
inline constexpr MxFourCC codeLanczos6 = MX_FOURCC('l', 'a', '0', '6');
inline constexpr MxFourCC codeLanczos8 = MX_FOURCC('l', 'a', '0', '8');
inline constexpr MxFourCC codeLanczos12 = MX_FOURCC('l', 'a', '1', '2');
inline constexpr MxFourCC codePhasePattern = MX_FOURCC('t', 'a', 'A', 'l');

// Enumerated values of typeOrientation.
inline constexpr MxFourCC codeTopNormal = MX_FOURCC('o', 'r', 'T', 'N');
inline constexpr MxFourCC codeLeftNormal = MX_FOURCC('o', 'r', 'L', 'N');
inline constexpr MxFourCC codeBottomNormal = MX_FOURCC('o', 'r', 'B', 'N');
inline constexpr MxFourCC codeRightNormal = MX_FOURCC('o', 'r', 'R', 'N');
inline constexpr MxFourCC codeTopMirrored = MX_FOURCC('o', 'r', 'T', 'M');
inline constexpr MxFourCC codeLeftMirrored = MX_FOURCC('o', 'r', 'L', 'M');
inline constexpr MxFourCC codeBottomMirrored = MX_FOURCC('o', 'r', 'B', 'M');
inline constexpr MxFourCC codeRightMirrored = MX_FOURCC('o', 'r', 'R', 'M');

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
