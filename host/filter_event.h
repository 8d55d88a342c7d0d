// The filter's event as both plug-ins see it: the event code and the scope text it is found by,
// its descriptor keys and enumerated codes, and the camera facts record whose buffers the
// automation plug-in lends the filter. The filter reads these keys; the automation plug-in
// writes them when it plays the filter. The preview record is host/preview_request.h.
//
// The five address keys carry "%p" texts of memory in the automation plug-in, valid only while
// it waits for the filter inside its play, in the same process.
#pragma once

#include <cstdint>

#include "host/api/mx_base.h"

namespace maridex::filter_event {

inline constexpr MxFourCC filterEvent = MX_FOURCC('M', 'd', 'x', 'F');
// The scope of the filter's terminology reference, by which its event is found.
inline constexpr const char* filterScope = "Orvik Maridex Filter";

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

// Bytes of each camera text buffer, its terminating zero included.
inline constexpr std::uint32_t exifTextCapacity = 256;

}  // namespace maridex::filter_event

namespace maridex {

// Camera facts of the document, filled by the filter through three separate addresses ('exMa',
// 'exMo', 'exFo'). A fact the document does not have is not written, so the requester clears
// the record before it asks.
struct ExifFacts {
    char make[filter_event::exifTextCapacity];   // zero-terminated
    char model[filter_event::exifTextCapacity];  // zero-terminated
    double focalLength;                          // millimetres
};

}  // namespace maridex
