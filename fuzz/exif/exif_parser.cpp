// Fuzz target for the EXIF directory parser: any block, with the camera facts' tag filters and
// with none. Every kept record must describe bytes inside the block, and reading its values must
// stay inside the record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "exif/exif_parser.h"

namespace {

// The cap also keeps the size within std::int32_t, so the cast in parseWith loses nothing.
constexpr std::size_t largestInput = 1 << 20;

// The filters are passed as bare pointers without a length, so the closing 0 marks the end.
constexpr std::uint16_t mainFilter[] = {maridex::exifTagMake, maridex::exifTagModel, 0};
constexpr std::uint16_t exifFilter[] = {maridex::exifTagFocalLength, 0};
constexpr const std::uint16_t* cameraFilters[2] = {mainFilter, exifFilter};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void walk(const maridex::ExifParser& parser, const std::uint8_t* data, std::size_t size, const maridex::ExifTag* tag)
{
    for (; tag != nullptr; tag = tag->next) {
        check(tag->type >= 1 && tag->type <= 12);
        // The sum is taken in 64 bits because in 32 bits offset 0xFFFFFFF0 plus length 0x20 would
        // wrap to 0x10 and pass.
        if (tag->valueOffset != 0)
            check(std::uint64_t{tag->valueOffset} + tag->byteLength <= static_cast<std::uint64_t>(parser.size));
        if (const char* text = maridex::tagText(tag))
            check(text[tag->byteLength - 1] == '\0');
        double value = 0.0;
        // A record's count comes from the input, so the cap of 16 bounds the work per record.
        for (std::uint32_t index = 0; index < tag->count && index < 16; ++index)
            maridex::tagNumber(tag, index, &value);
        // Index count is one past the last value, and the call must cope with it without reading
        // outside the record.
        maridex::tagNumber(tag, tag->count, &value);
    }
    // This comes before the casts below, which would turn a negative difference or size into a
    // huge number.
    check(parser.base >= data && parser.size >= 0);
    check(static_cast<std::size_t>(parser.base - data) + static_cast<std::size_t>(parser.size) <= size);
}

void parseWith(const std::uint8_t* data, std::size_t size, const std::uint16_t* const* filters)
{
    maridex::ExifParser* parser = maridex::createExifParser(data, static_cast<std::int32_t>(size), filters);
    if (parser == nullptr)
        return;
    if (size > 0) {
        walk(*parser, data, size, parser->mainTags);
        walk(*parser, data, size, parser->exifTags);
    }
    // Both messages are fetched while the parser still exists, even when no tags were walked.
    maridex::lastExifWarning(parser);
    maridex::lastExifError(parser);
    maridex::freeExifParser(parser);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > largestInput)
        return 0;
    parseWith(data, size, cameraFilters);
    parseWith(data, size, nullptr);
    return 0;
}
