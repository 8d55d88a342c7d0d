// The channel ports suite: reading one channel of the target document at any scale into memory
// of the plug-in's layout. The preview of the automation plug-in is read this way, so that a
// plug-in never walks the full-size document for a small picture.
//
// Scaling is area averaging: each destination pixel is the mean of the source pixels under its
// footprint, partly covered pixels weighted by the part covered, in exact integer arithmetic and
// rounded to nearest. It shrinks and enlarges alike; a flat channel stays flat at every scale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/files/document.h"
#include "host/api/mx_suites.h"

// What a channel's port stands for: the index of a plane of the target document. Ports live in
// the filter run that describes the document; the suite accepts only those of the active run.
struct MxChannelPortRecord {
    std::int32_t channel;
};

namespace maridex::editor {

// The code that an injected channel-read fault answers: an input/output error.
inline constexpr std::int32_t injectedChannelReadCode = -36;

// Reads `area` of channel `channel` of `document`, scaled as `scaling` says (null: unscaled),
// into `memory`. 16-bit documents are read into 8-bit memory rounded to nearest, 8-bit documents
// into 16-bit memory as 0..32768; CMYK samples are inverted (255 or 32768 for no ink).
// Answers 0, or mxBadParameters without writing anything when a rectangle lies outside what it
// must lie in or the layout reaches past memory.byteCount.
std::int32_t readScaledChannel(const Document& document, std::int32_t channel, const MxRect32* area,
                               const MxPixelMemory* memory, const MxScaling* scaling);

// The suite's procedure table, answering for the active host services' target document.
const MxChannelPortsSuite3& channelPortsSuite();

}  // namespace maridex::editor
