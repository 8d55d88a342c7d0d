// JPEG files through libjpeg: 8-bit grey, RGB and CMYK with the EXIF block, the ICC profile and the
// JFIF density.
//
// libjpeg reports a fatal error by calling error_exit, which here longjmps back to the setjmp of
// the function that called into the library. Those functions hold only trivially destructible
// locals, and the library state lives in a record owned by their caller, whose destructor releases
// it: a jump skips no destructor and leaks nothing. Warnings that mean lost pixels (the file ends
// early, a data segment is cut short) are fatal here; libjpeg would fill the rest with grey.
#include "editor/image_formats.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace maridex::editor::detail {
namespace {

constexpr std::size_t largestSegmentPayload = 65533;
constexpr std::size_t iccBytesPerSegment = 65519;  // 65533 less the 14-byte ICC_PROFILE heading
constexpr std::size_t largestJpegSide = JPEG_MAX_DIMENSION;

struct JpegErrors {
    jpeg_error_mgr manager;  // first: libjpeg's pointer to it is a pointer to the record
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void failJpeg(j_common_ptr common)
{
    auto* errors = reinterpret_cast<JpegErrors*>(common->err);
    if (common->err->msg_code == JWRN_JPEG_EOF)
        std::snprintf(errors->message, sizeof errors->message, "the file is truncated");
    else
        (*common->err->format_message)(common, errors->message);
    std::longjmp(errors->jump, 1);
}

void reportJpeg(j_common_ptr common, int level)
{
    if (level >= 0)
        return;
    if (common->err->msg_code == JWRN_JPEG_EOF || common->err->msg_code == JWRN_HIT_MARKER)
        failJpeg(common);
    ++common->err->num_warnings;
}

void installErrors(JpegErrors& errors, jpeg_error_mgr*& slot)
{
    slot = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = failJpeg;
    errors.manager.emit_message = reportJpeg;
    errors.message[0] = '\0';
}

struct JpegDecoder {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    bool created = false;
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;

    JpegDecoder() { installErrors(errors, info.err); }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
    ~JpegDecoder()
    {
        std::free(icc);
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

struct JpegEncoder {
    jpeg_compress_struct info{};
    JpegErrors errors{};
    bool created = false;

    JpegEncoder() { installErrors(errors, info.err); }
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;
    ~JpegEncoder()
    {
        if (created)
            jpeg_destroy_compress(&info);
    }
};

// Reads up to the image data, keeping the APP1 and APP2 segments, and works out the output size.
bool decodeHeader(JpegDecoder& decoder, std::FILE* stream)
{
    if (setjmp(decoder.errors.jump) != 0)
        return false;
    jpeg_create_decompress(&decoder.info);
    decoder.created = true;
    jpeg_stdio_src(&decoder.info, stream);
    jpeg_save_markers(&decoder.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&decoder.info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&decoder.info, TRUE);
    switch (decoder.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        decoder.info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        decoder.info.out_color_space = JCS_RGB;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        decoder.info.out_color_space = JCS_CMYK;
        break;
    default:
        return true;  // refused by the caller
    }
    jpeg_calc_output_dimensions(&decoder.info);
    if (!jpeg_read_icc_profile(&decoder.info, &decoder.icc, &decoder.iccLength)) {
        decoder.icc = nullptr;
        decoder.iccLength = 0;
    }
    return true;
}

bool decodePixels(JpegDecoder& decoder, std::uint8_t* pixels, std::size_t rowBytes)
{
    if (setjmp(decoder.errors.jump) != 0)
        return false;
    jpeg_start_decompress(&decoder.info);
    while (decoder.info.output_scanline < decoder.info.output_height) {
        JSAMPROW row = pixels + static_cast<std::size_t>(decoder.info.output_scanline) * rowBytes;
        if (jpeg_read_scanlines(&decoder.info, &row, 1) != 1) {
            std::snprintf(decoder.errors.message, sizeof decoder.errors.message, "the image data ends early");
            return false;
        }
    }
    // Not finished with jpeg_finish_decompress: every pixel is in, and what may follow the image
    // data (a missing end marker, trailing bytes) does not matter.
    return true;
}

struct JpegSettings {
    J_COLOR_SPACE colourSpace;
    int quality;
    UINT16 density;            // pixels per inch; not written for CMYK, which has no JFIF segment
    const JOCTET* exif;        // the APP1 payload, or null
    unsigned int exifLength;
    std::uint8_t* row;         // one row of samples as libjpeg takes them
};

bool encode(JpegEncoder& encoder, std::FILE* stream, const Document& document, const JpegSettings& settings)
{
    if (setjmp(encoder.errors.jump) != 0)
        return false;
    jpeg_create_compress(&encoder.info);
    encoder.created = true;
    jpeg_stdio_dest(&encoder.info, stream);
    encoder.info.image_width = static_cast<JDIMENSION>(document.width);
    encoder.info.image_height = static_cast<JDIMENSION>(document.height);
    encoder.info.input_components = document.colourChannels;
    encoder.info.in_color_space = settings.colourSpace;
    jpeg_set_defaults(&encoder.info);
    jpeg_set_quality(&encoder.info, settings.quality, TRUE);
    encoder.info.optimize_coding = TRUE;
    // At high quality the colour is kept at full resolution, as photographers expect.
    if (settings.colourSpace == JCS_RGB && settings.quality >= 90) {
        encoder.info.comp_info[0].h_samp_factor = 1;
        encoder.info.comp_info[0].v_samp_factor = 1;
    }
    if (settings.colourSpace != JCS_CMYK) {
        encoder.info.write_JFIF_header = TRUE;
        encoder.info.density_unit = 1;
        encoder.info.X_density = settings.density;
        encoder.info.Y_density = settings.density;
    }
    jpeg_start_compress(&encoder.info, TRUE);
    if (settings.exif != nullptr)
        jpeg_write_marker(&encoder.info, JPEG_APP0 + 1, settings.exif, settings.exifLength);
    if (!document.icc.empty())
        jpeg_write_icc_profile(&encoder.info, document.icc.data(), static_cast<unsigned int>(document.icc.size()));
    const std::size_t rowBytes = document.rowBytes();
    while (encoder.info.next_scanline < encoder.info.image_height) {
        const std::uint8_t* source =
            document.pixels.data() + static_cast<std::size_t>(encoder.info.next_scanline) * rowBytes;
        // CMYK is written the common way: inverted, as the Adobe segment that libjpeg adds says.
        if (settings.colourSpace == JCS_CMYK)
            for (std::size_t index = 0; index < rowBytes; ++index)
                settings.row[index] = static_cast<std::uint8_t>(255 - source[index]);
        else
            std::memcpy(settings.row, source, rowBytes);
        JSAMPROW row = settings.row;
        jpeg_write_scanlines(&encoder.info, &row, 1);
    }
    jpeg_finish_compress(&encoder.info);
    return true;
}

} // namespace

bool readJpeg(const ReadSource& source, Document& document, std::string& problem)
{
    Stream stream;
    if (!stream.open(source.descriptor, "rb", problem))
        return false;
    JpegDecoder decoder;
    if (!decodeHeader(decoder, stream.file)) {
        problem = decoder.errors.message;
        return false;
    }
    ImageMode mode = ImageMode::rgb;
    switch (decoder.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        mode = ImageMode::grey;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        mode = ImageMode::rgb;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        mode = ImageMode::cmyk;
        break;
    default:
        problem = "JPEG images with " + std::to_string(decoder.info.num_components) +
                  " components in an unknown colour space are not supported";
        return false;
    }
    if (decoder.info.output_components != colourChannelsOf(mode)) {
        problem = "the JPEG decoder gives " + std::to_string(decoder.info.output_components) + " components for " +
                  modeName(mode);
        return false;
    }
    // Checked before jpeg_start_decompress, which for progressive files allocates the whole image.
    // Huffman coding spends at least one bit on every block (its DC code); arithmetic coding can
    // spend less, and is held to the pixel limit alone.
    problem = shapeProblem(mode, 8, decoder.info.output_width, decoder.info.output_height, 0, 0);
    if (!problem.empty())
        return false;
    if (!decoder.info.arith_code) {
        std::uint64_t blocks = 0;
        for (int component = 0; component < decoder.info.num_components; ++component)
            blocks += std::uint64_t{decoder.info.comp_info[component].width_in_blocks} *
                      decoder.info.comp_info[component].height_in_blocks;
        if (blocks / 8 > source.size) {
            problem = tooSmallProblem(source.size, decoder.info.image_width, decoder.info.image_height);
            return false;
        }
    }
    if (!shapeForReading(document, mode, 8, decoder.info.output_width, decoder.info.output_height, 0, source.options,
                         problem))
        return false;

    for (jpeg_saved_marker_ptr marker = decoder.info.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6 &&
            std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
            document.exif.assign(marker->data, marker->data + marker->data_length);
            break;
        }
    }
    if (decoder.icc != nullptr)
        document.icc.assign(decoder.icc, decoder.icc + decoder.iccLength);
    if (decoder.info.saw_JFIF_marker && decoder.info.X_density > 0) {
        if (decoder.info.density_unit == 1)
            document.resolution = decoder.info.X_density;
        else if (decoder.info.density_unit == 2)
            document.resolution = decoder.info.X_density * 2.54;
    }

    if (!source.options.pixels)
        return true;
    if (!decodePixels(decoder, document.pixels.data(), document.rowBytes())) {
        problem = decoder.errors.message;
        return false;
    }
    // Image editors write CMYK inverted and mark such files with an Adobe segment.
    if (mode == ImageMode::cmyk && decoder.info.saw_Adobe_marker)
        for (std::uint8_t& value : document.pixels)
            value = static_cast<std::uint8_t>(255 - value);
    return true;
}

std::string jpegWriteProblem(const Document& document, const WriteOptions& options)
{
    if (options.jpegQuality < 1 || options.jpegQuality > 100)
        return "the JPEG quality must be 1 to 100, not " + std::to_string(options.jpegQuality);
    if (document.mode == ImageMode::lab)
        return "Lab documents cannot be saved as JPEG; save them as TIFF";
    if (document.mode != ImageMode::grey && document.mode != ImageMode::rgb && document.mode != ImageMode::cmyk)
        return std::string(modeName(document.mode)) + " documents cannot be saved as JPEG";
    if (document.depth != 8)
        return "JPEG holds 8 bits per channel, not " + std::to_string(document.depth) + "; save as PNG or TIFF";
    if (document.extraChannels > 0)
        return "JPEG cannot hold extra (alpha) channels; save as PNG or TIFF";
    if (static_cast<std::size_t>(document.width) > largestJpegSide ||
        static_cast<std::size_t>(document.height) > largestJpegSide)
        return "JPEG holds at most " + std::to_string(largestJpegSide) + " pixels on a side";
    const std::size_t exifLength = exifJpegPayload(document.exif).size();
    if (exifLength > largestSegmentPayload)
        return "the EXIF block of " + std::to_string(exifLength) + " bytes is larger than a JPEG segment holds";
    if (document.icc.size() > 255 * iccBytesPerSegment)
        return "the ICC profile of " + std::to_string(document.icc.size()) + " bytes is larger than JPEG holds";
    return {};
}

bool writeJpeg(int descriptor, const Document& document, const WriteOptions& options, std::string& problem)
{
    const std::vector<std::uint8_t> exif = exifJpegPayload(document.exif);
    std::vector<std::uint8_t> row(document.rowBytes());
    const double density = document.resolution >= 1.0 && document.resolution <= 65535.0 ? document.resolution : 72.0;
    JpegSettings settings{};
    settings.colourSpace = document.mode == ImageMode::grey   ? JCS_GRAYSCALE
                           : document.mode == ImageMode::cmyk ? JCS_CMYK
                                                              : JCS_RGB;
    settings.quality = options.jpegQuality;
    settings.density = static_cast<UINT16>(density + 0.5);
    settings.exif = exif.empty() ? nullptr : exif.data();
    settings.exifLength = static_cast<unsigned int>(exif.size());
    settings.row = row.data();

    Stream stream;
    if (!stream.open(descriptor, "wb", problem))
        return false;
    {
        JpegEncoder encoder;
        if (!encode(encoder, stream.file, document, settings)) {
            problem = encoder.errors.message;
            return false;
        }
    }
    return stream.close(problem);
}

} // namespace maridex::editor::detail
