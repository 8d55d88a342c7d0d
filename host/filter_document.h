// The document as a filter sees it through the filter record: its size comes from the 32-bit
// fields of the big-document record when the plug-in has switched them on, otherwise from the
// 16-bit ones.
#pragma once

#include <cstdint>

#include "host/api/mx_filter.h"
#include "host/records.h"

namespace maridex {

inline bool using32BitCoordinates(const MxFilterRecord* record)
{
    return recordUsable(record->bigDocument, MX_BIG_DOCUMENT_VERSION) &&
           record->bigDocument->pluginUsing32BitCoordinates;
}

inline void documentSize(const MxFilterRecord* record, std::int32_t& width, std::int32_t& height)
{
    if (using32BitCoordinates(record)) {
        width = record->bigDocument->imageSize32.h;
        height = record->bigDocument->imageSize32.v;
    } else {
        width = record->imageSize.h;
        height = record->imageSize.v;
    }
}

}  // namespace maridex
