// The filter's side of a camera facts request.

#include "exif/camera_facts.h"

#include <cmath>
#include <cstring>

#include "host/api/mx_suites.h"

namespace maridex {

namespace {

// Asks the editor for the document's EXIF block, has it parsed with two short tag filters, and
// copies the make, model and focal length to the requester. The parser copies the values it keeps,
// so the editor's handle is unlocked and disposed before a fact is read. A malformed value is
// reported through showMessage and does not stop the others.
constexpr std::uint16_t mainFilter[] = {exifTagMake, exifTagModel, 0};
constexpr std::uint16_t exifFilter[] = {exifTagFocalLength, 0};
// Order matters: parseDirectory takes element 0 for IFD0 and element 1 for the EXIF directory.
constexpr const std::uint16_t* tagFilters[2] = {mainFilter, exifFilter};

constexpr const char* invalidBlock = "Invalid Exif data.";
constexpr const char* badMake = "Malformatted Make tag";
constexpr const char* badModel = "Malforatted Model tag.";
constexpr const char* badFocalLength = "Malforatted Focal Length tag.";

void copyText(char* destination, const char* text)
{
    if (destination == nullptr)
        return;
    // A text of 300 characters is cut to 255 and its NUL goes to index 255.
    const std::size_t length = strnlen(text, cameraTextCapacity - 1);
    std::memcpy(destination, text, length);
    destination[length] = '\0';
}

// The text of a Make or Model record, or the message that says it is malformed, shown first.
const char* checkedText(const ExifTag* record, const char* malformed, CameraFactsMessage showMessage)
{
    if (const char* text = tagText(record))
        return text;
    showMessage(malformed);
    return malformed;
}

}  // namespace

void readCameraFacts(MxFilterRecord* record, SuiteCache& suites, const CameraFactDestinations& destinations,
                     ExifParser** exifData, CameraFactsMessage showMessage, std::int16_t* result)
{
    const auto* properties =
        acquire<MxPropertySuite1>(suites, MX_PROPERTY_SUITE_NAME, MX_PROPERTY_SUITE_VERSION);
    const MxHandleProcs* procs = record->handleProcs;
    if (properties->getProperty == nullptr)
        return;
    intptr_t simple = 0;
    MxHandle handle = nullptr;
    if (properties->getProperty(MX_PROPERTY_SIGNATURE, MX_PROPERTY_EXIF, 0, &simple, &handle) != 0 || handle == nullptr)
        return;

    const void* bytes = procs->lock(handle, 1);
    if (bytes == nullptr) {
        // The handle is ours once returned: it is not left behind.
        procs->disposeHandle(handle);
        *result = mxOutOfMemory;
        return;
    }
    ExifParser* parser = createExifParser(bytes, procs->getSize(handle), tagFilters);
    *exifData = parser;
    procs->unlock(handle);
    procs->disposeHandle(handle);
    if (parser == nullptr) {
        *result = mxOutOfMemory;
        return;
    }
    if (parser->errorCount > 0) {
        showMessage(invalidBlock);
        freeExifParser(parser);
        *exifData = nullptr;
        return;
    }

    // The list runs from the last entry of the file, so the first entry's text is what remains.
    for (const ExifTag* tag = parser->mainTags; tag != nullptr; tag = tag->next) {
        if (tag->tag == exifTagMake)
            copyText(destinations.make, checkedText(tag, badMake, showMessage));
        else if (tag->tag == exifTagModel)
            copyText(destinations.model, checkedText(tag, badModel, showMessage));
    }
    for (const ExifTag* tag = parser->exifTags; tag != nullptr; tag = tag->next) {
        if (tag->tag != exifTagFocalLength)
            continue;
        // A rational with a zero denominator, or a float that is not finite, is no length.
        double focalLength = 0.0;
        if (!tagNumber(tag, 0, &focalLength) || !std::isfinite(focalLength))
            showMessage(badFocalLength);
        else if (destinations.focalLength != nullptr)
            *destinations.focalLength = focalLength;
        break;
    }
}

}  // namespace maridex
