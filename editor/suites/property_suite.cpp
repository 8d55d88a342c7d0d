// The property suite's one procedure over the active host services' target document.

#include "editor/suites/property_suite.h"

#include "editor/files/document.h"
#include "editor/host/host_services.h"
#include "editor/files/image_formats.h"
#include "editor/host/procedure_guard.h"

namespace maridex::editor {

namespace {

// A segment's 16-bit length counts its own two bytes, which leaves 65535 - 2 for the payload.
constexpr std::size_t largestSegmentPayload = 65533;

std::int32_t MX_CALL procGetProperty(MxFourCC signature, MxFourCC key, std::int32_t index, intptr_t* simpleProperty,
                                     MxHandle* complexProperty)
{
    HostServices* services = activeHostServices();
    // The signature and index are settled here for all keys, so a new property with more than one
    // index must change this test.
    if (services == nullptr || services->targetDocument == nullptr || signature != MX_PROPERTY_SIGNATURE || index != 0)
        return propertyUnknown;
    const Document& document = *services->targetDocument;
    switch (key) {
    case MX_PROPERTY_DOCUMENT_WIDTH:
    case MX_PROPERTY_DOCUMENT_HEIGHT:
        if (simpleProperty == nullptr)
            return mxBadParameters;
        *simpleProperty = key == MX_PROPERTY_DOCUMENT_WIDTH ? document.width : document.height;
        return mxNoError;
    case MX_PROPERTY_EXIF: {
        if (complexProperty == nullptr)
            return mxBadParameters;
        *complexProperty = nullptr;
        // The handle is already null here, so success with a null handle means that the document
        // has no EXIF, and a later failure leaves no stale handle behind.
        if (document.exif.empty())
            return mxNoError;
        return guardedCall<std::int32_t>(mxOutOfMemory, mxBadParameters, [&]() -> std::int32_t {
            std::vector<std::uint8_t> stream;
            if (services->exifAsJpegStream) {
                stream = exifAsJpegStream(document.exif);
                // The block is known not to be empty, so an empty stream means that it was too
                // large for one segment.
                if (stream.empty())
                    return mxBadParameters;
            }
            // Refers to one of the two without copying; the stream is declared outside the branch
            // so that it lives until the handle is filled.
            const std::vector<std::uint8_t>& bytes = services->exifAsJpegStream ? stream : document.exif;
            *complexProperty = newHandleWithBytes(services->handles, bytes);
            return *complexProperty != nullptr ? mxNoError : mxOutOfMemory;
        });
    }
    default:
        return propertyUnknown;
    }
}

const MxPropertySuite1 table{procGetProperty};

}  // namespace

const MxPropertySuite1* propertySuite()
{
    return &table;
}

std::vector<std::uint8_t> exifAsJpegStream(const std::vector<std::uint8_t>& exif)
{
    std::vector<std::uint8_t> payload = detail::exifJpegPayload(exif);
    if (payload.empty())
        payload = exif;
    // Tested after the fallback, so the limit holds for whichever bytes are written.
    if (payload.size() > largestSegmentPayload)
        return {};
    // A payload of 1000 bytes gives 1002, written high byte first as 0x03 0xEA.
    const std::size_t length = payload.size() + 2;
    // The APP0 length of 0x10 covers itself and the 14 bytes after it, so it must change with
    // them.
    std::vector<std::uint8_t> stream{0xFF, 0xD8,
                                     0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0,
                                     0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                     static_cast<std::uint8_t>(length)};
    stream.insert(stream.end(), payload.begin(), payload.end());
    // The end marker follows the APP1 segment directly; the stream has no frame or scan and cannot
    // be decoded as a picture.
    stream.push_back(0xFF);
    stream.push_back(0xD9);
    return stream;
}

}  // namespace maridex::editor
