// The filter's data record, kept in the plug-in's data slot between calls.
#pragma once

#include <cstdint>

#include "engine/resampling.h"

namespace maridex {

struct FilterData {
    std::uint8_t showMenuMessage;       // the start selector tells the user where the plug-in belongs
    void* exifData;                     // the parsed EXIF block while camera facts are extracted
    const ResamplerEntry* resampler;    // the kernel of the current run
};

}  // namespace maridex
