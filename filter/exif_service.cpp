// Camera facts for the automation plug-in: read from the document's EXIF block and written
// through the requester's pointers; the parsed block is released before the request goes on.

#include "exif/camera_facts.h"
#include "filter/filter_messages.h"
#include "filter/filter_services.h"

namespace maridex {

namespace {

void showFactsMessage(const char* text)
{
    filterMessages.show("%s", text);
}

}  // namespace

void serveExifFacts(MxFilterRecord* record, const FilterParameters& parameters, FilterData& data, SuiteCache& suites,
                    std::int16_t* result)
{
    ExifParser* parser = nullptr;
    data.exifData = nullptr;
    const CameraFactDestinations destinations{parameters.exifMake, parameters.exifModel, parameters.exifFocalLength};
    readCameraFacts(record, suites, destinations, &parser, showFactsMessage, result);
    data.exifData = parser;
    if (*result != 0)
        return;
    freeExifParser(parser);
    data.exifData = nullptr;
}

}  // namespace maridex
