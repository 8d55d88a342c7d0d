// The filter's services for the automation plug-in, which plays the filter with the addresses
// of its own buffers: camera facts from the document's EXIF data, and preview pictures. Each
// leaves 0 or its failure code in *result; the start selector ends a served preview play with
// the user-cancelled code, so that the editor leaves the document untouched.
#pragma once

#include <cstdint>

#include "filter/filter_data.h"
#include "filter/filter_parameters.h"
#include "host/api/mx_filter.h"
#include "host/suite_cache.h"

namespace maridex {

// Fills the camera facts through the non-null pointers among exifMake, exifModel and
// exifFocalLength.
void serveExifFacts(MxFilterRecord* record, const FilterParameters& parameters, FilterData& data, SuiteCache& suites,
                    std::int16_t* result);

// Renders the uncorrected and the corrected preview when their requests are given and set.
void servePreviewRequests(MxFilterRecord* record, FilterParameters& parameters, SuiteCache& suites,
                          std::int16_t* result);

}  // namespace maridex
