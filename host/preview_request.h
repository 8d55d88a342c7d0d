// The preview request: a picture that the automation plug-in asks the filter to render into its
// own memory. The automation plug-in allocates and owns the record and its pixels; the filter
// writes into them only while the automation plug-in waits in its play of the filter, in the same
// process. The record's address crosses as descriptor text and never comes from a file.
#pragma once

#include <cstdint>

namespace maridex {

struct PreviewRequest {
    std::uint8_t requested;   // set by the requester; the filter renders only then, and clears it
    std::int32_t width;       // pixels
    std::int32_t height;
    std::int32_t rowBytes;    // from one row to the next, at least 3 * width
    std::uint8_t* pixels;     // height rows of rowBytes bytes, top first; blue, green, red
};

}  // namespace maridex
