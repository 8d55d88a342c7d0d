// JPEG files through libjpeg: 8-bit grey, RGB and CMYK with the EXIF block, the ICC profile, the
// JFIF density, XMP, image resource blocks and comments. The quality that the source's
// quantisation tables were scaled for and its chroma subsampling are read, to be written again.
//
// libjpeg reports a fatal error by calling error_exit, which here longjmps back to the setjmp of
// the function that called into the library. Those functions hold only trivially destructible
// locals, and the library state lives in a record owned by their caller, whose destructor releases
// it: a jump skips no destructor and leaks nothing. Warnings that mean lost pixels (the file ends
// early, a data segment is cut short) are fatal here; libjpeg would fill the rest with grey.
#include "editor/files/image_formats.h"

#include "editor/files/extended_xmp.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace maridex::editor::detail {
namespace {

constexpr std::size_t iccBytesPerSegment = 65519;  // 65533 less the 14-byte ICC_PROFILE heading
constexpr std::size_t largestJpegSide = JPEG_MAX_DIMENSION;

// The whole libjpeg error state travels with the codec object. Because manager is the first
// member, the handlers can cast libjpeg's error pointer back to this record and reach the jump
// buffer and the message text.
struct JpegErrors {
    jpeg_error_mgr manager;  // first: libjpeg's pointer to it is a pointer to the record
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Takes over from libjpeg's own error_exit, which would end the process. It leaves one line of
// text in the record and jumps, so it may only run while the function that last called setjmp on
// this buffer is still active. The setjmp there then returns 1 and that function returns false,
// after which its caller copies the message.
[[noreturn]] void failJpeg(j_common_ptr common)
{
    auto* errors = reinterpret_cast<JpegErrors*>(common->err);
    // Reached through reportJpeg, since libjpeg raises an early end of file as a warning. It gets
    // wording of its own in place of the library's text.
    if (common->err->msg_code == JWRN_JPEG_EOF)
        std::snprintf(errors->message, sizeof errors->message, "the file is truncated");
    else
        (*common->err->format_message)(common, errors->message);
    std::longjmp(errors->jump, 1);
}

// Receives both warnings (level -1) and trace messages (0 and up). Traces are dropped. Of the
// warnings, only the two that mean missing image data are turned into a failure; the others are
// counted and decoding goes on.
void reportJpeg(j_common_ptr common, int level)
{
    if (level >= 0)
        return;
    if (common->err->msg_code == JWRN_JPEG_EOF || common->err->msg_code == JWRN_HIT_MARKER)
        failJpeg(common);
    ++common->err->num_warnings;
}

// jpeg_std_error fills in every handler, so the two replacements must come after it. The slot must
// be set before jpeg_create_decompress or jpeg_create_compress runs, because those calls can
// already report an error through it.
void installErrors(JpegErrors& errors, jpeg_error_mgr*& slot)
{
    slot = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = failJpeg;
    errors.manager.emit_message = reportJpeg;
    errors.message[0] = '\0';
}

// Owns everything libjpeg allocates for one read. The error handler is installed on construction,
// created tells the destructor whether there is library state to destroy, and icc is the malloc
// buffer handed over by jpeg_read_icc_profile, hence released with free.
struct JpegDecoder {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    bool created = false;
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;

    JpegDecoder() { installErrors(errors, info.err); }
    // A copy would keep info.err pointing at the errors member of the object it was copied from,
    // so copying is ruled out.
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
    ~JpegDecoder()
    {
        std::free(icc);
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// The writing counterpart of JpegDecoder, with the same rule: created is set only once
// jpeg_create_compress has returned, and the destructor destroys nothing before that.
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

// Reads up to the image data, keeping the APP1, APP2, APP13 and COM segments, and works out the
// output size.
bool decodeHeader(JpegDecoder& decoder, std::FILE* stream)
{
    if (setjmp(decoder.errors.jump) != 0)
        return false;
    jpeg_create_decompress(&decoder.info);
    decoder.created = true;
    jpeg_stdio_src(&decoder.info, stream);
    // The markers to keep must be registered before jpeg_read_header, which otherwise skips these
    // segments. The limit of 0xFFFF is above the largest payload a segment can have, so each one
    // is saved whole.
    jpeg_save_markers(&decoder.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&decoder.info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_save_markers(&decoder.info, JPEG_APP0 + 13, 0xFFFF);
    jpeg_save_markers(&decoder.info, JPEG_COM, 0xFFFF);
    jpeg_read_header(&decoder.info, TRUE);
    // Chooses the output space so that libjpeg undoes the luma and chroma coding itself: YCbCr
    // arrives as RGB and YCCK as CMYK. The cases match the switch in readJpeg that picks the image
    // mode, and the two must be changed together.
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
    // Fills in output_width, output_height and output_components without starting the
    // decompressor, so that readJpeg can check the shape before any image memory is taken.
    jpeg_calc_output_dimensions(&decoder.info);
    // Joins the saved APP2 segments into one buffer. When there is no profile, or its segments do
    // not form a complete set, the image is still read, just without a profile.
    if (!jpeg_read_icc_profile(&decoder.info, &decoder.icc, &decoder.iccLength)) {
        decoder.icc = nullptr;
        decoder.iccLength = 0;
    }
    return true;
}

// Needs a decoder that decodeHeader has prepared and a buffer of output_height rows of rowBytes
// each. It calls setjmp again because the jump target set in decodeHeader died when that function
// returned.
bool decodePixels(JpegDecoder& decoder, std::uint8_t* pixels, std::size_t rowBytes)
{
    if (setjmp(decoder.errors.jump) != 0)
        return false;
    jpeg_start_decompress(&decoder.info);
    while (decoder.info.output_scanline < decoder.info.output_height) {
        // libjpeg advances output_scanline itself after each row, so the target address is worked
        // out from it on every pass: with rows of 300 bytes, scanline 2 starts at byte 600.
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

// The quantisation tables of the JPEG standard's example, which quality settings scale.
constexpr unsigned int standardLuminance[DCTSIZE2] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68, 109, 103, 77, 24, 35, 55,  64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr unsigned int standardChrominance[DCTSIZE2] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The quality whose tables, the standard's scaled as libjpeg scales them, come closest to the
// file's (the least sum of differences; of equals the highest), 0 without tables.
int estimateQuality(const jpeg_decompress_struct& info)
{
    const JQUANT_TBL* tables[2] = {nullptr, nullptr};
    const unsigned int* standard[2] = {standardLuminance, standardChrominance};
    // Component 0 stands for luminance and component 1 for chrominance. A grey file has only the
    // first, so its second table stays null and is left out of the comparison.
    for (int which = 0; which < 2 && which < info.num_components; ++which) {
        const int slot = info.comp_info[which].quant_tbl_no;
        if (slot >= 0 && slot < NUM_QUANT_TBLS)
            tables[which] = info.quant_tbl_ptrs[slot];
    }
    // The 0 returned here means that no quality is known; writeJpeg then falls back to
    // defaultJpegQuality.
    if (tables[0] == nullptr)
        return 0;
    int best = 0;
    std::uint64_t bestDistance = ~std::uint64_t{0};
    // Tries all qualities from 100 down. Since only a strictly smaller distance replaces the best,
    // the higher quality wins a tie.
    for (int quality = 100; quality >= 1; --quality) {
        // The scale is a percentage: quality 75 gives 50, quality 25 gives 200, quality 100 gives
        // 0. The first luminance entry, 16, thus becomes (16 * 50 + 50) / 100 = 8 at quality 75
        // and 32 at quality 25. At quality 100 every entry comes to 0 and is raised to 1.
        const unsigned int scale = quality < 50 ? 5000u / static_cast<unsigned int>(quality)
                                                : 200u - 2u * static_cast<unsigned int>(quality);
        std::uint64_t distance = 0;
        for (int which = 0; which < 2; ++which) {
            // When both components use the same table slot, that table is compared with the
            // luminance example only. Measuring it against the chrominance example as well would
            // distort the sum.
            if (tables[which] == nullptr || (which == 1 && tables[1] == tables[0]))
                continue;
            for (int index = 0; index < DCTSIZE2; ++index) {
                const unsigned int wanted = std::clamp((standard[which][index] * scale + 50u) / 100u, 1u, 255u);
                const unsigned int found = tables[which]->quantval[index];
                // The values are unsigned, so the smaller is taken from the larger; a plain
                // subtraction would wrap around.
                distance += found > wanted ? found - wanted : wanted - found;
            }
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = quality;
        }
    }
    return best;
}

// What encode needs beyond the document, worked out beforehand by writeJpeg. The pointers borrow
// writeJpeg's local buffers, which have to stay alive and unresized until encode returns.
struct JpegSettings {
    J_COLOR_SPACE colourSpace;
    int quality;
    int lumaSampling[2];       // Y's sampling factors over the chroma's
    const Metadata* metadata;
    const std::vector<std::uint8_t>* xmp;                       // the main packet
    const std::vector<std::vector<std::uint8_t>>* extendedXmp;  // its extension's APP1 payloads
    UINT16 density;            // pixels per inch; not written for CMYK, which has no JFIF segment
    const JOCTET* exif;        // the APP1 payload, or null
    unsigned int exifLength;
    std::uint8_t* row;         // one row of samples as libjpeg takes them
};

// Follows the order libjpeg demands: create, destination, image description, defaults, changes to
// the defaults, start, extra segments, rows, finish. On false the message is in encoder.errors and
// the stream may hold part of a file.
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
    // Derives the file's colour space and component table from in_color_space, so that must be set
    // first, while quality, sampling and density must follow or they would be overwritten.
    jpeg_set_defaults(&encoder.info);
    jpeg_set_quality(&encoder.info, settings.quality, TRUE);
    encoder.info.optimize_coding = TRUE;
    // RGB is stored as YCbCr, and the defaults leave both chroma components at 1x1. Setting the
    // luma factors alone therefore fixes the ratio: 2 and 1 give 4:2:2, 2 and 2 give 4:2:0.
    if (settings.colourSpace == JCS_RGB) {
        encoder.info.comp_info[0].h_samp_factor = settings.lumaSampling[0];
        encoder.info.comp_info[0].v_samp_factor = settings.lumaSampling[1];
    }
    if (settings.colourSpace != JCS_CMYK) {
        encoder.info.write_JFIF_header = TRUE;
        encoder.info.density_unit = 1;
        encoder.info.X_density = settings.density;
        encoder.info.Y_density = settings.density;
    }
    // Extra segments can be written only between this call and the first row; libjpeg rejects
    // jpeg_write_marker at any other time.
    jpeg_start_compress(&encoder.info, TRUE);
    if (settings.exif != nullptr)
        jpeg_write_marker(&encoder.info, JPEG_APP0 + 1, settings.exif, settings.exifLength);
    const Metadata& metadata = *settings.metadata;
    // The extended segments are written only along with the main packet they belong to. A main
    // packet still too large for one segment is left out, and its extension with it.
    if (!settings.xmp->empty() && settings.xmp->size() <= largestJpegXmp) {
        std::vector<std::uint8_t> payload(xmpJpegName, xmpJpegName + sizeof xmpJpegName);
        payload.insert(payload.end(), settings.xmp->begin(), settings.xmp->end());
        jpeg_write_marker(&encoder.info, JPEG_APP0 + 1, payload.data(), static_cast<unsigned int>(payload.size()));
        for (const std::vector<std::uint8_t>& extended : *settings.extendedXmp)
            if (extended.size() <= largestJpegSegmentPayload)
                jpeg_write_marker(&encoder.info, JPEG_APP0 + 1, extended.data(),
                                  static_cast<unsigned int>(extended.size()));
    }
    if (!document.icc.empty())
        jpeg_write_icc_profile(&encoder.info, document.icc.data(), static_cast<unsigned int>(document.icc.size()));
    for (const std::vector<std::uint8_t>& segment : resourceSegments(metadata))
        jpeg_write_marker(&encoder.info, JPEG_APP0 + 13, segment.data(), static_cast<unsigned int>(segment.size()));
    const auto writeComment = [&](const std::string& text) {
        if (!text.empty() && text.size() <= largestJpegSegmentPayload)
            jpeg_write_marker(&encoder.info, JPEG_COM, reinterpret_cast<const JOCTET*>(text.data()),
                              static_cast<unsigned int>(text.size()));
    };
    for (const std::string& comment : metadata.comments)
        writeComment(comment);
    for (const PngText& text : metadata.texts)
        if (text.key == commentPngKey)
            writeComment(text.text);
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
    // With optimize_coding the Huffman tables are known only after the last row, so most of the
    // compressed data is written here. A failed write can thus surface this late, while the setjmp
    // above is still in force.
    jpeg_finish_compress(&encoder.info);
    return true;
}

} // namespace

// Reads in stages: header, checks on shape and size, metadata, then pixels if they are wanted. The
// document is filled in along the way, so a failure during pixel decoding returns false with shape
// and metadata already set.
bool readJpeg(const ReadSource& source, Document& document, std::string& problem)
{
    // Declared before the decoder so that it is destroyed after it; libjpeg's source manager holds
    // this stream's file pointer.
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
    // decodePixels places rows at the document's row size while libjpeg writes output_components
    // bytes per pixel, so the two counts have to agree or rows would overlap.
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
        // An 8000 x 8000 image in 4:2:0 has 1000000 luma blocks and twice 250000 chroma blocks,
        // 1500000 in all, so a file below 187500 bytes is refused.
        std::uint64_t blocks = 0;
        for (int component = 0; component < decoder.info.num_components; ++component)
            blocks += std::uint64_t{decoder.info.comp_info[component].width_in_blocks} *
                      decoder.info.comp_info[component].height_in_blocks;
        if (blocks / 8 > source.size) {
            problem = tooSmallProblem(source.size, decoder.info.image_width, decoder.info.image_height);
            return false;
        }
    }
    // Has to come before decodePixels, which writes into document.pixels without checking its
    // size.
    if (!shapeForReading(document, mode, 8, decoder.info.output_width, decoder.info.output_height, 0, source.options,
                         problem))
        return false;

    // Image resource blocks may go on from one APP13 segment into the next.
    std::vector<std::uint8_t> resources;
    // Walks the saved segments in file order. Of several EXIF blocks or main XMP packets the first
    // non-empty one is kept. EXIF keeps its six-byte heading, while XMP, extended XMP and
    // resources are stored without theirs; writeJpeg and encode put the XMP headings back. APP2
    // matches no branch, as decodeHeader has already joined the profile.
    for (jpeg_saved_marker_ptr marker = decoder.info.marker_list; marker != nullptr; marker = marker->next) {
        const std::span<const std::uint8_t> data(marker->data, marker->data_length);
        const auto named = [&](const char* name, std::size_t length) {
            return data.size() >= length && std::memcmp(data.data(), name, length) == 0;
        };
        if (marker->marker == JPEG_APP0 + 1 && named("Exif\0\0", 6)) {
            if (document.exif.empty())
                document.exif.assign(data.begin(), data.end());
        } else if (marker->marker == JPEG_APP0 + 1 && named(xmpJpegName, sizeof xmpJpegName)) {
            if (document.metadata.xmp.empty())
                document.metadata.xmp.assign(data.begin() + sizeof xmpJpegName, data.end());
        } else if (marker->marker == JPEG_APP0 + 1 && named(extendedXmpJpegName, sizeof extendedXmpJpegName)) {
            document.metadata.extendedXmp.emplace_back(data.begin() + sizeof extendedXmpJpegName, data.end());
        } else if (marker->marker == JPEG_APP0 + 13 && isResourceSegment(data)) {
            resources.insert(resources.end(), data.begin() + resourceSegmentHeadingSize, data.end());
        } else if (marker->marker == JPEG_COM && !data.empty()) {
            document.metadata.comments.emplace_back(data.begin(), data.end());
        }
    }
    // Both calls wait until the loop is done: a resource block may be complete only after the last
    // APP13 segment, and extended XMP can be joined only when the main packet and all its parts
    // have been collected.
    readImageResources(resources, document.metadata);
    joinExtendedXmp(document.metadata, largestJpegXmp);
    document.encoding.jpegQuality = estimateQuality(decoder.info);
    // The luma factors describe the subsampling by themselves only when both chroma components are
    // 1x1. For any other layout the fields are left untouched.
    if (decoder.info.num_components == 3 && decoder.info.jpeg_color_space == JCS_YCbCr &&
        decoder.info.comp_info[1].h_samp_factor == 1 && decoder.info.comp_info[1].v_samp_factor == 1 &&
        decoder.info.comp_info[2].h_samp_factor == 1 && decoder.info.comp_info[2].v_samp_factor == 1) {
        document.encoding.jpegLumaSampling[0] = decoder.info.comp_info[0].h_samp_factor;
        document.encoding.jpegLumaSampling[1] = decoder.info.comp_info[0].v_samp_factor;
    }
    if (decoder.icc != nullptr)
        document.icc.assign(decoder.icc, decoder.icc + decoder.iccLength);
    // Unit 1 is pixels per inch and unit 2 pixels per centimetre, so 118 per centimetre becomes
    // 299.72 per inch. Any other unit gives only an aspect ratio and leaves the resolution as it
    // was. Only the horizontal density is used.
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

// Returns an empty string when the document can be written, else the reason. The mode is tested
// before depth and channels, so the message names the most basic obstacle first.
std::string jpegWriteProblem(const Document& document, const WriteOptions& options)
{
    // Zero passes, as it asks writeJpeg to choose the quality.
    if (options.jpegQuality < 0 || options.jpegQuality > 100)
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
    if (exifLength > largestJpegSegmentPayload)
        return "the EXIF block of " + std::to_string(exifLength) + " bytes is larger than a JPEG segment holds";
    // The segments of a profile are numbered in a single byte, so there can be at most 255 of
    // them: 255 * 65519 = 16707345 bytes.
    if (document.icc.size() > 255 * iccBytesPerSegment)
        return "the ICC profile of " + std::to_string(document.icc.size()) + " bytes is larger than JPEG holds";
    return {};
}

// Prepares all metadata and settings first, then opens the stream and encodes. A false return
// carries the reason in problem, either from libjpeg or from the stream.
bool writeJpeg(int descriptor, const Document& document, const WriteOptions& options, std::string& problem)
{
    std::vector<std::uint8_t> exif = describedExif(document);
    // The heading is added only to a block that has content; an empty vector becomes a null
    // pointer below and no EXIF segment is written.
    if (!exif.empty())
        exif.insert(exif.begin(), {'E', 'x', 'i', 'f', 0, 0});
    std::vector<std::uint8_t> xmp = describedXmp(document);
    // Extended segments read from the source go with its main packet; a packet of ours too large
    // for one segment is split.
    std::vector<std::vector<std::uint8_t>> extendedXmp;
    for (const std::vector<std::uint8_t>& part : document.metadata.extendedXmp) {
        extendedXmp.emplace_back(extendedXmpJpegName, extendedXmpJpegName + sizeof extendedXmpJpegName);
        extendedXmp.back().insert(extendedXmp.back().end(), part.begin(), part.end());
    }
    SplitXmp split;
    // If the split fails, xmp stays oversized and encode leaves it out. Segments that came with
    // the source rule out a split, so the two kinds of extension are never mixed.
    if (xmp.size() > largestJpegXmp && extendedXmp.empty() &&
        splitXmp({reinterpret_cast<const char*>(xmp.data()), xmp.size()}, largestJpegXmp, split)) {
        xmp.assign(split.main.begin(), split.main.end());
        extendedXmp = extendedXmpSegments(split);
    }
    std::vector<std::uint8_t> row(document.rowBytes());
    // Values outside the range, and NaN, which fails both comparisons, become 72. The upper bound
    // keeps the rounding below within 16 bits: 65535.0 + 0.5 still truncates to 65535, and 299.72
    // becomes 300.
    const double density = document.resolution >= 1.0 && document.resolution <= 65535.0 ? document.resolution : 72.0;
    JpegSettings settings{};
    settings.colourSpace = document.mode == ImageMode::grey   ? JCS_GRAYSCALE
                           : document.mode == ImageMode::cmyk ? JCS_CMYK
                                                              : JCS_RGB;
    // An explicit option wins, then the estimate from the source file, then the default; 0 means
    // unset in both of the first two.
    settings.quality = options.jpegQuality != 0 ? options.jpegQuality
                       : document.encoding.jpegQuality != 0 ? document.encoding.jpegQuality
                                                            : defaultJpegQuality;
    switch (options.jpegSubsampling) {
    case JpegSubsampling::s444:
        settings.lumaSampling[0] = settings.lumaSampling[1] = 1;
        break;
    case JpegSubsampling::s422:
        settings.lumaSampling[0] = 2;
        settings.lumaSampling[1] = 1;
        break;
    case JpegSubsampling::s420:
        settings.lumaSampling[0] = settings.lumaSampling[1] = 2;
        break;
    case JpegSubsampling::source:
        // libjpeg accepts sampling factors from 1 to 4. Anything else, such as 0, counts as no
        // source subsampling, and the quality decides: 92 gives 4:4:4, 85 gives 4:2:0.
        if (document.encoding.jpegLumaSampling[0] >= 1 && document.encoding.jpegLumaSampling[0] <= 4 &&
            document.encoding.jpegLumaSampling[1] >= 1 && document.encoding.jpegLumaSampling[1] <= 4) {
            settings.lumaSampling[0] = document.encoding.jpegLumaSampling[0];
            settings.lumaSampling[1] = document.encoding.jpegLumaSampling[1];
        } else {
            // At high quality the colour is kept at full resolution, as photographers expect.
            settings.lumaSampling[0] = settings.lumaSampling[1] = settings.quality >= 90 ? 1 : 2;
        }
        break;
    }
    settings.metadata = &document.metadata;
    settings.xmp = &xmp;
    settings.extendedXmp = &extendedXmp;
    settings.density = static_cast<UINT16>(density + 0.5);
    // The addresses are taken only after the vectors have reached their final size; growing one
    // later would leave a dangling pointer in settings.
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
    // Encoding without an error is not yet success: the result of the write is that of closing the
    // stream.
    return stream.close(problem);
}

} // namespace maridex::editor::detail
